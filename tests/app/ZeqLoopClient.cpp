// The project's test JACK client: closes an acoustic loop around the running program.
//
// It reads the program's two output ports (the loudspeakers), sends their mix through a
// delay and the measured room response of tests/data, scales it by a loop gain above the
// loop's stability limit, adds a quiet pink-noise source (the room's own sound) and
// writes the result into the program's two input ports (the microphone, which clips at
// +/-1). Everything it reads and writes is recorded; after the run it measures levels
// and judges the run against what was expected, exiting 1 when the expectation failed.
//
//   zeq_loop_client --expect grows|bounded|passes [--direct] [--open-loop]
//                   [--seconds S] [--gain-above-stable DB] [--source-db DB]
//                   [--probe-hz F] [--program NAME]
//
// --direct replaces the program with a plain wire (its own previous microphone block),
// the loop without any suppressor. --open-loop removes the acoustic path: the program
// then hears only the source.

#include "ClosedLoopFixture.h"

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace
{
struct Options
{
    std::string expect;
    bool direct = false;
    bool openLoop = false;
    double seconds = 10.0;
    double gainAboveStableDb = 6.0;
    double sourceDb = -40.0;
    double probeHz = 0.0;
    std::string program = "Zeq Quellor";
};

// Howling: the loudspeaker signal rises this far above the source.
constexpr double howlRiseDb = 20.0;
// Bounded: after settling, the loop stays within these of the source level, and the
// program still plays (a muted program would keep any loop bounded).
constexpr double boundedLevelDb = 10.0;
constexpr double boundedLoudestDb = 15.0;
constexpr double stillPlaysDb = -12.0;
// Passing: with no acoustic path the program's output is the source, within this.
constexpr double passToleranceDb = 6.0;
// A notch at the howl frequency cuts at least this much.
constexpr double notchAtLeastDb = 3.0;
// The settled part of a bounded run: its last seconds.
constexpr double settledSec = 3.0;

struct Loop
{
    jack_client_t* client = nullptr;
    jack_port_t* fromProgram[2] {};
    jack_port_t* toProgram[2] {};

    bool direct = false;
    bool closed = true;
    double loopGain = 0.0;
    int blockSize = 0;

    std::vector<float> source;
    std::unique_ptr<closedloop::PartitionedConvolver> convolver;
    std::vector<float> speaker, feedback, previousMicrophone;

    // Recordings, sized before the client starts: the process callback never allocates.
    std::vector<float> speakerRecording, microphoneRecording;
    size_t position = 0;
    long long clippedSamples = 0;
    std::atomic<int> badBlocks { 0 };
    std::atomic<bool> done { false };
};

// JACK's process thread: no allocation, no lock.
int processLoop (jack_nframes_t frames, void* arg)
{
    auto& loop = *static_cast<Loop*> (arg);
    float* out[2];
    const float* in[2];
    for (int c = 0; c < 2; ++c)
    {
        out[c] = static_cast<float*> (jack_port_get_buffer (loop.toProgram[c], frames));
        in[c] = static_cast<const float*> (jack_port_get_buffer (loop.fromProgram[c], frames));
    }

    const auto n = static_cast<size_t> (frames);
    if (static_cast<int> (frames) != loop.blockSize || loop.done.load() || loop.position + n > loop.speakerRecording.size())
    {
        if (static_cast<int> (frames) != loop.blockSize)
            loop.badBlocks.fetch_add (1);
        std::fill (out[0], out[0] + n, 0.0f);
        std::fill (out[1], out[1] + n, 0.0f);
        loop.done.store (true);
        return 0;
    }

    for (size_t i = 0; i < n; ++i)
        loop.speaker[i] = loop.direct ? loop.previousMicrophone[i] : 0.5f * (in[0][i] + in[1][i]);

    // The path's first block is silent, so this block's feedback comes from earlier blocks.
    loop.convolver->nextOutput (loop.feedback.data());
    for (size_t i = 0; i < n; ++i)
    {
        float microphone = loop.source[(loop.position + i) % loop.source.size()];
        if (loop.closed)
            microphone += static_cast<float> (loop.loopGain) * loop.feedback[i];
        if (std::abs (microphone) > 1.0f)
        {
            microphone = std::copysign (1.0f, microphone);
            ++loop.clippedSamples;
        }
        out[0][i] = out[1][i] = microphone;
        loop.previousMicrophone[i] = microphone;
        loop.speakerRecording[loop.position + i] = loop.speaker[i];
        loop.microphoneRecording[loop.position + i] = microphone;
    }
    loop.convolver->pushInput (loop.speaker.data());
    loop.position += n;
    return 0;
}

bool parseOptions (int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const auto next = [&] () -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* value = nullptr;
        if (arg == "--direct")
            options.direct = true;
        else if (arg == "--open-loop")
            options.openLoop = true;
        else if (arg == "--expect" && (value = next()))
            options.expect = value;
        else if (arg == "--seconds" && (value = next()))
            options.seconds = std::atof (value);
        else if (arg == "--gain-above-stable" && (value = next()))
            options.gainAboveStableDb = std::atof (value);
        else if (arg == "--source-db" && (value = next()))
            options.sourceDb = std::atof (value);
        else if (arg == "--probe-hz" && (value = next()))
            options.probeHz = std::atof (value);
        else if (arg == "--program" && (value = next()))
            options.program = value;
        else
        {
            std::fprintf (stderr, "unknown or incomplete option %s\n", arg.c_str());
            return false;
        }
    }
    if (options.expect != "grows" && options.expect != "bounded" && options.expect != "passes")
    {
        std::fprintf (stderr, "--expect grows, bounded or passes\n");
        return false;
    }
    return options.seconds > settledSec;
}

