/*
 * Opens the program's settings on first request: a per-user properties file backed by a read-only
 * all-users fallback, each checked with the settingscheck functions both before and after the
 * framework parses it. An unreadable per-user file is moved aside and replaced by a fresh one. A
 * damaged stored state is copied aside and dropped, and a bad all-users file is only skipped. Each
 * case sends one line to the reporter, and locations follow the XDG configuration folders.
 */
#include "AppSettings.h"

#include "SettingsCheck.h"

#include <cstdlib>
#include <iostream>

namespace
{
const char* const applicationName = "Zeq Quellor";
const char* const fileSuffix = ".settings";
const char* const commonConfigFolder = "/etc/xdg";

juce::File settingsFileIn (const juce::File& configFolder)
{
    // A folder /home/u/.config gives /home/u/.config/Zeq Quellor/Zeq Quellor.settings.
    return configFolder.getChildFile (applicationName).getChildFile (juce::String (applicationName) + fileSuffix);
}

juce::String quoted (const juce::File& file)
{
    return file.getFullPathName().quoted();
}

/** True when the file as the framework read it holds a stored state it cannot take. */
bool hasDamagedState (juce::PropertiesFile& settings)
{
    const auto& values = settings.getAllProperties();
    // The key check comes first because an absent state is no damage, while a lookup of a missing
    // key gives an empty value that fails the readability test.
    return values.containsKey (settingscheck::stateKey) && ! settingscheck::isReadableState (values[settingscheck::stateKey]);
}
} // namespace

AppSettings::AppSettings (Locations newLocations, SettingsFile::Reporter newReporter)
    : locations (std::move (newLocations)),
      reporter (std::move (newReporter))
{
    // An empty reporter is replaced, so every later report call has a target.
    if (! reporter)
        reporter = [] (const juce::String& line) { std::cerr << line << std::endl; };
}

juce::PropertiesFile* AppSettings::getUserSettings()
{
    if (userSettings == nullptr)
    {
        // The all-users file is opened first so it can be handed to the user file as its fallback,
        // which is null when that file is missing or ignored.
        commonSettings = openCommonFile();
        userSettings = openUserFile();
        userSettings->setFallbackPropertySet (commonSettings.get());
    }
    return userSettings.get();
}

std::unique_ptr<juce::PropertiesFile> AppSettings::openCommonFile()
{
    const auto& file = locations.commonFile;
    // A missing all-users file is normal and goes unreported.
    if (! file.existsAsFile())
        return {};

    auto options = fileOptions();
    options.commonToAllUsers = true;
    options.doNotSave = true;   // read as a fallback, never written

    std::unique_ptr<juce::PropertiesFile> settings;
    // A file refused by the byte check is never constructed, so the test below reports refusal and
    // parse failure with one message.
    if (settingscheck::isSafeToRead (file))
        settings = std::make_unique<juce::PropertiesFile> (file, options);

    if (settings == nullptr || ! settings->isValidFile() || ! settingscheck::valuesAreSafe (settings->getAllProperties()))
    {
        reporter ("Zeq Quellor: the all-users settings file " + quoted (file) + " could not be read safely and is ignored.");
        return {};
    }

    if (hasDamagedState (*settings))
    {
        reporter ("Zeq Quellor: the stored state in the all-users settings file " + quoted (file) + " is damaged and is ignored.");
        // The key is dropped from the in-memory values only; with doNotSave set, the file itself
        // is never rewritten.
        settings->getAllProperties().remove (settingscheck::stateKey);
    }
    return settings;
}

std::unique_ptr<SettingsFile> AppSettings::openUserFile()
{
    const auto& file = locations.userFile;
    const bool exists = file.existsAsFile();

    std::unique_ptr<SettingsFile> settings;
    // A missing file has nothing to check, and the framework starts it empty.
    if (! exists || settingscheck::isSafeToRead (file))
    {
        settings = std::make_unique<SettingsFile> (file, fileOptions(), reporter);
        if (! exists || (settings->isValidFile() && settingscheck::valuesAreSafe (settings->getAllProperties())))
        {
            if (exists && hasDamagedState (*settings))
            {
                // The rest of the file stays in use; the state it held is kept in a copy only.
                const auto copy = settingscheck::setAside (file, true);
                reporter ("Zeq Quellor: the stored state in the settings file " + quoted (file) + " is damaged and is ignored; "
                          + (copy != juce::File() ? "the file as it was is kept as " + quoted (copy) + "."
                                                  : "the file as it was could not be kept as "
                                                        + quoted (settingscheck::setAsideNameFor (file)) + "."));
                // Removed through the properties file, so it counts as a change and the next save
                // writes the file without it.
                settings->removeValue (settingscheck::stateKey);
            }
            return settings;
        }
    }

    // Not readable: set aside, and start as with no file.
    settings.reset();
    // Moving the file itself frees its path, so the fresh properties file below starts empty under
    // the same name.
    const auto aside = settingscheck::setAside (file, false);
    if (aside != juce::File())
    {
        reporter ("Zeq Quellor: the settings file " + quoted (file) + " could not be read safely; it is kept as " + quoted (aside)
                  + " and the program starts without it.");
        return std::make_unique<SettingsFile> (file, fileOptions(), reporter);
    }

    // It stays where it is, unread and never overwritten.
    reporter ("Zeq Quellor: the settings file " + quoted (file) + " could not be read safely nor be set aside as "
              + quoted (settingscheck::setAsideNameFor (file))
              + "; the program starts without it and keeps no settings.");
    auto options = fileOptions();
    options.doNotSave = true;
    // An empty file with saving off keeps the settings in memory only, so the unread file is never
    // overwritten.
    return std::make_unique<SettingsFile> (juce::File(), options, reporter);
}

bool AppSettings::saveIfNeeded()
{
    // Nothing opened yet means nothing to save, which counts as success.
    return userSettings == nullptr || userSettings->saveIfNeededOrReport();
}

juce::PropertiesFile::Options AppSettings::fileOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = fileSuffix;
    options.folderName = {};
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

// For example, "/tmp/cfg" gives /tmp/cfg/Zeq Quellor/Zeq Quellor.settings, while "cfg" or an empty
// value gives <home>/.config/Zeq Quellor/Zeq Quellor.settings.
juce::File AppSettings::userFileFor (const juce::String& xdgConfigHome, const juce::File& homeFolder)
{
    // XDG ignores a relative or empty XDG_CONFIG_HOME, and "~" is no absolute path.
    const auto configFolder = xdgConfigHome.startsWithChar ('/') ? juce::File (xdgConfigHome)
                                                                 : homeFolder.getChildFile (".config");
    return settingsFileIn (configFolder);
}

AppSettings::Locations AppSettings::forThisUser()
{
    // An unset variable becomes an empty value, which leads to the home folder's .config.
    const auto* xdgConfigHome = std::getenv ("XDG_CONFIG_HOME");
    return { userFileFor (juce::String::fromUTF8 (xdgConfigHome != nullptr ? xdgConfigHome : ""),
                          juce::File::getSpecialLocation (juce::File::userHomeDirectory)),
             settingsFileIn (juce::File (commonConfigFolder)) };
}
