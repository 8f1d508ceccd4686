// Binary and knapsack relaxations of linear rows.
//
// Substitutions walk the list from its start while it may grow: a relation
// x >= c z + d moves a c onto the binary z, which joins the list when it is
// new. With the list sorted so that the binaries come last, every
// substitution has added its share to a binary's coefficient before that
// binary's sign is decided.
#include "cmio/include/knaprelax.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "cmio/include/miomem.h"
#include "cmio/include/miorel.h"
#include "cmio/include/mioutil.h"
#include "cmio/include/zlmipqueue.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
// Longest list the knapsack relaxation sorts. A longer one is scanned whole instead, which is
// possible there because signs are decided in a later pass. The binary relaxation decides signs
// while it walks, so it sorts whatever the length.
constexpr int32_t sortlimit = 500;

// Null flags make the binary test itself the criterion; otherwise the caller's marks decide,
// whatever the variable's bounds are.
bool flagged(const ZLMI_prob &prob, const double *lb, const double *ub, const char *flags,
             int32_t j)
{
  return flags ? flags[j] != 0 : ZLMI_isbinary(prob, lb, ub, j);
}

void sortlist(const ZLMI_prob &prob, const double *lb, const double *ub, const char *flags,
              int32_t *list, int32_t count, int64_t *work)
{
  ZLMI_heapsort(
      list, count,
      [&](int32_t a, int32_t b) { return ZLMI_con_cmpflaggedlast(prob, lb, ub, flags, a, b); },
      work);
}

// The first relation of x with a binary z (lower ones for a > 0, upper for
// a < 0), one work unit per relation passed over; null when none.
const ZLMI_vb *firstbinaryvb(const ZLMI_prob &prob, const ZLMI_relations *rels, const double *lb,
                             const double *ub, int32_t x, bool lower, int64_t *work)
{
  // Without relations the caller falls back on the simple bound.
  if (!rels) return nullptr;
  const std::vector<ZLMI_vb> &vbs = lower ? rels->vars[x].vlbs : rels->vars[x].vubs;
  for (const ZLMI_vb &vb : vbs) {
    if (ZLMI_isbinary(prob, lb, ub, vb.var)) return &vb;
    ++*work;
  }
  return nullptr;
}

// Replaces a x by a (c z + d): x's coefficient 0, beta less a d, a c onto
// z (appended when new).
void substitute(int32_t x, double a, const ZLMI_vb &vb, double *coef, int32_t *member,
                int32_t *list, int32_t *count, double *beta, int64_t *work)
{
  // In a row of the form sum <= beta, putting a lower bound of a x in its place keeps the row
  // valid. This is why a > 0 needs a relation from below and a < 0 one from above. Example: 2 x +
  // ... <= 10 with x >= 3 z + 1 becomes 6 z + ... <= 8.
  coef[x] = 0.0;
  *beta -= a * vb.constant;
  const int32_t z = vb.var;
  if (!member[z]) {
    member[z] = 1;
    // coef is not assumed to be zero outside the list, so a new entry is cleared before anything
    // is added to it. The member mark keeps a variable from being listed twice, so the list never
    // needs more than numvar slots.
    coef[z] = 0.0;
    list[(*count)++] = z;
  }
  coef[z] += a * vb.coef;
  *work += 2;
}

// Loads one side of row i: coef = s a, membership, the list; the side's
// bound as beta.
void loadrow(const ZLMI_prob &prob, int32_t i, double s, double *coef, int32_t *member,
             int32_t *list, int32_t *count, double *beta, int64_t *work)
{
  *beta = s > 0 ? ZLMI_con_getub(prob, i) : -ZLMI_con_getlb(prob, i);
  *count = 0;
  // Both sides are brought to the form sum <= beta: 2 x - y >= 3 with s = -1 is loaded as -2 x + y
  // <= -3. An absent side gives an infinite beta, which the relaxations test afterwards. member
  // has to be zero on entry, since marks of earlier rows are not removed here.
  for (int64_t k = 0; k < ZLMI_con_getnumnz(prob, i); ++k) {
    const int32_t j = ZLMI_con_getvarpos(prob, i, k);
    coef[j] = s * ZLMI_con_getcoef(prob, i, k);
    member[j] = 1;
    list[(*count)++] = j;
  }
  *work += 3 * static_cast<int64_t>(*count);
}

