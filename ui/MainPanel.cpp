/*
 * Binds the knobs, buttons and sensitivity radio group to the processor's parameters. Every 40 ms
 * it polls a snapshot through snapshotSource and feeds it to the live model, which reports which
 * small areas need repainting and what the meters show. The static parts are drawn into one cached
 * image at the display's pixel scale and redrawn only when the layout or scale changes. paint
 * copies that image, then draws the LED, the counts and the gain-reduction bar on top. The
 * frequency and help windows are made on demand and deleted later through the onClose callback
 * each is given.
 */
#include "MainPanel.h"

#include "AppFont.h"
#include "DrawingHelpers.h"
#include "EditorZoom.h"
#include "FrequencyWindow.h"
#include "HelpWindow.h"
#include "LogoImage.h"
#include "Palette.h"

#include "engine/UiZoom.h"
#include "engine/ZeqDefeedbackProcessor.h"

#include "BinaryData.h"

namespace
{
constexpr int sensitivityRadioGroup = 1801;
constexpr int timerIntervalMs = 40;
constexpr int brandMarkHeight = 80;  // twice the height it is shown at
constexpr int wordMarkHeight = 32;
constexpr float wordMarkOpacity = 0.6f;
constexpr int unlitLedAlpha = 46;
constexpr int countsColumnWidth = 52;
constexpr int legendItemWidth = 66;

juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}
} // namespace

