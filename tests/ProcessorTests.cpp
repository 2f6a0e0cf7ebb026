/*
 * Unit tests for the processor: its name and its analysis thread's name, the exact parameter
 * table, the supported bus layouts, and what a processed block does to channels and to the
 * engine's settings. The PreparedProcessor fixture prepares at 48 kHz, can optionally switch to
 * bypass first, and releases resources when it is destroyed. fill writes seeded noise, giving each
 * channel its own seed. Tests that check engine internals read them through FeedbackEngineProbe
 * after a block has run, because the parameter values only reach the engine inside processBlock.
 */
#include "engine/AnalysisThread.h"
#include "engine/ZeqDefeedbackProcessor.h"
#include "FeedbackEngineProbe.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cstring>

TEST (Processor, NameIsTheProgramsName)
{
    ZeqDefeedbackProcessor processor;
    EXPECT_EQ (processor.getName(), juce::String ("Zeq Quellor"));
}

TEST (Processor, AnalysisThreadCarriesItsName)
{
    FeedbackEngine engine;
    // The check relies on construction alone leaving the thread stopped.
    AnalysisThread thread (engine);
    EXPECT_EQ (thread.getThreadName(), juce::String ("ZEQ analysis"));
    EXPECT_FALSE (thread.isThreadRunning()) << "the thread starts only with prepareToPlay";
}

namespace
{
// One row per float parameter: id, display name, plain-unit range and step, plain-unit default,
// and unit label.
struct FloatParameterCase
{
    const char* id;
    const char* name;
    float start, end, interval, defaultValue;
    const char* label;
};

// Switch rows need only id and name, because every switch is checked to default to off.
struct SwitchParameterCase
{
    const char* id;
    const char* name;
};

/** The normalised default; the parameter classes hide it behind the base class. */
float defaultOf (const juce::AudioProcessorParameter& p) { return p.getDefaultValue(); }
} // namespace

// The host, the state blob and the user interface all bind to these identifiers: any
// drift in id, range, step or default breaks stored states and the panel's controls.
TEST (ProcessorParameters, LayoutMatchesTheTableInOrder)
{
    ZeqDefeedbackProcessor processor;
    const auto& params = processor.getParameters();
    // The count must stay equal to the length of order, since the loop below indexes it up to 7.
    ASSERT_EQ (params.size(), 7);

    const char* const order[] = { "strength", "sensitivity", "noise", "ringout", "lockFixed", "bypass", "mute" };
    for (int i = 0; i < 7; ++i)
    {
        // ASSERT_NE ends the test on a parameter without an id, because the following lines
        // dereference the cast result.
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (params[i]);
        ASSERT_NE (withId, nullptr) << "parameter " << i;
        EXPECT_EQ (withId->getParameterID(), juce::String (order[i])) << "parameter " << i;
        EXPECT_EQ (withId->getVersionHint(), 1) << order[i];
        EXPECT_TRUE (withId->isAutomatable()) << order[i];
    }

    // Sensitivity is not in this table because it is a choice parameter, checked separately below.
    const FloatParameterCase floats[] = {
        { "strength", "Strength", 0.0f, 100.0f, 1.0f, 60.0f, "%" },
        { "noise", "Noise", -15.0f, 0.0f, 0.5f, 0.0f, "dB" },
    };
    for (const auto& c : floats)
    {
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (processor.parameters.getParameter (c.id));
        ASSERT_NE (p, nullptr) << c.id << " is a float parameter";
        // getName (100) allows up to 100 characters, so the full display name is compared.
        EXPECT_EQ (p->getName (100), juce::String (c.name)) << c.id;
        EXPECT_EQ (p->range.start, c.start) << c.id;
        EXPECT_EQ (p->range.end, c.end) << c.id;
        EXPECT_EQ (p->range.interval, c.interval) << c.id;
        // A skew of 1 with no symmetric skew keeps the mapping between normalised and plain values
        // linear, so 0.5 normalised is the midpoint of the range.
        EXPECT_EQ (p->range.skew, 1.0f) << c.id;
        EXPECT_FALSE (p->range.symmetricSkew) << c.id;
        // The default is stored normalised. Converting it back must give the plain default: for
        // noise, 0 dB in -15..0 is 1.0 normalised and returns 0.0, and strength 60 in 0..100 is
        // 0.6.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (defaultOf (*p)), c.defaultValue) << c.id;
        // A freshly built processor must already sit at its default value, not only report it.
        EXPECT_FLOAT_EQ (p->get(), c.defaultValue) << c.id;
        EXPECT_EQ (p->getLabel(), juce::String (c.label)) << c.id;
    }

    auto* sensitivity = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter ("sensitivity"));
    ASSERT_NE (sensitivity, nullptr);
    EXPECT_EQ (sensitivity->getName (100), juce::String ("Sensitivity"));
    EXPECT_EQ (sensitivity->choices, (juce::StringArray { "Low", "Medium", "High" }));
    // Index 1 is "Medium".
    EXPECT_EQ (sensitivity->getIndex(), 1);
    // With three choices, the normalised default maps onto 0..2, and rounding recovers the index:
    // 0.5 normalised gives 1.
    EXPECT_EQ (juce::roundToInt (sensitivity->convertFrom0to1 (defaultOf (*sensitivity))), 1);
    EXPECT_EQ (sensitivity->getLabel(), juce::String());

    const SwitchParameterCase switches[] = {
        { "ringout", "Ring-out" }, { "lockFixed", "Lock fixed" }, { "bypass", "Bypass" }, { "mute", "Mute" }
    };
    for (const auto& c : switches)
    {
        auto* p = dynamic_cast<juce::AudioParameterBool*> (processor.parameters.getParameter (c.id));
        ASSERT_NE (p, nullptr) << c.id << " is a switch";
        EXPECT_EQ (p->getName (100), juce::String (c.name)) << c.id;
        EXPECT_FALSE (p->get()) << c.id;
        // A normalised default of 0 means every switch starts off.
        EXPECT_EQ (defaultOf (*p), 0.0f) << c.id;
        EXPECT_EQ (p->getLabel(), juce::String()) << c.id;
    }

    // Stored states carry this tree type, so renaming it would stop old states from loading.
    EXPECT_EQ (processor.parameters.state.getType().toString(), juce::String ("PARAMS"));
    // The host's bypass control must be the same object as the "bypass" parameter.
    EXPECT_EQ (processor.getBypassParameter(), processor.parameters.getParameter ("bypass"));
}

