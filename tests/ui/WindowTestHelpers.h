#pragma once

#include "ui/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <utility>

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

/** The main display's user area. */
inline juce::Rectangle<int> mainUserArea()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
}

/** A window of its own on the desktop, standing in for the main window. */
struct CallerWindow : juce::Component
{
    explicit CallerWindow (juce::Rectangle<int> bounds)
    {
        addAndMakeVisible (child);
        child.setBounds (10, 10, 40, 30);
        setBounds (bounds);
        addToDesktop (0);
        setVisible (true);
    }

    ~CallerWindow() override { removeFromDesktop(); }

    juce::Component child;  // a panel inside the window, as the main panel is
};

/** Owns a secondary window the way the main panel does: the close button's callback
    posts the deletion, guarded by a SafePointer. */
template <typename Window>
struct DeferredCloseOwner
{
    /** Opens the window with the given leading arguments and this owner's callback. */
    template <typename... Args>
    void open (Args&&... args)
    {
        window = std::make_unique<Window> (std::forward<Args> (args)..., [this]
        {
            ++closeRequests;
            windowAliveDuringOnClose = window != nullptr;
            juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<Window> (window.get()), this]
            {
                if (safe != nullptr)
                    window.reset();
            });
        });
    }

    std::unique_ptr<Window> window;
    int closeRequests = 0;
    bool windowAliveDuringOnClose = false;
};
} // namespace windowtest
