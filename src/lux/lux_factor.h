// Factorization kernels of the lux object, written over an arithmetic policy
// A (see lux_arith.h): the column- and row-singleton phases, the Markowitz
// threshold elimination of the nucleus with count lists, the dense tail with
// its left-looking kernel, the completion of the factors (U by rows and by
// columns, L by columns and by rows, pivot lists, line references) and the
// repair of a rank-deficient factor with scaled unit columns.
//
// Pivots pass the absolute tolerance (double option 2) and, in the sparse
// search, the relative threshold against the largest active entry of their
// column or row. Entries, multipliers and fill below the drop tolerance
// (double option 1) are not stored. Results: 0, 1 (memory), 2 (rank
// deficient), 6 to 8 (stopped), 9 and 10 (options); inconsistencies are
// fatal.
#ifndef ZOLMA_LUX_LUX_FACTOR_H
#define ZOLMA_LUX_LUX_FACTOR_H

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "lux/lux.h"
#include "lux/lux_arith.h"
#include "lux/lux_frame.h"

namespace luxk {
namespace {

// Timer slots for clock_stop and lux_addtimer. They nest: kSlotFactor spans a whole run of factor,
// which also books parts of the same work on the singleton, search and dense slots, so adding the
// slots up counts that work twice.
enum { kSlotFactor = 16, kSlotBuild = 17, kSlotSingles = 18, kSlotSearch = 19, kSlotDense = 20 };

// Value of the column-file entry at absolute place p, read from its row twin.
template <class V>
V colentry_value(const luxt<V> *lu, int64_t p)
{
  // The row copy is the one to read during elimination: update_row writes a changed value to
  // rowval alone, so colval of an active entry may be out of date until general_completion
  // rewrites it. A row starting at 40 with colpos 3 gives rowval[43].
  return lu->rowval[lu->rowbeg[lu->colrow[p]] + lu->colpos[p]];
}

// Moves the entry at place from of column j to place to, keeping its twin's
// reference right (values travel along).
template <class V>
void colentry_move(luxt<V> *lu, int32_t j, int32_t from, int32_t to)
{
  // The entry at place to is overwritten without being saved, so it must be one the caller is
  // removing. Place from keeps a leftover copy until the caller shortens the column.
  int64_t b = lu->colbeg[j];
  lu->colrow[b + to] = lu->colrow[b + from];
  lu->colpos[b + to] = lu->colpos[b + from];
  lu->colval[b + to] = lu->colval[b + from];
  int32_t i = lu->colrow[b + to];
  lu->rowpos[lu->rowbeg[i] + lu->colpos[b + to]] = to;
}

// Exchanges two entries of column j. Both stay alive, so both row twins are renewed, each found
// through the entry's new place after the swap.
template <class V>
void colentry_swap(luxt<V> *lu, int32_t j, int32_t a, int32_t c)
{
  if (a == c) return;
  int64_t b = lu->colbeg[j];
  std::swap(lu->colrow[b + a], lu->colrow[b + c]);
  std::swap(lu->colpos[b + a], lu->colpos[b + c]);
  std::swap(lu->colval[b + a], lu->colval[b + c]);
  lu->rowpos[lu->rowbeg[lu->colrow[b + a]] + lu->colpos[b + a]] = a;
  lu->rowpos[lu->rowbeg[lu->colrow[b + c]] + lu->colpos[b + c]] = c;
}

// Row counterpart of colentry_move, with the same loss of the entry at place to. The rowval copy
// moved here is the current value, so skipping it would lose updates, not just a duplicate.
template <class V>
void rowentry_move(luxt<V> *lu, int32_t i, int32_t from, int32_t to)
{
  int64_t b = lu->rowbeg[i];
  lu->rowcol[b + to] = lu->rowcol[b + from];
  lu->rowpos[b + to] = lu->rowpos[b + from];
  lu->rowval[b + to] = lu->rowval[b + from];
  int32_t j = lu->rowcol[b + to];
  lu->colpos[lu->colbeg[j] + lu->rowpos[b + to]] = to;
}

// Row counterpart of colentry_swap: exchanges two entries of row i and renews the colpos of both
// column twins.
template <class V>
void rowentry_swap(luxt<V> *lu, int32_t i, int32_t a, int32_t c)
{
  if (a == c) return;
  int64_t b = lu->rowbeg[i];
  std::swap(lu->rowcol[b + a], lu->rowcol[b + c]);
  std::swap(lu->rowpos[b + a], lu->rowpos[b + c]);
  std::swap(lu->rowval[b + a], lu->rowval[b + c]);
  lu->colpos[lu->colbeg[lu->rowcol[b + a]] + lu->rowpos[b + a]] = a;
  lu->colpos[lu->colbeg[lu->rowcol[b + c]] + lu->rowpos[b + c]] = c;
}

// Takes the entry at place q out of column j's active part: the last active
// entry moves into the hole (keep = 0) or swaps places with it (keep = 1,
// the removed entry stays behind the active part).
template <class V>
int64_t col_deactivate(luxt<V> *lu, int32_t j, int32_t q, bool keep)
{
  // With 5 active entries and q = 1, place 4 is moved to or swapped with place 1 and the count
  // becomes 4. The entry stays in its row as a U entry. With keep = 0 that row entry's rowpos is
  // left pointing at a place now used by another entry; general_completion sets rowpos afresh.
  int32_t last = lu->colnnz[j] - 1;
  if (keep)
    colentry_swap(lu, j, q, last);
  else if (q != last)
    colentry_move(lu, j, last, q);
  lu->colnnz[j] = last;
  // The work charged depends on keep alone, not on whether an entry really moved.
  return keep ? 640 : 448;
}

// Removes the entry at place q of row i: the row's last entry moves in.
template <class V>
void row_drop(luxt<V> *lu, int32_t i, int32_t q)
{
  // The order of the row is not kept. A loop that drops place q must look at q again, because an
  // entry it has not seen may now stand there. The row must not be empty.
  int32_t last = lu->rownnz[i] - 1;
  if (q != last) rowentry_move(lu, i, last, q);
  lu->rownnz[i] = last;
}

// Removes the entry at place q of column j: the column's last active entry
// moves in.
template <class V>
void col_drop(luxt<V> *lu, int32_t j, int32_t q)
{
  int32_t last = lu->colnnz[j] - 1;
  if (q != last) colentry_move(lu, j, last, q);
  lu->colnnz[j] = last;
}

// State of one run over the object lu, holding the steps of all phases. It is filled by an
// aggregate initializer in factor and pivotsingletons, so the order of the data members matters.
// The largest pivot is gathered in umax and reaches lu->umaxfact only when the callers copy it
// back.
template <class A>
struct factorrun {
  using V = typename A::V;
  luxt<V> *lu;
  int64_t W;         // work so far
  int64_t lastcall;  // work at the last progress call
  int64_t *out;      // the caller's work variable
  double umax;       // largest pivot magnitude

  // Calls the progress function when enough work has accumulated.
  int32_t progress()
  {
    // Stays quiet until more than dparam[10] units of work have been added since the last call.
    // The work so far is stored in *out first, because the progress function gets that pointer. A
    // result other than LUX_OK is handed up and ends the run.
    if (!lu->progressfunc || !(static_cast<double>(W - lastcall) > lu->dparam[10])) return LUX_OK;
    *out = W;
    // The interval restarts before the call, whatever the call returns.
    lastcall = W;
    return lux_callprogress(lu->progressfunc, lu->progresshandle, lu->npiv, out, lu->sys);
  }

  void note_pivot(V v)
  {
    // A NaN magnitude fails the comparison and leaves umax as it was.
    double m = A::magd(v);
    if (m > umax) umax = m;
  }

  bool pushes_colsingle(int32_t j)
  {
    // Counts fall by one for each row removed, so a column passes through 1 once in the singleton
    // phases and is stacked once. It may fall on to 0 while it waits, which the loop popping the
    // stack has to check.
    if (lu->colnnz[j] != 1) return false;
    lu->colsingles[lu->ncolsingles++] = j;
    W += 4;
    return true;
  }

  // Records the column-singleton pivot (r, c, v) at position k and removes
  // row r from the active columns.
  void colsingleton(int32_t k, int32_t r, int32_t c, V v)
  {
    // With option 7 the column file keeps its loaded entries, only reordered, so that buildfactors
    // can use it directly when all pivots turn out to be column singletons. Without it the entries
    // are overwritten and the column file is built again from the rows.
    const bool keep = lu->iparam[7] != 0;
    lu->pivrow[k] = r;
    lu->pivcol[k] = c;
    SYSENV_ASSERT(lu->sys, lu->rowactive[r] && lu->colactive[c]);
    lu->rowactive[r] = 0;
    lu->colactive[c] = 0;
    // The reciprocal is stored, indexed by pivot row and not by pivot position. The pivot itself
    // leaves both files, so this is the place it can be recovered from.
    lu->invpiv[r] = A::inv(v);
    note_pivot(v);
    W += 8 * int64_t{lu->rownnz[r]} + 648;
    int32_t q = 0;
    // Entries of other columns stay in row r as its U row; only the pivot entry is taken out. For
    // that one q does not advance, so the entry moved in from the end is visited too: in a row (a,
    // c, b) with pivot c, b comes to place 1 and is handled next.
    while (q < lu->rownnz[r]) {
      int64_t at = lu->rowbeg[r] + q;
      int32_t j = lu->rowcol[at];
      int32_t p = lu->rowpos[at];
      if (j != c) {
        W += col_deactivate(lu, j, p, keep);
        pushes_colsingle(j);
        ++q;
        continue;
      }
      int32_t rlast = lu->rownnz[r] - 1;
      if (keep) {
        // The pivot entry goes behind the row's U entries and last among
        // the column's loaded entries.
        lu->colnnz[c] -= 1;
        // buildfactors later sets the count to colnnzin - 1, which cuts off exactly this last
        // place. With 4 loaded entries the pivot goes to place 3 and the U entries fill 0 to 2.
        int32_t ctarget = lu->colnnzin[c] - 1;
        bool colmove = p != ctarget;
        colentry_swap(lu, c, p, ctarget);
        bool rowmove = q != rlast;
        rowentry_swap(lu, r, q, rlast);
        W += rowmove ? (colmove ? 1088 : 640) : (colmove ? 576 : 64);
      } else {
        W += col_deactivate(lu, c, p, false);
        if (q != rlast) rowentry_move(lu, r, rlast, q);
        W += 512;
      }
      lu->rownnz[r] = rlast;
    }
    // Marks the row as having no active entries: the next phases take rownnz - rowold as the
    // active count, and rownnz now counts U entries.
    lu->rowold[r] = lu->rownnz[r];
    W += 128;
  }

