// Kernel table of the double-double object with exact products from the
// fused multiply-add instruction. This unit is compiled for FMA; the object
// uses its table only where ddnum_hasfma says 1.
#include "lux/lux_kernels.h"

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

const luxops<ddnum> luxops_ddfma = luxk::make_luxops<luxk::luxddinline<fmaproduct>>();
