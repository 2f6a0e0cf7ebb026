#pragma once

#include <juce_graphics/juce_graphics.h>

/** The program's own typeface. Message thread. */
juce::Font makeAppFont (float height, bool semiBold, float extraKerning);

/** The typeface and style names makeAppFont asks for. "Bahnschrift" is a Windows font:
    where the system lacks it, a semi-condensed sans of similar proportions stands in, so
    the fixed layouts keep whole words. */
struct AppTypeface
{
    juce::String name;
    juce::String regularStyle;
    juce::String semiBoldStyle;
};

/** Picks the typeface from the names the system offers; pure, for tests. */
AppTypeface chooseAppTypeface (const juce::StringArray& availableTypefaceNames);

/** The choice for this system, looked up once. */
const AppTypeface& appTypeface();