// Drops entry q of the list, the last entry into its slot; its
// coefficient is cleared.
void dropentry(double *coef, int32_t *list, int32_t *count, int32_t q)
{
  coef[list[q]] = 0.0;
  // The last entry moves into slot q, so callers walk from the back: the entry that arrives has
  // then been examined already. A forward walk would skip it.
  list[q] = list[--*count];
}

}  // namespace

// Answers -1 when only a is flagged. The heap sort moves the element that compares smallest to the
// back, so this puts the flagged variables last; within the two groups the order is undefined.
int ZLMI_con_cmpflaggedlast(const ZLMI_prob &prob, const double *lb, const double *ub,
                            const char *flags, int32_t a, int32_t b)
{
  const bool fa = flagged(prob, lb, ub, flags, a), fb = flagged(prob, lb, ub, flags, b);
  return fa == fb ? 0 : fa ? -1 : 1;
}

// Turns one side of row i into a row over binaries with positive coefficients, in a single walk
// over the growing list. Answers 1 only when the buffer cannot be had. A missing side or a needed
// infinite bound answers 0 with *success false; the list is then not compacted, and coef may still
// hold values at the listed variables.
int32_t ZLMI_con_binaryrelax(const ZLMI_prob &prob, const ZLMI_relations *rels, const double *lb,
                             const double *ub, int32_t i, ZLMI_bufferstore *store, int32_t side,
                             int32_t *list, double *coef, char *complemented, double *beta,
                             int32_t *count, bool *success, int64_t *work)
{
  *success = false;
  int32_t *member = nullptr;
  if (ZLMI_bufferstore_getarray(store, &member, prob.numvar, true)) return 1;
  loadrow(prob, i, side > 0 ? 1.0 : -1.0, coef, member, list, count, beta, work);
  bool ok = std::isfinite(*beta);
  if (ok) sortlist(prob, lb, ub, nullptr, list, *count, work);
  // The count is read anew in each round, so binaries appended by a substitution are visited by
  // this same loop and get their sign handled too.
  for (int32_t q = 0; ok && q < *count; ++q) {
    const int32_t x = list[q];
    const double a = coef[x];
    if (!(prob.isint[x] && lb[x] == 0.0 && ub[x] == 1.0)) {
      const ZLMI_vb *vb = firstbinaryvb(prob, rels, lb, ub, x, a > 0, work);
      if (vb) {
        substitute(x, a, *vb, coef, member, list, count, beta, work);
        continue;
      }
      const double bound = a > 0 ? lb[x] : ub[x];
      // A zero coefficient needs no bound. Testing a first also keeps 0 times infinity, which is
      // NaN, out of beta below.
      if (a != 0.0 && !std::isfinite(bound)) {
        ok = false;
        break;
      }
      coef[x] = 0.0;
      if (a != 0.0) *beta -= a * bound;
    } else if (a < 0) {
      *beta -= a;
      // With y = 1 - x, -3 x equals 3 y - 3, so the coefficient becomes 3 and beta grows by 3.
      coef[x] = -a;
      complemented[x] = 1;
    } else {
      complemented[x] = 0;
    }
  }
  // The membership goes back zeroed before entries leave the list.
  ZLMI_sparse_clearint(list, member, *count);
  *work += *count;
  if (ok) {
    *success = true;
    for (int32_t q = *count - 1; q >= 0; --q)
      if (coef[list[q]] == 0.0) dropentry(coef, list, count, q);
  }
  ZLMI_bufferstore_putarray(store, &member, true);
  return 0;
}

