/*
 * Picks the program's typeface once from the typeface names the system offers and builds every app
 * font from that choice. chooseAppTypeface depends only on its argument. appTypeface keeps its
 * result in a function-local static, so the system's typeface names are gathered only on the first
 * call. makeAppFont reads that cached choice each time it builds a font.
 */
#include "AppFont.h"

namespace
{
const juce::String preferredTypeface { "Bahnschrift" };

// Noto Sans in its semi-condensed width: near Bahnschrift's proportions, with a
// SemiBold weight, packaged by Debian (fonts-noto-extra).
const juce::String standInTypeface { "Noto Sans" };
const juce::String standInRegular { "SemiCondensed" };
const juce::String standInSemiBold { "SemiCondensed SemiBold" };
} // namespace

AppTypeface chooseAppTypeface (const juce::StringArray& availableTypefaceNames)
{
    if (availableTypefaceNames.contains (preferredTypeface) || ! availableTypefaceNames.contains (standInTypeface))
        return { preferredTypeface, "Regular", "SemiBold" };

    return { standInTypeface, standInRegular, standInSemiBold };
}

const AppTypeface& appTypeface()
{
    // A function-local static is initialised once, on the first call; later calls return the same
    // object.
    static const AppTypeface choice = chooseAppTypeface (juce::Font::findAllTypefaceNames());
    return choice;
}

juce::Font makeAppFont (float height, bool semiBold, float extraKerning)
{
    const auto& typeface = appTypeface();
    const juce::Font font (juce::FontOptions (typeface.name, semiBold ? typeface.semiBoldStyle : typeface.regularStyle, height));
    // A kerning factor of exactly zero returns the font unchanged.
    return extraKerning != 0.0f ? font.withExtraKerningFactor (extraKerning) : font;
}
