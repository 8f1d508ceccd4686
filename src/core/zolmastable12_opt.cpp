// Optimization entry and input solutions of the snake-case interface.
//
// Before a solve the inner task is brought up to date from what the handle
// keeps outside it: the objective row (the objective sync) and the input
// solutions (the push). The task is then solved locally, or remotely when a
// server address is set, and the list of solutions it defines is recorded
// in the fixed order integer, interior-point, basic; the solution queries
// number the solutions by their place in that list.
//
// The push gives the task, for each solution type, the most recently made
// input solution of that type; a vector the type does not hold (bound duals
// of the integer solution; matrix-variable values and constraint duals of
// all but the interior-point solution) is not given. A failing put ends the
// push with its code and keeps the input solutions for the next attempt;
// otherwise they are all dropped.
#include <algorithm>
#include <string>

#include "core/zolmastable12.h"

namespace {

constexpr int32_t kNumIinf = 138;
constexpr int32_t kNumLiinf = 28;
constexpr int32_t kNumDinf = 134;

// Library solution type of a layer solution key, or -1.
int32_t libsol(int32_t key)
{
  switch (key) {
    case 0: return ZLM_SOL_BAS;
    case 1: return ZLM_SOL_ITR;
    case 2: return ZLM_SOL_ITG;
    default: return -1;
  }
}

// Layer key of a library solution type.
int32_t solkey(int32_t s)
{
  return s == ZLM_SOL_BAS ? 0 : s == ZLM_SOL_ITR ? 1 : 2;
}

// barC without any term: every matrix variable that has one gets an empty
// sum (one already empty is left as it is).
int32_t clearbarc(ZLMtask_t task)
{
  int64_t nz = 0;
  if (const int32_t r = ZLM_getnumbarcnz(task, &nz)) return r;
  if (nz == 0) return ZLM_RES_OK;
  zlm12_vector<int64_t> idx(static_cast<size_t>(nz));
  if (const int32_t r = ZLM_getbarcsparsity(task, nz, &nz, idx.data())) return r;
  for (int64_t k = 0; k < nz; ++k) {
    int32_t j = 0;
    int64_t terms = 0;
    if (const int32_t r = ZLM_getbarcidxinfo(task, idx[k], &terms)) return r;
    if (terms == 0) continue;
    if (const int32_t r = ZLM_getbarcidxj(task, idx[k], &j)) return r;
    if (const int32_t r = ZLM_putbarcj(task, j, 0, nullptr, nullptr)) return r;
  }
  return ZLM_RES_OK;
}

// barC_j := the matrix-variable terms of the row.
int32_t rowtobarc(ZLMtask_t task, int64_t row)
{
  int32_t entries = 0;
  int64_t terms = 0;
  if (const int32_t r = ZLM_getafebarfrowinfo(task, row, &entries, &terms)) return r;
  if (entries <= 0) return ZLM_RES_OK;
  zlm12_vector<int32_t> barvar(static_cast<size_t>(entries));
  zlm12_vector<int64_t> ptr(static_cast<size_t>(entries)), num(static_cast<size_t>(entries));
  zlm12_vector<int64_t> idx(static_cast<size_t>(terms));
  zlm12_vector<double> w(static_cast<size_t>(terms));
  if (const int32_t r =
          ZLM_getafebarfrow(task, row, barvar.data(), ptr.data(), num.data(), idx.data(), w.data()))
    return r;
  for (int32_t e = 0; e < entries; ++e)
    if (const int32_t r =
            ZLM_putbarcj(task, barvar[e], num[e], idx.data() + ptr[e], w.data() + ptr[e]))
      return r;
  return ZLM_RES_OK;
}

// c := the linear part of the row (all zero without a row).
int32_t rowtoc(ZLMtask_t task, int64_t row)
{
  const int32_t n = zlm12_numvar(task);
  zlm12_vector<double> c(static_cast<size_t>(n), 0.0);
  if (row >= 0) {
    int32_t nz = 0;
    if (const int32_t r = ZLM_getafefrownumnz(task, row, &nz)) return r;
    zlm12_vector<int32_t> vars(static_cast<size_t>(nz));
    zlm12_vector<double> vals(static_cast<size_t>(nz));
    if (const int32_t r = ZLM_getafefrow(task, row, &nz, vars.data(), vals.data())) return r;
    for (int32_t k = 0; k < nz; ++k) c[vars[k]] = vals[k];
  }
  return n > 0 ? ZLM_putcslice(task, 0, n, c.data()) : ZLM_RES_OK;
}

// ---- The push -------------------------------------------------------------------------------

// v resized to n, new entries 0.
const double *sized(zlm12_vector<double> &v, int64_t n)
{
  v.resize(static_cast<size_t>(n), 0.0);
  return v.data();
}

int32_t pushbarvars(ZLMtask_t task, zlm12_solution &s)
{
  const int32_t nbv = zlm12_numbarvar(task);
  int64_t total = 0;
  for (int32_t j = 0; j < nbv; ++j) total += zlm12_packedsize(zlm12_barvardim(task, j));
  const double *barx = sized(s.barx, total);
  const double *bars = sized(s.bars, total);
  int64_t offset = 0;
  for (int32_t j = 0; j < nbv; ++j) {
    if (const int32_t r = ZLM_putbarxj(task, ZLM_SOL_ITR, j, barx + offset)) return r;
    if (const int32_t r = ZLM_putbarsj(task, ZLM_SOL_ITR, j, bars + offset)) return r;
    offset += zlm12_packedsize(zlm12_barvardim(task, j));
  }
  return ZLM_RES_OK;
}

// The stored dual vector of each constraint, padded with zeros to its
// dimension; constraints without stored values are skipped. A put the
// library refuses is reported by it and does not stop the push.
void pushdoty(ZLMtask_t task, const zlm12_solution &s)
{
  const int64_t numcon =
      std::min<int64_t>(static_cast<int64_t>(s.doty_offsets.size()), zlm12_numcon(task));
  zlm12_vector<double> padded;
  for (int64_t i = 0; i < numcon; ++i) {
    const int64_t length = s.doty_lengths[i];
    if (length <= 0) continue;
    int64_t dim = 0;
    if (ZLM_getaccn(task, i, &dim) != ZLM_RES_OK) continue;
    const double *values = s.doty_values.data() + s.doty_offsets[i];
    if (length < dim) {
      padded.assign(values, values + length);
      padded.resize(static_cast<size_t>(dim), 0.0);
      values = padded.data();
    }
    ZLM_putaccdoty(task, ZLM_SOL_ITR, i, values);
  }
}

int32_t pushone(ZLMtask_t task, int32_t sol, zlm12_solution &s)
{
  const int32_t n = zlm12_numvar(task);
  if (const int32_t r = ZLM_putxxslice(task, sol, 0, n, sized(s.xx, n))) return r;
  if (sol == ZLM_SOL_ITG) return ZLM_RES_OK;
  if (const int32_t r = ZLM_putslxslice(task, sol, 0, n, sized(s.slx, n))) return r;
  if (const int32_t r = ZLM_putsuxslice(task, sol, 0, n, sized(s.sux, n))) return r;
  if (sol != ZLM_SOL_ITR) return ZLM_RES_OK;
  if (const int32_t r = pushbarvars(task, s)) return r;
  pushdoty(task, s);
  return ZLM_RES_OK;
}

}  // namespace

