// Special functions and Euclidean cone projections shared by the optimizers:
// guarded integer logarithms, tests for non-numbers, a plane rotation, the
// two real branches of the Lambert W function, a safeguarded Newton root
// finder, and the projections onto the quadratic, rotated quadratic,
// infinity-norm, one-norm, exponential, power and geometric-mean cones and
// their duals.
//
// A projection of x onto a closed convex cone K returns, as far as the caller
// asks, P(x), the residual x - P(x) (the projection onto the polar cone) and
// the distance ||x - P(x)||_2. Results are the MATHEXT_* codes below; on a
// non-zero code the outputs are undefined. Nothing keeps state between calls.
#ifndef ZOLMA_MATH_MATHEXT_H
#define ZOLMA_MATH_MATHEXT_H

#include <cstdint>

struct sysenvt;
struct bufenv;
struct mathenvt;

enum : int32_t {
  MATHEXT_OK = 0,
  MATHEXT_ERR_SCRATCH = 1,   // scratch memory was not available
  MATHEXT_ERR_ARGUMENT = 2,  // a required argument is missing or out of the domain
  MATHEXT_ERR_BRACKET = 3,   // exponential cone: no valid root bracket; heuristic result
  MATHEXT_ERR_NOCONV = 4,    // Lambert W: the iteration did not converge
};

// Integer logarithms of a finite x > 0: floor(log_b x) + 1 above 1, 0 at 1,
// ceil(log_b x) below 1 (b = 2 or 10). x <= 0, infinite or not a number gives
// MATHEXT_ERR_ARGUMENT and leaves *result alone.
int32_t mathext_ilog2(sysenvt *env, double x, int32_t *result);
int32_t mathext_ilog10(sysenvt *env, double x, int32_t *result);

int mathext_isnan(double x);
// 1 when |x| is at most the largest finite double, else 0 (also for NaN).
int mathext_isfinite(double x);

// r = sqrt(a^2 + b^2), c = a/r, s = -b/r; the pair must not be zero.
double mathext_givens(double a, double b, double *c, double *s, double *r);

// Lambert W: the principal branch W0 for z >= -1/e and the lower branch W-1
// for -1/e <= z < 0, into *w. An argument outside the branch's domain,
// infinite or not a number gives MATHEXT_ERR_ARGUMENT; a Halley iteration that
// does not settle gives MATHEXT_ERR_NOCONV.
int32_t mathext_lambertw(sysenvt *env, double z, double *w);
int32_t mathext_lambertwm1(sysenvt *env, double z, double *w);

// An increasing function f(handle, rho, value out, derivative out or null):
// non-zero when the derivative was delivered.
typedef int (*mathext_rootfunc)(void *handle, double rho, double *value, double *derivative);

// Root of an increasing function on [lo, hi] (lo <= hi is a fatal check):
// Newton steps kept inside a shrinking bracket, then bisection.
double mathext_saferoot(sysenvt *env, mathext_rootfunc f, void *handle, double lo, double hi,
                        double start);

// Quadratic cone t >= ||xbar||. Always 0.
int32_t mathext_projquadcone(mathenvt *menv, int32_t n, const double *x, double *proj,
                             double *residual, double *dist);
// Rotated quadratic cone 2 x0 x1 >= ||x'||^2, x0, x1 >= 0; proj and residual
// are required (2), the scratch copy comes from the buffer environment (1).
int32_t mathext_projrquadcone(bufenv *buffers, mathenvt *menv, int32_t n, const double *x,
                              double *proj, double *residual, double *dist);
// Infinity-norm cone t >= max|xbar_i|; x and proj required.
int32_t mathext_projinfnormcone(mathenvt *menv, int32_t n, const double *x, double *proj,
                                double *residual, double *dist);
// One-norm cone t >= sum|xbar_i|; x and residual required, proj when dist is
// asked for.
int32_t mathext_projdualinfnormcone(mathenvt *menv, int32_t n, const double *x, double *proj,
                                    double *residual, double *dist);
// The shared kernel: projection onto {(t, xbar): sigma*t >= max|xbar_i|},
// sigma = +1 or -1. proj doubles as working storage.
int32_t mathext_projinfnormkernel(mathenvt *menv, int32_t n, const double *x, double *proj,
                                  double *residual, double *dist, int32_t sigma);

// Exponential cone x >= y exp(z/y), y > 0 (closure: x >= 0, y = 0, z <= 0),
// and its dual; v, proj and residual have 3 entries. 0, 2 or 3 (3 leaves the
// heuristic candidates: points of the cone and of its polar, not necessarily
// the projection).
int32_t mathext_projexpcone(sysenvt *env, const double *v, double *proj, double *residual,
                            double *dist);
int32_t mathext_projdualexpcone(sysenvt *env, const double *v, double *proj, double *residual,
                                double *dist);

// Power cone prod x_i^alpha_i >= ||z||, x >= 0, over x = point[0..m) and
// z = point[m..n), weights alpha_i > 0 summing to 1; and its dual.
int32_t mathext_projpowcone(sysenvt *env, mathenvt *menv, int32_t n, int32_t m, const double *alpha,
                            const double *x, double *proj, double *residual, double *dist);
int32_t mathext_projdualpowcone(sysenvt *env, mathenvt *menv, int32_t n, int32_t m,
                                const double *alpha, const double *x, double *proj,
                                double *residual, double *dist);
// Geometric-mean cone of n entries: the power cone with m = n - 1 equal
// weights; and its dual.
int32_t mathext_projgeomeancone(sysenvt *env, bufenv *buffers, mathenvt *menv, int32_t n,
                                const double *x, double *proj, double *residual, double *dist);
int32_t mathext_projdualgeomeancone(sysenvt *env, bufenv *buffers, mathenvt *menv, int32_t n,
                                    const double *x, double *proj, double *residual, double *dist);

// Root functions of the two cone families, for mathext_saferoot.
// Handle of the exponential one: the point v[3].
int mathext_expconeroot(void *handle, double rho, double *value, double *derivative);
struct mathext_powroot {
  const double *x;      // left part
  const double *alpha;  // weights
  double w;             // ||z||_2
  int32_t m;            // entries of the left part
};
int mathext_powconeroot(void *handle, double rho, double *value, double *derivative);
// Power-cone projection of (x[0..m), z[0..nz)) into (proj x, g z) and
// (residual x, r z); 2 when proj or residual is null.
int32_t mathext_powconekernel(sysenvt *env, mathenvt *menv, int32_t m, const double *alpha,
                              const double *x, int32_t nz, const double *z, double *proj,
                              double *residual, double *dist);

#endif
