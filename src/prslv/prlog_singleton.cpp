// Singleton constraints: a constraint i with one active entry a = a_ij says
// no more than a bound on x_j. Its bounds divided by a become bounds of j
// where they are tighter (by more than tolx) than those j has, its cost
// moves onto j (cc_i a x_j), and the constraint is freed. A constraint that
// implies nothing tighter is dropped (DROPCON); implied bounds that pin x_j
// fix it (FIXVAR follows). Implied bounds that contradict those of j by more
// than the tolerances make the problem primal infeasible.
//
// Record SINGLETONCON (ints; doubles):
//   [i, j, t, old bkc_i, old bkx_j]; [old blc_i, old buc_i, old blx_j, old bux_j, a, old cc_i]
// t is the key of the implied bounds that were kept (tighter than j's own;
// an equation's sides but one equal to j's own).
// The push reserves n + 3 ints and n + 2 doubles (n the length of column j)
// as scratch; only the 5 ints and 6 doubles are stored.
//
// Certificate of a contradiction (prslv_infeascon): y_i = h / a with h = -1
// when the implied upper bound lies below blx_j and h = 1 when the implied
// lower bound lies above bux_j; x_j takes the bound dual -a y_i on its
// violated side.
#include <algorithm>
#include <cmath>
#include <limits>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "prslv/prlogred.h"
#include "prslv/prslvstk.h"
#include "prslv/rowcheck.h"
#include "zolma.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

int32_t keyof(bool lower, bool upper)
{
  if (lower && upper) return BK_RA;
  if (lower) return BK_LO;
  if (upper) return BK_UP;
  return BK_FR;
}

double entry_of(const prslv *p, int32_t i, int32_t n, const int32_t *rows, const double *vals)
{
  for (int32_t k = 0; k < n; ++k)
    if (rows[k] == i) return vals[k];
  SYSENV_ASSERT(p->sysenv, false);
  return 0.0;
}

// Largest entry of each row over all columns, fixed ones too (their entries
// stay in a); scale has numcon places.
void row_scales(const prslv *p, double *scale)
{
  const spmatt *a = p->a;
  std::fill(scale, scale + p->numcon, 0.0);
  for (int32_t j = 0; j < p->numvar; ++j)
    for (int64_t q = a->begin[j]; q < a->end[j]; ++q)
      scale[a->index[q]] = std::max(scale[a->index[q]], std::fabs(a->value[q]));
}

// An empty row that misses its bounds by a larger margin against its
// entries than singleton row i misses x_j's bounds (viol, in the row's
// units), or -1. Fixing the columns that emptied a row moved their entries
// into its bounds; undoing them carries the row's dual times those entries
// into the certificate, so a margin of 1e-5 beside an entry 1e7 gives a
// valid but badly scaled one where an empty row of margin 2 beside entries
// near 1 gives a good one.
int32_t better_empty_row(const prslv_settings *settings, const prslv *p, const prslv_work *work,
                         int32_t i, double viol)
{
  int32_t m = p->numcon;
  double *scale = SYSENV_CALLOC(p->sysenv, static_cast<size_t>(std::max(m, 1)), double);
  if (scale == nullptr) return -1;
  row_scales(p, scale);
  double tolx = settings->tolx, best = viol / std::max(1.0, scale[i]);
  int32_t found = -1;
  for (int32_t k = 0; k < m; ++k) {
    int32_t bk = p->bkc[k];
    if (k == i || bk == BK_FR || !work->conok[k] || work->conz[k] != 0) continue;
    double margin = 0.0;
    if (prslv_haslower(bk) && p->blc[k] > tolx)
      margin = p->blc[k];
    else if (prslv_hasupper(bk) && p->buc[k] < -tolx)
      margin = -p->buc[k];
    if (margin <= settings->tol_primal_perturbation) continue;
    double rel = margin / std::max(1.0, scale[k]);
    if (rel > best) best = rel, found = k;
  }
  SYSENV_FREE(p->sysenv, scale);
  return found;
}

