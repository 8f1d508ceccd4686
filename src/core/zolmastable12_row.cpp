// Rows and the objective of the snake-case interface.
//
// Row i is the task's affine expression i: a sparse linear form over the
// variables (row i of F), terms in the matrix variables (weighted sums of
// symmetric matrices) and a constant g. The writers forward to the library's
// affine-expression functions, turning slices into the lists those take
// (one library call per slice); the column writers check every index
// before anything is written. The readers cut their output at the room the
// caller gives, reading straight into the caller's arrays where a row or
// column fits and through a temporary copy for the one that is cut.
//
// The objective is one of the rows, chosen by index and kept in the handle;
// its sense lives in the task.
#include <algorithm>

#include "core/zolmastable12.h"
#include "zolma/zolmaafe.h"
#include "zolma/zolmaframe.h"

namespace {

// Running sums of counts (the start of each entry) and their total.
template <class Count>
zlm12_vector<int64_t> starts(int64_t count, const Count *counts, int64_t *total)
{
  zlm12_vector<int64_t> s(static_cast<size_t>(count));
  int64_t sum = 0;
  for (int64_t k = 0; k < count; ++k) {
    s[k] = sum;
    sum += counts[k];
  }
  *total = sum;
  return s;
}

// Every row index against the rows, with the argument name "row_idxs".
int32_t checkrows(ZLMtask_t task, int64_t n, const int64_t *rows)
{
  const int64_t numrow = zlm12_numrow(task);
  for (int64_t k = 0; k < n; ++k)
    if (const int32_t r = zlm12_checkindex(task, rows[k], numrow, "row_idxs")) return r;
  return ZLM_RES_OK;
}

int32_t rowcount(ZLMtask_t task, int64_t i, int32_t *n)
{
  return ZLM_getafefrownumnz(task, i, n);
}

// A count the caller leaves out (null) is skipped, as for the rows.
int32_t colcount(ZLMtask_t task, int32_t j, int64_t *n)
{
  int64_t count = 0;
  const int32_t r = zolmaf_getcol(task, j, &count, nullptr, nullptr);
  if (n) *n = count;
  return r;
}

// Reads a vector of n entries into (idx, val) from position *pos, cut at the
// room: straight into the outputs when it fits, else through a copy of
// which the first room - *pos entries are kept. *pos advances.
template <class Index, class Read>
int32_t readcut(int64_t n, int64_t room, Index *idx, double *val, int64_t *pos, Read read)
{
  if (*pos + n <= room) {
    if (const int32_t r = read(idx + *pos, val + *pos)) return r;
    *pos += n;
    return ZLM_RES_OK;
  }
  if (*pos >= room) return ZLM_RES_OK;
  zlm12_vector<Index> i(static_cast<size_t>(n));
  zlm12_vector<double> v(static_cast<size_t>(n));
  if (const int32_t r = read(i.data(), v.data())) return r;
  const int64_t take = room - *pos;
  std::copy(i.begin(), i.begin() + take, idx + *pos);
  std::copy(v.begin(), v.begin() + take, val + *pos);
  *pos = room;
  return ZLM_RES_OK;
}

int32_t readrow(ZLMtask_t task, int64_t i, int64_t n, int64_t room, int32_t *idx, double *val,
                int64_t *pos)
{
  return readcut(n, room, idx, val, pos, [&](int32_t *ix, double *v) {
    int32_t got = 0;
    return ZLM_getafefrow(task, i, &got, ix, v);
  });
}

int32_t readcol(ZLMtask_t task, int32_t j, int64_t n, int64_t room, int64_t *idx, double *val,
                int64_t *pos)
{
  return readcut(n, room, idx, val, pos, [&](int64_t *ix, double *v) {
    int64_t got = 0;
    return zolmaf_getcol(task, j, &got, ix, v);
  });
}

}  // namespace

// ---- Counts ---------------------------------------------------------------------------------

ZLMint32t ZLM12_reserve_num_row(zlm12_task *h, ZLMint64t count)
{
  return zlm12_call(h, [&]() -> int32_t { return ZLM_putmaxnumafe(h->task, count); });
}

