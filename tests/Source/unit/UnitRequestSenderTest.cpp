#include "Source/unit/UnitRequestSender.h"
#include "support/FakeUnit.h"
#include "support/ThreadedSuite.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

using namespace lumora::test;
using namespace std::chrono_literals;

namespace
{
/** A sender on the workers of its own, in front of a fake unit. */
struct RequestSender : public ::testing::Test
{
    RequestSender() { unit.setRows (plainRows()); }

    FakeUnitControl unit;
    std::unique_ptr<FakeUnit> link = unit.makeLink();
    Workers workers;
    UnitRequestSender sender { workers, *link };
};

bool becomesIdle (const UnitRequestSender& sender)
{
    return waitUntil ([&sender]
                      { return ! sender.isBusy(); });
}
}

LUMORA_THREADED_SUITE (RequestSender);

TEST_F (RequestSender, SendsInTheOrderRequestsWereHandedOverWhileOneIsHeld)
{
    unit.holdNextKnobRequest (200ms);
    std::atomic<int> started { 0 };
    std::promise<UnitRequestSender::Reply> infoReply;

    sender.send ("/knob?1/10", true);
    ASSERT_EQ (unit.knobRequests (1).size(), 1u);
    sender.send ("/knob?1/20", true, {}, [&started]
                 { ++started; });
    sender.send ("/info", true, [&infoReply] (const UnitRequestSender::Reply& reply)
                 { infoReply.set_value (reply); });

    ASSERT_TRUE (becomesIdle (sender));
    EXPECT_EQ (unit.pages(), (std::vector<std::string> { "/knob?1/10", "/knob?1/20", "/info" }));
    EXPECT_EQ (started, 1);
    EXPECT_EQ (unit.rows()[1][0], 20); // the later value is the one the unit holds

    // The reply of the request itself reaches its caller, with the unit as it then was.
    const auto reply = infoReply.get_future().get();
    ASSERT_TRUE (reply.has_value());
    EXPECT_NE (reply->find ("[20, 100, 0, 0, 0]"), std::string::npos) << *reply;
}

TEST_F (RequestSender, AnswersEveryWaitingRequestWithNothingWhenTheInstanceStops)
{
    unit.set (&FakeUnit::Shared::holdRequests, true); // a unit that never answers
    sender.send ("/knob?1/10", true);
    auto waiting = std::async (std::launch::async, [this]
                               { return sender.request ("/info", true, {}); });
    ASSERT_EQ (unit.knobRequests (1).size(), 1u);

    workers.stop();
    ASSERT_EQ (waiting.wait_for (patience), std::future_status::ready);
    EXPECT_FALSE (waiting.get().has_value());
    EXPECT_FALSE (sender.isBusy());

    // Once stopped, a request is answered at once, with nothing.
    EXPECT_FALSE (sender.request ("/info", true, {}).has_value());
    EXPECT_EQ (unit.pages(), std::vector<std::string> { "/knob?1/10" });
}
