#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** Where everything on the main panel goes, in the panel's fixed 720 x 420 logical
    pixels. Only the two logos' aspect ratios move anything (the logo areas and the
    title beside the brand mark). */
struct MainPanelLayout
{
    // Controls and child components.
    juce::Rectangle<int> zoomBox, helpButton, inputMeter, miniAnalyser, outputMeter;
    juce::Rectangle<int> strengthKnob, noiseKnob;
    std::array<juce::Rectangle<int>, 3> sensitivityButtons;
    juce::Rectangle<int> ringOutToggle, lockFixedToggle;
    juce::Rectangle<int> clearButton, bypassButton, muteButton, frequenciesButton;

    // Painted areas.
    juce::Rectangle<float> logoArea, textLogoArea;
    juce::Rectangle<int> titleArea, subtitleArea, countsArea, feedbackCaptionArea, feedbackLedArea;
    juce::Rectangle<int> strengthCaptionArea, noiseCaptionArea, sensitivityCaptionArea;
    juce::Rectangle<int> grCaptionArea, grBarArea, legendArea;

    // The static separators of the cached artwork.
    inline static const juce::Rectangle<int> headerSeparator { 16, 60, 688, 1 };
    inline static const juce::Rectangle<int> bottomSeparator { 76, 342, 568, 1 };

    /** The layout for logos of these width-to-height ratios (1 for a missing logo).
        Any thread; pure. */
    static MainPanelLayout compute (float brandMarkAspect, float wordMarkAspect);
};

/** Width over height of an image, 1 when it is null or has no height. */
float imageAspect (const juce::Image& image) noexcept;
