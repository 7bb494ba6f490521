#include "platform/ui/prompt.h"

#include "platform/trace/trace.h"
#include "platform/ui/detail/modal_runs.h"
#include "platform/ui/detail/open_file_dialog.h"
#include "platform/ui/detail/qt_look.h"
#include "platform/ui/detail/window_access.h"
#include "platform/ui/window_thread.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStringList>

#include <atomic>
#include <mutex>

namespace platform::ui {

namespace {

// Real dialogs on the window thread, in the application's colours.
class QtPrompt final : public Prompt {
public:
    int showMessage(const MessageRequest& request) override
    {
        int result = IDOK;
        runOnWindowThread([&] { result = show(request); });
        return result;
    }

    std::optional<std::vector<std::string>> openFile(const OpenFileRequest& request) override
    {
        std::optional<std::vector<std::string>> result;
        runOnWindowThread([&] { result = choose(request); });
        return result;
    }

private:
    // The button Escape presses: Cancel, No, or the one button OK.
    static QMessageBox::StandardButton escapeButton(std::uint32_t style)
    {
        switch (style & 0x0F) {
        case MB_OKCANCEL: return QMessageBox::Cancel;
        case MB_YESNO: return QMessageBox::No;
        default: return QMessageBox::Ok;
        }
    }

    static int answer(int button)
    {
        switch (button) {
        case QMessageBox::Cancel: return IDCANCEL;
        case QMessageBox::Yes: return IDYES;
        case QMessageBox::No: return IDNO;
        default: return IDOK;
        }
    }

    static int show(const MessageRequest& request)
    {
        if (detail::modalRunsEnded()) {
            trace("box not shown, the program is ending: %s | %s", request.caption.c_str(), request.text.c_str());
            return answer(escapeButton(request.style));
        }
        trace("message box: %s | %s", request.caption.c_str(), request.text.c_str());
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        switch (request.style & 0xF0) {
        case MB_ICONERROR: icon = QMessageBox::Critical; break;
        case MB_ICONQUESTION: icon = QMessageBox::Question; break;
        case MB_ICONEXCLAMATION: icon = QMessageBox::Warning; break;
        case MB_ICONINFORMATION: icon = QMessageBox::Information; break;
        default: break;
        }
        QMessageBox::StandardButtons buttons = QMessageBox::Ok;
        switch (request.style & 0x0F) {
        case MB_OKCANCEL: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
        case MB_YESNO: buttons = QMessageBox::Yes | QMessageBox::No; break;
        default: break;
        }
        QWidget* owner = detail::qtWidget(request.owner);
        if (owner == nullptr) owner = QApplication::activeWindow();
        QMessageBox box(icon, QString::fromStdString(request.caption), QString::fromStdString(request.text), buttons,
                        owner);
        box.setTextFormat(Qt::PlainText);
        detail::applyDialogColors(&box);
        for (QLabel* label : box.findChildren<QLabel*>())
            detail::applyStaticColors(label);
        // Ended from outside by the button Escape presses: the box answers as if the user had.
        const detail::ModalRun run([&box, escape = escapeButton(request.style)] {
            if (QAbstractButton* button = box.button(escape)) button->click();
        });
        return answer(box.exec());
    }

    // "Text(*.a)|*.a|Other|*.b|" -> "Text(*.a) (*.a);;Other (*.b)"
    static QStringList filters(const std::string& filterList)
    {
        const QStringList parts = QString::fromStdString(filterList).split('|');
        QStringList out;
        for (int i = 0; i + 1 < parts.size(); i += 2) {
            if (parts[i].isEmpty()) break;
            QString patterns = parts[i + 1];
            patterns.replace(';', ' ');
            out << parts[i] + " (" + patterns + ")";
        }
        return out;
    }

    static std::optional<std::vector<std::string>> choose(const OpenFileRequest& request)
    {
        QWidget* owner = detail::qtWidget(request.owner);
        int result = QDialog::Rejected;
        std::string chosen;
        {
            // Our own dialog: it lists every file of a folder, whatever its name's bytes (the
            // toolkit's leaves out names that are not UTF-8), and takes the application's colours.
            detail::OpenFileDialog dialog(owner, QString::fromStdString(request.title), filters(request.filter),
                                          request.selectedFilter);
            detail::applyDialogColors(&dialog);
            if (detail::modalRunsEnded()) {
                trace("open-file dialog not shown: the program is ending");
                return std::nullopt;
            }
            trace("open-file dialog");
            const detail::ModalRun run([&dialog] { dialog.reject(); });
            result = dialog.exec();
            chosen = dialog.chosen();
        }
        repaintNow(owner);
        giveKeyboardBack(owner);
        // Said once the dialog and its windows are gone and the owner has the keyboard: from
        // here on, input goes to the window again.
        trace("open-file dialog closed");
        if (result != QDialog::Accepted || chosen.empty()) return std::nullopt;
        return std::vector<std::string>{chosen};
    }

    // Where the dialog was, the owner shows the dialog's last picture until it paints again:
    // without a compositor the X server leaves the uncovered part of a window as it was (Qt's
    // windows have no background of their own). The chosen file is opened before the window's
    // loop would paint, which for a medium may take a while, so the owner paints at once.
    static void repaintNow(QWidget* owner)
    {
        if (owner != nullptr && owner->isVisible()) owner->repaint();
    }

    // Qt gives the keyboard back to the owner only when the closing dialog is the active window;
    // one whose name list had the keyboard as it closed left no window active, so that no
    // command key was taken until the next click (a window manager would have stepped in;
    // without one nothing does). The owner is activated in every case, and Qt waits for the X
    // server to have done it.
    static void giveKeyboardBack(QWidget* owner)
    {
        if (owner != nullptr && owner->isVisible()) owner->activateWindow();
    }
};

QtPrompt g_qtPrompt;
std::atomic<Prompt*> g_prompt{nullptr};

std::mutex g_titleMutex;  // guards g_title
std::string g_title = "Plyra";

}  // namespace

Prompt& prompt()
{
    Prompt* p = g_prompt.load();
    return p != nullptr ? *p : g_qtPrompt;
}

void setPrompt(Prompt* p)
{
    g_prompt.store(p == &g_qtPrompt ? nullptr : p);
}

int appMessageBox(const std::string& text, std::uint32_t style)
{
    return prompt().showMessage(MessageRequest{text, appTitle(), style, nullptr});
}

std::string appTitle()
{
    std::lock_guard lock(g_titleMutex);
    return g_title;
}

void setAppTitle(const std::string& title)
{
    std::lock_guard lock(g_titleMutex);
    g_title = title;
}

}  // namespace platform::ui
