// The duplicate-vector feasibility run of the primal simplex: the groups
// found and scaled on a copy of the problem, their merge, the run without
// costs and the distribution of its point.
#include "simplex/psimplexdupvec.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "simplex/dsimplex.h"
#include "simplex/psimplex.h"
#include "simplex/psimplexiter.h"
#include "simplex/psimplexsvc.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "simplex/usimplex.h"
#include "zolma.h"

namespace {

// The group's representative: its last constraint, else its first member
// when that is a variable; -1 when there is none.
int32_t representative(int32_t numcon, const simplex_dupgroups *g, int32_t grp)
{
  // A constraint replaces whatever was picked before it, while a variable is taken only in first
  // position. With numcon 3, the members {1, 5, 7} give item 1 and {4, 6} give item 4. The merge
  // and the distribution both ask here, so they agree on the item that carries the group.
  int32_t rep = -1;
  for (int32_t k = g->begin[grp]; k < g->end[grp]; ++k) {
    const int32_t item = g->member[k];
    if (item < numcon || (k == g->begin[grp] && rep < 0)) rep = item;
  }
  return rep;
}

// Key and bounds of an item, from the constraint or the variable arrays.
struct itemref {
  int32_t bk;
  double bl, bu;
};

itemref item_of(int32_t numcon, int32_t item, const int32_t *bkc, const double *blc,
                const double *buc, const int32_t *bkx, const double *blx, const double *bux)
{
  if (item < numcon) return {bkc[item], blc[item], buc[item]};
  // Items number the constraints first and the variables from numcon on: with numcon 3, item 5 is
  // variable 2.
  const int32_t j = item - numcon;
  return {bkx[j], blx[j], bux[j]};
}

// A key above 4 counts as having no bound on either side and is not passed on to the key test.
bool has_lower(int32_t bk) { return bk <= 4 && simplex_haslower(bk); }
bool has_upper(int32_t bk) { return bk <= 4 && simplex_hasupper(bk); }

// The sums of the members' finite bounds and the counts of the members
// without a finite lower or upper bound; s = -1 takes a member out again.
struct boundsums {
  // Infinite bounds are counted and not summed: an infinity in a sum could not be taken out again,
  // since inf - inf is NaN, while a count returns to zero when its member leaves.
  double lower = 0.0, upper = 0.0;
  int32_t nolower = 0, noupper = 0;
  void add(const itemref &r, int32_t s)
  {
    if (has_lower(r.bk))
      lower += s * r.bl;
    else
      nolower += s;
    if (has_upper(r.bk))
      upper += s * r.bu;
    else
      noupper += s;
  }
};

double start_value(const itemref &r)
{
  switch (r.bk) {
  case ZLM_BK_LO: return r.bl;
  case ZLM_BK_UP: return r.bu;
  case ZLM_BK_FX:
  // The bound nearer to zero, and at equal distance the upper one: [2, 5] starts at 2 and [-3, 3]
  // at 3. merged_start chooses by the same rule.
  case ZLM_BK_RA: return std::fabs(r.bl) < std::fabs(r.bu) ? r.bl : r.bu;
  default: return 0.0;
  }
}

}  // namespace

// Replaces each group by its representative, whose bounds become the sums of the members' bounds.
// This needs the scaling done before: equal columns let one variable stand for x1 + x2, and
// entries of -1 let a row a'x - s in [1, 4] with s >= 0 become a'x >= 1, because a'x is the row's
// activity plus s. The other member variables are fixed at zero. repmark is only ever set here, so
// the caller hands it in zeroed.
void psimplex_dupvecmerge(sysenvt *sys, int32_t numcon, const simplex_dupgroups *g, int32_t *bkc,
                          double *blc, double *buc, int32_t *bkx, double *blx, double *bux,
                          double *xx, double *repmark)
{
  for (int32_t grp = 0; grp < g->groups; ++grp) {
    SYSENV_ASSERT(sys, g->end[grp] > g->begin[grp]);
    const int32_t rep = representative(numcon, g, grp);
    SYSENV_ASSERT(sys, rep >= 0);
    boundsums sums;
    double value = 0.0;
    for (int32_t k = g->begin[grp]; k < g->end[grp]; ++k) {
      const int32_t item = g->member[k];
      const itemref r = item_of(numcon, item, bkc, blc, buc, bkx, blx, bux);
      // The member is read and summed before its bounds are overwritten below; the representative
      // itself is rewritten only after the loop, when its own bounds are already in the sums.
      sums.add(r, 1);
      if (item < numcon) continue;
      if (r.bk <= 4) value += start_value(r);
      if (item != rep) {
        const int32_t j = item - numcon;
        bkx[j] = ZLM_BK_FX;
        blx[j] = bux[j] = 0.0;
      }
    }
    const bool alllower = sums.nolower == 0, allupper = sums.noupper == 0;
    // One member without a finite bound on a side leaves the whole group without a bound there:
    // [0, 4] and [1, inf) give LO with lower bound 1. Two finite sums give RA even when they are
    // equal.
    const int32_t key = alllower && allupper ? ZLM_BK_RA
                        : alllower           ? ZLM_BK_LO
                        : allupper           ? ZLM_BK_UP
                                             : ZLM_BK_FR;
    int32_t *bk = rep < numcon ? bkc + rep : bkx + (rep - numcon);
    double *bl = rep < numcon ? blc + rep : blx + (rep - numcon);
    double *bu = rep < numcon ? buc + rep : bux + (rep - numcon);
    *bk = key;
    *bl = alllower ? sums.lower : 0.0;
    *bu = allupper ? sums.upper : 0.0;
    // A variable carries the summed start value of its members, and the mark keeps merged_start
    // from resetting it. A constraint needs neither, since its value follows from the activities.
    if (rep >= numcon) {
      repmark[rep - numcon] = 1.0;
      xx[rep - numcon] = value;
    }
  }
}

