/*
 * Polls the engine on every timer tick. Each tick copies a snapshot, takes the events after the
 * last serial seen and, unless frozen, hands the latest spectrum to the spectrum view. The events
 * keep two pieces of state: activeSince, the time each active slot appeared, which the filter
 * table reads every sixth tick; and history, newest first and capped, which feeds the most-cut
 * list and the history list box. The status line is rebuilt only when its counted figures change.
 * The constructor loads the event log and runs one tick and one table update before the timer
 * starts, so the window opens already filled.
 */
#include "FrequencyPanel.h"

#include "AppFont.h"
#include "DrawingHelpers.h"
#include "LocalTimeFormat.h"
#include "Palette.h"
#include "TextFormat.h"

#include "engine/BiquadCoefficients.h"
#include "engine/ZeqDefeedbackProcessor.h"

#include <algorithm>

namespace
{
constexpr juce::uint8 timeAlpha = 0x8C;
constexpr juce::uint8 fadedLabelAlpha = 0x80;
constexpr juce::uint8 captionAlpha = 0xCC;
constexpr int historyRowHeight = 20;

juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}
} // namespace

// Both parameter pointers are looked up once here. Either may be null when the tree has no such
// id, and isParameterOn then reads it as off.
FrequencyPanel::FrequencyPanel (ZeqDefeedbackProcessor& processorToShow)
    : processor (processorToShow),
      bypassValue (findParameter (processorToShow, "bypass")),
      muteValue (findParameter (processorToShow, "mute"))
{
    setOpaque (true);

    addAndMakeVisible (spectrumView);
    addAndMakeVisible (filterTable);
    addAndMakeVisible (topFreqList);
    addAndMakeVisible (historyList);

    historyList.setRowHeight (historyRowHeight);
    historyList.setColour (juce::ListBox::backgroundColourId, Palette::panel);

    // The peak toggle starts on. Its click copies the toggle state into the view's showPeak flag
    // and repaints the view.
    peakButton.setToggleState (true, juce::dontSendNotification);
    peakButton.setTooltip ("Muestra el pico retenido del espectro");
    peakButton.onClick = [this]
    {
        spectrumView.showPeak = peakButton.getToggleState();
        spectrumView.repaint();
    };

    freezeButton.setTooltip (utf8 ("Congela el gráfico (el procesado sigue funcionando)"));
    freezeButton.onClick = [this]
    {
        // The peak hold restarts from the live line. A steady or paused input brings
        // no tick that repaints, so the old peak line goes now.
        if (! freezeButton.getToggleState())
        {
            // Copying the live line into the peak line restarts the hold from the current level.
            // Only the plot area is repainted, not the whole view.
            spectrumView.peakDb = spectrumView.liveDb;
            spectrumView.repaint (spectrumView.getPlotArea().getSmallestIntegerContainer());
        }
    };

    clearHistoryButton.setTooltip (utf8 ("Vacía la lista de esta ventana; no toca los filtros"));
    clearHistoryButton.onClick = [this] { clearHistory(); };

    addAndMakeVisible (peakButton);
    addAndMakeVisible (freezeButton);
    addAndMakeVisible (clearHistoryButton);

    // Serial 0 asks for the log from its start, so slots that were already active when the window
    // opened get their appearance times. It also sets lastEventSerial before the first tick.
    addEvents (processor.engine.getEventsSince (0));
    // One tick now fills the snapshot, spectrum and status line. The table update follows
    // explicitly because the tick leaves tickCount at 1, which is not a multiple of
    // ticksPerTableUpdate.
    timerCallback();
    filterTable.update (snapshot.slots, snapshot.sampleRate, activeSince);
    startTimer (timerIntervalMs);
}

FrequencyPanel::~FrequencyPanel()
{
    // The timer stops before the members are torn down, so no tick runs against a half-destroyed
    // panel.
    stopTimer();
    // The list must not call back into a panel being destroyed.
    historyList.setModel (nullptr);
}

const std::atomic<float>* FrequencyPanel::findParameter (ZeqDefeedbackProcessor& p, const char* parameterId)
{
    // getRawParameterValue returns null for an id the tree lacks. The pointer is kept for the
    // panel's whole life.
    return p.parameters.getRawParameterValue (parameterId);
}

bool FrequencyPanel::isParameterOn (const std::atomic<float>* value)
{
    // A parameter the tree does not have counts as off.
    return value != nullptr && value->load() > 0.5f;
}

