// Basis identification from an interior point to a verified basic solution.
//
// The starting statuses come from the caller's classification of the
// interior point (the set-up's trial factorization choosing the basis among
// the columns between their bounds, the pushes running on the problem the
// classified point satisfies exactly, the clean-up on the problem itself),
// or else the interior point proposes a basis and the bounds of the other
// columns (purify_crashstatuses). The primal push moves the nonbasic
// columns onto their bounds, exchanging basic columns that reach a bound
// first, so that a primal feasible basis results (purify_primal); the dual
// push then takes basic columns with reduced costs of a sign that sends
// them to a bound out of the basis (purify_dual). Which of the two run
// follows the status the point stands for (purify_phases). The parametric
// primal-dual simplex cleans up from it within a budget of iterations, the
// engine judging its basis; failing that the simplex engine, hot-started
// from the pushed basis, finishes with the primal simplex within the same
// budget; what that leaves the dual simplex finishes from the primal run's
// last basis, then the same in double-double numbers when precision
// boosting is on, and last from the engine's own crash basis. Only a basis
// the engine verified on the problem's data counts as found; otherwise the
// last basis is handed back unverified. For an infeasibility certificate of
// the interior point from a classified start, the set-up is followed by the
// push with its ray search (the dual push's for primal infeasibility, the
// primal push's for dual infeasibility); a ray that holds on the problem
// is the answer. Otherwise the engine's dual simplex searches a Farkas
// vector without costs from the pushed basis (primal infeasibility), and
// last, as without a classified start, the engine runs from its crash
// basis; its answer counts only when it proves the same.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "cpub/osutil.h"
#include "lo/purify.h"
#include "lo/purify_object.h"
#include "prslv/lo.h"
#include "simng/factor.h"
#include "simng/lopro.h"
#include "simng/simtask.h"

namespace {

// The primal clean-up's budget of iterations: a base and a number per row.
constexpr int64_t PRIMAL_BUDGET_BASE = 1000;
constexpr int64_t PRIMAL_BUDGET_PER_ROW = 1;
// The pushes hold their conditions to the basis tolerances divided by
// this, so that the clean-up, which judges by the basis tolerances
// themselves, does not find what they left at its limits.
constexpr double PUSH_TOL_DIVISOR = 10.0;

struct run {
  sysenvt *sys;
  const simlp_input &in;
  const purify_settings &set;
  purify_stats &stats;
  purify_progressfn progress;
  void *handle;
  int32_t stopped = 0;  // the code of the first stop asked for

  // The progress budget of a push, reporting to the caller's function.
  purify_progressstate pushprogress() const
  {
    purify_progressstate p;
    p.fn = progress;
    p.handle = handle;
    p.interval = set.progress_interval;
    p.heartbeat = set.heartbeat_interval;
    return p;
  }

  bool event(int32_t e)
  {
    if (progress && !stopped) stopped = purify_progresscode(progress(handle, e));
    return !stopped;
  }

  // The primal-dual simplex clean-up's events, relayed to the caller's
  // function with its state kept in the stats; a stop asked for ends the
  // clean-up and the identification.
  static int32_t pdsrelay(void *self, const purify_pds_progress &st)
  {
    auto *rn = static_cast<run *>(self);
    rn->stats.pds = st;
    if (!rn->progress || rn->stopped) return 0;
    const int32_t answer = rn->progress(rn->handle, st.event);
    rn->stopped = purify_progresscode(answer);
    return answer;
  }

