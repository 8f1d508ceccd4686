// State upkeep of the simplex engine: basis set-up, refactorization with
// recomputation of x, y and s from the factor, nonbasic statuses, the pivot
// row and the dual feasibility corrections.
#include "simng/simstate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include "cpub/ddnum.h"
#include "simng/import/sparsemat.h"
#include "simng/siminfo.h"
#include "simng/siminit.h"

namespace {
constexpr double INF = std::numeric_limits<double>::infinity();

// A given status that asks for a basic column: B- and B+ too (a
// certificate's statuses carry them), not the missing status.
bool given_basic(uint8_t k) { return k == SIM_BS || k == SIM_BM || k == SIM_BP; }
}  // namespace

template <class R>
simstate<R>::simstate(const lopro &view, const simtask_settings &settings, sysenvt *sys)
    : lp(view), set(settings), m(view.m), nt(view.ntot)
{
  cost = lp.c;
  take_settings();
  lo = lp.l;
  up = lp.u;
  rhs = lp.b;
  head.assign(m, -1);
  where.assign(nt, -1);
  colsta.assign(nt, SIM_LL);
  x.assign(nt, R(0.0));
  s.assign(nt, R(0.0));
  y.assign(m, R(0.0));
  gsw.assign(m, 1.0);
  rho.assign(m, R(0.0));
  col.assign(m, R(0.0));
  tau.assign(m, R(0.0));
  dx.assign(m, R(0.0));
  arow.assign(nt, R(0.0));
  prodlist.assign(nt, 0);
  prodval.assign(nt, R(0.0));
  prodmap.assign(lp.n, 0);
  this->sys = sys;
  simfactor_create(fac, sys, m, set.lpar[SIM_LPAR_PROGRESSALIVE_FREQ_TICKS]);
  seed_random();
  // The engine's own cap: far beyond what a sound run needs, it ends a
  // run that cycles or stalls.
  itercap = 50 * static_cast<int64_t>(m + nt) + 100000;
}

template <class R>
void simstate<R>::seed_random(const uint64_t *from)
{
  if (from) {
    for (int32_t k = 0; k < 3; ++k) rand_state[k] = from[k];
    return;
  }
  const int64_t seed = set.lpar[SIM_LPAR_RANDOMSEED];
  const uint64_t word = seed != 0 ? static_cast<uint64_t>(seed) : ~0ull;
  rand_state[0] = word;
  rand_state[1] = word;
  rand_state[2] = 1;
}

template <class R>
void simstate<R>::take_settings()
{
  tp = set.tol_x;
  td = set.tol_s;
  tpiv = set.tol_pivot;
  tpc.assign(nt, tp);
  tdc.assign(nt, td);
  for (int32_t j = 0; j < lp.n; ++j) {
    const double cs = lp.cscale[j];
    tdc[j] = td * std::min(1.0, cs * (1.0 + std::fabs(lp.c[j]) / cs));
    tpc[j] = tp * std::min(1.0, 1.0 / cs);
  }
  iterlimit = set.max_iter;
  tol_comp = set.dpar[SIM_DPAR_TOL_COMP];
  tol_dsys = set.dpar[SIM_DPAR_TOL_DSYS];
}

template <class R>
void simstate<R>::restart()
{
  take_settings();
  iter = iter_dual = iter_primal = iter_purify = 0;
  setbacks = 0;
  stop_limit = stop_stall = stop_user = stop_range = false;
  range_target = -1.7976931348623157e308;
  range_stamp = fresh_dual_iter = INT64_MIN;
}

template <class R>
bool simstate<R>::boxed(int32_t j) const
{
  return lo[j] > -INF && up[j] < INF;
}

template <class R>
double simstate<R>::nbvalue(int32_t j) const
{
  switch (colsta[j]) {
  case SIM_LL:
  case SIM_EQ: return lo[j];
  case SIM_UL: return up[j];
  default: return std::min(std::max(0.0, lo[j]), up[j]);  // 0 moved into the bounds
  }
}

template <class R>
void simstate<R>::set_nonbasic(int32_t j)
{
  const double d = tov(s[j]);
  if (lo[j] == up[j])
    colsta[j] = SIM_EQ;
  else if (boxed(j))
    colsta[j] = d >= 0.0 ? SIM_LL : SIM_UL;
  else if (lo[j] > -INF)
    colsta[j] = SIM_LL;
  else if (up[j] < INF)
    colsta[j] = SIM_UL;
  else
    colsta[j] = SIM_SB;
  x[j] = nbvalue(j);
  ++dual_stamp;
}

template <class R>
void simstate<R>::crash_basis(const int32_t *cand)
{
  // A column with one entry and a free range serves as its row's basic
  // column (the caller's slacks); other rows take their logical.
  std::vector<int32_t> pick(m, -1);
  if (cand) {
    for (int32_t i = 0; i < m; ++i) pick[i] = cand[i] >= 0 && cand[i] < lp.n ? cand[i] : -1;
  } else {
    for (int32_t j = 0; j < lp.n; ++j) {
      if (lp.cbeg[j + 1] - lp.cbeg[j] != 1 || lo[j] == up[j]) continue;
      const int32_t i = lp.cidx[lp.cbeg[j]];
      if (pick[i] < 0) pick[i] = j;
    }
  }
  for (int32_t j = 0; j < nt; ++j) where[j] = -1;
  for (int32_t i = 0; i < m; ++i) {
    head[i] = pick[i] >= 0 ? pick[i] : lp.n + i;
    where[head[i]] = i;
    const double b = pick[i] >= 0 ? lp.cval[lp.cbeg[pick[i]]] : 1.0;
    gsw[i] = 1.0 / (b * b);
  }
  // The crash basis is diagonal: its weights are exact.
  gsw_valid = true;
  std::fill(gsw_marks.begin(), gsw_marks.end(), 0u);
  for (int32_t j = 0; j < nt; ++j) {
    if (where[j] >= 0) {
      colsta[j] = SIM_BS;
      continue;
    }
    s[j] = cost[j];
    set_nonbasic(j);
  }
  count_basis_nnz();
}

