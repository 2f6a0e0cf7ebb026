/*
 * Tests how the processor saves its state to a blob and reads it back: seven raw parameter values,
 * the UI zoom and the fixed notches, carried as XML inside the framework's binary header. `held`
 * and `hold` read and set that state directly, `saved` captures a blob, and `restore` feeds one
 * back from an exact-size heap copy. `StateText` and `wrap` build documents by hand, so the reader
 * is checked against text its own writer never produced. Every restore is run twice: once on a
 * processor built as Standalone (the desktop rule) and once on one built otherwise, with
 * `underDesktopRule` giving the expected difference. The tests run from layout and number text
 * through round trips and locales to a table of malformed blobs and 30000 seeded mutations, and
 * each starts from a state set with `hold` so that any change a restore makes can be seen.
 */
#include "engine/StoredState.h"
#include "engine/ZeqDefeedbackProcessor.h"
#include "ScopedCommaLocale.h"
#include "ScopedWrapperType.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <ostream>
#include <string>
#include <vector>

namespace
{
using Blob = std::vector<uint8_t>;

// The order here must match `ParameterIndex` below: `HeldState::raw[i]` is read and written
// through `parameterIds[i]` and addressed by the enum's values.
constexpr std::array<const char*, 7> parameterIds { "strength", "sensitivity", "noise", "ringout", "lockFixed", "bypass", "mute" };
enum ParameterIndex { strength, sensitivity, noise, ringout, lockFixed, bypass, mute };

// `desktop` is a processor built while the wrapper type is Standalone; `otherHost` is one built
// with the default, which the first test shows to be Undefined.
enum class Rule { desktop, otherHost };

const char* describe (Rule rule)
{
    return rule == Rule::desktop ? "desktop rule" : "other-host rule";
}

// Builds a processor for either rule; the wrapper type is only switched for the construction, and
// the first test checks that the processor still reports it afterwards.
std::unique_ptr<ZeqDefeedbackProcessor> makeProcessor (Rule rule)
{
    if (rule == Rule::desktop)
    {
        // The scoped object holds Standalone in place until the return has built the processor.
        const ScopedWrapperType standalone (juce::AudioProcessor::wrapperType_Standalone);
        return std::make_unique<ZeqDefeedbackProcessor>();
    }
    return std::make_unique<ZeqDefeedbackProcessor>();
}

/** Everything the state covers: the seven raw parameter values, the zoom and the fixed notches. */
struct HeldState
{
    // Raw values in the parameters' own units (for example strength 0 to 100), in `parameterIds`
    // order, not the normalised 0 to 1 values.
    std::array<float, 7> raw {};
    float zoom = 1.0f;
    std::vector<FixedNotch> fixedNotches;

    // Exact comparison, floats included, with the notches compared pairwise in order, so two
    // states holding the same notches in a different order are unequal.
    bool operator== (const HeldState& other) const
    {
        if (raw != other.raw || zoom != other.zoom || fixedNotches.size() != other.fixedNotches.size())
            return false;
        for (size_t i = 0; i < fixedNotches.size(); ++i)
        {
            const auto& a = fixedNotches[i];
            const auto& b = other.fixedNotches[i];
            if (a.frequencyHz != b.frequencyHz || a.q != b.q || a.gainDb != b.gainDb)
                return false;
        }
        return true;
    }
};

// Lets googletest print a whole `HeldState` when an `EXPECT_EQ` on two of them fails.
std::ostream& operator<< (std::ostream& out, const HeldState& s)
{
    out << "{";
    for (size_t i = 0; i < s.raw.size(); ++i)
        out << parameterIds[i] << "=" << s.raw[i] << " ";
    out << "zoom=" << s.zoom << " notches=[";
    for (const auto& n : s.fixedNotches)
        out << n.frequencyHz << "/" << n.q << "/" << n.gainDb << " ";
    return out << "]}";
}

// Takes a snapshot: each raw value through its atomic, the zoom atomic, and a copy of the engine's
// fixed notches.
HeldState held (ZeqDefeedbackProcessor& processor)
{
    HeldState s;
    for (size_t i = 0; i < parameterIds.size(); ++i)
        s.raw[i] = processor.parameters.getRawParameterValue (parameterIds[i])->load();
    s.zoom = processor.uiZoom.load();
    s.fixedNotches = processor.engine.getFixedNotches();
    return s;
}

// Converts the raw value to 0..1 through the parameter's own range before setting it, so the
// callers can speak in raw units.
void setRaw (ZeqDefeedbackProcessor& processor, const char* id, float raw)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (raw));
}

// `ASSERT_EQ` in a void helper ends only this helper, not the calling test; the failure is still
// recorded, and it marks a state the processor cannot hold exactly (a raw value off a legal step,
// say).
void hold (ZeqDefeedbackProcessor& processor, const HeldState& s)
{
    for (size_t i = 0; i < parameterIds.size(); ++i)
        setRaw (processor, parameterIds[i], s.raw[i]);
    processor.uiZoom = s.zoom;
    processor.engine.setFixedNotches (s.fixedNotches);
    ASSERT_EQ (held (processor), s) << "the test could not put the processor into its starting state";
}

// Copies the processor's saved state out of the `MemoryBlock` into a plain byte vector.
Blob saved (ZeqDefeedbackProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    return Blob (bytes, bytes + block.getSize());
}

/** Restores from a heap copy of exactly the blob's size, so a read past its end is caught
    by AddressSanitizer. */
void restore (ZeqDefeedbackProcessor& processor, const Blob& blob)
{
    // An empty blob reaches the processor as a null pointer and size 0, with no copy made.
    if (blob.empty())
    {
        processor.setStateInformation (nullptr, 0);
        return;
    }
    // The copy has no spare capacity, unlike the vector it came from.
    const auto exact = std::make_unique<uint8_t[]> (blob.size());
    std::memcpy (exact.get(), blob.data(), blob.size());
    processor.setStateInformation (exact.get(), static_cast<int> (blob.size()));
}

// Writes `value` low byte first into four bytes starting at `offset`; the blob must already be at
// least `offset + 4` bytes long.
void putLittleEndian (Blob& blob, size_t offset, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        blob[offset + i] = static_cast<uint8_t> (value >> (8 * i));
}

/** The framework's XML-in-binary layout, written independently: magic, length, text, zero. */
Blob wrap (const std::string& xml)
{
    // Eight header bytes, the text and one more byte; the zero fill leaves that last byte as the
    // terminator, and the length field counts only the text, matching the check in the layout
    // test.
    Blob blob (8 + xml.size() + 1, 0);
    putLittleEndian (blob, 0, 0x21324356);
    putLittleEndian (blob, 4, static_cast<uint32_t> (xml.size()));
    std::copy (xml.begin(), xml.end(), blob.begin() + 8);
    return blob;
}

