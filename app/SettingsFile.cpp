/*
 * Wraps the framework's properties file so that a failed save is reported through a reporter,
 * standard error unless one is given. Both the delayed save and explicit calls go through
 * saveIfNeededOrReport, which counts a file opened not to save as saved.
 */
#include "SettingsFile.h"

#include <iostream>

SettingsFile::SettingsFile (const juce::File& file, const Options& options, Reporter newReporter)
    : juce::PropertiesFile (file, options),
      reporter (std::move (newReporter)),
      writesNothing (options.doNotSave)
{
    if (! reporter)
        reporter = [] (const juce::String& line) { std::cerr << line << std::endl; };
}

bool SettingsFile::saveIfNeededOrReport()
{
    if (writesNothing || saveIfNeeded())
        return true;

    // std::exchange sets the flag and returns its old value, so only the first failure is
    // reported; later failures still return false.
    if (! std::exchange (failureReported, true))
        reporter (failureLine (getFile()));
    return false;
}

juce::String SettingsFile::failureLine (const juce::File& file)
{
    return "Zeq Quellor: could not write the settings file " + file.getFullPathName().quoted()
           + "; the device set-up and the state will not be remembered.";
}

void SettingsFile::timerCallback()
{
    saveIfNeededOrReport();
}