template <class R>
void simstate<R>::count_basis_nnz()
{
  basis_nnz = 0;
  for (int32_t i = 0; i < m; ++i) basis_nnz += lopro_colnnz(lp, head[i]);
  pwl_basic_sync();
}

template <class R>
void simstate<R>::pwl_basic_sync()
{
  pwl_basic.assign(static_cast<size_t>(lp.numpwl), 0);
  if (lp.numpwl == 0) return;
  const auto ncol = static_cast<int32_t>(lp.colpwl.size());
  for (int32_t i = 0; i < m; ++i) {
    const int32_t j = head[i];
    if (j >= 0 && j < ncol && lp.colpwl[j] >= 0) pwl_basic[lp.colpwl[j]] = 1;
  }
}

template <class R>
void simstate<R>::pwl_basic_exchange(int32_t p, int32_t q)
{
  if (lp.numpwl == 0) return;
  if (static_cast<int32_t>(pwl_basic.size()) != lp.numpwl) {
    pwl_basic_sync();
    return;
  }
  // A group has at most one basic piece: the leaving piece takes the
  // group's mark with it, unless the entering one is of the same group.
  const auto ncol = static_cast<int32_t>(lp.colpwl.size());
  if (p >= 0 && p < ncol && lp.colpwl[p] >= 0) pwl_basic[lp.colpwl[p]] = 0;
  if (q >= 0 && q < ncol && lp.colpwl[q] >= 0) pwl_basic[lp.colpwl[q]] = 1;
}

template <class R>
void simstate<R>::exchange_marks(int32_t p, int32_t q)
{
  pwl_basic_exchange(p, q);
  rows_split.exchange(p, q);
  ordinary_split.exchange(p, q);
  if (groups_split.ready) {
    const auto ncol = static_cast<int32_t>(lp.colpwl.size());
    const int32_t gp = p >= 0 && p < ncol ? lp.colpwl[p] : -1;
    const int32_t gq = q >= 0 && q < ncol ? lp.colpwl[q] : -1;
    groups_split.exchange(gp, gq);
  }
}

template <class R>
bool simstate<R>::basis_consistent() const
{
  if (static_cast<int32_t>(head.size()) != m || static_cast<int32_t>(where.size()) != nt ||
      static_cast<int32_t>(colsta.size()) != nt)
    return false;
  for (int32_t i = 0; i < m; ++i) {
    const int32_t j = head[i];
    if (j < 0 || j >= nt || where[j] != i || !sim_colsta_basic(colsta[j])) return false;
  }
  int32_t basic = 0;
  for (int32_t j = 0; j < nt; ++j) basic += sim_colsta_basic(colsta[j]);
  return basic == m;
}

template <class R>
bool simstate<R>::load_basis(const uint8_t *sta, const double *point)
{
  int32_t nb = 0;
  for (int32_t j = 0; j < nt; ++j) where[j] = -1;
  std::vector<int32_t> surplus;
  for (int32_t j = 0; j < nt; ++j) {
    if (!given_basic(sta[j])) continue;
    if (nb == m) {
      surplus.push_back(j);
      continue;
    }
    head[nb] = j;
    where[j] = nb++;
  }
  // Short of basic columns: the given ones are factored with strict
  // pivoting and every position left unpivoted takes the logical of a row
  // left unpivoted. Filling the gaps with arbitrary logicals instead can
  // give a basis that is singular to working precision yet passes the
  // factor's pivot tolerance, and a start point of absurd size from it.
  std::vector<double> v;
  if (nb < m) {
    complete_basis(nb);
  } else if (!surplus.empty() && m > 0) {
    if (point) v = point_of(point);
    trim_basis(sta, surplus, point ? v.data() : nullptr);
  }
  for (int32_t j = 0; j < nt; ++j) {
    if (where[j] >= 0) {
      colsta[j] = SIM_BS;
      continue;
    }
    uint8_t st = sta[j];
    if (given_basic(st)) {
      st = st == SIM_BM ? SIM_UL : SIM_LL;
      // A basic column the basis had no room for goes to the bound nearer
      // its value.
      if (!v.empty() && lo[j] > -INF && up[j] < INF)
        st = v[j] - lo[j] <= up[j] - v[j] ? SIM_LL : SIM_UL;
    }
    if (st == SIM_LL && lo[j] == -INF) st = up[j] < INF ? SIM_UL : SIM_SB;
    if (st == SIM_UL && up[j] == INF) st = lo[j] > -INF ? SIM_LL : SIM_SB;
    if (st == SIM_EQ && lo[j] != up[j])
      st = lo[j] > -INF ? SIM_LL : (up[j] < INF ? SIM_UL : SIM_SB);
    if (lo[j] == up[j]) st = SIM_EQ;
    if (st == SIM_SB && (lo[j] > -INF || up[j] < INF)) st = lo[j] > -INF ? SIM_LL : SIM_UL;
    colsta[j] = st;
    x[j] = nbvalue(j);
  }
  // The weights of the loaded basis are not known: the dual loop sets
  // them up before it prices (estimates refined lazily, or exact values).
  gsw.assign(m, 1.0);
  gsw_valid = false;
  count_basis_nnz();
  return true;
}

template <class R>
std::vector<double> simstate<R>::point_of(const double *point) const
{
  std::vector<double> v(static_cast<size_t>(nt), 0.0);
  std::vector<R> r(static_cast<size_t>(m));
  for (int32_t i = 0; i < m; ++i) r[i] = rhs[i];
  for (int32_t j = 0; j < lp.n; ++j) {
    v[j] = std::isfinite(point[j]) ? point[j] / lp.cscale[j] : 0.0;
    if (v[j] != 0.0) lopro_addcol(lp, j, R(-v[j]), r.data());
  }
  for (int32_t i = 0; i < m; ++i) v[lp.n + i] = tov(r[i]);
  return v;
}