// Splits the value of each representative over the members, the reverse of psimplex_dupvecmerge.
// It must be given the members' own bounds, not the merged ones. The members are placed in order,
// each at a bound as long as the members after it can take up the remainder; a basic
// representative hands its basic key to exactly one member, which keeps the number of basic items
// unchanged.
void psimplex_dupvecdistribute(sysenvt *sys, int32_t numcon, const simplex_dupgroups *g,
                               double tolx, const int32_t *bkc, const double *blc,
                               const double *buc, const int32_t *bkx, const double *blx,
                               const double *bux, int32_t *skc, int32_t *skx, double *xc,
                               double *xx)
{
  for (int32_t grp = 0; grp < g->groups; ++grp) {
    // The bounds of the members not yet placed.
    boundsums rest;
    double rem = 0.0;
    for (int32_t k = g->begin[grp]; k < g->end[grp]; ++k) {
      const int32_t item = g->member[k];
      rest.add(item_of(numcon, item, bkc, blc, buc, bkx, blx, bux), 1);
      // The total over all members equals the representative's value as long as the other member
      // variables still sit at the zero the merge fixed them at.
      rem += item < numcon ? xc[item] : xx[item - numcon];
    }
    const int32_t rep = representative(numcon, g, grp);
    SYSENV_ASSERT(sys, rep >= 0);
    bool basic = (rep < numcon ? skc[rep] : skx[rep - numcon]) == ZLM_SK_BAS;
    for (int32_t k = g->begin[grp]; k < g->end[grp]; ++k) {
      const int32_t item = g->member[k];
      const itemref r = item_of(numcon, item, bkc, blc, buc, bkx, blx, bux);
      const bool fl = has_lower(r.bk), fu = has_upper(r.bk);
      const double lo = fl ? r.bl : -1e30, up = fu ? r.bu : 1e30;
      // From here on rest describes only the members after this one: L and U bound what they can
      // still take together, and nL and nU tell whether such a bound is missing.
      rest.add(r, -1);
      const double L = rest.lower, U = rest.upper;
      const int32_t nL = rest.nolower, nU = rest.noupper;
      const bool last = k == g->end[grp] - 1;
      int32_t sk;
      double v;
      // The basic key has to land somewhere, so the last member takes it when no earlier one did,
      // even if a bound would fit.
      if (last && basic) {
        // The lower bound will do when the later members can hold what is left, that is, when one
        // of them has no upper bound or rem - lo exceeds their summed upper bounds by no more than
        // tolx.
        sk = -1;
      } else if (fl && (nU > 0 || rem - lo - U <= tolx)) {
        sk = ZLM_SK_LOW;
      } else if (basic) {
        // Tested before the upper bound: the first member that cannot rest at its lower bound
        // becomes the basic one, and from then on the others go to bounds where they can.
        sk = -1;
      } else if (fu && (nL > 0 || rem - up - L >= -tolx)) {
        sk = ZLM_SK_UPR;
      } else {
        sk = -1;
      }
      if (sk == ZLM_SK_LOW) {
        v = lo;
      } else if (sk == ZLM_SK_UPR) {
        v = up;
      } else {
        // The rest, clipped into the member's own bounds.
        sk = basic ? ZLM_SK_BAS : ZLM_SK_SUPBAS;
        // Taking rem - U leaves the later members exactly their upper bounds. Members [0, 10] and
        // [0, 4] with a basic total of 7: the first cannot sit at 0, as 7 exceeds 4, so it becomes
        // basic at 7 - 4 = 3, and the second goes to its upper bound 4. In the other order the
        // first rests at 0 and the last is basic at 7.
        v = rem;
        if (nU == 0 && !std::isnan(rem - U)) v = rem - U;
        if (r.bk == ZLM_BK_LO || r.bk == ZLM_BK_FX || r.bk == ZLM_BK_RA)
          if (!std::isnan(lo)) v = std::fmax(v, lo);
        if (r.bk == ZLM_BK_UP || r.bk == ZLM_BK_FX || r.bk == ZLM_BK_RA)
          if (!std::isnan(up)) v = std::fmin(v, up);
        // Cleared once the key is given away, so that any later member between its bounds becomes
        // superbasic and not a second basic item.
        basic = false;
      }
      if (item < numcon) {
        skc[item] = sk;
        xc[item] = v;
      } else {
        skx[item - numcon] = sk;
        xx[item - numcon] = v;
      }
      rem -= v;
    }
  }
}

