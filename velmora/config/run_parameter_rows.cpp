/*
 * Reads the rows that hold single run parameters into the global config and checks their ranges.
 * Each reader hands readRow a lambda that scans the row's fields and a phrase naming the row, and
 * looks at the values only if the row came back as read. The readers return nothing, so a bad
 * value in one row does not keep the next from being read. Order matters twice: the calls follow
 * the rows of the file, and the snapshot checks compare against the cell counts and the receiver
 * divider stored by earlier rows.
 */
#include "velmora/config/run_parameter_rows.h"

#include "velmora/config/configuration.h"
#include "velmora/config/stimulus_extensions.h"

namespace velmora {

namespace {

// Guards the range checks: when a row was not read, its config fields need not hold values from
// the file, and a warning about them would mislead.
bool isRead(RowResult result) { return result == RowResult::read; }

void readMemoryLimit(ConfigReader& reader) {
    if (!isRead(readRow(
            reader, [](FieldScanner& s) { return s.integer(config.maxMemory); }, "the max. allowed memory")))
        return;
    // 0 passes this check; only negative limits are reported.
    if (config.maxMemory < 0) warn(reader, "WARNING: max. allowed memory is less than 0!\n");
}

// Three separate rows, each with its own readRow call, so a failure in the conductivity row still
// leaves the stretching and exponent rows to be consumed in their turn.
void readLayerGrading(ConfigReader& reader) {
    if (isRead(readRow(
            reader, [](FieldScanner& s) { return s.real(config.maxConductivity); }, "the max. conductivity")) &&
        config.maxConductivity < 0)
        warn(reader, "WARNING: max. conductivity is less than 0!\n");
    if (isRead(readRow(
            reader, [](FieldScanner& s) { return s.real(config.maxStretching); }, "the max. stretching")) &&
        config.maxStretching < 0)
        warn(reader, "WARNING: max. stretching is less than 0!\n");
    // The exponent is an integer field, so the comparison with 0 is exact.
    if (isRead(readRow(
            reader, [](FieldScanner& s) { return s.integer(config.stretchingExponent); }, "the stretching-exponent")) &&
        config.stretchingExponent == 0)
        warn(reader, "WARNING: stretching-exponent must not be 0!\n");
}

void readSimulationLength(ConfigReader& reader) {
    if (isRead(readRow(
            reader, [](FieldScanner& s) { return s.real(config.simulationLength); }, "the length of simulation")) &&
        config.simulationLength < 0)
        warn(reader, "WARNING: length of simulation is less than 0!\n");
}

void readGrid(ConfigReader& reader) {
    // The fields are joined by &&, so scanning runs left to right and stops at the first field
    // that fails; ny and nz are then not scanned.
    if (isRead(readRow(
            reader,
            [](FieldScanner& s) { return s.integer(config.nx) && s.integer(config.ny) && s.integer(config.nz); },
            "the number of cells nx ny nz"))) {
        // Independent checks rather than an else chain, so a row such as -1 50 -2 gives a warning
        // for x and another for z.
        if (config.nx < 0) warn(reader, "WARNING: number of cells in x-direction is less than 0!\n");
        if (config.ny < 0) warn(reader, "WARNING: number of cells in y-direction is less than 0!\n");
        if (config.nz < 0) warn(reader, "WARNING: number of cells in z-direction is less than 0!\n");
    }
    if (isRead(readRow(
            reader, [](FieldScanner& s) { return s.real(config.dx) && s.real(config.dy) && s.real(config.dz); },
            "the cellsizes dx dy dz"))) {
        if (config.dx < 0) warn(reader, "WARNING: cellsize in x-direction is less than 0!\n");
        if (config.dy < 0) warn(reader, "WARNING: cellsize in y-direction is less than 0!\n");
        if (config.dz < 0) warn(reader, "WARNING: cellsize in z-direction is less than 0!\n");
    }
}

// Leaves config.dt as read, sign included. The conversion of a negative value needs the Courant
// limit and so the cell sizes, and belongs to the derived values formed after the configuration is
// accepted.
void readTimeStep(ConfigReader& reader) {
    // A negative time step is a fraction of the Courant limit; only 0 is refused.
    if (isRead(readRow(
            reader, [](FieldScanner& s) { return s.real(config.dt); }, "the timestep")) &&
        config.dt == 0.0f)
        warn(reader, "WARNING: timestep is 0!\n");
}

// Must run before readSnapshot, whose divider check compares against the value stored here.
void readReceiverDivider(ConfigReader& reader) {
    if (!isRead(readRow(
            reader, [](FieldScanner& s) { return s.integer(config.receiverDivider); }, "the receiver plot divider")))
        return;
    if (config.receiverDivider < 0) warn(reader, "WARNING: receiver plot divider is less than 0!\n");
    // A divider of 0 cannot serve as a cadence.
    if (config.receiverDivider == 0) warn(reader, "WARNING: receiver plot divider is 0!\n");
}

// Position within the extent of the axis held constant.
bool snapshotPositionInRange() {
    // Any plane other than 1 or 2 falls through to nz, so the caller has to establish that the
    // plane is 1 to 3 first. Plane 1 with nx = 100 accepts positions 0 to 99.
    const int extent = config.snapshotPlane == 1 ? config.nx : config.snapshotPlane == 2 ? config.ny : config.nz;
    return config.snapshotPosition >= 0 && config.snapshotPosition < extent;
}

// The two dividers are compared only when both are positive, so a zero or negative one gets its
// own warning and no second one about the ratio. With a receiver divider of 10 and a snapshot
// divider of 5, steps 10 and 15 both give file number 1, which is why the shorter cadence is
// refused.
void checkSnapshotDivider(ConfigReader& reader) {
    if (config.snapshotDivider < 0) warn(reader, "WARNING: snapshot plot divider is less than 0!\n");
    if (config.snapshotDivider == 0) warn(reader, "WARNING: snapshot plot divider is 0!\n");
    // Snapshot files are numbered by step / receiverDivider: a shorter snapshot cadence
    // would give two snapshots the same file name.
    if (config.snapshotDivider > 0 && config.receiverDivider > 0 && config.snapshotDivider < config.receiverDivider)
        warn(reader, "WARNING: snapshot plot divider is smaller than the receiver plot divider!\n");
}

// One row carries all four values; if any of them cannot be scanned, none of the checks below
// runs.
void readSnapshot(ConfigReader& reader) {
    if (!isRead(readRow(
            reader,
            [](FieldScanner& s) {
                return s.integer(config.snapshotDivider) && s.integer(config.snapshotPlane) &&
                       s.integer(config.snapshotPosition) && s.integer(config.snapshotMode);
            },
            "the snapshot divider, plane, position and mode")))
        return;
    checkSnapshotDivider(reader);
    // The position is tested only for a valid plane, because the plane selects the extent it is
    // measured against.
    if (config.snapshotPlane < 1 || config.snapshotPlane > 3)
        warn(reader, "WARNING: snapshot plane number is not valid!\n");
    else if (!snapshotPositionInRange()) warn(reader, "WARNING: snapshot plane position is out of range!\n");
    if (config.snapshotMode < 0 || config.snapshotMode > 7) warn(reader, "WARNING: snapshot mode is not valid!\n");
}

// 0 is accepted and means a run without absorbing layers.
void readLayerCount(ConfigReader& reader) {
    if (isRead(readRow(
            reader, [](FieldScanner& s) { return s.integer(config.pmlLayers); }, "the number of PM-Layers")) &&
        config.pmlLayers < 0)
        warn(reader, "WARNING: number of PM-Layers is less than 0!\n");
}

// Counts only the materials the file defines itself. Free space and the perfect conductor hold
// indices 0 and 1 without being listed, so 0 is a valid count here.
void readMaterialCount(ConfigReader& reader) {
    if (isRead(readRow(
            reader, [](FieldScanner& s) { return s.integer(config.materialCount); },
            "the number of different materials")) &&
        config.materialCount < 0)
        warn(reader, "WARNING: number different materials is less than 0!\n");
}

}  // namespace

// The sequence of calls is the row order of the file; moving one would read a row into the wrong
// fields.
void readRunParameters(ConfigReader& reader) {
    readMemoryLimit(reader);
    readLayerGrading(reader);
    readSimulationLength(reader);
    readGrid(reader);
    readTimeStep(reader);
    readReceiverDivider(reader);
    readSnapshot(reader);
    readLayerCount(reader);
    readMaterialCount(reader);
}

// Separate from readRunParameters because the material rows, material boxes and transmitter boxes
// stand between the material count and this line. The component's upper bound comes from
// highestStimulusComponent, so a new component has to raise that constant to be accepted.
void readStimulus(ConfigReader& reader) {
    if (isRead(readRow(
            reader,
            [](FieldScanner& s) {
                return s.integer(config.stimulusType) && s.real(config.stimulusAmplitude) &&
                       s.real(config.stimulusStart) && s.real(config.stimulusFrequency) &&
                       s.real(config.stimulusShape) && s.integer(config.stimulusComponent);
            },
            "the stimulus type, amplitude, start, frequency, shape and component")) &&
        (config.stimulusComponent < 0 || config.stimulusComponent > highestStimulusComponent))
        warn(reader, "WARNING: stimulus component of the transmitter is out of range\n");
}

}  // namespace velmora
