#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The wrapper type the next processor is built with, as the framework's plug-in
    factory sets it; restored to "undefined" afterwards so later tests are not affected. */
class ScopedWrapperType
{
public:
    explicit ScopedWrapperType (juce::AudioProcessor::WrapperType type)
        : previousHostType (juce::PluginHostType::jucePlugInClientCurrentWrapperType)
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = type;
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    }

    ~ScopedWrapperType()
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = previousHostType;
    }

private:
    juce::AudioProcessor::WrapperType previousHostType;
};