// The implied bounds (t, l, u) after the tolerance clamps of a contradiction
// within tolx in the constraint's units. Answers false when the
// contradiction is real: one within tolx in x_j's units is a miss |a| times
// that in the constraint's, 9e-9 beside an entry 1e4 misses it by 9e-5.
bool clamp_contradiction(const prslv_settings *settings, const prslv *p, int32_t i, int32_t j,
                         double a, int32_t t, double *l, double *u)
{
  sysenvt *env = p->sysenv;
  double tolx = settings->tolx;
  int32_t bkc = p->bkc[i], bkx = p->bkx[j];
  if (prslv_hasupper(t) && prslv_haslower(bkx) && *u < p->blx[j]) {
    double viol;
    if (a >= 0.0) {
      SYSENV_ASSERT(env, prslv_hasupper(bkc));
      viol = a * p->blx[j] - p->buc[i];
    } else {
      SYSENV_ASSERT(env, prslv_haslower(bkc));
      viol = p->blc[i] - a * p->blx[j];
    }
    if (viol > tolx) return false;
    if (*u < p->blx[j] - tolx) *u = p->blx[j];
    return true;
  }
  if (prslv_haslower(t) && prslv_hasupper(bkx) && *l > p->bux[j]) {
    double viol;
    if (a >= 0.0) {
      SYSENV_ASSERT(env, prslv_haslower(bkc));
      viol = p->blc[i] - a * p->bux[j];
    } else {
      SYSENV_ASSERT(env, prslv_hasupper(bkc));
      viol = a * p->bux[j] - p->buc[i];
    }
    if (viol > tolx) return false;
    if (*l > p->bux[j] + tolx) *l = p->bux[j];
  }
  return true;
}

// Drops the implied sides that are not tighter than j's own by more than
// tolx, in j's units and, for an entry above 1, in the constraint's: x_j
// <= 8e-10 from 240000 x_j <= 1.9e-4 beside x_j <= 1e-8 is within tolx of
// j's own bound, but x_j at 1e-8 misses the constraint by 2.2e-3. An
// equation keeps its sides but one that j's own bound gives exactly, whose
// dual then stays on j's bound: through the equation it would come back
// divided by a, which for a small a (3e-6 x_j = 0 with x_j >= 0) swells the
// dual and those of the rows undone after it.
int32_t refine(const prslv_settings *settings, const prslv *p, int32_t j, double a, int32_t t,
               double l, double u)
{
  int32_t bkx = p->bkx[j];
  if (t == BK_FX) {
    bool lower = !(prslv_haslower(bkx) && l == p->blx[j]);
    bool upper = !(prslv_hasupper(bkx) && u == p->bux[j]);
    return lower && upper ? BK_FX : keyof(lower, upper);
  }
  double tolx = settings->tolx / std::max(1.0, std::fabs(a));
  bool lower = prslv_haslower(t) && !(prslv_haslower(bkx) && l <= p->blx[j] + tolx);
  bool upper = prslv_hasupper(t) && !(prslv_hasupper(bkx) && u >= p->bux[j] - tolx);
  return keyof(lower, upper);
}

struct newbounds {
  int32_t bk;
  double bl, bu;
};

// The bounds of j after the implied ones (key t) are put in.
newbounds combine(const prslv_settings *settings, const prslv *p, int32_t j, int32_t t, double l,
                  double u)
{
  int32_t bkx = p->bkx[j];
  bool haslo = prslv_haslower(t) || prslv_haslower(bkx);
  bool hasup = prslv_hasupper(t) || prslv_hasupper(bkx);
  newbounds nb{keyof(haslo, hasup), -kInf, kInf};
  if (haslo) nb.bl = prslv_haslower(t) ? l : p->blx[j];
  if (hasup) nb.bu = prslv_hasupper(t) ? u : p->bux[j];
  if ((nb.bk == BK_RA || t == BK_FX) && prslv_narrowbox(p, settings, j, nb.bl, nb.bu)) {
    nb.bk = BK_FX;
    nb.bl = nb.bu = (nb.bl + nb.bu) / 2.0;
  } else if (nb.bk == BK_RA && nb.bl >= nb.bu) {
    nb.bl = nb.bu = (nb.bl + nb.bu) / 2.0;
  }
  return nb;
}

