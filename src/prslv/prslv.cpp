// Presolve object: creation and release, settings defaults, the saved copy
// of the problem and its restore, per-key counts, activity bounds, the two
// queues of marked constraints and variables, the stage frame, the cleaning
// of the matrix copies, the counts table, the shape of affine conic
// constraints and the gather functions.
//
// Activity bounds of constraint i over the bounds of its non-fixed
// variables: an entry a of a variable with bounds [l, u] adds a*l to the
// smallest activity and a*u to the largest when a > 0, the reverse when
// a < 0; a bound that the key does not have adds one to the matching
// infinity counter instead; a = 0 adds nothing.
#include "prslv/prslv.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "cpub/bigint.h"
#include "cpub/bitvec.h"
#include "cpub/bsto.h"
#include "cpub/spmat.h"
#include "cpub/stkbuf.h"
#include "cpub/sysenv.h"
#include "math/mathenv.h"
#include "prslv/afcoco.h"
#include "prslv/prlog.h"
#include "prslv/prslvstk.h"

namespace {

// Drops the full copy alone. The doubles came from the mathenv buffer allocator and must go back
// through its freebuf, while the keys belong to sysenv. Both pointers end as null, which
// prslv_restore_problem and prslv_compact_saved read as "no full copy".
void release_full_copy(prslv *p)
{
  void *dbl = p->saved_dbl;
  if (dbl) p->mathenv->k.freebuf(p->mathenv, __FILE__, __LINE__, &dbl);
  p->saved_dbl = nullptr;
  SYSENV_FREE(p->sysenv, p->saved_int);
  p->saved_int = nullptr;
}

// Drops the saved state in both of its forms, the full copy and the list of changed positions.
// Zeroing saved_nchanged matters as much as the frees, since that count is what makes
// prslv_restore_problem read the list.
void release_saved(prslv *p)
{
  release_full_copy(p);
  SYSENV_FREE(p->sysenv, p->saved_pos);
  SYSENV_FREE(p->sysenv, p->saved_val);
  p->saved_pos = nullptr;
  p->saved_val = nullptr;
  p->saved_nchanged = 0;
}

// The eight saved arrays of the problem in the copy's order: six of doubles
// (cc, blc, buc, cx, blx, bux), then two of keys (bkc, bkx).
struct saved_segment {
  // Exactly one of dbl and key is set. Code that walks the segments tests dbl to tell doubles from
  // keys.
  double *dbl;
  int32_t *key;
  int64_t len;
};
constexpr int kSavedSegments = 8;

// The segments point at the live problem arrays, not at the copy. Their order defines the
// positions that prslv_compact_saved stores: with m = 2 and n = 3, cc takes 0-1, blc 2-3, buc 4-5,
// cx 6-8, blx 9-11, bux 12-14, bkc 15-16 and bkx 17-19. Changing the order here means changing the
// copy loops in save and restore too.
void saved_segments(const prslv *p, saved_segment seg[kSavedSegments])
{
  int64_t m = p->numcon, n = p->numvar;
  double *dbl[6] = {p->cc, p->blc, p->buc, p->cx, p->blx, p->bux};
  for (int k = 0; k < 6; ++k) seg[k] = {dbl[k], nullptr, k < 3 ? m : n};
  seg[6] = {nullptr, p->bkc, m};
  seg[7] = {nullptr, p->bkx, n};
}

// Compares representations, not numbers: 0.0 and -0.0 count as different, and a NaN equals an
// identical NaN. A restore from the list therefore gives back the exact bits.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof(double)) == 0; }

// Calls f(position, segment, entry, saved value) for every entry of the
// full copy that differs from the problem arrays, in ascending position.
template <class F>
void for_each_changed(const prslv *p, F f)
{
  saved_segment seg[kSavedSegments];
  saved_segments(p, seg);
  // Doubles and keys lie in two separate arrays, so d and q advance separately while pos runs on
  // across both.
  const double *d = p->saved_dbl;
  const int32_t *q = p->saved_int;
  int64_t pos = 0;
  for (const saved_segment &s : seg) {
    for (int64_t e = 0; e < s.len; ++e, ++pos) {
      if (s.dbl) {
        if (!same_bits(s.dbl[e], d[e])) f(pos, s, e, d[e]);
      } else if (s.key[e] != q[e]) {
        // A double holds an int32_t exactly, so keys can share the value array of the list; the
        // restore casts them back.
        f(pos, s, e, static_cast<double>(q[e]));
      }
    }
    if (s.dbl)
      d += s.len;
    else
      q += s.len;
  }
}

}  // namespace

// Builds an object with its environments and its stack store. numcon and numvar serve here to size
// that store and are not copied into the object. Returns null when memory runs out, with nothing
// left allocated.
prslv *prslv_create(sysenvt *sysenv, bufenv *bufenv1, bufenv *bufenv2, mathenvt *mathenv,
                    int32_t numcon, int32_t numvar)
{
  prslv *p = SYSENV_CALLOC(sysenv, 1, prslv);
  if (!p) return nullptr;
  p->bufenv1 = bufenv1;
  p->bufenv2 = bufenv2;
  p->sysenv = sysenv;
  p->mathenv = mathenv;
  p->stk_closed = 1;
  // The cast comes before the product: 300 million variables give 3e9, which does not fit in 32
  // bits.
  p->stk_store = bsto_create(sysenv, 10 * static_cast<int64_t>(std::max(numcon, numvar)));
  if (!p->stk_store) {
    SYSENV_FREE(sysenv, p);
    return nullptr;
  }
  return p;
}

