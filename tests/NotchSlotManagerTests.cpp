/*
 * Drives NotchSlotManager, which turns each spectrum's list of confirmed peaks into per-slot notch
 * commands, and checks both the returned command list and the slot array after every update. Each
 * test either lets update place notches from an empty manager or writes slots, serialCounter,
 * clockSec and cutHistory directly to build a state, then steps update with a fixed hop. Helpers
 * build the exact slot and command states expected, with Q 20 for placed notches, and compare
 * every field. Covered are the depth schedule by strength, release by repetition count, matching
 * within 1/24 octave, the order in which dynamic notches are recycled, the cut history, ring-out
 * fixing with its limit of eight, locking, clearing and restoring fixed notches.
 */
#include "engine/NotchSlotManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// The slot manager is driven spectrum by spectrum with hand-made lists of confirmed
// rings, as the analysis step does at 48 kHz with a 1024-sample hop. Every update's
// command list is compared with the exact list the audio thread must receive, and the
// slots with the state they must hold.

namespace
{
// One analysis hop is about 0.021333 s, so 47 spectra are just over 1 s and 28125 spectra are
// exactly 600 s.
constexpr double dtSec = 1024.0 / 48000.0;
// Small enough that one spectrum's slowest release step (0.05 dB/s × dt ≈ 0.00107 dB) is still
// seen.
constexpr double toleranceDb = 1e-9;
// Q every notch placed by update is expected to carry; fixed notches restored by setFixedNotches
// keep their own Q instead.
constexpr double placedQ = 20.0;

// Release rates by repetition count: 1 dB/s below two, 0.25 dB/s at two, 0.05 dB/s from three.
double releaseDbPerSecond (int repetitions)
{
    // Release expectations are computed from this instead of being hard-coded; every count above
    // two, such as 4, 5 or 7, gives 0.05.
    if (repetitions < 2)
        return 1.0;
    return repetitions == 2 ? 0.25 : 0.05;
}

// The list order is the order update handles the peaks in, which decides slot assignment in the
// ring-out and two-peak tests.
std::vector<DetectedPeak> rings (std::initializer_list<double> frequenciesHz)
{
    std::vector<DetectedPeak> peaks;
    double levelDb = -10.0;
    for (double f : frequenciesHz)
        peaks.push_back ({ f, levelDb-- });  // loudest first, as the detector reports them
    return peaks;
}

// An update with no peaks only releases dynamic notches, ages the cut history and advances the
// clock.
const std::vector<DetectedPeak> silence {};

// Fields not set here, such as fixed, keep NotchSlot's defaults, so expectSlot against this covers
// the whole expected state of a placed dynamic notch.
NotchSlot dynamicSlot (double frequencyHz, double gainDb, int repetitions, uint64_t serial, double lastHitSec = 0.0)
{
    NotchSlot s;
    s.active = true;
    s.frequencyHz = frequencyHz;
    s.q = placedQ;
    s.gainDb = gainDb;
    s.placementSerial = serial;
    s.repetitions = repetitions;
    s.lastHitSec = lastHitSec;
    return s;
}

NotchSlot fixedSlot (double frequencyHz, double gainDb, int repetitions, uint64_t serial, double lastHitSec = 0.0)
{
    auto s = dynamicSlot (frequencyHz, gainDb, repetitions, serial, lastHitSec);
    s.fixed = true;
    return s;
}

// The exact command expected for a freed or cleared slot, whatever it held: inactive, 0 Hz, Q 30
// and 0 dB.
NotchCommand emptiedCommand (int slot) { return { slot, false, 0.0, 30.0, 0.0 }; }

NotchCommand placedCommand (int slot, double frequencyHz, double gainDb) { return { slot, true, frequencyHz, placedQ, gainDb }; }

void expectCommands (const std::vector<NotchCommand>& got, const std::vector<NotchCommand>& want, const std::string& what)
{
    // ASSERT_EQ returns from this helper on a size mismatch, so the loop never indexes past either
    // list; callers that must stop as well wrap the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ (got.size(), want.size()) << what << ": number of commands";
    for (size_t k = 0; k < got.size(); ++k)
    {
        const auto& g = got[k];
        const auto& w = want[k];
        EXPECT_EQ (g.slot, w.slot) << what << ": command " << k;
        EXPECT_EQ (g.active, w.active) << what << ": command " << k << " (slot " << w.slot << ")";
        EXPECT_NEAR (g.frequencyHz, w.frequencyHz, 1e-9) << what << ": command " << k << " (slot " << w.slot << ")";
        EXPECT_NEAR (g.q, w.q, 1e-12) << what << ": command " << k << " (slot " << w.slot << ")";
        EXPECT_NEAR (g.gainDb, w.gainDb, toleranceDb) << what << ": command " << k << " (slot " << w.slot << ")";
    }
}

// Every field is compared, so a wrong placementSerial or lastHitSec fails as surely as a wrong
// gain.
void expectSlot (const NotchSlot& got, const NotchSlot& want, const std::string& what)
{
    EXPECT_EQ (got.active, want.active) << what;
    EXPECT_EQ (got.fixed, want.fixed) << what;
    EXPECT_NEAR (got.frequencyHz, want.frequencyHz, 1e-9) << what;
    EXPECT_NEAR (got.q, want.q, 1e-12) << what;
    EXPECT_NEAR (got.gainDb, want.gainDb, toleranceDb) << what;
    EXPECT_EQ (got.placementSerial, want.placementSerial) << what;
    EXPECT_EQ (got.repetitions, want.repetitions) << what;
    EXPECT_NEAR (got.lastHitSec, want.lastHitSec, 1e-9) << what;
}

// A value-initialised NotchSlot is the state every empty slot must hold.
void expectEmpty (const NotchSlot& got, const std::string& what) { expectSlot (got, NotchSlot {}, what + " (empty)"); }

std::string slotName (int i) { return "slot " + std::to_string (i); }

// 24 distinct frequencies a sixth of an octave apart, far outside each other's 1/24 octave.
double slotFrequencyHz (int i) { return 200.0 * std::pow (2.0, i / 6.0); }
} // namespace

//==============================================================================
// Depth schedule: one ring confirmed in every spectrum, by strength.

struct DepthScheduleCase
{
    const char* name;
    // Written to NotchSlotManager::strength before the first update.
    double strength;
    std::vector<std::optional<double>> gainCommandPerSpectrum;  // nullopt: no command due
};

// googletest calls this to print the parameter in failure messages, instead of dumping its bytes.
void PrintTo (const DepthScheduleCase& c, std::ostream* os) { *os << c.name; }

class NotchSlotManagerDepth : public ::testing::TestWithParam<DepthScheduleCase>
{
};