ZLMint64t ZLM12_get_num_row(zlm12_task *h)
{
  return zlm12_value<int64_t>(h, 0, [&] { return zlm12_numrow(h->task); });
}

ZLMint32t ZLM12_append_rows(zlm12_task *h, ZLMint64t count)
{
  return zlm12_call(h, [&]() -> int32_t { return ZLM_appendafes(h->task, count); });
}

// ---- Writers by row -------------------------------------------------------------------------

ZLMint32t ZLM12_put_row(zlm12_task *h, ZLMint64t i, ZLMint32t nz, const ZLMint32t *vars,
                        const ZLMrealt *values)
{
  return zlm12_call(h, [&]() -> int32_t { return ZLM_putafefrow(h->task, i, nz, vars, values); });
}

ZLMint32t ZLM12_put_row_slice(zlm12_task *h, ZLMint64t first, ZLMint64t count, const ZLMint32t *nzs,
                              const ZLMint32t *vars, const ZLMrealt *values)
{
  return zlm12_call(h, [&]() -> int32_t {
    if (count <= 0)
      return ZLM_putafefrowlist(h->task, count, nullptr, nzs, nullptr, 0, vars, values);
    if (const int32_t r = zolmaframe_checkarrays(h->task, count, {{nzs, "nzs"}})) return r;
    zlm12_vector<int64_t> rows(static_cast<size_t>(count));
    for (int64_t k = 0; k < count; ++k) rows[k] = first + k;
    int64_t total = 0;
    const zlm12_vector<int64_t> ptr = starts(count, nzs, &total);
    return ZLM_putafefrowlist(h->task, count, rows.data(), nzs, ptr.data(), total, vars, values);
  });
}

// Rows set before a failing row stay set.
ZLMint32t ZLM12_put_row_list(zlm12_task *h, ZLMint64t count, const ZLMint64t *rows,
                             const ZLMint32t *nzs, const ZLMint32t *const *vars,
                             const ZLMrealt *const *values)
{
  return zlm12_call(h, [&]() -> int32_t {
    const int64_t numrow = zlm12_numrow(h->task);
    if (const int32_t r = zolmaframe_checkarrays(
            h->task, count, {{rows, "rows"}, {nzs, "nzs"}, {vars, "vars"}, {values, "values"}}))
      return r;
    for (int64_t k = 0; k < count; ++k)
      if (rows[k] < 0 || rows[k] >= numrow)
        return resreport_err_afe_invalid_index(__FILE__, __LINE__, h->task, rows[k], numrow);
    for (int64_t k = 0; k < count; ++k)
      if (const int32_t r = ZLM_putafefrow(h->task, rows[k], nzs[k], vars[k], values[k])) return r;
    return ZLM_RES_OK;
  });
}

ZLMint32t ZLM12_put_row_g(zlm12_task *h, ZLMint64t i, ZLMrealt g)
{
  return zlm12_call(h, [&]() -> int32_t { return ZLM_putafeg(h->task, i, g); });
}

ZLMint32t ZLM12_put_row_slice_g(zlm12_task *h, ZLMint64t first, ZLMint64t count, const ZLMrealt *g)
{
  return zlm12_call(h, [&]() -> int32_t {
    if (count <= 0) return ZLM_putafeglist(h->task, count, nullptr, g);
    zlm12_vector<int64_t> rows(static_cast<size_t>(count));
    for (int64_t k = 0; k < count; ++k) rows[k] = first + k;
    return ZLM_putafeglist(h->task, count, rows.data(), g);
  });
}

ZLMint32t ZLM12_put_row_list_g(zlm12_task *h, ZLMint64t count, const ZLMint64t *rows,
                               const ZLMrealt *g)
{
  return zlm12_call(h, [&]() -> int32_t { return ZLM_putafeglist(h->task, count, rows, g); });
}

// ---- Writers by column and by entry ---------------------------------------------------------

