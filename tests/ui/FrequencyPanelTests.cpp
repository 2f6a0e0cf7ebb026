/*
 * Tests the frequency panel in layers. The static helpers for status text, event description and
 * layout are checked on their own. Event intake, the history cap, clearing and repaint areas are
 * checked on a QuietPanel whose timer is stopped, so each test calls addEvents, showSnapshot or
 * timerCallback itself. The end-to-end cases drive a processor through TonePlayer and poll the
 * panel until its own timer has pulled in events and snapshots. FrequencyPanelProbe reads the
 * panel's internal members directly, and the render cases compare pixels against Palette colours.
 */
#include "UiTestSupport.h"
#include "WindowTestHelpers.h"

#include "engine/ZeqDefeedbackProcessor.h"
#include "ui/FrequencyPanel.h"
#include "ui/Palette.h"
#include "ui/TextFormat.h"
#include "ui/ZeqLookAndFeel.h"

#include "SpectrumViewTestSupport.h"
#include "TonePlayer.h"

#include <gtest/gtest.h>

#include <chrono>

// Static accessors that return references to the panel's own members, so checks read the real
// state instead of inferring it from pixels.
struct FrequencyPanelProbe
{
    static const std::vector<NotchEvent>& history (FrequencyPanel& p) { return p.history; }
    static const std::map<int, double>& activeSince (FrequencyPanel& p) { return p.activeSince; }
    static uint64_t lastEventSerial (FrequencyPanel& p) { return p.lastEventSerial; }
    static const juce::String& statusText (FrequencyPanel& p) { return p.statusText; }
    static juce::Rectangle<int> statusArea (FrequencyPanel& p) { return p.statusArea; }
    static std::vector<juce::Rectangle<int>> captionAreas (FrequencyPanel& p)
    {
        // Filter, most-cut list and history, in that order; the render test checks each of these
        // for text.
        return { p.filterCaptionArea, p.topListCaptionArea, p.historyCaptionArea };
    }
    static SpectrumView& view (FrequencyPanel& p) { return p.spectrumView; }
    static FilterTable& table (FrequencyPanel& p) { return p.filterTable; }
    static TopFreqList& topList (FrequencyPanel& p) { return p.topFreqList; }
    static juce::ListBox& historyList (FrequencyPanel& p) { return p.historyList; }
    static juce::ToggleButton& peakButton (FrequencyPanel& p) { return p.peakButton; }
    static juce::ToggleButton& freezeButton (FrequencyPanel& p) { return p.freezeButton; }
    static juce::TextButton& clearHistoryButton (FrequencyPanel& p) { return p.clearHistoryButton; }

    /** Shows a hand-made engine state in the status line, as a tick would. */
    static void showSnapshot (FrequencyPanel& p, const EngineSnapshot& s)
    {
        // The snapshot is stored before the status line is rebuilt, because updateStatusLine reads
        // it. Nothing else a tick does, such as feeding the view or the table, happens here.
        p.snapshot = s;
        p.updateStatusLine();
    }
};

namespace
{
using Probe = FrequencyPanelProbe;

juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// Builds one notch event. The defaults give a dynamic notch at -12 dB, and previousHz matters only
// for recycled events, whose detail names the old and the new frequency.
NotchEvent event (uint64_t serial, int32_t type, int32_t slot, double frequencyHz, double timeMs, double gainDb = -12.0,
                  bool fixed = false, double previousHz = 0.0)
{
    NotchEvent e;
    e.serial = serial;
    e.type = type;
    e.slot = slot;
    e.frequencyHz = frequencyHz;
    e.timeMs = timeMs;
    e.gainDb = gainDb;
    e.fixed = fixed;
    e.previousFrequencyHz = previousHz;
    return e;
}

// Marks each listed slot active with frequency 500 + 100 × slot Hz (slot 7 gives 1200 Hz) and one
// repetition. Each slot must be a valid index into s.slots. All other slots keep their default
// values.
EngineSnapshot snapshotWith (std::initializer_list<std::tuple<int, double, bool>> notches, int64_t cuts)
{
    EngineSnapshot s;
    for (const auto& [slot, gainDb, fixed] : notches)
    {
        auto& n = s.slots[(size_t) slot];
        n.active = true;
        n.fixed = fixed;
        n.frequencyHz = 500.0 + 100.0 * slot;
        n.gainDb = gainDb;
        n.repetitions = 1;
    }
    s.sessionCutCount = cuts;
    return s;
}

/** A panel on a processor that is never prepared: the engine stays empty and quiet, and
    the panel's own timer is stopped so a test feeds it by hand. */
struct QuietPanel
{
    QuietPanel()
    {
        // The timer is stopped first, so no tick mixes engine state into what a test feeds by
        // hand. 1016 × 700 is the size the layout test checks, so the areas used in the other
        // tests are the known ones.
        panel.stopTimer();
        panel.setSize (1016, 700);
    }