namespace {

// Serves twice: as the tolerance when scaled columns are compared, and as the size an only entry
// must exceed before its column may be divided by it.
constexpr double kTinyEntry = 1e-10;

int64_t colnnz(const spmatt *a, int32_t j) { return a->end[j] - a->begin[j]; }

// Column j of a divided by its first entry, compared with column h: equal
// pattern and values within tol (relative to 1).
bool parallel(const spmatt *a, int32_t h, int32_t j, double tol)
{
  const int64_t len = colnnz(a, h);
  if (len == 0 || colnnz(a, j) != len) return false;
  const int64_t bh = a->begin[h], bj = a->begin[j];
  const double fh = a->value[bh], fj = a->value[bj];
  // The first entries are the divisors, so a zero there rules the pair out.
  if (fh == 0.0 || fj == 0.0) return false;
  for (int64_t e = 0; e < len; ++e) {
    // Entries are matched by position, so equal columns must also list their indices in the same
    // order. Columns (2, 4) and (3, 6) on the same rows both scale to (1, 2) and match.
    if (a->index[bh + e] != a->index[bj + e]) return false;
    const double u = a->value[bh + e] / fh, v = a->value[bj + e] / fj;
    if (std::fabs(u - v) > tol * std::max(1.0, std::fabs(u))) return false;
  }
  return true;
}

}  // namespace

// Links parallel columns into chains: head[t] starts chain t, next leads from column to column,
// and the value n ends it. Columns are bucketed by a hash and only those in one bucket are
// compared in full, so a hash collision costs time but joins nothing wrongly. A chain has at least
// two columns and no column is in two chains. Returns the number of chains.
int32_t simplex_duplicaterows(const spmatt *a, int32_t n, double tol, int32_t *head, int32_t *next)
{
  std::fill(next, next + n, n);
  int32_t chains = 0;
  // Columns by a hash of their pattern and scaled values.
  std::vector<std::pair<uint64_t, int32_t>> keys;
  keys.reserve(n);
  for (int32_t j = 0; j < n; ++j) {
    const int64_t len = colnnz(a, j);
    if (len == 0 || a->value[a->begin[j]] == 0.0) continue;
    // The key mixes only the entry count and the indices. Values that agree merely within tol can
    // differ in their bits and would hash apart, so they are left to parallel.
    uint64_t h = static_cast<uint64_t>(len) * 0x9e3779b97f4a7c15ull;
    for (int64_t e = a->begin[j]; e < a->end[j]; ++e)
      h = (h ^ static_cast<uint64_t>(a->index[e])) * 0x100000001b3ull;
    keys.push_back({h, j});
  }
  // Pairs sort by hash and then by column number, which makes each head the lowest column of its
  // chain and the result independent of the order of insertion.
  std::sort(keys.begin(), keys.end());
  std::vector<uint8_t> taken(n, 0);
  for (size_t s = 0; s < keys.size();) {
    size_t t = s;
    while (t < keys.size() && keys[t].first == keys[s].first) ++t;
    for (size_t u = s; u < t; ++u) {
      const int32_t h = keys[u].second;
      if (taken[h]) continue;
      int32_t last = h;
      for (size_t v = u + 1; v < t; ++v) {
        const int32_t j = keys[v].second;
        // Candidates are compared with the head h, not with the column linked last, so small
        // deviations do not add up along a chain.
        if (taken[j] || !parallel(a, h, j, tol)) continue;
        taken[j] = 1;
        next[last] = j;
        last = j;
      }
      // A column without a match leaves no chain, and its next entry keeps the end value n.
      if (last != h) {
        taken[h] = 1;
        head[chains++] = h;
      }
    }
    s = t;
  }
  return chains;
}

