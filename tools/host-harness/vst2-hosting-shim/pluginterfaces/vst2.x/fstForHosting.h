#pragma once
// fst declares VstSpeakerArrangement with an open-ended speaker array, while JUCE's VST2 hosting
// code sizes the record as if it held eight speakers and writes them. Hosts of ours therefore see
// a record with eight entries; the layout of the fields before the array is unchanged.
#define VstSpeakerArrangement LumoraFstOpenSpeakerArrangement
#include <pluginterfaces/fst/fst.h>
#undef VstSpeakerArrangement

struct VstSpeakerArrangement
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
};
