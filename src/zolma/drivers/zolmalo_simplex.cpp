// The simplex run of the linear optimizer: the top level's LO problem on
// the simplex engine's task. The run scales the problem (rows by the
// columns with two or more entries, then every column), finds a slack
// column for every row among the columns of one unit entry and zero cost
// or adds one, loads the chains of parallel columns as piecewise-linear
// engine variables, hands the engine its settings from the task's
// parameters, optimizes, and maps the stop reason, the statistics and the
// basic solution back. The shared helpers below it give the other runs
// (basis identification, primal-dual simplex) the engine's view of an LO
// problem and its outcome.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "cpub/ddnum.h"
#include "cpub/osutil.h"
#include "simng/lopro.h"
#include "simng/siminfo.h"
#include "simng/simtask.h"
#include "simng/task.h"
#include "zolma.h"
#include "zolma/drivers/zolmalo.h"
#include "zolma/drivers/zolmasen.h"
#include "zolma/drivers/zolmasimng.h"
#include "zolma/messages/resreport.h"
#include "zolma/messages/zolmalog.h"
#include "zolma/zolmainfo_private.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

int32_t lo_boundstatus(double l, double u, int32_t status, double x)
{
  const bool has = status == LO_ACT_STA_ON_LOW  ? std::isfinite(l)
                   : status == LO_ACT_STA_ON_UP ? std::isfinite(u)
                   : status == LO_ACT_STA_FIXED ? l == u
                                                : true;
  if (has) return status;
  if (std::isfinite(l) && !(std::isfinite(u) && std::fabs(x - u) < std::fabs(x - l)))
    return LO_ACT_STA_ON_LOW;
  if (std::isfinite(u)) return LO_ACT_STA_ON_UP;
  return LO_ACT_STA_PRIMAL_INTERIOR;
}

void zolmasimng_getsolution(const loproblem &p, const simtask_result &res, losolt &bas)
{
  bas.resize(p.m, p.n);
  // Every status with the basic bit (B, B- and B+) is basic; the others
  // by their bound bits.
  static const int32_t act[4] = {LO_ACT_STA_PRIMAL_INTERIOR, LO_ACT_STA_ON_UP, LO_ACT_STA_ON_LOW,
                                 LO_ACT_STA_FIXED};
  const auto basic = [&](int32_t k) { return (res.colsta[k] & SIM_BS) != 0; };
  const auto value = [&](int32_t j) {
    return static_cast<size_t>(j) < res.x.size() ? res.x[j] : std::nan("");
  };
  for (int32_t j = 0; j < p.n; ++j)
    bas.var_act_sta[j] = basic(j)
                             ? LO_ACT_STA_BASIC
                             : lo_boundstatus(p.bl[j], p.bu[j], act[res.colsta[j] & 3], value(j));
  for (int32_t i = 0; i < p.m; ++i)
    bas.con_act_sta[i] = basic(p.n + i) ? LO_ACT_STA_BASIC : LO_ACT_STA_FIXED;
  switch (res.solsta) {
  case SIM_SOLSTA_OPTIMAL: bas.status = LO_SOL_STA_OPTIMAL; break;
  case SIM_SOLSTA_PRIMAL_INFEAS_CER: bas.status = LO_SOL_STA_PRIM_INFEAS_CER; break;
  case SIM_SOLSTA_DUAL_INFEAS_CER: bas.status = LO_SOL_STA_DUAL_INFEAS_CER; break;
  default: bas.status = LO_SOL_STA_UNKNOWN;
  }
  if (res.solsta != SIM_SOLSTA_PRIMAL_INFEAS_CER) bas.xx = res.x;
  if (res.solsta != SIM_SOLSTA_DUAL_INFEAS_CER) {
    bas.y = res.y;
    for (int32_t j = 0; j < p.n; ++j) {
      bas.slx[j] = std::fmax(res.s[j], 0.0);
      bas.sux[j] = std::fmax(-res.s[j], 0.0);
    }
  }
}

simlp_input zolmasimng_loadproblem(const loproblem &p)
{
  simlp_input in;
  in.m = p.m;
  in.n = p.n;
  in.colptr = p.colptr.data();
  in.sub = p.sub.data();
  in.val = p.val.data();
  in.c = p.c.data();
  in.b = p.b.data();
  in.bl = p.bl.data();
  in.bu = p.bu.data();
  // Certificate checks count the terms folded into b as the task's check
  // does.
  if (p.bsize.size() == static_cast<size_t>(p.m)) in.bsize = p.bsize.data();
  return in;
}

int32_t zolmasimng_simresponse(zlmtaskt *task, int32_t r)
{
  switch (r) {
  case SIM_RES_OK:
  case SIM_RES_MAX_ITER:
  case SIM_RES_STALL:
  case SIM_RES_OBJECTIVE_RANGE:
  case SIM_RES_USER_STOP: return ZLM_RES_OK;
  case SIM_RES_SPACE: return resreport_err_space(__FILE__, __LINE__, task);
  case SIM_RES_FINAL_SOLUTION: return resreport_err_final_solution(__FILE__, __LINE__, task);
  case SIM_RES_ALG_PRECONDITION: {
    // An engine step ran without what it needs: an internal fault that ends
    // the process, unless an exit function takes it (never a success then).
    const int32_t r =
        zolmasys_fatalstop(task, __FILE__, __LINE__, "Reached SIM_RES_ALG_PRECONDITION\n");
    return r != ZLM_RES_OK ? r : ZLM_RES_ERR_INTERNAL;
  }
  default: return resreport_err_internal(__FILE__, __LINE__, task, "the simplex optimizer failed");
  }
}

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// A cost this small makes a unit singleton column a row's slack.
constexpr double SLACK_COST_TOL = 1e-12;
constexpr double SLACK_UNIT_TOL = 1e-6;

int32_t colnz(const loproblem &p, int32_t j)
{
  return static_cast<int32_t>(p.colptr[j + 1] - p.colptr[j]);
}

