#include "shell/PlyraDlg.h"

#include "shell/Aboute.h"
#include "shell/OutputVolume.h"
#include "shell/resource.h"

#include "platform/media/stream_url.h"
#include "platform/ui/application.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/paint_context.h"
#include "platform/ui/prompt.h"

#include <utility>

using namespace platform::ui;

CPlyraDlg::CPlyraDlg(Window*) : Dialog(IDD_PLYRA_DIALOG)
{
    if (Application* app = Application::instance())
        m_hIcon = app->loadIcon(IDR_MAINFRAME);
    else
        m_hIcon = resources::icon(IDR_MAINFRAME);
}

CPlyraDlg::~CPlyraDlg()
{
    destroyWindow();
    Shutdown();
}

void CPlyraDlg::OnDestroy()
{
    // A recording in progress ends as a complete file and a playback stops, while the controls
    // its end notice posts to still exist.
    Shutdown();
    // The clock's ticks show and hide pictures: stop it before the controls go.
    StopAnimation();
    m_clock.Kill();
    // The media windows are children of the hidden animation control.
    platform::media::closeAllOf(m_animate.ownerKey());
    killTimer(0);
    // The level was this window's: the wave device plays as it is again.
    SetOutputVolume(platform::media::kNullMedia, 1000);
}

void CPlyraDlg::DoDataExchange(DataExchange& dx)
{
    Dialog::DoDataExchange(dx);
    dx.control(IDC_PIC1082, m_pic1082);
    dx.control(IDC_PIC1081, m_pic1081);
    dx.control(IDC_PIC1080, m_pic1080);
    dx.control(IDC_PIC1079, m_pic1079);
    dx.control(IDC_PIC1078, m_pic1078);
    dx.control(IDC_PIC1077, m_pic1077);
    dx.control(IDC_PIC1083, m_pic1083);
    dx.control(IDC_PIC1084, m_pic1084);
    dx.control(IDC_REC_LABEL, m_recLabel);
    dx.control(IDC_REC, m_btnRec);
    dx.control(IDC_REPEAT_LABEL, m_repeatLabel);
    dx.control(IDC_TOTAL_SEC, m_editTotalSec);
    dx.control(IDC_ELAPSED_MIN, m_editElapsedMin);
    dx.control(IDC_AUTO, m_chkAuto);
    dx.control(IDC_STRETCH, m_editStretch);
    dx.control(IDC_PIC1058, m_pic1058);
    dx.control(IDC_PIC1057, m_pic1057);
    dx.control(IDC_PIC1056, m_pic1056);
    dx.control(IDC_POS_SLIDER, m_posSlider);
    dx.control(IDC_VOLUME_SLIDER, m_volSlider);
    dx.control(IDC_ANIMATE, m_animate);
    dx.control(IDC_SOUND_CHECK, m_chkSound);
    if (m_isPcm == 0 && m_hMedia != platform::media::kNullMedia && m_lengthMs == 0 &&
        platform::media::isStreamUrl(m_curPath)) {
        // A stream of no known length (a radio): it has no total time, nor "0:00".
        std::string none;
        dx.text(IDC_TOTAL_MIN, none);
        dx.text(IDC_TOTAL_SEC, none);
    } else {
        dx.text(IDC_TOTAL_MIN, m_totalMin);
        dx.text(IDC_TOTAL_SEC, m_totalSec);
    }
    dx.text(IDC_ELAPSED_MIN, m_elapsedMin);
    dx.text(IDC_ELAPSED_SEC, m_elapsedSecShown);
    if (m_tempoNotice.empty()) {
        dx.text(IDC_TITLE, m_title);
    } else {
        std::string notice = m_tempoNotice;  // shown for a while; never read back as the title
        dx.text(IDC_TITLE, notice);
    }
    dx.text(IDC_STRETCH, m_stretchStart);
    dx.text(IDC_BITS, m_bits);
    dx.text(IDC_CHANNELS, m_channels);
    dx.text(IDC_KHZ, m_kHz);
}

