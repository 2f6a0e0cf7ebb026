#include "DrawingHelpers.h"

#include "Palette.h"

#include <cmath>

juce::Path makeDiamondPath (juce::Rectangle<float> bounds)
{
    const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    juce::Path path;
    path.startNewSubPath (x + w / 2.0f, y);
    path.lineTo (x + w, y + h / 2.0f);
    path.lineTo (x + w / 2.0f, y + h);
    path.lineTo (x, y + h / 2.0f);
    path.closeSubPath();
    return path;
}

juce::Path makeChamferedRectPath (juce::Rectangle<float> bounds, float cut)
{
    const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    juce::Path path;
    path.startNewSubPath (x + cut, y);
    path.lineTo (x + w, y);
    path.lineTo (x + w, y + h - cut);
    path.lineTo (x + w - cut, y + h);
    path.lineTo (x, y + h);
    path.lineTo (x, y + cut);
    path.closeSubPath();
    return path;
}

float usablePixelScale (float scale) noexcept
{
    return std::isfinite (scale) && scale > 0.0f ? scale : 1.0f;
}

juce::Image makeScaledImage (int width, int height, float scale)
{
    scale = usablePixelScale (scale);
    const auto w = std::max (1, juce::roundToInt (static_cast<float> (width) * scale));
    const auto h = std::max (1, juce::roundToInt (static_cast<float> (height) * scale));
    return juce::Image (juce::Image::RGB, w, h, false, juce::NativeImageType());
}

void drawImageAtScale (juce::Graphics& g, const juce::Image& image, float scale)
{
    if (! image.isValid())
        return;

    // Only the part of the image under the area being repainted is handed over: the
    // framework clips a blit of the whole image row by row against the whole window
    // image, which for a one-pixel sliver cost as much as blitting the panel. One pixel
    // of margin covers the rounding of a child placed at a fractional device offset.
    scale = usablePixelScale (scale);
    const auto source = (g.getClipBounds().toFloat() * scale).getSmallestIntegerContainer().expanded (1).getIntersection (image.getBounds());
    if (source.isEmpty())
        return;

    // An image is drawn at the context's current opacity; cached artwork is always whole.
    g.setOpacity (1.0f);

    // The image already holds the context's physical pixels, so it is blitted to the
    // nearest whole pixel rather than resampled; a child placed at a fractional device
    // offset (a panel scaled by 1.2) would otherwise take the slow interpolating path.
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (image.getClippedImage (source),
                            juce::AffineTransform::translation (static_cast<float> (source.getX()), static_cast<float> (source.getY()))
                                .scaled (1.0f / scale));
    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality); // the context's default
}

void fillOddRowStripe (juce::Graphics& g, int rowNumber)
{
    constexpr juce::uint8 stripeAlpha = 0x40;
    if (rowNumber % 2 == 1)
        g.fillAll (Palette::background.withAlpha (stripeAlpha));
}