// sources.snapshot may be empty; the constructor then falls back to the engine's own getter. The
// clock source goes to the live model.
MainPanel::MainPanel (ZeqDefeedbackProcessor& processor, LiveSources sources)
    : processorRef (processor),
      snapshotSource (std::move (sources.snapshot)),
      live (std::move (sources.clockMs)),
      countValueFont (makeAppFont (19.0f, true, 0.0f)),
      countLabelFont (makeAppFont (10.0f, false, 0.12f)),
      fixedLabel ("FIJOS"),
      dynamicLabel (utf8 ("DIN\xc3\x81M.")),
      totalLabel (utf8 ("DE ") + juce::String (numNotchSlots) + utf8 (" M\xc3\x81X."))
{
    setOpaque (true);
    // The shared look and feel set here also reaches the children. The destructor detaches it
    // before the panel goes.
    setLookAndFeel (&sharedLookAndFeel.get());

    for (auto* knob : { &strengthKnob, &noiseKnob })
    {
        knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        addAndMakeVisible (*knob);
    }
    strengthKnob.setTooltip (utf8 ("Fuerza: profundidad m\xc3\xa1xima de los filtros y exigencia de la detecci\xc3\xb3n. Doble clic: 60"));
    noiseKnob.setTooltip (utf8 ("Ruido: expansor que baja el ruido de fondo sin se\xc3\xb1" "al. 0 = desactivado. Doble clic: 0"));

    const char* const sensitivityTexts[] = { "Baja", "Media", "Alta" };
    for (size_t i = 0; i < sensitivityButtons.size(); ++i)
    {
        auto& button = sensitivityButtons[i];
        button.setButtonText (sensitivityTexts[i]);
        button.setClickingTogglesState (true);
        button.setRadioGroupId (sensitivityRadioGroup);
        button.setTooltip (utf8 ("Sensibilidad: cu\xc3\xa1ntos an\xc3\xa1lisis seguidos confirman un acople (Baja 130 ms, Media 65 ms, Alta 45 ms)"));
        // The index is captured as a float, 0, 1 or 2, because the attachment takes the choice
        // value itself.
        button.onClick = [this, index = static_cast<float> (i)]
        {
            // Unchanged values send nothing: the attachment compares before the gesture.
            if (sensitivityAttachment != nullptr)
                sensitivityAttachment->setValueAsCompleteGesture (index);
        };
        addAndMakeVisible (button);
    }

    ringOutToggle.setTooltip (utf8 ("Los acoples nuevos se guardan como filtros fijos (m\xc3\xa1x. 8)"));
    lockFixedToggle.setTooltip (utf8 ("Los fijos no cambian y no se crean fijos nuevos"));
    clearButton.setTooltip (utf8 ("Quita los filtros din\xc3\xa1micos. May\xc3\xbasculas + clic: tambi\xc3\xa9n los fijos"));
    // The Shift state is read at the moment of the click: down asks for the fixed filters to be
    // reset as well.
    clearButton.onClick = [this]
    { processorRef.engine.requestReset (juce::ModifierKeys::currentModifiers.isShiftDown()); };

    bypassButton.setClickingTogglesState (true);
    bypassButton.setTooltip (utf8 ("Se\xc3\xb1" "al sin procesar; la detecci\xc3\xb3n queda congelada"));
    muteButton.setClickingTogglesState (true);
    muteButton.getProperties().set ("zeqAccent", "red");
    muteButton.setTooltip (utf8 ("Silencia la salida; la detecci\xc3\xb3n queda congelada"));

    frequenciesButton.setButtonText ("Frecuencias");
    frequenciesButton.setTooltip (utf8 ("Analizador completo, filtros activos e historial"));
    frequenciesButton.onClick = [this] { toggleFrequencyWindow(); };
    helpButton.setTooltip ("Ayuda");
    helpButton.onClick = [this] { toggleHelp(); };

    for (auto* child : std::initializer_list<juce::Component*> { &ringOutToggle, &lockFixedToggle, &clearButton, &bypassButton,
                                                                 &muteButton, &frequenciesButton, &helpButton, &inputMeter,
                                                                 &outputMeter })
        addAndMakeVisible (child);

    // The mini analyser is a compact spectrum view. A click on it opens or raises the frequency
    // window, like the button does.
    miniAnalyser = std::make_unique<SpectrumView>();
    miniAnalyser->compact = true;
    miniAnalyser->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    miniAnalyser->setTooltip ("Clic: abre Frecuencias");
    miniAnalyser->onClick = [this] { toggleFrequencyWindow(); };
    addAndMakeVisible (*miniAnalyser);

    for (size_t i = 0; i < zoomSteps.size(); ++i)
        zoomBox.addItem (zoomPercentText (zoomSteps[i]), static_cast<int> (i) + 1);
    zoomBox.setTooltip ("Zoom de la ventana");
    // lastStoredZoom is seeded here, so followStoredZoom reacts only to later changes. The box
    // shows the value snapped to a step.
    lastStoredZoom = processorRef.uiZoom.load();
    setZoomDisplay (snapUiZoom (lastStoredZoom));
    // Installed after the initial selection, so opening the panel calls nothing.
    zoomBox.onChange = [this]
    {
        // A factor of zero or less, or a missing callback, does nothing.
        if (const auto zoom = zoomFactorForItemId (zoomBox.getSelectedId()); zoom > 0.0f && onZoomChange)
            onZoomChange (zoom);
    };
    addAndMakeVisible (zoomBox);

    // Both images are decoded and rescaled once here. renderBackground only places them.
    logoImage = loadImageAtHeight (BinaryData::zeq_anagram_white_png,
                                   static_cast<size_t> (BinaryData::zeq_anagram_white_pngSize), brandMarkHeight);
    textLogoImage = loadImageAtHeight (BinaryData::zeqmont_text_white_png,
                                       static_cast<size_t> (BinaryData::zeqmont_text_white_pngSize), wordMarkHeight);

    using Apvts = juce::AudioProcessorValueTreeState;
    auto& parameters = processorRef.parameters;
    strengthAttachment = std::make_unique<Apvts::SliderAttachment> (parameters, "strength", strengthKnob);
    noiseAttachment = std::make_unique<Apvts::SliderAttachment> (parameters, "noise", noiseKnob);
    // The double-click values are in the knobs' own units, the same ones the tooltips quote.
    strengthKnob.setDoubleClickReturnValue (true, 60.0);
    noiseKnob.setDoubleClickReturnValue (true, 0.0);
    ringOutAttachment = std::make_unique<Apvts::ButtonAttachment> (parameters, "ringout", ringOutToggle);
    lockFixedAttachment = std::make_unique<Apvts::ButtonAttachment> (parameters, "lockFixed", lockFixedToggle);
    bypassAttachment = std::make_unique<Apvts::ButtonAttachment> (parameters, "bypass", bypassButton);
    muteAttachment = std::make_unique<Apvts::ButtonAttachment> (parameters, "mute", muteButton);
    // Lights the button of the stored choice. Without a sensitivity parameter, the buttons' clicks
    // do nothing.
    bindSensitivity();

    // setSize runs resized, so the layout exists before the first paint.
    setSize (panelLogicalWidth, panelLogicalHeight);

    // The fallback captures the engine by reference and reads it on every tick.
    if (! snapshotSource)
        snapshotSource = [&engine = processorRef.engine] { return engine.getSnapshot(); };

    // Detections counted before the panel opened light neither the light nor a meter.
    live.takeBaseline (snapshotSource());
    startTimer (timerIntervalMs);
}