// Row scales 1/sqrt(largest |a_ij| over the columns of two or more
// entries) and column scales: a single entry a in row i with t = |r_i a|
// gives 1/t when 1/16 <= t <= 16, else 1/sqrt(t); a longer column
// 1/sqrt(largest |r_i a_ij|); an empty column (or one whose entries are
// all zero) 1.
void scaleproblem(const loproblem &p, lo_simmap &map)
{
  std::vector<double> &r = map.rowscale, &s = map.colscale;
  std::fill(r.begin(), r.end(), 0.0);
  for (int32_t j = 0; j < p.n; ++j)
    if (colnz(p, j) >= 2)
      for (int64_t k = p.colptr[j]; k < p.colptr[j + 1]; ++k)
        r[p.sub[k]] = std::max(r[p.sub[k]], std::fabs(p.val[k]));
  for (double &v : r) v = v > 0.0 ? 1.0 / std::sqrt(v) : 1.0;
  for (int32_t j = 0; j < p.n; ++j) {
    const int32_t nz = colnz(p, j);
    double t = 0.0;
    for (int64_t k = p.colptr[j]; k < p.colptr[j + 1]; ++k)
      t = std::max(t, std::fabs(r[p.sub[k]] * p.val[k]));
    if (t == 0.0)
      s[j] = 1.0;
    else if (nz == 1 && t >= 1.0 / 16.0 && t <= 16.0)
      s[j] = 1.0 / t;
    else
      s[j] = 1.0 / std::sqrt(t);
  }
}

}  // namespace

int32_t lo_simmap_build(zlmtaskt *task, const loproblem &p, lo_simmap &map)
{
  const int32_t m = p.m, n = p.n;
  map = lo_simmap{};
  map.m = map.numrow = m;
  map.n = map.numcol = n;
  try {
    map.slack.assign(m, n);
    map.added.reserve(m);
    map.pieces.assign(n, 1);
    map.rowscale.assign(m, 1.0);
    map.colscale.assign(n, 1.0);
  } catch (const std::bad_alloc &) {
    map = lo_simmap{};
    return resreport_err_space(__FILE__, __LINE__, task);
  }
  if (zolmatask_getint(task, ZLM_IPAR_SIM_DETECT_PWL) == 1 && p.pieces.size() == size_t(n))
    map.pieces = p.pieces;
  if (zolmatask_getint(task, ZLM_IPAR_SIM_SCALING) != ZLM_SCALING_NONE) scaleproblem(p, map);
  // An extended-precision run works to far below a double's rounding: its
  // scales are powers of two (the nearest), so that scaling the data and
  // unscaling the solution round nothing. Other scales left a Hilbert
  // system's solution 9e-9 off and small random problems without an
  // answer. The rerun after a basic solution failed its check on the task
  // takes them too: a reduced cost of 1e12 (a row dual of 5e5 on an entry
  // of 2e6) unscaled by a factor 1/√t came back 1.2e-4 (its last bit) off
  // c - aᵀy, and so again on a rerun with the same scales. Everywhere they
  // would cost iterations (adlittle 74 -> 100, 25fv47 2777 -> 2945).
  if (p.exactscales ||
      zolmatask_getint(task, ZLM_IPAR_SIM_PRECISION) == ZLM_SIM_PRECISION_EXTENDED) {
    for (double &v : map.rowscale) v = std::exp2(std::round(std::log2(v)));
    for (double &v : map.colscale) v = std::exp2(std::round(std::log2(v)));
  }
  // A column of one entry of unit scaled value and (next to) zero cost is
  // its row's slack, the first such column of the row in column order.
  for (int32_t j = 0; j < n; ++j) {
    map.numanz += colnz(p, j);
    if (colnz(p, j) != 1) continue;
    const int32_t i = p.sub[p.colptr[j]];
    if (map.slack[i] != n || std::fabs(p.c[j]) > SLACK_COST_TOL) continue;
    const double a = std::fabs(p.val[p.colptr[j]] * map.rowscale[i] * map.colscale[j]);
    if (a >= 1.0 - SLACK_UNIT_TOL && a <= 1.0 + SLACK_UNIT_TOL) map.slack[i] = j;
  }
  for (int32_t i = 0; i < m; ++i) {
    if (map.slack[i] != n) continue;
    map.slack[i] = n + i;
    map.added.push_back(i);
    ++map.numadded;
    ++map.numcol;
    ++map.numanz;
  }
  for (int32_t j = 0; j < n;) {
    const int32_t len = std::max(map.pieces[j], 1);
    if (len > 1) {
      map.minchain = map.numchains == 0 ? len - 1 : std::min(map.minchain, len - 1);
      map.maxchain = std::max(map.maxchain, len - 1);
      ++map.numchains;
    }
    j += len;
  }
  return ZLM_RES_OK;
}

int32_t lo_simres_code(zlmtaskt *task, int32_t r)
{
  switch (r) {
  case SIM_RES_OK: return ZLM_RES_OK;
  case SIM_RES_SPACE: return resreport_err_space(__FILE__, __LINE__, task);
  case SIM_RES_FINAL_SOLUTION: return resreport_err_final_solution(__FILE__, __LINE__, task);
  case SIM_RES_UNSUPPORTED_STATETYPE_R128:
    return resreport_err_precision_unvailable(__FILE__, __LINE__, task, 128);
  default: return resreport_err_internal(__FILE__, __LINE__, task, "the simplex optimizer failed");
  }
}

bool lo_res_is_error(int32_t r)
{
  switch (r) {
  case ZLM_RES_OK:
  case ZLM_RES_TRM_MAX_ITERATIONS:
  case ZLM_RES_TRM_MAX_TIME:
  case ZLM_RES_TRM_OBJECTIVE_RANGE:
  case ZLM_RES_TRM_STALL:
  case ZLM_RES_TRM_USER_CALLBACK:
  case ZLM_RES_TRM_MAX_NUM_SETBACKS:
  case ZLM_RES_TRM_NUMERICAL_PROBLEM:
  case ZLM_RES_TRM_MAX_TICKS: return false;
  default: return true;
  }
}

