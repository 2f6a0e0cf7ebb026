#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

/*
    The per-user settings file. The framework's file gives up silently when it cannot
    be written, and the user's device set-up and state would be lost without a word;
    this one says so, once, naming the file.
*/
class SettingsFile : public juce::PropertiesFile
{
public:
    using Reporter = std::function<void (const juce::String& line)>;

    /** Reports to standard error unless another reporter is given. Message thread. */
    SettingsFile (const juce::File& file, const Options& options, Reporter reporter = {});

    /** Saves if anything changed; reports the first failure. A file opened with the
        option not to save reports nothing. Message thread. */
    bool saveIfNeededOrReport();

    /** The one line that reports a failed save of this file. */
    static juce::String failureLine (const juce::File& file);

private:
    // The framework's delayed save, 3000 ms after a change.
    void timerCallback() override;

    Reporter reporter;
    const bool writesNothing;
    bool failureReported = false;
};