int32_t zlm12_push_input_solutions(zlm12_task *h)
{
  ZLM_deletesolution(h->task, ZLM_SOL_BAS);
  ZLM_deletesolution(h->task, ZLM_SOL_ITR);
  ZLM_deletesolution(h->task, ZLM_SOL_ITG);
  bool taken[3] = {false, false, false};
  for (auto it = h->input_solutions.rbegin(); it != h->input_solutions.rend(); ++it) {
    const int32_t sol = libsol(it->type);
    if (sol < 0 || taken[sol]) continue;
    taken[sol] = true;
    if (const int32_t r = pushone(h->task, sol, *it)) return r;
  }
  h->input_solutions.clear();
  return ZLM_RES_OK;
}

namespace {

// ---- Solving --------------------------------------------------------------------------------

// What ZLM12_optimize_callback hands the library as its progress handle.
struct zlm12_callbacks {
  void *intsolhandle;
  zlm12_intsol_func intsol;
  void *progresshandle;
  zlm12_progress_func progress;
};

ZLMint32t progress_trampoline(ZLMtask_t task, void *handle, ZLMint32t code, const ZLMrealt *dinf,
                              const ZLMint32t *iinf, const ZLMint64t *liinf) noexcept
{
  const zlm12_callbacks *cb = static_cast<const zlm12_callbacks *>(handle);
  if (cb->intsol && code == ZLM_CALLBACK_NEW_INT_MIO) {
    try {
      const int32_t n = zlm12_numvar(task);
      zlm12_vector<double> xx(static_cast<size_t>(n));
      double pobj = 0.0;
      if (ZLM_getprimalobj(task, ZLM_SOL_ITG, &pobj) == ZLM_RES_OK &&
          ZLM_getxx(task, ZLM_SOL_ITG, xx.data()) == ZLM_RES_OK)
        cb->intsol(cb->intsolhandle, n, pobj, xx.data());
    } catch (const std::bad_alloc &) {
      // No copy of the values could be made; the solve goes on.
    }
  }
  if (!cb->progress) return 0;
  return cb->progress(cb->progresshandle, code, kNumIinf, iinf, kNumLiinf, liinf, kNumDinf, dinf);
}

int32_t solve(zlm12_task *h, int32_t *trmcode)
{
  int32_t trm = ZLM_RES_OK;
  int32_t r = ZLM_RES_OK;
  if (!h->server_address.empty()) {
    if (!h->tls_certificate.empty())
      ZLM_putstrparam(h->task, ZLM_SPAR_REMOTE_TLS_CERT, h->tls_certificate.c_str());
    r = ZLM_optimizermt(h->task, h->server_address.c_str(),
                        h->access_token.empty() ? nullptr : h->access_token.c_str(), &trm);
  } else {
    r = ZLM_optimizetrm(h->task, &trm);
  }
  if (trmcode) *trmcode = trm;
  return r;
}

// Sync (when asked) and push before a solve.
int32_t prepare(zlm12_task *h, bool alwayssync)
{
  if (alwayssync || h->objective_row >= 0)
    if (const int32_t r = zlm12_sync_objective(h)) return r;
  return zlm12_push_input_solutions(h);
}

int32_t checkrecord(zlm12_task *h, int32_t record)
{
  return zlm12_checkindex(h->task, record, static_cast<int64_t>(h->input_solutions.size()),
                          "sol_index");
}

// Replaces a field of input solution record by count values.
int32_t putvalues(zlm12_task *h, int32_t record, int64_t count, const double *values,
                  zlm12_vector<double> zlm12_solution::*field)
{
  if (const int32_t r = checkrecord(h, record)) return r;
  if (const int32_t r = zlm12_checkcount(h->task, count, "count")) return r;
  zlm12_vector<double> &v = h->input_solutions[record].*field;
  v.assign(values, values + count);
  return ZLM_RES_OK;
}

int32_t putflags(zlm12_task *h, int32_t record, int64_t count, const int32_t *flags,
                 zlm12_vector<bool> zlm12_solution::*field)
{
  if (const int32_t r = checkrecord(h, record)) return r;
  if (const int32_t r = zlm12_checkcount(h->task, count, "count")) return r;
  zlm12_vector<bool> &v = h->input_solutions[record].*field;
  v.assign(static_cast<size_t>(count), false);
  for (int64_t k = 0; k < count; ++k) v[k] = flags[k] != 0;
  return ZLM_RES_OK;
}

// The vectors a solution holds, copied into a new input solution.
int32_t copysolution(ZLMtask_t task, int32_t sol, zlm12_solution *s)
{
  const int32_t n = zlm12_numvar(task);
  const int64_t numcon = zlm12_numcon(task);
  const int32_t nbv = zlm12_numbarvar(task);
  s->type = solkey(sol);
  s->xx.assign(static_cast<size_t>(n), 0.0);
  s->slx.assign(static_cast<size_t>(n), 0.0);
  s->sux.assign(static_cast<size_t>(n), 0.0);
  s->basic_x.assign(static_cast<size_t>(n), false);
  s->basic_c.assign(static_cast<size_t>(numcon), false);
  s->doty_lengths.assign(static_cast<size_t>(numcon), 0);
  s->doty_offsets.assign(static_cast<size_t>(numcon), 0);
  int64_t total = 0;
  for (int64_t i = 0; i < numcon; ++i) {
    int64_t dim = 0;
    if (const int32_t r = ZLM_getaccn(task, i, &dim)) return r;
    s->doty_offsets[i] = total;
    s->doty_lengths[i] = dim;
    total += dim;
  }
  s->doty_values.assign(static_cast<size_t>(total), 0.0);
  int64_t packed = 0;
  for (int32_t j = 0; j < nbv; ++j) packed += zlm12_packedsize(zlm12_barvardim(task, j));
  s->barx.assign(static_cast<size_t>(packed), 0.0);
  s->bars.assign(static_cast<size_t>(packed), 0.0);
  if (n > 0) {
    zlm12_vector<int32_t> keys(static_cast<size_t>(n));
    if (const int32_t r = ZLM_getxxslice(task, sol, 0, n, s->xx.data())) return r;
    if (const int32_t r = ZLM_getskxslice(task, sol, 0, n, keys.data())) return r;
    for (int32_t j = 0; j < n; ++j) s->basic_x[j] = keys[j] == ZLM_SK_BAS;
    if (sol != ZLM_SOL_ITG) {
      if (const int32_t r = ZLM_getslxslice(task, sol, 0, n, s->slx.data())) return r;
      if (const int32_t r = ZLM_getsuxslice(task, sol, 0, n, s->sux.data())) return r;
    }
  }
  if (sol != ZLM_SOL_ITR) return ZLM_RES_OK;
  for (int64_t i = 0; i < numcon; ++i)
    if (s->doty_lengths[i] > 0)
      if (const int32_t r =
              ZLM_getaccdoty(task, sol, i, s->doty_values.data() + s->doty_offsets[i]))
        return r;
  if (nbv > 0) {
    if (const int32_t r = ZLM_getbarxslice(task, sol, 0, nbv, packed, s->barx.data())) return r;
    if (const int32_t r = ZLM_getbarsslice(task, sol, 0, nbv, packed, s->bars.data())) return r;
  }
  return ZLM_RES_OK;
}

}  // namespace

