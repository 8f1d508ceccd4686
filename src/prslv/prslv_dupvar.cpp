// Duplicate variables (see prslv_dupvar.h). A group of parallel columns is
// handled along its members sorted by cost ratio r_j = cx_j / piv_j, with
// y_j = piv_j x_j the member's share of the common direction: equal ratios
// merge, a cheaper member whose share can grow without limit against a
// dearer one whose share can fall without limit is a dual ray, members
// cheaper than an unboundedly falling one go to their largest share and
// members dearer than an unboundedly growing one to their smallest.
#include "prslv/prslv_dupvar.h"

#include <cmath>

#include "cpub/sort.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "prslv/checkcon.h"
#include "prslv/prlog_util.h"
#include "prslv/prlogred.h"
#include "prslv/prslv_improve_ctx.h"
#include "prslv/prslv_passutil.h"

namespace {

// Finds columns that are multiples of each other and uses their cost ratios to merge them, fix the
// dominated ones or prove that the cost can fall without limit. The full and the partial pass both
// group candidates, take pivots from a common reference row and hand each group to
// prslv_dupvar_group. The full pass can also return the groups that still have two unfixed
// members. Two further entry points work on given columns without grouping: one compares a single
// pair, the other merges and compares a list of columns through that pair test. Pivot arrays are
// indexed by column, not by position in a group.
constexpr int32_t kStageDupvar = 25;
constexpr int32_t kStageDupvarResort = 26;

// Asks about the share piv x, not x itself: with a pivot of -2 the share grows as x falls, so a
// missing lower bound is what matters.
bool up_unbounded(const prslv *p, int32_t j, double piv)
{
  return piv > 0.0 ? !prslv_hasupper(p->bkx[j]) : !prslv_haslower(p->bkx[j]);
}

bool down_unbounded(const prslv *p, int32_t j, double piv)
{
  return piv > 0.0 ? !prslv_haslower(p->bkx[j]) : !prslv_hasupper(p->bkx[j]);
}

int32_t fix(const prslv_settings *settings, prslv *p, prslv_sol *sol, prslv_stats *stats,
            prslv_work *work, int32_t j, bool lower)
{
  // A column that has to stay basic is skipped with code 0, so success does not mean that the
  // column was fixed.
  if (prslv_keptvarbasic(settings, sol, j)) return PRSLV_OK;
  prslv_entries c = prslv_col_entries(p, j);
  return prslv_fixcolbound(settings, p, sol, stats, work, PRSLV_DUMP_DOMINATED, j, c.n, c.idx,
                           c.val, lower ? 1 : 0, 0);
}

// The listed columns in order of cost ratio cx_j / coef[j], ascending;
// false when scratch memory is short.
bool by_ratio(const prslv *p, int32_t count, const int32_t *list, const double *coef,
              int32_t *order)
{
  prslv_scratch<int32_t> stack(p->bufenv1, count);
  prslv_scratch<double> ratio(p->bufenv1, count);
  if (!stack.ok() || !ratio.ok()) return false;
  for (int32_t k = 0; k < count; ++k) {
    order[k] = list[k];
    // The coefficients are looked up by column number and must not be zero. Sorting moves the
    // column numbers in order along with their ratios and leaves the caller's list as it was.
    ratio[k] = p->cx[list[k]] / coef[list[k]];
  }
  sort_doublekeys(p->sysenv, count, ratio.get(), order, 0, count, stack.get());
  return true;
}

// Opposite pair with zero lower bounds sharing a two-entry row.
int32_t zero_pair(const prslv_settings *settings, prslv *p, prslv_sol *sol, prslv_stats *stats,
                  prslv_work *work, const int32_t *members, const double *piv, bool *done)
{
  *done = false;
  int32_t j0 = members[0], j1 = members[1];
  // With opposite pivots and lower bounds of zero, one share is at least 0 and the other at most
  // 0, so the two work against each other.
  if (piv[j0] * piv[j1] >= 0.0) return PRSLV_OK;
  for (int32_t j : {j0, j1})
    if (!prslv_haslower(p->bkx[j]) || p->blx[j] != 0.0) return PRSLV_OK;
  int32_t jp = piv[j0] > 0.0 ? j0 : j1, jq = jp == j0 ? j1 : j0;
  // Raising both columns so that their shares cancel changes the cost by this difference. If it is
  // clearly negative, growing together pays off and the pair must not be reduced here.
  if (p->cx[jp] / piv[jp] - p->cx[jq] / piv[jq] < -settings->tols) return PRSLV_OK;
  prslv_entries c0 = prslv_col_entries(p, j0);
  for (int32_t q = 0; q < c0.n; ++q) {
    int32_t h = c0.idx[q];
    int32_t bk = p->bkc[h];
    // The row must hold just these two columns, so that its activity is a multiple of the sum of
    // their shares.
    if (work->conz[h] != 2 || !work->conok[h] || std::fabs(p->cc[h]) > settings->tols ||
        bk == BK_FR)
      continue;
    // One row bound must keep that activity on one side of zero, for example an upper bound of 0;
    // this settles which share outweighs the other.
    if (!((prslv_hasupper(bk) && p->buc[h] <= 0.0) || (prslv_haslower(bk) && p->blc[h] >= 0.0)))
      continue;
    prslv_entries cp = prslv_col_entries(p, jp), cq = prslv_col_entries(p, jq);
    *done = true;
    // Both columns are passed with the inverse of their pivot, which brings them to the same
    // scale.
    return prslv_dupvarpair(settings, p, sol, stats, work, jp, 1.0 / piv[jp], cp.n, cp.idx, cp.val,
                            jq, 1.0 / piv[jq], cq.n, cq.idx, cq.val, h);
  }
  return PRSLV_OK;
}

// Groups of the candidates list[0 .. *count) of a (mask over rows or
// none) into list and next.
bool group(const prslv_settings *settings, const prslv *p, const int32_t *mask, int32_t *count,
           int32_t *list, int32_t *next)
{
  // Columns are compared here, so the roles are turned round: the scratch sizes follow the number
  // of columns, the buckets the number of rows, and the links end at numvar. Without a mask all
  // rows take part in the comparison.
  int32_t n = p->numvar, m = p->numcon;
  prslv_scratch<int32_t> pos(p->bufenv1, 3 * static_cast<int64_t>(n));
  prslv_scratch<int32_t> bucket(p->bufenv1, m, true);
  prslv_scratch<double> scale(p->bufenv1, 2 * static_cast<int64_t>(n));
  if (!pos.ok() || !bucket.ok() || !scale.ok()) return false;
  spmat_duplicates(settings->tol_dup_group, p->a, mask, count, list, next, pos.get(),
                   3 * static_cast<int64_t>(n), bucket.get(), std::max(m, 1), scale.get(),
                   2 * static_cast<int64_t>(n));
  return true;
}

// Reference row and pivots of the group headed by h, then its
// reduction. members is scratch of numvar entries.
int32_t reduce_group(const prslv_settings *settings, prslv *p, prslv_sol *sol, prslv_stats *stats,
                     prslv_work *work, int32_t h, const int32_t *next, int32_t *members,
                     double *piv)
{
  sysenvt *env = p->sysenv;
  int32_t n = p->numvar;
  prslv_entries c = prslv_col_entries(p, h);
  // The reference row is the one where the head has its largest coefficient among the rows that
  // are not free, which avoids dividing by a needlessly small pivot. If all its rows are free
  // there is nothing to scale by, and the group is skipped.
  int32_t o = -1;
  double best = 0.0;
  for (int32_t q = 0; q < c.n; ++q)
    if (p->bkc[c.idx[q]] != BK_FR && std::fabs(c.val[q]) > std::fabs(best)) {
      best = c.val[q];
      o = c.idx[q];
    }
  if (o < 0) return PRSLV_OK;
  int32_t count = 0;
  for (int32_t j = h; j != n; j = next[j]) {
    prslv_entries cj = prslv_col_entries(p, j);
    double v = 0.0;
    bool found = false;
    for (int32_t q = 0; q < cj.n && !found; ++q)
      if (cj.idx[q] == o) {
        v = cj.val[q];
        found = true;
      }
    // Parallel columns share their pattern, so each member must have a nonzero entry in the
    // reference row; a miss means that the grouping no longer fits the matrix.
    SYSENV_ASSERT(env, found && v != 0.0);
    piv[j] = v;
    members[count++] = j;
  }
  return prslv_dupvar_group(settings, p, sol, stats, work, count, members, piv);
}

int32_t run_groups(const prslv_settings *settings, prslv *p, prslv_sol *sol, prslv_stats *stats,
                   prslv_work *work, int32_t ngroups, const int32_t *heads, const int32_t *next,
                   bool partial)
{
  int32_t n = p->numvar;
  prslv_scratch<int32_t> members(p->bufenv1, n);
  prslv_scratch<double> piv(p->bufenv1, n);
  if (!members.ok() || !piv.ok()) return PRSLV_SPACE;
  for (int32_t g = 0; g < ngroups && stats->status == 0; ++g) {
    int32_t h = heads[g];
    // A head whose link is already the end mark stands alone.
    if (next[h] == n) continue;
    // The partial pass takes its candidates from the caller without checking their counts, so
    // heads that have become empty are sorted out here.
    if (partial && work->varnz[h] == 0) continue;
    int32_t r = reduce_group(settings, p, sol, stats, work, h, next, members.get(), piv.get());
    if (r) return r;
  }
  return PRSLV_OK;
}

}  // namespace