TEST (ProcessorParameters, OneStereoInputAndOutputBusActiveByDefault)
{
    ZeqDefeedbackProcessor processor;
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);

    const auto* input = processor.getBus (true, 0);
    const auto* output = processor.getBus (false, 0);
    EXPECT_EQ (input->getName(), juce::String ("Input"));
    EXPECT_EQ (output->getName(), juce::String ("Output"));
    EXPECT_EQ (input->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (output->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (input->isEnabledByDefault());
    EXPECT_TRUE (output->isEnabledByDefault());
    // These totals come from the default layouts of a freshly constructed processor.
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
}

TEST (ProcessorParameters, OnlyMatchingMonoOrStereoLayoutsAreSupported)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        const char* name;
        Set in, out;
        bool supported;
    };
    // Only equal mono or stereo pairs pass. Two discrete channels fail even though the count
    // matches stereo.
    const Case cases[] = {
        { "mono/mono", Set::mono(), Set::mono(), true },
        { "stereo/stereo", Set::stereo(), Set::stereo(), true },
        { "mono/stereo", Set::mono(), Set::stereo(), false },
        { "stereo/mono", Set::stereo(), Set::mono(), false },
        { "disabled/disabled", Set::disabled(), Set::disabled(), false },
        { "two discrete/two discrete", Set::discreteChannels (2), Set::discreteChannels (2), false },
        { "5.1/5.1", Set::create5point1(), Set::create5point1(), false },
    };

    ZeqDefeedbackProcessor processor;
    for (const auto& c : cases)
    {
        // Each layout has one bus per direction, matching the processor's single input and single
        // output bus.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.supported) << c.name;
    }
}

namespace
{
/** A processor prepared at 48 kHz, optionally fully bypassed; its analysis thread runs
    until the fixture ends. */
struct PreparedProcessor
{
    // With bypassed set, one silent 1024-sample block runs before the test's own block. That
    // exceeds the 480 samples of a 10 ms ramp at 48 kHz.
    explicit PreparedProcessor (bool bypassed = false)
    {
        processor.prepareToPlay (48000.0, 512);
        if (bypassed)
        {
            // The switch reaches the engine with the next block and ramps in over 10 ms.
            processor.parameters.getRawParameterValue ("bypass")->store (1.0f);
            juce::AudioBuffer<float> rampTime (2, 1024);
            rampTime.clear();
            run (rampTime);
        }
    }

