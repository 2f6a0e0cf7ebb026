#include "UiTestSupport.h"

#include "ui/DrawingHelpers.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
struct PathElement
{
    juce::Path::Iterator::PathElementType type;
    juce::Point<float> point;
};

std::vector<PathElement> elementsOf (const juce::Path& path)
{
    std::vector<PathElement> elements;
    juce::Path::Iterator it (path);
    while (it.next())
        elements.push_back ({ it.elementType, { it.x1, it.y1 } });
    return elements;
}

// A small picture with a distinct colour in every pixel, so any shift or smear shows.
juce::Image makeTestPattern (int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour (static_cast<juce::uint8> (x * 12), static_cast<juce::uint8> (y * 12),
                                                  static_cast<juce::uint8> ((x + y) % 2 == 0 ? 0xFF : 0x20)));
    return image;
}
} // namespace

TEST (DrawingHelpers, DiamondRunsThroughTheEdgeMidpoints)
{
    const auto elements = elementsOf (makeDiamondPath ({ 2.0f, 5.0f, 10.0f, 10.0f }));
    using P = juce::Path::Iterator;
    const PathElement expected[] = {
        { P::startNewSubPath, { 7.0f, 5.0f } },
        { P::lineTo, { 12.0f, 10.0f } },
        { P::lineTo, { 7.0f, 15.0f } },
        { P::lineTo, { 2.0f, 10.0f } },
        { P::closePath, {} },
    };

    ASSERT_EQ (elements.size(), std::size (expected));
    for (size_t i = 0; i < elements.size(); ++i)
    {
        EXPECT_EQ (elements[i].type, expected[i].type) << "element " << i;
        if (expected[i].type != P::closePath)
        {
            EXPECT_EQ (elements[i].point, expected[i].point) << "element " << i;
        }
    }
    EXPECT_TRUE (makeDiamondPath ({ 2.0f, 5.0f, 10.0f, 10.0f }).isUsingNonZeroWinding());
}

TEST (DrawingHelpers, ChamferCutsTopLeftAndBottomRightOnly)
{
    const juce::Rectangle<float> box { 10.0f, 20.0f, 40.0f, 30.0f };

    // Cut 0 is the plain rectangle.
    const auto plain = makeChamferedRectPath (box, 0.0f);
    EXPECT_EQ (plain.getBounds(), box);
    for (const auto corner : { juce::Point<float> (10.2f, 20.2f), { 49.8f, 20.2f }, { 49.8f, 49.8f }, { 10.2f, 49.8f } })
        EXPECT_TRUE (plain.contains (corner)) << corner.toString();

    // Cut 6: the top-left and bottom-right corners are gone, the other two stay square.
    const auto cut = makeChamferedRectPath (box, 6.0f);
    EXPECT_EQ (cut.getBounds(), box);
    EXPECT_FALSE (cut.contains ({ 11.0f, 21.0f }));
    EXPECT_FALSE (cut.contains ({ 49.0f, 49.0f }));
    EXPECT_TRUE (cut.contains ({ 49.8f, 20.2f }));
    EXPECT_TRUE (cut.contains ({ 10.2f, 49.8f }));
    // The cut is at 45 degrees: just inside the diagonal (x + y = 10 + 20 + 6) is filled.
    EXPECT_TRUE (cut.contains ({ 13.2f, 23.2f }));
    EXPECT_FALSE (cut.contains ({ 12.8f, 22.8f }));
}

TEST (DrawingHelpers, UnusablePixelScalesCountAsOne)
{
    const struct
    {
        float scale;
        float usable;
    } cases[] = {
        { 1.0f, 1.0f },  { 2.0f, 2.0f },  { 1.25f, 1.25f }, { 0.5f, 0.5f },
        { 0.0f, 1.0f },  { -0.0f, 1.0f }, { -2.0f, 1.0f },
        { std::numeric_limits<float>::quiet_NaN(), 1.0f },
        { std::numeric_limits<float>::infinity(), 1.0f },
        { -std::numeric_limits<float>::infinity(), 1.0f },
    };

    for (const auto& c : cases)
        EXPECT_EQ (usablePixelScale (c.scale), c.usable) << c.scale;
}

TEST (DrawingHelpers, ScaledImagesAreRgbAtTheRoundedPhysicalSize)
{
    const struct
    {
        int width, height;
        float scale;
        int physicalWidth, physicalHeight;
    } cases[] = {
        { 58, 312, 1.0f, 58, 312 },    { 58, 312, 2.0f, 116, 624 },  { 720, 420, 1.25f, 900, 525 },
        { 10, 5, 1.6f, 16, 8 },        { 10, 7, 1.3f, 13, 9 },       { 0, 0, 2.0f, 1, 1 },
        { -4, 3, 1.0f, 1, 3 },         { 10, 5, 0.0f, 10, 5 },       { 10, 5, -1.0f, 10, 5 },
        { 10, 5, std::numeric_limits<float>::quiet_NaN(), 10, 5 },
        { 10, 5, std::numeric_limits<float>::infinity(), 10, 5 },
    };

    for (const auto& c : cases)
    {
        const auto image = makeScaledImage (c.width, c.height, c.scale);
        EXPECT_EQ (image.getWidth(), c.physicalWidth) << c.width << " x " << c.scale;
        EXPECT_EQ (image.getHeight(), c.physicalHeight) << c.height << " x " << c.scale;
        EXPECT_EQ (image.getFormat(), juce::Image::RGB);
    }
}

