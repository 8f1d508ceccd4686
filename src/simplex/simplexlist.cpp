// The candidate list and the progress trend of the classic simplex.
#include "simplex/simplexlist.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "simplex/usimplex.h"

namespace {

// Absolute, and used for both measures: an infeasibility below it counts as zero, and an objective
// must rise by more than it to improve.
constexpr double kTrendTol = 1e-6;

// Removes the last listed entry; with zero its value becomes 0.
void droplast(simplexlistt *list, bool zero)
{
  const int32_t i = list->items[--list->count];
  // The cleared marker is what lets simplex_list_set list this index again.
  list->marks[i] = 0;
  if (zero) list->values[i] = 0.0;
}

// A rise of b over a beyond 10 % of the larger magnitude.
bool large(double a, double b)
{
  // Symmetric in a and b, so the callers must first establish which way the value moved. From 100
  // to 112 gives 12/112 = 0.107 and counts, 100 to 111 gives 0.099 and does not. Two zeros would
  // divide 0 by 0; the callers rule that out beforehand.
  return std::fabs(a - b) / std::max(std::fabs(a), std::fabs(b)) > 0.1;
}

}  // namespace

void simplex_list_init(int32_t nrow, int32_t ncol, int32_t dim, int32_t unused, int32_t *items,
                       int32_t *marks, double *values, simplexlistt *list)
{
  (void)unused;
  list->nrow = nrow;
  list->ncol = ncol;
  list->cursor = 0;
  list->dim = dim;
  list->count = 0;
  list->items = items;
  list->marks = marks;
  list->values = values;
}

void simplex_list_insert(simplexlistt *list, int32_t index, double value, int32_t capacity,
                         double threshold)
{
  int32_t *items = list->items;
  double *values = list->values;
  // A full list grows to capacity + 1 entries until the trim below, so items needs that extra
  // slot. With capacity 3 and values 9, 7, 4, inserting 8 gives 9, 8, 7, 4 and then drops 4. A
  // value equal to the last one does not enter a full list.
  if (list->count < capacity || (list->count > 0 && value > values[items[list->count - 1]])) {
    list->marks[index] = 1;
    values[index] = value;
    int32_t at = list->count++;
    items[at] = index;
    for (; at > 0 && value > values[items[at - 1]]; --at) std::swap(items[at], items[at - 1]);
  }
  // Runs even when the new index was refused, so a raised threshold can still remove an old entry.
  if (list->count > 0 && (threshold > values[items[list->count - 1]] || list->count > capacity))
    droplast(list, true);
}

void simplex_list_pop(simplexlistt *list, int32_t *index, double *value)
{
  *index = list->items[0];
  *value = list->values[*index];
  droplast(list, true);
}

void simplex_list_sort(simplexlistt *list, double threshold)
{
  int32_t *items = list->items;
  const double *values = list->values;
  // The strict comparison leaves equal values in their order.
  if (list->count >= 2)
    for (int32_t pass = 0; pass < list->count; ++pass)
      for (int32_t t = 0; t + 1 < list->count; ++t)
        if (values[items[t + 1]] > values[items[t]]) std::swap(items[t], items[t + 1]);
  while (list->count > 0 && threshold > values[items[list->count - 1]]) droplast(list, false);
}

void simplex_list_clear(simplexlistt *list)
{
  simplex_spvec_clear(list->items, list->marks, list->values, &list->count, list->dim);
  list->count = 0;
}

void simplex_list_set(sysenvt *sys, simplexlistt *list, int32_t index, double value)
{
  (void)sys;
  // The marker keeps an index from being listed twice, so count stays within dim. A new value for
  // a listed index does not move it, so sort before relying on the order.
  if (!list->marks[index]) {
    list->marks[index] = 1;
    list->items[list->count++] = index;
  }
  list->values[index] = value;
}

void simplex_list_set_if(simplexlistt *list, int32_t index, double value, double threshold)
{
  if (value >= threshold)
    simplex_list_set(nullptr, list, index, value);
  else
    list->values[index] = 0.0;
}

void simplex_trend_init(sysenvt *sys, simplextrendt *trend, int32_t iter, double infeas,
                        double objval)
{
  (void)sys;
  trend->bestiter = iter;
  trend->infeas = infeas;
  trend->objval = objval;
  trend->setbacks = 0;
}

int32_t simplex_trend_update(sysenvt *sys, simplextrendt *trend, int32_t iter, double infeas,
                             double objval)
{
  (void)sys;
  const double a = infeas, x = objval, A = trend->infeas, X = trend->objval;
  int32_t verdict = 0;
  // Once the reference is feasible, losing feasibility is a setback whatever the objective does;
  // otherwise the objective decides.
  if (A < kTrendTol) {
    if (a > kTrendTol)
      verdict = -1;
    else if (x > X + kTrendTol)
      verdict = 1;
    else if (std::fabs(x) <= kTrendTol && std::fabs(X) <= kTrendTol)
      verdict = 0;
    else if (X <= x + kTrendTol)
      verdict = 0;
    else
      verdict = large(X, x) ? -1 : 0;
  } else {
    if (a < kTrendTol || a < A - kTrendTol)
      verdict = 1;
    else if (std::fabs(a) <= kTrendTol && std::fabs(A) <= kTrendTol)
      verdict = 0;
    else if (a - kTrendTol <= A)
      verdict = 0;
    else
      verdict = large(A, a) ? -1 : 0;
  }
  // A verdict of 0 keeps the old reference, so small losses add up: with feasible states, an
  // objective going 100, 95, 89 gives 0 at 95 and -1 at 89, since 11/100 exceeds 0.1.
  if (verdict != 0) {
    trend->infeas = a;
    trend->objval = x;
  }
  if (verdict == 1) trend->bestiter = iter;
  if (verdict == -1) ++trend->setbacks;
  return verdict;
}