    // Each test using the fixture therefore pairs prepareToPlay with releaseResources.
    ~PreparedProcessor() { processor.releaseResources(); }

    void run (juce::AudioBuffer<float>& buffer)
    {
        // processBlock takes a MIDI buffer. An empty one is passed because the tests send no MIDI.
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    ZeqDefeedbackProcessor processor;
};

// Seeds are offset by the channel index, so seed 11 on four channels uses 11, 12, 13 and 14.
void fill (juce::AudioBuffer<float>& buffer, uint32_t seed)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        const auto noise = testsignals::whiteNoise (0.5, buffer.getNumSamples(), seed + static_cast<uint32_t> (c));
        buffer.copyFrom (c, 0, noise.data(), buffer.getNumSamples());
    }
}
} // namespace

TEST (ProcessorBlock, ChannelsBeyondTheInputsAreClearedAndInputsPassBypassed)
{
    // Bypassed from the start, the processed channels must come out as they went in,
    // so any channel that changed was cleared by the processor.
    PreparedProcessor p (true);
    // The buffer has four channels while the processor has two inputs and outputs, so channels 2
    // and 3 lie beyond the inputs.
    juce::AudioBuffer<float> buffer (4, 300);
    fill (buffer, 11);
    // The copy is taken before processing so it can be compared afterwards.
    const juce::AudioBuffer<float> input (buffer);

    p.run (buffer);

    // ASSERT_EQ stops at the first mismatching sample instead of reporting hundreds.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_EQ (buffer.getSample (c, i), input.getSample (c, i)) << "stereo input channel " << c << " sample " << i;
    for (int c = 2; c < 4; ++c)
        EXPECT_EQ (buffer.getMagnitude (c, 0, buffer.getNumSamples()), 0.0f) << "channel " << c << " is beyond the inputs";
}

TEST (ProcessorBlock, MonoLayoutClearsTheSecondChannel)
{
    ZeqDefeedbackProcessor processor;
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    // The layout is set before prepareToPlay so that the prepare sees a single channel.
    ASSERT_TRUE (processor.setBusesLayout (mono));
    ASSERT_EQ (processor.getTotalNumInputChannels(), 1);

    processor.prepareToPlay (48000.0, 256);
    processor.parameters.getRawParameterValue ("bypass")->store (1.0f);

    // The buffer keeps two channels under a mono layout, so channel 1 plays the part of a channel
    // beyond the inputs.
    juce::AudioBuffer<float> buffer (2, 1024);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);  // the bypass ramp runs its 480 samples

    // The buffer shrinks to the prepared block size of 256, and fill then overwrites its contents.
    buffer.setSize (2, 256);
    fill (buffer, 3);
    const juce::AudioBuffer<float> input (buffer);
    processor.processBlock (buffer, midi);
    processor.releaseResources();

    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (buffer.getSample (0, i), input.getSample (0, i)) << "sample " << i;
    EXPECT_EQ (buffer.getMagnitude (1, 0, 256), 0.0f);
    // The snapshot reporting one channel shows that the engine was prepared for the mono layout.
    EXPECT_EQ (processor.engine.getSnapshot().numChannels, 1);
}