/** A state document written by hand, so the reader is not only tested against its own writer. */
struct StateText
{
    // The root element's name; anything other than `PARAMS` is expected to make the whole blob be
    // ignored.
    std::string rootTag = "PARAMS";
    // When empty (`nullopt`) the attribute is left out altogether, which the processor reads as
    // "no fixed notches".
    std::optional<std::string> fixedNotches = "1|1000.00,20.00,-12.00;250.50,20.00,-18.00";
    std::optional<std::string> uiZoom = "1.25";
    // Each element's `value` attribute; `nullopt` writes the element with no `value` at all.
    std::vector<std::pair<std::string, std::optional<std::string>>> params {
        { "strength", "80.0" }, { "sensitivity", "0.0" }, { "noise", "-3.0" }, { "ringout", "1.0" },
        { "lockFixed", "0.0" }, { "bypass", "1.0" }, { "mute", "0.0" },
    };
    // Raw text placed after the `PARAM` elements inside the root, unescaped, so a case can add
    // duplicates, foreign elements or deep nesting.
    std::string extraChildren;
    // Raw text appended to the root tag after the known attributes, also unescaped.
    std::string extraAttributes;

    // Sets the value of every element with this id; an unknown id changes nothing. It returns
    // `*this` so one expression can build and wrap a document.
    StateText& value (const std::string& id, std::optional<std::string> v)
    {
        for (auto& p : params)
            if (p.first == id)
                p.second = std::move (v);
        return *this;
    }

    // Removes the element entirely, unlike `value (id, std::nullopt)`, which keeps the element
    // without its value.
    StateText& without (const std::string& id)
    {
        std::erase_if (params, [&] (const auto& p) { return p.first == id; });
        return *this;
    }

    // No value is escaped, so a value holding a quote can close its attribute and start another;
    // the bound test relies on this to slip an `extra` attribute into a `PARAM`.
    std::string xml() const
    {
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + rootTag + " stateVersion=\"1\"";
        if (fixedNotches)
            text += " fixedNotches=\"" + *fixedNotches + "\"";
        if (uiZoom)
            text += " uiZoom=\"" + *uiZoom + "\"";
        text += extraAttributes + ">";
        for (const auto& [id, v] : params)
            text += "<PARAM id=\"" + id + "\"" + (v ? " value=\"" + *v + "\"" : std::string()) + "/>";
        return text + extraChildren + "</" + rootTag + ">";
    }

    Blob blob() const { return wrap (xml()); }
};

/** StateText's document with an unknown attribute that makes the blob exactly `size` bytes. */
Blob sizedBlob (int size)
{
    // `base` is the blob size with an empty `unknown` attribute; padding with `size - base`
    // letters makes the total exactly `size`. `size` must be at least `base`.
    StateText t;
    const auto base = t.blob().size() + std::string (" unknown=\"\"").size();
    t.extraAttributes = " unknown=\"" + std::string (static_cast<size_t> (size) - base, 'x') + "\"";
    auto blob = t.blob();
    // `EXPECT` and not `ASSERT`, since a fatal assertion cannot return from a function that
    // returns a value.
    EXPECT_EQ (blob.size(), static_cast<size_t> (size));
    return blob;
}

/** What the processor holds before a restore: every value differs from StateText's. */
HeldState currentState()
{
    // Every raw value, the zoom and both notches differ from `documentState`, so a value that a
    // restore leaves alone is distinguishable from one it took.
    return { { 35.0f, 2.0f, -7.5f, 1.0f, 1.0f, 1.0f, 1.0f }, 1.5f, { { 500.0, 10.0, -9.0 }, { 2500.25, 40.0, -24.5 } } };
}

/** What StateText's defaults hold. */
HeldState documentState()
{
    // Strength 80, sensitivity 0, noise -3, ringout on, lockFixed off, bypass on, mute off, zoom
    // 1.25, and the two notches the default `fixedNotches` text holds.
    return { { 80.0f, 0.0f, -3.0f, 1.0f, 0.0f, 1.0f, 0.0f }, 1.25f, { { 1000.0, 20.0, -12.0 }, { 250.5, 20.0, -18.0 } } };
}

/** The desktop rule applied to what the other rule restores: strength, noise and zoom
    come from the state, the switches go off, the sensitivity to "Medium", and the fixed
    notches stay those the processor held. */
HeldState underDesktopRule (HeldState restored, const HeldState& before)
{
    // Raw sensitivity 1 is the middle of the three steps, 0 to 2.
    restored.raw[sensitivity] = 1.0f;
    for (const auto i : { ringout, lockFixed, bypass, mute })
        restored.raw[i] = 0.0f;
    // The desktop rule leaves the notches the processor already held, whatever the blob carried.
    restored.fixedNotches = before.fixedNotches;
    return restored;
}

const juce::RangedAudioParameter& parameterOf (ZeqDefeedbackProcessor& processor, size_t index)
{
    return *processor.parameters.getParameter (parameterIds[index]);
}

/** Every parameter finite, inside its range, on a legal step and agreeing with its
    normalised value; the zoom one of the three steps; at most 8 valid fixed notches. */
::testing::AssertionResult isSane (ZeqDefeedbackProcessor& processor)
{
    // Reads the state once and then checks each parameter object for agreement with it.
    const auto s = held (processor);
    for (size_t i = 0; i < parameterIds.size(); ++i)
    {
        const auto& parameter = parameterOf (processor, i);
        const auto& range = parameter.getNormalisableRange();
        const float raw = s.raw[i];
        const float normalised = parameter.getValue();
        // `snapToLegalValue` returning something else means the raw value lies between two legal
        // steps, such as strength 33.4 when the steps are whole numbers.
        if (! std::isfinite (raw) || raw < range.start || raw > range.end || raw != range.snapToLegalValue (raw))
            return ::testing::AssertionFailure() << parameterIds[i] << " raw value " << raw << " is not a legal value";
        if (! std::isfinite (normalised) || normalised < 0.0f || normalised > 1.0f)
            return ::testing::AssertionFailure() << parameterIds[i] << " normalised value " << normalised;
        // Catches a raw atomic and a normalised value that have drifted apart, which a restore
        // writing only one of them would leave behind.
        if (parameter.convertFrom0to1 (normalised) != raw)
            return ::testing::AssertionFailure() << parameterIds[i] << " raw " << raw << " disagrees with normalised " << normalised;
    }
    // Exact float comparison against the three zoom steps; 1.3, for example, fails here.
    if (s.zoom != 1.0f && s.zoom != 1.25f && s.zoom != 1.5f)
        return ::testing::AssertionFailure() << "zoom " << s.zoom;
    if (s.fixedNotches.size() > 8)
        return ::testing::AssertionFailure() << s.fixedNotches.size() << " fixed notches";
    for (const auto& n : s.fixedNotches)
        if (! (n.frequencyHz >= 20.0 && n.frequencyHz <= 20000.0 && n.q >= 1.0 && n.q <= 100.0 && n.gainDb >= -30.0 && n.gainDb <= 0.0))
            return ::testing::AssertionFailure() << "fixed notch " << n.frequencyHz << " Hz, Q " << n.q << ", " << n.gainDb << " dB";
    return ::testing::AssertionSuccess();
}