void FrequencyPanel::timerCallback()
{
    // The snapshot is taken even while frozen, so the status line and the filter table stay
    // current while the graph stands still.
    snapshot = processor.engine.getSnapshot();
    // Passing the highest serial seen so far asks only for later events. addEvents then raises
    // lastEventSerial.
    addEvents (processor.engine.getEventsSince (lastEventSerial));

    // While frozen the view gets nothing, so its curves and filters stand still.
    if (! freezeButton.getToggleState())
    {
        double binHz = 0.0;
        int frameSerial = 0;
        // The engine can hand back the same frame on two ticks. Comparing its serial with the last
        // one keeps a repeated frame from being passed as new. In that case the view gets a null
        // curve but still gets the snapshot, and with no spectrum at all the bin width passed is
        // 0.
        const bool haveSpectrum = processor.engine.getLatestSpectrum (spectrumDb, binHz, frameSerial);
        const bool isNew = haveSpectrum && frameSerial != lastSpectrumSerial;
        if (isNew)
            lastSpectrumSerial = frameSerial;
        spectrumView.update (isNew ? &spectrumDb : nullptr, haveSpectrum ? binHz : 0.0, snapshot);
    }

    // The paused flag comes from the parameters, not the buttons, and is set whether or not the
    // graph is frozen.
    spectrumView.setPaused (isParameterOn (bypassValue) || isParameterOn (muteValue));

    // With 33 ms ticks and a divisor of 6, the table is rebuilt on ticks 6, 12, 18 and so on,
    // roughly every 198 ms.
    if (++tickCount % ticksPerTableUpdate == 0)
        filterTable.update (snapshot.slots, snapshot.sampleRate, activeSince);

    updateStatusLine();
}

StatusFigures FrequencyPanel::countStatusFigures (const EngineSnapshot& s)
{
    StatusFigures f;
    // deepestDb starts at 0 and only moves down. With no active notch the rate can carry, it stays
    // at 0.
    for (const auto& slot : s.slots)
    {
        if (! slot.active)
            continue;
        (slot.fixed ? f.fixedCount : f.dynamicCount) += 1;
        // A slot whose notch the rate cannot carry still holds its slot, but cuts nothing.
        if (canDesignPeakingEq (s.sampleRate, slot.frequencyHz))
            f.deepestDb = std::min (f.deepestDb, slot.gainDb);
    }
    // The session cut count is copied straight from the snapshot; it does not depend on the slots.
    f.sessionCutCount = s.sessionCutCount;
    return f;
}

juce::String FrequencyPanel::formatStatusText (const StatusFigures& f)
{
    // The active count is fixed plus dynamic out of numNotchSlots. For example, 2 fixed and 3
    // dynamic give "Activos 5/" followed by the slot count.
    auto text = "Activos " + juce::String (f.fixedCount + f.dynamicCount) + "/" + juce::String (numNotchSlots)
              + utf8 ("  ·  ") + juce::String (f.fixedCount) + utf8 (" fijos  ·  ") + juce::String (f.dynamicCount)
              + utf8 (" dinámicos  ·  Recortes en la sesión: ") + juce::String (f.sessionCutCount);
    // The count used here includes slots the rate cannot carry, but deepestDb skips them. So if
    // only such slots are active, the figure shows 0.0 dB.
    if (f.fixedCount + f.dynamicCount > 0)
        text += utf8 ("  ·  Más profundo: ") + formatOneDecimal (f.deepestDb) + " dB";
    return text;
}

juce::String FrequencyPanel::makeStatusText (const EngineSnapshot& snapshot)
{
    return formatStatusText (countStatusFigures (snapshot));
}

void FrequencyPanel::updateStatusLine()
{
    // The text is built only when a figure has changed, not on every tick.
    const auto figures = countStatusFigures (snapshot);
    // The figures compare field by field. statusFigures is empty until the first call, so the
    // first tick always builds the text.
    if (statusFigures == figures)
        return;
    statusFigures = figures;

    auto text = formatStatusText (figures);
    // Different figures can still give the same text. For example, a deepest gain moving from
    // -12.34 to -12.31 shows -12.3 both times at one decimal, and then nothing is repainted.
    if (text == statusText)
        return;
    statusText = std::move (text);
    // Only the status rectangle is repainted, not the panel.
    repaint (statusArea);
}

