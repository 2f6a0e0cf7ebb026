/*
 * Decodes an image from memory and rescales it to the given height, keeping its aspect ratio. For
 * example, a 400×200 source at height 80 becomes 160×80.
 */
#include "LogoImage.h"

juce::Image loadImageAtHeight (const void* data, size_t sizeInBytes, int height)
{
    auto image = juce::ImageFileFormat::loadFrom (data, sizeInBytes);
    if (! image.isValid() || image.getHeight() <= 0)
        return {};

    const auto width = std::max (1, juce::roundToInt (static_cast<float> (image.getWidth()) * static_cast<float> (height)
                                                      / static_cast<float> (image.getHeight())));
    return image.rescaled (width, height, juce::Graphics::highResamplingQuality);
}
