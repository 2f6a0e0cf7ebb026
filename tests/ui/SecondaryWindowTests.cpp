#include "ui/SecondaryWindow.h"
#include "ui/ZeqLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
// Notes, as it is deleted, which look-and-feel still reaches it.
struct ContentProbe : juce::Component
{
    explicit ContentProbe (const juce::LookAndFeel*& seenWhenDeleted) : seen (seenWhenDeleted) {}
    ~ContentProbe() override { seen = &getLookAndFeel(); }

    const juce::LookAndFeel*& seen;
};

struct ProbeWindow : SecondaryWindow
{
    explicit ProbeWindow (const juce::LookAndFeel*& seenWhenDeleted)
        : SecondaryWindow ("probe", juce::DocumentWindow::closeButton, {})
    {
        setContentOwned (new ContentProbe (seenWhenDeleted), false);
        setBounds (100, 100, 300, 200);
        setVisible (true);
    }
};
} // namespace

// Otherwise the content would be deleted with the window's look-and-feel already unset,
// and could be drawn or asked for fonts with a look-and-feel it was never given.
TEST (SecondaryWindow, ContentGoesWhileTheSharedLookAndFeelIsStillSet)
{
    const juce::SharedResourcePointer<ZeqLookAndFeel> shared;
    const juce::LookAndFeel* seen = nullptr;
    {
        ProbeWindow window (seen);
        ASSERT_EQ (&window.getLookAndFeel(), &shared.get());
        EXPECT_FALSE (window.isUsingNativeTitleBar());
    }
    EXPECT_EQ (seen, &shared.get());
}
