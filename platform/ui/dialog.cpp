/*
 * Builds a dialog's window out of its template and carries messages between the Qt widgets and the
 * handlers of a derived class. create() makes the frame and the controls and then runs
 * OnInitDialog(); doModal() adds a nested event loop around that. Clicks, paint requests and sent
 * or posted messages meet in Impl::send(), which offers them to onMessage() and falls back on the
 * default handling. The frame pointer in Impl doubles as the "window exists" flag, so most calls
 * test it first and give a neutral answer without it.
 */
#include "platform/ui/dialog.h"

#include "platform/trace/trace.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/detail/dialog_paint.h"
#include "platform/ui/detail/guarded_call.h"
#include "platform/ui/detail/modal_runs.h"
#include "platform/ui/detail/qt_look.h"
#include "platform/ui/detail/qt_region.h"
#include "platform/ui/detail/qt_resources.h"
#include "platform/ui/detail/widgets.h"
#include "platform/ui/prompt.h"

#include <QApplication>
#include <QEventLoop>
#include <QFrame>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>

#include <map>
#include <vector>

namespace platform::ui {

namespace {

constexpr int kFrameBorder = 3;  // the fixed frame of a dialog with a caption

// Centre is tested first, so a style with both bits (0x1 | 0x2) comes out centred.
Qt::Alignment editAlignment(std::uint32_t style)
{
    if (style & ES_CENTER) return Qt::AlignHCenter | Qt::AlignVCenter;
    if (style & ES_RIGHT) return Qt::AlignRight | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

}  // namespace

// The Qt side of a dialog. It lives as long as the Dialog, while the frame and the controls come
// and go with create() and destroy().
struct Dialog::Impl final : detail::DialogLink {
    Dialog& self;
    detail::DialogFrame* frame = nullptr;          // owned; deleted by destroy()
    std::map<int, Window*> items;                  // numbered controls, by number
    std::vector<std::unique_ptr<Window>> ordered;  // every control, in template order
    BaseUnits units;
    QPainter* painter = nullptr;              // the client's painter during a Paint message
    // Plain pointers suffice: a message outlives its own send(), which removes the entry before
    // returning.
    std::vector<const Message*> dispatching;  // messages being dispatched, innermost last
    // Set only while doModal() has its loop; endDialog() takes null to mean there is nothing to
    // quit.
    QEventLoop* loop = nullptr;
    bool ended = false;
    int result = 0;
    Icon bigIcon, smallIcon, queriedDragIcon;
    Region region;

    explicit Impl(Dialog& d) : self(d) {}

    // Handlers may send further messages, so calls nest and `dispatching` works as a stack. The
    // result stays 0 unless a handler sets it.
    std::intptr_t send(const Message& m) override
    {
        std::intptr_t r = 0;
        dispatching.push_back(&m);
        detail::runShowingErrors([&] {
            if (!self.onMessage(m, r)) defaults(m, r);
        });
        dispatching.pop_back();
        return r;
    }

    void defaults(const Message& m, std::intptr_t& r)
    {
        switch (m.kind) {
        case MessageKind::Command:
            if (m.id == IDC_OK)
                self.OnOK();
            else if (m.id == IDC_CANCEL)
                self.OnCancel();
            break;
        case MessageKind::Close: self.OnCancel(); break;
        case MessageKind::QueryDragIcon: r = 0; break;
        default: break;
        }
    }

    void paintClient(QPainter& p) override
    {
        painter = &p;
        send(Message::paint());
        painter = nullptr;
    }

    // The answer comes back by a side road: the handler stores its icon with setQueriedDragIcon()
    // and returns non-zero. Clearing the icon first keeps one from an earlier query out of this
    // answer.
    QPixmap dragIcon() override
    {
        queriedDragIcon = Icon();
        if (send(Message{MessageKind::QueryDragIcon, 0, 0, 0}) == 0) return {};
        return detail::iconPixmap(queriedDragIcon, QSize(32, 32));
    }