// Works in fixed stages: load, substitute non-binaries, scale, complement, drop zero and fixed
// entries, then drop entries too large for beta. With i < 0 the source is the aggregated row,
// which is copied, so that only its list order can change; otherwise it is one side of row i.
int32_t ZLMI_con_knapsackrelax(const ZLMI_settings &s, ZLMI_bufferstore *store,
                               const ZLMI_prob &prob, const ZLMI_relations *rels, const double *lb,
                               const double *ub, int32_t i, bool negate, ZLMI_aggrvec *agg,
                               bool *sorted, const double *point, const char *flags, double *coef,
                               char *complemented, int32_t *list, int32_t *count, double *beta,
                               bool scale, double boundlimit, double scaletol, int64_t scalelimit,
                               std::vector<ZLMI_bndchg> *fixings, int64_t *work, bool *success)
{
  *success = true;
  *count = 0;
  int32_t *member = nullptr;
  if (ZLMI_bufferstore_getarray(store, &member, prob.numvar, true)) return 1;
  double *values = nullptr;
  if (scale && ZLMI_bufferstore_getarray(store, &values, prob.numvar, false)) {
    ZLMI_bufferstore_putarray(store, &member, true);
    return 1;
  }
  if (i < 0) {
    // The aggregation's own list is sorted in place and *sorted reported back, so a later call
    // with the same aggregation need not sort again.
    if (!*sorted && agg->count <= sortlimit) {
      sortlist(prob, lb, ub, flags, agg->list, agg->count, work);
      *sorted = true;
    }
    for (int32_t q = 0; q < agg->count; ++q) {
      const int32_t j = agg->list[q];
      coef[j] = agg->coef[j];
      member[j] = 1;
      list[q] = j;
    }
    *count = agg->count;
    *beta = agg->beta;
    *work += 3 * static_cast<int64_t>(*count);
  } else {
    loadrow(prob, i, negate ? -1.0 : 1.0, coef, member, list, count, beta, work);
    *sorted = *count <= sortlimit;
    if (*sorted) sortlist(prob, lb, ub, flags, list, *count, work);
  }
  if (!std::isfinite(*beta)) *success = false;

  // Substitution of the non-binary variables.
  for (int32_t q = 0; *success && q < *count; ++q) {
    const int32_t x = list[q];
    if (flagged(prob, lb, ub, flags, x)) {
      // In a sorted list nothing but flagged variables follows the first flagged one, so the walk
      // can end; in an unsorted list non-binaries may still come.
      if (*sorted) break;
      continue;
    }
    const double a = coef[x];
    if (a == 0.0) continue;
    const bool lower = a > 0;
    const ZLMI_vb *vb = nullptr;
    double vbvalue = lower ? -inf : inf;
    if (rels) {
      if (point)
        vb = lower ? ZLMI_var_bestvlb(*rels, prob, lb, ub, x, point, boundlimit, true, &vbvalue)
                   : ZLMI_var_bestvub(*rels, prob, lb, ub, x, point, boundlimit, true, &vbvalue);
      else
        vb = lower ? ZLMI_var_firstvlb(*rels, prob, lb, ub, x, true)
                   : ZLMI_var_firstvub(*rels, prob, lb, ub, x, true);
    }
    const double bound = lower ? lb[x] : ub[x];
    if (!vb && !std::isfinite(bound)) {
      *success = false;
      break;
    }
    // At the point, the tighter of relation and simple bound wins, and a tie goes to the relation.
    // For a > 0, a lower bound of 2 beats a relation worth 1.5 there. Without a point, a relation
    // that was found is used regardless of the bound.
    const bool simpler = point && (lower ? bound > vbvalue : bound < vbvalue);
    if (!vb || simpler) {
      coef[x] = 0.0;
      *beta -= a * bound;
    } else {
      substitute(x, a, *vb, coef, member, list, count, beta, work);
    }
  }
  // The marks are cleared through the list, so this has to come before any entry is dropped; a
  // dropped variable would keep its mark in the returned buffer.
  ZLMI_sparse_clearint(list, member, *count);
  *work += *count;
  ZLMI_bufferstore_putarray(store, &member, true);

  if (*success && scale) {
    int64_t n = 0;
    for (int32_t q = 0; q < *count; ++q)
      if (coef[list[q]] != 0.0) values[n++] = coef[list[q]];
    double m = 1.0;
    // Coefficients 0.5 and 0.75 give the multiplier 4 and become 2 and 3; a beta of 2.6 becomes
    // 10.4, then 10. Rounding a coefficient down keeps the row valid because the variables are at
    // least 0, and beta may be rounded down because the left side is then an integer. Without a
    // multiplier, the rounding is still done at scale 1.
    if (!ZLMI_integralscale(values, n, &m, scaletol, scalelimit)) m = 1.0;
    for (int32_t q = 0; q < *count; ++q) {
      const int32_t j = list[q];
      if (coef[j] != 0.0) coef[j] = ZLMI_tol_floor(s, coef[j] * m);
    }
    *beta = ZLMI_tol_floor_feas(s, *beta * m);
    *work += 2 * static_cast<int64_t>(*count);
  }
  if (values) ZLMI_bufferstore_putarray(store, &values, false);
  if (!*success) return 0;

  // Complements, then the entries that cannot stay.
  for (int32_t q = 0; q < *count; ++q) {
    const int32_t j = list[q];
    if (coef[j] < 0) {
      *beta -= coef[j];
      coef[j] = -coef[j];
      complemented[j] = 1;
    } else {
      complemented[j] = 0;
    }
  }
  for (int32_t q = *count - 1; q >= 0; --q) {
    const int32_t j = list[q];
    if (coef[j] == 0.0) {
      dropentry(coef, list, count, q);
      continue;
    }
    double l = lb[j], u = ub[j];
    if (complemented[j]) {
      // Bounds of 1 - x: x fixed at 1 gives 0 and 0, x fixed at 0 gives 1 and 1, and a free binary
      // keeps 0 and 1. An entry fixed at 1 takes its coefficient out of beta, one fixed at 0 just
      // leaves.
      l = u == 1.0 ? 0.0 : 1.0;
      u = lb[j] == 0.0 ? 1.0 : 0.0;
    }
    if (l == u) {
      if (l == 1.0) *beta -= coef[j];
      dropentry(coef, list, count, q);
    }
  }
  for (int32_t q = *count - 1; q >= 0; --q) {
    const int32_t j = list[q];
    // An entry with coefficient 5 against a beta of 3 cannot be 1, so x is fixed at 0, or at 1
    // when complemented. This needs the final beta, hence a loop after the one above. Dropping a
    // positive term only weakens the row, so it stays valid with fixings null as well. A clearly
    // negative beta drops every entry.
    if (ZLMI_tol_floor(s, coef[j]) > ZLMI_tol_floor_feas(s, *beta)) {
      if (fixings) {
        try {
          fixings->push_back(complemented[j] ? ZLMI_bndchg{j, 1.0, inf}
                                             : ZLMI_bndchg{j, -inf, 0.0});
        } catch (const std::bad_alloc &) {
          // Both buffers have gone back by now, so nothing is left to release.
          return 1;
        }
      }
      dropentry(coef, list, count, q);
    }
  }
  *work += *count;
  return 0;
}