  // One engine run on the caller's problem, or on problem when given; the
  // result code of simtask_optimize. The clean-up judges feasibility by the
  // user's basis tolerances: they are the run's own, or with finish only
  // its final check's, the iterations keeping the engine's tolerances.
  int32_t engine(int32_t statetype, int32_t algorithm, const uint8_t *start, int64_t max_iter,
                 simtask_result &res, const simlp_input *problem = nullptr, bool finish = false)
  {
    const int64_t t0 = osutil_now();
    simtask_settings s;
    s.statetype = statetype;
    s.algorithm = algorithm;
    s.scale = set.scale;
    s.max_iter = max_iter;
    if (finish) {
      s.tol_check = std::max(set.tol_x, set.tol_s);
    } else {
      s.tol_x = set.tol_x;
      s.tol_s = set.tol_s;
    }
    const int32_t r = simtask_optimize(sys, problem ? *problem : in, s, start, res);
    const bool dd = statetype == SIM_STATETYPE_R128;
    (dd ? stats.iter128 : stats.iter64) += res.iter;
    (dd ? stats.time128 : stats.time64) += osutil_tickstosec(osutil_elapsed(t0));
    return r;
  }
};

// The reduced costs of the row logicals that the point's duals give. The
// caller's reduced costs cover its own columns only (a logical's is −y_i,
// the dual of its row), yet in a row without a slack of its own the
// set-up leaves the logical basic where no candidate covers the row: with
// a zero reduced cost it would look dual feasible to the dual push, which
// would then keep it, and the clean-up start from duals far from the
// point's. The duals come from the point's own equations
// a_jᵀy = c_j − d_j: each basic logical gives way to a nonbasic column
// with an entry in its row (the largest one of that column among such
// rows, first come first served), the factor repairing the positions whose
// column depends on the others. Such a repair puts the logical back, and
// with it the constraint y_i = 0, which the point's duals do not satisfy:
// the dual push would then start from reduced costs that are not those of
// any duals, and the clean-up find the difference among the pushed
// basis's reduced costs. So the rows a repair reopened are offered columns
// not tried yet, round by round, up to LOGICAL_ROUNDS factorizations
// (Netlib, default optimizer: 247 clean-up steps against 272 with one
// round, without presolve 853 against 887); the logicals that still stand
// there keep a zero dual. Nothing changes when the factor fails.
void logicalduals(sysenvt *sys, const lopro &lp, const std::vector<uint8_t> &start,
                  std::vector<int32_t> head, std::vector<double> &d)
{
  constexpr int32_t LOGICAL_ROUNDS = 8;
  const int32_t m = lp.m, n = lp.n;
  std::vector<uint8_t> open(static_cast<size_t>(m), 0), tried(static_cast<size_t>(n), 0);
  std::vector<int32_t> at(static_cast<size_t>(m), -1);
  const bool pwl = lp.colpwl.size() == static_cast<size_t>(lp.ntot);
  std::vector<double> y(static_cast<size_t>(m), 0.0);
  simfactor<double> f;
  try {
    for (int32_t round = 0; round < LOGICAL_ROUNDS; ++round) {
      int32_t need = 0;
      for (int32_t k = 0; k < m; ++k)
        if (head[k] >= n) {
          open[head[k] - n] = 1;
          at[head[k] - n] = k;
          ++need;
        }
      if (need == 0 && round == 0) return;
      int32_t placed = 0;
      for (int32_t j = 0; j < n && need > 0; ++j) {
        if (start[j] == SIM_BS || tried[j] || (pwl && lp.colpwl[j] >= 0)) continue;
        int32_t best = -1;
        double big = 0.0;
        for (int64_t e = lp.cbeg[j]; e < lp.cbeg[j + 1]; ++e) {
          const int32_t i = lp.cidx[e];
          if (open[i] && std::fabs(lp.cval[e]) > big) {
            big = std::fabs(lp.cval[e]);
            best = i;
          }
        }
        if (best < 0) continue;
        tried[j] = 1;
        open[best] = 0;
        head[at[best]] = j;
        --need;
        ++placed;
      }
      std::fill(open.begin(), open.end(), 0);
      if (placed == 0 && round > 0) break;
      if (round == 0) f.create(sys, m);
      std::vector<int32_t> dropped;
      f.factor(lp, head.data(), &dropped);
      if (dropped.empty()) break;
    }
    for (int32_t k = 0; k < m; ++k) y[k] = head[k] < n ? lp.c[head[k]] - d[head[k]] : 0.0;
    f.btran(y.data());
  } catch (const simfactor_error &) {
    return;
  } catch (const std::bad_alloc &) {
    return;
  }
  for (int32_t i = 0; i < m; ++i)
    if (std::isfinite(y[i])) d[n + i] = -y[i];
}

// The pushes on the view lp from the basis in head (statuses start), the
// point x and reduced costs d (view units, n + m entries each), as
// purify_phases chooses them by the status the point stands for
// (pointstatus, the engine's code): the primal push, then the dual push
// from the primal push's factor. A push the factor could not finish still
// leaves consistent statuses: the clean-up starts from them. The ray
// searches fill ray: the dual push's for a dual feasible point or a primal
// infeasibility certificate, the primal push's for a primal feasible point
// or a dual infeasibility certificate; a ray found ends the pushes.
void pushes(run &rn, lopro &lp, std::vector<double> &x, std::vector<double> d,
            std::vector<uint8_t> &start, std::vector<int32_t> &head, purify_handover &hand,
            int32_t pointstatus = SIM_SOLSTA_UNKNOWN, purify_ray *ray = nullptr)
{
  const bool pcert = pointstatus == SIM_SOLSTA_PRIMAL_INFEAS_CER;
  const purify_phaseplan plan = purify_phases(purify_lostatus(pointstatus));
  const int32_t n = lp.n;
  const double tol_x = rn.set.tol_x / PUSH_TOL_DIVISOR, tol_s = rn.set.tol_s / PUSH_TOL_DIVISOR;
  std::vector<double> priority(x.size(), 0.0);
  // Columns with the smallest reduced costs first (the primal push's
  // priority).
  for (int32_t j = 0; j < n; ++j) {
    const double z = std::fabs(d[j]);
    priority[j] = z > rn.set.tol_s ? z : 0.0;
  }
  if (plan.primal) {
    const int64_t t1 = osutil_now();
    if (!rn.event(PURIFY_EVENT_BEGIN_PRIMAL)) return;
    rn.stats.phases.push_back(PURIFY_EVENT_BEGIN_PRIMAL);
    purify_progressstate prog = rn.pushprogress();
    purify_primal(rn.sys, lp, x, start, head, tol_x, rn.stats.crash, &priority, &hand, &prog,
                  plan.objective ? ray : nullptr, plan.objective);
    if (!rn.stopped) rn.stopped = prog.status;
    rn.stats.pushtime = osutil_tickstosec(osutil_elapsed(t1));
    if (!rn.event(PURIFY_EVENT_END_PRIMAL)) return;
    if (ray && ray->found) return;
  }
  if (plan.dual && (rn.set.dualpush || pcert)) {
    const int64_t t2 = osutil_now();
    if (!rn.event(PURIFY_EVENT_BEGIN_DUAL)) return;
    rn.stats.phases.push_back(PURIFY_EVENT_BEGIN_DUAL);
    purify_progressstate prog = rn.pushprogress();
    purify_dual(rn.sys, lp, d, start, head, tol_s, rn.stats.crash, &hand, &prog,
                plan.raysearch ? ray : nullptr, tol_x);
    if (!rn.stopped) rn.stopped = prog.status;
    rn.stats.crash.dualtime = osutil_tickstosec(osutil_elapsed(t2));
    rn.event(PURIFY_EVENT_END_DUAL);
  }
}

// The engine's status of a column that the set-up left nonbasic: the bound
// its status names; one between its bounds (class 4, not taken into the
// basis) goes to the bound its reduced cost points to, when that is clear,
// else to the nearer one.
uint8_t setupstatus(const lopro &lp, int32_t j, int32_t act, double x, double d, double tol_s)
{
  const double l = lp.l[j], u = lp.u[j];
  switch (act) {
  case LO_ACT_STA_BASIC: return SIM_BS;
  case LO_ACT_STA_ON_LOW: return SIM_LL;
  case LO_ACT_STA_ON_UP: return SIM_UL;
  case LO_ACT_STA_FIXED: return SIM_EQ;
  default: break;
  }
  if (l == u) return SIM_EQ;
  const bool lo = std::isfinite(l), up = std::isfinite(u);
  if (!lo && !up) return SIM_SB;
  if (!up) return SIM_LL;
  if (!lo) return SIM_UL;
  if (d > tol_s) return SIM_LL;
  if (d < -tol_s) return SIM_UL;
  return x - l <= u - x ? SIM_LL : SIM_UL;
}

// The starting basis of a classified start: the set-up's trial
// factorization over the candidates gives the basis and its factor (handed
// to the pushes), then the pushes. A purification response of the set-up
// (0 when the pushes ran).
int32_t classifiedbasis(run &rn, purify_classified &given, std::vector<uint8_t> &start,
                        std::vector<int32_t> &head, purify_handover &hand,
                        int32_t pointstatus = SIM_SOLSTA_UNKNOWN, purify_ray *ray = nullptr)
{
  lopro &lp = *given.view;
  const int32_t m = lp.m, ntot = lp.ntot;
  const size_t nt = static_cast<size_t>(ntot), mm = static_cast<size_t>(m);
  for (const std::vector<double> *v : {&given.x, &given.d, &given.c, &given.l, &given.u})
    if (v->size() != nt) return PURIFY_RES_INVALID;
  if (given.codes.size() != nt || given.b.size() != mm ||
      (!given.slack.empty() && given.slack.size() != mm))
    return PURIFY_RES_INVALID;
  const int64_t t0 = osutil_now();
  purifyt *obj = purify_create(rn.sys, m, ntot);
  if (!obj) return PURIFY_RES_SPACE;
  int32_t r = PURIFY_RES_OK;
  try {
    hand.fac->create(rn.sys, m);
    r = purify_initialize(obj, lp, given.codes.data(), given.cand.data(),
                          static_cast<int32_t>(given.cand.size()), hand.fac.get());
  } catch (const simfactor_error &) {
    r = PURIFY_RES_SPACE;
  } catch (const std::bad_alloc &) {
    r = PURIFY_RES_SPACE;
  }
  if (r == PURIFY_RES_OK) {
    head = obj->basis;
    hand.current = true;
    start.assign(static_cast<size_t>(ntot), SIM_EQ);
    for (int32_t j = 0; j < ntot; ++j)
      start[j] = setupstatus(lp, j, obj->var_act_sta[j], given.x[j], given.d[j], rn.set.tol_s);
    // The set-up gives uncovered rows their logicals; a row's own slack
    // column takes the logical's place (the same column but for its sign:
    // the factor is made anew by the pushes).
    for (int32_t k = 0; k < m && !given.slack.empty(); ++k) {
      const int32_t j = head[k];
      if (j < lp.n) continue;
      const int32_t q = given.slack[j - lp.n];
      if (q >= lp.n || start[q] == SIM_BS || lp.l[q] == lp.u[q]) continue;
      head[k] = q;
      start[q] = SIM_BS;
      start[j] = SIM_EQ;
      hand.current = false;
    }
    rn.stats.crash.basic = m;
  }
  purify_free(&obj);
  // The set-up's own data is used up.
  std::vector<int32_t>().swap(given.codes);
  std::vector<int32_t>().swap(given.cand);
  std::vector<int32_t>().swap(given.slack);
  rn.stats.inittime = osutil_tickstosec(osutil_elapsed(t0));
  if (r != PURIFY_RES_OK) return r;
  if (!rn.event(PURIFY_EVENT_END_INIT)) return PURIFY_RES_OK;
  std::vector<double> x = std::move(given.x), d = std::move(given.d);
  // A certificate's reduced costs are a ray's: they stay as given.
  if (pointstatus != SIM_SOLSTA_PRIMAL_INFEAS_CER && pointstatus != SIM_SOLSTA_DUAL_INFEAS_CER)
    logicalduals(rn.sys, lp, start, head, d);
  pushes(rn, lp, x, std::move(d), start, head, hand, pointstatus, ray);
  // The clean-up solves the problem itself.
  std::vector<double>().swap(x);
  lp.c = std::move(given.c);
  lp.l = std::move(given.l);
  lp.u = std::move(given.u);
  lp.b = std::move(given.b);
  lp.release_stages();
  return PURIFY_RES_OK;
}

bool proposebasis(run &rn, const purify_point &pt, std::vector<uint8_t> &start, lopro &lp,
                  std::vector<int32_t> &head, purify_handover &hand, int32_t pointstatus)
{
  const simlp_input &in = rn.in;
  const int64_t t0 = osutil_now();
  purify_problem<int32_t> pp;
  pp.m = in.m;
  pp.n = in.n;
  pp.colptr = in.colptr;
  pp.sub = in.sub;
  pp.val = in.val;
  pp.c = in.c;
  pp.b = in.b;
  pp.bl = in.bl;
  pp.bu = in.bu;
  purify_crashstatuses(pp, pt, rn.set.tol_x, rn.set.tol_s, start, rn.stats.crash);
  const bool built = lopro_build(lp, in, rn.set.scale != 0);
  rn.stats.inittime = osutil_tickstosec(osutil_elapsed(t0));
  if (!rn.event(PURIFY_EVENT_END_INIT) || !built) return built;
  std::vector<double> x(static_cast<size_t>(in.n) + static_cast<size_t>(in.m), 0.0);
  for (int32_t j = 0; j < in.n; ++j) x[j] = pt.x[j] / lp.cscale[j];
  head.clear();
  for (int32_t j = 0; j < in.n && static_cast<int32_t>(head.size()) < in.m; ++j)
    if (start[j] == SIM_BS) head.push_back(j);
  for (int32_t i = 0; static_cast<int32_t>(head.size()) < in.m; ++i) head.push_back(in.n + i);
  // The primal push takes the columns with the smallest reduced costs
  // first: those that enter the basis then keep it nearly dual feasible,
  // and the clean-up has less to do; the dual push then works from the
  // primal push's factor.
  std::vector<double> d(x.size(), 0.0);
  for (int32_t j = 0; j < in.n; ++j) d[j] = (pt.slx[j] - pt.sux[j]) * lp.cscale[j];
  pushes(rn, lp, x, std::move(d), start, head, hand, pointstatus);
  return true;
}

}  // namespace

