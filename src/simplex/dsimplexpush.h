// The candidates and the dual infeasibility count of the classic dual
// simplex's push loop, which works on a basis whose basic variables may
// carry reduced costs that are not zero and takes them one at a time.
#ifndef ZOLMA_SIMPLEX_DSIMPLEXPUSH_H
#define ZOLMA_SIMPLEX_DSIMPLEXPUSH_H

#include <cstdint>

struct sysenvt;
struct spmatt;
struct lut;
struct simplexparamt;
struct simplexstatt;

// The basis positions whose basic variable has an absolute reduced cost of
// at least threshold, in the order to take them: those above 1e8 first
// (key m), then structurals by decreasing column count, logicals (key 0)
// last; equal keys in the heap's order. Listed positions get marker 1;
// *count is their number. keys holds m entries of work.
void dsimplex_pushcandidates(double threshold, int32_t m, const spmatt *a, const double *slc,
                             const double *slx, const int32_t *basis, int32_t *count, int32_t *list,
                             int32_t *marker, int32_t *keys);

// Counts the dual infeasibilities beyond tols of the slot (numdbi, sumdbi)
// with their direction marks (1 below -tols, 2 above tols, else 0) over
// rows then columns, and sets the phase word (3 when none, else 0). A basic
// variable counts only on a side its key leaves unbounded; with flip set, a
// nonbasic one whose other bound is finite moves there instead of counting.
void dsimplex_dualinfeas(int32_t slot, const simplexparamt *par, int32_t *phase, double *sumdbi,
                         int32_t *numdbi, int32_t m, int32_t n, const int32_t *bkc,
                         const int32_t *bkx, const double *blc, const double *buc,
                         const double *blx, const double *bux, int32_t *skc, int32_t *skx,
                         double *xc, double *xx, const double *slc, const double *slx,
                         int32_t *rowmark, int32_t *colmark, int32_t flip);

// A superbasic item put on a bound by its key: LO and UP on their bound,
// FR at 0 (still superbasic), RA at the lower bound for a reduced cost d
// above t, at the upper one below -t, else at the nearer one (the upper on
// a tie). True when the item was changed; other statuses and keys stay.
bool dsimplex_boundsuperbasic(double t, int32_t bk, double lo, double up, double d, int32_t *sk,
                              double *x);

// The push loop: takes the basic variables whose reduced costs are not zero
// one at a time (at most five passes over the candidates) and either moves
// the duals until that reduced cost is zero while the basis stays, or
// pivots the variable out to a bound with the entering variable of the dual
// ratio test; wrong-signed nonbasic reduced costs are kept from growing
// (their count and sum fall while the phase word is 0). The phase word
// becomes 3 when no dual infeasibility is left and 5 (problem status 4) on
// a certificate of primal infeasibility, which is then left in y, slc and
// slx. On return the basic values are recomputed from the factorization
// and written into xc and xx, acolt holds the full transpose of A, and on a
// certificate or a termination code the reduced costs are split into
// slc/suc and slx/sux. tol, when given, replaces tols as the candidate
// threshold; flip lets the dual infeasibility count move a nonbasic
// variable to its other bound. iwork1 >= 23m + 10n, dwork1 >= 3m + 3n,
// iwork2 >= 7m + 2n, dwork2 >= 8m + n (the fatal space error otherwise);
// iwork2 and dwork2 come back zero.
int32_t dsimplex_push(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, int32_t m,
                      int32_t n, double objscale, double cfix, double *cc, double *c,
                      const spmatt *a, spmatt *acolt, const int32_t *bkc, const double *blc,
                      const double *buc, const int32_t *bkx, const double *blx, const double *bux,
                      int32_t *prosta, int32_t *solsta, int32_t *skc, int32_t *skx, double *xc,
                      double *xx, double *y, double *slc, double *suc, double *slx, double *sux,
                      int32_t *basis, double *xb, int32_t *weightstate, double *roww, double *colw,
                      lut *lu, void *cbhandle, void *cbfunc, const double *tol, int32_t flip,
                      int32_t isz1, int32_t *iwork1, int32_t isz2, int32_t *iwork2, int32_t dsz1,
                      double *dwork1, int32_t dsz2, double *dwork2);

#endif
