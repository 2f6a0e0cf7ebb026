#include "app/StateFile.h"
#include "engine/StoredState.h"
#include "engine/ZeqDefeedbackProcessor.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

namespace
{
juce::MemoryBlock stateBlob()
{
    ZeqDefeedbackProcessor processor;
    auto* strength = processor.parameters.getParameter ("strength");
    strength->setValueNotifyingHost (strength->convertTo0to1 (80.0f));
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

/** A blob in the state's binary layout around any text. */
juce::MemoryBlock binaryAround (const std::string& xml)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (xml.size() + 1));
    out.write (xml.data(), xml.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}
} // namespace

// What "Cargar estado…" makes of the files a user may choose: only a state reaches the
// processor, a file larger than any state is refused before it is read, and a file that
// cannot be read is told apart from one that is no state.
TEST (StateFile, OnlyAStateIsTakenAndALargeFileIsNeverReadWhole)
{
    const juce::TemporaryFile temp;
    const auto folder = temp.getFile();
    ASSERT_TRUE (folder.createDirectory());

    const auto state = stateBlob();
    // The reader stops at the text's zero byte, so zeros after it pad a state to any size.
    auto paddedTo = [&state] (size_t size)
    {
        auto padded = state;
        padded.setSize (size, true);
        return padded;
    };
    juce::MemoryBlock random (4096);
    juce::Random generator (7);
    generator.fillBitsRandomly (random.getData(), random.getSize());
    const auto justAbove = static_cast<size_t> (storedstate::maxBlobBytes) + 1;
    const std::string foreignXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PARAMS stateVersion=\"1\"/>\n";

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        statefile::Verdict verdict;
    };
    const Case cases[] = {
        { "a state the program saved", state, statefile::Verdict::state },
        { "a state padded to the bound", paddedTo (static_cast<size_t> (storedstate::maxBlobBytes)), statefile::Verdict::state },
        { "a state padded to one byte above the bound", paddedTo (justAbove), statefile::Verdict::notAState },
        { "an empty file", {}, statefile::Verdict::notAState },
        { "random bytes", random, statefile::Verdict::notAState },
        { "an XML file without the binary layout", juce::MemoryBlock (foreignXml.data(), foreignXml.size()), statefile::Verdict::notAState },
        { "another root in the binary layout", binaryAround ("<OTHER a=\"1\"/>"), statefile::Verdict::notAState },
        { "a damaged state", binaryAround ("<PARAMS a=\"1\"><?x y?>t</PARAMS>"), statefile::Verdict::notAState },
        { "a state with an attribute above the bound", binaryAround ("<PARAMS a=\"" + std::string (justAbove, 'x') + "\"/>"),
          statefile::Verdict::notAState },
    };
    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile ("case");
        // The framework's replaceWithData deletes the file for no bytes.
        ASSERT_TRUE (c.bytes.isEmpty() ? file.deleteFile() && file.create().wasOk()
                                       : file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        juce::MemoryBlock blob ("left over", 9);
        EXPECT_EQ (statefile::read (file, blob), c.verdict) << c.name;
        if (c.verdict == statefile::Verdict::state)
            EXPECT_EQ (blob, c.bytes) << c.name;
        else
            EXPECT_TRUE (blob.isEmpty()) << c.name;
    }

    // A file of 4 GiB and one byte, which takes no space on the disk: refused at once,
    // where reading it whole would have needed its size in memory, then narrowed it to
    // an int.
    const auto huge = folder.getChildFile ("huge");
    {
        juce::FileOutputStream out (huge);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (out.setPosition ((juce::int64 (1) << 32)));
        ASSERT_TRUE (out.writeByte (1));
    }
    ASSERT_EQ (huge.getSize(), (juce::int64 (1) << 32) + 1);
    juce::MemoryBlock blob;
    EXPECT_EQ (statefile::read (huge, blob), statefile::Verdict::notAState);

    // Only a regular file is opened: a pipe without a writer would wait for one for ever,
    // and a device may never end.
    const auto pipe = folder.getChildFile ("pipe");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (statefile::read (pipe, blob), statefile::Verdict::notAState);
    EXPECT_EQ (statefile::read (juce::File ("/dev/zero"), blob), statefile::Verdict::notAState);

    EXPECT_EQ (statefile::read (folder.getChildFile ("missing"), blob), statefile::Verdict::unreadable);
    EXPECT_EQ (statefile::read (folder, blob), statefile::Verdict::unreadable) << "a folder";
}
