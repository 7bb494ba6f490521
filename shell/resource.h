/*
 * Gives names to the integers by which Windows finds resources and by which dialogs report their
 * controls and commands. Controls stay below 1100 and commands start above 32768, so a WM_COMMAND
 * handler can tell a control from a menu command by number alone. These are C++ constants, not
 * macros, which the resource compiler does not understand; a resource script has to carry equal
 * numbers itself, and a change on one side must be made on the other.
 */
#pragma once
// Resource numbers: dialogs, menu, accelerators, icon, pictures, controls and commands.

// Dialogs, menu, accelerators, icon.
inline constexpr int IDR_MAINFRAME = 128;  // the icon and the accelerator table
// Windows looks a resource up by type and number together, so numbers need to be unique only
// within one type; that is how 128 can serve both the icon and the accelerator table.
inline constexpr int IDD_PLYRA_DIALOG = 102;
inline constexpr int IDD_ABOUTBOX = 139;
inline constexpr int IDD_FSCREEN = 142;
inline constexpr int IDR_MENU = 129;

// Pictures of the animation.
inline constexpr int IDB_PICTURE_FIRST = 253;
// The last number belongs to the range: 263 - 253 + 1 gives 11 pictures, and a loop must run with
// <=.
inline constexpr int IDB_PICTURE_LAST = 263;

// Controls of the main window.
inline constexpr int IDC_VOLUME_SLIDER = 1005;
// The four time fields are not in order: IDC_ELAPSED_MIN + 1 is IDC_TOTAL_SEC, so address them by
// name and not by offset.
inline constexpr int IDC_ELAPSED_MIN = 1006;
inline constexpr int IDC_TOTAL_SEC = 1007;
inline constexpr int IDC_TOTAL_MIN = 1008;
inline constexpr int IDC_ELAPSED_SEC = 1009;
inline constexpr int IDC_SOUND_CHECK = 1010;
inline constexpr int IDC_TITLE = 1011;
inline constexpr int IDC_ANIMATE = 1035;
inline constexpr int IDC_POS_SLIDER = 1037;
// A button and the menu command of similar name have separate numbers, such as 1038 here and 32771
// for ID_PLAY_PLAY, so a handler mapped to one does not answer the other.
inline constexpr int IDC_PLAY = 1038;
inline constexpr int IDC_PAUSE = 1039;
inline constexpr int IDC_OPEN = 1041;
inline constexpr int IDC_REPEAT = 1042;
inline constexpr int IDC_NEXT = 1043;
inline constexpr int IDC_PREVIOUS = 1044;
inline constexpr int IDC_EJECT = 1045;
inline constexpr int IDC_BACK = 1046;
inline constexpr int IDC_FORWARD = 1047;
inline constexpr int IDC_PLAYLIST = 1050;
inline constexpr int IDC_SPEED_UP = 1051;
inline constexpr int IDC_SLOW_DOWN = 1053;
inline constexpr int IDC_EXIT = 1054;
inline constexpr int IDC_CLOSE = 1055;
// The PIC names repeat their own number, so renumbering means renaming. They form two runs, 1056
// to 1058 and 1077 to 1084; a range test across both would also catch controls such as IDC_KHZ.
inline constexpr int IDC_PIC1056 = 1056;
inline constexpr int IDC_PIC1057 = 1057;
inline constexpr int IDC_PIC1058 = 1058;
inline constexpr int IDC_KHZ = 1059;
inline constexpr int IDC_BITS = 1060;
inline constexpr int IDC_CHANNELS = 1061;
inline constexpr int IDC_NO_SUCH_EDIT = 1062;    // named by the map; the window has no such control
inline constexpr int IDC_NO_SUCH_BUTTON = 1063;  // likewise
inline constexpr int IDC_STRETCH = 1066;
inline constexpr int IDC_AUTO = 1067;
inline constexpr int IDC_SLASH = 1068;
inline constexpr int IDC_COMMA1 = 1069;
inline constexpr int IDC_COMMA2 = 1070;
inline constexpr int IDC_BIT_LABEL = 1071;
inline constexpr int IDC_KHZ_LABEL = 1072;
inline constexpr int IDC_REPEAT_LABEL = 1073;
inline constexpr int IDC_REC = 1074;
inline constexpr int IDC_CH_LABEL = 1075;
inline constexpr int IDC_REC_LABEL = 1076;
inline constexpr int IDC_PIC1077 = 1077;
inline constexpr int IDC_PIC1078 = 1078;
inline constexpr int IDC_PIC1079 = 1079;
inline constexpr int IDC_PIC1080 = 1080;
inline constexpr int IDC_PIC1081 = 1081;
inline constexpr int IDC_PIC1082 = 1082;
inline constexpr int IDC_PIC1083 = 1083;
inline constexpr int IDC_PIC1084 = 1084;

