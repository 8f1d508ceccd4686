// The compressed start of the classic dual simplex: a dual feasible
// starting basis found on simplified copies of the problem (fixed columns
// and free rows compressed away), handed to the main run as a hot start.
#ifndef ZOLMA_SIMPLEX_DSIMPLEXCOMPRESS_H
#define ZOLMA_SIMPLEX_DSIMPLEXCOMPRESS_H

#include <cstdint>

struct sysenvt;
struct spmatt;
struct lut;
struct simplexparamt;
struct simplexstatt;
struct simplex_comparrays;

// The problem and the solution the compressed start works on in place: a
// and acolt the columns and rows of A (both compressed and rebuilt), arr
// the costs, the bound arrays (replaced for the runs and put back) and the
// solution arrays (all required), basis and xb the heading and basic
// values, weightstate, roww and colw the pricing weights of the runs.
struct dsimplexcompressedt {
  int32_t m, n;
  double objscale, cfix;
  spmatt *a, *acolt;
  const simplex_comparrays *arr;
  int32_t *prosta, *solsta;
  int32_t *basis;
  double *xb;
  int32_t *weightstate;
  double *roww, *colw;
};

// Stage 1 (artificial set): every row and column gets bounds near zero
// (random boxes, or with onesided one-sided bounds at zero), the fixed
// columns and free rows are compressed away and the rest is solved, by the
// dual simplex or with onesided by the primal simplex; a basis dual
// feasible for the true bounds skips stage 2. Stage 2: every boxed and
// fixed item is fixed at zero, the rest solved by the dual simplex up to
// dual feasibility (stat->stop_at_dualfeas), and each boxed item that
// comes back fixed is put at the bound its reduced cost asks for. Both end
// with par->hotstart 1, the bounds and costs as on entry and the basis in
// the status keys and the heading (*solsta 3 when dual feasible, else 0;
// 6 kept). The LU is left invalidated. Nothing happens when m or n is 0.
// resetstat resets the slot's statistics first; docallback reports the
// begin code 57 (52 when dualized). trmcode 1 when the copies cannot be
// had. Every iteration of the call counts as an infeasible-phase one.
void dsimplex_compressedstart(sysenvt *sys, simplexparamt *par, simplexstatt *stat,
                              int32_t resetstat, int32_t docallback, int32_t artificial,
                              int32_t onesided, const dsimplexcompressedt &p, lut *lu);

// Lists the basic items of the status keys in the heading (rows first,
// then columns) and returns their number; positions beyond it are marked
// empty (m + n), and only the first m basic items are listed.
int32_t dsimplex_headingfromkeys(int32_t m, int32_t n, const int32_t *skc, const int32_t *skx,
                                 int32_t *basis);

#endif
