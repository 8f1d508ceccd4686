// The parametric primal-dual simplex.
//
// Every bound and cost of the scaled view gets a perturbation that grows
// with a parameter λ ≥ 0:
//
//   lo_j(λ) = l_j − λ·hl_j,   up_j(λ) = u_j + λ·hu_j,   c_j(λ) = c_j + λ·hc_j,
//
// (hl, hu ≥ 0). The values and reduced costs of a basis are then affine in
// λ; each is kept as a pair (dot, bar) with the value dot + λ·bar. The
// perturbations are chosen so that the starting basis is primal and dual
// feasible at λ = 1; λ is then driven down to zero, breakpoint by
// breakpoint. At a breakpoint one feasibility condition would fail just
// below the current λ:
//
//   - a basic variable would leave its bound: a dual simplex step takes it
//     out of the basis onto that bound;
//   - a nonbasic reduced cost would change sign: a primal simplex step
//     brings the variable into the basis (or flips it to its other bound).
//
// Each step keeps the basis feasible for the perturbed problem at λ, so
// when no condition fails at λ = 0 the basis is optimal for the problem
// itself. A dual step without an entering candidate proves the perturbed
// problem primal infeasible at λ; a primal step without a blocking variable
// proves it unbounded. A condition that comes within a margin g of failing
// at λ (g = 0.001·λ below λ = 1, 0.001 above), or that rounding leaves
// slightly violated, has its perturbation enlarged so that it holds by f·g
// at λ, f a random factor in [1, 2]: it then breaks clearly below λ, which
// keeps the iteration moving down in λ instead of taking degenerate steps
// at one λ, and the random factors keep ties apart. The entering and the
// leaving variable of an exchange are filed without it: the step has just
// put them where they are at λ, and only a violation that rounding leaves
// is moved onto the bound. Without the margin (a start near the optimum,
// which its size would lead away from) only a violation is moved inside,
// mirrored.
//
// The breakpoints sit in a max-heap keyed by variable; a step files again
// only the variables its pivot row and column reached.
//
// Free nonbasic variables, and columns the repair of a singular basis
// leaves between their bounds, need a zero reduced cost: their cost
// perturbation holds it at zero at λ, and one that is not zero at λ = 0
// breaks at λ itself, so that it enters at once.
//
// The algorithm is written once over the engine's number type (double and
// double-double) and instantiated for both.
#ifndef ZOLMA_LO_PURIFY_PRIMALDUALSIMPLEX_STATE_H
#define ZOLMA_LO_PURIFY_PRIMALDUALSIMPLEX_STATE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "cpub/osutil.h"
#include "cpub/sysenv.h"
#include "lo/purify.h"
#include "lo/purify_object.h"
#include "lo/purify_pivotrow.h"
#include "lo/purify_primaldualsimplex_heap.h"
#include "prslv/lo.h"
#include "simng/factor.h"
#include "simng/import/number.h"
#include "simng/lopro.h"
#include "simng/simcodes.h"
#include "simng/simtask.h"

// The state of one run and its operations (included by the module and its
// tests only).
namespace pdsdetail {

// The activity status of a nonbasic fixed variable as the run names it.
constexpr int32_t LO_ACT_STA_EQ = LO_ACT_STA_FIXED;

constexpr double INF = std::numeric_limits<double>::infinity();
// The largest perturbation a condition may get: beyond it the run is taken
// to be in numerical trouble.
constexpr double PERTURB_LIMIT = 27271342415.357616;
// Pivots below this magnitude are never taken: the purification's pivot
// tolerance. (Netlib takes 45977 steps with it as with 1e-9.)
constexpr double PIVOT_TOL = 1e-8;
// Relative agreement of the pivot from the column and from the row, in
// double (2^-13) and in double-double (2^-26): their difference within
// this share of the larger of the two.
constexpr double PIVOT_AGREE64 = 0.0001220703125;
constexpr double PIVOT_AGREE128 = 1.4901161193847656e-08;
// Column replacements between two factorizations at most, beside the rule
// by the work per update (refactordue()). Each factorization also renews
// the values and the breakpoints, and the run is the shorter for it: by
// the rule alone pilot87 takes 12110 steps against 9638 and a quarter
// more time; every 50 or 70 replacements takes as many steps as 100 and
// more time.
constexpr int32_t REFACTOR = 100;
// Relative size of the perturbation every condition gets beside what makes
// it hold at λ = 1.
constexpr double PERTURB = 1e-6;
// Set-ups of one run: the first and one repetition from the basis reached,
// with perturbations drawn afresh, when the run gets into numerical trouble
// or ends on a basis that does not hold at λ = 0.
constexpr int32_t MAX_SETUPS = 2;
// A pivot rho·a_q below this share of Σ|rho_i·a_iq| is cancellation noise
// in the number type (double, double-double).
constexpr double CANCEL64 = 3.666852862501036e-11;
constexpr double CANCEL128 = 1.3445809915232044e-21;

template <class R>
R rabs(const R &a)
{
  return a < R(0.0) ? -a : a;
}

template <class R>
struct pdspair {
  R dot = 0.0, bar = 0.0;
  R at(const R &lam) const { return dot + lam * bar; }
};

// xorshift64*, one generator per run: uniform numbers in (0, 1] (next)
// and margin factors (1 − u)·2 + u in [1, 2] for u uniform in [0, 1).
struct pdsrandom {
  uint64_t s;
  uint64_t draw()
  {
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    return (s * 2685821657736338717ULL) >> 11;
  }
  double next() { return (static_cast<double>(draw()) + 1.0) / 9007199254740992.0; }
  // In the run's number type: in double-double the factor is evaluated in
  // double-double from the same draw.
  template <class R = double>
  R factor()
  {
    const double u = static_cast<double>(draw()) / 9007199254740992.0;
    return (R(1.0) - R(u)) * R(2.0) + R(u);
  }
};

// The margin by which a condition must hold at λ.
template <class R>
R pds_margin(const R &lambda)
{
  return lambda < R(1.0) ? lambda * R(0.001) : R(0.001);
}

// Outcomes of one step and of the run. PDS_RAY: a step that found nothing
// to block it, asked for without a conclusion.
enum pdsoutcome : int32_t {
  PDS_RAY = -1,
  PDS_GO_ON = PURIFY_PDS_GO_ON,
  PDS_OPTIMAL = PURIFY_PDS_OPTIMAL,
  PDS_PRIMAL_INFEASIBLE = PURIFY_PDS_PRIMAL_INFEASIBLE,
  PDS_DUAL_INFEASIBLE = PURIFY_PDS_DUAL_INFEASIBLE,
  PDS_TROUBLE = PURIFY_PDS_TROUBLE,
  PDS_MAX_ITER = PURIFY_PDS_MAX_ITER,
  PDS_STOPPED = PURIFY_PDS_STOPPED
};

// The operations profiled, by their offset from PURIFY_PDS_SECTION0.
enum : int32_t {
  PDS_SEC_PRIMALRATIO,
  PDS_SEC_PRIMALMOVE,
  PDS_SEC_PIVOTROW,
  PDS_SEC_GATHER,
  PDS_SEC_DUALRATIO,
  PDS_SEC_DUALMOVE,
  PDS_SEC_HEAPUPDATE
};

// A feasibility condition that breaks below λ: variable j; side 0 is its
// lower bound (basic) or a reduced cost that must not fall (nonbasic),
// side 1 the upper bound or a reduced cost that must not rise; the λ
// below which it fails, in the run's number type.
template <class R>
struct pdsbreak {
  int32_t j = -1, side = 0;
  R lambda = 0.0;
};

// A flag per variable. Not a character type: its stores cannot alias
// the run's other state, which the loops over the variables a step
// reaches would otherwise load again after every flag they set.
enum pdsflag : uint8_t { PDS_NO = 0, PDS_YES = 1 };

// The candidates of a ratio test (index, pivot, room at λ) and the one that
// blocks first: the smallest ratio room/|pivot|, the earlier candidate kept
// on a tie. (Harris' two passes, the largest pivot among the ratios within
// the tolerance, took on Netlib 46077 steps against 45977, without
// presolve 65860 against 66009, on the dual form 65548 against 65568, and
// 2787 against 2575 in the clean-up after the interior point.)
// The choice is kept as the candidates come, so that a ratio test over a
// long pivot row stores nothing per candidate.
struct pdsratio {
  int32_t best = -1;
  double first = INF;
  void clear()
  {
    best = -1;
    first = INF;
  }
  void add(int32_t i, double a, double r)
  {
    const double room = r > 0.0 ? r : 0.0;  // fmax(r, 0), NaN included, without the call
    const double t = room / std::fabs(a);
    if (best < 0 || t < first) {
      best = i;
      first = t;
    }
  }
  // The chosen index (−1 when there is no candidate) and its ratio.
  int32_t choose(double *step) const
  {
    if (best < 0) return -1;
    *step = first;
    return best;
  }
};

template <class R>
struct pds {
  const lopro &lp;
  int32_t m, ntot;
  double tol_primal, tol_dual;
  std::vector<uint8_t> status;
  std::vector<int32_t> head, where;
  std::vector<R> hl, hu, hc;
  std::vector<pdspair<R>> x, d;
  R lambda = 1.0;
  simfactor<R> own;
  simfactor<R> &fac;
  bool stale = false;
  // The pivot row (nonbasic columns, listed in alist), the row of B⁻¹ it
  // comes from, and the entering column through the basis.
  std::vector<R> rho, alpha, col;
  std::vector<int32_t> alist, rlist, clist, rhs;
  // The reduced costs of the columns of alist, gathered with the row.
  std::vector<pdspair<R>> gathered;
  std::vector<uint8_t> mark;
  pdsratio ratio;
  int64_t iter = 0, primaliter = 0, flips = 0, shifts = 0, refactors = 0;
  // Singular factorizations repaired, and the columns they dropped.
  int64_t repairs = 0, replaced = 0;
  // The run's one generator of perturbations, and whether conditions are
  // kept the margin inside (else only violations are moved inside).
  pdsrandom rand_state{932510};
  pdsrandom &rng_state() { return rand_state; }
  bool withmargin = true;
  // Set-ups made, the iteration of the last one, and breakpoints taken at
  // the λ of the step before (degenerate steps).
  int64_t num_setups = 0, setupiter = 0, degenerate = 0;
  // Conditions failing at λ = 0 as the last count found them.
  int64_t npinf = 0, ndinf = 0;
  // Feasibility at λ = 0 of every variable as its last breakpoint update
  // left it (primal: its value within its bounds; dual: the sign of reduced
  // cost its status needs), and how many of each flag are set. Both counts
  // at ntot: the basis at hand is optimal up to the final check.
  std::vector<pdsflag> primal_feas, dual_feas;
  int64_t num_primal_feas = 0, num_dual_feas = 0;
  // Work units counted so far (they decide when progress reports and
  // heartbeats come, never a step), the work at which the next of each is
  // due, the start tick and the answer that stopped the run.
  int64_t work = 0, nextreport = 0, nextbeat = 0, t0 = 0;
  int32_t reply = 0;
  // The profile of the operations that feed the purification's sections
  // PURIFY_PDS_SECTION0 + k (PDS_SEC_*): elapsed ticks, calls and work.
  int64_t sec_ticks[PURIFY_PDS_NSECTIONS] = {}, sec_calls[PURIFY_PDS_NSECTIONS] = {},
          sec_work[PURIFY_PDS_NSECTIONS] = {};
  void charge(int32_t k, int64_t start, int64_t w)
  {
    sec_ticks[k] += osutil_elapsed(start);
    sec_calls[k] += 1;
    sec_work[k] += w;
  }
  // Where the dump of a variable that ends the run in trouble goes (none
  // when null), and the environment of internal errors.
  sysenvt *sys = nullptr, *env = nullptr;

