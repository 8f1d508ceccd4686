// Presolve solution: status keys by bound key, the preparation of the
// solution record for a certificate (sizing its affine conic arrays and
// clearing the wanted parts), the growth of those arrays, and the primal
// infeasibility certificate of a constraint whose activity range misses one
// of its bounds.
//
// A certificate of primal infeasibility is a y with A'y + slx - sux = 0,
// y = slc - suc and bound duals only on bounds that exist, whose value
// blc'slc - buc'suc + blx'slx - bux'sux is positive; for a single row it is
// y_i = +-1 with the variables' bound duals taking -a_j y_i.
#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "cpub/sysenv.h"
#include "math/mathenv.h"
#include "prslv/afcoco.h"
#include "prslv/optdat.h"
#include "prslv/prlog.h"
#include "zolma.h"

namespace {

// Types below 4 keep one status per member, the others a single status for the whole ACC. Both
// loops of size_accsol use this count, so the room reserved and the room handed out agree.
int64_t statusentries(const afcocot *acc, int64_t k) { return acc->type[k] < 4 ? acc->dim[k] : 1; }

// A null array or a count of zero or less is skipped, so callers can pass solution arrays that
// were not allocated.
void zero(int64_t n, double *x)
{
  if (x && n > 0) std::fill(x, x + n, 0.0);
}

// Sizes and starts of the affine conic arrays for every ACC of the list.
int32_t size_accsol(const prslv *p, prslv_sol *sol)
{
  const afcocot *acc = p->acc;
  int64_t moreacc = std::max<int64_t>(acc->count - sol->accstartcap, 0);
  int64_t status = sol->statusacclen, duals = sol->dotylen;
  // Counting starts at accstartnum, so ACCs sized by an earlier call keep their places and a
  // repeated call with an unchanged list adds nothing.
  for (int64_t k = sol->accstartnum; k < acc->count; ++k) {
    status += statusentries(acc, k);
    duals += acc->dim[k];
  }
  int64_t morestatus = std::max<int64_t>(status - sol->statusacccap, 0);
  int64_t moreduals = std::max<int64_t>(duals - sol->dotycap, 0);
  // The growth comes before accstartnum and the lengths advance, because it copies just the part
  // they describe as in use.
  if (prslv_growaccsol(p->sysenv, p->mathenv, acc, sol, moreacc, morestatus, moreduals))
    return PRSLV_SPACE;
  for (int64_t k = sol->accstartnum; k < acc->count; ++k) {
    sol->statusacc_p[k] = sol->statusacclen;
    // The running lengths serve as the starts of the new blocks. With dotylen 10 and two new ACCs
    // of dimension 3 and 5, the starts are 10 and 13 and dotylen ends at 18.
    sol->dotystart[k] = sol->dotylen;
    sol->statusacclen += statusentries(acc, k);
    sol->dotylen += acc->dim[k];
  }
  sol->accstartnum = acc->count;
  SYSENV_ASSERT(p->sysenv, sol->statusacclen <= sol->statusacccap);
  SYSENV_ASSERT(p->sysenv, sol->dotylen <= sol->dotycap);
  SYSENV_ASSERT(p->sysenv, sol->accstartnum <= sol->accstartcap);
  return PRSLV_OK;
}

// Expects statusacc_p and dotystart to be filled for every ACC, since it writes through them. The
// skn-type keys are not touched here, and snx is left as it is.
void clear_interior(const prslv *p, prslv_sol *sol)
{
  int32_t m = p->numcon, n = p->numvar;
  for (int32_t i = 0; i < m; ++i) sol->skc[i] = prslv_keystatus(p->bkc[i]);
  for (int32_t j = 0; j < n; ++j) sol->skx[j] = prslv_keystatus(p->bkx[j]);
  double *conv[4] = {sol->xc, sol->y, sol->slc, sol->suc};
  double *varv[3] = {sol->xx, sol->slx, sol->sux};
  for (double *v : conv) zero(m, v);
  for (double *v : varv) zero(n, v);
  const afcocot *acc = p->acc;
  for (int64_t k = 0; acc && k < acc->count; ++k) {
    int32_t type = static_cast<int32_t>(acc->type[k]);
    // Each type accepted here has exactly one status entry by statusentries, so the single write
    // below covers the whole status block of the ACC.
    if (type < 4 || type > 13) {
      sysenv_printf(p->sysenv, "acc type: %d\n", type);
      sysenv_fatal(p->sysenv, __FILE__, __LINE__, "acc type: %d", type);
    }
    sol->statusacc[sol->statusacc_p[k]] = 8;
    zero(acc->dim[k], sol->doty + sol->dotystart[k]);
  }
  if (p->numbarvar > 0) SYSENV_ASSERT(p->sysenv, sol->barx && sol->bars);
  int64_t pos = 0;
  for (int32_t k = 0; k < p->numbarvar; ++k) {
    // Each matrix variable stores one triangle, d(d+1)/2 entries, back to back in barx and bars; d
    // = 3 takes 6. The 64-bit d keeps the product from overflowing for large dimensions.
    int64_t d = p->barvardim[k];
    zero(d * (d + 1) / 2, sol->barx + pos);
    zero(d * (d + 1) / 2, sol->bars + pos);
    pos += d * (d + 1) / 2;
  }
}

// Clears values only; the keys basskc and basskx keep what they hold until rowcert_basic sets
// them.
void clear_basic(const prslv *p, prslv_sol *sol)
{
  double *conv[4] = {sol->basxc, sol->basy, sol->basslc, sol->bassuc};
  double *varv[3] = {sol->basxx, sol->basslx, sol->bassux};
  for (double *v : conv) zero(p->numcon, v);
  for (double *v : varv) zero(p->numvar, v);
}

// Interior part of the row certificate; y is +1 (lower side) or -1.
void rowcert_interior(const prslv_settings *settings, const prslv *p, prslv_sol *sol, int32_t n,
                      const int32_t *cols, const double *vals, int32_t i, double y)
{
  sysenvt *env = p->sysenv;
  sol->itrprosta = ZLM_PRO_STA_PRIM_INFEAS;
  sol->itrsolsta = ZLM_SOL_STA_PRIM_INFEAS_CER;
  for (int32_t k = 0; k < p->numcon; ++k) sol->skc[k] = prslv_keystatus(p->bkc[k]);
  for (int32_t j = 0; j < p->numvar; ++j) {
    sol->skx[j] = prslv_keystatus(p->bkx[j]);
    sol->slx[j] = sol->sux[j] = 0.0;
    // clear_interior does not reset snx, so it is done here, when the array exists.
    if (sol->snx) sol->snx[j] = 0.0;
  }
  // Only row i gets a nonzero dual. The other entries of y, slc and suc are zero because
  // prslv_initsol ran first, and the chosen side must have a bound for its dual to be allowed.
  if (y > 0.0) {
    SYSENV_ASSERT(env, prslv_haslower(p->bkc[i]));
    sol->skc[i] = p->bkc[i] == BK_FX ? ZLM_SK_FIX : ZLM_SK_LOW;
    sol->slc[i] = 1.0;
  } else {
    SYSENV_ASSERT(env, prslv_hasupper(p->bkc[i]));
    sol->skc[i] = p->bkc[i] == BK_FX ? ZLM_SK_FIX : ZLM_SK_UPR;
    sol->suc[i] = 1.0;
  }
  sol->y[i] = y;
  for (int32_t k = 0; k < n; ++k) {
    int32_t j = cols[k];
    double a = vals[k];
    if (sol->skx[j] == ZLM_SK_FIX) continue;
    // The bound dual must cancel a y in the column's equation. With a = 2.5 and y = -1 the product
    // is -2.5, so slx = 2.5; with y = 1 it is 2.5, so sux = 2.5.
    if (y * a < 0.0) {
      SYSENV_ASSERT(env, prslv_haslower(p->bkx[j]));
      sol->skx[j] = ZLM_SK_LOW;
      sol->slx[j] = std::max(0.0, -a * y);
    } else {
      if (!prslv_hasupper(p->bkx[j])) {
        prslv_dumpvar(settings, p, -1, 0, PRSLV_DUMP_CURRENT, j, p->bkx[j], p->blx[j], p->bux[j]);
        sysenv_fatal(env, __FILE__, __LINE__, "j=%d lower=%d y[i]=%e vali[k]=%e", j,
                     y > 0.0 ? 1 : 0, y, a);
      }
      sol->skx[j] = ZLM_SK_UPR;
      sol->sux[j] = std::max(0.0, a * y);
    }
  }
}

void rowcert_basic(const prslv *p, prslv_sol *sol, int32_t n, const int32_t *cols,
                   const double *vals, int32_t i, double y)
{
  sysenvt *env = p->sysenv;
  sol->basprosta = ZLM_PRO_STA_PRIM_INFEAS;
  sol->bassolsta = ZLM_SOL_STA_PRIM_INFEAS_CER;
  for (int32_t k = 0; k < p->numcon; ++k) {
    // Every constraint is basic, row i included, although it carries the nonzero dual; the columns
    // get nonbasic or superbasic keys.
    sol->basskc[k] = ZLM_SK_BAS;
    sol->basxc[k] = sol->basy[k] = sol->basslc[k] = sol->bassuc[k] = 0.0;
  }
  for (int32_t j = 0; j < p->numvar; ++j) {
    // A ranged column starts at its lower key; the loop over the row moves it to the upper key
    // when its dual falls on that side.
    sol->basskx[j] = prslv_keystatus(p->bkx[j]);
    sol->basxx[j] = sol->basslx[j] = sol->bassux[j] = 0.0;
  }
  if (y > 0.0) {
    SYSENV_ASSERT(env, prslv_haslower(p->bkc[i]));
    sol->basslc[i] = 1.0;
  } else {
    SYSENV_ASSERT(env, prslv_hasupper(p->bkc[i]));
    sol->bassuc[i] = 1.0;
  }
  sol->basy[i] = y;
  for (int32_t k = 0; k < n; ++k) {
    int32_t j = cols[k];
    double a = vals[k];
    if (sol->basskx[j] == ZLM_SK_FIX) continue;
    if (a * y <= 0.0) {
      if (!prslv_haslower(p->bkx[j]))
        sysenv_fatal(env, __FILE__, __LINE__, "j: %d i: %d by: %e vali: %e", j, i, y, a);
      sol->basskx[j] = ZLM_SK_LOW;
      sol->basslx[j] = -a * y;
    } else {
      if (!prslv_hasupper(p->bkx[j]))
        sysenv_fatal(env, __FILE__, __LINE__, "j: %d i: %d by: %e vali: %e", j, i, y, a);
      sol->basskx[j] = ZLM_SK_UPR;
      sol->bassux[j] = a * y;
    }
  }
}

}  // namespace

