// Whole runs of the built velmora on scene files: the run files of a scene and of its
// written configuration, the spectrum of the modulated Gaussian, the stimulus remarks,
// and the geometry check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>

#include "tests/run/run_directory.h"
#include "tests/run/vtk_appended_data.h"

namespace velmora::testing {
namespace {

const char* const radioScene = R"([grid]
size = [0.4, 0.3, 0.3]
cell_size = 0.01

[run]
length = 8e-9

[source]
waveform = "modulated-gaussian"
frequency = 2.4e9
bandwidth = 1e9

[[boxes]]
material = "brick"
from = [0.3, 0.0, 0.0]
to = [0.32, 0.3, 0.3]

[[transmitters]]
at = [0.1, 0.15, 0.15]

[[receivers]]
from = [0.25, 0.15, 0.15]
to = [0.29, 0.15, 0.15]
step = 0.02

[outputs.snapshot]
every = 50
plane = "z"
at = 0.15
)";

// The new directory holds only scene.toml, so a run on it has no sim.cfg to read until a test
// writes one.
std::string sceneDirectory(const std::string& scene) {
    const std::string directory = makeTemporaryDirectory("velmora-scene");
    writeFile(directory + "/scene.toml", scene);
    return directory;
}

// The arguments go into the command line as they are, so callers put single quotes around
// directory names themselves.
ProgramRun runWith(const std::string& arguments) { return runProgram("'" VELMORA_EXECUTABLE "' " + arguments); }

// The files a run leaves, by name, with their bytes.
std::vector<std::pair<std::string, std::string>> runFiles(const std::string& directory) {
    std::vector<std::pair<std::string, std::string>> files;
    // fileNames sorts, so two results can be compared position by position. The inputs scene.toml
    // and sim.cfg match none of the patterns and stay out; rfind with position 0 is a prefix test.
    for (const std::string& name : fileNames(directory))
        if (name == "output.dat" || name == "stimulus.out" || name.rfind("pic_", 0) == 0 ||
            name.rfind("volume", 0) == 0)
            files.emplace_back(name, readFile(directory + "/" + name));
    return files;
}

// Runs the scene, converts it with --write-cfg, then runs the resulting sim.cfg in the same
// directory and compares both sets of files byte for byte.
TEST(SceneRun, SceneAndItsWrittenConfigurationGiveByteIdenticalRunFiles) {
    const std::string directory = sceneDirectory(radioScene);
    const ProgramRun sceneRun = runWith("'" + directory + "'");
    ASSERT_EQ(sceneRun.exitStatus, 0) << sceneRun.error;
    EXPECT_NE(sceneRun.output.find("Reading the scene " + directory + "/scene.toml.\n"), std::string::npos);
    const auto fromScene = runFiles(directory);
    ASSERT_GE(fromScene.size(), 4u);  // output.dat, stimulus.out and snapshots

    const ProgramRun written = runWith("--write-cfg '" + directory + "'");
    ASSERT_EQ(written.exitStatus, 0) << written.error;
    EXPECT_EQ(written.output, "Wrote " + directory + "/sim.cfg from " + directory +
                                  "/scene.toml. This runs it the same way:\n  velmora --layer-grading=staggered " +
                                  directory + "\n");
    // Without this removal, files left by the first run could make the comparison pass even if the
    // second run wrote nothing.
    for (const auto& [name, bytes] : fromScene) std::filesystem::remove(directory + "/" + name);
    // scene.toml still lies next to sim.cfg here; the "using default" text checked below tells
    // which of the two was read.
    const ProgramRun configRun = runWith("--layer-grading=staggered '" + directory + "'");
    ASSERT_EQ(configRun.exitStatus, 0) << configRun.error;
    EXPECT_NE(configRun.output.find("using default"), std::string::npos) << "the written sim.cfg is read";
    for (const ProgramRun* run : {&sceneRun, &configRun})
        EXPECT_NE(run->output.find("Layer grading: staggered"), std::string::npos) << "the scene's default grading";
    expectSameRunFiles(fromScene, runFiles(directory));
}

// Volume snapshots from [outputs.volume]: the scene run writes them, --write-cfg names
// the --volume option that writes the same from the configuration file, and the
// command line's --volume takes the place of the scene's.
TEST(SceneRun, VolumeSnapshotsOfTheSceneAndOfItsWrittenConfigurationAreTheSame) {
    std::string scene = std::string(radioScene) + "\n[outputs.volume]\nevery = 40\nfields = [\"E_z\", \"H_total\"]\n";
    // The 13 is the length of "length = 8e-9". The shorter run still reaches steps 0, 40 and 80
    // for the volumes.
    scene.replace(scene.find("length = 8e-9"), 13, "length = 2e-9");  // 105 steps
    const std::string directory = sceneDirectory(scene);
    const ProgramRun sceneRun = runWith("--progress=1000 '" + directory + "'");
    ASSERT_EQ(sceneRun.exitStatus, 0) << sceneRun.error;
    const auto fromScene = runFiles(directory);
    const std::vector<std::string> names = fileNames(directory);
    EXPECT_NE(std::find(names.begin(), names.end(), "volume_000080.vti"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "volume.pvd"), names.end());
    // Step 50 is a step of the plane snapshots, so a volume file there would mean that the two
    // outputs share one interval.
    EXPECT_EQ(std::find(names.begin(), names.end(), "volume_000050.vti"), names.end());
    EXPECT_NE(readFile(directory + "/volume_000000.vti").find("Name=\"H_total\""), std::string::npos);

    const ProgramRun written = runWith("--write-cfg '" + directory + "'");
    ASSERT_EQ(written.exitStatus, 0) << written.error;
    // The printed option is built from the scene: the interval, a colon, then the field names
    // joined by commas in the scene's order. The run below uses the same option.
    EXPECT_NE(written.output.find("\n  velmora --layer-grading=staggered --volume=40:E_z,H_total " + directory + "\n"),
              std::string::npos)
        << written.output;
    for (const auto& [name, bytes] : fromScene) std::filesystem::remove(directory + "/" + name);
    const ProgramRun configRun =
        runWith("--progress=1000 --layer-grading=staggered --volume=40:E_z,H_total '" + directory + "'");
    ASSERT_EQ(configRun.exitStatus, 0) << configRun.error;
    expectSameRunFiles(fromScene, runFiles(directory));

    // Removing sim.cfg makes the scene the input again, along with its own volume table. The old
    // run files go too, otherwise a leftover volume_000040.vti would fail the check for its
    // absence.
    std::filesystem::remove(directory + "/sim.cfg");
    for (const auto& [name, bytes] : fromScene) std::filesystem::remove(directory + "/" + name);
    const ProgramRun chosen = runWith("--progress=1000 --volume=50:E_x '" + directory + "'");
    ASSERT_EQ(chosen.exitStatus, 0) << chosen.error;
    // The option's interval of 50 replaces the scene's 40 instead of being added to it, so step 50
    // has a file and step 40 has none.
    EXPECT_TRUE(std::filesystem::exists(directory + "/volume_000050.vti"));
    EXPECT_FALSE(std::filesystem::exists(directory + "/volume_000040.vti"));
    EXPECT_NE(readFile(directory + "/volume_000000.vti").find("Name=\"E_x\""), std::string::npos);
}

// The shipped twin of examples/point-source: its scene.toml runs as its sim.cfg does.
TEST(SceneRun, ShippedSceneTwinWritesTheFilesOfItsConfiguration) {
    const std::string example = PROJECT_SOURCE_DIR "/examples/point-source";
    const std::string fromConfig = makeTemporaryDirectory("velmora-twin"),
                      fromScene = makeTemporaryDirectory("velmora-twin");
    // The inputs are copied into temporary directories because a run writes its output next to its
    // input, which would otherwise land in the source tree.
    writeFile(fromConfig + "/sim.cfg", readFile(example + "/sim.cfg"));
    writeFile(fromScene + "/scene.toml", readFile(example + "/scene.toml"));
    ASSERT_EQ(runWith("'" + fromConfig + "'").exitStatus, 0);
    const ProgramRun scene = runWith("'" + fromScene + "' scene.toml");
    ASSERT_EQ(scene.exitStatus, 0) << scene.error;
    const auto expected = runFiles(fromConfig);
    // Guards against two nearly empty sets comparing as equal: more than the trace, the stimulus
    // record and one snapshot must be there.
    ASSERT_GT(expected.size(), 3u);
    expectSameRunFiles(expected, runFiles(fromScene));
}

TEST(SceneRun, WriteCfgLeavesAHandWrittenConfigurationAloneAndSceneErrorsRefuseTheRun) {
    const std::string directory = sceneDirectory(radioScene);
    writeFile(directory + "/sim.cfg", "3\n# written by hand\n");
    const ProgramRun refused = runWith("--write-cfg '" + directory + "'");
    // An exit value of -1 reads as 255 because only its low eight bits reach the parent process.
    // Errors in a scene end with 1 instead, as checked further down.
    EXPECT_EQ(refused.exitStatus, 255);
    EXPECT_EQ(refused.error,
              "velmora: " + directory +
                  "/sim.cfg exists and was not written from a scene; it is left alone (move it away first)\n");
    // The refusal must leave the file as it was, so its bytes are compared and not just its
    // presence.
    EXPECT_EQ(readFile(directory + "/sim.cfg"), "3\n# written by hand\n");

    std::string faulty = radioScene;
    faulty.replace(faulty.find("length = 8e-9"), 13, "length = -8e-9");
    writeFile(directory + "/faulty.toml", faulty);
    // The second argument picks the scene file by name, although the directory also holds sim.cfg
    // and scene.toml.
    const ProgramRun run = runWith("'" + directory + "' faulty.toml");
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.error, directory +
                             "/faulty.toml:6: run.length: expected a number of at least 0 (s), found -8e-09\n"
                             "The scene " +
                             directory + "/faulty.toml holds 1 error; please correct it and restart the program.\n");
    // No stimulus record means that the run was refused before its output files were opened.
    EXPECT_FALSE(std::filesystem::exists(directory + "/stimulus.out"));
}

