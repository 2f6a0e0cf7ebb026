#pragma once

#include <string>
#include <vector>

/** A stored fixed notch. */
struct FixedNotch
{
    double frequencyHz = 1000.0;
    double q = 30.0;
    double gainDb = -6.0;
};

/** "1|" then frequency,Q,gain entries joined by ";", every number with exactly two
    decimals and "." whatever the locale. */
std::string formatFixedNotches (const std::vector<FixedNotch>& notches);

/** Reads at most 8 notches; never fails: malformed entries are skipped, a malformed
    version or a text without "|" gives none. Gains are clamped to [-30, 0]; entries
    outside 20..20000 Hz or Q 1..100 are dropped. */
std::vector<FixedNotch> parseFixedNotches (const std::string& text);
