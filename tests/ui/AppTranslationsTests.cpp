/*
 * Checks the Spanish table that spanishtranslations::install puts in place. Every listed framework
 * text must come back translated through juce::translate, while keys in another case and unlisted
 * texts must come back unchanged. The raw table text must have an exact line format. A scope
 * object installs the mappings for one test and clears them at its end. The pairs array is typed
 * out on its own as the reference, and the table must match it in count, order and content.
 */
#include "app/SpanishTranslations.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

namespace
{
/** Installs the table for one test and puts the previous (English) mappings back. */
struct ScopedSpanish
{
    ScopedSpanish() { spanishtranslations::install(); }
    // Clearing the mappings makes juce::translate return its argument as given, so tests that run
    // later in the same binary see untranslated text.
    ~ScopedSpanish() { juce::LocalisedStrings::setCurrentMappings (nullptr); }
};

juce::String utf8 (const char* text)
{
    // The literals hold UTF-8 bytes. Decoding them here makes each comparison with a juce::String
    // go character by character, not byte by byte in another encoding.
    return juce::String::fromUTF8 (text);
}

struct Pair
{
    const char* key;
    const char* translation;   // UTF-8
};

// The device selector's texts and the message boxes' button, typed out independently of
// the resource file.
const Pair pairs[] = {
    { "Audio device type:", "Tipo de driver:" },
    { "Device:", "Dispositivo:" },
    { "Output:", "Salida:" },
    { "Input:", "Entrada:" },
    { "Active output channels:", "Canales de salida:" },
    { "Active input channels:", "Canales de entrada:" },
    { "Sample rate:", "Frecuencia de muestreo:" },
    { "Audio buffer size:", "Tama\xc3\xb1o de buffer:" },
    { "Test", "Probar" },
    { "Plays a test tone", "Reproduce un tono de prueba" },
    { "Control Panel", "Panel de control" },
    { "Opens the device's own control panel", "Abre el panel de control del dispositivo" },
    { "Reset Device", "Reiniciar dispositivo" },
    { "Resets the audio interface - sometimes needed after changing a device's properties in its custom control panel",
      "Reinicia la interfaz de audio (a veces hace falta tras cambiar algo en su panel de control)" },
    { "Show advanced settings...", "Opciones avanzadas\xe2\x80\xa6" },
    { "Error when trying to open audio device!", "No se ha podido abrir el dispositivo de audio" },
    { "(no audio input channels found)", "(sin canales de entrada)" },
    { "(no audio output channels found)", "(sin canales de salida)" },
    { "none", "ninguno" },
    { "OK", "Aceptar" },
};
} // namespace

TEST (AppTranslations, EveryFrameworkTextTranslatesThroughTranslate)
{
    const ScopedSpanish spanish;
    // The streamed key names the entry that failed.
    for (const auto& pair : pairs)
        EXPECT_EQ (juce::translate (pair.key), utf8 (pair.translation)) << pair.key;

    const auto* mappings = juce::LocalisedStrings::getCurrentMappings();
    ASSERT_NE (mappings, nullptr);
    EXPECT_EQ (mappings->getLanguageName(), "Spanish");
    // There are 20 pairs, so the table must hold exactly 20 mappings. Together with the loop, this
    // rules out both an extra entry and a missing one.
    EXPECT_EQ (mappings->getMappings().size(), static_cast<int> (std::size (pairs))) << "no entry more, none less";
}

TEST (AppTranslations, KeysAreCaseSensitiveAndOtherTextsStayEnglish)
{
    const ScopedSpanish spanish;
    // Lower-case and upper-case variants of listed keys, and texts that are not in the table at
    // all, must pass through unchanged. This shows that lookup is an exact, case-sensitive match.
    for (const auto* text : { "audio buffer size:", "AUDIO BUFFER SIZE:", "ok", "Ok", "None", "test",
                              "Save current state", "Error whilst saving", "Couldn't write to the specified file!" })
        EXPECT_EQ (juce::translate (text), text);
}

TEST (AppTranslations, TheTableIsTwentyOneLinesOfUtf8EachEndedByALineFeed)
{
    const auto text = spanishtranslations::tableText();
    EXPECT_TRUE (text.startsWith ("language: Spanish\n"));
    EXPECT_TRUE (text.endsWithChar ('\n'));
    EXPECT_FALSE (text.containsChar ('\r'));

    juce::StringArray lines;
    // Trimming the final newline before splitting avoids an empty last token. With no quote
    // characters given, addTokens splits at each '\n'. The expected 21 lines are the language
    // header plus the 20 pairs.
    lines.addTokens (text.trimCharactersAtEnd ("\n"), "\n", "");
    ASSERT_EQ (lines.size(), 21);
    // Starting at 1 skips the header, so line i holds pairs[i - 1]. For example, line index 8 must
    // hold the buffer-size pair.
    for (int i = 1; i < lines.size(); ++i)
    {
        EXPECT_TRUE (lines[i].startsWithChar ('"') && lines[i].endsWithChar ('"') && lines[i].contains ("\" = \""))
            << "line " << (i + 1) << ": " << lines[i];
        // Rebuilding the whole line also catches lines that are reordered and changes to the
        // spacing around " = ".
        EXPECT_EQ (lines[i], juce::String ("\"") + pairs[i - 1].key + "\" = \"" + utf8 (pairs[i - 1].translation) + "\"")
            << "line " << (i + 1) << " out of order or changed";
    }

    // The one non-ASCII letter and the ellipsis are single characters, not mangled bytes.
    EXPECT_TRUE (text.contains (juce::String::charToString (0x00f1)));
    EXPECT_TRUE (text.contains (juce::String::charToString (0x2026)));
}
