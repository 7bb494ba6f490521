#pragma once
// The player's names on the session bus. Internal to platform/desktop.

namespace platform::desktop::detail {

inline constexpr char kServiceName[] = "org.mpris.MediaPlayer2.plyra";
inline constexpr char kObjectPath[] = "/org/mpris/MediaPlayer2";
inline constexpr char kRootInterface[] = "org.mpris.MediaPlayer2";
inline constexpr char kPlayerInterface[] = "org.mpris.MediaPlayer2.Player";

}  // namespace platform::desktop::detail