// A ranged key maps to the lower status, and a free or unknown key to superbasic.
int32_t prslv_keystatus(int32_t bk)
{
  switch (bk) {
    case BK_LO: return ZLM_SK_LOW;
    case BK_UP: return ZLM_SK_UPR;
    case BK_FX: return ZLM_SK_FIX;
    case BK_RA: return ZLM_SK_LOW;
    default: return ZLM_SK_SUPBAS;
  }
}

// Differs from prslv_keystatus only in the default: a free or unknown key gives the upper status,
// never superbasic.
int32_t prslv_keystatusnb(int32_t bk)
{
  switch (bk) {
    case BK_LO: return ZLM_SK_LOW;
    case BK_UP: return ZLM_SK_UPR;
    case BK_FX: return ZLM_SK_FIX;
    case BK_RA: return ZLM_SK_LOW;
    default: return ZLM_SK_UPR;
  }
}

// a, b and c are the extra entries for the starts, the statuses and doty; a value of zero or less
// leaves that array alone. Each new array is obtained before its old one is released and its
// capacity is raised last, so a failure leaves sol consistent, with any earlier growth kept.
int32_t prslv_growaccsol(sysenvt *sysenv, mathenvt *mathenv, const afcocot *acc, prslv_sol *sol,
                         int64_t a, int64_t b, int64_t c)
{
  if (a > 0) {
    size_t cap = static_cast<size_t>(sol->accstartcap + a), n = sol->accstartnum;
    int64_t *starts = SYSENV_ALLOC(sysenv, cap, int64_t);
    int64_t *dstarts = SYSENV_ALLOC(sysenv, cap, int64_t);
    // Either request may have failed alone, so both blocks are given back and sol still owns its
    // old arrays.
    if (!starts || !dstarts) {
      SYSENV_FREE(sysenv, starts);
      SYSENV_FREE(sysenv, dstarts);
      return PRSLV_SPACE;
    }
    if (n > 0) {
      std::memcpy(starts, sol->statusacc_p, n * sizeof(int64_t));
      std::memcpy(dstarts, sol->dotystart, n * sizeof(int64_t));
    }
    SYSENV_FREE(sysenv, sol->statusacc_p);
    SYSENV_FREE(sysenv, sol->dotystart);
    sol->statusacc_p = starts;
    sol->dotystart = dstarts;
    sol->accstartcap += a;
  }
  if (b > 0) {
    // Every entry in use is kept (a per-member ACC holds several entries).
    int32_t *status = SYSENV_ALLOC(sysenv, static_cast<size_t>(sol->statusacccap + b), int32_t);
    if (!status) return PRSLV_SPACE;
    if (sol->statusacclen > 0)
      std::memcpy(status, sol->statusacc, static_cast<size_t>(sol->statusacclen) * sizeof(int32_t));
    SYSENV_FREE(sysenv, sol->statusacc);
    sol->statusacc = status;
    sol->statusacccap += b;
  }
  if (c > 0) {
    double *doty =
        static_cast<double *>(mathenv->k.alloc(mathenv, __FILE__, __LINE__, sol->dotycap + c));
    if (!doty) return PRSLV_SPACE;
    // The values are copied ACC by ACC, so acc must still hold the dimensions with which the first
    // accstartnum blocks were sized. New entries are not set here.
    for (int64_t k = 0; k < sol->accstartnum; ++k) {
      int64_t s = sol->dotystart[k];
      std::copy(sol->doty + s, sol->doty + s + acc->dim[k], doty + s);
    }
    void *old = sol->doty;
    mathenv->k.freebuf(mathenv, __FILE__, __LINE__, &old);
    sol->doty = doty;
    sol->dotycap += c;
  }
  return PRSLV_OK;
}

