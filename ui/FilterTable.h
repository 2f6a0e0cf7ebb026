#pragma once

#include "engine/EngineRecords.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <map>
#include <vector>

/** One row of the active-filter table: a copy of an active slot and when it appeared. */
struct FilterRow
{
    NotchSlot slot;
    int32_t slotIndex = 0;
    double activeSinceMs = 0.0;  // wall clock; 0 when the panel never saw it appear
};

/**
    The table of the notches active now, one row per active slot, by frequency. It shows
    only what the frequencies panel hands it and never reaches the engine.
    Message thread only.
*/
class FilterTable : public juce::Component,
                    public juce::ListBoxModel
{
public:
    FilterTable();
    ~FilterTable() override;

    /** Rebuilds the rows from the active slots, with their appearance times. A slot whose
        notch the sample rate cannot carry gets no row: it cuts nothing at this rate. */
    void update (const NotchSlotArray& slots, double sampleRate, const std::map<int, double>& activeSince);

    const std::vector<FilterRow>& getRows() const noexcept { return rows; }

    /** The seven columns (marker, frequency, note, depth, repetitions, type, age), taken
        from the left of the area; the header and the rows share it so they line up. */
    static std::array<juce::Rectangle<float>, 7> computeColumns (juce::Rectangle<float>& area);

    /** The depth cell: one decimal and " dB". */
    static juce::String depthText (double gainDb);

    /** The repetitions cell: "-" for a fixed notch, whose repetitions no longer matter. */
    static juce::String repetitionsText (const NotchSlot& slot);

    /** "Fijo", "Semifijo" (3 or more repetitions) or "Dinámico". */
    static juce::String typeText (const NotchSlot& slot);

    /** Amber for a fixed notch, blue for any other (a semi-fixed notch is still dynamic). */
    static juce::Colour markerColour (const NotchSlot& slot);

    void paint (juce::Graphics& g) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected) override;

    static constexpr int headerHeight = 26;
    static constexpr int rowHeight = 22;

private:
    std::vector<FilterRow> rows;  // ascending by frequency after every update
    juce::ListBox listBox { "filtros", this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterTable)
};
