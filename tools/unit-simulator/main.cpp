// A simulated unit on the command line, for trying the plug-in without hardware. Runs until "quit"
// or the end of its input; reads commands from standard input, one per line:
//   turn <control> <value>   silent on|off   http normal|split|stall|refuse|ignore|notfound
//   meter <value>   requests   state   quit
// With --turn-after-knob C:V the unit turns control C to V once it has heard its first "/knob?"
// request, so that a host that cannot drive this program still meets a change made on the unit.
#include "NetworkIsolation.h"
#include "UnitSimulator.h"

#include <charconv>
#include <chrono>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace
{
// Printed to standard error whenever an option lacks its value, fails to parse or is unknown; main
// then exits with 2.
void usage()
{
    std::cerr << "usage: lumora-unit-simulator [--address A] [--netns NAME] [--http-port P] [--discovery-port P]\n"
                 "                             [--answer-port P] [--state-port P] [--serial S] [--name N] [--firmware X.Y.ZZZ]\n"
                 "                             [--turn-after-knob CONTROL:VALUE]\n";
}

// Accepts only text that is wholly a decimal number that fits 16 bits. For example, "80" gives 80,
// while "80x" fails because the parse stops short of the end, and "70000" fails as out of range.
bool readPort (const std::string& text, std::uint16_t& port)
{
    const auto [end, error] = std::from_chars (text.data(), text.data() + text.size(), port);
    return error == std::errc() && end == text.data() + text.size();
}

/** "C:V" as a control number and a value. */
std::optional<std::pair<int, int>> readTurn (const std::string& text)
{
    // Both halves must read completely: "3:64" gives (3, 64), while "3", "3:" and "3:64x" give
    // nothing. No range is checked here, so "-1:5" yields (-1, 5).
    const auto colon = text.find (':');
    int control = 0, value = 0;
    if (colon == std::string::npos)
        return std::nullopt;

    const auto [controlEnd, controlError] = std::from_chars (text.data(), text.data() + colon, control);
    const auto [valueEnd, valueError] = std::from_chars (text.data() + colon + 1, text.data() + text.size(), value);
    if (controlError != std::errc() || valueError != std::errc() || controlEnd != text.data() + colon || valueEnd != text.data() + text.size())
        return std::nullopt;

    return std::make_pair (control, value);
}

// Maps the command words to behaviours. Any other word gives an empty optional, so main's "http"
// branch is not taken and the line is reported as unknown.
std::optional<lumora::sim::HttpBehaviour> behaviourNamed (const std::string& name)
{
    using lumora::sim::HttpBehaviour;
    if (name == "normal")
        return HttpBehaviour::normal;
    if (name == "split")
        return HttpBehaviour::splitReply;
    if (name == "stall")
        return HttpBehaviour::stall;
    if (name == "refuse")
        return HttpBehaviour::refuse;
    if (name == "ignore")
        return HttpBehaviour::ignoreConnections;
    if (name == "notfound")
        return HttpBehaviour::notFound;
    return std::nullopt;
}
}

int main (int argc, char** argv)
{
    // Checked before any option is read or any socket opened.
    lumora::tools::refuseToStartUnlessIsolated ("lumora-unit-simulator");

    lumora::sim::UnitConfig config;
    std::optional<std::pair<int, int>> turnAfterKnob;

    // Every option takes exactly one value, so each pass consumes two arguments. If an option
    // repeats, its last value wins.
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (i + 1 >= argc)
        {
            usage();
            return 2;
        }

        const std::string value = argv[++i];
        bool ok = true;

        if (option == "--address")
            config.address = value;
        else if (option == "--netns")
            config.networkNamespace = value;
        else if (option == "--http-port")
            ok = readPort (value, config.httpPort);
        else if (option == "--discovery-port")
            ok = readPort (value, config.discoveryPort);
        else if (option == "--answer-port")
            ok = readPort (value, config.answerPort);
        else if (option == "--state-port")
            ok = readPort (value, config.statePort);
        else if (option == "--serial")
            config.serial = value;
        else if (option == "--name")
            config.name = value;
        else if (option == "--firmware")
            config.firmware = value;
        else if (option == "--turn-after-knob")
            ok = (turnAfterKnob = readTurn (value)).has_value();
        else
            ok = false;

        if (! ok)
        {
            usage();
            return 2;
        }
    }

    lumora::sim::UnitSimulator unit (config);
    // When start fails nothing runs, so the program exits with 1 without reading commands.
    if (! unit.start())
    {
        std::cerr << "lumora-unit-simulator: cannot open the unit's sockets on " << config.address << "\n";
        return 1;
    }

    // The ports are read from the unit after start, because a configured web port of 0 becomes
    // whatever port was bound.
    std::cout << "unit " << config.serial << " at " << config.address << ", web port " << unit.httpPort() << ", discovery port "
              << unit.discoveryPort() << std::endl;

    // Declared after unit, so on return it is stopped and joined before unit is destroyed; its
    // lambda holds a reference to unit.
    std::jthread turner;
    if (turnAfterKnob.has_value())
        turner = std::jthread ([&unit, turn = *turnAfterKnob] (std::stop_token stop)
                               {
            // Polls every 20 ms until the unit has recorded its first "/knob?" request.
            while (! stop.stop_requested() && unit.knobRequests().empty())
                std::this_thread::sleep_for (std::chrono::milliseconds (20));

            // The turn happens once; a stop requested while waiting skips it.
            if (! stop.stop_requested())
            {
                unit.turn (turn.first, turn.second);
                std::cout << "turned " << turn.first << " to " << turn.second << std::endl;
            } });

    for (std::string line; std::getline (std::cin, line);)
    {
        std::istringstream words (line);
        std::string command, argument;
        // Reads the command and its first word; "turn" reads a further number below.
        words >> command >> argument;

        if (command == "quit")
            break;

        if (command == "turn")
        {
            int value = 0;
            // A missing or non-numeric value leaves 0, and atoi also gives 0 for a non-numeric
            // control, so "turn x" turns control 0 to 0.
            words >> value;
            unit.turn (std::atoi (argument.c_str()), value);
        }
        else if (command == "meter")
            unit.setMeter (std::atoi (argument.c_str()));
        else if (command == "silent")
            unit.setSilent (argument == "on");
        else if (command == "http" && behaviourNamed (argument))
            unit.setHttpBehaviour (*behaviourNamed (argument));
        else if (command == "requests")
            for (const auto& page : unit.requests())
                std::cout << page << "\n";
        else if (command == "state")
            std::cout << unit.stateMessage() << "\n";
        else if (! command.empty())
            std::cerr << "unknown command: " << line << "\n";

        // Flushed after every command so that a process driving this one through a pipe sees each
        // answer at once.
        std::cout << std::flush;
    }

    // Reached on "quit" or at the end of input; returning destroys turner first and then unit.
    return 0;
}
