// The option table of velmora's command line: what ends the process, with which text and
// code, and which arguments reach the run as RUNDIR and CONFIGNAME.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "velmora/driver/command_line.h"
#include "velmora/driver/process_state.h"
#include "velmora/output/volume_snapshot.h"

namespace velmora::testing {
namespace {

// Carries copies of everything a test looks at, because the global state is already reset when
// takeArguments returns.
struct OptionRun {
    int exitCode;  // returnedNormally when the options were taken and the run may go on
    std::string output, error;
    std::vector<std::string> positional;  // after the program name
    CommandLineOptions options;           // as taken, before the reset
};

// Runs takeOptions as main would, but with the console captured and an end of the process turned
// into an exit code. If the options end the process, the positional list stays empty.
OptionRun takeArguments(std::vector<std::string> arguments) {
    // Has to come before the pointers are taken, since inserting can move the strings.
    arguments.insert(arguments.begin(), "velmora");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    // C promises a null pointer after the last argument. It is not counted, which is why the size
    // passed below comes from arguments and not from argv.
    argv.push_back(nullptr);
    resetProcessState();
    CapturedConsole console;
    OptionRun run{};
    run.exitCode = runCatchingProcessEnd([&] {
        const PositionalArguments positional = takeOptions(static_cast<int>(arguments.size()), argv.data());
        // Index 0 is the program name, which takeOptions keeps in front of the remaining
        // arguments.
        for (int index = 1; index < positional.argc(); ++index) run.positional.emplace_back(positional.argv[index]);
        EXPECT_EQ(positional.argv.back(), nullptr);
    });
    run.output = console.output();
    run.error = console.error();
    // Must be copied before the reset below, which puts the options back to their defaults.
    run.options = commandLineOptions;
    resetProcessState();
    return run;
}

// Options are looked for only up to the first argument that is not one. After that, or after "--",
// text that looks like an option passes through as a name, and "--" itself is dropped.
TEST(CommandLineTest, PositionalArgumentsPassUnchangedWithoutOptions) {
    struct Case {
        std::vector<std::string> arguments, positional;
    };
    const Case cases[] = {
        {{}, {}},
        {{"run"}, {"run"}},
        {{"run/", "other.cfg", "ignored"}, {"run/", "other.cfg", "ignored"}},
        {{"-", "sim.cfg"}, {"-", "sim.cfg"}},    // a lone dash is a name
        {{"--", "--help"}, {"--help"}},          // "--" ends the options
        {{"run", "--help"}, {"run", "--help"}},  // options only before RUNDIR
    };
    for (const Case& c : cases) {
        const OptionRun run = takeArguments(c.arguments);
        EXPECT_EQ(run.exitCode, returnedNormally);
        EXPECT_EQ(run.positional, c.positional);
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.error, "");
    }
}

TEST(CommandLineTest, HelpAndVersionPrintAndEndWithZero) {
    for (const char* help : {"--help", "-h"}) {
        const OptionRun run = takeArguments({help, "run"});
        EXPECT_EQ(run.exitCode, 0);
        // rfind with position 0 can match only at the start, so this checks a prefix: the help
        // text begins with the usage line.
        EXPECT_EQ(run.output.rfind(usageLine(), 0), 0u) << run.output;
        EXPECT_NE(run.output.find("--version"), std::string::npos);
        EXPECT_EQ(run.error, "");
    }
    const OptionRun version = takeArguments({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output.rfind("velmora ", 0), 0u);
    EXPECT_EQ(version.output.back(), '\n');
}

// Reads the global options directly after takeOptions, so each case has to reset them before the
// next one starts.
TEST(CommandLineTest, LayerGradingIsRecordedAndTheRunGoesOn) {
    // The option starts out empty, not as one of the two gradings, so later code can tell whether
    // the user chose one.
    EXPECT_FALSE(commandLineOptions.layerGrading.has_value());
    const struct {
        const char* argument;
        LayerGrading grading;
    } cases[] = {{"--layer-grading=staggered", LayerGrading::staggered}, {"--layer-grading=cell", LayerGrading::cell}};
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"velmora", c.argument, "run", "other.cfg"};
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        resetProcessState();
        // Four arguments go in and three remain: the program name, "run" and "other.cfg". The
        // option itself is taken out.
        const PositionalArguments positional = takeOptions(4, argv.data());
        EXPECT_EQ(positional.argc(), 3);
        EXPECT_STREQ(positional.argv[1], "run");
        ASSERT_TRUE(commandLineOptions.layerGrading.has_value());
        EXPECT_EQ(*commandLineOptions.layerGrading, c.grading);
        resetProcessState();
    }
    EXPECT_NE(takeArguments({"--help"}).output.find("--layer-grading=cell|staggered"), std::string::npos);
}

