/*
 * Converts a list of fixed notches to one line of text and back. formatFixedNotches writes a
 * version prefix and then each notch as three two-decimal numbers. parseFixedNotches reads such
 * text and skips whatever it cannot use. Both directions share the helpers in the anonymous
 * namespace: locale-independent number writing, strict number reading, and splitting on a
 * separator.
 */
#include "FixedNotchText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

namespace
{
constexpr size_t maxStoredNotches = 8;

void appendFixed2 (std::string& out, double value)
{
    // std::to_chars ignores the locale and rounds to nearest, ties to even. The buffer
    // holds the widest double in fixed notation: sign, 309 digits, point, two decimals.
    char buffer[std::numeric_limits<double>::max_exponent10 + 8];
    // Example: 1000 is written as "1000.00" and -6 as "-6.00".
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed, 2);
    if (result.ec == std::errc())
        out.append (buffer, result.ptr);
}

/** One complete number: no leading space, no "+", nothing left over, finite. */
std::optional<double> parseNumber (std::string_view text)
{
    double value = 0.0;
    const auto* end = text.data() + text.size();
    const auto result = std::from_chars (text.data(), end, value, std::chars_format::general);
    // The ptr test rejects partial reads such as "12abc" and rejects empty text; the isfinite test
    // rejects the inf and nan spellings that from_chars accepts.
    if (result.ec != std::errc() || result.ptr != end || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

// Empty pieces are kept: "a;;b" gives "a", "", "b", and an empty text gives one empty piece. The
// views point into text, so text must outlive them.
std::vector<std::string_view> split (std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;)
    {
        const auto end = text.find (separator, start);
        parts.push_back (text.substr (start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}
} // namespace

std::string formatFixedNotches (const std::vector<FixedNotch>& notches)
{
    // For two notches the result is "1|1000.00,30.00,-6.00;250.00,20.00,-12.00". An empty list
    // gives just "1|".
    std::string text = "1|";
    for (size_t i = 0; i < notches.size(); ++i)
    {
        if (i > 0)
            text += ';';
        appendFixed2 (text, notches[i].frequencyHz);
        text += ',';
        appendFixed2 (text, notches[i].q);
        text += ',';
        appendFixed2 (text, notches[i].gainDb);
    }
    return text;
}

std::vector<FixedNotch> parseFixedNotches (const std::string& text)
{
    std::vector<FixedNotch> notches;
    const auto bar = text.find ('|');
    if (text.empty() || bar == std::string::npos)
        return notches;

    const std::string_view all (text);
    const auto version = parseNumber (all.substr (0, bar));
    // Any version of 1 or more is accepted, so "2|" reads like "1|". A version of "0.5" or "x"
    // gives no notches.
    if (! version || *version < 1.0)
        return notches;

    const auto rest = all.substr (bar + 1);
    if (rest.empty())
        return notches;

    for (const auto entry : split (rest, ';'))
    {
        // The cap counts kept notches only, so entries that are skipped do not use it up.
        if (notches.size() >= maxStoredNotches)
            break;

        const auto fields = split (entry, ',');
        // Fields after the third are ignored.
        if (fields.size() < 3)
            continue;

        const auto frequency = parseNumber (fields[0]);
        const auto q = parseNumber (fields[1]);
        const auto gain = parseNumber (fields[2]);
        if (! frequency || ! q || ! gain)
            continue;
        if (*frequency < 20.0 || *frequency > 20000.0 || *q < 1.0 || *q > 100.0)
            continue;

        // Example: a gain of -40 is stored as -30, and a gain of 3 is stored as 0.
        notches.push_back ({ *frequency, *q, std::clamp (*gain, -30.0, 0.0) });
    }
    return notches;
}