// Expects members that are multiples of one common column, with nonzero pivots measured in the
// same row. It may merge or fix any of them, so callers must look at the bound keys afterwards.
int32_t prslv_dupvar_group(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                           prslv_stats *stats, prslv_work *work, int32_t count,
                           const int32_t *members, const double *piv)
{
  sysenvt *env = p->sysenv;
  if (count < 2 || work->varnz[members[0]] <= 0) return PRSLV_OK;
  // The special case is for exactly two columns and is used only when neither primal nor dual
  // values are being updated. Once it has acted, the general path is skipped.
  if (!settings->update_primal && !settings->update_dual && count == 2) {
    bool done = false;
    int32_t r = zero_pair(settings, p, sol, stats, work, members, piv, &done);
    if (r || done) return r;
  }
  prslv_scratch<int32_t> order(p->bufenv1, count);
  if (!order.ok() || !by_ratio(p, count, members, piv, order.get())) return PRSLV_SPACE;
  auto mem = [&](int32_t k) { return order[k]; };
  // s is the position that collects the current run of equal ratios, lo the last position whose
  // share can fall without limit, hi the first whose share can grow. lo = 0 also stands for none,
  // which does no harm because no member is cheaper than the first.
  int32_t s = 0, lo = 0, hi = count, r = PRSLV_OK;
  for (int32_t k = 0; k < count && stats->status == 0; ++k) {
    if (p->bkx[mem(s)] == BK_FR || p->bkx[mem(k)] == BK_FR) {
      // A free member can take over any amount in both directions, so it serves as both limits and
      // the remaining members need no look. A run that became free through a merge is caught here
      // in the next round.
      lo = hi = p->bkx[mem(s)] == BK_FR ? s : k;
      break;
    }
    if (k != s) {
      int32_t js = mem(s), jk = mem(k);
      if (prslv_ratio_eq(p, settings, p->cx[js], piv[js], p->cx[jk], piv[jk])) {
        // One unit of jk does the work of piv[jk] / piv[js] units of js: pivots 6 and 2 give a
        // factor of 3.
        r = prslv_mergedupcols(settings, p, sol, stats, work, js, jk, piv[jk] / piv[js]);
        if (r) return r;
        SYSENV_ASSERT(env, p->bkx[js] != BK_FX);
      } else {
        s = k;
      }
    }
    int32_t jk = mem(k);
    // A member that was merged away is fixed by now and must not serve as a limit.
    if (p->bkx[jk] == BK_FX) continue;
    if (lo < k && down_unbounded(p, jk, piv[jk])) lo = k;
    if (k < hi && up_unbounded(p, jk, piv[jk])) hi = k;
  }
  if (stats->status) return PRSLV_OK;
  auto rat = [&](int32_t k) { return p->cx[mem(k)] / piv[mem(k)]; };
  // The ratios ascend, so this holds only if hi lies before lo. With ratio 2 at hi and 5 at lo,
  // raising the first share and lowering the second by the same amount leaves the rows unchanged
  // and saves 3 per unit, without end.
  if (hi < count && lo != hi && rat(hi) - rat(lo) < -settings->tols) {
    int32_t jh = mem(hi), jl = mem(lo);
    prslv_entries c = prslv_col_entries(p, jh);
    return prslv_dupcolsinfeas(settings, p, sol, stats, work, jh, jl, c.n, c.idx, c.val,
                               piv[jh] / piv[jl], piv[jh] >= 0.0 ? 1.0 : -1.0);
  }
  if (lo > 0) {
    SYSENV_ASSERT(env, down_unbounded(p, mem(lo), piv[mem(lo)]) || p->bkx[mem(lo)] == BK_FR);
    // Members before lo are cheaper, and lo can give way without limit, so each of them goes to
    // its largest share: the upper bound for a positive pivot, the lower bound for a negative one.
    // A member without that bound is left as it is.
    for (int32_t k = 0; k < lo && stats->status == 0; ++k) {
      int32_t j = mem(k), bk = p->bkx[j];
      if (bk == BK_FX) continue;
      if (piv[j] >= 0.0 && (bk == BK_UP || bk == BK_RA))
        r = fix(settings, p, sol, stats, work, j, false);
      else if (piv[j] <= 0.0 && (bk == BK_LO || bk == BK_RA))
        r = fix(settings, p, sol, stats, work, j, true);
      if (r) return r;
    }
  }
  if (hi < count && stats->status == 0) {
    SYSENV_ASSERT(env, up_unbounded(p, mem(hi), piv[mem(hi)]) || p->bkx[mem(hi)] == BK_FR);
    // The mirror case: members after hi are dearer and hi can replace them, so they go to their
    // smallest share.
    for (int32_t k = hi + 1; k < count && stats->status == 0; ++k) {
      int32_t j = mem(k), bk = p->bkx[j];
      if (bk == BK_FX) continue;
      if (piv[j] >= 0.0 && (bk == BK_LO || bk == BK_RA))
        r = fix(settings, p, sol, stats, work, j, true);
      else if (piv[j] <= 0.0 && (bk == BK_UP || bk == BK_RA))
        r = fix(settings, p, sol, stats, work, j, false);
      if (r) return r;
    }
  }
  return PRSLV_OK;
}

