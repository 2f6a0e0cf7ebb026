#pragma once

#include "AnalysisThread.h"
#include "FeedbackEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/**
    The audio processor the standalone wrapper hosts: buses, the seven parameters, the
    state, and one EngineSettings record per block for the engine. No signal
    processing of its own.
*/
class ZeqDefeedbackProcessor : public juce::AudioProcessor
{
public:
    ZeqDefeedbackProcessor();
    ~ZeqDefeedbackProcessor() override;

    const juce::String getName() const override;

    /** Message thread: stops the analysis, prepares the engine, starts the analysis. */
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    /** Audio thread: takes no lock and allocates nothing. */
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorParameter* getBypassParameter() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    /** Message thread. */
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    juce::AudioProcessorValueTreeState parameters;
    FeedbackEngine engine;
    std::atomic<float> uiZoom { 1.0f };  // 1.0, 1.25 or 1.5

private:
    static constexpr int threadStopTimeoutMs = 1000;

    AnalysisThread analysisThread;

    std::atomic<float>* strengthValue = nullptr;
    std::atomic<float>* sensitivityValue = nullptr;
    std::atomic<float>* noiseValue = nullptr;
    std::atomic<float>* ringoutValue = nullptr;
    std::atomic<float>* lockFixedValue = nullptr;
    std::atomic<float>* bypassValue = nullptr;
    std::atomic<float>* muteValue = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZeqDefeedbackProcessor)
};
