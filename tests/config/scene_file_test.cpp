/*
 * Feeds short TOML scenes to readSceneText and checks either the configuration that comes back or
 * the exact list of error messages. Nearly all the cases start from one sound scene, which a
 * helper edits by replacing a piece of text, or which gets further tables appended, so a case
 * shows only what differs. The expected error positions are therefore line numbers within that
 * edited text. A last test asks the material library directly for values at given frequencies, the
 * same values that the scene reader puts into its material rows.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "velmora/config/scene/material_library.h"
#include "velmora/config/scene/scene_file_reader.h"

namespace velmora {
namespace {

// A sound scene: 0.2 x 0.1 x 0.1 m of 1 cm cells, a wall of concrete, a source and a
// line of receivers. Error cases replace or append lines of it.
const std::string soundScene = R"([grid]
size = [0.2, 0.1, 0.1]
cell_size = 0.01

[run]
length = 2e-9

[source]
waveform = "modulated-gaussian"
frequency = 2.4e9
bandwidth = 1e9

[[boxes]]
material = "concrete"
from = [0.1, 0.0, 0.0]
to = [0.12, 0.1, 0.1]

[[transmitters]]
at = [0.05, 0.05, 0.05]

[[receivers]]
from = [0.13, 0.05, 0.05]
to = [0.19, 0.05, 0.05]
step = 0.02
)";

// Works on its own copy of the text, so soundScene stays as it is for the next case. Only the
// first match is replaced. A pattern that does not occur fails the test but returns the text
// unchanged, so a later edit of soundScene that breaks a case is reported with the pattern that
// was not found.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Holds the values derived from the scene together with those it leaves out, such as the time
// step, the layers, the receiver field and the snapshot table, so a changed default shows up here.
TEST(SceneFile, SoundSceneGivesTheValuesOfTheConfigurationRows) {
    const SceneReadResult result = readSceneText(soundScene, "scene.toml");
    // The streamed errors.front() is evaluated only when the assertion fails, which means the list
    // has an entry then.
    ASSERT_TRUE(result.errors.empty()) << result.errors.front();
    const SceneConfig& c = result.config;
    // Cell counts are extent over cell size: 0.2 / 0.01 = 20 along x and 0.1 / 0.01 = 10 along y
    // and z.
    EXPECT_EQ(std::vector<int>({c.nx, c.ny, c.nz}), std::vector<int>({20, 10, 10}));
    EXPECT_EQ(c.dx, 0.01f);
    // The scene gives neither time_step nor courant, so this negative value is what the reader
    // fills in by itself.
    EXPECT_EQ(c.dt, -0.99f);
    EXPECT_EQ(c.simulationLength, 2e-9f);
    EXPECT_EQ(c.pmlLayers, 8);
    EXPECT_EQ(c.layerGrading, "staggered");
    ASSERT_EQ(c.materials.size(), 1u);
    EXPECT_FLOAT_EQ(c.materials[0].epsilon, 5.24f);
    // The scene has no [materials] table, so the source frequency of 2.4 GHz sets the
    // conductivity: 0.0462 * 2.4^0.7822 is about 0.0916.
    EXPECT_FLOAT_EQ(c.materials[0].sigma, static_cast<float>(0.0462 * std::pow(2.4, 0.7822)));
    ASSERT_EQ(c.materialBoxes.size(), 1u);
    const CellBox wall = c.materialBoxes[0].cells;
    // 0.10 .. 0.12 m covers cells 10 and 11; the whole height and depth.
    EXPECT_EQ(std::vector<int>({wall.x1, wall.y1, wall.z1, wall.x2, wall.y2, wall.z2}),
              std::vector<int>({10, 0, 0, 11, 9, 9}));
    // Material indices 0 and 1 belong to entries that the material table always has, so the first
    // material of a scene, here concrete, gets index 2 although it is materials[0].
    EXPECT_EQ(c.materialBoxes[0].material, 2);
    ASSERT_EQ(c.transmitterBoxes.size(), 1u);
    EXPECT_EQ(c.transmitterBoxes[0].cells.x1, 5);
    ASSERT_EQ(c.receiverBoxes.size(), 1u);
    const SceneCellBox& line = c.receiverBoxes[0];
    // Positions 0.13 m and 0.19 m fall in cells 13 and 19, and the step of 0.02 m becomes 2 cells.
    // Mode 6 is E_z, taken because the receiver names no field.
    EXPECT_EQ(std::vector<int>({line.cells.x1, line.cells.x2, line.step, line.mode}), std::vector<int>({13, 19, 2, 6}));
    // Modulated Gaussian, soft on E_z: type 4, component 5, peak at 4 envelope widths.
    EXPECT_EQ(c.stimulusType, 4);
    EXPECT_EQ(c.stimulusComponent, 5);
    EXPECT_EQ(c.stimulusFrequency, 2.4e9f);
    EXPECT_EQ(c.stimulusShape, 1e9f);
    // The scene gives no peak, so it is derived from the bandwidth: 4 * 1.1774 / (pi * 1e9) is
    // about 1.5e-9 s.
    EXPECT_FLOAT_EQ(c.stimulusStart, static_cast<float>(4.0 * std::sqrt(2.0 * std::log(2.0)) / (M_PI * 1e9)));
    // Without a snapshot table only the snapshot of step 0 is written.
    EXPECT_EQ(c.snapshotDivider, 2147483647);
}

// The cell size comes from the wavelength at highest_frequency inside the material, not from the
// source's 2.4 GHz. For concrete that is 299792458 / (3e9 * 2.289 * 10), about 4.37 mm.
TEST(SceneFile, GridFromCellsPerWavelengthInTheDensestMaterial) {
    // In TOML a key belongs to the last header above it, so inserting highest_frequency just
    // before [run] still puts it into [grid].
    const std::string text = replaced(replaced(soundScene, "cell_size = 0.01", "cells_per_wavelength = 10"), "[run]",
                                      "highest_frequency = 3e9\n\n[run]");
    const SceneReadResult result = readSceneText(text, "scene.toml");
    ASSERT_TRUE(result.errors.empty()) << result.errors.front();
    const double expected = 299792458.0 / (3e9 * std::sqrt(5.24) * 10.0);
    EXPECT_FLOAT_EQ(result.config.dx, static_cast<float>(expected));
    // The count is rounded up so that the grid covers the whole requested size: 0.2 / 0.004366 is
    // about 45.8, which gives 46 cells.
    EXPECT_EQ(result.config.nx, static_cast<int>(std::ceil(0.2 / expected)));
}

// Twelve periods of 2.4 GHz last 12 / 2.4e9 = 5e-9 s.
TEST(SceneFile, RunLengthInPeriodsOfTheSourceFrequency) {
    const SceneReadResult result = readSceneText(replaced(soundScene, "length = 2e-9", "periods = 12"), "scene.toml");
    ASSERT_TRUE(result.errors.empty()) << result.errors.front();
    EXPECT_FLOAT_EQ(result.config.simulationLength, static_cast<float>(12.0 / 2.4e9));
}

// The configuration has the same three numbers for every waveform, and the waveform decides what
// goes into them. The frequency slot takes the width of a gaussian or the decay rate of a
// power-exponential, and the shape slot takes the bandwidth, the number of half periods or the
// exponent.
TEST(SceneFile, HardSourcesAndTheOtherWaveformsMapToTheirStimulusRows) {
    struct Case {
        const char* source;
        int type, component;
        float start, frequency, shape;
    };
    // Component codes join the axis and the kind of source: z is 5 when soft and 2 when hard, a
    // soft y is 4 and a hard x is 6. A case without component gets z, and one without soft is
    // soft. The gaussian gives no peak, so its start is 4 * 5e-11 = 2e-10, while the first case
    // shows that a given peak is used as it stands.
    const Case cases[] = {
        {"waveform = \"modulated-gaussian\"\nfrequency = 2e9\nbandwidth = 1e9\npeak = 1e-9\nsoft = false\ncomponent = "
         "\"x\"",
         4, 6, 1e-9f, 2e9f, 1e9f},
        {"waveform = \"gaussian\"\nwidth = 5e-11\ncomponent = \"y\"", 2, 4, 2e-10f, 5e-11f, 0.0f},
        {"waveform = \"sine-burst\"\nfrequency = 1e9\nhalf_periods = 4\nsoft = false", 0, 2, 0.0f, 1e9f, 4.0f},
        {"waveform = \"squared-sine-burst\"\nfrequency = 1e9\nhalf_periods = 2\nstart = 1e-10", 1, 5, 1e-10f, 1e9f,
         2.0f},
        {"waveform = \"power-exponential\"\ndecay_rate = 1e10\nexponent = 3\nsoft = false", 3, 2, 0.0f, 1e10f, 3.0f},
    };
    for (const Case& c : cases) {
        const std::string text =
            replaced(soundScene, "waveform = \"modulated-gaussian\"\nfrequency = 2.4e9\nbandwidth = 1e9", c.source);
        // The gaussian and the power-exponential have no frequency, yet concrete needs one for its
        // values. Without this table those two cases would stop with the error about
        // boxes[0].material.
        const std::string withFrequency = replaced(text, "[[boxes]]", "[materials]\nfrequency = 2.4e9\n\n[[boxes]]");
        const SceneReadResult result = readSceneText(withFrequency, "scene.toml");
        ASSERT_TRUE(result.errors.empty()) << c.source << "\n" << result.errors.front();
        EXPECT_EQ(result.config.stimulusType, c.type) << c.source;
        EXPECT_EQ(result.config.stimulusComponent, c.component) << c.source;
        EXPECT_FLOAT_EQ(result.config.stimulusStart, c.start) << c.source;
        EXPECT_EQ(result.config.stimulusFrequency, c.frequency) << c.source;
        EXPECT_EQ(result.config.stimulusShape, c.shape) << c.source;
    }
}

// Every error class, with the whole message: file, line, key, what was expected, and
// for coordinates where the value lies in the grid.
TEST(SceneFile, VolumeOutputTakesItsCadenceAndFieldsInTheirOrder) {
    const SceneReadResult plain = readSceneText(soundScene, "scene.toml");
    ASSERT_TRUE(plain.errors.empty()) << plain.errors.front();
    EXPECT_EQ(plain.config.volumeEvery, 0) << "none without [outputs.volume]";
    // The new table may follow the receivers because a header ends the table before it. The fields
    // are listed out of numeric order on purpose: the result {0, 6, 4} shows that the modes are
    // neither sorted nor grouped.
    const SceneReadResult volume = readSceneText(
        soundScene + "\n[outputs.volume]\nevery = 25\nfields = [\"H_total\", \"E_z\", \"E_x\"]\n", "scene.toml");
    ASSERT_TRUE(volume.errors.empty()) << volume.errors.front();
    EXPECT_EQ(volume.config.volumeEvery, 25);
    EXPECT_EQ(volume.config.volumeModes, (std::vector<int>{0, 6, 4}));
}

// Compares the complete list, so a case also fails when the reader reports an additional error,
// leaves one out or changes their order.
TEST(SceneFile, ErrorsNameFileLineKeyAndTheGrid) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        {"not TOML",
         "[grid\n",
         {"scene.toml:1: column 6: not TOML: Error while parsing table header: expected ']', saw '\\n'"}},
        {"unknown key",
         replaced(soundScene, "cell_size = 0.01", "cell_size = 0.01\ncolour = 3"),
         {"scene.toml:4: grid.colour: unknown key; expected one of cell_size, cells_per_wavelength, courant, "
          "highest_frequency, size, time_step"}},
        {"missing table",
         replaced(soundScene, "[run]\nlength = 2e-9\n", ""),
         {"scene.toml:1: run: missing; expected a [run] table with length (s) or periods"}},
        {"wrong type",
         replaced(soundScene, "length = 2e-9", "length = \"long\""),
         {"scene.toml:6: run.length: expected a finite number (s), found a string"}},
        {"beyond single precision",
         replaced(soundScene, "length = 2e-9", "length = 1e39"),
         {"scene.toml:6: run.length: expected a number within single precision (s), found 1e+39"}},
        {"two values of three",
         replaced(soundScene, "size = [0.2, 0.1, 0.1]", "size = [0.2, 0.1]"),
         {"scene.toml:2: grid.size: expected [x, y, z], three numbers above 0 (m), found 2 values"}},
        {"negative size",
         replaced(soundScene, "size = [0.2, 0.1, 0.1]", "size = [0.2, -0.1, 0.1]"),
         {"scene.toml:2: grid.size: expected [x, y, z], three numbers above 0 (m), found y = -0.1"}},
        {"both cell size and per wavelength",
         replaced(soundScene, "cell_size = 0.01", "cell_size = 0.01\ncells_per_wavelength = 10"),
         {"scene.toml:3: grid.cell_size: give cell_size or cells_per_wavelength, not both"}},
        {"unknown material",
         replaced(soundScene, "material = \"concrete\"", "material = \"cheese\""),
         {"scene.toml:14: boxes[0].material: no material \"cheese\" in [materials] or the library (concrete, brick, "
          "drywall, wood, glass, water, metal, air, vacuum)"}},
        {"box upside down",
         replaced(soundScene, "to = [0.12, 0.1, 0.1]", "to = [0.12, 0.1, -0.05]"),
         {"scene.toml:16: boxes[0]: to z = -0.05 m lies below from z = 0 m"}},
        {"box outside the grid",
         replaced(soundScene, "from = [0.1, 0.0, 0.0]\nto = [0.12, 0.1, 0.1]",
                  "from = [0.3, 0.0, 0.0]\nto = [0.4, 0.1, 0.1]"),
         {"scene.toml:16: boxes[0]: the box lies outside the grid along x (0.3 to 0.4 m): x runs from 0 to 0.2 m "
          "(cells 0 to 19 of 0.01 m)"}},
        {"point outside the grid",
         replaced(soundScene, "at = [0.05, 0.05, 0.05]", "at = [0.05, 0.1, 0.05]"),
         {"scene.toml:19: transmitters[0].at: y = 0.1 m lies outside the grid: y runs from 0 to 0.1 m (cells 0 to 9 of "
          "0.01 m)"}},
        {"step disagrees between axes",
         replaced(replaced(soundScene, "to = [0.19, 0.05, 0.05]", "to = [0.19, 0.09, 0.05]"), "cell_size = 0.01",
                  "cell_size = [0.01, 0.02, 0.01]"),
         {"scene.toml:24: receivers[0].step: step 0.02 m is 2 cells along one axis and 1 along y; one step serves all "
          "three axes"}},
        {"unknown field",
         replaced(soundScene, "step = 0.02", "step = 0.02\nfield = \"E_w\""),
         {"scene.toml:25: receivers[0].field: expected one of \"H_total\", \"H_x\", \"H_y\", \"H_z\", \"E_x\", "
          "\"E_y\", "
          "\"E_z\", \"E_total\", found \"E_w\""}},
        {"key of another waveform",
         replaced(soundScene, "bandwidth = 1e9", "bandwidth = 1e9\nwidth = 1e-10"),
         {"scene.toml:12: source.width: not used by the waveform \"modulated-gaussian\""}},
        {"missing waveform key",
         replaced(soundScene, "bandwidth = 1e9\n", ""),
         {"scene.toml:8: source.bandwidth: missing; the waveform \"modulated-gaussian\" needs it"}},
        {"library material without a frequency",
         replaced(soundScene, "waveform = \"modulated-gaussian\"\nfrequency = 2.4e9\nbandwidth = 1e9",
                  "waveform = \"gaussian\"\nwidth = 1e-10"),
         {"scene.toml:13: boxes[0].material: the values of \"concrete\" depend on the frequency: give "
          "materials.frequency (Hz) or a source with a frequency"}},
        {"snapshot divider below the receiver divider",
         soundScene + "\n[outputs]\nreceiver_every = 4\n[outputs.snapshot]\nevery = 2\n",
         {"scene.toml:29: outputs.snapshot.every: expected a whole number from 4 to 2147483647, found 2"}},
        {"volume without its cadence",
         soundScene + "\n[outputs.volume]\nfields = [\"E_z\"]\n",
         {"scene.toml:26: outputs.volume.every: missing; expected the steps between volume snapshots"}},
        {"volume without fields",
         soundScene + "\n[outputs.volume]\nevery = 5\n",
         {"scene.toml:26: outputs.volume.fields: missing; expected a list of field names such as [\"E_z\"]"}},
        {"volume fields not a list",
         soundScene + "\n[outputs.volume]\nevery = 5\nfields = \"E_z\"\n",
         {"scene.toml:28: outputs.volume.fields: expected a list of one or more of \"H_total\", \"H_x\", \"H_y\", "
          "\"H_z\", \"E_x\", \"E_y\", \"E_z\", \"E_total\", found a string"}},
        {"volume fields an empty list",
         soundScene + "\n[outputs.volume]\nevery = 5\nfields = []\n",
         {"scene.toml:28: outputs.volume.fields: expected a list of one or more of \"H_total\", \"H_x\", \"H_y\", "
          "\"H_z\", \"E_x\", \"E_y\", \"E_z\", \"E_total\", found an empty list"}},
        {"volume field unknown, repeated, not a name",
         soundScene + "\n[outputs.volume]\nevery = 0\nfields = [\"E_z\", \"E_q\",\n  \"E_z\", 3]\n",
         {"scene.toml:27: outputs.volume.every: expected a whole number from 1 to 2147483647, found 0",
          "scene.toml:28: outputs.volume.fields[1]: expected one of \"H_total\", \"H_x\", \"H_y\", \"H_z\", \"E_x\", "
          "\"E_y\", \"E_z\", \"E_total\", found \"E_q\"",
          "scene.toml:29: outputs.volume.fields[2]: \"E_z\" is named twice",
          "scene.toml:29: outputs.volume.fields[3]: expected one of \"H_total\", \"H_x\", \"H_y\", \"H_z\", \"E_x\", "
          "\"E_y\", \"E_z\", \"E_total\", found an integer"}},
        {"volume key unknown",
         soundScene + "\n[outputs.volume]\nevery = 5\nfields = [\"E_z\"]\nplane = \"z\"\n",
         {"scene.toml:29: outputs.volume.plane: unknown key; expected one of every, fields"}},
        {"every error before the refusal, in line order",
         replaced(replaced(soundScene, "length = 2e-9", "length = -1"), "at = [0.05, 0.05, 0.05]", "at = [0.05, 0.05]"),
         {"scene.toml:6: run.length: expected a number of at least 0 (s), found -1",
          "scene.toml:19: transmitters[0].at: expected [x, y, z], three numbers (m), found 2 values"}},
    };
    for (const Case& c : cases) {
        const SceneReadResult result = readSceneText(c.text, "scene.toml");
        EXPECT_EQ(result.errors, c.errors) << c.name;
    }
}

// The power laws take the frequency in GHz, so 2.4e9 Hz enters as 2.4 and 5e9 Hz as 5.0. For glass
// that gives 0.0036 * 5^1.3394, about 0.031 S/m.
TEST(MaterialLibrary, BuildingMaterialsFollowTheirPowerLawsAndWaterItsRelaxation) {
    const auto concrete = libraryMaterial("concrete", 2.4e9);
    // Needed before the dereferences below, since an unknown name gives an empty result, as the
    // last check shows for "cheese".
    ASSERT_TRUE(concrete);
    EXPECT_DOUBLE_EQ(concrete->epsilon, 5.24);
    EXPECT_DOUBLE_EQ(concrete->sigma, 0.0462 * std::pow(2.4, 0.7822));
    const auto glass = libraryMaterial("glass", 5e9);
    EXPECT_DOUBLE_EQ(glass->sigma, 0.0036 * std::pow(5.0, 1.3394));
    // Water near 2.4 GHz: eps' about 78.6, sigma about 1.4 S/m; static limit 80.1.
    const auto water = libraryMaterial("water", 2.4e9);
    EXPECT_NEAR(water->epsilon, 78.6, 0.1);
    EXPECT_NEAR(water->sigma, 1.40, 0.02);
    // At 1 MHz the relaxation hardly matters yet, so the permittivity must be within 0.01 of its
    // static limit.
    EXPECT_NEAR(libraryMaterial("water", 1e6)->epsilon, 80.1, 0.01);
    // Metal and air are told apart by flags, not by their numbers.
    EXPECT_TRUE(libraryMaterial("metal", 1e9)->perfectConductor);
    EXPECT_TRUE(libraryMaterial("air", 1e9)->freeSpace);
    EXPECT_FALSE(libraryMaterial("cheese", 1e9));
}

}  // namespace
}  // namespace velmora
