// Column merged into its constraint. A column j whose only entry in a row
// that is not free lies in row i (coefficient b), with cx_j = -b cc_i within
// the caller's tolerance, only shifts the activity of row i: the row
// a x + b x_j in [blc, buc] with x_j in [blx, bux] becomes a x in
// [blc - b bux, buc - b blx] (b >= 0; the bounds of j swap for b < 0), and
// j leaves the problem. A side that j cannot bound is lost; a row that
// loses both is freed, its cost moving onto its other columns. An equality
// keeps its key only while its bounds stay equal and becomes a range when
// j's range separates them.
//
// Record DUPLICATECONVAR, nz = 0 when the row stays and conz_i - 1 when it
// is freed:
//   ints    [i, old bkc_i, j, bkx_j, nz, the row's other live columns]
//   doubles [cc_i, old blc_i, old buc_i, cx_j, b, blx_j, bux_j,
//            the matching coefficients]
#include <algorithm>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "prslv/prlogred.h"
#include "prslv/prslvstk.h"
#include "zolma.h"

namespace {

struct rowbounds {
  int32_t bk;
  double bl, bu;
};

// Row bounds of a x once b x_j is taken out.
rowbounds without_column(const prslv *p, int32_t i, int32_t j, double b)
{
  rowbounds rb{p->bkc[i], p->blc[i], p->buc[i]};
  int32_t bkx = p->bkx[j];
  bool lowok = b >= 0.0 ? prslv_hasupper(bkx) : prslv_haslower(bkx);
  double lowshift = b >= 0.0 ? p->bux[j] : p->blx[j];
  bool upok = b >= 0.0 ? prslv_haslower(bkx) : prslv_hasupper(bkx);
  double upshift = b >= 0.0 ? p->blx[j] : p->bux[j];
  if (prslv_haslower(rb.bk)) {
    if (lowok)
      rb.bl -= b * lowshift;
    else
      rb.bk = rb.bk == BK_LO ? BK_FR : BK_UP;
  }
  if (prslv_hasupper(rb.bk)) {
    if (upok)
      rb.bu -= b * upshift;
    else
      rb.bk = rb.bk == BK_UP ? BK_FR : BK_LO;
  }
  // An equality whose two bounds moved apart is a range from now on.
  if (rb.bk == BK_FX && rb.bl != rb.bu) rb.bk = BK_RA;
  return rb;
}

void keep_convardup(const prslv_settings *settings, const prslv *p, prslv_sol *sol, int32_t i,
                    int32_t j, int32_t newbk, int32_t ncol, const int32_t *rows,
                    const double *vals)
{
  sol->skx[j] = ZLM_SK_FIX;
  int32_t &s = sol->skc[i];
  if (newbk == BK_FR)
    s = settings->removedconbasic ? ZLM_SK_BAS : ZLM_SK_UNK;
  else if (newbk == BK_UP && s == ZLM_SK_LOW)
    s = ZLM_SK_UNK;
  else if (newbk == BK_LO && s == ZLM_SK_UPR)
    s = ZLM_SK_UNK;
  if (settings->update_primal) {
    for (int32_t q = 0; q < ncol; ++q)
      if (p->bkc[rows[q]] != BK_FR) sol->xc[rows[q]] -= vals[q] * sol->xx[j];
    if (newbk == BK_FR) sol->xc[i] = 0.0;
    sol->xx[j] = p->blx[j];
  }
  if (settings->update_dual) {
    if (newbk == BK_FR) sol->y[i] = sol->slc[i] = sol->suc[i] = 0.0;
    sol->slx[j] = std::max(p->cx[j], 0.0);
    sol->sux[j] = std::max(-p->cx[j], 0.0);
  }
}

}  // namespace

int32_t prslv_mergeconvardup(const char *file, int line, const prslv_settings *settings, prslv *p,
                             prslv_sol *sol, prslv_stats *stats, prslv_work *work, int32_t i,
                             int32_t j, double b, int32_t nrow, const int32_t *cols,
                             const double *rvals, int32_t ncol, const int32_t *rows,
                             const double *cvals)
{
  sysenvt *env = p->sysenv;
  SYSENV_ASSERT(env, i >= 0 && i < p->numcon);
  rowbounds rb = without_column(p, i, j, b);
  bool freed = rb.bk == BK_FR;
  if (freed) SYSENV_ASSERT(env, work->conz[i] > 0);
  int32_t nz = freed ? work->conz[i] - 1 : 0;
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r =
      prslvstk_push(p, settings, stats, DUPLICATECONVAR, nz + 5, nz + 7, 0, 0, &ints, &dbls);
  if (r) return r;
  int32_t base = settings->log_index_base;
  prslv_printf(settings, p, 5, "Constraint variable %d and variable %d is duplicate. %d\n",
               i + base, j + base, work->conz[i]);
  prslv_dumpcon(settings, p, 3, 0, PRSLV_DUMP_CURRENT, i, p->bkc[i], p->blc[i], p->buc[i]);
  prslv_dumpvar(settings, p, 3, 0, PRSLV_DUMP_CURRENT, j, p->bkx[j], p->blx[j], p->bux[j]);
  ints[0] = i;
  ints[1] = p->bkc[i];
  ints[2] = j;
  ints[3] = p->bkx[j];
  ints[4] = nz;
  dbls[0] = p->cc[i];
  dbls[1] = p->blc[i];
  dbls[2] = p->buc[i];
  dbls[3] = p->cx[j];
  dbls[4] = b;
  dbls[5] = p->blx[j];
  dbls[6] = p->bux[j];

  prslv_updconact(settings, p, work, j, ncol, rows, cvals, BK_FX, 0.0, 0.0);
  work->conz[i] -= 1;
  prslv_fixvar(settings, p, stats, work->varnz, j, 0.0, 0.0);
  if (freed) {
    int32_t count = 0;
    for (int32_t q = 0; q < nrow; ++q) {
      int32_t m = cols[q];
      if (m == j || p->bkx[m] == BK_FX) continue;
      if (count < nz) {
        ints[5 + count] = m;
        dbls[7 + count] = rvals[q];
      }
      ++count;
      work->varnz[m] -= 1;
      SYSENV_ASSERT(env, work->varnz[m] >= 0);
      if (work->varnz[m] == 1) prslv_marklist_add(&work->marks, m);
      p->cx[m] += rvals[q] * p->cc[i];
    }
    if (count != work->conz[i]) {
      sysenv_printf(env, "i: %d nz: %d connz: %d\n", i, count, work->conz[i]);
      SYSENV_ASSERT(env, false);
    }
    prslv_freecon(settings, p, stats, work->conz, 0.0, i);
  } else {
    prslv_putconbound(settings, p, stats, i, p->cc[i], rb.bk, rb.bl, rb.bu);
  }
  prslvstk_commit(p, settings, stats, &ints, &dbls);
  if (settings->update_primal || settings->update_dual)
    keep_convardup(settings, p, sol, i, j, rb.bk, ncol, rows, cvals);
  return PRSLV_OK;
}
