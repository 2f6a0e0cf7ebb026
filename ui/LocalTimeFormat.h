#pragma once

#include <juce_core/juce_core.h>

/** A wall-clock time (ms since 1970-01-01 UTC, truncated to whole milliseconds) as the
    local time of day "HH:MM:SS"; "--:--:--" when it is not finite. Message thread. */
juce::String formatLocalTimeOfDay (double timeMs);