namespace {

// An optimum within the basis tolerances, as a run with them as its own
// ends, can keep wrong signs of reduced costs (or bound violations) up to
// them, which over large values move the objective far beyond its
// rounding: columns to 1.6e14 left it 7.1 above the optimum, 2.5e-7 of it,
// from a reduced cost of -9e-7 on a column at its bound. The primal
// simplex goes on from its basis with the engine's own tolerances, judged
// by the basis tolerances again; its answer replaces the optimum when it
// is verified, otherwise the optimum stays.
void finish(run &rn, int64_t budget, simtask_result &res)
{
  if (rn.stopped) return;
  const purify_settings &set = rn.set;
  simtask_result t;
  const int32_t r =
      rn.engine(SIM_STATETYPE_R64, SIM_ALG_PRIMAL, res.colsta.data(),
                set.max_iter < 0 ? budget : std::min(budget, set.max_iter), t, nullptr, true);
  if (r != SIM_RES_SPACE && t.solsta == SIM_SOLSTA_OPTIMAL) res = std::move(t);
}

// The clean-up from the pushed basis start on the pushes' view lp with the
// factor they ended on (both released here): the primal-dual simplex, then
// the engine's primal and dual runs, in double-double when boosted, and
// last from the engine's own crash basis. r receives the last engine
// result; true when a verified optimum is in res.
bool cleanup(run &rn, std::vector<uint8_t> &start, lopro &lp, purify_handover &hand,
             simtask_result &res, int32_t *r)
{
  const simlp_input &in = rn.in;
  const purify_settings &set = rn.set;
  purify_stats &stats = rn.stats;
  // The primal-dual simplex works on the pushes' view and releases it
  // before the engine builds its own; without it the view goes here.
  if (!set.pdsclean) {
    lp = lopro{};
    hand.fac.reset();
  }
  bool have = false;
  const int64_t budget = PRIMAL_BUDGET_BASE + PRIMAL_BUDGET_PER_ROW * int64_t{in.m};
  if (set.pdsclean) {
    // The primal-dual simplex from the pushed basis, which the engine
    // then judges, within the same budget as the primal clean-up.
    purify_pds_settings ps;
    // Its conditions hold within the user's basis tolerances; the
    // engine's check of its final basis keeps its own, so that what the
    // looser tolerances leave is finished there and the answer stays as
    // exact as before (pilot87 without presolve: six steps of the check
    // after one of the run; judged by the basis tolerances as well, its
    // dual infeasibility grew to 5e-7 and its objective error to 4e-10).
    ps.tol_x = set.tol_x;
    ps.tol_s = set.tol_s;
    ps.scale = set.scale;
    ps.max_iter = set.max_iter < 0 ? budget : std::min(budget, set.max_iter);
    ps.boost = set.boost;
    // The pushed basis is near the optimum: the margin's perturbations
    // would lead away from it (qap8's clean-up: 543 steps without, 1873
    // with).
    ps.margin = 0;
    ps.progress = run::pdsrelay;
    ps.handle = &rn;
    ps.report = set.progress_interval;
    ps.heartbeat = set.heartbeat_interval;
    purify_pds_stats st;
    const int32_t q = purify_optimize_pds(rn.sys, in, ps, res, st, start.data(), &lp, &hand);
    lp = lopro{};
    hand.fac.reset();
    stats.iter64 += st.iter64 + st.checkiter;
    stats.iter128 += st.iter128;
    stats.time64 += st.time64 + st.checktime;
    stats.time128 += st.time128;
    if (q == PURIFY_RES_SPACE) {
      *r = SIM_RES_SPACE;
      return false;
    }
    if (rn.stopped) return false;
    have = q == PURIFY_RES_OK && res.solsta == SIM_SOLSTA_OPTIMAL;
  }
  // The primal-dual simplex's optimum was judged with the engine's own
  // tolerances; one of the runs below, iterating with the basis
  // tolerances, is finished with them.
  const bool frompds = have;
  if (!have) {
    *r = rn.engine(SIM_STATETYPE_R64, SIM_ALG_PRIMAL, start.data(),
                   set.max_iter < 0 ? budget : std::min(budget, set.max_iter), res);
    have = *r != SIM_RES_SPACE && res.solsta == SIM_SOLSTA_OPTIMAL;
  }
  std::vector<uint8_t> last = start;
  if (!have && res.colsta.size() == last.size()) last = res.colsta;
  if (!have && *r != SIM_RES_SPACE) {
    *r = rn.engine(SIM_STATETYPE_R64, SIM_ALG_DUAL, last.data(), set.max_iter, res);
    have = *r != SIM_RES_SPACE && res.solsta == SIM_SOLSTA_OPTIMAL;
  }
  if (!have && *r != SIM_RES_SPACE && *r != SIM_RES_MAX_ITER && set.boost) {
    *r = rn.engine(SIM_STATETYPE_R128, SIM_ALG_DUAL, last.data(), set.max_iter, res);
    have = *r != SIM_RES_SPACE && res.solsta == SIM_SOLSTA_OPTIMAL;
  }
  if (!have && *r != SIM_RES_SPACE && *r != SIM_RES_MAX_ITER) {
    *r = rn.engine(SIM_STATETYPE_R64, SIM_ALG_DUAL, nullptr, set.max_iter, res);
    have = *r != SIM_RES_SPACE && res.solsta == SIM_SOLSTA_OPTIMAL;
  }
  if (have && !frompds) finish(rn, budget, res);
  return have;
}

// Whether the basic columns of statuses (n + m entries over the view lp,
// the logicals last) are as many as rows and factor without a repair.
bool factorable(sysenvt *sys, const lopro &lp, const std::vector<uint8_t> &statuses)
{
  const int32_t m = lp.m, n = lp.n;
  if (statuses.size() != static_cast<size_t>(n) + static_cast<size_t>(m)) return false;
  std::vector<int32_t> head;
  head.reserve(static_cast<size_t>(m));
  for (int32_t j = 0; j < n + m; ++j)
    if ((statuses[j] & SIM_BS) != 0) {
      if (static_cast<int32_t>(head.size()) == m) return false;
      head.push_back(j);
    }
  if (static_cast<int32_t>(head.size()) != m) return false;
  if (m == 0) return true;
  try {
    simfactor<double> f;
    f.create(sys, m);
    return f.factor_only(lp, head.data()) == LUX_OK;
  } catch (const simfactor_error &) {
    return false;
  }
}

// The certificate of a ray the pushes found on the view of a classified
// start (solsta: SIM_SOLSTA_PRIMAL_INFEAS_CER for the dual push's ray,
// SIM_SOLSTA_DUAL_INFEAS_CER for the primal push's), taken to the caller's
// problem (the view's rows and columns are the caller's scaled by the
// start's row and column scales); true, with res holding it and the
// statuses start, when purify_certificateholds accepts it and start is a
// basis the view factors. The push can stop at its ray with statuses whose
// basic columns are dependent (a multicommodity flow whose demand exceeds
// the capacities, 48480 rows: the task's factor found the basis singular);
// such a ray is left to the engine, which answers with a basis of its own.
bool raycertificate(const run &rn, const purify_classified &given, int32_t solsta,
                    const purify_ray &ray, const std::vector<uint8_t> &start, simtask_result &res)
{
  const int32_t m = rn.in.m, n = rn.in.n;
  if (!factorable(rn.sys, *given.view, start)) return false;
  simtask_result cer;
  cer.solsta = solsta;
  cer.colsta = start;
  cer.x.assign(static_cast<size_t>(n), 0.0);
  cer.y.assign(static_cast<size_t>(m), 0.0);
  cer.s.assign(static_cast<size_t>(n), 0.0);
  if (solsta == SIM_SOLSTA_PRIMAL_INFEAS_CER) {
    for (int32_t i = 0; i < m; ++i)
      cer.y[i] = (given.rowscale ? given.rowscale[i] : 1.0) * ray.y[i];
  } else {
    for (int32_t j = 0; j < n; ++j)
      cer.x[j] = (given.colscale ? given.colscale[j] : 1.0) * ray.x[j];
  }
  if (!purify_certificateholds(rn.in, cer)) return false;
  res = std::move(cer);
  return true;
}

// The certificate of a classified start: the set-up, then the push of the
// certificate with its ray search; the ray counts when raycertificate
// accepts it. A purification response of the set-up in *q; the pushed
// statuses in start.
bool classifiedcertificate(run &rn, purify_classified &given, int32_t pointstatus,
                           simtask_result &res, int32_t *q, std::vector<uint8_t> &start)
{
  std::vector<int32_t> head;
  purify_handover hand;
  hand.fac = std::make_unique<simfactor<double>>();
  hand.head = &head;
  purify_ray ray;
  *q = classifiedbasis(rn, given, start, head, hand, pointstatus, &ray);
  hand.fac.reset();
  if (*q != PURIFY_RES_OK || rn.stopped || !ray.found) return false;
  return raycertificate(rn, given, pointstatus, ray, start, res);
}

// Both entries: the certificate path, or the start (by the proposal or the
// caller's classification) and the clean-up.
int32_t identify(run &rn, const purify_point *pt, purify_classified *given, int32_t pointstatus,
                 simtask_result &res, bool *verified)
{
  int32_t r = SIM_RES_OK;
  if (pointstatus == SIM_SOLSTA_PRIMAL_INFEAS_CER || pointstatus == SIM_SOLSTA_DUAL_INFEAS_CER) {
    // A classified certificate first by the pushes' ray search; failing
    // that (no ray, or one that does not hold on the problem), the engine
    // from the pushed basis, and last from its crash basis.
    std::vector<uint8_t> pushed;
    if (given && rn.event(PURIFY_EVENT_BEGIN_INIT)) {
      int32_t q = PURIFY_RES_OK;
      const bool held = classifiedcertificate(rn, *given, pointstatus, res, &q, pushed);
      if (rn.stopped) return rn.stopped;
      if (q == PURIFY_RES_SPACE) return q;
      if (held) {
        *verified = true;
        return PURIFY_RES_OK;
      }
      if (q != PURIFY_RES_OK) pushed.clear();
    }
    if (rn.stopped) return rn.stopped;
    if (pointstatus == SIM_SOLSTA_PRIMAL_INFEAS_CER &&
        pushed.size() == static_cast<size_t>(rn.in.n) + static_cast<size_t>(rn.in.m)) {
      // A Farkas vector rests on the matrix, the right-hand side and the
      // bounds alone: the dual simplex searches one without costs, to which
      // every basis is dual feasible, from the basis the certificate's
      // duals pushed to. (Random 1000 x 5000 cut off below its optimum:
      // 1446 iterations, 6430 from the crash basis with the costs; nine
      // Netlib problems cut off so: 15801 against 29321.)
      const std::vector<double> nocost(static_cast<size_t>(rn.in.n), 0.0);
      simlp_input feasibility = rn.in;
      feasibility.c = nocost.data();
      r = rn.engine(SIM_STATETYPE_R64, SIM_ALG_DUAL, pushed.data(), rn.set.max_iter, res,
                    &feasibility);
      if (r == SIM_RES_SPACE) return PURIFY_RES_SPACE;
      if (res.solsta == pointstatus && purify_certificateholds(rn.in, res)) {
        *verified = true;
        return PURIFY_RES_OK;
      }
      // The budget is spent; the basis's duals are those of no costs.
      if (r == SIM_RES_MAX_ITER) {
        res = simtask_result{};
        return PURIFY_RES_MAX_ITER;
      }
    }
    r = rn.engine(SIM_STATETYPE_R64, SIM_ALG_DUAL, nullptr, rn.set.max_iter, res);
    *verified = r != SIM_RES_SPACE && res.solsta == pointstatus;
  } else if (rn.event(PURIFY_EVENT_BEGIN_INIT)) {
    std::vector<uint8_t> start;
    lopro own;
    // The factor the pushes end on is the clean-up's first.
    std::vector<int32_t> head;
    purify_handover hand;
    hand.fac = std::make_unique<simfactor<double>>();
    hand.head = &head;
    lopro *lp = &own;
    if (given) {
      lp = given->view;
      // A primal feasible point's primal push, a dual feasible point's
      // dual push search a ray: one that holds is the answer.
      purify_ray ray;
      const int32_t q = classifiedbasis(rn, *given, start, head, hand, pointstatus, &ray);
      if (q != PURIFY_RES_OK) return q;
      if (ray.found && !rn.stopped) {
        const int32_t cer = pointstatus == SIM_SOLSTA_DUAL_FEAS ? SIM_SOLSTA_PRIMAL_INFEAS_CER
                                                                : SIM_SOLSTA_DUAL_INFEAS_CER;
        if (raycertificate(rn, *given, cer, ray, start, res)) {
          *verified = true;
          return PURIFY_RES_OK;
        }
      }
    } else if (!proposebasis(rn, *pt, start, own, head, hand, pointstatus)) {
      return PURIFY_RES_INVALID;
    }
    if (!rn.stopped) rn.event(PURIFY_EVENT_BEGIN_OPTIMIZER);
    if (rn.stopped) return rn.stopped;
    *verified = cleanup(rn, start, *lp, hand, res, &r);
    purify_objectivereport(rn.in, res, &rn.stats.report);
    rn.event(PURIFY_EVENT_END_OPTIMIZER);
  }
  if (rn.stopped) return rn.stopped;
  if (r == SIM_RES_SPACE) return PURIFY_RES_SPACE;
  if (r == SIM_RES_MAX_ITER) return PURIFY_RES_MAX_ITER;
  return PURIFY_RES_OK;
}

}  // namespace

