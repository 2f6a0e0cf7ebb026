/*
 * Drives the main panel's controls inside a desktop editor fixture. It checks that each switch,
 * knob and sensitivity button, the clear button, the zoom box and the help button is bound to its
 * parameter or action. Parameters are moved through the processor's parameter tree and buttons are
 * clicked through the framework, so checks wait on the message loop before reading results.
 * ParameterRecorder captures the exact order of gesture and value notifications, which is how the
 * tests tell one gesture from stray writes. The Shift test writes the global modifier state, which
 * the fixture's TearDown puts back.
 */
#include "EditorTestFixture.h"
#include "FeedbackEngineProbe.h"
#include "ui/DiamondButton.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace editortest;

namespace
{
// The texts below hold UTF-8 escape bytes, so they are read as UTF-8 rather than through the plain
// char constructor before being compared with the panel's texts.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

/** Everything a parameter tells its listeners, in order. */
struct ParameterRecorder : juce::AudioProcessorParameter::Listener
{
    // Listens from construction to destruction, so a recorder scoped to a block hears only what
    // happens inside that block; it must not outlive its parameter.
    explicit ParameterRecorder (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~ParameterRecorder() override { parameter.removeListener (this); }

    // Values are the normalised ones listeners receive, printed with two decimals, so a choice set
    // to its last index is logged as "value 1.00".
    void parameterValueChanged (int, float newValue) override { calls.push_back ("value " + juce::String (newValue, 2)); }
    void parameterGestureChanged (int, bool starting) override { calls.push_back (starting ? "begin" : "end"); }

    juce::AudioProcessorParameter& parameter;
    std::vector<juce::String> calls;
};

/** A mouse event on the component, for handlers called directly. */
juce::MouseEvent mouseEventOn (juce::Component& c, int numClicks)
{
    // Builds an event at the centre of the component, with the component as both event and
    // originating component, for calling mouse handlers directly without the message loop;
    // numClicks is 2 for a double click.
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), c.getLocalBounds().getCentre().toFloat(),
                             juce::ModifierKeys(), juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &c, &c, now,
                             c.getLocalBounds().getCentre().toFloat(), now, numClicks, false);
}

class MainPanelControls : public DesktopEditorTest
{
protected:
    void TearDown() override
    {
        // The clear-button test writes the global modifier state; resetting it here keeps a held
        // Shift from leaking into later tests.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        DesktopEditorTest::TearDown();
    }

    juce::TextButton& textButton (const juce::String& text)
    {
        // Buttons are looked up by their visible text.
        auto* b = findChild<juce::TextButton> (*panel, text);
        EXPECT_NE (b, nullptr) << text;
        return *b;
    }

    /** A click through the framework's own path, delivered by the message loop. */
    static void click (juce::Button& button)
    {
        // triggerClick posts the click rather than running it, so the loop is pumped before
        // anything reads the parameter.
        button.triggerClick();
        uitest::runMessageLoop (30);
    }

    // Reads the raw, unnormalised value, e.g. 2.0 for the third sensitivity choice where a
    // listener sees 1.00.
    float rawValue (const char* id) const { return processor->parameters.getRawParameterValue (id)->load(); }
};
} // namespace

// Each switch shows its parameter and writes it back, with its own text and tooltip.
TEST_F (MainPanelControls, SwitchesAreBoundByIdentifierWithTheirTextsAndTooltips)
{
    struct Switch
    {
        const char* text;
        const char* tooltip;
        const char* parameterId;
        bool toggleButton;
    };
    // Two switches are toggle buttons and two are text buttons; the flag picks which type to
    // search for, and both are cast to the common Button base.
    const Switch switches[] = {
        { "Ring-out", "Los acoples nuevos se guardan como filtros fijos (m\xc3\xa1x. 8)", "ringout", true },
        { "Bloquear fijos", "Los fijos no cambian y no se crean fijos nuevos", "lockFixed", true },
        { "Bypass", "Se\xc3\xb1" "al sin procesar; la detecci\xc3\xb3n queda congelada", "bypass", false },
        { "Mute", "Silencia la salida; la detecci\xc3\xb3n queda congelada", "mute", false },
    };
    for (const auto& s : switches)
    {
        juce::Button* button = s.toggleButton ? static_cast<juce::Button*> (findChild<juce::ToggleButton> (*panel, s.text))
                                              : static_cast<juce::Button*> (findChild<juce::TextButton> (*panel, s.text));
        ASSERT_NE (button, nullptr) << s.text;
        EXPECT_EQ (button->getTooltip(), utf8 (s.tooltip)) << s.text;
        EXPECT_TRUE (button->isVisible()) << s.text;
        EXPECT_FALSE (button->getToggleState()) << s.text;

        auto* parameter = processor->parameters.getParameter (s.parameterId);
        // A value of 1 set from outside reaches the button only after the message loop runs.
        parameter->setValueNotifyingHost (1.0f);
        uitest::runMessageLoop (20);
        EXPECT_TRUE (button->getToggleState()) << s.text << " follows its parameter";

        // Clicking turns the button off and must write 0 back to the same parameter, so the
        // binding is checked both ways.
        click (*button);
        EXPECT_EQ (rawValue (s.parameterId), 0.0f) << s.text << " writes its parameter";
        EXPECT_FALSE (button->getToggleState()) << s.text;
    }

    auto& mute = textButton ("Mute");
    // Mute carries a red accent as a component property under this key.
    EXPECT_EQ (mute.getProperties()["zeqAccent"].toString(), "red");
    EXPECT_TRUE (mute.getClickingTogglesState());
    EXPECT_TRUE (textButton ("Bypass").getClickingTogglesState());
    // The two action buttons do not toggle, unlike Bypass and Mute.
    EXPECT_FALSE (textButton ("Borrar").getClickingTogglesState());
    EXPECT_FALSE (textButton ("Frecuencias").getClickingTogglesState());
    EXPECT_EQ (textButton ("Frecuencias").getTooltip(), "Analizador completo, filtros activos e historial");
}

