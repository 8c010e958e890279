/*
 * Builds and checks the relay's messages, each laid out as a magic, a 32-byte HMAC-SHA-256 tag and
 * a body. The tag covers the magic, the link's two ports, the subscriber's session and the body.
 * The write functions build a body and seal it; the read functions first open it, checking the
 * length, the magic and the tag, and only then parse the body. readSubscription first takes the
 * session from the datagram, still unchecked, because the tag depends on it. isRelayMessage only
 * compares prefixes, so it needs no key.
 */
#include "StateRelay.h"

#include <juce_cryptography/juce_cryptography.h>

#include <algorithm>
#include <initializer_list>

namespace StateRelay
{
namespace
{
    using Tag = std::array<std::uint8_t, tagSize>;

    /** What an older layout of the relay sent: a subscription, and the start of a passed-on datagram. */
    constexpr std::string_view olderSubscription { "LumoraRC state relay: subscribe" };
    // The older layout's markers serve only isRelayMessage, so that such datagrams are never taken
    // for a unit's state.
    constexpr std::string_view olderPassedOnMagic { "LRCrelay" };

    // Views the 16 bytes of a Session as characters without copying them, so the view is valid
    // only while the array lives.
    std::string_view bytesOf (const std::array<std::uint8_t, 16>& bytes) noexcept
    {
        return { reinterpret_cast<const char*> (bytes.data()), bytes.size() };
    }

    // Writes the lowest `bytes` bytes of value, most significant first, and drops the higher ones:
    // 0x1234 with bytes 2 gives 0x12 then 0x34.
    void appendBigEndian (std::string& text, std::uint32_t value, int bytes)
    {
        for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
            text.push_back (static_cast<char> ((value >> shift) & 0xff));
    }

    // Does no bounds check: callers make sure that at + bytes lies within text.
    std::uint32_t readBigEndian (std::string_view text, std::size_t at, int bytes) noexcept
    {
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | static_cast<unsigned char> (text[at + static_cast<std::size_t> (i)]);
        return value;
    }

    // Four bytes, the port and then the subscriber's port, so a tag made for one pair of sockets
    // fails for any other pair.
    std::string linkBytes (Link link)
    {
        std::string bytes;
        appendBigEndian (bytes, link.port, 2);
        appendBigEndian (bytes, link.subscriberPort, 2);
        return bytes;
    }

    /** HMAC-SHA-256 (RFC 2104) of the parts, one after the other. */
    Tag hmac (const Key& key, std::initializer_list<std::string_view> parts)
    {
        // The 32-byte key is shorter than SHA-256's 64-byte block, so, as RFC 2104 asks, it is
        // padded with zeros before the pads are made.
        constexpr std::size_t blockSize = 64;
        std::array<char, blockSize> innerPad {}, outerPad {};
        for (std::size_t i = 0; i < blockSize; ++i)
        {
            const auto keyByte = i < key.size() ? key[i] : std::uint8_t (0);
            innerPad[i] = static_cast<char> (keyByte ^ 0x36);
            outerPad[i] = static_cast<char> (keyByte ^ 0x5c);
        }

        juce::MemoryBlock inner (innerPad.data(), innerPad.size());
        for (const auto part : parts)
            inner.append (part.data(), part.size());
        // The inner hash is SHA-256 of the inner pad followed by every part, in order.
        const auto innerHash = juce::SHA256 (inner).getRawData();

        juce::MemoryBlock outer (outerPad.data(), outerPad.size());
        outer.append (innerHash.getData(), innerHash.getSize());
        const auto outerHash = juce::SHA256 (outer).getRawData();

        Tag tag {};
        // SHA-256 yields 32 bytes, the same as tagSize, so the whole digest is copied; the min
        // only keeps the copy within both sizes.
        std::copy_n (static_cast<const std::uint8_t*> (outerHash.getData()), std::min (tag.size(), outerHash.getSize()), tag.begin());
        return tag;
    }

    /** The tag of a message: its magic and body, bound to the link and the subscriber's session. */
    Tag tagOf (const Key& key, Link link, const Session& session, std::string_view magic, std::string_view body)
    {
        // The parts are joined without lengths; the boundaries stay unambiguous because the magic
        // (8), the link (4) and the session (16) have fixed sizes and the body comes last.
        return hmac (key, { magic, linkBytes (link), bytesOf (session), body });
    }

    std::string seal (const Key& key, Link link, const Session& session, std::string_view magic, std::string_view body)
    {
        const auto tag = tagOf (key, link, session, magic, body);
        // The order magic, tag, body is what open expects, with the tag at magicSize and the body
        // at magicSize + tagSize.
        std::string message (magic);
        message.append (reinterpret_cast<const char*> (tag.data()), tag.size());
        message.append (body);
        return message;
    }