purify_pushiter purify_pushiterations(const purify_crashinfo &info, bool undualized)
{
  purify_pushiter it;
  it.primal = undualized ? info.pushpivots + info.pushmoves : info.pushes;
  it.dual = undualized ? info.dualpivots + info.dualsteps : info.dualpushes;
  return it;
}

void purify_objectivereport(const simlp_input &in, const simtask_result &res, purify_objreport *out)
{
  *out = purify_objreport{};
  const size_t m = static_cast<size_t>(in.m), n = static_cast<size_t>(in.n);
  if (res.solsta == SIM_SOLSTA_PRIMAL_INFEAS_CER || res.solsta == SIM_SOLSTA_DUAL_INFEAS_CER)
    return;
  if (res.x.size() == n) {
    std::vector<double> r(in.b, in.b + m);
    double pobj = 0.0, viol = 0.0;
    for (size_t j = 0; j < n; ++j) {
      const double v = res.x[j];
      pobj += in.c[j] * v;
      viol = std::max({viol, in.bl[j] - v, v - in.bu[j]});
      for (int64_t e = in.colptr[j]; e < in.colptr[j + 1]; ++e) r[in.sub[e]] -= in.val[e] * v;
    }
    for (size_t i = 0; i < m; ++i) viol = std::max(viol, std::fabs(r[i]));
    out->primalobj = out->primalfeas = true;
    out->pobj = pobj;
    out->pinf = viol;
  }
  if (res.y.size() == m && res.s.size() == n && res.colsta.size() >= n) {
    double dobj = 0.0, inf = 0.0;
    for (size_t i = 0; i < m; ++i) dobj += in.b[i] * res.y[i];
    for (size_t j = 0; j < n; ++j) {
      const double v = res.s[j], l = in.bl[j], u = in.bu[j];
      // The basic bit first, then the bound bits.
      const int32_t st = (res.colsta[j] & SIM_BS) != 0 ? SIM_BS : (res.colsta[j] & 3);
      if (st == SIM_BS) {
        if (l != u) inf = std::max(inf, std::fabs(v));
      } else if (st == SIM_EQ) {
        if (std::isfinite(l)) dobj += l * v;
      } else if (st == SIM_LL) {
        if (std::isfinite(l)) dobj += l * v;
        inf = std::max(inf, -v);
      } else if (st == SIM_UL) {
        if (std::isfinite(u)) dobj += u * v;
        inf = std::max(inf, v);
      } else {
        inf = std::max(inf, std::fabs(v));
      }
    }
    out->dualobj = out->dualfeas = true;
    out->dobj = dobj;
    out->dinf = inf;
  }
}