MainPanel::~MainPanel()
{
    // The timer stops first so no tick runs during teardown. The two windows are deleted before
    // the look and feel is detached.
    stopTimer();
    frequencyWindow.reset();
    helpWindow.reset();
    setLookAndFeel (nullptr);
}

void MainPanel::bindSensitivity()
{
    // A missing parameter leaves sensitivityAttachment null.
    auto* parameter = processorRef.parameters.getParameter ("sensitivity");
    if (parameter == nullptr)
        return;

    // Lights the button of the current choice without running its click action; the
    // radio group turns the other two off.
    sensitivityAttachment = std::make_unique<juce::ParameterAttachment> (
        *parameter,
        [this] (float value)
        {
            // The value is rounded and clamped. For example, 1.6 lights button 2, 5 lights button
            // 2, and -1 lights button 0.
            const auto index = juce::jlimit (0, 2, juce::roundToInt (value));
            sensitivityButtons[static_cast<size_t> (index)].setToggleState (true, juce::dontSendNotification);
        },
        nullptr);
    // Calls the lambda once now with the current value.
    sensitivityAttachment->sendInitialUpdate();
}

void MainPanel::setZoomDisplay (float zoom)
{
    // A zoom that matches a step selects its item. Any other zoom is shown as text with no item
    // selected.
    if (const auto itemId = zoomItemIdForFactor (zoom); itemId > 0)
        zoomBox.setSelectedId (itemId, juce::dontSendNotification);
    else
        zoomBox.setText (zoomPercentText (zoom), juce::dontSendNotification);
}

void MainPanel::followStoredZoom()
{
    // A state loaded while the panel is open brings a zoom of its own, which the next
    // save stores and the next start opens at. The box and the window take it as they
    // take a choice in the box, so what is shown is what is stored.
    // Asking the box what it shows allocates, so it is asked only when the stored zoom
    // changed.
    const auto stored = processorRef.uiZoom.load();
    // A float compare on every tick. Nothing below runs unless the stored zoom changed.
    if (juce::exactlyEqual (stored, lastStoredZoom))
        return;
    lastStoredZoom = stored;

    const auto itemId = zoomItemIdForFactor (stored);
    // The synchronous notification runs onChange now, so onZoomChange gets the stored factor as if
    // it had been chosen in the box. A stored value with no matching item changes nothing shown.
    if (itemId > 0 && itemId != zoomBox.getSelectedId())
        zoomBox.setSelectedId (itemId, juce::sendNotificationSync);
}

void MainPanel::toggleFrequencyWindow()
{
    // There is only ever one frequency window: a second request brings the existing one to the
    // front.
    if (frequencyWindow != nullptr)
        frequencyWindow->toFront (true);
    else
        frequencyWindow = std::make_unique<FrequencyWindow> (processorRef, this,
                                                             deleteWindowLater (*this, &MainPanel::frequencyWindow));
}

void MainPanel::toggleHelp()
{
    if (helpWindow != nullptr)
        helpWindow->toFront (true);
    else
        helpWindow = std::make_unique<HelpWindow> (this, deleteWindowLater (*this, &MainPanel::helpWindow));
}

void MainPanel::resized()
{
    // The layout depends only on the two image aspects; the panel's logical size is fixed.
    layout = MainPanelLayout::compute (imageAspect (logoImage), imageAspect (textLogoImage));

    zoomBox.setBounds (layout.zoomBox);
    helpButton.setBounds (layout.helpButton);
    inputMeter.setBounds (layout.inputMeter);
    miniAnalyser->setBounds (layout.miniAnalyser);
    outputMeter.setBounds (layout.outputMeter);
    strengthKnob.setBounds (layout.strengthKnob);
    noiseKnob.setBounds (layout.noiseKnob);
    for (size_t i = 0; i < sensitivityButtons.size(); ++i)
        sensitivityButtons[i].setBounds (layout.sensitivityButtons[i]);
    ringOutToggle.setBounds (layout.ringOutToggle);
    lockFixedToggle.setBounds (layout.lockFixedToggle);
    clearButton.setBounds (layout.clearButton);
    bypassButton.setBounds (layout.bypassButton);
    muteButton.setBounds (layout.muteButton);
    frequenciesButton.setBounds (layout.frequenciesButton);

    // The next paint renders the cached background again for the new layout.
    backgroundDirty = true;
}

