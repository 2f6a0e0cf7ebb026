// The engine in a closed acoustic loop, swept over the loop gain: how much more gain
// the suppressor makes stable, how fast it catches a howl, how many notches it needs.
// A plain program that prints its figures; it never fails.

#include "tests/ClosedLoopFixture.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace closedloop;

constexpr double sampleRate = 48000.0;
constexpr double sourceLevelDb = -30.0;
constexpr double runSec = 30.0;
constexpr double judgedSec = 10.0;        // the last part of a run, where stability is judged
constexpr double howlMarginDb = 10.0;     // a 100 ms window this far above the source's loudest is a howl
constexpr double stepDb = 0.5;

struct Room
{
    std::string name;
    std::vector<float> response;
};

struct Source
{
    std::string name;
    std::vector<float> signal;
    double loudestWindowDb = 0.0;   // the source's own loudest 100 ms
};

struct RunResult
{
    bool stable = false;
    int notchesInUse = 0;
    double loudestDb = -200.0;
};

EngineSettings settingsFor (bool suppressorOn)
{
    EngineSettings settings;   // strength 60 %, "Medium"
    settings.bypass = ! suppressorOn;
    return settings;
}

int activeNotches (ClosedLoop& loop)
{
    int count = 0;
    for (const auto& slot : loop.slots())
        count += slot.active ? 1 : 0;
    return count;
}

RunResult runAt (const Room& room, const Source& source, double loopGainDb, bool suppressorOn)
{
    ClosedLoop loop (room.response);
    loop.setSettings (settingsFor (suppressorOn));
    loop.setSource (source.signal);
    loop.setLoopGainDb (loopGainDb);
    loop.run (runSec);

    const auto windows = windowLevelsDb (loop.outputSignal(), sampleRate, runSec - judgedSec, runSec, 0.1);
    RunResult result;
    result.loudestDb = *std::max_element (windows.begin(), windows.end());
    result.notchesInUse = activeNotches (loop);

    const auto& mic = loop.microphoneSignal();
    int64_t clippedLate = 0;
    for (auto i = static_cast<size_t> ((runSec - judgedSec) * sampleRate); i < mic.size(); ++i)
        clippedLate += std::abs (mic[i]) >= 1.0f ? 1 : 0;

    result.stable = result.loudestDb <= source.loudestWindowDb + howlMarginDb && clippedLate == 0;
    return result;
}

/** From startDb upwards in steps until the first unstable run: the highest stable gain
    (relative to the MSG) and the runs as a line of text. */
double sweep (const Room& room, const Source& source, double msgDb, double startDb, bool suppressorOn,
              std::string& line, int& notchesAtHighest)
{
    double highest = startDb - stepDb;
    for (double rel = startDb; rel < 30.0; rel += stepDb)
    {
        const auto result = runAt (room, source, msgDb + rel, suppressorOn);
        char text[64];
        std::snprintf (text, sizeof (text), " %+.1f:%s", rel, result.stable ? "ok" : "HOWL");
        line += text;
        if (suppressorOn)
        {
            std::snprintf (text, sizeof (text), "(%d)", result.notchesInUse);
            line += text;
        }
        if (! result.stable)
            break;
        highest = rel;
        notchesAtHighest = result.notchesInUse;
    }
    return highest;
}

/** Settles 5 s with the suppressor on 6 dB below the MSG, then steps the loop gain to
    rel dB above it: ms from the step to the first notch placed after it on a ring (where
    the open loop's gain comes within 1 dB of unity; -1: none in 10 s), and the notches
    in use 10 s after the step. */
std::pair<double, int> timeToFirstNotch (const Room& room, const Source& source, double msgDb, double rel)
{
    ClosedLoop loop (room.response);
    const LoopPathResponse response (loop.path(), sampleRate, true);
    loop.setSettings (settingsFor (true));
    loop.setSource (source.signal);
    loop.setLoopGainDb (msgDb - 6.0);
    loop.run (5.0);
    const double stepSec = loop.elapsedSec();
    const auto before = loop.events().size();
    loop.setLoopGainDb (msgDb + rel);
    loop.run (10.0);

    for (size_t i = before; i < loop.events().size(); ++i)
    {
        const auto& [timeSec, event] = loop.events()[i];
        if ((event.type == created || event.type == recycled)
            && response.largestLoopGainDbNear (event.frequencyHz, msgDb + rel, 5.0) > -1.0)
            return { 1000.0 * (timeSec - stepSec), activeNotches (loop) };
    }
    return { -1.0, activeNotches (loop) };
}

