// The row kernels of the fast time step for the instruction set of the build.
#define VELMORA_KERNEL_SET baseline
#include "velmora/solver/fast/fused_step_kernels.h"