int32_t prslv_initsol(const prslv *p, prslv_sol *sol)
{
  // Sizing precedes clearing, which indexes through the starts it sets. Running out of space is
  // the only failure.
  if (sol->itrwanted && p->acc && size_accsol(p, sol)) return PRSLV_SPACE;
  if (sol->itrwanted) clear_interior(p, sol);
  if (sol->baswanted) clear_basic(p, sol);
  return PRSLV_OK;
}

// lower is nonzero when the largest activity stays below blc[i], and zero when the smallest
// exceeds buc[i].
int32_t prslv_certrowinfeas(const prslv_settings *settings, const prslv *p, prslv_sol *sol,
                            prslv_stats *stats, const prslv_work *work, int32_t lower, int32_t n,
                            const int32_t *cols, const double *vals, int32_t i)
{
  prslv_printf(settings, p, 1, "Problem is primal infeasible : %d\n", i);
  SYSENV_ASSERT(p->sysenv, i >= 0 && i < p->numcon);
  // The status is set before any allocation, so it stays 4 even when the certificate cannot be set
  // up.
  stats->status = 4;
  prslv_reportinfeasible(settings, p, stats, i, lower ? BK_UP : BK_LO, work->actmin[i],
                         work->actmax[i], n, cols, vals);
  int32_t r = prslv_initsol(p, sol);
  if (r) return r;
  // The certificate's value is the gap between bound and activity. For 2 x1 - x2 >= 10 with x1 <=
  // 3 and x2 >= 1, y = 1 gives sux = 2 and slx = 1, and the value 10 - 6 + 1 = 5 equals blc minus
  // the largest activity 5.
  double y = lower ? 1.0 : -1.0;
  if (sol->itrwanted) rowcert_interior(settings, p, sol, n, cols, vals, i, y);
  if (sol->baswanted) rowcert_basic(p, sol, n, cols, vals, i, y);
  return PRSLV_OK;
}