namespace {

// Variable j becomes x / g (its column times g); a negative g exchanges its
// bounds. Fixed columns are never scaled.
void scale_column(sysenvt *sys, const int64_t *cbeg, const int64_t *cend, double *cval, double *c,
                  int32_t *bkx, double *blx, double *bux, int32_t j, double g)
{
  // The product of column and variable is unchanged, as (a g)(x / g) = a x. With entry 2, bounds
  // [0, 6] and g = -0.5 the entry becomes -1, and the quotients 0 and -12 are exchanged to give
  // [-12, 0].
  SYSENV_ASSERT(sys, bkx[j] != ZLM_BK_FX && g != 0.0);
  for (int64_t e = cbeg[j]; e < cend[j]; ++e) cval[e] *= g;
  const double lo = blx[j] / g, up = bux[j] / g;
  c[j] *= g;
  if (g > 0.0) {
    blx[j] = lo;
    bux[j] = up;
    return;
  }
  // Dividing by a negative number turns the order round, so the bounds change places and a
  // one-sided key changes side; RA and FR describe both sides alike and stay.
  blx[j] = up;
  bux[j] = lo;
  if (bkx[j] == ZLM_BK_LO)
    bkx[j] = ZLM_BK_UP;
  else if (bkx[j] == ZLM_BK_UP)
    bkx[j] = ZLM_BK_LO;
}

// A column with one entry large enough to be scaled to -1.
bool singleton(const int64_t *cbeg, const int64_t *cend, const double *cval, int32_t j)
{
  return cend[j] - cbeg[j] == 1 && std::fabs(cval[cbeg[j]]) > kTinyEntry;
}

}  // namespace

// Prepares the columns for merging: a single entry becomes -1, so that its variable acts as a
// slack of its row, and the longer columns of a chain take the head's leading entry, so that they
// become equal. list and factor record what was done for simplex_unscale_columns, and both need
// room for numvar entries. Returns the number of variables scaled.
int32_t simplex_scale_columns(sysenvt *sys, int32_t numvar, const int64_t *cbeg,
                              const int64_t *cend, double *cval, double *c, int32_t *bkx,
                              double *blx, double *bux, int32_t chains, const int32_t *head,
                              const int32_t *next, int32_t *list, double *factor)
{
  const int32_t n = numvar;
  int32_t count = 0;
  // The factor of variable j, entered in the list at its first scaling.
  std::vector<int32_t> slot(n, -1);
  // A variable has one list entry holding the product of its factors, so undoing the scaling takes
  // a single multiplication per variable.
  auto record = [&](int32_t j, double g) {
    if (slot[j] < 0) {
      slot[j] = count;
      list[count] = j;
      factor[count++] = 1.0;
    }
    factor[slot[j]] *= g;
  };
  for (int32_t j = 0; j < n; ++j) {
    if (bkx[j] == ZLM_BK_FX || !singleton(cbeg, cend, cval, j)) continue;
    const double g = -1.0 / cval[cbeg[j]];
    if (g == 1.0) continue;
    scale_column(sys, cbeg, cend, cval, c, bkx, blx, bux, j, g);
    // Written out exactly, since v * (-1 / v) may be off in the last digit while the merge counts
    // on -1.
    cval[cbeg[j]] = -1.0;
    record(j, g);
  }
  for (int32_t t = 0; t < chains; ++t) {
    const int32_t h = head[t];
    int32_t live = 0;
    for (int32_t k = h; k < n; k = next[k]) live += bkx[k] != ZLM_BK_FX;
    // Fixed members are never merged, so a chain with fewer than two others has nothing to gain
    // from scaling.
    if (live < 2) continue;
    // The head is the reference even when it is fixed. Single entries are skipped because the
    // first pass dealt with them. With a head leading with 2, the column (4, 8) gets the factor 2
    // / 4 = 0.5 and becomes (2, 4).
    for (int32_t k = next[h]; k < n; k = next[k]) {
      if (cend[k] - cbeg[k] == 1 || bkx[k] == ZLM_BK_FX) continue;
      const double v = cval[cbeg[h]] / cval[cbeg[k]];
      SYSENV_ASSERT(sys, v != 0.0);
      if (v == 1.0) continue;
      scale_column(sys, cbeg, cend, cval, c, bkx, blx, bux, k, v);
      record(k, v);
    }
  }
  return count;
}

void simplex_unscale_columns(int32_t count, const int32_t *list, const double *factor, int32_t *skx,
                             double *xx)
{
  for (int32_t t = 0; t < count; ++t) {
    const int32_t j = list[t];
    const double g = factor[t];
    // The scaled variable was x / g, so multiplying by g gives x back. A negative g had exchanged
    // the bounds, hence the keys for lower and upper are exchanged back; other keys do not depend
    // on the sign.
    xx[j] *= g;
    if (g < 0.0 && (skx[j] == ZLM_SK_LOW || skx[j] == ZLM_SK_UPR))
      skx[j] = skx[j] == ZLM_SK_LOW ? ZLM_SK_UPR : ZLM_SK_LOW;
  }
}

