/*
 * Checks the editor that the processor creates, in the desktop build and the plug-in build. In the
 * desktop build a stored zoom is snapped to a step and written back. The editor is then resized to
 * 864 x 504 times that zoom, and the panel gets a uniform scale of the editor width over 720. In
 * the plug-in build the editor stays 864 x 504, and the zoom times the host scale becomes the
 * editor's transform. The zoom box, the host scale and a restored state each change the zoom, and
 * the tests check the same size, transform and stored value for each.
 */
#include "EditorTestFixture.h"
#include "ui/EditorZoom.h"
#include "ui/Palette.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace editortest;

namespace
{
// Reads the component's affine transform and reports a failure if it is not a uniform scale
// without shear. Because it uses EXPECT rather than ASSERT, the test keeps running and still gets
// the x scale back.
float uniformScaleOf (const juce::Component& c)
{
    const auto t = c.getTransform();
    EXPECT_FLOAT_EQ (t.mat00, t.mat11) << "the scale is uniform";
    EXPECT_FLOAT_EQ (t.mat01, 0.0f);
    EXPECT_FLOAT_EQ (t.mat10, 0.0f);
    return t.mat00;
}

// The first ComboBox among the panel's direct children is taken as the zoom box.
juce::ComboBox& zoomBoxOf (MainPanel& panel)
{
    auto* box = findFirstChild<juce::ComboBox> (panel);
    EXPECT_NE (box, nullptr);
    return *box;
}
} // namespace

// Both builds must give one child, the panel, at 720 x 420 in the editor's coordinates.
TEST (Editor, ProcessorMakesThisEditorHoldingOnePanel)
{
    for (const auto build : { Build::desktop, Build::plugIn })
    {
        auto processor = makeProcessor (build);
        const auto editor = makeEditor (*processor);
        ASSERT_NE (editor, nullptr) << "createEditor gives the program's editor";
        EXPECT_EQ (editor->getNumChildComponents(), 1);
        ASSERT_NE (panelOf (*editor), nullptr);
        EXPECT_TRUE (editor->isOpaque());
        EXPECT_FALSE (editor->isResizable());
        EXPECT_EQ (panelOf (*editor)->getBounds(), juce::Rectangle<int> (0, 0, 720, 420));
    }
}

// The desktop editor takes its size from the stored zoom, snapped to a step and written
// back; the zoom box resizes it and stores the new zoom.
TEST (Editor, DesktopZoomSizesTheEditorAndStoresTheZoom)
{
    struct Opening
    {
        float storedZoom;
        float snappedZoom;
        int width, height;
        float panelScale;
    };
    // 1.3 snaps down to 1.25, and NaN and infinity fall back to 1.0. Width and height are 864 and
    // 504 times the zoom, and the panel scale is the width over 720; for example 1080 / 720 = 1.5.
    const Opening openings[] = {
        { 1.0f, 1.0f, 864, 504, 1.2f },
        { 1.25f, 1.25f, 1080, 630, 1.5f },
        { 1.5f, 1.5f, 1296, 756, 1.8f },
        { 1.3f, 1.25f, 1080, 630, 1.5f },
        { std::numeric_limits<float>::quiet_NaN(), 1.0f, 864, 504, 1.2f },
        { std::numeric_limits<float>::infinity(), 1.0f, 864, 504, 1.2f },
    };
    for (const auto& o : openings)
    {
        auto processor = makeProcessor (Build::desktop, o.storedZoom);
        const auto editor = makeEditor (*processor);
        ASSERT_NE (editor, nullptr);
        // The snapped zoom, not the stored one, must be written back to the processor.
        EXPECT_EQ (processor->uiZoom.load(), o.snappedZoom) << "stored " << o.storedZoom;
        EXPECT_EQ (editor->getWidth(), o.width) << "stored " << o.storedZoom;
        EXPECT_EQ (editor->getHeight(), o.height) << "stored " << o.storedZoom;
        EXPECT_TRUE (editor->getTransform().isIdentity());
        EXPECT_FLOAT_EQ (uniformScaleOf (*panelOf (*editor)), o.panelScale) << "stored " << o.storedZoom;
        EXPECT_EQ (zoomBoxOf (*panelOf (*editor)).getSelectedId(), zoomItemIdForFactor (o.snappedZoom));
    }

    auto processor = makeProcessor (Build::desktop);
    const auto editor = makeEditor (*processor);
    // A position other than the origin shows that resizing keeps the top-left corner.
    editor->setTopLeftPosition (30, 40);
    auto& zoomBox = zoomBoxOf (*panelOf (*editor));

    struct Choice
    {
        int itemId;
        float zoom;
        int width, height;
        float panelScale;
    };
    // Item ids 1, 2 and 3 stand for 100, 125 and 150 %. The last entry returns to 3 after 1, so
    // switching back is checked too.
    const Choice choices[] = {
        { 3, 1.5f, 1296, 756, 1.8f }, { 2, 1.25f, 1080, 630, 1.5f }, { 1, 1.0f, 864, 504, 1.2f }, { 3, 1.5f, 1296, 756, 1.8f },
    };
    for (const auto& c : choices)
    {
        // With a synchronous notification the box's change handler has run before the checks
        // below.
        zoomBox.setSelectedId (c.itemId, juce::sendNotificationSync);
        EXPECT_EQ (processor->uiZoom.load(), c.zoom);
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (30, 40, c.width, c.height)) << "the position is kept";
        EXPECT_FLOAT_EQ (uniformScaleOf (*panelOf (*editor)), c.panelScale);
        EXPECT_TRUE (editor->getTransform().isIdentity()) << "the desktop build never transforms the editor";
    }

    // A host scale is only stored in the desktop build.
    for (const float hostScale : { 2.0f, 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        // In the desktop build no host scale, valid or not, transforms the editor or changes the
        // 1296 width left by the last choice.
        editor->setScaleFactor (hostScale);
        EXPECT_TRUE (editor->getTransform().isIdentity());
        EXPECT_EQ (editor->getWidth(), 1296);
    }
}

