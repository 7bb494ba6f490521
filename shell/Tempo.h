#pragma once
// The live tempo and pitch: the steps of the keys, the range they stay in, and the title's
// notices of the rate, the pitch and the practice loop.

#include <string>

// The tempos the window plays at, on the media path and the raw PCM path alike.
inline constexpr double kTempoMin = 0.25;
inline constexpr double kTempoMax = 4.0;
// The pitch shift of the } and { keys, in semitones either way.
inline constexpr int kPitchMaxSemitones = 12;

// Rates go in steps of x1.1 and /1.1, rounded to two decimals and kept within kTempoMin ..
// kTempoMax; a step that would pass 1.0 stops on it, so the medium's own tempo is always one
// step away.
double TempoFaster(double rate);
double TempoSlower(double rate);
// A rate from outside (the session bus): within the range, rounded to two decimals, as the
// title shows it.
double TempoWithinRange(double rate);
// What the title shows after a change: "x1.21".
std::string TempoText(double rate);

// A semitone up or down, within ±kPitchMaxSemitones.
int PitchWithinRange(int semitones);
// What the title shows after a change of the pitch: "pitch +7", "pitch 0", "pitch -3".
std::string PitchText(int semitones);
// The frequency ratio of a shift of `semitones`: 2^(semitones / 12).
double PitchRatio(int semitones);

// What the title shows as the loop key marks A, then B, then clears the loop; the positions in
// minutes and seconds: "loop from 0:12", "loop 0:12-0:20", "loop off".
std::string LoopFromText(double fromS);
std::string LoopText(double fromS, double toS);
std::string LoopOffText();