// Confirms one ring at 1234.5 Hz in every spectrum: each confirmation deepens the notch by 6 dB
// until the strength's limit, after which no command is sent.
TEST_P (NotchSlotManagerDepth, ConfirmedRingDeepensBySixDbDownToTheLimit)
{
    const auto& c = GetParam();
    NotchSlotManager m;
    m.strength = c.strength;
    const double f = 1234.5;

    // Carries the last commanded gain through spectra without a command, since the slot must still
    // hold it.
    double expectedGain = 0.0;
    for (size_t n = 0; n < c.gainCommandPerSpectrum.size(); ++n)
    {
        const std::string what = std::string (c.name) + ", spectrum " + std::to_string (n + 1);
        // The same frequency is confirmed each time, so it must match slot 0 rather than open a
        // new slot.
        const auto commands = m.update (rings ({ f }), dtSec);

        if (const auto& g = c.gainCommandPerSpectrum[n])
        {
            expectedGain = *g;
            expectCommands (commands, { placedCommand (0, f, expectedGain) }, what);
        }
        else
        {
            expectCommands (commands, {}, what);
        }

        // Confirmed in every spectrum: the last hit is renewed each time, so the count stays at 1.
        expectSlot (m.slots[0], dynamicSlot (f, expectedGain, 1, 1, (double) (n + 1) * dtSec), what);
        // A repeated confirmation must never open a second notch.
        expectEmpty (m.slots[1], what + ", slot 1");
    }
}

// The first confirmation cuts -12 dB and each later one 6 dB more, held at the limit: -18 dB at 60
// %, -30 dB at 100 %, -15 dB at 50 % after a 3 dB step; at 20 % and 0 % the first cut is already
// held at -6 dB. std::lround keeps 0.6 × 100 from truncating to 59 in the test name.
INSTANTIATE_TEST_SUITE_P (
    Strengths, NotchSlotManagerDepth,
    ::testing::Values (DepthScheduleCase { "strength 60 %", 0.6, { -12.0, -18.0, std::nullopt, std::nullopt, std::nullopt } },
                       DepthScheduleCase { "strength 100 %", 1.0, { -12.0, -18.0, -24.0, -30.0, std::nullopt, std::nullopt } },
                       DepthScheduleCase { "strength 50 %", 0.5, { -12.0, -15.0, std::nullopt, std::nullopt } },
                       DepthScheduleCase { "strength 20 %", 0.2, { -6.0, std::nullopt, std::nullopt, std::nullopt } },
                       DepthScheduleCase { "strength 0 %", 0.0, { -6.0, std::nullopt, std::nullopt } }),
    [] (const auto& info) { return "Strength" + std::to_string ((int) std::lround (info.param.strength * 100.0)); });

// After deepening to -30 dB at full strength, strength drops to 60 %.
TEST (NotchSlotManager, LoweredStrengthRaisesADeepNotchToTheNewLimitAtItsNextConfirmation)
{
    NotchSlotManager m;
    m.strength = 1.0;
    const double f = 2500.0;

    for (double g : { -12.0, -18.0, -24.0, -30.0 })
        expectCommands (m.update (rings ({ f }), dtSec), { placedCommand (0, f, g) }, "deepening at 100 %");

    // Only the next confirmation applies the new -18 dB limit.
    m.strength = 0.6;

    // Lowering the strength alone moves nothing: an unconfirmed spectrum only releases (1 dB/s).
    expectCommands (m.update (silence, dtSec), { placedCommand (0, f, -30.0 + dtSec) }, "unconfirmed after lowering");

    // The notch is raised 12 dB at once, not stepped; repetitions stay 1 because the last hit was
    // only two spectra earlier.
    expectCommands (m.update (rings ({ f }), dtSec), { placedCommand (0, f, -18.0) }, "next confirmation at 60 %");
    expectSlot (m.slots[0], dynamicSlot (f, -18.0, 1, 1, 6 * dtSec), "raised to the 60 % limit");

    // Already at the new limit, so a confirmation sends nothing.
    expectCommands (m.update (rings ({ f }), dtSec), {}, "confirmed again at the limit");
}

//==============================================================================
// Release of unconfirmed dynamic notches, by repetition count.

struct ReleaseCase
{
    int repetitions;
    // 1 dB/s takes 11.95 dB / (1 × dt) ≈ 560.2 spectra, so freeing falls in spectrum 561; 0.25
    // dB/s gives 2241 and 0.05 dB/s gives 11204.
    int spectraUntilFreed;  // from -12 dB to -0.05 dB at 48 kHz
};

void PrintTo (const ReleaseCase& c, std::ostream* os) { *os << c.repetitions << " repetition(s)"; }

class NotchSlotManagerRelease : public ::testing::TestWithParam<ReleaseCase>
{
};

// A hand-placed dynamic notch at -12 dB in slot 5 gets no confirmation; it must rise at its
// count's rate, one command per spectrum, and be freed exactly in the spectrum that crosses the
// threshold.
TEST_P (NotchSlotManagerRelease, UnconfirmedNotchRisesAndIsFreedAfterItsReleaseTime)
{
    const auto& c = GetParam();
    const std::string name = std::to_string (c.repetitions) + " repetition(s)";
    const double f = 1000.0;
    const double rate = releaseDbPerSecond (c.repetitions);

    NotchSlotManager m;
    m.slots[5] = dynamicSlot (f, -12.0, c.repetitions, 1);
    m.slots[2] = fixedSlot (500.0, -9.0, 4, 2);  // fixed notches are never released
    // Kept consistent with the two serials written by hand.
    m.serialCounter = 2;

    for (int n = 1; n < c.spectraUntilFreed; ++n)
    {
        // Linear rise, e.g. 1 repetition after 100 spectra: -12 + 100 × 1 × 0.021333 ≈ -9.87 dB.
        const double gain = -12.0 + n * rate * dtSec;
        // Stops at the first mismatch instead of reporting thousands of failures.
        ASSERT_NO_FATAL_FAILURE (expectCommands (m.update (silence, dtSec), { placedCommand (5, f, gain) },
                                                 name + ", spectrum " + std::to_string (n)));
        // A slot freed before its release time would also fail the command check, but this names
        // the spectrum and time.
        ASSERT_TRUE (m.slots[5].active) << name << ": freed too early, at spectrum " << n << " (" << n * dtSec << " s)";
    }

    // The freeing spectrum sends the emptied command in place of a last rise.
    expectCommands (m.update (silence, dtSec), { emptiedCommand (5) },
                    name + ", spectrum " + std::to_string (c.spectraUntilFreed));
    expectEmpty (m.slots[5], name + ", after freeing");
    // The fixed notch in slot 2 gets no command and no release in any spectrum.
    expectSlot (m.slots[2], fixedSlot (500.0, -9.0, 4, 2), name + ", fixed notch untouched");

    // The freed notch is remembered with its count.
    ASSERT_EQ (m.cutHistory.size(), 1u) << name;
    EXPECT_DOUBLE_EQ (m.cutHistory[0].frequencyHz, f) << name;
    EXPECT_EQ (m.cutHistory[0].repetitions, c.repetitions) << name;
    // The cut is stamped with the clock of the spectrum that freed it.
    EXPECT_DOUBLE_EQ (m.cutHistory[0].timeSec, m.clockSec) << name;

    // A freed slot sends nothing further.
    expectCommands (m.update (silence, dtSec), {}, name + ", after freeing");
}