  // Largest active magnitude of column c (cached in colmax).
  V colmaxof(int32_t c)
  {
    // Only a positive value counts as cached. eliminate turns the value negative for each column
    // it changes, which forces a new scan here. NaN entries fail the comparison and do not take
    // part in the maximum.
    if (!A::gtd(lu->colmax[c], 0.0)) {
      V m = A::zero();
      int64_t b = lu->colbeg[c];
      for (int32_t q = 0; q < lu->colnnz[c]; ++q) {
        V a = A::mag(colentry_value(lu, b + q));
        if (A::lt(m, a)) m = a;
      }
      lu->colmax[c] = m;
      W += 80 * int64_t{lu->colnnz[c]};
    }
    return lu->colmax[c];
  }

  // Relative threshold max(tol, reltol·largest), tol when the product is NaN.
  V threshold(V largest)
  {
    // With reltol 0.1 and tolerance 0.001, a largest entry of 5 gives 0.5, while 0.005 gives
    // 0.0005 and is raised to 0.001. NaN arises for instance from 0 times infinity.
    V t = A::mul(A::mk(lu->reltol), largest);
    if (A::isnan(t) || A::ltd(t, lu->dparam[2])) t = A::mk(lu->dparam[2]);
    return t;
  }

  // Phase 1: column singletons from the stack, last pushed first.
  void phase_colsingletons(int32_t *count)
  {
    const bool keep = lu->iparam[7] != 0;
    while (lu->ncolsingles > 0) {
      int32_t c = lu->colsingles[--lu->ncolsingles];
      W += keep ? 68 : 196;
      // The column's last row was taken by another pivot after the column had been stacked, so
      // there is nothing left to pivot on.
      if (lu->colnnz[c] == 0) continue;
      int64_t p = lu->colbeg[c];
      int32_t r = lu->colrow[p];
      V v = keep ? lu->colval[p] : colentry_value(lu, p);
      // A column whose entry is too small leaves the stack but stays active with its one entry. If
      // the run reaches the nucleus, the search meets it again in the list of count 1.
      if (!A::ged(A::mag(v), lu->dparam[2])) {
        W += 192;
        continue;
      }
      colsingleton(lu->npiv, r, c, v);
      lu->npiv += 1;
      *count += 1;
    }
  }

  // Grows the L column file for a column of cnt entries (phase-2 rule).
  bool room_lcol(int64_t cnt)
  {
    // Doubling is enough while cnt fits the old capacity; otherwise cnt is added. Capacity 100
    // with 90 used and cnt 30 becomes 200; capacity 10 with cnt 30 becomes 50.
    if (lu->lcolcap >= lu->lcolused + cnt) return true;
    int64_t cap = 2 * lu->lcolcap + (lu->lcolcap < cnt ? cnt : 0);
    int64_t gw = 0;
    int32_t r = lux_growlcolfile(lu, cap, &gw);
    W += gw + 128;
    return r == LUX_OK;
  }

  // Builds the L column of pivot row r from column c's active entries and
  // takes those entries out of their rows; pushes rows left with one entry
  // when rowpush is set. Returns false when the L file cannot grow.
  bool lcolumn(int32_t r, int32_t c, bool rowpush)
  {
    // The pivot entry must already be out of column c and invpiv[r] set, or the pivot row would
    // get a multiplier of its own. Room is reserved for all cnt entries although dropped ones
    // leave it unused: lcolsize holds the room, and lcolnnz, which is counted up from its value on
    // entry, the entries stored.
    int32_t cnt = lu->colnnz[c];
    if (!room_lcol(cnt)) return false;
    lu->lcolbeg[r] = lu->lcolused;
    lu->lcolsize[r] = cnt;
    lu->lcolused += cnt;
    W += 128;
    const V inv = lu->invpiv[r];
    int64_t cb = lu->colbeg[c];
    int64_t lb = lu->lcolbeg[r];
    for (int32_t q = 0; q < cnt; ++q) {
      int32_t i = lu->colrow[cb + q];
      int32_t pos = lu->colpos[cb + q];
      // Multipliers are stored negated, so that update_row adds: an entry 2 under a pivot 4 gives
      // -0.5.
      V l = A::neg(A::mul(lu->rowval[lu->rowbeg[i] + pos], inv));
      if (A::ged(A::mag(l), lu->dparam[1])) {
        int32_t at = lu->lcolnnz[r]++;
        lu->lcolrow[lb + at] = i;
        lu->lcolval[lb + at] = l;
        double lm = A::magd(l);
        if (lm > lu->lmaxfact) lu->lmaxfact = lm;
      }
      if (pos != lu->rownnz[i] - 1) W += 448;
      // The entry leaves its row even when its multiplier was dropped, since column c is no longer
      // active. The value had to be read before this, because another entry may now take the
      // place.
      row_drop(lu, i, pos);
      if (rowpush && lu->rownnz[i] == 1) {
        lu->rowsingles[lu->nrowsingles++] = i;
        W += 4;
      }
    }
    W += 196 * int64_t{cnt} + 128;
    lu->colnnz[c] = 0;
    return true;
  }

  // Phase 2: row singletons. Returns 1 when the L file cannot grow.
  int32_t phase_rowsingletons(int32_t *ncol, int32_t *nrow)
  {
    // A row singleton has no other active entry, so its pivot yields an L column but no row update
    // and no fill. Rows that fail the pivot test stay active and go on to the nucleus.
    const int32_t n = lu->dim;
    const bool opt4 = lu->iparam[4] != 0;
    const bool keep = lu->iparam[7] != 0;
    // Rows pivoted in phase 1 have rowold equal to rownnz and give 0 here, even if their U row has
    // just one entry.
    for (int32_t i = 0; i < n; ++i)
      if (lu->rownnz[i] - lu->rowold[i] == 1) {
        lu->rowsingles[lu->nrowsingles++] = i;
        W += 4;
      }
    W += 8 * int64_t{n};
    while (lu->nrowsingles > 0) {
      int32_t r = lu->rowsingles[--lu->nrowsingles];
      // The row was pivoted or lost its last entry after it had been stacked.
      if (lu->rowold[r] >= lu->rownnz[r]) {
        W += 68;
        continue;
      }
      int64_t at = lu->rowbeg[r];
      int32_t c = lu->rowcol[at];
      V v = lu->rowval[at];
      W += opt4 ? 452 : 260;
      // Option 4 compares with the largest entry of the column, since a small pivot would give
      // large multipliers there. Otherwise the absolute tolerance alone decides.
      bool take = opt4 ? A::ge(A::mag(v), threshold(colmaxof(c)))
                       : A::ged(A::mag(v), lu->dparam[2]);
      if (!take) continue;
      if (lu->colnnz[c] == 1) {
        // The column has no other active entry: a column singleton.
        colsingleton(lu->npiv, r, c, v);
        lu->npiv += 1;
        *ncol += 1;
        continue;
      }
      int32_t k = lu->npiv;
      lu->pivrow[k] = r;
      lu->pivcol[k] = c;
      SYSENV_ASSERT(lu->sys, lu->rowactive[r] && lu->colactive[c]);
      lu->rowactive[r] = 0;
      lu->colactive[c] = 0;
      lu->invpiv[r] = A::inv(v);
      note_pivot(v);
      int32_t p = lu->rowpos[at];
      lu->rownnz[r] = 0;
      bool moved = p != lu->colnnz[c] - 1;
      // Takes the pivot out of the active part, so that lcolumn sees only the entries below it.
      col_deactivate(lu, c, p, keep);
      lu->rowold[r] = 0;
      W += (moved ? 1352 : 840) + 192 + 64;
      if (!lcolumn(r, c, true)) {
        W = 1664;
        return LUX_SPACE;
      }
      lu->npiv += 1;
      *nrow += 1;
    }
    return LUX_OK;
  }

  // ---- elimination of the nucleus ----

  static void list_push(int32_t *head, int32_t *next, int32_t *prev, int32_t k, int32_t j)
  {
    // Lines enter at the front, so among lines of equal count the one that arrived last is
    // examined first. A prev of -1 marks the head of a list.
    next[j] = head[k];
    prev[j] = -1;
    if (head[k] != -1) prev[head[k]] = j;
    head[k] = j;
  }

  // k must be the list that holds j: when j is a head, head[k] is overwritten, and a wrong k would
  // cut off another list. The links of j itself are left as they were, for list_push to set anew.
  static void list_unlink(int32_t *head, int32_t *next, int32_t *prev, int32_t k, int32_t j)
  {
    if (prev[j] != -1)
      next[prev[j]] = next[j];
    else
      head[k] = next[j];
    if (next[j] != -1) prev[next[j]] = prev[j];
  }

  // Moves line j from list from to list to and returns the work charged. A line whose count is
  // unchanged keeps its position. The head and neighbour tests come before the unlinking, which
  // changes what they look at.
  int64_t relist(int32_t *head, int32_t *next, int32_t *prev, int32_t from, int32_t to,
                 int32_t j)
  {
    if (from == to) return 72;
    bool washead = prev[j] == -1;
    bool hadnext = next[j] != -1;
    list_unlink(head, next, prev, from, j);
    bool empty = head[to] == -1;
    list_push(head, next, prev, to, j);
    return (washead ? (hadnext ? 456 : 328) : (hadnext ? 392 : 328)) + (empty ? 128 : 192);
  }