bool connectPorts (Loop& loop, const Options& options)
{
    for (int c = 0; c < 2; ++c)
    {
        const auto programOut = options.program + ":out_" + std::to_string (c + 1);
        const auto programIn = options.program + ":in_" + std::to_string (c + 1);
        if (jack_connect (loop.client, programOut.c_str(), jack_port_name (loop.fromProgram[c])) != 0
            || jack_connect (loop.client, jack_port_name (loop.toProgram[c]), programIn.c_str()) != 0)
        {
            std::fprintf (stderr, "could not connect to the ports of \"%s\"\n", options.program.c_str());
            return false;
        }
    }
    return true;
}

// The program's gain at a frequency: power of its output over power of its input in
// the few transform bins around the frequency, from averaged Hann-windowed transforms.
double gainAtDb (const std::vector<float>& input, const std::vector<float>& output, double sampleRate,
                 size_t from, size_t to, double frequencyHz)
{
    constexpr size_t size = 8192;
    const double binHz = sampleRate / static_cast<double> (size);
    const auto centre = static_cast<size_t> (std::lround (frequencyHz / binHz));
    double inputPower = 0.0, outputPower = 0.0;
    for (size_t start = from; start + size <= to; start += size / 2)
    {
        for (size_t k = centre - 1; k <= centre + 1; ++k)
        {
            std::complex<double> x, y;
            for (size_t i = 0; i < size; ++i)
            {
                const double window = 0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * static_cast<double> (i) / size);
                const auto turn = std::polar (1.0, -2.0 * std::numbers::pi * static_cast<double> (k * i) / size);
                x += window * input[start + i] * turn;
                y += window * output[start + i] * turn;
            }
            inputPower += std::norm (x);
            outputPower += std::norm (y);
        }
    }
    return 10.0 * std::log10 ((outputPower + 1e-30) / (inputPower + 1e-30));
}
} // namespace

