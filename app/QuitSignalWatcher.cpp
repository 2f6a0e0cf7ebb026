/*
 * Routes quit signals through a non-blocking pipe into the Linux message loop: the handler writes
 * one byte, and the descriptor callback drains the pipe and calls the quit callback once per
 * batch.
 */
#include "QuitSignalWatcher.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// The handler cannot reach the object, so the write end is global; -1 makes the handler write
// nothing.
std::atomic<int> signalPipeWriteFd { -1 };

// Any thread, in signal context: only async-signal-safe calls.
extern "C" void writeSignalToPipe (int signalNumber)
{
    // Saved and restored because write may change errno under the interrupted code.
    const int savedErrno = errno;
    const int fd = signalPipeWriteFd.load();
    if (fd >= 0)
    {
        const auto byte = static_cast<char> (signalNumber);
        [[maybe_unused]] const auto written = ::write (fd, &byte, 1);
    }
    errno = savedErrno;
}
} // namespace

QuitSignalWatcher::QuitSignalWatcher (std::function<void()> callback)
    : onQuitSignal (std::move (callback))
{
    int fds[2];
    // On failure readFd stays -1: no handlers are installed and the destructor does nothing.
    if (::pipe2 (fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    readFd = fds[0];
    writeFd = fds[1];
    signalPipeWriteFd.store (writeFd);

    juce::LinuxEventLoop::registerFdCallback (readFd, [this] (int) { drainPipe(); });

    struct sigaction action {};
    action.sa_handler = writeSignalToPipe;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size (watchedSignals); ++i)
        ::sigaction (watchedSignals[i], &action, &previousActions[i]);
}

QuitSignalWatcher::~QuitSignalWatcher()
{
    if (readFd < 0)
        return;

    for (size_t i = 0; i < std::size (watchedSignals); ++i)
        ::sigaction (watchedSignals[i], &previousActions[i], nullptr);

    // Cleared only after the old handlers are back and before the pipe is closed, so no handler
    // writes to a closed descriptor.
    signalPipeWriteFd.store (-1);
    juce::LinuxEventLoop::unregisterFdCallback (readFd);
    ::close (readFd);
    ::close (writeFd);
}

void QuitSignalWatcher::drainPipe()
{
    // Signals that arrive together make one request; the quit step retries by itself.
    char bytes[64];
    bool anySignal = false;
    while (::read (readFd, bytes, sizeof (bytes)) > 0)
        anySignal = true;

    if (anySignal && onQuitSignal)
        onQuitSignal();
}
