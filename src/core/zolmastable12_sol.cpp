// Solution queries of the snake-case interface.
//
// A solution is addressed by its place in the handle's solution list (made
// after each optimization: integer, interior-point, basic, each when
// defined), checked first in every query ("sol_index"). Statuses are given
// in the layer's encodings: a solution status becomes a pair of side codes,
// a status key a set of flags. Values are read from the task's solution; a
// vector the solution does not hold is refused by the library with its own
// code. Matrix variables and constraints have no status in this layer:
// their flags are always 0.
#include <algorithm>

#include "core/zolmastable12.h"

namespace {

// Side codes (primal, dual) of the library's solution statuses 0-9.
constexpr int32_t kSides[10][2] = {
    {0, 0},  // unknown
    {2, 2},  // optimal
    {4, 0},  // primal feasible
    {0, 4},  // dual feasible
    {4, 4},  // primal and dual feasible
    {1, 5},  // primal infeasibility certificate
    {5, 1},  // dual infeasibility certificate
    {1, 6},  // primal ill-posedness certificate
    {6, 1},  // dual ill-posedness certificate
    {3, 1},  // integer optimal
};

constexpr int32_t kNumProsta = 9;

int32_t solkey(int32_t s)
{
  return s == ZLM_SOL_BAS ? 0 : s == ZLM_SOL_ITR ? 1 : 2;
}

// Runs work(s) with s the library type of solution sol, after its check.
template <class Work>
int32_t withsol(zlm12_task *h, int32_t sol, Work work)
{
  return zlm12_call(h, [&]() -> int32_t {
    if (const int32_t r = zlm12_checkindex(h->task, sol, h->num_solutions, "sol_index")) return r;
    return work(h->solution_slots[sol]);
  });
}

// A variable slice of a solution through the library's slice reader.
using varslicefunc = ZLMrescodee (*)(ZLMtask_t, ZLMint32t, ZLMint32t, ZLMint32t, ZLMrealt *);

int32_t varslice(zlm12_task *h, int32_t sol, int32_t first, int32_t count, double *out,
                 varslicefunc get)
{
  return withsol(h, sol, [&](int32_t s) -> int32_t {
    bool empty = false;
    if (const int32_t r =
            zlm12_checkslice(h->task, first, count, zlm12_numvar(h->task), ZLM12_SLICE_A, &empty))
      return r;
    return empty ? ZLM_RES_OK : get(h->task, s, first, first + count, out);
  });
}

using barjfunc = ZLMrescodee (*)(ZLMtask_t, ZLMint32t, ZLMint32t, ZLMrealt *);

// Appends at most room - *pos packed values of matrix variable j at *pos.
int32_t barvalues(ZLMtask_t task, int32_t s, int32_t j, int64_t room, double *out, int64_t *pos,
                  barjfunc get)
{
  const int64_t len = zlm12_packedsize(zlm12_barvardim(task, j));
  zlm12_vector<double> all(static_cast<size_t>(len));
  if (const int32_t r = get(task, s, j, all.data())) return r;
  const int64_t take = std::max<int64_t>(0, std::min(len, room - *pos));
  std::copy(all.begin(), all.begin() + take, out + *pos);
  *pos += take;
  return ZLM_RES_OK;
}

int32_t barj(zlm12_task *h, int32_t sol, int32_t j, int64_t room, double *out, barjfunc get)
{
  return withsol(h, sol, [&](int32_t s) -> int32_t {
    if (const int32_t r = zlm12_checkindex(h->task, j, zlm12_numbarvar(h->task), "barj")) return r;
    if (room <= 0) return ZLM_RES_OK;
    int64_t pos = 0;
    return barvalues(h->task, s, j, room, out, &pos, get);
  });
}

int32_t barslice(zlm12_task *h, int32_t sol, int32_t first, int32_t count, int64_t room,
                 double *out, barjfunc get)
{
  return withsol(h, sol, [&](int32_t s) -> int32_t {
    bool empty = false;
    if (const int32_t r = zlm12_checkslice(h->task, first, count, zlm12_numbarvar(h->task),
                                           ZLM12_SLICE_A, &empty))
      return r;
    int64_t pos = 0;
    for (int32_t k = 0; !empty && k < count && pos < room; ++k)
      if (const int32_t r = barvalues(h->task, s, first + k, room, out, &pos, get)) return r;
    return ZLM_RES_OK;
  });
}

// The status keys of a variable slice as flags; any of the outputs may be
// null. A key outside 0-6 leaves its entries unwritten.
int32_t varflags(zlm12_task *h, int32_t sol, int32_t first, int32_t count, int32_t *basic,
                 int32_t *atlower, int32_t *atupper)
{
  return withsol(h, sol, [&](int32_t s) -> int32_t {
    bool empty = false;
    if (const int32_t r =
            zlm12_checkslice(h->task, first, count, zlm12_numvar(h->task), ZLM12_SLICE_A, &empty))
      return r;
    if (empty) return ZLM_RES_OK;
    zlm12_vector<int32_t> keys(static_cast<size_t>(count));
    if (const int32_t r = ZLM_getskxslice(h->task, s, first, first + count, keys.data())) return r;
    for (int32_t k = 0; k < count; ++k) {
      const int32_t key = keys[k];
      if (key < ZLM_SK_UNK || key > ZLM_SK_INF) continue;
      if (basic) basic[k] = key == ZLM_SK_BAS;
      if (atlower) atlower[k] = key == ZLM_SK_LOW || key == ZLM_SK_FIX;
      if (atupper) atupper[k] = key == ZLM_SK_UPR || key == ZLM_SK_FIX;
    }
    return ZLM_RES_OK;
  });
}

// The items that have no status in this layer.
using countfunc = int64_t (*)(ZLMtask_t);
int64_t numbarvar(ZLMtask_t task)
{
  return zlm12_numbarvar(task);
}
int64_t numcon(ZLMtask_t task)
{
  return zlm12_numcon(task);
}

// Flags of matrix variables or constraints: zeros after the checks.
int32_t zeroflag(zlm12_task *h, int32_t sol, int64_t i, countfunc items, const char *arg,
                 int32_t *flag)
{
  return withsol(h, sol, [&](int32_t) -> int32_t {
    if (const int32_t r = zlm12_checkindex(h->task, i, items(h->task), arg)) return r;
    if (flag) *flag = 0;
    return ZLM_RES_OK;
  });
}

int32_t zeroflags(zlm12_task *h, int32_t sol, int64_t first, int64_t count, countfunc items,
                  int32_t *flags)
{
  return withsol(h, sol, [&](int32_t) -> int32_t {
    bool empty = false;
    if (const int32_t r =
            zlm12_checkslice(h->task, first, count, items(h->task), ZLM12_SLICE_A, &empty))
      return r;
    if (!empty) std::fill(flags, flags + count, 0);
    return ZLM_RES_OK;
  });
}

int32_t checkconslice(zlm12_task *h, int64_t first, int64_t count, bool *empty)
{
  return zlm12_checkslice(h->task, first, count, zlm12_numcon(h->task), ZLM12_SLICE_A, empty);
}

}  // namespace