// ---- Shared steps ---------------------------------------------------------------------------

int32_t zlm12_sync_objective(zlm12_task *h)
{
  ZLMtask_t task = h->task;
  const int64_t row = h->objective_row;
  const std::string name =
      row >= 0 ? std::to_string(row) + ":" + h->objective_name : h->objective_name;
  if (const int32_t r = ZLM_putobjname(task, name.c_str())) return r;
  if (row >= 0) {
    double g = 0.0;
    if (const int32_t r = ZLM_getafeg(task, row, &g)) return r;
    ZLM_putcfix(task, g);
  }
  if (const int32_t r = clearbarc(task)) return r;
  if (row >= 0)
    if (const int32_t r = rowtobarc(task, row)) return r;
  return rowtoc(task, row);
}

void zlm12_collect_solutions(zlm12_task *h)
{
  h->num_solutions = 0;
  for (const int32_t sol : {ZLM_SOL_ITG, ZLM_SOL_ITR, ZLM_SOL_BAS}) {
    int32_t defined = 0;
    if (ZLM_solutiondef(h->task, sol, &defined) == ZLM_RES_OK && defined)
      h->solution_slots[h->num_solutions++] = sol;
  }
}

// ---- Optimization ---------------------------------------------------------------------------

ZLMint32t ZLM12_optimize(zlm12_task *h, ZLMint32t *trmcode)
{
  return zlm12_call(h, [&]() -> int32_t {
    if (const int32_t r = prepare(h, false)) return r;
    h->num_solutions = 0;
    const int32_t r = solve(h, trmcode);
    zlm12_collect_solutions(h);
    return r;
  });
}