// The receiver traces of a modulated Gaussian of 2.4 GHz: the amplitude spectrum of the
// field peaks at the centre frequency, within one frequency bin of the trace.
TEST(SceneRun, SpectrumOfTheModulatedGaussianPeaksAtTheCentreFrequency) {
    const std::string directory = sceneDirectory(radioScene);
    const ProgramRun run = runWith("'" + directory + "'");
    ASSERT_EQ(run.exitStatus, 0) << run.error;
    std::vector<double> times, values;
    for (const std::string& line : splitLines(readFile(directory + "/output.dat"))) {
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> fields = splitFields(line);
        // The first column is in nanoseconds; the transform below needs seconds to match
        // frequencies in hertz.
        times.push_back(std::stod(fields[0]) * 1e-9);
        values.push_back(std::stod(fields[1]));  // receiver 0, 15 cm from the source
    }
    // Stops the test before times[1] is read from a trace that is too short.
    ASSERT_GT(times.size(), 100u);
    const double step = times[1] - times[0];
    const double duration = step * static_cast<double>(times.size());
    // N samples spaced by `step` resolve frequencies 1 / (N * step) apart. The 8 ns run gives bins
    // of about 125 MHz.
    const double bin = 1.0 / duration;
    double peakFrequency = 0.0, peak = 0.0;
    // Starts at 1 to leave out the constant part of the trace, and stops below 6 GHz, well above
    // the 2.4 GHz centre.
    for (int k = 1; k * bin < 6e9; ++k) {
        std::complex<double> sum = 0.0;
        // A direct Fourier sum at the recorded times. Its scale does not matter, since only the
        // position of the largest magnitude is used.
        for (std::size_t n = 0; n < values.size(); ++n)
            sum += values[n] * std::polar(1.0, -2.0 * M_PI * k * bin * times[n]);
        if (std::abs(sum) > peak) {
            peak = std::abs(sum);
            peakFrequency = k * bin;
        }
    }
    // The peak can only fall on a multiple of `bin`, so a tolerance finer than one bin would ask
    // for more than the trace can resolve.
    EXPECT_LE(std::fabs(peakFrequency - 2.4e9), bin) << "peak at " << peakFrequency << " Hz, bin " << bin << " Hz";
}

