#include "EditorTestFixture.h"
#include "ui/DiamondButton.h"
#include "ui/FrequencyWindow.h"
#include "ui/HelpWindow.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

using namespace editortest;

namespace
{
template <typename WindowType>
std::vector<WindowType*> openWindows()
{
    std::vector<WindowType*> windows;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* w = dynamic_cast<WindowType*> (desktop.getComponent (i)))
            windows.push_back (w);
    return windows;
}

void click (juce::Button& button)
{
    button.triggerClick();
    uitest::runMessageLoop (40);
}

using MainPanelWindows = DesktopEditorTest;
} // namespace

// One window at a time; a second click only brings it forward; after its close button
// the window goes one message later and the next click opens a new one.
TEST_F (MainPanelWindows, HelpOpensOnceClosesAsynchronouslyAndOpensAgain)
{
    auto* help = findFirstChild<DiamondButton> (*panel);
    ASSERT_NE (help, nullptr);

    click (*help);
    ASSERT_EQ (openWindows<HelpWindow>().size(), 1u);
    const juce::Component::SafePointer<HelpWindow> first (openWindows<HelpWindow>().front());

    click (*help);
    EXPECT_EQ (openWindows<HelpWindow>().size(), 1u);
    EXPECT_EQ (openWindows<HelpWindow>().front(), first.getComponent()) << "the same window, brought to the front";

    first->closeButtonPressed();
    EXPECT_NE (first.getComponent(), nullptr) << "not deleted inside its own close handler";
    uitest::runMessageLoop (40);
    EXPECT_EQ (first.getComponent(), nullptr);
    EXPECT_TRUE (openWindows<HelpWindow>().empty());

    click (*help);
    EXPECT_EQ (openWindows<HelpWindow>().size(), 1u);
}

// The mini analyser opens the same frequencies window as the "Frecuencias" button.
TEST_F (MainPanelWindows, FrequenciesButtonAndMiniAnalyserShareOneWindow)
{
    auto* button = findChild<juce::TextButton> (*panel, "Frecuencias");
    auto* analyser = findFirstChild<SpectrumView> (*panel);
    ASSERT_NE (button, nullptr);
    ASSERT_NE (analyser, nullptr);
    EXPECT_EQ (analyser->getTooltip(), "Clic: abre Frecuencias");
    EXPECT_EQ (analyser->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_TRUE (analyser->compact);

    ASSERT_TRUE (analyser->onClick);
    analyser->onClick();
    ASSERT_EQ (openWindows<FrequencyWindow>().size(), 1u);
    const auto* first = openWindows<FrequencyWindow>().front();

    click (*button);
    EXPECT_EQ (openWindows<FrequencyWindow>().size(), 1u);
    EXPECT_EQ (openWindows<FrequencyWindow>().front(), first);

    openWindows<FrequencyWindow>().front()->closeButtonPressed();
    uitest::runMessageLoop (40);
    EXPECT_TRUE (openWindows<FrequencyWindow>().empty());

    click (*button);
    EXPECT_EQ (openWindows<FrequencyWindow>().size(), 1u) << "the button opens a new one";
}

// Closing the editor with both windows open takes both windows with it; a close
// request still queued then finds no panel.
TEST_F (MainPanelWindows, DeletingTheEditorDeletesOpenWindows)
{
    click (*findChild<juce::TextButton> (*panel, "Frecuencias"));
    click (*findFirstChild<DiamondButton> (*panel));
    const juce::Component::SafePointer<FrequencyWindow> frequencies (openWindows<FrequencyWindow>().front());
    const juce::Component::SafePointer<HelpWindow> help (openWindows<HelpWindow>().front());
    ASSERT_NE (frequencies.getComponent(), nullptr);
    ASSERT_NE (help.getComponent(), nullptr);

    help->closeButtonPressed();  // queued; the panel is gone before it runs
    editor.reset();
    EXPECT_EQ (frequencies.getComponent(), nullptr);
    EXPECT_EQ (help.getComponent(), nullptr);
    uitest::runMessageLoop (40);
}