template <class R>
void simstate<R>::trim_basis(const uint8_t *sta, std::vector<int32_t> surplus, double *v)
{
  auto given = [&](int32_t j) { return given_basic(sta[j]); };
  // Factors head as the loops do. A given column whose position the
  // factor's repair hands to a logical joins the surplus (once): it may
  // still take the place of such a logical.
  auto factor_head = [&] {
    std::vector<int32_t> dropped;
    fachead.clear();
    fac.factor(lp, head.data(), &dropped);
    for (int32_t j : dropped) where[j] = -1;
    for (int32_t i = 0; i < m; ++i) where[head[i]] = i;
    for (int32_t j : dropped)
      if (given(j) && std::find(surplus.begin(), surplus.end(), j) == surplus.end())
        surplus.push_back(j);
  };
  factor_head();
  // The basis with one more column q has the null vector z: B⁻¹a_q on the
  // basic positions, -1 at q. Dropping a member keeps the basis regular
  // when its entry is not small against the largest. A logical of the
  // repair (not given basic) leaves first, the one with the largest entry.
  // Else, with a point, the member that reaches a bound after the shortest
  // move along z leaves (q itself on a tie, then the largest entry), and
  // the point makes that move, so that the row activities stay; without a
  // point q leaves unless another entry is larger than its own.
  const double tau = 0.1, tau_logical = 1e-3;
  std::vector<int32_t> list;
  auto distance = [&](int32_t j) {
    const double d = std::min(std::fabs(v[j] - lo[j]), std::fabs(up[j] - v[j]));
    return std::isfinite(d) ? d : INF;
  };
  for (size_t k = 0; k < surplus.size(); ++k) {
    const int32_t q = surplus[k];
    if (where[q] >= 0) continue;  // the factor's repair took it in
    solve_column(q, list);
    double zmax = 1.0;
    for (int32_t i : list) zmax = std::max(zmax, std::fabs(tov(col[i])));
    int32_t out = -1;  // the leaving position, -1 for q itself
    double best = v ? distance(q) : 1.0, bestz = 1.0, logical = 0.0;
    for (int32_t i : list) {
      const double z = std::fabs(tov(col[i]));
      if (!given(head[i])) {
        if (z >= tau_logical * zmax && z > logical) {
          logical = z;
          out = i;
        }
      } else if (logical > 0.0 || z < tau * zmax) {
        continue;
      } else if (v) {
        const double t = distance(head[i]) / z;
        if (t < best || (t == best && out >= 0 && z > bestz)) {
          best = t;
          bestz = z;
          out = i;
        }
      } else if (z > bestz) {
        bestz = z;
        out = i;
      }
    }
    const int32_t leave = out >= 0 ? head[out] : q;
    if (v && logical == 0.0 && best < INF) {
      const double zl = out >= 0 ? tov(col[out]) : -1.0;
      const double b = std::fabs(v[leave] - lo[leave]) <= std::fabs(up[leave] - v[leave])
                           ? lo[leave]
                           : up[leave];
      const double t = (b - v[leave]) / zl;
      for (int32_t i : list) v[head[i]] += t * tov(col[i]);
      v[q] -= t;
      v[leave] = b;
    }
    for (int32_t i : list) col[i] = 0.0;
    if (out < 0) {
      fac.drop_spike();
      continue;
    }
    where[leave] = -1;
    head[out] = q;
    where[q] = out;
    if (!fac.update(out)) factor_head();
  }
  fachead = head;
}

template <class R>
void simstate<R>::complete_basis(int32_t nb)
{
  for (int32_t k = nb; k < m; ++k) head[k] = -1;
  fachead.clear();
  bool swapped = false;
  const int32_t r = fac.recompute_strict(lp, head.data());
  if (r == SIM_TRM_SINGULAR) {
    int32_t count = 0;
    std::vector<int32_t> pos(m), slack(m);
    if (fac.repair_singular(lp, &count, pos.data(), slack.data()) != SIM_TRM_OK)
      SIM_RAISE(sys, SIM_RES_INVALID_SINGLETON);
    for (int32_t k = 0; k < count; ++k) {
      const int32_t old = head[pos[k]];
      if (old == slack[k]) SIM_RAISE(sys, SIM_RES_INVALID_SINGLETON);
      if (old >= 0) where[old] = -1;
      head[pos[k]] = slack[k];
      where[slack[k]] = pos[k];
    }
    // A row given its logical takes a caller column instead, and the basis
    // is factored anew.
    swapped = count > 0 && trade_logicals({});
  } else if (r != SIM_TRM_OK) {
    SIM_RAISE(sys, SIM_RES_INTERNAL);
  }
  if (std::find(head.begin(), head.end(), -1) != head.end()) SIM_RAISE(sys, SIM_RES_INTERNAL);
  if (!swapped) fachead = head;
}

template <class R>
bool simstate<R>::trade_logicals(const std::vector<int32_t> &keepout)
{
  std::vector<int32_t> single(static_cast<size_t>(m), -1);
  for (int32_t j = 0; j < lp.n; ++j) {
    if (lp.cbeg[j + 1] - lp.cbeg[j] != 1 || where[j] >= 0) continue;
    if (std::find(keepout.begin(), keepout.end(), j) != keepout.end()) continue;
    const int32_t i = lp.cidx[lp.cbeg[j]];
    const int32_t q = single[i];
    if (q < 0 || (lo[q] == up[q] && lo[j] != up[j])) single[i] = j;
  }
  fac.work += 4 * static_cast<int64_t>(lp.n);
  bool traded = false;
  for (int32_t k = 0; k < m; ++k) {
    const int32_t p = head[k];
    if (p < lp.n) continue;
    const int32_t q = single[p - lp.n];
    if (q < 0 || where[q] >= 0) continue;
    where[p] = -1;
    head[k] = q;
    where[q] = k;
    traded = true;
  }
  return traded;
}

