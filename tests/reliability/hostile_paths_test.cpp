// Paths that turn a run against its own or other files, or hold it forever: a
// configuration name that is one of the run's output files (directly or through a
// link), an empty run directory (the file-system root), a configuration that is a
// device, a FIFO or a line that never ends, and output files that are symbolic links
// to other files. Each is refused with its message, or runs without touching the
// link's target; none hangs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/reliability/child_process.h"
#include "tests/run/run_directory.h"

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;

const std::string precious = "a file the run must not touch\n";

struct PathCase {
    std::string name;
    std::vector<std::string> arguments;  // "@" stands for the run directory
    // Prepares the run directory (holding a valid sim.cfg) and a folder beside it.
    std::function<void(const std::string& directory, const std::string& beside)> prepare;
    int exitCode;
    std::string message;       // part of the error stream ("" for a finished run)
    std::string untouched;     // a file that must keep `precious` ("@/..." or "beside/...")
    std::string replacedLink;  // a run file that must now be a regular file ("" for none)
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

std::string filled(const std::string& pattern, const std::string& directory, const std::string& beside) {
    if (pattern.rfind("@/", 0) == 0) return directory + pattern.substr(1);
    if (pattern.rfind("beside/", 0) == 0) return beside + pattern.substr(6);
    return pattern == "@" ? directory : pattern;
}

// The configuration moved to `name` in the run directory, sim.cfg removed.
std::function<void(const std::string&, const std::string&)> configNamed(const std::string& name) {
    return [name](const std::string& directory, const std::string&) {
        fs::rename(directory + "/sim.cfg", directory + "/" + name);
    };
}

// A run file made a link to a file beside the run directory that holds `precious`.
std::function<void(const std::string&, const std::string&)> linkedAway(const std::string& name) {
    return [name](const std::string& directory, const std::string& beside) {
        writeFile(beside + "/target", precious);
        fs::create_symlink(beside + "/target", directory + "/" + name);
    };
}

const std::string outputRefusal = "is one of the files the run writes";
const std::string notRegular = "is not a regular file. Please check this!";

const PathCase pathCases[] = {
    {"ConfigNamedOutputDat", {"@", "output.dat"}, configNamed("output.dat"), 255, outputRefusal, "", ""},
    {"ConfigNamedStimulusOut", {"@", "stimulus.out"}, configNamed("stimulus.out"), 255, outputRefusal, "", ""},
    {"ConfigNamedSnapshot", {"@", "pic_00000.dat"}, configNamed("pic_00000.dat"), 255, outputRefusal, "", ""},
    {"ConfigLinkedToOutputDat",
     {"@"},
     [](const std::string& directory, const std::string&) {
         fs::rename(directory + "/sim.cfg", directory + "/output.dat");
         fs::create_symlink("output.dat", directory + "/sim.cfg");
     },
     255,
     outputRefusal,
     "",
     ""},
    {"EmptyRunDirectory", {""}, nullptr, 255, "Please ensure you provide a valid directory-file name", "", ""},
    {"ConfigIsDevZero",
     {"@"},
     [](const std::string& directory, const std::string&) {
         fs::remove(directory + "/sim.cfg");
         fs::create_symlink("/dev/zero", directory + "/sim.cfg");
     },
     1,
     notRegular,
     "",
     ""},
    {"ConfigIsAFifoWithoutWriter",
     {"@"},
     [](const std::string& directory, const std::string&) {
         fs::remove(directory + "/sim.cfg");
         ASSERT_EQ(mkfifo((directory + "/sim.cfg").c_str(), 0644), 0);
     },
     1,
     notRegular,
     "",
     ""},
    // 64 GiB of zeros without a line end, sparse on disk.
    {"ConfigLineThatNeverEnds",
     {"@"},
     [](const std::string& directory, const std::string&) {
         fs::resize_file(directory + "/sim.cfg", 0);
         fs::resize_file(directory + "/sim.cfg", 64ull << 30);
     },
     1,
     "WARNING: line 1 does not end within 1048576 characters; reading stops there!\n",
     "",
     ""},
    {"OutputDatLinkedToAnotherFile", {"@"}, linkedAway("output.dat"), 0, "", "beside/target", "@/output.dat"},
    {"StimulusOutLinkedToAnotherFile", {"@"}, linkedAway("stimulus.out"), 0, "", "beside/target", "@/stimulus.out"},
    {"SnapshotLinkedToAnotherFile", {"@"}, linkedAway("pic_00000.dat"), 0, "", "beside/target", "@/pic_00000.dat"},
};

class HostilePathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(HostilePathTest, IsRefusedOrRunsWithoutTouchingOtherFiles) {
    const PathCase& c = GetParam();
    ConfigurationText scene;
    scene.simulationLength = "1e-10";
    const std::string directory = makeRunDirectory(scene);
    const std::string beside = makeTemporaryDirectory("velmora-beside");
    const std::string configuration = readFile(directory + "/sim.cfg");
    if (c.prepare) c.prepare(directory, beside);
    ChildOptions options;
    for (const std::string& argument : c.arguments) options.arguments.push_back(filled(argument, directory, beside));
    options.timeLimitSeconds = 20.0;
    const ChildRun run = runVelmoraChild(options);

    EXPECT_FALSE(run.hung);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.error;
    if (c.message.empty()) {
        EXPECT_EQ(run.error, "");
    } else {
        EXPECT_NE(run.error.find(c.message), std::string::npos) << run.error;
    }
    if (c.exitCode != 0 && c.arguments.size() == 2) {
        // A refused configuration name: the file is still the configuration, and the run
        // created nothing.
        EXPECT_EQ(readFile(directory + "/" + c.arguments[1]), configuration);
        EXPECT_FALSE(fs::exists(directory + "/stimulus.out") && c.arguments[1] != "stimulus.out");
    }
    if (c.name == "ConfigLinkedToOutputDat") {
        EXPECT_EQ(readFile(directory + "/output.dat"), configuration);
    }
    if (!c.untouched.empty()) {
        EXPECT_EQ(readFile(filled(c.untouched, directory, beside)), precious);
    }
    if (!c.replacedLink.empty()) {
        const std::string path = filled(c.replacedLink, directory, beside);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
        EXPECT_FALSE(readFile(path).empty());
    }
    fs::remove_all(directory);
    fs::remove_all(beside);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostilePathTest, ::testing::ValuesIn(pathCases),
                         [](const ::testing::TestParamInfo<PathCase>& info) { return info.param.name; });

}  // namespace
}  // namespace velmora::testing