int32_t lo_simplex_putsettings(zlmtaskt *task, int32_t silent, int32_t primal, double sign,
                               simtask *engine)
{
  const auto ipar = [&](int32_t k) { return zolmatask_getint(task, k); };
  const auto dpar = [&](int32_t k) { return zolmatask_getdou(task, k); };
  engine->set_iparam(SIM_IPAR_OPTIMIZER, primal ? 2 : 1);
  if (ipar(ZLM_IPAR_PRESOLVE_USE) == ZLM_PRESOLVE_MODE_OFF)
    engine->set_iparam(SIM_IPAR_SKIP_BOUNDPROPAGATION, 1);
  engine->set_lparam(SIM_LPAR_MAX_ITER, ipar(ZLM_IPAR_SIM_MAX_ITERATIONS));
  const int32_t precision = ipar(ZLM_IPAR_SIM_PRECISION);
  zolmasys_assert(task, __FILE__, __LINE__,
                  precision == ZLM_SIM_PRECISION_EXTENDED || precision == ZLM_SIM_PRECISION_NORMAL);
  const bool extended = precision == ZLM_SIM_PRECISION_EXTENDED;
  // The tolerances of the loops are raised to the precision's power; the
  // final check's (the basis tolerances), the rays', the infeasibility's
  // and the complementarity's stay as they are: raised as well, the check
  // of an extended-precision run (made on the caller's data in double)
  // failed on scfxm1, greenbea, perold, 80bau3b, fit2p and pilot87, and
  // small random problems ended with a numerical problem.
  double keep[SIM_DPAR_TOL_COMP + 1];
  for (int32_t k = SIM_DPAR_TOL_X; k <= SIM_DPAR_TOL_COMP; ++k) keep[k] = engine->settings.dpar[k];
  keep[SIM_DPAR_TOL_X] = dpar(ZLM_DPAR_BASIS_TOL_X);
  keep[SIM_DPAR_TOL_S] = dpar(ZLM_DPAR_BASIS_TOL_S);
  const int32_t r = lo_simres_code(
      task, engine->scale_tolerances(dpar(extended ? ZLM_DPAR_SIM_PRECISION_SCALING_EXTENDED
                                                   : ZLM_DPAR_SIM_PRECISION_SCALING_NORMAL)));
  for (int32_t k = SIM_DPAR_TOL_X; k <= SIM_DPAR_TOL_COMP; ++k) engine->set_dparam(k, keep[k]);
  // The objective cuts in the problem's sign.
  const double lower = zolmasen_lowerobjcutscaled(task, sign);
  const double upper = zolmasen_upperobjcutscaled(task, sign);
  engine->set_dparam(SIM_DPAR_MIN_PRIMAL_OBJ, lower);
  engine->set_iparam(SIM_IPAR_MIN_PRIMAL_OBJ_NA, lower == -INF);
  engine->set_dparam(SIM_DPAR_MAX_DUAL_OBJ, upper);
  engine->set_iparam(SIM_IPAR_MAX_DUAL_OBJ_NA, upper == INF);
  // The dual loop's row score: squared violations alone for the full and
  // partial choices, over the row's weight for the edge-based ones.
  switch (ipar(ZLM_IPAR_SIM_DUAL_SELECTION)) {
  case ZLM_SIM_SELECTION_FREE: engine->set_iparam(SIM_IPAR_DUALGRADSCORE, 0); break;
  case ZLM_SIM_SELECTION_FULL:
  case ZLM_SIM_SELECTION_PARTIAL: engine->set_iparam(SIM_IPAR_DUALGRADSCORE, 1); break;
  case ZLM_SIM_SELECTION_ASE:
  case ZLM_SIM_SELECTION_DEVEX:
  case ZLM_SIM_SELECTION_SE: engine->set_iparam(SIM_IPAR_DUALGRADSCORE, 2); break;
  default: break;
  }
  int32_t log = std::min(ipar(ZLM_IPAR_LOG), ipar(ZLM_IPAR_LOG_SIM));
  if (silent || log < 2) log = 0;
  engine->set_iparam(SIM_IPAR_SIMDEBUG_LOG, log);
  if (log > 4) engine->set_iparam(SIM_IPAR_INTERNALVIEW, 1);
  // The two low bits of the dual crash: 0 keeps the sparse sprint off,
  // 3 turns it on, 1 and 2 leave the engine's choice.
  const int32_t crash = ipar(ZLM_IPAR_SIM_DUAL_CRASH) & 3;
  if (crash == 0) engine->set_iparam(SIM_IPAR_SPARSESPRINT, 1);
  if (crash == 3) engine->set_iparam(SIM_IPAR_SPARSESPRINT, 2);
  if (r == ZLM_RES_OK) {
    // The number type: double-double only with fused multiply-add; the
    // boost of a double run likewise.
    const bool fma = ddnum_hasfma(task->sys) != 0;
    int32_t statetype = SIM_STATETYPE_R64, boost = 0;
    if (extended) {
      if (fma)
        statetype = SIM_STATETYPE_R128;
      else
        resreport_wrn_sim_precision_boosting_is_unvailable(__FILE__, __LINE__, task);
    } else {
      boost = ipar(ZLM_IPAR_SIM_PRECISION_BOOST);
      if (boost != 0 && !fma) {
        resreport_wrn_sim_precision_boosting_is_unvailable(__FILE__, __LINE__, task);
        boost = 0;
      }
    }
    engine->set_iparam(SIM_IPAR_STATETYPE, statetype);
    engine->set_iparam(SIM_IPAR_PRECISION_BOOST, boost);
  }
  if (ipar(ZLM_IPAR_SIM_DEGEN) == ZLM_SIM_DEGEN_NONE) engine->set_iparam(SIM_IPAR_STALLSTRATEGY, 1);
  // A progress line every v ticks (v = 0: every iteration, v < 0: none);
  // a heartbeat every w ticks when w is positive.
  const auto ticks = [&](int32_t k) {
    const double v = dpar(k);
    return v >= 9.2e18 ? INT64_MAX : (v <= -9.2e18 ? INT64_MIN : static_cast<int64_t>(v));
  };
  const int64_t v = ticks(ZLM_DPAR_LOG_SIM_FREQ_TICKS);
  if (v > 0) engine->set_lparam(SIM_LPAR_PROGRESSLOG_FREQ_TICKS, v);
  if (v == 0) engine->set_lparam(SIM_LPAR_PROGRESSLOG_FREQ_ITER, 1);
  if (v < 0) engine->set_lparam(SIM_LPAR_PROGRESSLOG_FREQ_TICKS, 0);
  const int64_t w = ticks(ZLM_DPAR_HEARTBEAT_SIM_FREQ_TICKS);
  if (w > 0) engine->set_lparam(SIM_LPAR_PROGRESSALIVE_FREQ_TICKS, w);
  engine->set_lparam(SIM_LPAR_RANDOMSEED, ipar(ZLM_IPAR_SIM_SEED));
  return r;
}