void FrequencyPanel::addEvents (const std::vector<NotchEvent>& events)
{
    // An empty batch returns before the lists are rebuilt, so a quiet tick leaves both lists
    // untouched.
    if (events.empty())
        return;

    for (const auto& event : events)
    {
        // Taking the maximum keeps lastEventSerial from going back, even if the batch arrives out
        // of order.
        lastEventSerial = std::max (lastEventSerial, event.serial);
        switch (event.type)
        {
            case NotchEventType::created:
            case NotchEventType::recycled:
                // operator[] overwrites any earlier time. A recycled slot holds a new notch, so
                // its age restarts from this event.
                activeSince[event.slot] = event.timeMs;
                break;
            case NotchEventType::released:
            case NotchEventType::cleared:
                // Erasing a slot that has no entry does nothing, so a release that arrives before
                // the slot's creation is harmless.
                activeSince.erase (event.slot);
                break;
            default:
                break;  // a notch that deepens or becomes fixed keeps the time it appeared
        }
    }

    // Newest first: the batch comes oldest first.
    history.insert (history.begin(), events.rbegin(), events.rend());
    // Trimming from the end drops the oldest events. For example, 510 held plus 5 new makes 515,
    // cut back to 512.
    if (history.size() > maxHistoryEvents)
        history.resize (maxHistoryEvents);

    // The most-cut list is rebuilt from the whole capped history, so trimming old events lowers
    // its counts too.
    topFreqList.rebuild (history);
    // updateContent makes the list box read getNumRows again before the repaint.
    historyList.updateContent();
    historyList.repaint();
}

void FrequencyPanel::clearHistory()
{
    // Only this window's list is emptied. activeSince and lastEventSerial stay, so the table keeps
    // its ages and the cleared events are not fetched again.
    history.clear();
    topFreqList.rebuild (history);
    historyList.updateContent();
    historyList.repaint();
}

HistoryRowTexts FrequencyPanel::describeEvent (const NotchEvent& e)
{
    // base, the frequency and its note name, starts every detail except the recycled one, which
    // puts the old frequency first.
    const auto base = formatFrequency (e.frequencyHz) + "  " + noteNameForFrequency (e.frequencyHz);
    const auto gain = formatOneDecimal (e.gainDb);
    const auto faded = Palette::text.withAlpha (fadedLabelAlpha);

    switch (e.type)
    {
        case NotchEventType::created:
            // A created event takes the fixed or dynamic colour, and its detail ends in F or D to
            // match.
            return { "NUEVO", e.fixed ? Palette::fixed : Palette::dynamic,
                     base + "  " + gain + " dB  " + (e.fixed ? "F" : "D") };
        case NotchEventType::deepened:
            return { "PROFUNDIZA", Palette::deepened, base + utf8 ("  → ") + gain + " dB" };
        case NotchEventType::recycled:
            // A recycled event shows the slot's previous frequency, an arrow, then the new
            // frequency and gain.
            return { "RECICLADO", Palette::recycled,
                     formatFrequency (e.previousFrequencyHz) + utf8 (" → ") + base + "  " + gain + " dB" };
        case NotchEventType::released:
            return { "LIBERADO", faded, base };
        case NotchEventType::madeFixed:
            return { "FIJADO", Palette::fixed, base + "  ahora fijo" };
        case NotchEventType::cleared:
            return { "BORRADO", faded, base };
        default:
            // An unknown type gives empty texts, so its row shows only the time.
            return { {}, Palette::text, {} };
    }
}

int FrequencyPanel::getNumRows()
{
    return static_cast<int> (history.size());
}

void FrequencyPanel::paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool)
{
    // The guard keeps a stale row number, for example one from just before clearHistory, from
    // indexing past the end.
    if (rowNumber < 0 || rowNumber >= getNumRows())
        return;

    const auto& event = history[static_cast<size_t> (rowNumber)];
    // The stripe is drawn first so the three texts sit on top of it.
    fillOddRowStripe (g, rowNumber);

    const auto left = juce::Justification::centredLeft;
    g.setFont (makeAppFont (12.0f, false, 0.0f));
    g.setColour (Palette::text.withAlpha (timeAlpha));
    // The three columns sit at fixed x positions: time from 8 to 72, label from 76 to 162, and
    // detail from 166 to 4 px short of the right edge, never narrower than zero.
    g.drawText (formatLocalTimeOfDay (event.timeMs), 8, 0, 64, height, left, true);

    const auto texts = describeEvent (event);
    g.setFont (makeAppFont (11.5f, true, 0.0f));
    g.setColour (texts.labelColour);
    g.drawText (texts.label, 76, 0, 86, height, left, true);

    g.setFont (makeAppFont (12.0f, false, 0.0f));
    g.setColour (Palette::text);
    g.drawText (texts.detail, 166, 0, std::max (width - 170, 0), height, left, true);
}

