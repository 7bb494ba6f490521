#pragma once
// Dialog templates as data: the window and its controls, positions in dialog units.

#include <cstdint>
#include <string>
#include <vector>

namespace platform::ui {

// Window styles the framework honours.
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000;
inline constexpr std::uint32_t WS_DISABLED = 0x08000000;
inline constexpr std::uint32_t WS_CAPTION = 0x00C00000;
inline constexpr std::uint32_t WS_BORDER = 0x00800000;
inline constexpr std::uint32_t WS_SYSMENU = 0x00080000;
inline constexpr std::uint32_t WS_MINIMIZEBOX = 0x00020000;
inline constexpr std::uint32_t WS_TABSTOP = 0x00010000;
inline constexpr std::uint32_t WS_POPUP = 0x80000000;
inline constexpr std::uint32_t DS_MODALFRAME = 0x80;
inline constexpr std::uint32_t DS_SETFOREGROUND = 0x200;
inline constexpr std::uint32_t DS_3DLOOK = 0x4;
inline constexpr std::uint32_t WS_EX_APPWINDOW = 0x40000;
inline constexpr std::uint32_t WS_EX_CLIENTEDGE = 0x200;
inline constexpr std::uint32_t WS_EX_STATICEDGE = 0x20000;
inline constexpr std::uint32_t WS_EX_NOPARENTNOTIFY = 0x4;

// Edit styles.
inline constexpr std::uint32_t ES_CENTER = 0x1;
inline constexpr std::uint32_t ES_RIGHT = 0x2;
inline constexpr std::uint32_t ES_UPPERCASE = 0x8;
inline constexpr std::uint32_t ES_AUTOHSCROLL = 0x80;
inline constexpr std::uint32_t ES_READONLY = 0x800;

// Static styles. The low five bits hold one type (SS_TYPEMASK); they are compared, not tested
// bit by bit: SS_BITMAP shares bits with SS_CENTER and SS_BLACKFRAME.
inline constexpr std::uint32_t SS_TYPEMASK = 0x1F;
inline constexpr std::uint32_t SS_CENTER = 0x1;
inline constexpr std::uint32_t SS_BITMAP = 0xE;
inline constexpr std::uint32_t SS_BLACKFRAME = 0x7;
inline constexpr std::uint32_t SS_LEFTNOWORDWRAP = 0xC;

// Button styles.
inline constexpr std::uint32_t BS_DEFPUSHBUTTON = 0x1;
inline constexpr std::uint32_t BS_AUTOCHECKBOX = 0x3;
inline constexpr std::uint32_t BS_OWNERDRAW = 0xB;
inline constexpr std::uint32_t BS_FLAT = 0x8000;

// Track bar styles.
inline constexpr std::uint32_t TBS_VERT = 0x2;
inline constexpr std::uint32_t TBS_BOTH = 0x8;
inline constexpr std::uint32_t TBS_NOTICKS = 0x10;

// Animation control styles.
inline constexpr std::uint32_t ACS_CENTER = 0x1;
inline constexpr std::uint32_t ACS_TRANSPARENT = 0x2;
inline constexpr std::uint32_t ACS_AUTOPLAY = 0x4;

enum class ControlKind {
    Static,  // text, frame, or picture (SS_BITMAP with `image`)
    Edit,
    PushButton,
    CheckBox,
    OwnerDrawButton,
    Slider,
    Animation,
};

struct ControlTemplate {
    int id = -1;
    ControlKind kind = ControlKind::Static;
    std::string text;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    std::uint32_t style = WS_VISIBLE;  // window style | control style
    int image = 0;                     // SS_BITMAP: the bitmap's resource number
};

struct DialogTemplate {
    int id = 0;
    int cx = 0, cy = 0;  // dialog units
    std::string fontName;
    int fontPoints = 8;
    std::string caption;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    std::vector<ControlTemplate> controls;  // template order = tab order
};

}  // namespace platform::ui
