/*
 * Checks HelpWindow, the fixed-size window around a HelpPanel: its title, its lone close button,
 * its size and colour, and the shared look-and-feel. The placement tests compare its bounds with
 * the WindowPlacement helpers, centred on the main display when there is no visible caller and on
 * the caller's window otherwise, always kept below the 32 px top cut. The close tests use a
 * DeferredCloseOwner to show that the close button only asks the owner, which deletes the window
 * on a later pass of the message loop. A final test renders the first section and counts ink in
 * the heading, the text and the title.
 */
#include "UiTestSupport.h"
#include "WindowTestHelpers.h"

#include "ui/HelpPanel.h"
#include "ui/HelpWindow.h"
#include "ui/WindowPlacement.h"
#include "ui/Palette.h"
#include "ui/ZeqLookAndFeel.h"

#include <gtest/gtest.h>

using windowtest::CallerWindow;
using windowtest::mainUserArea;

TEST (HelpWindow, FixedSizeWithOnlyACloseButtonAndTheSharedLookAndFeel)
{
    HelpWindow window (nullptr, {});

    EXPECT_EQ (window.getName(), juce::String::fromUTF8 ("Zeq Quellor · Ayuda"));
    EXPECT_TRUE (window.isOnDesktop());
    EXPECT_TRUE (window.isVisible());
    EXPECT_FALSE (window.isUsingNativeTitleBar());
    EXPECT_NE (window.getCloseButton(), nullptr);
    EXPECT_EQ (window.getMinimiseButton(), nullptr);
    EXPECT_EQ (window.getMaximiseButton(), nullptr);
    EXPECT_FALSE (window.isResizable());
    EXPECT_EQ (window.getBackgroundColour(), Palette::background);
    EXPECT_NE (dynamic_cast<ZeqLookAndFeel*> (&window.getLookAndFeel()), nullptr);

    // The 780 x 540 window leaves the panel 778 wide, the width the panel's layout tests use.
    EXPECT_EQ (window.getWidth(), 780);
    EXPECT_EQ (window.getHeight(), 540);
    auto* panel = dynamic_cast<HelpPanel*> (window.getContentComponent());
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getBounds(), window.getContentComponentBorder().subtractedFrom (window.getLocalBounds()));
    EXPECT_EQ (panel->getWidth(), 778);
}

TEST (HelpWindow, OpensCentredOnTheMainDisplayWithoutAVisibleCaller)
{
    const auto area = mainUserArea();
    // Built from the same helpers the window uses, so the expected bounds hold for any main
    // display size.
    const auto expected = WindowPlacement::keepBelowTopCut (
        WindowPlacement::centredOn (area.getCentre(), 780, 540), area);

    {
        HelpWindow window (nullptr, {});
        EXPECT_EQ (window.getBounds(), expected) << window.getBounds().toString();
    }

    juce::Component hidden;  // not on screen: counts as no caller
    hidden.setBounds (0, 0, 100, 100);
    HelpWindow window (&hidden, {});
    EXPECT_EQ (window.getBounds(), expected) << window.getBounds().toString();
}

TEST (HelpWindow, OpensCentredOnTheCallersWindowAndKeptOnScreen)
{
    {
        // The caller is a panel inside its window: the window's centre counts.
        CallerWindow caller ({ 700, 400, 500, 300 });
        HelpWindow window (&caller.child, {});
        // The caller's window centre is (950, 550), so a 780 x 540 window centred there starts at
        // (950 - 390, 550 - 270) = (560, 280).
        EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (560, 280, 780, 540)) << window.getBounds().toString();
    }
    {
        // Near the top-left corner: moved right and down below the top cut.
        CallerWindow caller ({ 20, 10, 300, 200 });
        HelpWindow window (&caller.child, {});
        const auto area = mainUserArea();
        // Centring on (170, 110) would put the window at (-220, -160), so it is moved to the
        // area's left edge and 32 px below its top while keeping its full size.
        EXPECT_EQ (window.getX(), area.getX());
        EXPECT_EQ (window.getY(), area.getY() + 32);
        EXPECT_EQ (window.getWidth(), 780);
        EXPECT_EQ (window.getHeight(), 540);
    }
}

TEST (HelpWindow, CloseButtonOnlyAsksTheOwnerWhichDeletesItLater)
{
    windowtest::DeferredCloseOwner<HelpWindow> owner;
    owner.open (nullptr);
    ASSERT_NE (owner.window, nullptr);

    // A click on the title bar's close button goes through the message loop.
    owner.window->getCloseButton()->triggerClick();
    // The click is delivered through the message loop, so up to 50 passes of 10 ms are run until
    // the owner's posted call has deleted the window.
    for (int i = 0; i < 50 && owner.window != nullptr; ++i)
        uitest::runMessageLoop (10);

    EXPECT_EQ (owner.closeRequests, 1);
    EXPECT_TRUE (owner.windowAliveDuringOnClose);
    EXPECT_EQ (owner.window, nullptr) << "the owner's posted call deletes the window";

    // Straight after the callback the window is still there.
    owner.open (nullptr);
    owner.window->closeButtonPressed();
    EXPECT_NE (owner.window, nullptr);
    uitest::runMessageLoop (50);
    EXPECT_EQ (owner.window, nullptr);

    // Without a callback the close button does nothing.
    HelpWindow lonely (nullptr, {});
    lonely.closeButtonPressed();
    EXPECT_TRUE (lonely.isVisible());
}

TEST (HelpWindow, RendersTheFirstSectionInTheProgramsStyle)
{
    HelpWindow window (nullptr, {});
    uitest::runMessageLoop (50);

    auto* panel = window.getContentComponent();
    ASSERT_NE (panel, nullptr);
    const auto content = uitest::render (*panel);
    uitest::saveScreenshot (content, "HelpWindow_panel");
    const auto whole = uitest::render (window);
    uitest::saveScreenshot (whole, "HelpWindow_window");

    // x 190 lies in the gap between the button column, which ends at 186, and the text column at
    // 202, so it must show plain background.
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (content, 190, 400), Palette::background));
    EXPECT_GT (windowtest::countInk (content, { 202, 20, 240, 26 }, Palette::background), 60) << "heading";
    EXPECT_GT (windowtest::countInk (content, { 210, 60, 540, 200 }, Palette::background), 500) << "section text";
    // The title bar carries the title.
    const auto titleBar = window.getTitleBarArea();
    // Only the middle of the title bar, 200 px in from each side, is searched, so the close button
    // doesn't count as title ink.
    EXPECT_GT (windowtest::countInk (whole, titleBar.withTrimmedLeft (200).withTrimmedRight (200),
                                     juce::Colour (0xFF101215u)),
               60);
}
