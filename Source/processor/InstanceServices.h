#pragma once

#include "Globale module/GlobalData/GlobalData.h"
#include "Globale module/GlobalData/ProductDesign.h"
#include "Globale module/Helpers/Workers.h"
#include "Globale module/Load&Safe/LoadFiles.h"

#include <atomic>
#include <memory>

class Broadcast;
class MasterDeviceChecker;
class PluginCommunication;
class TCPIP;

/** The objects an instance consists of besides its panel: the one owner of its threads, the
    product record, the shared state, the settings files, the HTTP client, the instance's place
    among the instances of the process, and the discovery with its periodic re-run in the master.
    Built in this order: the settings folder depends on the instance's place, so the settings are
    read last. */
class InstanceServices
{
public:
    InstanceServices();
    ~InstanceServices();

    Workers& getWorkers() noexcept { return workers; }
    GlobalData* getGlobalData() const noexcept { return globalData.get(); }
    const ProductDesign* getProductDesign() const noexcept { return productDesign.get(); }
    SafeAndLoad* getSafeAndLoad() const noexcept { return safeAndLoad.get(); }
    TCPIP* getTcpip() const noexcept { return tcpip.get(); }
    Broadcast* getBroadcast() const noexcept { return broadcast.get(); }
    PluginCommunication* getPluginCommunication() const noexcept { return pluginCommunication.get(); }
    MasterDeviceChecker* getMasterDeviceChecker() const noexcept { return masterDeviceChecker.get(); }

    /** The master's search for its unit; only a search that really started counts, so a later
        call tries again after a failed start. */
    void startDeviceSearch();
    bool isDeviceSearchStarted() const noexcept { return finderStarted; }

    /** The master's periodic re-discovery, started once. */
    void startDeviceChecker();

    /** Declared after everything the instance's jobs use: when it goes, it raises please-exit and
        waits for every job to end, before any of that goes. Every thread of the instance (search,
        discovery, device check, receive, sender, hand-over) runs on the workers: stopping them is
        the whole wait, bounded by their poll periods. */
    class JobsStop
    {
    public:
        explicit JobsStop (InstanceServices& servicesToStop) noexcept
            : services (servicesToStop) {}
        ~JobsStop();

    private:
        InstanceServices& services;

        JUCE_DECLARE_NON_COPYABLE (JobsStop)
    };

private:
    // First: the instance's place among the others starts a job while it is built. Its threads
    // are stopped by JobsStop long before it goes.
    Workers workers;

    std::unique_ptr<ProductDesign> productDesign;
    std::unique_ptr<GlobalData> globalData;
    std::unique_ptr<SafeAndLoad> safeAndLoad;
    std::unique_ptr<TCPIP> tcpip;
    std::unique_ptr<PluginCommunication> pluginCommunication;
    std::unique_ptr<Broadcast> broadcast;
    std::atomic<bool> finderStarted { false };

    // Last, so it goes first: its timer must not start another check while the rest goes.
    std::unique_ptr<MasterDeviceChecker> masterDeviceChecker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstanceServices)
};