TEST (ProcessorBlock, RawParameterValuesBecomeTheEngineSettings)
{
    struct Case
    {
        const char* name;
        float strength, sensitivity, noise, switches;
        double expectStrength;
        int expectSensitivity;
        double expectNoiseDb;
        bool expectSwitches;
    };
    // The cases pin the conversions. Switches turn on only above 0.5, so exactly 0.5 is off.
    // Strength is divided by 100. Sensitivity is truncated, so 1.9 becomes 1. Noise passes through
    // in dB unchanged.
    const Case cases[] = {
        { "strength 100, switches at exactly 0.5", 100.0f, 2.0f, -15.0f, 0.5f, 1.0, 2, -15.0, false },
        { "strength 0, switches just above 0.5", 0.0f, 0.0f, -7.5f, 0.5000001f, 0.0, 0, -7.5, true },
        { "defaults", 60.0f, 1.0f, 0.0f, 0.0f, 60.0 / 100.0, 1, 0.0, false },
        { "sensitivity truncated towards zero", 37.0f, 1.9f, -0.5f, 1.0f, 37.0 / 100.0, 1, -0.5, true },
    };

    PreparedProcessor p;
    auto& params = p.processor.parameters;
    auto& engine = p.processor.engine;
    juce::AudioBuffer<float> buffer (2, 64);

    for (const auto& c : cases)
    {
        // Writing the raw atomics skips normalisation, so the values are stored in plain units.
        params.getRawParameterValue ("strength")->store (c.strength);
        params.getRawParameterValue ("sensitivity")->store (c.sensitivity);
        params.getRawParameterValue ("noise")->store (c.noise);
        for (const auto* id : { "ringout", "lockFixed", "bypass", "mute" })
            params.getRawParameterValue (id)->store (c.switches);

        // Each case runs a cleared block, so only the settings differ between cases.
        buffer.clear();
        p.run (buffer);

        // The probe reads the engine's atomic settings after the block, so each expectation checks
        // the conversion done during processBlock.
        EXPECT_EQ (FeedbackEngineProbe::strength (engine).load(), c.expectStrength) << c.name;
        EXPECT_EQ (FeedbackEngineProbe::sensitivity (engine).load(), c.expectSensitivity) << c.name;
        EXPECT_EQ (FeedbackEngineProbe::noiseDb (engine).load(), c.expectNoiseDb) << c.name;
        EXPECT_EQ (FeedbackEngineProbe::ringout (engine).load(), c.expectSwitches) << c.name;
        EXPECT_EQ (FeedbackEngineProbe::lockFixed (engine).load(), c.expectSwitches) << c.name;
        EXPECT_EQ (FeedbackEngineProbe::bypass (engine).load(), c.expectSwitches) << c.name;
        EXPECT_EQ (FeedbackEngineProbe::mute (engine).load(), c.expectSwitches) << c.name;
    }
}

TEST (ProcessorBlock, PrepareToPlayTwiceKeepsTheNotchSlots)
{
    ZeqDefeedbackProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    // The fields are frequency in Hz, q and gain in dB, in the order the comparisons below read
    // them.
    const std::vector<FixedNotch> notches = { { 1000.0, 20.0, -12.0 }, { 250.5, 10.0, -18.0 } };
    processor.engine.setFixedNotches (notches);

    // The processor is re-prepared at another rate and block size and then back at 48 kHz. The
    // notches must survive both restarts.
    processor.prepareToPlay (44100.0, 256);
    processor.prepareToPlay (48000.0, 480);

    const auto kept = processor.engine.getFixedNotches();
    ASSERT_EQ (kept.size(), notches.size());
    for (size_t i = 0; i < kept.size(); ++i)
    {
        EXPECT_EQ (kept[i].frequencyHz, notches[i].frequencyHz) << "notch " << i;
        EXPECT_EQ (kept[i].q, notches[i].q) << "notch " << i;
        EXPECT_EQ (kept[i].gainDb, notches[i].gainDb) << "notch " << i;
    }

    const auto snapshot = processor.engine.getSnapshot();
    // The snapshot reflects the last prepare only.
    EXPECT_EQ (snapshot.sampleRate, 48000.0);
    // The two notches occupy the first two slots, and both must be marked active and fixed.
    for (size_t s = 0; s < 2; ++s)
        EXPECT_TRUE (snapshot.slots[s].active && snapshot.slots[s].fixed) << "slot " << s;

    // The restart re-applies the slots to the bank directly, not through the ring.
    processor.releaseResources();
    // After release, the probe reads the bank's target values directly.
    auto& bank = FeedbackEngineProbe::notchBank (processor.engine);
    for (size_t s = 0; s < 2; ++s)
    {
        EXPECT_TRUE (bank.slots[s].active) << "bank slot " << s;
        EXPECT_EQ (bank.slots[s].targetFrequencyHz, notches[s].frequencyHz) << "bank slot " << s;
        EXPECT_EQ (bank.slots[s].targetGainDb, notches[s].gainDb) << "bank slot " << s;
    }
    // An empty command queue shows that the restarts did not push the notches as commands.
    EXPECT_EQ (FeedbackEngineProbe::commandQueue (processor.engine).available(), 0u);
}