// Accepts a null handle and a handle to null, and clears the handle, so a second call does
// nothing. The problem arrays and the matrix are not released here. The object itself goes last
// because the frees before it read its sysenv.
void prslv_free(prslv **handle)
{
  if (!handle || !*handle) return;
  prslv *p = *handle;
  release_saved(p);
  SYSENV_FREE(p->sysenv, p->costerr);
  SYSENV_FREE(p->sysenv, p->rowmember_rows);
  SYSENV_FREE(p->sysenv, p->rowmember_entries);
  SYSENV_FREE(p->sysenv, p->stk_ints);
  SYSENV_FREE(p->sysenv, p->stk_dbls);
  SYSENV_FREE(p->sysenv, p->stk_types);
  bsto_destroy(&p->stk_store);
  SYSENV_FREE(p->sysenv, p);
  *handle = nullptr;
}

// Every field but lindep_new, which the callers set.
void prslv_init_settings(prslv_settings *s)
{
  // prslv_print_counts prints when its level is below log_level, so with 0 here a call at level 0
  // or higher prints nothing.
  s->log_level = 0;
  // The stage timers run from level 2 up, so this default leaves stage_time untouched.
  s->timing_level = 1;
  s->initial_checks = 1;
  s->doubleton_vars = 1;
  s->relax_bounds = 1;
  s->lindep_use = 1;
  s->elim_max_num_tries = -1;
  s->dualize_mode = 0;
  s->fold_mode = 0;
  // Limits just the two stages named in prslv_stage_begin; a negative value lifts the limit.
  s->max_stage_passes = 50;
  s->max_num_reductions = -1;
  s->log_index_base = 0;
  s->tolx = 1e-6;
  s->tols = 1e-6;
  s->tol_primal_perturbation = 1e-6;
  s->tol_dual_perturbation = 1e-6;
  s->tolaij = 1e-12;
  s->elim_max_aij = 1e6;
  s->tol_dup_group = 1e-14;
  s->tol_dblton_ratio = 1e-6;
  s->tol_abs_lindep = 1e-6;
  s->tol_rel_lindep = 1e-10;
  s->elim_max_fill = -1;
  s->elim_max_growth = 1000.0;
  s->tolaij_rel = 1e-12;
  s->lindep_tol_abs_pivot = 1e-7;
  s->lindep_tol_rel_pivot = 0.01;
  s->lindep_abs_work_trh = 100;
  s->lindep_rel_work_trh = 5;
  s->keep_primal = 0;
  s->keep_dual = 0;
  s->update_primal = 0;
  s->update_dual = 0;
  s->basis_records = 0;
  s->elim_any_status = 0;
  s->removedconbasic = 0;
  // A negative first column makes prslv_save_rowmembers keep nothing.
  s->acc_rowmember_first = -1;
}

// Takes a full copy of the bounds, costs and keys, replacing an earlier one, and sets the cost
// scale used by prslv_dualinfeas_tol. A problem without constraints and variables has just cfix to
// save. Returns PRSLV_SPACE, with no copy held, if either array cannot be allocated.
int32_t prslv_save_problem(prslv *p)
{
  release_saved(p);
  p->cfix_saved = p->cfix;
  int64_t m = p->numcon, n = p->numvar;
  if (m == 0 && n == 0) return PRSLV_OK;
  p->saved_dbl = static_cast<double *>(
      p->mathenv->k.alloc(p->mathenv, __FILE__, __LINE__, std::max<int64_t>(3 * m + 3 * n, 1)));
  p->saved_int = SYSENV_ALLOC(p->sysenv, static_cast<size_t>(m + n), int32_t);
  // One failed allocation drops the other array as well, so the two halves of the full copy exist
  // together or not at all.
  if (!p->saved_dbl || !p->saved_int) {
    release_saved(p);
    return PRSLV_SPACE;
  }
  double *d = p->saved_dbl;
  const double *from[6] = {p->cc, p->blc, p->buc, p->cx, p->blx, p->bux};
  const int64_t len[6] = {m, m, m, n, n, n};
  for (int k = 0; k < 6; ++k) {
    std::copy(from[k], from[k] + len[k], d);
    d += len[k];
  }
  std::copy(p->bkc, p->bkc + m, p->saved_int);
  std::copy(p->bkx, p->bkx + n, p->saved_int + m);
  // The scale is the largest absolute cost over cc and cx. std::max keeps its first argument when
  // the second is NaN, so NaN costs are passed over, while an infinite cost turns the final scale
  // into 0.
  double scale = 0.0;
  for (int64_t i = 0; i < m; ++i) scale = std::max(scale, std::fabs(p->cc[i]));
  for (int64_t j = 0; j < n; ++j) scale = std::max(scale, std::fabs(p->cx[j]));
  p->costscale = std::isfinite(scale) ? scale : 0.0;
  SYSENV_FREE(p->sysenv, p->costerr);
  p->costerr = SYSENV_ALLOC(p->sysenv, static_cast<size_t>(std::max<int64_t>(n, 1)), double);
  // A failed allocation of costerr is not an error: prslv_costerr then answers 0 for each column.
  if (p->costerr) std::fill(p->costerr, p->costerr + n, 0.0);
  return PRSLV_OK;
}