    /** The body of a message of this magic whose tag is right for the link and session. */
    std::optional<std::string_view> open (const Key& key, Link link, const Session& session, std::string_view magic, std::string_view message) noexcept
    {
        // Anything shorter than 40 bytes or with another magic is turned away before any hashing
        // is done.
        if (message.size() < magicSize + tagSize || ! message.starts_with (magic))
            return std::nullopt;

        // The body may be empty; the callers check its length.
        const auto body = message.substr (magicSize + tagSize);
        try
        {
            const auto expected = tagOf (key, link, session, magic, body);

            // Every byte is compared, whatever the first difference: the time taken tells nothing.
            unsigned difference = 0;
            for (std::size_t i = 0; i < tagSize; ++i)
                difference |= static_cast<unsigned> (expected[i] ^ static_cast<unsigned char> (message[magicSize + i]));
            if (difference != 0)
                return std::nullopt;
        }
        catch (const std::bad_alloc&)
        {
            // Hashing allocates; since the function is noexcept, a failed allocation counts as a
            // wrong tag.
            return std::nullopt;
        }
        // The body is a view into message and is valid only as long as the caller's buffer.
        return body;
    }

    std::optional<Session> sessionIn (std::string_view message) noexcept
    {
        // Only the length is checked here: the session is read from where the body begins, before
        // its tag has been confirmed.
        if (message.size() < magicSize + tagSize + std::tuple_size_v<Session>)
            return std::nullopt;

        Session session {};
        std::copy_n (message.data() + magicSize + tagSize, session.size(), reinterpret_cast<char*> (session.data()));
        return session;
    }
}

bool Subscription::wants (platform::Ipv4Address unit) const noexcept
{
    // unitCount is clamped to maxUnits so that a larger count never reads past the array.
    const auto end = units.begin() + static_cast<std::ptrdiff_t> (std::min (unitCount, maxUnits));
    return std::find (units.begin(), end, unit) != end;
}

std::string writeSubscription (const Key& key, Link link, const Subscription& subscription)
{
    // Units beyond 16 are dropped, so the count always fits its one byte. With 3 units the body is
    // 16 + 1 + 12 = 29 bytes, and the message is 8 + 32 + 29 = 69 bytes.
    const auto count = std::min (subscription.unitCount, maxUnits);
    std::string body (bytesOf (subscription.session));
    body.push_back (static_cast<char> (count));
    for (std::size_t i = 0; i < count; ++i)
        appendBigEndian (body, subscription.units[i], 4);
    return seal (key, link, subscription.session, subscriptionMagic, body);
}

std::optional<Subscription> readSubscription (const Key& key, Link link, std::string_view datagram) noexcept
{
    // The session the tag covers is the one the subscription names.
    const auto session = sessionIn (datagram);
    if (! session.has_value())
        return std::nullopt;

    const auto body = open (key, link, *session, subscriptionMagic, datagram);
    // The body must hold at least the session and the count byte.
    if (! body.has_value() || body->size() < session->size() + 1)
        return std::nullopt;

    Subscription subscription;
    subscription.session = *session;
    subscription.unitCount = static_cast<unsigned char> ((*body)[session->size()]);
    const auto units = body->substr (session->size() + 1);
    // The units must fill exactly 4 bytes each: a count of 2 needs exactly 8 bytes, and a count
    // above 16 is refused.
    if (subscription.unitCount > maxUnits || units.size() != 4 * subscription.unitCount)
        return std::nullopt;

    for (std::size_t i = 0; i < subscription.unitCount; ++i)
        subscription.units[i] = readBigEndian (units, 4 * i, 4);
    return subscription;
}

std::string writeAnswer (const Key& key, Link link, const Session& session, Answer answer)
{
    return seal (key, link, session, answerMagic, std::string (1, static_cast<char> (answer)));
}

std::optional<Answer> readAnswer (const Key& key, Link link, const Session& session, std::string_view datagram) noexcept
{
    const auto body = open (key, link, session, answerMagic, datagram);
    if (! body.has_value() || body->size() != 1)
        return std::nullopt;

    const auto answer = static_cast<Answer> ((*body)[0]);
    // Only the values 1 and 2 are accepted; any other byte, even under a good tag, yields nothing.
    if (answer != Answer::taken && answer != Answer::full)
        return std::nullopt;
    return answer;
}

std::string wrap (const Key& key, Link link, const Session& session, platform::Ipv4Address sender, std::uint16_t senderPort, std::string_view datagram)
{
    std::string body;
    // The 6 bytes are the sender's address (4) and port (2) ahead of the datagram.
    body.reserve (6 + datagram.size());
    appendBigEndian (body, sender, 4);
    appendBigEndian (body, senderPort, 2);
    body.append (datagram);
    return seal (key, link, session, passedOnMagic, body);
}

std::optional<Relayed> unwrap (const Key& key, Link link, const Session& session, std::string_view passedOn) noexcept
{
    const auto body = open (key, link, session, passedOnMagic, passedOn);
    // The body needs its 6-byte header; the datagram after it may be empty.
    if (! body.has_value() || body->size() < 6)
        return std::nullopt;

    Relayed relayed;
    relayed.sender = readBigEndian (*body, 0, 4);
    relayed.senderPort = static_cast<std::uint16_t> (readBigEndian (*body, 4, 2));
    // The datagram is a view into passedOn, so it is valid only as long as that buffer.
    relayed.datagram = body->substr (6);
    return relayed;
}

bool isRelayMessage (std::string_view datagram) noexcept
{
    // Only prefixes are compared, since a refusal carries no tag; the older subscription must
    // match as a whole.
    for (const auto magic : { subscriptionMagic, answerMagic, passedOnMagic, refusal, olderPassedOnMagic })
        if (datagram.starts_with (magic))
            return true;
    return datagram == olderSubscription;
}
}