ZLMint32t ZLM12_optimize_callback(zlm12_task *h, ZLMint32t *trmcode, void *progresshandle,
                                  zlm12_progress_func progress, void *intsolhandle,
                                  zlm12_intsol_func intsol)
{
  return zlm12_call(h, [&]() -> int32_t {
    if (const int32_t r = prepare(h, false)) return r;
    zlm12_callbacks callbacks{intsolhandle, intsol, progresshandle, progress};
    const bool install = progress || intsol;
    if (install) ZLM_putcallbackfunc(h->task, progress_trampoline, &callbacks);
    const int32_t r = solve(h, trmcode);
    if (install) ZLM_putcallbackfunc(h->task, nullptr, nullptr);
    zlm12_collect_solutions(h);
    return r;
  });
}

void ZLM12_put_remote_solver(zlm12_task *h, const char *address, const char *certificate)
{
  zlm12_void(h, [&] {
    h->server_address = address ? address : "";
    h->tls_certificate = certificate ? certificate : "";
  });
}

void ZLM12_put_quorvane_access_token(zlm12_task *h, const char *token)
{
  zlm12_void(h, [&] { h->access_token = token ? token : ""; });
}

// Each handle is locked while it is synced and pushed and while its
// solution list is refreshed, not during the solve; the caller keeps the
// handles free of other calls until the batch returns.
ZLMint32t ZLM12_optimize_batch(ZLMint32t israce, ZLMrealt maxtime, ZLMint32t numthreads,
                               ZLMint64t n, zlm12_task *const *handles, ZLMint32t *trmcodes,
                               ZLMint32t *rescodes)
{
  if (n > 0 && !handles) return ZLM_RES_ERR_NULL_POINTER;
  zlm12_vector<ZLMtask_t> tasks;
  try {
    tasks.reserve(n > 0 ? static_cast<size_t>(n) : 0);
  } catch (const std::bad_alloc &) {
    return ZLM_RES_ERR_SPACE;
  }
  for (int64_t k = 0; k < n; ++k) {
    zlm12_task *h = handles[k];
    if (const int32_t r = zlm12_call(h, [&]() -> int32_t { return prepare(h, true); })) return r;
    tasks.push_back(h->task);
  }
  const int32_t r =
      ZLM_optimizebatch(nullptr, israce, maxtime, numthreads, n, tasks.data(), trmcodes, rescodes);
  if (r == ZLM_RES_OK)
    for (int64_t k = 0; k < n; ++k)
      zlm12_void(handles[k], [&] { zlm12_collect_solutions(handles[k]); });
  return r;
}