// About 12 s, 48 s and 239 s of analysed audio, counted in 1024-sample spectra at 48 kHz.
INSTANTIATE_TEST_SUITE_P (Repetitions, NotchSlotManagerRelease,
                          ::testing::Values (ReleaseCase { 1, 561 }, ReleaseCase { 2, 2241 }, ReleaseCase { 3, 11204 },
                                             ReleaseCase { 7, 11204 }),
                          [] (const auto& info) { return "Rep" + std::to_string (info.param.repetitions); });

// Same as the one-repetition release case, but the notch is placed by update itself.
TEST (NotchSlotManager, PlacedNotchIsFreedAfter561SilentSpectraAndItsRingResumesItsCount)
{
    NotchSlotManager m;
    const double f = 800.0;

    expectCommands (m.update (rings ({ f }), dtSec), { placedCommand (0, f, -12.0) }, "placement");

    // At n = 560 the gain is -12 + 560 × 0.021333 ≈ -0.053 dB; the next step would pass -0.05 dB.
    for (int n = 1; n < 561; ++n)
        ASSERT_NO_FATAL_FAILURE (
            expectCommands (m.update (silence, dtSec), { placedCommand (0, f, -12.0 + n * dtSec) }, "release " + std::to_string (n)));

    expectCommands (m.update (silence, dtSec), { emptiedCommand (0) }, "release 561");
    ASSERT_EQ (m.cutHistory.size(), 1u);
    EXPECT_EQ (m.cutHistory[0].repetitions, 1);

    // About 2.1 s of silence, far below the 600 s the cut history keeps an entry.
    for (int n = 0; n < 100; ++n)
        ASSERT_NO_FATAL_FAILURE (expectCommands (m.update (silence, dtSec), {}, "silence after freeing"));

    // Back at a slightly different frequency, still within 1/24 octave of the remembered one.
    expectCommands (m.update (rings ({ f * 1.02 }), dtSec), { placedCommand (0, f * 1.02, -12.0) }, "return");
    // The remembered count of 1 plus this occurrence.
    EXPECT_EQ (m.slots[0].repetitions, 2) << "remembered 1 + 1";
    // A new placement takes the next serial; freeing does not reuse it.
    EXPECT_EQ (m.slots[0].placementSerial, 2u);
    EXPECT_TRUE (m.cutHistory.empty()) << "a used memory is consumed";
}

//==============================================================================
// Repetitions.

TEST (NotchSlotManager, RingConfirmedInEverySpectrumKeepsOneRepetition)
{
    // The first two confirmations reach the default limit of -18 dB; after that nothing changes.
    NotchSlotManager m;
    const double f = 3150.0;
    expectCommands (m.update (rings ({ f }), dtSec), { placedCommand (0, f, -12.0) }, "placement");
    expectCommands (m.update (rings ({ f }), dtSec), { placedCommand (0, f, -18.0) }, "deepening");

    // 300 spectra are 6.4 s.
    for (int n = 3; n <= 300; ++n)  // more than 6 s of continuous confirmation
        ASSERT_NO_FATAL_FAILURE (expectCommands (m.update (rings ({ f }), dtSec), {}, "spectrum " + std::to_string (n)));

    // Continuous hits keep renewing lastHitSec without ever counting a repetition.
    expectSlot (m.slots[0], dynamicSlot (f, -18.0, 1, 1, 300 * dtSec), "after 300 confirmations");
}

// A ring is placed, left unconfirmed for a number of spectra, then confirmed again; only a gap of
// at least 1 s between confirmations counts a repetition.
TEST (NotchSlotManager, RepetitionsRiseOnlyAfterAtLeastOneSecondWithoutConfirmation)
{
    struct Case
    {
        int silentSpectra;  // between two confirmations
        int expectedRepetitions;
    };
    // Confirmations 46 spectra apart are 0.981 s apart, 47 spectra apart 1.003 s.
    const Case cases[] = { { 1, 1 }, { 45, 1 }, { 46, 2 }, { 200, 2 } };

    // Each case starts from a new manager, so counts never carry between cases.
    for (const auto& c : cases)
    {
        const std::string what = std::to_string (c.silentSpectra) + " silent spectra";
        NotchSlotManager m;
        const double f = 640.0;

        expectCommands (m.update (rings ({ f }), dtSec), { placedCommand (0, f, -12.0) }, what + ", placement");
        for (int n = 1; n <= c.silentSpectra; ++n)
            ASSERT_NO_FATAL_FAILURE (expectCommands (m.update (silence, dtSec), { placedCommand (0, f, -12.0 + n * dtSec) },
                                                     what + ", release " + std::to_string (n)));

        // The returning ring deepens the partly released notch by one step.
        const double deepened = std::max (-12.0 + c.silentSpectra * dtSec - 6.0, -18.0);
        // Placement is spectrum 1 and the return spectrum silentSpectra + 2, e.g. 46 silent
        // spectra: max(-12 + 0.981 - 6, -18) ≈ -17.02 dB.
        expectCommands (m.update (rings ({ f }), dtSec), { placedCommand (0, f, deepened) }, what + ", return");
        expectSlot (m.slots[0], dynamicSlot (f, deepened, c.expectedRepetitions, 1, (c.silentSpectra + 2) * dtSec),
                    what + ", after return");
    }
}

// Two confirmations of the same notch in one spectrum deepen it twice, but the repetition count
// rises at most once per spectrum.
TEST (NotchSlotManager, TwoPeaksOnOneSlotDeepenItTwiceButCountOneRepetition)
{
    {
        NotchSlotManager m;
        m.strength = 1.0;
        // Last hit at 0 s and clock at 3 s, so this spectrum's confirmation is more than 1 s after
        // it.
        m.slots[0] = dynamicSlot (1000.0, -12.0, 1, 1, 0.0);
        m.serialCounter = 1;
        m.clockSec = 3.0;

        // Both within 1/24 octave of the notch; a match never moves it.
        expectCommands (m.update (rings ({ 1010.0, 990.0 }), dtSec), { placedCommand (0, 1000.0, -24.0) }, "two peaks, one notch");
        // Two matches, yet the count rises from 1 to 2 only once.
        expectSlot (m.slots[0], dynamicSlot (1000.0, -24.0, 2, 1, 3.0 + dtSec), "two peaks, one notch");
    }
    {
        // The second peak matches the notch the first one has just placed.
        NotchSlotManager m;
        m.strength = 1.0;
        // 2000 Hz places the notch at -12 dB; 2010 Hz, within 1/24 octave, then matches it and
        // deepens it to -18 dB, giving a single command.
        expectCommands (m.update (rings ({ 2000.0, 2010.0 }), dtSec), { placedCommand (0, 2000.0, -18.0) }, "placed and deepened");
        // The second hit comes within 1 s of the first, so the count stays 1.
        expectSlot (m.slots[0], dynamicSlot (2000.0, -18.0, 1, 1, dtSec), "placed and deepened");
        expectEmpty (m.slots[1], "no second notch");
    }
}