TEST(SceneRun, GaussianWidthThatLooksLikeAFrequencyGetsARemarkAndOtherRunsNone) {
    ConfigurationText plain;
    const ProgramRun usual = runVelmora(makeRunDirectory(plain));
    ASSERT_EQ(usual.exitStatus, 0) << usual.error;
    // The default pulse has a width of 3e-11 s and peaks at 1.5e-10 s, inside the 4e-10 s run, so
    // neither remark applies.
    EXPECT_EQ(usual.output.find("Stimulus:"), std::string::npos);

    ConfigurationText typed = plain;
    // Ends the run at 0.02 ns, before the pulse centre at 0.15 ns, which brings out the second
    // remark as well.
    typed.simulationLength = "2e-11";
    typed.stimulus = "2 1 1.5e-10 2.4e9 0 2";  // a frequency where the width belongs
    const ProgramRun remarked = runVelmora(makeRunDirectory(typed));
    ASSERT_EQ(remarked.exitStatus, 0) << remarked.error;
    EXPECT_NE(
        remarked.output.find("Cellsize: OK\n"
                             "Stimulus: the Gaussian width of 2.4e+09 s is longer than a second; the width is the "
                             "standard deviation in seconds, not a frequency.\n"
                             "Stimulus: the pulse peaks at 0.15ns, after the end of the run at 0.02ns.\n"),
        std::string::npos)
        << remarked.output;
}

