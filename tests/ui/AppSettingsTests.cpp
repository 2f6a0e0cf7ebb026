#include "app/AppSettings.h"
#include "app/SettingsFile.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
struct TempFolder
{
    juce::TemporaryFile temporary;
    juce::File folder = temporary.getFile();

    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
};

juce::String textOf (const juce::File& file)
{
    return file.loadFileAsString();
}
} // namespace

TEST (AppSettings, TheUserFileFollowsXdgConfigHome)
{
    const juce::File home ("/home/ana");
    struct Case
    {
        const char* xdgConfigHome;
        const char* expected;
    };
    const Case cases[] = {
        { "/srv/config", "/srv/config/Zeq Quellor/Zeq Quellor.settings" },
        { "/srv/config/", "/srv/config/Zeq Quellor/Zeq Quellor.settings" },
        { "", "/home/ana/.config/Zeq Quellor/Zeq Quellor.settings" },
        { "relative/config", "/home/ana/.config/Zeq Quellor/Zeq Quellor.settings" },  // not absolute: ignored
        { "~/elsewhere", "/home/ana/.config/Zeq Quellor/Zeq Quellor.settings" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (AppSettings::userFileFor (c.xdgConfigHome, home).getFullPathName(), c.expected)
            << "XDG_CONFIG_HOME=\"" << c.xdgConfigHome << "\"";

    EXPECT_EQ (AppSettings::forThisUser().commonFile.getFullPathName(), "/etc/xdg/Zeq Quellor/Zeq Quellor.settings");
}

TEST (AppSettings, WritesTheFrameworksXmlToTheUserFileAndReadsTheCommonOneAsFallbackOnly)
{
    const TempFolder temp;
    const auto userFile = temp.folder.getChildFile ("user/Zeq Quellor/Zeq Quellor.settings");
    const auto commonFile = temp.folder.getChildFile ("common/Zeq Quellor/Zeq Quellor.settings");
    commonFile.getParentDirectory().createDirectory();
    const juce::String commonText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                    "  <VALUE name=\"lastStateFile\" val=\"/shared/show.state\"/>\n"
                                    "  <VALUE name=\"windowX\" val=\"40\"/>\n</PROPERTIES>\n";
    ASSERT_TRUE (commonFile.replaceWithText (commonText));
    const auto commonBytes = textOf (commonFile);

    {
        AppSettings settings ({ userFile, commonFile });
        auto* user = settings.getUserSettings();
        ASSERT_NE (user, nullptr);
        EXPECT_EQ (user->getValue ("lastStateFile"), "/shared/show.state") << "read through the fallback";
        EXPECT_EQ (user->getValue ("windowX"), "40");

        user->setValue ("windowX", 123);
        user->setValue ("Window", "case matters");
        EXPECT_TRUE (settings.saveIfNeeded());
    }

    EXPECT_EQ (textOf (commonFile), commonBytes) << "the all-users file is never written";

    const auto xml = juce::parseXML (userFile);
    ASSERT_NE (xml, nullptr) << textOf (userFile);
    EXPECT_TRUE (xml->hasTagName ("PROPERTIES"));
    juce::StringPairArray values;
    for (auto* e : xml->getChildWithTagNameIterator ("VALUE"))
        values.set (e->getStringAttribute ("name"), e->getStringAttribute ("val"));
    EXPECT_EQ (values["windowX"], "123");
    EXPECT_EQ (values["Window"], "case matters");
    EXPECT_FALSE (values.containsKey ("lastStateFile")) << "fallback values are not copied into the user file";
}

TEST (SettingsFile, AnUnwritableFileIsReportedOnceByName)
{
    const TempFolder temp;
    const auto blocker = temp.folder.getChildFile ("config");
    ASSERT_TRUE (blocker.replaceWithText ("a plain file where a folder should be"));
    const auto file = blocker.getChildFile ("Zeq Quellor/Zeq Quellor.settings");

    juce::StringArray reports;
    SettingsFile settings (file, AppSettings::fileOptions(), [&] (const juce::String& line) { reports.add (line); });
    settings.setValue ("windowX", 10);
    EXPECT_FALSE (settings.saveIfNeededOrReport());
    settings.setValue ("windowY", 20);
    EXPECT_FALSE (settings.saveIfNeededOrReport());

    ASSERT_EQ (reports.size(), 1) << reports.joinIntoString (" | ");
    EXPECT_TRUE (reports[0].contains (file.getFullPathName())) << reports[0];
    EXPECT_FALSE (reports[0].containsChar ('\n'));
}

TEST (SettingsFile, TheDelayedSaveReportsAFailureToo)
{
    const TempFolder temp;
    const auto blocker = temp.folder.getChildFile ("config");
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));

    auto options = AppSettings::fileOptions();
    options.millisecondsBeforeSaving = 20;
    juce::StringArray reports;
    SettingsFile settings (blocker.getChildFile ("x.settings"), options, [&] (const juce::String& line) { reports.add (line); });
    settings.setValue ("audioSetup", "x");
    uitest::runMessageLoop (300);
    EXPECT_EQ (reports.size(), 1);
}

TEST (SettingsFile, AWritableFileIsSavedWithoutAWord)
{
    const TempFolder temp;
    const auto file = temp.folder.getChildFile ("new/folder/x.settings");
    int reports = 0;
    SettingsFile settings (file, AppSettings::fileOptions(), [&] (const juce::String&) { ++reports; });
    settings.setValue ("windowX", 5);
    EXPECT_TRUE (settings.saveIfNeededOrReport());
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (reports, 0);
}
