/*
 * Tests the text form of fixed notches and the UI zoom snap. Formatting is checked against exact
 * strings, against printf in the C locale, under comma-decimal locales, and by a round trip
 * through parseFixedNotches. Parsing is checked with a table of well-formed, rejected and garbage
 * texts, and with seeded random strings whose results must stay in range. The helpers build
 * reference strings and compare notch lists exactly.
 */
#include "engine/FixedNotchText.h"
#include "engine/UiZoom.h"
#include "ScopedCommaLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{
/** The independent reference: glibc's printf writes the exact decimal expansion of the
    double rounded in the current mode (nearest, ties to even), here in the "C" locale. */
std::string printfFixed2 (double value)
{
    const auto* const previous = std::setlocale (LC_NUMERIC, nullptr);
    // The string setlocale returns may change at the next setlocale call, so the name is copied
    // before switching to C; a null result falls back to C.
    const std::string saved = previous != nullptr ? previous : "C";
    std::setlocale (LC_NUMERIC, "C");
    // 400 bytes hold the longest case, %.2f of the largest double: 309 integer digits, a sign, a
    // point and two decimals.
    std::vector<char> buffer (400);
    std::snprintf (buffer.data(), buffer.size(), "%.2f", value);
    std::setlocale (LC_NUMERIC, saved.c_str());
    return buffer.data();
}

double parsedByStrtod (const std::string& text)
{
    // Reads printf's own output back as a double for the round-trip comparison, so no end pointer
    // is needed.
    return std::strtod (text.c_str(), nullptr);
}

std::string describe (const std::vector<FixedNotch>& notches)
{
    std::ostringstream out;
    // The classic locale and 17 significant digits print each double distinctly, so failure
    // messages show the exact values compared.
    out.imbue (std::locale::classic());
    out.precision (17);
    for (const auto& n : notches)
        out << "{" << n.frequencyHz << ", " << n.q << ", " << n.gainDb << "} ";
    return out.str();
}

bool sameNotches (const std::vector<FixedNotch>& a, const std::vector<FixedNotch>& b)
{
    // The comparison is exact, field by field, because parsed values are expected to equal
    // particular doubles.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].frequencyHz != b[i].frequencyHz || a[i].q != b[i].q || a[i].gainDb != b[i].gainDb)
            return false;
    return true;
}

/** "100,<rest>;200,<rest>;..." with count entries, without the version. */
std::string entriesAtHundreds (const std::string& rest, int count)
{
    // For example, rest "20,-12" with count 3 gives "100,20,-12;200,20,-12;300,20,-12".
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i > 0 ? ";" : "") + std::to_string (100 * (i + 1)) + "," + rest;
    return text;
}

std::vector<FixedNotch> notchesAtHundreds (int count, double q, double gainDb)
{
    // The notch list matching entriesAtHundreds, used where only the first count entries should
    // survive.
    std::vector<FixedNotch> notches;
    for (int i = 0; i < count; ++i)
        notches.push_back ({ 100.0 * (i + 1), q, gainDb });
    return notches;
}
} // namespace

//==============================================================================
TEST (FixedNotchText, FormatsTheDocumentedExamplesByteForByte)
{
    // An empty list still writes the version and its separator.
    EXPECT_EQ (formatFixedNotches ({}), "1|");
    EXPECT_EQ (formatFixedNotches ({ { 1000.0, 20.0, -12.0 } }), "1|1000.00,20.00,-12.00");
    EXPECT_EQ (formatFixedNotches ({ { 1000.0, 20.0, -12.0 }, { 250.5, 20.0, -18.0 } }),
               "1|1000.00,20.00,-12.00;250.50,20.00,-18.00");
}

TEST (FixedNotchText, RoundsToTwoDecimalsWithTiesToEven)
{
    // Every value but 0.005 is exact in binary, so the .xx5 ones are exact ties; 0.005
    // is stored slightly above itself and so rounds up.
    struct Case { double value; const char* expected; };
    const Case cases[] = {
        { 0.125, "0.12" },       { 0.375, "0.38" },     { 0.625, "0.62" },   { 0.875, "0.88" },
        { 1000.625, "1000.62" }, { 20.875, "20.88" },   { -0.125, "-0.12" }, { -12.375, "-12.38" },
        { -29.625, "-29.62" },   { 0.005, "0.01" },     { -18.0, "-18.00" }, { 19999.995, "19999.99" },
        { 20000.0, "20000.00" },
    };

    for (const auto& c : cases)
    {
        const std::string e = c.expected;
        EXPECT_EQ (formatFixedNotches ({ { c.value, c.value, c.value } }), "1|" + e + "," + e + "," + e)
            << "value " << c.value;
        // Each expected string is also checked against printf, so an error in the table cannot
        // simply match an error in the formatter.
        EXPECT_EQ (e, printfFixed2 (c.value)) << "the reference disagrees about " << c.value;
    }
}

