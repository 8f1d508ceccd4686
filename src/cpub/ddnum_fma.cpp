// Double-double arithmetic with exact products from the fused multiply-add
// instruction. This file is compiled for processors with FMA; its operations
// run only where ddnum_hasfma says 1.
#include "cpub/ddnum_steps.h"

#ifndef __FMA__
#error "this file must be compiled with the FMA instruction set enabled"
#endif

using ddnum_steps::fmaproduct;

const ddnumops ddnum_fmaops = {
    ddnum_steps::add<fmaproduct>, ddnum_steps::sub<fmaproduct>, ddnum_steps::mul<fmaproduct>,
    ddnum_steps::div<fmaproduct>, ddnum_steps::fma<fmaproduct>,
};