template <class R>
bool simstate<R>::factor_fresh() const
{
  return m > 0 && fac.netas() == 0 && fachead == head;
}

template <class R>
void simstate<R>::refactor(bool refine_dual)
{
  // The factor of an unchanged basis with no replacement since it was made
  // is the one a new factorization would give: only the point is computed
  // again.
  std::vector<int32_t> dropped;
  if (!factor_fresh()) {
    fachead.clear();
    fac.factor(lp, head.data(), &dropped);
    // The logicals the factor put in the place of the dropped columns give
    // way to caller columns of their rows (a hot start from a basis made
    // singular by a changed column ended optimal with a logical of a fixed
    // row basic, a basis short of a column for the caller); the columns the
    // factor dropped stay out.
    if (!dropped.empty()) {
      for (int32_t j = 0; j < nt; ++j) where[j] = -1;
      for (int32_t i = 0; i < m; ++i) where[head[i]] = i;
      if (trade_logicals(dropped)) {
        std::vector<int32_t> again;
        fac.factor(lp, head.data(), &again);
        dropped.insert(dropped.end(), again.begin(), again.end());
      }
    }
    fachead = head;
  } else {
    fac.drop_spike();
  }
  for (int32_t j = 0; j < nt; ++j) where[j] = -1;
  for (int32_t i = 0; i < m; ++i) {
    where[head[i]] = i;
    colsta[head[i]] = SIM_BS;
  }
  // The basis may have been installed from outside the loops.
  pwl_basic_sync();
  if (!dropped.empty()) dsim_repair_singular(dropped);
  if (!keep_dual) recompute_dual(refine_dual);
  recompute_primal();
}

template <class R>
void simstate<R>::dsim_repair_singular(const std::vector<int32_t> &dropped)
{
  for (int32_t j : dropped) {
    s[j] = 0.0;
    set_nonbasic(j);
  }
  gsw.assign(m, 1.0);
  gsw_valid = false;
  ++setbacks;
  count_basis_nnz();
}

template <class R>
void simstate<R>::solve_column(int32_t q, std::vector<int32_t> &list)
{
  lopro_addcol(lp, q, R(1.0), col.data());
  if (q >= lp.n) {
    const int32_t row = q - lp.n;
    fac.ftran(col.data(), &row, 1, true);
  } else {
    const int64_t b = lp.cbeg[q];
    fac.ftran(col.data(), lp.cidx.data() + b, static_cast<int32_t>(lp.cbeg[q + 1] - b), true);
  }
  list.assign(fac.result(), fac.result() + fac.nresult());
}

template <class R>
void simstate<R>::recompute_primal(bool keep_superbasic)
{
  for (int32_t i = 0; i < m; ++i) dx[i] = rhs[i];
  for (int32_t j = 0; j < nt; ++j) {
    if (where[j] >= 0) continue;
    if (!keep_superbasic || colsta[j] != SIM_SB || !std::isfinite(tov(x[j]))) x[j] = nbvalue(j);
    if (x[j] != R(0.0)) lopro_addcol(lp, j, -x[j], dx.data());
  }
  fac.ftran(dx.data());
  for (int32_t i = 0; i < m; ++i) {
    x[head[i]] = dx[i];
    dx[i] = 0.0;
  }
  // One step of iterative refinement: the residual b − A x solved for the
  // correction of the basic values wins back the digits an ill-conditioned
  // basis loses.
  for (int32_t i = 0; i < m; ++i) dx[i] = rhs[i];
  for (int32_t j = 0; j < nt; ++j)
    if (x[j] != R(0.0)) lopro_addcol(lp, j, -x[j], dx.data());
  fac.ftran(dx.data());
  for (int32_t i = 0; i < m; ++i) {
    x[head[i]] += dx[i];
    dx[i] = 0.0;
  }
}

template <class R>
void simstate<R>::recompute_dual(bool refine)
{
  for (int32_t i = 0; i < m; ++i) y[i] = cost[head[i]];
  fac.btran(y.data());
  if (refine) {
    std::vector<R> r(static_cast<size_t>(m));
    double big = 0.0;
    for (int32_t i = 0; i < m; ++i) {
      r[i] = R(cost[head[i]]) - lopro_dot(lp, head[i], y.data());
      big = std::max(big, std::fabs(tov(r[i])));
    }
    fac.work += 16 * static_cast<int64_t>(m);
    if (big > tol_dsys) {
      fac.btran(r.data());
      for (int32_t i = 0; i < m; ++i) y[i] += r[i];
    }
  }
  for (int32_t j = 0; j < nt; ++j)
    s[j] = where[j] >= 0 ? R(0.0) : R(cost[j]) - lopro_dot(lp, j, y.data());
  fresh_dual_iter = iter;
  ++dual_stamp;
  dual_corrected = false;
}

template <class R>
double simstate<R>::dual_residual() const
{
  double r = 0.0;
  for (int32_t j = 0; j < nt; ++j)
    r = std::max(r, std::fabs(tov(R(cost[j]) - (lopro_dot(lp, j, y.data()) + s[j]))));
  return r;
}

template <class R>
std::vector<double> simstate<R>::row_term_sizes() const
{
  std::vector<double> terms(static_cast<size_t>(m));
  // A right-hand side into which fixed columns' terms were folded rounds
  // as those terms do.
  const bool folded = lp.bsize.size() == static_cast<size_t>(m);
  for (int32_t i = 0; i < m; ++i)
    terms[i] = folded ? std::fmax(std::fabs(rhs[i]), lp.bsize[i]) : std::fabs(rhs[i]);
  for (int32_t j = 0; j < nt; ++j) {
    const double v = std::fabs(tov(x[j]));
    if (j >= lp.n) {
      terms[j - lp.n] += v;
      continue;
    }
    for (int64_t k = lp.cbeg[j]; k < lp.cbeg[j + 1]; ++k)
      terms[lp.cidx[k]] += std::fabs(lp.cval[k]) * v;
  }
  return terms;
}

