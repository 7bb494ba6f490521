#pragma once
// Files dropped on the window: a drag that carries only local files is accepted anywhere on the
// window (its fields included, which would otherwise take the text); anything else is refused.
// Internal to platform/desktop.
//
// Threads: the window thread.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QMimeData;

namespace platform::desktop::detail {

class DropFilter : public QObject {
public:
    using Handler = std::function<void(const std::vector<std::string>&)>;

    // Watches `window` and every widget in it; `handler` gets the dropped files' paths.
    DropFilter(QWidget* window, Handler handler);
    ~DropFilter() override;

    // The local files and streams of a drag, in order; empty unless every item of it is a local
    // file or the URL of a stream the media engine reads.
    static std::vector<std::string> openableItems(const QMimeData* data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    Handler m_handler;
};

}  // namespace platform::desktop::detail
