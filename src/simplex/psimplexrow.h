// The pivot row of the classic primal simplex and what serves it: acolt, the
// row-wise copy of the active nonbasic columns; the backward solve for
// rho = B^-T e_r; the pivot row alpha_j = rho' a_j formed row-wise through
// acolt or column-wise over the partial list; and the target size of the
// partial variable list that the pricing keeps.
//
// acolt has one vector per constraint; row i holds the entries (j, A[i,j])
// of the active columns j. It is created with the starts and the room of
// the transpose of A, and a rebuild keeps every row's start and refills the
// rows. Between rebuilds the basis changes make it stale; the exception
// list (simplexacoltlistt, kept by simplex_acolt_update) names the columns
// whose membership no longer matches their status.
//
// The partial list is a size, a list of variables and a mark per variable
// (nonzero when listed); a size of 0 means that every variable is active.
//
// Every random choice draws from simplex_random over stat->seed.
#ifndef ZOLMA_SIMPLEX_PSIMPLEXROW_H
#define ZOLMA_SIMPLEX_PSIMPLEXROW_H

#include <cstdint>

struct sysenvt;
struct spmatt;
struct lut;
struct bigint;
struct simplexparamt;
struct simplexstatt;
struct simplexacoltlistt;

// Refills every row of acolt (its start kept, its end reset; a start
// outside the store's storage is a failed internal check) with the columns
// of the list entries 0 to listsize - 1 (uselist nonzero and listsize > 0)
// or of all variables, leaving out those with status BS or FX. The columns
// are visited cyclically from a random start in a random direction, so the
// order within each row follows that random column order. *entries gets
// the number of entries written; stat->acolt_work is reset to 0. With
// par->timing the time goes to the slot's acolt timer.
void psimplex_buildacolt(sysenvt *sys, simplexstatt *stat, const simplexparamt *par, int32_t numcon,
                         int32_t numvar, const spmatt *a, spmatt *acolt, int64_t *entries,
                         const int32_t *skx, int32_t uselist, int32_t listsize,
                         const int32_t *list);

// The backward solve B^T y = rhs of a sparse right-hand side (count, dense
// values, index list) into the sparse result (count, dense values, index
// list, marks), dropping magnitudes at or below 1e-15; the two work spaces
// go to the LU solve. The LU object must be factored (internal check). An
// empty right-hand side returns at once and leaves the outputs untouched.
// With timing the time goes to the slot's backward-solve timer. Returns 0.
int32_t psimplex_btran(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, int32_t timing,
                       lut *lu, int32_t rhscount, double *rhs, const int32_t *rhsindex,
                       int32_t *rescount, double *res, int32_t *resindex, int32_t *resmarks,
                       int32_t isize, int32_t *iwork, int32_t dsize, double *dwork);

// The pivot row alpha_j = rho' a_j for rho given by its dense values (by
// row) and its rhocount nonzero positions, into the sparse row (count,
// values by variable, index list, marks; empty on entry unless said).
//
// Column mode, when weighted (select methods 7 to 9) and the exception list
// is longer than the partial list or rho has more than 0.3 numcon
// nonzeros: the product of every variable of the partial list (of all
// variables when the list is empty) with rho; nonzero products are listed.
// Row mode otherwise: the rows of acolt at the nonzero positions of rho are
// accumulated; then every variable of the exception list (when weighted
// only those of the partial list, or all when it is empty) gets its column
// product, which replaces its value when nonzero; the column work of the
// exceptions is added to stat->acolt_work.
//
// Each sweep over a list starts at a random place and runs cyclically
// upwards. With par->timing the time goes to the slot's pivot-row timer.
void psimplex_pivotrow(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, int32_t numcon,
                       const spmatt *a, const spmatt *acolt, int32_t rhocount, const double *rho,
                       const int32_t *rhoindex, int32_t *rowcount, double *row, int32_t *rowindex,
                       int32_t *rowmark, int32_t excount, const int32_t *exlist, int32_t weighted,
                       int32_t listsize, const int32_t *list, const int32_t *listmark);

// What the target size of a partial-list rebuild depends on.
struct psimplex_listshape {
  int32_t count;  // candidates found by the full pricing
  int64_t lunnz;  // nonzeros of the LU factors (both counts summed)
  int32_t numcon, numvar;
  int32_t primalfreq;       // list percentage of the settings
  int32_t iterations;       // iterations since the iteration loop started
  int32_t sincerebuild;     // iterations since the last rebuild
  int32_t lastlistsize;     // list size at the last rebuild (0: none yet)
  const bigint *btranwork;  // nonzeros of the rho vectors since the start
  const bigint *rowwork;    // nonzeros of the pivot rows since the start
};

// The target size T of the partial list: from the fill density of the LU
// factors and the candidate count, scaled by the list percentage (up to 39
// doubles it, 40 to 50 keep it, 51 to 80 give 0.4 of it, above 80 0.8 of
// it), cut to a half, third, fifth or tenth of the last size (at least 500)
// when the pivot rows have cost 10, 15, 20 or 50 times the backward solves
// after the first ten iterations, and raised to twice the last size (at
// most half the variables) for a rebuild within 500 iterations of the last.
// Never below 20.
int32_t psimplex_listtarget(const psimplex_listshape *s);

// The partial variable list with what the rebuild keeps per variable.
struct psimplex_partiallist {
  int32_t size;             // listed variables (0: all active)
  int32_t *list;            // numvar entries: the listed ones, then the others
  int32_t *mark;            // per variable, nonzero when listed
  int32_t *lastattractive;  // per variable, iteration it was last attractive
  double *wx;               // per variable pricing weights
};

// The candidates of a full pricing over items 0 to numcon + numvar - 1:
// count, their items and the scores by item (nonzero for a candidate).
struct psimplex_candidates {
  int32_t count;
  const int32_t *index;
  const double *score;
};

// Rebuilds the partial list after a full pricing (phase 1 or 2) for the
// target size from psimplex_listtarget. No candidate empties the list.
// Otherwise every variable candidate joins (weight 1 + r), and so does the
// keep set (phase 2: free nonbasic variables; phase 1: superbasic ones and
// nonbasic column singletons), which raises the goal G = target + its size.
// A longer list is shrunk, sparing superbasic variables and in phase 1
// column singletons, by up to three sweeps: stale entries (not attractive
// in the last 10 iterations), candidates scoring below the average nonzero
// score (tol when none), then at random; a shorter one grows by variables
// not fixed that were not attractive for 500 iterations or are
// superbasic, then at random. The unlisted variables are written behind
// the list in increasing order, acolt is rebuilt over the list (over all
// variables when it is empty) with *entries the number written, the
// exception list is emptied, and stat->lastrebuild, lastlistsize and
// lastcandcount record the rebuild.
void psimplex_rebuildlist(sysenvt *sys, simplexstatt *stat, const simplexparamt *par, int32_t phase,
                          int32_t numcon, int32_t numvar, const spmatt *a, spmatt *acolt,
                          int64_t *entries, simplexacoltlistt *exceptions, const int32_t *skx,
                          const int32_t *bkx, const psimplex_candidates *cand, int32_t target,
                          int32_t iter, double tol, psimplex_partiallist *pl);

#endif
