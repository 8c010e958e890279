#include "DeviceUnitLink.h"

#include "Globale module/Broadcast/Broadcast.h"
#include "Globale module/TCPIP/TCP & IP.h"

DeviceUnitLink::DeviceUnitLink (TCPIP& client, Broadcast& receiver)
    : tcpip (client)
    , broadcast (receiver)
{
}

std::optional<std::string> DeviceUnitLink::requestPage (const std::string& page, bool wholeReplyInOneRecv, std::stop_token stop)
{
    // The reply of this request only: another thread's request may have finished meanwhile.
    auto answer = tcpip.FetchSite (page, wholeReplyInOneRecv, stop);
    if (answer.result != 1)
        return std::nullopt;
    return std::move (answer.reply);
}

std::string DeviceUnitLink::receiveState (std::stop_token stop)
{
    return broadcast.ReceiveFromDevice (stop);
}

bool DeviceUnitLink::receiveStateLater (std::function<void (std::string)> onState)
{
    // The process's one receive on the unit's port hands the datagram over: no thread of this
    // instance waits for it.
    broadcast.listenForDeviceState (std::move (onState));
    return true;
}

void DeviceUnitLink::stopReceiving()
{
    broadcast.stopListening();
}

bool DeviceUnitLink::isReachable (std::stop_token stop)
{
    return tcpip.CheckConnection (stop) > 0;
}

StateSilence DeviceUnitLink::stateSilence() const
{
    return broadcast.stateSilence();
}

int DeviceUnitLink::statePort() const
{
    return broadcast.statePortNumber();
}

void DeviceUnitLink::setAddress (const std::string& address)
{
    tcpip.SetIP (address);
}
