/*
 * Prints the run summary from the global config and scene, plus the absorber figures passed in.
 * printRunSummary fetches the output stream once and hands it to one function per section, so the
 * order of its calls is the order of the text. It relies on the final time step, the step count,
 * the Courant limit and the material coefficients being derived already, and on the material grid
 * being filled. Nothing here changes the configuration, and a "NOT OK" remark does not stop the
 * run.
 */
#include "velmora/config/run_summary.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "velmora/config/configuration.h"
#include "velmora/config/engineering_format.h"
#include "velmora/config/layer_grading.h"
#include "velmora/config/single_precision.h"
#include "velmora/config/stimulus_extensions.h"
#include "velmora/driver/storage/console.h"
#include "velmora/driver/storage/process_group.h"

namespace velmora {

namespace {

constexpr const char* bannerRule = "\n******************************************************************\n";
constexpr const char* bannerCredit = " - 3D FDTD simulation with split-field GPML absorbing layers";

void printBanner(std::FILE* out, const std::string& configPath) {
    std::fputs(bannerRule, out);
    std::fprintf(out, "Velmora Version 6.0%s", bannerCredit);
    std::fputs(bannerRule, out);
    std::fprintf(out, "\nConfiguration file: %s\n\n", configPath.c_str());
}

void printGrid(std::FILE* out) {
    // Widened to double so that the products below are not rounded to single precision. With 1001
    // steps of 0.01 ns the line shows 10.01ns.
    const double dt = config.dt;
    std::fprintf(out, "Simulation steps: %d (%.4gns), dt = %.4gns, output every %d steps\n\n", config.stepCount,
                 config.stepCount * dt * 1e9, dt * 1e9, config.receiverDivider);
    // The cube sign is the Latin-1 byte 0xB3.
    std::fprintf(out, "Simulation space: %.4f x %.4f x %.4f m\xB3\n", config.nx * static_cast<double>(config.dx),
                 config.ny * static_cast<double>(config.dy), config.nz * static_cast<double>(config.dz));
    std::fprintf(out, "Number of cells:\t%d\t%d\t%d\n", config.nx, config.ny, config.nz);
    std::fprintf(out, "Cellsizes:\t\t%.4gm\t%.4gm\t%.4gm\n\n", static_cast<double>(config.dx),
                 static_cast<double>(config.dy), static_cast<double>(config.dz));
}

void printAbsorber(std::FILE* out, const AbsorberFigures& figures) {
    std::fprintf(out,
                 "Number of absorbing boundary layers: %d\nMaximum conductivity at edge: %.4g, maximum Stretching: "
                 "%.4g\n\n",
                 config.pmlLayers, static_cast<double>(config.maxConductivity),
                 static_cast<double>(config.maxStretching));
    // Printed only when the grading was given on the command line; a run on the default leaves the
    // line out.
    if (layerGrading.named) {
        std::fputs(layerGrading.grading == LayerGrading::staggered
                       ? "Layer grading: staggered (each field part graded at its own depth)\n\n"
                       : "Layer grading: cell (electric and magnetic parts of a cell at its layer distance)\n\n",
                   out);
    }
    std::fprintf(out,
                 "\nThe derived theoretical reflection  (after Fang and Wu) is: %e,\nand the minimum absorber "
                 "wavelength is",
                 static_cast<double>(figures.reflection));
    // formatEngineering ends with the prefix and no unit, so the text that follows must start with
    // the unit. A wavelength of 0.03 prints as 30.00 m, and the next string completes it to mm.
    formatEngineering(figures.minimumWavelength, out);
    std::fputs("m (freq: ", out);
    // Frequency belonging to that wavelength, c/lambda: 0.03 m gives about 9.99 GHz.
    formatEngineering(roundToSingle(speedOfLight / figures.minimumWavelength), out);
    std::fputs("Hz)\n\n", out);
}

void printMaterials(std::FILE* out) {
    // The 2 stands for free space and the perfect conductor, which the count in the file leaves
    // out: three defined materials print as 5, with indices 0 to 4. The sum is formed in long
    // long.
    std::fprintf(out, "Number of materials: %lld\n", static_cast<long long>(config.materialCount) + 2);
    for (std::size_t index = 0; index < scene.materialTable.size(); ++index) {
        const MaterialCoefficients& m = scene.materialTable[index];
        // The conductor's table entry holds zeros for epsilon and sigma as placeholders, so it is
        // named instead of printed with values.
        if (index == perfectConductorMaterial) std::fprintf(out, "%zu:\tperfect conductor\n", index);
        else
            std::fprintf(out, "%zu:\tEpsilon: %.6g\tSigma: %.6g\n", index, static_cast<double>(m.epsilon),
                         static_cast<double>(m.sigma));
    }
    // The counts are floating-point values; %.0f shows them as whole numbers.
    std::fprintf(out, "\nNumber of tranmsitters: %.0f\n", scene.transmitterCount);
    std::fprintf(out, "\nNumber of receivers: %.0f\n\n", scene.receiverCount);
}

// The smallest relative permittivity of a material that some cell of the material grid
// holds, or 1 when every cell holds free space, a perfect conductor or a denser material.
float smallestPermittivityInScene() {
    const std::size_t materials = scene.materialTable.size();
    // One flag per material, held as int, so that the processes can combine their findings
    // whatever planes each one stores.
    std::vector<int> used(materials, 0);
    // The planes this process stores; the processes of a run share what they found.
    const IndexGrid3& grid = scene.materialGrid;
    // The comparison with the table size keeps a cell value beyond the table from indexing past
    // the flags.
    for (std::size_t n = 0; n < grid.storedSize(); ++n)
        if (grid.values[n] < materials) used[grid.values[n]] = 1;
    // Has to come before the minimum is taken: a thin material may lie wholly in the planes of
    // another process, and this one would otherwise miss it.
    flagsOnAnyProcess(used);
    float smallest = 1.0f;
    // Starts at 2 because free space already is the starting value 1, and the perfect conductor's
    // stored epsilon of 0 would win the minimum and shrink the limit to zero.
    for (std::size_t index = 2; index < materials; ++index)
        if (used[index] && scene.materialTable[index].epsilon < smallest) smallest = scene.materialTable[index].epsilon;
    return smallest;
}

// The comparison is strict, so a time step equal to the limit is reported as not OK. The number
// printed is limit/dt, the factor that brings dt down to the limit: a limit of 1 ns with dt = 2 ns
// gives 0.5.
void printCourantVerdict(std::FILE* out, float limit) {
    if (config.dt < limit) std::fputs("OK.\n", out);
    else
        std::fprintf(out, "NOT OK! (dt / good) < %6.2g\n", static_cast<double>(limit) / static_cast<double>(config.dt));
}

void printRemarks(std::FILE* out, const AbsorberFigures& figures) {
    std::fputs("Remarks:\nCourant-criterion ", out);
    printCourantVerdict(out, config.courantLimit);
    // The limit above holds for free space. Waves travel faster by 1/sqrt(epsilon) in a
    // material of relative permittivity below 1, and the stable step shrinks with it.
    const float epsilon = smallestPermittivityInScene();
    // With epsilon 0.25 the limit halves. For a free-space limit of 1 ns and dt = 0.8 ns the first
    // verdict is OK, while this one compares against 0.5 ns and fails with a ratio of 0.625.
    if (epsilon < 1.0f) {
        const float limit =
            roundToSingle(static_cast<double>(config.courantLimit) * std::sqrt(static_cast<double>(epsilon)));
        std::fprintf(out, "Courant-criterion with epsilon %.6g: the limit shrinks by its square root to %.4gns, ",
                     static_cast<double>(epsilon), static_cast<double>(limit) * 1e9);
        printCourantVerdict(out, limit);
    }
    std::fputs("Cellsize: ", out);
    // Compares the largest cell edge with a tenth of the shortest wavelength in the densest
    // material; equality counts as not OK.
    if (figures.cellSizeLimit > figures.maxCellSize) {
        std::fputs("OK\n", out);
    } else {
        std::fputs("NOT OK! Recommended value is at least:", out);
        formatEngineering(figures.cellSizeLimit, out);
        std::fputs("m\n\n", out);
    }
}

// Remarks on a Gaussian pulse whose width looks like a frequency, or on a pulse that
// would not reach its peak within the run. They appear only for such inputs.
void printStimulusRemarks(std::FILE* out) {
    const bool gaussian = config.stimulusType == 2;
    // The modulated type counts only together with a component that uses the source extensions;
    // with other components no remark about its peak is made.
    const bool modulated =
        config.stimulusType == modulatedGaussianType && usesSourceExtensions(config.stimulusComponent);
    // For the Gaussian type the frequency field carries the pulse width in seconds, so an entry
    // such as 1e9, meant as hertz, is caught here.
    if (gaussian && config.stimulusFrequency > 1.0f)
        std::fprintf(out,
                     "Stimulus: the Gaussian width of %g s is longer than a second; the width is the standard "
                     "deviation in seconds, not a frequency.\n",
                     static_cast<double>(config.stimulusFrequency));
    // The start value is the time of the peak. A peak at 5 ns in a run of 3 ns triggers the
    // remark; one exactly at the end does not.
    if ((gaussian || modulated) && config.stimulusStart > config.simulationLength)
        std::fprintf(out, "Stimulus: the pulse peaks at %.4gns, after the end of the run at %.4gns.\n",
                     static_cast<double>(config.stimulusStart) * 1e9,
                     static_cast<double>(config.simulationLength) * 1e9);
}

}  // namespace

void printRunSummary(const std::string& configPath, const AbsorberFigures& figures) {
    std::FILE* out = outputStream();
    printBanner(out, configPath);
    printGrid(out);
    printAbsorber(out, figures);
    printMaterials(out);
    printRemarks(out, figures);
    printStimulusRemarks(out);
}

}  // namespace velmora