ZLMint32t ZLM12_get_num_sol(zlm12_task *h)
{
  return zlm12_value<int32_t>(h, 0, [&] { return h->num_solutions; });
}

ZLMint32t ZLM12_get_sol_type(zlm12_task *h, ZLMint32t sol, ZLMint32t *type)
{
  return withsol(h, sol, [&](int32_t s) -> int32_t {
    if (type) *type = solkey(s);
    return ZLM_RES_OK;
  });
}

ZLMint32t ZLM12_get_sol_status(zlm12_task *h, ZLMint32t sol, ZLMint32t *primal, ZLMint32t *dual)
{
  return withsol(h, sol, [&](int32_t s) -> int32_t {
    int32_t status = 0;
    if (const int32_t r = ZLM_getsolsta(h->task, s, &status)) return r;
    if (status < 0 || status > 9) return ZLM_RES_OK;
    if (primal) *primal = kSides[status][0];
    if (dual) *dual = kSides[status][1];
    return ZLM_RES_OK;
  });
}

ZLMint32t ZLM12_get_problem_status(zlm12_task *h, ZLMint32t sol, ZLMint32t *status)
{
  return withsol(h, sol, [&](int32_t s) -> int32_t {
    int32_t prosta = 0;
    if (const int32_t r = ZLM_getprosta(h->task, s, &prosta)) return r;
    if (prosta >= 0 && prosta < kNumProsta && status) *status = prosta;
    return ZLM_RES_OK;
  });
}