// Any other host: the editor keeps 864 x 504 and the zoom times the host's scale is a
// transform. The host scale is stored, not multiplied into what was there.
TEST (Editor, PlugInZoomAndHostScaleAreOneTransformNeverCompounded)
{
    auto processor = makeProcessor (Build::plugIn, 1.25f);
    const auto editor = makeEditor (*processor);
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 864);
    EXPECT_EQ (editor->getHeight(), 504);
    EXPECT_FLOAT_EQ (uniformScaleOf (*editor), 1.25f);

    // The transform is the zoom times the host scale: 1.25 x 2.0 = 2.5. Setting 2.0 a second time
    // must not give 5.0.
    editor->setScaleFactor (2.0f);
    EXPECT_FLOAT_EQ (uniformScaleOf (*editor), 2.5f);
    editor->setScaleFactor (2.0f);
    EXPECT_FLOAT_EQ (uniformScaleOf (*editor), 2.5f) << "the same host scale twice gives the same transform";
    EXPECT_EQ (editor->getWidth(), 864);
    // The panel scale stays 864 / 720 = 1.2, because the plug-in editor is never resized.
    EXPECT_FLOAT_EQ (uniformScaleOf (*panelOf (*editor)), 1.2f);

    // Choosing 150 % combines with the stored host scale of 2.0, giving 1.5 x 2.0 = 3.0.
    zoomBoxOf (*panelOf (*editor)).setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (processor->uiZoom.load(), 1.5f);
    EXPECT_FLOAT_EQ (uniformScaleOf (*editor), 3.0f);
    EXPECT_EQ (editor->getWidth(), 864);

    for (const float bad : { 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        // Setting 4.0 first means a bad value that was ignored would leave a scale of 6.0. Treated
        // as 1, it leaves just the zoom of 1.5.
        editor->setScaleFactor (4.0f);
        editor->setScaleFactor (bad);
        EXPECT_FLOAT_EQ (uniformScaleOf (*editor), 1.5f) << "host scale " << bad << " counts as 1";
    }
}

