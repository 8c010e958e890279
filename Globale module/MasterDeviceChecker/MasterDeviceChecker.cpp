#include "MasterDeviceChecker.h"

#include "Globale module/Broadcast/Broadcast.h"
#include "Globale module/GlobalData/GlobalData.h"
#include "Globale module/Helpers/StopAwareWait.h"
#include "Globale module/Helpers/Workers.h"
#include "Globale module/Load&Safe/WriteLog.h"

#include <algorithm>
#include <set>

MasterDeviceChecker::MasterDeviceChecker (GlobalData* data, TCPIP* client, Broadcast* discovery, Workers& owner)
    : globalData (data)
    , tcpip (client)
    , broadcast (discovery)
    , workers (owner)
{
    juce::ignoreUnused (tcpip);
    beat = std::make_unique<SharedClock::Beat> (std::chrono::milliseconds (checkPeriodMs), [this]
                                                { StartCheck(); });
}

// The beat, declared last, goes first: no check starts from it while the rest is released.
MasterDeviceChecker::~MasterDeviceChecker() = default;

void MasterDeviceChecker::StartCheck()
{
    // The flag is cleared before the thread exists; only the caller that cleared it starts one.
    bool idle = true;
    if (! globalData->deviceCheckIdle.compare_exchange_strong (idle, false))
        return;

    if (! workers.start ([this] (std::stop_token stop)
                         { CheckDeviceThread (stop); }))
        globalData->deviceCheckIdle = true;
}

bool MasterDeviceChecker::WaitForCheckDone (std::chrono::milliseconds limit)
{
    static const std::atomic<bool> notExiting { false };
    const auto deadline = std::chrono::steady_clock::now() + limit;
    return pollUntil ({}, notExiting, std::chrono::milliseconds (5), deadline, [this]
                      { return globalData->deviceCheckIdle.load(); })
           == WaitResult::met;
}

void MasterDeviceChecker::CheckDeviceThread (std::stop_token stop)
{
    WriteLog (0, "Check Device Thread started", __FILE__, __LINE__, "Pellido");
    globalData->deviceCheckIdle = false;

    // Idle again however the check ends.
    struct IdleOnExit
    {
        GlobalData& data;
        ~IdleOnExit() { data.deviceCheckIdle = true; }
    } idleOnExit { *globalData };

    // A running device search uses the same discovery port: wait until it has ended.
    using namespace std::chrono_literals;
    if (! pollUntil (stop, globalData->pleaseExit, 10ms, [this]
                     { return globalData->searchBusy != 1; }))
        return;

    // This check's own answers: a search started meanwhile cannot change them.
    const auto found = broadcast->discover (stop);
    if (stop.stop_requested() || globalData->pleaseExit)
        return;

    const auto count = std::clamp (found.count, 0, Broadcast::maxAnswers);
    globalData->foundIpCount = count;
    copyAnswers (found, count);
    findFreeUnits (count);
    globalData->deviceCheckFinished = true;

    WriteLog (0, "Check Device Thread ended", __FILE__, __LINE__, "Pellido");
}

void MasterDeviceChecker::copyAnswers (const Broadcast::DiscoveryResult& found, int count)
{
    // Without an answer nothing is listed: an earlier discovery's unit may be gone.
    globalData->devicesFoundCount = count;

    for (int i = 1; i <= count; ++i)
    {
        const auto& ip = found.ips[static_cast<size_t> (i)];
        globalData->SetBroadcastIp (i, ip);
        globalData->SetFoundIp (i, ip);
        globalData->SetFoundSerial (i, found.names[static_cast<size_t> (i)].toStdString());
    }
}

void MasterDeviceChecker::findFreeUnits (int count)
{
    // A unit counts as used when any slot uses it, not only the one that reported last.
    std::set<std::string> used;
    for (const auto& address : globalData->usedIps.getAll())
        if (! address.empty())
            used.insert (address);

    int free = 0;
    for (int i = 1; i <= count; ++i)
    {
        const auto ip = globalData->broadcastIps.get (i);
        if (used.count (ip) == 0)
            globalData->freeIps.set (++free, ip);
    }

    globalData->freeIpCount = free;
}