void MainPanel::timerCallback()
{
    // Checks for a zoom brought in by a loaded state before anything else this tick.
    followStoredZoom();

    snapshot = snapshotSource();
    // The tick result says which areas changed. Only those are repainted.
    const auto tick = live.update (snapshot);

    if (tick.repaintFeedbackLed)
        repaint (layout.feedbackLedArea);

    // Both meters take the same pair of flags: a ring is one event, in and out.
    inputMeter.setLevels (snapshot.inputLevelDb.data(), tick.stereo, tick.channelFeedbackFlags.data());
    outputMeter.setLevels (snapshot.outputLevelDb.data(), tick.stereo, tick.channelFeedbackFlags.data());

    if (tick.repaintCounts)
        repaint (layout.countsArea);
    if (tick.repaintGainReduction)
        repaint (layout.grBarArea);

    double binHz = 0.0;
    int serial = 0;
    const bool fetched = processorRef.engine.getLatestSpectrum (spectrumBuffer, binHz, serial);
    // acceptSpectrum decides whether this frame is new; otherwise the view gets a null curve.
    miniAnalyser->update (live.acceptSpectrum (fetched, serial) ? &spectrumBuffer : nullptr, binHz, snapshot);

    // The buttons, not the parameters: the pause shows the moment the button flips.
    miniAnalyser->setPaused (bypassButton.getToggleState() || muteButton.getToggleState());
}

void MainPanel::paint (juce::Graphics& g)
{
    // A repaint of a child reaches the panel as well: the framework leaves it the device
    // pixels it cannot prove the opaque child covers, and under the zoom's float scaling
    // that is often a one-pixel line inside the child. The child paints over all of it.
    const auto clip = g.getClipBounds();
    // If the whole clip lies inside one visible opaque child, the panel draws nothing.
    for (const auto* child : std::initializer_list<const juce::Component*> { miniAnalyser.get(), &inputMeter, &outputMeter })
        if (child->isVisible() && child->isOpaque() && child->getBounds().contains (clip))
            return;

    // The cache is rebuilt when the physical pixel scale changes, for example when the window
    // moves to a display with another scale.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (backgroundDirty || ! backgroundImage.isValid() || ! juce::approximatelyEqual (scale, backgroundScale))
        renderBackground (scale);

    drawImageAtScale (g, backgroundImage, backgroundScale);

    if (g.clipRegionIntersects (layout.feedbackLedArea))
    {
        // An unlit LED is drawn in the alert colour, faded, instead of being left out.
        g.setColour (live.isLedLit() ? Palette::alert : withAlphaByte (Palette::alert, unlitLedAlpha));
        g.fillPath (makeDiamondPath (layout.feedbackLedArea.toFloat()));
    }

    // A negative fixed count draws no counts.
    if (g.clipRegionIntersects (layout.countsArea) && live.getFixedCount() >= 0)
        paintCounts (g);

    if (g.clipRegionIntersects (layout.grBarArea))
    {
        // The bar width comes from the live model's gain reduction, fitted to the area's width.
        const auto width = MainPanelLiveModel::gainReductionBarWidth (live.getGainReductionDb(), layout.grBarArea.getWidth());
        g.setColour (Palette::text);
        g.fillRect (layout.grBarArea.withWidth (width));
    }
}

void MainPanel::paintCounts (juce::Graphics& g) const
{
    const auto fixed = live.getFixedCount();
    const auto dynamic = live.getDynamicCount();
    const struct
    {
        int value;
        const juce::String& label;
        juce::Colour colour;
    } columns[] = {
        { fixed, fixedLabel, Palette::fixed },
        { dynamic, dynamicLabel, Palette::dynamic },
        { fixed + dynamic, totalLabel, Palette::text },
    };

    auto area = layout.countsArea;
    const auto y = area.getY();
    const auto h = area.getHeight();
    for (size_t i = 0; i < std::size (columns); ++i)
    {
        // The first two columns are up to 52 wide and the last takes the rest. For example, a
        // width of 160 gives 52, 52 and 56.
        const auto width = i + 1 < std::size (columns) ? std::min (area.getWidth(), countsColumnWidth) : area.getWidth();
        const auto column = area.removeFromLeft (width);
        const auto x = column.getX();

        // Each column after the first gets a 1 px separator on its left, inset 6 px at the top and
        // bottom.
        if (i > 0)
        {
            g.setColour (Palette::faintLine);
            g.fillRect (juce::Rectangle<float> (static_cast<float> (x - 1), static_cast<float> (y + 6), 1.0f,
                                                static_cast<float> (h - 12)));
        }

        g.setColour (columns[i].colour);
        g.setFont (countValueFont);
        // The value sits in the top 24 px; its label is 14 high, 25 px below the top.
        g.drawText (juce::String (columns[i].value), x, y, width, 24, juce::Justification::centred, true);

        g.setColour (Palette::dimText);
        g.setFont (countLabelFont);
        g.drawText (columns[i].label, x, y + 25, width, 14, juce::Justification::centred, true);
    }
}