double prslv_costerr(const prslv *p, int32_t j) { return p->costerr ? p->costerr[j] : 0.0; }

// Relative to the cost scale but not below tols: with tols = 1e-6, a scale of 99 gives 1e-4 and a
// scale of 0 gives 1e-6.
double prslv_dualinfeas_tol(const prslv_settings *settings, const prslv *p)
{
  return settings->tols * (1.0 + p->costscale);
}

// Records, for the columns from acc_rowmember_first to the end, the row and value of a column's
// single stored entry. A first column outside 0..numvar-1 leaves both arrays null and is no error.
// The arrays are indexed from that first column, so column r is found at r - rowmember_first.
int32_t prslv_save_rowmembers(const prslv_settings *settings, prslv *p)
{
  SYSENV_FREE(p->sysenv, p->rowmember_rows);
  SYSENV_FREE(p->sysenv, p->rowmember_entries);
  p->rowmember_rows = nullptr;
  p->rowmember_entries = nullptr;
  const int32_t first = settings->acc_rowmember_first;
  if (first < 0 || first >= p->numvar) return PRSLV_OK;
  p->rowmember_first = first;
  const size_t count = static_cast<size_t>(p->numvar - first);
  p->rowmember_rows = SYSENV_ALLOC(p->sysenv, count, int32_t);
  p->rowmember_entries = SYSENV_ALLOC(p->sysenv, count, double);
  if (!p->rowmember_rows || !p->rowmember_entries) return PRSLV_SPACE;
  const spmatt *a = p->a;
  for (int32_t r = first; r < p->numvar; ++r) {
    // Counts stored entries whatever the key of their row. An empty column and one with two or
    // more entries both get row -1 and value 0.
    const bool one = a->end[r] - a->begin[r] == 1;
    p->rowmember_rows[r - first] = one ? a->index[a->begin[r]] : -1;
    p->rowmember_entries[r - first] = one ? a->value[a->begin[r]] : 0.0;
  }
  return PRSLV_OK;
}

// Writes the saved problem back from whichever form is held, the full copy or the list, and clears
// the stack. numcon and numvar must be those of the save, as the copy's layout depends on them.
// The saved state is kept, so the restore can be repeated.
void prslv_restore_problem(const prslv_settings *settings, prslv *p)
{
  p->cfix = p->cfix_saved;
  int64_t m = p->numcon, n = p->numvar;
  if (p->saved_dbl) {
    const double *d = p->saved_dbl;
    double *to[6] = {p->cc, p->blc, p->buc, p->cx, p->blx, p->bux};
    const int64_t len[6] = {m, m, m, n, n, n};
    for (int k = 0; k < 6; ++k) {
      std::copy(d, d + len[k], to[k]);
      d += len[k];
    }
  }
  if (p->saved_int) {
    std::copy(p->saved_int, p->saved_int + m, p->bkc);
    std::copy(p->saved_int + m, p->saved_int + m + n, p->bkx);
  }
  // The list holds just the entries that differed at compaction. The others already had their
  // saved values then and are not written here, so they must not have changed since.
  if (p->saved_nchanged > 0) {
    saved_segment seg[kSavedSegments];
    saved_segments(p, seg);
    int k = 0;
    int64_t first = 0;  // position of seg[k]'s first entry
    for (int64_t t = 0; t < p->saved_nchanged; ++t) {
      // Positions ascend, so the segment index moves forward and one pass is enough. With m = 2
      // and n = 3, position 10 steps over cc, blc, buc and cx (2+2+2+3), giving first = 9 and
      // entry 1 of blx. Segments of length 0 are stepped over by the same loop.
      int64_t pos = p->saved_pos[t];
      while (pos >= first + seg[k].len) first += seg[k++].len;
      SYSENV_ASSERT(p->sysenv, k < kSavedSegments);
      if (seg[k].dbl)
        seg[k].dbl[pos - first] = p->saved_val[t];
      else
        seg[k].key[pos - first] = static_cast<int32_t>(p->saved_val[t]);
    }
  }
  prslvstk_clear(p);
}

