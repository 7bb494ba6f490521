/*
 * Builds the dialog from its template and leaves data exchange to the base class.
 */
#include "shell/Aboute.h"

#include "shell/resource.h"

CAboutDlg::CAboutDlg(platform::ui::Window* parent) : Dialog(IDD_ABOUTBOX, parent) {}

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::DoDataExchange(platform::ui::DataExchange& dx)
{
    Dialog::DoDataExchange(dx);
}
