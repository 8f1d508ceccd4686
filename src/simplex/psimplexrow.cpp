// acolt, the backward solve, the pivot row and the partial-list target of
// the classic primal simplex.
#include "simplex/psimplexrow.h"

#include <algorithm>
#include <cmath>

#include "cpub/bigint.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "lu/lu.h"
#include "simplex/psimplexsvc.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "simplex/usimplex.h"
#include "zolma.h"

namespace {

// A cyclic upward sweep over m positions from a random start.
struct sweep {
  // The sweep starts at start and covers the positions 0 to m - 1 once as k runs from 0 to m - 1.
  int32_t start, m;
  sweep(simplexstatt *stat, int32_t len) : start(0), m(len)
  {
    // The draw is made even for m = 0, so each sweep advances the seed by one draw whatever its
    // length.
    const double r = simplex_rand(&stat->seed);
    // The min keeps the start inside the list should the product reach m; an empty list gets start
    // 0 and is never indexed.
    start = m > 0 ? std::min(m - 1, static_cast<int32_t>(static_cast<double>(m) * r)) : 0;
  }
  // For k below m a single subtraction is enough: with m = 5 and start = 3 the positions are 3, 4,
  // 0, 1, 2.
  int32_t at(int32_t k) const { return start + k < m ? start + k : start + k - m; }
};

// rho must be dense by row, since the column's row indices address it directly; an empty column
// gives 0.
double column_product(const spmatt *a, int32_t j, const double *rho)
{
  double v = 0.0;
  for (int64_t k = a->begin[j]; k < a->end[j]; ++k) v += rho[a->index[k]] * a->value[k];
  return v;
}

// Lists j at most once and leaves its value to the caller. The marks must be clear at the start of
// a row, or j would be taken as listed already.
void put(int32_t j, int32_t *rowcount, int32_t *rowindex, int32_t *rowmark)
{
  if (rowmark[j]) return;
  rowmark[j] = 1;
  rowindex[(*rowcount)++] = j;
}

}  // namespace

void psimplex_buildacolt(sysenvt *sys, simplexstatt *stat, const simplexparamt *par, int32_t numcon,
                         int32_t numvar, const spmatt *a, spmatt *acolt, int64_t *entries,
                         const int32_t *skx, int32_t uselist, int32_t listsize, const int32_t *list)
{
  systimert start;
  if (par->timing) sysenv_timerstart(sys, &start);
  *entries = 0;
  bigint_zero(&stat->acolt_work);
  for (int32_t i = 0; i < numcon; ++i) {
    // A start equal to size is allowed, as a row without entries may begin just past the last one.
    SYSENV_ASSERT(sys, acolt->begin[i] >= 0 && acolt->begin[i] <= acolt->size);
    // The end serves as the row's write position during the fill, so all of them must be reset
    // before the first column is scattered.
    acolt->end[i] = acolt->begin[i];
  }
  // A list of size 0 falls back to all variables, and then the position itself is the variable.
  const bool listed = uselist != 0 && listsize > 0;
  const int32_t count = listed ? listsize : numvar;
  if (count > 0) {
    const double r1 = simplex_rand(&stat->seed);
    const double r2 = simplex_rand(&stat->seed);
    const int32_t u = std::min(count - 1, static_cast<int32_t>(static_cast<double>(count) * r1));
    const bool ascending = r2 < 0.5;
    for (int32_t k = 0; k < count; ++k) {
      // One correction by count wraps either direction: for count = 5 and u = 3 the order is 3, 4,
      // 0, 1, 2 ascending and 3, 2, 1, 0, 4 descending.
      int32_t pos = ascending ? u + k : u - k;
      if (pos >= count) pos -= count;
      if (pos < 0) pos += count;
      const int32_t j = listed ? list[pos] : pos;
      if (skx[j] == ZLM_SK_BAS || skx[j] == ZLM_SK_FIX) continue;
      *entries += a->end[j] - a->begin[j];
      for (int64_t e = a->begin[j]; e < a->end[j]; ++e) {
        // No room is checked here. Each row has the room it needs in the transpose of A, which
        // suffices as long as every column is visited at most once, so the list must hold no
        // duplicates.
        const int64_t at = acolt->end[a->index[e]]++;
        acolt->index[at] = j;
        acolt->value[at] = a->value[e];
      }
    }
  }
  if (par->timing) simplex_timer_add(sys, par, stat, stat->slot, SIMPLEX_TIMER_ACOLT, &start);
}

