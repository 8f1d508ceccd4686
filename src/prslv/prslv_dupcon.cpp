// Duplicate constraints (see prslv_dupcon.h). Row r of a group reads
// piv_r t + (its singleton columns) in [blc_r, buc_r], piv_r the first
// masked coefficient of the row. A member's slack s_r relates t to one
// bounded quantity: the row's activity (coefficient -1, right-hand side 0)
// for a row without singleton columns, or the one singleton column c of an
// equality (coefficient a_rc, right-hand side the row's value); then
// t = (b - coef s_r) / piv_r.
#include "prslv/prslv_dupcon.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "prslv/checkcon.h"
#include "prslv/prlog_util.h"
#include "prslv/prlogred.h"
#include "prslv/prslv_passutil.h"

namespace {

// Searches the rows for groups that agree, up to a factor, on the masked columns, then tightens
// each group by comparing what its members say about t. prslv_dupcon builds the mask, the groups,
// the pivots and the singleton counts, and passes them in one shared state to bound_sweep and then
// singleton_sweep. The first sweep handles members with at most one slack, the second takes all
// singleton columns of a member together. Reductions change the problem while the sweeps run, so
// bound keys are read again at each step, and a nonzero code or status ends the work early.
constexpr int32_t kStageDupcon = 27;
constexpr int32_t kStageDupconResort = 24;
constexpr double kInf = std::numeric_limits<double>::infinity();

// Without a bound of that kind the stored value is ignored and an infinity stands in, so callers
// test std::isinf and not the key.
inline double keylo(int32_t bk, double v) { return prslv_haslower(bk) ? v : -kInf; }
inline double keyup(int32_t bk, double v) { return prslv_hasupper(bk) ? v : kInf; }

// The state of one pass.
struct pass {
  // The state only borrows these pointers; the arrays from colmask on live in scratch memory of
  // prslv_dupcon and must outlive both sweeps.
  const prslv_settings *settings;
  prslv *p;
  prslv_sol *sol;
  prslv_stats *stats;
  prslv_work *work;
  spmatt *acolt;
  int32_t *colmask;  // per column: part of the compared pattern
  int32_t *next;     // group links over rows (numcon ends)
  double *piv;
  int32_t *cnumsin;
};

// Reads the current counts but the mask from the start of the pass: a masked column that falls to
// one entry during the pass still counts as part of the pattern, since the groups were formed with
// it.
bool left_out(const pass &s, int32_t j)
{
  return s.p->bkx[j] != BK_FX && !s.colmask[j] && s.work->varnz[j] == 1 && s.work->varok[j];
}

// A bound on t: value and the member and slack that give it.
struct tbound {
  bool has = false;
  double v = 0.0;
  // A slack below numcon names a row, a larger one names column slack - numcon.
  int32_t row = -1, slack = -1;
};

// The comparison is strict, so on a tie the first member offered stays the provider, and a later
// member with the same bound can be removed as implied by it.
void offer(tbound *b, double v, int32_t row, int32_t slack, bool lower)
{
  if (!b->has || (lower ? v > b->v : v < b->v)) {
    b->has = true;
    b->v = v;
    b->row = row;
    b->slack = slack;
  }
}

// The singleton column that is the slack of equality r.
int32_t slack_column(const pass &s, int32_t r, double *coef)
{
  // Callers come here with cnumsin[r] equal to 1, so the first match is the only candidate. A row
  // without one contradicts that count and is reported as fatal; coef is written only on a match.
  prslv_entries rv = prslv_vec_entries(s.acolt, r);
  for (int32_t q = 0; q < rv.n; ++q)
    if (left_out(s, rv.idx[q])) {
      *coef = rv.val[q];
      return rv.idx[q];
    }
  sysenv_fatal(s.p->sysenv, __FILE__, __LINE__, "conz[%d]: %d cnumsin: %d", r, s.work->conz[r],
               s.cnumsin[r]);
  return -1;
}

// Substitutes the singleton column c out through row r and keeps the
// counts of the row's other columns; answers whether it happened.
int32_t substitute(const pass &s, int32_t r, int32_t c, bool *done)
{
  prslv *p = s.p;
  prslv_work *w = s.work;
  *done = false;
  // Both entry lists are taken before the reduction, which needs row r and column c as they stand
  // now.
  prslv_entries rv = prslv_vec_entries(s.acolt, r), cv = prslv_col_entries(p, c);
  int32_t refused = 0;
  int32_t code = prslv_substfreecol(s.settings, p, s.sol, s.stats, w->conz, w->varnz, r, c, rv.n,
                                    rv.idx, rv.val, cv.n, cv.idx, cv.val, &refused);
  // A refusal returns code 0 with done still false, so a caller that counts eliminations must look
  // at done and not at the code.
  if (code || refused || s.stats->status) return code;
  *done = true;
  if (p->bkx[c] == BK_FX) w->varnz[c] = 0;
  for (int32_t q = 0; q < rv.n; ++q) {
    int32_t k = rv.idx[q];
    if (k == c || p->bkx[k] == BK_FX) continue;
    // Row r no longer counts for its other columns. One that had two entries now has one, and goes
    // on the mark list as a new singleton if varok allows it.
    w->varnz[k] -= 1;
    if (w->varnz[k] == 1 && w->varok[k]) prslv_marklist_add(&w->marks, k);
  }
  return PRSLV_OK;
}

// The bound sweep of the group headed by h: infeasibility, implied
// members, and the merge of the providers.
int32_t bound_sweep(pass &s, int32_t h)
{
  prslv *p = s.p;
  const prslv_settings *st = s.settings;
  int32_t m = p->numcon;
  tbound lo, up;
  for (int32_t r = h; r != m; r = s.next[r]) {
    int32_t bk = p->bkc[r];
    // Only rows with at most one slack give a simple bound on t. An inequality counts as one slack
    // and each singleton column as another, so an inequality with a singleton, or an equality with
    // two, is passed over.
    if ((bk != BK_FX) + s.cnumsin[r] >= 2 || bk == BK_FR) continue;
    int32_t key, slack;
    double coef, b, sl, su;
    if (s.cnumsin[r] == 0) {
      key = bk;
      // With coefficient -1 and right-hand side 0 the general formula becomes t = activity /
      // piv_r. A row with bounds [2, 6] and pivot 2 gives t in [1, 3]; with pivot -2 it gives [-3,
      // -1].
      coef = -1.0;
      b = 0.0;
      sl = p->blc[r];
      su = p->buc[r];
      slack = r;
    } else {
      int32_t c = slack_column(s, r, &coef);
      key = p->bkx[c];
      // Both sides of an equality hold the same value, so the midpoint is the right-hand side. For
      // 2 t + 4 c = 10 with c in [0, 2], t lies between (10 - 8) / 2 = 1 and 10 / 2 = 5.
      b = (p->blc[r] + p->buc[r]) / 2.0;
      sl = p->blx[c];
      su = p->bux[c];
      slack = m + c;
    }
    double pv = s.piv[r], q = coef / pv;
    bool hl = prslv_haslower(key), hu = prslv_hasupper(key);
    // t falls as the slack grows when coef / pv is positive, so then the slack's upper bound gives
    // the lower bound on t; otherwise the sides match.
    if (q <= 0.0) {
      if (hl) offer(&lo, (b - coef * sl) / pv, r, slack, true);
      if (hu) offer(&up, (b - coef * su) / pv, r, slack, false);
    } else {
      if (hu) offer(&lo, (b - coef * su) / pv, r, slack, true);
      if (hl) offer(&up, (b - coef * sl) / pv, r, slack, false);
    }
  }
  if (lo.has && up.has && lo.v > up.v + st->tolx) {
    double gap = lo.v - up.v;
    // Infeasibility is reported only for a gap above both the absolute and the relative threshold,
    // and only between two different rows, because the proof combines two of them. With bounds
    // near 1e6 the relative test asks for a gap above 1e-4.
    if (gap > st->tol_primal_perturbation && gap > 1e-10 * std::fabs((lo.v + up.v) / 2.0) &&
        lo.row != up.row)
      return prslv_duprowsinfeas(st, p, s.sol, s.stats, s.work, lo.row, up.row, s.piv[lo.row],
                                 s.piv[up.row], lo.slack, up.slack);
    // A smaller crossing is accepted and recorded, and the sweep goes on with the slightly crossed
    // bounds.
    s.stats->primal_perturbations += 1;
    s.stats->primal_perturbation += gap;
  }
  for (int32_t r = h; r != m && s.stats->status == 0; r = s.next[r]) {
    int32_t bk = p->bkc[r];
    // The two providers must stay, since their bounds are what makes the others redundant. The
    // last test keeps members with exactly one slack, so an equality without singletons is left
    // alone.
    if (r == lo.row || r == up.row || bk == BK_FR || (bk != BK_FX) + s.cnumsin[r] != 1) continue;
    int32_t code = PRSLV_OK;
    if (bk == BK_FX) {
      double coef = 0.0;
      int32_t c = slack_column(s, r, &coef);
      // A column that is already free has no bound for the group to imply, so this sweep has
      // nothing to use here.
      if (p->bkx[c] == BK_FR) continue;
      bool done = false;
      // The other members already keep c within its bounds, so c acts as a free column and can be
      // eliminated through its equality.
      code = substitute(s, r, c, &done);
      if (done) s.stats->dup_cons_eliminated += 1;
    } else {
      prslv_entries rv = prslv_vec_entries(s.acolt, r);
      int32_t refused = 0;
      code = prslv_dropconbound(st, p, s.sol, s.stats, s.work, r, rv.n, rv.idx, rv.val, 1, 1,
                                &refused);
      // The request to drop both sides may be refused with code 0, so the row's resulting key
      // decides whether it counts as dropped.
      if (!code && p->bkc[r] == BK_FR) s.stats->dup_cons_dropped += 1;
    }
    if (code) return code;
  }
  // A merge needs two different providers; if one row gives both ends, the group is already as
  // tight as that row.
  if (s.stats->status || !lo.has || !up.has || lo.row == up.row) return PRSLV_OK;
  if (p->bkc[lo.row] == BK_FR || p->bkc[up.row] == BK_FR) return PRSLV_OK;
  // The merge needs slacks with a free side.
  auto key = [&](int32_t slack) { return slack < m ? p->bkc[slack] : p->bkx[slack - m]; };
  // A fixed slack has no free side. The lambda decodes the slack number: with 5 rows, slack 3 is
  // row 3 and slack 7 is column 2.
  if (key(lo.slack) == BK_FX || key(up.slack) == BK_FX) return PRSLV_OK;
  return prslv_mergeduprows(st, p, s.sol, s.stats, s.work, s.acolt, lo.row, up.row, s.piv[lo.row],
                            s.piv[up.row], lo.slack, up.slack);
}

// Finite part and count of infinite terms of a bound sum.
struct sum {
  // Infinite terms are counted apart from the finite part, so that one can later be taken out
  // without computing infinity minus infinity.
  double v = 0.0;
  int32_t ninf = 0;
  void add(double a, double x)
  {
    // The sign of the infinity is not kept: smin only meets terms that run to minus infinity and
    // smax terms that run to plus infinity.
    if (std::isinf(x))
      ninf += 1;
    else
      v += a * x;
  }
};

// The implied bounds of member r of a group with t-bounds tlo (from member lorow)
// and tup (from uprow).
int32_t singleton_member(pass &s, int32_t r, bool haslo, double tlo, int32_t lorow, bool hasup,
                         double tup, int32_t uprow)
{
  prslv *p = s.p;
  const prslv_settings *st = s.settings;
  double tolx = st->tolx, pv = s.piv[r];
  prslv_entries rv = prslv_vec_entries(s.acolt, r);
  auto xlo = [&](int32_t c) { return keylo(p->bkx[c], p->blx[c]); };
  auto xup = [&](int32_t c) { return keyup(p->bkx[c], p->bux[c]); };
  // smin and smax bound the total contribution of the row's singleton columns. A negative
  // coefficient reaches its minimum at the column's upper bound, hence the swapped ends.
  sum smin, smax;
  for (int32_t q = 0; q < rv.n; ++q) {
    int32_t c = rv.idx[q];
    if (!left_out(s, c)) continue;
    double a = rv.val[q];
    smin.add(a, a > 0.0 ? xlo(c) : xup(c));
    smax.add(a, a > 0.0 ? xup(c) : xlo(c));
  }
  // p t over the group's bounds, with the member giving each end.
  bool maxok = pv > 0.0 ? hasup && uprow != r : haslo && lorow != r;
  // A t-bound that came from r itself must not be used against r, or the row would imply its own
  // bound and be dropped with nothing left to enforce it.
  bool minok = pv > 0.0 ? haslo && lorow != r : hasup && uprow != r;
  double ptmax = pv > 0.0 ? pv * tup : pv * tlo, ptmin = pv > 0.0 ? pv * tlo : pv * tup;
  int32_t bk = p->bkc[r];
  // The row's lower bound is redundant if the smallest possible activity already reaches it. With
  // pivot 2, t >= 1 and singletons adding at least 3, the activity is at least 5, so a lower bound
  // of 4 can go.
  bool lower = prslv_haslower(bk) && smin.ninf == 0 && minok && p->blc[r] - tolx <= ptmin + smin.v;
  bool upper = prslv_hasupper(bk) && smax.ninf == 0 && maxok && ptmax + smax.v <= p->buc[r] + tolx;
  // A range may lose one side alone, but an equality is touched only when both sides are implied.
  bool drop = (bk == BK_LO && lower) || (bk == BK_UP && upper) ||
              (bk == BK_RA && (lower || upper)) || (bk == BK_FX && lower && upper);
  if (drop) {
    int32_t refused = 0;
    int32_t code = prslv_dropconbound(st, p, s.sol, s.stats, s.work, r, rv.n, rv.idx, rv.val,
                                      lower ? 1 : 0, upper ? 1 : 0, &refused);
    if (code || s.stats->status) return code;
  }
  // The drop may have changed the key, so it is read again before the remaining sides are used on
  // the singleton columns.
  bk = p->bkc[r];
  if (bk == BK_FR || s.cnumsin[r] == 0) return PRSLV_OK;
  bool hasls = prslv_haslower(bk) && maxok, hasus = prslv_hasupper(bk) && minok;
  // ls is the least and us the most that the singletons together must contribute. With a lower
  // bound of 10 and pv t at most 6, they must add up to at least 4.
  double ls = hasls ? p->blc[r] - ptmax : -kInf, us = hasus ? p->buc[r] - ptmin : kInf;
  for (int32_t q = 0; q < rv.n && s.stats->status == 0 && p->bkc[r] != BK_FR; ++q) {
    int32_t c = rv.idx[q];
    if (!s.work->varok[c] || s.work->varnz[c] != 1 || s.colmask[c]) continue;
    SYSENV_ASSERT(p->sysenv, p->bkx[c] != BK_FX);
    double a = rv.val[q];
    double cmax = a > 0.0 ? xup(c) : xlo(c), cmin = a > 0.0 ? xlo(c) : xup(c);
    // The other singletons' sums: a single infinite term may be c's own.
    auto others = [&](const sum &t, double own) {
      // If c's own term is the only infinite one, the finite part is already the sum of the
      // others. Any further infinite term leaves no usable bound, which kInf signals for either
      // direction.
      if (std::isinf(own)) return t.ninf == 1 ? t.v : kInf;
      return t.ninf == 0 ? t.v - a * own : kInf;
    };
    double omax = others(smax, cmax), omin = others(smin, cmin);
    double ilo = -kInf, iup = kInf;
    // Dividing by a negative coefficient turns the side around: with ls = 4, omax = 1 and a = -3,
    // the row asks for -3 c >= 3, so c <= -1 is an implied upper bound.
    if (hasls && !std::isinf(omax)) (a > 0.0 ? ilo : iup) = (ls - omax) / a;
    if (hasus && !std::isinf(omin)) (a > 0.0 ? iup : ilo) = (us - omin) / a;
    int32_t kb = p->bkx[c];
    double ctol = prslv_implied_tolx(st, p, c);
    bool loimp = prslv_haslower(kb) && !std::isinf(ilo) && p->blx[c] - ctol <= ilo;
    bool upimp = prslv_hasupper(kb) && !std::isinf(iup) && iup <= p->bux[c] + ctol;
    // A side without a bound needs no proof, so a free column qualifies at once.
    bool implied_free = (!prslv_haslower(kb) || loimp) && (!prslv_hasupper(kb) || upimp);
    int32_t code = PRSLV_OK;
    if (implied_free) {
      if (p->bkc[r] != BK_FX) {
        // Substitution needs an equality, so an inequality is first fixed at one end. The sign of
        // d chooses it: nonnegative within tols means the lower bound, nonpositive the upper. If
        // the row lacks the bound that d asks for, it stays an inequality.
        double d = p->cx[c] / a + p->cc[r];
        if (d >= -st->tols && (p->bkc[r] == BK_LO || p->bkc[r] == BK_RA))
          code = prslv_fixconbound(__FILE__, __LINE__, st, p, s.sol, s.stats, s.work, r, 1);
        else if (d <= st->tols && (p->bkc[r] == BK_UP || p->bkc[r] == BK_RA))
          code = prslv_fixconbound(__FILE__, __LINE__, st, p, s.sol, s.stats, s.work, r, 0);
        if (code) return code;
      }
      if (p->bkc[r] == BK_FX && s.stats->status == 0) {
        bool done = false;
        code = substitute(s, r, c, &done);
      }
      // The member is finished after its first implied free column, whether or not the
      // substitution went through.
      return code;
    }
    if (!loimp && !upimp) continue;
    int32_t refused = 0;
    code = prslv_relaxcolbound(st, p, s.sol, s.stats, s.work, c, 1, &r, &a, loimp ? 1 : 0,
                               upimp ? 1 : 0, &refused);
    if (code) return code;
    // A column whose bounds are all implied took the branch above, so at least one bound must
    // remain here.
    SYSENV_ASSERT(p->sysenv, p->bkx[c] != BK_FR);
    if (refused) continue;
    // The removed bound must also leave the sums, or a later singleton could be relaxed on the
    // strength of a bound that is gone. With smin at 5, a = 2 and cmin = 1, the finite part
    // becomes 3 and the infinite count goes up by one.
    if (loimp) {
      if (a > 0.0)
        smin = sum{smin.v - a * cmin, smin.ninf + 1};
      else
        smax = sum{smax.v - a * cmax, smax.ninf + 1};
    }
    if (upimp) {
      if (a > 0.0)
        smax = sum{smax.v - a * cmax, smax.ninf + 1};
      else
        smin = sum{smin.v - a * cmin, smin.ninf + 1};
    }
  }
  return PRSLV_OK;
}

// The singleton sweep of the group headed by h.
int32_t singleton_sweep(pass &s, int32_t h)
{
  prslv *p = s.p;
  const prslv_settings *st = s.settings;
  int32_t m = p->numcon;
  bool haslo = false, hasup = false;
  double tlo = 0.0, tup = 0.0;
  int32_t lorow = -1, uprow = -1;
  // Each row bounds t after its singletons take their most helpful values: 2 t + 3 c >= 8 with c
  // in [0, 1] leaves 2 t >= 5, so t >= 2.5. One infinite term makes that side useless.
  for (int32_t r = h; r != m; r = s.next[r]) {
    int32_t bk = p->bkc[r];
    if (bk == BK_FR) continue;
    bool lok = prslv_haslower(bk), uok = prslv_hasupper(bk);
    double lv = p->blc[r], uv = p->buc[r];
    if (s.cnumsin[r] > 0) {
      prslv_entries rv = prslv_vec_entries(s.acolt, r);
      for (int32_t q = 0; q < rv.n && (lok || uok); ++q) {
        int32_t c = rv.idx[q];
        if (!left_out(s, c)) continue;
        double a = rv.val[q];
        double hi = a > 0.0 ? keyup(p->bkx[c], p->bux[c]) : keylo(p->bkx[c], p->blx[c]);
        double lw = a > 0.0 ? keylo(p->bkx[c], p->blx[c]) : keyup(p->bkx[c], p->bux[c]);
        if (std::isinf(hi))
          lok = false;
        else
          lv -= a * hi;
        if (std::isinf(lw))
          uok = false;
        else
          uv -= a * lw;
      }
    }
    double pv = s.piv[r];
    if (pv == 0.0) sysenv_fatal(p->sysenv, __FILE__, __LINE__, "piv[%d]=0", r);
    auto take = [&](bool ok, double v, bool lower) {
      if (!ok) return;
      bool &has = lower ? haslo : hasup;
      double &t = lower ? tlo : tup;
      int32_t &row = lower ? lorow : uprow;
      if (!has || (lower ? v > t : v < t)) {
        has = true;
        t = v;
        row = r;
      }
    };
    // A negative pivot turns the row's lower bound into an upper bound on t, and its upper bound
    // into a lower one.
    take(lok, lv / pv, pv > 0.0);
    take(uok, uv / pv, pv < 0.0);
  }
  if (!haslo && !hasup) return PRSLV_OK;
  // Implications drawn from crossed bounds would be meaningless, so the group is left here
  // whatever the size of the gap.
  if (haslo && hasup && tlo > tup + st->tolx) {
    if (tlo - tup <= st->tol_primal_perturbation) {
      s.stats->primal_perturbations += 1;
      s.stats->primal_perturbation += tlo - tup;
    }
    return PRSLV_OK;
  }
  for (int32_t r = h; r != m && s.stats->status == 0; r = s.next[r]) {
    if (p->bkc[r] == BK_FR) continue;
    int32_t code = singleton_member(s, r, haslo, tlo, lorow, hasup, tup, uprow);
    if (code) return code;
  }
  return PRSLV_OK;
}

}  // namespace