  // Sorts all lines into lists by active count and sets total to the number of active entries.
  // Pivoted lines have count 0 and land in list 0, together with empty active ones, which is why
  // the searches start at 1. rowold is cleared because from here on it holds a row's count before
  // the latest step.
  void build_countlists(int64_t *total)
  {
    const int32_t n = lu->dim;
    for (int32_t j = 0; j < n; ++j) {
      W += lu->colhead[lu->colnnz[j]] == -1 ? 72 : 136;
      list_push(lu->colhead, lu->colbnext, lu->colbprev, lu->colnnz[j], j);
    }
    for (int32_t i = 0; i < n; ++i) {
      int32_t cnt = lu->rownnz[i] - lu->rowold[i];
      W += lu->rowhead[cnt] == -1 ? 76 : 140;
      list_push(lu->rowhead, lu->rowbnext, lu->rowbprev, cnt, i);
      lu->rowold[i] = 0;
    }
    *total = lux_sumint(lu, n, lu->colnnz);
    W += 4 * int64_t{n} + 128;
  }

  // Moves the lines the last step touched to the lists of their new counts.
  void update_countlists(int32_t lastrow, int64_t *total)
  {
    // Each touch list ends at -1 and is wiped as it is read, so a second call finds nothing to do.
    // The total is corrected from the columns alone, because the rows hold the same entries again.
    for (int32_t t = 0; lu->coltouch[t] != -1; ++t) {
      int32_t j = lu->coltouch[t];
      lu->coltouch[t] = -1;
      int32_t now = lu->colnnz[j];
      W += relist(lu->colhead, lu->colbnext, lu->colbprev, lu->colold[j], now, j);
      *total += now - lu->colold[j];
    }
    for (int32_t t = 0; lu->rowtouch[t] != -1; ++t) {
      int32_t i = lu->rowtouch[t];
      lu->rowtouch[t] = -1;
      // The pivot row's rownnz now counts U entries, so its active count is forced to 0, which
      // moves it to list 0.
      int32_t now = i == lastrow ? 0 : lu->rownnz[i];
      W += relist(lu->rowhead, lu->rowbnext, lu->rowbprev, lu->rowold[i], now, i);
    }
  }

  // A possible pivot. The cost is (row count - 1) times (column count - 1), the most fill the step
  // can cause: a row of 4 and a column of 3 entries give 6.
  struct candidate {
    int32_t row = -1, col = -1;
    V value{};
    int64_t cost = 0;
  };

  // Candidate of column c (k active entries): among the entries passing the
  // column threshold, the one whose row has the fewest entries.
  bool column_candidate(int32_t c, candidate *cand)
  {
    // The values are fetched once into workval2, since each one needs a lookup through the row
    // file and both passes use them. Among rows of equal count the first in the column wins.
    // Returns false when no entry reaches the threshold.
    int32_t k = lu->colnnz[c];
    int64_t b = lu->colbeg[c];
    V largest = A::zero();
    for (int32_t q = 0; q < k; ++q) {
      lu->workval2[q] = colentry_value(lu, b + q);
      V m = A::mag(lu->workval2[q]);
      if (A::lt(largest, m)) largest = m;
    }
    W += 88 * int64_t{k} + 64 + 8 * int64_t{k};
    V t = threshold(largest);
    int32_t best = -1;
    for (int32_t q = 0; q < k; ++q) {
      if (!A::ge(A::mag(lu->workval2[q]), t)) continue;
      W += 68;
      int32_t i = lu->colrow[b + q];
      if (best < 0 || lu->rownnz[i] < lu->rownnz[lu->colrow[b + best]]) best = q;
    }
    if (best < 0) return false;
    cand->row = lu->colrow[b + best];
    cand->col = c;
    cand->value = lu->workval2[best];
    cand->cost = int64_t{lu->rownnz[cand->row] - 1} * (k - 1);
    return true;
  }

  // Candidate of row i (k entries): with option 4 unset against the row's
  // own threshold, else against each column's threshold; the entry whose
  // column has the fewest active entries.
  bool row_candidate(int32_t i, bool opt4, candidate *cand)
  {
    // The row is active, so rownnz is its active count. As in column_candidate, ties go to the
    // entry met first. With option 4 colmaxof may scan a column, and it charges that work itself.
    int32_t k = lu->rownnz[i];
    int64_t b = lu->rowbeg[i];
    V rowt = A::zero();
    if (!opt4) {
      V largest = A::zero();
      for (int32_t q = 0; q < k; ++q) {
        V m = A::mag(lu->rowval[b + q]);
        if (A::lt(largest, m)) largest = m;
      }
      rowt = threshold(largest);
      W += 8 * int64_t{k} + 64 + 8 * int64_t{k};
    } else {
      W += 64 + 140 * int64_t{k};
    }
    int32_t best = -1;
    for (int32_t q = 0; q < k; ++q) {
      int32_t j = lu->rowcol[b + q];
      V t = opt4 ? threshold(colmaxof(j)) : rowt;
      if (!A::ge(A::mag(lu->rowval[b + q]), t)) continue;
      W += opt4 ? 0 : 68;
      if (best < 0 || lu->colnnz[j] < lu->colnnz[lu->rowcol[b + best]]) best = q;
    }
    if (best < 0) return false;
    cand->row = i;
    cand->col = lu->rowcol[b + best];
    cand->value = lu->rowval[b + best];
    cand->cost = int64_t{k - 1} * (lu->colnnz[cand->col] - 1);
    return true;
  }

  // Markowitz search over the count lists; false when no pivot passes.
  bool search(int32_t m, candidate *chosen)
  {
    const bool opt4 = lu->iparam[4] != 0;
    const double tol = lu->dparam[2];
    int64_t sw = 0;
    // The counter starts again from 0 so that the work of the search alone can be booked on its
    // timer slot; the saved total is added back afterwards. progress must not be called in
    // between, as it compares W with lastcall.
    int64_t save = W;
    W = 0;
    bool found = false;
    // Column singletons are taken at once.
    if (lu->colhead[1] == -1) W += 576;
    // A column with one active entry costs 0, for no other row has to be updated. The loop passes
    // over columns whose entry is below the tolerance.
    for (int32_t c = lu->colhead[1]; c != -1 && !found; c = lu->colbnext[c]) {
      W += c == lu->colhead[1] ? 960 : 64;
      int64_t p = lu->colbeg[c];
      V v = colentry_value(lu, p);
      if (A::ged(A::mag(v), tol)) {
        *chosen = candidate{lu->colrow[p], c, v, 0};
        lu->stat[10] += 1;
        found = true;
      }
    }
    // With option 4 unset only the first row of count 1 is tried here. If it fails, the general
    // search starts at 1 and so reaches the other lines with a single entry.
    int32_t start = 2;
    if (!found && !opt4) {
      start = 1;
      int32_t r = lu->rowhead[1];
      if (r == -1) {
        W += 64;
      } else {
        int64_t at = lu->rowbeg[r];
        if (A::ged(A::mag(lu->rowval[at]), tol)) {
          *chosen = candidate{r, lu->rowcol[at], lu->rowval[at], 0};
          lu->stat[11] += 1;
          found = true;
          W += 384;
        } else {
          W += 128;
        }
      }
    }
    if (!found) found = general_search(m, start, opt4, chosen);
    sw = W;
    W = save + sw + 128;
    if (lu->iparam[1]) lux_addtimer(lu, kSlotSearch, 0, 1, static_cast<uint64_t>(sw));
    if (found) {
      // factor_body lets only a positive pivot tolerance through and each candidate has to reach
      // it, so a zero here means damaged data.
      SYSENV_ASSERT(lu->sys, !A::iszero(chosen->value));
      SYSENV_ASSERT(lu->sys, chosen->row >= 0 && chosen->row < lu->dim && chosen->col >= 0 &&
                                 chosen->col < lu->dim);
      W += 320 + 512;
    }
    return found;
  }

  // Examines lines in order of growing count k, columns before rows, and keeps the cheapest
  // candidate. The starting cost m·m lies above any real one, which is at most (m-1)·(m-1), so
  // bestcost < none tells that a candidate exists.
  bool general_search(int32_t m, int32_t start, bool opt4, candidate *chosen)
  {
    const int64_t none = int64_t{m} * m;
    const int32_t enough = lu->iparam[2];
    int64_t bestcost = none;
    int32_t ncand = 0;
    candidate best, cand;
    for (int32_t k = start; k <= m; ++k) {
      W += 64;
      for (int32_t c = lu->colhead[k]; c != -1; c = lu->colbnext[c]) {
        lu->stat[12] += 1;
        if (column_candidate(c, &cand) && cand.cost < bestcost) {
          // An entry whose row and column both have at least k entries costs at least (k-1)·(k-1),
          // for k = 3 that is 4. A candidate at or below this cannot be beaten by such entries, so
          // the search ends.
          if (cand.cost <= int64_t{k - 1} * (k - 1)) {
            *chosen = cand;
            return true;
          }
          best = cand;
          bestcost = cand.cost;
        }
        // ncand counts the lines examined, including those without a candidate. After iparam[2]
        // lines the best so far is taken; if there is none yet, the search goes on beyond the
        // limit until one turns up.
        if (ncand + 1 >= enough && bestcost < none) {
          *chosen = best;
          return true;
        }
        ncand += 1;
        W += 64;
      }
      W += 64;
      for (int32_t r = lu->rowhead[k]; r != -1; r = lu->rowbnext[r]) {
        lu->stat[13] += 1;
        if (row_candidate(r, opt4, &cand) && cand.cost < bestcost) {
          // The columns of count k are done, so an entry still to come has a column of at least k
          // + 1 and a row of at least k entries. Its cost is at least k·(k-1), for k = 3 that is
          // 6.
          if (cand.cost <= int64_t{k} * (k - 1)) {
            *chosen = cand;
            return true;
          }
          best = cand;
          bestcost = cand.cost;
        }
        ncand += 1;
        if (ncand >= enough && bestcost < none) {
          *chosen = best;
          return true;
        }
        W += 64;
      }
    }
    if (bestcost < none) {
      *chosen = best;
      return true;
    }
    return false;
  }

