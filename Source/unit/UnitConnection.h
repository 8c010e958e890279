#pragma once

#include "UnitLink.h"
#include "UnitRequestSender.h"

#include <memory>

class Broadcast;
class TCPIP;
class Workers;

/** An instance's connection to its unit: the link (pages, state datagrams, reachability) and the
    sender that puts every request to the unit into one ordered queue. Tests replace the link to
    play the unit themselves. */
class UnitConnection
{
public:
    UnitConnection (Workers& workers, TCPIP& tcpip, Broadcast& broadcast);

    UnitLink& link() noexcept { return *unitLink; }
    UnitRequestSender& sender() noexcept { return requestSender; }
    const UnitRequestSender& sender() const noexcept { return requestSender; }

    /** Replaces the link; only while no receive or sender thread can be using the old one. */
    void setLink (std::unique_ptr<UnitLink> link);

private:
    std::unique_ptr<UnitLink> unitLink;
    UnitRequestSender requestSender; // every request to the unit, in order

    UnitConnection (const UnitConnection&) = delete;
    UnitConnection& operator= (const UnitConnection&) = delete;
};
