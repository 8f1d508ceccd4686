// Singleton columns of one constraint (see prslv_colsins.h).
//
// The dual sweep keeps two providers of bounds on y_i: the constraint's own
// key (a BK_LO row has cc_i + y_i >= 0, a BK_UP row cc_i + y_i <= 0) or a
// singleton column j whose missing bound gives a_ij y_i >= cx_j or
// a_ij y_i <= cx_j. A provider is a proof when it is the constraint or a
// column with one live entry.
#include "prslv/prslv_colsins.h"

#include <cmath>
#include <limits>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "math/mathenv.h"
#include "prslv/checkcon.h"
#include "prslv/prlog_util.h"
#include "prslv/prlogred.h"
#include "prslv/prslv_dupvar.h"
#include "prslv/prslv_improve_ctx.h"
#include "prslv/prslv_passutil.h"

namespace {

constexpr int32_t kStageColsins = 28;
constexpr double kInf = std::numeric_limits<double>::infinity();

// Drops the listed columns that are fixed (or fail keep); answers whether
// a free one is left.
template <class Keep>
bool compact(const prslv *p, int32_t *list, int32_t *n, Keep keep)
{
  // k trails the read position t, so survivors move down in place and keep their order: {4, 7, 9}
  // with column 7 fixed becomes {4, 9} with *n = 2. hasfree counts only columns that stay in the
  // list.
  int32_t k = 0;
  bool hasfree = false;
  for (int32_t t = 0; t < *n; ++t) {
    int32_t j = list[t];
    if (p->bkx[j] == BK_FX || !keep(j)) continue;
    hasfree = hasfree || p->bkx[j] == BK_FR;
    list[k++] = j;
  }
  *n = k;
  return hasfree;
}

bool compact(const prslv *p, int32_t *list, int32_t *n)
{
  return compact(p, list, n, [](int32_t) { return true; });
}

// The interval ylo <= y_i <= yup known so far, with the index of whoever proved each side and that
// provider's coefficient. An index is the row i itself, numcon + j for column j, or numcon +
// numvar for none, in which case the bound is infinite.
struct providers {
  int32_t lo, up;
  double ylo, yup, alo, aup;
};

// A one-sided row bounds y_i through its own key: BK_LO with cc_i = 3 gives y_i >= -3. Ranged,
// fixed and free rows give nothing, so both sides start at none. The coefficient -1 pairs with
// cc_i so that cc_i / -1 is the bound, just as cx_j / a_ij is for a column.
providers from_key(const prslv *p, int32_t i)
{
  int32_t none = p->numcon + p->numvar;
  providers v{none, none, -kInf, kInf, 0.0, 0.0};
  if (p->bkc[i] == BK_UP) {
    v.up = i;
    v.yup = -p->cc[i];
    v.aup = -1.0;
  } else if (p->bkc[i] == BK_LO) {
    v.lo = i;
    v.ylo = -p->cc[i];
    v.alo = -1.0;
  }
  return v;
}

// Narrows v in place. The changed flag is dropped because the callers here make one pass and do
// not iterate to a fixed point.
int32_t dual_step(const prslv_settings *settings, prslv *p, prslv_sol *sol, prslv_stats *stats,
                  prslv_work *work, providers *v, int32_t i, int32_t j, double a)
{
  int32_t changed = 0;
  return prslv_colsin_dual(settings, p, sol, stats, work, work->conok, work->varok, work->varnz,
                           &v->lo, &v->up, &v->ylo, &v->yup, &v->alo, &v->aup, &changed, i, j, a);
}

// Passes the column as the single entry (i, a), so j must have no other live entry than the one in
// row i.
int32_t fix_one(const prslv_settings *settings, prslv *p, prslv_sol *sol, prslv_stats *stats,
                prslv_work *work, int32_t label, int32_t i, int32_t j, double a, bool lower)
{
  return prslv_fixcolbound(settings, p, sol, stats, work, label, j, 1, &i, &a, lower ? 1 : 0, 0);
}

// Listed columns dominated against the providers.
int32_t dominated_cols(const prslv_settings *settings, prslv *p, prslv_sol *sol, prslv_stats *stats,
                       prslv_work *work, int32_t i, const int32_t *list, int32_t n,
                       const double *vals, const providers &v)
{
  int32_t none = p->numcon + p->numvar;
  double t = settings->tols;
  // The row key and the status are read again each round because fixing a column may alter either.
  for (int32_t k = 0; k < n && p->bkc[i] != BK_FR && stats->status == 0; ++k) {
    int32_t j = list[k], bk = p->bkx[j], jj = p->numcon + j;
    if (bk == BK_FX) continue;
    double a = vals[j], c = p->cx[j];
    double room = prslv_imp_keyup(bk, p->bux[j]) - prslv_imp_keylo(bk, p->blx[j]);
    int32_t side = -1;  // 1 lower, 0 upper
    // With y_i >= ylo, the sign of c - a y_i may be settled. For a = -2, c = 1, ylo = 0 it is at
    // least 1, so the column goes to its lower bound; for a = 3, c = 2, ylo = 1 it is at most -1,
    // so it goes to its upper bound. A column is not tested against a bound it provided itself,
    // since that would be circular.
    if (v.lo != none && v.lo != jj) {
      if (a <= 0.0 && (bk == BK_LO || bk == BK_RA) && prslv_imp_nonneg(c - a * v.ylo, room, t))
        side = 1;
      else if (a >= 0.0 && prslv_hasupper(bk) && prslv_imp_nonneg(a * v.ylo - c, room, t))
        side = 0;
    }
    // The mirror test with y_i <= yup, tried only when the lower provider left the side open. For
    // a = 2, c = 7, yup = 3 the value c - a y_i is at least 1, so the lower bound is chosen.
    if (side < 0 && v.up != none && v.up != jj) {
      if (a <= 0.0 && prslv_hasupper(bk) && prslv_imp_nonneg(a * v.yup - c, room, t))
        side = 0;
      else if (a >= 0.0 && prslv_haslower(bk) && prslv_imp_nonneg(c - a * v.yup, room, t))
        side = 1;
    }
    if (side < 0) continue;
    // When a primal solution is being kept, a fix that would move the column's value by more than
    // tolx is passed over.
    if (settings->keep_primal && sol->xx &&
        std::fabs((side ? p->blx[j] : p->bux[j]) - sol->xx[j]) > settings->tolx)
      continue;
    int32_t r = fix_one(settings, p, sol, stats, work, PRSLV_DUMP_CURRENT, i, j, a, side == 1);
    if (r) return r;
  }
  return PRSLV_OK;
}

// A constraint bound the providers make binding.
int32_t dominated_bounds(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                         prslv_stats *stats, prslv_work *work, int32_t i, const providers &v)
{
  int32_t none = p->numcon + p->numvar, bk = p->bkc[i];
  double t = settings->tols;
  if (bk == BK_FX || bk == BK_FR) return PRSLV_OK;
  // cc_i + y_i plays the part of a reduced cost for the row's activity: if the provider keeps it
  // from being negative, the lower side can be taken as active. The row must not be its own
  // provider, as its key alone proves nothing about which side binds.
  if (v.lo != none && v.lo != i && (bk == BK_LO || bk == BK_RA) && p->cc[i] + v.ylo >= -t)
    return prslv_fixconbound(__FILE__, __LINE__, settings, p, sol, stats, work, i, 1);
  if (v.up != none && v.up != i && prslv_hasupper(bk) && p->cc[i] + v.yup <= t)
    return prslv_fixconbound(__FILE__, __LINE__, settings, p, sol, stats, work, i, 0);
  return PRSLV_OK;
}

// Free singleton columns.
int32_t free_columns(const prslv_settings *settings, prslv *p, prslv_sol *sol, prslv_stats *stats,
                     prslv_work *work, const spmatt *acolt, int32_t i, const int32_t *list,
                     int32_t n, const double *vals)
{
  sysenvt *env = p->sysenv;
  for (int32_t k = 0; k < n && p->bkc[i] != BK_FR && stats->status == 0; ++k) {
    int32_t j = list[k];
    if (p->bkx[j] != BK_FR) continue;
    // Substitution needs an equality. A free column forces y_i = cx_j / a, so a dual step from the
    // row's key alone can show which side binds: a = 2, cx_j = 4 and a BK_LO row with cc_i = 0
    // give y_i = 2, which makes the lower side active. Providers are rebuilt for each column so
    // that no earlier column's bound is carried over.
    if (p->bkc[i] != BK_FX) {
      providers v = from_key(p, i);
      int32_t r = dual_step(settings, p, sol, stats, work, &v, i, j, vals[j]);
      if (r) return r;
      if (p->bkc[i] != BK_FX || stats->status) continue;
    }
    if (!work->conok[i]) continue;
    prslv_entries rv = prslv_vec_entries(acolt, i), cv = prslv_col_entries(p, j);
    int32_t refused = 0;
    int32_t r = prslv_substfreecol(settings, p, sol, stats, work->conz, work->varnz, i, j, rv.n,
                                   rv.idx, rv.val, cv.n, cv.idx, cv.val, &refused);
    if (r) return r;
    if (refused || stats->status) continue;
    // The bookkeeping below relies on this outcome: the row has left and j is fixed.
    SYSENV_ASSERT(env, p->bkc[i] == BK_FR && p->bkx[j] == BK_FX);
    work->varnz[j] = 0;
    // Each other live column of the departed row loses one entry, so its count must drop here.
    for (int32_t q = 0; q < rv.n; ++q) {
      int32_t c = rv.idx[q];
      if (c == j || p->bkx[c] == BK_FX) continue;
      work->varnz[c] -= 1;
      // A count that falls from 2 to 1 makes a new singleton column. Both it and the row holding
      // its last live entry are marked, since that row is not i and has not been looked at with
      // this column.
      if (work->varnz[c] == 1 && work->varok[c]) {
        prslv_marklist_add(&work->marks, c);
        int32_t row = -1;
        double v = 0.0;
        prslv_col_first_active(p, c, &row, &v);
        SYSENV_ASSERT(env, row >= 0 && row < p->numcon);
        prslv_markset_add(&work->marks, row);
      }
    }
  }
  return PRSLV_OK;
}

// An equality doubleton with a singleton column.
int32_t equality_doubleton(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                           prslv_stats *stats, prslv_work *work, const spmatt *acolt, int32_t i)
{
  // Two live entries are required so that the equation expresses the singleton column through
  // exactly one other column.
  if (!work->conok[i] || p->bkc[i] != BK_FX || work->conz[i] != 2) return PRSLV_OK;
  prslv_entries rv = prslv_vec_entries(acolt, i);
  int32_t ps = -1, q = -1;
  double as = 0.0, aq = 0.0;
  // Stops at the first singleton; when both columns are singletons, the earlier one in the row is
  // ps and the other becomes q.
  for (int32_t t = 0; t < rv.n && ps < 0; ++t) {
    int32_t c = rv.idx[t];
    if (p->bkx[c] != BK_FX && work->varnz[c] == 1 && work->varok[c]) {
      ps = c;
      as = rv.val[t];
    }
  }
  if (ps < 0) return PRSLV_OK;
  for (int32_t t = 0; t < rv.n; ++t)
    if (rv.idx[t] != ps && p->bkx[rv.idx[t]] != BK_FX) {
      q = rv.idx[t];
      aq = rv.val[t];
    }
  if (q < 0) return PRSLV_OK;
  prslv_entries cq = prslv_col_entries(p, q);
  int32_t refused = 0;
  int32_t r = prslv_doubletonsubst(settings, p, sol, stats, work, i, q, ps, aq, as, cq.n, cq.idx,
                                   cq.val, &refused);
  if (r || refused || stats->status) return r;
  // The substitution can leave q with a single live entry, so it is marked as a new singleton
  // column.
  if (p->bkx[q] != BK_FX && work->varnz[q] == 1 && work->varok[q])
    prslv_marklist_add(&work->marks, q);
  return PRSLV_OK;
}

// The constraint of singletons, implied bounds, duplicates and the dual
// sweep for a constraint with listed columns and none free; answers
// through *hasfree whether free columns are left to substitute.
int32_t sweep(const prslv_settings *settings, prslv *p, prslv_sol *sol, prslv_stats *stats,
              prslv_work *work, const spmatt *acolt, int32_t i, int32_t *list, int32_t *n,
              double *vals, stkbuft *stk, bool *hasfree)
{
  sysenvt *env = p->sysenv;
  int32_t r = PRSLV_OK;
  // Every live entry of the row belongs to a listed column, so row and columns share nothing with
  // the rest of the problem and can be solved on their own.
  if (work->conok[i] && *n == work->conz[i]) {
    prslv_scratch<double> coef(p->bufenv1, p->numvar);
    if (!coef.ok()) return PRSLV_SPACE;
    // vals is dense over the columns while the reduction wants coefficients in list order, hence
    // coef[k] = vals[list[k]].
    p->mathenv->k.gthr(*n, vals, coef.get(), list);
    r = prslv_solvecon(settings, p, sol, stats, work, i, *n, list, coef.get());
    compact(p, list, n);
    return r;
  }
  if (work->conok[i]) {
    for (int32_t k = 0; k < *n && stats->status == 0; ++k) {
      int32_t j = list[k], bkx = p->bkx[j];
      if (bkx == BK_FX) continue;
      double tolx = prslv_implied_tolx(settings, p, j);
      int32_t bk = BK_FR;
      double lo = 0.0, up = 0.0;
      prslv_impliedboundsw(settings, p, work, i, j, vals[j], &bk, &lo, &up);
      // A bound is redundant when the row already implies one at least as tight, up to tolx: with
      // blx = 0 and an implied lower bound of 1 the column's own bound can be dropped. Both sides
      // must exist for the comparison to mean anything.
      int32_t rl = prslv_haslower(bk) && prslv_haslower(bkx) && p->blx[j] - tolx <= lo;
      int32_t ru = prslv_hasupper(bk) && prslv_hasupper(bkx) && up <= p->bux[j] + tolx;
      if (!rl && !ru) continue;
      int32_t refused = 0;
      double a = vals[j];
      r = prslv_relaxcolbound(settings, p, sol, stats, work, j, 1, &i, &a, rl, ru, &refused);
      if (r) return r;
      // One free column is enough to substitute, so the remaining steps are left out and the
      // caller goes on to free_columns.
      if (p->bkx[j] == BK_FR) {
        *hasfree = true;
        return PRSLV_OK;
      }
    }
  }
  if (stats->status) return PRSLV_OK;
  int32_t nfixed = 0;
  r = prslv_dupvar_rowsin(settings, p, sol, stats, work, *n, list, vals, &nfixed, stk);
  if (r || stats->status) return r;
  *hasfree = compact(p, list, n);
  // The steps below use vals as the coefficient in row i, so each survivor must still have its
  // live entry there. The comparison is exact because both copies of the matrix must hold the same
  // number.
  for (int32_t k = 0; k < *n; ++k) {
    int32_t row = -1;
    double v = 0.0;
    prslv_col_first_active(p, list[k], &row, &v);
    SYSENV_ASSERT(env, row == i && v == vals[list[k]]);
  }
  if (*hasfree) return PRSLV_OK;
  // The first loop tightens the interval column by column, so early columns meet weaker bounds
  // than late ones. dominated_cols then tests all survivors again with the final interval, and
  // dominated_bounds applies it to the row.
  providers v = from_key(p, i);
  for (int32_t k = 0; k < *n && p->bkc[i] != BK_FR && stats->status == 0; ++k) {
    if (p->bkx[list[k]] == BK_FX) continue;
    r = dual_step(settings, p, sol, stats, work, &v, i, list[k], vals[list[k]]);
    if (r) return r;
  }
  if (stats->status) return PRSLV_OK;
  r = dominated_cols(settings, p, sol, stats, work, i, list, *n, vals, v);
  if (r || stats->status) return r;
  r = dominated_bounds(settings, p, sol, stats, work, i, v);
  *hasfree = compact(p, list, n);
  return r;
}

}  // namespace