// Swaps the full copy for a list of (position, saved value) pairs when that is much smaller. It
// compares with the problem arrays as they are at the call, so it belongs after the last change to
// them.
void prslv_compact_saved(prslv *p)
{
  if (!p->saved_dbl || !p->saved_int) return;
  int64_t m = p->numcon, n = p->numvar;
  int64_t changed = 0;
  // The first walk just counts, so the list can be allocated at its exact size.
  for_each_changed(p, [&](int64_t, const saved_segment &, int64_t, double) { ++changed; });
  const int64_t full_bytes = 8 * (3 * m + 3 * n) + 4 * (m + n);
  // A list entry takes 16 bytes, and the full copy 28 bytes per constraint or variable. The list
  // is used when it needs less than half of that: with m = n = 1000 the copy has 56000 bytes, so
  // 1749 changes (27984 bytes) are compacted and 1750 are not.
  if (16 * changed >= full_bytes / 2) return;
  int64_t *pos = nullptr;
  double *val = nullptr;
  // With no changes both arrays stay null and the full copy is still dropped: the problem already
  // equals its saved state.
  if (changed > 0) {
    pos = SYSENV_ALLOC(p->sysenv, static_cast<size_t>(changed), int64_t);
    val = SYSENV_ALLOC(p->sysenv, static_cast<size_t>(changed), double);
    if (!pos || !val) {
      SYSENV_FREE(p->sysenv, pos);
      SYSENV_FREE(p->sysenv, val);
      // Running out of memory loses nothing, as the full copy is still in place for the restore.
      return;
    }
  }
  int64_t t = 0;
  for_each_changed(p, [&](int64_t at, const saved_segment &, int64_t, double v) {
    pos[t] = at;
    val[t] = v;
    ++t;
  });
  // Must follow the second walk, which reads the saved values from the full copy.
  release_full_copy(p);
  p->saved_nchanged = changed;
  p->saved_pos = pos;
  p->saved_val = val;
}

// Hands out the counter itself so that a caller can adjust it as a key changes. A value that is
// none of the five keys gives null, which the caller has to rule out before writing.
int32_t *prslv_concount(prslv_stats *stats, int32_t bk)
{
  switch (bk) {
    case BK_LO: return &stats->lower_con_after;
    case BK_UP: return &stats->upper_con_after;
    case BK_FX: return &stats->fixed_con_after;
    case BK_FR: return &stats->free_con_after;
    case BK_RA: return &stats->ranged_con_after;
    default: return nullptr;
  }
}

int32_t *prslv_varcount(prslv_stats *stats, int32_t bk)
{
  switch (bk) {
    case BK_LO: return &stats->lower_var_after;
    case BK_UP: return &stats->upper_var_after;
    case BK_FX: return &stats->fixed_var_after;
    case BK_FR: return &stats->free_var_after;
    case BK_RA: return &stats->ranged_var_after;
    default: return nullptr;
  }
}

// Recounts from the arrays and fills either the "after" or the "before" half of the statistics.
// Keys outside 0..4 enter no class, though numcon and numvar still include them. The nonzero count
// covers stored entries, those of free rows and fixed columns too, and is 0 without a matrix.
void prslv_count_keys(const prslv *p, prslv_stats *stats, int32_t after)
{
  int32_t con[5] = {0, 0, 0, 0, 0}, var[5] = {0, 0, 0, 0, 0};
  for (int32_t i = 0; i < p->numcon; ++i)
    if (p->bkc[i] >= 0 && p->bkc[i] <= 4) con[p->bkc[i]] += 1;
  for (int32_t j = 0; j < p->numvar; ++j)
    if (p->bkx[j] >= 0 && p->bkx[j] <= 4) var[p->bkx[j]] += 1;
  int64_t nnz = 0;
  for (int32_t j = 0; j < p->numvar && p->a; ++j) nnz += p->a->end[j] - p->a->begin[j];
  if (after) {
    stats->numcon_after = p->numcon;
    stats->lower_con_after = con[BK_LO];
    stats->upper_con_after = con[BK_UP];
    stats->fixed_con_after = con[BK_FX];
    stats->free_con_after = con[BK_FR];
    stats->ranged_con_after = con[BK_RA];
    stats->numvar_after = p->numvar;
    stats->numbarvar_after = p->numbarvar;
    stats->lower_var_after = var[BK_LO];
    stats->upper_var_after = var[BK_UP];
    stats->fixed_var_after = var[BK_FX];
    stats->free_var_after = var[BK_FR];
    stats->ranged_var_after = var[BK_RA];
    stats->nnz_after = static_cast<int32_t>(nnz);
  } else {
    stats->numcon_before = p->numcon;
    stats->lower_con_before = con[BK_LO];
    stats->upper_con_before = con[BK_UP];
    stats->fixed_con_before = con[BK_FX];
    stats->free_con_before = con[BK_FR];
    stats->ranged_con_before = con[BK_RA];
    stats->numvar_before = p->numvar;
    stats->numbarvar_before = p->numbarvar;
    stats->lower_var_before = var[BK_LO];
    stats->upper_var_before = var[BK_UP];
    stats->fixed_var_before = var[BK_FX];
    stats->free_var_before = var[BK_FR];
    stats->ranged_var_before = var[BK_RA];
    stats->nnz_before = static_cast<int32_t>(nnz);
  }
}

