// Shared helpers of the classic simplex: random numbers, the fraction test,
// sparse work-vector kernels and acolt upkeep. None of them fails; indexes
// are trusted.
#include "simplex/usimplex.h"

#include <algorithm>
#include <cmath>

#include "cpub/ivec.h"
#include "cpub/rvector.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "zolma.h"

namespace {

// The list is walked while it is shorter than 0.3 d (and not all of it).
bool walk_list(int32_t count, int32_t d)
{
  // With d = 100, a count of 20 walks the list, while 40 walks all 100 positions. As the full walk
  // ignores the list, the entries off the list must be zero for both ways to give the same result.
  return count != d && static_cast<double>(count) < 0.3 * static_cast<double>(d);
}

// Adds t * source to both targets over the listed (or all) entries.
void apply_step(const int32_t *list, const double *source, int32_t count, int32_t d, double t,
                double *target1, double *target2)
{
  const bool sparse = walk_list(count, d);
  const int32_t len = sparse ? count : d;
  for (int32_t k = 0; k < len; ++k) {
    const int32_t i = sparse ? list[k] : k;
    target1[i] += t * source[i];
    target2[i] += t * source[i];
  }
}

void unlist(simplexacoltlistt *listed, int32_t j)
{
  // Positions are stored from 1, so that 0 can mean not listed.
  const int32_t at = listed->pos[j] - 1;
  const int32_t last = listed->list[listed->count - 1];
  // The last entry fills the gap, so the order of the list is not kept: taking 4 out of {4, 7, 9}
  // leaves {9, 7}. pos[j] is cleared after pos[last] is set, because both are the same element
  // when j is itself last.
  listed->list[at] = last;
  listed->pos[last] = at + 1;
  listed->pos[j] = 0;
  --listed->count;
}

void enlist(simplexacoltlistt *listed, int32_t j)
{
  listed->list[listed->count++] = j;
  listed->pos[j] = listed->count;
}

// With rowlen given, the live length of a row is kept there and the matrix's own end stays put;
// otherwise begin and end define it. remove_from_row shortens whichever of the two is in use.
int32_t row_length(const spmatt *acolt, const int32_t *rowlen, int32_t i)
{
  if (rowlen) return rowlen[i];
  int32_t len = 0;
  spmat_getvecnnz(acolt, i, &len);
  return len;
}

// Takes column j out of row i of acolt by swapping it with the row's last
// entry; a row without j is left alone.
void remove_from_row(spmatt *acolt, int32_t *rowlen, int32_t i, int32_t j)
{
  const int64_t start = acolt->begin[i];
  const int32_t len = row_length(acolt, rowlen, i);
  int32_t at = -1;
  for (int32_t k = 0; k < len && at < 0; ++k)
    if (acolt->index[start + k] == j) at = k;
  if (at < 0) return;
  const int32_t last = len - 1;
  int32_t *idx = acolt->index + start;
  double *val = acolt->value + start;
  // Index and value are swapped together, and the removed entry ends up just behind the live part:
  // taking 5 out of 5, 2, 8 gives 8, 2 with 5 behind them.
  ivec_swap32i(at, last, idx);
  rvec_swap(at, last, val);
  if (rowlen)
    --rowlen[i];
  else
    --acolt->end[i];
}

// work[map[k]] = array[k], then the whole of work back into array.
template <typename T>
void permute(int32_t n, const int32_t *map, T *array, T *work)
{
  // map must be a permutation of 0 to n - 1, since a target it misses would copy back whatever
  // work held before. work needs n entries apart from array.
  for (int32_t k = 0; k < n; ++k) work[map[k]] = array[k];
  std::copy(work, work + n, array);
}

}  // namespace

void simplex_permuteivec(int32_t n, const int32_t *map, int32_t *array, int32_t *work)
{
  permute(n, map, array, work);
}

void simplex_permutervec(int32_t n, const int32_t *map, double *array, double *work)
{
  permute(n, map, array, work);
}

// A state from 0 to 32748 stays in that range and the product fits 32 bits, so the result lies in
// [0, 1). State 1 becomes 10281 and returns about 0.314.
double simplex_random(int32_t *state)
{
  *state = (*state * 10278 + 3) % 32749;
  return static_cast<double>(*state) / 32749.0;
}

