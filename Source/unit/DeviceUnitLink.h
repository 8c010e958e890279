/*
 * Implements UnitLink by handing each call to one of two references: pages, reachability and the
 * address go to the TCPIP client, while state datagrams, listening and silence go to the Broadcast
 * receiver.
 */
#pragma once

#include "UnitLink.h"

class Broadcast;
class TCPIP;

/** The processor's link to the unit over the instance's HTTP client and state receiver. */
class DeviceUnitLink : public UnitLink
{
public:
    DeviceUnitLink (TCPIP& tcpip, Broadcast& broadcast);

    std::optional<std::string> requestPage (const std::string& page, bool wholeReplyInOneRecv, std::stop_token stop) override;
    std::string receiveState (std::stop_token stop) override;
    /* Here this always returns true, so callers never start a receive thread of their own. */
    bool receiveStateLater (std::function<void (std::string)> onState) override;
    void stopReceiving() override;
    bool isReachable (std::stop_token stop) override;
    StateSilence stateSilence() const override;
    int statePort() const override;
    void setAddress (const std::string& address) override;

private:
    TCPIP& tcpip;
    Broadcast& broadcast;
};