int32_t prslv_dupcon(const prslv_settings *settings, prslv *p, prslv_sol *sol, prslv_stats *stats,
                     prslv_work *work, spmatt *acolt, stkbuft *stk)
{
  static const char *const title = "Checking for duplicate constraints";
  systimert t, stage;
  prslv_log_begin(settings, p, title, &t);
  prslv_stage_begin(p, settings, stats, kStageDupcon, &stage);
  int32_t m = p->numcon, n = p->numvar, code = PRSLV_OK;
  prslv_scratch<int32_t> colmask(p->bufenv1, n), list(p->bufenv1, m), next(p->bufenv1, m),
      cnumsin(p->bufenv1, m), pos(p->bufenv1, 3 * static_cast<int64_t>(m)),
      bucket(p->bufenv1, n, true);
  prslv_scratch<double> piv(p->bufenv1, m), scale(p->bufenv1, 2 * static_cast<int64_t>(m));
  if (!colmask.ok() || !list.ok() || !next.ok() || !cnumsin.ok() || !pos.ok() || !bucket.ok() ||
      !piv.ok() || !scale.ok()) {
    code = PRSLV_SPACE;
  } else {
    pass s{settings,      p,          sol,       stats,        work, acolt,
           colmask.get(), next.get(), piv.get(), cnumsin.get()};
    for (int32_t j = 0; j < n; ++j)
      colmask[j] = p->bkx[j] != BK_FX && (work->varnz[j] >= 2 || work->varok[j] == 0);
    int32_t count = 0;
    bool resort = false;
    for (int32_t i = 0; i < m; ++i) {
      if (!work->conok[i] || p->bkc[i] == BK_FR || work->conz[i] == 0) continue;
      list[count++] = i;
      int32_t last = -1;
      for (int64_t q = acolt->begin[i]; q < acolt->end[i]; ++q) {
        int32_t c = acolt->index[q];
        if (!colmask[c]) continue;
        // Only masked columns need to be in increasing order. One descent in one row is enough to
        // sort all candidate rows.
        if (c <= last) resort = true;
        last = c;
      }
    }
    if (resort) {
      systimert rt;
      prslv_stage_begin(p, settings, stats, kStageDupconResort, &rt);
      for (int32_t k = 0; k < count; ++k) prslv_sortvec(acolt, list[k]);
      prslv_stage_end(p, settings, stats, sol, kStageDupconResort, &rt);
    }
    if (count > 0)
      spmat_duplicates(settings->tol_dup_group, acolt, colmask.get(), &count, list.get(),
                       next.get(), pos.get(), 3 * static_cast<int64_t>(m), bucket.get(),
                       std::max(n, 1), scale.get(), 2 * static_cast<int64_t>(m));
    for (int32_t i = 0; i < m; ++i) cnumsin[i] = 0;
    for (int32_t j = 0; j < n; ++j) {
      if (!left_out(s, j)) continue;
      int32_t row = -1;
      double v = 0.0;
      prslv_col_first_active(p, j, &row, &v);
      SYSENV_ASSERT(p->sysenv, row >= 0 && row < m);
      // A left-out column has one active entry, so it is counted for exactly one row.
      cnumsin[row] += 1;
    }
    // Groups of two or more rows; those with two clean members first.
    int32_t ng = 0, nclean = 0;
    for (int32_t g = 0; g < count && stats->status == 0; ++g) {
      int32_t h = list[g];
      if (next[h] == m) continue;
      int32_t clean = 0;
      for (int32_t r = h; r != m; r = next[r]) {
        prslv_entries rv = prslv_vec_entries(acolt, r);
        piv[r] = 1.0;
        // The rows are ordered on the masked columns, so the first masked entry lies in the same
        // column for each member, which makes the pivots of a group comparable.
        for (int32_t q = 0; q < rv.n; ++q)
          if (colmask[rv.idx[q]]) {
            piv[r] = rv.val[q];
            break;
          }
        bool fx = p->bkc[r] == BK_FX;
        // Clean means exactly one slack: an inequality without singletons or an equality with one.
        clean += (!fx && cnumsin[r] == 0) || (fx && cnumsin[r] == 1);
      }
      // The list is compacted in place, which is possible because ng does not pass g. The swap
      // moves a group with two clean members to the front part, whose length is nclean.
      list[ng] = h;
      if (clean >= 2) std::swap(list[ng], list[nclean++]);
      ++ng;
    }
    for (int32_t g = 0; g < ng && nclean > 0 && code == PRSLV_OK && stats->status == 0; ++g)
      code = bound_sweep(s, list[g]);
    // The singleton sweep is left out when dual values have to be updated.
    if (code == PRSLV_OK && !settings->update_dual)
      for (int32_t g = 0; g < ng && code == PRSLV_OK && stats->status == 0; ++g)
        code = singleton_sweep(s, list[g]);
  }
  // The stage and the log are closed on each path, also when scratch memory was short.
  prslv_stage_end(p, settings, stats, sol, kStageDupcon, &stage);
  prslv_log_end(settings, p, stats, title, code, &t);
  return code;
}