  // Room for one more entry in row i (grows the row file, moves the row).
  bool room_row(int32_t i)
  {
    // A full row moves to twice its space: 4 becomes 8, and 0 becomes 1. Cross references are
    // places relative to the start of the line and stay right, but rowbeg[i] changes, so positions
    // computed from it before the call must not be used afterwards.
    if (lu->rownnz[i] < lu->rowsize[i]) return true;
    int32_t space = lu->rowsize[i] > 0 ? 2 * lu->rowsize[i] : 1;
    if (lu->rowcap < lu->rowused + space) {
      int64_t cap = space < lu->rowcap ? 2 * lu->rowcap : lu->rowcap + space;
      int64_t gw = 0;
      int32_t r = lux_growrowfile(lu, cap, &gw);
      W += gw + 128;
      if (r != LUX_OK) return false;
    }
    int64_t mw = 0;
    lux_moverow(lu, i, space, &mw);
    W += mw + 128;
    return true;
  }

  // Column counterpart of room_row, under the same rules; here colbeg[j] may change.
  bool room_col(int32_t j)
  {
    if (lu->colnnz[j] < lu->colsize[j]) return true;
    int32_t space = lu->colsize[j] > 0 ? 2 * lu->colsize[j] : 1;
    if (lu->colcap < lu->colused + space) {
      int64_t cap = space < lu->colcap ? 2 * lu->colcap : lu->colcap + space;
      int64_t gw = 0;
      int32_t r = lux_growcolfile(lu, cap, &gw);
      W += gw + 128;
      if (r != LUX_OK) return false;
    }
    int64_t mw = 0;
    lux_movecol(lu, j, space, &mw);
    W += mw + 128;
    return true;
  }

  // Appends the entry (i, j, v) to row i and column j with cross references.
  void append_entry(int32_t i, int32_t j, V v)
  {
    // Room must have been made in both files first. Each twin gets the other's place, so the two
    // counts are read before either entry is written. The new entry is last in both lines.
    int32_t q = lu->rownnz[i]++;
    int32_t p = lu->colnnz[j]++;
    int64_t ra = lu->rowbeg[i] + q;
    int64_t ca = lu->colbeg[j] + p;
    lu->rowcol[ra] = j;
    lu->rowpos[ra] = p;
    lu->rowval[ra] = v;
    lu->colrow[ca] = i;
    lu->colpos[ca] = q;
    lu->colval[ca] = v;
  }

  // Drops the entry at place q of row i from the row and from its column.
  void drop_entry(int32_t i, int32_t q)
  {
    // The column and the place in it are read first, because row_drop may put another entry at
    // this place.
    int64_t at = lu->rowbeg[i] + q;
    int32_t j = lu->rowcol[at];
    int32_t p = lu->rowpos[at];
    bool rowmove = q != lu->rownnz[i] - 1;
    bool colmove = p != lu->colnnz[j] - 1;
    col_drop(lu, j, p);
    row_drop(lu, i, q);
    lu->ndrops += 1;
    W += (rowmove ? 664 : 152) + (colmove ? 448 : 64);
  }

  // Row i += l · (pivot row). Returns false when a file cannot grow.
  bool update_row(int32_t i, V l, int32_t m, int32_t s)
  {
    const double droptol = lu->dparam[1];
    // Row i has already lost the pivot column, so m - 1 entries mean it holds every remaining
    // column. No fill can arise, and the marking is skipped.
    const bool full = lu->rownnz[i] == m - 1;
    // worklist holds column + 1, a positive 32-bit number, so its top bit is free to mark the
    // pivot row entries that met an entry in row i.
    const uint32_t kMet = 0x80000000u;
    int32_t met = 0;
    W += (full ? 68 : 68) * int64_t{lu->rownnz[i]};
    int32_t q = 0;
    while (q < lu->rownnz[i]) {
      int64_t at = lu->rowbeg[i] + q;
      // The place in the pivot row counted from 1; 0 means the pivot row has no entry in this
      // column and the value stays as it is.
      int32_t place = lu->workmap[lu->rowcol[at]];
      if (place == 0) {
        ++q;
        continue;
      }
      // The multiplier carries its minus sign already: pivot row entry 6, l = -0.5 and old value 5
      // give 2.
      V a = A::fma(lu->workval[place - 1], l, lu->rowval[at]);
      if (!full) {
        // The mark is set before the drop test. Otherwise an entry that cancels and is dropped
        // would look unmet, and the second loop would treat its column as fill.
        lu->worklist[place - 1] =
            static_cast<int32_t>(static_cast<uint32_t>(lu->worklist[place - 1]) | kMet);
        ++met;
      }
      // NaN fails this test as well and is dropped. q stays, since the row's last entry may have
      // moved here.
      if (!A::ged(A::mag(a), droptol)) {
        drop_entry(i, q);
        continue;
      }
      lu->rowval[at] = a;
      W += full ? 72 : 136;
      ++q;
    }
    if (full) return true;
    if (met == s) {
      for (int32_t t = 0; t < s; ++t)
        lu->worklist[t] = static_cast<int32_t>(static_cast<uint32_t>(lu->worklist[t]) & ~kMet);
      W += 4 * int64_t{s};
      return true;
    }
    // Pivot row entries that met nothing become fill. Marks are removed along the way, so the next
    // row starts with a clear list.
    for (int32_t t = 0; t < s; ++t) {
      uint32_t e = static_cast<uint32_t>(lu->worklist[t]);
      lu->worklist[t] = static_cast<int32_t>(e & ~kMet);
      if (e & kMet) continue;
      V f = A::mul(lu->workval[t], l);
      if (!A::ged(A::mag(f), droptol)) {
        W += 8;
        continue;
      }
      int32_t j = static_cast<int32_t>(e) - 1;
      W += 136 + 128 + 448;
      // Room is made in both files before anything is appended, so a failure never leaves an entry
      // in the row without its twin in the column.
      if (!room_row(i) || !room_col(j)) return false;
      append_entry(i, j, f);
      lu->nfills += 1;
    }
    return true;
  }

  // One elimination step with pivot (r, c, v) on an active matrix of order m.
  int32_t eliminate(int32_t m, const candidate &piv)
  {
    const int32_t r = piv.row, c = piv.col;
    const bool opt4 = lu->iparam[4] != 0;
    SYSENV_ASSERT(lu->sys, lu->rowactive[r] && lu->colactive[c]);
    lu->pivrow[lu->npiv] = r;
    lu->pivcol[lu->npiv] = c;
    lu->rowactive[r] = 0;
    lu->colactive[c] = 0;
    lu->invpiv[r] = A::inv(piv.value);
    note_pivot(piv.value);
    // Touch lists for the next count-list update.
    int32_t nt = 0;
    // Records the rows of the pivot column, the pivot row included, with their counts before the
    // step. update_countlists needs the old count to find the list each row is still in, so this
    // must come before any entry is removed.
    for (int32_t q = 0; q < lu->colnnz[c]; ++q) {
      int32_t i = lu->colrow[lu->colbeg[c] + q];
      lu->rowtouch[nt++] = i;
      lu->rowold[i] = lu->rownnz[i];
    }
    lu->rowtouch[nt] = -1;
    nt = 0;
    for (int32_t q = 0; q < lu->rownnz[r]; ++q) {
      int32_t j = lu->rowcol[lu->rowbeg[r] + q];
      lu->coltouch[nt++] = j;
      lu->colold[j] = lu->colnnz[j];
      // Every column of the pivot row is about to change, so its cached maximum is made
      // non-positive. Negating the magnitude keeps an already invalid value invalid.
      if (opt4) lu->colmax[j] = A::neg(A::mag(lu->colmax[j]));
    }
    lu->coltouch[nt] = -1;
    W += 84 * int64_t{lu->rownnz[r]} + 76 * int64_t{lu->colnnz[c]} + 392;

    // Row r leaves the active columns and keeps its U entries.
    int32_t q = 0;
    // The same scan as in colsingleton, always without keeping: a run that gets here has fewer
    // than n column singletons from the first phases, so buildfactors clears option 7 and rebuilds
    // the column file.
    while (q < lu->rownnz[r]) {
      int64_t at = lu->rowbeg[r] + q;
      int32_t j = lu->rowcol[at];
      int32_t p = lu->rowpos[at];
      W += col_deactivate(lu, j, p, false);
      if (j == c) {
        row_drop(lu, r, q);
        W += 512;
        continue;
      }
      ++q;
    }
    W += 64;
    // Rows are not pushed on the singleton stack here, because in the nucleus the count lists find
    // them.
    if (lu->colnnz[c] > 0 && !lcolumn(r, c, false)) return LUX_SPACE;
    lu->colnnz[c] = 0;

    // Scatter the pivot row.
    const int32_t s = lu->rownnz[r];
    const int64_t rb = lu->rowbeg[r];
    // The offsets by one leave 0 free to mean absent. Values and columns are copied because
    // update_row may grow the row file while it uses them.
    for (int32_t t = 0; t < s; ++t) {
      int32_t j = lu->rowcol[rb + t];
      lu->workmap[j] = t + 1;
      lu->worklist[t] = j + 1;
      lu->workval[t] = lu->rowval[rb + t];
    }
    W += 128 * int64_t{s} + 76 * int64_t{s > 0 ? s - 1 : 0} + 192;

    const int32_t nl = lu->lcolnnz[r];
    // Only stored multipliers are visited, so a row whose multiplier was dropped gets no update.
    for (int32_t e = 0; e < nl; ++e) {
      int64_t la = lu->lcolbeg[r] + e;
      if (!update_row(lu->lcolrow[la], lu->lcolval[la], m, s)) {
        clear_workmap(s);
        return LUX_SPACE;
      }
    }
    if (nl > 0) W += 140 * int64_t{nl} + 8 * int64_t{s};
    clear_workmap(s);
    W += 64;
    return LUX_OK;
  }

