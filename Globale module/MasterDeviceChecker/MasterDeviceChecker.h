#pragma once

#include "Globale module/Broadcast/Broadcast.h"
#include "Globale module/Helpers/SharedClock.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <memory>
#include <stop_token>

class GlobalData;
class TCPIP;
class Workers;

/** Keeps the master instance's list of units current: every 10 s, and once when asked, a
    discovery on a worker thread copies the answering units into GlobalData, together with those
    that no instance uses, which the master offers to further instances.

    GlobalData::deviceCheckIdle is the whole state: it is cleared before a check's thread starts
    and raised when the check has ended, so at most one check runs and nobody sees "idle" while a
    check is starting. */
class MasterDeviceChecker
{
public:
    static constexpr int checkPeriodMs = 10000;

    MasterDeviceChecker (GlobalData* globalData, TCPIP* tcpip, Broadcast* broadcast, Workers& workers);
    ~MasterDeviceChecker();

    /** Starts a check unless one runs. */
    void StartCheck();

    /** Waits until no check runs, or the time is up; true when idle. The check ends soon after
        the instance's exit flag is raised. */
    bool WaitForCheckDone (std::chrono::milliseconds limit = std::chrono::milliseconds (2000));

    /** One check: discovery, then the lists of found and free units. */
    void CheckDeviceThread (std::stop_token stop);

    GlobalData* getGlobalData() const noexcept { return globalData; }
    Broadcast* getBroadcast() const noexcept { return broadcast; }

private:
    void copyAnswers (const Broadcast::DiscoveryResult& found, int count);
    void findFreeUnits (int count);

    GlobalData* globalData;
    TCPIP* tcpip;
    Broadcast* broadcast;
    Workers& workers;
    std::unique_ptr<SharedClock::Beat> beat; // a check every checkPeriodMs

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterDeviceChecker)
};
