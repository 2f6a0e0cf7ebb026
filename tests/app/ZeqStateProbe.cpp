// The end-to-end test's window into the program's stored state, through the
// processor's own state code:
//
//   zeq_state_probe make-settings FILE name=value...   writes a settings file that opens
//       the JACK device "system" at 48 kHz, with a stored state holding the given
//       parameter values (and "uiZoom")
//   zeq_state_probe show-settings FILE   prints the keys of a settings file and the
//       parameters of its stored state ("filterState=absent" when there is none)
//   zeq_state_probe show-state FILE      prints the parameters of a saved state file
//
// A state is read back in full (not under the desktop rule), so what was stored shows.

#include "engine/ZeqDefeedbackProcessor.h"

#include <juce_events/juce_events.h>

#include <cstdio>

namespace
{
const char* const parameterIds[] = { "strength", "sensitivity", "noise", "ringout", "lockFixed", "bypass", "mute" };

void printState (const juce::MemoryBlock& state)
{
    ZeqDefeedbackProcessor processor;
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    juce::String line;
    for (const auto* id : parameterIds)
    {
        auto* parameter = processor.parameters.getParameter (id);
        line << id << "=" << juce::String (parameter->convertFrom0to1 (parameter->getValue()), 2) << " ";
    }
    line << "uiZoom=" << juce::String (processor.uiZoom.load(), 2);
    std::printf ("%s\n", line.toRawUTF8());
}

juce::PropertiesFile::Options fileOptions()
{
    juce::PropertiesFile::Options options;
    options.millisecondsBeforeSaving = -1;
    return options;
}

int makeSettings (const juce::File& file, const juce::StringArray& assignments)
{
    ZeqDefeedbackProcessor processor;
    for (const auto& assignment : assignments)
    {
        const auto name = assignment.upToFirstOccurrenceOf ("=", false, false);
        const auto value = assignment.fromFirstOccurrenceOf ("=", false, false).getFloatValue();
        if (name == "uiZoom")
            processor.uiZoom.store (value);
        else if (auto* parameter = processor.parameters.getParameter (name))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        else
        {
            std::fprintf (stderr, "no parameter %s\n", name.toRawUTF8());
            return 2;
        }
    }

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::PropertiesFile settings (file, fileOptions());
    juce::XmlElement device ("DEVICESETUP");
    device.setAttribute ("deviceType", "JACK");
    device.setAttribute ("audioOutputDeviceName", "system");
    device.setAttribute ("audioInputDeviceName", "system");
    device.setAttribute ("audioDeviceRate", 48000.0);
    device.setAttribute ("audioDeviceBufferSize", 256);
    settings.setValue ("audioSetup", &device);
    settings.setValue ("filterState", state.toBase64Encoding());
    return settings.save() ? 0 : 1;
}

int showSettings (const juce::File& file)
{
    if (! file.existsAsFile())
    {
        std::printf ("no settings file\n");
        return 1;
    }
    juce::PropertiesFile settings (file, fileOptions());
    std::printf ("keys=%s\n", settings.getAllProperties().getAllKeys().joinIntoString (",").toRawUTF8());
    for (const auto* key : { "windowX", "windowY", "shouldMuteInput" })
        std::printf ("%s=%s\n", key, settings.getValue (key, "absent").toRawUTF8());

    juce::MemoryBlock state;
    if (! settings.containsKey ("filterState") || ! state.fromBase64Encoding (settings.getValue ("filterState")))
    {
        std::printf ("filterState=absent\n");
        return 0;
    }
    printState (state);
    return 0;
}

int showState (const juce::File& file)
{
    juce::MemoryBlock state;
    if (! file.loadFileAsData (state) || state.isEmpty())
    {
        std::printf ("no state file\n");
        return 1;
    }
    printState (state);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: zeq_state_probe make-settings|show-settings|show-state FILE [name=value...]\n");
        return 2;
    }

    const juce::String command (argv[1]);
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[2])));
    if (command == "make-settings")
    {
        juce::StringArray assignments;
        for (int i = 3; i < argc; ++i)
            assignments.add (argv[i]);
        return makeSettings (file, assignments);
    }
    if (command == "show-settings")
        return showSettings (file);
    if (command == "show-state")
        return showState (file);

    std::fprintf (stderr, "unknown command %s\n", argv[1]);
    return 2;
}
