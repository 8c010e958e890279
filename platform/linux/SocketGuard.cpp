#include "platform/SocketGuard.h"

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

// The filter reads a call's first argument as the low half of a 64-bit word: little-endian only.
#if defined(__x86_64__)
    #define LUMORA_SOCKET_GUARD_ARCHITECTURE AUDIT_ARCH_X86_64
#elif defined(__aarch64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    #define LUMORA_SOCKET_GUARD_ARCHITECTURE AUDIT_ARCH_AARCH64
#endif

namespace platform
{
namespace
{
    std::atomic<const char*> programName { "" };
    std::atomic<const char*> workGroup { nullptr };
    std::atomic<const char*> workName { nullptr };
    std::atomic<bool> forbidden { false };

    // What the filter hands the handler (si_errno) for a refused call that is not a socket: a
    // socket's family is far below these.
    constexpr std::uint16_t otherAbiCall = 0xffff;
    constexpr std::uint16_t ioRingSetup = 0xfffe;

    // The si_code of a signal the filter raised (SYS_SECCOMP of the kernel's siginfo.h, which
    // cannot be included beside the C library's signal.h).
    constexpr int raisedByFilter = 1;

    /** One line of text built without allocating: the signal handler writes it. */
    struct Line
    {
        void add (const char* part) noexcept
        {
            while (part != nullptr && *part != 0 && size < sizeof (text))
                text[size++] = *part++;
        }

        void add (unsigned number) noexcept
        {
            char digits[10];
            std::size_t count = 0;
            do
            {
                digits[count++] = static_cast<char> ('0' + number % 10);
                number /= 10;
            } while (number != 0 && count < sizeof (digits));

            while (count > 0 && size < sizeof (text))
                text[size++] = digits[--count];
        }

        char text[512];
        std::size_t size = 0;
    };

    struct Refusal
    {
        unsigned data;
        const char* text;
    };

    constexpr Refusal namedRefusals[] {
        { otherAbiCall, "a system call of another ABI" },
        { ioRingSetup, "an io_uring (it opens sockets unseen)" },
        { AF_INET, "a network socket (AF_INET)" },
        { AF_INET6, "a network socket (AF_INET6)" },
        { AF_PACKET, "a network socket (AF_PACKET)" },
        { AF_NETLINK, "a network socket (AF_NETLINK)" },
    };

    void describeRefusal (Line& line, unsigned data) noexcept
    {
        for (const auto& refusal : namedRefusals)
        {
            if (refusal.data == data)
            {
                line.add (refusal.text);
                return;
            }
        }

        line.add ("a network socket (family ");
        line.add (data);
        line.add (")");
    }

    // Runs in the thread that made the refused call, in place of the call: only async-signal-safe
    // calls from here on.
    void refuse (int, siginfo_t* info, void*)
    {
        Line line;
        line.add (programName.load());
        line.add (": ");
        if (info != nullptr && info->si_code == raisedByFilter)
            describeRefusal (line, static_cast<unsigned> (info->si_errno));
        else
            line.add ("a system call");

        const auto* group = workGroup.load();
        const auto* name = workName.load();
        if (group != nullptr && name != nullptr)
        {
            line.add (" was refused in ");
            line.add (group);
            line.add (".");
            line.add (name);
        }
        else
        {
            line.add (" was refused outside any named work");
        }
        line.add (": this program may not use the network.\n");

        [[maybe_unused]] const auto written = ::write (STDERR_FILENO, line.text, line.size);
        std::abort();
    }

    constexpr sock_filter statement (std::uint16_t code, std::uint32_t value)
    {
        return { code, 0, 0, value };
    }

    constexpr sock_filter jumpIf (std::uint16_t condition, std::uint32_t value, std::uint8_t ifTrue, std::uint8_t ifFalse)
    {
        return { static_cast<std::uint16_t> (BPF_JMP | condition | BPF_K), ifTrue, ifFalse, value };
    }

    constexpr std::uint16_t load = BPF_LD | BPF_W | BPF_ABS;
    constexpr std::uint16_t returnValue = BPF_RET | BPF_K;
    constexpr std::uint32_t trap = SECCOMP_RET_TRAP;
    constexpr std::uint32_t allow = SECCOMP_RET_ALLOW;

    // An x32 call on x86-64 carries the native architecture and this bit in its number; no call of
    // another processor has it.
    constexpr std::uint32_t x32CallBit = 0x40000000;

    // io_uring_setup has the same number on every processor; older C library headers lack its name.
    constexpr std::uint32_t ioRingSetupCall = 425;
#if defined(SYS_io_uring_setup)
    static_assert (SYS_io_uring_setup == ioRingSetupCall);
#endif
}

bool forbidNetworkSockets (const char* program) noexcept
{
#if ! defined(LUMORA_SOCKET_GUARD_ARCHITECTURE)
    (void) program;
    return false;
#else
    // The filter checks the call's processor, then its number, then the socket's family: local
    // sockets (the framework's message queue) pass, every other family is refused.
    static constexpr sock_filter filter[] {
        statement (load, offsetof (seccomp_data, arch)),
        jumpIf (BPF_JEQ, LUMORA_SOCKET_GUARD_ARCHITECTURE, 1, 0),
        statement (returnValue, trap | otherAbiCall),
        statement (load, offsetof (seccomp_data, nr)),
        jumpIf (BPF_JGE, x32CallBit, 0, 1),
        statement (returnValue, trap | otherAbiCall),
        jumpIf (BPF_JEQ, ioRingSetupCall, 0, 1),
        statement (returnValue, trap | ioRingSetup),
        jumpIf (BPF_JEQ, SYS_socket, 1, 0),
        statement (returnValue, allow),
        statement (load, offsetof (seccomp_data, args)), // the family
        jumpIf (BPF_JEQ, AF_UNIX, 0, 1),
        statement (returnValue, allow),
        statement (BPF_ALU | BPF_AND | BPF_K, SECCOMP_RET_DATA), // the refusal carries the family
        statement (BPF_ALU | BPF_OR | BPF_K, trap),
        statement (BPF_RET | BPF_A, 0),
    };

    programName.store (program != nullptr ? program : "");

    struct sigaction action = {};
    action.sa_sigaction = refuse;
    action.sa_flags = SA_SIGINFO;
    sigemptyset (&action.sa_mask);
    struct sigaction before = {};
    if (::sigaction (SIGSYS, &action, &before) != 0)
        return false;

    // Without root, a process may filter its own calls only once it can gain no rights.
    sock_fprog filterProgram { static_cast<unsigned short> (std::size (filter)), const_cast<sock_filter*> (filter) };
    if (::prctl (PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0
        || ::syscall (SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &filterProgram) != 0)
    {
        ::sigaction (SIGSYS, &before, nullptr);
        return false;
    }

    forbidden = true;
    return true;
#endif
}

bool networkSocketsForbidden() noexcept
{
    return forbidden.load();
}

void nameRunningWork (const char* group, const char* name) noexcept
{
    workGroup.store (group);
    workName.store (name);
}
}
