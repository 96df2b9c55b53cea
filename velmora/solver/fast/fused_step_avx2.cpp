// The row kernels of the fast time step for processors with AVX2 (compiled with -mavx2, chosen at run time).
#define VELMORA_KERNEL_SET avx2
#include "velmora/solver/fast/fused_step_kernels.h"