    // Declared before the panel, so the processor is built first and destroyed last; the panel is
    // constructed with a reference to it.
    ZeqDefeedbackProcessor processor;
    FrequencyPanel panel { processor };
};

using windowtest::TonePlayer;

// True once any history entry is a creation, whatever its position in the history.
bool hasCreatedRow (FrequencyPanel& panel)
{
    const auto& h = Probe::history (panel);
    return std::any_of (h.begin(), h.end(), [] (const NotchEvent& e) { return e.type == created; });
}
} // namespace

// The status text counts only active slots. The deepest gain is shown only when some notch is
// active and cuts at the snapshot's rate.
TEST (FrequencyPanel, StatusLineCountsTheNotchesAndNamesTheDeepestOnlyWhenThereIsOne)
{
    struct Case
    {
        const char* what;
        EngineSnapshot snapshot;
        const char* expected;
    };
    // Slot 4 is switched off and slot 5 gets -30 dB but is never active, so neither counts. The
    // count is 0, there is no deepest value, and the 5 session cuts still show.
    auto inactiveDeep = snapshotWith ({ { 4, -18.0, false } }, 5);
    inactiveDeep.slots[4].active = false;
    inactiveDeep.slots[5].gainDb = -30.0;  // an inactive slot's values do not count
    // At 22.05 kHz a notch at 10 kHz holds its slot but cuts nothing.
    auto aboveTheBand = snapshotWith ({ { 0, -12.0, false }, { 7, -24.0, true } }, 2);
    // 0.45 × 22050 = 9922.5 Hz, so the fixed -24 dB notch at 10 kHz still counts as active and
    // fixed, but the deepest value falls back to the -12 dB notch in slot 0.
    aboveTheBand.sampleRate = 22050.0;
    aboveTheBand.slots[7].frequencyHz = 10000.0;

    // In the "one decimal" case the deeper of -6.04 and -8.96 wins and prints as -9.0.
    const Case cases[] = {
        { "before the first copy", EngineSnapshot {},
          "Activos 0/24  ·  0 fijos  ·  0 dinámicos  ·  Recortes en la sesión: 0" },
        { "one fixed, two dynamic", snapshotWith ({ { 0, -12.0, false }, { 7, -24.0, true }, { 23, -18.0, false } }, 7),
          "Activos 3/24  ·  1 fijos  ·  2 dinámicos  ·  Recortes en la sesión: 7  ·  Más profundo: -24.0 dB" },
        { "no notch, cuts before", inactiveDeep,
          "Activos 0/24  ·  0 fijos  ·  0 dinámicos  ·  Recortes en la sesión: 5" },
        { "one decimal", snapshotWith ({ { 3, -6.04, false }, { 4, -8.96, false } }, 123456),
          "Activos 2/24  ·  0 fijos  ·  2 dinámicos  ·  Recortes en la sesión: 123456  ·  Más profundo: -9.0 dB" },
        { "a notch at 0 dB", snapshotWith ({ { 3, 0.0, true } }, 1),
          "Activos 1/24  ·  1 fijos  ·  0 dinámicos  ·  Recortes en la sesión: 1  ·  Más profundo: 0.0 dB" },
        { "a notch the rate cannot carry", aboveTheBand,
          "Activos 2/24  ·  1 fijos  ·  1 dinámicos  ·  Recortes en la sesión: 2  ·  Más profundo: -12.0 dB" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (FrequencyPanel::makeStatusText (c.snapshot), utf8 (c.expected)) << c.what;

    // Twenty-four notches.
    EngineSnapshot full;
    // Every slot is active and none is fixed, so all 24 count as dynamic. Only the prefix is
    // checked.
    for (auto& slot : full.slots)
    {
        slot.active = true;
        slot.gainDb = -30.0;
    }
    EXPECT_TRUE (FrequencyPanel::makeStatusText (full).startsWith (utf8 ("Activos 24/24  ·  0 fijos  ·  24 dinámicos")));
}

TEST (FrequencyPanel, HistoryRowsNameEachKindOfEvent)
{
    // Half-alpha text colour, the label colour expected for released and cleared events.
    const auto faded = Palette::text.withAlpha ((juce::uint8) 0x80);
    struct Case
    {
        NotchEvent event;
        const char* label;
        juce::Colour colour;
        const char* detail;
    };
    // Frequencies are shown in whole hertz, so 999.6 becomes 1000 Hz and 2500.4 becomes 2500 Hz.
    // Types 6 and -1 are no known kind and give an empty label and detail in the plain text
    // colour.
    const Case cases[] = {
        { event (1, created, 0, 440.0, 0.0, -12.0, false), "NUEVO", Palette::dynamic, "440 Hz  A4  -12.0 dB  D" },
        { event (2, created, 0, 440.0, 0.0, -12.0, true), "NUEVO", Palette::fixed, "440 Hz  A4  -12.0 dB  F" },
        { event (3, deepened, 0, 440.0, 0.0, -18.0), "PROFUNDIZA", Palette::deepened, "440 Hz  A4  → -18.0 dB" },
        { event (4, recycled, 0, 2500.4, 0.0, -12.0, false, 999.6), "RECICLADO", Palette::recycled,
          "1000 Hz → 2500 Hz  D#7  -12.0 dB" },
        { event (5, released, 0, 440.0, 0.0, -0.05), "LIBERADO", faded, "440 Hz  A4" },
        { event (6, madeFixed, 0, 440.0, 0.0, -24.0, true), "FIJADO", Palette::fixed, "440 Hz  A4  ahora fijo" },
        { event (7, cleared, 0, 440.0, 0.0, -24.0, true), "BORRADO", faded, "440 Hz  A4" },
        { event (8, 6, 0, 440.0, 0.0), "", Palette::text, "" },
        { event (9, -1, 0, 440.0, 0.0), "", Palette::text, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.event.serial);
        const auto texts = FrequencyPanel::describeEvent (c.event);
        EXPECT_EQ (texts.label, c.label);
        EXPECT_EQ (texts.labelColour, c.colour);
        EXPECT_EQ (texts.detail, utf8 (c.detail));
    }
}

TEST (FrequencyPanel, LayoutFromThePanelSize)
{
    using R = juce::Rectangle<int>;
    // Worked layout at 1016 × 700. With 12 px margins the width is 992. The status takes 642 px,
    // followed by an 80 px and a 110 px button, and a 10 px gap before the clear button, which
    // sits 1 px inset vertically. The columns are 476 and 504 px wide with a 12 px gap. On the
    // right, 348 px less a 22 px caption and 8 px leaves 318 px, split 139 / 179 between the
    // most-cut list and the history.
    const auto l = FrequencyPanel::computeLayout (1016, 700);
    EXPECT_EQ (l.status, R (12, 12, 642, 28));
    EXPECT_EQ (l.peakButton, R (654, 12, 80, 28));
    EXPECT_EQ (l.freezeButton, R (734, 12, 110, 28));
    EXPECT_EQ (l.clearHistoryButton, R (854, 13, 150, 26));
    EXPECT_EQ (l.spectrum, R (12, 48, 992, 260));
    EXPECT_EQ (l.filterCaption, R (12, 318, 476, 22));
    EXPECT_EQ (l.filterTable, R (12, 340, 476, 348));
    EXPECT_EQ (l.topListCaption, R (500, 318, 504, 22));
    EXPECT_EQ (l.topList, R (500, 340, 504, 139));
    EXPECT_EQ (l.historyCaption, R (500, 487, 504, 22));
    EXPECT_EQ (l.history, R (500, 509, 504, 179));

    // Low: the most-cut list keeps 88 px while it can, the history gets what is left.
    const auto low = FrequencyPanel::computeLayout (1016, 480);
    // At height 480 the bottom edge is 468. The list keeps 88 px, the history caption starts at
    // 340 + 88 + 8 = 436, and the history gets 468 − 458 = 10 px.
    EXPECT_EQ (low.topList, R (500, 340, 504, 88));
    EXPECT_EQ (low.historyCaption, R (500, 436, 504, 22));
    EXPECT_EQ (low.history, R (500, 458, 504, 10));

    // Lower still: nothing below the list, and nothing of negative size.
    const auto tiny = FrequencyPanel::computeLayout (1016, 420);
    // At 420 the bottom edge is 408, so the list is cut to 408 − 340 = 68 px and the history has
    // no height.
    EXPECT_EQ (tiny.topList, R (500, 340, 504, 68));
    EXPECT_EQ (tiny.history.getHeight(), 0);
    const auto none = FrequencyPanel::computeLayout (10, 10);
    for (const auto& r : { none.status, none.clearHistoryButton, none.spectrum, none.filterTable, none.topList, none.history })
    {
        EXPECT_GE (r.getWidth(), 0);
        EXPECT_GE (r.getHeight(), 0);
    }
}

TEST (FrequencyPanel, EventIntakeKeepsTheNewestFirstAndTracksWhenEachNotchAppeared)
{
    QuietPanel q;
    auto& panel = q.panel;

    // The notch time of a slot comes from its creation. Deepening and fixing the notch in slot 3
    // leave its time at 1000. The most-cut list counts the three creations.
    panel.addEvents ({
        event (1, created, 3, 1000.0, 1000.0),
        event (2, created, 5, 2000.0, 2000.0),
        event (3, deepened, 3, 1000.0, 3000.0, -18.0),
        event (4, madeFixed, 3, 1000.0, 4000.0, -18.0, true),
        event (5, created, 8, 3000.0, 5000.0),
    });
    // The history is kept newest first, so index 0 holds serial 5 and the last index holds serial
    // 1.
    EXPECT_EQ (Probe::activeSince (panel), (std::map<int, double> { { 3, 1000.0 }, { 5, 2000.0 }, { 8, 5000.0 } }));
    ASSERT_EQ (panel.getNumRows(), 5);
    EXPECT_EQ (Probe::history (panel)[0].serial, 5u);
    EXPECT_EQ (Probe::history (panel)[4].serial, 1u);
    EXPECT_EQ (Probe::lastEventSerial (panel), 5u);
    EXPECT_EQ (Probe::topList (panel).getNumRows(), 3);

    panel.addEvents ({
        event (6, released, 5, 2000.0, 6000.0),
        event (7, recycled, 8, 4000.0, 7000.0, -12.0, false, 3000.0),
        event (8, cleared, 3, 1000.0, 8000.0, -18.0, true),
        event (9, cleared, 11, 1000.0, 8000.0),  // a slot it never saw: nothing to remove
    });
    // A release removes slot 5 and a clear removes slot 3. The recycle moves slot 8's time from
    // 5000 to 7000, and the clear of unseen slot 11 leaves the map as it is.
    EXPECT_EQ (Probe::activeSince (panel), (std::map<int, double> { { 8, 7000.0 } }));
    EXPECT_EQ (Probe::history (panel)[0].serial, 9u);
    EXPECT_EQ (Probe::lastEventSerial (panel), 9u);

    // An empty batch changes nothing; an older serial never lowers the largest one.
    panel.addEvents ({});
    EXPECT_EQ (panel.getNumRows(), 9);
    // lastEventSerial keeps the largest serial seen, not the last one received, so the late serial
    // 4 leaves it at 9.
    panel.addEvents ({ event (4, deepened, 8, 4000.0, 9000.0) });
    EXPECT_EQ (Probe::lastEventSerial (panel), 9u);
}

TEST (FrequencyPanel, HistoryKeepsTheNewest512Events)
{
    QuietPanel q;
    std::vector<NotchEvent> batch;
    for (uint64_t s = 1; s <= 500; ++s)
        batch.push_back (event (s, deepened, 0, 1000.0, (double) s));
    // The history stays below its cap of 512 here, so all 500 events are kept.
    q.panel.addEvents (batch);
    EXPECT_EQ (q.panel.getNumRows(), 500);

    batch.clear();
    for (uint64_t s = 501; s <= 530; ++s)
        batch.push_back (event (s, deepened, 0, 1000.0, (double) s));
    q.panel.addEvents (batch);

    const auto& h = Probe::history (q.panel);
    // 500 + 30 = 530 events exceed the cap by 18, so serials 1 to 18 are dropped. Serial 530 is
    // first and 19 is last, and the list box model reports the same 512 rows.
    ASSERT_EQ (h.size(), 512u);
    EXPECT_EQ (h.front().serial, 530u);
    EXPECT_EQ (h.back().serial, 19u);
    EXPECT_EQ (Probe::historyList (q.panel).getListBoxModel()->getNumRows(), 512);
}

TEST (FrequencyPanel, ClearingTheHistoryEmptiesOnlyTheHistoryAndTheMostCutList)
{
    QuietPanel q;
    auto& panel = q.panel;
    panel.addEvents ({ event (1, created, 2, 800.0, 1000.0), event (2, created, 6, 1600.0, 2000.0) });
    const auto snapshot = snapshotWith ({ { 2, -12.0, false }, { 6, -12.0, false } }, 2);
    Probe::showSnapshot (panel, snapshot);
    // The timer is stopped, so the table is filled by hand the same way a tick would fill it, with
    // the panel's own notch times.
    Probe::table (panel).update (snapshot.slots, snapshot.sampleRate, Probe::activeSince (panel));
    const auto status = Probe::statusText (panel);
    ASSERT_EQ (Probe::topList (panel).getNumRows(), 2);

    // The click runs its handler through the message loop, which is pumped briefly before the
    // checks.
    Probe::clearHistoryButton (panel).triggerClick();
    uitest::runMessageLoop (30);

    EXPECT_EQ (panel.getNumRows(), 0);
    EXPECT_EQ (Probe::historyList (panel).getListBoxModel()->getNumRows(), 0);
    EXPECT_EQ (Probe::topList (panel).getNumRows(), 0);
    // Clearing leaves the notch times, the serial high-water mark and the status line as they
    // were. Only the history and the most-cut list are emptied.
    EXPECT_EQ (Probe::table (panel).getNumRows(), 2) << "the table keeps the active notches";
    EXPECT_EQ (Probe::table (panel).getRows()[0].activeSinceMs, 1000.0) << "with their ages";
    EXPECT_EQ (Probe::activeSince (panel).size(), 2u);
    EXPECT_EQ (Probe::lastEventSerial (panel), 2u);
    EXPECT_EQ (Probe::statusText (panel), status);

    // Only events that arrive afterwards appear.
    panel.addEvents ({ event (3, deepened, 2, 800.0, 3000.0, -18.0) });
    ASSERT_EQ (panel.getNumRows(), 1);
    EXPECT_EQ (Probe::history (panel)[0].serial, 3u);
    // The new event is a deepening, so it enters the history but not the most-cut list.
    EXPECT_EQ (Probe::topList (panel).getNumRows(), 0) << "a deepening is no cut";
}

TEST (FrequencyPanel, StatusLineRepaintsOnlyItsOwnAreaAndOnlyWhenItChanges)
{
    // Every repaint request of the panel or of a child reaches the panel's cached-image
    // hook, in the panel's coordinates, before it would go to a display.
    QuietPanel q;
    auto& panel = q.panel;
    panel.setVisible (true);
    auto* recorder = new uitest::RepaintRecorder();
    // Every later repaint request goes through the recorder. The first clear drops the one repaint
    // that attaching it causes.
    panel.setCachedComponentImage (recorder);  // the panel owns it
    recorder->clear(); // attaching repaints once
    const auto statusArea = Probe::statusArea (panel);
    ASSERT_EQ (statusArea, juce::Rectangle<int> (12, 12, 642, 28));

    // The same text again: no repaint at all.
    Probe::showSnapshot (panel, EngineSnapshot {});
    EXPECT_TRUE (recorder->region (panel.getLocalBounds()).isEmpty()) << recorder->describe();

    // A new text: the status area alone, once.
    const auto oneNotch = snapshotWith ({ { 4, -12.0, false } }, 1);
    Probe::showSnapshot (panel, oneNotch);
    EXPECT_EQ (Probe::statusText (panel),
               utf8 ("Activos 1/24  ·  0 fijos  ·  1 dinámicos  ·  Recortes en la sesión: 1  ·  Más profundo: -12.0 dB"));
    ASSERT_EQ (recorder->areas.size(), 1u) << recorder->describe();
    EXPECT_FALSE (recorder->everything);
    EXPECT_EQ (recorder->areas[0], statusArea);

    // A snapshot that differs but reads the same: no repaint.
    recorder->clear();
    // A new frequency and new input levels do not show in the status text. Gains of -12.01 and
    // -12.06 round to -12.0 and -12.1 at one decimal, so only the second causes a repaint.
    auto sameText = oneNotch;
    sameText.slots[4].frequencyHz = 1234.0;
    sameText.inputLevelDb = { -20.0f, -21.0f };
    Probe::showSnapshot (panel, sameText);
    sameText.slots[4].gainDb = -12.01;  // a new depth that reads the same
    Probe::showSnapshot (panel, sameText);
    EXPECT_TRUE (recorder->region (panel.getLocalBounds()).isEmpty()) << recorder->describe();
    sameText.slots[4].gainDb = -12.06;
    Probe::showSnapshot (panel, sameText);
    EXPECT_EQ (recorder->areas.size(), 1u) << recorder->describe();
    EXPECT_FALSE (recorder->everything);
    EXPECT_TRUE (Probe::statusText (panel).endsWith ("-12.1 dB"));

    // Timer ticks on a quiet engine repaint the view and the table, never the status.
    recorder->clear();
    // Returning to the empty snapshot repaints once, which the second clear discards. The ticks
    // after it then see the same status text every time.
    Probe::showSnapshot (panel, EngineSnapshot {});
    recorder->clear();
    for (int i = 0; i < 12; ++i)
        panel.timerCallback();
    const auto byTicks = recorder->region (panel.getLocalBounds());
    EXPECT_FALSE (byTicks.isEmpty());
    EXPECT_FALSE (byTicks.intersectsRectangle (statusArea)) << recorder->describe();
}

TEST (FrequencyPanel, PeakButtonShowsAndHidesThePeakLine)
{
    QuietPanel q;
    auto& button = Probe::peakButton (q.panel);
    auto& view = Probe::view (q.panel);
    // The peak line starts shown with the button on, and each click flips it once the message loop
    // has run.
    EXPECT_TRUE (button.getToggleState());
    EXPECT_TRUE (view.showPeak);

    button.triggerClick();
    uitest::runMessageLoop (30);
    EXPECT_FALSE (view.showPeak);

    button.triggerClick();
    uitest::runMessageLoop (30);
    EXPECT_TRUE (view.showPeak);
}

TEST (FrequencyPanel, BypassOrMuteShowsTheViewPaused)
{
    QuietPanel q;
    auto& view = Probe::view (q.panel);
    auto& parameters = q.processor.parameters;
    struct Case
    {
        float bypass, mute;
        bool paused;
    };
    // The view is paused whenever bypass or mute is non-zero. The last case returns to both off,
    // which shows that each tick also lifts the pause.
    const Case cases[] = { { 1.0f, 0.0f, true }, { 0.0f, 0.0f, false }, { 0.0f, 1.0f, true }, { 1.0f, 1.0f, true },
                           { 0.0f, 0.0f, false } };
    for (const auto& c : cases)
    {
        parameters.getRawParameterValue ("bypass")->store (c.bypass);
        parameters.getRawParameterValue ("mute")->store (c.mute);
        q.panel.timerCallback();
        EXPECT_EQ (view.isPaused(), c.paused) << "bypass " << c.bypass << ", mute " << c.mute;
    }

    // Also while frozen.
    Probe::freezeButton (q.panel).setToggleState (true, juce::sendNotificationSync);
    parameters.getRawParameterValue ("mute")->store (1.0f);
    q.panel.timerCallback();
    EXPECT_TRUE (view.isPaused());
}

TEST (FrequencyPanel, ToneThroughTheProcessorShowsANewNotch)
{
    TonePlayer player;
    // The panel owns a running timer here, so every change comes from ticks while the player
    // plays.
    FrequencyPanel panel (player.processor);
    panel.setSize (1016, 700);
    EXPECT_EQ (Probe::statusText (panel),
               utf8 ("Activos 0/24  ·  0 fijos  ·  0 dinámicos  ·  Recortes en la sesión: 0"));

    // The panel's own timer takes the snapshot and the events.
    ASSERT_TRUE (player.playUntil ([&panel] { return hasCreatedRow (panel); })) << "no notch within the time";
    ASSERT_TRUE (player.playUntil ([&panel] { return Probe::statusText (panel).startsWith ("Activos 1/24"); }, 2000))
        << Probe::statusText (panel);

    // Newest first, so back() is the earliest event. A copy is taken because later playing grows
    // the history and can invalidate references into it.
    const auto first = Probe::history (panel).back();  // a copy: the history grows
    EXPECT_EQ (first.type, created);
    // The created notch is expected within 15 Hz of 1000 Hz.
    EXPECT_NEAR (first.frequencyHz, 1000.0, 15.0);
    EXPECT_EQ (FrequencyPanel::describeEvent (first).label, "NUEVO");
    EXPECT_TRUE (Probe::statusText (panel).contains (utf8 ("Recortes en la sesión: 1")));
    EXPECT_TRUE (Probe::statusText (panel).contains (utf8 ("Más profundo: -")));
    EXPECT_EQ (Probe::activeSince (panel).count (first.slot), 1u);
    EXPECT_EQ (Probe::topList (panel).getNumRows(), 1);

    // Within six ticks the table lists the notch.
    ASSERT_TRUE (player.playUntil ([&panel] { return Probe::table (panel).getNumRows() == 1; }, 2000));
    // The table's notch time comes from the creation event the panel recorded.
    EXPECT_EQ (Probe::table (panel).getRows()[0].activeSinceMs, first.timeMs);
}

TEST (FrequencyPanel, FreezeHoldsTheGraphWhileTheListsGoOn)
{
    TonePlayer player;
    FrequencyPanel panel (player.processor);
    panel.setSize (1016, 700);
    auto& view = Probe::view (panel);
    auto& freeze = Probe::freezeButton (panel);

    // Frozen from the start: the view gets no spectrum, the history and status go on.
    freeze.setToggleState (true, juce::sendNotificationSync);
    ASSERT_TRUE (player.playUntil ([&panel] { return hasCreatedRow (panel); }));
    // While frozen, the view gets neither the spectrum nor the slot states; the status line and
    // the history still follow the engine.
    EXPECT_TRUE (view.liveDb.empty()) << "no spectrum reached the frozen view";
    EXPECT_FALSE (view.getSlots()[(size_t) Probe::history (panel).back().slot].active) << "nor the new notch";
    ASSERT_TRUE (player.playUntil ([&panel] { return Probe::statusText (panel).startsWith ("Activos 1/24"); }, 2000));

    // Running: the view follows the spectra.
    freeze.setToggleState (false, juce::sendNotificationSync);
    ASSERT_TRUE (player.playUntil ([&view] { return ! view.liveDb.empty(); }, 2000));

    // Frozen again: the curves stand still while the audio goes on.
    freeze.setToggleState (true, juce::sendNotificationSync);
    const auto held = view.liveDb;
    // The predicate never holds, so this plays audio for the whole timeout.
    player.playUntil ([] { return false; }, 300);
    EXPECT_EQ (view.liveDb, held);

    // Unfreezing restarts the peak hold from the live line at once.
    view.peakDb.assign (view.liveDb.size(), 7.0f);
    freeze.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (view.peakDb, view.liveDb);
}

TEST (FrequencyPanel, RendersStatusCaptionsListsAndHistoryRows)
{
    // A fixed UTC time zone keeps the rendered clock times of the history rows the same on any
    // machine.
    const windowtest::ScopedTimeZone zone ("UTC0");
    QuietPanel q;
    auto& panel = q.panel;
    ZeqLookAndFeel lookAndFeel;  // as in the window
    panel.setLookAndFeel (&lookAndFeel);
    // Rounded down to a whole second, then ten minutes (600000 ms) earlier, so every event time
    // falls on a whole or half second in the past.
    const double t0 = std::floor (wallClockNowMs() / 1000.0) * 1000.0 - 600000.0;  // ten minutes ago
    panel.addEvents ({
        event (1, created, 2, 440.0, t0, -12.0, false),
        event (2, created, 5, 1250.0, t0 + 1000.0, -12.0, true),
        event (3, deepened, 2, 440.0, t0 + 2000.0, -18.0),
        event (4, created, 9, 3150.0, t0 + 3000.0),
        event (5, recycled, 9, 2500.0, t0 + 4000.0, -12.0, false, 3150.0),
        event (6, madeFixed, 2, 440.0, t0 + 5000.0, -18.0, true),
        event (7, created, 11, 6300.0, t0 + 6000.0),
        event (8, released, 11, 6300.0, t0 + 9000.0, -0.05),
        event (9, cleared, 5, 1250.0, t0 + 9500.0, -12.0, true),
    });
    const auto snapshot = snapshotWith ({ { 2, -18.0, true }, { 9, -12.0, false } }, 4);
    Probe::showSnapshot (panel, snapshot);
    Probe::table (panel).update (snapshot.slots, snapshot.sampleRate, Probe::activeSince (panel));

    const auto image = uitest::render (panel);
    uitest::saveScreenshot (image, "FrequencyPanel_events");

    // Status, captions and the history caption carry text on the background.
    EXPECT_GT (windowtest::countInk (image, { 12, 16, 500, 20 }, Palette::background), 200) << "status";
    for (const auto& caption : Probe::captionAreas (panel))
        EXPECT_GT (windowtest::countInk (image, caption.withWidth (120), Palette::background), 40) << caption.toString();

    // History rows start at (500, 509), 20 px high: row 0 is the newest (BORRADO), row 3
    // the fixing (FIJADO, amber), row 4 the recycled event (RECICLADO, orange), row 8
    // the first (NUEVO, blue). The label cell is x 76..162 of a row.
    const auto label = [] (int row) { return juce::Rectangle<int> (500 + 76, 509 + row * 20 + 3, 86, 14); };
    EXPECT_GT (windowtest::countNear (image, label (3), Palette::fixed, 40), 8);
    EXPECT_GT (windowtest::countNear (image, label (4), Palette::recycled, 40), 8);
    EXPECT_GT (windowtest::countNear (image, label (8), Palette::dynamic, 40), 8);
    EXPECT_EQ (windowtest::countNear (image, label (8), Palette::fixed, 30), 0);

    // Odd rows are striped, even rows show the list's panel colour.
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 500 + 490, 509 + 20 + 1), windowtest::stripe));
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 500 + 490, 509 + 40 + 1), Palette::panel));

    // A selected row looks like any other.
    Probe::historyList (panel).selectRow (1);
    ASSERT_TRUE (Probe::historyList (panel).isRowSelected (1));
    const auto selected = uitest::render (panel);
    uitest::saveScreenshot (selected, "FrequencyPanel_events_selected");
    // The first three rows, 60 px at 20 px each, must match the unselected render pixel for pixel.
    const juce::Rectangle<int> rows (500, 509, 490, 60);
    for (int y = rows.getY(); y < rows.getBottom(); ++y)
        for (int x = rows.getX(); x < rows.getRight(); ++x)
            ASSERT_EQ (selected.getPixelAt (x, y), image.getPixelAt (x, y)) << x << ", " << y;
    // The look and feel is declared after q and is destroyed before the panel, so the panel must
    // drop its pointer to it first.
    panel.setLookAndFeel (nullptr);
}