ZLMint32t ZLM12_get_primal_obj(zlm12_task *h, ZLMint32t sol, ZLMrealt *value)
{
  return withsol(h, sol, [&](int32_t s) -> int32_t { return ZLM_getprimalobj(h->task, s, value); });
}

ZLMint32t ZLM12_get_dual_obj(zlm12_task *h, ZLMint32t sol, ZLMrealt *value)
{
  return withsol(h, sol, [&](int32_t s) -> int32_t { return ZLM_getdualobj(h->task, s, value); });
}

ZLMint32t ZLM12_get_sol_xx_slice(zlm12_task *h, ZLMint32t sol, ZLMint32t first, ZLMint32t count,
                                 ZLMrealt *values)
{
  return varslice(h, sol, first, count, values, ZLM_getxxslice);
}

ZLMint32t ZLM12_get_sol_slx_slice(zlm12_task *h, ZLMint32t sol, ZLMint32t first, ZLMint32t count,
                                  ZLMrealt *values)
{
  return varslice(h, sol, first, count, values, ZLM_getslxslice);
}

ZLMint32t ZLM12_get_sol_sux_slice(zlm12_task *h, ZLMint32t sol, ZLMint32t first, ZLMint32t count,
                                  ZLMrealt *values)
{
  return varslice(h, sol, first, count, values, ZLM_getsuxslice);
}

ZLMint32t ZLM12_get_sol_barxj(zlm12_task *h, ZLMint32t sol, ZLMint32t j, ZLMint64t room,
                              ZLMrealt *values)
{
  return barj(h, sol, j, room, values, ZLM_getbarxj);
}

ZLMint32t ZLM12_get_sol_barsj(zlm12_task *h, ZLMint32t sol, ZLMint32t j, ZLMint64t room,
                              ZLMrealt *values)
{
  return barj(h, sol, j, room, values, ZLM_getbarsj);
}

ZLMint32t ZLM12_get_sol_barx_slice(zlm12_task *h, ZLMint32t sol, ZLMint32t first, ZLMint32t count,
                                   ZLMint64t room, ZLMrealt *values)
{
  return barslice(h, sol, first, count, room, values, ZLM_getbarxj);
}

ZLMint32t ZLM12_get_sol_bars_slice(zlm12_task *h, ZLMint32t sol, ZLMint32t first, ZLMint32t count,
                                   ZLMint64t room, ZLMrealt *values)
{
  return barslice(h, sol, first, count, room, values, ZLM_getbarsj);
}

ZLMint32t ZLM12_get_sol_y_slice(zlm12_task *h, ZLMint32t sol, ZLMint64t first, ZLMint64t count,
                                ZLMint64t room, ZLMrealt *values)
{
  return withsol(h, sol, [&](int32_t s) -> int32_t {
    bool empty = false;
    if (const int32_t r = checkconslice(h, first, count, &empty)) return r;
    int64_t pos = 0;
    zlm12_vector<double> doty;
    for (int64_t k = 0; !empty && k < count && pos < room; ++k) {
      int64_t dim = 0;
      if (const int32_t r = ZLM_getaccn(h->task, first + k, &dim)) return r;
      doty.resize(static_cast<size_t>(dim));
      if (const int32_t r = ZLM_getaccdoty(h->task, s, first + k, doty.data())) return r;
      const int64_t take = std::min(dim, room - pos);
      std::copy(doty.begin(), doty.begin() + take, values + pos);
      pos += take;
    }
    return ZLM_RES_OK;
  });
}

// Whole activities only: the call ends (with 0) at the first constraint
// that no longer fits the room.
ZLMint32t ZLM12_get_sol_xc_slice(zlm12_task *h, ZLMint32t sol, ZLMint64t first, ZLMint64t count,
                                 ZLMint64t room, ZLMrealt *values)
{
  return withsol(h, sol, [&](int32_t s) -> int32_t {
    bool empty = false;
    if (const int32_t r = checkconslice(h, first, count, &empty)) return r;
    int64_t pos = 0;
    for (int64_t k = 0; !empty && k < count; ++k) {
      int64_t dim = 0;
      if (const int32_t r = ZLM_getaccn(h->task, first + k, &dim)) return r;
      if (pos + dim > room) break;
      if (const int32_t r = ZLM_evaluateacc(h->task, s, first + k, values + pos)) return r;
      pos += dim;
    }
    return ZLM_RES_OK;
  });
}

