/*
 * Checks the interface's text formatting helpers: note names, rounded frequencies, one-decimal
 * values, ages measured against a clock, and Spanish upper-casing. Most tests walk a table of
 * inputs and expected texts. Each failure prints its input, so the failing row is easy to spot.
 * Invalid inputs such as NaN, infinities and non-positive values are checked next to ordinary
 * ones.
 */
#include "ui/TextFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// The note, frequency and age tables use these values; each of those formatters must answer with
// its placeholder instead of a number.
const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

// Builds a string from a literal's UTF-8 bytes, so accented letters compare as single characters
// rather than as byte sequences.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}
} // namespace

TEST (TextFormat, NoteNamesWithOctaves)
{
    const struct
    {
        double frequencyHz;
        const char* expected;
    } cases[] = {
        { 440.0, "A4" },    { 261.63, "C4" },  { 1000.0, "B5" }, { 100.0, "G2" }, { 12000.0, "F#9" },
        { 8.0, "C-1" },     { 466.16, "A#4" }, { 27.5, "A0" },   { 0.0, "-" },    { -5.0, "-" },
        { notANumber, "-" },       { infinity, "-" },      { -infinity, "-" },
        // Just either side of the half-way point between A4 and A#4 (452.89 Hz).
        { 452.8, "A4" },    { 453.0, "A#4" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (noteNameForFrequency (c.frequencyHz), c.expected) << c.frequencyHz << " Hz";
}

// Half-way values move away from zero in both signs: 2.5 gives 3 and -100.5 gives -101, while
// 100.49 stays at 100.
TEST (TextFormat, FrequenciesRoundHalvesAwayFromZero)
{
    const struct
    {
        double frequencyHz;
        const char* expected;
    } cases[] = {
        { 99.4, "99 Hz" },    { 999.5, "1000 Hz" }, { 100.5, "101 Hz" }, { 2.5, "3 Hz" },  { 0.5, "1 Hz" },
        { 100.49, "100 Hz" }, { 0.0, "0 Hz" },      { 12000.0, "12000 Hz" },
        { -100.5, "-101 Hz" }, { notANumber, "-" },        { infinity, "-" },        { -infinity, "-" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (formatFrequency (c.frequencyHz), c.expected) << c.frequencyHz << " Hz";
}

TEST (TextFormat, OneDecimalNeverShowsMinusZero)
{
    // A small negative that rounds to zero, such as -0.04 or -1e-9, must print as 0.0 with no
    // sign, while -0.06 still rounds to -0.1.
    const struct { double value; const char* expected; } cases[] = {
        { -18.0, "-18.0" }, { -12.04, "-12.0" }, { -0.06, "-0.1" }, { -0.04, "0.0" },
        { -1e-9, "0.0" }, { 0.0, "0.0" }, { 0.04, "0.0" }, { 2.26, "2.3" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatOneDecimal (c.value), c.expected) << c.value;
}

TEST (TextFormat, AgesFromAnInjectedNow)
{
    // A fixed now makes every case independent of the real clock; each row gives how long ago the
    // time was.
    const double nowMs = 1'700'000'000'000.0;
    // Each part is truncated, not rounded: 59'900 ms is 59 s, and 7'325'000 ms is 2 h 2 min 5 s,
    // shown as 2 h 2 min.
    const struct
    {
        double agoMs;
        const char* expected;
    } cases[] = {
        { 0.0, "0 s" },           { 42'000.0, "42 s" },          { 59'900.0, "59 s" },
        { 60'000.0, "1 min" },    { 300'000.0, "5 min" },        { 3'599'000.0, "59 min" },
        { 3'600'000.0, "1 h 0 min" }, { 7'325'000.0, "2 h 2 min" }, { 7'500'000.0, "2 h 5 min" },
        { 90'000'000.0, "25 h 0 min" },
        { -1.0, "0 s" },          { -3'600'000.0, "0 s" }, // a time in the future
    };

    for (const auto& c : cases)
        EXPECT_EQ (formatAge (nowMs - c.agoMs, nowMs), c.expected) << c.agoMs << " ms ago";
}

TEST (TextFormat, NoTimeIsAnEmDash)
{
    // A time of zero means no time at all and gives a single em dash (U+2014), as do negative and
    // non-finite times.
    const auto dash = formatAge (0.0, 1'700'000'000'000.0);
    ASSERT_EQ (dash.length(), 1);
    EXPECT_EQ (dash[0], static_cast<juce::juce_wchar> (0x2014));

    for (const double timeMs : { -5.0, notANumber, infinity, -infinity })
        EXPECT_EQ (formatAge (timeMs, 1'700'000'000'000.0), dash) << timeMs;

    // The one-argument overload reads the clock itself and still treats zero as no time.
    EXPECT_EQ (formatAge (0.0), dash);
    EXPECT_EQ (formatAge (1'700'000'000'000.0, notANumber), dash) << "an unusable clock gives no age either";
}

TEST (TextFormat, AgeFromTheWallClock)
{
    // Reading the system clock on both sides brackets the helper's reading, which must also be a
    // whole number of milliseconds.
    const auto before = static_cast<double> (juce::Time::currentTimeMillis());
    const auto nowMs = wallClockNowMs();
    const auto after = static_cast<double> (juce::Time::currentTimeMillis());
    EXPECT_GE (nowMs, before);
    EXPECT_LE (nowMs, after);
    EXPECT_EQ (nowMs, std::floor (nowMs)) << "whole milliseconds";

    // The one-argument formatAge reads the clock after wallClockNowMs, so the gap is 5 s plus the
    // delay between the two reads; a delay of a second or more shows as 6 s.
    const auto age = formatAge (wallClockNowMs() - 5'000.0);
    EXPECT_TRUE (age == "5 s" || age == "6 s") << age;
}

// Letters with an acute accent, a tilde or a diaeresis must become their capitals, while capitals,
// digits, punctuation and the empty string pass through unchanged.
TEST (TextFormat, UpperCasesSpanishLetters)
{
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        { "Señal", "SEÑAL" },
        { "Pingüino", "PINGÜINO" },
        { "dinám.", "DINÁM." },
        { "canción é í ó ú", "CANCIÓN É Í Ó Ú" },
        { "DINÁM.", "DINÁM." },
        { "FRECUENCIAS", "FRECUENCIAS" },
        { "Ring-out 24", "RING-OUT 24" },
        { "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (toUpperSpanish (utf8 (c.in)), utf8 (c.out)) << c.in;
}

// Accented literals reach the framework through UTF-8 and come back unchanged.
TEST (TextFormat, SpanishLiteralsSurviveUtf8)
{
    const struct
    {
        const char* bytes;
        int length;
        int accentIndex;
        juce::juce_wchar accent;
    } cases[] = {
        { "SEÑAL", 5, 2, 0xD1 },
        { "DINÁM.", 6, 3, 0xC1 },
    };

    for (const auto& c : cases)
    {
        // Each literal must decode to the expected number of characters, hold the accented letter
        // at its index, and encode back to the identical bytes.
        const auto text = juce::String::fromUTF8 (c.bytes);
        EXPECT_EQ (text.length(), c.length) << c.bytes;
        EXPECT_EQ (text[c.accentIndex], c.accent) << c.bytes;
        EXPECT_STREQ (text.toRawUTF8(), c.bytes);
        EXPECT_EQ (juce::String::fromUTF8 (text.toRawUTF8()), text);
    }
}
