#include "LocalTimeFormat.h"

#include <cmath>

juce::String formatLocalTimeOfDay (double timeMs)
{
    // A cast of a non-finite double is undefined; no event carries one, but a clock can.
    if (! std::isfinite (timeMs))
        return "--:--:--";

    return juce::Time (static_cast<juce::int64> (timeMs)).formatted ("%H:%M:%S");
}
