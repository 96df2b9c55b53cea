/*
 * Turns the leading arguments into the global option records by looking each one up in a single
 * table, whose entries hold both the help text and the function that stores the value. takeOptions
 * resets the records, feeds each option to takeOption and returns the remaining arguments as a new
 * argument vector. A refused option ends the process on the spot, so callers only see values that
 * passed their checks. The --volume option writes to volumeOutput rather than commandLineOptions,
 * which is why the reset clears both.
 */
#include "velmora/driver/command_line.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "velmora/driver/storage/console.h"
#include "velmora/driver/storage/process_end.h"
#include "velmora/output/volume_snapshot.h"

#ifndef VELMORA_VERSION
// Used only when the build does not define the macro; a definition must expand to a C string,
// because it is printed with %s.
#define VELMORA_VERSION "unknown"
#endif

namespace velmora {

namespace {

// A comma-separated list of integers, each within the 32-bit range.
bool parsePlaneList(std::string_view text, std::vector<int>& planes) {
    // A repeated option replaces the earlier list instead of extending it.
    planes.clear();
    while (true) {
        const std::size_t comma = text.find(',');
        // Without a comma the count is npos, so the item is the whole rest: "3,7" yields "3", then
        // "7", and the second pass returns.
        const std::string_view item = text.substr(0, comma);
        int value = 0;
        const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), value);
        // Comparing end with the item's end refuses trailing characters such as "3x"; empty items
        // refuse "3,,7" and a trailing comma. A minus sign is accepted, a plus sign or a leading
        // blank is not.
        if (item.empty() || error != std::errc{} || end != item.data() + item.size()) return false;
        planes.push_back(value);
        if (comma == std::string_view::npos) return true;
        text.remove_prefix(comma + 1);
    }
}

// One option: its spellings, whether it takes "=VALUE", the help text, and what it sets.
// apply returns false for a value it cannot use.
struct OptionEntry {
    const char* name;       // long form, with its leading "--"
    const char* shortName;  // "-h" and the like, or nullptr
    const char* valueName;  // nullptr: takes no value; else the placeholder of --name=VALUE
    const char* help;
    // A plain function pointer, so the lambdas in the table must not capture; an option without a
    // value is called with an empty view.
    bool (*apply)(std::string_view value);
};

// A number of seconds: a plain decimal number, finite, 0 or more, at most a year.
bool takeProgressInterval(std::string_view value) {
    double seconds = 0.0;
    const char* end = value.data() + value.size();
    // The fixed format leaves an exponent unread: "1e3" stops at the "e", and the stop != end test
    // then refuses it.
    const auto [stop, error] = std::from_chars(value.data(), end, seconds, std::chars_format::fixed);
    // from_chars also reads "inf" and "nan"; a NaN would pass both range comparisons, so isfinite
    // has to catch it.
    if (error != std::errc{} || stop != end || !std::isfinite(seconds) || seconds < 0.0 || seconds > 31.6e6) {
        return false;
    }
    commandLineOptions.progressInterval = seconds;
    return true;
}

// EVERY:FIELDS, e.g. 20:E_z,E_total: volume snapshots of those modes every EVERY steps.
bool takeVolumeSnapshots(std::string_view value) {
    const std::size_t colon = value.find(':');
    if (colon == std::string_view::npos) return false;
    int every = 0;
    const char* end = value.data() + colon;
    // Parsing is bounded by the colon, so "20:E_z" must yield 20 with nothing left over before the
    // colon.
    const auto [stop, error] = std::from_chars(value.data(), end, every);
    if (error != std::errc{} || stop != end || every < 1) return false;
    // Filled as a local first, so that a bad mode list leaves volumeOutput untouched.
    VolumeOutput chosen{every, {}};
    if (!parseVolumeModes(value.substr(colon + 1), chosen.modes)) return false;
    volumeOutput = chosen;
    return true;
}

// Help lists the entries in this order. The flag lambdas return the result of their assignment,
// which both sets the flag and reports success.
const OptionEntry optionTable[] = {
    {"--help", "-h", nullptr, "print this help and exit",
     [](std::string_view) { return commandLineOptions.showHelp = true; }},
    {"--version", nullptr, nullptr, "print the version and exit",
     [](std::string_view) { return commandLineOptions.showVersion = true; }},
    {"--stats", nullptr, nullptr, "end with a line of wall time, steps and Mcells/s",
     [](std::string_view) { return commandLineOptions.printStatistics = true; }},
    {"--progress", nullptr, "SECONDS", "rewrite the progress line at most every SECONDS s (0: every step)",
     takeProgressInterval},
    {"--layer-grading", nullptr, "cell|staggered",
     "grade the absorbing layers at each cell's layer\n"
     "distance (cell, the default) or at the depth of\n"
     "each field part (staggered: absorbs far better)",
     [](std::string_view value) {
         if (value == "cell") commandLineOptions.layerGrading = LayerGrading::cell;
         else if (value == "staggered") commandLineOptions.layerGrading = LayerGrading::staggered;
         else return false;
         return true;
     }},
    {"--volume", nullptr, "EVERY:FIELDS",
     "every EVERY steps, the field modes FIELDS\n"
     "(e.g. E_z,H_total) of every cell as VTK files",
     takeVolumeSnapshots},
    {"--check", nullptr, nullptr,
     "read the run, print its summary and geometry warnings, write geometry-*.vti; no time steps",
     [](std::string_view) { return commandLineOptions.checkOnly = true; }},
    {"--write-cfg", nullptr, nullptr,
     "write RUNDIR/CONFIGNAME (default sim.cfg) from RUNDIR/scene.toml and print how to run it",
     [](std::string_view) { return commandLineOptions.writeCfg = true; }},
    {"--plain-step", nullptr, nullptr, "step with the plain updates (slow; the same files, for checks)",
     [](std::string_view) { return commandLineOptions.plainStep = true; }},
    {"--x-cuts", nullptr, "I1,I2,...",
     "with N MPI processes: the first x-plane of processes 2..N (-L <= I < nx+L; default: equal work)",
     [](std::string_view value) { return parsePlaneList(value, commandLineOptions.xCuts); }},
};