purify_phaseplan purify_phases(int32_t w)
{
  purify_phaseplan plan;
  switch (w) {
  case LO_SOL_STA_UNKNOWN:
  case LO_SOL_STA_OPTIMAL: plan.primal = plan.dual = true; break;
  case LO_SOL_STA_PRIM_FEAS:
  case LO_SOL_STA_DUAL_INFEAS_CER: plan.primal = plan.objective = true; break;
  case LO_SOL_STA_DUAL_FEAS:
  case LO_SOL_STA_PRIM_INFEAS_CER: plan.dual = plan.raysearch = true; break;
  default: break;
  }
  return plan;
}

int32_t purify_lostatus(int32_t solsta)
{
  switch (solsta) {
  case SIM_SOLSTA_OPTIMAL: return LO_SOL_STA_OPTIMAL;
  case SIM_SOLSTA_PRIMAL_FEAS: return LO_SOL_STA_PRIM_FEAS;
  case SIM_SOLSTA_DUAL_FEAS: return LO_SOL_STA_DUAL_FEAS;
  case SIM_SOLSTA_PRIMAL_INFEAS_CER: return LO_SOL_STA_PRIM_INFEAS_CER;
  case SIM_SOLSTA_DUAL_INFEAS_CER: return LO_SOL_STA_DUAL_INFEAS_CER;
  default: return LO_SOL_STA_UNKNOWN;
  }
}