// The kept solution after the constraint's bounds moved onto j.
void keep_singleton(const prslv_settings *settings, const prslv *p, prslv_sol *sol, int32_t i,
                    int32_t j, double a, int32_t oldbkc, int32_t newbk)
{
  int32_t s = sol->skc[i];
  sol->skc[i] = settings->removedconbasic ? ZLM_SK_BAS : ZLM_SK_UNK;
  if (newbk == BK_FX) {
    sol->skx[j] = ZLM_SK_FIX;
  } else if (sol->skx[j] == ZLM_SK_BAS && s != ZLM_SK_BAS) {
    if (s == ZLM_SK_SUPBAS || a >= 0.0)
      sol->skx[j] = s;
    else if (s == ZLM_SK_LOW)
      sol->skx[j] = ZLM_SK_UPR;
    else if (s == ZLM_SK_UPR)
      sol->skx[j] = ZLM_SK_LOW;
  }
  if (!settings->update_dual) return;
  bool lo = prslv_haslower(oldbkc), up = prslv_hasupper(oldbkc);
  if (a >= 0.0) {
    if (up) sol->sux[j] += a * sol->suc[i];
    if (lo) sol->slx[j] += a * sol->slc[i];
  } else {
    if (up) sol->slx[j] -= a * sol->suc[i];
    if (lo) sol->sux[j] -= a * sol->slc[i];
  }
  sol->y[i] = -p->cc[i];
  sol->slc[i] = sol->suc[i] = 0.0;
}

// The redundant constraint: dropped with both bounds.
int32_t drop_redundant(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                       prslv_stats *stats, prslv_work *work, int32_t i, int32_t j, double a)
{
  if ((settings->update_primal || settings->update_dual) && sol->skx[j] == ZLM_SK_BAS &&
      sol->skc[i] != ZLM_SK_BAS) {
    sol->skc[i] = ZLM_SK_BAS;
    sol->skx[j] = ZLM_SK_SUPBAS;
  }
  int32_t refused = 0;
  return prslv_dropconbound(settings, p, sol, stats, work, i, 1, &j, &a, 1, 1, &refused);
}

// The implied bound of j that constraint i gives on one side (upper when
// upper is set), with 2 when it is tighter than j's own, 1 when j's own
// bound stands, 0 when there is none.
int32_t side_bound(const prslv *p, int32_t i, int32_t j, double a, bool upper, double *bound)
{
  bool fromupper = (a > 0.0) == upper;
  int32_t bkc = p->bkc[i], bkx = p->bkx[j];
  bool own = upper ? prslv_hasupper(bkx) : prslv_haslower(bkx);
  double mine = upper ? p->bux[j] : p->blx[j];
  bool has = fromupper ? prslv_hasupper(bkc) : prslv_haslower(bkc);
  double imp = (fromupper ? p->buc[i] : p->blc[i]) / a;
  if (has && (!own || (upper ? imp < mine : imp > mine))) {
    *bound = imp;
    return 2;
  }
  *bound = mine;
  return own ? 1 : 0;
}

void infeas_interior(const prslv *p, prslv_sol *sol, int32_t i, int32_t j, double a, double yi)
{
  sol->itrprosta = ZLM_PRO_STA_PRIM_INFEAS;
  sol->itrsolsta = ZLM_SOL_STA_PRIM_INFEAS_CER;
  for (int32_t k = 0; k < p->numcon; ++k) {
    sol->skc[k] = prslv_keystatus(p->bkc[k]);
    sol->y[k] = sol->slc[k] = sol->suc[k] = sol->xc[k] = 0.0;
  }
  for (int32_t k = 0; k < p->numvar; ++k) {
    sol->skx[k] = prslv_keystatus(p->bkx[k]);
    sol->slx[k] = sol->sux[k] = sol->xx[k] = 0.0;
  }
  sol->y[i] = yi;
  bool fixc = sol->skc[i] == ZLM_SK_FIX, fixx = sol->skx[j] == ZLM_SK_FIX;
  if (yi > 0.0) {
    if (!fixc) sol->skc[i] = ZLM_SK_LOW;
    sol->slc[i] = yi;
  } else {
    if (!fixc) sol->skc[i] = ZLM_SK_UPR;
    sol->suc[i] = -yi;
  }
  double r = a * yi;
  if (r < 0.0) {
    if (!fixx) sol->skx[j] = ZLM_SK_LOW;
    sol->slx[j] = -r;
  } else {
    if (!fixx) sol->skx[j] = ZLM_SK_UPR;
    sol->sux[j] = r;
  }
}