int32_t psimplex_btran(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, int32_t timing,
                       lut *lu, int32_t rhscount, double *rhs, const int32_t *rhsindex,
                       int32_t *rescount, double *res, int32_t *resindex, int32_t *resmarks,
                       int32_t isize, int32_t *iwork, int32_t dsize, double *dwork)
{
  systimert start;
  if (timing) sysenv_timerstart(sys, &start);
  SYSENV_ASSERT(sys, ludat_isfactored(lu));
  // Since rescount is not set here either, the caller must have emptied the result beforehand; no
  // time is booked for this case.
  if (rhscount == 0) return 0;
  lubslv_solvesparse(1e-15, lu, rhs, rhscount, rhsindex, res, rescount, resindex, resmarks, isize,
                     iwork, dsize, dwork, nullptr);
  if (timing) simplex_timer_add(sys, par, stat, stat->slot, SIMPLEX_TIMER_BTRAN, &start);
  return 0;
}

void psimplex_pivotrow(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, int32_t numcon,
                       const spmatt *a, const spmatt *acolt, int32_t rhocount, const double *rho,
                       const int32_t *rhoindex, int32_t *rowcount, double *row, int32_t *rowindex,
                       int32_t *rowmark, int32_t excount, const int32_t *exlist, int32_t weighted,
                       int32_t listsize, const int32_t *list, const int32_t *listmark)
{
  systimert start;
  if (par->timing) sysenv_timerstart(sys, &start);
  // An empty partial list means that every variable is active.
  const bool alllisted = listsize == 0;
  // With an empty partial list listsize is 0, so a single exception is enough for column mode.
  // Otherwise, for numcon = 100, it takes 31 nonzeros in rho or more exceptions than listed
  // variables.
  if (weighted &&
      (excount > listsize || static_cast<double>(rhocount) > 0.3 * static_cast<double>(numcon))) {
    const int32_t len = alllisted ? a->nvec : listsize;
    const sweep s(stat, len);
    for (int32_t k = 0; k < len; ++k) {
      const int32_t j = alllisted ? s.at(k) : list[s.at(k)];
      const double v = a->end[j] > a->begin[j] ? column_product(a, j, rho) : 0.0;
      // The value is stored even when it is 0, so a visited variable never keeps a number from an
      // earlier row; only the index list is limited to nonzeros.
      row[j] = v;
      if (v != 0.0) put(j, rowcount, rowindex, rowmark);
    }
  } else {
    // With one nonzero in rho nothing has to be summed: a column occurs at most once in a row of
    // acolt, so each value is written directly. The marks are still set, because the exception
    // pass below relies on them to avoid listing a column twice.
    if (rhocount == 1) {
      const int32_t i = rhoindex[0];
      const double r = rho[i];
      int32_t len = 0;
      for (int64_t e = acolt->begin[i]; e < acolt->end[i]; ++e) {
        const int32_t j = acolt->index[e];
        row[j] = acolt->value[e] * r;
        rowmark[j] = 1;
        rowindex[len++] = j;
      }
      *rowcount = len;
    } else {
      *rowcount = 0;
      const sweep s(stat, rhocount);
      for (int32_t k = 0; k < rhocount; ++k) {
        const int32_t i = rhoindex[s.at(k)];
        const double r = rho[i];
        for (int64_t e = acolt->begin[i]; e < acolt->end[i]; ++e) {
          const int32_t j = acolt->index[e];
          // The first touch of a column clears its value, so the dense row need not be zeroed
          // between calls. Terms that cancel can leave a listed entry with value 0.
          if (!rowmark[j]) {
            put(j, rowcount, rowindex, rowmark);
            row[j] = 0.0;
          }
          row[j] += acolt->value[e] * r;
        }
      }
    }
    uint64_t work = 0;
    const sweep s(stat, excount);
    for (int32_t k = 0; k < excount; ++k) {
      const int32_t v = exlist[s.at(k)];
      if (weighted && !alllisted && !listmark[v]) continue;
      // The work counts the column's entries before the product is known, so exceptions whose
      // product turns out 0 are charged as well.
      work += static_cast<uint64_t>(a->end[v] - a->begin[v]);
      if (a->end[v] == a->begin[v]) continue;
      const double t = column_product(a, v, rho);
      if (t == 0.0) continue;
      // Assigned, not added: acolt may already have contributed to this column, and t is its whole
      // product, so a sum would count entries twice.
      row[v] = t;
      put(v, rowcount, rowindex, rowmark);
    }
    bigint_adduint64(&stat->acolt_work, work);
  }
  if (par->timing) simplex_timer_add(sys, par, stat, stat->slot, SIMPLEX_TIMER_VACOLT, &start);
}