TEST_F (MainPanelControls, KnobsAreBoundWithTheirTooltipsAndDoubleClickValues)
{
    struct Knob
    {
        const char* tooltip;
        const char* parameterId;
        double doubleClickValue;
        float movedTo;
    };
    // Each knob is found by its tooltip; movedTo is in the parameter's own units and is converted
    // to 0..1 before being set, e.g. strength 25 or noise -9.5.
    const Knob knobs[] = {
        { "Fuerza: profundidad m\xc3\xa1xima de los filtros y exigencia de la detecci\xc3\xb3n. Doble clic: 60", "strength", 60.0, 25.0f },
        { "Ruido: expansor que baja el ruido de fondo sin se\xc3\xb1" "al. 0 = desactivado. Doble clic: 0", "noise", 0.0, -9.5f },
    };
    for (const auto& k : knobs)
    {
        auto* knob = findChild<juce::Slider> (*panel, utf8 (k.tooltip));
        ASSERT_NE (knob, nullptr) << k.parameterId;
        EXPECT_EQ (knob->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (knob->getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_DOUBLE_EQ (knob->getDoubleClickReturnValue(), k.doubleClickValue);

        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor->parameters.getParameter (k.parameterId));
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (k.movedTo));
        uitest::runMessageLoop (20);
        EXPECT_DOUBLE_EQ (knob->getValue(), k.movedTo) << k.parameterId << " follows its parameter";

        // Attached only after the move, so it records nothing but the double click.
        ParameterRecorder recorder (*parameter);
        // Calls the handler directly with a two-click event; the value must land at once and
        // arrive wrapped in a begin/end gesture.
        knob->mouseDoubleClick (mouseEventOn (*knob, 2));
        EXPECT_FLOAT_EQ (rawValue (k.parameterId), static_cast<float> (k.doubleClickValue)) << k.parameterId;
        ASSERT_FALSE (recorder.calls.empty());
        EXPECT_EQ (recorder.calls.front(), "begin") << k.parameterId << ": a double click is a gesture";
        EXPECT_EQ (recorder.calls.back(), "end") << k.parameterId;
    }
}

// One gesture per real change; the button already on sends nothing; a change from
// elsewhere lights the matching button without running a click action.
TEST_F (MainPanelControls, SensitivityButtonsSetTheParameterAsOneGesture)
{
    auto& low = textButton ("Baja");
    auto& medium = textButton ("Media");
    auto& high = textButton ("Alta");
    const auto tooltip = utf8 ("Sensibilidad: cu\xc3\xa1ntos an\xc3\xa1lisis seguidos confirman un acople (Baja 130 ms, Media 65 ms, Alta 45 ms)");
    for (auto* b : { &low, &medium, &high })
    {
        EXPECT_EQ (b->getTooltip(), tooltip);
        // All three share one radio group, so turning one on turns the others off.
        EXPECT_EQ (b->getRadioGroupId(), 1801);
        EXPECT_TRUE (b->getClickingTogglesState());
    }
    EXPECT_TRUE (medium.getToggleState()) << "\"Medium\" by default";
    EXPECT_FALSE (low.getToggleState());
    EXPECT_FALSE (high.getToggleState());

    auto& parameter = *processor->parameters.getParameter ("sensitivity");
    {
        ParameterRecorder recorder (parameter);
        click (high);
        // One click gives exactly one gesture: begin, the normalised value 1.00 for the third of
        // three choices, then end.
        EXPECT_EQ (recorder.calls, (std::vector<juce::String> { "begin", "value 1.00", "end" }));
        EXPECT_EQ (rawValue ("sensitivity"), 2.0f);
        EXPECT_TRUE (high.getToggleState());
        EXPECT_FALSE (medium.getToggleState());
    }
    {
        ParameterRecorder recorder (parameter);
        // A second click on the button already on must neither start a gesture nor rewrite the
        // value.
        click (high);
        EXPECT_TRUE (recorder.calls.empty()) << "the button already on sends nothing";
        EXPECT_TRUE (high.getToggleState()) << "and stays on";
    }
    {
        ParameterRecorder recorder (parameter);
        // A change from outside the panel logs only the value, with no begin or end, so the button
        // is lit without its click handler running.
        parameter.setValueNotifyingHost (0.0f);  // automation or a restored state
        uitest::runMessageLoop (30);
        EXPECT_EQ (recorder.calls, (std::vector<juce::String> { "value 0.00" })) << "no click action ran";
        EXPECT_TRUE (low.getToggleState());
        EXPECT_FALSE (medium.getToggleState());
        EXPECT_FALSE (high.getToggleState());
    }
}

