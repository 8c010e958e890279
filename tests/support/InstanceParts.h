#pragma once

#include "Globale module/Broadcast/Broadcast.h"
#include "Globale module/GlobalData/GlobalData.h"
#include "Globale module/GlobalData/ProductDesign.h"
#include "Globale module/Helpers/Workers.h"
#include "Globale module/Load&Safe/LoadFiles.h"
#include "Globale module/PluginCommunication/PluginCommunication.h"
#include "Globale module/TCPIP/TCP & IP.h"

#include "OwnTime.h"
#include "Wait.h"

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace lumora::test
{
/** What one plug-in instance consists of for the device link, without a processor or a host:
    the record, its files, the HTTP client, the discovery, the worker threads and the instance's place in the table.
    It ends as the processor does: exit flag, then the workers, then the objects they used. */
struct InstanceParts
{
    ProductDesign design;
    GlobalData data { &design };
    SafeAndLoad files { &data, &design };
    TCPIP tcpip { &files, &data, &design };
    Broadcast broadcast { design.productNameCaps, &data };
    Workers workers;
    std::unique_ptr<PluginCommunication> communication;

    explicit InstanceParts (bool registered = true)
    {
        data.isMaster = true;
        if (registered)
            communication = std::make_unique<PluginCommunication> (&data, &tcpip, &files, &design, workers);
    }

    ~InstanceParts() { shutDown(); }

    /** Ends every worker as the processor's destructor does; returns how long that took, as far
        as the instance decides it (OwnTime: the machine's load left out). */
    std::chrono::steady_clock::duration shutDown()
    {
        const OwnTime time;
        data.SetPleaseExit();
        workers.stop();
        communication.reset();
        return time.elapsed();
    }

    void tick()
    {
        if (communication != nullptr)
            communication->tick();
    }

    int slot() const { return communication->GetSlotNumber(); }
};

/** Plays the message thread: ticks every instance each few milliseconds until the condition holds
    or the time is up. */
inline bool tickUntil (const std::vector<InstanceParts*>& instances,
                       const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = patience)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline)
    {
        for (auto* instance : instances)
            instance->tick();
        if (condition())
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    return condition();
}
}