// The order matters: merging may change the row's key, the sweep may free a column, substitution
// needs that free column, and the doubleton step needs a row that is already an equality. The row
// key is checked again between steps because any of them can remove the row.
int32_t prslv_row_colsins(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                          prslv_stats *stats, prslv_work *work, const spmatt *acolt, int32_t i,
                          int32_t *list, int32_t *n, double *vals, stkbuft *stk)
{
  int32_t r = PRSLV_OK;
  if (p->bkc[i] != BK_FX) {
    for (int32_t k = 0; k < *n && p->bkc[i] != BK_FX && p->bkc[i] != BK_FR; ++k) {
      int32_t j = list[k];
      if (!work->varok[j] || work->varnz[j] != 1 || p->bkx[j] == BK_FX) continue;
      // Equal ratios mean that row and column give the same bound on y_i: cc_i = -2 gives 2, and
      // so does cx_j = 6 with coefficient 3.
      if (!prslv_ratio_eq(p, settings, p->cc[i], -1.0, p->cx[j], vals[j])) continue;
      prslv_entries rv = prslv_vec_entries(acolt, i), cv = prslv_col_entries(p, j);
      r = prslv_mergeconvardup(__FILE__, __LINE__, settings, p, sol, stats, work, i, j, vals[j],
                               rv.n, rv.idx, rv.val, cv.n, cv.idx, cv.val);
      if (r) return r;
      if (stats->status) return PRSLV_OK;
    }
  }
  bool hasfree =
      compact(p, list, n, [&](int32_t j) { return work->varok[j] && work->varnz[j] == 1; });
  if (p->bkc[i] == BK_FR) *n = 0;
  // A free column already determines y_i, so the sweep over bounds is of use only when there is
  // none.
  if (p->bkc[i] != BK_FR && !hasfree && *n > 0) {
    r = sweep(settings, p, sol, stats, work, acolt, i, list, n, vals, stk, &hasfree);
    if (r || stats->status) return r;
  }
  // Reached both for columns that were free from the start and for one the sweep has just freed.
  if (hasfree && p->bkc[i] != BK_FR) {
    r = free_columns(settings, p, sol, stats, work, acolt, i, list, *n, vals);
    if (r || stats->status) return r;
    compact(p, list, n);
  }
  if (p->bkc[i] == BK_FR) {
    *n = 0;
    return PRSLV_OK;
  }
  r = equality_doubleton(settings, p, sol, stats, work, acolt, i);
  compact(p, list, n);
  if (p->bkc[i] == BK_FR) *n = 0;
  return r;
}

