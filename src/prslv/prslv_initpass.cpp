// Stage "Check initial" of presolve: one sweep over the constraints
// (nearly fixed ranged rows, rows infeasible on their activity bounds,
// redundant rows, forcing rows), then the doubleton blocks (an equality of
// two entries whose second column occurs nowhere else folds the first
// column into the second), and, when the problem looks suitable, the first
// dependency check, bound improvement and eliminator runs.
#include <algorithm>
#include <cmath>

#include "cpub/bitvec.h"
#include "cpub/spmat.h"
#include "cpub/stkbuf.h"
#include "cpub/sysenv.h"
#include "prslv/checkcon.h"
#include "prslv/prlogred.h"
#include "prslv/prslv_passes.h"
#include "prslv/reduce.h"
#include "prslv/rowcheck.h"

namespace {

enum : int32_t { STAGE_INITIAL = 3 };

// One row of the sweep.
int32_t sweep_row(const prslv_settings *settings, prslv *p, prslv_sol *sol, prslv_stats *stats,
                  prslv_work *work, spmatt *acolt, int32_t i)
{
  double tolx = settings->tolx;
  if (p->bkc[i] == BK_FR) return 0;
  if (p->bkc[i] == BK_RA && prslv_eq_tol(p, settings, p->blc[i], p->buc[i])) {
    int32_t r = prslv_fixconval(settings, p, sol, stats, work, i, p->blc[i]);
    if (r || stats->status) return r;
  }
  if (!work->conok[i] || p->bkc[i] == BK_FR) return 0;
  int32_t r = prslv_row_check(settings, p, sol, stats, work, acolt, i);
  if (r || stats->status || p->bkc[i] == BK_FR) return r;
  int32_t bk = p->bkc[i];
  bool lo = !prslv_haslower(bk) || (work->minninf[i] == 0 && work->actmin[i] >= p->blc[i] - tolx);
  bool up = !prslv_hasupper(bk) || (work->maxninf[i] == 0 && work->actmax[i] <= p->buc[i] + tolx);
  int32_t n = static_cast<int32_t>(acolt->end[i] - acolt->begin[i]);
  const int32_t *cols = acolt->index + acolt->begin[i];
  const double *vals = acolt->value + acolt->begin[i];
  if (lo && up) {
    int32_t refused = 0;
    r = prslv_dropconbound(settings, p, sol, stats, work, i, n, cols, vals, 1, 1, &refused);
    if (r || stats->status || p->bkc[i] == BK_FR) return r;
  }
  int32_t onlow = 0, onupr = 0;
  prslv_forcing_check(__FILE__, __LINE__, settings, p, work, acolt, i, &onlow, &onupr);
  if (onlow || onupr) return prslv_forcingcon(settings, p, sol, stats, work, acolt, i, onlow, nullptr);
  return 0;
}

// A ranged or fixed column after a block: crossing bounds are checked in
// the scale of the bounds they came from, and bounds that meet within tolx
// fix it.
int32_t settle_root(const prslv_settings *settings, prslv *p, prslv_sol *sol, prslv_stats *stats,
                    prslv_work *work, int32_t s, double boundscale)
{
  if (p->bkx[s] != BK_RA && p->bkx[s] != BK_FX) return 0;
  double d = p->bux[s] - p->blx[s];
  if (d < 0.0) {
    int32_t r = prslv_chkcrossvar(settings, p, sol, stats, work, s, boundscale);
    if (r || stats->status) return r;
    d = p->bux[s] - p->blx[s];
  }
  if (p->bkx[s] == BK_FX || !prslv_narrowbox(p, settings, s, p->blx[s], p->bux[s])) return 0;
  const spmatt *a = p->a;
  int32_t n = static_cast<int32_t>(a->end[s] - a->begin[s]);
  return prslv_removefixvar(settings, p, sol, stats, work, s, n, a->index + a->begin[s],
                            a->value + a->begin[s], (p->blx[s] + p->bux[s]) / 2.0, 0);
}

// Finds and eliminates the doubleton blocks (i, s, H): row i an equality
// a_iH x_H + a_is x_s = b, s in no other row. H leaves the problem and its
// other entries move onto s.
int32_t doubleton_blocks(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                         prslv_stats *stats, prslv_work *work, spmatt *acolt, stkbuft *stkbuf)
{
  sysenvt *env = p->sysenv;
  spmatt *a = p->a;
  int32_t m = p->numcon;
  int32_t *brow = STKBUF_PUSH(stkbuf, std::max(m, 1), int32_t);
  int32_t *bsgl = STKBUF_PUSH(stkbuf, std::max(m, 1), int32_t);
  int32_t *broot = STKBUF_PUSH(stkbuf, std::max(m, 1), int32_t);
  double *shift = STKBUF_PUSH(stkbuf, std::max(m, 1), double);
  std::fill(shift, shift + std::max(m, 1), 0.0);
  int32_t nb = 0;
  for (int32_t H = 0; H < p->numvar && nb < m; ++H) {
    if (p->bkx[H] == BK_FX || work->varnz[H] <= 1 || !work->varok[H]) continue;
    for (int64_t q = a->begin[H]; q < a->end[H]; ++q) {
      int32_t i = a->index[q];
      if (work->conz[i] != 2 || !work->conok[i] || p->bkc[i] != BK_FX) continue;
      int32_t s = -1;
      double ais = 0.0;
      for (int64_t t = acolt->begin[i]; t < acolt->end[i]; ++t) {
        int32_t k = acolt->index[t];
        if (k != H && p->bkx[k] != BK_FX) s = k, ais = acolt->value[t];
      }
      if (s < 0 || work->varnz[s] != 1 || !(std::fabs(a->value[q]) >= 1e-4 * std::fabs(ais)))
        continue;
      // Taking H out through i must not swamp H's other rows (the blocks
      // chosen so far are in shift): -8030.87 x3 beside the constant 5139
      // of an ACC row took a shift of 1.6e8 through an entry 1.2e-4, and
      // the reduced problem's answer came back with a dual violation 9e-4.
      int32_t nh = static_cast<int32_t>(a->end[H] - a->begin[H]);
      if (prslv_swamps_rows(p, i, a->value[q], nh, a->index + a->begin[H], a->value + a->begin[H],
                            shift, nullptr))
        continue;
      brow[nb] = i;
      bsgl[nb] = s;
      broot[nb] = H;
      ++nb;
      break;
    }
  }
  int32_t r = 0;
  if (nb > 0) {
    int32_t *rows = STKBUF_PUSH(stkbuf, m, int32_t);
    double *vals = STKBUF_PUSH(stkbuf, m, double);
    int32_t *bits = STKBUF_PUSH(stkbuf, bitvec_numwords(m) + 1, int32_t);
    int32_t *outl = STKBUF_PUSH(stkbuf, m, int32_t);
    std::fill(bits, bits + bitvec_numwords(m) + 1, 0);
    prslv_gatherview view{env, work->conz, work->varnz, p->bkc, p->bkx, a, acolt};
    for (int32_t b = nb - 1; b >= 0 && r == 0 && stats->status == 0; --b) {
      int32_t i = brow[b], s = bsgl[b], H = broot[b];
      // The pair may have changed through an earlier block.
      if (p->bkc[i] != BK_FX || work->conz[i] != 2 || p->bkx[H] == BK_FX || p->bkx[s] == BK_FX ||
          work->varnz[s] != 1)
        continue;
      SYSENV_ASSERT(env, work->varok[H] != 0);
      prslv_rootcol root{0, rows, vals, bits};
      int32_t nout = 0;
      r = prslv_doubletonblock(settings, p, sol, stats, work, s, 1, &i, &H, nullptr, &view,
                               prslv_gather_rowcol, &root, &nout, outl);
      if (r || stats->status) break;
      SYSENV_ASSERT(env, p->bkx[H] == BK_FX && p->bkx[s] != BK_FX && p->bkc[i] == BK_FR);
      spmat_swapvec(a, s, H);
      SYSENV_ASSERT(env, root.n <= a->end[s] - a->begin[s]);
      for (int32_t e = 0; e < root.n; ++e) {
        a->index[a->begin[s] + e] = rows[e];
        a->value[a->begin[s] + e] = vals[rows[e]];
      }
      bitvec_clearlisted(root.n, bits, rows);
      SYSENV_ASSERT(env, spmat_truncvec(a, s, root.n) == 1);
      SYSENV_ASSERT(env, spmat_truncvec(a, H, 0) == 1);
      r = settle_root(settings, p, sol, stats, work, s, root.boundscale);
    }
    STKBUF_POP(stkbuf, outl);
    STKBUF_POP(stkbuf, bits);
    STKBUF_POP(stkbuf, vals);
    STKBUF_POP(stkbuf, rows);
    spmatt *at = acolt;
    SYSENV_ASSERT(env, spmat_transpose(a, nullptr, 0, 0, &at) == 1);
  }
  STKBUF_POP(stkbuf, shift);
  STKBUF_POP(stkbuf, broot);
  STKBUF_POP(stkbuf, bsgl);
  STKBUF_POP(stkbuf, brow);
  return r;
}

// Equality doubletons (d2), equalities of four entries (d4) and free
// columns (f).
void count_shapes(const prslv *p, const prslv_work *work, int32_t *d2, int32_t *d4, int32_t *f)
{
  *d2 = *d4 = *f = 0;
  for (int32_t i = 0; i < p->numcon; ++i) {
    if (!work->conok[i] || p->bkc[i] != BK_FX) continue;
    *d2 += work->conz[i] == 2;
    *d4 += work->conz[i] == 4;
  }
  for (int32_t j = 0; j < p->numvar; ++j) *f += p->bkx[j] == BK_FR && work->varok[j];
}

}  // namespace