TEST (Editor, WidthZeroLeavesThePanelTransformAlone)
{
    auto processor = makeProcessor (Build::desktop, 1.5f);
    const auto editor = makeEditor (*processor);
    // With a zero size the panel keeps the 1296 / 720 = 1.8 scale of the 150 % zoom.
    editor->setSize (0, 0);
    EXPECT_FLOAT_EQ (uniformScaleOf (*panelOf (*editor)), 1.8f);
    EXPECT_EQ (panelOf (*editor)->getBounds(), juce::Rectangle<int> (0, 0, 720, 420));
}

// The desktop window shows the program's background around the editor at once.
TEST (Editor, DesktopWindowTakesTheBackgroundColour)
{
    for (const auto build : { Build::desktop, Build::plugIn })
    {
        auto processor = makeProcessor (build);
        // Hot pink is a colour the editor never sets, so a change made by the desktop editor shows
        // clearly.
        juce::DocumentWindow window ("Zeq Quellor", juce::Colours::hotpink, juce::DocumentWindow::allButtons, false);
        // The window takes ownership of the editor through setContentOwned, so the unique_ptr
        // gives it up.
        auto* editor = makeEditor (*processor).release();
        window.setContentOwned (editor, true);
        const auto expected = build == Build::desktop ? Palette::background : juce::Colours::hotpink;
        EXPECT_EQ (window.getBackgroundColour(), expected);
        window.clearContentComponent();
    }
}

TEST (Editor, PaintsTheBackgroundBehindThePanel)
{
    auto processor = makeProcessor (Build::desktop);
    const auto editor = makeEditor (*processor);
    juce::Image image (juce::Image::ARGB, 864, 504, true);
    juce::Graphics g (image);
    // Calling paint directly draws only the editor's own fill, not the panel, so both corners must
    // be exactly the background.
    editor->paint (g);
    EXPECT_TRUE (uitest::colourNear (image.getPixelAt (0, 0), Palette::background, 0));
    EXPECT_TRUE (uitest::colourNear (image.getPixelAt (863, 503), Palette::background, 0));
}

// A state restored while the editor is open (a state file loaded in the desktop program)
// carries a zoom of its own. The box and the editor take it on the panel's next tick, as
// from a choice in the box, so that the zoom the next save stores is the one shown.
TEST (Editor, ARestoredZoomIsShownAsIfChosenInTheBox)
{
    // A separate desktop processor made with the given zoom produces a state blob that carries
    // that zoom.
    auto stateAt = [] (float zoom)
    {
        auto source = makeProcessor (Build::desktop, zoom);
        juce::MemoryBlock blob;
        source->getStateInformation (blob);
        return blob;
    };

    struct Load
    {
        float zoom;
        const char* boxText;
        int width, height;
    };
    for (const auto build : { Build::desktop, Build::plugIn })
    {
        auto processor = makeProcessor (build);
        const auto editor = makeEditor (*processor);
        auto& zoomBox = zoomBoxOf (*panelOf (*editor));
        const bool desktop = build == Build::desktop;

        // Each load differs from the one before it, so every step must change what is shown.
        for (const auto& l : { Load { 1.25f, "125 %", 1080, 630 }, Load { 1.0f, "100 %", 864, 504 },
                               Load { 1.5f, "150 %", 1296, 756 }, Load { 1.0f, "100 %", 864, 504 } })
        {
            const auto blob = stateAt (l.zoom);
            processor->setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
            // Running the message loop gives the panel's timer time to tick and apply the restored
            // zoom.
            uitest::runMessageLoop (100);

            EXPECT_EQ (zoomBox.getText(), l.boxText) << (desktop ? "desktop" : "plug-in");
            EXPECT_EQ (processor->uiZoom.load(), l.zoom);
            if (desktop)
            {
                EXPECT_EQ (editor->getWidth(), l.width) << l.boxText;
                EXPECT_EQ (editor->getHeight(), l.height) << l.boxText;
                // The panel scale follows the new width, for example 1296 / 720 = 1.8.
                EXPECT_FLOAT_EQ (uniformScaleOf (*panelOf (*editor)), static_cast<float> (l.width) / 720.0f);
            }
            else
            {
                EXPECT_EQ (editor->getWidth(), 864);
                // No host scale has been set here, so the editor's transform equals the zoom
                // alone.
                EXPECT_FLOAT_EQ (uniformScaleOf (*editor), l.zoom) << l.boxText;
            }
        }
    }
}