std::string reportFor (const Room& room, const Source& source)
{
    std::string out;
    char text[512];

    ClosedLoop probe (room.response);
    const LoopPathResponse bypassed (probe.path(), sampleRate, false);
    const LoopPathResponse active (probe.path(), sampleRate, true);
    const double msgDb = bypassed.maxStableGainDb();
    std::snprintf (text, sizeof (text),
                   "%s, %s\n  path: MSG %.2f dB (howls first at %.1f Hz); with the engine's high-pass %.2f dB (%.1f Hz); "
                   "1 / peak magnitude %.2f dB\n",
                   room.name.c_str(), source.name.c_str(), msgDb, bypassed.howlFrequencyHz(), active.maxStableGainDb(), active.howlFrequencyHz(),
                   -bypassed.peakMagnitudeDb());
    out += text;

    std::string bypassLine, suppressedLine;
    int unusedNotches = 0, notchesAtHighest = 0;
    const double highestBypassed = sweep (room, source, msgDb, -2.0, false, bypassLine, unusedNotches);
    const double highestSuppressed = sweep (room, source, msgDb, 0.0, true, suppressedLine, notchesAtHighest);
    out += "  bypassed   (dB re MSG):" + bypassLine + "\n";
    out += "  suppressor (dB re MSG, notches in use):" + suppressedLine + "\n";

    std::snprintf (text, sizeof (text),
                   "  highest stable: bypassed %+.1f dB, suppressor %+.1f dB -> added stable gain %.1f dB, "
                   "%d notches in use there\n",
                   highestBypassed, highestSuppressed, highestSuppressed - highestBypassed, notchesAtHighest);
    out += text;

    out += "  howl start to first notch:";
    for (const double rel : { 1.0, 3.0, 6.0 })
    {
        const auto [ms, notches] = timeToFirstNotch (room, source, msgDb, rel);
        std::snprintf (text, sizeof (text), "  %+.0f dB: %.0f ms (%d notches in use 10 s later);", rel, ms, notches);
        out += text;
    }
    out += "\n";
    return out;
}
} // namespace

int main()
{
    std::vector<Room> rooms;
    for (const uint32_t seed : { 11u, 23u, 37u })
        rooms.push_back ({ "seeded room " + std::to_string (seed), makeSeededRoom (seed, sampleRate) });
    rooms.push_back ({ "measured room (rir_clap.wav)", loadMeasuredRoom (sampleRate) });
    if (rooms.back().response.empty())
    {
        std::printf ("measured room not available\n");
        rooms.pop_back();
    }

    std::vector<Source> sources;
    sources.push_back ({ "pink noise", pinkNoiseSource (sourceLevelDb, runSec, sampleRate, 20240611) });
    sources.push_back ({ "speech (xmas.wav, looped)", speechSource (sourceLevelDb, sampleRate) });
    if (sources.back().signal.empty())
        sources.pop_back();
    for (auto& source : sources)
    {
        auto looped = source.signal;
        while (looped.size() < static_cast<size_t> (runSec * sampleRate))
            looped.insert (looped.end(), source.signal.begin(), source.signal.end());
        const auto windows = windowLevelsDb (looped, sampleRate, 0.0, runSec, 0.1);
        source.loudestWindowDb = *std::max_element (windows.begin(), windows.end());
    }

    std::printf ("Closed loop: 48 kHz, blocks of 256, one block of delay, the room, the loop gain; sources at %.0f dBFS RMS.\n",
                 sourceLevelDb);
    std::printf ("Suppressor: strength 60 %%, sensitivity \"Medium\". Loop gains in dB relative to the path's maximum stable gain (MSG).\n");
    std::printf ("Stable: over the last %.0f s of a %.0f s run at that loop gain, no 100 ms window of the output is more than "
                 "%.0f dB above the source's own loudest 100 ms, and the microphone never clips. Gains rise in %.1f dB steps "
                 "from a stable start; the highest stable gain is the last one before the first unstable run.\n",
                 judgedSec, runSec, howlMarginDb, stepDb);
    for (const auto& source : sources)
        std::printf ("  %s: loudest 100 ms of the source %.1f dBFS\n", source.name.c_str(), source.loudestWindowDb);

    // Speed of the loop itself.
    {
        const auto start = std::chrono::steady_clock::now();
        ClosedLoop loop (rooms.front().response);
        loop.setSource (sources.front().signal);
        loop.setLoopGainDb (-6.0);
        loop.run (60.0);
        const double cpuSec = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        std::printf ("A minute of looped audio (suppressor on) runs in %.2f s.\n\n", cpuSec);
    }

    // One thread per room and source; the reports are printed in order.
    std::vector<std::string> reports (rooms.size() * sources.size());
    std::vector<std::thread> threads;
    for (size_t r = 0; r < rooms.size(); ++r)
        for (size_t s = 0; s < sources.size(); ++s)
            threads.emplace_back ([&, r, s] { reports[r * sources.size() + s] = reportFor (rooms[r], sources[s]); });
    for (auto& thread : threads)
        thread.join();
    for (const auto& report : reports)
        std::printf ("%s\n", report.c_str());
    return 0;
}