    QWidget* makeControl(const ControlTemplate& c, QWidget* parent)
    {
        QWidget* w = nullptr;
        switch (c.kind) {
        case ControlKind::Static: {
            auto label = new detail::TextLabel(parent);
            // The type is compared whole: 0xE and 0x7 both contain bits of other types, so testing
            // single bits would mix them up.
            if ((c.style & SS_TYPEMASK) == SS_BITMAP) {
                const Bitmap b = resources::bitmap(c.image);
                label->setPixmap(detail::toPixmap(b));
            } else if ((c.style & SS_TYPEMASK) == SS_BLACKFRAME) {
                label->setFrameStyle(QFrame::Box | QFrame::Plain);
                QPalette p = label->palette();
                p.setColor(QPalette::WindowText, Qt::black);
                label->setPalette(p);
            } else {
                label->setText(QString::fromStdString(c.text));
                label->setAlignment(((c.style & SS_TYPEMASK) == SS_CENTER ? Qt::AlignHCenter : Qt::AlignLeft) |
                                    Qt::AlignTop);
                detail::applyStaticColors(label);
            }
            w = label;
            break;
        }
        case ControlKind::Edit: {
            auto edit = new detail::EditField(parent, (c.style & ES_UPPERCASE) != 0);
            edit->setAlignment(editAlignment(c.style));
            edit->setFrame((c.style & WS_BORDER) != 0);
            edit->setTextMargins(0, 0, 0, 0);
            if (c.style & ES_READONLY) {
                edit->setReadOnly(true);
                detail::applyStaticColors(edit);
            }
            w = edit;
            break;
        }
        case ControlKind::PushButton: {
            auto b = new detail::PushField(QString::fromStdString(c.text), parent);
            b->setAutoDefault(false);
            connectClick(b, c.id);
            w = b;
            break;
        }
        case ControlKind::CheckBox: {
            auto b = new detail::CheckField(QString::fromStdString(c.text), parent);
            QPalette p = b->palette();
            const DialogColors colors = dialogColors();
            if (colors.set) p.setColor(QPalette::WindowText, detail::toQColor(colors.text));
            b->setPalette(p);
            connectClick(b, c.id);
            w = b;
            break;
        }
        case ControlKind::OwnerDrawButton: {
            auto b = new detail::OwnerDrawField(parent);
            b->setText(QString::fromStdString(c.text));
            connectClick(b, c.id);
            w = b;
            break;
        }
        case ControlKind::Slider: {
            const bool vertical = (c.style & TBS_VERT) != 0;
            auto s = new detail::SliderField(*this, c.id, vertical ? Qt::Vertical : Qt::Horizontal, parent);
            // Track bars run from the top down when vertical.
            s->setInvertedAppearance(vertical);
            // Page Up and the wheel have to turn round together with the picture, or they would
            // move the thumb against their own direction.
            s->setInvertedControls(vertical);
            s->setTrackRange(0, 100);
            detail::applySliderLook(s);
            w = s;
            break;
        }
        case ControlKind::Animation: w = new QWidget(parent); break;
        }
        const Rect r = place(c);
        w->setGeometry(r.left, r.top, r.width(), r.height());
        // The kind is checked too, because the low five style bits mean something else for other
        // controls. A picture takes its bitmap's size over the template's; with a null bitmap the
        // template's size stays.
        if ((c.style & SS_TYPEMASK) == SS_BITMAP && c.kind == ControlKind::Static) {
            const Bitmap b = resources::bitmap(c.image);
            if (!b.isNull()) w->resize(b.size().cx, b.size().cy);
        }
        w->setEnabled((c.style & WS_DISABLED) == 0);
        w->setHidden((c.style & WS_VISIBLE) == 0);
        // Labels and animations take no focus. Without WS_TABSTOP the other controls can still be
        // clicked into, but Tab passes them by.
        if (c.kind == ControlKind::Static || c.kind == ControlKind::Animation)
            w->setFocusPolicy(Qt::NoFocus);
        else
            w->setFocusPolicy((c.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
        return w;
    }

    // The right and bottom fields carry width and height into the mapping. With base units 6 x 13,
    // x = 10 and cx = 50 give 15 and 75, so the control spans 15 to 90. Controls of equal cx thus
    // get equal pixel widths wherever they stand.
    Rect place(const ControlTemplate& c) const
    {
        const Rect at = mapDialogRect(Rect{c.x, c.y, c.cx, c.cy}, units);
        // Position and size are mapped one by one, as the dialog manager does.
        return Rect{at.left, at.top, at.left + at.right, at.top + at.bottom};
    }

    void connectClick(QAbstractButton* b, int id)
    {
        QObject::connect(b, &QAbstractButton::clicked, b, [this, id] { send(Message::command(id)); });
    }

    // `items` points into `ordered`, so both are emptied together, before the frame and its
    // widgets go. Calling it without a window does no harm.
    void destroy()
    {
        items.clear();
        ordered.clear();
        delete frame;
        frame = nullptr;
    }
};

Dialog::Dialog(int templateId) : m_impl(std::make_unique<Impl>(*this)), m_templateId(templateId) {}

Dialog::~Dialog()
{
    // A derived class's OnDestroy cannot run here any more: derived windows call destroyWindow()
    // in their own destructors when they need it.
    m_impl->destroy();
}

// A second call while the window exists returns true without running OnInitDialog() again.
bool Dialog::create()
{
    if (m_impl->frame != nullptr) return true;
    const DialogTemplate* t = resources::dialog(m_templateId);
    if (t == nullptr) {
        traceWarning("no dialog template %d", m_templateId);
        return false;
    }
    // Must come before the font is set and measured below, or a font not yet known would be
    // replaced by another and the base units would differ.
    registerDialogFonts();
    // The same object can be run again, so what the last run left is cleared.
    m_impl->ended = false;
    m_impl->result = 0;
    // WS_CAPTION is two bits and one of them is WS_BORDER. A style with WS_BORDER alone gives
    // 0x00800000 here, which is not a caption.
    const bool caption = (t->style & WS_CAPTION) == WS_CAPTION;
    const int border = caption || (t->style & DS_MODALFRAME) ? kFrameBorder : 0;
    auto frame = new detail::DialogFrame(*m_impl, caption, border);
    m_impl->frame = frame;
    frame->setFont(QFont(QString::fromStdString(t->fontName), t->fontPoints));
    detail::applyDialogColors(frame);
    frame->setWindowTitle(QString::fromStdString(t->caption));
    // Needed before any control is made: place() reads these units.
    m_impl->units = ui::baseUnits(t->fontName, t->fontPoints);
    const Size client = mapDialogSize(Size{t->cx, t->cy}, m_impl->units);
    frame->setClientSize(QSize(client.cx, client.cy));
    bind(frame, m_templateId);

    for (const ControlTemplate& c : t->controls) {
        QWidget* w = m_impl->makeControl(c, frame->client());
        auto item = std::make_unique<Window>();
        item->bind(w, c.id);
        // Several controls may share -1 (labels); only numbered ones are looked up.
        if (c.id != -1) m_impl->items[c.id] = item.get();
        m_impl->ordered.push_back(std::move(item));
    }

    bool focusFirst = true;
    // A failed data exchange has already shown its prompt, so it passes silently; other errors get
    // a box. Either way the window stays and focusFirst keeps its true.
    try {
        focusFirst = OnInitDialog();
    } catch (const DataExchangeFailure&) {
    } catch (const std::exception& e) {
        appMessageBox(e.what(), MB_OK | MB_ICONEXCLAMATION);
    }
    if (focusFirst && m_impl->frame != nullptr) {
        // Children come in creation order, which is template order. isHidden() is asked, not
        // isVisible(), since nothing counts as visible while the frame itself is not shown.
        for (QWidget* w : frame->client()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (w->focusPolicy() & Qt::TabFocus && !w->isHidden() && w->isEnabled()) {
                w->setFocus(Qt::TabFocusReason);
                break;
            }
        }
    }
    return true;
}

int Dialog::doModal()
{
    if (!create()) return -1;
    detail::DialogFrame* frame = m_impl->frame;
    // OnInitDialog() may already have ended the dialog; its result then stands and the window is
    // not shown.
    if (!m_impl->ended && detail::modalRunsEnded()) {
        trace("modal dialog %d not shown: the program is ending", m_templateId);
        endDialog(IDCANCEL);
    }
    if (!m_impl->ended) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect avail = screen->availableGeometry();
            // On a free area of 1920 x 1080 at the origin the centre is (959, 539), so a 400 x 300
            // frame goes to (759, 389).
            frame->move(avail.center() - QPoint(frame->width() / 2, frame->height() / 2));
        }
        frame->show();
        frame->raise();
        frame->activateWindow();
        trace("modal dialog %d", m_templateId);
        QEventLoop loop;
        m_impl->loop = &loop;
        // The test keeps a result already given, such as IDOK, from being overwritten by IDCANCEL.
        const detail::ModalRun run([this] {
            if (!m_impl->ended) endDialog(IDCANCEL);
        });
        // Showing the window can run handlers that end the dialog. A quit() before exec() is lost,
        // so without this test the loop would wait on a dialog that is already over.
        if (!m_impl->ended) loop.exec();
        m_impl->loop = nullptr;
    }
    // The result lives in Impl, not in the window, and can still be read afterwards.
    destroyWindow();
    return m_impl->result;
}

// OnDestroy() runs first, with the frame still set, so getDlgItem() and the timer calls work
// inside it. Without a window the hook is skipped.
void Dialog::destroyWindow()
{
    if (m_impl->frame != nullptr) OnDestroy();
    m_impl->destroy();
}

bool Dialog::isCreated() const
{
    return m_impl->frame != nullptr;
}

// May be called before the loop exists, for instance from OnInitDialog(): doModal() looks at the
// flag. When called twice, the later result counts.
void Dialog::endDialog(int result)
{
    m_impl->ended = true;
    m_impl->result = result;
    // A modal run returns and destroys the window; a modeless window stays until its owner
    // destroys it (hiding it here would send it a show-window message of its own).
    if (m_impl->loop != nullptr) m_impl->loop->quit();
}

// Stays true after the window is gone, until the next create().
bool Dialog::hasEnded() const
{
    return m_impl->ended;
}
int Dialog::result() const
{
    return m_impl->result;
}

// One DoDataExchange() serves both directions. A field that fails throws, which skips the
// exchanges after it.
bool Dialog::updateData(bool saveAndValidate)
{
    DataExchange dx(*this, saveAndValidate);
    try {
        DoDataExchange(dx);
    } catch (const DataExchangeFailure&) {
        return false;
    }
    return true;
}

// If two controls share a number, the later one in the template is found. -1 is not entered, so
// asking for it gives null.
Window* Dialog::getDlgItem(int id) const
{
    auto it = m_impl->items.find(id);
    return it == m_impl->items.end() ? nullptr : it->second;
}

// The pointers belong to the dialog and die with its window.
std::vector<Window*> Dialog::controls() const
{
    std::vector<Window*> out;
    for (const auto& w : m_impl->ordered)
        out.push_back(w.get());
    return out;
}

std::intptr_t Dialog::sendMessage(const Message& message)
{
    return m_impl->send(message);
}

// The message is copied into the queued call. The frame is the call's context object, so Qt drops
// the call when the frame is deleted, and `impl` outlives the frame.
void Dialog::postMessage(const Message& message)
{
    if (m_impl->frame == nullptr) return;
    Impl* impl = m_impl.get();
    QMetaObject::invokeMethod(
        m_impl->frame, [impl, message] { impl->send(message); }, Qt::QueuedConnection);
}

// The timers belong to the frame, so they need a window and end with it. Setting an id that is
// already running restarts it with the new period.
bool Dialog::setTimer(int id, int ms)
{
    return m_impl->frame != nullptr && m_impl->frame->timers().start(id, ms);
}

bool Dialog::killTimer(int id)
{
    return m_impl->frame != nullptr && m_impl->frame->timers().stop(id);
}

bool Dialog::hasTimer(int id) const
{
    return m_impl->frame != nullptr && m_impl->frame->timers().has(id);
}

void Dialog::parkTimer(int id)
{
    if (m_impl->frame != nullptr) m_impl->frame->timers().park(id);
}

bool Dialog::isTimerParked(int id) const
{
    return m_impl->frame != nullptr && m_impl->frame->timers().isParked(id);
}

// Both icons are remembered for icon(), but only the big one goes to the window, and only if there
// is one at that moment.
void Dialog::setIcon(const Icon& icon, bool big)
{
    (big ? m_impl->bigIcon : m_impl->smallIcon) = icon;
    if (m_impl->frame != nullptr && big) m_impl->frame->setWindowIcon(detail::toQIcon(icon));
}

Icon Dialog::icon(bool big) const
{
    return big ? m_impl->bigIcon : m_impl->smallIcon;
}

void Dialog::setWindowRgn(const Region& region, bool redraw)
{
    m_impl->region = region;
    if (m_impl->frame == nullptr) return;
    // A region without data becomes an empty QRegion, which stands for the whole window, as in
    // saveScreenshot().
    m_impl->frame->setRegion(region.data() ? region.data()->region : QRegion());
    if (redraw) m_impl->frame->update();
}

Region Dialog::windowRgn() const
{
    return m_impl->region;
}

bool Dialog::isIconic() const
{
    return m_impl->frame != nullptr && m_impl->frame->isMinimized();
}

Rect Dialog::clientRect() const
{
    if (m_impl->frame == nullptr) return {};
    const QWidget* c = m_impl->frame->client();
    return Rect{0, 0, c->width(), c->height()};
}

Rect Dialog::windowRect() const
{
    if (m_impl->frame == nullptr) return {};
    return Rect{0, 0, m_impl->frame->width(), m_impl->frame->height()};
}

Point Dialog::clientOrigin() const
{
    if (m_impl->frame == nullptr) return {};
    const QPoint o = m_impl->frame->clientOrigin();
    return Point{o.x(), o.y()};
}

// Zero until the first create(); the values stay after the window is destroyed.
BaseUnits Dialog::baseUnits() const
{
    return m_impl->units;
}

int Dialog::messageBox(const std::string& text, const std::string& caption, std::uint32_t style)
{
    return prompt().showMessage(MessageRequest{text, caption, style, this});
}

void Dialog::setQueriedDragIcon(const Icon& icon)
{
    m_impl->queriedDragIcon = icon;
}

bool Dialog::saveScreenshot(const std::string& pngPath) const
{
    detail::DialogFrame* frame = m_impl->frame;
    if (frame == nullptr) return false;
    // The alpha channel and the transparent fill leave everything outside the region see-through
    // in the PNG.
    QImage image(frame->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const QRegion clip = frame->region().isEmpty() ? QRegion(frame->rect()) : frame->region();
    if (frame->isMinimized()) {
        // An iconic window shows only what its paint handler draws: no controls.
        frame->render(&image, QPoint(), clip, QWidget::DrawWindowBackground);
        // Leaving out DrawChildren also leaves out the client area, so it is drawn by itself at
        // its place in the frame.
        frame->client()->render(&image, frame->clientOrigin(), QRegion(), QWidget::DrawWindowBackground);
    } else {
        frame->render(&image, QPoint(), clip);
    }
    return image.save(QString::fromStdString(pngPath), "PNG");
}

// An override that has set the focus itself returns false, and create() then leaves the focus
// alone.
bool Dialog::OnInitDialog()
{
    updateData(false);
    return true;
}

// When a field does not parse, the dialog stays open for the user to correct it.
void Dialog::OnOK()
{
    if (updateData(true)) endDialog(IDOK);
}

// Ends without reading the fields back.
void Dialog::OnCancel()
{
    endDialog(IDCANCEL);
}

bool Dialog::onMessage(const Message&, std::intptr_t&)
{
    return false;
}

// Acts on the innermost message: if a handler for one message sends a second, a call made during
// the second handles that one. Outside a dispatch it does nothing.
void Dialog::defaultHandling()
{
    if (m_impl->dispatching.empty()) return;
    std::intptr_t r = 0;
    m_impl->defaults(*m_impl->dispatching.back(), r);
}

// Null except while a Paint message is being handled. Defined here because Impl is complete only
// in this place.
QPainter* detail::DialogPaint::painter(const Dialog& dialog)
{
    return dialog.m_impl->painter;
}

detail::DialogFrame* detail::DialogPaint::frame(const Dialog& dialog)
{
    return dialog.m_impl->frame;
}

}  // namespace platform::ui