TEST (FixedNotchText, MatchesPrintfForSeededValuesOfEveryMagnitude)
{
    // A fixed seed keeps the 3000 values the same on every run.
    std::mt19937_64 random (0x5eedf1c5);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    std::uniform_int_distribution<int> eighths (-240000, 240000);
    std::uniform_int_distribution<int> exponent (-12, 308);

    for (int i = 0; i < 3000; ++i)
    {
        double value = 0.0;
        switch (i % 4)
        {
            case 0: value = -30.0 + unit (random) * 20030.0; break;  // the usual range
            case 1: value = eighths (random) / 8.0; break;           // exact ties and exact values
            case 2: value = (unit (random) - 0.5) * std::pow (10.0, exponent (random)); break;
            // The double next to an exact eighth, toward -1e9 or 1e9, lies just off a tie, so the
            // rounding direction must come from the exact binary value.
            default: value = std::nextafter (eighths (random) / 8.0, unit (random) < 0.5 ? -1.0e9 : 1.0e9); break;
        }

        ASSERT_EQ (formatFixedNotches ({ { value, 20.0, -6.0 } }), "1|" + printfFixed2 (value) + ",20.00,-6.00")
            << "value " << value;
    }

    // Values as large as the largest double print with about 309 integer digits, and the output
    // must match printf digit for digit.
    for (const double huge : { std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(), 1.0e300 })
        EXPECT_EQ (formatFixedNotches ({ { 1000.0, 20.0, huge } }), "1|1000.00,20.00," + printfFixed2 (huge))
            << "value " << huge;
}

TEST (FixedNotchText, IgnoresTheLocale)
{
    const std::vector<FixedNotch> notches { { 1000.0, 20.0, -12.0 }, { 250.5, 20.0, -18.0 }, { 12345.625, 1.5, -0.375 } };
    const std::string expected = "1|1000.00,20.00,-12.00;250.50,20.00,-18.00;12345.62,1.50,-0.38";

    for (const char* systemLocale : { "de_DE.UTF-8", "fr_FR.UTF-8" })
    {
        const ScopedCommaLocale locale (systemLocale);

        // The locale is really in effect: a stream made now writes "1.000,5".
        std::ostringstream probe;
        probe << std::fixed;
        probe.precision (1);
        probe << 1000.5;
        ASSERT_EQ (probe.str(), "1.000,5");

        EXPECT_EQ (formatFixedNotches (notches), expected) << systemLocale << " installed: " << locale.systemLocaleInstalled;
        // 12345.625 formats as 12345.62 (tie to even), and the parser reads that text back as
        // 12345.62 whatever the locale.
        EXPECT_TRUE (sameNotches (parseFixedNotches (expected),
                                  { { 1000.0, 20.0, -12.0 }, { 250.5, 20.0, -18.0 }, { 12345.62, 1.5, -0.38 } }))
            << systemLocale << ": " << describe (parseFixedNotches (expected));
        // This text reads as frequency 1000, q 5 and gain 20, which is clamped to 0; the fourth
        // field is ignored.
        EXPECT_TRUE (sameNotches (parseFixedNotches ("1|1000,5,20,-12"), { { 1000.0, 5.0, 0.0 } }))
            << systemLocale << ": a comma is always a field separator";

        if (! locale.systemLocaleInstalled)
            std::printf ("[ note     ] system locale %s is not installed; the C++ locale alone was tested\n", systemLocale);
    }
}

