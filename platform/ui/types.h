#pragma once
// Plain value types of the window framework: geometry, show commands, messages.

#include <cstdint>

namespace platform::ui {

struct Point {
    int x = 0, y = 0;
    friend bool operator==(Point, Point) = default;
};

struct Size {
    int cx = 0, cy = 0;
    friend bool operator==(Size, Size) = default;
};

// left/top inclusive, right/bottom exclusive.
struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    friend bool operator==(Rect, Rect) = default;
};

// Show commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_NORMAL = SW_SHOWNORMAL;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_MAXIMIZE = SW_SHOWMAXIMIZED;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;

// Command numbers the dialog manager itself gives: Enter and Escape.
inline constexpr int IDC_OK = 1;      // same value as the IDOK button result
inline constexpr int IDC_CANCEL = 2;  // same value as IDCANCEL

// Notification codes.
inline constexpr int BN_CLICKED = 0;
inline constexpr int EN_CHANGE = 0x0300;
inline constexpr int NM_CUSTOMDRAW = -12;
inline constexpr int NM_RELEASEDCAPTURE = -16;

// System metrics the window code asks for.
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;

enum class MessageKind {
    Command,        // a menu command, an accelerator, or a control's notification (id, code)
    Notify,         // a control's notification with a result (id, code)
    CommandUpdate,  // a command-state query for a menu item (id)
    Paint,
    QueryDragIcon,
    Close,    // the window-close message
    Char,     // a character typed into the window itself (ch)
    Timer,    // a window timer (id)
    HScroll,  // a horizontal slider moved (id of the slider, pos)
    VScroll,
    ShowWindow,  // shown or hidden (show: 1 or 0)
    MouseMove,
    ContextMenu,  // the right mouse button (or the menu key) on the window outside its edits (screen point)
};

struct Message {
    MessageKind kind = MessageKind::Command;
    int id = 0;               // command, control or timer number
    int code = 0;             // notification code
    std::intptr_t param = 0;  // Char: the character; HScroll: position; ShowWindow: 1/0; ContextMenu: point

    static Message command(int id, int code = BN_CLICKED) { return {MessageKind::Command, id, code, 0}; }
    static Message notify(int id, int code) { return {MessageKind::Notify, id, code, 0}; }
    static Message timer(int id) { return {MessageKind::Timer, id, 0, 0}; }
    static Message close() { return {MessageKind::Close, 0, 0, 0}; }
    static Message character(char32_t ch) { return {MessageKind::Char, 0, 0, static_cast<std::intptr_t>(ch)}; }
    static Message paint() { return {MessageKind::Paint, 0, 0, 0}; }
    // The point is on the screen, packed into the parameter: x in the low 32 bits, y above.
    static_assert(sizeof(std::intptr_t) >= 8, "a screen point is packed into the parameter");
    static Message contextMenu(Point screen)
    {
        const auto x = static_cast<std::uint32_t>(screen.x);
        const auto y = static_cast<std::uint32_t>(screen.y);
        return {MessageKind::ContextMenu, 0, 0, static_cast<std::intptr_t>((static_cast<std::uint64_t>(y) << 32) | x)};
    }
    Point screenPoint() const
    {
        const auto packed = static_cast<std::uint64_t>(param);
        return Point{static_cast<std::int32_t>(packed & 0xFFFFFFFFu), static_cast<std::int32_t>(packed >> 32)};
    }
};

}  // namespace platform::ui