bool CPlyraDlg::OnInitDialog()
{
    // Creates the bindings and shows the members as they are: "ch", "bit" and "Khz" read 0.
    Dialog::OnInitDialog();

    // The round window: an ellipse from (4, 4) to the client size, in window coordinates.
    const Rect client = clientRect();
    m_windowRgn = Region::ellipse(Rect{4, 4, client.width(), client.height()});
    setWindowRgn(m_windowRgn, true);

    setIcon(m_hIcon, true);
    setIcon(m_hIcon, false);

    const std::pair<int, BitmapButton*> buttons[] = {
        {IDC_PLAY, &m_btnPlay},        {IDC_NEXT, &m_btnNext},       {IDC_PREVIOUS, &m_btnPrevious},
        {IDC_OPEN, &m_btnOpen},        {IDC_EJECT, &m_btnEject},     {IDC_BACK, &m_btnBack},
        {IDC_REPEAT, &m_btnRepeat},    {IDC_CLOSE, &m_btnClose},     {IDC_SLOW_DOWN, &m_btnSlowDown},
        {IDC_SPEED_UP, &m_btnSpeedUp}, {IDC_EXIT, &m_btnExit},       {IDC_PLAYLIST, &m_btnPlayList},
        {IDC_PAUSE, &m_btnPause},      {IDC_FORWARD, &m_btnForward},
    };
    for (const auto& [id, button] : buttons)
        button->autoLoad(id, *this);  // a missing face is a diagnostic; the button stays plain

    setText(std::string(39, ' ') + "ZAL PROJECT");

    m_paused = 0;
    m_loaded = 0;
    m_playing = 0;
    m_autoPlay = 0;
    m_animInterval = 100;
    m_isPcm = 0;
    m_animRunning = 0;
    m_speedFactor = 1.0f;
    m_speedUpFactor = 1.0f;
    m_slowDownFactor = 1.0f;
    m_recordPending = 0;
    m_stretchPending = 0;
    m_kHz = 8.0f;
    m_bits = 16;
    m_channels = 1;
    // The volume slider sets one level for everything played, raw PCM too, so it has its range
    // from the start, at the level the window starts with.
    m_volSlider.setRange(0, 1000, true);
    m_volSlider.setPos(1000 - m_volumeLevel);
    // In tenths of a percent: an arrow key moves it 1 %, Page Up / Page Down 10 %, a notch of the
    // wheel 5 %.
    m_volSlider.setLineSize(10);
    m_volSlider.setPageSize(100);
    m_volSlider.setWheelStep(50);
    // Sound on from the start, at that level, on every path: raw PCM and the take's play-back go
    // through the wave device, which would otherwise play at full level under a clear box.
    m_chkSound.setCheck(BST_CHECKED);
    HandLevel(m_volumeLevel);
    // No transfer to the controls here: the format fields show 0 until the next one.

    DescribeControls();
    LoadCommandKeys();
    return true;
}

void CPlyraDlg::OnPaint()
{
    if (!isIconic()) {
        defaultHandling();
        return;
    }
    PaintContext dc(*this);
    dc.eraseIconBackground();
    const int cxIcon = systemMetric(SM_CXICON);
    const int cyIcon = systemMetric(SM_CYICON);
    const Rect rect = clientRect();
    const int x = (rect.width() - cxIcon + 1) / 2;
    const int y = (rect.height() - cyIcon + 1) / 2;
    dc.drawIcon(x, y, m_hIcon);
}

Icon CPlyraDlg::OnQueryDragIcon()
{
    return m_hIcon;
}

void CPlyraDlg::OnClose()
{
    StopAndRewind();
    messageBox(" WHY ? ", "Security", MB_OK);
    defaultHandling();
}

void CPlyraDlg::OnChar(char32_t)
{
    messageBox("Char", appTitle(), MB_OK | MB_ICONWARNING);
    defaultHandling();
}

void CPlyraDlg::OnPlayEnd()
{
    m_btnRec.setText("Rec");
}

void CPlyraDlg::OnAbout()
{
    CAboutDlg dlg;
    dlg.doModal();
}
