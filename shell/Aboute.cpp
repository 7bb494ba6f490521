/*
 * Builds the About dialog from its template number alone; the parent argument is ignored.
 */
#include "shell/Aboute.h"

#include "shell/resource.h"

CAboutDlg::CAboutDlg(platform::ui::Window*) : Dialog(IDD_ABOUTBOX) {}

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::DoDataExchange(platform::ui::DataExchange& dx)
{
    Dialog::DoDataExchange(dx);
}
