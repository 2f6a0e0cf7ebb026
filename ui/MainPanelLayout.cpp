/*
 * Fills every rectangle of the main panel at fixed positions. Only the brand mark's width, the
 * title and subtitle placed after it, and the word mark's width follow the logos' aspect ratios.
 * imageAspect supplies those ratios and falls back to 1.
 */
#include "MainPanelLayout.h"

MainPanelLayout MainPanelLayout::compute (float brandMarkAspect, float wordMarkAspect)
{
    MainPanelLayout l;

    // Header: brand mark, title and subtitle beside it, counts, zoom, light, help.
    l.logoArea = { 16.0f, 10.0f, 40.0f * brandMarkAspect, 40.0f };
    // The title starts 12 px right of the brand mark's rounded right edge: an aspect of 2.5 gives
    // 16 + 100 = 116, so titleX = 128.
    const int titleX = juce::roundToInt (16.0f + 40.0f * brandMarkAspect) + 12;
    l.titleArea = { titleX, 12, 232, 22 };
    l.subtitleArea = { titleX, 35, 240, 14 };
    l.countsArea = { 316, 10, 168, 42 };
    l.zoomBox = { 500, 19, 74, 22 };
    l.feedbackCaptionArea = { 586, 20, 62, 20 };
    l.feedbackLedArea = { 654, 23, 14, 14 };
    l.helpButton = { 682, 17, 26, 26 };

    // Meters either side of the mini analyser.
    l.inputMeter = { 8, 72, 58, 312 };
    l.miniAnalyser = { 76, 72, 568, 150 };
    l.outputMeter = { 654, 72, 58, 312 };

    // Knobs, sensitivity, gain reduction and switches.
    l.strengthKnob = { 92, 238, 74, 74 };
    l.strengthCaptionArea = { 84, 314, 90, 16 };
    l.noiseKnob = { 200, 238, 74, 74 };
    l.noiseCaptionArea = { 192, 314, 90, 16 };
    l.sensitivityCaptionArea = { 310, 242, 168, 16 };
    // The three buttons are 56 px wide and sit edge to edge from x 310 to 478. That is the same
    // span as the caption above and as the gain-reduction caption plus track below.
    for (size_t i = 0; i < l.sensitivityButtons.size(); ++i)
        l.sensitivityButtons[i] = { 310 + 56 * static_cast<int> (i), 262, 56, 28 };
    l.grCaptionArea = { 310, 306, 24, 14 };
    l.grBarArea = { 336, 311, 142, 4 };
    l.ringOutToggle = { 508, 250, 136, 26 };
    l.lockFixedToggle = { 508, 288, 136, 26 };

    // Footer: word mark, legend and the action buttons.
    l.textLogoArea = { 76.0f, 361.0f, 16.0f * wordMarkAspect, 16.0f };
    l.legendArea = { 130, 358, 198, 22 };
    l.clearButton = { 340, 356, 64, 26 };
    l.bypassButton = { 410, 356, 66, 26 };
    l.muteButton = { 482, 356, 58, 26 };
    l.frequenciesButton = { 546, 356, 98, 26 };
    return l;
}

float imageAspect (const juce::Image& image) noexcept
{
    return image.isValid() && image.getHeight() > 0
               ? static_cast<float> (image.getWidth()) / static_cast<float> (image.getHeight())
               : 1.0f;
}