int32_t prslv_dupvar(const prslv_settings *settings, prslv *p, prslv_sol *sol, prslv_stats *stats,
                     prslv_work *work, const spmatt *acolt, int32_t *nheads, int32_t *heads,
                     int32_t *next, stkbuft *stk)
{
  static const char *const title = "Checking for duplicate variables";
  systimert t, stage;
  prslv_log_begin(settings, p, title, &t);
  prslv_stage_begin(p, settings, stats, kStageDupvar, &stage);
  int32_t m = p->numcon, n = p->numvar, r = PRSLV_OK;
  if (nheads) *nheads = 0;
  prslv_scratch<int32_t> mask(p->bufenv1, m), list(p->bufenv1, n), links(p->bufenv1, n);
  if (!mask.ok() || !list.ok() || !links.ok()) r = PRSLV_SPACE;
  int32_t count = 0;
  if (r == PRSLV_OK) {
    // Free rows restrict nothing, so columns that differ only there still count as parallel.
    for (int32_t i = 0; i < m; ++i) mask[i] = p->bkc[i] != BK_FR;
    spmatt *a = p->a;
    bool resort = false;
    for (int32_t j = 0; j < n; ++j) {
      if (work->varnz[j] <= 0 || !work->varok[j]) continue;
      list[count++] = j;
      int32_t last = -1;
      for (int64_t q = a->begin[j]; q < a->end[j]; ++q) {
        int32_t i = a->index[q];
        if (!mask[i]) continue;
        // Entries in masked rows must come in increasing order for the comparison; one violation
        // makes all candidates be sorted.
        if (i <= last) resort = true;
        last = i;
      }
    }
    if (resort) {
      systimert rt;
      prslv_stage_begin(p, settings, stats, kStageDupvarResort, &rt);
      for (int32_t k = 0; k < count; ++k) prslv_sortvec(a, list[k]);
      prslv_stage_end(p, settings, stats, sol, kStageDupvarResort, &rt);
    }
    if (!group(settings, p, mask.get(), &count, list.get(), links.get())) r = PRSLV_SPACE;
  }
  // From here count is the number of groups and no longer the number of candidate columns.
  if (r == PRSLV_OK && count > 0)
    r = run_groups(settings, p, sol, stats, work, count, list.get(), links.get(), false);
  if (r == PRSLV_OK && nheads && heads && next) {
    for (int32_t g = 0; g < count; ++g) {
      int32_t first = n, last = n, live = 0;
      for (int32_t j = list[g]; j != n; j = links[j]) {
        // Members fixed by the reductions are bridged, so the returned chains hold live columns
        // only. A chain 3, 5, 8 with 5 fixed becomes 3, 8.
        if (p->bkx[j] == BK_FX) continue;
        if (first == n)
          first = j;
        else
          next[last] = j;
        last = j;
        ++live;
      }
      // Groups with fewer than two live columns are not returned, and no link has been written for
      // them by this point.
      if (live < 2) continue;
      next[last] = n;
      heads[(*nheads)++] = first;
    }
  }
  if (settings->log_level > 9) prslv_print_counts(__FILE__, __LINE__, settings, p, stats, sol, 9);
  prslv_stage_end(p, settings, stats, sol, kStageDupvar, &stage);
  prslv_log_end(settings, p, stats, title, r, &t);
  return r;
}

