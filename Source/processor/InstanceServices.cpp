#include "InstanceServices.h"

#include "Globale module/Broadcast/Broadcast.h"
#include "Globale module/DeviceFinder/DeviceFinder.h"
#include "Globale module/MasterDeviceChecker/MasterDeviceChecker.h"
#include "Globale module/PluginCommunication/PluginCommunication.h"
#include "Globale module/TCPIP/TCP & IP.h"

InstanceServices::InstanceServices()
    : productDesign (std::make_unique<ProductDesign>())
    , globalData (std::make_unique<GlobalData> (productDesign.get()))
    , safeAndLoad (std::make_unique<SafeAndLoad> (globalData.get(), productDesign.get()))
    , tcpip (std::make_unique<TCPIP> (safeAndLoad.get(), globalData.get(), productDesign.get()))
{
    // Registers the instance: the first of the process becomes the master, every further one a
    // slave that gets its unit from the master. The settings folder depends on the outcome.
    pluginCommunication = std::make_unique<PluginCommunication> (globalData.get(), tcpip.get(), safeAndLoad.get(), productDesign.get(), workers);
    broadcast = std::make_unique<Broadcast> (productDesign->productNameCaps, globalData.get());

    safeAndLoad->LoadPellidoGuiSettings();
}

InstanceServices::~InstanceServices() = default;

void InstanceServices::startDeviceSearch()
{
    // Only a search that really started counts: otherwise a later tick tries again.
    finderStarted = DeviceFinder::StartSearch (workers, productDesign.get(), tcpip.get(), broadcast.get(), globalData.get());
}

void InstanceServices::startDeviceChecker()
{
    if (! globalData->isMaster || globalData->deviceCheckerStarted || masterDeviceChecker != nullptr)
        return;

    globalData->deviceCheckerStarted = true;
    masterDeviceChecker = std::make_unique<MasterDeviceChecker> (globalData.get(), tcpip.get(), broadcast.get(), workers);
    masterDeviceChecker->StartCheck();
}

InstanceServices::JobsStop::~JobsStop()
{
    services.globalData->SetPleaseExit();
    // A receive of the unit's state that the process's receive still holds for the instance ends
    // first: its call may start a job.
    if (services.broadcast != nullptr)
        services.broadcast->stopListening();
    services.workers.stop();
}