namespace {

// The candidate order of an aggregation step: by the primary score (the
// smaller f, or the larger e), then with H the smaller use count, then the
// larger g.
bool betterscore(const ZLMI_aggrscores &sc, const ZLMI_aggrsettings &as, int32_t x, int32_t y,
                 bool byf)
{
  const double px = byf ? sc.f[x] : sc.e[x], py = byf ? sc.f[y] : sc.e[y];
  if (px != py) return byf ? px < py : px > py;
  if (as.H && sc.h[x] != sc.h[y]) return sc.h[x] < sc.h[y];
  return sc.g[x] > sc.g[y];
}

// The row-side order: without H the larger o, then the fewer uses F, then
// the larger u; with H the fewer uses, then the larger u, then the larger o.
bool betterside(const ZLMI_aggrscores &sc, const ZLMI_aggrsettings &as, int32_t side, int32_t row,
                int32_t bestside, int32_t bestrow)
{
  if (as.H) {
    if (sc.F[side] != sc.F[bestside]) return sc.F[side] < sc.F[bestside];
    if (sc.u[row] != sc.u[bestrow]) return sc.u[row] > sc.u[bestrow];
    return sc.o[side] > sc.o[bestside];
  }
  if (sc.o[side] != sc.o[bestside]) return sc.o[side] > sc.o[bestside];
  if (sc.F[side] != sc.F[bestside]) return sc.F[side] < sc.F[bestside];
  return sc.u[row] > sc.u[bestrow];
}

void decay(double *value, double factor)
{
  // Infinite scores act as marks and stay untouched; a factor of 0 would turn them into NaN.
  if (std::isfinite(*value)) *value *= factor;
}

}  // namespace