int32_t psimplex_listtarget(const psimplex_listshape *s)
{
  const double count = s->count;
  // The divisor is at least 1, so a problem without constraints does not divide by zero.
  const double rho = static_cast<double>(s->lunnz) / std::max(s->numcon, 1);
  const double c = std::max(count, 100.0);
  const double n = static_cast<double>(s->numcon) + static_cast<double>(s->numvar);
  // By fill density: a floor, a multiple of the candidates and a share of
  // all items, as (count divisor, floor, multiple, share).
  struct band {
    double below, divisor, floor, multiple, share;
  };
  static constexpr band bands[] = {{1.5, 60.0, 2000.0, 5.0, 0.1},
                                   {2.0, 10.0, 3000.0, 10.0, 0.2},
                                   {3.0, 6.0, 4000.0, 30.0, 0.4},
                                   {5.0, 3.0, 8000.0, 50.0, 0.5}};
  // This value stands when the fill density is 5 or more and no band applies.
  double t = std::max(count, 500.0);
  // The limits increase, so the first match is the tightest band. For count = 1000, lunnz = 25000,
  // numcon = 10000 and numvar = 40000 the density is 2.5, in the third band: max(166, 4000) = 4000
  // is below both 30000 and 20000, so t = 4000; a primalfreq of 60 then makes it 1600.
  for (const band &b : bands)
    if (rho < b.below) {
      t = std::min({std::max(std::floor(count / b.divisor), b.floor), b.multiple * c,
                    std::floor(b.share * n)});
      break;
    }
  int64_t target = static_cast<int64_t>(t);
  const int32_t z = s->primalfreq;
  if (z <= 39)
    target *= 2;
  else if (z >= 51 && z <= 80)
    target = static_cast<int64_t>(0.4 * static_cast<double>(target));
  else if (z >= 81)
    target = static_cast<int64_t>(0.8 * static_cast<double>(target));
  target = std::max<int64_t>(target, 20);
  if (s->iterations > 10 && s->lastlistsize != 0) {
    bigint w, bound;
    // A tenth of numcon is the least backward-solve work assumed, so that very sparse rho vectors
    // alone do not trigger a cut.
    bigint_setuint64(&w, static_cast<uint64_t>(std::max(s->numcon, 0) / 10));
    if (bigint_compare(s->btranwork, &w) > 0) bigint_copy(&w, s->btranwork);
    static constexpr uint64_t factors[] = {50, 20, 15, 10};
    static constexpr int32_t divisors[] = {10, 5, 3, 2};
    // The factors fall, so the first bound reached gives the strongest cut that applies. With w =
    // 1000 and row work 21000 the factor 50 fails and 20 holds, so a last size of 9000 gives 1800,
    // replacing the target computed above.
    for (int32_t k = 0; k < 4; ++k) {
      bigint_copy(&bound, &w);
      bigint_muluint64(&bound, factors[k]);
      if (bigint_compare(s->rowwork, &bound) >= 0) {
        target = std::max(s->lastlistsize / divisors[k], 500);
        break;
      }
    }
  }
  // This comes after the cut and can undo it. For a last size of 1000, a target of 600 and 3000
  // variables, raised is 2000 and the cap of half the variables makes it 1500.
  if (s->lastlistsize != 0 && s->sincerebuild <= 499) {
    const double raised = std::max(2.0 * s->lastlistsize, static_cast<double>(target));
    target = static_cast<int64_t>(std::min(raised, 0.5 * s->numvar));
    // The cap can fall below 20 for few variables, hence the second floor; the target may then
    // exceed numvar, which the growing tolerates.
    target = std::max<int64_t>(target, 20);
  }
  return static_cast<int32_t>(std::min<int64_t>(target, INT32_MAX));
}

