/*
 * Tests the settings storage. AppSettings places the user file under XDG_CONFIG_HOME and reads the
 * all-users file only as a fallback, and SettingsFile reports a failed save once. settingscheck
 * decides which bytes, stored values and stored states may reach the framework's XML and state
 * readers, and moves damaged files aside under free names. The helpers build a temporary tree with
 * a user file and an all-users file, a settings text in the framework's XML form, and a state blob
 * written by the processor. The later AppSettings tests open damaged files through that tree and
 * check what is kept, reported and set aside.
 */
#include "app/AppSettings.h"
#include "app/SettingsCheck.h"
#include "app/SettingsFile.h"
#include "engine/StoredState.h"
#include "engine/ZeqDefeedbackProcessor.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
// The TemporaryFile only provides an unused name. The folder is made at that name and removed with
// everything in it when the struct goes. folder is initialised from temporary, so temporary must
// be declared first.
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

// Returns the file's exact bytes, with no text conversion, so comparisons also catch changed zero
// bytes or line ends.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

// Takes the size from the string, not from a terminator, so embedded zero bytes such as those in
// the binary-format cases are kept.
juce::MemoryBlock bytesOf (const std::string& text)
{
    return juce::MemoryBlock (text.data(), text.size());
}

/** A state the processor writes, in the framework's text form as the holder stores it. */
juce::String storedState()
{
    // A freshly made processor, so the state holds the default parameter values in the "<byte
    // count>.<encoded data>" form that the checks below take apart.
    ZeqDefeedbackProcessor processor;
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob.toBase64Encoding();
}

std::string settingsText (const juce::String& state)
{
    // The framework's properties XML with a device set-up stored as a nested element, windowX 123
    // and the given text as filterState, so a test can damage the state alone and see whether the
    // rest survives.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
           "  <VALUE name=\"audioSetup\">\n    <DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"card\"/>\n  </VALUE>\n"
           "  <VALUE name=\"windowX\" val=\"123\"/>\n"
           "  <VALUE name=\"filterState\" val=\"" + state.toStdString() + "\"/>\n</PROPERTIES>\n";
}

/** A user file and an all-users file in a temporary folder, and the lines reported. */
struct SettingsFolder
{
    TempFolder temp;
    // The two files sit in sibling folders laid out like the real ones. Only their parent folders
    // are created, so both files start absent.
    juce::File userFile = temp.folder.getChildFile ("user/Zeq Quellor/Zeq Quellor.settings");
    juce::File commonFile = temp.folder.getChildFile ("common/Zeq Quellor/Zeq Quellor.settings");
    juce::StringArray reports;

    SettingsFolder()
    {
        userFile.getParentDirectory().createDirectory();
        commonFile.getParentDirectory().createDirectory();
    }

    AppSettings open()
    {
        // Each reported line is appended, so tests can count the reports and read their text.
        return AppSettings ({ userFile, commonFile }, [this] (const juce::String& line) { reports.add (line); });
    }

    // Set-aside names are the user file's name plus a suffix, in the same folder, such as
    // ".damaged2".
    juce::File aside (const char* suffix) const { return userFile.getSiblingFile (userFile.getFileName() + suffix); }
};
} // namespace