ZLMint32t ZLM12_put_col(zlm12_task *h, ZLMint32t j, ZLMint64t nz, const ZLMint64t *rows,
                        const ZLMrealt *values)
{
  return zlm12_call(h, [&]() -> int32_t { return ZLM_putafefcol(h->task, j, nz, rows, values); });
}

ZLMint32t ZLM12_put_col_slice(zlm12_task *h, ZLMint32t first, ZLMint32t count, const ZLMint64t *nzs,
                              const ZLMint64t *rows, const ZLMrealt *values)
{
  return zlm12_call(h, [&]() -> int32_t {
    bool empty = false;
    if (const int32_t r =
            zlm12_checkslice(h->task, first, count, zlm12_numvar(h->task), ZLM12_SLICE_A, &empty))
      return r;
    if (empty) return ZLM_RES_OK;
    if (const int32_t r = zolmaframe_checkarrays(h->task, count, {{nzs, "nzs"}})) return r;
    int64_t total = 0;
    const zlm12_vector<int64_t> ptr = starts(count, nzs, &total);
    if (const int32_t r =
            zolmaframe_checkarrays(h->task, total, {{rows, "rows"}, {values, "values"}}))
      return r;
    if (const int32_t r = checkrows(h->task, total, rows)) return r;
    for (int32_t k = 0; k < count; ++k)
      if (const int32_t r =
              ZLM_putafefcol(h->task, first + k, nzs[k], rows + ptr[k], values + ptr[k]))
        return r;
    return ZLM_RES_OK;
  });
}

ZLMint32t ZLM12_put_col_list(zlm12_task *h, ZLMint32t count, const ZLMint32t *vars,
                             const ZLMint64t *nzs, const ZLMint64t *const *rows,
                             const ZLMrealt *const *values)
{
  return zlm12_call(h, [&]() -> int32_t {
    const int32_t numvar = zlm12_numvar(h->task);
    if (const int32_t r = zolmaframe_checkarrays(
            h->task, count, {{vars, "vars"}, {nzs, "nzs"}, {rows, "rows"}, {values, "values"}}))
      return r;
    for (int32_t k = 0; k < count; ++k) {
      if (const int32_t r = zlm12_checkindex(h->task, vars[k], numvar, "var_idxs")) return r;
      if (nzs[k] > 0)
        if (const int32_t r = checkrows(h->task, nzs[k], rows[k])) return r;
    }
    for (int32_t k = 0; k < count; ++k)
      if (const int32_t r = ZLM_putafefcol(h->task, vars[k], nzs[k], rows[k], values[k])) return r;
    return ZLM_RES_OK;
  });
}

ZLMint32t ZLM12_put_ijc(zlm12_task *h, ZLMint64t i, ZLMint32t j, ZLMrealt value)
{
  return zlm12_call(h, [&]() -> int32_t { return ZLM_putafefentry(h->task, i, j, value); });
}

ZLMint32t ZLM12_put_ijc_list(zlm12_task *h, ZLMint64t count, const ZLMint64t *rows,
                             const ZLMint32t *vars, const ZLMrealt *values)
{
  return zlm12_call(
      h, [&]() -> int32_t { return ZLM_putafefentrylist(h->task, count, rows, vars, values); });
}

ZLMint32t ZLM12_put_bar_entry(zlm12_task *h, ZLMint64t i, ZLMint32t j, ZLMint64t numterms,
                              const ZLMint64t *symmats, const ZLMrealt *weights)
{
  return zlm12_call(h, [&]() -> int32_t {
    return ZLM_putafebarfentry(h->task, i, j, numterms, symmats, weights);
  });
}