// Finds the first stored entry of column j in a row that is not free. If there is none, *i and
// *aij keep what they held, so the caller must know that one exists or preset them.
void prslv_col_first_active(const prslv *p, int32_t j, int32_t *i, double *aij)
{
  const spmatt *a = p->a;
  for (int64_t k = a->begin[j]; k < a->end[j]; ++k) {
    if (p->bkc[a->index[k]] != BK_FR) {
      *i = a->index[k];
      *aij = a->value[k];
      return;
    }
  }
}

// Adds (sign 1) or takes away (sign -1) one entry's share of row i's activity bounds. For a = -2
// and bounds [1, inf), the smallest activity needs the missing upper bound, so nmin[i] grows by 1,
// and the largest gets -2*1 = -2. The same call with sign -1 undoes both; counters come back
// exactly, sums up to rounding.
void prslv_act_update(int32_t sign, int32_t i, int32_t bk, double lo, double up, double a,
                      int32_t *nmin, int32_t *nmax, double *smin, double *smax)
{
  // Without this return a zero entry would be treated as negative, and a missing bound would raise
  // an infinity counter.
  if (a == 0.0) return;
  bool haslo = prslv_haslower(bk), hasup = prslv_hasupper(bk);
  bool minlo = a > 0.0;  // the smallest activity takes the lower bound
  bool minfinite = minlo ? haslo : hasup, maxfinite = minlo ? hasup : haslo;
  if (minfinite)
    smin[i] += sign * a * (minlo ? lo : up);
  else
    nmin[i] += sign;
  if (maxfinite)
    smax[i] += sign * a * (minlo ? up : lo);
  else
    nmax[i] += sign;
}

// Computes a row's activity bounds afresh from the row copy, without the running sums kept in
// prslv_work. Asking for a free row is an error.
void prslv_row_activity(const prslv *p, const spmatt *acolt, int32_t i, int32_t *nmin,
                        int32_t *nmax, double *smin, double *smax)
{
  SYSENV_ASSERT(p->sysenv, p->bkc[i] != BK_FR);
  int32_t cmin = 0, cmax = 0;
  double vmin = 0.0, vmax = 0.0;
  for (int64_t k = acolt->begin[i]; k < acolt->end[i]; ++k) {
    int32_t j = acolt->index[k];
    if (p->bkx[j] == BK_FX) continue;
    // The four locals are passed as arrays of length one, hence row index 0.
    prslv_act_update(1, 0, p->bkx[j], p->blx[j], p->bux[j], acolt->value[k], &cmin, &cmax, &vmin,
                     &vmax);
  }
  *nmin = cmin;
  *nmax = cmax;
  *smin = vmin;
  *smax = vmax;
}

// Takes an entry out of the running activity. The key, bounds and value must be those it was added
// with, which is why they are arguments and not read from p. To change a bound, remove with the
// old values, then add with the new ones through prslv_act_add.
void prslv_act_remove(const prslv *p, prslv_work *work, int32_t i, int32_t bk, double lo, double up,
                      double aij)
{
  prslv_act_update(-1, i, bk, lo, up, aij, work->minninf, work->maxninf, work->actmin,
                   work->actmax);
}

void prslv_act_add(const prslv *p, int32_t *nmin, int32_t *nmax, double *smin, double *smax,
                   int32_t i, int32_t bk, double lo, double up, double aij)
{
  prslv_act_update(1, i, bk, lo, up, aij, nmin, nmax, smin, smax);
}

// Sets up two empty first-in, first-out queues as linked lists over caller-owned arrays. The
// sentinel is numcon or numvar, one past the largest index, and marks an empty head or tail and
// the end of a chain. The next arrays need no clearing because an append writes next[k] before it
// is read.
void prslv_marks_init(const prslv *p, prslv_marks *marks, int32_t *connext, int32_t *conbits,
                      int32_t *varnext, int32_t *varbits)
{
  marks->sysenv = p->sysenv;
  marks->ncon = 0;
  marks->consent = marks->conhead = marks->contail = p->numcon;
  marks->connext = connext;
  marks->conbits = conbits;
  marks->nvar = 0;
  marks->varsent = marks->varhead = marks->vartail = p->numvar;
  marks->varnext = varnext;
  marks->varbits = varbits;
  // The bits say which indices are queued and must start at zero. A null bit array is skipped
  // here, but adding to or popping from that queue needs it.
  if (conbits) bitvec_zero(std::max<int64_t>(p->numcon, 1), conbits);
  if (varbits) bitvec_zero(std::max<int64_t>(p->numvar, 1), varbits);
}

namespace {

// k must not be queued already: a second append would overwrite next[k] and cut off whatever stood
// behind it. The two add functions test the bit first.
void queue_append(int32_t k, int32_t *count, int32_t sentinel, int32_t *head, int32_t *tail,
                  int32_t *next, int32_t *bits)
{
  *count += 1;
  bits[k >> 5] |= static_cast<int32_t>(1u << (k & 31));
  if (*tail != sentinel) next[*tail] = k;
  next[k] = sentinel;
  *tail = k;
  if (*head == sentinel) *head = k;
}

// Takes the oldest index, or answers the sentinel when the queue is empty, so callers compare with
// numcon or numvar and not with -1.
int32_t queue_pop(int32_t *count, int32_t sentinel, int32_t *head, int32_t *tail, int32_t *next,
                  int32_t *bits)
{
  int32_t k = *head;
  if (k == sentinel) return sentinel;
  *head = next[k];
  // After the last index has gone the tail must show an empty queue too, since queue_append tests
  // it before linking.
  if (*head == sentinel) *tail = sentinel;
  // With the bit cleared, k can be queued again, even while the caller is still working on it.
  bits[k >> 5] &= static_cast<int32_t>(~(1u << (k & 31)));
  *count -= 1;
  return k;
}

}  // namespace

