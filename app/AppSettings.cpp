#include "AppSettings.h"

#include <cstdlib>

namespace
{
const char* const applicationName = "Zeq Quellor";
const char* const fileSuffix = ".settings";
const char* const commonConfigFolder = "/etc/xdg";

juce::File settingsFileIn (const juce::File& configFolder)
{
    return configFolder.getChildFile (applicationName).getChildFile (juce::String (applicationName) + fileSuffix);
}
} // namespace

AppSettings::AppSettings (Locations newLocations)
    : locations (std::move (newLocations))
{
}

juce::PropertiesFile* AppSettings::getUserSettings()
{
    if (userSettings == nullptr)
    {
        auto commonOptions = fileOptions();
        commonOptions.commonToAllUsers = true;
        commonOptions.doNotSave = true;   // read as a fallback, never written
        commonSettings = std::make_unique<juce::PropertiesFile> (locations.commonFile, commonOptions);

        userSettings = std::make_unique<SettingsFile> (locations.userFile, fileOptions());
        userSettings->setFallbackPropertySet (commonSettings.get());
    }
    return userSettings.get();
}

bool AppSettings::saveIfNeeded()
{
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

juce::File AppSettings::userFileFor (const juce::String& xdgConfigHome, const juce::File& homeFolder)
{
    // XDG ignores a relative or empty XDG_CONFIG_HOME, and "~" is no absolute path.
    const auto configFolder = xdgConfigHome.startsWithChar ('/') ? juce::File (xdgConfigHome)
                                                                 : homeFolder.getChildFile (".config");
    return settingsFileIn (configFolder);
}

AppSettings::Locations AppSettings::forThisUser()
{
    const auto* xdgConfigHome = std::getenv ("XDG_CONFIG_HOME");
    return { userFileFor (juce::String::fromUTF8 (xdgConfigHome != nullptr ? xdgConfigHome : ""),
                          juce::File::getSpecialLocation (juce::File::userHomeDirectory)),
             settingsFileIn (juce::File (commonConfigFolder)) };
}