//==============================================================================
// Matching.

TEST (NotchSlotManager, FindMatchingSlotPicksTheNearestActiveSlotWithinAQuarterSemitone)
{
    // findMatchingSlot returns the index of the nearest active slot within 1/24 octave, -1 when
    // none qualifies; fixed slots count too.
    NotchSlotManager m;
    m.slots[0] = dynamicSlot (1000.0, -12.0, 1, 1);
    m.slots[1] = dynamicSlot (1020.0, -12.0, 1, 2);
    m.slots[2] = dynamicSlot (1000.0, -12.0, 1, 3);  // same frequency as slot 0: an exact tie
    // Only the frequency is set; the slot stays inactive.
    m.slots[3].frequencyHz = 1010.0;                 // inactive: never matched
    m.slots[5] = fixedSlot (2000.0, -12.0, 1, 4);    // fixed slots match too

    // About 1.0293, the ratio that bounds a match above and below.
    const double edge = std::pow (2.0, 1.0 / 24.0);
    struct Case
    {
        const char* name;
        double frequencyHz;
        int expected;
    };
    const Case cases[] = {
        { "exact tie keeps the lower index", 1000.0, 0 },
        { "nearer to 1020 Hz than to 1000 Hz, inactive 1010 Hz ignored", 1011.0, 1 },
        { "nearer to 1000 Hz", 1009.0, 0 },
        { "fixed slot just inside 1/24 octave above", 2000.0 * edge * 0.9999, 5 },
        { "just outside 1/24 octave above", 2000.0 * edge * 1.0001, -1 },
        { "just inside 1/24 octave below", 2000.0 / edge * 1.0001, 5 },
        { "just outside 1/24 octave below", 2000.0 / edge * 0.9999, -1 },
        { "far from every slot", 5000.0, -1 },
    };
    // 1011 Hz is 9 Hz from 1020 Hz and 11 Hz from 1000 Hz; the inactive slot at 1010 Hz would be
    // nearest of all.
    for (const auto& c : cases)
        EXPECT_EQ (m.findMatchingSlot (c.frequencyHz), c.expected) << c.name << " (" << c.frequencyHz << " Hz)";
}

//==============================================================================
// Recycling.

struct RecycleCase
{
    const char* name;
    // Index and state of the dynamic slots that differ from the rest.
    std::vector<std::pair<int, NotchSlot>> candidates;  // dynamic slots that differ from the rest
    int expectedVictim;
};

void PrintTo (const RecycleCase& c, std::ostream* os) { *os << c.name; }

class NotchSlotManagerRecycle : public ::testing::TestWithParam<RecycleCase>
{
};

// With every slot full, a new ring at 5000 Hz must take the dynamic notch picked by
// chooseSlotForNew; the victim is remembered in the cut history and every other dynamic notch
// releases as usual.
TEST_P (NotchSlotManagerRecycle, NewRingTakesTheLeastValuableDynamicNotch)
{
    const auto& c = GetParam();
    NotchSlotManager m;

    // Every other dynamic notch is worth more than the candidates; the fixed ones would
    // lose on every criterion if they could be taken.
    for (int i = 0; i < numNotchSlots; ++i)
        m.slots[(size_t) i] = dynamicSlot (slotFrequencyHz (i), -18.0, 5, 100 + (uint64_t) i);
    // 0 repetitions and -1 dB would make these the first victims, which fixed slots must never be.
    for (int i : { 1, 10, 17 })
        m.slots[(size_t) i] = fixedSlot (slotFrequencyHz (i), -1.0, 0, (uint64_t) i);
    for (const auto& [i, s] : c.candidates)
        m.slots[(size_t) i] = s;
    // Above every serial in use, so the placement gets 501.
    m.serialCounter = 500;
    m.clockSec = 50.0;

    // A copy, so expectations can be computed from the state before the update.
    const auto before = m.slots;
    // chooseSlotForNew only picks and changes nothing, so update below must make the same choice.
    EXPECT_EQ (m.chooseSlotForNew(), c.expectedVictim) << c.name;

    // 5000 Hz is above 2851 Hz, the highest slot frequency, so it matches nothing and needs a new
    // slot.
    const double f = 5000.0;
    const auto commands = m.update (rings ({ f }), dtSec);
    // update advances the clock by one hop before stamping hits and cuts.
    const double now = 50.0 + dtSec;

    std::vector<NotchCommand> expected;
    for (int i = 0; i < numNotchSlots; ++i)
    {
        const auto& was = before[(size_t) i];
        const auto& is = m.slots[(size_t) i];
        if (i == c.expectedVictim)
        {
            expectSlot (is, dynamicSlot (f, -12.0, 1, 501, now), std::string (c.name) + ", victim");
            // The victim starts over: one repetition, -12 dB, new serial, no trace of the ring it
            // held.
            expected.push_back (placedCommand (i, f, -12.0));
        }
        else if (was.fixed)
        {
            expectSlot (is, was, std::string (c.name) + ", fixed " + slotName (i));
        }
        else
        {
            auto released = was;
            // Not confirmed in this spectrum, so each released notch rises by its own rate times
            // dt.
            released.gainDb += releaseDbPerSecond (was.repetitions) * dtSec;
            expectSlot (is, released, std::string (c.name) + ", released " + slotName (i));
            expected.push_back (placedCommand (i, was.frequencyHz, released.gainDb));
        }
    }
    // Commands come in ascending slot order, the victim's placement among the releases.
    expectCommands (commands, expected, c.name);

    const auto& victim = before[(size_t) c.expectedVictim];
    ASSERT_EQ (m.cutHistory.size(), 1u) << c.name;
    EXPECT_DOUBLE_EQ (m.cutHistory[0].frequencyHz, victim.frequencyHz) << c.name;
    EXPECT_EQ (m.cutHistory[0].repetitions, victim.repetitions) << c.name;
    EXPECT_DOUBLE_EQ (m.cutHistory[0].timeSec, now) << c.name;
}

