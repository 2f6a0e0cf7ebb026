#pragma once

#include "engine/BiquadCoefficients.h"
#include "engine/EngineRecords.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

/** The live input spectrum with the notch filters drawn on it, as the main panel's
    compact mini analyser or the frequencies window's full analyser. It owns no timer
    and never reads the engine: its owner hands it copies through update(). All of it
    runs on the message thread. */
class SpectrumView : public juce::Component,
                     public juce::SettableTooltipClient
{
public:
    SpectrumView();
    ~SpectrumView() override;

    /** Takes the engine state and, when spectrumDb is not null, one new dB spectrum whose
        bin k lies at k x binHz. Null means "no new spectrum since the last call". Message thread. */
    void update (const std::vector<float>* spectrumDb, double binHz, const EngineSnapshot& snapshot);

    /** Stores the bypass-or-mute state; repaints only when it changes. Message thread. */
    void setPaused (bool shouldBePaused);

    /** Combined response of the active notch filters at one frequency, in dB. Message thread. */
    double totalResponseDb (double frequencyHz) const;

    /** The rectangle, in component coordinates, in which the curves are drawn. */
    juce::Rectangle<float> getPlotArea() const;

    /** Logarithmic frequency axis from 20 Hz at the plot's left edge to the top frequency at its right. */
    double xToFrequency (float x) const;
    float frequencyToX (double frequencyHz) const;

    /** Input level axis: 0 dBFS at the plot's top edge, -100 dBFS at its bottom, clamped. */
    float spectrumDbToY (float db) const;

    /** Filter axis: +3 dB at the plot's top edge, -36 dB at its bottom, clamped. */
    float filterDbToY (double db) const;

    double getSampleRate() const noexcept { return sampleRate; }
    bool isPaused() const noexcept { return paused; }
    float getHoverX() const noexcept { return hoverX; }
    const NotchSlotArray& getSlots() const noexcept { return slots; }

    /** Whether the static artwork (the full view's grid, the compact view's frame and
        scale) is cached, at which pixel scale, and which pixels hold it. Message thread. */
    bool hasCachedGrid() const noexcept { return gridImage.isValid(); }
    const void* getCachedGridPixels() const noexcept { return gridImage.getPixelData().get(); }
    float getCachedGridScale() const noexcept { return gridImageScale; }

    /** The hover readout for the current mouse position ("1000 Hz  B5   Filtros -12.0 dB ..."). */
    juce::String getHoverReadoutText() const;

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Called on a click in compact mode; set by the main panel. */
    std::function<void()> onClick;

    /** Smoothed and peak-hold input level in dBFS, one value per pixel column of the plot
        area; empty until a spectrum arrives after construction or a resize. The
        frequencies panel copies liveDb into peakDb to restart the peak hold. */
    std::vector<float> liveDb;
    std::vector<float> peakDb;

    /** Draw the peak-hold line (full mode); the owner repaints after changing it. */
    bool showPeak = true;

    /** Mini-analyser mode; set once by the owner before the view is first shown. */
    bool compact = false;

private:
    void paintFull (juce::Graphics& g);
    void paintCompact (juce::Graphics& g, const std::vector<double>& responseDb);
    void drawCachedGrid (juce::Graphics&);
    void renderGrid (float scale);
    void renderCompactFrame (juce::Graphics&);
    void paintFrequencyLabels (juce::Graphics& g);
    void paintLegend (juce::Graphics& g, juce::Rectangle<float> plot);
    void paintPausedBox (juce::Graphics& g, juce::Rectangle<float> plot);
    void paintHoverReadout (juce::Graphics& g, juce::Rectangle<float> plot);
    void refreshResponseCache();
    void refreshColumnSources (juce::Rectangle<float> plot, size_t numColumns, double binHz, size_t numBins);
    void repaintHoverArea (float x);
    bool isDrawableFilterFrequency (double frequencyHz) const noexcept;

    NotchSlotArray slots {};
    std::array<BiquadCoefficients, numNotchSlots> coefficients {};
    double sampleRate = 48000.0;
    bool paused = false;
    float hoverX = -1.0f;
    juce::Image gridImage;
    float gridImageScale = 0.0f;

    // Paint caches: the combined response depends only on the slots, the sample rate and
    // the plot area, so it is evaluated when one of those changes, not on every frame.
    std::vector<double> responseColumnsDb;
    std::array<double, numNotchSlots> markerResponseDb {};
    juce::Rectangle<float> responsePlotArea;
    bool responseCacheValid = false;

    // Which bins each pixel column of the plot shows: the highest of a range of bins, or
    // between two bins, an interpolation. Depends only on the plot, the axis and the bins.
    struct ColumnSource
    {
        bool interpolated = false;
        size_t firstBin = 1, lastBin = 1;
        double fraction = 0.0;
    };
    std::vector<ColumnSource> columnSources;
    juce::Rectangle<float> columnSourcesPlot;
    double columnSourcesBinHz = 0.0, columnSourcesSampleRate = 0.0;
    size_t columnSourcesNumBins = 0;

    // Top of the input-side curves as last handed to the framework to draw; the
    // whole plot (minus infinity) until a spectrum has been drawn at this size.
    float curvesTopY = -std::numeric_limits<float>::infinity();

    std::array<juce::String, numNotchSlots> labelTexts;
    std::array<long long, numNotchSlots> labelTextHz {};

    struct FrequencyLabel
    {
        float x = 0.0f;
        int slotIndex = 0;
    };
    std::array<FrequencyLabel, numNotchSlots> frequencyLabels {};

    juce::Path inputAreaPath, inputLinePath, peakLinePath, outputLinePath;
    juce::Path responseAreaPath, responseLinePath, markerLinePath, markerDashPath, markerPath;
    juce::Path compactFramePath;

    juce::Font gridFont, labelFont, legendFont, pausedFont, hoverFont, compactLabelFont, compactPausedFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumView)
};

/** A sample rate the axes can use: one that is 0, negative or not finite counts as 48 kHz. */
double usableSpectrumSampleRate (double sampleRate) noexcept;

/** Right end of the frequency axis: half the sample rate, at most 20 kHz. */
double spectrumTopFrequencyHz (double sampleRate) noexcept;

/** Scale label of a grid line: "50", "500", "1k", "20k". */
juce::String formatScaleFrequency (double frequencyHz);

/** The three label lanes above the full view's plot. A label 34 pixels wide centred at x
    takes the first lane whose last label ends more than 2 pixels before it. */
struct FrequencyLabelLanes
{
    static constexpr int numLanes = 3;
    static constexpr float halfWidth = 17.0f;
    static constexpr float minGap = 2.0f;

    std::array<float, numLanes> laneEnds { -1.0e9f, -1.0e9f, -1.0e9f };

    /** The lane (0 to 2) the label goes to, or -1 when every lane is taken there.
        Labels must be placed in order of x. */
    int place (float centreX) noexcept;
};

/** The hover readout: frequency, note, combined filter response and, when the column
    under the mouse has one, the input level. */
juce::String formatHoverReadout (double frequencyHz, double filterDb, std::optional<float> inputDb);

/** The readout box, 330 x 18, 8 pixels right of the mouse, or flipped to its left when
    it would pass the plot's right edge. */
juce::Rectangle<float> hoverReadoutBounds (float hoverX, juce::Rectangle<float> plot);