// ---- Input solutions ------------------------------------------------------------------------

ZLMint32t ZLM12_get_num_input_solutions(zlm12_task *h)
{
  return zlm12_value<int32_t>(h, 0,
                              [&] { return static_cast<int32_t>(h->input_solutions.size()); });
}

ZLMint32t ZLM12_append_sol(zlm12_task *h, ZLMint32t type)
{
  return zlm12_call(h, [&]() -> int32_t {
    h->input_solutions.emplace_back();
    h->input_solutions.back().type = type;
    return ZLM_RES_OK;
  });
}

ZLMint32t ZLM12_copy_sol_to_input(zlm12_task *h, ZLMint32t sol)
{
  return zlm12_call(h, [&]() -> int32_t {
    if (const int32_t r = zlm12_checkindex(h->task, sol, h->num_solutions, "sol_index")) return r;
    zlm12_solution s;
    if (const int32_t r = copysolution(h->task, h->solution_slots[sol], &s)) return r;
    h->input_solutions.push_back(std::move(s));
    return ZLM_RES_OK;
  });
}

ZLMint32t ZLM12_put_sol_xx(zlm12_task *h, ZLMint32t record, ZLMint32t count, const ZLMrealt *values)
{
  return zlm12_call(
      h, [&]() -> int32_t { return putvalues(h, record, count, values, &zlm12_solution::xx); });
}