  pds(const lopro &l, double pt, double dt, simfactor<R> *shared)
      : lp(l),
        m(l.m),
        ntot(l.ntot),
        tol_primal(pt),
        tol_dual(dt),
        status(l.ntot, SIM_LL),
        head(l.m),
        where(l.ntot, -1),
        hl(l.ntot, 0.0),
        hu(l.ntot, 0.0),
        hc(l.ntot, 0.0),
        x(l.ntot),
        d(l.ntot),
        fac(shared ? *shared : own),
        rho(l.m, 0.0),
        alpha(l.ntot, 0.0),
        col(l.m, 0.0),
        mark(l.ntot, 0),
        primal_feas(l.ntot, PDS_NO),
        dual_feas(l.ntot, PDS_NO)
  {}

  // The tolerances and flag counts under the names the pricing and the
  // steps read them by.
  double primal_tol() const { return tol_primal; }
  double dual_tol() const { return tol_dual; }
  int64_t num_primal_feasible() const { return num_primal_feas; }
  int64_t num_dual_feasible() const { return num_dual_feas; }

  bool fixed(int32_t j) const { return lp.l[j] == lp.u[j]; }
  // Whether j is fixed with both bound perturbations zero: its value is the
  // same for every λ (exact comparisons; a NaN is never equal).
  int32_t pds_isfixedunperturbed(int32_t j) const
  {
    return lp.l[j] == lp.u[j] && hl[j] == R(0.0) && hu[j] == R(0.0) ? 1 : 0;
  }

  // The purification's activity status of j (LO_ACT_STA_*).
  int32_t pds_varactsta(int32_t j) const
  {
    switch (status[j]) {
    case SIM_BS: return LO_ACT_STA_BASIC;
    case SIM_LL: return LO_ACT_STA_ON_LOW;
    case SIM_UL: return LO_ACT_STA_ON_UP;
    case SIM_EQ: return LO_ACT_STA_EQ;
    case SIM_SB: return LO_ACT_STA_PRIMAL_INTERIOR;
    default: return LO_ACT_STA_UNKNOWN;
    }
  }

  // The nonbasic status and value of j at the bound nearest to v.
  void placenonbasic(int32_t j, double v)
  {
    where[j] = -1;
    const double l = lp.l[j], u = lp.u[j];
    if (l == u) {
      status[j] = SIM_EQ;
      x[j] = {l, 0.0};
    } else if (l == -INF && u == INF) {
      status[j] = SIM_SB;
      x[j] = {v, 0.0};
    } else if (u == INF || (l > -INF && v - l <= u - v)) {
      status[j] = SIM_LL;
      x[j] = {l, -hl[j]};
    } else {
      status[j] = SIM_UL;
      x[j] = {u, hu[j]};
    }
  }

  // A column the repair of a singular basis drops (a row's logical takes
  // its place): with its value at λ strictly between its bounds it stays
  // there, nonbasic between them with a reduced cost that must vanish (it
  // enters again or goes to a bound later), so that no value of the basis
  // moves at λ; otherwise it goes to the bound nearest that value.
  void placedropped(int32_t j)
  {
    const double v = tov(x[j].at(lambda));
    if (lp.l[j] + tol_primal < v && v < lp.u[j] - tol_primal) {
      where[j] = -1;
      status[j] = SIM_SB;
      x[j] = {v, 0.0};
    } else {
      placenonbasic(j, v);
    }
  }

  // Whether the factor is to be renewed before the next step: the
  // purification's rule by the factor work per update since the last
  // factorization (its solves, its updates and the factorization itself),
  // checked after every iteration; at once when the factor is stale (a
  // pivot it could not confirm, an update it refused), and at the latest
  // after REFACTOR updates.
  purify_refactor refactor_rule;
  int64_t factor_mark = 0;
  bool refactordue()
  {
    const int64_t w = fac.work - factor_mark;
    factor_mark = fac.work;
    const bool pays = purify_checkrefactor(&refactor_rule, false, static_cast<uint64_t>(w));
    return stale || pays || fac.netas() >= REFACTOR;
  }

  // Factors the basis in head (with current, the factor is that of head
  // already); columns the repair drops go nonbasic (placedropped()).
  void refactor(bool current = false)
  {
    stale = false;
    std::vector<int32_t> dropped;
    const int64_t before = fac.work;
    if (!current) {
      ++refactors;
      fac.factor(lp, head.data(), &dropped);
    }
    purify_factored(&refactor_rule, static_cast<uint64_t>(fac.work - before));
    factor_mark = fac.work;
    if (!dropped.empty()) {
      ++repairs;
      replaced += static_cast<int64_t>(dropped.size());
    }
    for (int32_t j : dropped) placedropped(j);
    for (int32_t p = 0; p < m; ++p) {
      status[head[p]] = SIM_BS;
      where[head[p]] = p;
    }
    recompute();
  }

  // Basic values from the nonbasic ones, duals from the basic costs and
  // reduced costs of the nonbasic columns, both parts.
  void recompute()
  {
    std::vector<R> rd(m), rb(m);
    for (int32_t i = 0; i < m; ++i) rd[i] = lp.b[i];
    for (int32_t j = 0; j < ntot; ++j) {
      if (status[j] == SIM_BS) continue;
      if (!(x[j].dot == R(0.0))) lopro_addcol(lp, j, -x[j].dot, rd.data());
      if (!(x[j].bar == R(0.0))) lopro_addcol(lp, j, -x[j].bar, rb.data());
    }
    fac.ftran(rd.data());
    fac.ftran(rb.data());
    for (int32_t p = 0; p < m; ++p) x[head[p]] = {rd[p], rb[p]};
    for (int32_t p = 0; p < m; ++p) {
      rd[p] = lp.c[head[p]];
      rb[p] = hc[head[p]];
    }
    fac.btran(rd.data());
    fac.btran(rb.data());
    for (int32_t j = 0; j < ntot; ++j) {
      if (status[j] == SIM_BS) {
        d[j] = {0.0, 0.0};
        continue;
      }
      d[j] = {R(lp.c[j]) - lopro_dot(lp, j, rd.data()), hc[j] - lopro_dot(lp, j, rb.data())};
    }
  }

  // x_j at λ, and its distances at λ to its perturbed lower bound
  // l_j − λ·hl_j and upper bound u_j + λ·hu_j, the last two rounded to
  // double as the ratio tests use them.
  R pds_primalvalue(int32_t j) const { return x[j].at(lambda); }
  double pds_distlo(int32_t j) const
  {
    return tov(pds_primalvalue(j)) - (lp.l[j] - tov(lambda * hl[j]));
  }
  double pds_distup(int32_t j) const
  {
    return lp.u[j] + tov(lambda * hu[j]) - tov(pds_primalvalue(j));
  }

