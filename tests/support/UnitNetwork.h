#pragma once

#include "InstanceParts.h"
#include "ShortLimits.h"
#include "UnitNamespacesTurn.h"

#include "NetworkIsolation.h"
#include "UnitSimulator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace lumora::test
{
/** Simulated units in the namespace runner's unit namespaces (unit on link i at 10.201.i.2) and
    instances in the studio namespace that find them. Discovery and the web server use ports of
    their own, so that processors of other tests cannot answer or block them; one such test runs at
    a time across the test processes, as they share the namespaces. */
class UnitNetwork : public ::testing::Test
{
public:
    static constexpr std::uint16_t studioPort = 14028;
    static constexpr std::uint16_t unitDiscoveryPort = 14029;
    static constexpr std::uint16_t unitHttpPort = 18080;

    static std::string unitAddress (int link) { return "10.201." + std::to_string (link) + ".2"; }

    /** An address on link 1 where nobody answers. */
    static std::string silentAddress() { return "10.201.1.77"; }

protected:
    void SetUp() override
    {
#if defined(_WIN32)
        GTEST_SKIP() << "the simulated units live in unit namespaces, which a Windows program under wine cannot "
                        "enter; tools/windows/end-to-end.sh meets the Linux unit simulator from Windows";
#endif
        unitNamespaces = lumora::tools::runnerUnitNamespaces();

        if (unitNamespaces.size() < 2)
            GTEST_SKIP() << "needs two unit namespaces of the runner (run-in-netns.sh --units 2)";

        ASSERT_TRUE (turn.enter (120000)) << "another test held the unit namespaces too long";
    }

    void TearDown() override
    {
        for (auto& instance : instances)
            instance->shutDown();
        instances.clear();
        units.clear();
    }

    /** A unit of this product on the given link (from 1). Several units on one link share its
        address; all but one of them then serve their pages on any free port (httpPort 0). */
    sim::UnitSimulator& addUnit (int link, const std::string& serial, std::uint16_t httpPort = unitHttpPort)
    {
        sim::UnitConfig config;
        config.address = unitAddress (link);
        config.networkNamespace = unitNamespaces[static_cast<size_t> (link - 1)];
        config.httpPort = httpPort;
        config.discoveryPort = unitDiscoveryPort;
        config.answerPort = studioPort;
        config.serial = serial;
        units.push_back (std::make_unique<sim::UnitSimulator> (config));
        EXPECT_TRUE (units.back()->start()) << "unit " << serial << " on link " << link;
        return *units.back();
    }

    /** An instance of the studio with short limits; reachability as given. */
    InstanceParts& addInstance (bool registered = false, std::chrono::milliseconds reachability = std::chrono::milliseconds (300))
    {
        instances.push_back (std::make_unique<InstanceParts> (registered));
        auto& instance = *instances.back();

        Broadcast::Timing timing;
        timing.localPort = studioPort;
        timing.unitPort = unitDiscoveryPort;
        timing.listenWindow = std::chrono::milliseconds (1000);
        timing.interfaceLimit = std::chrono::milliseconds (1500);
        instance.broadcast.setTiming (timing);

        auto limits = shortLimits (std::chrono::milliseconds (1000), std::chrono::milliseconds (2000));
        limits.send = std::chrono::milliseconds (1000);
        limits.reachability = reachability;
        instance.tcpip.setLimits (limits);
        instance.tcpip.setPort (unitHttpPort);
        return instance;
    }

    UnitNamespacesTurn turn;
    std::vector<std::string> unitNamespaces;
    std::vector<std::unique_ptr<sim::UnitSimulator>> units;
    std::vector<std::unique_ptr<InstanceParts>> instances;
};
}