// The fraction is taken from the floor, so it is never negative: x = -0.25 has fraction 0.75,
// which is not below t = 0.5.
int32_t simplex_fracbelow(double x, double t) { return x - std::floor(x) < t ? 1 : 0; }

void simplex_spvec_clear(const int32_t *list, int32_t *marker, double *value, int32_t *count,
                         int32_t d)
{
  // The count is reset only when marker and value are both given. With one of them it is kept, so
  // the same list can still serve to clear the other.
  if (walk_list(*count, d)) {
    if (marker && value) {
      for (int32_t k = 0; k < *count; ++k) {
        value[list[k]] = 0.0;
        marker[list[k]] = 0;
      }
      *count = 0;
    } else if (marker) {
      ivec_zeroindexed32(*count, marker, list);
    } else if (value) {
      for (int32_t k = 0; k < *count; ++k) value[list[k]] = 0.0;
    }
    return;
  }
  if (value)
    for (int32_t i = 0; i < d; ++i) value[i] = 0.0;
  if (marker) ivec_zero32(d, marker);
  if (marker && value) *count = 0;
}

double simplex_dual_step(const int32_t *list, const int32_t *marker, const double *source,
                         int32_t count, int32_t d, double t, double *target1, double *target2)
{
  (void)marker;
  // A zero step leaves both targets untouched and skips the walk.
  if (t != 0.0) apply_step(list, source, count, d, t, target1, target2);
  return t;
}

double simplex_dual_step_clear(const int32_t *list, int32_t *marker, double *source,
                               int32_t *count, int32_t d, double t, double *target1,
                               double *target2)
{
  if (t == 0.0) {
    simplex_spvec_clear(list, marker, source, count, d);
    return t;
  }
  apply_step(list, source, *count, d, t, target1, target2);
  // The clearing works on a copy, so after a nonzero step the caller's count keeps its value; the
  // zero step above passes the caller's own count.
  int32_t kept = *count;
  simplex_spvec_clear(list, marker, source, &kept, d);
  return t;
}

// Keeps acolt in step with a basis change without always editing it. A listed column is one whose
// presence in acolt is the opposite of what it should be, so a second change of the same column
// just takes it off the list. Logicals (indexes below m) and negative indexes are skipped.
void simplex_acolt_update(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, int32_t m,
                          int32_t n, const int32_t *skx, const spmatt *a, spmatt *acolt,
                          int64_t builtnnz, int32_t *rowlen, simplexacoltlistt *listed,
                          int32_t q, int32_t p)
{
  systimert start;
  if (par->timing) sysenv_timerstart(sys, &start);
  if (q >= m && q < m + n) {
    const int32_t j = q - m;
    if (listed->pos[j] != 0) {
      unlist(listed, j);
    } else {
      // Sums the lengths of the rows that column j touches, a bound on the entries remove_from_row
      // would scan.
      double work = 0.0;
      for (int64_t k = a->begin[j]; k < a->end[j]; ++k)
        work += row_length(acolt, rowlen, a->index[k]);
      const double e = sysenv_int64todouble(sys, builtnnz);
      // With n = 1000, m = 500 and builtnnz = 5000 the limit is 12000 / 50 = 240. A column costing
      // more stays in acolt and is listed instead.
      double threshold = (static_cast<double>(n) + 2.0 * e + 2.0 * static_cast<double>(m)) / 50.0;
      if (threshold < 100.0) threshold = 100.0;
      if (work > threshold) {
        enlist(listed, j);
      } else {
        for (int64_t k = a->begin[j]; k < a->end[j]; ++k)
          remove_from_row(acolt, rowlen, a->index[k], j);
      }
    }
  }
  if (p >= m && p < m + n && skx[p - m] != ZLM_SK_FIX) {
    const int32_t j = p - m;
    // If listed, the column's entries were never taken out of acolt and count again; if not, they
    // are missing and the list records that.
    if (listed->pos[j] != 0)
      unlist(listed, j);
    else
      enlist(listed, j);
  }
  if (par->timing) simplex_timer_add(sys, par, stat, stat->slot, SIMPLEX_TIMER_ACOLT, &start);
}
