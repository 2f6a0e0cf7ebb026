#include "TextFormat.h"

#include <cmath>

juce::String toUpperSpanish (const juce::String& text)
{
    // The framework's upper-casing is character by character; the Spanish letters are
    // replaced first so they never depend on the locale's tables.
    static const std::pair<const char*, const char*> letters[] = {
        { "\xc3\xa1", "\xc3\x81" }, // á
        { "\xc3\xa9", "\xc3\x89" }, // é
        { "\xc3\xad", "\xc3\x8d" }, // í
        { "\xc3\xb3", "\xc3\x93" }, // ó
        { "\xc3\xba", "\xc3\x9a" }, // ú
        { "\xc3\xb1", "\xc3\x91" }, // ñ
        { "\xc3\xbc", "\xc3\x9c" }, // ü
    };

    auto result = text;
    for (const auto& [lower, upper] : letters)
        result = result.replace (juce::String::fromUTF8 (lower), juce::String::fromUTF8 (upper));
    return result.toUpperCase();
}

juce::String noteNameForFrequency (double frequencyHz)
{
    if (! (frequencyHz > 0.0) || ! std::isfinite (frequencyHz))
        return "-";

    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    // MIDI note number, A4 = 440 Hz = 69; std::round takes halves away from zero.
    const auto n = static_cast<long long> (std::round (12.0 * std::log2 (frequencyHz / 440.0) + 69.0));
    const auto index = ((n % 12) + 12) % 12;
    const auto octave = n / 12 - 1;
    return juce::String (names[index]) + juce::String (octave);
}

juce::String formatFrequency (double frequencyHz)
{
    if (! std::isfinite (frequencyHz))
        return "-";
    return juce::String (static_cast<long long> (std::round (frequencyHz))) + " Hz";
}

juce::String formatOneDecimal (double value)
{
    // A flat filter curve sums to a hair below zero; "-0.0 dB" would read as a cut.
    return juce::String (std::abs (value) < 0.05 ? 0.0 : value, 1);
}

double wallClockNowMs()
{
    return static_cast<double> (juce::Time::currentTimeMillis());
}

juce::String formatAge (double timeMs)
{
    return formatAge (timeMs, wallClockNowMs());
}

juce::String formatAge (double timeMs, double nowMs)
{
    if (! (timeMs > 0.0) || ! std::isfinite (timeMs) || ! std::isfinite (nowMs))
        return juce::String::fromUTF8 ("\xe2\x80\x94"); // em dash

    const double s = (nowMs - timeMs) / 1000.0;
    if (s < 60.0)
        return juce::String (static_cast<long long> (std::max (s, 0.0))) + " s";
    if (s < 3600.0)
        return juce::String (static_cast<long long> (s / 60.0)) + " min";

    return juce::String (static_cast<long long> (s / 3600.0)) + " h "
         + juce::String (static_cast<long long> (std::fmod (s, 3600.0) / 60.0)) + " min";
}
