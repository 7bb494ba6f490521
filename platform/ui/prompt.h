#pragma once
// Message boxes and the open-file dialog, behind one replaceable interface. The program uses the
// Qt prompt (real dialogs in the window's colours); tests install a RecordingPrompt that keeps
// what was shown and answers by itself.
//
// Threads: showMessage() may be called on any thread. The Qt prompt carries the box to the window
// thread and the caller waits until it is dismissed. Never call it while holding a lock that the
// window thread may need.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::ui {

class Window;

// Message box styles: one button set or'ed with one icon.
inline constexpr std::uint32_t MB_OK = 0x00;
inline constexpr std::uint32_t MB_OKCANCEL = 0x01;
inline constexpr std::uint32_t MB_YESNO = 0x04;
inline constexpr std::uint32_t MB_ICONERROR = 0x10;
inline constexpr std::uint32_t MB_ICONQUESTION = 0x20;
inline constexpr std::uint32_t MB_ICONEXCLAMATION = 0x30;  // the warning icon
inline constexpr std::uint32_t MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr std::uint32_t MB_ICONINFORMATION = 0x40;

// Button results.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

struct MessageRequest {
    std::string text;
    std::string caption;
    std::uint32_t style = MB_OK;
    const Window* owner = nullptr;  // null: the application's main window, if any
};

struct OpenFileRequest {
    // Pairs of shown text and pattern, as in "All Files(*.*)|*.*|PCM Files(*.pcm)|*.pcm|".
    std::string filter;
    int selectedFilter = 0;  // index of the pair shown first
    std::string title;       // empty: the desktop's default
    const Window* owner = nullptr;
};

class Prompt {
public:
    virtual ~Prompt() = default;
    // Shows the box and returns the button chosen (IDOK, ...).
    virtual int showMessage(const MessageRequest& request) = 0;
    // Returns the chosen paths (one unless multiple selection is asked for), or nothing when
    // the user cancels.
    virtual std::optional<std::vector<std::string>> openFile(const OpenFileRequest& request) = 0;
};

// The prompt in use. Before setPrompt() is called it is the Qt prompt.
Prompt& prompt();
// Installs `p` (not owned; it must outlive its use), or the Qt prompt again when null.
void setPrompt(Prompt* p);

// The framework's standard box: `text`, the application's title as caption. Any thread.
int appMessageBox(const std::string& text, std::uint32_t style = MB_OK | MB_ICONEXCLAMATION);

// The application's title (caption of appMessageBox). "Plyra" until Application sets it.
std::string appTitle();
void setAppTitle(const std::string& title);

}  // namespace platform::ui