/** What the processor holds must survive its own save and a full restore elsewhere: a
    restore that left the parameter tree without a value would lose it here. */
::testing::AssertionResult survivesItsOwnRoundTrip (ZeqDefeedbackProcessor& processor, ZeqDefeedbackProcessor& mirror)
{
    // The mirror first holds `currentState`, which differs in every value, so any value the
    // restore fails to set shows up as a mismatch.
    hold (mirror, currentState());
    const auto blob = saved (processor);
    restore (mirror, blob);
    auto original = held (processor);
    const auto copy = held (mirror);

    // The text keeps two decimals: a notch restored from a text with more comes back rounded.
    original.fixedNotches = parseFixedNotches (formatFixedNotches (original.fixedNotches));
    if (original == copy)
        return ::testing::AssertionSuccess();
    // The saved blob is printed as text so a failing case shows the document that did not come
    // back.
    return ::testing::AssertionFailure() << "held " << original << " but its saved state restores as " << copy
                                         << "\nsaved: " << std::string (blob.begin(), blob.end());
}
} // namespace

//==============================================================================
TEST (ProcessorState, TestProcessorsAreBuiltWithTheIntendedWrapperType)
{
    EXPECT_EQ (makeProcessor (Rule::desktop)->wrapperType, juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_EQ (makeProcessor (Rule::otherHost)->wrapperType, juce::AudioProcessor::wrapperType_Undefined);
}

TEST (ProcessorState, BlobIsTheFrameworksXmlInBinaryLayout)
{
    // A processor under the other-host rule, set to the document's values, supplies the blob whose
    // layout is taken apart below.
    auto processor = makeProcessor (Rule::otherHost);
    hold (*processor, documentState());
    const auto blob = saved (*processor);

    // Eight header bytes, a terminator, and at least one byte of text.
    ASSERT_GT (blob.size(), 9u);
    EXPECT_EQ (std::string (blob.begin(), blob.begin() + 4), "VC2!");
    // The length field is read low byte first; the top byte is widened before shifting so a value
    // of 128 or more stays unsigned.
    const uint32_t length = blob[4] | (blob[5] << 8) | (blob[6] << 16) | (static_cast<uint32_t> (blob[7]) << 24);
    // The length excludes the header and the terminating zero.
    EXPECT_EQ (length, blob.size() - 9);
    EXPECT_EQ (blob.back(), 0);

    const std::string text (blob.begin() + 8, blob.end() - 1);
    // `rfind` from position 0 only matches at the very start, so this checks that the text begins
    // with the XML declaration.
    EXPECT_EQ (text.rfind ("<?xml", 0), 0u) << text;
    EXPECT_EQ (text.find ('\n'), std::string::npos) << "written on a single line: " << text;

    const auto xml = juce::parseXML (juce::String::fromUTF8 (text.c_str()));
    ASSERT_NE (xml, nullptr) << text;
    EXPECT_TRUE (xml->hasTagName ("PARAMS"));
    // The attributes must come in this order, starting at index 0: version, notches, zoom; any
    // added later must follow them.
    ASSERT_GE (xml->getNumAttributes(), 3);
    EXPECT_EQ (xml->getAttributeName (0), "stateVersion");
    EXPECT_EQ (xml->getAttributeValue (0), "1");
    EXPECT_EQ (xml->getAttributeName (1), "fixedNotches");
    EXPECT_EQ (xml->getAttributeValue (1), "1|1000.00,20.00,-12.00;250.50,20.00,-18.00");
    EXPECT_EQ (xml->getAttributeName (2), "uiZoom");
    EXPECT_EQ (xml->getDoubleAttribute ("uiZoom"), 1.25);

    for (size_t i = 0; i < parameterIds.size(); ++i)
    {
        const auto* param = xml->getChildByAttribute ("id", parameterIds[i]);
        ASSERT_NE (param, nullptr) << parameterIds[i];
        EXPECT_TRUE (param->hasTagName ("PARAM"));
        // The `-999` default makes a missing `value` attribute fail instead of reading as 0.
        EXPECT_EQ (param->getDoubleAttribute ("value", -999.0), documentState().raw[i]) << parameterIds[i];
    }
}

TEST (ProcessorState, NumbersAreWrittenInTheFrameworksTextForm)
{
    auto processor = makeProcessor (Rule::otherHost);
    HeldState state = documentState();

    // Every legal strength and noise value and every zoom step, against the framework's
    // own text for a double (the tests run under the classic locale).
    for (int step = 0; step <= 100; ++step)
    {
        // Strength runs 0 to 100 in whole steps; noise runs from 0 down to -15 in half steps,
        // since `step % 31` gives 0 to 30. At step 37 that is noise -3.0, sensitivity 1, mute 1
        // and zoom 1.25.
        state.raw[strength] = static_cast<float> (step);
        state.raw[noise] = 0.5f * static_cast<float> (-(step % 31));
        state.raw[sensitivity] = static_cast<float> (step % 3);
        state.raw[mute] = static_cast<float> (step % 2);
        state.zoom = std::array { 1.0f, 1.25f, 1.5f }[static_cast<size_t> (step % 3)];
        hold (*processor, state);

        const auto blob = saved (*processor);
        // The text is read from byte 8 as a C string; the blob's terminator ends it.
        const auto xml = juce::parseXML (juce::String::fromUTF8 (reinterpret_cast<const char*> (blob.data()) + 8));
        ASSERT_NE (xml, nullptr);
        const auto now = held (*processor);
        // The expected text is the framework's own conversion of a double to a string, so both
        // sides agree on every digit.
        EXPECT_EQ (xml->getStringAttribute ("uiZoom"), juce::var (static_cast<double> (now.zoom)).toString());
        for (size_t i = 0; i < parameterIds.size(); ++i)
            EXPECT_EQ (xml->getChildByAttribute ("id", parameterIds[i])->getStringAttribute ("value"),
                       juce::var (static_cast<double> (now.raw[i])).toString())
                << parameterIds[i] << " = " << now.raw[i];
    }
}

TEST (ProcessorState, RoundTripKeepsWhatEachRuleRestores)
{
    // Eight fixed notches, the most the engine keeps, all with two-decimal values.
    HeldState source = documentState();
    // Eight notches, each with at most two decimals, so the saved text holds them exactly.
    source.fixedNotches = { { 63.5, 8.0, -3.0 },   { 125.25, 12.0, -6.5 }, { 250.0, 16.0, -9.0 },  { 500.75, 20.0, -12.0 },
                            { 1000.0, 30.0, -15.5 }, { 2000.5, 45.0, -18.0 }, { 4000.0, 60.0, -24.0 }, { 16000.0, 100.0, -30.0 } };
    // These raw values differ from the document's, so the blob carries values the reader cannot
    // already hold.
    source.raw[strength] = 87.0f;
    source.raw[noise] = -11.5f;
    source.raw[lockFixed] = 1.0f;
    source.raw[sensitivity] = 2.0f;

    auto writer = makeProcessor (Rule::otherHost);
    hold (*writer, source);
    const auto blob = saved (*writer);

    // The same blob is restored under both rules, each time into a processor that holds
    // `currentState` beforehand.
    for (const auto rule : { Rule::otherHost, Rule::desktop })
    {
        auto reader = makeProcessor (rule);
        hold (*reader, currentState());
        restore (*reader, blob);

        // Under the desktop rule the expected notches are the reader's own, and the switches and
        // sensitivity are reset.
        const auto expected = rule == Rule::otherHost ? source : underDesktopRule (source, currentState());
        EXPECT_EQ (held (*reader), expected) << describe (rule);
        EXPECT_TRUE (isSane (*reader)) << describe (rule);
    }

    // A restore under the desktop rule into a fresh program keeps its (empty) fixed notches.
    auto fresh = makeProcessor (Rule::desktop);
    restore (*fresh, blob);
    EXPECT_TRUE (held (*fresh).fixedNotches.empty());
    EXPECT_EQ (held (*fresh).raw[strength], 87.0f);
    EXPECT_EQ (held (*fresh).zoom, 1.25f);
}

TEST (ProcessorState, EveryZoomStepAndParameterExtremeSurvivesTheRoundTrip)
{
    auto writer = makeProcessor (Rule::otherHost);
    auto reader = makeProcessor (Rule::otherHost);

    // The first two states sit at the lower and upper ends of every range; the third sits one step
    // inside them, with notches one hundredth inside theirs.
    const HeldState states[] = {
        { { 0.0f, 0.0f, -15.0f, 0.0f, 0.0f, 0.0f, 0.0f }, 1.0f, {} },
        { { 100.0f, 2.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f }, 1.5f, { { 20.0, 1.0, -30.0 } } },
        { { 1.0f, 1.0f, -0.5f, 0.0f, 1.0f, 0.0f, 1.0f }, 1.25f, { { 20000.0, 100.0, 0.0 }, { 19999.99, 99.99, -0.01 } } },
    };

    for (const auto& state : states)
    {
        hold (*writer, state);
        // The reader is set back to `currentState` before each restore, so every value it ends up
        // holding must have come from the blob.
        hold (*reader, currentState());
        restore (*reader, saved (*writer));
        EXPECT_EQ (held (*reader), state);
    }
}

TEST (ProcessorState, WhatARestoreKeepsIsSavedAgainWithinTheBound)
{
    // Looks for the text anywhere in the blob's bytes, header included.
    const auto contains = [] (const Blob& blob, const std::string& text)
    { return std::string (blob.begin(), blob.end()).find (text) != std::string::npos; };

    // An attribute the program does not know is kept, as the tree keeps it.
    {
        StateText t;
        // A single unknown attribute, small enough for the saved state to keep it.
        t.extraAttributes = " note=\"by hand\"";
        auto processor = makeProcessor (Rule::otherHost);
        restore (*processor, t.blob());
        EXPECT_TRUE (contains (saved (*processor), "note=\"by hand\""));
    }

    // One that the writer escapes grows fivefold when saved again: the saved state then
    // drops what the program does not know, and keeps every value it does.
    StateText t;
    // 60000 newlines, each written back as a five-character escape; the blob stays under the bound
    // only while the newlines are unescaped.
    t.extraAttributes = " note=\"" + std::string (60'000, '\n') + "\"";
    // The quote ends strength's value and opens an `extra` attribute on the same element, holding
    // 2000 more newlines.
    t.params.front().second = "80.0\" extra=\"" + std::string (2'000, '\n');
    const auto blob = t.blob();
    // The blob must be within the bound, or it would be refused and the rest of the test would
    // check nothing.
    ASSERT_LE (blob.size(), static_cast<size_t> (storedstate::maxBlobBytes));

    for (const auto rule : { Rule::otherHost, Rule::desktop })
    {
        auto processor = makeProcessor (rule);
        hold (*processor, currentState());
        restore (*processor, blob);
        const auto restored = rule == Rule::otherHost ? documentState() : underDesktopRule (documentState(), currentState());
        ASSERT_EQ (held (*processor), restored) << describe (rule);

        const auto again = saved (*processor);
        // A state saved again must itself stay within the bound, so that a later restore still
        // reads it.
        EXPECT_LE (again.size(), static_cast<size_t> (storedstate::maxBlobBytes)) << describe (rule);
        EXPECT_FALSE (contains (again, "note=")) << describe (rule);
        EXPECT_FALSE (contains (again, "extra=")) << describe (rule);

        // A third processor reads the second save and must come out holding exactly what the
        // processor that wrote it held.
        auto reader = makeProcessor (Rule::otherHost);
        restore (*reader, again);
        EXPECT_EQ (held (*reader), held (*processor)) << describe (rule);
    }
}

TEST (ProcessorState, SavedStateIsTheSameUnderACommaDecimalLocale)
{
    HeldState state = currentState();
    state.zoom = 1.25f;
    // Notches with fractional parts, which a locale using a comma as the decimal mark would write
    // differently.
    state.fixedNotches = { { 250.5, 12.25, -7.75 }, { 12345.5, 1.5, -0.5 } };

    auto processor = makeProcessor (Rule::otherHost);
    hold (*processor, state);
    const auto expected = saved (*processor);

    for (const char* systemLocale : { "de_DE.UTF-8", "fr_FR.UTF-8" })
    {
        // Installs a comma-decimal locale for this scope; the failure message says whether the
        // locale was actually available.
        const ScopedCommaLocale locale (systemLocale);
        const auto underLocale = saved (*processor);
        // Only the text after the header is compared, as the header carries its length and not the
        // numbers.
        EXPECT_EQ (std::string (underLocale.begin() + 8, underLocale.end()), std::string (expected.begin() + 8, expected.end()))
            << systemLocale << " installed: " << locale.systemLocaleInstalled;

        auto reader = makeProcessor (Rule::otherHost);
        // The blob written under the classic locale must also be read back correctly while the
        // comma locale is in place.
        restore (*reader, expected);
        EXPECT_EQ (held (*reader), state) << systemLocale;
    }
}

//==============================================================================
TEST (ProcessorState, MalformedBlobsLeaveOnlyValidValues)
{
    using Adjust = std::function<void (HeldState&)>;
    // `fromDocument` turns an edit of `documentState` into a factory for the expected state;
    // `keep` puts the current value back (the blob's value is ignored), while `set` forces the
    // clamped or snapped value.
    const auto fromDocument = [] (Adjust adjust) { return [adjust] { auto s = documentState(); adjust (s); return s; }; };
    const auto unchanged = [] { return currentState(); };
    const auto keep = [] (ParameterIndex i) { return [i] (HeldState& s) { s.raw[i] = currentState().raw[i]; }; };
    const auto set = [] (ParameterIndex i, float raw) { return [i, raw] (HeldState& s) { s.raw[i] = raw; }; };
    const auto zoom = [] (float z) { return [z] (HeldState& s) { s.zoom = z; }; };
    const auto notches = [] (std::vector<FixedNotch> n) { return [n] (HeldState& s) { s.fixedNotches = n; }; };

    const auto valid = StateText().blob();
    const auto validXml = StateText().xml();
    // Each variant keeps the valid text and damages only the header.
    Blob lengthZero = valid, lengthNegative = valid, lengthShort = valid, wrongMagic = valid;
    putLittleEndian (lengthZero, 4, 0);
    // Minus five cast to unsigned sets the top bit, so the field reads as negative when taken as
    // signed and as a huge length otherwise.
    putLittleEndian (lengthNegative, 4, static_cast<uint32_t> (-5));
    putLittleEndian (lengthShort, 4, static_cast<uint32_t> (validXml.size() / 2));
    // Changes only the fourth byte of the magic.
    wrongMagic[3] = '?';

    struct Case
    {
        std::string name;
        Blob blob;
        // A factory, so each case builds its expected state afresh.
        std::function<HeldState()> expected;
    };

    // Each case names the damage, holds the blob, and says what the processor should hold
    // afterwards under the other-host rule.
    const std::vector<Case> cases = {
        { "a valid state", valid, documentState },

        // Ignored as a whole: nothing changes, not even the zoom.
        { "empty", {}, unchanged },
        { "8 bytes", Blob (valid.begin(), valid.begin() + 8), unchanged },
        { "9 bytes", Blob (valid.begin(), valid.begin() + 9), unchanged },
        { "length field 0", lengthZero, unchanged },
        { "negative length field", lengthNegative, unchanged },
        { "length field covering half the text", lengthShort, unchanged },
        { "wrong magic", wrongMagic, unchanged },
        { "truncated in the middle", Blob (valid.begin(), valid.begin() + static_cast<long> (valid.size() / 2)), unchanged },
        { "truncated before the closing tag", Blob (valid.begin(), valid.end() - 10), unchanged },
        { "not XML", wrap ("this is not a state"), unchanged },
        { "binary noise", wrap (std::string ("\x01\xff\x80<\xfe\x00>", 7)), unchanged },
        { "another root tag", [] { StateText t; t.rootTag = "STATE"; return t.blob(); }(), unchanged },
        // Text the framework's XML reader would never return from, or would overflow the stack on.
        { "a processing instruction followed by text inside the root",
          wrap ("<PARAMS uiZoom=\"1.25\"><PARAM id=\"strength\" value=\"5\"/><?x?>text</PARAMS>"), unchanged },
        { "a DOCTYPE entity that expands without end",
          wrap ("<!DOCTYPE PARAMS [<!ENTITY e \"ab;c&d\">]><PARAMS uiZoom=\"&e;\"/>"), unchanged },
        { "elements nested 200000 deep",
          [] { std::string deep; for (int i = 0; i < 200000; ++i) deep += "<a>"; for (int i = 0; i < 200000; ++i) deep += "</a>";
               StateText t; t.extraChildren = deep; return t.blob(); }(),
          unchanged },
        { "a stray continuation byte after an entity", wrap ("<PARAMS uiZoom=\"&\xbb\x87\"/>"), unchanged },
        { "a lead byte without its continuation", StateText().value ("strength", "\xc3" "5").blob(), unchanged },
        { "an overlong encoding of <", wrap ("<PARAMS uiZoom=\"1.25\">\xc0\xbc?x?>t</PARAMS>"), unchanged },
        { "bytes that are no UTF-8 in fixedNotches", [] { StateText t; t.fixedNotches = "1|\xff\xfe,20,-12"; return t.blob(); }(), unchanged },
        { "a surrogate encoded in UTF-8", [] { StateText t; t.fixedNotches = "1|\xed\xa0\x80"; return t.blob(); }(), unchanged },
        { "a tag that only starts like PARAMS", [] { StateText t; t.rootTag = "PARAMSX"; return t.blob(); }(), unchanged },
        // The size bound: a blob one byte above it is refused as a whole, one at it is read.
        { "a blob one byte above the bound", sizedBlob (storedstate::maxBlobBytes + 1), unchanged },
        { "a blob 50 MB long", sizedBlob (50'000'000), unchanged },
        { "a blob at the bound", sizedBlob (storedstate::maxBlobBytes), documentState },

        // Parameter values: the valid ones are taken (clamped to the range), the rest keep the current value.
        { "PARAMS without anything", wrap ("<PARAMS/>"),
          [] { auto s = currentState(); s.zoom = 1.0f; s.fixedNotches = {}; return s; } },
        { "strength element missing", StateText().without ("strength").blob(), fromDocument (keep (strength)) },
        { "strength value missing", StateText().value ("strength", std::nullopt).blob(), fromDocument (keep (strength)) },
        { "every value missing",
          [] { StateText t; for (auto& p : t.params) p.second.reset(); return t.blob(); }(),
          fromDocument ([] (HeldState& s) { s.raw = currentState().raw; }) },
        { "strength abc", StateText().value ("strength", "abc").blob(), fromDocument (keep (strength)) },
        { "strength empty", StateText().value ("strength", "").blob(), fromDocument (keep (strength)) },
        { "strength nan", StateText().value ("strength", "nan").blob(), fromDocument (keep (strength)) },
        { "strength inf", StateText().value ("strength", "inf").blob(), fromDocument (keep (strength)) },
        { "strength -inf", StateText().value ("strength", "-inf").blob(), fromDocument (keep (strength)) },
        { "strength 1e999", StateText().value ("strength", "1e999").blob(), fromDocument (keep (strength)) },
        { "strength 0x20", StateText().value ("strength", "0x20").blob(), fromDocument (keep (strength)) },
        { "strength 1e300", StateText().value ("strength", "1e300").blob(), fromDocument (set (strength, 100.0f)) },
        { "strength -1e300", StateText().value ("strength", "-1e300").blob(), fromDocument (set (strength, 0.0f)) },
        { "strength 150", StateText().value ("strength", "150").blob(), fromDocument (set (strength, 100.0f)) },
        { "strength 33.4", StateText().value ("strength", "33.4").blob(), fromDocument (set (strength, 33.0f)) },
        { "noise -100", StateText().value ("noise", "-100").blob(), fromDocument (set (noise, -15.0f)) },
        { "noise 2", StateText().value ("noise", "2").blob(), fromDocument (set (noise, 0.0f)) },
        { "noise -7.3", StateText().value ("noise", "-7.3").blob(), fromDocument (set (noise, -7.5f)) },
        { "noise nan", StateText().value ("noise", "nan").blob(), fromDocument (keep (noise)) },
        { "sensitivity 5", StateText().value ("sensitivity", "5").blob(), fromDocument (set (sensitivity, 2.0f)) },
        { "sensitivity -1", StateText().value ("sensitivity", "-1").blob(), fromDocument (set (sensitivity, 0.0f)) },
        { "sensitivity High", StateText().value ("sensitivity", "High").blob(), fromDocument (keep (sensitivity)) },
        { "mute 0.2", StateText().value ("mute", "0.2").blob(), fromDocument (set (mute, 0.0f)) },
        { "lockFixed 0.7", StateText().value ("lockFixed", "0.7").blob(), fromDocument (set (lockFixed, 1.0f)) },
        { "lockFixed 1e300", StateText().value ("lockFixed", "1e300").blob(), fromDocument (set (lockFixed, 1.0f)) },
        { "mute true", StateText().value ("mute", "true").blob(), fromDocument (keep (mute)) },
        // A number is the whole text: the framework's reader would make these 0 (or 1 for "1e").
        { "strength -", StateText().value ("strength", "-").blob(), fromDocument (keep (strength)) },
        { "strength e", StateText().value ("strength", "e").blob(), fromDocument (keep (strength)) },
        { "strength --5", StateText().value ("strength", "--5").blob(), fromDocument (keep (strength)) },
        { "strength +-5", StateText().value ("strength", "+-5").blob(), fromDocument (keep (strength)) },
        { "strength ++5", StateText().value ("strength", "++5").blob(), fromDocument (keep (strength)) },
        { "strength +", StateText().value ("strength", "+").blob(), fromDocument (keep (strength)) },
        { "strength .", StateText().value ("strength", ".").blob(), fromDocument (keep (strength)) },
        { "strength 1e", StateText().value ("strength", "1e").blob(), fromDocument (keep (strength)) },
        { "strength 5-", StateText().value ("strength", "5-").blob(), fromDocument (keep (strength)) },
        { "strength 1.2.3", StateText().value ("strength", "1.2.3").blob(), fromDocument (keep (strength)) },
        { "strength 7 8", StateText().value ("strength", "7 8").blob(), fromDocument (keep (strength)) },
        { "noise -e5", StateText().value ("noise", "-e5").blob(), fromDocument (keep (noise)) },
        { "strength +50", StateText().value ("strength", "+50").blob(), fromDocument (set (strength, 50.0f)) },
        { "strength .5e2 between spaces", StateText().value ("strength", " .5e2 ").blob(), fromDocument (set (strength, 50.0f)) },
        { "noise -75E-1", StateText().value ("noise", "-75E-1").blob(), fromDocument (set (noise, -7.5f)) },
        { "strength twice, the last wins",
          [] { StateText t; t.extraChildren = "<PARAM id=\"strength\" value=\"20\"/>"; return t.blob(); }(),
          fromDocument (set (strength, 20.0f)) },
        { "unknown ids and foreign children",
          [] { StateText t; t.extraChildren = "<PARAM id=\"gain\" value=\"9\"/><PARAM value=\"3\"/><OTHER id=\"noise\" value=\"-1\"/>"; return t.blob(); }(),
          documentState },
        { "elements nested 990 deep among the parameters",
          [] { std::string deep; for (int i = 0; i < 990; ++i) deep += "<a>"; for (int i = 0; i < 990; ++i) deep += "</a>";
               StateText t; t.extraChildren = deep; return t.blob(); }(),
          documentState },
        { "a comment and a CDATA section among the parameters",
          [] { StateText t; t.extraChildren = "<!-- saved by hand --><![CDATA[x<y]]>"; return t.blob(); }(),
          documentState },
        { "a foreign element with a parameter's id and no number",
          [] { StateText t; t.extraChildren = "<OTHER id=\"noise\" value=\"nan\"/><X id=\"strength\"/>"; return t.blob(); }(),
          documentState },

        // The zoom: missing 1.0, otherwise the snapped conversion; a non-finite value gives 1.0.
        { "uiZoom missing", [] { StateText t; t.uiZoom.reset(); return t.blob(); }(), fromDocument (zoom (1.0f)) },
        { "uiZoom abc", [] { StateText t; t.uiZoom = "abc"; return t.blob(); }(), fromDocument (zoom (1.0f)) },
        { "uiZoom empty", [] { StateText t; t.uiZoom = ""; return t.blob(); }(), fromDocument (zoom (1.0f)) },
        { "uiZoom nan", [] { StateText t; t.uiZoom = "nan"; return t.blob(); }(), fromDocument (zoom (1.0f)) },
        { "uiZoom inf", [] { StateText t; t.uiZoom = "inf"; return t.blob(); }(), fromDocument (zoom (1.0f)) },
        { "uiZoom -inf", [] { StateText t; t.uiZoom = "-inf"; return t.blob(); }(), fromDocument (zoom (1.0f)) },
        { "uiZoom 1.3", [] { StateText t; t.uiZoom = "1.3"; return t.blob(); }(), fromDocument (zoom (1.25f)) },
        { "uiZoom 1.45", [] { StateText t; t.uiZoom = "1.45"; return t.blob(); }(), fromDocument (zoom (1.5f)) },
        { "uiZoom 1e30", [] { StateText t; t.uiZoom = "1e30"; return t.blob(); }(), fromDocument (zoom (1.5f)) },
        // Too large for a float: it narrows to infinity.
        { "uiZoom 1e300", [] { StateText t; t.uiZoom = "1e300"; return t.blob(); }(), fromDocument (zoom (1.0f)) },
        { "uiZoom -1e300", [] { StateText t; t.uiZoom = "-1e300"; return t.blob(); }(), fromDocument (zoom (1.0f)) },

        // Fixed notches: the valid entries, at most eight; a missing or broken text removes them all.
        { "fixedNotches missing", [] { StateText t; t.fixedNotches.reset(); return t.blob(); }(), fromDocument (notches ({})) },
        { "fixedNotches garbage", [] { StateText t; t.fixedNotches = "xyz;;|,"; return t.blob(); }(), fromDocument (notches ({})) },
        { "fixedNotches with well-formed non-ASCII text",
          [] { StateText t; t.fixedNotches = "1|1000,20,-12;\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5"; return t.blob(); }(),
          fromDocument (notches ({ { 1000, 20, -12 } })) },
        { "fixedNotches partly valid",
          [] { StateText t; t.fixedNotches = "1|1000,20,-12;junk;50000,5,-3;300,2,-45;nan,1,1"; return t.blob(); }(),
          fromDocument (notches ({ { 1000, 20, -12 }, { 300, 2, -30 } })) },
        { "fixedNotches ten entries",
          [] { StateText t; t.fixedNotches = "1|100,9,-1;200,9,-1;300,9,-1;400,9,-1;500,9,-1;600,9,-1;700,9,-1;800,9,-1;900,9,-1;1000,9,-1"; return t.blob(); }(),
          fromDocument (notches ({ { 100, 9, -1 }, { 200, 9, -1 }, { 300, 9, -1 }, { 400, 9, -1 },
                                   { 500, 9, -1 }, { 600, 9, -1 }, { 700, 9, -1 }, { 800, 9, -1 } })) },
    };

    // One mirror serves every case; `survivesItsOwnRoundTrip` puts it back into `currentState`
    // each time.
    auto mirror = makeProcessor (Rule::otherHost);

    for (const auto rule : { Rule::otherHost, Rule::desktop })
    {
        for (const auto& c : cases)
        {
            // A new processor per case, so nothing one case restores can carry into the next.
            auto processor = makeProcessor (rule);
            hold (*processor, currentState());
            restore (*processor, c.blob);

            const auto restored = c.expected();
            // A blob ignored as a whole leaves `currentState` in place under either rule, so the
            // desktop rule's reset applies only to blobs that were read.
            const bool ignored = restored == currentState();
            const auto expected = (rule == Rule::desktop && ! ignored) ? underDesktopRule (restored, currentState()) : restored;

            EXPECT_EQ (held (*processor), expected) << c.name << ", " << describe (rule);
            EXPECT_TRUE (isSane (*processor)) << c.name << ", " << describe (rule);
            EXPECT_TRUE (survivesItsOwnRoundTrip (*processor, *mirror)) << c.name << ", " << describe (rule);
        }
    }
}

//==============================================================================
namespace
{
/** Seeded damage to a valid blob: XML-aware edits of the text, then byte-level damage. */
class BlobMutator
{
public:
    // The same seed always gives the same sequence of mutations, so a failing iteration can be
    // reproduced.
    explicit BlobMutator (uint32_t seed) : random (seed) {}

    // Applies zero to three text edits and wraps the text in a fresh header; half of the time it
    // then damages one to three bytes.
    Blob mutate (const std::string& xml)
    {
        auto text = xml;
        for (int n = below (4); n > 0; --n)
            mutateText (text);

        auto blob = wrap (text);
        if (below (2) == 0)
        {
            for (int n = 1 + below (3); n > 0; --n)
                mutateBytes (blob);

            // Three times in four the length field is rewritten to fit the damaged size, with or
            // without the terminator, so more blobs get past the header check; the size test
            // guards against a truncation that left no header.
            if (below (4) != 0 && blob.size() >= 8)
                putLittleEndian (blob, 4, static_cast<uint32_t> (blob.size() - 8 - (below (2) == 0 ? 1 : 0)));
        }
        return blob;
    }

private:
    // Uniform over 0 to n - 1; n must be at least 1.
    int below (int n) { return std::uniform_int_distribution<int> (0, n - 1) (random); }
    // Returns 0 for an empty range instead of building a distribution whose upper bound lies below
    // its lower one.
    size_t index (size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t> (0, n - 1) (random); }

    // A uniformly chosen element of a non-empty array or vector.
    template <typename Container>
    const auto& pick (const Container& c) { return c[index (std::size (c))]; }

    void mutateText (std::string& text)
    {
        // Replacement values: non-numbers, overflowing and denormal numbers, signed zero, padded
        // numbers, an entity, and notch texts that are broken, of another version, empty or longer
        // than eight entries.
        static const char* const values[] = { "abc", "nan", "-nan", "inf", "-inf", "1e300", "-1e300", "1e999", "", "0x10", "3",
                                              "-20", "0.5", "1.3", "1e30", "99999", "1e-320", "-0", " 7 ", "1.25", "&amp;",
                                              "1|1000,20,-12;x", "1|1e3,2e1,-1e9;;20,1,5", "0|1000,20,-12", "1|",
                                              "1|20000,100,0;20,1,-30;1000,20,-12;1000,20,-12;1000,20,-12;1000,20,-12;1000,20,-12;1000,20,-12;1000,20,-12" };
        // Tokens that break quoting or nesting, duplicate elements and attributes, add notch
        // fragments, half an entity, comment or CDATA, bytes that are not UTF-8, or a second
        // declaration.
        static const char* const insertions[] = { "\"", "<", ">", "/>", "</PARAMS>", "<PARAM id=\"strength\" value=\"1e300\"/>",
                                                  "<PARAM id=\"noise\"/>", "<PARAM id=\"mute\" value=\"nan\"/>", " uiZoom=\"inf\"",
                                                  " fixedNotches=\"1|500,5,-6\"", ";1000,20,-12", "|", "&", "&#0;", "<!--", "-->",
                                                  "<![CDATA[", "\xc3", "\xff", "<PARAMS>", "<?xml version=\"1.0\"?>",
                                                  "<X id=\"strength\" value=\"nan\"/>", "<P id=\"noise\"/>" };

        // Four text edits, chosen with equal chance.
        switch (below (4))
        {
            case 0:  // replace an attribute value
            {
                // Finds every spot just after `="`, the start of an attribute value.
                std::vector<size_t> starts;
                for (auto pos = text.find ("=\""); pos != std::string::npos; pos = text.find ("=\"", pos + 1))
                    starts.push_back (pos + 2);
                if (starts.empty())
                    return;
                const auto start = pick (starts);
                const auto end = text.find ('"', start);
                // With no closing quote the length is 0, so the value is inserted there instead of
                // replacing anything.
                text.replace (start, end == std::string::npos ? 0 : end - start, pick (values));
                break;
            }
            case 1:  // insert a token
                // Any of the `size + 1` positions, the end of the text included.
                text.insert (index (text.size() + 1), pick (insertions));
                break;
            case 2:  // repeat a field or an element
            {
                const auto start = index (text.size());
                // Copies between 1 and 200 characters, never past the end; on an empty text
                // `substr` yields nothing.
                const auto length = 1 + index (std::min<size_t> (200, text.size() - start));
                const auto copy = text.substr (start, length);
                for (int n = 1 + below (3); n > 0; --n)
                    text.insert (below (2) == 0 ? start + length : index (text.size() + 1), copy);
                break;
            }
            default:  // delete a stretch
            {
                const auto start = index (text.size());
                // Removes between 1 and 40 characters, never running past the end.
                text.erase (start, 1 + index (std::min<size_t> (40, text.size() - start)));
                break;
            }
        }
    }

    void mutateBytes (Blob& blob)
    {
        // Bytes that carry meaning in XML, in the notch text or in numbers, plus zero and bytes
        // that are invalid as or inside UTF-8.
        static const uint8_t spicy[] = { '<', '>', '/', '"', '\'', '=', '&', ';', '|', ',', '.', '-', 'e', '0', '9', ' ', 0, 0xff, 0xc3, 0x80 };

        // Five byte edits, chosen with equal chance.
        switch (below (5))
        {
            case 0:
                if (! blob.empty())
                    blob[index (blob.size())] ^= static_cast<uint8_t> (1u << below (8));
                break;
            case 1:
                if (! blob.empty())
                    blob[index (blob.size())] = pick (spicy);
                break;
            case 2:
                // Truncates to any length from 0 up to the current size, which can leave no header
                // at all.
                blob.resize (index (blob.size() + 1));
                break;
            case 3:
            {
                Blob inserted (1 + index (8));
                for (auto& b : inserted)
                    b = static_cast<uint8_t> (below (256));
                // One to eight random bytes, placed anywhere, the end included.
                blob.insert (blob.begin() + static_cast<long> (index (blob.size() + 1)), inserted.begin(), inserted.end());
                break;
            }
            default:
                if (blob.size() >= 8)  // the header, where a bit flip changes the magic or the length
                    blob[index (8)] ^= static_cast<uint8_t> (1u << below (8));
                break;
        }
    }

    // The only source of randomness here, so the draws happen in a fixed order for a given seed.
    std::mt19937 random;
};
} // namespace

TEST (ProcessorState, SeededMutationsOfAValidBlobNeverCorruptTheState)
{
    HeldState source = documentState();
    source.fixedNotches = { { 63.5, 8.0, -3.0 },   { 125.25, 12.0, -6.5 }, { 250.0, 16.0, -9.0 },  { 500.75, 20.0, -12.0 },
                            { 1000.0, 30.0, -15.5 }, { 2000.5, 45.0, -18.0 }, { 4000.0, 60.0, -24.0 }, { 16000.0, 100.0, -30.0 } };
    auto writer = makeProcessor (Rule::otherHost);
    hold (*writer, source);
    const auto blob = saved (*writer);
    // The text between the header and the terminating zero; every mutation starts again from this
    // undamaged copy.
    const std::string xml (blob.begin() + 8, blob.end() - 1);

    auto other = makeProcessor (Rule::otherHost);
    auto desktop = makeProcessor (Rule::desktop);
    auto mirror = makeProcessor (Rule::otherHost);
    hold (*other, currentState());
    // A single restore of the valid blob puts the desktop processor under its rule; every later
    // restore must keep it there.
    restore (*desktop, blob);  // the switches off and the sensitivity "Medium" from here on
    const std::vector<FixedNotch> desktopNotches { { 500.0, 10.0, -9.0 }, { 2500.25, 40.0, -24.5 } };
    // Notches that differ from those in the blob, so a restore that replaced them would change
    // their count.
    desktop->engine.setFixedNotches (desktopNotches);

    constexpr uint32_t seed = 0x2b1e5;
    constexpr int iterations = 30000;
    BlobMutator mutator (seed);
    int restoresThatChangedSomething = 0;

    for (int i = 0; i < iterations; ++i)
    {
        const auto damaged = mutator.mutate (xml);
        // The two processors take turns, and each keeps whatever the previous restore left, so
        // damage builds on the state earlier blobs produced.
        auto& processor = (i % 2 == 0) ? *other : *desktop;
        const auto before = held (processor);
        restore (processor, damaged);
        const auto after = held (processor);
        // Counts the restores that changed anything, to show that the damaged blobs were often
        // read and not just ignored.
        restoresThatChangedSomething += before == after ? 0 : 1;

        const auto where = "seed " + std::to_string (seed) + ", iteration " + std::to_string (i);
        ASSERT_TRUE (isSane (processor)) << where;

        if (&processor == desktop.get())
        {
            // Under the desktop rule the four switches stay off, whatever a damaged blob holds.
            for (const auto index : { ringout, lockFixed, bypass, mute })
            {
                ASSERT_EQ (after.raw[index], 0.0f) << parameterIds[index] << ", " << where;
            }
            ASSERT_EQ (after.raw[sensitivity], 1.0f) << where;
            // Only the count is checked here; the notches' values are covered by `isSane`.
            ASSERT_EQ (after.fixedNotches.size(), desktopNotches.size()) << where;
        }

        // The round trip is checked only on every fortieth iteration, as it builds and restores a
        // further blob each time.
        if (i % 40 == 0)
        {
            ASSERT_TRUE (survivesItsOwnRoundTrip (processor, *mirror)) << where;
        }
    }

    // Most damage still leaves a readable document; a mutator whose every blob was ignored
    // would have tested nothing but the first check.
    EXPECT_GT (restoresThatChangedSomething, iterations / 10);
}
