#pragma once

#include "ui/Palette.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

// Small helpers shared by the window and list tests.
namespace windowtest
{
/** An odd, striped row of a list as it shows over the list's panel colour. */
inline const juce::Colour stripe = Palette::panel.overlaidWith (Palette::background.withAlpha ((juce::uint8) 0x40));

/** Pixels of the image inside the area that differ from the plain background by more
    than the tolerance in any channel: text or a shape was drawn there. */
inline int countInk (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background, int tolerance = 24)
{
    area = area.getIntersection (image.getBounds());
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (std::abs (c.getRed() - background.getRed()) > tolerance
                || std::abs (c.getGreen() - background.getGreen()) > tolerance
                || std::abs (c.getBlue() - background.getBlue()) > tolerance)
                ++count;
        }
    return count;
}

/** Sets the process's local time zone (a POSIX TZ string such as "UTC0" or "XYZ-2")
    and restores the previous one on destruction. */
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone (const char* zone)
    {
        if (const auto* old = std::getenv ("TZ"))
            previous = old;
        ::setenv ("TZ", zone, 1);
        ::tzset();
    }

    ~ScopedTimeZone()
    {
        if (previous)
            ::setenv ("TZ", previous->c_str(), 1);
        else
            ::unsetenv ("TZ");
        ::tzset();
    }

    ScopedTimeZone (const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator= (const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> previous;
};
} // namespace windowtest

namespace windowtest
{
/** Pixels of the image inside the area within the tolerance of a colour. */
inline int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 24)
{
    area = area.getIntersection (image.getBounds());
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (std::abs (c.getRed() - colour.getRed()) <= tolerance && std::abs (c.getGreen() - colour.getGreen()) <= tolerance
                && std::abs (c.getBlue() - colour.getBlue()) <= tolerance)
                ++count;
        }
    return count;
}
} // namespace windowtest