ZLMint32t ZLM12_put_bar_entry_list(zlm12_task *h, ZLMint64t count, const ZLMint64t *rows,
                                   const ZLMint32t *barvars, const ZLMint64t *numterms,
                                   const ZLMint64t *symmats, const ZLMrealt *weights)
{
  return zlm12_call(h, [&]() -> int32_t {
    if (count <= 0)
      return ZLM_putafebarfentrylist(h->task, count, rows, barvars, numterms, nullptr, 0, symmats,
                                     weights);
    if (const int32_t r = zolmaframe_checkarrays(
            h->task, count, {{rows, "rows"}, {barvars, "barvars"}, {numterms, "numterms"}}))
      return r;
    int64_t total = 0;
    const zlm12_vector<int64_t> ptr = starts(count, numterms, &total);
    return ZLM_putafebarfentrylist(h->task, count, rows, barvars, numterms, ptr.data(), total,
                                   symmats, weights);
  });
}

ZLMint32t ZLM12_put_bar_row(zlm12_task *h, ZLMint64t i, ZLMint32t count, const ZLMint32t *barvars,
                            const ZLMint64t *numterms, const ZLMint64t *symmats,
                            const ZLMrealt *weights)
{
  return zlm12_call(h, [&]() -> int32_t {
    if (count <= 0)
      return ZLM_putafebarfrow(h->task, i, count, barvars, numterms, nullptr, 0, symmats, weights);
    if (const int32_t r =
            zolmaframe_checkarrays(h->task, count, {{barvars, "barvars"}, {numterms, "numterms"}}))
      return r;
    int64_t total = 0;
    const zlm12_vector<int64_t> ptr = starts(count, numterms, &total);
    return ZLM_putafebarfrow(h->task, i, count, barvars, numterms, ptr.data(), total, symmats,
                             weights);
  });
}

// ---- Readers --------------------------------------------------------------------------------

ZLMint32t ZLM12_get_row_num_nz(zlm12_task *h, ZLMint64t i, ZLMint32t *nz)
{
  return zlm12_call(h, [&]() -> int32_t { return rowcount(h->task, i, nz); });
}

ZLMint32t ZLM12_get_row_slice_num_nz(zlm12_task *h, ZLMint64t first, ZLMint64t count,
                                     ZLMint64t *total)
{
  return zlm12_call(h, [&]() -> int32_t {
    if (total) *total = 0;
    bool empty = false;
    if (const int32_t r =
            zlm12_checkslice(h->task, first, count, zlm12_numrow(h->task), ZLM12_SLICE_A, &empty))
      return r;
    int64_t sum = 0;
    for (int64_t k = 0; !empty && k < count; ++k) {
      int32_t n = 0;
      if (const int32_t r = rowcount(h->task, first + k, &n)) return r;
      sum += n;
    }
    if (total) *total = sum;
    return ZLM_RES_OK;
  });
}

ZLMint32t ZLM12_get_row(zlm12_task *h, ZLMint64t i, ZLMint32t room, ZLMint32t *vars,
                        ZLMrealt *values)
{
  return zlm12_call(h, [&]() -> int32_t {
    if (const int32_t r = zlm12_checkindex(h->task, i, zlm12_numrow(h->task), "index")) return r;
    int32_t n = 0;
    if (const int32_t r = rowcount(h->task, i, &n)) return r;
    int64_t pos = 0;
    return readrow(h->task, i, n, std::max<int64_t>(room, 0), vars, values, &pos);
  });
}

ZLMint32t ZLM12_get_row_slice(zlm12_task *h, ZLMint64t first, ZLMint64t count, ZLMint64t room,
                              ZLMint32t *nzs, ZLMint32t *vars, ZLMrealt *values)
{
  return zlm12_call(h, [&]() -> int32_t {
    bool empty = false;
    if (const int32_t r =
            zlm12_checkslice(h->task, first, count, zlm12_numrow(h->task), ZLM12_SLICE_A, &empty))
      return r;
    if (!empty)
      if (const int32_t r = zolmaframe_checkarrays(h->task, count, {{nzs, "nzs"}})) return r;
    int64_t pos = 0;
    for (int64_t k = 0; !empty && k < count; ++k) {
      if (const int32_t r = rowcount(h->task, first + k, &nzs[k])) return r;
      if (const int32_t r =
              readrow(h->task, first + k, nzs[k], std::max<int64_t>(room, 0), vars, values, &pos))
        return r;
    }
    return ZLM_RES_OK;
  });
}