// An index that is already waiting keeps its place; it is not moved to the end.
void prslv_markset_add(prslv_marks *marks, int32_t i)
{
  if (bitvec_get(marks->conbits, i)) return;
  queue_append(i, &marks->ncon, marks->consent, &marks->conhead, &marks->contail, marks->connext,
               marks->conbits);
}

void prslv_marklist_add(prslv_marks *marks, int32_t j)
{
  if (bitvec_get(marks->varbits, j)) return;
  // An index is queued at most once, so with j not yet in the queue there must be room; a full
  // count here means that bits and count disagree.
  SYSENV_ASSERT(marks->sysenv, marks->nvar < marks->varsent);
  queue_append(j, &marks->nvar, marks->varsent, &marks->varhead, &marks->vartail, marks->varnext,
               marks->varbits);
  SYSENV_ASSERT(marks->sysenv, marks->varhead >= 0 && marks->varhead <= marks->varsent);
  SYSENV_ASSERT(marks->sysenv, marks->vartail == marks->varsent ||
                                   marks->varnext[marks->vartail] == marks->varsent);
}

int32_t prslv_markset_pop(prslv_marks *marks)
{
  return queue_pop(&marks->ncon, marks->consent, &marks->conhead, &marks->contail, marks->connext,
                   marks->conbits);
}

int32_t prslv_marklist_pop(prslv_marks *marks)
{
  return queue_pop(&marks->nvar, marks->varsent, &marks->varhead, &marks->vartail, marks->varnext,
                   marks->varbits);
}

bool prslv_gt_tol(const prslv *p, const prslv_settings *settings, double a, double b)
{
  return a - b > settings->tolx;
}

// The tolerance is absolute, and a difference equal to tolx counts as equal. Two infinities of the
// same sign differ by NaN, so they are not equal here and neither is greater in prslv_gt_tol.
bool prslv_eq_tol(const prslv *p, const prslv_settings *settings, double a, double b)
{
  return std::fabs(a - b) <= settings->tolx;
}

// A value fixed inside the box sits off both of its ends. When the optimum
// has the column at one end with a reduced cost d, the fixing costs d times
// that distance, which the answer then carries as a gap; a box that is
// narrow in the column's units alone is not narrow where its entries or its
// cost are large. x in [0, 1e-8] with 240000 x >= 7.2e-6 fixed at 5e-9
// moved its row by 1.2e-3 and kept a reduced cost of 759 off its lower
// bound, a gap of 3.8e-6.
bool prslv_narrowbox(const prslv *p, const prslv_settings *settings, int32_t j, double bl,
                     double bu)
{
  const spmatt *a = p->a;
  int32_t n = static_cast<int32_t>(a->end[j] - a->begin[j]);
  return prslv_narrowbox_entries(p, settings, j, bl, bu, n, a->index + a->begin[j],
                                 a->value + a->begin[j]);
}

// The same test for a column whose entries are held outside the matrix; rows and vals run in
// parallel. The width is scaled by the largest of 1, the column's cost and its entries in rows
// that are not free. With tolx = 1e-6, a width of 1e-8 passes with a largest entry of 50 (5e-7)
// and fails with 240000 (2.4e-3).
bool prslv_narrowbox_entries(const prslv *p, const prslv_settings *settings, int32_t j, double bl,
                             double bu, int32_t n, const int32_t *rows, const double *vals)
{
  double width = std::fabs(bu - bl), tolx = settings->tolx;
  // Written as a negated comparison so that a NaN width answers false.
  if (!(width <= tolx)) return false;
  // Decided before the product, because 0 times an infinite cost or entry would be NaN and fail
  // the test.
  if (width == 0.0) return true;
  // The floor of 1 keeps small entries from making a box wider than tolx count as narrow.
  double largest = std::max(1.0, std::fabs(p->cx[j]));
  for (int32_t q = 0; q < n; ++q)
    if (p->bkc[rows[q]] != BK_FR) largest = std::max(largest, std::fabs(vals[q]));
  return width * largest <= tolx;
}

// Answers whether stage k may run. The count compared here is raised by prslv_stage_end, so with a
// limit of 50 the stage is let in at count 49 and refused at 50. The timer is started even when
// the answer is 0.
int32_t prslv_stage_begin(const prslv *p, const prslv_settings *settings, prslv_stats *stats,
                          int32_t k, systimert *t)
{
  if (settings->timing_level >= 2) sysenv_timerstart(p->sysenv, t);
  if (k == PRSLV_STAGE_SIMPLE_RELAX || k == PRSLV_STAGE_DOMVAR)
    return settings->max_stage_passes < 0 || stats->stage_count[k] < settings->max_stage_passes;
  return 1;
}