namespace {

// The list during a rebuild: n counts the marked entries, while the list
// array may still hold unmarked ones until it is compacted.
struct rebuild {
  sysenvt *sys;
  simplexstatt *stat;
  int32_t phase, numcon, numvar;
  const spmatt *a;
  const int32_t *skx, *bkx;
  int32_t iter;
  psimplex_partiallist *pl;
  int32_t len = 0;  // entries in the list array
  int32_t n = 0;    // marked entries

  bool singleton(int32_t j) const { return a->end[j] - a->begin[j] == 1; }
  bool kept(int32_t j) const
  {
    if (phase == 2) return bkx[j] == ZLM_BK_FR && skx[j] != ZLM_SK_BAS;
    return skx[j] == ZLM_SK_SUPBAS || (skx[j] != ZLM_SK_BAS && singleton(j));
  }
  // Entries that no shrinking sweep may drop; if there are many of them the list stays longer than
  // the goal.
  bool protect(int32_t j) const { return skx[j] == ZLM_SK_SUPBAS || (phase == 1 && singleton(j)); }
  // The caller checks that j is unmarked; a second append would duplicate it in the array and make
  // n too large.
  void append(int32_t j, bool weigh)
  {
    pl->mark[j] = 1;
    pl->list[len++] = j;
    ++n;
    // Only candidates and kept variables get a fresh weight; those added by grow retain the one
    // stored.
    if (weigh) pl->wx[j] = 1.0 + simplex_rand(&stat->seed);
  }
  // The entry stays in the array, so a loop over it can go on undisturbed; compact must run before
  // the next pass, which expects marked entries only.
  void drop(int32_t j)
  {
    pl->mark[j] = 0;
    --n;
  }
  // Works in place and keeps the order: 4, 7, 2 with 7 dropped becomes 4, 2. The check fails if n
  // and the marks have come apart, for example through a duplicate.
  void compact()
  {
    int32_t kept = 0;
    for (int32_t k = 0; k < len; ++k)
      if (pl->mark[pl->list[k]]) pl->list[kept++] = pl->list[k];
    SYSENV_ASSERT(sys, kept == n);
    len = kept;
  }
  // Sweep a of the growing and b's acceptance, over the variables cyclically
  // from a random start until the goal is reached.
  template <class Accept>
  void grow(int32_t goal, Accept accept)
  {
    const int32_t start = static_cast<int32_t>(numvar * simplex_rand(&stat->seed));
    // One pass at most, so the list may end short of the goal when too few variables are accepted.
    for (int32_t k = 0; k < numvar && n < goal; ++k) {
      const int32_t j = (start + k) % numvar;
      if (pl->mark[j] || bkx[j] == ZLM_BK_FX) continue;
      if (accept(j)) append(j, false);
    }
  }
};

}  // namespace

