// Double-double arithmetic with exact products from the fused multiply-add
// instruction. This file is compiled for processors with FMA; its operations
// run only where ddnum_hasfma says 1.
#include "cpub/ddnum_steps.h"

#ifndef __FMA__
#error "this file must be compiled with the FMA instruction set enabled"
#endif

namespace {

struct fmaproduct {
  static void twoproduct(double p, double q, double &h, double &e)
  {
    h = p * q;
    e = __builtin_fma(p, q, -h);
  }
};

}  // namespace

const ddnumops ddnum_fmaops = {
    ddnum_steps::add<fmaproduct>, ddnum_steps::sub<fmaproduct>, ddnum_steps::mul<fmaproduct>,
    ddnum_steps::div<fmaproduct>, ddnum_steps::fma<fmaproduct>,
};
