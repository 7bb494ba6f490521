#include "platform/desktop/detail/drop_filter.h"

#include "platform/desktop/detail/name_bytes.h"
#include "platform/media/stream_url.h"

#include "platform/ui/detail/guarded_call.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMetaObject>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

namespace platform::desktop::detail {

DropFilter::DropFilter(QWidget* window, Handler handler) : m_window(window), m_handler(std::move(handler))
{
    window->setAcceptDrops(true);
    window->installEventFilter(this);
    // The search is recursive but covers only widgets that exist now; children added later are not
    // watched by this filter.
    for (QWidget* child : window->findChildren<QWidget*>())
        child->installEventFilter(this);
}

DropFilter::~DropFilter()
{
    // The QPointer turns null if the window was destroyed first.
    if (m_window == nullptr) return;
    m_window->removeEventFilter(this);
    for (QWidget* child : m_window->findChildren<QWidget*>())
        child->removeEventFilter(this);
}

std::vector<std::string> DropFilter::openableItems(const QMimeData* data)
{
    std::vector<std::string> files;
    if (data == nullptr || !data->hasUrls()) return files;
    const std::vector<std::string> schemes = media::streamSchemes();
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) {
            // A stream (a link dragged from a browser) opens as its URL.
            const std::string scheme = url.scheme().toLower().toStdString();
            if (!url.isValid() || std::find(schemes.begin(), schemes.end(), scheme) == schemes.end()) return {};
            // Written as a stream's URL ("scheme://..."), or the open would take it for a file
            // name ("https:song.mp3" in the window's folder).
            std::string stream = url.toString(QUrl::FullyEncoded).toStdString();
            if (!media::isStreamUrl(stream)) return {};
            files.push_back(std::move(stream));
            continue;
        }
        // As bytes: a name that is not UTF-8 stays the name of its file. A relative name
        // ("file:song.mp3") would open whatever is there in the window's folder, and one with a
        // NUL byte (%00) the file its first part names: neither names the file dropped.
        const std::optional<std::string> path = localPathBytes(url);
        if (!path || path->empty() || path->front() != '/' || path->find('\0') != std::string::npos) return {};
        files.push_back(*path);
    }
    return files;
}

bool DropFilter::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (openableItems(drag->mimeData()).empty()) {
            drag->ignore();
        } else {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const std::vector<std::string> files = openableItems(drop->mimeData());
        if (files.empty()) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // Opened after the drop has ended: opening may show a box, and the dragging program
        // waits for the drop's answer.
        QMetaObject::invokeMethod(
            this, [this, files] { ui::detail::runShowingErrors([&] { m_handler(files); }); }, Qt::QueuedConnection);
        return true;
    }
    default: return false;
    }
}

}  // namespace platform::desktop::detail