void infeas_basic(const prslv *p, prslv_sol *sol, int32_t i, int32_t j, double a, double yi)
{
  sol->basprosta = ZLM_PRO_STA_PRIM_INFEAS;
  sol->bassolsta = ZLM_SOL_STA_PRIM_INFEAS_CER;
  for (int32_t k = 0; k < p->numcon; ++k) {
    sol->basskc[k] = ZLM_SK_BAS;
    sol->basy[k] = sol->basslc[k] = sol->bassuc[k] = 0.0;
  }
  for (int32_t k = 0; k < p->numvar; ++k) {
    sol->basskx[k] = prslv_keystatus(p->bkx[k]);
    sol->basslx[k] = sol->bassux[k] = 0.0;
  }
  sol->basy[i] = yi;
  if (yi >= 0.0)
    sol->basslc[i] = yi;
  else
    sol->bassuc[i] = -yi;
  bool fixx = sol->basskx[j] == ZLM_SK_FIX;
  double r = a * yi;
  if (r < 0.0) {
    if (!fixx) sol->basskx[j] = ZLM_SK_LOW;
    sol->basslx[j] = -r;
  } else {
    if (!fixx) sol->basskx[j] = ZLM_SK_UPR;
    sol->bassux[j] = r;
  }
}

}  // namespace

int32_t prslv_infeascon(int line, prslv *p, const prslv_settings *settings, prslv_sol *sol,
                        prslv_stats *stats, int32_t i, int32_t j, double a)
{
  sysenvt *env = p->sysenv;
  prslv_printf(settings, p, 0, "%s(%d): Infeasible in constraint '%s' (%d)\n", "src\\prslv\\prlog",
               line, "", i + settings->log_index_base);
  int32_t r = prslv_initsol(p, sol);
  if (r) return r;
  double up = 0.0, lo = 0.0;
  int32_t hasup = side_bound(p, i, j, a, true, &up);
  int32_t haslo = side_bound(p, i, j, a, false, &lo);
  SYSENV_ASSERT(env, hasup != 0 && haslo != 0);
  SYSENV_ASSERT(env, lo > up);
  prslv_dumpcon(settings, p, 1, 0, PRSLV_DUMP_SINGLETON, i, p->bkc[i], p->blc[i], p->buc[i]);
  prslv_dumpvar(settings, p, 1, 0, PRSLV_DUMP_CURRENT, j, p->bkx[j], p->blx[j], p->bux[j]);
  double h;
  if (prslv_haslower(p->bkx[j]) && hasup == 2 && up < p->blx[j]) {
    prslv_dumpvar(settings, p, 1, 0, PRSLV_DUMP_INFEASIBLE, j, p->bkx[j], p->blx[j], up);
    h = -1.0;
  } else if (prslv_hasupper(p->bkx[j]) && haslo == 2 && lo > p->bux[j]) {
    prslv_dumpvar(settings, p, 1, 0, PRSLV_DUMP_INFEASIBLE, j, p->bkx[j], lo, p->bux[j]);
    h = 1.0;
  } else {
    sysenv_printf(env, "aij: %e haslo: %d hasup: %d\n", a, haslo, hasup);
    prslv_dumpcon(settings, p, -1, 0, PRSLV_DUMP_CURRENT, i, p->bkc[i], p->blc[i], p->buc[i]);
    prslv_dumpvar(settings, p, -1, 0, PRSLV_DUMP_CURRENT, j, p->bkx[j], p->blx[j], p->bux[j]);
    SYSENV_ASSERT(env, false);
    return PRSLV_OK;
  }
  stats->status = ZLM_PRO_STA_PRIM_INFEAS;
  double yi = h / a;
  if (sol->itrwanted) infeas_interior(p, sol, i, j, a, yi);
  if (sol->baswanted) infeas_basic(p, sol, i, j, a, yi);
  return PRSLV_OK;
}