FrequencyPanelLayout FrequencyPanel::computeLayout (int width, int height)
{
    FrequencyPanelLayout l;
    // A 12 px margin on every side. std::max keeps the size from going negative on a tiny panel.
    auto content = juce::Rectangle<int> (12, 12, std::max (0, width - 24), std::max (0, height - 24));

    // Buttons come off the right of a 28 px strip: clear at 150 (less 1 px top and bottom), a 10
    // px gap, freeze at 110, peak at 80. The status gets the rest; at width 1040 the content is
    // 1016 wide, leaving 666 for the status.
    auto top = content.removeFromTop (28);
    l.clearHistoryButton = top.removeFromRight (150).withTrimmedTop (1).withTrimmedBottom (1);
    top.removeFromRight (10);
    l.freezeButton = top.removeFromRight (110);
    l.peakButton = top.removeFromRight (80);
    l.status = top;

    content.removeFromTop (8);
    // The spectrum has a fixed height of 260, with gaps of 8 above and 10 below.
    l.spectrum = content.removeFromTop (260);
    content.removeFromTop (10);

    // The left column takes 48% of the width, truncated. For example, 1016 × 0.48 = 487.68 gives
    // 487; after the 12 px gap, 517 is left for the right column.
    auto leftColumn = content.removeFromLeft (static_cast<int> (static_cast<float> (content.getWidth()) * 0.48f));
    content.removeFromLeft (12);
    auto rightColumn = content;

    l.filterCaption = leftColumn.removeFromTop (22);
    l.filterTable = leftColumn;

    l.topListCaption = rightColumn.removeFromTop (22);
    const int below = rightColumn.getHeight();
    // The most-cut list gets 40% of the height below its caption, at least 88, but never more than
    // exists. For example, 300 below gives 120, and 60 below gives 60.
    l.topList = rightColumn.removeFromTop (std::min (below, std::max (88, static_cast<int> (static_cast<float> (below) * 0.4f))));
    rightColumn.removeFromTop (8);
    l.historyCaption = rightColumn.removeFromTop (22);
    l.history = rightColumn;
    return l;
}

void FrequencyPanel::resized()
{
    // The caption areas are only stored here; paint draws their text.
    const auto l = computeLayout (getWidth(), getHeight());
    clearHistoryButton.setBounds (l.clearHistoryButton);
    freezeButton.setBounds (l.freezeButton);
    peakButton.setBounds (l.peakButton);
    statusArea = l.status;
    spectrumView.setBounds (l.spectrum);
    filterCaptionArea = l.filterCaption;
    filterTable.setBounds (l.filterTable);
    topListCaptionArea = l.topListCaption;
    topFreqList.setBounds (l.topList);
    historyCaptionArea = l.historyCaption;
    historyList.setBounds (l.history);
}

void FrequencyPanel::paint (juce::Graphics& g)
{
    // The panel is opaque, so it fills its whole area before drawing.
    g.fillAll (Palette::background);

    const auto left = juce::Justification::centredLeft;
    g.setColour (Palette::text);
    g.setFont (makeAppFont (13.0f, false, 0.0f));
    // The status text is drawn from the cached string that updateStatusLine builds.
    g.drawText (statusText, statusArea, left, true);

    g.setColour (Palette::text.withAlpha (captionAlpha));
    g.setFont (makeAppFont (12.0f, true, 0.0f));
    // The caption states the slot limit, taken from numNotchSlots so it follows that constant.
    g.drawText (utf8 ("FILTROS ACTIVOS  ·  MÁX. ") + juce::String (numNotchSlots) + ", POR FRECUENCIA", filterCaptionArea,
                left, true);
    g.drawText (utf8 ("MÁS RECORTADAS EN LA SESIÓN"), topListCaptionArea, left, true);
    g.drawText ("HISTORIAL", historyCaptionArea, left, true);
}