void MainPanel::renderBackground (float scale)
{
    // The image has the panel's logical size times the scale. The transform lets everything below
    // draw in logical coordinates.
    backgroundImage = makeScaledImage (panelLogicalWidth, panelLogicalHeight, scale);
    backgroundScale = scale;
    backgroundDirty = false;
    // Counts how many times the background has been rendered.
    ++backgroundRenderCount;

    juce::Graphics g (backgroundImage);
    g.addTransform (juce::AffineTransform::scale (usablePixelScale (scale)));
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.fillAll (Palette::background);

    if (logoImage.isValid())
        g.drawImage (logoImage, layout.logoArea, juce::RectanglePlacement::centred);

    g.setColour (Palette::text);
    g.setFont (makeAppFont (21.0f, true, 0.12f));
    g.drawText ("QUELLOR", layout.titleArea, juce::Justification::centredLeft, true);

    g.setColour (Palette::dimText);
    g.setFont (makeAppFont (10.5f, false, 0.12f));
    g.drawText (utf8 ("ZEQMONT  \xc2\xb7  v") + JucePlugin_VersionString, layout.subtitleArea,
                juce::Justification::centredLeft, false);

    g.setFont (makeAppFont (11.0f, false, 0.12f));
    g.drawText ("ACOPLE", layout.feedbackCaptionArea, juce::Justification::centredRight, false);

    g.setColour (Palette::faintLine);
    g.fillRect (MainPanelLayout::headerSeparator);

    g.setColour (Palette::dimText);
    g.setFont (makeAppFont (11.5f, false, 0.12f));
    g.drawText ("FUERZA", layout.strengthCaptionArea, juce::Justification::centred, true);
    g.drawText ("RUIDO", layout.noiseCaptionArea, juce::Justification::centred, true);
    g.drawText ("SENSIBILIDAD", layout.sensitivityCaptionArea, juce::Justification::centredLeft, true);
    g.drawText ("GR", layout.grCaptionArea, juce::Justification::centredLeft, true);

    g.setColour (Palette::track);
    g.fillRect (layout.grBarArea);

    if (textLogoImage.isValid())
    {
        g.setOpacity (wordMarkOpacity);
        g.drawImage (textLogoImage, layout.textLogoArea, juce::RectanglePlacement::centred);
        // Opacity is reset so the fills after this are drawn opaque.
        g.setOpacity (1.0f);
    }

    g.setColour (Palette::faintLine);
    g.fillRect (MainPanelLayout::bottomSeparator);

    // The legend names the meter bars' three colours.
    g.setFont (makeAppFont (10.5f, false, 0.12f));
    const std::pair<juce::Colour, const char*> legend[] = {
        { Palette::text, "NORMAL" }, { Palette::fixed, "ACOPLE" }, { Palette::alert, "PICO" }
    };
    auto remaining = layout.legendArea;
    const auto y = remaining.getY(), h = remaining.getHeight();
    for (const auto& [colour, text] : legend)
    {
        // Legend items are up to 66 wide. The 8×8 swatch is vertically centred and the text starts
        // 5 px to its right. For example, a 66 px item puts the text at ix + 13, 53 wide.
        const auto item = remaining.removeFromLeft (std::min (remaining.getWidth(), legendItemWidth));
        const auto ix = item.getX(), iw = item.getWidth();
        const auto sw = std::min (iw, 8);
        g.setColour (colour);
        g.fillRect ((sw - 8) / 2 + ix, y + (h - 8) / 2, 8, 8);
        g.setColour (Palette::dimText);
        g.drawText (text, ix + sw + 5, y, std::max (0, iw - sw - 5), h, juce::Justification::centredLeft, true);
    }
}
