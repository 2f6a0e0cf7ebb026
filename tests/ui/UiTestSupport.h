#pragma once

#include "RepaintRecorder.h"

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

/** The component painted as a window paints it: into an ARGB image, under one uniform
    scale (a snapshot instead rounds its image to whole pixels and scales each axis apart). */
juce::Image paintAsWindow (juce::Component& component, float scale);

/** What a window shows after a partial repaint: the picture it had (from paintAsWindow
    at the same scale), painted again only in the whole device pixels that cover the
    given areas of the component, as a window clips its repaints. */
void repaintInto (juce::Image& screen, juce::Component& component, float scale, const juce::RectangleList<int>& areas);

/** How many pixels of two images of one size differ in some channel by more than the
    tolerance. */
int countDifferentPixels (const juce::Image& a, const juce::Image& b, int tolerance = 0);
} // namespace uitest
