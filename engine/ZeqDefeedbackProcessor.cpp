/*
 * Wraps the engine as a mono or stereo in-place audio processor with seven parameters.
 * processBlock copies the parameters' raw atomics into EngineSettings each block and hands the
 * input channels to the engine. prepareToPlay stops the analysis thread, prepares the engine and
 * restarts the thread; releaseResources and the destructor stop it. The state blob holds the
 * parameter tree plus the fixed-notch text, the zoom and a version, with numbers as classic-locale
 * text. Restoring passes it through the storedstate checks and cleaning; in the desktop program it
 * then resets the switches instead of applying the stored fixed notches.
 */
#include "ZeqDefeedbackProcessor.h"

#include "FixedNotchText.h"
#include "StoredState.h"
#include "UiZoom.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <algorithm>

// Defined beside the editor, so that the engine's sources include nothing of the user
// interface.
juce::AudioProcessorEditor* createZeqDefeedbackEditor (ZeqDefeedbackProcessor& processor);

namespace
{
// Root properties saved beside the parameter children; keepOnlyKnownAttributes keeps these three
// when an oversized blob is trimmed.
const juce::Identifier stateVersionKey { "stateVersion" };
const juce::Identifier fixedNotchesKey { "fixedNotches" };
const juce::Identifier uiZoomKey { "uiZoom" };

constexpr int stateVersion = 1;

// The switches go off and the sensitivity back to "Medium" whenever the desktop
// program restores a state: a show must never start bypassed, muted or ringing out.
const char* const desktopResetSwitches[] = { "ringout", "lockFixed", "bypass", "mute" };
// Index into the choice list Low, Medium, High.
constexpr int desktopSensitivityIndex = 1;

// A boolean parameter's raw value is 0 or 1; above 0.5 counts as on.
bool isOn (const std::atomic<float>* rawValue) noexcept
{
    return rawValue->load() > 0.5f;
}
} // namespace

// Raw value pointers are looked up once, so processBlock reads atomics without a search by ID;
// each ID here must match one in createParameterLayout.
ZeqDefeedbackProcessor::ZeqDefeedbackProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, storedstate::stateType, createParameterLayout()),
      analysisThread (engine)
{
    strengthValue = parameters.getRawParameterValue ("strength");
    sensitivityValue = parameters.getRawParameterValue ("sensitivity");
    noiseValue = parameters.getRawParameterValue ("noise");
    ringoutValue = parameters.getRawParameterValue ("ringout");
    lockFixedValue = parameters.getRawParameterValue ("lockFixed");
    bypassValue = parameters.getRawParameterValue ("bypass");
    muteValue = parameters.getRawParameterValue ("mute");
}

ZeqDefeedbackProcessor::~ZeqDefeedbackProcessor()
{
    analysisThread.stopThread (threadStopTimeoutMs);
}

juce::AudioProcessorValueTreeState::ParameterLayout ZeqDefeedbackProcessor::createParameterLayout()
{
    using namespace juce;
    AudioProcessorValueTreeState::ParameterLayout layout;

    // Strength runs 0 to 100 in steps of 1 and reaches the engine divided by 100, so 60 gives 0.6.
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "strength", 1 }, "Strength",
                                                       NormalisableRange<float> (0.0f, 100.0f, 1.0f, 1.0f), 60.0f,
                                                       AudioParameterFloatAttributes().withLabel ("%")));
    // Default index 1, "Medium"; the raw value is the index stored as a float.
    layout.add (std::make_unique<AudioParameterChoice> (ParameterID { "sensitivity", 1 }, "Sensitivity",
                                                        StringArray { "Low", "Medium", "High" }, 1));
    // Noise runs from -15 to 0 dB in 0.5 dB steps.
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "noise", 1 }, "Noise",
                                                       NormalisableRange<float> (-15.0f, 0.0f, 0.5f, 1.0f), 0.0f,
                                                       AudioParameterFloatAttributes().withLabel ("dB")));
    layout.add (std::make_unique<AudioParameterBool> (ParameterID { "ringout", 1 }, "Ring-out", false));
    layout.add (std::make_unique<AudioParameterBool> (ParameterID { "lockFixed", 1 }, "Lock fixed", false));
    layout.add (std::make_unique<AudioParameterBool> (ParameterID { "bypass", 1 }, "Bypass", false));
    layout.add (std::make_unique<AudioParameterBool> (ParameterID { "mute", 1 }, "Mute", false));
    return layout;
}

const juce::String ZeqDefeedbackProcessor::getName() const
{
    return "Zeq Quellor";
}

void ZeqDefeedbackProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // The thread is stopped before the engine is prepared, so it never runs while the engine's
    // buffers change size.
    analysisThread.stopThread (threadStopTimeoutMs);
    engine.prepare (sampleRate, maximumExpectedSamplesPerBlock, getTotalNumInputChannels());
    setLatencySamples (0);
    analysisThread.startThread();
}

void ZeqDefeedbackProcessor::releaseResources()
{
    analysisThread.stopThread (threadStopTimeoutMs);
}

void ZeqDefeedbackProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    // Settings are rebuilt from the atomics on every block, so a parameter change reaches the
    // engine at the next block boundary.
    EngineSettings settings;
    settings.strength = static_cast<double> (strengthValue->load()) / 100.0;
    // Truncating the choice's raw value gives the index 0, 1 or 2.
    settings.sensitivity = static_cast<int32_t> (sensitivityValue->load());
    settings.noiseDb = static_cast<double> (noiseValue->load());
    settings.ringout = isOn (ringoutValue);
    settings.lockFixed = isOn (lockFixedValue);
    settings.bypass = isOn (bypassValue);
    settings.mute = isOn (muteValue);
    engine.setSettings (settings);

    const int numSamples = buffer.getNumSamples();
    const int m = std::min (getTotalNumInputChannels(), buffer.getNumChannels());

    // Output channels beyond the inputs are cleared, so they carry silence rather than whatever
    // the buffer held.
    for (int channel = std::max (m, 0); channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    // With no input channel the engine is not called and the block stays cleared.
    if (m >= 1)
        engine.process (buffer.getArrayOfWritePointers(), m, numSamples);
}

juce::AudioProcessorParameter* ZeqDefeedbackProcessor::getBypassParameter() const
{
    // Hands the host the same "bypass" parameter that processBlock passes to the engine.
    return parameters.getParameter ("bypass");
}

juce::AudioProcessorEditor* ZeqDefeedbackProcessor::createEditor()
{
    // The desktop program processes the live input: switch off the wrapper's muting
    // before the editor exists.
    if (wrapperType == wrapperType_Standalone)
        if (auto* holder = juce::StandalonePluginHolder::getInstance())
            holder->getMuteInputValue().setValue (false);

    return createZeqDefeedbackEditor (*this);
}

bool ZeqDefeedbackProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();
    // Input and output must match and be mono or stereo.
    return input == output
        && (input == juce::AudioChannelSet::mono() || input == juce::AudioChannelSet::stereo());
}

void ZeqDefeedbackProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    auto state = parameters.copyState();

    // The parameter tree's lock is released before the engine mutex is taken.
    const auto fixedNotchText = formatFixedNotches (engine.getFixedNotches());

    state.setProperty (stateVersionKey, stateVersion, nullptr);
    state.setProperty (fixedNotchesKey, juce::String::fromUTF8 (fixedNotchText.c_str()), nullptr);
    state.setProperty (uiZoomKey, storedstate::classicNumberText (static_cast<double> (uiZoom.load())), nullptr);

    // Each parameter value is rewritten as classic-locale text, so a saved 0.5 reads "0.5" under
    // any locale instead of "0,5".
    for (auto child : state)
        if (child.hasProperty (storedstate::paramValueKey))
            child.setProperty (storedstate::paramValueKey,
                               storedstate::classicNumberText (static_cast<double> (child.getProperty (storedstate::paramValueKey))),
                               nullptr);

    const auto xml = state.createXml();
    // With no XML, destination is left untouched.
    if (xml == nullptr)
        return;

    // What a restore kept of a foreign state can grow when it is written again (the
    // writer escapes characters the reader took plainly); the state itself always fits.
    copyXmlToBinary (*xml, destination);
    if (destination.getSize() > static_cast<size_t> (storedstate::maxBlobBytes))
    {
        storedstate::keepOnlyKnownAttributes (*xml, { stateVersionKey, fixedNotchesKey, uiZoomKey });
        copyXmlToBinary (*xml, destination);
    }
}

void ZeqDefeedbackProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The same reading as the framework's getXmlFromBinary, with a blob above the bound
    // and text its XML reader cannot survive refused first.
    const auto xml = storedstate::readDocument (data, sizeInBytes);
    if (xml == nullptr)
        return;

    // An invalid tree leaves every parameter and the zoom as they were.
    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return;

    // Done on the root before reading, so the copy read here is also the only one a later save
    // writes.
    storedstate::dropRepeatedProperties (tree);

    const auto fixedNotchText = tree.getProperty (fixedNotchesKey).toString().toStdString();
    // A missing zoom reads 1.0; snapUiZoom maps the result onto 1.0, 1.25 or 1.5, for example 1.3
    // to 1.25.
    const auto zoom = static_cast<float> (static_cast<double> (tree.getProperty (uiZoomKey, 1.0)));
    uiZoom.exchange (snapUiZoom (zoom));

    // Cleaned first, because replaceState would give a parameter with no element its default.
    storedstate::keepOnlyUsableValues (tree, *this);
    parameters.replaceState (tree);

    // The desktop program forces the switches off and Medium sensitivity after replaceState, and
    // returns before setFixedNotches, so there the stored fixed notches never reach the engine.
    if (wrapperType == wrapperType_Standalone)
    {
        for (const auto* id : desktopResetSwitches)
            if (auto* parameter = parameters.getParameter (id))
                parameter->setValueNotifyingHost (0.0f);

        if (auto* sensitivity = parameters.getParameter ("sensitivity"))
            sensitivity->setValueNotifyingHost (sensitivity->convertTo0to1 (desktopSensitivityIndex));
        return;
    }

    // Only outside the desktop program do the stored fixed notches replace the engine's.
    engine.setFixedNotches (parseFixedNotches (fixedNotchText));
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // Framework entry point; each call creates a new processor.
    return new ZeqDefeedbackProcessor();
}
