#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/*
    One attempt to quit when the system asks (logout, SIGTERM, SIGINT): the state is
    stored first; an open modal window (a message box, a file dialog, a menu) is
    dismissed with result 0 and the whole attempt is repeated later instead of
    quitting under it.
*/
namespace systemquit
{
inline constexpr int retryDelayMs = 100;

struct Actions
{
    std::function<void()> storeState;
    std::function<void (int delayMs)> retryAfter;
    std::function<void()> quit;
};

/** Message thread. Returns true when it quit, false when it scheduled a retry. */
bool runStep (juce::ModalComponentManager& modalComponents, const Actions& actions);
} // namespace systemquit
