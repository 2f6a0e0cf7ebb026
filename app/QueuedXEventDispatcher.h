#pragma once

#include <juce_events/juce_events.h>

/*
    Hands the framework the X events that the X library has already read but nobody
    has dispatched.

    The framework's Linux message loop sleeps until the X connection's socket has data.
    Any request that waits for a reply on the message thread (a pointer query, a window
    geometry, a sync after a blit) makes the X library read every event that came
    before the reply into its own queue; the socket is then empty and those events wait
    until the next one arrives. An exposure of a window that has just grown, or of a
    strip another window uncovered, then stays unpainted until the pointer moves.

    On a short timer this looks at the library's queue without any I/O and, when it
    holds something, runs the framework's own X event callback as the loop would.
    Elsewhere than on X11 it does nothing. Message thread.
*/
class QueuedXEventDispatcher : private juce::Timer
{
public:
    QueuedXEventDispatcher();
    ~QueuedXEventDispatcher() override;

    static constexpr int intervalMs = 40;

private:
    void timerCallback() override;

    /** Dispatches what the X library holds queued; returns how many events it held. */
    int dispatchQueuedEvents();

    JUCE_DECLARE_NON_COPYABLE (QueuedXEventDispatcher)
};