template <class R>
double simstate<R>::pinned_width(int32_t j, double delta, double w,
                                 const simpinned_spread &spread) const
{
  w = std::max(w, 2.0 * 0x1p-52 * spread.terms);
  if (delta <= w) return w;
  double room = SIM_PINNED_DATA_SHARE * spread.digits;
  if (lp.room.size() == static_cast<size_t>(nt)) room = std::max(room, lp.room[j]);
  return delta <= room ? std::fmin(4.0 * delta, room) : w;
}

template <class R>
double simstate<R>::check_cover(int32_t j, double delta) const
{
  // A double run that can still go on in double-double leaves the miss to
  // it: a certificate that holds there comes first.
  if (std::is_same_v<R, R64> && set.ipar[SIM_IPAR_PRECISION_BOOST] != 0 && ddnum_hasfma(sys))
    return 0.0;
  const double tol = set.dpar[taskview_bound_opt ? SIM_DPAR_TOL_X_RAY : SIM_DPAR_TOL_X];
  const double scale = j < lp.n ? 1.0 / lp.cscale[j] : lp.rscale[j - lp.n];
  const double check = tol * std::min(1.0, scale);
  return delta <= check ? std::fmin(4.0 * delta, check) : 0.0;
}

template <class R>
double simstate<R>::dual_viol(int32_t j) const
{
  const double d = tov(s[j]);
  switch (colsta[j]) {
  case SIM_LL: return d < -tdc[j] ? -d : 0.0;
  case SIM_UL: return d > tdc[j] ? d : 0.0;
  case SIM_SB: return std::fabs(d) > tdc[j] ? std::fabs(d) : 0.0;
  default: return 0.0;
  }
}

template <class R>
bool simstate<R>::dsim_make_dualfeas()
{
  bool moved = false;
  for (int32_t j = 0; j < nt; ++j) {
    if (where[j] >= 0 || dual_viol(j) == 0.0) continue;
    if (boxed(j)) {
      const double before = nbvalue(j);
      colsta[j] = colsta[j] == SIM_LL ? SIM_UL : SIM_LL;
      x[j] = nbvalue(j);
      if (dual_obj_opt) *dual_obj_opt += tov(s[j]) * (nbvalue(j) - before);
      moved = true;
      ++dual_stamp;
    } else {
      dsim_shift_cost(j);
    }
  }
  return moved;
}

template <class R>
void simstate<R>::dsim_shift_cost(int32_t j)
{
  cost[j] -= tov(s[j]);
  s[j] = 0.0;
  shifted = true;
  ++dual_stamp;
}

template <class R>
double simstate<R>::sim_max_dual_infeasibility() const
{
  double worst = 0.0;
  for (int32_t j = 0; j < nt; ++j)
    if (where[j] < 0) worst = std::max(worst, dual_viol(j));
  return worst;
}

template <class R>
void simstate<R>::restore_costs()
{
  if (!shifted && pert_list.empty()) return;
  dsim_unperturb_costs();
  cost = lp.c;
  shifted = false;
  recompute_dual();
}

template <class R>
sparsemat_splitrows *simstate<R>::split_for(const int32_t *ridx, bool grouped)
{
  const int32_t *&src = grouped ? ordinary_split_src : rows_split_src;
  sparsemat_splitrows &split = grouped ? ordinary_split : rows_split;
  if (src != ridx) {
    split.reset();
    if (grouped) groups_split.reset();
    src = ridx;
  }
  return &split;
}