  // The conditions of j as (value at 0, slope): up to two.
  [[gnu::always_inline]] int32_t conditions(int32_t j, pdspair<R> g[2], int32_t side[2]) const
  {
    int32_t k = 0;
    switch (status[j]) {
    case SIM_BS:
      if (lp.l[j] > -INF) {
        g[k] = {x[j].dot - lp.l[j], x[j].bar + hl[j]};
        side[k++] = 0;
      }
      if (lp.u[j] < INF) {
        g[k] = {R(lp.u[j]) - x[j].dot, hu[j] - x[j].bar};
        side[k++] = 1;
      }
      break;
    case SIM_LL:
      g[k] = d[j];
      side[k++] = 0;
      break;
    case SIM_UL:
      g[k] = {-d[j].dot, -d[j].bar};
      side[k++] = 1;
      break;
    case SIM_SB:  // held at zero at λ instead (pds_breakpoint)
    case SIM_EQ:  // fixed: never infeasible on the way to 0
      break;
    default: sysenv_fatal(env, __FILE__, __LINE__, "var_act_sta[%d]: %d", j, int32_t{status[j]});
    }
    return k;
  }

  // Widen the perturbed bounds of j by s: the lower bound l_j − λ·hl_j
  // moves down, the upper bound u_j + λ·hu_j up (for s ≥ 0).
  void widenlo(int32_t j, const R &s) { hl[j] += s; }
  void widenup(int32_t j, const R &s) { hu[j] += s; }

  // Enlarges the perturbation of condition (j, side) by s.
  void shift(int32_t j, int32_t side, const R &s)
  {
    ++shifts;
    switch (status[j]) {
    case SIM_BS:
      if (side == 0)
        widenlo(j, s);
      else
        widenup(j, s);
      break;
    case SIM_LL:
      hc[j] += s;
      d[j].bar += s;
      break;
    case SIM_UL:
      hc[j] -= s;
      d[j].bar -= s;
      break;
    default: break;
    }
  }

  // What pds_breakpoint does besides finding the breakpoint: move conditions
  // within the margin inside (file), or nothing (peek).
  enum class look { file, peek };

  // The largest breakpoint of j at or below λ (lambda 0 when none), its
  // conditions within the margin of failing at λ moved inside first when
  // filing. It runs for every variable a step reaches, and so is inlined
  // with the conditions it reads (the calls took a twentieth of the run's
  // instructions on 25fv47).
  [[gnu::always_inline]] pdsbreak<R> pds_breakpoint(int32_t j, look how = look::file)
  {
    pdsbreak<R> best;
    const bool positive = R(0.0) < lambda;
    if (status[j] == SIM_SB) {
      // Between its bounds the reduced cost is held at zero at λ (its cost
      // perturbation takes the change, so the dual residual stays); one
      // away from zero at λ = 0 breaks at λ itself.
      if (positive && how == look::file) {
        const R s = -d[j].at(lambda) / lambda;
        hc[j] += s;
        d[j].bar += s;
      }
      if (positive && tov(rabs(d[j].dot)) > tol_dual && !(d[j].bar == R(0.0)))
        best = {j, d[j].dot < R(0.0) ? 0 : 1, lambda};
      return best;
    }
    pdspair<R> g[2];
    int32_t side[2];
    const int32_t k = conditions(j, g, side);
    for (int32_t e = 0; e < k; ++e) {
      const R v = g[e].at(lambda);
      if (positive && how == look::file) {
        // Without the margin a violation is mirrored inside.
        // The two variables of the last exchange are filed without it:
        // only a violation rounding leaves is moved onto the bound.
        const bool exchanged = j == pivoted[0] || j == pivoted[1];
        const R margin = withmargin && !exchanged ? pds_margin(lambda) : R(0.0);
        if (v < margin) {
          const R s = !withmargin ? R(-2.0) * v / lambda
                      : exchanged ? -v / lambda
                                  : (rand_state.factor<R>() * margin - v) / lambda;
          shift(j, side[e], s);
          g[e].bar += s;
        }
      }
      const double tolj = status[j] == SIM_BS ? tol_primal : tol_dual;
      if (!(g[e].dot < R(-tolj))) continue;
      if (!(R(0.0) < g[e].bar)) continue;
      const R bp = -g[e].dot / g[e].bar;
      if (bp > best.lambda) best = {j, side[e], bp};
    }
    return best;
  }

  // The breakpoints of every variable in a max-heap; after a step only the
  // variables it touched are evaluated again (the others keep conditions
  // that hold down to their breakpoints, which lie at or below λ). Keys are
  // upper bounds of the breakpoints: a key that falls stays until it comes
  // to the top, where pricing lowers it or removes the variable, so that a
  // step sifts only the keys that rise.
  pdsbreakheap<R> heap;
  std::vector<int32_t> touched;
  std::vector<pdsflag> istouched;

  // The heap's work since the last call, into the run's.
  void heapwork() { work += std::exchange(heap.work, 0); }
  // Files j with breakpoint lam (0: none, j leaves the heap).
  void pds_heapupdate(const R &lam, int32_t j)
  {
    // Calls and work only: the updates are too many for a clock read each
    // (one doubled the run's time on fit2p).
    heap.pds_heapupdate(lam, j);
    sec_calls[PDS_SEC_HEAPUPDATE] += 1;
    sec_work[PDS_SEC_HEAPUPDATE] += heap.work;
    heapwork();
  }
  // Evaluates j again (its conditions within the margin moved inside),
  // files its breakpoint and refreshes the feasibility flag that moves
  // with its status: the primal one of a basic variable, whose value every
  // step may move, the dual one of a nonbasic variable, whose reduced cost
  // it may. The other flag changes with the status only (a nonbasic value
  // stays where the status put it, a basic reduced cost is zero): the
  // exchange and the bound flip refresh it where they set the status, and
  // rebuild() for every variable. (Refreshing both here read the value and
  // the bounds of every nonbasic variable a pivot row reached, a sixth of
  // the refiling on fit2p.) The status picks the conditions, so the
  // update of a basic variable (by its bounds) and of a nonbasic one (by
  // its reduced cost) are one routine. Inlined like the breakpoint (4%
  // fewer instructions on 25fv47).
  [[gnu::always_inline]] void refile(int32_t j)
  {
    const pdsbreak<R> bp = pds_breakpoint(j);
    work += 64;
    pds_heapupdate(bp.j >= 0 ? bp.lambda : R(0.0), j);
    if (status[j] == SIM_BS)
      pds_updateprimalflag(j);
    else
      pds_updatedualflag(j);
  }
  // The breakpoint update of a basic variable (by its bounds) and of a
  // nonbasic one (by its reduced cost): both are refile().
  void pds_updateprimalbreak(int32_t j)
  {
    SYSENV_ASSERT(env, status[j] == SIM_BS);
    refile(j);
  }
  void pds_updatedualbreak(int32_t j)
  {
    SYSENV_ASSERT(env, status[j] != SIM_BS);
    refile(j);
  }
  // The same under the names the pricing and the steps use.
  void pds_primalbreak(int32_t j) { pds_updateprimalbreak(j); }
  void pds_dualbreak(int32_t j) { pds_updatedualbreak(j); }
  void rebuild()
  {
    heap.reset(ntot);
    istouched.assign(ntot, PDS_NO);
    touched.clear();
    std::fill(primal_feas.begin(), primal_feas.end(), PDS_NO);
    std::fill(dual_feas.begin(), dual_feas.end(), PDS_NO);
    num_primal_feas = num_dual_feas = 0;
    for (int32_t j = 0; j < ntot; ++j) {
      if (status[j] == SIM_BS) {
        pds_primalbreak(j);
        pds_setdualflag(j);
      } else {
        pds_dualbreak(j);
        pds_setprimalflag(j);
      }
    }
  }
  void touch(int32_t j)
  {
    if (!istouched[j]) {
      istouched[j] = PDS_YES;
      touched.push_back(j);
    }
  }
  // The entering and the leaving variable of the last exchange, until
  // their breakpoints are filed.
  int32_t pivoted[2] = {-1, -1};
  void refiletouched()
  {
    for (int32_t j : touched) {
      istouched[j] = PDS_NO;
      refile(j);
    }
    touched.clear();
    pivoted[0] = pivoted[1] = -1;
  }
  // The largest breakpoint at or below λ (j −1 when none is left): stale
  // keys at the top are lowered, or their variables removed, until the top
  // key is the breakpoint of its variable.
  pdsbreak<R> price()
  {
    while (heap.heap_end() >= 2) {
      const int32_t j = heap.top();
      const R key = heap.heap_key(j);
      const pdsbreak<R> bp = pds_breakpoint(j, look::peek);
      work += 64;
      if (std::isnan(tov(key))) {
        sysenv_printf(env, "Violating: lambda<=rho. j=%d lambda=%e rho=%e\n", j, tov(bp.lambda),
                      tov(key));
        SYSENV_ASSERT(env, false);
      }
      if (bp.j < 0) {
        heap.remove(j);
      } else if (bp.lambda < key) {
        heap.lower(j, bp.lambda);
      } else {
        heapwork();
        return bp;
      }
      heapwork();
    }
    return {};
  }
  // The variables failing at λ = 0 (a variable fails at most one of its
  // conditions), their flags refreshed from the values at hand.
  void countinfeasible()
  {
    for (int32_t j = 0; j < ntot; ++j) {
      pds_setprimalflag(j);
      pds_setdualflag(j);
    }
    npinf = ntot - num_primal_feasible();
    ndinf = ntot - num_dual_feasible();
  }

