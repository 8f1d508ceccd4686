// The pivot of one iteration of the classic dual simplex, applied to the
// working data of the run: the dual step on the duals and reduced costs, the
// leaving variable's bound, the entering variable made basic, the primal step
// on the basic values with the primal infeasibility list, and the pricing
// weights.
//
// Variables are numbered 0 .. m+n-1: k < m the logical of row k (column
// -e_k), k >= m column k-m of A. Arrays of rows (length m) and of columns
// (length n) are kept apart; basic values xb go by basis position. Two
// update routines serve the two phases of the dual simplex: the
// dual-infeasible phase (solsta 0) works on the auxiliary problem in which
// each nonbasic variable with a reduced cost below -tols has the value +1,
// each one above tols the value -1 and the others 0 (every finite bound of a
// basic variable counting as zero), and keeps a dual-infeasibility mark per
// variable (0 none, 1 below, 2 above) with their count and sum; the
// dual-feasible phase works on the real bounds.
#ifndef ZOLMA_SIMPLEX_DSIMPLEXUPDATE_H
#define ZOLMA_SIMPLEX_DSIMPLEXUPDATE_H

#include <cstdint>

#include "simplex/dsimplexweights.h"

struct sysenvt;
struct spmatt;
struct lut;
struct simplexparamt;
struct simplexstatt;
struct simplexlistt;
struct simplexacoltlistt;

// Bound keys and bounds of rows and columns.
struct dsimplexboundsett {
  const int32_t *bkc;
  const double *blc;
  const double *buc;
  const int32_t *bkx;
  const double *blx;
  const double *bux;
};

// The working data of a run that the updates read and write.
struct dsimplexupdatat {
  int32_t m;
  int32_t n;
  const spmatt *a;
  dsimplexboundsett work;     // the run's working bounds: where a leaving variable goes
  dsimplexboundsett problem;  // the problem's bounds: infeasibility of the new basic values
  int32_t *skc;
  int32_t *skx;
  double *xc;  // values of the nonbasic rows
  double *xx;  // and columns
  int32_t *basis;
  double *xb;
  double *objval;  // the objective value, moved along
  double *y;
  double *slc;       // reduced costs of the rows
  double *slx;       // and of the columns
  const double *cc;  // the costs before any perturbation (objective value)
  const double *c;
  double *wcc;  // the working costs (shifted by the cost-shift flag)
  double *wc;
  double *roww;  // dual pricing weights
  double *colw;
  int32_t *refcount;  // updates since the approximate weights were reset
  lut *lu;            // the factorization, already of the new basis
  spmatt *acolt;      // may be null: no upkeep of the row-wise copy
  int64_t acoltnnz;
  int32_t *rowlen;
  simplexacoltlistt *acoltlist;
  simplexlistt *infeas;  // the primal infeasibility list (null in dual-only mode)
};

// The sparse vectors of one iteration: rho = e_r' B^-1 (by row), the pivot
// row over the columns, the entering column B^-1 a_q (by position), the
// basic-value change and the auxiliary right-hand-side change (by position
// and by row), and the work vector of the weight update.
struct dsimplexupdvecst {
  dsimplexworkvect rho;
  dsimplexworkvect prow;
  dsimplexworkvect alpha;
  dsimplexworkvect dxb;
  dsimplexworkvect drhs;
  dsimplexworkvect tau;
};

// The choice of the selection step.
struct dsimplexpivott {
  int32_t r;           // leaving position, 0 <= r < m
  int32_t q;           // entering variable, m + n for none
  double *td;          // dual step
  double alpharq;      // pivot element
  int32_t lea_on_low;  // the leaving variable goes to its lower bound
  int32_t change;      // the basis changes (0: only the reduced costs move)
  double dp;           // the new reduced cost of the leaving variable
  int32_t signrule;    // the leaving bound follows the sign of dp
  double freeval;      // value of a free leaving variable under the sign rule
  double wr;           // the pricing weight of row r (|rho|^2)
  int32_t dualonly;    // only duals, reduced costs, marks and the basis change
  int32_t costshift;   // the entering variable's working cost is shifted to a zero reduced cost
};

// The marks of the dual-infeasible phase with their count and sum.
struct dsimplexmarkst {
  int32_t *markc;
  int32_t *markx;
  int32_t *numdbi;
  double *sumdbi;
  int32_t boxed;  // 0: FX and RA variables never get a mark
};

// x_B += s * direction over the positions the direction holds (its values
// and markers are zero afterwards, its count is kept), the objective value
// moved by the change times the basic variables' costs, and the primal
// infeasibility of each touched position stored in the list (marked once):
// with phase 0 against zero bounds, else against the bounds given; pricing
// types 3, 4 and 12 store the violation over the square root of the basic
// variable's weight. Type 1 is treated as type 2 (the step is applied).
// Other types are fatal. The work sizes must reach 4m, 2m and 2m.
void dsimplex_update_xb(sysenvt *sys, int32_t phase, int32_t type, double tolx, int32_t m,
                        const dsimplexboundsett &bounds, const double *cc, const double *c,
                        const double *roww, const double *colw, double *xb, double *objval,
                        const int32_t *basis, double s, dsimplexworkvect dir, simplexlistt *list,
                        int32_t isz1, int32_t isz2, int32_t isz3);

// vec += x * (column of variable j), entries appended and marked.
void dsimplex_addcolumn(int32_t m, const spmatt *a, double x, int32_t j, dsimplexworkvect vec);

// The pivot in the dual-infeasible phase. out1 and out2 (may be null) become
// 1 and 2 and out3 1 when the last dual infeasibility goes; the basic-value
// change then stays unapplied in dxb for the caller, which rebuilds the
// basic values of the feasible phase.
void dsimplex_update_infeasible(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                                int32_t type, double tolx, const dsimplexupdatat &d,
                                const dsimplexmarkst &marks, const dsimplexpivott &piv,
                                int32_t *solsta, int32_t *out1, int32_t *out2, int32_t *out3,
                                const dsimplexupdvecst &v, int32_t isz, int32_t *iwork, int32_t dsz,
                                double *dwork);

// The pivot in the dual-feasible phase, with tols deciding where the leaving
// variable goes.
void dsimplex_update_feasible(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                              int32_t type, double tolx, double tols, const dsimplexupdatat &d,
                              const dsimplexpivott &piv, int32_t *solsta, const dsimplexupdvecst &v,
                              int32_t isz, int32_t *iwork, int32_t dsz, double *dwork);

#endif
