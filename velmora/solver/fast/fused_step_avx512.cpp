// The row kernels of the fast time step for processors with AVX-512 (F, VL, DQ, BW; compiled
// with 512-bit vectors, chosen at run time).
#define VELMORA_KERNEL_SET avx512
#include "velmora/solver/fast/fused_step_kernels.h"