// Candidates are ordered by fewest repetitions, then shallowest cut, then lowest (oldest) serial,
// then lowest index. Slot 8 loses with two repetitions although it is the deepest and newest; slot
// 19 loses at -9 dB against -12 dB; slot 21 loses with serial 120 against 130; slots 9 and 13 tie
// completely.
INSTANTIATE_TEST_SUITE_P (
    Order, NotchSlotManagerRecycle,
    ::testing::Values (
        RecycleCase { "fewest repetitions first",
                      { { 14, dynamicSlot (slotFrequencyHz (14), -3.0, 3, 90) }, { 8, dynamicSlot (slotFrequencyHz (8), -24.0, 2, 200) } },
                      8 },
        RecycleCase { "shallowest cut among equal repetitions",
                      { { 6, dynamicSlot (slotFrequencyHz (6), -12.0, 2, 150) }, { 19, dynamicSlot (slotFrequencyHz (19), -9.0, 2, 160) } },
                      19 },
        RecycleCase { "oldest placement among equal repetitions and gains",
                      { { 4, dynamicSlot (slotFrequencyHz (4), -12.0, 2, 130) }, { 21, dynamicSlot (slotFrequencyHz (21), -12.0, 2, 120) } },
                      21 },
        RecycleCase { "complete tie keeps the lower index",
                      { { 13, dynamicSlot (slotFrequencyHz (13), -12.0, 2, 130) }, { 9, dynamicSlot (slotFrequencyHz (9), -12.0, 2, 130) } },
                      9 }),
    [] (const auto& info) { return "Victim" + std::to_string (info.param.expectedVictim); });

// Recycles slot 0 twice: first a new ring at 6000 Hz takes it, then the ring it held returns,
// taking slot 0 back from the newcomer and resuming its remembered count.
TEST (NotchSlotManager, RecycledRingReturnsWithItsRememberedCountPlusOne)
{
    NotchSlotManager m;
    for (int i = 0; i < numNotchSlots; ++i)
        m.slots[(size_t) i] = dynamicSlot (slotFrequencyHz (i), -18.0, 4, 10 + (uint64_t) i);
    const double a = slotFrequencyHz (0);
    // Two repetitions against four everywhere else, so slot 0 is the victim.
    m.slots[0] = dynamicSlot (a, -12.0, 2, 1);
    // Serials 10 to 33 and 1 are in use; the next placement gets 41.
    m.serialCounter = 40;

    // Slot 0 is the victim each time; the 23 others (4 repetitions) release at 0.05 dB/s.
    auto expectRecycling = [&] (double f, int repetitions, uint64_t serial, const std::string& what)
    {
        // Each call computes the other slots' releases from their gains before the update.
        const auto before = m.slots;
        std::vector<NotchCommand> expected { placedCommand (0, f, -12.0) };
        for (int i = 1; i < numNotchSlots; ++i)
            expected.push_back (placedCommand (i, before[(size_t) i].frequencyHz, before[(size_t) i].gainDb + 0.05 * dtSec));
        expectCommands (m.update (rings ({ f }), dtSec), expected, what);
        // m.clockSec is read after the update, so it holds the spectrum's own time.
        expectSlot (m.slots[0], dynamicSlot (f, -12.0, repetitions, serial, m.clockSec), what);
    };

    const double b = 6000.0;
    // 6000 Hz has no history entry, so it starts at one repetition.
    expectRecycling (b, 1, 41, "a new ring recycles slot 0");
    ASSERT_EQ (m.cutHistory.size(), 1u);
    // The recycled ring at slot 0's first frequency is remembered with its two repetitions.
    EXPECT_EQ (m.cutHistory[0].repetitions, 2);

    // Slot 0 now holds the 1-repetition ring at b and is the victim again.
    expectRecycling (a, 3, 42, "the recycled ring returns");
    // 2 remembered + 1 gives 3; using the memory removes it, and recycling the 6000 Hz ring adds
    // one.
    ASSERT_EQ (m.cutHistory.size(), 1u) << "a's memory is consumed, b's is written";
    EXPECT_DOUBLE_EQ (m.cutHistory[0].frequencyHz, b);
    EXPECT_EQ (m.cutHistory[0].repetitions, 1);
}

// With no dynamic slot to take, a new ring is dropped: no command, no state change, no serial
// used.
TEST (NotchSlotManager, WithAllSlotsFixedANewRingIsIgnored)
{
    NotchSlotManager m;
    for (int i = 0; i < numNotchSlots; ++i)
        m.slots[(size_t) i] = fixedSlot (slotFrequencyHz (i), -12.0, 1, 1 + (uint64_t) i);
    m.serialCounter = 24;
    const auto before = m.slots;

    // Both choosers report -1 when no slot can be taken.
    EXPECT_EQ (m.chooseSlotForNew(), -1);
    EXPECT_EQ (m.chooseSlotForFixed(), -1);

    expectCommands (m.update (rings ({ 9000.0 }), dtSec), {}, "new ring with every slot fixed");
    for (int i = 0; i < numNotchSlots; ++i)
        expectSlot (m.slots[(size_t) i], before[(size_t) i], "all fixed, " + slotName (i));
    // The counter advances only when a notch is actually placed.
    EXPECT_EQ (m.serialCounter, 24u);
    EXPECT_TRUE (m.cutHistory.empty());
}

//==============================================================================
// Cut history.

TEST (NotchSlotManager, ReturningRingResumesItsCountOnlyWithin600SecondsOfAnalysedTime)
{
    // The ring is freed, then returns after a given number of spectra; its count resumes only
    // while the memory is at most 600 s old.
    struct Case
    {
        const char* name;
        int spectraAfterFreeing;  // the return spectrum included
        int expectedRepetitions;
    };
    // 47 × dt ≈ 1.003 s, 28120 × dt ≈ 599.89 s and 28130 × dt ≈ 600.11 s; within 600 s the count
    // resumes at 3 + 1.
    const Case cases[] = {
        { "back after 1 s", 47, 4 },
        { "back after 599.9 s", 28120, 4 },
        { "back after 600.1 s", 28130, 1 },
    };

    for (const auto& c : cases)
    {
        NotchSlotManager m;
        const double f = 1000.0;
        // -0.5 dB with three repetitions releases at 0.05 dB/s: 0.45 / (0.05 × dt) ≈ 421.9, so
        // freed in spectrum 422.
        m.slots[0] = dynamicSlot (f, -0.5, 3, 1);
        m.serialCounter = 1;

        // 0.05 dB/s from -0.5 dB: freed in the 422nd spectrum.
        for (int n = 1; n < 422; ++n)
            ASSERT_NO_FATAL_FAILURE (expectCommands (m.update (silence, dtSec), { placedCommand (0, f, -0.5 + n * 0.05 * dtSec) },
                                                     std::string (c.name) + ", release " + std::to_string (n)));
        expectCommands (m.update (silence, dtSec), { emptiedCommand (0) }, std::string (c.name) + ", freed");
        ASSERT_EQ (m.cutHistory.size(), 1u) << c.name;
        // Clock at freeing, used only to print the elapsed time.
        const double freedAt = m.clockSec;

        for (int n = 1; n < c.spectraAfterFreeing; ++n)
            ASSERT_NO_FATAL_FAILURE (expectCommands (m.update (silence, dtSec), {}, std::string (c.name) + ", silence"));

        // f × 1.01 is within 1/24 octave of the remembered 1000 Hz.
        expectCommands (m.update (rings ({ f * 1.01 }), dtSec), { placedCommand (0, f * 1.01, -12.0) }, std::string (c.name) + ", return");
        EXPECT_EQ (m.slots[0].repetitions, c.expectedRepetitions)
            << c.name << " (" << m.clockSec - freedAt << " s of analysed audio after freeing)";
        // A stale entry is gone too, whether used or aged out.
        EXPECT_TRUE (m.cutHistory.empty()) << c.name;
    }
}

