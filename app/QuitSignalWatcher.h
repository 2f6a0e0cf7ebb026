#pragma once

#include <functional>
#include <signal.h>

/*
    Turns SIGTERM, SIGINT and SIGHUP into a call on the message thread, so that a quit
    from the system stores the state like any other quit. The signal handler only
    writes one byte into a pipe (async-signal-safe); the message loop watches the
    pipe's other end. One watcher at a time; the previous handlers come back when it
    goes.
*/
class QuitSignalWatcher
{
public:
    /** Message thread. onQuitSignal runs on the message thread after a signal. */
    explicit QuitSignalWatcher (std::function<void()> onQuitSignal);

    /** Message thread. */
    ~QuitSignalWatcher();

    /** Whether the pipe and the handlers are in place. */
    bool isWatching() const noexcept { return readFd >= 0; }

    static constexpr int watchedSignals[] = { SIGTERM, SIGINT, SIGHUP };

private:
    void drainPipe();

    std::function<void()> onQuitSignal;
    int readFd = -1;
    int writeFd = -1;
    struct sigaction previousActions[std::size (watchedSignals)] {};

    QuitSignalWatcher (const QuitSignalWatcher&) = delete;
    QuitSignalWatcher& operator= (const QuitSignalWatcher&) = delete;
};
