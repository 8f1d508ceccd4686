// Kernel table of the double-double object with exact products from the
// fused multiply-add instruction (the product of cpub/ddnum_steps.h). This
// unit is compiled for FMA; the object uses its table only where
// ddnum_hasfma says 1.
#include "lux/lux_kernels.h"

#ifndef __FMA__
#error "this file must be compiled with the FMA instruction set enabled"
#endif

const luxops<ddnum> luxops_ddfma = luxk::make_luxops<luxk::luxddinline<ddnum_steps::fmaproduct>>();
