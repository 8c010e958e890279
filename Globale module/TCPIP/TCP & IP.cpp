/*
 * Talks HTTP to the unit over a fresh TCP connection for each call. FetchSite checks the page,
 * builds a GET for the stored address, connects, and sends it through SendAll. It then reads
 * either one receive (ReceiveChunk) or everything until the unit closes (GetLine), and GetSite
 * keeps a successful reply as the shared last answer. Every wait gets a deadline from limits and a
 * ShouldStop that joins the caller's stop token with the instance's exit flag.
 */
#include "TCP & IP.h"

#include "Globale module/GlobalData/GlobalData.h"
#include "Globale module/Load&Safe/LoadFiles.h"
#include "Globale module/Load&Safe/WriteLog.h"
#include "UnitReplies.h"

TCPIP::TCPIP (SafeAndLoad* safeAndLoadToUse, GlobalData* globalDataToUse, const ProductDesignBase* productDesignToUse)
    : safeAndLoad (safeAndLoadToUse), globalData (globalDataToUse), productDesign (productDesignToUse)
{
}

platform::ShouldStop TCPIP::makeShouldStop (const std::stop_token& stop) const
{
    // The token is copied and the GlobalData pointer is captured, so the check outlives this call;
    // with a null GlobalData only the token counts.
    return [stop, data = globalData]
    { return stop.stop_requested() || (data != nullptr && data->pleaseExit.load()); };
}

void TCPIP::log (int code, const char* utf8Message, int line) const
{
    WriteLog (code, juce::String::fromUTF8 (utf8Message), __FILE__, line, productDesign != nullptr ? productDesign->productName : std::string ("Pellido"));
}

int TCPIP::GetSite (std::string page, bool wholeReplyInOneRecv, std::stop_token stop)
{
    auto answer = FetchSite (std::move (page), wholeReplyInOneRecv, std::move (stop));

    if (answer.result == 1)
        lastAnswer.set (std::move (answer.reply));

    return answer.result;
}

TCPIP::SiteAnswer TCPIP::FetchSite (std::string page, bool wholeReplyInOneRecv, std::stop_token stop)
{
    if (page.empty())
    {
        log (202, "Es wurde keine aufzurufende Seite angegeben", __LINE__);
        return { -3, {} };
    }

    // The address is read once, so the Host header and the connect use the same value even if
    // SetIP runs meanwhile.
    const auto host = ip.get();
    const auto request = UnitReplies::buildGetRequest (page, host);
    const auto shouldStop = makeShouldStop (stop);

    auto socket = platform::TcpSocket::create();
    if (! socket.isOpen())
    {
        log (204, "Fehler beim Socket zugriff", __LINE__);
        return { -5, {} };
    }

    // An empty or malformed address reaches no one: inet_addr would have made a broadcast of it.
    const auto address = platform::parseIpv4 (host);
    if (! address || socket.connect (*address, port, limits.connect, shouldStop) != platform::IoResult::done)
    {
        log (205, "Fehler beim Verbinden auf den Socket", __LINE__);
        return { -6, {} };
    }

    if (SendAll (socket, request.data(), static_cast<int> (request.size()), shouldStop) < 0)
    {
        log (206, "Fehler beim Senden der Abfrage, f\xc3\xbcr Details bitte in SendAll Log schauen", __LINE__);
        return { -7, {} };
    }

    std::string reply;
    // Until-close mode ends when the unit closes, which the request's Connection: close header
    // asks for. GetLine's 0 for that close counts as success here, because only negative results
    // fail.
    const auto received = wholeReplyInOneRecv ? ReceiveChunk (socket, reply, shouldStop) : GetLine (socket, reply, shouldStop);

    if (received < 0)
    {
        if (! wholeReplyInOneRecv)
            log (230, "Fehler beim Downloaden des Images", __LINE__);

        log (207, "Fehler in der GetLine Abfrage, f\xc3\xbcr Details siehe bitte im GetLine Log", __LINE__);
        return { -8, {} };
    }

    return { 1, std::move (reply) };
}

std::string TCPIP::GetLastAnswer() const { return lastAnswer.get(); }

std::string TCPIP::GetIP() const { return ip.get(); }

void TCPIP::SetIP (std::string address)
{
    const auto exiting = [this]
    { return globalData != nullptr && globalData->pleaseExit.load(); };

    // The exit flag is checked between the steps. A shutdown can therefore stop after the file
    // write or the used-address entry, leaving ip at its old value.
    if (exiting())
        return;

    if (safeAndLoad != nullptr)
        safeAndLoad->SafeFiles ("IP", address);

    if (exiting())
        return;

    if (globalData != nullptr)
        globalData->SetUsedIp (1, address);

    if (exiting())
        return;

    ip.set (std::move (address));
}

int TCPIP::CheckConnection (std::stop_token stop)
{
    auto socket = platform::TcpSocket::create();
    if (! socket.isOpen())
        return -1;

    // The socket is made before the address is parsed, so a failed socket gives -1 even for a
    // malformed address.
    const auto address = platform::parseIpv4 (ip.get());
    if (! address)
        return 0;

    return socket.connect (*address, port, limits.reachability, makeShouldStop (stop)) == platform::IoResult::done ? 1 : 0;
}

int TCPIP::SendAll (platform::TcpSocket& socket, const char* data, int length, const platform::ShouldStop& shouldStop)
{
    // A null or empty request gives -1 before the sign is checked, so a null pointer with a
    // negative length also gives -1.
    if (data == nullptr || length == 0)
    {
        log (240, "Send String ist leer", __LINE__);
        return -1;
    }

    if (length < 0)
    {
        log (241, "Keine groe\xc3\x9f"
                  "en Angabe vom Send String",
             __LINE__);
        return -2;
    }

    const std::string_view bytes (data, static_cast<std::size_t> (length));
    return socket.sendAll (bytes, limits.send, shouldStop) == platform::IoResult::done ? 1 : -3;
}

int TCPIP::GetLine (platform::TcpSocket& socket, std::string& reply, const platform::ShouldStop& shouldStop)
{
    // One deadline covers every receive, so a unit that trickles data still stops after wholeReply
    // in total.
    const auto deadline = std::chrono::steady_clock::now() + limits.wholeReply;
    std::string buffer (16384, '\0');

    for (;;)
    {
        const auto received = socket.receive (buffer.data(), buffer.size(), deadline, shouldStop);

        if (received.result == platform::IoResult::closed)
            return 0;

        // The size check comes before the append, so reply never grows past maxReplySize. For
        // example, 520000 bytes already held plus a full 16384-byte read exceeds 524287 and fails.
        if (received.result != platform::IoResult::done || reply.size() + received.size > limits.maxReplySize)
            return -1;

        reply.append (buffer.data(), received.size);
    }
}

int TCPIP::ReceiveChunk (platform::TcpSocket& socket, std::string& reply, const platform::ShouldStop& shouldStop)
{
    std::string buffer (chunkSize, '\0');
    // A single receive of up to chunkSize bytes is the whole reply, even if the unit sends more
    // afterwards.
    const auto received = socket.receive (buffer.data(), buffer.size(), std::chrono::steady_clock::now() + limits.firstReply, shouldStop);

    if (received.result != platform::IoResult::done)
        return -1;

    reply.append (buffer.data(), received.size);
    return 1;
}
