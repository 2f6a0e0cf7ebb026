#include "engine/ZeqDefeedbackProcessor.h"

#include <gtest/gtest.h>

TEST (Processor, NameIsTheProgramsName)
{
    ZeqDefeedbackProcessor processor;
    EXPECT_EQ (processor.getName(), juce::String ("Zeq Quellor"));
}