TEST(SceneRun, CheckWarnsAboutEachGeometryFaultAndWritesTheVtkFilesWithoutStepping) {
    // The added metal box covers cells 5 to 12 in x and so encloses the transmitter and both new
    // receivers. The scene already has receivers 0 to 2, so the new ones are numbered 3 and 4.
    std::string faulty = radioScene;
    faulty += R"(
[[boxes]]
material = "metal"
from = [0.05, 0.05, 0.05]
to = [0.12, 0.2, 0.2]

[[receivers]]
at = [0.1, 0.15, 0.15]

[[receivers]]
at = [0.06, 0.1, 0.1]
field = "E_x"
)";
    const std::string directory = sceneDirectory(faulty);
    const ProgramRun run = runWith("--check '" + directory + "'");
    ASSERT_EQ(run.exitStatus, 0) << run.error;
    std::string faces;
    // The wall is 2 cells thick and 30 long on each of these faces, hence 60 cells. It touches
    // neither x face, and the metal box touches no face at all.
    for (const char* face : {"y-low", "y-high", "z-low", "z-high"})  // the brick wall spans y and z
        faces += std::string("WARNING: material 2 fills 60 cells of the ") + face +
                 " face of the simulation space: the absorbing layers continue it outward\n";
    // The whole error text is compared, which also fixes the order: receivers, then transmitters,
    // then faces. Receiver 3 gets two warnings because it sits in the metal and on the transmitter
    // cell.
    EXPECT_EQ(run.error,
              "WARNING: receiver 3 at cell (10, 15, 15) lies inside a perfect conductor: its E_z records zeros\n"
              "WARNING: receiver 3 at cell (10, 15, 15) lies on a transmitter cell: it records the stimulus itself\n"
              "WARNING: receiver 4 at cell (6, 10, 10) lies inside a perfect conductor: its E_x records zeros\n"
              "WARNING: transmitter cell 0 at (10, 15, 15) lies inside a perfect conductor: its stimulus is lost\n" +
                  faces);
    EXPECT_NE(run.output.find("Number of receivers: 5\n"), std::string::npos) << "the summary is printed";
    // Four warnings about receivers and the transmitter plus four about faces make 8.
    EXPECT_NE(run.output.find("Geometry check: 8 warnings; wrote " + directory + "/geometry-materials.vti and " +
                              directory + "/geometry-cells.vti. No time steps were run.\n"),
              std::string::npos);
    // The exact list shows that no trace, stimulus record or snapshot was written.
    EXPECT_EQ(fileNames(directory),
              std::vector<std::string>({"geometry-cells.vti", "geometry-materials.vti", "scene.toml"}));
    // 40 x 30 x 30 cells: 2 bytes of material each after the 8-byte size.
    const std::string materials = readFile(directory + "/geometry-materials.vti");
    EXPECT_NE(materials.find("WholeExtent=\"0 40 0 30 0 30\""), std::string::npos);
    EXPECT_EQ(appendedArrayBytes(materials, 0), 40u * 30u * 30u * 2u);
}

}  // namespace
}  // namespace velmora::testing