  // rho = B⁻ᵀe_r and the pivot row over the nonbasic columns.
  void pds_pivotrow(int32_t r)
  {
    rho[r] = 1.0;
    fac.btran(rho.data(), &r, 1);
    rlist.assign(fac.result(), fac.result() + fac.nresult());
    const int64_t start = osutil_now();
    const uint8_t *st = status.data();
    const bool bycolumns = purify_pivotrow_cheaper(
        lp, rho.data(), rlist, [st](int32_t q) { return st[q] == SIM_BS || st[q] == SIM_EQ; },
        alpha.data(), mark.data(), alist);
    // Column-wise: 128 per entry of rho and 64 per entry of a nonbasic
    // column; row-wise: per entry of rho and of its rows, and per column
    // listed.
    const int64_t nrho = static_cast<int64_t>(rlist.size());
    int64_t units = 0;
    if (bycolumns) {
      int64_t basic = 0;
      for (int32_t p = 0; p < m; ++p)
        basic += head[p] >= lp.n ? 1 : lp.cbeg[head[p] + 1] - lp.cbeg[head[p]];
      units = 128 * nrho + 64 * (lp.cbeg[lp.n] + m - basic);
    } else {
      int64_t entries = nrho;
      for (int32_t i : rlist) entries += 1 + lp.rbeg[i + 1] - lp.rbeg[i];
      units = (std::is_same_v<R, double> ? 140 : 148) * entries +
              132 * static_cast<int64_t>(alist.size());
    }
    work += units;
    charge(PDS_SEC_PIVOTROW, start, units);
    pds_gatherduals();
  }

  // The reduced costs of the pivot row's columns, in the row's order, as
  // the dual ratio test reads them.
  void pds_gatherduals()
  {
    const int64_t start = osutil_now();
    gathered.resize(alist.size());
    for (size_t k = 0; k < alist.size(); ++k) gathered[k] = d[alist[k]];
    const int64_t units =
        (std::is_same_v<R, double> ? 148 : 164) * static_cast<int64_t>(alist.size());
    work += units;
    charge(PDS_SEC_GATHER, start, units);
  }

  // col = B⁻¹a_q, kept for the replacement.
  void column(int32_t q)
  {
    rhs.clear();
    auto add = [&](int32_t i, double v) {
      if (col[i] == R(0.0)) rhs.push_back(i);
      col[i] += v;
    };
    if (q >= lp.n)
      add(q - lp.n, 1.0);
    else
      for (int64_t e = lp.cbeg[q]; e < lp.cbeg[q + 1]; ++e) add(lp.cidx[e], lp.cval[e]);
    fac.ftran(col.data(), rhs.data(), static_cast<int32_t>(rhs.size()), true);
    clist.assign(fac.result(), fac.result() + fac.nresult());
    work += 196 * static_cast<int64_t>(clist.size());
  }

  // Forgets the pivot row and column; the variables they reached (the
  // step may have changed them) are marked for a new breakpoint.
  void clear()
  {
    if (!istouched.empty()) {
      for (int32_t q : alist) touch(q);
      for (int32_t i : clist) touch(head[i]);
    }
    for (int32_t i : rlist) rho[i] = 0.0;
    rlist.clear();
    for (int32_t q : alist) alpha[q] = 0.0;
    alist.clear();
    for (int32_t i : clist) col[i] = 0.0;
    clist.clear();
  }

  // Whether the pivot rho·a_q of the loaded row is lost to cancellation:
  // below a share of the sum of its products' magnitudes that rounding in
  // the number type can leave.
  bool cancelled(int32_t q) const
  {
    const double share = std::is_same_v<R, double> ? CANCEL64 : CANCEL128;
    double sum = 0.0;
    if (q >= lp.n)
      sum = std::fabs(tov(rho[q - lp.n]));
    else
      for (int64_t e = lp.cbeg[q]; e < lp.cbeg[q + 1]; ++e)
        sum += std::fabs(tov(rho[lp.cidx[e]]) * lp.cval[e]);
    return std::fabs(tov(alpha[q])) < share * sum;
  }

  // The value xp of the basic p that the loaded row rho implies from b
  // with every nonbasic variable on its unperturbed bound (or its value
  // between them), and by how much it lies beyond p's bound side (side 0
  // its lower bound): positive when it misses the bound.
  double purify_rowresidual(int32_t p, int32_t side, R *xp) const
  {
    return pds_rowresidual(p, side, xp);
  }
  double pds_rowresidual(int32_t p, int32_t side, R *xp) const
  {
    *xp = 0.0;
    for (int32_t i : rlist) *xp += rho[i] * lp.b[i];
    for (int32_t j = 0; j < ntot; ++j)
      if (status[j] != SIM_BS && !(x[j].dot == R(0.0)))
        *xp -= x[j].dot * lopro_dot(lp, j, rho.data());
    return side == 0 ? lp.l[p] - tov(*xp) : tov(*xp) - lp.u[p];
  }

  // A dual ray for the basic p at row r, rho loaded: nothing can move p
  // towards the bound it is beyond (side 0 its lower bound). The value p
  // takes with every nonbasic variable on its own, unperturbed bound is
  // computed afresh from b: when it misses the bound by the primal
  // tolerance the problem is infeasible; when it meets the bound within it
  // the breakpoint came from drift in p's value, which is replaced; anything
  // else is numerical trouble.
  int32_t dualray(int32_t p, int32_t side)
  {
    R xp = 0.0;
    const double v = purify_rowresidual(p, side, &xp);
    if (v >= primal_tol()) return PDS_PRIMAL_INFEASIBLE;
    if (v < -primal_tol()) return PDS_TROUBLE;
    x[p].dot = xp;
    touch(p);
    return PDS_GO_ON;
  }

  // A primal ray for the nonbasic q moving up (dir > 0) or down, its
  // column loaded: its reduced cost is computed afresh from the costs and
  // the column. A reduced cost beyond the dual tolerance in the direction
  // proves the problem unbounded; one within it replaces q's (drift); the
  // other sign is numerical trouble.
  int32_t primalray(int32_t q, double dir)
  {
    R wq = lp.c[q];
    for (int32_t i : clist) wq -= R(lp.c[head[i]]) * col[i];
    const double v = -dir * tov(wq);
    if (v > dual_tol()) return PDS_DUAL_INFEASIBLE;
    if (v < -dual_tol()) return PDS_TROUBLE;
    d[q].dot = wq;
    touch(q);
    return PDS_GO_ON;
  }

  // Whether the pivot of the column agrees with the row's.
  bool agree(const R &a, const R &b) const
  {
    const double share = std::is_same_v<R, double> ? PIVOT_AGREE64 : PIVOT_AGREE128;
    return tov(rabs(a - b)) <= share * std::fmax(tov(rabs(a)), tov(rabs(b)));
  }

  // The bound of p it sits on after leaving down (side 0) or up.
  pdspair<R> boundvalue(int32_t p, int32_t side) const
  {
    if (side == 0) return {lp.l[p], -hl[p]};
    return {lp.u[p], hu[p]};
  }

  // The primal move along the loaded column: the basic variable of every
  // listed row but skip (none when −1; the leaving one) moves by t·α_i in
  // both parts. The entering variable itself is not moved here; the
  // variables the column reaches get their new breakpoints when the column
  // is cleared (clear()), in the order the step met them.
  void pds_moveprimal(const pdspair<R> &t, int32_t skip = -1)
  {
    const int64_t start = osutil_now();
    for (int32_t i : clist) {
      if (i == skip) continue;
      const int32_t k = head[i];
      x[k].dot += t.dot * col[i];
      x[k].bar += t.bar * col[i];
    }
    const int64_t units = 512 * static_cast<int64_t>(clist.size());
    work += units;
    charge(PDS_SEC_PRIMALMOVE, start, units);
  }
  // The same as the entering variable changes by delta.
  void pds_updatebasics(const pdspair<R> &delta, int32_t skip = -1)
  {
    pds_moveprimal({-delta.dot, -delta.bar}, skip);
  }

  // The reduced cost of the single column j moves by t·a (both parts).
  void pds_movedualvar(int32_t j, const pdspair<R> &t, const R &a)
  {
    d[j].dot += t.dot * a;
    d[j].bar += t.bar * a;
  }
  // The dual move along the loaded pivot row: the reduced costs of its
  // columns but q (the entering one) move by t·α_j; like the primal move's
  // variables they get their new breakpoints when the row is cleared.
  void pds_movedual(const pdspair<R> &t, int32_t q)
  {
    const int64_t start = osutil_now();
    for (int32_t j : alist) {
      if (j == q) continue;
      pds_movedualvar(j, t, alpha[j]);
    }
    const int64_t units =
        (std::is_same_v<R, double> ? 212 : 228) * static_cast<int64_t>(alist.size());
    work += units;
    charge(PDS_SEC_DUALMOVE, start, units);
  }
  // The same as the duals move by theta.
  void pds_updateduals(const pdspair<R> &theta, int32_t q)
  {
    pds_movedual({-theta.dot, -theta.bar}, q);
  }

