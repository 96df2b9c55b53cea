#pragma once
// Where the graded coefficients of the absorbing layers are taken.
//
//   cell       every coefficient of a slab cell along a direction at the cell's layer
//              distance n (1 next to SimSpace, L at the wall): the electric and the
//              magnetic parts of a cell share one depth.
//   staggered  every coefficient at the depth of the split part it acts on. On the Yee
//              grid the electric parts split along u sit on whole-cell planes of u and
//              the magnetic parts half a cell further out; measured from the layer's
//              inner face (the plane u = 0 below SimSpace, u = N beyond it) and in
//              cells, the electric parts lie at depths 0, 1, ..., L-1 and the magnetic
//              parts at 1/2, 3/2, ..., L-1/2, the wall at L, the same on both sides.
//
// The one record is `layerGrading`, set by the driver from the command line before the
// configuration is read; the storage and the layer set-up read it, the kernels never do.
namespace velmora {

enum class LayerGrading { cell, staggered };

struct LayerGradingChoice {
    LayerGrading grading = LayerGrading::cell;
    bool named = false;  // given on the command line: the run summary names it
};

inline LayerGradingChoice layerGrading;

}  // namespace velmora
