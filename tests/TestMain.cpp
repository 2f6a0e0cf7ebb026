#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// One main for every test: the framework's GUI initialiser lives for the whole run, so
// tests can build processors, editors and components.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