int32_t purify_optimize(sysenvt *sys, const simlp_input &in, const purify_settings &set,
                        const purify_point &pt, int32_t pointstatus, purify_progressfn progress,
                        void *handle, simtask_result &res, bool *verified, purify_stats &stats)
{
  stats = purify_stats{};
  res = simtask_result{};
  *verified = false;
  run rn{sys, in, set, stats, progress, handle};
  return identify(rn, &pt, nullptr, pointstatus, res, verified);
}

int32_t purify_optimize(sysenvt *sys, const simlp_input &in, const purify_settings &set,
                        purify_classified &start, int32_t pointstatus, purify_progressfn progress,
                        void *handle, simtask_result &res, bool *verified, purify_stats &stats)
{
  stats = purify_stats{};
  res = simtask_result{};
  *verified = false;
  run rn{sys, in, set, stats, progress, handle};
  return identify(rn, nullptr, &start, pointstatus, res, verified);
}

bool purify_certificateholds(const simlp_input &in, simtask_result &res)
{
  if (res.solsta == SIM_SOLSTA_PRIMAL_INFEAS_CER) return simtask_check_farkas(in, res);
  if (res.solsta != SIM_SOLSTA_DUAL_INFEAS_CER || !simtask_check_ray(in, res)) return false;
  res.y.assign(static_cast<size_t>(in.m), 0.0);
  res.s.assign(static_cast<size_t>(in.n), 0.0);
  return true;
}

