/*
 * Tests the two parts of quitting. systemquit::runStep calls the store action first, then either
 * quits or, while any modal component is open, dismisses every one and asks for a retry after 100
 * ms. QuitSignalWatcher turns SIGTERM, SIGINT or SIGHUP into a callback on the message thread and
 * puts the earlier handler back when it is destroyed. Recorder stands in for the three actions and
 * logs their order, and ModalBox opens real modal components. Posted work only runs while
 * uitest::runMessageLoop turns the message loop.
 */
#include "app/QuitSignalWatcher.h"
#include "app/SystemQuitStep.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <signal.h>
#include <vector>

namespace
{
// Logs each action by name in call order, plus the delay of each retry, so a test compares whole
// sequences.
struct Recorder
{
    std::vector<std::string> calls;
    std::vector<int> retryDelays;

    systemquit::Actions actions()
    {
        // The lambdas capture this, so the Recorder must outlive every use of the actions it hands
        // out.
        return { [this] { calls.push_back ("store"); },
                 [this] (int delayMs) { calls.push_back ("retry"); retryDelays.push_back (delayMs); },
                 [this] { calls.push_back ("quit"); } };
    }
};

/** A component in the modal state, as a message box or a dialog run modally is. */
struct ModalBox : juce::Component
{
    // The box goes on the desktop and is shown before entering the modal state. Its callback
    // records the result it is dismissed with, and results is captured by reference, so it must
    // outlive the box.
    explicit ModalBox (std::vector<int>& results)
    {
        setSize (100, 50);
        addToDesktop (0);
        setVisible (true);
        enterModalState (false, juce::ModalCallbackFunction::create ([&results] (int result) { results.push_back (result); }));
    }
    ~ModalBox() override { removeFromDesktop(); }
};
} // namespace

TEST (SystemQuitStep, WithNoModalWindowStoresTheStateAndQuitsAtOnce)
{
    Recorder recorder;
    EXPECT_TRUE (systemquit::runStep (*juce::ModalComponentManager::getInstance(), recorder.actions()));
    EXPECT_EQ (recorder.calls, (std::vector<std::string> { "store", "quit" }));
}

TEST (SystemQuitStep, AnOpenModalWindowIsDismissedAndTheQuitRetriedAfter100Ms)
{
    std::vector<int> results;
    ModalBox older (results);
    ModalBox newer (results);
    // Two boxes are stacked, so the test shows that runStep dismisses every modal component, not
    // only the topmost.
    ASSERT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 2);

    Recorder recorder;
    EXPECT_FALSE (systemquit::runStep (*juce::ModalComponentManager::getInstance(), recorder.actions()));
    EXPECT_EQ (recorder.calls, (std::vector<std::string> { "store", "retry" })) << "no quit under an open dialog";
    EXPECT_EQ (recorder.retryDelays, (std::vector<int> { 100 }));

    EXPECT_FALSE (older.isCurrentlyModal());
    EXPECT_FALSE (newer.isCurrentlyModal());
    // The modal callbacks are delivered through the message loop, so results fills only after it
    // runs.
    uitest::runMessageLoop (50);
    EXPECT_EQ (results, (std::vector<int> { 0, 0 })) << "each dismissed with the result 0";

    // The retry finds nothing open any more: it stores again and quits.
    Recorder retry;
    EXPECT_TRUE (systemquit::runStep (*juce::ModalComponentManager::getInstance(), retry.actions()));
    EXPECT_EQ (retry.calls, (std::vector<std::string> { "store", "quit" }));
}

class QuitSignalWatcherTest : public ::testing::TestWithParam<int>
{
};

TEST_P (QuitSignalWatcherTest, ASignalBecomesOneCallOnTheMessageThreadAndThePreviousHandlerComesBack)
{
    const int signalNumber = GetParam();
    // Keeps the handler in place before the watcher exists, to compare once the watcher is gone.
    struct sigaction before {};
    ::sigaction (signalNumber, nullptr, &before);

    int calls = 0;
    bool onMessageThread = false;
    {
        QuitSignalWatcher watcher ([&]
        {
            ++calls;
            onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        });
        ASSERT_TRUE (watcher.isWatching()) << "without the handler the signal below would end the test run";

        ::raise (signalNumber);
        EXPECT_EQ (calls, 0) << "nothing runs inside the signal handler";
        // Polls up to 100 times for 10 ms each, about one second in all, and stops at the first
        // call.
        for (int i = 0; i < 100 && calls == 0; ++i)
            uitest::runMessageLoop (10);
        EXPECT_EQ (calls, 1);
        EXPECT_TRUE (onMessageThread);

        // Two signals before the message loop runs again make one quit request.
        ::raise (signalNumber);
        ::raise (signalNumber);
        uitest::runMessageLoop (100);
        EXPECT_EQ (calls, 2);
    }

    struct sigaction after {};
    ::sigaction (signalNumber, nullptr, &after);
    EXPECT_EQ (after.sa_handler, before.sa_handler);
}

// sigabbrev_np gives the short signal name ("TERM", "INT", "HUP"), so each test instance is named
// after its signal.
INSTANTIATE_TEST_SUITE_P (AppQuit, QuitSignalWatcherTest, ::testing::Values (SIGTERM, SIGINT, SIGHUP),
                          [] (const auto& info) { return std::string (sigabbrev_np (info.param)); });
