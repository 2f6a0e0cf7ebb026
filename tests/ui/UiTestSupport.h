#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <string>

// Renders components in process, checks pixels at known coordinates and writes every
// render a test checks as a PNG under the build folder for a reviewer to open.
namespace uitest
{
/** The component painted into an ARGB image at the given pixel scale. */
juce::Image render (juce::Component& component, float scale = 1.0f);

/** Writes the image as <build>/screenshots/<name>.png; returns the file. */
juce::File saveScreenshot (const juce::Image& image, const juce::String& name);

/** The colour of one pixel of an image, in the image's own pixels. */
juce::Colour pixelAt (const juce::Image& image, int x, int y);

/** "ok" when every channel is within the tolerance, otherwise what was found. */
::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance = 2);

/** Lets the message loop run for a while (timers, async calls, repaints). */
void runMessageLoop (int milliseconds);
} // namespace uitest