int main (int argc, char** argv)
{
    Options options;
    if (! parseOptions (argc, argv, options))
        return 2;

    jack_status_t status {};
    Loop loop;
    loop.client = jack_client_open ("zeq_loop", JackNoStartServer, &status);
    if (loop.client == nullptr)
    {
        std::fprintf (stderr, "no JACK server (status 0x%x)\n", static_cast<unsigned> (status));
        return 2;
    }

    const double sampleRate = jack_get_sample_rate (loop.client);
    loop.blockSize = static_cast<int> (jack_get_buffer_size (loop.client));
    loop.direct = options.direct;
    loop.closed = ! options.openLoop;

    // The path: one block of converter delay, then the measured room; JACK adds one more
    // block wherever the loop closes, as --direct does with its wire.
    const auto room = closedloop::loadMeasuredRoom (sampleRate);
    if (room.empty())
    {
        std::fprintf (stderr, "the room response (rir_clap.wav) could not be read\n");
        return 2;
    }
    const auto path = closedloop::makeLoopPath (room, loop.blockSize);
    auto fullPath = path;
    fullPath.insert (fullPath.begin(), static_cast<size_t> (loop.blockSize), 0.0f);
    const closedloop::LoopPathResponse response (fullPath, sampleRate, false);
    const double loopGainDb = response.maxStableGainDb() + options.gainAboveStableDb;
    loop.loopGain = std::pow (10.0, loopGainDb / 20.0);

    loop.convolver = std::make_unique<closedloop::PartitionedConvolver> (path, loop.blockSize);
    loop.source = closedloop::pinkNoiseSource (options.sourceDb, 8.0, sampleRate, 1234);
    loop.speaker.assign (static_cast<size_t> (loop.blockSize), 0.0f);
    loop.feedback = loop.speaker;
    loop.previousMicrophone = loop.speaker;
    const auto total = static_cast<size_t> (options.seconds * sampleRate) / static_cast<size_t> (loop.blockSize)
                       * static_cast<size_t> (loop.blockSize);
    loop.speakerRecording.assign (total, 0.0f);
    loop.microphoneRecording.assign (total, 0.0f);

    for (int c = 0; c < 2; ++c)
    {
        loop.fromProgram[c] = jack_port_register (loop.client, ("from_program_" + std::to_string (c + 1)).c_str(),
                                                  JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        loop.toProgram[c] = jack_port_register (loop.client, ("to_program_" + std::to_string (c + 1)).c_str(),
                                                JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    }
    jack_set_process_callback (loop.client, processLoop, &loop);
    if (jack_activate (loop.client) != 0 || (! options.direct && ! connectPorts (loop, options)))
    {
        jack_client_close (loop.client);
        return 2;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (options.seconds * 3.0 + 10.0);
    while (! loop.done.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    jack_deactivate (loop.client);
    jack_client_close (loop.client);

    if (loop.badBlocks.load() > 0 || loop.position < total)
    {
        std::fprintf (stderr, "the loop did not run through: %zu of %zu samples, %d blocks of another size\n",
                      loop.position, total, loop.badBlocks.load());
        return 2;
    }

    // Measurements on the loudspeaker signal (what the program, or the wire, sent out).
    using closedloop::levelDb;
    const auto& speaker = loop.speakerRecording;
    const double seconds = static_cast<double> (total) / sampleRate;
    const double settledFrom = seconds - settledSec;
    const auto windows = closedloop::windowLevelsDb (speaker, sampleRate, 0.0, seconds, 0.1);
    const auto settledWindows = closedloop::windowLevelsDb (speaker, sampleRate, settledFrom, seconds, 0.1);
    const double loudest = *std::max_element (windows.begin(), windows.end());
    const double loudestSettled = *std::max_element (settledWindows.begin(), settledWindows.end());
    const double settled = levelDb (speaker, sampleRate, settledFrom, seconds);
    const auto howl = closedloop::dominantPeak (speaker, sampleRate, 0.0, seconds, 20.0);
    const auto firstHowlWindow = std::find_if (windows.begin(), windows.end(),
                                               [&] (double level) { return level > options.sourceDb + howlRiseDb; });

    std::printf ("mode=%s loop_gain_db=%.2f stable_gain_db=%.2f predicted_howl_hz=%.1f source_db=%.1f\n",
                 options.direct ? "direct" : (options.openLoop ? "open-loop" : "program"), loopGainDb,
                 response.maxStableGainDb(), response.howlFrequencyHz(), options.sourceDb);
    std::printf ("loudest_db=%.1f settled_db=%.1f loudest_settled_db=%.1f clipped=%lld dominant_hz=%.1f\n",
                 loudest, settled, loudestSettled, loop.clippedSamples, howl.frequencyHz);
    std::printf ("levels_db (every 0.5 s):");
    for (size_t i = 0; i < windows.size(); i += 5)
        std::printf (" %.0f", windows[i]);
    std::printf ("\n");

    bool ok = true;
    if (options.expect == "grows")
    {
        ok = firstHowlWindow != windows.end();
        if (ok)
            std::printf ("howl_after_s=%.1f\n", 0.1 * static_cast<double> (firstHowlWindow - windows.begin()));
        else
            std::printf ("FAIL: the loop never rose %.0f dB above the source\n", howlRiseDb);
    }
    else if (options.expect == "bounded")
    {
        if (settled > options.sourceDb + boundedLevelDb || loudestSettled > options.sourceDb + boundedLoudestDb)
        {
            std::printf ("FAIL: the settled loop is not bounded\n");
            ok = false;
        }
        if (settled < options.sourceDb + stillPlaysDb)
        {
            std::printf ("FAIL: the program has gone quiet\n");
            ok = false;
        }
        const auto from = static_cast<size_t> (settledFrom * sampleRate);
        long long settledClips = 0;
        for (size_t i = from; i < total; ++i)
            settledClips += std::abs (loop.microphoneRecording[i]) >= 1.0f ? 1 : 0;
        if (settledClips > 0)
        {
            std::printf ("FAIL: the microphone clipped %lld times after settling\n", settledClips);
            ok = false;
        }
        if (options.probeHz > 0.0)
        {
            const double gainDb = gainAtDb (loop.microphoneRecording, speaker, sampleRate, from, total, options.probeHz);
            std::printf ("program_gain_at_%.1f_hz_db=%.1f\n", options.probeHz, gainDb);
            if (gainDb > -notchAtLeastDb)
            {
                std::printf ("FAIL: no notch at the howl frequency\n");
                ok = false;
            }
        }
    }
    else
    {
        if (std::abs (settled - options.sourceDb) > passToleranceDb)
        {
            std::printf ("FAIL: the program does not pass its input through\n");
            ok = false;
        }
    }
    std::fflush (stdout);
    return ok ? 0 : 1;
}