TEST (FixedNotchText, FormattedNotchesParseBackToTheRoundedValues)
{
    std::mt19937 random (2024);
    std::uniform_real_distribution<double> frequency (20.0, 20000.0), q (1.0, 100.0), gain (-30.0, 0.0);

    for (int round = 0; round < 200; ++round)
    {
        // round % 9 gives 0 to 8 notches, including the empty list.
        std::vector<FixedNotch> notches (static_cast<size_t> (round % 9));
        for (auto& n : notches)
            n = { frequency (random), q (random), gain (random) };

        const auto text = formatFixedNotches (notches);
        const auto parsed = parseFixedNotches (text);
        ASSERT_EQ (parsed.size(), notches.size()) << text;

        for (size_t i = 0; i < notches.size(); ++i)
        {
            // Each value comes back as the decimal text of its two-decimal rounding.
            EXPECT_EQ (parsed[i].frequencyHz, parsedByStrtod (printfFixed2 (notches[i].frequencyHz))) << text;
            EXPECT_EQ (parsed[i].q, parsedByStrtod (printfFixed2 (notches[i].q))) << text;
            EXPECT_EQ (parsed[i].gainDb, parsedByStrtod (printfFixed2 (notches[i].gainDb))) << text;
        }
        EXPECT_EQ (formatFixedNotches (parsed), text) << "the text is stable once rounded";
    }
}

TEST (FixedNotchText, ParsesTheTableOfTexts)
{
    // The version before the first '|' must be a number of at least 1 with no sign, spaces or
    // trailing text. Entries split on ';' and fields on ','. A frequency outside 20 to 20000 or a
    // q outside 1 to 100 drops the entry, while gain is clamped to -30..0; fields after the third
    // are ignored. At most eight valid entries are kept, counted after invalid ones are dropped.
    struct Case { std::string text; std::vector<FixedNotch> expected; };
    // A later '|' becomes part of a field and spoils its entry, which is why only 250,5,-3
    // survives in that case.
    const std::vector<Case> cases = {
        // Well-formed texts and the limits of each value.
        { "1|1000,20,-12", { { 1000, 20, -12 } } },
        { "1|1000,20,-12;;500,10,-40", { { 1000, 20, -12 }, { 500, 10, -30 } } },
        { "1|1000,20,-12,7", { { 1000, 20, -12 } } },
        { "1|1000,20,-12,,x,", { { 1000, 20, -12 } } },
        { "1|20000,100,0", { { 20000, 100, 0 } } },
        { "1|20,1,-30", { { 20, 1, -30 } } },
        { "1|1000,20,5", { { 1000, 20, 0 } } },
        { "1|1000,20,-1e300", { { 1000, 20, -30 } } },
        { "1|1e3,2e1,-1.2e1", { { 1000, 20, -12 } } },
        { "1|1000.5,20.25,-12.75", { { 1000.5, 20.25, -12.75 } } },
        { "1|1000,20,-12;", { { 1000, 20, -12 } } },
        { "1.0|1000,20,-12", { { 1000, 20, -12 } } },
        { "2|1000,20,-12", { { 1000, 20, -12 } } },
        { "1e0|1000,20,-12", { { 1000, 20, -12 } } },
        { "1|19.99,20,-12;1000,20,-12", { { 1000, 20, -12 } } },
        { "1|1000,20,-12|500,10,-6;250,5,-3", { { 250, 5, -3 } } },
        { "1|1000,5,20,-12", { { 1000, 5, 0 } } },
        { "1|" + entriesAtHundreds ("20,-12", 10), notchesAtHundreds (8, 20, -12) },
        { "1|x;;0,0,0;" + entriesAtHundreds ("10,-6", 9), notchesAtHundreds (8, 10, -6) },

        // Entries that are dropped.
        { "1|1000,20", {} },
        { "1|19.99,20,-12", {} },
        { "1|20000.01,20,-12", {} },
        { "1|1000,0.5,-12", {} },
        { "1|1000,0.99,-12", {} },
        { "1|1000,100.01,-12", {} },
        { "1| 1000,20,-12", {} },
        { "1|1000 ,20,-12", {} },
        { "1|+1000,20,-12", {} },
        { "1|1000,20,-12x", {} },
        { "1|1000,,-12", {} },
        { "1|1000;20;-12", {} },
        { "1|nan,20,-12", {} },
        { "1|1000,inf,-12", {} },
        { "1|1000,20,-inf", {} },
        { "1|1000,20,nan", {} },
        { "1|1000,20,-1e400", {} },
        { "1|1e400,20,-12", {} },
        { "1|0x3e8,20,-12", {} },

        // Texts without a usable version or without entries.
        { "", {} },
        { "1|", {} },
        { "1", {} },
        { "1000,20,-12", {} },
        { "|1000,20,-12", {} },
        { "0|1000,20,-12", {} },
        { "0.99|1000,20,-12", {} },
        { "-1|1000,20,-12", {} },
        { "a1|1000,20,-12", {} },
        { "1a|1000,20,-12", {} },
        { "1 |1000,20,-12", {} },
        { " 1|1000,20,-12", {} },
        { "+1|1000,20,-12", {} },
        { "1,0|1000,20,-12", {} },
        { "inf|1000,20,-12", {} },
        { "nan|1000,20,-12", {} },
        { "1e400|1000,20,-12", {} },

        // Garbage.
        { "||||", {} },
        { ";;;;", {} },
        { "1|;;;;", {} },
        { "1|,,,;,,,", {} },
        { "1|||1000,20,-12", {} },
        { std::string ("1|1000\0,20,-12", 14), {} },
        { "1|\xc3\xa9,\xff\xfe,-12", {} },
        { "1|" + std::string (100000, ';') + "1000,20,-12", { { 1000, 20, -12 } } },
        { "1|" + std::string (100000, '9') + ",20,-12", {} },
    };

    for (const auto& c : cases)
    {
        // Messages show only the first 80 characters because some texts are 100000 characters
        // long.
        const auto got = parseFixedNotches (c.text);
        EXPECT_TRUE (sameNotches (got, c.expected))
            << "text \"" << c.text.substr (0, 80) << "\": got " << describe (got) << "expected " << describe (c.expected);
    }
}

