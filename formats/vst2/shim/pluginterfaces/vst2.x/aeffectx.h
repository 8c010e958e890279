#pragma once
// The VST 2.4 interface comes from fst; this name is the one JUCE includes.
#include <pluginterfaces/fst/aeffectx.h>