// The row-wise pivot row of a view with groups over its copy split by
// groups: the ordinary columns' products from their entries alone, then
// one product per group without a basic piece, handed to each of its
// nonbasic pieces; a group with a basic piece is left out (its pieces'
// entries are exact, see dual_row). Not taken (false) without the split
// copy or beyond the products' switch point.
template <class R>
bool simstate<R>::pivot_row_groups()
{
  if (lp.numpwl <= 0 || lp.grouprows_built != 2 ||
      lp.grow_tbeg.size() != static_cast<size_t>(m) + 1)
    return false;
  if (hint_trm < 0)
    hint_trm = sparsemat_maxsparsexnz_trm(sys, set.ipar[SIM_IPAR_SIMDEBUG_LOG] != 0, m, lp.ntot,
                                          lp.numanz_col, sizeof(R));
  const auto nsel = static_cast<int32_t>(rowsel.size());
  if (nsel > hint_trm) return false;
  if (static_cast<int32_t>(pwl_basic.size()) != lp.numpwl) pwl_basic_sync();
  const int32_t *set_bits = set.ipar[SIM_IPAR_SKIP_DISJOINT_ROWSET] == 0 && lp.rowset_built == 2
                                ? lp.rowset_bits.data()
                                : nullptr;
  int32_t cnt = 0;
  const auto nord = static_cast<int32_t>(lp.grow_tcols.size());
  const sparsemat_rows ordinary{
      m, lp.grow_tbeg.data(), lp.grow_tidx.data(), lp.grow_tval.data(), lp.grow_tcols.data(), nord};
  sparsemat_rowwise_trm(lp.n, ordinary, set_bits, nsel, rowsel.data(), rho.data(), colsta.data(),
                        &cnt, prodlist.data(), prodval.data(), prodmap.data(), kernel_ticks,
                        split_for(ordinary.ridx, true));
  kernel_ticks += 64 * static_cast<int64_t>(cnt);
  // Through plain pointers, as in pivot_row (arowlist is empty here).
  arowlist.resize(static_cast<size_t>(cnt));
  {
    int32_t *out = arowlist.data();
    R *a = arow.data();
    const int32_t *pl = prodlist.data();
    const R *pv = prodval.data();
    for (int32_t k = 0; k < cnt; ++k) {
      const int32_t j = pl[k];
      out[k] = j;
      a[j] = -pv[k];
    }
  }
  // The logicals +e_i: α_j = ρ_i.
  for (const int32_t i : rowsel) {
    const int32_t j = lp.n + i;
    if (where[j] >= 0 || std::fabs(tov(rho[i])) < SPARSEMAT_DROP) continue;
    arowlist.push_back(j);
    arow[j] = rho[i];
  }
  kernel_ticks += 12 * static_cast<int64_t>(nsel);
  const sparsemat_rows groups{m, lp.grow_gbeg.data(), lp.grow_gidx.data(), lp.grow_gval.data()};
  int32_t gcnt = 0;
  sparsemat_rowwise_pwl(lp.numpwl, groups, set_bits, nsel, rowsel.data(), rho.data(),
                        pwl_basic.data(), &gcnt, prodlist.data(), prodval.data(), prodmap.data(),
                        kernel_ticks, &groups_split);
  // The pieces into room for all of them, the list cut back after.
  size_t total = arowlist.size();
  for (int32_t k = 0; k < gcnt; ++k) total += static_cast<size_t>(lp.pwlsize[prodlist[k]]);
  size_t len = arowlist.size();
  arowlist.resize(total);
  int32_t *out = arowlist.data();
  R *a = arow.data();
  const int32_t *wh = where.data();
  for (int32_t k = 0; k < gcnt; ++k) {
    const int32_t g = prodlist[k], f = lp.pwlfirst[g], e = f + lp.pwlsize[g];
    const R v = -prodval[k];
    for (int32_t j = f; j < e; ++j) {
      if (wh[j] >= 0) continue;
      out[len++] = j;
      a[j] = v;
    }
    kernel_ticks += 8 * static_cast<int64_t>(e - f);
  }
  arowlist.resize(len);
  return true;
}

template <class R>
bool simstate<R>::pivot_row(const int32_t *list, int32_t nlist)
{
  // A row over more than an eighth of the columns is cleared in one sweep.
  if (arowlist.size() > arow.size() / 8)
    std::fill(arow.begin(), arow.end(), R(0.0));
  else
    for (int32_t j : arowlist) arow[j] = 0.0;
  arowlist.clear();
  const double drop = sizeof(R) == sizeof(double) ? 1e-14 : 1e-30;
  // The rows of ρ's entries above the drop.
  rowsel.clear();
  if (list) {
    for (int32_t k = 0; k < nlist; ++k)
      if (std::fabs(tov(rho[list[k]])) > drop) rowsel.push_back(list[k]);
  } else {
    for (int32_t i = 0; i < m; ++i)
      if (std::fabs(tov(rho[i])) > drop) rowsel.push_back(i);
  }
  if (pivot_row_groups()) return true;
  // α = −ρᵀA from the products; the pivot row is its negation.
  int32_t cnt = 0;
  lp.vecmatmul_trm(sys, hint_trm, set.ipar[SIM_IPAR_SIMDEBUG_LOG] != 0,
                   set.ipar[SIM_IPAR_SKIP_DISJOINT_ROWSET] == 0, colsta.data(),
                   static_cast<int32_t>(rowsel.size()), rowsel.data(), rho.data(), &cnt,
                   prodlist.data(), prodval.data(), prodmap.data(), kernel_ticks,
                   split_for(lp.ridx.data(), false));
  // Through plain pointers: a dense row passes most of the columns here.
  arowlist.resize(static_cast<size_t>(cnt));
  int32_t *out = arowlist.data();
  R *a = arow.data();
  const int32_t *wh = where.data(), *pl = prodlist.data();
  const R *pv = prodval.data();
  int32_t kept = 0;
  for (int32_t k = 0; k < cnt; ++k) {
    const int32_t j = pl[k];
    if (wh[j] >= 0) continue;
    out[kept++] = j;
    a[j] = -pv[k];
  }
  arowlist.resize(static_cast<size_t>(kept));
  return false;
}

template <class R>
bool simstate<R>::limit_reached()
{
  if (iterlimit >= 0 && iter >= iterlimit) {
    stop_limit = true;
    return true;
  }
  if (iter >= itercap) {
    stop_stall = true;
    return true;
  }
  if (poll && poll(pollhandle, iter) != 0) {
    stop_user = true;
    return true;
  }
  return false;
}