TEST (FixedNotchText, SeededGarbageGivesOnlyValidNotches)
{
    std::mt19937 random (77);
    // The characters can form numbers, separators, nan and inf, plus one byte outside ASCII. Half
    // the strings start with a valid version, and every result must have at most eight notches,
    // each within the ranges the table shows.
    const std::string alphabet = "0123456789.,;|-+eE nai\xff";
    std::uniform_int_distribution<size_t> pick (0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length (0, 120);
    size_t notchesSeen = 0;

    for (int i = 0; i < 20000; ++i)
    {
        std::string text = (i % 2 == 0) ? "1|" : "";
        for (int n = length (random); n > 0; --n)
            text += alphabet[pick (random)];

        const auto notches = parseFixedNotches (text);
        ASSERT_LE (notches.size(), 8u) << text;
        notchesSeen += notches.size();
        for (const auto& n : notches)
        {
            ASSERT_TRUE (n.frequencyHz >= 20.0 && n.frequencyHz <= 20000.0) << text;
            ASSERT_TRUE (n.q >= 1.0 && n.q <= 100.0) << text;
            ASSERT_TRUE (n.gainDb >= -30.0 && n.gainDb <= 0.0) << text;
        }
    }
    EXPECT_GT (notchesSeen, 0u) << "the generator never made a valid entry, so nothing was checked";
}

//==============================================================================
TEST (UiZoom, SnapsToTheNearestStepWithTiesToTheSmaller)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case { float zoom; float expected; };
    // The steps are 1.0, 1.25 and 1.5. A value exactly halfway goes to the smaller step (1.125 to
    // 1.0, 1.375 to 1.25), and NaN and both infinities give 1.0.
    const Case cases[] = {
        { 0.0f, 1.0f },    { -5.0f, 1.0f },   { 1.0f, 1.0f },   { 1.124f, 1.0f }, { 1.125f, 1.0f },
        { 1.126f, 1.25f }, { 1.2f, 1.25f },   { 1.25f, 1.25f }, { 1.375f, 1.25f }, { 1.376f, 1.5f },
        { 1.4f, 1.5f },    { 1.5f, 1.5f },    { 7.0f, 1.5f },
        // So large that 1.0, 1.25 and 1.5 are all equally far in float arithmetic.
        { 1.0e8f, 1.5f },  { 3.0e38f, 1.5f }, { -3.0e38f, 1.0f },
        { std::numeric_limits<float>::quiet_NaN(), 1.0f }, { inf, 1.0f }, { -inf, 1.0f },
    };

    for (const auto& c : cases)
        EXPECT_EQ (snapUiZoom (c.zoom), c.expected) << "zoom " << c.zoom;
}