// A refusal ends with code -1, prints nothing to standard output and puts one message before the
// usage line.
TEST(CommandLineTest, BadOptionsAreRefusedWithTheirNameAndTheUsageLine) {
    struct Case {
        std::string argument, message;
    };
    // The name is cut at "=", so --unknown=3 is reported as --unknown. A missing "=" and an empty
    // value are different errors: --progress asks for a value, while --progress= refuses ''. A
    // number must use up its whole text, so 2s fails, and 1e99 is refused although it is a finite
    // double. One unknown field name, as in 5:E_z,Q, refuses the whole volume value.
    const Case cases[] = {
        {"--frobnicate", "velmora: unknown option --frobnicate\n"},
        {"-x", "velmora: unknown option -x\n"},
        {"--unknown=3", "velmora: unknown option --unknown\n"},
        {"--help=yes", "velmora: option --help takes no value\n"},
        {"--stats=1", "velmora: option --stats takes no value\n"},
        {"--progress", "velmora: option --progress needs a value: --progress=SECONDS\n"},
        {"--progress=", "velmora: option --progress cannot take the value ''\n"},
        {"--progress=-1", "velmora: option --progress cannot take the value '-1'\n"},
        {"--progress=2s", "velmora: option --progress cannot take the value '2s'\n"},
        {"--progress=nan", "velmora: option --progress cannot take the value 'nan'\n"},
        {"--progress=1e99", "velmora: option --progress cannot take the value '1e99'\n"},
        {"--layer-grading", "velmora: option --layer-grading needs a value: --layer-grading=cell|staggered\n"},
        {"--layer-grading=diagonal", "velmora: option --layer-grading cannot take the value 'diagonal'\n"},
        {"--layer-grading=", "velmora: option --layer-grading cannot take the value ''\n"},
        {"--volume=10", "velmora: option --volume cannot take the value '10'\n"},
        {"--volume=0:E_z", "velmora: option --volume cannot take the value '0:E_z'\n"},
        {"--volume=x:E_z", "velmora: option --volume cannot take the value 'x:E_z'\n"},
        {"--volume=5:", "velmora: option --volume cannot take the value '5:'\n"},
        {"--volume=5:E_z,Q", "velmora: option --volume cannot take the value '5:E_z,Q'\n"},
    };
    for (const Case& c : cases) {
        const OptionRun run = takeArguments({c.argument, "run"});
        EXPECT_EQ(run.exitCode, -1) << c.argument;
        EXPECT_EQ(run.error, c.message + usageLine());
        EXPECT_EQ(run.output, "");
    }
}

// Several options may stand before the run directory, and fractions of a second are accepted. An
// explicit --progress=0 gives the same interval as leaving the option out.
TEST(CommandLineTest, StatsAndProgressIntervalAreTakenBeforeTheRunDirectory) {
    const OptionRun plain = takeArguments({"run"});
    EXPECT_FALSE(plain.options.printStatistics);
    EXPECT_EQ(plain.options.progressInterval, 0.0) << "every step by default";

    const OptionRun run = takeArguments({"--stats", "--progress=2.5", "run", "other.cfg"});
    EXPECT_EQ(run.exitCode, returnedNormally) << run.error;
    EXPECT_EQ(run.positional, (std::vector<std::string>{"run", "other.cfg"}));
    EXPECT_TRUE(run.options.printStatistics);
    EXPECT_EQ(run.options.progressInterval, 2.5);
    EXPECT_EQ(takeArguments({"--progress=0", "run"}).options.progressInterval, 0.0);

    const OptionRun help = takeArguments({"--help"});
    for (const char* spelling : {"--stats", "--progress=SECONDS", "--volume=EVERY:FIELDS"})
        EXPECT_NE(help.output.find(spelling), std::string::npos) << spelling;
}

// This option is stored in the global volumeOutput and not in commandLineOptions. takeArguments
// would have reset it before returning, so the arguments are built here and the result is read
// before the reset.
TEST(CommandLineTest, VolumeOptionChoosesTheCadenceAndTheModes) {
    std::vector<std::string> arguments = {"velmora", "--volume=20:E_z,H_total", "run"};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    CapturedConsole console;
    const int code = runCatchingProcessEnd([&] { takeOptions(3, argv.data()); });
    EXPECT_EQ(code, returnedNormally) << console.error();
    EXPECT_EQ(volumeOutput.every, 20);
    // Modes keep the order in which they are written: E_z is 6 and H_total is 0, as for the fields
    // list of a scene file.
    EXPECT_EQ(volumeOutput.modes, (std::vector<int>{6, 0}));
    resetProcessState();
    // A cadence of 0 stands for no volume output, which is why --volume=0:E_z is refused as a
    // value.
    EXPECT_EQ(volumeOutput.every, 0) << "off again";
}

}  // namespace
}  // namespace velmora::testing