  // Returns workmap to all zeros by touching just the s columns set. The mask strips marks that
  // update_row leaves in worklist when it fails midway.
  void clear_workmap(int32_t s)
  {
    for (int32_t t = 0; t < s; ++t) {
      int32_t j = (lu->worklist[t] & 0x7fffffff) - 1;
      if (j >= 0) lu->workmap[j] = 0;
    }
  }

  // Smallest k >= 1 with a non-empty column count list, 0 when none.
  int32_t shortest_column(int32_t m)
  {
    for (int32_t k = 1; k <= m; ++k)
      if (lu->colhead[k] != -1) {
        W += 4 * int64_t{k - 1};
        return k;
      }
    return 0;
  }

  // Eliminates until all pivots are found, which gives outcome 0, or until the rest is dense
  // enough to hand over, which gives outcome 1. The count lists are brought up to date before that
  // decision, and dense_tail relies on it when it collects the active lines from them.
  int32_t nucleus(int32_t *outcome)
  {
    const int32_t n = lu->dim;
    int32_t rc = progress();
    if (rc != LUX_OK) return rc;
    W += 1792;
    int64_t total = 0;
    build_countlists(&total);
    int32_t lastrow = -1;
    while (lu->npiv < n) {
      const int32_t m = n - lu->npiv;
      update_countlists(lastrow, &total);
      // Density measured on the entries beyond one per line: 0 for m entries, 1 for a full matrix.
      // For m = 10 and 55 entries it is 45 / 90 = 0.5.
      double d = m > 1 ? static_cast<double>(total - m) / (static_cast<double>(m) * (m - 1)) : 1.0;
      // The threshold is only ever raised, and it stays raised for the rest of the run even if the
      // density falls again.
      if (d > lu->dparam[7] && lu->reltol < lu->dparam[6]) lu->reltol = lu->dparam[6];
      if (d > lu->dparam[5] && m > lu->iparam[3]) {
        int32_t k = shortest_column(m);
        // The shortest non-empty column must also hold more than a fifth of the rows. With m = 50,
        // k = 11 switches to the dense tail and k = 10 does not.
        if (k >= 2 && static_cast<double>(k) / m > 0.2) {
          *outcome = 1;
          return LUX_OK;
        }
      }
      candidate piv;
      if (!search(m, &piv)) {
        lu->stat[3] = lu->npiv;
        return LUX_RANKDEF;
      }
      rc = eliminate(m, piv);
      if (rc != LUX_OK) return rc;
      lastrow = piv.row;
      lu->npiv += 1;
      rc = progress();
      if (rc != LUX_OK) return rc;
    }
    *outcome = 0;
    return LUX_OK;
  }

  // ---- dense tail ----

  bool dense_block(int32_t m)
  {
    // A block laid out earlier for an order at least as large is used as it stands. Old contents
    // are never carried over.
    if (lu->densecap >= m) return true;
    // Bytes for the m·m matrix, two value arrays and six 32-bit integer arrays. For plain doubles
    // and m = 100 that is 80000 + 1600 + 2400 = 84000, and twice as much is allocated so that a
    // somewhat larger order fits later.
    int64_t need = static_cast<int64_t>(sizeof(V)) * m * m + 2 * int64_t{sizeof(V)} * m + 24 * int64_t{m};
    if (lu->densebytes < need) {
      sysenv_free(lu->sys, __FILE__, __LINE__, lu->denseblock);
      lu->denseblock = sysenv_alloc(lu->sys, __FILE__, __LINE__, static_cast<size_t>(2 * need), 1);
      // After a failed allocation both sizes are 0, so the next call tries again and does not use
      // the old pointers.
      lu->densebytes = lu->denseblock ? 2 * need : 0;
      lu->densecap = 0;
      W += 4512;
      if (!lu->denseblock) return false;
    }
    char *p = static_cast<char *>(lu->denseblock);
    size_t mm = static_cast<size_t>(m);
    lu->densemat = reinterpret_cast<V *>(p);
    p += mm * mm * sizeof(V);
    lu->densediag = reinterpret_cast<V *>(p);
    p += mm * sizeof(V);
    lu->denseinvdiag = reinterpret_cast<V *>(p);
    p += mm * sizeof(V);
    // The six integer arrays behind the 24·m bytes in need; the two must change together. They
    // come after the values, whose alignment is stricter.
    int32_t **ints[] = {&lu->densecols,    &lu->denserows,    &lu->denserowperm,
                        &lu->densecolperm, &lu->denserowswap, &lu->densecolswap};
    for (int32_t **slot : ints) {
      *slot = reinterpret_cast<int32_t *>(p);
      p += mm * sizeof(int32_t);
    }
    lu->densecap = m;
    return true;
  }

  // Turns interchanges counted from 1 into a permutation, where perm[k] is the original position
  // of what ends at k. Swaps (3, 3, 3) take 0 1 2 to 2 1 0 and then to 2 0 1.
  static void apply_swaps(int32_t m, const int32_t *swap, int32_t *perm)
  {
    for (int32_t k = 0; k < m; ++k) perm[k] = k;
    for (int32_t k = 0; k < m; ++k) {
      int32_t t = swap[k] - 1;
      if (t != k) std::swap(perm[k], perm[t]);
    }
  }