// Forms the groups on the scaled columns in two passes: first each row that is not fixed with its
// single-entry columns, then the chains of equal columns not yet used. Groups lie one after the
// other in member, and no item is in two of them, so room for numcon + numvar entries is enough in
// each array.
void simplex_groups_build(int32_t numcon, int32_t numvar, const int64_t *cbeg, const int64_t *cend,
                          const int32_t *cidx, const double *cval, const int32_t *bkc,
                          const int32_t *bkx, int32_t chains, const int32_t *head,
                          const int32_t *next, int32_t *begin, int32_t *end, int32_t *member,
                          simplex_dupgroups *g)
{
  const int32_t m = numcon, n = numvar;
  int32_t groups = 0, members = 0;
  // Rows with their singleton columns.
  std::vector<std::vector<int32_t>> rowsingles(m);
  for (int32_t j = 0; j < n; ++j)
    if (bkx[j] != ZLM_BK_FX && singleton(cbeg, cend, cval, j))
      rowsingles[cidx[cbeg[j]]].push_back(j);
  std::vector<uint8_t> grouped(m + static_cast<size_t>(n), 0);
  auto open = [&](const std::vector<int32_t> &items) {
    begin[groups] = members;
    for (int32_t k : items) {
      member[members++] = k;
      grouped[k] = 1;
    }
    end[groups++] = members;
  };
  for (int32_t j = 0; j < n; ++j) {
    if (grouped[m + j] || bkx[j] == ZLM_BK_FX || !singleton(cbeg, cend, cval, j)) continue;
    const int32_t r = cidx[cbeg[j]];
    // The columns of a fixed row are left for the second pass, where they may still be grouped
    // among themselves as a chain, without the row.
    if (bkc[r] == ZLM_BK_FX || grouped[r]) continue;
    // The row goes in first and is the only constraint, which makes it the representative. Fixed
    // columns are not in rowsingles and stay in the row as they are.
    std::vector<int32_t> items{r};
    for (int32_t s : rowsingles[r]) items.push_back(m + s);
    open(items);
  }
  for (int32_t t = 0; t < chains; ++t) {
    std::vector<int32_t> items;
    bool clash = false;
    // One member already placed with a row rules out the whole chain; the items collected so far
    // are then dropped.
    for (int32_t k = head[t]; k < n && !clash; k = next[k]) {
      // A column singleton too small to be scaled has no equal.
      clash = grouped[m + k] != 0 || (cend[k] - cbeg[k] == 1 && !singleton(cbeg, cend, cval, k));
      if (bkx[k] != ZLM_BK_FX) items.push_back(m + k);
    }
    if (!clash && items.size() >= 2) open(items);
  }
  *g = {members, groups, begin, end, member};
}

