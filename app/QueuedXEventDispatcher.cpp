/*
 * Polls the X library's event queue on a timer and, when events already read sit there, runs the
 * framework's X connection callback to dispatch them.
 */
#include "QueuedXEventDispatcher.h"

#if JUCE_LINUX || JUCE_BSD
 // The framework's own switch for reaching its X11 window system and symbol table.
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
 #include <juce_gui_basics/juce_gui_basics.h>
 #include <juce_events/native/juce_EventLoopInternal_linux.h>
#endif

QueuedXEventDispatcher::QueuedXEventDispatcher()
{
    startTimer (intervalMs);
}

QueuedXEventDispatcher::~QueuedXEventDispatcher()
{
    stopTimer();
}

void QueuedXEventDispatcher::timerCallback()
{
    dispatchQueuedEvents();
}

int QueuedXEventDispatcher::dispatchQueuedEvents()
{
#if JUCE_LINUX || JUCE_BSD
    // The window system is not created here, so before any window exists, or without a display,
    // nothing is polled.
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return 0;

    auto* x11 = juce::X11Symbols::getInstance();
    int queued = 0;
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        queued = x11->xEventsQueued (display, QueuedAlready);  // reads nothing from the socket
    }
    if (queued > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x11->xConnectionNumber (display));
    return queued;
#else
    return 0;
#endif
}