template <class R>
void simstate_init_weights(simstate<R> &st, int32_t recipe, bool want_counts, bool want_weights,
                           int64_t &ticks)
{
  if (!want_counts && !want_weights) return;
  const lopro &lp = st.lp;
  const int32_t m = st.m;
  if (want_counts && !st.sprint_valid) {
    st.sprint_rowcount.assign(static_cast<size_t>(m), 0);
    st.sprint_count = static_cast<int32_t>(std::max(0.4 * (lp.ntot - m - m), 1.0));
  }
  if (want_weights && !st.gsw_valid) st.gsw_marks.assign(static_cast<size_t>(m / 32 + 1), 0u);
  if (want_weights) st.gsw.resize(static_cast<size_t>(m), 1.0);
  int32_t *counts = want_counts ? st.sprint_rowcount.data() : nullptr;
  const auto marks = [&](uint32_t word) {
    if (want_weights) std::fill(st.gsw_marks.begin(), st.gsw_marks.end(), word);
  };
  // Exact values in the state's number type, taken over as doubles.
  std::vector<R> wr(want_weights ? static_cast<size_t>(m) : 0, R(0.0));
  R *wout = want_weights ? wr.data() : nullptr;
  const auto take_weights = [&] {
    if (want_weights)
      for (int32_t r = 0; r < m; ++r) st.gsw[r] = tov(wr[r]);
  };
  // The dual exchanges leave basis_nnz as the last installation set it:
  // counted afresh for the basis as it stands.
  st.count_basis_nnz();
  ticks += 4 * static_cast<int64_t>(m);
  const bool diagonal = st.basis_nnz == m;
  switch (recipe) {
  case 0: SIM_RAISE(st.sys, SIM_RES_INTERNAL);
  case 1:
    if (counts) std::fill(st.sprint_rowcount.begin(), st.sprint_rowcount.end(), 1);
    if (want_weights) std::fill(st.gsw.begin(), st.gsw.end(), 1.0);
    ticks += ((counts ? 4 : 0) + (want_weights ? 8 : 0)) * static_cast<int64_t>(m);
    marks(0u);
    break;
  case 2:
  case 3:
    if (diagonal) {
      sim_slack_rowweights(lp, st.head.data(), nullptr, wout, counts, st.sprint_count, ticks);
      take_weights();
      marks(0u);
    } else if (recipe == 3) {
      const int32_t code = sim_exact_allrowweights(lp, st.fac, st.head.data(), nullptr, wout, 2,
                                                   counts, st.sprint_count, ticks);
      if (code != SIM_TRM_OK) {
        simng_print_line(st.sys, "FACTOR RES: ", sim_trmcode_name(code));
        SIM_RAISE(st.sys, SIM_RES_INTERNAL);
      }
      take_weights();
      marks(0u);
    } else {
      if (counts) {
        for (int32_t r = 0; r < m; ++r) {
          const int32_t q = st.head[r];
          int64_t shortest = 2147483647;
          if (q >= lp.n) {
            shortest = lp.rbeg[q - lp.n + 1] - lp.rbeg[q - lp.n] + 1;
          } else {
            for (int64_t k = lp.cbeg[q]; k < lp.cbeg[q + 1]; ++k) {
              const int32_t i = lp.cidx[k];
              shortest = std::min<int64_t>(shortest, lp.rbeg[i + 1] - lp.rbeg[i] + 1);
            }
            ticks += 68 * (lp.cbeg[q + 1] - lp.cbeg[q]);
          }
          counts[r] = static_cast<int32_t>(shortest - 1);
        }
        ticks += 68 * static_cast<int64_t>(m);
      }
      if (want_weights) {
        std::vector<double> norm;
        ticks += lp.make_colnorm(norm);
        for (int32_t r = 0; r < m; ++r) {
          const double a = norm[r];
          st.gsw[r] = a > 0.0 ? std::max(1.0 / (a * a), 1e-4) : 1e-4;
        }
        ticks += 16 * static_cast<int64_t>(m);
        marks(~0u);
      }
    }
    break;
  default: break;
  }
  if (want_counts) st.sprint_valid = true;
  if (want_weights) st.gsw_valid = true;
}

namespace {

// Whether nb blocks of bs items fit count items: at least one block, no
// more blocks than items (one when there are none), and every block start
// k·bs within the items.
bool partpric_shape_fits(int32_t nb, int32_t bs, int32_t count)
{
  if (nb < 1 || bs < 0 || nb > std::max(count, 1)) return false;
  return static_cast<int64_t>(nb - 1) * bs <= count;
}

// Block starts: k·bs for the blocks, count as the end entry.
void partpric_starts(std::vector<int32_t> &start, int32_t nb, int32_t bs, int32_t count)
{
  start.resize(static_cast<size_t>(nb) + 1);
  for (int32_t k = 0; k < nb; ++k) start[k] = k * bs;
  start[nb] = count;
}

}  // namespace

template <class R>
void psim_pricing_sections(simstate<R> &st, int32_t nb, int32_t bs, int32_t nbp, int32_t bsp,
                           int64_t &ticks)
{
  if (st.partpric_valid) {
    if (nb != st.partpric_nblocks || bs != st.partpric_blocksize || nbp != st.partpric_nrowblocks ||
        bsp != st.partpric_rowblocksize)
      SIM_RAISE(st.sys, SIM_RES_INTERNAL);
    return;
  }
  const lopro &lp = st.lp;
  const int32_t m = lp.m, first = std::min(lp.idslack, lp.n);
  const int32_t count = lp.n - first;
  // The engine's view has no terms (their pieces are columns).
  const int32_t nterms = 0;
  if (lp.rowwise_built != 2 || !partpric_shape_fits(nb, bs, count) ||
      !partpric_shape_fits(nbp, bsp, nterms))
    SIM_RAISE(st.sys, SIM_RES_INTERNAL);
  partpric_starts(st.partpric_start, nb, bs, count);
  partpric_starts(st.partpric_rowstart, nbp, bsp, nterms);
  const size_t w = static_cast<size_t>(nb) + 1;
  st.partpric_cols.assign(static_cast<size_t>(m) * w, 0);
  st.partpric_rows.assign(static_cast<size_t>(m) * (static_cast<size_t>(nbp) + 1), 0);
  for (int32_t r = 0; r < m; ++r) {
    // The row's entries come in increasing column order: one sweep finds
    // the first entry at or beyond each block start.
    const int64_t beg = lp.rbeg[r], end = lp.rbeg[r + 1];
    int64_t e = beg;
    int32_t *off = st.partpric_cols.data() + static_cast<size_t>(r) * w;
    for (int32_t k = 0; k <= nb; ++k) {
      const int64_t from = k < nb ? static_cast<int64_t>(first) + st.partpric_start[k] : lp.n;
      while (e < end && lp.ridx[e] < from) ++e;
      off[k] = static_cast<int32_t>(e - beg);
    }
    ticks += 4 * static_cast<int64_t>(off[nb]);
  }
  // 4 per block start; per row table 12 per row and 64 per row and block
  // (the term table's rows end at 0).
  ticks += 4 * (static_cast<int64_t>(nb) + nbp + 2);
  ticks += static_cast<int64_t>(m) * (24 + 64 * (static_cast<int64_t>(nb) + nbp));
  st.partpric_nblocks = nb;
  st.partpric_blocksize = bs;
  st.partpric_nrowblocks = nbp;
  st.partpric_rowblocksize = bsp;
  st.partpric_valid = true;
}