// Closes a stage opened by prslv_stage_begin. t is read at timing level 2 and up, so the level
// must not be raised between the two calls.
void prslv_stage_end(const prslv *p, const prslv_settings *settings, prslv_stats *stats,
                     const prslv_sol *sol, int32_t k, const systimert *t)
{
  if (settings->timing_level >= 2) sysenv_timeraccum(p->sysenv, &stats->stage_time[k], nullptr, t);
  stats->stage_count[k] += 1;
}

// The amount goes into one common total, whichever k is given.
void prslv_add_work(const prslv *p, prslv_stats *stats, int32_t k, int64_t n)
{
  bigint_addint64(&stats->work, n);
}

int32_t prslv_check_01(const prslv *p, int32_t v)
{
  SYSENV_ASSERT(p->sysenv, v == 0 || v == 1);
  return v == 1 ? 1 : 0;
}

namespace {

// Keeps in vector k of m the entries whose index passes keep(index), in
// their order; answers the number kept.
template <class Keep>
int32_t filter_vec(spmatt *m, int32_t k, Keep keep)
{
  // Packs in place: the write position cannot pass the read position, so no entry is overwritten
  // before it has been read. Indices 4, 7, 9 with 7 rejected become 4, 9, and the answer is 2.
  int64_t to = m->begin[k];
  for (int64_t q = m->begin[k]; q < m->end[k]; ++q) {
    if (!keep(m->index[q])) continue;
    m->index[to] = m->index[q];
    m->value[to] = m->value[q];
    ++to;
  }
  int32_t kept = static_cast<int32_t>(to - m->begin[k]);
  spmat_truncvec(m, k, kept);
  return kept;
}

// Compacts the storage of m with scratch from the stack buffer. The buffers are popped in the
// reverse order of their pushes, and the minimum of 1 covers a matrix without vectors.
void repack(spmatt *m, stkbuft *stkbuf)
{
  int32_t n = m->nvec;
  int32_t *perm = STKBUF_PUSH(stkbuf, std::max(n, 1), int32_t);
  int64_t *work = STKBUF_PUSH(stkbuf, 2 * static_cast<int64_t>(std::max(n, 1)), int64_t);
  spmat_compact(m, perm, work);
  STKBUF_POP(stkbuf, work);
  STKBUF_POP(stkbuf, perm);
}

}  // namespace

// Drops the entries of free rows from the column copy and adds the number kept to *nnz, which the
// caller must have set beforehand. The row copy is not touched; prslv_clean_arow does the matching
// work there.
void prslv_clean_a(prslv *p, int32_t rebuild, const int32_t *varnz, int64_t *nnz, stkbuft *stkbuf)
{
  spmatt *a = p->a;
  const int32_t *bkc = p->bkc;
  for (int32_t j = 0; j < p->numvar; ++j) {
    // A fixed column is emptied when its count is 0. One that still has a count keeps its entries
    // in rows that are not free.
    if (p->bkx[j] == BK_FX && varnz[j] == 0) {
      spmat_truncvec(a, j, 0);
      continue;
    }
    *nnz += filter_vec(a, j, [bkc](int32_t i) { return bkc[i] != BK_FR; });
  }
  if (rebuild) repack(a, stkbuf);
}

// Drops the entries of fixed columns from the row copy and empties the rows whose keep flag is 0.
// As in prslv_clean_a, the count is added to *count and not set.
void prslv_clean_arow(prslv *p, spmatt *acolt, const int32_t *keep, int32_t rebuild, int64_t *count,
                      stkbuft *stkbuf)
{
  const int32_t *bkx = p->bkx;
  for (int32_t i = 0; i < p->numcon; ++i) {
    if (!keep[i]) {
      spmat_truncvec(acolt, i, 0);
      continue;
    }
    *count += filter_vec(acolt, i, [bkx](int32_t j) { return bkx[j] != BK_FX; });
  }
  if (rebuild) repack(acolt, stkbuf);
}

void prslv_count_rows(const prslv_stats *stats, prslv_count_row rows[6])
{
  const prslv_stats &s = *stats;
  rows[0] = {"Fixed", s.fixed_con_before, s.fixed_con_after, s.fixed_var_before, s.fixed_var_after};
  rows[1] = {"Ranged", s.ranged_con_before, s.ranged_con_after, s.ranged_var_before,
             s.ranged_var_after};
  rows[2] = {"Lower", s.lower_con_before, s.lower_con_after, s.lower_var_before, s.lower_var_after};
  rows[3] = {"Upper", s.upper_con_before, s.upper_con_after, s.upper_var_before, s.upper_var_after};
  rows[4] = {"Free", s.free_con_before, s.free_con_after, s.free_var_before, s.free_var_after};
  // Active means constraints that are not free and variables that are not fixed: 10 constraints
  // with 3 free ones show 7.
  rows[5] = {"Active", s.numcon_before - s.free_con_before, s.numcon_after - s.free_con_after,
             s.numvar_before - s.fixed_var_before, s.numvar_after - s.fixed_var_after};
}