  // The basis exchange: q enters at position r, the basic p = head[r]
  // leaves onto its bound side; delta is the change of x_q (both parts).
  void exchange(int32_t q, int32_t r, int32_t side, const pdspair<R> &delta)
  {
    const int32_t p = head[r];
    if (!istouched.empty()) touch(p);
    pivoted[0] = p;
    pivoted[1] = q;
    pds_updatebasics(delta, r);
    x[q].dot += delta.dot;
    x[q].bar += delta.bar;
    x[p] = boundvalue(p, side);
    if (!fac.update(r)) stale = true;
    head[r] = q;
    where[q] = r;
    status[q] = SIM_BS;
    d[q] = {0.0, 0.0};
    where[p] = -1;
    status[p] = fixed(p) ? SIM_EQ : (side == 0 ? SIM_LL : SIM_UL);
    // The flags the new statuses fix (refile() keeps the others).
    pds_setdualflag(q);
    pds_setprimalflag(p);
  }

  // The perturbation of condition (j, side).
  R perturbation(int32_t j, int32_t side) const
  {
    switch (status[j]) {
    case SIM_BS: return side == 0 ? hl[j] : hu[j];
    default: return hc[j];
    }
  }

  // Whether j holds its bounds (primal) or the sign of reduced cost its
  // status needs (dual) at λ = 0 within tol.
  int32_t pds_isprimalfeasible(double tol, int32_t j) const
  {
    const double dx = tov(x[j].dot), lo = lp.l[j], up = lp.u[j];
    // Evaluated whole, without branches: it runs for every variable a step
    // reaches, on values whose outcome no predictor foresees.
    return ((lo == -INF) | (dx - lo >= -tol)) & ((up == INF) | (up - dx >= -tol));
  }
  int32_t pds_isdualfeasible(double tol, int32_t j) const
  {
    const double ds = tov(d[j].dot);
    switch (status[j]) {
    case SIM_LL: return ds >= -tol;
    case SIM_UL: return ds <= tol;
    case SIM_SB: return std::fabs(ds) <= tol;
    case SIM_BS:
    case SIM_EQ: return 1;
    default:
      sysenv_printf(env, "var_act_sta=%d\n", int32_t{status[j]});
      SYSENV_ASSERT(env, false);
      return 0;
    }
  }

  // Refresh the feasibility flags of j, and their counts.
  void pds_updateprimalflag(int32_t j)
  {
    const pdsflag now = pds_isprimalfeasible(tol_primal, j) ? PDS_YES : PDS_NO;
    num_primal_feas += now - primal_feas[j];
    primal_feas[j] = now;
  }
  void pds_updatedualflag(int32_t j)
  {
    const pdsflag now = pds_isdualfeasible(tol_dual, j) ? PDS_YES : PDS_NO;
    num_dual_feas += now - dual_feas[j];
    dual_feas[j] = now;
  }
  // The same under the names the final verification uses.
  void pds_setprimalflag(int32_t j) { pds_updateprimalflag(j); }
  void pds_setdualflag(int32_t j) { pds_updatedualflag(j); }
  // Whether every variable was feasible at λ = 0, primal and dual, when
  // its breakpoint was last updated.
  bool allfeasible() const { return num_primal_feasible() >= ntot && num_dual_feasible() >= ntot; }

  // The dump of variable j to the print sinks: its cost, status and
  // breakpoint; its value at λ between its perturbed bounds (lo(λ) =
  // l − λ·hl, up(λ) = u + λ·hu) with the distances to them; its reduced
  // cost at λ; the dual residual d_j + a_jᵀy − c_j of both parts (y from
  // the basis costs, nan when the factor is not that of the basis); and its
  // feasibility at λ = 0 (primal: within the bounds, dual: the sign its
  // status needs) as computed now and as its flags hold it since its last
  // breakpoint update.
  void pds_printvar(int32_t j)
  {
    const char *word = nullptr;
    switch (pds_varactsta(j)) {
    case LO_ACT_STA_BASIC: word = "Basic\n"; break;
    case LO_ACT_STA_ON_LOW: word = "On lower\n"; break;
    case LO_ACT_STA_ON_UP: word = "On upper\n"; break;
    case LO_ACT_STA_EQ: word = "EQ\n"; break;
    case LO_ACT_STA_PRIMAL_INTERIOR: word = "Primal interior\n"; break;
    default: SYSENV_ASSERT(env, false); return;
    }
    const double lam = tov(lambda), lj = tov(pds_breakpoint(j, look::peek).lambda);
    const double c = lp.c[j], lo = lp.l[j], up = lp.u[j];
    sysenv_printf(sys, "Variable. j=%-8d c=%e hat_c=%e", j, c, tov(hc[j]));
    sysenv_printf(sys, " Status: %s", word);
    if (lam - lj < 0.0) sysenv_printf(sys, "*** WARNING: ");
    sysenv_printf(sys, "lambda_max - lambda_j = (%24.16e) - (%24.16e) = %e >= 0.0\n", lam, lj,
                  lam - lj);
    sysenv_printf(sys, "var_lo=%-18e  hat_var_lo=%-18e\n", lo, -tov(hl[j]));
    sysenv_printf(sys, "var_up=%-18e  hat_var_up=%-18e\n", up, tov(hu[j]));
    const double xj = tov(x[j].at(lambda));
    const double lol = lo - lam * tov(hl[j]), upl = up + lam * tov(hu[j]);
    sysenv_printf(sys, "dot_var_primal + lambda * bar_var_primal  = (%e) + (%e) * (%e) = %e in [",
                  tov(x[j].dot), lam, tov(x[j].bar), xj);
    if (lo == -INF)
      sysenv_printf(sys, "-inf,");
    else
      sysenv_printf(sys, "%e,", lol);
    if (up == INF)
      sysenv_printf(sys, "inf]");
    else
      sysenv_printf(sys, "%e]", upl);
    if (lo > -INF) sysenv_printf(sys, " dist(lo)=%.8e", xj - lol);
    if (up < INF) sysenv_printf(sys, " dist(up)=%.8e", upl - xj);
    sysenv_printf(sys, "\n");
    sysenv_printf(sys, "dot_var_dual   + lambda * bar_var_dual    = (%e) + (%e) * (%e) = %e\n",
                  tov(d[j].dot), lam, tov(d[j].bar), tov(d[j].at(lambda)));
    double dotr = std::numeric_limits<double>::quiet_NaN(), barr = dotr;
    if (!stale) {
      std::vector<R> dot_y(m), bar_y(m);
      for (int32_t p = 0; p < m; ++p) {
        dot_y[p] = lp.c[head[p]];
        bar_y[p] = hc[head[p]];
      }
      fac.btran(dot_y.data());
      fac.btran(bar_y.data());
      dotr = tov(d[j].dot + lopro_dot(lp, j, dot_y.data()) - R(c));
      barr = tov(d[j].bar + lopro_dot(lp, j, bar_y.data()) - hc[j]);
    }
    sysenv_printf(sys, "dot_r + lambda * bar_r                    = (%e) + (%e) * (%e) = r = %e\n",
                  dotr, lam, barr, dotr + lam * barr);
    const int32_t pnow = pds_isprimalfeasible(tol_primal, j);
    const int32_t dnow = pds_isdualfeasible(tol_dual, j);
    sysenv_printf(sys, "Primal feasible=%d,%d\n", pnow, int32_t{primal_feas[j]});
    sysenv_printf(sys, "Dual   feasible=%d,%d\n", dnow, int32_t{dual_feas[j]});
  }

  // A step whose pivot is refused leaves the basis as it is; the condition
  // (j, side) that broke at λ is moved inside instead, its value at λ
  // becoming its violation at λ = 0 mirrored, so that it breaks again near
  // λ/2, where the ratio test may choose another pivot. PDS_TROUBLE when
  // nothing can move it (λ = 0, or a slope that does not point inside) or
  // its perturbation has passed the limit. A column between its bounds
  // keeps its zero reduced cost at λ: only the blocking row can move.
  int32_t mirror(int32_t j, int32_t side)
  {
    if (status[j] == SIM_SB) return PDS_GO_ON;
    pdspair<R> g[2];
    int32_t sides[2];
    const int32_t k = conditions(j, g, sides);
    int32_t code = PDS_TROUBLE;
    for (int32_t e = 0; e < k; ++e) {
      if (sides[e] != side) continue;
      if (!(R(0.0) < lambda)) break;
      if (status[j] == SIM_LL || status[j] == SIM_UL) {
        // At its breakpoint the mirror doubles the slope.
        if (R(0.0) < g[e].bar) code = pds_doubledualshift(j);
        break;
      }
      const R s = R(-2.0) * g[e].dot / lambda - g[e].bar;
      if (!(R(0.0) < s)) break;
      if (status[j] == SIM_BS) {
        code = side == 0 ? pds_shiftlo(j, -s) : pds_shiftup(j, s);
        break;
      }
      shift(j, side, s);
      if (!istouched.empty()) touch(j);
      if (!(tov(rabs(perturbation(j, side))) > PERTURB_LIMIT)) code = PDS_GO_ON;
      break;
    }
    if (code == PDS_TROUBLE && sys) pds_printvar(j);
    return code;
  }