int32_t prslv_dupvar_partial(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                             prslv_stats *stats, prslv_work *work, int32_t count,
                             const int32_t *list, stkbuft *stk)
{
  static const char *const title = "Checking partial duplicate variables ";
  systimert t, stage;
  prslv_log_begin(settings, p, title, &t);
  prslv_stage_begin(p, settings, stats, kStageDupvar, &stage);
  int32_t n = p->numvar, r = PRSLV_OK;
  prslv_scratch<int32_t> cand(p->bufenv1, n), links(p->bufenv1, n);
  if (!cand.ok() || !links.ok()) {
    r = PRSLV_SPACE;
  } else {
    int32_t c = count;
    // Grouping overwrites its list with the heads, so it works on a copy and the caller's list
    // stays intact.
    for (int32_t k = 0; k < count; ++k) cand[k] = list[k];
    if (!group(settings, p, nullptr, &c, cand.get(), links.get()))
      r = PRSLV_SPACE;
    else if (c > 0)
      r = run_groups(settings, p, sol, stats, work, c, cand.get(), links.get(), true);
  }
  prslv_stage_end(p, settings, stats, sol, kStageDupvar, &stage);
  prslv_log_end(settings, p, stats, title, r, &t);
  return r;
}

int32_t prslv_dupvar_sinpair(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                             prslv_stats *stats, prslv_work *work, int32_t k, double a_k, int32_t d,
                             double a_d)
{
  // Column d serves as the replacement for k, so it must be able to move without limit in at least
  // one direction; fixed and ranged columns are turned away.
  int32_t bd = p->bkx[d], bk = p->bkx[k];
  if (work->varnz[k] < 1 || bd == BK_FX || bd == BK_RA || bk == BK_FX || a_d == 0.0)
    return PRSLV_OK;
  // m units of d do the work of one unit of k, and g is what k costs beyond that. With a_k = 4,
  // a_d = 2, cx_k = 7 and cx_d = 3, m is 2 and g is 7 - 6 = 1, so d is cheaper.
  double m = a_k / a_d, g = p->cx[k] - m * p->cx[d], e = settings->tols;
  bool dfree = bd == BK_FR;
  // geq says that d can make up for any decrease of k, leq that it can make up for any increase.
  // The sign of m decides which missing bound of d allows that.
  bool geq = dfree || (bd == BK_LO && m > 0.0) || (bd == BK_UP && m <= 0.0);
  bool leq = dfree || (bd == BK_LO && m <= 0.0) || (bd == BK_UP && m > 0.0);
  bool klo = prslv_haslower(bk), kup = prslv_hasupper(bk);
  auto infeasible = [&](double dir) {
    prslv_entries c = prslv_col_entries(p, k);
    return prslv_dupcolsinfeas(settings, p, sol, stats, work, k, d, c.n, c.idx, c.val, m, dir);
  };
  auto fixk = [&](bool lower) {
    return prslv_fixdupcol(settings, p, sol, stats, work, d, k, a_d / a_k, lower ? 1 : 0);
  };
  // Lowering k and letting d make up for it saves g per unit; if k has no lower bound this goes on
  // without end. The next test is the same for raising k.
  if (geq && g > e && !klo) return infeasible(-1.0);
  if (leq && g < -e && !kup) return infeasible(1.0);
  if (stats->status) return PRSLV_OK;
  // A g of the wrong sign within e costs the objective g times k's room.
  double room = prslv_imp_keyup(bk, p->bux[k]) - prslv_imp_keylo(bk, p->blx[k]);
  bool gnonneg = prslv_imp_nonneg(g, room, e), gnonpos = prslv_imp_nonneg(-g, room, e);
  if (dfree) {
    if (bk == BK_UP) return gnonpos ? fixk(false) : PRSLV_OK;
    // Two free columns get here only if g is within e of zero, because a larger g was answered
    // above. One of them is then superfluous, and k is fixed.
    if (bk == BK_FR) return fixk(true);
    if (gnonneg) return fixk(true);
    return kup && gnonpos ? fixk(false) : PRSLV_OK;
  }
  // If d is bounded on one side, the cost argument holds in one direction only, so k may go only
  // to the bound on that side.
  if (geq && gnonneg && klo) return fixk(true);
  if (leq && gnonpos && kup) return fixk(false);
  return PRSLV_OK;
}