namespace {

// The room the task's check of a basis allows each engine item, in the
// engine's units: half of lo_basis_item_tolerance as an absolute residual
// of each of p's rows and columns, the tightest form of the check's own
// (which grows with the size of an item's bounds), leaving room for what
// mapping back and several items add up. A row's residual sits on one
// basic unit column, its added slack or the engine's logical, in the row's
// scale. A column's excess counts against its bounds and, once the
// solution is snapped to them, in each of its rows. (Relative to the size
// of the rows' sides, the room let a row fixed at 2.4e9 of an infeasible
// problem be missed by 1.1.)
int32_t putroom(zlmtaskt *task, const loproblem &p, const lo_simmap &map, simtask *engine)
{
  const double tol = 0.5 * lo_basis_item_tolerance(task);
  std::vector<double> rows, cols;
  try {
    rows.resize(map.m);
    cols.resize(map.numcol);
  } catch (const std::bad_alloc &) {
    return resreport_err_space(__FILE__, __LINE__, task);
  }
  for (int32_t t = 0; t < map.numadded; ++t) cols[t] = tol * map.rowscale[map.added[t]];
  for (int32_t j = 0; j < map.n; ++j) {
    double room = tol;
    for (int64_t k = p.colptr[j]; k < p.colptr[j + 1]; ++k)
      if (p.val[k] != 0.0) room = std::fmin(room, tol / std::fabs(p.val[k]));
    cols[map.numadded + j] = room / std::fabs(map.colscale[j]);
  }
  for (int32_t i = 0; i < map.m; ++i) rows[i] = tol * map.rowscale[i];
  return lo_simres_code(task, engine->put_feas_room(cols.data(), rows.data()));
}

}  // namespace

int32_t lo_simplex_load(zlmtaskt *task, const loproblem &p, const lo_simmap &map, simtask *engine)
{
  const int32_t m = map.m, n = map.n;
  int32_t r = lo_simres_code(task, engine->new_problem(m, map.numcol, map.numcol, map.numanz));
  std::vector<double> b;
  std::vector<int32_t> rows;
  std::vector<double> vals;
  std::vector<uint8_t> isslack;
  try {
    b.resize(m);
    rows.reserve(m);
    vals.reserve(m);
    isslack.assign(n, 0);
  } catch (const std::bad_alloc &) {
    return r == ZLM_RES_OK ? resreport_err_space(__FILE__, __LINE__, task) : r;
  }
  // Room for exactly what is loaded (each piece of a chain holds a copy of
  // its chain's entries): grown append by append, the engine's arrays
  // would keep up to twice their size for the whole run.
  if (r == ZLM_RES_OK) {
    int64_t entries = map.numadded;
    for (int32_t k = 0; k < n; k += std::max(map.pieces[k], 1))
      entries += std::min(std::max(map.pieces[k], 1), n - k) * static_cast<int64_t>(colnz(p, k));
    simtask_problem &e = engine->problem;
    const auto cols = static_cast<size_t>(map.numcol);
    try {
      for (auto *v : {&e.c, &e.blx, &e.bux}) v->reserve(cols);
      e.colptr.reserve(cols + 1);
      e.varpwl.reserve(cols);
      e.subi.reserve(static_cast<size_t>(entries));
      e.val.reserve(static_cast<size_t>(entries));
    } catch (const std::bad_alloc &) {
      r = resreport_err_space(__FILE__, __LINE__, task);
    }
  }
  for (int32_t i = 0; i < m; ++i) b[i] = p.b[i] * map.rowscale[i];
  if (r == ZLM_RES_OK) r = lo_simres_code(task, engine->put_cfix(p.cfix));
  if (r == ZLM_RES_OK) r = lo_simres_code(task, engine->append_cons(m, b.data()));
  // The sizes of the terms folded into b, in the rows' scale: the engine's
  // certificate checks count them as the task's own check does.
  if (r == ZLM_RES_OK && p.bsize.size() == static_cast<size_t>(m)) {
    for (int32_t i = 0; i < m; ++i) b[i] = p.bsize[i] * map.rowscale[i];
    r = lo_simres_code(task, engine->put_rhs_sizes(b.data()));
  }
  // The added slacks: fixed at 0, entry -1 in their row.
  const double minus1 = -1.0;
  for (int32_t i = 0; i < m && r == ZLM_RES_OK; ++i) {
    if (map.slack[i] < n) {
      isslack[map.slack[i]] = 1;
      continue;
    }
    r = lo_simres_code(task, engine->append_var(0.0, 1, &i, &minus1, 1, 0.0, 1, 0.0, 1, 0, 1));
  }
  for (int32_t k = 0; k < n && r == ZLM_RES_OK;) {
    const int32_t len = std::max(map.pieces[k], 1);
    for (int32_t j = k; j < k + len && j < n && r == ZLM_RES_OK; ++j) {
      const double sigma = map.colscale[j];
      zolmasys_assert(task, __FILE__, __LINE__, sigma != 0.0);
      rows.clear();
      vals.clear();
      if (j == k)
        for (int64_t q = p.colptr[j]; q < p.colptr[j + 1]; ++q) {
          rows.push_back(p.sub[q]);
          vals.push_back(p.val[q] * map.rowscale[p.sub[q]] * sigma);
        }
      double lower = p.bl[j] / sigma, upper = p.bu[j] / sigma;
      if (sigma < 0.0) std::swap(lower, upper);
      if (isslack[j]) zolmasys_assert(task, __FILE__, __LINE__, colnz(p, j) == 1);
      r = lo_simres_code(task, engine->append_var(sigma * p.c[j], static_cast<int32_t>(rows.size()),
                                                  rows.data(), vals.data(), lower != -INF, lower,
                                                  upper != INF, upper, isslack[j], j - k, len));
    }
    k += len;
  }
  if (r == ZLM_RES_OK)
    zolmasys_assert(task, __FILE__, __LINE__, engine->get_numvar() == map.numcol);
  if (r == ZLM_RES_OK && !p.dualized) r = putroom(task, p, map, engine);
  return r;
}