  // Doubles the slope of the reduced cost of the nonbasic j on a bound, the
  // cost perturbation taking the old slope (the dual residual stays), so
  // that a reduced cost that breaks at λ breaks again at λ/2; a column
  // between its bounds keeps its zero at λ. PDS_TROUBLE when the cost
  // perturbation has passed the limit.
  int32_t pds_doubledualshift(int32_t j) { return pds_widendualslack(j); }
  int32_t pds_widendualslack(int32_t j)
  {
    SYSENV_ASSERT(env, status[j] != SIM_BS);
    switch (status[j]) {
    case SIM_LL:
    case SIM_UL:
    case SIM_EQ: break;
    case SIM_SB: return PDS_GO_ON;
    default:
      if (sys) pds_printvar(j);
      sysenv_fatal(env, __FILE__, __LINE__, "var_act_sta[%lld]=%d LO_ACT_STA_PRIMAL_INTERIOR=%d\n",
                   static_cast<long long>(j), int32_t{status[j]}, int32_t{SIM_SB});
    }
    ++shifts;
    hc[j] += d[j].bar;
    d[j].bar += d[j].bar;
    if (!istouched.empty()) touch(j);
    return tov(rabs(hc[j])) > PERTURB_LIMIT ? PDS_TROUBLE : PDS_GO_ON;
  }

  // The basic p blocked a primal step at the bound side whose pivot was
  // refused: its room to that bound at λ doubles (the perturbed bound moves
  // away by the room), so that when the entering variable breaks again
  // another row may block it. PDS_TROUBLE when the perturbation has passed
  // the limit; nothing moves at λ = 0 or without room.
  int32_t pds_widenprimalslack(int32_t p, int32_t side)
  {
    pdspair<R> g[2];
    int32_t sides[2];
    const int32_t k = conditions(p, g, sides);
    for (int32_t e = 0; e < k; ++e) {
      if (sides[e] != side) continue;
      const R room = g[e].at(lambda);
      if (!(R(0.0) < lambda) || !(R(0.0) < room)) break;
      return side == 0 ? pds_addhatlo(p, -room / lambda) : pds_addhatup(p, room / lambda);
    }
    return PDS_GO_ON;
  }

  // Moves the perturbed lower bound of the basic j by λ·delta (its
  // perturbation in the form lo_j(λ) = l_j + λ·hat, hat = −hl_j, grows by
  // delta) or the upper bound u_j + λ·hu_j likewise (delta ≥ 0, j basic);
  // j's breakpoint is filed again before the next pricing. PDS_TROUBLE
  // when the perturbation has passed the limit.
  int32_t pds_addhatlo(int32_t j, const R &delta)
  {
    ++shifts;
    hl[j] -= delta;
    work += 128;
    if (!istouched.empty()) touch(j);
    return tov(rabs(hl[j])) > PERTURB_LIMIT ? PDS_TROUBLE : PDS_GO_ON;
  }
  int32_t pds_addhatup(int32_t j, const R &delta)
  {
    SYSENV_ASSERT(env, status[j] == SIM_BS);
    SYSENV_ASSERT(env, !(delta < R(0.0)));
    ++shifts;
    hu[j] += delta;
    work += 128;
    if (!istouched.empty()) touch(j);
    return tov(rabs(hu[j])) > PERTURB_LIMIT ? PDS_TROUBLE : PDS_GO_ON;
  }
  // Moves the perturbed lower bound (side 0) or upper bound of the basic j
  // to its value at λ, so that j sits on that bound there; nothing at
  // λ = 0. PDS_TROUBLE when the perturbation has passed the limit.
  int32_t pds_shiftbound(int32_t j, int32_t side)
  {
    if (lambda == R(0.0)) return PDS_GO_ON;
    ++shifts;
    work += 128;
    const R xj = x[j].at(lambda);
    R &h = side == 0 ? hl[j] : hu[j];
    h = side == 0 ? (R(lp.l[j]) - xj) / lambda : (xj - R(lp.u[j])) / lambda;
    if (!istouched.empty()) touch(j);
    return tov(rabs(h)) > PERTURB_LIMIT ? PDS_TROUBLE : PDS_GO_ON;
  }
  // The same as the pricing and the steps move a bound (shift).
  int32_t pds_shiftlo(int32_t j, const R &delta) { return pds_addhatlo(j, delta); }
  int32_t pds_shiftup(int32_t j, const R &delta) { return pds_addhatup(j, delta); }

  // The pivot of q at r as the column has it against the row's: whether
  // the two agree, and whether it stands clear of cancellation.
  void purify_checkpivot(int32_t q, int32_t r, bool *agreed, bool *stable) const
  {
    *agreed = agree(col[r], alpha[q]);
    *stable = !cancelled(q);
  }

  // Whether the pivot of q at r is refused (−1 when it is taken). One
  // whose column and row disagree drops the step and renews the factor
  // (PDS_GO_ON), or on a fresh factor fails the run (PDS_TROUBLE); one lost
  // to cancellation is refused on any factor, and the condition (j, side)
  // that chose the step is mirrored inside (mirror(); at λ = 0 it is
  // handled as a disagreement). In a primal step (blocked set) the basic
  // variable at r that blocked it has its room widened besides (pds_widenprimalslack()).
  int32_t spoiled(int32_t q, int32_t r, int32_t j, int32_t side, int32_t blocked = -1)
  {
    bool agreed = false, stable = false;
    purify_checkpivot(q, r, &agreed, &stable);
    if (agreed && stable) return -1;
    clear();
    if (agreed && R(0.0) < lambda) {
      const int32_t code = mirror(j, side);
      return code == PDS_GO_ON && blocked >= 0 ? pds_widenprimalslack(head[r], blocked) : code;
    }
    const bool fresh = fac.netas() == 0;
    stale = true;
    return fresh ? PDS_TROUBLE : PDS_GO_ON;
  }

  // The pivot with the row and column loaded: q enters at position r, the
  // basic variable there leaves onto its bound side. The reduced cost of q
  // becomes zero in both parts (the others change along the pivot row, the
  // leaving one takes −θ), the leaving variable lands on its bound in both
  // parts (the basic ones change along the column).
  void pivot(int32_t q, int32_t r, int32_t side)
  {
    const R aq = alpha[q];
    const pdspair<R> theta{d[q].dot / aq, d[q].bar / aq};
    pds_updateduals(theta, q);
    const int32_t p = head[r];
    const pdspair<R> target = boundvalue(p, side);
    const R piv = col[r];
    exchange(q, r, side, {(x[p].dot - target.dot) / piv, (x[p].bar - target.bar) / piv});
    d[p] = {-theta.dot, -theta.bar};
    clear();
  }

  // The entering column of a dual step along the loaded pivot row (−1 when
  // none blocks), the reduced costs moving by delta·s·α_j for a step s ≥ 0,
  // and the step: the dual conditions the step tightens enter the ratio
  // test with their room at λ.
  int32_t pds_dualratio(double delta, double *step) { return pds_dualratiotest(delta, step); }
  int32_t pds_dualratiotest(double delta, double *step)
  {
    const int64_t start = osutil_now();
    ratio.clear();
    const int64_t units =
        (std::is_same_v<R, double> ? 92 : 116) * static_cast<int64_t>(alist.size());
    work += units;
    for (size_t k = 0; k < alist.size(); ++k) {
      const int32_t j = alist[k];
      const double a = tov(alpha[j]);
      if (std::fabs(a) < PIVOT_TOL) continue;
      const bool falls = delta * a < 0.0;  // d_j falls with the step
      switch (status[j]) {
      case SIM_LL:
        if (falls) ratio.add(j, a, tov(gathered[k].at(lambda)));
        break;
      case SIM_UL:
        if (!falls) ratio.add(j, a, -tov(gathered[k].at(lambda)));
        break;
      case SIM_SB: {
        // Between its bounds the column's reduced cost is zero at λ: it
        // blocks at once. The step it allows is never negative for a
        // positive tolerance.
        const double dj = tov(gathered[k].at(lambda));
        const double room = falls ? dj : -dj;
        const double r = ((room > 0.0 ? room : 0.0) + tol_dual) / std::fabs(a);
        if (r < 0.0) {
          if (sys) pds_printvar(j);
          sysenv_printf(env, "d_var_dual_j=%e alpha_j=%e alpha_increase=%e\n", dj,
                        falls ? -std::fabs(a) : std::fabs(a), r);
          SYSENV_ASSERT(env, false);
        }
        ratio.add(j, a, room);
        break;
      }
      case SIM_EQ: break;  // a fixed column never blocks
      default: sysenv_fatal(env, __FILE__, __LINE__, "var_act_sta[%d]=%d", j, int32_t{status[j]});
      }
    }
    const int32_t q = ratio.choose(step);
    charge(PDS_SEC_DUALRATIO, start, units);
    return q;
  }

