#pragma once

#include <cstdio>
#include <string>

namespace lumora::probes
{
/** Prints each check as it goes and counts the failures; the exit status of a probe. */
class ProbeReport
{
public:
    bool expect (bool condition, const std::string& what)
    {
        std::printf ("%s%s\n", condition ? "  ok    " : "  FAIL  ", what.c_str());
        std::fflush (stdout);
        if (! condition)
            ++failed;
        return condition;
    }

    template <typename T>
    bool expectEqual (const T& actual, const T& expected, const std::string& what)
    {
        return expect (actual == expected, what + " (" + describe (actual) + ", expected " + describe (expected) + ")");
    }

    int finish() const
    {
        std::printf (failed == 0 ? "all checks passed\n" : "%d checks failed\n", failed);
        return failed == 0 ? 0 : 1;
    }

private:
    static std::string describe (const std::string& value) { return "\"" + value + "\""; }
    static std::string describe (bool value) { return value ? "true" : "false"; }

    template <typename Number>
    static std::string describe (Number value)
    {
        return std::to_string (value);
    }

    int failed = 0;
};

/** Four characters as a number, the first one most significant. */
constexpr int fourCharCode (const char (&text)[5])
{
    return static_cast<int> ((unsigned (static_cast<unsigned char> (text[0])) << 24) | (unsigned (static_cast<unsigned char> (text[1])) << 16)
                             | (unsigned (static_cast<unsigned char> (text[2])) << 8) | unsigned (static_cast<unsigned char> (text[3])));
}

/** Where each byte of a class identifier's text form is stored. Windows stores the first three
    fields in COM order (least significant byte first); other systems store every byte in text order. */
#if defined(_WIN32)
inline constexpr int identifierByteOrder[16] { 3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15 };
#else
inline constexpr int identifierByteOrder[16] { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 };
#endif

/** The 32-digit upper-case text of a stored 16-byte class identifier, as the SDK writes it. */
inline std::string identifierText (const unsigned char* bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const auto i : identifierByteOrder)
    {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0xf];
    }
    return text;
}

/** The stored form of a class identifier given as its 32-digit text. */
inline void identifierFromText (const std::string& text, char* bytes)
{
    for (int i = 0; i < 16; ++i)
        bytes[identifierByteOrder[i]] = static_cast<char> (std::stoi (text.substr (static_cast<size_t> (2 * i), 2), nullptr, 16));
}
}
