#include "shell/FScreen.h"

#include "shell/resource.h"

#include "platform/ui/message_map.h"
#include "platform/ui/prompt.h"

using namespace platform::ui;
namespace media = platform::media;

namespace {
constexpr std::uint32_t kMediaStyle = 0xC00A;  // no open command, no error boxes, no menu, no play bar
}

CFScreen::CFScreen(Window*) : Dialog(IDD_FSCREEN) {}

CFScreen::~CFScreen()
{
    destroyWindow();
}

void CFScreen::OnDestroy()
{
    // Its media windows are its children: they go with it.
    media::closeAllOf(this);
}

bool CFScreen::onMessage(const Message& message, std::intptr_t& result)
{
    static const MessageMap<CFScreen> map{
        onTimer(&CFScreen::OnTimer),
        onShowWindow(&CFScreen::OnShowWindow),
        noAction<CFScreen>(MessageKind::MouseMove),
        onClose(&CFScreen::OnClose),
    };
    return map.dispatch(*this, message, result);
}

void CFScreen::OnShowWindow(bool)
{
    // The same steps whether it is being shown or hidden.
    defaultHandling();
    setTimer(0, 1000);
    showWindow(SW_SHOWMAXIMIZED);
    media::registerClass();
    m_hMci = media::create(this, kMediaStyle, m_fileName);
    media::showMaximized(m_hMci);
    media::setTimeFormat(m_hMci, "ms");
    media::setVolume(m_hMci, m_volume);
    media::setActiveTimer(m_hMci, 500);
    media::seek(m_hMci, m_position);
    media::play(m_hMci);
    m_length = static_cast<double>(media::getLength(m_hMci));
}

void CFScreen::OnTimer(int)
{
    m_position = media::getPosition(m_hMci);
    if (static_cast<double>(m_position) == m_length) OnOK();
    defaultHandling();
}

void CFScreen::OnClose()
{
    messageBox(" WHY ? ", "Security", MB_OK);
    defaultHandling();
}