namespace {

// The engine's statuses of a hot start through the map: p's columns at
// their engine positions, a basic row logical on the row's added slack
// when it has one (else on the engine's own unit column), every added
// slack otherwise fixed.
std::vector<uint8_t> mapstart(const lo_simmap &map, const uint8_t *start)
{
  const int32_t m = map.m, n = map.n, off = map.numadded;
  std::vector<uint8_t> sta(static_cast<size_t>(map.numcol) + m, SIM_EQ);
  for (int32_t j = 0; j < n; ++j) {
    uint8_t k = start[j];
    if (map.colscale[j] < 0.0 && (k == SIM_LL || k == SIM_UL))
      k = k == SIM_LL ? uint8_t{SIM_UL} : uint8_t{SIM_LL};
    sta[off + j] = k;
  }
  for (int32_t t = 0; t < off; ++t) {
    const int32_t i = map.added[t];
    if (start[n + i] == SIM_BS) sta[t] = SIM_BS;
  }
  for (int32_t i = 0; i < m; ++i)
    sta[map.numcol + i] =
        map.slack[i] >= n && start[n + i] == SIM_BS ? uint8_t{SIM_EQ} : start[n + i];
  return sta;
}

// A column whose status puts it on a bound takes that bound exactly, and
// the columns of a primal feasible point stay within their bounds: the
// scaled value times its scale may miss them by a rounding, the engine's
// point by its tolerance (a point, not a certificate's ray). The basic
// columns of a point that is not primal feasible (a run stopped by a limit
// in its dual loops) keep their values, which are far outside their bounds
// and which the rows' activities were computed from.
void snaptobounds(const loproblem &p, losolt &bas)
{
  const bool feasible = bas.status == LO_SOL_STA_OPTIMAL || bas.status == LO_SOL_STA_PRIM_FEAS;
  for (int32_t j = 0; j < p.n; ++j) {
    const int32_t k = bas.var_act_sta[j];
    if ((k == LO_ACT_STA_ON_LOW || k == LO_ACT_STA_FIXED) && p.bl[j] > -INF) bas.xx[j] = p.bl[j];
    if (k == LO_ACT_STA_ON_UP && p.bu[j] < INF) bas.xx[j] = p.bu[j];
    if (feasible || k != LO_ACT_STA_BASIC)
      bas.xx[j] = std::min(std::max(bas.xx[j], p.bl[j]), p.bu[j]);
  }
}

// A nonbasic column's status names a bound it has. The engine hands back
// such statuses (a ray found on implied bounds is read out again on the own
// ones); this guard keeps the callers, which cannot map back a column said
// to rest on a bound it lacks, safe from any other source of one: such a
// column goes to the bound it has, or inside when it has none. A
// certificate's values do not place its nonbasic columns, so one that the
// engine left inside its box (a ray's problem boxes its columns around 0)
// goes to a bound it has, the one its bound dual leans on.
void fitstatuses(const loproblem &p, losolt &bas)
{
  const bool certificate =
      bas.status == LO_SOL_STA_PRIM_INFEAS_CER || bas.status == LO_SOL_STA_DUAL_INFEAS_CER;
  for (int32_t j = 0; j < p.n; ++j) {
    int32_t &k = bas.var_act_sta[j];
    const bool lo = p.bl[j] > -INF, up = p.bu[j] < INF;
    if (k == LO_ACT_STA_PRIMAL_INTERIOR && certificate && (lo || up))
      k = lo && (!up || bas.slx[j] >= bas.sux[j]) ? LO_ACT_STA_ON_LOW : LO_ACT_STA_ON_UP;
    else if (k == LO_ACT_STA_ON_UP && !up)
      k = lo ? LO_ACT_STA_ON_LOW : LO_ACT_STA_PRIMAL_INTERIOR;
    else if (k == LO_ACT_STA_ON_LOW && !lo)
      k = up ? LO_ACT_STA_ON_UP : LO_ACT_STA_PRIMAL_INTERIOR;
    else if (k == LO_ACT_STA_FIXED && !(lo && up))
      k = lo ? LO_ACT_STA_ON_LOW : up ? LO_ACT_STA_ON_UP : LO_ACT_STA_PRIMAL_INTERIOR;
  }
}

// The engine's stop reason of an optimize as response code.
int32_t stopresponse(zlmtaskt *task, int32_t reason, int32_t exitcode)
{
  switch (reason) {
  case SIM_TRME_OK: return ZLM_RES_OK;
  case SIM_TRME_NUMERICAL_PROBLEM: return ZLM_RES_TRM_NUMERICAL_PROBLEM;
  case SIM_TRME_USERCALLBACK: return lo_progress_trmcode(task, exitcode);
  case SIM_TRME_MAX_TIME: return ZLM_RES_TRM_MAX_TIME;
  case SIM_TRME_MAX_TICKS: return ZLM_RES_TRM_MAX_TICKS;
  case SIM_TRME_MAX_ITERATIONS: return ZLM_RES_TRM_MAX_ITERATIONS;
  case SIM_TRME_MAX_SETBACKS: return ZLM_RES_TRM_MAX_NUM_SETBACKS;
  case SIM_TRME_OBJECTIVE_RANGE: return ZLM_RES_TRM_OBJECTIVE_RANGE;
  default: {
    const int32_t r =
        zolmasys_fatalstop(task, __FILE__, __LINE__, "r=%d sim_trmcode=%d SIM_TRME_END=%d", 0,
                           reason, static_cast<int32_t>(SIM_TRME_END));
    return r != ZLM_RES_OK ? r : ZLM_RES_ERR_INTERNAL;
  }
  }
}

}  // namespace