ZLMint32t ZLM12_put_sol_slx(zlm12_task *h, ZLMint32t record, ZLMint32t count,
                            const ZLMrealt *values)
{
  return zlm12_call(
      h, [&]() -> int32_t { return putvalues(h, record, count, values, &zlm12_solution::slx); });
}

ZLMint32t ZLM12_put_sol_sux(zlm12_task *h, ZLMint32t record, ZLMint32t count,
                            const ZLMrealt *values)
{
  return zlm12_call(
      h, [&]() -> int32_t { return putvalues(h, record, count, values, &zlm12_solution::sux); });
}

ZLMint32t ZLM12_put_sol_barx(zlm12_task *h, ZLMint32t record, ZLMint64t count,
                             const ZLMrealt *values)
{
  return zlm12_call(
      h, [&]() -> int32_t { return putvalues(h, record, count, values, &zlm12_solution::barx); });
}

ZLMint32t ZLM12_put_sol_bars(zlm12_task *h, ZLMint32t record, ZLMint64t count,
                             const ZLMrealt *values)
{
  return zlm12_call(
      h, [&]() -> int32_t { return putvalues(h, record, count, values, &zlm12_solution::bars); });
}

// A constraint's vector is rewritten in place when it does not grow and
// moved to the end of doty_values when it grows.
ZLMint32t ZLM12_put_sol_yi(zlm12_task *h, ZLMint32t record, ZLMint64t con, ZLMint64t count,
                           const ZLMrealt *values)
{
  return zlm12_call(h, [&]() -> int32_t {
    if (const int32_t r = checkrecord(h, record)) return r;
    const int64_t numcon = zlm12_numcon(h->task);
    if (const int32_t r = zlm12_checkindex(h->task, con, numcon, "i")) return r;
    if (const int32_t r = zlm12_checkcount(h->task, count, "count")) return r;
    zlm12_solution &s = h->input_solutions[record];
    if (static_cast<int64_t>(s.doty_lengths.size()) < numcon) {
      s.doty_lengths.resize(static_cast<size_t>(numcon), 0);
      s.doty_offsets.resize(static_cast<size_t>(numcon), 0);
    }
    if (s.doty_lengths[con] < count) {
      s.doty_offsets[con] = static_cast<int64_t>(s.doty_values.size());
      s.doty_values.resize(s.doty_values.size() + static_cast<size_t>(count), 0.0);
    }
    s.doty_lengths[con] = count;
    std::copy(values, values + count, s.doty_values.begin() + s.doty_offsets[con]);
    return ZLM_RES_OK;
  });
}

ZLMint32t ZLM12_put_sol_basic_x(zlm12_task *h, ZLMint32t record, ZLMint32t count,
                                const ZLMint32t *flags)
{
  return zlm12_call(h, [&] { return putflags(h, record, count, flags, &zlm12_solution::basic_x); });
}

ZLMint32t ZLM12_put_sol_basic_c(zlm12_task *h, ZLMint32t record, ZLMint64t count,
                                const ZLMint32t *flags)
{
  return zlm12_call(h, [&] { return putflags(h, record, count, flags, &zlm12_solution::basic_c); });
}
