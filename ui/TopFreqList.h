#pragma once

#include "engine/EngineRecords.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** One group of cuts within 1/24 octave of each other. */
struct TopFreqEntry
{
    double frequencyHz = 0.0;  // running mean of the group's cuts
    int32_t count = 0;
    double lastTimeMs = 0.0;   // wall clock of the newest cut
    bool everFixed = false;    // any cut logged as fixed
};

/** Where the cells of one most-cut row go, left to right. */
struct TopFreqCells
{
    juce::Rectangle<float> rank, marker, frequency, note, bar, count, time;
};

/**
    The ranking of the most-cut frequencies of the frequencies window's history. It works
    only on the history the panel hands it and never reaches the engine.
    Message thread only.
*/
class TopFreqList : public juce::Component,
                    public juce::ListBoxModel
{
public:
    TopFreqList();
    ~TopFreqList() override;

    /** Regroups and ranks the cuts of a history given newest first. */
    void rebuild (const std::vector<NotchEvent>& history);

    const std::vector<TopFreqEntry>& getEntries() const noexcept { return entries; }

    /** The grouping and ranking itself: created and recycled events are the cuts; each
        joins the first group (in order of creation) within 1/24 octave of its mean. */
    static std::vector<TopFreqEntry> rankCuts (const std::vector<NotchEvent>& history);

    /** "1 vez", "2 veces". */
    static juce::String countText (int32_t count);

    /** The cells of a row of the given size; a narrow row cuts each cell to what is left. */
    static TopFreqCells computeCells (float width, float height);

    void paint (juce::Graphics& g) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected) override;

    static constexpr int rowHeight = 22;

private:
    std::vector<TopFreqEntry> entries;  // in ranking order after every rebuild
    juce::ListBox listBox { "recortadas", this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopFreqList)
};
