#pragma once

#include "DiamondButton.h"
#include "MainPanelLayout.h"
#include "MainPanelLiveModel.h"
#include "SpectrumView.h"
#include "StereoMeter.h"
#include "ZeqLookAndFeel.h"

#include "engine/EngineRecords.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class ZeqDefeedbackProcessor;
class FrequencyWindow;
class HelpWindow;

/**
    The whole face of the editor in fixed 720 x 420 logical pixels, scaled as a whole by
    the editor: knobs, buttons and switches bound to the parameters, the zoom box, the
    two level meters, the mini analyser, the feedback light, the filter counts and the
    gain-reduction bar. Static artwork is cached per size and pixel scale; a 40 ms timer
    follows the engine and repaints only what changed. Message thread only.
*/
class MainPanel : public juce::Component, public juce::Timer
{
public:
    /** Called with a zoom step (1.0, 1.25 or 1.5) when the zoom box changes; installed
        by the editor. Declared first so that it goes last. */
    std::function<void (float)> onZoomChange;

    /** Where the timer takes its time and its engine state. Empty members mean the
        framework's high-resolution counter and the processor's engine; tests put in a
        clock they move by hand and snapshots the engine cannot easily be driven to. */
    struct LiveSources
    {
        MainPanelLiveModel::Clock clockMs;
        std::function<EngineSnapshot()> snapshot;
    };

    explicit MainPanel (ZeqDefeedbackProcessor& processor, LiveSources sources = {});
    ~MainPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Message thread, every 40 ms: follows the engine and the stored zoom, and repaints
        what changed. */
    void timerCallback() override;

    /** The cached static artwork and how often it has been rendered; for tests and
        benchmarks. */
    const juce::Image& getBackgroundImage() const noexcept { return backgroundImage; }
    int getBackgroundRenderCount() const noexcept { return backgroundRenderCount; }

private:
    // Each opens its window, or raises it when it is already open.
    void toggleFrequencyWindow();
    void toggleHelp();
    void setZoomDisplay (float zoom);
    void followStoredZoom();
    void bindSensitivity();
    void renderBackground (float scale);
    void paintCounts (juce::Graphics& g) const;

    ZeqDefeedbackProcessor& processorRef;
    juce::SharedResourcePointer<ZeqLookAndFeel> sharedLookAndFeel;

    juce::Slider strengthKnob, noiseKnob;
    juce::ComboBox zoomBox;
    float lastStoredZoom = 1.0f;   // the processor's zoom when the box last followed it
    std::array<juce::TextButton, 3> sensitivityButtons;
    juce::ToggleButton ringOutToggle { "Ring-out" };
    juce::ToggleButton lockFixedToggle { "Bloquear fijos" };
    juce::TextButton clearButton { "Borrar" };
    juce::TextButton bypassButton { "Bypass" };
    juce::TextButton muteButton { "Mute" };
    juce::TextButton frequenciesButton;
    DiamondButton helpButton { "?" };
    std::unique_ptr<SpectrumView> miniAnalyser;
    StereoMeter inputMeter { "IN", false };
    StereoMeter outputMeter { "OUT", true };
    std::unique_ptr<FrequencyWindow> frequencyWindow;
    std::unique_ptr<HelpWindow> helpWindow;
    juce::Image logoImage, textLogoImage;
    juce::TooltipWindow tooltipWindow { this };

    juce::Image backgroundImage;
    float backgroundScale = 0.0f;
    bool backgroundDirty = true;
    int backgroundRenderCount = 0;

    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> strengthAttachment, noiseAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> ringOutAttachment, lockFixedAttachment,
        bypassAttachment, muteAttachment;
    std::unique_ptr<juce::ParameterAttachment> sensitivityAttachment;

    // Live state, changed only by the timer; the model holds the counters, the light,
    // the counts and the gain reduction shown.
    std::function<EngineSnapshot()> snapshotSource;
    EngineSnapshot snapshot;
    std::vector<float> spectrumBuffer;
    MainPanelLiveModel live;

    MainPanelLayout layout;

    // Texts and fonts of the live items, made once rather than on every paint.
    juce::Font countValueFont, countLabelFont;
    juce::String fixedLabel, dynamicLabel, totalLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainPanel)
};
