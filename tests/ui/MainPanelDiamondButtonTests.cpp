#include "ui/DiamondButton.h"
#include "ui/Palette.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

// The help button: a diamond outline with its glyph, filled faintly while pressed, and
// drawn on nothing of its own.
TEST (MainPanelDiamondButton, OutlineFillAndGlyphInEachState)
{
    DiamondButton button ("?");
    EXPECT_EQ (button.getName(), "?");
    EXPECT_EQ (button.getButtonText(), "?");
    button.setBounds (0, 0, 26, 26);

    struct Case
    {
        bool highlighted, down;
        juce::uint8 outlineAlpha;
        juce::uint8 interiorAlpha;
        const char* name;
    };
    const Case cases[] = {
        { false, false, 0xCC, 0x00, "diamond_button_idle" },
        { true, false, 0xFF, 0x00, "diamond_button_highlighted" },
        { true, true, 0xFF, 0x33, "diamond_button_down" },
    };

    constexpr float scale = 4.0f;
    for (const auto& c : cases)
    {
        juce::Image image (juce::Image::ARGB, 26 * 4, 26 * 4, true);
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            button.paintButton (g, c.highlighted, c.down);
        }
        uitest::saveScreenshot (image, c.name);

        // On the middle of the upper-left edge, from (1.5, 13) to (13, 1.5).
        EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 29, 29), Palette::text.withAlpha (c.outlineAlpha), 3)) << c.name;
        // Inside the diamond, left of the glyph.
        const auto interior = uitest::pixelAt (image, 24, 52);
        if (c.interiorAlpha == 0)
            EXPECT_EQ (interior.getAlpha(), 0) << c.name;
        else
            EXPECT_TRUE (uitest::colourNear (interior, Palette::text.withAlpha (c.interiorAlpha), 6)) << c.name;
        // Outside the diamond nothing is drawn.
        EXPECT_EQ (uitest::pixelAt (image, 6, 6).getAlpha(), 0) << c.name;

        // The glyph: some opaque-ish pixels around the centre, in the outline's colour.
        int glyphPixels = 0;
        for (int y = 36; y < 68; ++y)
            for (int x = 40; x < 64; ++x)
                if (uitest::pixelAt (image, x, y).getAlpha() >= c.outlineAlpha - 8)
                    ++glyphPixels;
        EXPECT_GT (glyphPixels, 40) << c.name << ": the \"?\" is drawn";
    }

    // The corners react too: the framework's rectangular hit test is kept.
    EXPECT_TRUE (button.hitTest (0, 0));
    EXPECT_TRUE (button.hitTest (25, 25));
}
