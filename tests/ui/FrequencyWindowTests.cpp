/*
 * Checks FrequencyWindow built over a ZeqDefeedbackProcessor: its title bar and buttons, the
 * shared look-and-feel, a content panel that follows the window's size, the size limits set by its
 * constrainer, where WindowPlacement puts it relative to a caller, and the close path through an
 * owner that deletes it on a later pass of the message loop. Two tests render the panel, save
 * screenshots and count coloured pixels: once empty, and once after windowtest::TonePlayer has
 * played a tone until the engine records events. Each test builds its own processor and window, so
 * no state carries from one test to the next.
 */
#include "UiTestSupport.h"
#include "TonePlayer.h"
#include "WindowTestHelpers.h"

#include "engine/ZeqDefeedbackProcessor.h"
#include "ui/FrequencyPanel.h"
#include "ui/FrequencyWindow.h"
#include "ui/Palette.h"
#include "ui/WindowPlacement.h"
#include "ui/ZeqLookAndFeel.h"

#include <gtest/gtest.h>

using windowtest::CallerWindow;
using windowtest::mainUserArea;

TEST (FrequencyWindow, ResizableFrameWithAllButtonsAndTheSharedLookAndFeel)
{
    ZeqDefeedbackProcessor processor;
    // A null caller and an empty callback give a window placed on the main display, with no owner
    // to tell on close.
    FrequencyWindow window (processor, nullptr, {});

    EXPECT_EQ (window.getName(), juce::String::fromUTF8 ("Zeq Quellor · Frecuencias"));
    EXPECT_TRUE (window.isOnDesktop());
    EXPECT_TRUE (window.isVisible());
    EXPECT_FALSE (window.isUsingNativeTitleBar());
    EXPECT_NE (window.getCloseButton(), nullptr);
    EXPECT_NE (window.getMinimiseButton(), nullptr);
    EXPECT_NE (window.getMaximiseButton(), nullptr);
    EXPECT_TRUE (window.isResizable());
    EXPECT_EQ (window.getBackgroundColour(), Palette::background);
    EXPECT_NE (dynamic_cast<ZeqLookAndFeel*> (&window.getLookAndFeel()), nullptr);

    // The panel fills the content area, whatever the window's size.
    auto* panel = dynamic_cast<FrequencyPanel*> (window.getContentComponent());
    ASSERT_NE (panel, nullptr);
    // Recomputed on every call so the check after setSize compares against the new bounds, not the
    // ones captured at construction.
    const auto contentArea = [&window] { return window.getContentComponentBorder().subtractedFrom (window.getLocalBounds()); };
    EXPECT_EQ (panel->getBounds(), contentArea());
    window.setSize (1200, 900);
    EXPECT_EQ (panel->getBounds(), contentArea());
}

TEST (FrequencyWindow, CannotBeResizedBeyondItsLimits)
{
    ZeqDefeedbackProcessor processor;
    FrequencyWindow window (processor, nullptr, {});
    auto* constrainer = window.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 940);
    EXPECT_EQ (constrainer->getMinimumHeight(), 620);
    EXPECT_EQ (constrainer->getMaximumWidth(), 3000);
    EXPECT_EQ (constrainer->getMaximumHeight(), 2400);

    // Both requests go through the constrainer: 300 x 200 is raised to the 940 x 620 minimum, and
    // 5000 x 3000 is cut to the 3000 x 2400 maximum.
    window.setBoundsConstrained ({ 100, 100, 300, 200 });
    EXPECT_EQ (window.getWidth(), 940);
    EXPECT_EQ (window.getHeight(), 620);
    window.setBoundsConstrained ({ 0, 40, 5000, 3000 });
    EXPECT_EQ (window.getWidth(), 3000);
    EXPECT_EQ (window.getHeight(), 2400);
}

TEST (FrequencyWindow, OpensOnTheMainDisplayWithoutAVisibleCaller)
{
    ZeqDefeedbackProcessor processor;
    const auto area = mainUserArea();
    // The expected bounds are built from the same WindowPlacement helpers the window uses, so a
    // change to the display size changes both sides alike.
    const int height = WindowPlacement::frequencyWindowHeight (area);
    const auto expected = WindowPlacement::keepBelowTopCut (WindowPlacement::centredOn (area.getCentre(), 1040, height), area);
    // Pins the height rule: the work area's height less 48, kept between 620 and 820. A 1040 px
    // high area gives 992, which is cut to 820.
    ASSERT_EQ (height, std::clamp (area.getHeight() - 48, 620, 820));

    FrequencyWindow window (processor, nullptr, {});
    EXPECT_EQ (window.getBounds(), expected) << window.getBounds().toString();

    // A component that was never added to the desktop counts as no caller, so the second window
    // must land exactly where the first one did.
    juce::Component hidden;
    hidden.setBounds (0, 0, 100, 100);
    FrequencyWindow second (processor, &hidden, {});
    EXPECT_EQ (second.getBounds(), expected) << second.getBounds().toString();
}