ZLMint32t ZLM12_get_col_num_nz(zlm12_task *h, ZLMint32t j, ZLMint64t *nz)
{
  return zlm12_call(h, [&]() -> int32_t {
    if (const int32_t r = zlm12_checkindex(h->task, j, zlm12_numvar(h->task), "index")) return r;
    return colcount(h->task, j, nz);
  });
}

ZLMint32t ZLM12_get_col_slice_num_nz(zlm12_task *h, ZLMint32t first, ZLMint32t count,
                                     ZLMint64t *total)
{
  return zlm12_call(h, [&]() -> int32_t {
    if (total) *total = 0;
    bool empty = false;
    if (const int32_t r =
            zlm12_checkslice(h->task, first, count, zlm12_numvar(h->task), ZLM12_SLICE_A, &empty))
      return r;
    int64_t sum = 0;
    for (int32_t k = 0; !empty && k < count; ++k) {
      int64_t n = 0;
      if (const int32_t r = colcount(h->task, first + k, &n)) return r;
      sum += n;
    }
    if (total) *total = sum;
    return ZLM_RES_OK;
  });
}

ZLMint32t ZLM12_get_col(zlm12_task *h, ZLMint32t j, ZLMint64t room, ZLMint64t *rows,
                        ZLMrealt *values)
{
  return zlm12_call(h, [&]() -> int32_t {
    if (const int32_t r = zlm12_checkindex(h->task, j, zlm12_numvar(h->task), "index")) return r;
    int64_t n = 0;
    if (const int32_t r = colcount(h->task, j, &n)) return r;
    int64_t pos = 0;
    return readcol(h->task, j, n, std::max<int64_t>(room, 0), rows, values, &pos);
  });
}

ZLMint32t ZLM12_get_col_slice(zlm12_task *h, ZLMint32t first, ZLMint32t count, ZLMint64t room,
                              ZLMint64t *nzs, ZLMint64t *rows, ZLMrealt *values)
{
  return zlm12_call(h, [&]() -> int32_t {
    bool empty = false;
    if (const int32_t r =
            zlm12_checkslice(h->task, first, count, zlm12_numvar(h->task), ZLM12_SLICE_A, &empty))
      return r;
    if (!empty)
      if (const int32_t r = zolmaframe_checkarrays(h->task, count, {{nzs, "nzs"}})) return r;
    int64_t pos = 0;
    for (int32_t k = 0; !empty && k < count; ++k) {
      if (const int32_t r = colcount(h->task, first + k, &nzs[k])) return r;
      if (const int32_t r =
              readcol(h->task, first + k, nzs[k], std::max<int64_t>(room, 0), rows, values, &pos))
        return r;
    }
    return ZLM_RES_OK;
  });
}

// ---- Objective ------------------------------------------------------------------------------

void ZLM12_put_obj_sense(zlm12_task *h, uint32_t sense)
{
  zlm12_void(h, [&] {
    if (sense <= 1) ZLM_putobjsense(h->task, static_cast<int32_t>(sense));
  });
}

ZLMint32t ZLM12_get_obj_sense(zlm12_task *h)
{
  return zlm12_value<int32_t>(h, 0, [&] {
    int32_t sense = ZLM_OBJECTIVE_SENSE_MINIMIZE;
    ZLM_getobjsense(h->task, &sense);
    return sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? 1 : 0;
  });
}

ZLMint32t ZLM12_put_obj_row(zlm12_task *h, ZLMint64t row)
{
  return zlm12_call(h, [&]() -> int32_t {
    if (const int32_t r = zlm12_checkindex(h->task, row, zlm12_numrow(h->task), "index")) return r;
    h->objective_row = row;
    return ZLM_RES_OK;
  });
}

void ZLM12_get_obj_row(zlm12_task *h, ZLMint64t *row, ZLMint32t *isset)
{
  zlm12_void(h, [&] {
    const bool set = h->objective_row >= 0;
    if (isset) *isset = set ? 1 : 0;
    if (set && row) *row = h->objective_row;
  });
}
