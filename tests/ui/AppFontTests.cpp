/*
 * Checks how chooseAppTypeface picks a family and its two style names from a list of installed
 * family names, and that makeAppFont then resolves to the chosen face and style.
 */
#include "ui/AppFont.h"

#include <gtest/gtest.h>

TEST (AppFont, AsksForBahnschriftWhereTheSystemHasIt)
{
    // The preferred face wins whatever its place in the list, and keeps its plain "Regular" and
    // "SemiBold" style names.
    const auto choice = chooseAppTypeface ({ "DejaVu Sans", "Bahnschrift", "Noto Sans" });
    EXPECT_EQ (choice.name, "Bahnschrift");
    EXPECT_EQ (choice.regularStyle, "Regular");
    EXPECT_EQ (choice.semiBoldStyle, "SemiBold");
}

TEST (AppFont, StandsInWithSemiCondensedNotoSansOnlyWhereBahnschriftIsAbsent)
{
    const auto choice = chooseAppTypeface ({ "DejaVu Sans", "Noto Sans" });
    EXPECT_EQ (choice.name, "Noto Sans");
    EXPECT_EQ (choice.regularStyle, "SemiCondensed");
    EXPECT_EQ (choice.semiBoldStyle, "SemiCondensed SemiBold");

    // With neither, the framework's own fallback takes the Bahnschrift request.
    EXPECT_EQ (chooseAppTypeface ({ "DejaVu Sans" }).name, "Bahnschrift");
}

TEST (AppFont, TheStandInIsInstalledWithBothStyles)
{
    const auto& typeface = appTypeface();
    ASSERT_EQ (typeface.name, "Noto Sans") << "the set-up installs fonts-noto-extra";
    const auto styles = juce::Font::findAllTypefaceStyles (typeface.name);
    EXPECT_TRUE (styles.contains (typeface.regularStyle)) << styles.joinIntoString (", ");
    EXPECT_TRUE (styles.contains (typeface.semiBoldStyle)) << styles.joinIntoString (", ");

    const auto font = makeAppFont (12.0f, true, 0.0f);
    EXPECT_EQ (font.getTypefaceName(), "Noto Sans");
    EXPECT_EQ (font.getTypefaceStyle(), "SemiCondensed SemiBold");
    // getTypefacePtr resolves the real typeface, so this checks that the style was found and not
    // only asked for.
    EXPECT_EQ (font.getTypefacePtr()->getStyle(), "SemiCondensed SemiBold");
}