TEST (AppSettings, TheUserFileFollowsXdgConfigHome)
{
    // A fixed home folder keeps the expected paths independent of the machine running the test.
    const juce::File home ("/home/ana");
    struct Case
    {
        const char* xdgConfigHome;
        const char* expected;
    };
    // An absolute value is used, with a trailing slash dropped. An empty, relative or "~"-prefixed
    // value falls back to .config under home, following the XDG rule that relative paths are
    // ignored.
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

    // The all-users file is always at the fixed system location, whatever the environment holds.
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
    // Kept so the test can show after the save that the all-users file did not change.
    const auto commonBytes = textOf (commonFile);

    {
        // The user file does not exist yet, so every value read here comes through the fallback.
        AppSettings settings ({ userFile, commonFile });
        auto* user = settings.getUserSettings();
        ASSERT_NE (user, nullptr);
        EXPECT_EQ (user->getValue ("lastStateFile"), "/shared/show.state") << "read through the fallback";
        EXPECT_EQ (user->getValue ("windowX"), "40");

        user->setValue ("windowX", 123);
        user->setValue ("Window", "case matters");
        // Only the all-users parent folder was created, so this save also creates the user file's
        // folders.
        EXPECT_TRUE (settings.saveIfNeeded());
    }

    EXPECT_EQ (textOf (commonFile), commonBytes) << "the all-users file is never written";

    const auto xml = juce::parseXML (userFile);
    ASSERT_NE (xml, nullptr) << textOf (userFile);
    EXPECT_TRUE (xml->hasTagName ("PROPERTIES"));
    juce::StringPairArray values;
    // Reads the saved file as plain XML rather than through PropertiesFile, so the check covers
    // the written form itself.
    for (auto* e : xml->getChildWithTagNameIterator ("VALUE"))
        values.set (e->getStringAttribute ("name"), e->getStringAttribute ("val"));
    EXPECT_EQ (values["windowX"], "123");
    EXPECT_EQ (values["Window"], "case matters");
    EXPECT_FALSE (values.containsKey ("lastStateFile")) << "fallback values are not copied into the user file";
}

TEST (SettingsFile, AnUnwritableFileIsReportedOnceByName)
{
    const TempFolder temp;
    // A plain file named config stands where a folder must be created, so every save under it
    // fails.
    const auto blocker = temp.folder.getChildFile ("config");
    ASSERT_TRUE (blocker.replaceWithText ("a plain file where a folder should be"));
    const auto file = blocker.getChildFile ("Zeq Quellor/Zeq Quellor.settings");

    juce::StringArray reports;
    SettingsFile settings (file, AppSettings::fileOptions(), [&] (const juce::String& line) { reports.add (line); });
    settings.setValue ("windowX", 10);
    EXPECT_FALSE (settings.saveIfNeededOrReport());
    settings.setValue ("windowY", 20);
    EXPECT_FALSE (settings.saveIfNeededOrReport());

    // Two failed saves after two changes still give one report, on a single line that names the
    // full path.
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
    // With a 20 ms delay, setValue only schedules the save on a timer. The 300 ms message loop
    // lets it fire, so the failure is reported from there.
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
    // Neither folder exists, so a silent success also shows that the save creates them.
    const auto file = temp.folder.getChildFile ("new/folder/x.settings");
    int reports = 0;
    SettingsFile settings (file, AppSettings::fileOptions(), [&] (const juce::String&) { ++reports; });
    settings.setValue ("windowX", 5);
    EXPECT_TRUE (settings.saveIfNeededOrReport());
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (reports, 0);
}