ZLMint32t ZLM12_get_sol_basic_xj(zlm12_task *h, ZLMint32t sol, ZLMint32t j, ZLMint32t *basic)
{
  return withsol(h, sol, [&](int32_t) -> int32_t {
    if (const int32_t r = zlm12_checkindex(h->task, j, zlm12_numvar(h->task), "j")) return r;
    return varflags(h, sol, j, 1, basic, nullptr, nullptr);
  });
}

ZLMint32t ZLM12_get_sol_sta_var(zlm12_task *h, ZLMint32t sol, ZLMint32t j, ZLMint32t *atlower,
                                ZLMint32t *atupper)
{
  return withsol(h, sol, [&](int32_t) -> int32_t {
    if (const int32_t r = zlm12_checkindex(h->task, j, zlm12_numvar(h->task), "j")) return r;
    return varflags(h, sol, j, 1, nullptr, atlower, atupper);
  });
}

ZLMint32t ZLM12_get_sol_basic_x_slice(zlm12_task *h, ZLMint32t sol, ZLMint32t first,
                                      ZLMint32t count, ZLMint32t *basic)
{
  return varflags(h, sol, first, count, basic, nullptr, nullptr);
}

ZLMint32t ZLM12_get_sol_sta_var_slice(zlm12_task *h, ZLMint32t sol, ZLMint32t first,
                                      ZLMint32t count, ZLMint32t *atlower, ZLMint32t *atupper)
{
  return varflags(h, sol, first, count, nullptr, atlower, atupper);
}

ZLMint32t ZLM12_get_sol_basic_barx(zlm12_task *h, ZLMint32t sol, ZLMint32t j, ZLMint32t *flag)
{
  return zeroflag(h, sol, j, numbarvar, "j", flag);
}

ZLMint32t ZLM12_get_sol_sta_barx(zlm12_task *h, ZLMint32t sol, ZLMint32t j, ZLMint32t *flag)
{
  return zeroflag(h, sol, j, numbarvar, "j", flag);
}

ZLMint32t ZLM12_get_sol_basic_con(zlm12_task *h, ZLMint32t sol, ZLMint64t i, ZLMint32t *flag)
{
  return zeroflag(h, sol, i, numcon, "i", flag);
}

ZLMint32t ZLM12_get_sol_sta_con(zlm12_task *h, ZLMint32t sol, ZLMint64t i, ZLMint32t *flag)
{
  return zeroflag(h, sol, i, numcon, "i", flag);
}

ZLMint32t ZLM12_get_sol_basic_barx_slice(zlm12_task *h, ZLMint32t sol, ZLMint32t first,
                                         ZLMint32t count, ZLMint32t *flags)
{
  return zeroflags(h, sol, first, count, numbarvar, flags);
}

ZLMint32t ZLM12_get_sol_sta_barx_slice(zlm12_task *h, ZLMint32t sol, ZLMint32t first,
                                       ZLMint32t count, ZLMint32t *flags)
{
  return zeroflags(h, sol, first, count, numbarvar, flags);
}

ZLMint32t ZLM12_get_sol_basic_con_slice(zlm12_task *h, ZLMint32t sol, ZLMint64t first,
                                        ZLMint64t count, ZLMint32t *flags)
{
  return zeroflags(h, sol, first, count, numcon, flags);
}

ZLMint32t ZLM12_get_sol_sta_con_slice(zlm12_task *h, ZLMint32t sol, ZLMint64t first,
                                      ZLMint64t count, ZLMint32t *flags)
{
  return zeroflags(h, sol, first, count, numcon, flags);
}

// Stream kinds 0-3 print to the message, warning, error and log channel;
// any other kind prints nothing.
ZLMint32t ZLM12_solution_summary(zlm12_task *h, ZLMint32t streamkind)
{
  return zlm12_call(h, [&]() -> int32_t {
    static constexpr int32_t kChannel[4] = {ZLM_STREAM_MSG, ZLM_STREAM_WRN, ZLM_STREAM_ERR,
                                            ZLM_STREAM_LOG};
    const uint32_t kind = static_cast<uint32_t>(streamkind);
    return kind < 4 ? ZLM_solutionsummary(h->task, kChannel[kind]) : ZLM_RES_OK;
  });
}