// Commands of menu 129 and the accelerator.
inline constexpr int ID_PLAY_PLAY = 32771;
// Command numbers exceed 32767, so held in a signed 16-bit variable they turn negative: 32772
// becomes -32764. Keep them in an int or an unsigned word.
inline constexpr int ID_PLAY_STOP = 32772;
inline constexpr int ID_VIEW_MAXIMIZE = 32773;
inline constexpr int ID_FILE_OPEN = 32774;
inline constexpr int ID_PLAY_PAUSE = 32775;
inline constexpr int ID_FILE_CLOSE = 32777;
inline constexpr int ID_FILE_SAVEAS = 32778;
inline constexpr int ID_VIEW_NORMAL = 32779;
// The five zoom commands are consecutive but their names are not evenly spaced: ID_VIEW_ZOOM70 is
// offset 3 from this one, so a factor needs a table, not arithmetic.
inline constexpr int ID_VIEW_ZOOM10 = 32781;
inline constexpr int ID_VIEW_ZOOM20 = 32782;
inline constexpr int ID_VIEW_ZOOM40 = 32783;
inline constexpr int ID_VIEW_ZOOM70 = 32784;
inline constexpr int ID_VIEW_ZOOM150 = 32785;
inline constexpr int ID_SPEED_DOUBLE = 32788;
inline constexpr int ID_SPEED_HALF = 32789;
inline constexpr int ID_SPEED_INCREASE = 32790;
inline constexpr int ID_SPEED_DECREASE = 32791;
inline constexpr int ID_SPEED_NORMAL = 32792;
inline constexpr int ID_TOOLS_PLAYLIST = 32793;
inline constexpr int ID_PLAY_REPEAT = 32794;
inline constexpr int ID_VOLUME_UP = 32796;
inline constexpr int ID_VOLUME_DOWN = 32797;
inline constexpr int ID_VOLUME_MUTE = 32798;
inline constexpr int ID_FILE_EJECT = 32799;
inline constexpr int ID_FILE_INSERT = 32800;
inline constexpr int ID_FILE_EXIT = 32801;
inline constexpr int ID_ABOUT = 32802;
inline constexpr int ID_VOLUME_ADVANCED = 32803;
inline constexpr int ID_PLAY_NEXT = 32804;
inline constexpr int ID_PLAY_PREVIOUS = 32805;

// Commands of accelerator table 128 alone (no menu item): the live tempo, pitch and loop.
inline constexpr int ID_TEMPO_FASTER = 32806;  // ]
inline constexpr int ID_TEMPO_SLOWER = 32807;  // [
inline constexpr int ID_TEMPO_NORMAL = 32808;  // Backspace: tempo and pitch
inline constexpr int ID_PITCH_UP = 32809;      // }
inline constexpr int ID_PITCH_DOWN = 32810;    // {
inline constexpr int ID_LOOP_MARK = 32811;     // backslash

// 57670 is 0xE146, the value MFC itself gives ID_HELP, so it must not be renumbered to follow the
// commands above.
inline constexpr int ID_HELP = 57670;  // the framework's help command