  // The leaving row of a primal step along the loaded column (−1 when none
  // blocks), x_q moving by dir, and the step: the basic variables the step
  // moves towards a bound enter the ratio test with their room at λ (x_k
  // changes by −dir·α_k per unit step).
  int32_t pds_primalratio(double dir, double *step) { return pds_primalratiotest(dir, step); }
  int32_t pds_primalratiotest(double dir, double *step)
  {
    const int64_t start = osutil_now();
    ratio.clear();
    for (int32_t i : clist) {
      const double a = tov(col[i]);
      if (std::fabs(a) < PIVOT_TOL) continue;
      const int32_t k = head[i];
      if (dir * a > 0.0 && lp.l[k] > -INF)
        ratio.add(i, a, pds_distlo(k));
      else if (dir * a < 0.0 && lp.u[k] < INF)
        ratio.add(i, a, pds_distup(k));
    }
    const int32_t r = ratio.choose(step);
    charge(PDS_SEC_PRIMALRATIO, start, 0);
    return r;
  }

  // The basic variable p leaves onto the bound it would pass below λ. With
  // conclude a ray is judged (dualray), else reported as PDS_RAY.
  int32_t dualstep(int32_t p, int32_t side, bool conclude)
  {
    const int32_t r = where[p];
    const double delta = side == 0 ? 1.0 : -1.0;  // d_j moves by delta·s·α_j, s ≥ 0
    pds_pivotrow(r);
    double step = INF;
    const int32_t q = pds_dualratio(delta, &step);
    if (q < 0) {
      const int32_t code = conclude ? dualray(p, side) : PDS_RAY;
      clear();
      return code;
    }
    column(q);
    if (const int32_t code = spoiled(q, r, p, side); code >= 0) return code;
    pivot(q, r, side);
    return PDS_GO_ON;
  }

  // The nonbasic q whose reduced cost would change sign below λ enters (or
  // flips to its other bound). With conclude a ray is judged (primalray),
  // else reported as PDS_RAY.
  int32_t primalstep(int32_t q, int32_t side, bool conclude)
  {
    const double dir = side == 0 ? 1.0 : -1.0;  // x_q moves this way
    column(q);
    const double xql = tov(x[q].at(lambda));
    double step = INF;
    const int32_t r = pds_primalratio(dir, &step);
    const int32_t rside = r >= 0 && dir * tov(col[r]) > 0.0 ? 0 : 1;
    // A bound flip when q reaches its bound in the direction first (the
    // other bound, or one of the two of a nonbasic q between them).
    const bool canflip = !fixed(q) && (dir > 0.0 ? lp.u[q] < INF : lp.l[q] > -INF);
    if (canflip) {
      const pdspair<R> other = boundvalue(q, dir > 0.0 ? 1 : 0);
      const double flip = std::fabs(tov(other.at(lambda)) - xql);
      if (flip <= step) {
        pds_updatebasics({other.dot - x[q].dot, other.bar - x[q].bar});
        x[q] = other;
        status[q] = dir > 0.0 ? SIM_UL : SIM_LL;
        pds_setprimalflag(q);
        if (!istouched.empty()) touch(q);
        ++flips;
        clear();
        return PDS_GO_ON;
      }
    }
    work += 64;
    if (r < 0) {
      const int32_t code = conclude ? primalray(q, dir) : PDS_RAY;
      clear();
      return code;
    }
    pds_pivotrow(r);
    // The row of the blocking variable misses the entering column: its
    // slope of reduced cost doubles, the blocking variable is put on the
    // bound it reached, and the factor is renewed; the basis stays.
    if (alpha[q] == R(0.0)) {
      int32_t code = pds_doubledualshift(q);
      if (sys) pds_printvar(q);
      const int32_t moved = pds_shiftbound(head[r], rside);
      if (code == PDS_GO_ON) code = moved;
      stale = true;
      clear();
      return code;
    }
    if (const int32_t code = spoiled(q, r, q, side, rside); code >= 0) return code;
    pivot(q, r, rside);
    return PDS_GO_ON;
  }

  // Perturbations that make the current basis feasible at the starting λ,
  // which they return:
  //   - with the margin (a start anywhere, the slack basis say), every
  //     condition (primal: a basic value within a finite bound, dual: the
  //     sign of a reduced cost on a bound) gets the slope r = 2 − u, a
  //     random factor in (1, 2]; a violated one (value g0 < 0) breaks at
  //     λ = −g0 / r, and λ starts at the largest of these. A column
  //     between its bounds gets the slope −d / λ of its reduced cost d, so
  //     that it vanishes at that λ (the column breaks there); with no
  //     violation at all λ starts at 0, or at 1 when such a column is there;
  //   - without the margin (a start near the optimum) every condition gets
  //     a small random share of its size, and a violated one −g0·(1 + u)
  //     besides, which breaks it at a random λ in [0.5, 1), from λ = 1 (a
  //     column between its bounds is held at zero there when filed).
  R perturb()
  {
    const int64_t kept = shifts;
    pdspair<R> g[2];
    int32_t side[2];
    R start = 1.0;
    if (withmargin) {
      start = 0.0;
      bool boxed = false;
      for (int32_t j = 0; j < ntot; ++j) {
        if (status[j] == SIM_SB) {
          boxed = true;
          continue;
        }
        const int32_t k = conditions(j, g, side);
        for (int32_t e = 0; e < k; ++e) {
          const R r = rand_state.factor<R>();
          shift(j, side[e], r);
          const R slope = g[e].bar + r;
          if (!(g[e].dot < R(0.0) && R(0.0) < slope)) continue;
          const R at = -g[e].dot / slope;
          if (start < at) start = at;
        }
      }
      if (boxed && !(R(0.0) < start)) start = 1.0;
      for (int32_t j = 0; j < ntot; ++j)
        if (status[j] == SIM_SB) {
          const R s = -d[j].dot / start;
          hc[j] += s;
          d[j].bar += s;
        }
    } else {
      for (int32_t j = 0; j < ntot; ++j) {
        const int32_t k = conditions(j, g, side);
        for (int32_t e = 0; e < k; ++e) {
          const double g0 = tov(g[e].dot);
          const double base = status[j] == SIM_BS ? (side[e] == 0 ? lp.l[j] : lp.u[j]) : lp.c[j];
          double s = PERTURB * (1.0 + std::fabs(base)) * rng_state().next();
          if (g0 < 0.0) s += -g0 * (1.0 + rng_state().next());
          shift(j, side[e], s);
        }
      }
    }
    shifts = kept;
    return start;
  }

  // The parametric set-up from the basis at hand (with current, factored
  // already): every perturbation is dropped, the nonbasic variables sit on
  // their own bounds, the basis is factored and its values computed, and
  // new perturbations from the run's generator make it feasible at λ = 1.
  void setup(bool current)
  {
    ++num_setups;
    setupiter = iter;
    std::fill(hl.begin(), hl.end(), R(0.0));
    std::fill(hu.begin(), hu.end(), R(0.0));
    std::fill(hc.begin(), hc.end(), R(0.0));
    for (int32_t j = 0; j < ntot; ++j)
      if (status[j] != SIM_BS) x[j].bar = 0.0;
    refactor(current);
    lambda = perturb();
    pivoted[0] = pivoted[1] = -1;
    rebuild();
  }

  // The final check of a basis the breakpoints are done with: its values
  // and reduced costs at λ = 0 computed afresh through the factor hold
  // every condition within the tolerances.
  bool holds()
  {
    work += 76 * static_cast<int64_t>(m);
    if (stale)
      refactor();
    else
      recompute();
    countinfeasible();
    return npinf == 0 && ndinf == 0;
  }

  // Whether the nonbasic q between its bounds is to enter at the end: a
  // free one at zero is a nonbasic variable of a basic solution as it is
  // (its reduced cost vanishes within the tolerance), so only a free one
  // away from zero, or one between finite bounds, is.
  bool candidate(int32_t q) const
  {
    const bool free = lp.l[q] == -INF && lp.u[q] == INF;
    return !free || tov(rabs(x[q].dot)) > primal_tol();
  }

  // How far q can move up (dir +1) or down along the loaded column before
  // a basic variable or its own bound stops it (INF when nothing does).
  double reach(int32_t q, double dir)
  {
    double step = INF;
    if (pds_primalratio(dir, &step) < 0) step = INF;
    const double own = dir > 0.0 ? lp.u[q] : lp.l[q];
    if (std::fabs(own) < INF) step = std::fmin(step, std::fabs(own - tov(x[q].at(lambda))));
    return step;
  }

