/*
 * Starts on a DeviceUnitLink, declared before the sender so the sender can be given it. setLink
 * points the sender at each replacement link.
 */
#include "UnitConnection.h"

#include "DeviceUnitLink.h"

UnitConnection::UnitConnection (Workers& workers, TCPIP& tcpip, Broadcast& broadcast)
    : unitLink (std::make_unique<DeviceUnitLink> (tcpip, broadcast))
    , requestSender (workers, *unitLink)
{
}

void UnitConnection::setLink (std::unique_ptr<UnitLink> link)
{
    unitLink = std::move (link);
    requestSender.setLink (*unitLink);
}