void purify_enginestatuses(const std::vector<uint8_t> &colsta, int32_t n, int32_t *var_act_sta)
{
  // Every status with the basic bit is basic, the others go by their
  // bound bits.
  static const int32_t bybound[4] = {LO_ACT_STA_PRIMAL_INTERIOR, LO_ACT_STA_ON_UP,
                                     LO_ACT_STA_ON_LOW, LO_ACT_STA_FIXED};
  for (int32_t j = 0; j < n; ++j)
    var_act_sta[j] = (colsta[j] & SIM_BS) != 0 ? LO_ACT_STA_BASIC : bybound[colsta[j] & 3];
}

bool purify_splitduals(int32_t n, const double *bl, const double *bu, const double *s,
                       int32_t *var_act_sta, double *slx, double *sux)
{
  for (int32_t j = 0; j < n; ++j) {
    const double v = s[j];
    switch (var_act_sta[j]) {
    case LO_ACT_STA_FIXED:
      // A column whose bounds differ goes to the one of larger size.
      if (bl[j] != bu[j])
        var_act_sta[j] =
            std::fabs(bu[j]) >= std::fabs(bl[j]) ? LO_ACT_STA_ON_LOW : LO_ACT_STA_ON_UP;
      [[fallthrough]];
    case LO_ACT_STA_BASIC:
      slx[j] = std::fmax(v, 0.0);
      sux[j] = std::fmax(-v, 0.0);
      break;
    case LO_ACT_STA_ON_LOW:
      slx[j] = v;
      sux[j] = 0.0;
      break;
    case LO_ACT_STA_ON_UP:
      slx[j] = 0.0;
      sux[j] = -v;
      break;
    case LO_ACT_STA_PRIMAL_INTERIOR:
      slx[j] = 0.0;
      sux[j] = 0.0;
      break;
    default: return false;
    }
  }
  return true;
}

bool purify_writeback(const simtask_result &res, int32_t n, const double *bl, const double *bu,
                      int32_t *var_act_sta, double *slx, double *sux)
{
  if (res.solsta == SIM_SOLSTA_PRIMAL_INFEAS_CER || res.solsta == SIM_SOLSTA_DUAL_INFEAS_CER ||
      res.s.size() != static_cast<size_t>(n) || res.colsta.size() < static_cast<size_t>(n))
    return true;
  purify_enginestatuses(res.colsta, n, var_act_sta);
  return purify_splitduals(n, bl, bu, res.s.data(), var_act_sta, slx, sux);
}