int32_t prslv_check_row_colsins(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                                prslv_stats *stats, prslv_work *work, const spmatt *acolt,
                                int32_t i, stkbuft *stk)
{
  systimert stage;
  prslv_stage_begin(p, settings, stats, kStageColsins, &stage);
  int32_t r = PRSLV_OK;
  {
    // list is packed and vals is indexed by column. Only the entries of vals for listed columns
    // are set, so no others may be read. The inner block releases both before the stage ends, and
    // errors go through r so that the stage is always closed.
    prslv_scratch<int32_t> list(p->bufenv1, p->numvar);
    prslv_scratch<double> vals(p->bufenv1, p->numvar);
    if (!list.ok() || !vals.ok()) {
      r = PRSLV_SPACE;
    } else {
      int32_t n = 0;
      prslv_entries rv = prslv_vec_entries(acolt, i);
      for (int32_t q = 0; q < rv.n; ++q) {
        int32_t j = rv.idx[q];
        if (work->varok[j] && work->varnz[j] == 1 && p->bkx[j] != BK_FX) {
          list[n++] = j;
          vals[j] = rv.val[q];
        }
      }
      if (p->bkc[i] != BK_FR)
        r = prslv_row_colsins(settings, p, sol, stats, work, acolt, i, list.get(), &n, vals.get(),
                              stk);
    }
  }
  prslv_stage_end(p, settings, stats, sol, kStageColsins, &stage);
  return r;
}

