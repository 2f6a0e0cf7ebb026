#include "ui/AppFont.h"
#include "ui/TextFormat.h"

#include <gtest/gtest.h>

#include <iostream>

TEST (AppFontFit, ExtraKerningIsTheOnlyDifference)
{
    const auto plain = makeAppFont (12.0f, true, 0.0f);
    const auto spaced = makeAppFont (12.0f, true, 0.12f);

    EXPECT_EQ (plain.getExtraKerningFactor(), 0.0f);
    EXPECT_FLOAT_EQ (spaced.getExtraKerningFactor(), 0.12f);
    EXPECT_EQ (spaced.withExtraKerningFactor (0.0f), plain);
    EXPECT_EQ (spaced.getTypefaceName(), plain.getTypefaceName());
    EXPECT_EQ (spaced.getTypefaceStyle(), plain.getTypefaceStyle());
    EXPECT_FLOAT_EQ (spaced.getHeight(), 12.0f);
    EXPECT_GT (juce::GlyphArrangement::getStringWidth (spaced, "FIJOS"),
               juce::GlyphArrangement::getStringWidth (plain, "FIJOS"));
}

// The fixed layouts give each caption a set width; at the stand-in font every word must
// show whole, without the ellipsis the framework puts in when a text does not fit.
TEST (AppFontFit, FixedCaptionsFitTheirBoxes)
{
    const struct
    {
        const char* text;
        float boxWidth;
        float height;
        bool semiBold;
    } cases[] = {
        { "FRECUENCIAS", 98.0f, 12.0f, true },
        { "DE 24 MÁX.", 64.0f, 10.0f, false },
        { "DINÁM.", 52.0f, 10.0f, false },
        { "FIJOS", 52.0f, 10.0f, false },
        { "BLOQUEAR FIJOS", 136.0f - 18.0f, 11.5f, false },
        { "RING-OUT", 136.0f - 18.0f, 11.5f, false },
        { "LIMPIAR HISTORIAL", 150.0f, 12.0f, true },
        { "SENSIBILIDAD", 168.0f, 11.5f, false },
    };

    for (const auto& c : cases)
    {
        const auto text = toUpperSpanish (juce::String::fromUTF8 (c.text));
        const auto font = makeAppFont (c.height, c.semiBold, 0.12f);
        const auto width = juce::GlyphArrangement::getStringWidth (font, text);
        EXPECT_LE (width, c.boxWidth) << c.text << ": " << width << " px in " << c.boxWidth;

        // What drawText does with the box: curtail with an ellipsis only if it is too wide.
        juce::GlyphArrangement drawn, whole;
        drawn.addCurtailedLineOfText (font, text, 0.0f, 0.0f, c.boxWidth, true);
        whole.addLineOfText (font, text, 0.0f, 0.0f);
        EXPECT_EQ (drawn.getNumGlyphs(), whole.getNumGlyphs()) << c.text << " is cut short";

        std::cout << "[ fit      ] " << c.text << ": " << juce::String (width, 1) << " of " << c.boxWidth << " px\n";
    }
}
