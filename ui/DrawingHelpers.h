#pragma once

#include <juce_graphics/juce_graphics.h>

/** The recurring shapes and the cached-artwork helpers. Message thread. */

/** The diamond through the midpoints of the bounds' edges. */
juce::Path makeDiamondPath (juce::Rectangle<float> bounds);

/** The bounds with their top-left and bottom-right corners cut off at 45 degrees. */
juce::Path makeChamferedRectPath (juce::Rectangle<float> bounds, float cut);

/** A pixel scale that can size an image: a non-finite or non-positive one counts as 1. */
float usablePixelScale (float scale) noexcept;

/** A new RGB image (no alpha) of the logical size at the pixel scale; not cleared. */
juce::Image makeScaledImage (int width, int height, float scale);

/** Draws an image rendered at the given pixel scale at the origin, pixel for pixel and
    fully opaque whatever colour was set before, as far as the clip reaches; when it draws,
    it leaves the context's opacity at 1. */
void drawImageAtScale (juce::Graphics& g, const juce::Image& image, float scale);

/** Darkens an odd row of a list a little, so a long row is easy to follow across. */
void fillOddRowStripe (juce::Graphics& g, int rowNumber);
