// Two small records of the classic simplex. The candidate list: a set of
// indices over 0..dim-1 held as a packed item list, a marker and a value
// per index (arrays of the caller, zero at initialization), kept in
// descending order of value by the bounded insert and the sort, or unordered
// by the setters. The progress trend: the best state seen so far (an
// infeasibility that should fall, an objective that should rise) against
// which each new state counts as an improvement, no change or a setback.
// Nothing here allocates, fails or reports.
#ifndef ZOLMA_SIMPLEX_SIMPLEXLIST_H
#define ZOLMA_SIMPLEX_SIMPLEXLIST_H

#include <cstdint>

struct sysenvt;

struct simplexlistt {
  int32_t nrow;
  int32_t ncol;
  int32_t cursor;  // the owner's scan position
  int32_t dim;
  int32_t count;
  int32_t *items;
  int32_t *marks;
  double *values;
};

void simplex_list_init(int32_t nrow, int32_t ncol, int32_t dim, int32_t unused, int32_t *items,
                       int32_t *marks, double *values, simplexlistt *list);
// Inserts an index that is not listed when the list has room or its value
// beats the last one, in order; then removes the last entry once when it
// lies below the threshold or the list is over capacity.
void simplex_list_insert(simplexlistt *list, int32_t index, double value, int32_t capacity,
                         double threshold);
// The first entry, and removes the last one (count >= 1).
void simplex_list_pop(simplexlistt *list, int32_t *index, double *value);
// Descending bubble sort, then the trailing entries below the threshold
// leave (keeping their values).
void simplex_list_sort(simplexlistt *list, double threshold);
void simplex_list_clear(simplexlistt *list);
void simplex_list_set(sysenvt *sys, simplexlistt *list, int32_t index, double value);
// Lists the index with the value when value >= threshold, else zeroes its
// value (a listed index stays listed).
void simplex_list_set_if(simplexlistt *list, int32_t index, double value, double threshold);

// The names the primal simplex's pricing gives the candidate list and its
// operations.
using simplex_sparsevec = simplexlistt;
inline constexpr auto &simplex_sparsevec_init = simplex_list_init;
inline constexpr auto &simplex_sparsevec_insertbounded = simplex_list_insert;
inline constexpr auto &simplex_sparsevec_put = simplex_list_set;
inline constexpr auto &simplex_sparsevec_putabove = simplex_list_set_if;
inline constexpr auto &simplex_sparsevec_sorttrim = simplex_list_sort;
inline constexpr auto &simplex_sparsevec_takefirst = simplex_list_pop;
inline constexpr auto &simplex_sparsevec_clear = simplex_list_clear;

struct simplextrendt {
  int32_t bestiter;
  double infeas;
  double objval;
  int32_t setbacks;
};

void simplex_trend_init(sysenvt *sys, simplextrendt *trend, int32_t iter, double infeas,
                        double objval);
// 1 improvement (the reference moves), 0 no change, -1 setback (the
// reference moves but not its iteration; counted).
int32_t simplex_trend_update(sysenvt *sys, simplextrendt *trend, int32_t iter, double infeas,
                             double objval);

#endif
