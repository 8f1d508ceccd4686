// The candidates and the dual infeasibility count of the classic dual
// simplex's push loop, which works on a basis whose basic variables may
// carry reduced costs that are not zero and takes them one at a time.
#ifndef ZOLMA_SIMPLEX_DSIMPLEXPUSH_H
#define ZOLMA_SIMPLEX_DSIMPLEXPUSH_H

#include <cstdint>

struct spmatt;
struct simplexparamt;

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

#endif