// Artwork rendered at the context's pixel scale lands pixel for pixel, and whole even
// when a translucent colour was set before it.
TEST (DrawingHelpers, ImageDrawnAtItsScaleLandsPixelForPixel)
{
    const auto pattern = makeTestPattern (20, 16);

    for (const float scale : { 1.0f, 2.0f, 4.0f })
        for (const float previousAlpha : { 1.0f, 0.4f })
        {
            SCOPED_TRACE (scale);
            SCOPED_TRACE (previousAlpha);
            juce::Image target (juce::Image::RGB, 20, 16, true);
            {
                juce::Graphics g (target);
                g.addTransform (juce::AffineTransform::scale (scale)); // as a zoomed component's paint sees it
                g.setColour (Palette::text.withAlpha (previousAlpha));
                drawImageAtScale (g, pattern, scale);
            }

            int mismatches = 0;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 20; ++x)
                    mismatches += target.getPixelAt (x, y) != pattern.getPixelAt (x, y) ? 1 : 0;
            EXPECT_EQ (mismatches, 0);
        }
}

// A repaint of a small area blits only the part of the image under it (the framework
// would otherwise clip a blit of the whole image, row by row, at every repaint), and the
// pixels must be the ones the whole image leaves there, also at a fractional offset.
TEST (DrawingHelpers, ImageDrawnUnderASmallClipMatchesTheWholeImageThere)
{
    const struct
    {
        float scale;
        juce::Point<float> origin; // where a child component sits, in logical pixels
        juce::Rectangle<int> clip; // a repainted area, in the child's coordinates
    } cases[] = {
        { 1.0f, { 0.0f, 0.0f }, { 3, 4, 10, 6 } },
        { 1.2f, { 0.0f, 0.0f }, { 0, 0, 1, 30 } },
        { 1.2f, { 76.0f, 72.0f }, { 14, 10, 1, 51 } },
        { 1.2f, { 76.0f, 72.0f }, { 5, 20, 30, 17 } },
        { 1.25f, { 3.0f, 1.0f }, { 39, 0, 1, 33 } },
        { 2.0f, { 0.5f, 0.5f }, { 10, 10, 7, 7 } },
        { 1.0f, { 0.3f, 0.6f }, { 5, 5, 3, 2 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        SCOPED_TRACE (c.clip.toString());
        const auto pattern = makeTestPattern (juce::roundToInt (40.0f * c.scale), juce::roundToInt (33.0f * c.scale));
        const auto paintInto = [&] (juce::Image& target, bool wholeImage)
        {
            juce::Graphics g (target);
            g.addTransform (juce::AffineTransform::translation (c.origin).scaled (c.scale));
            g.reduceClipRegion (c.clip);
            if (wholeImage)
            {
                g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
                g.drawImageTransformed (pattern, juce::AffineTransform::scale (1.0f / c.scale));
            }
            else
            {
                drawImageAtScale (g, pattern, c.scale);
            }
        };

        const auto size = ((c.origin + juce::Point<float> (40.0f, 33.0f)) * c.scale).toInt() + juce::Point<int> (2, 2);
        juce::Image expected (juce::Image::ARGB, size.x, size.y, true);
        juce::Image actual (juce::Image::ARGB, size.x, size.y, true);
        paintInto (expected, true);
        paintInto (actual, false);

        int painted = 0;
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                painted += actual.getPixelAt (x, y).getAlpha() != 0 ? 1 : 0;
        EXPECT_EQ (uitest::countDifferentPixels (actual, expected), 0);
        EXPECT_GE (painted, c.clip.getWidth() * c.clip.getHeight()) << "the clip is covered";
    }
}

TEST (DrawingHelpers, DrawsNothingForAnInvalidImageOrEmptyClip)
{
    juce::Image target (juce::Image::ARGB, 8, 8, true);
    {
        juce::Graphics g (target);
        drawImageAtScale (g, juce::Image(), 1.0f);

        g.saveState();
        g.reduceClipRegion (juce::Rectangle<int>());
        drawImageAtScale (g, makeTestPattern (8, 8), 1.0f);
        g.restoreState();

        // An unusable scale draws as scale 1 instead of failing.
        g.reduceClipRegion (0, 0, 4, 8);
        drawImageAtScale (g, makeTestPattern (8, 8), std::numeric_limits<float>::quiet_NaN());
    }

    const auto pattern = makeTestPattern (8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const auto expected = x < 4 ? pattern.getPixelAt (x, y) : juce::Colour();
            EXPECT_EQ (target.getPixelAt (x, y).getARGB(), expected.getARGB()) << x << ", " << y;
        }
}

// A translucent palette colour keeps its red, green and blue; its alpha byte is
// round(a x 255) with ties to even.
TEST (Palette, AlphaBytesAndDarkerVariants)
{
    const struct
    {
        float alpha;
        juce::uint8 expected;
    } cases[] = { { 0.15f, 0x26 }, { 0.2f, 0x33 }, { 0.3f, 0x4C }, { 0.6f, 0x99 }, { 0.8f, 0xCC }, { 0.25f, 0x40 } };

    for (const auto& c : cases)
    {
        const auto colour = Palette::text.withAlpha (c.alpha);
        EXPECT_EQ (colour.getAlpha(), c.expected) << c.alpha;
        EXPECT_EQ (colour.getARGB() & 0x00FFFFFFu, Palette::text.getARGB() & 0x00FFFFFFu);
    }

    // Darker by d divides red, green and blue by 1 + d and truncates: the title bar's colour.
    EXPECT_EQ (Palette::background.darker (0.35f).getARGB(), 0xFF101215u);
    EXPECT_EQ (Palette::faintLine.getAlpha(), 0x22);
    EXPECT_EQ (Palette::outline.getAlpha(), 0x8C);
}
