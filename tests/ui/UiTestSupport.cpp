/*
 * Implements the pixel-testing helpers: rendering a component to an image, saving it as a PNG,
 * comparing colours channel by channel, running the message loop, and reproducing how a window
 * paints and partly repaints. paintAsWindow produces the starting picture that repaintInto then
 * updates at the same scale, and countDifferentPixels compares the results.
 */
#include "UiTestSupport.h"

#include <cstdlib>

namespace uitest
{
juce::Image render (juce::Component& component, float scale)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}

juce::File saveScreenshot (const juce::Image& image, const juce::String& name)
{
    const juce::File folder (ZEQ_SCREENSHOT_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    // The old file is removed first because a FileOutputStream opened on an existing file writes
    // after its end, which would leave the tail of a larger earlier PNG behind.
    file.deleteFile();

    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    // A failed write is reported as a test failure, but the path is returned either way.
    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
        ADD_FAILURE() << "could not write " << file.getFullPathName();
    return file;
}

juce::Colour pixelAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}

::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    // All four channels, alpha included, must be within the tolerance; a single channel outside it
    // fails the comparison.
    const auto near = [tolerance] (int a, int b) { return std::abs (a - b) <= tolerance; };
    if (near (actual.getRed(), expected.getRed()) && near (actual.getGreen(), expected.getGreen())
        && near (actual.getBlue(), expected.getBlue()) && near (actual.getAlpha(), expected.getAlpha()))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "found 0x" << actual.toDisplayString (true) << ", expected 0x"
                                         << expected.toDisplayString (true) << " (tolerance " << tolerance << ")";
}

void runMessageLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

juce::Image paintAsWindow (juce::Component& component, float scale)
{
    // The image is sized to cover the scaled bounds outward: 101 by 51 at scale 1.5 is 151.5 by
    // 76.5, which gives 152 by 77.
    const auto size = (component.getLocalBounds().toFloat() * scale).getSmallestIntegerContainer();
    juce::Image image (juce::Image::ARGB, size.getWidth(), size.getHeight(), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, true);
    return image;
}

void repaintInto (juce::Image& screen, juce::Component& component, float scale, const juce::RectangleList<int>& areas)
{
    const auto toDevice = juce::AffineTransform::scale (scale);
    juce::RectangleList<int> devicePixels;
    // Each area is scaled and widened to whole device pixels, so a fractional edge repaints the
    // full pixel it touches.
    for (const auto& area : areas)
        devicePixels.add (area.toFloat().transformedBy (toDevice).getSmallestIntegerContainer());

    // A window does not keep its last picture under a repaint (the framework clears the
    // area first), so a pixel nobody paints shows as this marker.
    juce::Graphics g (screen);
    // The clip comes before the fill so only the repainted pixels turn magenta, and the transform
    // comes after it so the fill works in device pixels.
    g.reduceClipRegion (devicePixels);
    g.fillAll (juce::Colours::magenta);
    g.addTransform (toDevice);
    component.paintEntireComponent (g, true);
}

int countDifferentPixels (const juce::Image& a, const juce::Image& b, int tolerance)
{
    int count = 0;
    // The sizes come from the first image; the second must be at least as large.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (! colourNear (a.getPixelAt (x, y), b.getPixelAt (x, y), tolerance))
                ++count;
    return count;
}
} // namespace uitest