// Turns column j into a bound t = c / a on y_i, then either reports infeasibility against the
// opposite provider, fixes whichever of j and the present provider has the weaker bound, or makes
// j the provider. A coefficient within tolaij of zero gives no bound, and only the final check on
// the row runs.
int32_t prslv_colsin_dual(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                          prslv_stats *stats, prslv_work *work, const int32_t *conok,
                          const int32_t *varok, const int32_t *varnz, int32_t *lo_idx,
                          int32_t *up_idx, double *y_lo, double *y_up, double *a_lo, double *a_up,
                          int32_t *changed, int32_t i, int32_t j, double a)
{
  sysenvt *env = p->sysenv;
  int32_t m = p->numcon, none = m + p->numvar, jj = m + j;
  double c = p->cx[j], d = settings->tols, z = settings->tolaij;
  int32_t bk = p->bkx[j];
  // An infeasibility certificate may rest only on the row itself or on a column with one live
  // entry; a column with more entries has other duals in its reduced cost. The index for none
  // fails this test too.
  auto usable = [&](int32_t idx) {
    return idx == i || (idx >= m && idx < none && varnz[idx - m] == 1);
  };
  auto infeasible = [&](double xj) -> int32_t {
    prslv_candidate cand{*lo_idx, *a_lo, *up_idx, *a_up};
    return prslv_certsingletondualinfeas(settings, p, sol, stats, work, j, i, a, xj, &cand);
  };
  // Fixes col only if the kept solution has it at that bound and not basic; otherwise it returns
  // PRSLV_OK with nothing changed, so callers must look at bkx and not assume a fix. whole passes
  // the column's own entries, needed when col is not j because a belongs to j.
  auto fixkept = [&](int32_t col, bool lower, bool whole) -> int32_t {
    if (!prslv_keptvaratbound(settings, p, sol, work, col, lower ? 1 : 0) ||
        prslv_keptvarbasic(settings, sol, col))
      return PRSLV_OK;
    prslv_entries cv = prslv_col_entries(p, col);
    if (whole)
      return prslv_fixcolbound(settings, p, sol, stats, work, PRSLV_DUMP_DOMINATED, col, cv.n,
                               cv.idx, cv.val, lower ? 1 : 0, 0);
    return fix_one(settings, p, sol, stats, work, PRSLV_DUMP_DOMINATED, i, col, a, lower);
  };
  double t = a != 0.0 ? c / a : 0.0;
  int32_t r = PRSLV_OK;
  // A column with no upper bound needs c - a y_i >= 0, and one with no lower bound needs c - a y_i
  // <= 0. So a = 2, c = 6 with BK_LO gives y_i <= 3, while the same numbers with BK_UP give y_i >=
  // 3; a negative a swaps the two.
  bool upper_case = (a > z && bk == BK_LO) || (a < -z && bk == BK_UP);
  bool lower_case = (a > z && bk == BK_UP) || (a < -z && bk == BK_LO);
  // A free column needs y_i = t exactly, so a t outside the proven interval by more than tols is
  // infeasible.
  if (bk == BK_FR && std::fabs(a) > z) {
    bool recorded = false;
    if (*up_idx != none && *up_idx != jj && t > *y_up + d && usable(*up_idx)) {
      r = infeasible(a < -z ? 1.0 : -1.0);
      recorded = true;
    } else if (*lo_idx != none && *lo_idx != jj && usable(*lo_idx) && t < *y_lo - d) {
      r = infeasible(a < -z ? -1.0 : 1.0);
      recorded = true;
    }
    if (r) return r;
    // Both sides already come from one free column, whose equation is kept as the provider.
    bool same = *lo_idx == *up_idx && *lo_idx != none;
    if (!recorded && stats->status == 0 && !same) {
      if (*lo_idx != jj && *up_idx != jj) *changed = 1;
      *y_lo = *y_up = t;
      *lo_idx = *up_idx = jj;
      *a_lo = *a_up = a;
    }
  } else if (upper_case) {
    // The column needs y_i <= t but the lower provider proves more: a = 1, c = 2, ylo = 5 leaves a
    // reduced cost of at most -3 on a column that can grow without limit. The sign passed on is
    // the direction in which j runs off.
    if (usable(*lo_idx) && ((a >= 0.0 && c + d < a * *y_lo) || (a <= 0.0 && a * *y_lo < c - d)))
      return infeasible(a > z ? 1.0 : -1.0);
    // If the present upper bound is at least as tight as t, j is dominated: a = 2, c = 10, yup = 3
    // gives s = 4, so its reduced cost stays positive and it belongs at its lower bound.
    if (*up_idx != none && *up_idx != jj) {
      double s = c - a * *y_up;
      if (a > 0.0 ? s >= 0.0 : s <= 0.0) {
        r = fixkept(j, a > 0.0, false);
        if (r) return r;
      }
    }
    if (p->bkx[j] != BK_FX && stats->status == 0) {
      // k is negative when the provider is the row, so the range test on *up_idx must come before
      // k is used as an index.
      int32_t k = *up_idx - m;
      if (*up_idx >= m && *up_idx < none && varnz[k] == 1 && p->bkx[k] != BK_FR &&
          p->bkx[k] != BK_FX && t <= *y_up) {
        // Here t is the tighter bound, so the old provider column is the dominated one. It is
        // dropped as provider even if fixkept left it alone; nothing is lost, as j takes its place
        // below.
        r = fixkept(k, prslv_haslower(p->bkx[k]), true);
        if (r) return r;
        *up_idx = none;
        *y_up = kInf;
      } else if (*up_idx == i && p->cc[i] + t <= 0.0 && prslv_hasupper(p->bkc[i]) &&
                 p->bkc[i] != BK_FX) {
        *up_idx = none;
        *y_up = kInf;
        if (prslv_keptconatbound(settings, p, sol, i, 0)) {
          r = prslv_fixconbound(__FILE__, __LINE__, settings, p, sol, stats, work, i, 0);
          if (r) return r;
        }
      }
      // An existing bound is replaced only by an improvement of more than tols, so near ties do
      // not make the provider switch.
      if (stats->status == 0 && p->bkx[j] != BK_FX && (*up_idx == none || t < *y_up - d)) {
        *y_up = t;
        *up_idx = jj;
        *a_up = a;
        *changed = 1;
      }
    }
  } else if (lower_case) {
    if (*up_idx != none) {
      // The opposite conflict: j needs y_i >= t, yet a = 1, c = 5, yup = 3 shows that y_i cannot
      // reach 5.
      if (usable(*up_idx) && ((a >= 0.0 && a * *y_up < c - d) || (a <= 0.0 && c + d < a * *y_up)))
        return infeasible(a > z ? -1.0 : 1.0);
      if (*lo_idx == none || t > *y_lo + d) {
        *y_lo = t;
        *lo_idx = jj;
        *a_lo = a;
        *changed = 1;
      }
    }
    bool jfixed = false;
    if (*lo_idx != jj && *lo_idx != none) {
      // The present lower bound covers t, so j is dominated and goes to its one finite bound.
      if (t <= *y_lo) {
        if (bk != BK_LO && bk != BK_UP) sysenv_fatal(env, __FILE__, __LINE__, "Impossible");
        r = fixkept(j, bk == BK_LO, false);
        if (r) return r;
        jfixed = true;
      } else if (*lo_idx >= m && *lo_idx < none && varnz[*lo_idx - m] == 1) {
        // Only a column with exactly one finite bound is handled, since that bound is then the
        // side to fix it at.
        int32_t k = *lo_idx - m, kb = p->bkx[k];
        if (kb == BK_LO || kb == BK_UP) {
          r = fixkept(k, kb == BK_LO, true);
          if (r) return r;
          *lo_idx = none;
          *y_lo = -kInf;
        }
      }
    }
    if (!jfixed && stats->status == 0 && p->bkx[j] != BK_FX && (*lo_idx == none || t > *y_lo + d)) {
      *y_lo = t;
      *lo_idx = jj;
      *a_lo = a;
      *changed = 1;
    }
  }
  // Final check: a constraint bound that the providers make binding.
  if (p->bkc[i] == BK_FX || p->bkc[i] == BK_FR || !conok[i]) return r;
  int32_t bkc = p->bkc[i];
  if (*lo_idx != i && *lo_idx != none && (bkc == BK_LO || bkc == BK_RA) && p->cc[i] + *y_lo >= -d &&
      prslv_keptconatbound(settings, p, sol, i, 1)) {
    r = prslv_fixconbound(__FILE__, __LINE__, settings, p, sol, stats, work, i, 1);
    if (r) return r;
  }
  // The key is read again because the fix above turns a ranged row into an equality. With ylo =
  // yup = -cc_i both tests would hold, and the row must not be fixed a second time.
  bkc = p->bkc[i];
  if (*up_idx != i && *up_idx != none && (bkc == BK_UP || bkc == BK_RA) && p->cc[i] + *y_up <= d &&
      prslv_keptconatbound(settings, p, sol, i, 0))
    r = prslv_fixconbound(__FILE__, __LINE__, settings, p, sol, stats, work, i, 0);
  return r;
}