int32_t prslv_initial_pass(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                           prslv_stats *stats, prslv_work *work, spmatt *acolt, stkbuft *stkbuf,
                           void *handle, prslv_progressfunc fn)
{
  systimert timer{};
  prslv_log_begin(settings, p, "Check initial", &timer);
  prslv_stage_begin(p, settings, stats, STAGE_INITIAL, &timer);
  int32_t r = 0;
  for (int32_t i = 0; i < p->numcon && r == 0 && stats->status == 0; ++i)
    r = sweep_row(settings, p, sol, stats, work, acolt, i);
  if (r == 0 && stats->status == 0 && settings->doubleton_vars)
    r = doubleton_blocks(settings, p, sol, stats, work, acolt, stkbuf);
  prslv_printf(settings, p, 2, "%-40s: %-8d\n", "Number of cons. rem. by dou.",
               stats->doubleton_cons_removed);
  int32_t tries = settings->elim_max_num_tries;
  if (r == 0 && stats->status == 0 && settings->fold_mode == 0 &&
      (tries < 0 || stats->elim_runs < tries)) {
    int32_t m = p->numcon, d2 = 0, d4 = 0, f = 0;
    count_shapes(p, work, &d2, &d4, &f);
    if (d2 + f >= m / 5 && d4 <= m / 10 && settings->lindep_use &&
        stats->free_con_after < stats->numcon_before) {
      r = prslv_event(p, handle, fn, PRSLV_EVENT_HEARTBEAT, stats);
      if (r == 0) r = prslv_pass_lindep(settings, p, sol, stats, work, acolt, stkbuf, handle, fn);
    }
    int32_t d4first = d4;
    count_shapes(p, work, &d2, &d4, &f);
    if ((d2 + f >= m / 5 || d4first >= m / 10) && r == 0 && stats->status == 0) {
      r = prslv_pass_improve_bounds(settings, 0, p, sol, stats, work, acolt, stkbuf, handle, fn);
      if (r == 0 && stats->status == 0)
        r = prslv_eliminate(__FILE__, __LINE__, settings, p, sol, stats, work, acolt, stkbuf,
                            handle, fn);
    }
  }
  prslv_check_resp(p->sysenv, r);
  prslv_stage_end(p, settings, stats, sol, STAGE_INITIAL, &timer);
  prslv_log_end(settings, p, stats, "Check initial", r, &timer);
  return r;
}