int32_t prslv_singletoncon(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                           prslv_stats *stats, prslv_work *work, int32_t i, int32_t j, int32_t n,
                           const int32_t *rows, const double *vals)
{
  sysenvt *env = p->sysenv;
  stats->con_singletons += 1;
  double a = entry_of(p, i, n, rows, vals);
  int32_t r = prslv_singleton_row_relax(settings, p, sol, stats, work, i, j, a);
  if (r || stats->status) return r;

  int32_t t;
  double l, u;
  if (p->bkc[i] == BK_FX) {
    t = BK_FX;
    l = p->blc[i] / a;
    u = p->buc[i] / a;
  } else {
    prslv_impliedboundsw(settings, p, work, i, j, a, &t, &l, &u);
  }
  if (!clamp_contradiction(settings, p, i, j, a, t, &l, &u)) {
    double viol = std::fabs(a) * std::max(prslv_haslower(p->bkx[j]) ? p->blx[j] - u : 0.0,
                                          prslv_hasupper(p->bkx[j]) ? l - p->bux[j] : 0.0);
    int32_t e = better_empty_row(settings, p, work, i, viol);
    if (e >= 0) return prslv_certemptycon(settings, p, sol, stats, work, e);
    return prslv_infeascon(__LINE__, p, settings, sol, stats, i, j, a);
  }
  prslv_dumpcon(settings, p, 5, 0, PRSLV_DUMP_SINGLETON, i, p->bkc[i], p->blc[i], p->buc[i]);
  prslv_dumpvar(settings, p, 5, 0, PRSLV_DUMP_CURRENT, j, p->bkx[j], p->blx[j], p->bux[j]);
  t = prslv_singletonvacuous(settings, p->bkc[i], p->blc[i], p->buc[i], a, p->bkx[j], p->blx[j],
                             p->bux[j])
          ? BK_FR
          : refine(settings, p, j, a, t, l, u);
  if (t == BK_FR) return drop_redundant(settings, p, sol, stats, work, i, j, a);

  SYSENV_ASSERT(env, p->bkx[j] != BK_FX);
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  r = prslvstk_push(p, settings, stats, SINGLETONCON, 5, 6, n + 3, n + 2, &ints, &dbls);
  if (r) return r;
  int32_t oldbkc = p->bkc[i];
  ints[0] = i;
  ints[1] = j;
  ints[2] = t;
  ints[3] = oldbkc;
  ints[4] = p->bkx[j];
  dbls[0] = p->blc[i];
  dbls[1] = p->buc[i];
  dbls[2] = p->blx[j];
  dbls[3] = p->bux[j];
  dbls[4] = a;
  dbls[5] = p->cc[i];
  if (t == BK_RA && u - l <= settings->tolx)
    sysenv_fatal(env, __FILE__, __LINE__, "lj: %24.16e uj: %24.16e diff: %24.16e", l, u, u - l);

  newbounds nb = combine(settings, p, j, t, l, u);
  p->cx[j] += p->cc[i] * a;
  prslv_freecon(settings, p, stats, work->conz, 0.0, i);
  int32_t varnz = work->varnz[j];
  work->varnz[j] -= 1;
  if (varnz == 2) prslv_marklist_add(&work->marks, j);
  prslv_updconact(settings, p, work, j, n, rows, vals, nb.bk, nb.bl, nb.bu);
  if (nb.bk == BK_FX) {
    prslv_fixvar(settings, p, stats, work->varnz, j, p->cx[j], nb.bl);
  } else {
    if (work->varnz[j] == 1) prslv_marklist_add(&work->marks, j);
    prslv_putvarbound(settings, p, stats, j, p->cx[j], nb.bk, nb.bl, nb.bu);
  }
  prslvstk_commit(p, settings, stats, &ints, &dbls);
  if (settings->update_primal || settings->update_dual)
    keep_singleton(settings, p, sol, i, j, a, oldbkc, nb.bk);

  if (nb.bk == BK_FX) {
    int32_t live = varnz - 1;
    r = prslv_removefixvar(settings, p, sol, stats, work, j, n, rows, vals, nb.bl, 0);
    if (r) {
      // The fixing was refused: j stays with its entries, pinned by bounds.
      prslv_putvarbound(settings, p, stats, j, p->cx[j], BK_RA, nb.bl, nb.bl);
      work->varnz[j] = live;
      if (settings->update_primal) sol->xc[i] = 0.0;
      return r;
    }
  }
  prslv_dumpvar(settings, p, 3, 0, nb.bk == BK_FX ? PRSLV_DUMP_FIXING : PRSLV_DUMP_MODIFIED, j,
                p->bkx[j], p->blx[j], p->bux[j]);
  if (settings->update_primal) sol->xc[i] = 0.0;
  return PRSLV_OK;
}
