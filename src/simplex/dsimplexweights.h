// The dual pricing weights of the classic dual simplex after a basis change.
//
// One weight per variable (roww over the logicals, colw over the
// structurals); the weight of basis position i is that of the variable the
// heading names there. With q entering at position r (the heading and the
// LU already name the new basis), alpha the entering column B^-1 a_q of the
// old basis, rho = B^-T e_r of the old basis and w_r = |rho|^2 the leaving
// row's weight:
//   type 3 (approximate): w_i += alpha_i^2 (K - 2) while alpha_i^2 <= w_i,
//     else alpha_i^2 (K - 1), all basic weights reset to 2 after 200
//     updates;
//   types 4 and 12 (exact dual steepest edge): with tau = B'^-1 rho in the
//     new basis, w_i += alpha_i (alpha_i K - 2 (alpha_i tau_r + tau_i) /
//     alpha_r), i.e. the exact |e_i' B'^-1|^2 of the new basis;
// K = w_r / alpha_r^2, and the entering variable's weight becomes K + 1.
// Every weight written stays inside [1, 1e20] (replaced by 1 + 1e-8 u or
// 1 - 1e-8 u, u drawn from stat->seed). In the same walk alpha becomes the
// basic-value direction h alpha with its markers set.
#ifndef ZOLMA_SIMPLEX_DSIMPLEXWEIGHTS_H
#define ZOLMA_SIMPLEX_DSIMPLEXWEIGHTS_H

#include <cstdint>

struct sysenvt;
struct lut;
struct simplexparamt;
struct simplexstatt;

// A sparse work vector: list, markers and values by position or row, count.
struct dsimplexworkvect {
  int32_t *list;
  int32_t *marker;
  double *value;
  int32_t *count;
};

// infeas, when given, marks the positions in the infeasibility list
// (non-zero) for the statistics dse_listupd. rho is left empty; tau holds
// the solve's result (count m: dense). Work: isz and dsz at least 2 m (the
// fatal space error otherwise).
void dsimplex_update_weights(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, int32_t r,
                             int32_t type, const int32_t *infeas, int32_t m, const int32_t *basis,
                             lut *lu, int32_t q, int32_t lea_on_low, double alpharq, double wr,
                             dsimplexworkvect rho, dsimplexworkvect tau, dsimplexworkvect alpha,
                             double h, int32_t *refcount, double *roww, double *colw, int32_t isz,
                             int32_t *iwork, int32_t dsz, double *dwork);

#endif