TEST (FrequencyWindow, OpensCentredOnTheCallersWindowAndKeptOnScreen)
{
    ZeqDefeedbackProcessor processor;
    const auto area = mainUserArea();
    const int height = WindowPlacement::frequencyWindowHeight (area);
    {
        // The caller's window centre is (600 + 400, 300 + 250) = (1000, 550), so the 1040 px wide
        // window is centred there and then kept inside the area minus its top 32 px.
        CallerWindow caller ({ 600, 300, 800, 500 });
        FrequencyWindow window (processor, &caller.child, {});
        EXPECT_EQ (window.getBounds(), WindowPlacement::centredOn ({ 1000, 550 }, 1040, height).constrainedWithin (
                                           area.withTrimmedTop (32)))
            << window.getBounds().toString();
        EXPECT_EQ (window.getWidth(), 1040);
        EXPECT_GE (window.getY(), area.getY() + 32);
    }
    {
        // At the top-right corner: moved left and down below the top cut.
        CallerWindow caller ({ area.getRight() - 200, area.getY(), 200, 100 });
        FrequencyWindow window (processor, &caller.child, {});
        EXPECT_EQ (window.getRight(), area.getRight());
        EXPECT_EQ (window.getY(), area.getY() + 32);
        EXPECT_EQ (window.getWidth(), 1040);
        EXPECT_EQ (window.getHeight(), height);
    }
}

TEST (FrequencyWindow, CloseButtonOnlyAsksTheOwnerWhichDeletesItLater)
{
    ZeqDefeedbackProcessor processor;
    // The owner counts close requests, records whether the window still existed while its callback
    // ran, and deletes the window from a message it posts itself.
    windowtest::DeferredCloseOwner<FrequencyWindow> owner;

    owner.open (processor, nullptr);
    owner.window->getCloseButton()->triggerClick();
    // triggerClick is delivered through the message loop, so up to 50 passes of 10 ms are run,
    // stopping as soon as the owner has deleted the window.
    for (int i = 0; i < 50 && owner.window != nullptr; ++i)
        uitest::runMessageLoop (10);
    EXPECT_EQ (owner.closeRequests, 1);
    EXPECT_TRUE (owner.windowAliveDuringOnClose);
    EXPECT_EQ (owner.window, nullptr);

    owner.open (processor, nullptr);
    // Calling the handler directly shows that deletion is deferred: the window must outlive its
    // own callback.
    owner.window->closeButtonPressed();
    EXPECT_NE (owner.window, nullptr) << "still there straight after its own callback";
    uitest::runMessageLoop (50);
    EXPECT_EQ (owner.window, nullptr);

    FrequencyWindow lonely (processor, nullptr, {});
    // Built with an empty callback, the window has nobody to ask, so pressing close leaves it
    // open.
    lonely.closeButtonPressed();
    EXPECT_TRUE (lonely.isVisible());
}

TEST (FrequencyWindow, RendersTheEmptyPanelInTheProgramsStyle)
{
    ZeqDefeedbackProcessor processor;
    FrequencyWindow window (processor, nullptr, {});
    // Lets pending layout and repaint messages run before the window is rendered.
    uitest::runMessageLoop (100);

    auto* panel = window.getContentComponent();
    ASSERT_NE (panel, nullptr);
    const auto content = uitest::render (*panel);
    uitest::saveScreenshot (content, "FrequencyWindow_panel");
    const auto whole = uitest::render (window);
    uitest::saveScreenshot (whole, "FrequencyWindow_window");

    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (content, 4, 4), Palette::background));
    EXPECT_GT (windowtest::countInk (content, { 12, 16, 400, 20 }, Palette::background), 200) << "status line";
    const auto titleBar = window.getTitleBarArea();
    // Only the middle of the title bar is searched, 300 px in from each side, so the buttons at
    // the ends don't count as title ink; ink is measured against the given title bar colour.
    EXPECT_GT (windowtest::countInk (whole, titleBar.withTrimmedLeft (300).withTrimmedRight (300), juce::Colour (0xFF101215u)),
               60)
        << "title";
}

TEST (FrequencyWindow, RendersTheLiveAnalysisOfATone)
{
    windowtest::TonePlayer player;
    FrequencyWindow window (player.processor, nullptr, {});
    auto* panel = dynamic_cast<FrequencyPanel*> (window.getContentComponent());
    ASSERT_NE (panel, nullptr);

    // Until the notch has been listed in the table (every sixth tick) and deepened a little.
    ASSERT_TRUE (player.playUntil ([&player] { return player.processor.engine.getEventsSince (0).size() >= 2; }));
    // A predicate that never holds makes the player run for the whole 400 limit, so the filter has
    // time to deepen.
    player.playUntil ([] { return false; }, 400);

    const auto content = uitest::render (*panel);
    uitest::saveScreenshot (content, "FrequencyWindow_tone_panel");
    uitest::saveScreenshot (uitest::render (window), "FrequencyWindow_tone_window");

    // The oldest history row is the new notch, with its blue label; the table lists it.
    const auto l = FrequencyPanel::computeLayout (panel->getWidth(), panel->getHeight());
    const auto rows = (int) player.processor.engine.getEventsSince (0).size();
    // History rows are 20 px high and the oldest is the last one, at row rows - 1; with 2 events
    // its label box starts 20 px below the top of the history, 76 px in and 86 px wide.
    const auto oldestLabel = juce::Rectangle<int> (l.history.getX() + 76, l.history.getY() + 20 * (rows - 1), 86, 20);
    EXPECT_GT (windowtest::countNear (content, oldestLabel, Palette::dynamic, 40), 8) << "NUEVO in blue";
    // Skips the table's 26 px header and samples the first 40 px of its first 22 px row for the
    // marker colour, within a tolerance of 40.
    EXPECT_GT (windowtest::countNear (content, l.filterTable.withTrimmedTop (26).withHeight (22).withWidth (40),
                                      Palette::dynamic, 40),
               8)
        << "a blue marker in the table's first row";
}