// "Borrar" asks for the dynamic notches; with Shift held, for the fixed ones too.
TEST_F (MainPanelControls, ClearButtonRequestsAResetWithShiftDecidingTheFixedNotches)
{
    auto& clear = textButton ("Borrar");
    EXPECT_EQ (clear.getTooltip(), utf8 ("Quita los filtros din\xc3\xa1micos. May\xc3\xbasculas + clic: tambi\xc3\xa9n los fijos"));
    // The probe exposes the engine's atomic reset request, which the button writes and the test
    // reads.
    auto& request = FeedbackEngineProbe::resetRequest (processor->engine);

    struct Case
    {
        juce::ModifierKeys modifiers;
        int32_t expected;
        const char* what;
    };
    const Case cases[] = {
        { juce::ModifierKeys(), ResetRequest::dynamicOnly, "plain click: dynamic notches" },
        { juce::ModifierKeys (juce::ModifierKeys::shiftModifier), ResetRequest::all, "Shift: all notches" },
        { juce::ModifierKeys (juce::ModifierKeys::ctrlModifier), ResetRequest::dynamicOnly, "Ctrl is not Shift" },
    };
    for (const auto& c : cases)
    {
        // Cleared before each case, so the value read after the click comes only from that click.
        request.store (ResetRequest::none);
        // The modifiers are in place before the click is posted and handled.
        juce::ModifierKeys::currentModifiers = c.modifiers;
        click (clear);
        EXPECT_EQ (request.load(), c.expected) << c.what;
    }
}

// The box shows the stored zoom and calls its action on a choice, and again when the
// stored zoom changes under it (a state loaded), so that what it shows is what is stored.
TEST_F (MainPanelControls, ZoomBoxFollowsTheStoredZoomAndCallsOnlyOnAChange)
{
    // A separate processor stored at 1.25 zoom, with a panel outside any editor, so the box and
    // its action can be watched alone.
    auto otherProcessor = makeProcessor (Build::plugIn, 1.25f);
    MainPanel panelAlone (*otherProcessor);
    auto* box = findFirstChild<juce::ComboBox> (panelAlone);
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getTooltip(), "Zoom de la ventana");
    ASSERT_EQ (box->getNumItems(), 3);
    EXPECT_EQ (box->getItemText (0), "100 %");
    EXPECT_EQ (box->getItemText (1), "125 %");
    EXPECT_EQ (box->getItemText (2), "150 %");
    EXPECT_EQ (box->getText(), "125 %");

    // Stores the zoom as the editor's actions do.
    std::vector<float> calls;
    // The action stores the zoom as the editor's would, so the timer later finds the stored zoom
    // matching the box and stays quiet.
    panelAlone.onZoomChange = [&calls, &otherProcessor] (float zoom)
    {
        calls.push_back (zoom);
        otherProcessor->uiZoom.exchange (zoom);
    };
    uitest::runMessageLoop (100);
    EXPECT_TRUE (calls.empty()) << "opening calls nothing, and nor does the timer while nothing changes";

    // Id 3 is the third item, 150 %; the default notification is asynchronous, hence the loop.
    box->setSelectedId (3);
    uitest::runMessageLoop (100);
    EXPECT_EQ (calls, std::vector<float> { 1.5f });

    // Id 0 clears the selection, which must not call the action.
    box->setSelectedId (0, juce::sendNotificationSync);
    EXPECT_EQ (calls.size(), 1u) << "no item selected changes nothing";

    // The stored zoom changes under the box, so the panel's timer must show 100 % and call the
    // action with 1.0.
    otherProcessor->uiZoom.exchange (1.0f);   // as a restored state sets it
    uitest::runMessageLoop (100);
    EXPECT_EQ (box->getText(), "100 %");
    EXPECT_EQ (calls, (std::vector<float> { 1.5f, 1.0f }));

    // With no action set, choosing 125 % leaves the stored zoom at 1.0.
    panelAlone.onZoomChange = nullptr;
    box->setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (otherProcessor->uiZoom.load(), 1.0f) << "without an action the box is inert";
}

TEST_F (MainPanelControls, HelpButtonIsADiamondWithItsTooltip)
{
    auto* help = findFirstChild<DiamondButton> (*panel);
    ASSERT_NE (help, nullptr);
    EXPECT_EQ (help->getButtonText(), "?");
    EXPECT_EQ (help->getTooltip(), "Ayuda");
    EXPECT_EQ (help->getBounds(), juce::Rectangle<int> (682, 17, 26, 26));
}
