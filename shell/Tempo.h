#pragma once
// The live tempo's steps: the keys play 10 % faster or slower, within the rates a media window
// plays at, and the title's notice of the rate.

#include <string>

// Rates go in steps of x1.1 and /1.1, rounded to two decimals and kept within 0.5..2.0; a step
// that would pass 1.0 stops on it, so the medium's own tempo is always one step away.
double TempoFaster(double rate);
double TempoSlower(double rate);
// A rate from outside (the session bus): within 0.5..2.0, rounded to two decimals, as the title
// shows it.
double TempoWithinRange(double rate);
// What the title shows after a change: "x1.21".
std::string TempoText(double rate);