int32_t lo_simplex_getsolution(zlmtaskt *task, const lo_simmap &map, simtask *engine, losolt &bas)
{
  const int32_t mm = engine->get_numcon(), cc = engine->get_numvar();
  std::vector<uint8_t> colsta;
  std::vector<int32_t> basis;
  std::vector<double> x, y, s, slx, sux;
  try {
    colsta.assign(cc, 0);
    basis.assign(mm, 0);
    x.assign(cc, 0.0);
    y.assign(mm, 0.0);
    s.assign(cc, 0.0);
    slx.assign(cc, 0.0);
    sux.assign(cc, 0.0);
  } catch (const std::bad_alloc &) {
    return resreport_err_space(__FILE__, __LINE__, task);
  }
  int32_t solsta = SIM_SOLSTA_UNKNOWN;
  int32_t r = lo_simres_code(task, engine->get_solsta(&solsta));
  if (r == ZLM_RES_OK) r = lo_simres_code(task, engine->get_colsta(colsta.data()));
  if (r == ZLM_RES_OK) r = lo_simres_code(task, engine->get_basis(basis.data()));
  if (r == ZLM_RES_OK && engine->has_primal()) r = lo_simres_code(task, engine->get_x(x.data()));
  if (r == ZLM_RES_OK && engine->has_dual()) {
    double maxfree = 0.0;
    r = lo_simres_code(task, engine->get_y(y.data()));
    if (r == ZLM_RES_OK) r = lo_simres_code(task, engine->get_s(s.data()));
    if (r == ZLM_RES_OK)
      r = lo_simres_code(task, engine->get_slx_sux(slx.data(), sux.data(), &maxfree));
  }
  if (r == ZLM_RES_OK) r = losol_create(task, map.m, map.n, bas);
  if (r != ZLM_RES_OK) return r;
  switch (solsta) {
  case SIM_SOLSTA_UNKNOWN: bas.status = LO_SOL_STA_UNKNOWN; break;
  case SIM_SOLSTA_OPTIMAL: bas.status = LO_SOL_STA_OPTIMAL; break;
  case SIM_SOLSTA_PRIMAL_FEAS: bas.status = LO_SOL_STA_PRIM_FEAS; break;
  case SIM_SOLSTA_PRIMAL_INFEAS_CER: bas.status = LO_SOL_STA_PRIM_INFEAS_CER; break;
  case SIM_SOLSTA_DUAL_FEAS: bas.status = LO_SOL_STA_DUAL_FEAS; break;
  case SIM_SOLSTA_DUAL_INFEAS_CER: bas.status = LO_SOL_STA_DUAL_INFEAS_CER; break;
  default: zolmasys_assert(task, __FILE__, __LINE__, 0);
  }
  for (int32_t i = 0; i < map.m; ++i) {
    bas.con_act_sta[i] = LO_ACT_STA_FIXED;
    bas.y[i] = y[i] * map.rowscale[i];
  }
  const int32_t off = map.numadded;
  for (int32_t j = 0; j < map.n; ++j) {
    const double sigma = map.colscale[j];
    const int32_t k = off + j;
    const bool pos = sigma > 0.0;
    bas.xx[j] = x[k] * sigma;
    // Every status with the basic bit (B, B- and B+) is basic: the basis
    // handed back keeps one basic item per row.
    int32_t act = LO_ACT_STA_UNKNOWN;
    switch (colsta[k]) {
    case SIM_SB: act = LO_ACT_STA_PRIMAL_INTERIOR; break;
    case SIM_LL: act = pos ? LO_ACT_STA_ON_LOW : LO_ACT_STA_ON_UP; break;
    case SIM_UL: act = pos ? LO_ACT_STA_ON_UP : LO_ACT_STA_ON_LOW; break;
    case SIM_EQ: act = LO_ACT_STA_FIXED; break;
    case SIM_BS:
    case SIM_BM:
    case SIM_BP: act = LO_ACT_STA_BASIC; break;
    case SIM_COLSTA_NONE: act = LO_ACT_STA_UNKNOWN; break;
    default: zolmasys_assert(task, __FILE__, __LINE__, 0);
    }
    bas.var_act_sta[j] = act;
    // A bound dual is never negative: the engine's may be, within its
    // dual tolerance, on a column with one bound.
    bas.slx[j] = std::max(pos ? slx[k] / sigma : sux[k] / -sigma, 0.0);
    bas.sux[j] = std::max(pos ? sux[k] / sigma : slx[k] / -sigma, 0.0);
  }
  for (int32_t t = 0; t < off; ++t) {
    zolmasys_assert(task, __FILE__, __LINE__, colsta[t] <= SIM_BP || colsta[t] == SIM_COLSTA_NONE);
    if (colsta[t] != SIM_COLSTA_NONE && sim_colsta_basic(colsta[t]))
      bas.con_act_sta[map.added[t]] = LO_ACT_STA_BASIC;
  }
  // A row whose unit column the engine kept in its basis is basic too.
  const std::vector<uint8_t> *full = engine->holder.s64    ? &engine->holder.s64->colsta
                                     : engine->holder.s128 ? &engine->holder.s128->colsta
                                                           : nullptr;
  if (full && full->size() == static_cast<size_t>(cc) + mm)
    for (int32_t i = 0; i < map.m; ++i)
      if ((*full)[cc + i] != SIM_COLSTA_NONE && sim_colsta_basic((*full)[cc + i]))
        bas.con_act_sta[i] = LO_ACT_STA_BASIC;
  uint8_t unavailable = 1;
  double cond = 0.0;
  if (engine->get_measure(SIM_MEASURE_BASIS_COND, &unavailable, &cond) == SIM_RES_OK &&
      !unavailable)
    bas.basiscond = cond;
  return ZLM_RES_OK;
}