// rememberCut is called directly with slot states; the history keeps entries in insertion order,
// drops the oldest past 64, merges near frequencies and is aged by update.
TEST (NotchSlotManager, CutHistoryMergesNearFrequenciesAgesAndKeepsAtMost64Entries)
{
    NotchSlotManager m;
    // Only frequency and repetitions matter here; the entry time is the clock at the call.
    auto cutAt = [] (double f, int repetitions) { return dynamicSlot (f, -12.0, repetitions, 1); };

    // Seventy frequencies a twelfth of an octave apart: only the 64 newest stay, oldest first.
    for (int k = 0; k < 70; ++k)
    {
        // Entry k is written at k seconds.
        m.clockSec = k;
        // Frequencies a twelfth of an octave apart never merge under the 1/24 octave rule; entry k
        // gets k + 1 repetitions.
        m.rememberCut (cutAt (100.0 * std::pow (2.0, k / 12.0), k + 1));
    }
    ASSERT_EQ (m.cutHistory.size(), 64u);
    for (size_t j = 0; j < 64; ++j)
    {
        // The first six, k = 0 to 5, were dropped, so entry j holds k = j + 6.
        const int k = (int) j + 6;
        EXPECT_NEAR (m.cutHistory[j].frequencyHz, 100.0 * std::pow (2.0, k / 12.0), 1e-9) << "entry " << j;
        EXPECT_EQ (m.cutHistory[j].repetitions, k + 1) << "entry " << j;
        EXPECT_DOUBLE_EQ (m.cutHistory[j].timeSec, k) << "entry " << j;
    }

    // A count of zero is not remembered.
    m.rememberCut (cutAt (15000.0, 0));
    // Since the history is full, adding it would also have dropped the f6 entry that the checks
    // below find first.
    EXPECT_EQ (m.cutHistory.size(), 64u);

    // Within 1/24 octave of an entry: that entry keeps the larger count and is renewed in place.
    m.clockSec = 100.0;
    const double f6 = 100.0 * std::pow (2.0, 6.0 / 12.0);
    // 1.01 is within the 2^(1/24) ≈ 1.0293 bound, so this merges with the k = 6 entry instead of
    // adding one.
    m.rememberCut (cutAt (f6 * 1.01, 2));
    ASSERT_EQ (m.cutHistory.size(), 64u);
    EXPECT_NEAR (m.cutHistory[0].frequencyHz, f6, 1e-9) << "the entry keeps its own frequency";
    // max(7, 2).
    EXPECT_EQ (m.cutHistory[0].repetitions, 7);
    // Renewed in place: it keeps index 0 rather than moving to the end.
    EXPECT_DOUBLE_EQ (m.cutHistory[0].timeSec, 100.0);
    // Within the bound below too; the larger count 12 replaces 7.
    m.rememberCut (cutAt (f6 / 1.01, 12));
    EXPECT_EQ (m.cutHistory[0].repetitions, 12);

    // Ageing: the next update drops what is older than 600 s, the others keep their order.
    m.clockSec = 607.5;
    // Ageing happens even on an update with no peaks and no active notch.
    expectCommands (m.update (silence, dtSec), {}, "ageing update");
    // 607.5 - 7 = 600.5 s exceeds 600 s; the entry at 8 s is 599.5 s old and stays.
    ASSERT_EQ (m.cutHistory.size(), 63u) << "only the entry written at 7 s is older than 600 s";
    EXPECT_NEAR (m.cutHistory[0].frequencyHz, f6, 1e-9) << "renewed at 100 s, still first";
    EXPECT_DOUBLE_EQ (m.cutHistory[1].timeSec, 8.0);
    // Nothing after the dropped entry moves out of order.
    EXPECT_DOUBLE_EQ (m.cutHistory.back().timeSec, 69.0);
}

//==============================================================================
// Ring-out and lock fixed.

TEST (NotchSlotManager, RingOutFixesNewNotchesUpToEightAndTheNinthStaysDynamic)
{
    // Under ring-out, placement fixes each new notch until eight slots are fixed; later new
    // notches stay dynamic.
    NotchSlotManager m;
    m.ringout = true;
    std::vector<DetectedPeak> peaks;
    std::vector<NotchCommand> expected;
    for (int i = 0; i < 9; ++i)
    {
        // Peaks a third of an octave apart, loudest first, so each gets its own slot in list
        // order.
        peaks.push_back ({ slotFrequencyHz (2 * i), -10.0 - i });
        expected.push_back (placedCommand (i, slotFrequencyHz (2 * i), -12.0));
    }

    expectCommands (m.update (peaks, dtSec), expected, "nine new rings under ring-out");
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (m.slots[(size_t) i].fixed, i < 8) << slotName (i);

    // Fixed notches deepen like dynamic ones; the ninth stays dynamic at the limit of eight.
    for (auto& c : expected)
        c.gainDb = -18.0;
    // All nine deepen from -12 to -18 dB; fixed notches are not exempt from deepening.
    expectCommands (m.update (peaks, dtSec), expected, "nine rings confirmed again");
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ (m.slots[(size_t) i].fixed, i < 8) << slotName (i);
        EXPECT_DOUBLE_EQ (m.slots[(size_t) i].gainDb, -18.0) << slotName (i);
    }
    EXPECT_EQ (m.countFixed(), 8);
}

