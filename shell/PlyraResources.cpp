/*
 * Builds the program's dialogs and menu as plain data and hands them, with the keys, a few strings
 * and the embedded image files, to the window framework's resource store. Small helpers fill in
 * the control records so that the big list in the main window's template stays one line a control.
 * That template and the image loop at the end meet only through numbers: a picture control names a
 * bitmap by number, and the loop takes the same number from the file's name. Nothing here opens a
 * window.
 */
#include "shell/PlyraResources.h"

#include "shell/resource.h"

#include "platform/ui/embedded_file.h"
#include "platform/ui/resources.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

// The bitmap and icon files of shell/res, compiled in by the build.
std::span<const PlyraEmbeddedFile> plyra_embedded_skin();

using namespace platform::ui;

namespace {

// Visibility is a style bit of each control: one built without it starts hidden until the running
// program shows it.
constexpr std::uint32_t kVisible = WS_VISIBLE;
constexpr std::uint32_t kTab = WS_TABSTOP;

// The general form, which the button and label helpers build on. The style is taken as given: a
// caller that leaves out kVisible gets a hidden control, and one that leaves out kTab gets a
// control the Tab key passes over.
ControlTemplate control(int id, ControlKind kind, std::string text, int x, int y, int cx, int cy, std::uint32_t style)
{
    // The last field is the bitmap number; 0 here, as only picture() sets one.
    return ControlTemplate{id, kind, std::move(text), x, y, cx, cy, style, 0};
}

// A static control that shows a numbered bitmap and has no text. The number must match an embedded
// file, so 253 needs "pic253.bmp"; renaming that file breaks the link without a compile error.
ControlTemplate picture(int id, int bitmap, int x, int y, int cx, int cy, bool visible)
{
    return ControlTemplate{id, ControlKind::Static, {}, x, y, cx, cy, (visible ? kVisible : 0u) | SS_BITMAP, bitmap};
}

// BS_OWNERDRAW leaves the painting to the window that owns the button, so the caption is not drawn
// by the button itself. The play list and eject buttons pass false and start hidden.
ControlTemplate ownerDrawn(int id, std::string caption, int x, int y, int cx, int cy, bool visible = true)
{
    return control(id, ControlKind::OwnerDrawButton, std::move(caption), x, y, cx, cy,
                   (visible ? kVisible : 0u) | kTab | BS_OWNERDRAW | BS_FLAT);
}

// Always visible and never a tab stop. Labels that pass -1 share that id, so they cannot be told
// apart by it; one that must be found later needs an id of its own.
ControlTemplate label(int id, std::string text, int x, int y, int cx, int cy, std::uint32_t style = 0)
{
    return control(id, ControlKind::Static, std::move(text), x, y, cx, cy, kVisible | style);
}

// The window and its controls are measured in the same units, so a control has to end inside 227
// by 211. The tightest fits are the animation, which ends at 199 + 10 = 209 down, and the eject
// button, at 207 + 17 = 224 across.
DialogTemplate mainWindowTemplate()
{
    DialogTemplate t;
    t.id = IDD_PLYRA_DIALOG;
    t.cx = 227;
    t.cy = 211;
    t.fontName = "Tahoma";
    t.fontPoints = 9;
    t.style = WS_POPUP | WS_CAPTION | WS_MINIMIZEBOX | DS_SETFOREGROUND | DS_3DLOOK;
    t.exStyle = WS_EX_APPWINDOW;
    // Shows a value and can take the focus, but not typing. The total minutes field spells its
    // style out instead, because it is no tab stop.
    const std::uint32_t readOnly = kVisible | kTab | ES_READONLY;
    // For the boxed format fields, which can be typed in. The stretch field takes the same style
    // with the visible bit masked off, so it starts hidden.
    const std::uint32_t bordered = kVisible | kTab | WS_BORDER | ES_CENTER | ES_AUTOHSCROLL;
    // The order of this list is also the order in which Tab walks the controls, so moving a line
    // changes the keyboard path. The eleven pictures at the end, bitmaps 253 to 263, overlap in
    // the same middle area; only the first starts visible, and showing another means hiding the
    // one before.
    t.controls = {
        control(IDC_VOLUME_SLIDER, ControlKind::Slider, "Slider1", 29, 35, 10, 86,
                kVisible | kTab | TBS_VERT | TBS_BOTH | TBS_NOTICKS),
        label(-1, "Time", 61, 14, 16, 8),
        control(IDC_SOUND_CHECK, ControlKind::CheckBox, "", 31, 125, 9, 9, kVisible | kTab | BS_AUTOCHECKBOX),
        control(IDC_ANIMATE, ControlKind::Animation, "Animate1", 35, 199, 143, 10,
                WS_DISABLED | ACS_CENTER | ACS_TRANSPARENT | ACS_AUTOPLAY),
        control(IDC_POS_SLIDER, ControlKind::Slider, "Slider1", 44, 134, 140, 11,
                kVisible | kTab | TBS_BOTH | TBS_NOTICKS),
        ownerDrawn(IDC_PLAY, "Play", 44, 148, 17, 10),
        ownerDrawn(IDC_PAUSE, "pause", 71, 148, 17, 10),
        ownerDrawn(IDC_OPEN, "Open", 155, 148, 17, 10),
        ownerDrawn(IDC_REPEAT, "repeat", 189, 121, 17, 10),
        control(IDC_ELAPSED_MIN, ControlKind::Edit, "", 91, 14, 6, 12, readOnly | ES_RIGHT),
        ownerDrawn(IDC_PLAYLIST, "PL", 205, 50, 10, 11, false),
        ownerDrawn(IDC_SPEED_UP, "SI", 189, 70, 10, 11),
        ownerDrawn(IDC_NEXT, "Next", 120, 166, 17, 10),
        ownerDrawn(IDC_PREVIOUS, "previus", 99, 166, 17, 10),
        ownerDrawn(IDC_EJECT, "Eject", 207, 178, 17, 10, false),
        ownerDrawn(IDC_SLOW_DOWN, "SD", 189, 90, 10, 11),
        ownerDrawn(IDC_EXIT, "x", 189, 31, 10, 11),
        ownerDrawn(IDC_CLOSE, "C", 93, 148, 17, 11),
        ownerDrawn(IDC_BACK, "BACK", 114, 148, 17, 10),
        ownerDrawn(IDC_FORWARD, "forward", 134, 148, 17, 10),
        control(IDC_TOTAL_SEC, ControlKind::Edit, "", 148, 14, 9, 12, readOnly | ES_UPPERCASE),
        control(IDC_KHZ, ControlKind::Edit, "", 137, 121, 18, 13, bordered),
        control(IDC_BITS, ControlKind::Edit, "", 99, 121, 19, 12, bordered),
        control(IDC_STRETCH, ControlKind::Edit, "", 87, 184, 37, 13, (bordered & ~kVisible)),
        control(IDC_AUTO, ControlKind::CheckBox, "Check1", 87, 166, 8, 8, kVisible | kTab | BS_AUTOCHECKBOX),
        control(IDC_TOTAL_MIN, ControlKind::Edit, "", 129, 14, 6, 12, kVisible | ES_READONLY | ES_RIGHT),
        control(IDC_ELAPSED_SEC, ControlKind::Edit, "", 108, 14, 11, 12, readOnly),
        control(IDC_TITLE, ControlKind::Edit, "", 67, 30, 86, 12, readOnly | ES_UPPERCASE | ES_CENTER),
        control(IDC_REPEAT_LABEL, ControlKind::Static, "REPEAT", 144, 166, 26, 8, SS_CENTER),
        control(IDC_REC, ControlKind::PushButton, "Rec", 156, 72, 24, 12, kVisible | kTab),
        control(IDC_CHANNELS, ControlKind::Edit, "", 61, 121, 19, 12, bordered),
        control(IDC_REC_LABEL, ControlKind::Static, "REC", 162, 93, 15, 8, SS_CENTER),
        label(IDC_SLASH, "/", 122, 14, 8, 8, SS_LEFTNOWORDWRAP),
        label(-1, "Auto", 61, 166, 16, 8),
        label(IDC_COMMA1, ",", 139, 14, 8, 8),
        label(IDC_COMMA2, ",", 99, 14, 8, 8),
        label(IDC_BIT_LABEL, "bit", 124, 121, 8, 8),
        label(IDC_KHZ_LABEL, "Khz", 161, 121, 13, 8),
        label(IDC_CH_LABEL, "ch", 86, 121, 8, 8),
        picture(IDC_PIC1056, 253, 72, 56, 79, 55, true),
        picture(IDC_PIC1057, 254, 77, 41, 74, 70, false),
        picture(IDC_PIC1058, 255, 70, 50, 81, 61, false),
        picture(IDC_PIC1077, 256, 63, 45, 88, 66, false),
        picture(IDC_PIC1078, 257, 73, 52, 78, 59, false),
        picture(IDC_PIC1079, 258, 73, 52, 78, 59, false),
        picture(IDC_PIC1080, 259, 73, 52, 78, 59, false),
        picture(IDC_PIC1081, 260, 69, 50, 82, 61, false),
        picture(IDC_PIC1082, 261, 72, 46, 79, 65, false),
        picture(IDC_PIC1083, 262, 68, 45, 83, 66, false),
        picture(IDC_PIC1084, 263, 71, 51, 80, 60, false),
    };
    return t;
}

// The button's id 1 is the standard IDOK, and being the default button it also answers Enter.
DialogTemplate aboutTemplate()
{
    DialogTemplate t;
    t.id = IDD_ABOUTBOX;
    t.cx = 186;
    t.cy = 76;
    t.fontName = "Georgia";
    t.fontPoints = 8;
    t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    t.controls = {
        control(1, ControlKind::PushButton, "OK", 67, 49, 50, 14, kVisible | kTab | BS_DEFPUSHBUTTON),
        control(-1, ControlKind::Static, "", 15, 18, 41, 29, kVisible | SS_BLACKFRAME),
        label(-1, "Sonaro V. 1.0.1", 68, 17, 86, 9),
    };
    return t;
}

// A bare popup without caption or controls. It alone of the three dialogs carries WS_VISIBLE, so
// it appears as soon as it is made.
DialogTemplate fullScreenTemplate()
{
    DialogTemplate t;
    t.id = IDD_FSCREEN;
    t.cx = 235;
    t.cy = 146;
    t.fontName = "MS Sans Serif";
    t.fontPoints = 8;
    t.style = WS_POPUP | WS_VISIBLE;
    t.exStyle = WS_EX_CLIENTEDGE | WS_EX_STATICEDGE | WS_EX_NOPARENTNOTIFY;
    return t;
}

// Each entry is a text, a command id and its children. An entry that opens a submenu has command
// 0, and a leaf has an empty list. The letter after an ampersand is the entry's keyboard mnemonic.
MenuTemplate mainMenu()
{
    MenuTemplate m;
    m.id = IDR_MENU;
    m.items = {
        {"&File",
         0,
         {{"&Open", ID_FILE_OPEN, {}},
          {"S&ave as", ID_FILE_SAVEAS, {}},
          {"&Eject", ID_FILE_EJECT, {}},
          {"&Insert", ID_FILE_INSERT, {}},
          {"&Close", ID_FILE_CLOSE, {}},
          {"&Exit", ID_FILE_EXIT, {}}}},
        {"View",
         0,
         {{"Maximize", ID_VIEW_MAXIMIZE, {}},
          {"Normal ", ID_VIEW_NORMAL, {}},
          {"Zoom",
           0,
           {{"10%", ID_VIEW_ZOOM10, {}},
            {"20%", ID_VIEW_ZOOM20, {}},
            {"40%", ID_VIEW_ZOOM40, {}},
            {"70%", ID_VIEW_ZOOM70, {}},
            {"150%", ID_VIEW_ZOOM150, {}}}}}},
        {"Tools",
         0,
         {{"Speed",
           0,
           {{"Increase +", ID_SPEED_INCREASE, {}},
            {"Half", ID_SPEED_HALF, {}},
            {"Double", ID_SPEED_DOUBLE, {}},
            {"Normal", ID_SPEED_NORMAL, {}},
            {"Decrease -", ID_SPEED_DECREASE, {}}}},
          {"Play List", ID_TOOLS_PLAYLIST, {}},
          {"Volume",
           0,
           {{"Up +", ID_VOLUME_UP, {}},
            {"Mute", ID_VOLUME_MUTE, {}},
            {"Down  -", ID_VOLUME_DOWN, {}},
            {"Advanced", ID_VOLUME_ADVANCED, {}}}}}},
        {"&Play",
         0,
         {{"&Play", ID_PLAY_PLAY, {}},
          {"S&top", ID_PLAY_STOP, {}},
          {"Pau&se", ID_PLAY_PAUSE, {}},
          {"Repeat", ID_PLAY_REPEAT, {}},
          {"&Next", ID_PLAY_NEXT, {}},
          {"Previus", ID_PLAY_PREVIOUS, {}}}},
        {"About", 0, {{"About Sonaro", ID_ABOUT, {}}}},
    };
    return m;
}

}  // namespace