void prslv_print_counts(const char *file, int line, const prslv_settings *settings, const prslv *p,
                        const prslv_stats *stats, const prslv_sol *sol, int32_t level)
{
  if (level >= settings->log_level) return;
  sysenvt *env = p->sysenv;
  const prslv_stats &s = *stats;
  SYSENV_ASSERT(env, s.ranged_var_after >= 0);
  prslv_count_row rows[6];
  prslv_count_rows(stats, rows);
  sysenv_printf(env, "%s(%d)\n", file, line);
  sysenv_printf(env, "          Constraints         Variables\n");
  sysenv_printf(env, "         Before    After   Before    After\n");
  for (const prslv_count_row &r : rows)
    sysenv_printf(env, "%-6s %8d %8d %8d %8d\n", r.label, r.cb, r.ca, r.vb, r.va);
  // Without a solution the status is printed as 0.
  sysenv_printf(env, "Problem status: %d\n", sol ? sol->itrprosta : 0);
}

// Answers a number that depends on the constraint's type: 1 or 2 for the quadratic types, the
// number of weights for the power types, and one less than the dimension for PGM and DGM, so
// dimension 3 gives 2. The default case has no return after it and relies on sysenv_fatal not
// coming back.
int64_t prslv_acc_shape(const prslv *p, int64_t k)
{
  const afcocot *acc = p->acc;
  switch (static_cast<int32_t>(acc->type[k])) {
    case AFCOCO_TYPE_QUAD: return 1;
    case AFCOCO_TYPE_RQUAD: return 2;
    case AFCOCO_TYPE_PPOW:
    case AFCOCO_TYPE_DPOW:
      SYSENV_ASSERT(p->sysenv, acc->weights[k] != nullptr);
      return acc->weights[k]->n;
    case AFCOCO_TYPE_PGM:
    case AFCOCO_TYPE_DGM: return acc->dim[k] - 1;
    default:
      sysenv_fatal(p->sysenv, __FILE__, __LINE__, "acc->type[%lld]==%d", static_cast<long long>(k),
                   static_cast<int32_t>(acc->type[k]));
  }
}

namespace {

int32_t gather_col(const prslv_gatherview *v, int32_t j, int32_t *idx, double *val)
{
  const spmatt *a = v->a;
  int32_t num = 0;
  for (int64_t q = a->begin[j]; q < a->end[j]; ++q) {
    int32_t i = a->index[q];
    if (v->bkc[i] == BK_FR) continue;
    if (idx) idx[num] = i;
    if (val) val[i] = a->value[q];
    ++num;
  }
  return num;
}

// Gathers the entries of row i in columns that are not fixed, idx and val filled in step. Either
// may be null, so passing null for both just counts.
int32_t gather_row(const prslv_gatherview *v, int32_t i, int32_t *idx, double *val)
{
  const spmatt *at = v->acolt;
  int32_t num = 0;
  for (int64_t q = at->begin[i]; q < at->end[i]; ++q) {
    int32_t j = at->index[q];
    if (v->bkx[j] == BK_FX) continue;
    if (idx) idx[num] = j;
    if (val) val[num] = at->value[q];
    ++num;
  }
  return num;
}

}  // namespace

// Gathers column k from its entries in rows that are not free and checks their number against
// varnz. A mismatch means that the matrix and the running counts have drifted apart, and it is
// reported as fatal.
int32_t prslv_gather_col(const prslv_gatherview *view, int32_t isrow, int32_t k, int32_t *idx,
                         double *val)
{
  int32_t num = gather_col(view, k, idx, val);
  if (num != view->varnz[k])
    sysenv_fatal(view->sysenv, __FILE__, __LINE__, "Variable. varnz[%d]: %d != %d", k,
                 view->varnz[k], num);
  return num;
}

// The row counterpart, checked against conz. isrow must be nonzero: this function cannot serve a
// column request.
int32_t prslv_gather_row(const prslv_gatherview *view, int32_t isrow, int32_t k, int32_t *idx,
                         double *val)
{
  SYSENV_ASSERT(view->sysenv, isrow != 0);
  int32_t num = gather_row(view, k, idx, val);
  if (num != view->conz[k])
    sysenv_fatal(view->sysenv, __FILE__, __LINE__, "i: %d num %d conzi[i]: %d", k, num,
                 view->conz[k]);
  return num;
}

// Serves both directions, with isrow choosing the matrix copy as well as the stored count it is
// checked against.
int32_t prslv_gather_rowcol(const prslv_gatherview *view, int32_t isrow, int32_t k, int32_t *idx,
                            double *val)
{
  int32_t num = isrow ? gather_row(view, k, idx, val) : gather_col(view, k, idx, val);
  int32_t stored = isrow ? view->conz[k] : view->varnz[k];
  if (num != stored)
    sysenv_fatal(view->sysenv, __FILE__, __LINE__, "i: %d num: %d nzi: %d", k, num, stored);
  return num;
}