  // Copies the active part into a square matrix, factors it there and writes the results back to
  // the row file and the L column file. Positions in the matrix lead to lines in two steps: the
  // permutation gives a position in denserows or densecols, and that array gives the row or
  // column.
  int32_t dense_tail(int32_t m)
  {
    const int32_t n = lu->dim;
    const double droptol = lu->dparam[1];
    lu->stat[9] = m;
    if (!dense_block(m)) return LUX_SPACE;
    // Active lines in count-list order.
    int32_t ncl = 0, nrl = 0;
    // List 0 is not read, so empty active lines are not collected. ncl or nrl then stays below m,
    // and the matrix columns or rows past them remain zero and name no line.
    for (int32_t k = 1; k <= n && ncl < m; ++k, W += 4)
      for (int32_t c = lu->colhead[k]; c != -1 && ncl < m; c = lu->colbnext[c], W += 68)
        lu->densecols[ncl++] = c;
    for (int32_t k = 1; k <= n && nrl < m; ++k, W += 4)
      for (int32_t r = lu->rowhead[k]; r != -1 && nrl < m; r = lu->rowbnext[r], W += 68) {
        lu->denserowmap[r] = nrl;
        lu->denserows[nrl++] = r;
      }
    V *a = lu->densemat;
    const size_t mm = static_cast<size_t>(m);
    for (int32_t p = 0; p < m; ++p) {
      V *col = a + mm * p;
      for (int32_t i = 0; i < m; ++i) col[i] = A::zero();
      if (p >= ncl) {
        W += 8 * int64_t{m};
        continue;
      }
      int32_t c = lu->densecols[p];
      int64_t b = lu->colbeg[c];
      for (int32_t q = 0; q < lu->colnnz[c]; ++q)
        col[lu->denserowmap[lu->colrow[b + q]]] = colentry_value(lu, b + q);
      W += 264 * int64_t{lu->colnnz[c]} + 8 * int64_t{m} + 132;
    }
    int64_t kw = 0;
    // The kernel goes on from this run's work total and lastcall, so progress calls keep their
    // spacing across the two.
    int32_t rc = lux_densefactor(m, m, a, m, lu->densediag, lu->denseinvdiag, lu->denserowswap,
                                 lu->densecolswap, lu, W, &lastcall, &kw, lu->dparam[2]);
    int64_t minwork = 8 * (int64_t{m} * m + 2 * int64_t{m});
    if (lu->iparam[1]) lux_addtimer(lu, kSlotDense, 0, 1, static_cast<uint64_t>(kw > minwork ? kw : minwork));
    W += (kw > minwork ? kw : minwork) + 4 * int64_t{m};
    if (rc != LUX_OK) return rc;
    apply_swaps(m, lu->denserowswap, lu->denserowperm);
    apply_swaps(m, lu->densecolswap, lu->densecolperm);
    W += 2 * (8 * int64_t{m} + 64);
    for (int32_t k = 0; k < m; ++k) {
      // Rejected columns have a zero diagonal from the kernel and fail here, as the tolerance is
      // positive.
      if (!A::ged(A::mag(lu->densediag[k]), lu->dparam[2])) continue;
      int32_t r = lu->denserows[lu->denserowperm[k]];
      int32_t c = lu->densecols[lu->densecolperm[k]];
      lu->pivrow[lu->npiv] = r;
      lu->pivcol[lu->npiv] = c;
      lu->rowactive[r] = 0;
      lu->colactive[c] = 0;
      lu->invpiv[r] = lu->denseinvdiag[k];
      note_pivot(lu->densediag[k]);
      lu->npiv += 1;
      W += 280;
    }
    // The active entries now live in the dense matrix. With the counts at 0 the rows can take up
    // their U entries from the beginning of their space.
    for (int32_t p = 0; p < nrl; ++p) lu->rownnz[lu->denserows[p]] = 0;
    for (int32_t p = 0; p < ncl; ++p) lu->colnnz[lu->densecols[p]] = 0;
    W += 144 * int64_t{m};
    // U rows of the dense pivots.
    for (int32_t k = 0; k < m; ++k) {
      if (lu->denserowperm[k] >= nrl) continue;
      int32_t r = lu->denserows[lu->denserowperm[k]];
      int32_t space = m - k - 1;
      if (lu->rowsize[r] < space) {
        if (lu->rowcap < lu->rowused + space) {
          int64_t cap = space < lu->rowcap ? 2 * lu->rowcap : lu->rowcap + space;
          int64_t gw = 0;
          int32_t g = lux_growrowfile(lu, cap, &gw);
          W += gw + 128;
          if (g != LUX_OK) return LUX_SPACE;
        }
        int64_t mw = 0;
        lux_moverow(lu, r, space, &mw);
        W += mw + 128;
      }
      int64_t rb = lu->rowbeg[r];
      for (int32_t q = k + 1; q < m; ++q) {
        if (lu->densecolperm[q] >= ncl) continue;
        // Row k right of the diagonal. U entries are not divided by the pivot, whereas the entries
        // below the diagonal are.
        V u = a[mm * q + k];
        if (!A::ged(A::mag(u), droptol)) {
          W += 64;
          continue;
        }
        int32_t at = lu->rownnz[r]++;
        lu->rowcol[rb + at] = lu->densecols[lu->densecolperm[q]];
        lu->rowval[rb + at] = u;
        W += 80;
      }
    }
    W += 260 * int64_t{m};
    // L columns of the dense pivots.
    for (int32_t k = 0; k < m; ++k) {
      if (!A::ged(A::mag(lu->densediag[k]), lu->dparam[2])) continue;
      int32_t r = lu->denserows[lu->denserowperm[k]];
      int32_t space = m - k - 1;
      if (!room_lcol(space)) return LUX_SPACE;
      lu->lcolbeg[r] = lu->lcolused;
      lu->lcolsize[r] = space;
      lu->lcolused += space;
      int64_t lb = lu->lcolbeg[r];
      const V *col = a + mm * k;
      for (int32_t q = k + 1; q < m; ++q) {
        if (lu->denserowperm[q] >= nrl) continue;
        if (!A::ged(A::mag(col[q]), droptol)) {
          W += 8;
          continue;
        }
        // The kernel stores entry over pivot; the L file holds the negated multiplier, as lcolumn
        // stores it.
        V l = A::neg(col[q]);
        int32_t at = lu->lcolnnz[r]++;
        lu->lcolrow[lb + at] = lu->denserows[lu->denserowperm[q]];
        lu->lcolval[lb + at] = l;
        double lm = A::magd(l);
        if (lm > lu->lmaxfact) lu->lmaxfact = lm;
        W += 88;
      }
      W += 128 + 196;
    }
    W += 8 * int64_t{m};
    // Either lines without any entry were left out or the kernel rejected columns. stat[3] tells
    // how many pivots were found.
    if (ncl < m || nrl < m || lu->npiv < n) {
      lu->stat[3] = lu->npiv;
      return LUX_RANKDEF;
    }
    return LUX_OK;
  }
};

// Checks the options, then runs the singleton phases, the nucleus, the dense tail if asked for,
// and the completion. Each phase adds to npiv and the next one starts from there, so their order
// is fixed.
template <class A>
int32_t factor_body(factorrun<A> &run)
{
  luxt<typename A::V> *lu = run.lu;
  const int32_t n = lu->dim;
  lu->state = LUX_RUNNING;
  lu->reltol = lu->dparam[3];
  // Written as a negated comparison, the last test also turns away a NaN pivot tolerance.
  if (lu->reltol < 0.0 || lu->reltol > 1.0 || lu->dparam[6] < 0.0 || lu->dparam[6] > 1.0 ||
      !(lu->dparam[2] > 0.0)) {
    run.W = 1280;
    return LUX_BADOPTION;
  }
  // Were the pivot tolerance the smaller one, a value small enough to be dropped could still serve
  // as a pivot.
  if (lu->dparam[2] < lu->dparam[1]) {
    run.W = 1280;
    return LUX_DROPTOL;
  }
  lu->stat[1] += 1;
  lu->stat[2] = n;
  lu->ndrops = lu->nfills = 0;
  run.umax = lu->umaxfact;

  int64_t ts = clock_start(lu);
  int64_t wstart = run.W;
  run.W += 512;
  int32_t ncol = 0, nrow = 0;
  run.phase_colsingletons(&ncol);
  int32_t rc = LUX_OK;
  if (lu->npiv < n) rc = run.phase_rowsingletons(&ncol, &nrow);
  if (rc != LUX_OK) return rc;
  lu->ncolsingpiv += ncol;
  lu->nrowsingpiv += nrow;
  lu->umaxfact = run.umax;
  lu->stat[10] += ncol;
  lu->stat[11] += nrow;
  run.W += 256;
  clock_stop(lu, kSlotSingles, ts, run.W - wstart);

  if (lu->npiv < n) {
    int32_t dense = 0;
    rc = run.nucleus(&dense);
    if (rc == LUX_OK && dense) rc = run.dense_tail(n - lu->npiv);
    lu->umaxfact = run.umax;
    if (rc != LUX_OK) return rc;
  }
  SYSENV_ASSERT(lu->sys, lu->npiv <= n);
  lu->stat[14] = lu->ndrops;
  lu->stat[15] = lu->nfills;
  rc = run.progress();
  if (rc != LUX_OK) return rc;
  int64_t bw = 0;
  rc = lux_buildfactors(lu, &bw);
  run.W += bw + 128;
  return rc;
}

// Entry point of a factorization. The object must be freshly loaded, since the phases consume the
// active matrix. An object of order 0 counts as factored at once. The work is reported on every
// return, including failures.
template <class A>
int32_t factor(luxt<typename A::V> *lu, int64_t *work)
{
  int64_t t0 = clock_start(lu);
  SYSENV_ASSERT(lu->sys, lu->state == LUX_LOADED);
  for (int32_t k : {6, 7, 9, 10, 11, 12, 13}) lu->stat[k] = 0;
  int32_t rc = LUX_OK;
  factorrun<A> run{lu, 0, 0, work, 0.0};
  if (lu->dim == 0) {
    lu->state = LUX_FACTORED;
    run.W = 896;
  } else {
    rc = factor_body(run);
  }
  *work = run.W;
  clock_stop(lu, kSlotFactor, t0, run.W);
  return rc;
}

// Pivots on column singletons chosen by the caller, in the caller's order. All columns are first
// checked against the stack before anything is changed. npiv and the totals move only when every
// column went through; positions meanwhile are npiv + t.
template <class A>
int32_t pivotsingletons(luxt<typename A::V> *lu, int32_t count, const int32_t *columns,
                        int64_t *work)
{
  using V = typename A::V;
  int64_t t0 = clock_start(lu);
  SYSENV_ASSERT(lu->sys, lu->state == LUX_LOADED);
  *work = 0;
  if (!(lu->dparam[2] > 0.0)) return LUX_BADOPTION;
  factorrun<A> run{lu, 0, 0, work, lu->umaxfact};
  const int32_t stacked = lu->ncolsingles;
  // Marks each stacked column with its place + 1, which gives the test for being stacked and the
  // place to remove it from without a search. All marks must be gone at the end, because
  // update_row reads workmap.
  for (int32_t s = 0; s < stacked; ++s) lu->workmap[lu->colsingles[s]] = s + 1;
  auto clear_marks = [&]() {
    for (int32_t s = 0; s < lu->ncolsingles; ++s) lu->workmap[lu->colsingles[s]] = 0;
    run.W += 68 * int64_t{lu->ncolsingles};
  };
  run.W += 68 * int64_t{stacked} + 132 * int64_t{count};
  for (int32_t t = 0; t < count; ++t) {
    int32_t c = columns[t];
    if (lu->colnnz[c] != 1 || lu->workmap[c] == 0) {
      clear_marks();
      *work = run.W;
      return LUX_NOTSINGLETON;
    }
  }
  const bool keep = lu->iparam[7] != 0;
  int32_t result = LUX_OK;
  for (int32_t t = 0; t < count && result == LUX_OK; ++t) {
    int32_t c = columns[t];
    // An earlier pivot of this call took the column's only row. A column listed twice ends here
    // too, as its count is 0 the second time.
    if (lu->colnnz[c] == 0) {
      result = LUX_NOTSINGLETON;
      break;
    }
    int64_t p = lu->colbeg[c];
    int32_t r = lu->colrow[p];
    V v = keep ? lu->colval[p] : colentry_value(lu, p);
    run.W += keep ? 8 : 136;
    if (!A::ged(A::mag(v), lu->dparam[2])) {
      result = LUX_NOTSINGLETON;
      break;
    }
    // Take c off the stack: the top entry takes its place and its mark.
    int32_t place = lu->workmap[c] - 1;
    // If c is itself the top entry, the next lines write it back just beyond the shortened stack
    // and renew its mark. Clearing the mark of c must therefore come last.
    int32_t top = lu->colsingles[--lu->ncolsingles];
    lu->colsingles[place] = top;
    lu->workmap[top] = place + 1;
    lu->workmap[c] = 0;
    int32_t before = lu->ncolsingles;
    run.colsingleton(lu->npiv + t, r, c, v);
    // Columns that became singletons through this pivot were pushed without a mark and get one
    // here, so that clear_marks and later removals find them.
    for (int32_t s = before; s < lu->ncolsingles; ++s)
      lu->workmap[lu->colsingles[s]] = s + 1;
    run.W += 324;
  }
  clear_marks();
  if (result == LUX_OK) {
    lu->npiv += count;
    lu->ncolsingpiv += count;
    lu->umaxfact = run.umax;
    lu->stat[10] += count;
    run.W += 256;
  }
  *work = run.W;
  clock_stop(lu, kSlotSingles, t0, run.W);
  return result;
}

// ---- dense kernel ----

template <class A>
int32_t densefactor(int32_t m, int32_t n, typename A::V *a, int32_t lda, typename A::V *diag,
                    typename A::V *invdiag, int32_t *rowswap, int32_t *colswap,
                    luxt<typename A::V> *lu, int64_t workdone, int64_t *lastcall, int64_t *work,
                    double tol)
{
  using V = typename A::V;
  // Scratch of the object: original column at each position and how many
  // earlier columns have been applied to it (left-looking).
  int32_t *orig = lu->worklist;
  // Borrowed arrays: worklist and colold here, rowold at the end. Whatever they hold is lost, so
  // the caller must have finished with old counts and touch lists.
  int32_t *done = lu->colold;
  const size_t ld = static_cast<size_t>(lda);
  auto col = [&](int32_t p) { return a + ld * static_cast<size_t>(p); };
  int64_t w = 0;
  for (int32_t j = 0; j < m; ++j) {
    rowswap[j] = j + 1;
    colswap[j] = j + 1;
    diag[j] = invdiag[j] = A::zero();
    orig[j] = j;
    done[j] = 0;
  }
  // Brings column p up to date with the pivot columns done[p] to upto - 1. The work on a column is
  // put off until it is needed, and done[p] records how far it has come. The pivot columns hold
  // entries already divided by the pivot, so t is the finished U entry of row k.
  auto update = [&](int32_t p, int32_t upto) {
    V *x = col(p);
    for (int32_t k = done[p]; k < upto; ++k) {
      V t = x[k];
      if (A::iszero(t)) continue;
      const V *l = col(k);
      for (int32_t i = k + 1; i < m; ++i) x[i] = A::fms(l[i], t, x[i]);
    }
    done[p] = upto;
  };
  // The identity and the progress of the column travel with its values, so update resumes at the
  // right pivot in the new position.
  auto copycol = [&](int32_t from, int32_t to) {
    std::memcpy(col(to), col(from), static_cast<size_t>(m) * sizeof(V));
    orig[to] = orig[from];
    done[to] = done[from];
    w += 16 * int64_t{m};
  };
  int32_t nf = n;
  // Closes the active range by one and leaves a zero column there under the rejected column's
  // identity. The column that stood last must have been copied to its new position before.
  auto retire = [&](int32_t rejected) {
    int32_t last = nf - 1;
    V *x = col(last);
    for (int32_t i = 0; i < m; ++i) x[i] = A::zero();
    orig[last] = rejected;
    done[last] = 0;
    diag[last] = invdiag[last] = A::zero();
    nf = last;
    w += 8 * int64_t{m};
  };
  // Pivot of the column at position j; false when it is rejected.
  auto pivot = [&](int32_t j) {
    V *x = col(j);
    int32_t q = -1;
    V best = A::zero();
    // Takes the largest magnitude from the diagonal down, the first one among equals. A NaN in row
    // j is picked first, is never replaced and then fails the tolerance, so the column is
    // rejected.
    for (int32_t i = j; i < m; ++i) {
      V mg = A::mag(x[i]);
      if (q < 0 || A::lt(best, mg)) {
        best = mg;
        q = i;
      }
    }
    if (q < 0 || !A::ged(best, tol)) return false;
    rowswap[j] = q + 1;
    if (q != j) {
      // Whole rows are exchanged, through the finished pivot columns and the columns not yet
      // updated alike. A later update can then combine them in the present row order.
      for (int32_t p = 0; p < n; ++p) std::swap(col(p)[j], col(p)[q]);
      w += 32 * int64_t{n};
    }
    diag[j] = x[j];
    invdiag[j] = A::inv(x[j]);
    for (int32_t i = j + 1; i < m; ++i) x[i] = A::mul(x[i], invdiag[j]);
    return true;
  };
  auto progress = [&](int32_t j) -> int32_t {
    if (!lu->progressfunc) return LUX_OK;
    int64_t now = workdone + w;
    if (!(static_cast<double>(now - *lastcall) > lu->dparam[10])) return LUX_OK;
    int64_t total = now;
    *lastcall = now;
    return lux_callprogress(lu->progressfunc, lu->progresshandle, lu->npiv + j + 1, &total,
                            lu->sys);
  };
  int32_t j = 0;
  int32_t rc = LUX_OK;
  while (j < nf && rc == LUX_OK) {
    const bool pair = nf - j >= 2;
    update(j, j);
    // The second column is brought to the same state as the first before the first is judged, so
    // it can step in at once if that one is rejected.
    if (pair) update(j + 1, j);
    if (!pivot(j)) {
      int32_t rejected = orig[j];
      if (pair) {
        // The partner takes the hole and the last active column takes the partner's position. With
        // j = 2 and nf = 6, column 3 goes to 2, column 5 to 3, and position 5 is retired.
        copycol(j + 1, j);
        if (nf - 1 > j + 1) copycol(nf - 1, j + 1);
      } else if (j < nf - 1) {
        copycol(nf - 1, j);
      }
      retire(rejected);
      continue;
    }
    if (!pair) {
      w += 8 * (int64_t{j} * (j + 1) + int64_t{m - j} * (2 * j + 3)) + 128;
      rc = progress(j);
      j += 1;
      continue;
    }
    // Second column of the pair, with the first applied.
    bool accepted = false;
    // Tries replacements from the end of the active range until one gives a second pivot or none
    // is left. The first pivot of the pair stands in either case.
    while (j + 1 < nf) {
      update(j + 1, j + 1);
      if (pivot(j + 1)) {
        accepted = true;
        break;
      }
      int32_t rejected = orig[j + 1];
      if (j + 1 < nf - 1) copycol(nf - 1, j + 1);
      retire(rejected);
    }
    w += 8 * (2 * int64_t{j + 1} * (j + 1) + int64_t{m - j} * (2 * j + 3) +
              int64_t{m - j - 1} * (2 * j + 5)) +
         256;
    rc = progress(j + (accepted ? 1 : 0));
    j += accepted ? 2 : 1;
  }
  // The column order as a sequence of interchanges.
  int32_t *cur = done;
  int32_t *where = lu->rowold;
  // cur[p] is the original column now at position p and where is its inverse; both must change
  // together. done is no longer needed, so its array serves as cur.
  for (int32_t p = 0; p < n; ++p) cur[p] = where[p] = p;
  for (int32_t k = 0; k < n; ++k) {
    // Finds where the column wanted at k stands at present and swaps it in. For a final order (2,
    // 0, 1) the interchanges are 3, 3, 3, which apply_swaps turns back into the same order.
    int32_t p = where[orig[k]];
    colswap[k] = p + 1;
    if (p != k) {
      int32_t ck = cur[k];
      cur[k] = cur[p];
      cur[p] = ck;
      where[cur[k]] = k;
      where[cur[p]] = p;
    }
  }
  for (int32_t p = 0; p < n; ++p) {
    cur[p] = 0;
    where[p] = 0;
  }
  *work = w;
  return rc;
}

// ---- completion ----

template <class A>
void link_pivot_lists(luxt<typename A::V> *lu)
{
  // Chains all n positions of pivrow and pivcol, not just the first npiv. For a rank-deficient
  // factor repairsingular must therefore fill in the missing pairs before the factors are built.
  const int32_t n = lu->dim;
  for (int32_t k = 0; k < n; ++k) {
    int32_t r = lu->pivrow[k], c = lu->pivcol[k];
    lu->prowprev[r] = k > 0 ? lu->pivrow[k - 1] : -1;
    lu->prownext[r] = k + 1 < n ? lu->pivrow[k + 1] : -1;
    lu->pcolprev[c] = k > 0 ? lu->pivcol[k - 1] : -1;
    lu->pcolnext[c] = k + 1 < n ? lu->pivcol[k + 1] : -1;
  }
  lu->prowfirst = n > 0 ? lu->pivrow[0] : -1;
  lu->prowlast = n > 0 ? lu->pivrow[n - 1] : -1;
  lu->pcolfirst = n > 0 ? lu->pivcol[0] : -1;
  lu->pcollast = n > 0 ? lu->pivcol[n - 1] : -1;
}

// Pivot maps and line references for pivots 0 .. count-1.
template <class V>
void set_pivot_refs(luxt<V> *lu, int32_t from, int32_t count)
{
  // Only the maps start at from; the line references below are renewed from 0, because a repair
  // also changes the counts of earlier rows. Note the crossed indexing: ucolref goes by pivot row
  // and urowref by pivot column.
  for (int32_t k = from; k < count; ++k) {
    int32_t r = lu->pivrow[k], c = lu->pivcol[k];
    lu->rowtocol[r] = c;
    lu->coltorow[c] = r;
    lu->pivorder[k] = r;
  }
  for (int32_t k = 0; k < count; ++k) {
    int32_t r = lu->pivrow[k], c = lu->pivcol[k];
    lu->ucolref[r] = luxt_lineref{lu->colbeg[c], lu->colnnz[c], c};
    lu->urowref[c] = luxt_lineref{lu->rowbeg[r], lu->rownnz[r], r};
  }
}

template <class A>
int32_t general_completion(luxt<typename A::V> *lu, int64_t *W)
{
  const int32_t n = lu->dim;
  // By now rownnz counts only U entries, and the rows hold the current values. The old column file
  // can thus be overwritten: entries are counted per column, starts are summed up and the entries
  // are filled in.
  int64_t unnz = lux_sumint(lu, n, lu->rownnz);
  lu->unnz = lu->unnzfact = unnz;
  if (lu->colcap < unnz) {
    int64_t gw = 0;
    int32_t r = lux_growcolfile(lu, unnz, &gw);
    *W += gw + 128;
    if (r != LUX_OK) return LUX_SPACE;
  }
  for (int32_t j = 0; j < n; ++j) lu->colnnz[j] = 0;
  for (int32_t i = 0; i < n; ++i) {
    int64_t b = lu->rowbeg[i];
    for (int32_t q = 0; q < lu->rownnz[i]; ++q) lu->colnnz[lu->rowcol[b + q]] += 1;
  }
  int64_t at = 0;
  for (int32_t j = 0; j < n; ++j) {
    // Columns are packed without gaps in index order: counts 2, 0, 3 give starts 0, 2, 2 and 5
    // places used. The count goes back to 0 because the next loop uses it as the fill position.
    lu->colbeg[j] = at;
    lu->colsize[j] = lu->colnnz[j];
    at += lu->colnnz[j];
    lu->colnnz[j] = 0;
    lu->colnext[j] = j + 1 < n ? j + 1 : -1;
    lu->colprev[j] = j - 1;
  }
  lu->colused = at;
  lu->ncols = n;
  lu->colfirst = n > 0 ? 0 : -1;
  lu->collast = n - 1;
  for (int32_t i = 0; i < n; ++i) {
    int64_t b = lu->rowbeg[i];
    const typename A::V inv = lu->invpiv[i];
    for (int32_t q = 0; q < lu->rownnz[i]; ++q) {
      int32_t c = lu->rowcol[b + q];
      int32_t p = lu->colnnz[c]++;
      int64_t ca = lu->colbeg[c] + p;
      lu->colrow[ca] = i;
      lu->colpos[ca] = q;
      lu->colval[ca] = lu->rowval[b + q];
      lu->rowpos[b + q] = p;
      double um = A::magd(lu->rowval[b + q]);
      if (um > lu->umaxfact) lu->umaxfact = um;
      // Size of the U entry relative to the pivot of its row.
      double ur = A::magd(A::mul(lu->rowval[b + q], inv));
      if (ur > lu->uratiomax) lu->uratiomax = ur;
    }
  }
  int64_t lnnz = lux_sumint(lu, n, lu->lcolnnz);
  lu->lnnz = lu->lnnzfact = lnnz;
  if (lu->lrowcap < lnnz) {
    int64_t gw = 0;
    int32_t r = lux_growlrowfile(lu, lnnz, &gw);
    *W += gw + 128;
    if (r != LUX_OK) return LUX_SPACE;
  }
  for (int32_t i = 0; i < n; ++i) lu->lrownnz[i] = 0;
  // k is a pivot row, not a pivot position, since L columns are stored by pivot row. lrowcol takes
  // over the same meaning.
  for (int32_t k = 0; k < n; ++k) {
    int64_t b = lu->lcolbeg[k];
    for (int32_t q = 0; q < lu->lcolnnz[k]; ++q) lu->lrownnz[lu->lcolrow[b + q]] += 1;
  }
  at = 0;
  for (int32_t i = 0; i < n; ++i) {
    lu->lrowbeg[i] = at;
    lu->lrowsize[i] = lu->lrownnz[i];
    at += lu->lrownnz[i];
    lu->lrownnz[i] = 0;
  }
  lu->lrowused = at;
  lu->nlrows = n;
  for (int32_t k = 0; k < n; ++k) {
    int64_t b = lu->lcolbeg[k];
    for (int32_t q = 0; q < lu->lcolnnz[k]; ++q) {
      int32_t i = lu->lcolrow[b + q];
      int64_t ra = lu->lrowbeg[i] + lu->lrownnz[i]++;
      lu->lrowcol[ra] = k;
      lu->lrowval[ra] = lu->lcolval[b + q];
      double lm = A::magd(lu->lcolval[b + q]);
      if (lm > lu->lmaxfact) lu->lmaxfact = lm;
    }
  }
  *W += 392 * int64_t{n} + 400 * (unnz + lnnz) + 1664;
  return LUX_OK;
}

template <class A>
int32_t buildfactors(luxt<typename A::V> *lu, int64_t *work)
{
  int64_t t0 = clock_start(lu);
  const int32_t n = lu->dim;
  int64_t W = 0;
  lu->nlcols = n;
  // The kept column file serves as U only if all n pivots were column singletons, in which case L
  // has no entries. Otherwise the option is switched off and U is built from the rows.
  if (lu->iparam[7] && lu->ncolsingpiv != n) lu->iparam[7] = 0;
  if (lu->iparam[7]) {
    // Cuts off the pivot, which colsingleton put in the last loaded place.
    for (int32_t j = 0; j < n; ++j) lu->colnnz[j] = lu->colnnzin[j] - 1;
    lu->umaxfact = lu->amax;
    lu->lmaxfact = 1.0;
    lu->lnnz = lu->lnnzfact = 0;
    lu->unnz = lu->unnzfact = lu->annz - n;
    W += 296 * int64_t{n} + (A::dd ? 1792 : 1408);
  } else {
    int32_t r = general_completion<A>(lu, &W);
    if (r != LUX_OK) {
      *work = W;
      clock_stop(lu, kSlotBuild, t0, W);
      return r;
    }
  }
  // Covers the pivots really found; for a deficient factor repairsingular adds the rest.
  set_pivot_refs(lu, 0, lu->npiv);
  W += 380 * int64_t{lu->npiv};
  lu->factready = 1;
  lu->npivextra = 0;
  link_pivot_lists<A>(lu);
  if (lu->etacap < 10 * int64_t{n}) {
    int64_t gw = 0;
    int32_t r = lux_growetafile(lu, 10 * int64_t{n}, &gw);
    W += gw + 128;
    if (r != LUX_OK) {
      *work = W;
      clock_stop(lu, kSlotBuild, t0, W);
      return LUX_SPACE;
    }
  }
  lu->umax = lu->umaxfact;
  lu->lmax = lu->lmaxfact;
  lu->stat[5] = lu->lnnz + lu->unnz + lu->npiv;
  lu->stat[6] = lu->ncolsingpiv;
  lu->stat[7] = lu->nrowsingpiv;
  lu->stat[10] -= lu->ncolsingpiv;
  lu->stat[11] -= lu->nrowsingpiv;
  lu->stat[8] = n - lu->ncolsingpiv - lu->nrowsingpiv;
  lu->stat[14] = lu->ndrops;
  lu->stat[15] = lu->nfills;
  lu->stat[3] = lu->npiv;
  // Fill of the factors in percent of a full matrix: 500 entries at order 100 give 5.
  lu->dstat[2] = static_cast<double>(lu->stat[5]) * 100.0 / (static_cast<double>(n) * n);
  lu->state = LUX_FACTORED;
  *work = W;
  clock_stop(lu, kSlotBuild, t0, W);
  return LUX_OK;
}

// Pairs the free rows and free columns in increasing index order and gives each pair a column
// holding just its pivot. pivots is indexed by row. rows and columns receive the pairs, so both
// need room for n - npiv entries.
template <class A>
int32_t repairsingular(luxt<typename A::V> *lu, const typename A::V *pivots, int32_t *count,
                       int32_t *rows, int32_t *columns, int64_t *work)
{
  const int32_t n = lu->dim;
  *work = 0;
  if (n == 0) return LUX_OK;
  SYSENV_ASSERT(lu->sys, lu->state == LUX_FACTORED || lu->state == LUX_RUNNING);
  if (lu->npiv == n) {
    lu->state = LUX_FACTORED;
    return LUX_OK;
  }
  const int32_t made = lu->npiv;
  int32_t missing = n - made;
  int32_t j = 0, k = 0;
  for (int32_t t = 0; t < missing; ++t) {
    while (j < n && !lu->rowactive[j]) ++j;
    while (k < n && !lu->colactive[k]) ++k;
    SYSENV_ASSERT(lu->sys, j < n && k < n);
    lu->pivrow[made + t] = j;
    lu->pivcol[made + t] = k;
    lu->invpiv[j] = A::inv(pivots[j]);
    // Leftover active entries of this row must not be counted as U entries when the factors are
    // built.
    lu->rownnz[j] = 0;
    rows[t] = j;
    columns[t] = k;
    ++j;
    ++k;
  }
  *count = missing;
  int64_t W = 608 * int64_t{missing} + 4 * int64_t{j + k};
  int64_t bw = 0;
  int32_t rc = lux_buildfactors(lu, &bw);
  W += bw;
  if (rc != LUX_OK) {
    *work = W;
    return rc;
  }
  // The replaced columns may still have U entries in earlier pivot rows. A unit column has none,
  // so these are taken out of the rows before the column is emptied; the references are then set
  // again, because the row counts changed.
  for (int32_t t = 0; t < missing; ++t) {
    int32_t c = columns[t];
    int64_t b = lu->colbeg[c];
    for (int32_t q = 0; q < lu->colnnz[c]; ++q) {
      int32_t r = lu->colrow[b + q];
      row_drop(lu, r, lu->colpos[b + q]);
      W += 128 + 580;
    }
    lu->colnnz[c] = 0;
  }
  lu->unnz = lux_sumint(lu, n, lu->rownnz);
  set_pivot_refs(lu, made, n);
  lu->factready = 1;
  lu->npiv = n;
  lu->stat[5] = lu->unnz + n + lu->lnnz;
  lu->stat[3] = n;
  lu->dstat[2] = static_cast<double>(lu->stat[5]) * 100.0 / (static_cast<double>(n) * n);
  lu->stat[16] = missing;
  W += 4 * int64_t{n} + 236 * int64_t{made} + 1088;
  *work = W;
  return LUX_OK;
}

// ---- pivot accessors ----

template <class A>
int32_t getminpivot(const luxt<typename A::V> *lu, typename A::V *out)
{
  if (lu->state != LUX_FACTORED) return LUX_BADSTATE;
  typename A::V big = A::zero();
  for (int32_t j = 0; j < lu->npiv; ++j) {
    // The largest reciprocal belongs to the smallest pivot: reciprocals 0.5 and -4 give 0.25. The
    // result is a magnitude without the pivot's sign.
    typename A::V m = A::mag(lu->invpiv[lu->coltorow[j]]);
    if (A::lt(big, m)) big = m;
  }
  *out = A::inv(big);
  return LUX_OK;
}

template <class A>
int32_t getpivot(const luxt<typename A::V> *lu, int32_t column, int32_t *row,
                 typename A::V *pivot)
{
  if (lu->state != LUX_FACTORED) return LUX_BADSTATE;
  int32_t r = lu->coltorow[column];
  if (row) *row = r;
  // Inverts the stored reciprocal again, so rounding can make the result differ slightly from the
  // pivot that was used. Either output pointer may be null.
  if (pivot) *pivot = A::inv(lu->invpiv[r]);
  return LUX_OK;
}

}  // namespace
}  // namespace luxk

#endif
