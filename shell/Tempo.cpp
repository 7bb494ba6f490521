#include "shell/Tempo.h"

#include "platform/media/media_engine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double kStep = 1.1;

double roundedToHundredths(double rate)
{
    return std::round(rate * 100.0) / 100.0;
}

}  // namespace

double TempoWithinRange(double rate)
{
    return std::clamp(roundedToHundredths(rate), platform::media::kMinRate, platform::media::kMaxRate);
}

double TempoFaster(double rate)
{
    const double next = TempoWithinRange(rate * kStep);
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
