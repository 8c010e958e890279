#pragma once

#include "platform/Sockets.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumora::test
{
/** A TCP server on 127.0.0.1 and a free port that serves one scripted reply per connection:
    it reads the request up to its blank line, sends each segment (pausing between them so that
    they arrive apart) and closes. Records every request it read. */
class ScriptedServer
{
public:
    /** After its last segment the reply ends, or goes on sending that segment again and again
        until the client goes away. */
    enum class Ending
    {
        close,
        repeatLastSegment
    };

    explicit ScriptedServer (std::vector<std::string> segments,
                             std::chrono::milliseconds pause = std::chrono::milliseconds (100),
                             Ending endingToUse = Ending::close)
        : replySegments (std::move (segments)), pauseBetween (pause), ending (endingToUse), listener (platform::TcpListener::listen (0x7f000001, 0, 8)), thread ([this] (std::stop_token stop)
                                                                                                                                                                 { serve (stop); })
    {
    }

    std::uint16_t port() const { return listener.localPort(); }

    std::vector<std::string> requests() const
    {
        const std::scoped_lock lock (mutex);
        return received;
    }

    /** Bytes of replies handed to the connections so far. */
    std::size_t bytesSent() const { return sent; }

    /** False while a connection is being served. */
    bool isIdle() const { return ! serving; }

private:
    void serve (const std::stop_token& stop)
    {
        const platform::ShouldStop shouldStop = [&stop]
        { return stop.stop_requested(); };

        while (! stop.stop_requested())
        {
            auto connection = listener.accept (std::chrono::milliseconds (50), shouldStop);
            if (! connection.isOpen())
                continue;

            serving = true;
            connection.setNoDelay();
            std::string request;
            char buffer[1024];
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (2);

            while (request.find ("\r\n\r\n") == std::string::npos)
            {
                const auto got = connection.receive (buffer, sizeof (buffer), deadline, shouldStop);
                if (got.result != platform::IoResult::done)
                    break;
                request.append (buffer, got.size);
            }

            {
                const std::scoped_lock lock (mutex);
                received.push_back (request);
            }

            for (size_t i = 0; i < replySegments.size(); ++i)
            {
                if (i > 0 && ! pause (stop))
                    return;
                if (! send (connection, replySegments[i], shouldStop))
                    break;
            }

            if (ending == Ending::repeatLastSegment && ! replySegments.empty())
                while (send (connection, replySegments.back(), shouldStop))
                {
                }

            serving = false;
        }
    }

    /** Waits the pause between two segments; false when the server is stopped meanwhile, so that a
        long pause costs a test nothing once its client has what it wanted. */
    bool pause (const std::stop_token& stop) const
    {
        std::mutex pauseMutex;
        std::unique_lock lock (pauseMutex);
        std::condition_variable_any wake;
        wake.wait_for (lock, stop, pauseBetween, []
                       { return false; });
        return ! stop.stop_requested();
    }

    bool send (platform::TcpSocket& connection, const std::string& segment, const platform::ShouldStop& shouldStop)
    {
        if (connection.sendAll (segment, std::chrono::seconds (2), shouldStop) != platform::IoResult::done)
            return false;
        sent += segment.size();
        return true;
    }

    const std::vector<std::string> replySegments;
    const std::chrono::milliseconds pauseBetween;
    const Ending ending;
    std::atomic<std::size_t> sent { 0 };
    std::atomic<bool> serving { false };
    mutable std::mutex mutex;
    std::vector<std::string> received;
    platform::TcpListener listener;
    std::jthread thread; // last: stops and joins before the rest goes
};
}
