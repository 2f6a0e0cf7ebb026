/*
 * Checks MainPanelLayout::compute, which places every panel item from the aspect ratios of the two
 * logo images, and imageAspect, which supplies those ratios. The tests check containment and
 * non-overlap for every area, exact rectangles for the logo-dependent header and the sensitivity
 * row, and the aspect of 1 given for a missing image.
 */
#include "ui/EditorZoom.h"
#include "ui/MainPanelLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
// Gathers every area under a name for failure messages; the two logo areas are already float, and
// the rest are integer rectangles converted so one list holds them all. The two separators are
// static members.
std::vector<std::pair<std::string, juce::Rectangle<float>>> everyArea (const MainPanelLayout& l)
{
    const auto f = [] (juce::Rectangle<int> r) { return r.toFloat(); };
    return {
        { "logoArea", l.logoArea }, { "titleArea", f (l.titleArea) }, { "subtitleArea", f (l.subtitleArea) },
        { "countsArea", f (l.countsArea) }, { "zoomBox", f (l.zoomBox) },
        { "feedbackCaptionArea", f (l.feedbackCaptionArea) }, { "feedbackLedArea", f (l.feedbackLedArea) },
        { "helpButton", f (l.helpButton) }, { "inputMeter", f (l.inputMeter) }, { "miniAnalyser", f (l.miniAnalyser) },
        { "outputMeter", f (l.outputMeter) }, { "strengthKnob", f (l.strengthKnob) },
        { "strengthCaptionArea", f (l.strengthCaptionArea) }, { "noiseKnob", f (l.noiseKnob) },
        { "noiseCaptionArea", f (l.noiseCaptionArea) }, { "sensitivityCaptionArea", f (l.sensitivityCaptionArea) },
        { "sensitivity 0", f (l.sensitivityButtons[0]) }, { "sensitivity 1", f (l.sensitivityButtons[1]) },
        { "sensitivity 2", f (l.sensitivityButtons[2]) }, { "grCaptionArea", f (l.grCaptionArea) },
        { "grBarArea", f (l.grBarArea) }, { "ringOutToggle", f (l.ringOutToggle) },
        { "lockFixedToggle", f (l.lockFixedToggle) }, { "textLogoArea", l.textLogoArea },
        { "legendArea", f (l.legendArea) }, { "clearButton", f (l.clearButton) }, { "bypassButton", f (l.bypassButton) },
        { "muteButton", f (l.muteButton) }, { "frequenciesButton", f (l.frequenciesButton) },
        { "headerSeparator", f (MainPanelLayout::headerSeparator) },
        { "bottomSeparator", f (MainPanelLayout::bottomSeparator) },
    };
}
} // namespace

// Whatever the logos, nothing leaves the panel and no two things share a pixel.
TEST (MainPanelLayout, EverythingInsideThePanelAndNothingOverlaps)
{
    // Brand and word-logo aspects as width over height: the program's own 74 x 80 and 77 x 32
    // artwork, and squares as for missing images.
    const std::pair<float, float> aspects[] = { { 74.0f / 80.0f, 77.0f / 32.0f }, { 1.0f, 1.0f } };
    const juce::Rectangle<float> panel (0.0f, 0.0f, panelLogicalWidth, panelLogicalHeight);

    for (const auto& [brand, word] : aspects)
    {
        const auto areas = everyArea (MainPanelLayout::compute (brand, word));
        for (size_t i = 0; i < areas.size(); ++i)
        {
            EXPECT_FALSE (areas[i].second.isEmpty()) << areas[i].first;
            EXPECT_TRUE (panel.contains (areas[i].second)) << areas[i].first << " leaves the panel";
            // Each pair is checked once; rectangles that only share an edge do not count as
            // intersecting, as the sensitivity buttons show (310 + 56 = 366).
            for (size_t j = i + 1; j < areas.size(); ++j)
                EXPECT_FALSE (areas[i].second.intersects (areas[j].second))
                    << areas[i].first << " overlaps " << areas[j].first << " (aspects " << brand << ", " << word << ")";
        }
    }
}

TEST (MainPanelLayout, LogoAreasAndTitleFollowTheLogoAspects)
{
    struct Case
    {
        float brandAspect, wordAspect;
        float logoWidth;
        int titleX;
        float textLogoWidth;
        const char* what;
    };
    // The expected values follow the aspects: logo width is 40 times the brand aspect (74/80 x 40
    // = 37), the title starts 12 past the logo's right edge (16 + 37 + 12 = 65), and the text logo
    // is 16 times the word aspect (77/32 x 16 = 38.5).
    const Case cases[] = {
        { 74.0f / 80.0f, 77.0f / 32.0f, 37.0f, 65, 38.5f, "the program's logos at 74 x 80 and 77 x 32" },
        { 1.0f, 1.0f, 40.0f, 68, 16.0f, "no logos: square areas" },
        { 1.5f, 4.0f, 60.0f, 88, 64.0f, "wider artwork moves the title right" },
    };
    for (const auto& c : cases)
    {
        const auto l = MainPanelLayout::compute (c.brandAspect, c.wordAspect);
        EXPECT_EQ (l.logoArea, juce::Rectangle<float> (16.0f, 10.0f, c.logoWidth, 40.0f)) << c.what;
        EXPECT_EQ (l.titleArea, juce::Rectangle<int> (c.titleX, 12, 232, 22)) << c.what;
        EXPECT_EQ (l.subtitleArea, juce::Rectangle<int> (c.titleX, 35, 240, 14)) << c.what;
        EXPECT_EQ (l.textLogoArea, juce::Rectangle<float> (76.0f, 361.0f, c.textLogoWidth, 16.0f)) << c.what;
    }
}

TEST (MainPanelLayout, SensitivityButtonsStandSideBySideUnderTheirCaption)
{
    const auto l = MainPanelLayout::compute (1.0f, 1.0f);
    // The three buttons are 56 wide and touch, ending at 478, the right edge the caption and the
    // gain-reduction bar share.
    EXPECT_EQ (l.sensitivityButtons[0], juce::Rectangle<int> (310, 262, 56, 28));
    EXPECT_EQ (l.sensitivityButtons[1], juce::Rectangle<int> (366, 262, 56, 28));
    EXPECT_EQ (l.sensitivityButtons[2], juce::Rectangle<int> (422, 262, 56, 28));
    EXPECT_EQ (l.sensitivityButtons[2].getRight(), l.sensitivityCaptionArea.getRight());
    EXPECT_EQ (l.grBarArea.getRight(), l.sensitivityCaptionArea.getRight());
}

TEST (MainPanelLayout, ImageAspectOfMissingOrFlatImagesIsOne)
{
    // A null image gives 1, the square used when a logo is missing; otherwise the aspect is width
    // over height.
    EXPECT_FLOAT_EQ (imageAspect ({}), 1.0f);
    EXPECT_FLOAT_EQ (imageAspect (juce::Image (juce::Image::ARGB, 74, 80, true)), 74.0f / 80.0f);
}