// Ten dynamic notches are placed and deepened without ring-out; switching ring-out on fixes the
// ones confirmed next, again only up to eight.
TEST (NotchSlotManager, RingOutFixesConfirmedDynamicNotchesUnderTheSameLimit)
{
    NotchSlotManager m;
    std::vector<DetectedPeak> peaks;
    std::vector<NotchCommand> expected;
    for (int i = 0; i < 10; ++i)
    {
        peaks.push_back ({ slotFrequencyHz (2 * i), -10.0 - i });
        expected.push_back (placedCommand (i, slotFrequencyHz (2 * i), -12.0));
    }

    expectCommands (m.update (peaks, dtSec), expected, "ten dynamic notches");
    for (auto& c : expected)
        c.gainDb = -18.0;
    // -18 dB is the default limit, so further confirmations change no gain.
    expectCommands (m.update (peaks, dtSec), expected, "ten dynamic notches at the limit");
    EXPECT_EQ (m.countFixed(), 0);

    // At the depth limit a confirmation changes no gain: the fixing alone makes a command,
    // and only for the first eight.
    m.ringout = true;
    // Slots 8 and 9 are confirmed too but would exceed eight fixed, so they get no command.
    expected.resize (8);
    // The fixing commands repeat the unchanged frequency, Q and -18 dB gain.
    expectCommands (m.update (peaks, dtSec), expected, "confirmed under ring-out");
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ (m.slots[(size_t) i].fixed, i < 8) << slotName (i);
        // Serials stay 1 to 10: fixing changes the flag only.
        EXPECT_EQ (m.slots[(size_t) i].placementSerial, (uint64_t) i + 1) << slotName (i) << ": fixing is not a new placement";
    }

    // Already fixed or at the limit, nothing changes.
    expectCommands (m.update (peaks, dtSec), {}, "confirmed again under ring-out with eight fixed");
    EXPECT_EQ (m.countFixed(), 8);
}

// With lockFixed set, fixed notches keep their gain and ring-out fixes no dynamic notch, yet
// matches still renew hits and count repetitions.
TEST (NotchSlotManager, LockFixedKeepsFixedGainsAndFixesNothingButStillCountsHits)
{
    NotchSlotManager m;
    m.ringout = true;
    m.lockFixed = true;
    m.strength = 1.0;
    const double fixedHz = 1000.0;
    const double newHz = 3000.0;
    // Last hit at 2 s and clock at 5 s, so the next confirmation is 3 s later.
    m.slots[0] = fixedSlot (fixedHz, -12.0, 1, 1, 2.0);
    m.serialCounter = 1;
    m.clockSec = 5.0;

    // The fixed notch is confirmed more than 1 s after its last hit; the new ring is placed dynamic.
    expectCommands (m.update (rings ({ fixedHz, newHz }), dtSec), { placedCommand (1, newHz, -12.0) }, "first locked spectrum");
    // Count 1 → 2 and last hit renewed, gain held at -12 dB, and no command since nothing audible
    // changed.
    expectSlot (m.slots[0], fixedSlot (fixedHz, -12.0, 2, 1, 5.0 + dtSec), "locked fixed notch");
    // Ring-out is on, but the lock keeps the new notch dynamic.
    expectSlot (m.slots[1], dynamicSlot (newHz, -12.0, 1, 2, 5.0 + dtSec), "new notch under lock");

    // Dynamic notches still deepen but are not fixed; the fixed one is only re-hit.
    expectCommands (m.update (rings ({ fixedHz, newHz }), dtSec), { placedCommand (1, newHz, -18.0) }, "second locked spectrum");
    // Only one hop after the previous hit, so the count stays 2.
    expectSlot (m.slots[0], fixedSlot (fixedHz, -12.0, 2, 1, 5.0 + 2 * dtSec), "locked fixed notch");
    expectSlot (m.slots[1], dynamicSlot (newHz, -18.0, 1, 2, 5.0 + 2 * dtSec), "dynamic notch under lock");

    // Unlocked, the same confirmations deepen the fixed notch and fix the dynamic one.
    m.lockFixed = false;
    // At 100 % the limit is -30 dB: the fixed notch goes -12 → -18 dB and the dynamic one -18 →
    // -24 dB while ring-out fixes it; commands come in slot order.
    expectCommands (m.update (rings ({ fixedHz, newHz }), dtSec),
                    { placedCommand (0, fixedHz, -18.0), placedCommand (1, newHz, -24.0) }, "unlocked");
    EXPECT_TRUE (m.slots[1].fixed);
    EXPECT_EQ (m.countFixed(), 2);
}

//==============================================================================
// Clearing.

TEST (NotchSlotManager, ClearSlotsEmptiesDynamicOrAllNotchesAndForgetsTheCutHistory)
{
    // Each pass builds the same state and clears either only dynamic notches or every notch.
    for (bool includeFixed : { false, true })
    {
        const std::string what = includeFixed ? "clear all" : "clear dynamic";
        NotchSlotManager m;
        m.slots[0] = dynamicSlot (500.0, -12.0, 2, 3);
        m.slots[2] = fixedSlot (700.0, -18.0, 1, 4);
        m.slots[5] = dynamicSlot (900.0, -6.0, 1, 8);
        m.slots[7] = fixedSlot (1300.0, -24.0, 3, 9);
        // Entries are frequency, repetitions and time.
        m.cutHistory = { { 2000.0, 5, 40.0 }, { 4000.0, 2, 41.0 } };
        m.serialCounter = 9;
        m.clockSec = 42.0;
        const auto before = m.slots;

        // Emptied commands only for slots that were active and cleared, in ascending slot order.
        std::vector<NotchCommand> expected { emptiedCommand (0) };
        if (includeFixed)
            expected.push_back (emptiedCommand (2));
        expected.push_back (emptiedCommand (5));
        if (includeFixed)
            expected.push_back (emptiedCommand (7));
        expectCommands (m.clearSlots (includeFixed), expected, what);

        for (int i = 0; i < numNotchSlots; ++i)
        {
            if (before[(size_t) i].fixed && ! includeFixed)
                expectSlot (m.slots[(size_t) i], before[(size_t) i], what + ", kept " + slotName (i));
            else
                expectEmpty (m.slots[(size_t) i], what + ", " + slotName (i));
        }
        EXPECT_TRUE (m.cutHistory.empty()) << what << ": cleared notches are not remembered";
        // Clearing touches neither the serial counter nor the clock.
        EXPECT_EQ (m.serialCounter, 9u) << what;
        EXPECT_DOUBLE_EQ (m.clockSec, 42.0) << what;

        // A frequency that was remembered before the clear returns as a first occurrence.
        expectCommands (m.update (rings ({ 2000.0 }), dtSec), { placedCommand (0, 2000.0, -12.0) }, what + ", return");
        // Serial 10 follows the untouched counter; one repetition because the history entry for
        // 2000 Hz with five was dropped by the clear.
        expectSlot (m.slots[0], dynamicSlot (2000.0, -12.0, 1, 10, 42.0 + dtSec), what + ", return");

        // Only the newly placed slot is active and clearable; the others already empty get no
        // command.
        expectCommands (m.clearSlots (includeFixed), { emptiedCommand (0) }, what + ", again");
    }
}

//==============================================================================
// Restoring fixed notches.