// Adds at most one further row side to the aggregation. A start row loads a fresh aggregation
// first; a negative startrow continues the given one, whose member marks must then match its list.
// Each attempt picks a variable, then a row containing it; a variable with no usable row is marked
// as tried and the next attempt picks another.
int32_t ZLMI_con_aggregatestep(const ZLMI_settings &s, const ZLMI_prob &prob, const double *lb,
                               const double *ub, int32_t startrow, bool negate, ZLMI_aggrvec *agg,
                               int32_t *member, bool *sorted, const char *flags,
                               ZLMI_aggrscores *sc, const ZLMI_aggrsettings &as, bool *aggregated,
                               int64_t *work)
{
  *aggregated = false;
  const int32_t n = prob.numvar, m = prob.numcon;
  double *coef = agg->coef;
  if (startrow >= 0) {
    loadrow(prob, startrow, negate ? -1.0 : 1.0, coef, member, agg->list, &agg->count, &agg->beta,
            work);
    *sorted = false;
  }
  // The current scores of the listed variables, by the side their sign
  // would move towards.
  for (int32_t q = 0; q < agg->count; ++q) {
    const int32_t x = agg->list[q];
    const double a = coef[x];
    if (a == 0.0) {
      sc->e[x] = -inf;
      sc->f[x] = inf;
      continue;
    }
    // Score arrays of variables have three blocks of n: current values, those for a positive
    // coefficient, and those for a negative one. Arrays over row sides hold upper sides at r and
    // lower sides at r + m.
    const int32_t block = a > 0 ? n : 2 * n;
    const double e = sc->e[block + x];
    sc->e[x] = std::isinf(e) ? e : std::fabs(a) * e;
    sc->f[x] = sc->f[block + x];
  }
  const auto isflagged = [&](int32_t j) { return flagged(prob, lb, ub, flags, j); };
  const auto skip = [&](int32_t x) { return coef[x] == 0.0 || sc->tried[x]; };
  for (int32_t attempt = 0; attempt < as.M; ++attempt) {
    if (!*sorted) {
      sortlist(prob, lb, ub, flags, agg->list, agg->count, work);
      *sorted = true;
    }
    int32_t cand = -1, examined = 0;
    // Walks the flagged variables from the back of the sorted list, comparing by f. If one
    // qualifies, the scan below is skipped; if none does, examined is still 0 and that scan has
    // the full allowance.
    if (!as.I)
      for (int32_t q = agg->count - 1; q >= 0 && isflagged(agg->list[q]) && examined < as.C; --q) {
        const int32_t x = agg->list[q];
        if (skip(x)) continue;
        ++examined;
        if (cand < 0 || betterscore(*sc, as, x, cand, true)) cand = x;
      }
    if (cand < 0)
      for (int32_t q = 0; q < agg->count && examined < as.C; ++q) {
        const int32_t x = agg->list[q];
        if (as.I && isflagged(x)) break;
        if (skip(x)) continue;
        ++examined;
        if (cand < 0 || betterscore(*sc, as, x, cand, false)) cand = x;
      }
    if (cand < 0) break;

    const double a = coef[cand];
    int32_t bestrow = -1, bestside = -1, evaluated = 0;
    bool bestlower = false;
    double bestmult = 0.0;
    // Two limits apply: at most 2 N column entries are looked at, and at most N usable rows are
    // compared.
    const int64_t len = std::min<int64_t>(ZLMI_var_getnumnz(prob, cand), 2 * int64_t{as.N});
    for (int64_t k = 0; k < len && evaluated < as.N; ++k) {
      const int32_t r = ZLMI_var_getcon(prob, cand, k);
      const double b = ZLMI_var_getcoef(prob, cand, k);
      if (!prob.rowlinear[r] || b == 0.0) continue;
      const bool same = (a > 0) == (b > 0);
      // With J the side is chosen so that the variable cancels; without it, so that its
      // coefficient grows in magnitude. For a = 6 and b = 2, the lower side times 3 gives 0, while
      // the upper side times 1 gives 8.
      const bool lower = as.J ? same : !same;
      const int32_t side = lower ? r + m : r;
      const double bound = lower ? prob.rlo[r] : prob.rup[r];
      if (!std::isfinite(bound) || sc->used[r] || sc->used[r + m]) continue;
      if (as.J) {
        const double magnitude = std::fabs(a / b);
        // Keeps the ratio of the largest to the smallest multiplier within R. With R = 1000,
        // maxmult 50 and minmult 1, magnitudes from 0.05 to 1000 pass.
        if (magnitude < sc->maxmult / as.R || magnitude > sc->minmult * as.R) continue;
      } else if (ZLMI_reltol_lt(s, sc->t[side], 0.0)) {
        continue;
      }
      ++evaluated;
      if (bestrow < 0 || betterside(*sc, as, side, r, bestside, bestrow)) {
        bestrow = r;
        bestside = side;
        bestlower = lower;
        // The multiplier is positive in both cases, as an inequality must be scaled to keep its
        // direction; the sign for the lower side comes in through factor.
        bestmult = as.J ? (lower ? a : -a) / b : 1.0;
      }
    }
    if (bestrow < 0) {
      sc->tried[cand] = 1;
      sc->triedlist[sc->ntried++] = cand;
      continue;
    }

    // Adds the chosen side, sum b x <= U or -sum b x <= -L, times the
    // multiplier.
    const double factor = bestlower ? -bestmult : bestmult;
    for (int64_t k = 0; k < ZLMI_con_getnumnz(prob, bestrow); ++k) {
      const int32_t j = ZLMI_con_getvarpos(prob, bestrow, k);
      if (!member[j]) {
        member[j] = 1;
        coef[j] = 0.0;
        agg->list[agg->count++] = j;
        // New entries go to the end, where flagged ones belong, so only an unflagged one breaks
        // the order.
        if (!isflagged(j)) *sorted = false;
      }
      coef[j] += factor * ZLMI_con_getcoef(prob, bestrow, k);
    }
    agg->beta += factor * (bestlower ? prob.rlo[bestrow] : prob.rup[bestrow]);
    // Sets the exact zero that rounding in the sum above may have missed; otherwise the variable
    // could be picked again for a tiny remainder.
    if (as.J) coef[cand] = 0.0;
    *work += 3 * static_cast<int64_t>(ZLMI_con_getnumnz(prob, bestrow));
    sc->used[bestside] = 1;
    sc->usedlist[sc->nused++] = bestside;
    sc->eliminated[cand] = 1;
    sc->eliminatedlist[sc->neliminated++] = cand;
    ++sc->h[cand];
    ++sc->F[bestside];
    *aggregated = true;
    decay(&sc->o[bestside], as.L);
    decay(&sc->t[bestside], as.L);
    decay(&sc->u[bestrow], as.L);
    decay(&sc->e[n + cand], as.L);
    decay(&sc->e[2 * n + cand], as.L);
    sc->v[bestrow] *= as.L;
    sc->w[bestrow] *= as.L;
    sc->w[bestrow + m] *= as.L;
    sc->g[cand] *= as.L;
    decay(&sc->f[n + cand], as.K);
    decay(&sc->f[2 * n + cand], as.K);
    sc->maxmult = std::max(sc->maxmult, std::fabs(bestmult));
    sc->minmult = std::min(sc->minmult, std::fabs(bestmult));
    break;
  }
  *work += m;
  return 0;
}
