// Renewal of the basis factorization with repair of a singular basis: the LU
// completes the factorization with unit columns, the logical of each unit
// column's row replaces the heading entry that found no pivot, and every
// variable so removed is placed nonbasic (by its reduced cost, by its basic
// value, or fixed). Also the one handler of the codes of an LU update.
#ifndef ZOLMA_SIMPLEX_SIMPLEXARTIF_H
#define ZOLMA_SIMPLEX_SIMPLEXARTIF_H

#include <cstdint>

struct sysenvt;
struct spmatt;
struct lut;
struct simplexparamt;
struct simplexstatt;

// The problem and solution arrays that a repair reads and rewrites. skc,
// skx, xc, xx, y, xb, nart, removed, rhsflag and rhs may be none (xb needs
// xc).
struct simplexrepairt {
  int32_t m, n;
  const spmatt *a;
  const int32_t *bkc;
  const double *cs, *blc, *buc;
  const int32_t *bkx;
  const double *c, *blx, *bux;
  int32_t *skc, *skx;
  double *xc, *xx, *y;
  int32_t *heading;
  double *xb;
  int32_t resety;  // the inserted logicals' duals become -cs
  int32_t usey;    // removed variables are placed by their reduced costs
  lut *lu;
  int32_t *nart;     // out: artificials inserted
  int32_t *removed;  // out: removed variables in repair order
  int32_t *rhsflag;  // out: set when rhs received a removed fixed column
  double *rhs;
  int64_t isz;
  int32_t *iwork;
  int64_t dsz;
  double *dwork;
};

// Factors the heading and repairs it when singular. The outcome goes to
// stat->trmcode: 0 factored, else the code of simplex_lufactor (1, 5, 23).
void simplex_insert_artificials(sysenvt *sys, const simplexparamt *par, int32_t slot,
                                simplexstatt *stat, const simplexrepairt *rep);
// The same under the name the primal simplex's start knows it by.
inline constexpr auto &simplex_insertartificials = simplex_insert_artificials;
// Reacts to an LU update code: 13 and 14 refactor through
// simplex_insert_artificials (refactored set; the outcome in trmcode), 0 does
// nothing, 19 becomes the user break 5; other codes are fatal. Returns lresp.
int32_t simplex_handle_lresp(sysenvt *sys, const simplexparamt *par, int32_t slot,
                             simplexstatt *stat, const simplexrepairt *rep, int32_t lresp,
                             int32_t *refactored);

#endif