namespace {

// The start of the merged problem's run: every logical basic, a
// representative at its summed start value (superbasic), every other
// variable at zero moved to a bound of its key.
void merged_start(const psimplex_workproblem &w, const std::vector<double> &repmark, simplexsolt *s)
{
  // All numcon basic positions go to the logicals and no variable is basic, so the start has
  // exactly the basis size the run needs.
  for (int32_t i = 0; i < w.m; ++i) s->skc[i] = ZLM_SK_BAS;
  for (int32_t j = 0; j < w.n; ++j) {
    s->skx[j] = ZLM_SK_SUPBAS;
    if (repmark[j] != 0.0) continue;
    s->xx[j] = 0.0;
    switch (w.bkx[j]) {
    case ZLM_BK_LO:
      s->skx[j] = ZLM_SK_LOW;
      s->xx[j] = w.blx[j];
      break;
    case ZLM_BK_UP:
      s->skx[j] = ZLM_SK_UPR;
      s->xx[j] = w.bux[j];
      break;
    // Also the way of the members the merge fixed: they start at zero, which
    // psimplex_dupvecdistribute relies on when it adds up a group.
    case ZLM_BK_FX:
      s->skx[j] = ZLM_SK_FIX;
      s->xx[j] = w.blx[j];
      break;
    case ZLM_BK_RA:
      if (std::fabs(w.bux[j]) > std::fabs(w.blx[j])) {
        s->skx[j] = ZLM_SK_LOW;
        s->xx[j] = w.blx[j];
      } else {
        s->skx[j] = ZLM_SK_UPR;
        s->xx[j] = w.bux[j];
      }
      break;
    default: break;
    }
  }
}

// The basic list of the keys: the basic constraints, then the basic
// variables (as numcon + j), up to numcon entries; empty positions hold
// numcon + numvar.
void list_basic(int32_t m, int32_t n, const int32_t *skc, const int32_t *skx, int32_t *basis)
{
  int32_t p = 0;
  for (int32_t i = 0; i < m && p < m; ++i)
    if (skc[i] == ZLM_SK_BAS) basis[p++] = i;
  for (int32_t j = 0; j < n && p < m; ++j)
    if (skx[j] == ZLM_SK_BAS) basis[p++] = m + j;
  while (p < m) basis[p++] = m + n;
}

// Scales a copy of the problem, groups and merges it, runs the simplex on the merged problem
// without costs, then spreads the point and undoes the scaling. Returns 0 with the keys and values
// of sol untouched when no group exists, else 2 with a start written, even if the run found no
// solution.
int32_t dupvecstage(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                    const simplexprobt *prob, simplexsolt *sol)
{
  const int32_t m = prob->numcon, n = prob->numvar;
  psimplex_workproblem scaled(sys, prob);
  std::vector<int32_t> head(n), next(n), list(n);
  std::vector<double> factor(n);
  const int32_t chains = simplex_finddupcols(scaled.a, n, kTinyEntry, head.data(), next.data());
  const int32_t count =
      simplex_scaledupcols(sys, n, scaled.cbeg.data(), scaled.cend.data(), scaled.cval.data(),
                           scaled.c.data(), scaled.bkx.data(), scaled.blx.data(), scaled.bux.data(),
                           chains, head.data(), next.data(), list.data(), factor.data());
  std::vector<int32_t> gbegin(m + static_cast<size_t>(n)), gend(gbegin.size()),
      gmember(gbegin.size());
  simplex_dupgroups g{};
  simplex_makedupgroups(m, n, scaled.cbeg.data(), scaled.cend.data(), scaled.cidx.data(),
                        scaled.cval.data(), scaled.bkc.data(), scaled.bkx.data(), chains,
                        head.data(), next.data(), gbegin.data(), gend.data(), gmember.data(), &g);
  if (g.groups == 0) return 0;
  // The merged problem without costs, from its own start.
  psimplex_workproblem merged(sys, prob);
  // merged gets the scaled entries and variable bounds but no costs. scaled must stay as it is,
  // because the merge overwrites the members' bounds and the distribution needs them.
  std::copy(scaled.cval.begin(), scaled.cval.end(), merged.cval.begin());
  merged.bkx = scaled.bkx;
  merged.blx = scaled.blx;
  merged.bux = scaled.bux;
  std::fill(merged.cc.begin(), merged.cc.end(), 0.0);
  std::fill(merged.c.begin(), merged.c.end(), 0.0);
  std::vector<double> repmark(n, 0.0), xc(m, 0.0), xx(n, 0.0), y(m), slc(m), suc(m), slx(n), sux(n);
  std::vector<int32_t> skc(m), skx(n), runhead(m);
  psimplex_dupvecmerge(sys, m, &g, merged.bkc.data(), merged.blc.data(), merged.buc.data(),
                       merged.bkx.data(), merged.blx.data(), merged.bux.data(), xx.data(),
                       repmark.data());
  simplexsolt run{0,        0,          skc.data(), skx.data(), xc.data(),  xx.data(),
                  y.data(), slc.data(), suc.data(), slx.data(), sux.data(), runhead.data(),
                  0.0,      0.0};
  merged_start(merged, repmark, &run);
  // The row values follow from the start values of the variables, so this has to come after
  // merged_start has set xx.
  for (int32_t j = 0; j < n; ++j)
    for (int64_t e = merged.cbeg[j]; e < merged.cend[j]; ++e)
      xc[merged.cidx[e]] += merged.cval[e] * xx[j];
  // Kept because the run writes its keys and values into the same arrays.
  const std::vector<int32_t> startskc(skc), startskx(skx);
  const std::vector<double> startxc(xc), startxx(xx);
  const simplexprobt mp = merged.problem();
  // Hot start, since the keys already describe the start built above.
  psimplex_run(sys, par, stat, &mp, 1, &run);
  // The main run starts from the merged run's point when it found one, else
  // (a certificate, a stop or a failure, whose code stays in stat->trmcode
  // for the entry) from the merged start, so that it always has a basis of
  // numcon items to start from.
  if (run.solsta != 1) {
    skc = startskc;
    skx = startskx;
    xc = startxc;
    xx = startxx;
  }
  // The point of the merged problem spread over the members by their own
  // (scaled) bounds; free merged rows take their activity.
  psimplex_dupvecdistribute(sys, m, &g, par->tolx[1], scaled.bkc.data(), scaled.blc.data(),
                            scaled.buc.data(), scaled.bkx.data(), scaled.blx.data(),
                            scaled.bux.data(), skc.data(), skx.data(), xc.data(), xx.data());
  // Computed from the scaled entries and the scaled xx, so it has to be done before the scaling is
  // undone. The second loop adds to xc, which is why these rows are cleared first.
  for (int32_t i = 0; i < m; ++i)
    if (merged.bkc[i] == ZLM_BK_FR) xc[i] = 0.0;
  for (int32_t j = 0; j < n; ++j)
    for (int64_t e = scaled.cbeg[j]; e < scaled.cend[j]; ++e)
      if (merged.bkc[scaled.cidx[e]] == ZLM_BK_FR) xc[scaled.cidx[e]] += scaled.cval[e] * xx[j];
  // Back to the problem's own variables.
  simplex_unscaledupcols(count, list.data(), factor.data(), skx.data(), xx.data());
  std::copy(skc.begin(), skc.end(), sol->skc);
  std::copy(skx.begin(), skx.end(), sol->skx);
  std::copy(xc.begin(), xc.end(), sol->xc);
  std::copy(xx.begin(), xx.end(), sol->xx);
  // The basis list is optional for the caller; it is rebuilt from the final keys because the
  // distribution may have moved a basic key to another member.
  if (sol->basis) list_basic(m, n, sol->skc, sol->skx, sol->basis);
  return 2;
}

// The stage between its begin and end lines, also when there is nothing
// to merge or its run fails.
int32_t dupvecfeasible(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                       const simplexprobt *prob, simplexsolt *sol)
{
  sysenv_printbegin(sys, "psimplex_dupvecfeasible", 1, par->deblev);
  const int32_t ran = dupvecstage(sys, par, stat, prob, sol);
  sysenv_printend(sys, "psimplex_dupvecfeasible", 1, par->deblev, nullptr);
  return ran;
}

}  // namespace