void lo_simplex_info(zlmtaskt *task, int32_t dualized, double sign, double basework,
                     const simtask_infoout &info)
{
  const int32_t *i = info.iinf;
  const double *d = info.dinf;
  const double ticks = static_cast<double>(info.tickstot[SIM_TIMING_OPTIMIZER]);
  task->iinf[ZLM_IINF_SIM_SOLVE_DUAL] = dualized != 0;
  task->dinf[ZLM_DINF_OPTIMIZER_TICKS] = basework + ticks;
  zolmasimng_putengineinfo(task, info);
  // The primal and dual figures; on a dual form they exchange.
  const double nan = std::nan("");
  double p = i[SIM_OIINF_PRIMAL_OBJ_NA] ? nan : sign * d[SIM_ODINF_PRIMAL_OBJ];
  double pf = i[SIM_OIINF_PRIMAL_COLSTAFEAS_NA] ? nan : d[SIM_ODINF_PRIMAL_COLSTAFEAS];
  double dd = i[SIM_OIINF_DUAL_OBJ_NA] ? nan : sign * d[SIM_ODINF_DUAL_OBJ];
  double df = i[SIM_OIINF_DUAL_COLSTAFEAS_NA] ? nan : d[SIM_ODINF_DUAL_COLSTAFEAS];
  if (dualized) {
    std::swap(p, dd);
    if (i[SIM_OIINF_DUAL_COLSTAFEAS_NA]) {
      df = pf;
      pf = nan;
    } else {
      std::swap(pf, df);
    }
  }
  task->dinf[ZLM_DINF_SIM_PRIMAL_OBJ] = p;
  task->dinf[ZLM_DINF_SIM_PRIMAL_FEAS] = pf;
  task->dinf[ZLM_DINF_SIM_DUAL_OBJ] = dd;
  task->dinf[ZLM_DINF_SIM_DUAL_FEAS] = df;
}

int32_t lo_simplex_progress(void *closure, int32_t event, int64_t ticks,
                            const simtask_infoout *info)
{
  auto *pc = static_cast<lo_progressctx *>(closure);
  zlmtaskt *task = pc->task;
  std::atomic_ref<int32_t> own(pc->stop);
  if (pc->rec) {
    if (const int32_t s = pc->rec->stop.load()) return s;
  } else if (const int32_t s = own.load()) {
    return s;
  }
  pc->work = ticks;
  const double work = static_cast<double>(ticks) + pc->basework;
  int32_t r = ZOLMALOG_GO_ON;
  const bool owner = lo_progress_isowner(*pc);
  const bool over =
      pc->rec ? static_cast<uint64_t>(ticks) >= static_cast<uint64_t>(lo_stoprec_getlimit(*pc->rec))
              : pc->worklimit >= 0.0 && work >= pc->worklimit;
  if (over) {
    r = ZOLMALOG_STOP_CALLBACK;
  } else if (!owner) {
    // A member on another thread leaves the task's items, its limits and
    // the user's callback to the owner; a silent one watches the time and
    // tick limits once the owner has ended (the callback stays with the
    // owner's thread, which has left the loop).
    if (lo_progress_takeover(*pc)) {
      zolmalog_updateoptimizertime(task, nullptr);
      zolmalog_checktimeandticks(task, task->dinf[ZLM_DINF_OPTIMIZER_TIME], work, &r);
    }
  } else if (pc->silent || event > SIM_CB_STATETYPE || event == SIM_CB_POLL) {
    zolmalog_updateoptimizertime(task, nullptr);
    zolmalog_checklimits(task, task->dinf[ZLM_DINF_OPTIMIZER_TIME], work, &r);
  } else if (event == SIM_CB_END) {
    if (info) lo_simplex_info(task, pc->dualized, pc->sign, pc->basework, *info);
  } else {
    if (info) lo_simplex_info(task, pc->dualized, pc->sign, pc->basework, *info);
    const int32_t code = event == SIM_CB_BEGIN      ? ZLM_CALLBACK_ITERATING_SIMPLEX
                         : event == SIM_CB_PROGRESS ? ZLM_CALLBACK_SIMPLEX
                                                    : ZLM_CALLBACK_PRECISION_SIMPLEX;
    r = lo_logcallbackcode(task, code);
  }
  if (r != ZOLMALOG_GO_ON) {
    // A member past the winner's work stops alone: the members still below
    // it may yet finish with less work, so that the winner stays the same
    // from run to run.
    if (pc->rec && !over) r = lo_stoprec_setstop(*pc->rec, r);
    int32_t none = 0;
    if (!own.compare_exchange_strong(none, r)) r = none;
  }
  return r;
}

