// Basis renewal with artificials. A singular heading is completed by the LU
// with unit columns of value -1 (the logicals' columns); the removed
// variables are moved to a nonbasic status and value. Unexpected LU codes
// and short work space are fatal; factorization failures are returned.
#include "simplex/simplexartif.h"

#include <cmath>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "lu/lu.h"
#include "simplex/bsimplex.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "zolma.h"

namespace {

constexpr double kDualTol = 1e-6;

bool has_lower(int32_t bk) { return bk == ZLM_BK_LO || bk == ZLM_BK_FX || bk == ZLM_BK_RA; }
bool has_upper(int32_t bk) { return bk == ZLM_BK_UP || bk == ZLM_BK_FX || bk == ZLM_BK_RA; }

// One leaving variable's data; status, value and cost may be none.
struct leaving {
  int32_t bk;
  double lo, up;
  double *value;
  int32_t *status;
  const double *cost;  // objective coefficient (decides whether d is known)
  double d;            // reduced cost
};

void at_lower(leaving &v)
{
  if (v.value) *v.value = v.lo;
  if (v.status) *v.status = ZLM_SK_LOW;
}

void at_upper(leaving &v)
{
  if (v.value) *v.value = v.up;
  if (v.status) *v.status = ZLM_SK_UPR;
}

// Places a variable that left basis position i (xb the basic values or none).
void place(leaving &v, const double *y, int32_t usey, const double *xb, int32_t i)
{
  if (v.status) *v.status = ZLM_SK_SUPBAS;
  if (usey && y && v.cost) {
    const double d = v.d;
    switch (v.bk) {
      case ZLM_BK_LO:
        if (d > -kDualTol) at_lower(v);
        break;
      case ZLM_BK_UP:
        if (d < kDualTol) at_upper(v);
        break;
      case ZLM_BK_FX:
      case ZLM_BK_RA:
        if (d > kDualTol) {
          at_lower(v);
        } else if (d < -kDualTol) {
          at_upper(v);
        } else {
          if (v.status) *v.status = ZLM_SK_LOW;
          if (v.value) {
            *v.value = v.lo;
            if (xb && std::fabs(xb[i] - v.lo) > std::fabs(xb[i] - v.up)) at_upper(v);
          }
        }
        break;
      default: break;
    }
  }
  if (v.value && xb && (!v.status || *v.status == ZLM_SK_SUPBAS)) {
    *v.value = xb[i];
    if (has_lower(v.bk) && *v.value <= v.lo) at_lower(v);
    if (has_upper(v.bk) && *v.value >= v.up) at_upper(v);
  }
  if (v.status && v.bk == ZLM_BK_FX) *v.status = ZLM_SK_FIX;
}

// Removes the variable k that left position i.
void place_removed(const simplexrepairt *rep, int32_t i, int32_t k)
{
  const int32_t m = rep->m;
  if (k < m) {
    leaving v{rep->bkc[k], rep->blc[k], rep->buc[k], rep->xc ? rep->xc + k : nullptr,
              rep->skc ? rep->skc + k : nullptr, rep->cs, 0.0};
    if (rep->cs && rep->y) v.d = rep->cs[k] + rep->y[k];
    place(v, rep->y, rep->usey, rep->xb, i);
    return;
  }
  const int32_t j = k - m;
  if (j >= rep->n) return;
  if (rep->skx) rep->skx[j] = ZLM_SK_SUPBAS;
  if (rep->rhs && rep->bkx[j] == ZLM_BK_FX) {
    spmat_axpyvec(rep->blx[j], rep->a, j, rep->rhs);
    if (rep->rhsflag) *rep->rhsflag = 1;
  }
  leaving v{rep->bkx[j], rep->blx[j], rep->bux[j], rep->xx ? rep->xx + j : nullptr,
            rep->skx ? rep->skx + j : nullptr, rep->c, 0.0};
  if (rep->c && rep->y) v.d = rep->c[j] - spmat_dotvec(rep->a, j, rep->y);
  place(v, rep->y, rep->usey, rep->xb, i);
}

// Completes a singular factorization with unit columns; the position-to-row
// list goes to iwork[0 .. m-1]. Returns 0, or 12 when the LU storage is short.
int32_t fill_singular(sysenvt *sys, const simplexrepairt *rep)
{
  sysenv_checkspace(sys, __FILE__, __LINE__, 2 * static_cast<uint64_t>(rep->m),
                    static_cast<uint64_t>(rep->isz));
  const int32_t code = lufac_fillsingular(rep->lu, -1.0, rep->iwork);
  if (code != 0 && code != 12) sysenv_fatal(sys, __FILE__, __LINE__, "Unhandled LU return code");
  return code;
}

// Factors the heading, completing it with logicals when singular. Returns
// the factorization outcome and the number of repaired positions.
int32_t factor_and_fill(sysenvt *sys, const simplexrepairt *rep, bool *filled)
{
  const int32_t m = rep->m;
  *filled = false;
  for (;;) {
    const int32_t r = simplex_lufactor(sys, m, rep->n, rep->a, rep->heading, rep->lu,
                                       static_cast<int32_t>(rep->isz), rep->iwork,
                                       static_cast<int32_t>(rep->dsz), rep->dwork);
    if (r != 0 && r != BSIMPLEX_SINGULAR) return r;
    int32_t rank = m;
    ludat_getrank(rep->lu, &rank);
    if (rank == m && r == 0) return 0;
    if (fill_singular(sys, rep) == 0) {
      *filled = true;
      return 0;
    }
    const int32_t grown = ludat_resize(__FILE__, __LINE__, rep->lu,
                                       ludat_getcapacity(rep->lu) + 3 * m);
    if (grown == 9) return BSIMPLEX_SPACE;
    if (grown != 0) sysenv_fatal(sys, __FILE__, __LINE__, "%s", "");
  }
}

}  // namespace

