#pragma once
// A dialog made from a template: its window with its own frame and caption strip, its controls,
// its message map, data exchange, window timers, region and icons, and the modal run.
//
// Threads: the window thread only; other threads carry their calls there with window_thread.h.
// Lifecycle: construct (no window) -> create() or doModal() makes the window from the template
// and runs OnInitDialog() -> messages go through onMessage() (the map) or the default handling
// -> endDialog() ends it (a modal run returns; the window is destroyed) -> destroy.

#include "platform/ui/dialog_units.h"
#include "platform/ui/region.h"
#include "platform/ui/resources.h"
#include "platform/ui/types.h"
#include "platform/ui/window.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::ui {

class DataExchange;
namespace detail {
struct DialogPaint;
}

class Dialog : public Window {
public:
    // A dialog is a top-level window of its own, owned by no other.
    explicit Dialog(int templateId);
    ~Dialog() override;

    // Creates the window, shows it, runs until endDialog(), destroys the window and returns
    // the result given to endDialog(). -1 when the template is missing.
    int doModal();
    // Creates the window (not shown) and runs OnInitDialog(). For modeless use and tests.
    bool create();
    void destroyWindow();
    bool isCreated() const;

    void endDialog(int result);
    bool hasEnded() const;
    int result() const;

    // Members to controls (false) or controls to members (true). False when a field did not
    // parse: its prompt was shown and the focus is on it.
    bool updateData(bool saveAndValidate = true);

    // The control with number `id`, or null.
    Window* getDlgItem(int id) const;
    // Every control, in template order (unnumbered labels too).
    std::vector<Window*> controls() const;

    // Dispatches now, through the map or the default handling. Exceptions thrown by a handler
    // are caught here and shown in a message box, as the message loop reports them.
    std::intptr_t sendMessage(const Message& message);
    // Queues the message, to be handled once the window thread is back in its message loop;
    // dropped if the window is gone by then. Window thread only: another thread posts work with
    // postToWindowThread() (window_thread.h).
    void postMessage(const Message& message);

    // Window timers: `id` ticks every `ms` as a Timer message until killed.
    bool setTimer(int id, int ms);
    bool killTimer(int id);
    bool hasTimer(int id) const;
    // The next ticks of `id` would change nothing until a handler runs: they are skipped until
    // the window thread handles anything else (a key, a click, a call from another thread),
    // and then it ticks on its old beat. It stays set: hasTimer is true.
    void parkTimer(int id);
    bool isTimerParked(int id) const;

    void setIcon(const Icon& icon, bool big);
    Icon icon(bool big) const;

    // The region, in window coordinates (origin: the frame's outer top-left corner).
    void setWindowRgn(const Region& region, bool redraw);
    Region windowRgn() const;

    bool isIconic() const;
    Rect clientRect() const;     // (0, 0, client width, client height)
    Rect windowRect() const;     // (0, 0, window width, window height), frame and caption included
    Point clientOrigin() const;  // the client area's top-left in window coordinates
    BaseUnits baseUnits() const;
    int templateId() const { return m_templateId; }

    // A box owned by this dialog.
    int messageBox(const std::string& text, const std::string& caption, std::uint32_t style);

    // Used by the map's query-drag-icon entries.
    void setQueriedDragIcon(const Icon& icon);

    // What the user sees, clipped to the region (transparent outside), saved as a PNG.
    bool saveScreenshot(const std::string& pngPath) const;

protected:
    // Base: binds and fills the controls (updateData(false)); returns true, so the focus goes to
    // the first control that takes it.
    virtual bool OnInitDialog();
    virtual void DoDataExchange(DataExchange&) {}
    // Base: read the fields back; when that succeeds, end with IDOK.
    virtual void OnOK();
    // Base: end with IDCANCEL.
    virtual void OnCancel();
    // The message map. Return true when an entry handled the message.
    virtual bool onMessage(const Message& message, std::intptr_t& result);
    // Runs when the window is about to be destroyed, while its controls still exist: stop
    // whatever still calls into them here.
    virtual void OnDestroy() {}
    // The default handling of the message being dispatched: Enter (IDOK) runs OnOK(), Escape
    // (IDCANCEL) and the close message run OnCancel(), everything else does nothing.
    void defaultHandling();

private:
    friend struct detail::DialogPaint;
    friend class DataExchange;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    int m_templateId;
};

}  // namespace platform::ui
