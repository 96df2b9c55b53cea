#pragma once
// The stop of a run whose numbers are no longer finite. At every receiver record, and
// once after the last step, the run checks the electric field of SimSpace and the value
// of every receiver cell, and every step the stimulus value as soon as it is formed. A
// NaN or an infinity in any of them ends the run before that record or stimulus line
// is written, so the trace and the stimulus record keep the whole lines of the finite
// steps before it:
//   "WARNING!!\n\nThe <what> is not finite (NaN or infinite) at step <n>: the run is
//    unstable and stops here.\n\n"  on the error stream, exit code -1.
// <what> is "stimulus value", "electric field" or "field at receiver <r>".

namespace velmora {

// `step`: the step whose record is due (stepCount after the last step). rightAfterStep:
// nothing has written the field since the last advanceFieldsOneStep, so that the step's
// own verdict on the values it stored may stand for a scan of the field.
void stopIfNotFinite(int step, bool rightAfterStep);

// The same check on what the time loop kept of a step it advanced together with others
// (a process that runs alone): the verdict on the electric field as that step left it,
// and the receivers' values probed then, in configuration order.
void stopIfNotFinite(int step, bool fieldFinite, const double* receiverValues);

// `step`: the step whose stimulus value was just formed.
void stopIfStimulusNotFinite(int step);

}  // namespace velmora
