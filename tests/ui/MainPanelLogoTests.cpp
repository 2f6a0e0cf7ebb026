/*
 * Checks that each embedded logo decodes at its source size as white artwork on transparency, that
 * loadImageAtHeight rescales it to the given height with the width kept in proportion, and that
 * bad or empty data gives a null image. Each logo is also drawn four times larger on a solid
 * background and saved as a screenshot.
 */
#include "ui/LogoImage.h"
#include "UiTestSupport.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

namespace
{
struct Logo
{
    const char* name;
    const char* screenshot;
    const char* data;
    int size;
    int sourceWidth, sourceHeight;
    // Height comes before width here, the reverse of the source pair.
    int shownHeight, shownWidth;
};

// Shown widths follow the source proportions rounded to the nearest pixel: 2135 / 2298 x 80 is
// 74.3, giving 74, and 2038 / 850 x 32 is 76.7, giving 77.
const Logo logos[] = {
    { "brand mark", "logo_brand_mark", BinaryData::zeq_anagram_white_png, BinaryData::zeq_anagram_white_pngSize, 2135, 2298, 80, 74 },
    { "word mark", "logo_word_mark", BinaryData::zeqmont_text_white_png, BinaryData::zeqmont_text_white_pngSize, 2038, 850, 32, 77 },
};
} // namespace

// The artwork is white on transparent at its source size; the panel keeps a copy at
// twice the height it is shown at.
TEST (MainPanelLogos, DecodeAtSourceSizeAndRescaleToThePanelHeights)
{
    for (const auto& logo : logos)
    {
        const auto source = juce::ImageFileFormat::loadFrom (logo.data, static_cast<size_t> (logo.size));
        ASSERT_TRUE (source.isValid()) << logo.name;
        EXPECT_EQ (source.getWidth(), logo.sourceWidth) << logo.name;
        EXPECT_EQ (source.getHeight(), logo.sourceHeight) << logo.name;
        EXPECT_TRUE (source.hasAlphaChannel()) << logo.name;
        EXPECT_EQ (source.getPixelAt (0, 0).getAlpha(), 0) << logo.name << ": the corner is transparent";

        // Every visible pixel is white.
        int visible = 0;
        // Samples every seventh pixel each way; only fully opaque pixels are checked, with zero
        // tolerance, so antialiased edges are skipped.
        for (int y = 0; y < source.getHeight(); y += 7)
            for (int x = 0; x < source.getWidth(); x += 7)
                if (const auto c = source.getPixelAt (x, y); c.getAlpha() == 255)
                {
                    ++visible;
                    EXPECT_TRUE (uitest::colourNear (c, juce::Colours::white, 0)) << logo.name << " at " << x << ", " << y;
                }
        // Keeps the white check from passing when no opaque pixel was sampled.
        EXPECT_GT (visible, 100) << logo.name;

        const auto shown = loadImageAtHeight (logo.data, static_cast<size_t> (logo.size), logo.shownHeight);
        ASSERT_TRUE (shown.isValid()) << logo.name;
        EXPECT_EQ (shown.getWidth(), logo.shownWidth) << logo.name;
        EXPECT_EQ (shown.getHeight(), logo.shownHeight) << logo.name;

        juce::Image onBackground (juce::Image::ARGB, shown.getWidth() * 4, shown.getHeight() * 4, true);
        {
            // The Graphics lives in its own scope so drawing is finished before the image is
            // saved.
            juce::Graphics g (onBackground);
            g.fillAll (juce::Colour (0xFF16191Du));
            g.drawImageTransformed (shown, juce::AffineTransform::scale (4.0f));
        }
        uitest::saveScreenshot (onBackground, logo.screenshot);
    }
}

TEST (MainPanelLogos, UndecodableOrEmptyDataGivesANullImage)
{
    const char garbage[] = "not a picture at all";
    // sizeof counts the terminating null, so the whole array is passed.
    EXPECT_FALSE (loadImageAtHeight (garbage, sizeof (garbage), 80).isValid());
    EXPECT_FALSE (loadImageAtHeight (nullptr, 0, 80).isValid());
}