void psimplex_rebuildlist(sysenvt *sys, simplexstatt *stat, const simplexparamt *par, int32_t phase,
                          int32_t numcon, int32_t numvar, const spmatt *a, spmatt *acolt,
                          int64_t *entries, simplexacoltlistt *exceptions, const int32_t *skx,
                          const int32_t *bkx, const psimplex_candidates *cand, int32_t target,
                          int32_t iter, double tol, psimplex_partiallist *pl)
{
  rebuild b{sys, stat, phase, numcon, numvar, a, skx, bkx, iter, pl};
  // The entries of the previous list are taken over as they are, so the first size places must be
  // marked and distinct.
  b.len = b.n = pl->size;
  if (cand->count == 0) {
    // With the marks cleared and size 0, the code at the end lists every variable behind an empty
    // list and fills acolt from all of them.
    for (int32_t k = 0; k < pl->size; ++k) pl->mark[pl->list[k]] = 0;
    b.len = b.n = 0;
  } else {
    for (int32_t k = 0; k < cand->count; ++k) {
      // Constraint candidates give a negative j and are skipped: for numcon = 100, item 103 is
      // variable 3.
      const int32_t j = cand->index[k] - numcon;
      if (j >= 0 && !pl->mark[j]) b.append(j, true);
    }
    int32_t keep = 0;
    for (int32_t j = 0; j < numvar; ++j)
      if (b.kept(j)) {
        ++keep;
        if (!pl->mark[j]) b.append(j, true);
      }
    // keep counts kept variables that were listed already as well as those just added, so they
    // take no room from the target: 30 kept and a target of 500 give 530.
    const int32_t goal = keep + target;
    if (b.n > goal) {
      // Stale entries first.
      for (int32_t k = 0; k < b.len && b.n > goal; ++k) {
        const int32_t j = pl->list[k];
        // At iteration 200 this drops entries last attractive before iteration 190, and the loop
        // ends as soon as the goal is met.
        if (!b.protect(j) && pl->lastattractive[j] < iter - 10) b.drop(j);
      }
      b.compact();
    }
    if (b.n > goal) {
      // Then the candidates scoring below the average.
      (void)simplex_rand(&stat->seed);
      double sum = 0.0;
      int32_t nonzero = 0;
      for (int32_t k = 0; k < cand->count; ++k)
        if (cand->score[cand->index[k]] != 0.0) {
          sum += cand->score[cand->index[k]];
          ++nonzero;
        }
      // The average runs over constraint candidates too, though only variables are dropped by it.
      const double average = nonzero > 0 ? sum / nonzero : tol;
      for (int32_t k = 0; k < b.len && b.n > goal; ++k) {
        const int32_t j = pl->list[k];
        SYSENV_ASSERT(sys, pl->mark[j] != 0);
        const double s = cand->score[numcon + j];
        // A score of 0 means that the variable is not a candidate, and this sweep leaves it to the
        // random one.
        if (!b.protect(j) && s != 0.0 && s < average) b.drop(j);
      }
      b.compact();
    }
    if (b.n > goal) {
      // Then at random, each entry kept with probability p.
      const double p = (goal + 1.0) / (b.n + 1.0);
      // For goal = 99 and n = 199, p is 0.5. As the draws are random, one sweep may still leave
      // more than the goal.
      for (int32_t k = 0; k < b.len && b.n > goal; ++k) {
        const int32_t j = pl->list[k];
        if (!b.protect(j) && simplex_rand(&stat->seed) > p) b.drop(j);
      }
      b.compact();
    }
    if (b.n < goal) {
      b.grow(goal, [&](int32_t j) {
        return pl->lastattractive[j] < iter - 500 || skx[j] == ZLM_SK_SUPBAS;
      });
      // q nears 1 as the list nears the goal, so fewer variables pass: n = 49 and goal = 99 give
      // 0.5. Computed after the first growth, it reflects what that added.
      const double q = (b.n + 1.0) / (goal + 1.0);
      b.grow(goal,
             [&](int32_t j) { return simplex_rand(&stat->seed) > q || skx[j] == ZLM_SK_SUPBAS; });
    }
  }
  pl->size = b.n;
  // Needs the listed variables compacted at the front, since only the first size entries are read.
  psimplex_buildacolt(sys, stat, par, numcon, numvar, a, acolt, entries, skx, 1, pl->size,
                      pl->list);
  // The exceptions described the old acolt; it now matches the statuses and the new list, so they
  // are cleared.
  simplex_clearmarks(exceptions->list, exceptions->pos, nullptr, &exceptions->count, numvar);
  exceptions->count = 0;
  // Appending may have overwritten the unlisted part, so it is written anew; the array then holds
  // each variable exactly once.
  int32_t at = pl->size;
  for (int32_t j = 0; j < numvar; ++j)
    if (!pl->mark[j]) pl->list[at++] = j;
  stat->lastrebuild = iter;
  stat->lastlistsize = pl->size;
  stat->lastcandcount = cand->count;
}