void simplex_insert_artificials(sysenvt *sys, const simplexparamt *par, int32_t slot,
                                simplexstatt *stat, const simplexrepairt *rep)
{
  systimert start;
  if (par->timing) sysenv_timerstart(sys, &start);
  SYSENV_ASSERT(sys, slot >= 0 && rep->isz >= 0 && rep->dsz >= 0);
  if (slot < SIMPLEX_SLOTS) ++stat->refactors[slot];
  if (rep->nart) *rep->nart = 0;
  bool filled = false;
  const int32_t outcome = factor_and_fill(sys, rep, &filled);
  if (filled) {
    const int32_t m = rep->m;
    int32_t count = 0;
    for (int32_t i = 0; i < m; ++i) {
      const int32_t r = rep->iwork[i];
      if (r == m) continue;
      const int32_t k = rep->heading[i];
      if (rep->removed) rep->removed[count] = k;
      place_removed(rep, i, k);
      rep->heading[i] = r;
      if (rep->skc) {
        SYSENV_ASSERT(sys, rep->skc[r] != ZLM_SK_BAS);
        rep->skc[r] = ZLM_SK_BAS;
      }
      if (rep->xb) rep->xb[i] = rep->xc[r];
      ++count;
      if (rep->resety && rep->y) {
        const double cost = rep->cs ? rep->cs[r] : 0.0;
        if (par->deblev)
          sysenv_printf(sys, "Reseting y[%d]=%e to %e.\n", r, rep->y[r], -cost);
        rep->y[r] = -cost;
      }
    }
    if (rep->nart) *rep->nart += count;
    if (count != 0 && par->logartificials)
      sysenv_printf(sys, "Inserted %d artificials into the basis.\n", count);
  }
  if (par->timing && slot < SIMPLEX_SLOTS)
    simplex_timer_add(sys, par, stat, slot, SIMPLEX_TIMER_LUFACTOR, &start);
  stat->trmcode = outcome;
}

int32_t simplex_handle_lresp(sysenvt *sys, const simplexparamt *par, int32_t slot,
                             simplexstatt *stat, const simplexrepairt *rep, int32_t lresp,
                             int32_t *refactored)
{
  SYSENV_ASSERT(sys, rep->isz >= 0 && rep->dsz >= 0);
  if (rep->nart) *rep->nart = 0;
  if (refactored) *refactored = 0;
  switch (lresp) {
    case 13:
    case 14:
      if (refactored) *refactored = 1;
      simplex_insert_artificials(sys, par, slot, stat, rep);
      break;
    case 0: break;
    case 19: stat->trmcode = 5; break;
    default: sysenv_fatal(sys, __FILE__, __LINE__, "Unknown lresp: %d", lresp);
  }
  return lresp;
}