template <class R>
void simstate_save_rowlist(simstate<R> &st, const int32_t *consingleton, int64_t &ticks)
{
  if (st.consingleton_copy_valid) return;
  st.consingleton_copy.assign(consingleton, consingleton + st.m);
  ticks += 8 * static_cast<int64_t>(st.m);
  st.consingleton_copy_valid = true;
}

namespace {

// Moves the partial-pricing partition (block counts and sizes, the blocks'
// columns and rows) from one holder to the other: a state and the work
// areas kept across a type switch carry it under the same names.
template <class To, class From>
void move_partition(To &to, From &from)
{
  to.partpric_nblocks = from.partpric_nblocks;
  to.partpric_blocksize = from.partpric_blocksize;
  to.partpric_nrowblocks = from.partpric_nrowblocks;
  to.partpric_rowblocksize = from.partpric_rowblocksize;
  to.partpric_start = std::move(from.partpric_start);
  to.partpric_cols = std::move(from.partpric_cols);
  to.partpric_rowstart = std::move(from.partpric_rowstart);
  to.partpric_rows = std::move(from.partpric_rows);
}

}  // namespace

template <class R>
void simstate_keep_workareas(simstate<R> &st, simstate_workareas &w, int64_t &ticks)
{
  w.held = true;
  w.gsw_valid = st.gsw_valid;
  if (st.gsw_valid) {
    w.head = st.head;
    w.gsw = std::move(st.gsw);
    w.gsw_marks = std::move(st.gsw_marks);
    ticks += 16 * static_cast<int64_t>(w.gsw.size()) + 8 * static_cast<int64_t>(w.head.size()) +
             8 * static_cast<int64_t>(w.gsw_marks.size());
    st.gsw.assign(static_cast<size_t>(st.m), 1.0);
    st.gsw_marks.clear();
    st.gsw_valid = false;
  }
  w.colweights_valid = st.colweights_valid;
  if (st.colweights_valid) w.colweights = std::move(st.colweights);
  st.colweights.clear();
  st.colweights_valid = false;
  w.partpric_valid = st.partpric_valid;
  if (st.partpric_valid) {
    move_partition(w, st);
  }
  st.partpric_valid = false;
}

template <class R>
bool simstate_take_workareas(simstate<R> &st, simstate_workareas &w, int64_t &ticks)
{
  if (!w.held) return false;
  if (w.colweights_valid && w.colweights.size() >= static_cast<size_t>(st.nt)) {
    st.colweights = std::move(w.colweights);
    st.colweights_valid = true;
  }
  if (w.partpric_valid &&
      w.partpric_cols.size() ==
          static_cast<size_t>(st.m) * static_cast<size_t>(w.partpric_nblocks + 1)) {
    move_partition(st, w);
    st.partpric_valid = true;
  }
  bool taken = false;
  const size_t m = static_cast<size_t>(st.m);
  if (w.gsw_valid && w.head.size() == m && w.gsw.size() == m && st.head.size() == m) {
    // The position of each column in the kept basis (-1: not basic there).
    std::vector<int32_t> at(static_cast<size_t>(st.nt), -1);
    for (size_t k = 0; k < m; ++k)
      if (w.head[k] >= 0 && w.head[k] < st.nt)
        at[static_cast<size_t>(w.head[k])] = static_cast<int32_t>(k);
    taken = true;
    for (size_t i = 0; i < m && taken; ++i) taken = at[static_cast<size_t>(st.head[i])] >= 0;
    if (taken) {
      std::vector<uint32_t> marks(m / 32 + 1, 0u);
      for (size_t i = 0; i < m; ++i) {
        const int32_t k = at[static_cast<size_t>(st.head[i])];
        st.gsw[i] = w.gsw[static_cast<size_t>(k)];
        const size_t kw = static_cast<size_t>(k) >> 5;
        if (kw < w.gsw_marks.size() && ((w.gsw_marks[kw] >> (k & 31)) & 1u) != 0)
          marks[i >> 5] |= 1u << (i & 31);
      }
      st.gsw_marks = std::move(marks);
      st.gsw_valid = true;
      ticks += 16 * static_cast<int64_t>(m);
    }
  }
  w = simstate_workareas{};
  return taken;
}

template struct simstate<R64>;
template struct simstate<R128>;
template void psim_pricing_sections<R64>(simstate<R64> &, int32_t, int32_t, int32_t, int32_t,
                                         int64_t &);
template void psim_pricing_sections<R128>(simstate<R128> &, int32_t, int32_t, int32_t, int32_t,
                                          int64_t &);
template void simstate_keep_workareas<R64>(simstate<R64> &, simstate_workareas &, int64_t &);
template void simstate_keep_workareas<R128>(simstate<R128> &, simstate_workareas &, int64_t &);
template bool simstate_take_workareas<R64>(simstate<R64> &, simstate_workareas &, int64_t &);
template bool simstate_take_workareas<R128>(simstate<R128> &, simstate_workareas &, int64_t &);
template void simstate_save_rowlist<R64>(simstate<R64> &, const int32_t *, int64_t &);
template void simstate_save_rowlist<R128>(simstate<R128> &, const int32_t *, int64_t &);
template void simstate_init_weights<R64>(simstate<R64> &, int32_t, bool, bool, int64_t &);
template void simstate_init_weights<R128>(simstate<R128> &, int32_t, bool, bool, int64_t &);
