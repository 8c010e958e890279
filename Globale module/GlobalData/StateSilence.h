#pragma once

#include <juce_core/juce_core.h>

/** Why a unit's state datagrams do not reach an instance while the unit itself answers. The state
    port is shared by the user's processes on the machine: one of them holds it and passes the
    datagrams on to the others, and a program that is none of them may hold it instead. */
enum class StateSilence
{
    none, // the state arrives
    nothingArrives, // the port is heard, but nothing comes from the unit there
    portHeldByAnotherProgram, // the port's holder passes nothing on: another program, or an older build
    portHolderNotBelieved, // the port's holder could not show that it is one of the user's own
    portHolderSilent, // the plug-in holding the port answered once and has stopped
    portHolderFull // the plug-in holding the port has no room for another process
};

/** Why nothing arrives, in words: "another program holds UDP port 4030". */
juce::String describeStateSilence (StateSilence silence, int port);

/** The window's notice: "Changes made on the unit can't reach this plug-in: " and the reason. */
juce::String stateSilenceNotice (StateSilence silence, int port);
