#pragma once

#include "SettingsFile.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

/*
    The program's settings: a per-user file, written by the framework's standalone
    holder and window, with an all-users file of the same name read as its fallback and
    never written. On Linux both live where the XDG base directories put configuration:
    $XDG_CONFIG_HOME (or ~/.config) and /etc/xdg, in a folder named after the program.

    A file the framework cannot be given safely is never handed to it. A per-user file
    that cannot be read is set aside beside itself and the program starts as with no
    file; a damaged stored state is dropped, with the file as it was copied beside. An
    all-users file is only ignored. Each is said in one line on standard error.
*/
class AppSettings
{
public:
    struct Locations
    {
        juce::File userFile;
        juce::File commonFile;
    };

    /** Opens nothing until the settings are first asked for. Reports to standard error
        unless another reporter is given. Message thread. */
    explicit AppSettings (Locations locations, SettingsFile::Reporter reporter = {});

    /** The per-user file (opened with its fallback on first use). Message thread. */
    juce::PropertiesFile* getUserSettings();

    /** Saves the per-user file if it changed; a failure is reported once on standard
        error. Message thread. */
    bool saveIfNeeded();

    /** The file options: XML, saved 3000 ms after a change, no process lock. */
    static juce::PropertiesFile::Options fileOptions();

    /** The per-user settings file for this value of XDG_CONFIG_HOME and home folder:
        XDG_CONFIG_HOME when it is an absolute path, otherwise <home>/.config. */
    static juce::File userFileFor (const juce::String& xdgConfigHome, const juce::File& homeFolder);

    /** Both files for the user running the program. */
    static Locations forThisUser();

private:
    std::unique_ptr<juce::PropertiesFile> openCommonFile();
    std::unique_ptr<SettingsFile> openUserFile();

    Locations locations;
    SettingsFile::Reporter reporter;
    std::unique_ptr<juce::PropertiesFile> commonSettings;   // the fallback; outlives the user file
    std::unique_ptr<SettingsFile> userSettings;
};