int32_t prslv_dupvar_rowsin(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                            prslv_stats *stats, prslv_work *work, int32_t count,
                            const int32_t *list, const double *vals, int32_t *nfixed, stkbuft *stk)
{
  *nfixed = 0;
  // A single column has nothing to be compared with. The count in nfixed covers the dominance
  // passes below and leaves out the merges.
  if (count < 2) return PRSLV_OK;
  prslv_scratch<int32_t> order(p->bufenv1, count);
  if (!order.ok() || !by_ratio(p, count, list, vals, order.get())) return PRSLV_SPACE;
  int32_t r = PRSLV_OK;
  // Equal ratios stand next to each other after sorting, so each run is merged into its first
  // column and the search goes on where the run broke off.
  for (int32_t k = 0; k < count && stats->status == 0;) {
    int32_t c = order[k], q = k + 1;
    for (; q < count && stats->status == 0; ++q) {
      int32_t mm = order[q];
      if (!prslv_ratio_eq(p, settings, p->cx[c], vals[c], p->cx[mm], vals[mm])) break;
      // Free columns are not merged here; the passes below use them as the dominating column.
      if (p->bkx[c] == BK_FR || p->bkx[mm] == BK_FR) break;
      if (p->bkx[c] == BK_FX || p->bkx[mm] == BK_FX) continue;
      r = prslv_mergedupcols(settings, p, sol, stats, work, c, mm, vals[mm] / vals[c]);
      if (r) return r;
    }
    k = q;
  }
  // Dominance by an unbounded column: first the first free or upward
  // unbounded column, then the last free or downward unbounded one.
  for (int32_t pass = 0; pass < 2 && stats->status == 0; ++pass) {
    int32_t d = -1;
    for (int32_t t = 0; t < count; ++t) {
      // The first pass looks from the cheap end and the second from the dear end, because the
      // cheapest column that can grow and the dearest that can shrink displace the most others.
      int32_t j = order[pass == 0 ? t : count - 1 - t];
      if (p->bkx[j] == BK_FX) continue;
      bool unb = pass == 0 ? up_unbounded(p, j, vals[j]) : down_unbounded(p, j, vals[j]);
      if (p->bkx[j] == BK_FR || unb) {
        d = j;
        break;
      }
    }
    if (d < 0) continue;
    // Column d can itself become fixed on the way; it then no longer makes up for anything, so the
    // loop ends and d is counted after it.
    for (int32_t t = 0; t < count && stats->status == 0 && p->bkx[d] != BK_FX; ++t) {
      int32_t k = list[t];
      if (k == d || p->bkx[k] == BK_FX) continue;
      r = prslv_dupvar_sinpair(settings, p, sol, stats, work, k, vals[k], d, vals[d]);
      if (r) return r;
      if (p->bkx[k] == BK_FX) *nfixed += 1;
    }
    if (p->bkx[d] == BK_FX) *nfixed += 1;
  }
  return PRSLV_OK;
}
