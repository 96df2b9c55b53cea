// Hostile configuration files given to the built velmora: every one ends with a clear
// message on the error stream and its exit code (1 for the reader's refusals, 255 for
// the memory limit), never with a crash or a hang, and without taking memory that the
// file's grid would need. Each case also shows that nothing was run: a refused file
// leaves no output files, a grid beyond the memory limit only the empty stimulus.out.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/config/config_text.h"
#include "tests/reliability/child_process.h"
#include "tests/support/test_support.h"

namespace velmora::testing {
namespace {

enum class Ending {
    notSuitable,  // the format row refuses the file at once
    verdict,      // warnings, then the verdict refuses the file
    memoryLimit,  // accepted, then refused by the memory limit before any grid exists
};

struct HostileCase {
    std::string name;
    std::string text;  // the whole configuration file
    Ending ending;
    std::string message;  // must appear on the error stream ("" for notSuitable)
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

std::string unreadable(const std::string& what) { return "WARNING: could not read " + what + "!\n"; }

// One row of the file: how to set it, the value a hostile field replaces ("@" in a
// template of the otherwise valid line), and what the reader calls the row.
enum class Kind { integer, integer64, real };

struct Field {
    std::string line;  // the row with "@" where the hostile value goes
    Kind kind;
};

struct Row {
    std::string name;
    std::string what;  // "" for the format row
    std::function<void(ConfigText&, const std::string&)> set;
    std::vector<Field> fields;
};

const std::vector<Row>& rows() {
    static const std::vector<Row> table = {
        {"Format", "", [](ConfigText& c, const std::string& v) { c.format = v; }, {{"@", Kind::integer}}},
        {"MaxMemory",
         "the max. allowed memory",
         [](ConfigText& c, const std::string& v) { c.maxMemory = v; },
         {{"@", Kind::integer64}}},
        {"MaxConductivity",
         "the max. conductivity",
         [](ConfigText& c, const std::string& v) { c.maxConductivity = v; },
         {{"@", Kind::real}}},
        {"MaxStretching",
         "the max. stretching",
         [](ConfigText& c, const std::string& v) { c.maxStretching = v; },
         {{"@", Kind::real}}},
        {"StretchingExponent",
         "the stretching-exponent",
         [](ConfigText& c, const std::string& v) { c.stretchingExponent = v; },
         {{"@", Kind::integer}}},
        {"SimulationLength",
         "the length of simulation",
         [](ConfigText& c, const std::string& v) { c.simulationLength = v; },
         {{"@", Kind::real}}},
        {"Cells",
         "the number of cells nx ny nz",
         [](ConfigText& c, const std::string& v) { c.cells = v; },
         {{"10 10 @", Kind::integer}}},
        {"CellSizes",
         "the cellsizes dx dy dz",
         [](ConfigText& c, const std::string& v) { c.cellSizes = v; },
         {{"0.005 0.005 @", Kind::real}}},
        {"TimeStep", "the timestep", [](ConfigText& c, const std::string& v) { c.dt = v; }, {{"@", Kind::real}}},
        {"ReceiverDivider",
         "the receiver plot divider",
         [](ConfigText& c, const std::string& v) { c.receiverDivider = v; },
         {{"@", Kind::integer}}},
        {"Snapshot",
         "the snapshot divider, plane, position and mode",
         [](ConfigText& c, const std::string& v) { c.snapshot = v; },
         {{"10 3 5 @", Kind::integer}}},
        {"PmlLayers",
         "the number of PM-Layers",
         [](ConfigText& c, const std::string& v) { c.pmlLayers = v; },
         {{"@", Kind::integer}}},
        {"MaterialCount",
         "the number of different materials",
         [](ConfigText& c, const std::string& v) { c.materialCount = v; },
         {{"@", Kind::integer}}},
        {"MaterialLine",
         "epsilon and sigma of material 0",
         [](ConfigText& c, const std::string& v) { c.materials[0] = v; },
         {{"4 @", Kind::real}}},
        {"MaterialBoxCount",
         "the number of material boxes",
         [](ConfigText& c, const std::string& v) { c.materialBoxCount = v; },
         {{"@", Kind::integer}}},
        {"MaterialBox",
         "material box #0",
         [](ConfigText& c, const std::string& v) { c.materialBoxes[0] = v; },
         {{"0 0 0 3 3 3 @", Kind::integer}}},
        {"TransmitterBoxCount",
         "the number of transmitter boxes",
         [](ConfigText& c, const std::string& v) { c.transmitterBoxCount = v; },
         {{"@", Kind::integer}}},
        {"TransmitterBox",
         "transmitter box #0",
         [](ConfigText& c, const std::string& v) { c.transmitterBoxes[0] = v; },
         {{"5 5 5 5 5 5 @", Kind::integer}}},
        {"Stimulus",
         "the stimulus type, amplitude, start, frequency, shape and component",
         [](ConfigText& c, const std::string& v) { c.stimulus = v; },
         {{"2 1.0 @ 3e-11 0 2", Kind::real}, {"2 1.0 1e-10 3e-11 0 @", Kind::integer}}},
        {"ReceiverBoxCount",
         "the number of receiver boxes",
         [](ConfigText& c, const std::string& v) { c.receiverBoxCount = v; },
         {{"@", Kind::integer}}},
        {"ReceiverBox",
         "receiver box #0",
         [](ConfigText& c, const std::string& v) { c.receiverBoxes[0] = v; },
         {{"0 0 0 4 0 0 6 @", Kind::integer}}},
    };
    return table;
}

// Values that do not fit the type of their field, with a name for the test.
std::vector<std::pair<std::string, std::string>> hostileValues(Kind kind) {
    switch (kind) {
        case Kind::integer:
            return {{"AboveInt32", "2147483648"}, {"BelowInt32", "-2147483649"}, {"Twenty9s", "99999999999999999999"}};
        case Kind::integer64: return {{"AboveInt64", "9223372036854775808"}, {"BelowInt64", "-9223372036854775809"}};
        case Kind::real:
            return {{"Nan", "nan"},
                    {"Inf", "inf"},
                    {"MinusInf", "-INF"},
                    {"BeyondFloat", "1e39"},
                    {"BelowFloat", "-3.5e38"}};
    }
    return {};
}

std::string replaceAt(std::string line, const std::string& value) { return line.replace(line.find('@'), 1, value); }

HostileCase rowCase(const Row& row, const std::string& name, const std::string& value) {
    ConfigText c;
    row.set(c, value);
    if (row.what.empty()) return {"Row" + row.name + name, c.text(), Ending::notSuitable, ""};
    return {"Row" + row.name + name, c.text(), Ending::verdict, unreadable(row.what)};
}

std::string withLineEnds(const std::string& text, const std::string& lineEnd) {
    std::string result;
    for (char ch : text) result += ch == '\n' ? lineEnd : std::string(1, ch);
    return result;
}

// Bytes of a fixed pseudo-random sequence (the engine's output is fixed by the standard).
std::string junk(std::size_t size) {
    std::mt19937 engine(20240611);
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>(engine() & 0xFF);
    return bytes;
}

std::vector<HostileCase> hostileCases() {
    std::vector<HostileCase> cases;
    // Every row with non-numeric text, and with values its type cannot hold.
    for (const Row& row : rows()) {
        cases.push_back(rowCase(row, "Text", "not a number"));
        for (std::size_t f = 0; f < row.fields.size(); ++f)
            for (const auto& [name, value] : hostileValues(row.fields[f].kind))
                cases.push_back(rowCase(row, (f > 0 ? "Field" + std::to_string(f + 1) : "") + name,
                                        replaceAt(row.fields[f].line, value)));
    }

    // A file that ends after each row in turn: the next row is reported missing.
    const std::string full = ConfigText{}.text();
    std::size_t end = 0;
    for (std::size_t kept = 0; kept < rows().size(); ++kept) {
        const std::string text = full.substr(0, end);
        if (kept == 0) cases.push_back({"EmptyFile", text, Ending::notSuitable, ""});
        else
            cases.push_back(
                {"EndsAfterRow" + std::to_string(kept), text, Ending::verdict, unreadable(rows()[kept].what)});
        end = full.find('\n', end) + 1;
    }

    cases.push_back({"OnlyCommentsAndBlanks", "# a comment\n   # an indented one\n\n\t\n", Ending::notSuitable, ""});
    cases.push_back({"BinaryJunk", junk(4096), Ending::notSuitable, ""});
    cases.push_back({"BinaryJunkAfterTheFormat", "3\n" + junk(4096), Ending::verdict, "WARNING: "});
    {
        ConfigText c;
        c.cells = std::string("10 10\0 10", 9);  // the NUL byte ends the line's fields
        cases.push_back({"NulByteInAValueLine", c.text(), Ending::verdict, unreadable("the number of cells nx ny nz")});
    }
    {
        ConfigText c;
        c.maxMemory = std::string(100000, '1');
        cases.push_back({"ValueLineOf100000Characters", c.text(), Ending::verdict,
                         "WARNING: line 2 is longer than 3999 characters!\n"});
        c = ConfigText{};
        c.maxMemory = "# " + std::string(99998, 'x') + "\n100000000";
        cases.push_back({"CommentLineOf100000Characters", c.text(), Ending::verdict,
                         "WARNING: line 2 is longer than 3999 characters!\n"});
    }
    // Old Macintosh line ends: the whole file is one line, read as the format row.
    cases.push_back(
        {"CarriageReturnsOnly", withLineEnds(full, "\r"), Ending::verdict, unreadable("the max. allowed memory")});

    // Counts far larger than the lines that follow: the list reads to the end of the
    // file, one warning covers the missing rest, and nothing is reserved for it.
    const std::pair<const char*, std::function<void(ConfigText&)>> counts[] = {
        {"Material", [](ConfigText& c) { c.materialCount = "2147483647"; }},
        {"MaterialBox", [](ConfigText& c) { c.materialBoxCount = "2147483647"; }},
        {"TransmitterBox", [](ConfigText& c) { c.transmitterBoxCount = "2147483647"; }},
        {"ReceiverBox", [](ConfigText& c) { c.receiverBoxCount = "2147483647"; }},
    };
    for (const auto& [name, change] : counts) {
        ConfigText c;
        change(c);
        cases.push_back({std::string("Huge") + name + "Count", c.text(), Ending::verdict, "WARNING: could not read "});
    }

    // A grid of 10^12 cells: refused by the memory limit before any grid exists, also
    // when boxes cover the whole grid (their cells are counted, not expanded).
    {
        ConfigText c;
        c.cells = "10000 10000 10000";
        c.maxMemory = "1000000000";
        cases.push_back({"TrillionCells", c.text(), Ending::memoryLimit, "Sorry,you tried to allocate "});
        c.transmitterBoxes = {"0 0 0 9999 9999 9999 1"};
        c.receiverBoxes = {"0 0 0 9999 9999 9999 6 1", "0 0 0 9999 9999 9999 4 1"};
        cases.push_back({"TrillionCellsCoveredByBoxes", c.text(), Ending::memoryLimit, "Sorry,you tried to allocate "});
    }
    // A padded box beyond 32-bit cell indices within a 64-bit memory limit.
    {
        ConfigText c;
        c.cells = "2147483646 1 1";
        c.maxMemory = "9223372036854775807";
        cases.push_back({"PaddedBoxBeyond32BitIndices", c.text(), Ending::verdict,
                         "WARNING: the grid with its absorbing layers exceeds 32-bit cell indices!\n"});
    }
    // Negative layers under a huge grid: the padded box's estimate turns negative, so it
    // passes any limit; the grid must still not be created (found by fuzzing). The
    // cells row gives nx and ny before it fails, nz stays 0.
    {
        ConfigText c;
        c.cells = "1000000 1000000 x";
        c.pmlLayers = "-1";
        cases.push_back({"NegativeLayersUnderAHugeGrid", c.text(), Ending::verdict,
                         "WARNING: number of PM-Layers is less than 0!\n"});
    }
    // Overlapping boxes whose cells would take more than the whole memory limit.
    {
        ConfigText c;
        c.receiverBoxes.assign(40, "0 0 0 9 9 9 6 1");  // 40,000 cells of 16 bytes
        c.maxMemory = "400000";
        cases.push_back({"ReceiverCellsBeyondTheMemoryLimit", c.text(), Ending::verdict,
                         "WARNING: the receiver boxes give 40000 cells, more than the max. allowed memory holds!\n"});
    }
    return cases;
}

// Far below what any of these grids would take (a run takes a few MB, 10 MB sanitized).
constexpr long peakLimitKilobytes = 64 * 1024;

class HostileConfiguration : public ::testing::TestWithParam<HostileCase> {
protected:
    void SetUp() override { directory = makeTemporaryDirectory("velmora-hostile"); }
    void TearDown() override { std::filesystem::remove_all(directory); }
    std::string directory;
};

TEST_P(HostileConfiguration, EndsWithAClearMessageNeverACrashOrAHang) {
    const HostileCase& c = GetParam();
    const std::string configPath = directory + "/sim.cfg";
    writeFile(configPath, c.text);
    const ChildRun run = runVelmoraChild({{directory}, 60.0});

    ASSERT_FALSE(run.hung) << "no end within 60 s";
    ASSERT_EQ(run.signal, 0) << run.error;
    EXPECT_LT(run.peakKilobytes, peakLimitKilobytes);
    switch (c.ending) {
        case Ending::notSuitable:
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_EQ(run.error,
                      "WARNING!!\n\nThis configfile (" + configPath + ") is NOT suitable for this program.\n\n");
            break;
        case Ending::verdict: {
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_NE(run.error.find(c.message), std::string::npos) << run.error.substr(0, 2000);
            const std::string verdict = "Since there is something wrong, please correct your configfile (" + directory +
                                        "/sim.cfg) and restart the program.\n";
            EXPECT_TRUE(run.error.size() >= verdict.size() &&
                        run.error.compare(run.error.size() - verdict.size(), verdict.size(), verdict) == 0)
                << run.error.substr(0, 2000);
            break;
        }
        case Ending::memoryLimit:
            EXPECT_EQ(run.exitCode, 255);
            EXPECT_EQ(run.error.rfind(c.message, 0), 0u) << run.error;
            EXPECT_NE(run.error.find("bytes are allowed. Terminating.\n"), std::string::npos) << run.error;
            EXPECT_EQ(run.output.find("Memory requirements"), std::string::npos);
            break;
    }
    // Refused files end in the reader, before any output file exists; the memory
    // limit leaves only the empty stimulus record.
    std::vector<std::string> expected = {"sim.cfg"};
    if (c.ending == Ending::memoryLimit) expected.push_back("stimulus.out");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, expected);
    if (c.ending == Ending::memoryLimit) {
        EXPECT_EQ(std::filesystem::file_size(directory + "/stimulus.out"), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileConfiguration, ::testing::ValuesIn(hostileCases()),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

// A configuration written with CRLF line ends is accepted and gives the same run as
// with LF: the carriage return is white space that ends the last field of a line, and
// a line of only "\r" is blank.
TEST(CrlfConfiguration, IsAcceptedAndRunsAsWithNewlines) {
    ConfigText c;
    c.format = "# written on another system\n\n3";  // a comment and a blank line
    const std::string lf = c.text();
    std::string files[2][2];
    for (int variant = 0; variant < 2; ++variant) {
        const std::string directory = makeTemporaryDirectory("velmora-crlf");
        writeFile(directory + "/sim.cfg", variant == 0 ? lf : withLineEnds(lf, "\r\n"));
        const ChildRun run = runVelmoraChild({{directory}, 60.0});
        EXPECT_EQ(run.exitCode, 0) << run.error;
        EXPECT_EQ(run.error, "");
        files[variant][0] = readFile(directory + "/output.dat");
        files[variant][1] = readFile(directory + "/stimulus.out");
        std::filesystem::remove_all(directory);
    }
    EXPECT_FALSE(files[0][0].empty());
    EXPECT_EQ(files[1][0], files[0][0]);
    EXPECT_EQ(files[1][1], files[0][1]);
}

}  // namespace
}  // namespace velmora::testing
