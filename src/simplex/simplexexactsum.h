// A sum carried in twice the working precision: its products and additions
// keep their rounding errors (the two-sum step of the double-double
// arithmetic and the fused multiply-add). Certificates are judged with it,
// their residuals and values being differences of terms far larger than
// they are.
#ifndef ZOLMA_SIMPLEX_SIMPLEXEXACTSUM_H
#define ZOLMA_SIMPLEX_SIMPLEXEXACTSUM_H

#include <cmath>

#include "cpub/ddnum_steps.h"

struct exactsum {
  double hi = 0.0, lo = 0.0;

  void add(double v)
  {
    double e = 0.0;
    ddnum_steps::twosum(hi, v, hi, e);
    lo += e;
  }
  void addproduct(double a, double b)
  {
    const double p = a * b;
    add(p);
    lo += std::fma(a, b, -p);
  }
  double value() const { return hi + lo; }
};

#endif