// Being noreturn is what lets takeOption use its option pointer after the null check without a
// further branch.
[[noreturn]] void refuseOption(const std::string& message) {
    std::fprintf(errorStream(), "velmora: %s\n%s", message.c_str(), usageLine());
    endProcess(-1);
}

void printHelp() {
    std::FILE* out = outputStream();
    std::fputs(usageLine(), out);
    std::fputs(
        "\nRuns the scene of RUNDIR/CONFIGNAME (default sim.cfg; without it RUNDIR/scene.toml;\n"
        "a CONFIGNAME ending in .toml is a scene file) and writes output.dat,\n"
        "pic_NNNNN.dat and stimulus.out into RUNDIR.\n\nOptions:\n",
        out);
    for (const OptionEntry& option : optionTable) {
        // Builds for example "-h, --help" or "--progress=SECONDS".
        std::string spelling = option.name;
        if (option.valueName != nullptr) spelling += std::string("=") + option.valueName;
        if (option.shortName != nullptr) spelling = std::string(option.shortName) + ", " + spelling;
        // A spelling wider than its column puts the help on the next line; a help text
        // of several lines continues under its first.
        if (spelling.size() > 28) spelling += "\n" + std::string(30, ' ');
        std::string help = option.help;
        // Each search resumes just after the newline found, within the blanks inserted there, so
        // no newline is handled twice.
        for (std::size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1))
            help.insert(at + 1, std::string(31, ' '));
        // Two blanks, the 28-wide column and one blank put the help at offset 31, matching the
        // indent of continuation lines. A wrapped spelling brings 30 blanks of its own and gets
        // the last from this format.
        std::fprintf(out, "  %-28s %s\n", spelling.c_str(), help.c_str());
    }
}

const OptionEntry* findOption(std::string_view name) {
    for (const OptionEntry& option : optionTable) {
        // Only a full spelling matches, so abbreviations and joined short options count as
        // unknown.
        if (name == option.name || (option.shortName != nullptr && name == option.shortName)) return &option;
    }
    return nullptr;
}

void takeOption(std::string_view argument) {
    // Splits at the first "=", so any later one stays part of the value.
    const std::size_t equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    const OptionEntry* option = findOption(name);
    if (option == nullptr) refuseOption("unknown option " + std::string(name));
    // Kept apart from the value being empty: "--stats=" is refused for having a value, while
    // "--progress=" gets as far as apply, which refuses the empty text.
    const bool hasValue = equals != std::string_view::npos;
    if (option->valueName == nullptr && hasValue) {
        refuseOption("option " + std::string(name) + " takes no value");
    }
    if (option->valueName != nullptr && !hasValue) {
        refuseOption("option " + std::string(name) + " needs a value: " + option->name + "=" + option->valueName);
    }
    const std::string_view value = hasValue ? argument.substr(equals + 1) : std::string_view{};
    if (!option->apply(value)) {
        refuseOption("option " + std::string(name) + " cannot take the value '" + std::string(value) + "'");
    }
}

}  // namespace

const char* usageLine() {
    return "Usage: velmora [OPTIONS] RUNDIR [CONFIGNAME]   (velmora --help lists the options)\n";
}

PositionalArguments takeOptions(int argc, char** argv) {
    resetCommandLineOptions();
    PositionalArguments positional;
    // Slot 0 keeps the program name, so the result is laid out like main's own argv: "velmora
    // --stats run" becomes velmora, run, nullptr, with argc() 2.
    positional.argv.push_back(argc > 0 ? argv[0] : nullptr);
    int next = 1;
    for (; next < argc; ++next) {
        const std::string_view argument = argv[next];
        if (argument == "--") {
            // Steps over the "--" itself, so it does not become a positional argument.
            ++next;
            break;
        }
        // The size test comes first so that argument[0] exists; an empty argument or a lone "-"
        // counts as positional. Options after the first positional argument are not looked at and
        // are passed on as they stand.
        if (argument.size() < 2 || argument[0] != '-') break;
        takeOption(argument);
    }
    // Acted on only after the whole option loop, so a bad option after --help is still refused;
    // with both flags set, help wins over version.
    if (commandLineOptions.showHelp) {
        printHelp();
        endProcess(0);
    }
    if (commandLineOptions.showVersion) {
        std::fprintf(outputStream(), "velmora %s\n", VELMORA_VERSION);
        endProcess(0);
    }
    for (; next < argc; ++next) positional.argv.push_back(argv[next]);
    // The closing null is required by PositionalArguments::argc(), which subtracts one for it.
    positional.argv.push_back(nullptr);
    return positional;
}

void resetCommandLineOptions() {
    commandLineOptions = CommandLineOptions{};
    resetVolumeOutput();
}

}  // namespace velmora
