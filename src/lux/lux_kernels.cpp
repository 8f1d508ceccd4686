// Kernel tables of the double object and of the double-double object on
// processors without the fused multiply-add instruction.
#include "lux/lux_kernels.h"

const luxops<double> luxops_double = luxk::make_luxops<luxk::luxdbl>();
const luxops<ddnum> luxops_ddcall = luxk::make_luxops<luxk::luxddcall>();
