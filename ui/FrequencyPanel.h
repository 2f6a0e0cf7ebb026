#pragma once

#include "FilterTable.h"
#include "SpectrumView.h"
#include "TopFreqList.h"

#include "engine/EngineRecords.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <map>
#include <optional>
#include <vector>

class ZeqDefeedbackProcessor;

/** What a history row shows for one event; an unknown type has no label and no detail. */
struct HistoryRowTexts
{
    juce::String label;
    juce::Colour labelColour;
    juce::String detail;
};

/** The figures the status line is made of. */
struct StatusFigures
{
    int32_t fixedCount = 0;
    int32_t dynamicCount = 0;
    int64_t sessionCutCount = 0;
    double deepestDb = 0.0;  // the lowest gain of a notch that cuts at this rate, never above 0

    bool operator== (const StatusFigures&) const = default;
};

/** Where the frequencies panel's parts go for a given panel size. */
struct FrequencyPanelLayout
{
    juce::Rectangle<int> status, peakButton, freezeButton, clearHistoryButton, spectrum;
    juce::Rectangle<int> filterCaption, filterTable, topListCaption, topList, historyCaption, history;
};

/**
    The frequencies window's content: the full analyser, a status line, the active
    filters, the most-cut list and the event history. It polls the engine's getters on
    its own 33 ms timer, paints only from its own copies and never changes the engine.
    Message thread only.
*/
class FrequencyPanel : public juce::Component,
                       public juce::Timer,
                       public juce::ListBoxModel
{
public:
    explicit FrequencyPanel (ZeqDefeedbackProcessor& processor);
    ~FrequencyPanel() override;

    /** One poll of the engine: snapshot, new events, spectrum, paused flag, table, status. */
    void timerCallback() override;

    /** Takes events given oldest first, as the engine's log returns them. */
    void addEvents (const std::vector<NotchEvent>& events);

    /** The status line for a snapshot. */
    static juce::String makeStatusText (const EngineSnapshot& snapshot);
    static StatusFigures countStatusFigures (const EngineSnapshot& snapshot);
    static juce::String formatStatusText (const StatusFigures& figures);

    /** The label, its colour and the detail text of an event's history row. */
    static HistoryRowTexts describeEvent (const NotchEvent& event);

    /** The layout for a panel of the given size. */
    static FrequencyPanelLayout computeLayout (int width, int height);

    int getNumRows() override;
    void paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr size_t maxHistoryEvents = 512;
    static constexpr int timerIntervalMs = 33;
    static constexpr int ticksPerTableUpdate = 6;

private:
    friend struct FrequencyPanelProbe;  // tests look inside

    static const std::atomic<float>* findParameter (ZeqDefeedbackProcessor& processor, const char* parameterId);
    static bool isParameterOn (const std::atomic<float>* value);
    void updateStatusLine();
    void clearHistory();

    ZeqDefeedbackProcessor& processor;
    SpectrumView spectrumView;
    FilterTable filterTable;
    TopFreqList topFreqList;
    juce::ListBox historyList { "historial", this };
    juce::ToggleButton peakButton { "Pico" };
    juce::ToggleButton freezeButton { "Congelar" };
    juce::TextButton clearHistoryButton { "Limpiar historial" };
    juce::Rectangle<int> statusArea;
    juce::Rectangle<int> filterCaptionArea;
    juce::Rectangle<int> topListCaptionArea;
    juce::Rectangle<int> historyCaptionArea;
    EngineSnapshot snapshot;
    std::vector<float> spectrumDb;
    int32_t lastSpectrumSerial = 0;
    uint64_t lastEventSerial = 0;
    int32_t tickCount = 0;
    std::vector<NotchEvent> history;        // newest first
    std::map<int, double> activeSince;      // slot index to the wall-clock ms its notch appeared
    juce::String statusText;

    // Looked up once: the ids never change, and a lookup by name builds strings.
    const std::atomic<float>* bypassValue = nullptr;
    const std::atomic<float>* muteValue = nullptr;
    std::optional<StatusFigures> statusFigures;  // what statusText was last made from

    // The main panel's tooltip window serves only its own window; this one serves the
    // buttons here, with the same delay.
    juce::TooltipWindow tooltipWindow { this, 700 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrequencyPanel)
};