void RegisterPlyraResources()
{
    static bool done = false;
    // The flag alone does not end the call: if the store no longer holds the main dialog,
    // everything is registered again. That one dialog stands for the whole set. The flag has no
    // lock, so calls belong on one thread.
    if (done && resources::dialog(IDD_PLYRA_DIALOG) != nullptr) return;
    done = true;
    resources::addDialog(mainWindowTemplate());
    resources::addDialog(aboutTemplate());
    resources::addDialog(fullScreenTemplate());
    resources::addMenu(mainMenu());
    // Ctrl+P, and the live tempo on the keys other players use for it: the characters ] and [
    // on whatever key the layout puts them, and Backspace; beside them } and { for the pitch
    // and \ for the practice loop.
    resources::addAccelerators(AcceleratorTable{IDR_MAINFRAME,
                                                {
                                                    {ACCEL_CONTROL | ACCEL_VIRTKEY, 'P', ID_PLAY_PLAY},
                                                    {0, ']', ID_TEMPO_FASTER},
                                                    {0, '[', ID_TEMPO_SLOWER},
                                                    {ACCEL_VIRTKEY, VK_BACK, ID_TEMPO_NORMAL},
                                                    {0, '}', ID_PITCH_UP},
                                                    {0, '{', ID_PITCH_DOWN},
                                                    {0, '\\', ID_LOOP_MARK},
                                                }});
    // Strings are keyed by the command they describe, so they share the ids of the menu entries.
    resources::addString(ID_PLAY_PLAY, "Play the File");
    resources::addString(ID_PLAY_STOP, "Stop Playing");
    resources::addString(ID_FILE_OPEN, "Open the File");
    resources::addString(ID_FILE_CLOSE, "Close the File");

    // Bitmap files are named by their resource: "PLAYU.bmp" is bitmap "PLAYU", "pic253.bmp" is
    // bitmap 253; "icon128.ico" is icon 128.
    for (const PlyraEmbeddedFile& f : plyra_embedded_skin()) {
        // Only a view of the compiled-in bytes; nothing is copied at this point.
        const std::span<const unsigned char> bytes(f.data, f.size);
        const std::string_view name = f.name;
        // A name without a dot gives npos: the stem is then the whole name, the extension is
        // empty, and the file matches no branch below and is skipped.
        const std::size_t dot = name.rfind('.');
        const std::string stem(name.substr(0, dot));
        // Without the npos case, npos + 1 would wrap to 0 and the whole name would pass for the
        // extension.
        const std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
        // rfind with position 0 tests for a prefix, and case counts. The "pic" test must stay
        // ahead of the plain "bmp" one, or numbered bitmaps would be registered by name. A bitmap
        // whose name starts with "pic" must go on with digits, since std::stoi throws when it
        // finds none; the same holds for "icon" files.
        if (ext == "ico" && stem.rfind("icon", 0) == 0)
            resources::addIcon(std::stoi(stem.substr(4)), bytes);
        else if (ext == "bmp" && stem.rfind("pic", 0) == 0)
            resources::addBitmap(std::stoi(stem.substr(3)), bytes);
        else if (ext == "bmp")
            resources::addBitmap(stem, bytes);
    }
}
