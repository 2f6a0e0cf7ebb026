#pragma once

#include <juce_core/juce_core.h>

/** The short texts of the tables, lists and readouts. Message thread; no state. */

/** Upper-cases a Spanish label, accented and tilde letters included. */
juce::String toUpperSpanish (const juce::String& text);

/** The nearest equal-tempered note with its octave ("A4", "C#5"); "-" for 0 Hz or less. */
juce::String noteNameForFrequency (double frequencyHz);

/** The frequency rounded to whole hertz ("1000 Hz"); "-" when it is not finite. */
juce::String formatFrequency (double frequencyHz);

/** A level with one decimal; a value that rounds to zero reads "0.0", never "-0.0". */
juce::String formatOneDecimal (double value);

/** How long ago a wall-clock time was ("42 s", "5 min", "2 h 5 min"); "—" for no time. */
juce::String formatAge (double timeMs);

/** The same, measured from the given "now" (ms since 1970-01-01 UTC). */
juce::String formatAge (double timeMs, double nowMs);

/** Wall-clock time in whole milliseconds since 1970-01-01 UTC. */
double wallClockNowMs();
