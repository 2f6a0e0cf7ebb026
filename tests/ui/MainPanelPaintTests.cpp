/*
 * Checks MainPanel's background cache: renders are counted, and the cached image stays at the
 * panel size times the pixel scale until the size or scale changes. Steps run in order against one
 * panel, so the expected render counts are running totals.
 */
#include "EditorTestFixture.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

using namespace editortest;

// The static artwork is rendered once per size and pixel scale, never for live data.
TEST (MainPanelPaint, BackgroundIsRebuiltOnlyOnAResizeOrANewScale)
{
    auto processor = makeProcessor (Build::desktop);
    ScriptedEngine engine;
    MainPanel panel (*processor, engine.sources());
    // With the timer stopped, timerCallback runs only where a step calls it.
    panel.stopTimer();
    EXPECT_EQ (panel.getBackgroundRenderCount(), 0) << "nothing is rendered before the first paint";

    struct Step
    {
        std::function<void()> action;
        float scale;
        int renders;
        int imageWidth, imageHeight;
        const char* what;
    };
    // Image sizes are the 720 x 420 panel times the scale: 1.2 gives 864 x 504, 1.8 gives 1296 x
    // 756, 1.5 gives 1080 x 630.
    const Step steps[] = {
        { [] {}, 1.2f, 1, 864, 504, "first paint at zoom 100 %" },
        { [] {}, 1.2f, 1, 864, 504, "the same scale again" },
        { [&]
          {
              engine.intervene (true, true);
              engine.setNotches (2, 4);
              engine.snapshot.expanderGainDb = -9.0f;
              engine.snapshot.inputLevelDb = { -6.0f, -6.0f };
              panel.timerCallback();
          },
          1.2f, 1, 864, 504, "live data changes nothing in the artwork" },
        { [&]
          {
              // Two size changes between paints still cost one render, because the count only
              // rises when a paint follows.
              panel.setSize (720, 421);
              panel.setSize (720, 420);
          },
          1.2f, 2, 864, 504, "a resize renders once more" },
        { [] {}, 1.8f, 3, 1296, 756, "zoom 150 %" },
        { [] {}, 1.8f, 3, 1296, 756, "steady at 150 %" },
        { [] {}, 1.5f, 4, 1080, 630, "zoom 125 %" },
    };
    for (const auto& s : steps)
    {
        s.action();
        const auto image = uitest::render (panel, s.scale);
        EXPECT_EQ (panel.getBackgroundRenderCount(), s.renders) << s.what;
        EXPECT_EQ (panel.getBackgroundImage().getWidth(), s.imageWidth) << s.what;
        EXPECT_EQ (panel.getBackgroundImage().getHeight(), s.imageHeight) << s.what;
        EXPECT_FALSE (panel.getBackgroundImage().hasAlphaChannel()) << s.what << ": the cache is RGB";
    }

    // A paint clipped to the light alone reuses the cache too.
    juce::Image image (juce::Image::RGB, 1080, 630, false);
    juce::Graphics g (image);
    // The scale of 1.5 matches the last cached scale, so painting only a small clipped area must
    // not rebuild the cache.
    g.addTransform (juce::AffineTransform::scale (1.5f));
    g.reduceClipRegion ({ 654, 23, 14, 14 });
    panel.paint (g);
    EXPECT_EQ (panel.getBackgroundRenderCount(), 4);
}
