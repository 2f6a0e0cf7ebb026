#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>

/** Ballistics state of one meter bar. */
struct MeterChannelState
{
    float levelDb = -60.0f;       // displayed level
    float peakDb = -60.0f;        // peak line
    int32_t peakHoldTicks = 0;    // updates left before the peak line falls
    int32_t clipTicks = 0;        // updates left in the clip (red) state
    int32_t feedbackTicks = 0;    // updates left in the feedback (amber) state
};

/** What was last painted for one bar, rounded to whole pixels, to detect visible changes. */
struct MeterDrawState
{
    int32_t barY = -1;
    int32_t peakY = -1;
    int32_t colourState = -1; // 0 normal, 1 feedback, 2 clip
};

/** A two-bar peak meter on a 0 to -60 dB scale with its own ballistics: instant rise,
    20 dB/s fall, a held peak line and held clip and feedback colours. It has no timer:
    the owner's timer feeds it through setLevels. Message thread only. */
class StereoMeter : public juce::Component
{
public:
    static constexpr float floorDb = -60.0f;
    static constexpr float releaseStepDb = 0.79999995f; // 0.8 dB per 40 ms update, in single precision
    static constexpr int32_t peakHoldUpdates = 25;      // 1 s
    static constexpr int32_t clipHoldUpdates = 50;      // 2 s
    static constexpr int32_t feedbackHoldUpdates = 38;  // 1.52 s
    static constexpr float clipThresholdDb = -1.0f;

    enum ColourState : int32_t
    {
        normalColour = 0,
        feedbackColour = 1,
        clipColour = 2
    };

    StereoMeter (const juce::String& name, bool barsOnLeft);
    ~StereoMeter() override;

    /** One ballistics update from the owner's timer; a mono signal (stereo false) drives
        both bars from channel 0. Repaints only when a bar or peak line moves by a whole pixel
        (the rows it moved through) or a colour changes (that whole bar). Message thread. */
    void setLevels (const float levelsDb[2], bool stereo, const bool feedbackFlags[2]);

    /** One bar's update from its clamped-or-not input level; pure, message thread. */
    static void advanceChannel (MeterChannelState& state, float inputDb, bool feedback) noexcept;

    /** Clip wins over feedback, feedback over normal. */
    static ColourState colourStateOf (const MeterChannelState& state) noexcept;

    /** The track of bar 0 (left) or 1 (right), in the meter's own pixels. Message thread. */
    juce::Rectangle<float> getBarArea (int channel) const noexcept;

    /** The y of a level on the bars: 0 dB at the track's top, -60 dB at its bottom. */
    float levelToY (float levelDb) const noexcept;

    const MeterChannelState& getChannelState (int channel) const noexcept { return channels[static_cast<size_t> (channel)]; }

    /** The cached scale, tracks and labels (invalid until the first paint); for tests. */
    const juce::Image& getBackgroundImage() const noexcept { return backgroundImage; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    float barHeight() const noexcept;
    float baseX() const noexcept;
    void renderBackground (float scale);
    static juce::Rectangle<int> rowsBetween (juce::Rectangle<int> column, int y1, int y2, int margin) noexcept;

    const juce::String meterName;
    const bool barsOnLeft;
    std::array<MeterChannelState, 2> channels {};
    std::array<MeterDrawState, 2> drawn {};
    juce::Image backgroundImage;
    float backgroundScale = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StereoMeter)
};
