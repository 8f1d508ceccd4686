// Crash basis of the linear dependency check: replaces as many artificial
// columns as it cheaply can by columns of A before the rows are examined.
// A triangular part from column singletons (rows pivoted on a column that no
// other remaining row holds), a completion that fills the remaining
// artificial positions with the sparsest columns and keeps a try only when a
// trial factorization shows a gain, and a final factorization whose
// conditioning is tested.
//
// Works on the check's state (lindep_impl.h). Result: 0, 1 when scratch is
// missing, 8 when the final basis cannot be completed or stays
// ill-conditioned, or the failure of a factorization. Row and column stores
// that disagree end with the fatal error "Not found".
#include <algorithm>
#include <cmath>

#include "cpub/ivec.h"
#include "cpub/sysenv.h"
#include "lu/lu.h"
#include "math/lindep_impl.h"

namespace {

constexpr const char *SRC = "src/math/lindep_crash";

void print_count(lindepstate *s, int32_t level, const char *label, int32_t value)
{
  if (s->set->loglevel >= level) sysenv_printf(s->sys, "%-*s: %-10d\n", 10, label, value);
}

// Work of the triangular part.
struct triwork {
  int32_t *rowlen, *count, *stack, *head, *link;
  int32_t top;
};

// Lowers the count of every column of row r that still has one, pushing the
// columns that become singletons.
void drop_row(lindepstate *s, triwork *t, int32_t r)
{
  const spmatt *rows = s->rows;
  for (int64_t q = rows->begin[r]; q < rows->end[r]; ++q) {
    int32_t j = rows->index[q];
    if (t->count[j] > 0 && --t->count[j] == 1) t->stack[t->top++] = j;
  }
}

// The row under test with the longest remaining bucket key, set aside; false
// when every bucket down to key 1 is empty.
bool set_aside_row(lindepstate *s, triwork *t, int32_t *cursor)
{
  for (; *cursor >= 1; --*cursor) {
    int32_t &h = t->head[*cursor];
    while (h != s->m && s->status[h] != 0) h = t->link[h];
    if (h == s->m) continue;
    int32_t r = h;
    h = t->link[r];
    s->status[r] = 2;
    drop_row(s, t, r);
    return true;
  }
  return false;
}

double entry_of(const spmatt *rows, int32_t r, int32_t c)
{
  for (int64_t q = rows->begin[r]; q < rows->end[r]; ++q)
    if (rows->index[q] == c) return rows->value[q];
  return 0.0;
}

// Pivot column in row r among its singleton columns: the largest entry, then
// a sparser column whose entry is within a factor 10 of it.
int32_t choose_pivot(lindepstate *s, triwork *t, int32_t r, int32_t c)
{
  const spmatt *rows = s->rows;
  auto singleton = [&](int32_t j) { return t->count[j] == 1 && !s->used[j]; };
  double best = std::fabs(entry_of(rows, r, c));
  int32_t choice = c;
  for (int64_t q = rows->begin[r]; q < rows->end[r]; ++q) {
    int32_t j = rows->index[q];
    if (singleton(j) && std::fabs(rows->value[q]) > best) {
      best = std::fabs(rows->value[q]);
      choice = j;
    }
  }
  int32_t len = lindep_veclen(s->cols, choice);
  for (int64_t q = rows->begin[r]; q < rows->end[r]; ++q) {
    int32_t j = rows->index[q];
    if (singleton(j) && lindep_veclen(s->cols, j) < len && std::fabs(rows->value[q]) > 0.1 * best)
      choice = j;
  }
  return choice;
}

// One singleton column c: its row under test pivots on the chosen column
// when the entry exceeds the crash tolerance.
void pivot_singleton(lindepstate *s, triwork *t, int32_t c, bool removed, int32_t *pivots,
                     int32_t *crashpivots)
{
  const spmatt *cols = s->cols;
  int32_t r = -1;
  for (int64_t q = cols->begin[c]; q < cols->end[c] && r < 0; ++q)
    if (s->status[cols->index[q]] == 0) r = cols->index[q];
  if (r < 0) sysenv_fatal(s->sys, SRC, __LINE__, "Not found");
  int32_t pc = choose_pivot(s, t, r, c);
  if (!(std::fabs(entry_of(s->rows, r, pc)) > s->set->tolcrash)) return;
  if (!removed) {
    sysenv_assert(s->sys, SRC, __LINE__, s->heading[r] == r);
    s->status[r] = pc + 10;
  } else {
    s->status[r] = 2;
    s->heading[r] = s->m + pc;
    s->used[pc] = 1;
    *crashpivots += 1;
  }
  *pivots += 1;
  drop_row(s, t, r);
}

// Counts of the rows under test; returns nrow and ncol.
void count_rows_and_columns(lindepstate *s, triwork *t, int32_t *nrow, int32_t *ncol)
{
  const spmatt *rows = s->rows;
  std::fill(t->count, t->count + s->n, 0);
  *nrow = 0;
  for (int32_t i = 0; i < s->m; ++i) {
    t->rowlen[i] = 0;
    if (s->status[i] != 0) continue;
    *nrow += 1;
    t->rowlen[i] = lindep_veclen(rows, i);
    for (int64_t q = rows->begin[i]; q < rows->end[i]; ++q) t->count[rows->index[q]] += 1;
  }
  *ncol = 0;
  t->top = 0;
  for (int32_t j = 0; j < s->n; ++j) {
    if (t->count[j] >= 1) *ncol += 1;
    if (t->count[j] == 1) t->stack[t->top++] = j;
  }
}

// Triangular part. 0, or 1 when scratch is missing.
int32_t crash_triangular(lindepstate *s, int32_t *nrow, int32_t *ncol)
{
  int32_t m = s->m, n = s->n;
  triwork t = {lindep_get<int32_t>(s, m),     lindep_get<int32_t>(s, n), lindep_get<int32_t>(s, n),
               lindep_get<int32_t>(s, n + 1), lindep_get<int32_t>(s, m), 0};
  int32_t result = LINDEP_ERR_SPACE;
  if (t.rowlen && t.count && t.stack && t.head && t.link) {
    result = 0;
    count_rows_and_columns(s, &t, nrow, ncol);
    print_count(s, 7, "nrow", *nrow);
    print_count(s, 7, "ncol", *ncol);
    print_count(s, 7, "nsin", t.top);
    int32_t pivots = 0, crashpivots = 0;
    if (*nrow < *ncol) {
      ivec_buildbuckets32(m, n, t.rowlen, t.head, t.link);
      bool removed = false;
      int32_t cursor = n;
      for (;;) {
        if (t.top == 0) {
          if (!set_aside_row(s, &t, &cursor)) break;
          removed = true;
          continue;
        }
        int32_t c = t.stack[--t.top];
        if (t.count[c] != 1 || s->used[c]) continue;
        pivot_singleton(s, &t, c, removed, &pivots, &crashpivots);
      }
    }
    for (int32_t i = 0; i < m; ++i)
      if (s->status[i] == 2) s->status[i] = 0;
    print_count(s, 7, "Tri.", pivots - crashpivots);
    print_count(s, 7, "Crash", crashpivots);
  }
  lindep_put(s, &t.link);
  lindep_put(s, &t.head);
  lindep_put(s, &t.stack);
  lindep_put(s, &t.count);
  lindep_put(s, &t.rowlen);
  return result;
}

bool is_missing(const lindepstate *s, int32_t p)
{
  int32_t h = s->heading[p];
  return h < s->m && s->status[h] == 0;
}

void set_used(lindepstate *s, const int32_t *heading, int32_t value)
{
  for (int32_t p = 0; p < s->m; ++p)
    if (heading[p] >= s->m) s->used[heading[p] - s->m] = value;
}

// Fills the missing positions from the sparsest unused columns; taken
// columns leave their buckets for good. Returns the positions filled.
int32_t fill_missing(lindepstate *s, int32_t *head, const int32_t *link, int32_t *key)
{
  int32_t filled = 0;
  for (int32_t p = 0; p < s->m; ++p) {
    if (!is_missing(s, p)) continue;
    int32_t j = -1;
    while (*key <= s->m && j < 0) {
      if (head[*key] == s->n) {
        ++*key;
        continue;
      }
      int32_t c = head[*key];
      head[*key] = link[c];
      if (!s->used[c]) j = c;
    }
    if (j < 0) break;
    s->heading[p] = s->m + j;
    s->used[j] = 1;
    ++filled;
  }
  return filled;
}

// One completion try on a filled heading: factors it without artificials
// and tells whether the try lowers the rank deficiency below the number of
// positions that were missing.
bool try_pays(lindepstate *s, int32_t nummis)
{
  int32_t numart = 0;
  ludat_putdroplwhilefactor(s->lu, 1);
  ludat_putdropuwhilefactor(s->lu, 1);
  int32_t r = lindep_refactor(s->sys, s->buffers, s->set->loglevel, 0, 0, s->m, s->n, s->cols,
                              s->status, s->heading, s->lu, &numart);
  ludat_putdroplwhilefactor(s->lu, 0);
  ludat_putdropuwhilefactor(s->lu, 0);
  if (s->set->loglevel >= 7) sysenv_printf(s->sys, "%-8s: %-d\n", "F. resp", r);
  bool undo = true;
  if (r == 0 || r == LINDEP_RANKDEFICIENT) {
    int32_t rank = 0;
    ludat_getrank(s->lu, &rank);
    print_count(s, 7, "rank", rank);
    undo = s->m - rank >= nummis;
  }
  if (s->set->loglevel >= 7) sysenv_printf(s->sys, "%-8s: %-d\n", "restore", undo ? 1 : 0);
  return !undo;
}

// Keeps a try: every row takes the column that the factor pivoted in it, or
// its own artificial when it has no pivot.
void keep_try(lindepstate *s, int32_t *old)
{
  set_used(s, s->heading, 0);
  std::copy(s->heading, s->heading + s->m, old);
  for (int32_t p = 0; p < s->m; ++p) {
    int32_t q = s->m;
    double v = 0.0;
    lufac_getpivot(s->lu, p, &q, &v);
    s->heading[p] = q == s->m ? p : old[q];
  }
  set_used(s, s->heading, 1);
}

// Completion tries. 0, or 1 when the heading copy cannot be had.
int32_t crash_completion(lindepstate *s, int32_t nrow, int32_t ncol)
{
  int32_t m = s->m, n = s->n;
  int32_t *len = lindep_get<int32_t>(s, n), *head = lindep_get<int32_t>(s, m + 1);
  int32_t *link = lindep_get<int32_t>(s, n);
  int32_t result = 0;
  if (len && head && link) {
    for (int32_t j = 0; j < n; ++j) len[j] = lindep_veclen(s->cols, j);
    ivec_buildbuckets32(n, m, len, head, link);
    int32_t rule = ludat_getpivotrule(s->lu);
    double abstol = ludat_gettol(s->lu, LU_TOL_ABSPIV), reltol = ludat_gettol(s->lu, LU_TOL_RELPIV);
    if (s->set->loglevel >= 7) {
      sysenv_printf(s->sys, "%-*s: %-10.2e\n", 10, "LU tolapiv", abstol);
      sysenv_printf(s->sys, "%-*s: %-10.2e\n", 10, "LU tolrpiv", reltol);
    }
    if (nrow < ncol) {
      ludat_puttol(s->lu, LU_TOL_ABSPIV, std::sqrt(s->set->tolcrash));
      ludat_puttol(s->lu, LU_TOL_RELPIV, 0.01);
    }
    int32_t thr = std::min(m / 10, 200), key = 1;
    for (int32_t t = 0; t < 3; ++t) {
      int32_t nummis = 0;
      for (int32_t p = 0; p < m; ++p) nummis += is_missing(s, p) ? 1 : 0;
      print_count(s, 4, "Try", t);
      print_count(s, 4, "num(mis)", nummis);
      if ((t == 0 && nrow < ncol && nummis <= thr) || (t > 0 && (nrow >= ncol || nummis <= thr))) {
        if (s->set->loglevel >= 2) sysenv_printf(s->sys, "Terminate crash in try: %d.\n", t);
        break;
      }
      if (s->set->loglevel >= 7) sysenv_printf(s->sys, "Try dump.\n");
      int32_t *copy = lindep_get<int32_t>(s, m);
      if (!copy) {
        result = LINDEP_ERR_SPACE;
        break;
      }
      std::copy(s->heading, s->heading + m, copy);
      int32_t filled = fill_missing(s, head, link, &key);
      if (s->set->loglevel >= 7) sysenv_printf(s->sys, "%-8s: %-10d\n", "Num dump", filled);
      bool stop = filled == 0;
      if (!stop && try_pays(s, nummis)) {
        keep_try(s, copy);
      } else if (!stop) {
        set_used(s, s->heading, 0);
        std::copy(copy, copy + m, s->heading);
        set_used(s, s->heading, 1);
        stop = true;
      }
      lindep_put(s, &copy);
      if (stop) break;
    }
    ludat_putpivotrule(s->lu, rule);
    ludat_puttol(s->lu, LU_TOL_ABSPIV, abstol);
    ludat_puttol(s->lu, LU_TOL_RELPIV, reltol);
  }
  lindep_put(s, &link);
  lindep_put(s, &head);
  lindep_put(s, &len);
  return result;
}

// A rank-deficient final basis: unit columns fill the positions without a
// pivot, and the heading names their rows.
int32_t complete_singular(lindepstate *s)
{
  if (s->set->loglevel != 0) sysenv_printf(s->sys, "%d: Singular basis\n", __LINE__);
  int32_t *colmap = lindep_get<int32_t>(s, s->m);
  if (!colmap) return LINDEP_ERR_SPACE;
  int32_t result = 0;
  if (lufac_fillsingular(s->lu, -1.0, colmap) != LU_RES_OK) {
    result = LINDEP_ERR_CRASH;
  } else {
    for (int32_t p = 0; p < s->m; ++p) {
      int32_t h = colmap[p];
      if (h == s->m) continue;
      if (s->heading[p] >= s->m) {
        int32_t j = s->heading[p] - s->m;
        sysenv_assert(s->sys, SRC, __LINE__, s->used[j] == 1);
        s->used[j] = 0;
      }
      s->heading[p] = h;
    }
  }
  lindep_put(s, &colmap);
  return result;
}

// Final factorization and its quality test: pivots and U at most 1e16 and a
// condition estimate without overflow, else one stricter refactorization.
int32_t crash_final(lindepstate *s)
{
  int32_t numart = 0, loglevel = s->set->loglevel;
  int32_t r = lindep_refactor(s->sys, s->buffers, loglevel, 1, 0, s->m, s->n, s->cols, s->status,
                              s->heading, s->lu, &numart);
  if (r == LINDEP_RANKDEFICIENT) r = complete_singular(s);
  if (r != 0 || !ludat_isfactored(s->lu)) return r;
  lindep_printlustats(s->sys, loglevel, s->lu, 1);
  double *work = lindep_get<double>(s, 3 * static_cast<int64_t>(s->m));
  if (!work) return LINDEP_ERR_SPACE;
  double minpiv = 0, maxpiv = 0, lmax = 0, umax = 0, estimate = 0;
  lufac_diagstatsfull(s->lu, &minpiv, &maxpiv, &lmax, &umax);
  bool good = maxpiv <= 1e16 && umax <= 1e16 &&
              lucond_estimate(s->lu, &estimate, work, 2 * static_cast<int64_t>(s->m),
                              work + s->m) != LU_RES_OVERFLOW;
  lindep_put(s, &work);
  if (!good) {
    ludat_puttol(s->lu, LU_TOL_RELPIV,
                 std::min(std::sqrt(ludat_gettol(s->lu, LU_TOL_RELPIV)), 0.5));
    r = lindep_refactor(s->sys, s->buffers, loglevel, 1, 1, s->m, s->n, s->cols, s->status,
                        s->heading, s->lu, &numart);
    r = r != 0 || numart > 0 ? LINDEP_ERR_CRASH : 0;
  }
  lindep_printlustats(s->sys, loglevel, s->lu, 2);
  return r;
}

}  // namespace

int32_t lindep_crash(lindepstate *s)
{
  sysenv_printbegin(s->sys, "Crash", 5, s->set->loglevel);
  int32_t nrow = 0, ncol = 0;
  int32_t r = crash_triangular(s, &nrow, &ncol);
  if (r == 0) r = crash_completion(s, nrow, ncol);
  if (r == 0) r = crash_final(s);
  sysenv_printend(s->sys, "Crash", 5, s->set->loglevel, nullptr);
  return r;
}