  // At the optimum a free column away from zero, or a column the repair of
  // a singular basis left between its bounds, may still be nonbasic with a
  // zero reduced cost; a basis needs it basic, on a bound or (free) at
  // zero. A free one that can reach zero without a basic variable blocking
  // it goes there and stays out. Otherwise it moves the shorter way (up on
  // a tie), then the other, until a basic variable blocks it (it enters)
  // or it meets its own bound (it stays there): with its reduced cost
  // within the tolerance either way changes the objective by no more than
  // that allows. One that nothing blocks in either direction stays out.
  void enterfree()
  {
    lambda = 0.0;
    for (int32_t q = ntot - 1; q >= 0; --q) {
      if (status[q] != SIM_SB || !candidate(q)) continue;
      if (refactordue()) refactor();
      if (status[q] != SIM_SB || !candidate(q)) continue;
      column(q);
      const double up = reach(q, 1.0), down = reach(q, -1.0), v = tov(x[q].dot);
      if (lp.l[q] == -INF && lp.u[q] == INF &&
          ((v <= 0.0 && up >= -v) || (v >= 0.0 && down >= v))) {
        pds_updatebasics({-x[q].dot, -x[q].bar});
        x[q] = {0.0, 0.0};
        ++flips;
        clear();
        ++iter;
        ++primaliter;
        continue;
      }
      clear();
      const int32_t first = up <= down ? 0 : 1;
      if (primalstep(q, first, false) == PDS_RAY && primalstep(q, 1 - first, false) == PDS_RAY)
        continue;
      ++iter;
      ++primaliter;
    }
  }

  // Row logicals left basic at the optimum (at zero, their only value)
  // leave where a dual step finds a column to take their place: a basis of
  // the problem's own columns maps back through a dual form. A logical of a
  // redundant row has none and stays.
  void dropslacks()
  {
    lambda = 0.0;
    for (int32_t r = 0; r < m; ++r) {
      if (head[r] < lp.n) continue;
      if (refactordue()) refactor();
      const int32_t p = head[r];
      if (p < lp.n) continue;
      if (dualstep(p, 0, false) == PDS_RAY && dualstep(p, 1, false) == PDS_RAY) continue;
      ++iter;
    }
  }

  // A progress report (event PURIFY_EVENT_PDS) or a heartbeat; false when
  // the caller asks to stop (its answer kept in reply).
  bool report(const purify_pds_settings &set, const purify_pds_stats &before,
              int32_t event = PURIFY_EVENT_PDS)
  {
    if (!set.progress) return true;
    purify_pds_progress st;
    st.event = event;
    if (event == PURIFY_EVENT_PDS) {
      st.npinf = ntot - num_primal_feas;
      st.ndinf = ntot - num_dual_feas;
    }
    st.primaliter = before.primaliter + primaliter;
    st.dualiter = before.dualiter + iter - primaliter;
    st.lambda = tov(lambda);
    st.restarts = before.restarts;
    st.work = before.work + work;
    st.ticks = osutil_elapsed(t0);
    reply = set.progress(set.handle, st);
    return reply == 0;
  }

  // The heartbeat and the progress report due before an iteration; false
  // when the caller asks to stop. A report comes at the first iteration
  // and whenever the work has passed the report interval.
  bool due(const purify_pds_settings &set, const purify_pds_stats &before)
  {
    if (work >= nextbeat) {
      nextbeat = work + set.heartbeat;
      if (!report(set, before, PURIFY_EVENT_HEARTBEAT)) return false;
    }
    if (iter == 0 || work >= nextreport) {
      nextreport = work + set.report;
      if (!report(set, before)) return false;
    }
    return true;
  }

  int32_t run(const purify_pds_settings &set, const purify_pds_stats &before, bool current)
  {
    const int64_t maxiter = set.max_iter;
    // A conclusion reached on the last step the limit allows (or beyond,
    // by the final steps at λ = 0) still ends at the limit: a limit of 0
    // takes no step and ends there even on a basis that is optimal.
    const auto limited = [&](int32_t code) {
      return maxiter >= 0 && iter >= maxiter ? int32_t{PDS_MAX_ITER} : code;
    };
    t0 = osutil_now();
    nextreport = set.report;
    nextbeat = set.heartbeat;
    setup(current);
    while (true) {
      // The values and the breakpoints are renewed with the factor: carried
      // over by the updates alone (the factor renewed by the work rule
      // only), fit2p, pilot87 and greenbea need a second set-up.
      if (refactordue()) {
        refactor();
        rebuild();
      }
      refiletouched();
      // With every flag set no condition fails at λ = 0: the breakpoints
      // left in the heap are stale and pricing is skipped.
      const pdsbreak<R> bp = allfeasible() ? pdsbreak<R>{} : price();
      int32_t r = PDS_GO_ON;
      if (bp.j < 0) {
        // The last steps work at λ = 0 without breakpoints.
        istouched.clear();
        enterfree();
        dropslacks();
        // A basis that fails the final check gets one more set-up; one
        // that fails it again ends the run in numerical trouble (the
        // engine's check finishes from it), never as an optimum.
        if (holds()) {
          // The final steps moved variables without updating their flags.
          countinfeasible();
          return report(set, before) ? limited(PDS_OPTIMAL) : PDS_STOPPED;
        }
        r = PDS_TROUBLE;
      } else {
        if (!due(set, before)) return PDS_STOPPED;
        if (maxiter >= 0 && iter >= maxiter) return PDS_MAX_ITER;
        // Beyond this many iterations from a set-up the run is taken to
        // cycle.
        if (iter - setupiter >= 20 * (int64_t{m} + ntot) + 10000) {
          r = PDS_TROUBLE;
        } else {
          ++iter;
          // λ never rises: a breakpoint rounding puts above it is taken at λ.
          if (!(bp.lambda < lambda)) ++degenerate;
          if (bp.lambda < lambda) lambda = bp.lambda;
          const bool dual = status[bp.j] == SIM_BS;
          primaliter += dual ? 0 : 1;
          r = dual ? dualstep(bp.j, bp.side, true) : primalstep(bp.j, bp.side, true);
        }
      }
      if (r == PDS_GO_ON) continue;
      if (r == PDS_PRIMAL_INFEASIBLE || r == PDS_DUAL_INFEASIBLE) return limited(r);
      if (r != PDS_TROUBLE || num_setups >= MAX_SETUPS) return r;
      setup(false);
    }
  }
};

// The double-double instance: the same operations instantiated for R128,
// the margin, the perturbation factors, the breakpoints and the heap keys
// in double-double too.
using pds_dd = pds<R128>;
[[maybe_unused]] constexpr auto pds_printvar_dd = &pds_dd::pds_printvar;
[[maybe_unused]] constexpr auto pds_addhatlo_dd = &pds_dd::pds_addhatlo;
[[maybe_unused]] constexpr auto pds_addhatup_dd = &pds_dd::pds_addhatup;
[[maybe_unused]] constexpr auto pds_shiftbound_dd = &pds_dd::pds_shiftbound;
[[maybe_unused]] constexpr auto pds_breakpoint_dd = &pds_dd::pds_breakpoint;
[[maybe_unused]] constexpr auto pds_heapupdate_dd = &pds_dd::pds_heapupdate;
[[maybe_unused]] constexpr auto pds_updateprimalbreak_dd = &pds_dd::pds_updateprimalbreak;
[[maybe_unused]] constexpr auto pds_updatedualbreak_dd = &pds_dd::pds_updatedualbreak;
[[maybe_unused]] constexpr auto pds_widenprimalslack_dd = &pds_dd::pds_widenprimalslack;
[[maybe_unused]] constexpr auto pds_widendualslack_dd = &pds_dd::pds_widendualslack;
[[maybe_unused]] constexpr auto pds_pivotrow_dd = &pds_dd::pds_pivotrow;
[[maybe_unused]] constexpr auto pds_gatherduals_dd = &pds_dd::pds_gatherduals;
[[maybe_unused]] constexpr auto pds_dualratiotest_dd = &pds_dd::pds_dualratiotest;
[[maybe_unused]] constexpr auto pds_primalratiotest_dd = &pds_dd::pds_primalratiotest;
[[maybe_unused]] constexpr auto purify_checkpivot_dd = &pds_dd::purify_checkpivot;
[[maybe_unused]] constexpr auto pds_rowresidual_dd = &pds_dd::pds_rowresidual;
[[maybe_unused]] constexpr auto pds_moveprimal_dd = &pds_dd::pds_moveprimal;
[[maybe_unused]] constexpr auto pds_movedual_dd = &pds_dd::pds_movedual;
[[maybe_unused]] constexpr auto pds_primalvalue_dd = &pds_dd::pds_primalvalue;
[[maybe_unused]] constexpr auto pds_distlo_dd = &pds_dd::pds_distlo;
[[maybe_unused]] constexpr auto pds_distup_dd = &pds_dd::pds_distup;
[[maybe_unused]] constexpr auto pds_isprimalfeasible_dd = &pds_dd::pds_isprimalfeasible;
[[maybe_unused]] constexpr auto pds_isdualfeasible_dd = &pds_dd::pds_isdualfeasible;
[[maybe_unused]] constexpr auto pds_margin_dd = &pds_margin<R128>;
[[maybe_unused]] constexpr auto pds_heapsift_dd = &pdsbreakheap<R128>::pds_heapsift;
[[maybe_unused]] constexpr auto pds_isfixedunperturbed_dd = &pds_dd::pds_isfixedunperturbed;
[[maybe_unused]] constexpr auto pds_movedualvar_dd = &pds_dd::pds_movedualvar;
[[maybe_unused]] constexpr auto pds_updateprimalflag_dd = &pds_dd::pds_updateprimalflag;
[[maybe_unused]] constexpr auto pds_updatedualflag_dd = &pds_dd::pds_updatedualflag;

}  // namespace pdsdetail

#endif
