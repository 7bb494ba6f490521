// The main window's message map: each message, command and notification to its handler, searched
// from the top; the first match handles it, anything else gets the dialog's default handling.

#include "shell/PlyraDlg.h"
#include "shell/resource.h"

using namespace platform::ui;

namespace {

using Map = MessageMap<CPlyraDlg>;

const Map& plyraMessageMap()
{
    static const Map map{
        onPaint(&CPlyraDlg::OnPaint),
        onQueryDragIcon(&CPlyraDlg::OnQueryDragIcon),
        noAction<CPlyraDlg>(MessageKind::CommandUpdate, ID_FILE_OPEN),
        noAction<CPlyraDlg>(MessageKind::CommandUpdate, ID_PLAY_PLAY),
        onClose(&CPlyraDlg::OnClose),
        onChar(&CPlyraDlg::OnChar),
        onCommand(ID_ABOUT, &CPlyraDlg::OnAbout),
        noAction<CPlyraDlg>(MessageKind::Notify, IDC_POS_SLIDER, NM_CUSTOMDRAW),
        noAction<CPlyraDlg>(MessageKind::Command, IDC_NO_SUCH_EDIT, EN_CHANGE),
        noAction<CPlyraDlg>(MessageKind::Command, IDC_NO_SUCH_BUTTON, BN_CLICKED),
        // Moving the position slider's thumb changes nothing; seeking happens on release.
        noAction<CPlyraDlg>(MessageKind::HScroll),
    };
    return map;
}

} // namespace

bool CPlyraDlg::onMessage(const Message& message, std::intptr_t& result)
{
    return plyraMessageMap().dispatch(*this, message, result);
}
