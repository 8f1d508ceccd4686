// Scaling of the classic simplex problem: row factors r, column factors s
// and an objective factor sigma. The scaled problem has entries r_i a_ij s_j,
// column costs sigma s_j c_j, row costs sigma cc_i / r_i, column bounds
// divided by s_j, row bounds times r_i and the objective constant times
// sigma; values, activities and duals follow. The factors are powers of two
// unless scaling_noround is set.
#ifndef ZOLMA_SIMPLEX_SIMPLEXSCALE_H
#define ZOLMA_SIMPLEX_SIMPLEXSCALE_H

#include <cstdint>

struct sysenvt;
struct spmatt;
struct simplexparamt;
struct simplexstatt;

// The problem data the scaling reads and rewrites. at (A by rows) is
// required by simplex_computescaling and may be none otherwise.
struct simplexscaleprobt {
  int32_t m, n;
  double *objconst;
  double *cc;  // row costs
  double *c;   // column costs
  spmatt *a;
  spmatt *at;
  const int32_t *bkc;
  double *blc, *buc;
  const int32_t *bkx;
  double *blx, *bux;
};

// The solution arrays mapped together with the problem.
struct simplexscalesolt {
  double *xc, *xx;
  double *y, *slc, *suc;
  double *slx, *sux;
};

// Chooses r, s and sigma and sets scaled (0: leave the problem unscaled).
// The problem is not changed; work holds at least 3m + 2n doubles.
void simplex_computescaling(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                            const simplexscaleprobt *prob, int32_t *scaled, double *sigma,
                            double *r, double *s, int64_t worklen, double *work);
// Applies the factors to the problem (and, with hotstart, to the solution).
void simplex_scale(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                   const simplexscaleprobt *prob, const simplexscalesolt *sol, int32_t scaled,
                   int32_t hotstart, double sigma, const double *r, const double *s);
// Scales a starting solution (m rows, n columns) with the factors, as
// simplex_scale does on a hot start.
void simplex_scalesolution(int32_t m, int32_t n, const simplexscalesolt *sol, double sigma,
                           const double *r, const double *s);
// Maps the solution back to the unscaled problem and restores the problem.
void simplex_unscale(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                     const simplexscaleprobt *prob, const simplexscalesolt *sol, int32_t scaled,
                     double sigma, const double *r, const double *s);

#endif