TEST (NotchSlotManager, SetFixedNotchesPlacesEightInEmptySlotsThenOverTheOldestDynamicNotches)
{
    // Restores ten fixed notches into a manager with 20 dynamic notches and four empty slots; only
    // eight are placed, first in empty slots, then over the dynamic notches with the lowest
    // serials.
    NotchSlotManager m;
    // 20 dynamic notches whose placement order differs from their slot order, 4 empty slots.
    for (int i = 0; i < 20; ++i)
        m.slots[(size_t) i] = dynamicSlot (slotFrequencyHz (i), -12.0 - (i % 3) * 6.0, 1 + i % 4, 1 + (uint64_t) ((i * 7) % 20), 30.0 + i);
    // Serials 1 to 20 are in use, since (i × 7) % 20 visits every residue once; restored notches
    // get 21 onwards.
    m.serialCounter = 20;
    m.clockSec = 60.0;
    // Checked after restoring to show the history is left as it was.
    m.cutHistory = { { 9000.0, 3, 55.0 } };
    const auto before = m.slots;

    std::vector<FixedNotch> notches;
    for (int k = 0; k < 10; ++k)
        notches.push_back ({ 5000.0 + 100.0 * k, 10.0 + k, -3.0 - k });

    // Serials by slot are (i * 7) % 20 + 1: serials 1, 2, 3, 4 sit in slots 0, 3, 6, 9.
    const int expectedSlotOfEntry[8] = { 20, 21, 22, 23, 0, 3, 6, 9 };
    // Slots not taken by a restored notch must stay exactly as before.
    auto want = before;
    for (int k = 0; k < 8; ++k)
    {
        // A restored notch is a new placement: no repetitions and no last hit, also where
        // it takes the slot of a dynamic notch.
        auto s = fixedSlot (notches[(size_t) k].frequencyHz, notches[(size_t) k].gainDb, 0, 21 + (uint64_t) k, 0.0);
        // The notch's own Q, not the Q of placed notches.
        s.q = notches[(size_t) k].q;
        want[(size_t) expectedSlotOfEntry[k]] = s;
    }

    // Entries 8 and 9 find no place: eight fixed notches are already in place.
    const auto commands = m.setFixedNotches (notches);

    std::vector<NotchCommand> expected;
    for (int i = 0; i < numNotchSlots; ++i)
    {
        const auto& s = want[(size_t) i];
        // A command for every slot, including unchanged ones, carrying exactly its new state.
        expected.push_back ({ i, s.active, s.frequencyHz, s.q, s.gainDb });
        expectSlot (m.slots[(size_t) i], s, "after restoring, " + slotName (i));
    }
    expectCommands (commands, expected, "restoring 10 fixed notches");
    // Eight placements took serials 21 to 28.
    EXPECT_EQ (m.serialCounter, 28u);
    EXPECT_EQ (m.countFixed(), 8);
    ASSERT_EQ (m.cutHistory.size(), 1u) << "restoring neither remembers nor forgets";
    EXPECT_DOUBLE_EQ (m.cutHistory[0].frequencyHz, 9000.0);

    // Slot order, not list order.
    const auto fixed = m.getFixedNotches();
    // Entries 8 and 9 were never placed.
    ASSERT_EQ (fixed.size(), 8u);
    // Slots 0, 3, 6, 9 hold entries 4 to 7 and slots 20 to 23 hold entries 0 to 3.
    const int entryInSlotOrder[8] = { 4, 5, 6, 7, 0, 1, 2, 3 };
    for (size_t j = 0; j < 8; ++j)
    {
        const auto& w = notches[(size_t) entryInSlotOrder[j]];
        EXPECT_DOUBLE_EQ (fixed[j].frequencyHz, w.frequencyHz) << "fixed notch " << j;
        EXPECT_DOUBLE_EQ (fixed[j].q, w.q) << "fixed notch " << j;
        EXPECT_DOUBLE_EQ (fixed[j].gainDb, w.gainDb) << "fixed notch " << j;
    }
}

// Restoring first removes every fixed notch, then places the list; gains that are NaN, infinite or
// above 0 dB are stored as 0 dB, and dynamic notches stay where free slots suffice.
TEST (NotchSlotManager, SetFixedNotchesReplacesEveryFixedNotchAndClampsGains)
{
    NotchSlotManager m;
    m.slots[1] = fixedSlot (400.0, -12.0, 3, 1, 10.0);
    m.slots[2] = dynamicSlot (600.0, -18.0, 2, 2, 11.0);
    m.slots[4] = fixedSlot (800.0, -24.0, 1, 3, 12.0);
    // The next restored notch gets serial 4.
    m.serialCounter = 3;

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each entry is frequency, Q and gain: NaN, +3 dB and -infinity gains are out of range, -9.5
    // dB is kept.
    const std::vector<FixedNotch> notches { { 1500.0, 25.0, nan }, { 2500.0, 8.0, 3.0 }, { 3500.0, 40.0, -9.5 },
                                            { 4500.0, 20.0, -inf } };

    // Freed slots 1 and 4 are reused; slot 2 holds the dynamic notch, so the four entries go to 0,
    // 1, 3 and 4.
    const auto commands = m.setFixedNotches (notches);

    // The old fixed notches go first; the new ones take the lowest free slots in list order.
    NotchSlotArray want {};
    want[0] = fixedSlot (1500.0, 0.0, 0, 4);
    want[0].q = 25.0;
    want[1] = fixedSlot (2500.0, 0.0, 0, 5);
    want[1].q = 8.0;
    want[2] = dynamicSlot (600.0, -18.0, 2, 2, 11.0);
    want[3] = fixedSlot (3500.0, -9.5, 0, 6);
    want[3].q = 40.0;
    want[4] = fixedSlot (4500.0, 0.0, 0, 7);
    want[4].q = 20.0;

    std::vector<NotchCommand> expected;
    for (int i = 0; i < numNotchSlots; ++i)
    {
        const auto& s = want[(size_t) i];
        expected.push_back ({ i, s.active, s.frequencyHz, s.q, s.gainDb });
        expectSlot (m.slots[(size_t) i], s, slotName (i));
    }
    // All 24 slots are commanded, empty ones with the emptied command.
    expectCommands (commands, expected, "NaN, infinite and positive gains become 0 dB");

    // An empty list removes every fixed notch and leaves the dynamic one.
    expected.assign (numNotchSlots, NotchCommand {});
    // Fixed slots 0, 1, 3, 4 are emptied and every other slot already was.
    for (int i = 0; i < numNotchSlots; ++i)
        expected[(size_t) i] = emptiedCommand (i);
    // The dynamic notch is re-sent unchanged, as every slot is.
    expected[2] = placedCommand (2, 600.0, -18.0);
    expectCommands (m.setFixedNotches ({}), expected, "empty list");
    EXPECT_TRUE (m.getFixedNotches().empty());
    // Nothing placed, so the counter stays at 7.
    EXPECT_EQ (m.serialCounter, 7u);
}
