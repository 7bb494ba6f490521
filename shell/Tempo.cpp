/*
 * Computes the tempo and pitch steps and words the title's notices; nothing is remembered here, so
 * the caller passes in the current value each time.
 */
#include "shell/Tempo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double kStep = 1.1;

double roundedToHundredths(double rate)
{
    return std::round(rate * 100.0) / 100.0;
}

std::string minutesAndSeconds(double seconds)
{
    // Fractions of a second are cut off and negative positions count as 0: 75.9 gives "1:15".
    const int whole = static_cast<int>(std::max(seconds, 0.0));
    char text[24];
    std::snprintf(text, sizeof text, "%d:%02d", whole / 60, whole % 60);
    return text;
}

}  // namespace

double TempoWithinRange(double rate)
{
    return std::clamp(roundedToHundredths(rate), kTempoMin, kTempoMax);
}

double TempoFaster(double rate)
{
    const double next = TempoWithinRange(rate * kStep);
    // From 0.93 a step gives 1.023, rounded to 1.02, which passes 1.0, so 1.0 is returned. From
    // exactly 1.0 the test fails and the step goes on to 1.1.
    return rate < 1.0 && next > 1.0 ? 1.0 : next;
}

double TempoSlower(double rate)
{
    const double next = TempoWithinRange(rate / kStep);
    return rate > 1.0 && next < 1.0 ? 1.0 : next;
}

std::string TempoText(double rate)
{
    char text[16];
    std::snprintf(text, sizeof text, "x%.2f", rate);
    return text;
}

int PitchWithinRange(int semitones)
{
    return std::clamp(semitones, -kPitchMaxSemitones, kPitchMaxSemitones);
}

std::string PitchText(int semitones)
{
    char text[16];
    // Zero has its own format because %+d would print it as "+0".
    std::snprintf(text, sizeof text, semitones == 0 ? "pitch %d" : "pitch %+d", semitones);
    return text;
}

double PitchRatio(int semitones)
{
    return std::exp2(semitones / 12.0);
}

std::string LoopFromText(double fromS)
{
    return "loop from " + minutesAndSeconds(fromS);
}

std::string LoopText(double fromS, double toS)
{
    return "loop " + minutesAndSeconds(fromS) + "-" + minutesAndSeconds(toS);
}

std::string LoopOffText()
{
    return "loop off";
}
