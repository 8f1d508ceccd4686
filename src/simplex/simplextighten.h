// Implied bounds of the classic simplex problem and their undoing.
//
// Row i reads sum_j a_ij x_j - xc_i = 0, so the bounds of all but one of its
// elements (the columns and the row activity) bound the remaining one.
// simplex_tightenbounds derives such bounds on the caller's working copies
// of the bound keys and bounds, over a few passes of all rows, and records
// which row created which new bound at which step. Bounds it derives too
// close to the problem's own are given back, derived magnitudes above 1e10
// are withdrawn and, on request, every other derived bound is moved
// outwards by a small random amount, so that it stays redundant.
//
// After a simplex run on the working bounds, simplex_relaxbounds walks the
// steps backwards, withdraws the created bounds, shifts the dual of the row
// that created a bound so that no dual rests on a withdrawn bound, and mends
// the status keys against the problem's own keys and bounds. Its clean-up
// flag says whether the solution still needs work: 1 when elements were
// left superbasic or basic variables carry duals, -1 when a certificate of
// primal infeasibility has several such basic variables, 0 otherwise.
//
// Neither routine allocates or fails; both refill the row-wise matrix at
// (which must be given, with room for the entries of A) from A.
#ifndef ZOLMA_SIMPLEX_SIMPLEXTIGHTEN_H
#define ZOLMA_SIMPLEX_SIMPLEXTIGHTEN_H

#include <cstdint>
#include <vector>

#include "simplex/dsimplex.h"

struct sysenvt;
struct spmatt;
struct simplexparamt;
struct simplexstatt;

// The working bound keys and bounds of rows (m) and columns (n).
struct simplexworkboundst {
  int32_t *bkc;
  double *blc, *buc;
  int32_t *bkx;
  double *blx, *bux;
};

// The step records; every array may be none (it is then not written).
// rowlo/rowup (m) and collo/colup (n) hold the step at which the element
// received a new lower or upper bound (written only when a bound is
// created, never when one is tightened). list (2(m + n) entries) holds per
// step the row that made it: i + 1 when row i only created bounds, -(i + 1)
// when it also tightened one. count receives the number of steps; without
// it nothing is recorded and every created bound carries step 1.
struct simplexstepst {
  int32_t *rowlo, *rowup;
  int32_t *collo, *colup;
  int32_t *list;
  int32_t *count;
};

// With run 0 only sets *steps->count to 0. Otherwise tightens the working
// bounds from prob's matrix (the problem's own keys and bounds of prob are
// only read) and sets *success to 1, or to 0 when the working bounds were
// proved infeasible (no steps are then reported). loosen asks for the
// random outward move of the derived bounds, drawn from stat->seed.
void simplex_tightenbounds(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, int32_t run,
                           int32_t loosen, int32_t *success, const simplexprobt *prob, spmatt *at,
                           const simplexworkboundst *work, const simplexstepst *steps);

// With run 0 returns at once (*cleanup is not written). Otherwise undoes
// the recorded steps on the working keys and sol's duals (unless sol holds a
// certificate of dual infeasibility), repairs sol's status keys and values
// and sets *cleanup (basic variables with duals are counted only when sol
// has a basis heading). The working bound values are left as they are.
void simplex_relaxbounds(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, int32_t run,
                         int32_t *cleanup, const simplexprobt *prob, spmatt *at,
                         const simplexworkboundst *work, simplexsolt *sol,
                         const simplexstepst *steps);

// The undoing as a caller that ran on the working bounds sees it: with
// finished 0 (the tightening gave no bounds) sets *superbasic to 0 and does
// nothing else. Otherwise relaxes the steps (simplex_relaxbounds), gives
// the working arrays the problem's own keys and bounds back, and sets
// *superbasic to 1 when the solution is left with items between their
// bounds or basic variables carrying duals, so that it needs the clean-up
// of a hot start, else 0.
void simplex_untightenbounds(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                             int32_t finished, int32_t *superbasic, const simplexprobt *prob,
                             spmatt *at, const simplexworkboundst *work, simplexsolt *sol,
                             const simplexstepst *steps);

// What a run on implied bounds keeps: working copies of the problem's keys
// and bounds (filled from it), step records for every element, the
// row-wise matrix of A, and tight, the problem on the working bounds.
// Construction throws std::bad_alloc when memory runs out.
struct simplextightenworkt {
  explicit simplextightenworkt(const simplexprobt *prob);
  simplextightenworkt(const simplextightenworkt &) = delete;
  simplextightenworkt &operator=(const simplextightenworkt &) = delete;
  ~simplextightenworkt();

  std::vector<int32_t> bkc, bkx;
  std::vector<double> blc, buc, blx, bux;
  std::vector<int32_t> rowlo, rowup, collo, colup, list;
  int32_t count = 0;
  spmatt *at = nullptr;
  simplexworkboundst work{};
  simplexstepst steps{};
  simplexprobt tight{};
};

#endif