// Finds variables that can grow without limit in one direction while none of their rows objects,
// fixes them and frees those rows. For x + y >= 3 with y >= 0, y may rise at will, so the row is
// freed, y is fixed at 0 and cover is 1; -1 marks the downward direction. Returns the number of
// variables fixed; with 0 only cover has been written.
int32_t simplex_fix_free_columns(int32_t numcon, int32_t numvar, const int64_t *begin,
                                 const int64_t *end, const int32_t *index, const double *value,
                                 int32_t *bkc, double *blc, double *buc, int32_t *bkx, double *blx,
                                 double *bux, double *cc, double *c, int32_t *cover)
{
  // Whether moving variable j in direction dir moves none of its rows
  // towards a bound the row has.
  auto covers = [&](int32_t j, double dir) {
    for (int64_t e = begin[j]; e < end[j]; ++e) {
      const int32_t bk = bkc[index[e]];
      const double a = dir * value[e];
      // Passes a free row, a row with only an upper bound whose activity falls, and one with only
      // a lower bound whose activity rises. Fixed and ranged rows fail in either direction.
      if (bk != ZLM_BK_FR && !(bk == ZLM_BK_UP && a < 0.0) && !(bk == ZLM_BK_LO && a > 0.0))
        return false;
    }
    return true;
  };
  int32_t fixed = 0;
  for (int32_t j = 0; j < numvar; ++j) {
    cover[j] = 0;
    // An empty column has no row to free and is left alone.
    if (begin[j] == end[j]) continue;
    const int32_t bk = bkx[j];
    // The variable itself must have no bound in the direction of the move. A free variable is
    // tried upwards first.
    if ((bk == ZLM_BK_LO || bk == ZLM_BK_FR) && covers(j, 1.0))
      cover[j] = 1;
    else if ((bk == ZLM_BK_UP || bk == ZLM_BK_FR) && covers(j, -1.0))
      cover[j] = -1;
    if (cover[j] == 0) continue;
    for (int64_t e = begin[j]; e < end[j]; ++e) {
      const int32_t i = index[e];
      bkc[i] = ZLM_BK_FR;
      blc[i] = -std::numeric_limits<double>::infinity();
      buc[i] = std::numeric_limits<double>::infinity();
    }
    // Fixed at its one finite bound, which lies opposite to the direction of the move, or at zero
    // when it has none.
    const double at = bk == ZLM_BK_FR ? 0.0 : (cover[j] > 0 ? blx[j] : bux[j]);
    bkx[j] = ZLM_BK_FX;
    blx[j] = bux[j] = at;
    ++fixed;
  }
  if (fixed > 0) {
    std::fill(cc, cc + numcon, 0.0);
    std::fill(c, c + numvar, 0.0);
  }
  return fixed;
}

// Moves each variable marked in cover in its direction, using the rows' own bounds. xc must hold
// the activities of xx on entry and is updated with every move, so later variables see the earlier
// changes. A moved variable ends superbasic, also when its step is zero.
void simplex_release_free_columns(int32_t, int32_t numvar, const int64_t *begin, const int64_t *end,
                                  const int32_t *index, const double *value, const int32_t *bkc,
                                  const double *blc, const double *buc, const int32_t *cover,
                                  int32_t *skx, double *xc, double *xx)
{
  for (int32_t j = 0; j < numvar; ++j) {
    if (cover[j] == 0) continue;
    const double dir = cover[j];
    double step = 0.0;
    for (int64_t e = begin[j]; e < end[j]; ++e) {
      const int32_t i = index[e], bk = bkc[i];
      const double a = dir * value[e];
      double need = 0.0;
      // The distance to the bound divided by the rate of change: with lower bound 3, activity 1
      // and a = 2 the need is 1. A row already within this bound gives a value of at most zero,
      // and the step never drops below zero.
      if (a > 0.0 && simplex_haslower(bk)) need = (blc[i] - xc[i]) / a;
      if (a < 0.0 && simplex_hasupper(bk)) need = (xc[i] - buc[i]) / -a;
      step = std::max(step, need);
    }
    xx[j] += dir * step;
    for (int64_t e = begin[j]; e < end[j]; ++e) xc[index[e]] += value[e] * dir * step;
    skx[j] = ZLM_SK_SUPBAS;
  }
}