// Unfreezing restarts the peak line from the input line. With a steady input, or with
// the analysis paused, no later tick repaints the plot, so the switch itself must: what
// the window shows afterwards (its old picture repainted only where asked) is a fresh
// paint of the same state.
TEST (FrequencyPanel, UnfreezingRepaintsThePeakLineAtOnce)
{
    QuietPanel q;
    auto& panel = q.panel;
    ZeqLookAndFeel lookAndFeel;
    panel.setLookAndFeel (&lookAndFeel);
    panel.setVisible (true);
    auto* recorder = new uitest::RepaintRecorder();
    panel.setCachedComponentImage (recorder);  // the panel owns it
    auto& view = Probe::view (panel);

    // A loud moment at -32 dBFS, then a steady quiet input: the input line settles low
    // and the peak line still stands near -36 dB.
    const auto snapshot = spectrumtest::snapshotWith (48000.0);
    const auto loud = spectrumtest::flatSpectrum (-32.0f);
    const auto quiet = spectrumtest::flatSpectrum (-70.0f);
    view.update (&loud, spectrumtest::binHzAt (48000.0), snapshot);
    for (int i = 0; i < 40; ++i)
        view.update (&quiet, spectrumtest::binHzAt (48000.0), snapshot);
    ASSERT_FALSE (view.peakDb.empty());
    ASSERT_GT (view.peakDb.front(), -40.0f);
    ASSERT_EQ (view.liveDb.front(), -70.0f);

    auto& freeze = Probe::freezeButton (panel);
    freeze.setToggleState (true, juce::sendNotificationSync);
    // The frozen state is painted in full, then the recorder is cleared, so it holds only the
    // requests made by unfreezing and the tick after it.
    auto screen = uitest::paintAsWindow (panel, 1.0f);
    recorder->clear();

    freeze.setToggleState (false, juce::sendNotificationSync);
    ASSERT_EQ (view.peakDb, view.liveDb);
    // Ticks that bring nothing new: the same spectrum again, then none (analysis paused).
    view.update (&quiet, spectrumtest::binHzAt (48000.0), snapshot);
    panel.timerCallback();
    // Only the recorded region is repainted into the old picture. Zero differences from a fresh
    // paint mean that unfreezing itself asked for every area that changed.
    uitest::repaintInto (screen, panel, 1.0f, recorder->region (panel.getLocalBounds()));

    const auto fresh = uitest::paintAsWindow (panel, 1.0f);
    const auto differences = uitest::countDifferentPixels (screen, fresh, 1);
    EXPECT_EQ (differences, 0) << "repainted: " << recorder->describe();
    uitest::saveScreenshot (screen, "frequency_panel_after_unfreeze");
    // The expected picture is saved only when the two differ, for comparison with the saved
    // screen.
    if (differences != 0)
        uitest::saveScreenshot (fresh, "frequency_panel_after_unfreeze_expected");
    panel.setLookAndFeel (nullptr);
}