//==============================================================================
TEST (SettingsCheck, AStoredStateIsTakenOnlyInTheFormTheFrameworkWritesIt)
{
    const auto valid = storedState();
    const auto length = valid.upToFirstOccurrenceOf (".", false, false);
    const auto encoded = valid.fromFirstOccurrenceOf (".", false, false);
    // The byte count must equal the encoded length times 6 / 8. For example, 16 characters carry
    // 96 bits, which is 12 bytes.
    ASSERT_EQ (length.getIntValue(), (encoded.length() * 6) / 8) << valid;

    // Zero-filled and one byte over storedstate::maxBlobBytes, so that case fails on size alone
    // even though it is encoded properly.
    juce::MemoryBlock tooLarge (static_cast<size_t> (storedstate::maxBlobBytes) + 1, true);
    // 18 is the length of the literal without its terminator.
    juce::MemoryBlock notAState ("not a state at all", 18);

    struct Case
    {
        const char* name;
        juce::String value;
        bool readable;
    };
    // Only the exact output of the framework is accepted. Each other case changes one thing: the
    // sign, digits or range of the length, its agreement with the data, the alphabet, or the
    // content. 4294967296 is one past the largest 32-bit unsigned value. The off-by-one and
    // shorter lengths catch a check that allows any slack.
    const Case cases[] = {
        { "as the program writes it", valid, true },
        { "a negative length", "-1.ABCD", false },
        { "the negative of the real length", "-" + valid, false },
        { "a length above the bound", "4294967296." + encoded, false },
        { "a length beyond every integer", "99999999999999999999999." + encoded, false },
        { "a length longer than the data", juce::String (length.getIntValue() + 1000) + "." + encoded, false },
        { "a length one byte longer than the data", juce::String (length.getIntValue() + 1) + "." + encoded, false },
        { "a length shorter than the data", juce::String (length.getIntValue() - 10) + "." + encoded, false },
        { "a character dropped", length + "." + encoded.dropLastCharacters (1), false },
        { "a character outside the alphabet", length + "." + encoded.replaceSection (5, 1, "="), false },
        { "a sign before the length", "+" + valid, false },
        { "a space before the length", " " + valid, false },
        { "no length", "." + encoded, false },
        { "no dot", encoded, false },
        { "empty", "", false },
        { "a zero length", "0.", false },
        { "one byte above the bound, well encoded", tooLarge.toBase64Encoding(), false },
        { "well encoded, but no state", notAState.toBase64Encoding(), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (settingscheck::isReadableState (c.value), c.readable) << c.name;
}

TEST (SettingsCheck, OnlyFilesTheFrameworksReaderSurvivesAreHandedToIt)
{
    std::string nested;
    // 2000 levels of nesting, to show that deep nesting is refused before the reader ever sees it.
    for (int i = 0; i < 2000; ++i) nested += "<a>";
    for (int i = 0; i < 2000; ++i) nested += "</a>";

    struct Case
    {
        const char* name;
        std::string bytes;
        bool safe;
    };
    // A truncated file and bytes after a zero byte pass, because the reader stops there.
    // Processing instructions, deep nesting, a DOCTYPE, malformed UTF-8, the framework's binary
    // formats and oversized files are all refused.
    const Case cases[] = {
        { "a file as the program writes it", settingsText (storedState()), true },
        { "a truncated file (the framework then reads nothing)", settingsText ("1.AB").substr (0, 80), true },
        { "a zero byte after the document", settingsText ("1.AB") + std::string (1, '\0') + "<?x?>t", true },
        { "a processing instruction inside PROPERTIES", "<PROPERTIES><?zq x?>text</PROPERTIES>", false },
        { "2000 nested elements", "<PROPERTIES>" + nested + "</PROPERTIES>", false },
        { "a DOCTYPE", "<!DOCTYPE PROPERTIES [<!ENTITY e \"ab;c&d\">]><PROPERTIES/>", false },
        { "malformed UTF-8", "<PROPERTIES><VALUE name=\"x\" val=\"&\xbb\x87\"/></PROPERTIES>", false },
        { "the framework's binary format", std::string ("PROP\x01\x00\x00\x00", 8), false },
        { "the framework's compressed binary format", std::string ("CPRP\x1f\x8b", 6), false },
        { "one byte above the bound", settingsText ("1.AB") + std::string (static_cast<size_t> (settingscheck::maxFileBytes), ' '), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (settingscheck::isSafeToRead (bytesOf (c.bytes)), c.safe) << c.name;
}

// Every stored value is parsed by the framework's XML reader at each save, but the reader
// gives up at once on a value whose first character after blanks is not "<". A file name
// may hold "<!" or "<?"; only the values the reader parses need to pass its guard.
TEST (SettingsCheck, OnlyStoredValuesTheReaderParsesAreGuarded)
{
    struct Case
    {
        const char* name;
        juce::String value;
        bool safe;
    };
    // A value whose first character after blanks is not "<" passes whatever it holds. One that
    // starts with "<" must pass the guard, even after whitespace.
    const Case cases[] = {
        { "a number", "12", true },
        { "a device set-up", "<DEVICESETUP deviceType=\"ALSA\"/>", true },
        { "a path holding \"<!\"", "/home/ana/estados <!b>.state", true },
        { "a path holding a processing instruction", "/home/ana/a <x><?y z?>.state", true },
        { "a path holding a DOCTYPE", "/tmp/<!DOCTYPE x [<!ENTITY e \"a\">]>", true },
        { "a processing instruction inside an element", "<A><?zq x?>t</A>", false },
        { "the same after blanks", " \t\r\n<A><?zq x?>t</A>", false },
        { "a DOCTYPE first", "<!DOCTYPE A [<!ENTITY e \"ab;c&d\">]><A/>", false },
    };
    for (const auto& c : cases)
    {
        // windowX is harmless in every case, so the result depends on lastStateFile alone.
        juce::StringPairArray values;
        values.set ("windowX", "12");
        values.set ("lastStateFile", c.value);
        EXPECT_EQ (settingscheck::valuesAreSafe (values), c.safe) << c.name;
    }

    // What the framework then does with such a path: it reads nothing from it, and the
    // value comes back as it was stored.
    TempFolder temp;
    const auto file = temp.folder.getChildFile ("paths.settings");
    const juce::String path ("/home/ana/a <x><?y z?> <!b>.state");
    {
        juce::PropertiesFile::Options options;
        juce::PropertiesFile settings (file, options);
        // A missing key gives a null XML value rather than an error.
        EXPECT_EQ (settings.getXmlValue ("none"), nullptr);
        settings.setValue ("lastStateFile", path);
        ASSERT_TRUE (settings.save());
    }
    juce::PropertiesFile::Options options;
    // Opened anew from disk, so the path makes a real round trip through save and load.
    juce::PropertiesFile again (file, options);
    EXPECT_EQ (again.getValue ("lastStateFile"), path);
    EXPECT_TRUE (settingscheck::valuesAreSafe (again.getAllProperties()));
}

// A damaged file is set aside under a name no file has, and a name another program took
// in the meantime is never replaced: the framework's move deletes its target first.
TEST (SettingsCheck, SettingAsideNeverReplacesAFile)
{
    TempFolder temp;
    const auto file = temp.folder.getChildFile ("Zeq Quellor.settings");
    auto aside = [&] (const char* suffix) { return file.getSiblingFile (file.getFileName() + suffix); };
    auto write = [] (const juce::File& f, const juce::String& text) { ASSERT_TRUE (f.replaceWithText (text)); };

    // The name asked for is taken: the next free one is used and the other stays.
    write (aside (".damaged"), "first copy");
    write (aside (".damaged3"), "third copy");
    const auto source = temp.folder.getChildFile ("source");
    write (source, "second copy");
    // ".damaged" and ".damaged3" are taken, so the first free numbered name, ".damaged2", is used.
    // The search takes the lowest free number, not the number after the highest.
    EXPECT_EQ (settingscheck::moveToFreeName (source, aside (".damaged")), aside (".damaged2"));
    EXPECT_FALSE (source.exists());
    EXPECT_EQ (textOf (aside (".damaged")), "first copy");
    EXPECT_EQ (textOf (aside (".damaged2")), "second copy");
    EXPECT_EQ (textOf (aside (".damaged3")), "third copy");

    // Moved, and copied with the original left where it is.
    write (file, "damaged");
    // With true the file is copied and stays in place; with false it is moved. Each call returns
    // the name used, here the next free numbers 4 and 5.
    EXPECT_EQ (settingscheck::setAside (file, true), aside (".damaged4"));
    EXPECT_EQ (textOf (file), "damaged");
    EXPECT_EQ (settingscheck::setAside (file, false), aside (".damaged5"));
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (textOf (aside (".damaged4")), "damaged");
    EXPECT_EQ (textOf (aside (".damaged5")), "damaged");
    // The three earlier copies plus the two new ones. Both source and file are gone.
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFiles), 5) << "no copy left under another name";

    // A file that is not there is not set aside, and no name is used for it.
    EXPECT_EQ (settingscheck::setAside (file, false), juce::File());
    EXPECT_EQ (settingscheck::setAside (file, true), juce::File());
    EXPECT_FALSE (aside (".damaged6").exists());
}

// Programs started at the same moment on one damaged file each keep their own copy.
TEST (SettingsCheck, SettingAsideAtTheSameMomentLosesNoCopy)
{
    TempFolder temp;
    const auto file = temp.folder.getChildFile ("Zeq Quellor.settings");
    constexpr int copies = 8;
    // The race may show only in some rounds, so it runs 20 times, each time from an emptied
    // folder.
    for (int round = 0; round < 20; ++round)
    {
        for (auto& f : temp.folder.findChildFiles (juce::File::findFiles, false))
            f.deleteFile();

        std::vector<juce::File> sources;
        for (int i = 0; i < copies; ++i)
        {
            sources.push_back (temp.folder.getChildFile ("source" + juce::String (i)));
            ASSERT_TRUE (sources.back().replaceWithText ("copy " + juce::String (i)));
        }

        std::atomic<int> ready { 0 };
        std::vector<std::thread> threads;
        for (int i = 0; i < copies; ++i)
            threads.emplace_back ([&, i]
                                  {
                                      ++ready;
                                      // Each thread spins until all eight are ready, so the moves
                                      // start together and all aim at the same first free name.
                                      while (ready.load() < copies) {}
                                      // setAsideNameFor gives the base name. Each concurrent move
                                      // has to find its own free name without replacing another
                                      // thread's copy.
                                      settingscheck::moveToFreeName (sources[static_cast<size_t> (i)],
                                                                     settingscheck::setAsideNameFor (file));
                                  });
        for (auto& t : threads)
            t.join();

        juce::StringArray kept;
        for (const auto& f : temp.folder.findChildFiles (juce::File::findFiles, false))
            kept.add (textOf (f));
        // Sorted so that "copy 0" to "copy 7" line up with their indices, which works because
        // every index is a single digit.
        kept.sort (false);
        ASSERT_EQ (kept.size(), copies) << "round " << round << ": " << kept.joinIntoString (", ");
        for (int i = 0; i < copies; ++i)
            EXPECT_EQ (kept[i], "copy " + juce::String (i)) << "round " << round;
    }
}

TEST (AppSettings, AnUnreadableUserFileIsSetAsideWithoutOverwritingAnEarlierOne)
{
    SettingsFolder folder;
    // Three kinds of damage: a processing instruction in the file, a truncated file, and an
    // escaped value that unescapes to an element holding a processing instruction, which the
    // reader would parse at save.
    const std::string damaged[] = {
        "<PROPERTIES><VALUE name=\"windowX\" val=\"5\"/><?zq x?>text</PROPERTIES>",
        settingsText (storedState()).substr (0, 120),   // truncated: the framework reads nothing
        "<PROPERTIES><VALUE name=\"audioSetup\" val=\"&lt;A&gt;&lt;?zq x?&gt;t&lt;/A&gt;\"/></PROPERTIES>",
    };
    const char* const asides[] = { ".damaged", ".damaged2", ".damaged3" };

    for (size_t i = 0; i < std::size (damaged); ++i)
    {
        folder.reports.clear();
        ASSERT_TRUE (folder.userFile.replaceWithData (damaged[i].data(), damaged[i].size()));
        {
            auto settings = folder.open();
            auto* user = settings.getUserSettings();
            ASSERT_NE (user, nullptr);
            // An unreadable file leaves the settings empty rather than partly read.
            EXPECT_TRUE (user->getAllProperties().getAllKeys().isEmpty()) << i;
            user->setValue ("windowX", 40);
            EXPECT_TRUE (settings.saveIfNeeded());
        }

        const auto aside = folder.aside (asides[i]);
        // The earlier set-aside files remain, so each round takes the next suffix.
        EXPECT_EQ (bytesOf (aside), bytesOf (damaged[i])) << asides[i];
        ASSERT_EQ (folder.reports.size(), 1) << folder.reports.joinIntoString (" | ");
        // A single report names both the damaged file and its set-aside copy, each path in quotes.
        EXPECT_TRUE (folder.reports[0].contains (folder.userFile.getFullPathName().quoted())) << folder.reports[0];
        EXPECT_TRUE (folder.reports[0].contains (aside.getFullPathName().quoted())) << folder.reports[0];
        EXPECT_TRUE (folder.userFile.loadFileAsString().contains ("val=\"40\"")) << "a fresh file is written in its place";
    }
    EXPECT_EQ (bytesOf (folder.aside (".damaged")), bytesOf (damaged[0])) << "earlier set-aside files are kept";
}

TEST (AppSettings, ADamagedStoredStateIsDroppedAndTheRestOfTheFileKept)
{
    SettingsFolder folder;
    // Only the state is damaged, with a negative length; the rest of the file is sound.
    const auto text = settingsText ("-1.ABCD");
    ASSERT_TRUE (folder.userFile.replaceWithData (text.data(), text.size()));
    {
        auto settings = folder.open();
        auto* user = settings.getUserSettings();
        EXPECT_FALSE (user->containsKey ("filterState"));
        EXPECT_EQ (user->getIntValue ("windowX"), 123);
        const auto device = user->getXmlValue ("audioSetup");
        ASSERT_NE (device, nullptr);
        EXPECT_EQ (device->getStringAttribute ("audioOutputDeviceName"), "card");
        EXPECT_TRUE (settings.saveIfNeeded());
    }

    // The whole file is set aside as it was, even though only its state is dropped.
    EXPECT_EQ (bytesOf (folder.aside (".damaged")), bytesOf (text)) << "the file as it was is kept beside";
    ASSERT_EQ (folder.reports.size(), 1) << folder.reports.joinIntoString (" | ");
    EXPECT_TRUE (folder.reports[0].contains (folder.aside (".damaged").getFullPathName().quoted())) << folder.reports[0];
    const auto written = folder.userFile.loadFileAsString();
    EXPECT_FALSE (written.contains ("filterState")) << "the damaged value is not written back: " << written;
    EXPECT_TRUE (written.contains ("audioOutputDeviceName=\"card\"")) << written;
}

TEST (AppSettings, ADamagedAllUsersFileIsIgnoredAndNeverTouched)
{
    SettingsFolder folder;
    struct Case
    {
        std::string text;
        int windowX;   // through the fallback: a damaged file serves nothing, a damaged state the rest
    };
    // The first case damages the whole file, so the fallback gives windowX 0. The second damages
    // only the state, so windowX 123 still comes through.
    const Case cases[] = { { "<PROPERTIES><VALUE name=\"windowX\" val=\"5\"/><?zq x?>text</PROPERTIES>", 0 },
                           { settingsText ("-1.ABCD"), 123 } };

    for (const auto& [text, windowX] : cases)
    {
        folder.reports.clear();
        ASSERT_TRUE (folder.commonFile.replaceWithData (text.data(), text.size()));
        {
            auto settings = folder.open();
            auto* user = settings.getUserSettings();
            EXPECT_FALSE (user->containsKey ("filterState"));
            // getValue on a missing key returns an empty default, so the damaged state does not
            // come through the fallback either.
            EXPECT_EQ (user->getValue ("filterState"), "") << "the damaged state does not come through the fallback";
            EXPECT_EQ (user->getIntValue ("windowX"), windowX);
            user->setValue ("windowY", 9);
            EXPECT_TRUE (settings.saveIfNeeded());
        }
        ASSERT_EQ (folder.reports.size(), 1) << folder.reports.joinIntoString (" | ");
        EXPECT_TRUE (folder.reports[0].contains (folder.commonFile.getFullPathName().quoted())) << folder.reports[0];
        EXPECT_EQ (bytesOf (folder.commonFile), bytesOf (text)) << "the all-users file is never written";
        // The folder holds only the file itself, so no copy was made beside it.
        EXPECT_EQ (folder.commonFile.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1) << "nor set aside";
    }
}

TEST (AppSettings, SoundFilesAreReadWithoutAWord)
{
    SettingsFolder folder;
    const auto text = settingsText (storedState());
    ASSERT_TRUE (folder.userFile.replaceWithData (text.data(), text.size()));
    ASSERT_TRUE (folder.commonFile.replaceWithData (text.data(), text.size()));
    {
        auto settings = folder.open();
        // The state comes back exactly as stored, the same text a fresh processor writes.
        EXPECT_EQ (settings.getUserSettings()->getValue ("filterState"), storedState());
    }
    EXPECT_TRUE (folder.reports.isEmpty()) << folder.reports.joinIntoString (" | ");
    // Only the user file is in its folder: nothing was set aside.
    EXPECT_EQ (folder.userFile.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);
}