namespace {

// Returns 0 when no row can be freed, 1 when the run on the relaxed problem gives no solution, and
// 2 when sol holds a start. The keys and values of sol are written only in the last case.
int32_t coveredrowsfeasible(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                            const simplexprobt *prob, simplexsolt *sol)
{
  const int32_t m = prob->numcon, n = prob->numvar;
  psimplex_workproblem relaxed(sys, prob);
  std::vector<int32_t> cover(n, 0);
  if (simplex_relaxcoveredrows(m, n, relaxed.cbeg.data(), relaxed.cend.data(), relaxed.cidx.data(),
                               relaxed.cval.data(), relaxed.bkc.data(), relaxed.blc.data(),
                               relaxed.buc.data(), relaxed.bkx.data(), relaxed.blx.data(),
                               relaxed.bux.data(), relaxed.cc.data(), relaxed.c.data(),
                               cover.data()) == 0)
    return 0;
  sysenv_printbegin(sys, "psimplex_coveredrowsfeasible", 1, par->deblev);
  std::vector<double> xc(m, 0.0), xx(n, 0.0), y(m), slc(m), suc(m), slx(n), sux(n);
  std::vector<int32_t> skc(m), skx(n), head(m);
  simplexsolt run{0,          0,          skc.data(), skx.data(), xc.data(),   xx.data(), y.data(),
                  slc.data(), suc.data(), slx.data(), sux.data(), head.data(), 0.0,       0.0};
  const simplexprobt rp = relaxed.problem();
  // Run without a hot start, so skc and skx need no content beforehand.
  psimplex_run(sys, par, stat, &rp, 0, &run);
  sysenv_printend(sys, "psimplex_coveredrowsfeasible", 1, par->deblev, nullptr);
  if (stat->trmcode != 0 || run.solsta != 1) return 1;
  // The activities of the relaxed point, then the fixed variables moved
  // to meet the rows they cover.
  std::fill(xc.begin(), xc.end(), 0.0);
  for (int32_t j = 0; j < n; ++j)
    for (int64_t e = relaxed.cbeg[j]; e < relaxed.cend[j]; ++e)
      xc[relaxed.cidx[e]] += relaxed.cval[e] * xx[j];
  // Gets the bounds of prob, because those in relaxed have been removed from the rows to be met
  // here.
  simplex_restorerelaxedrows(m, n, relaxed.cbeg.data(), relaxed.cend.data(), relaxed.cidx.data(),
                             relaxed.cval.data(), prob->bkc, prob->blc, prob->buc, cover.data(),
                             skx.data(), xc.data(), xx.data());
  std::copy(skc.begin(), skc.end(), sol->skc);
  std::copy(skx.begin(), skx.end(), sol->skx);
  std::copy(xc.begin(), xc.end(), sol->xc);
  std::copy(xx.begin(), xx.end(), sol->xx);
  return 2;
}

// A start-up run of a cold start (the covered-row or the duplicate-vector
// run) where the problem has rows and variables and sol has room for the
// start; a shortage of memory sets stat->trmcode to 1.
int32_t guarded_start(int32_t (*run)(sysenvt *, const simplexparamt *, simplexstatt *,
                                     const simplexprobt *, simplexsolt *),
                      sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                      const simplexprobt *prob, simplexsolt *sol)
{
  // Cleared before the checks, so that no return leaves an old status behind.
  sol->prosta = sol->solsta = 0;
  if (prob->numcon == 0 || prob->numvar == 0 || !sol->skc || !sol->skx || !sol->xc || !sol->xx)
    return 0;
  try {
    return run(sys, par, stat, prob, sol);
  } catch (const std::bad_alloc &) {
    // Both stages copy into sol only at their very end, so a shortage of memory leaves its keys
    // and values as they were.
    stat->trmcode = 1;
    return 0;
  }
}

}  // namespace

int32_t psimplex_coveredrowsfeasible(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                                     const simplexprobt *prob, simplexsolt *sol)
{
  return guarded_start(coveredrowsfeasible, sys, par, stat, prob, sol);
}

int32_t psimplex_dupvecfeasible(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                                const simplexprobt *prob, simplexsolt *sol)
{
  return guarded_start(dupvecfeasible, sys, par, stat, prob, sol);
}