namespace {

int32_t simplexrun(zlmtaskt *task, const loproblem &p, int32_t silent, int32_t primal,
                   lo_simprogressfunc progress, void *closure, const uint8_t *start, losolt &bas,
                   loproblem *release)
{
  losol_free(task, bas);
  lo_simmap map;
  int32_t r = lo_simmap_build(task, p, map);
  if (r != ZLM_RES_OK) return r;
  lo_progressctx own{task, nullptr, silent, osutil_now()};
  own.dualized = p.dualized;
  own.sign = p.sign;
  if (!progress) {
    own.basework = task->dinf[ZLM_DINF_OPTIMIZER_TICKS];
    progress = lo_simplex_progress;
    closure = &own;
  } else if (progress == lo_simplex_progress) {
    own.basework = static_cast<lo_progressctx *>(closure)->basework;
  }
  // A member of a concurrent run on another thread leaves the task's items
  // to the first member.
  const bool publish = progress != lo_simplex_progress ||
                       lo_progress_isowner(*static_cast<lo_progressctx *>(closure));
  if (!silent) lo_logcallbackcode(task, ZLM_CALLBACK_BEGIN_SIMPLEX);
  lo_progressctx *const keeper =
      progress == lo_simplex_progress && static_cast<lo_progressctx *>(closure)->keep
          ? static_cast<lo_progressctx *>(closure)
          : nullptr;
  if (keeper) {
    keeper->keptnumcon = map.m;
    keeper->keptnumvar = map.numcol;
  }
  if (publish) {
    task->iinf[ZLM_IINF_SIM_SOLVE_DUAL] = p.dualized != 0;
    task->iinf[ZLM_IINF_SIM_NUMCON] = map.m;
    task->iinf[ZLM_IINF_SIM_NUMVAR] = map.numcol;
    task->iinfprivate[ZOLMA_PIINF_SIMPLEX_SOLUTION_STATUS] = 0;
  }
  simtask *engine = simtask_create(task->sys, task->bufa, task->bufb, __FILE__, __LINE__, nullptr);
  if (!engine) r = resreport_err_space(__FILE__, __LINE__, task);
  if (r == ZLM_RES_OK) {
    engine->put_callback(closure, progress);
    r = lo_simplex_putsettings(task, silent, primal, p.sign, engine);
    if (p.asitstands) engine->set_iparam(SIM_IPAR_SKIP_BOUNDPROPAGATION, 1);
  }
  if (r == ZLM_RES_OK) r = lo_simplex_load(task, p, map, engine);
  // The engine holds the problem from here on; the solution's mapping back
  // reads only p's bounds.
  if (release) release->release(false);
  // The chains as the engine holds them: its piecewise-linear terms, and
  // the fewest and most breakpoints (pieces less one) of a chain.
  if (r == ZLM_RES_OK && keeper) {
    keeper->keptpwl = engine->problem.numpwl;
    keeper->keptminchain = map.minchain;
    keeper->keptmaxchain = map.maxchain;
  }
  if (r == ZLM_RES_OK && publish) {
    task->iinfprivate[ZOLMA_PIINF_PRESOLVE_PWL_NUM_VARIABLES] = engine->problem.numpwl;
    task->iinfprivate[ZOLMA_PIINF_PRESOLVE_PWL_MIN_NUM_BREAKPOINTS] = map.minchain;
    task->iinfprivate[ZOLMA_PIINF_PRESOLVE_PWL_MAX_NUM_BREAKPOINTS] = map.maxchain;
  }
  if (r == ZLM_RES_OK && start) {
    try {
      const std::vector<uint8_t> sta = mapstart(map, start);
      r = lo_simres_code(task, engine->load_hotstart_statuses(sta.data()));
    } catch (const std::bad_alloc &) {
      r = resreport_err_space(__FILE__, __LINE__, task);
    }
  }
  bool hasbas = false;
  if (r == ZLM_RES_OK) {
    int32_t reason = SIM_TRME_END;
    r = lo_simres_code(task, engine->optimize(&reason));
    if (r == ZLM_RES_OK && reason != SIM_TRME_OK) r = lo_simres_code(task, engine->finish());
    simtask_infoout info;
    engine->get_info(info);
    if (publish) lo_simplex_info(task, p.dualized, p.sign, own.basework, info);
    if (keeper) {
      *keeper->keep = info;
      keeper->kept = true;
    }
    if (progress == lo_simplex_progress)
      static_cast<lo_progressctx *>(closure)->work = info.tickstot[SIM_TIMING_OPTIMIZER];
    // The engine keeps no exit code for a stop at its begin report; the
    // run's own closure has it.
    int32_t exitcode = engine->get_callback_exitcode();
    if (exitcode == 0 && progress == lo_simplex_progress)
      exitcode = static_cast<lo_progressctx *>(closure)->stop;
    if (r == ZLM_RES_OK) r = stopresponse(task, reason, exitcode);
    // A stop before the engine reached a basis and a point of the task
    // leaves nothing to fetch.
    const simstate_holder &h = engine->holder;
    const bool point = h.has_state() &&
                       (engine->info.iinf[SIM_IINF_TASKCOMPATIBILITY_PRIMAL] != 0 ||
                        engine->info.iinf[SIM_IINF_TASKCOMPATIBILITY_DUAL] != 0) &&
                       (h.s64 ? h.s64->head.size() : h.s128->head.size()) ==
                           static_cast<size_t>(engine->get_numcon());
    if (!lo_res_is_error(r) && r != ZLM_RES_TRM_STALL && point) {
      const int32_t g = lo_simplex_getsolution(task, map, engine, bas);
      hasbas = g == ZLM_RES_OK;
      if (hasbas) fitstatuses(p, bas);
      if (hasbas && bas.status != LO_SOL_STA_PRIM_INFEAS_CER &&
          bas.status != LO_SOL_STA_DUAL_INFEAS_CER)
        snaptobounds(p, bas);
      if (lo_res_is_error(g)) {
        r = g;
        losol_free(task, bas);
      }
    }
  }
  if (hasbas) {
    const int32_t solsta =
        lo_solsta_dualmap(task, lo_losolsta_to_solsta(task, bas.status), p.dualized);
    if (publish) task->iinfprivate[ZOLMA_PIINF_SIMPLEX_SOLUTION_STATUS] = solsta;
    if (keeper) {
      keeper->keptsolsta = solsta;
      keeper->keptbas = true;
    }
  }
  simtask_free(&engine, __FILE__, __LINE__);
  if (!silent) lo_logcallbackcode(task, ZLM_CALLBACK_END_SIMPLEX);
  return r;
}

}  // namespace

int32_t lo_simplex_run(zlmtaskt *task, const loproblem &p, int32_t silent, int32_t primal,
                       lo_simprogressfunc progress, void *closure, const uint8_t *start,
                       losolt &bas)
{
  return simplexrun(task, p, silent, primal, progress, closure, start, bas, nullptr);
}

int32_t lo_simplex_run_consuming(zlmtaskt *task, loproblem &p, int32_t primal, const uint8_t *start,
                                 losolt &bas)
{
  return simplexrun(task, p, 0, primal, nullptr, nullptr, start, bas, &p);
}
