// Seeded random mixed-integer problems judged against enumeration: general
// integers with negative bounds, binaries, integers bounded only through
// rows (or on one side only) or not at all, free continuous variables,
// equality, ranged, big-M, knapsack and covering rows, bin packing,
// infeasible and unbounded problems, and quadratic and exponential cones
// over integer variables (switched ones too). The enumeration walks a box
// of the integer variables that holds the optimum and solves the
// continuous rest of each point with the library's continuous optimizers,
// or evaluates it in closed form when every continuous variable is a
// cone's head. Each problem runs on one and four threads, with cuts and
// presolve on and off (a conic one also by outer approximation and with
// its optimum shifted to 0), and its solution is judged by the shared
// checker on the problem as given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cmio/mioload.h"
#include "common/checker.h"
#include "zolma.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

using mioload::Model;

// t >= ||(x_k - a_k)_k||, t >= s exp((x - a) / s) (through the primal
// exponential cone (t, s, x - a)) or t <= s log((x - a) / s) (the cone
// (x - a, s, t)), t a continuous variable.
struct ConeTerm {
  bool exponential = false, logform = false;
  double scale = 1.0;   // s of t >= s exp((x - a) / s)
  int32_t middle = -1;  // a variable u for s u in the cone's middle member
  int32_t t = 0;
  std::vector<int32_t> x;
  std::vector<double> a;
};

struct Instance {
  uint32_t seed = 0;
  std::string what;
  Model m;
  std::vector<ConeTerm> cones;
  // The box of each integer variable that holds every feasible point.
  std::vector<double> lo, hi;
  // The first of the rows drawn through the reference point.
  size_t randomrows = 0;
  // An integer ray: the problem is unbounded when it is feasible at all.
  bool ray = false;
  // The objective's constant (0 for the enumeration).
  double cfix = 0.0;
  // Every continuous variable is the head of an exponential cone over
  // integers that the objective presses on it: its value is a function of
  // the integers.
  bool closedform = false;
};

// What enumeration found.
struct Answer {
  // unknown: the problem with a ray whose box holds no feasible point.
  enum Kind { infeasible, optimal, unbounded, unknown } kind = infeasible;
  double z = NAN;
};

void loadinstance(ZLMtask_t task, const Instance &in)
{
  mioload::load(task, in.m);
  ASSERT_EQ(ZLM_putcfix(task, in.cfix), 0);
  for (const ConeTerm &k : in.cones) {
    int64_t first = 0;
    ASSERT_EQ(ZLM_getnumafe(task, &first), 0);
    const int64_t n = k.exponential ? 3 : 1 + static_cast<int64_t>(k.x.size());
    ASSERT_EQ(ZLM_appendafes(task, n), 0);
    if (k.exponential) {
      const int64_t head = k.logform ? first + 2 : first, arg = k.logform ? first : first + 2;
      ASSERT_EQ(ZLM_putafefentry(task, head, k.t, 1.0), 0);
      if (k.middle >= 0)
        ASSERT_EQ(ZLM_putafefentry(task, first + 1, k.middle, k.scale), 0);
      else
        ASSERT_EQ(ZLM_putafeg(task, first + 1, k.scale), 0);
      ASSERT_EQ(ZLM_putafefentry(task, arg, k.x[0], 1.0), 0);
      ASSERT_EQ(ZLM_putafeg(task, arg, -k.a[0]), 0);
    } else {
      ASSERT_EQ(ZLM_putafefentry(task, first, k.t, 1.0), 0);
      for (size_t i = 0; i < k.x.size(); ++i) {
        ASSERT_EQ(ZLM_putafefentry(task, first + 1 + static_cast<int64_t>(i), k.x[i], 1.0), 0);
        ASSERT_EQ(ZLM_putafeg(task, first + 1 + static_cast<int64_t>(i), -k.a[i]), 0);
      }
    }
    int64_t dom = 0;
    if (k.exponential)
      ASSERT_EQ(ZLM_appendprimalexpconedomain(task, &dom), 0);
    else
      ASSERT_EQ(ZLM_appendquadraticconedomain(task, n, &dom), 0);
    std::vector<int64_t> afes(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) afes[i] = first + i;
    ASSERT_EQ(ZLM_appendacc(task, dom, n, afes.data(), nullptr), 0);
  }
}

// The head's value at the integer point x of a cone of a closed-form
// instance; NaN when the point leaves the cone empty.
double headvalue(const ConeTerm &k, const std::vector<double> &x)
{
  if (!k.exponential) {
    double sq = 0.0;
    for (size_t i = 0; i < k.x.size(); ++i) sq += (x[k.x[i]] - k.a[i]) * (x[k.x[i]] - k.a[i]);
    return std::sqrt(sq);
  }
  const double u = k.middle >= 0 ? x[k.middle] : 1.0, s = k.scale * u, d = x[k.x[0]] - k.a[0];
  if (s == 0.0) return d <= 0.0 ? 0.0 : NAN;  // the closure: (t, 0, d) with d <= 0
  if (k.logform) return d > 0.0 ? s * std::log(d / s) : NAN;
  return s * std::exp(d / s);
}

bool better(int32_t sense, double z, double best)
{
  if (std::isnan(best)) return true;
  return sense == ZLM_OBJECTIVE_SENSE_MINIMIZE ? z < best : z > best;
}

// Enumerates the integer points of the box; a point's continuous rest is
// evaluated directly when there is none, else solved in a continuous copy
// of the task.
Answer enumerate(ZLMenv_t env, const Instance &in)
{
  const Model &m = in.m;
  const int32_t n = m.numvar();
  bool continuous = !in.cones.empty() && !in.closedform;
  for (int32_t j = 0; j < n; ++j) continuous = continuous || !m.integer[j];
  for (int32_t j = 0; j < n; ++j)
    if (m.integer[j] && in.lo[j] > in.hi[j]) return {};
  ZLMtask_t t = nullptr;
  if (continuous) {
    EXPECT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
    ZLM_putintparam(t, ZLM_IPAR_LOG, 0);
    ZLM_putintparam(t, ZLM_IPAR_NUM_THREADS, 1);
    loadinstance(t, in);
    for (int32_t j = 0; j < n; ++j) ZLM_putvartype(t, j, ZLM_VAR_TYPE_CONT);
  }
  Answer ans;
  std::vector<double> x(static_cast<size_t>(n), 0.0);
  for (int32_t j = 0; j < n; ++j)
    if (m.integer[j]) x[j] = in.lo[j];
  for (;;) {
    bool inbounds = true;
    for (int32_t j = 0; j < n; ++j)
      if (m.integer[j]) inbounds = inbounds && x[j] >= m.lb[j] && x[j] <= m.ub[j];
    if (inbounds && !continuous) {
      bool feasible = true;
      for (size_t i = 0; i < m.rows.size() && feasible; ++i) {
        double a = 0;
        for (int32_t j = 0; j < n; ++j) a += m.rows[i][j] * x[j];
        feasible = a >= m.rlo[i] - 1e-9 && a <= m.rup[i] + 1e-9;
      }
      if (feasible) {
        for (const ConeTerm &k : in.cones) x[k.t] = headvalue(k, x);
        double z = 0;
        for (int32_t j = 0; j < n; ++j) z += m.c[j] * x[j];
        if (!std::isnan(z) && better(m.sense, z, ans.z)) ans = {Answer::optimal, z};
        for (const ConeTerm &k : in.cones) x[k.t] = 0.0;
      }
    } else if (inbounds) {
      for (int32_t j = 0; j < n; ++j)
        if (m.integer[j]) ZLM_putvarbound(t, j, ZLM_BK_FX, x[j], x[j]);
      EXPECT_EQ(ZLM_optimize(t), 0);
      int32_t solsta = 0, prosta = 0;
      const int32_t whichsol = in.cones.empty() ? ZLM_SOL_BAS : ZLM_SOL_ITR;
      ZLM_getsolsta(t, whichsol, &solsta);
      ZLM_getprosta(t, whichsol, &prosta);
      if (solsta == ZLM_SOL_STA_OPTIMAL) {
        double z = 0;
        ZLM_getprimalobj(t, whichsol, &z);
        if (ans.kind != Answer::unbounded && better(m.sense, z, ans.z)) ans = {Answer::optimal, z};
      } else if (prosta == ZLM_PRO_STA_DUAL_INFEAS) {
        // A ray alone says nothing of feasibility: the point is unbounded
        // only when its rest has a feasible point.
        int32_t numvar = 0;
        ZLM_getnumvar(t, &numvar);
        std::vector<double> c(static_cast<size_t>(numvar), 0.0), zero(c);
        ZLM_getc(t, c.data());
        ZLM_putcslice(t, 0, numvar, zero.data());
        EXPECT_EQ(ZLM_optimize(t), 0);
        ZLM_getsolsta(t, whichsol, &solsta);
        if (solsta == ZLM_SOL_STA_OPTIMAL) ans = {Answer::unbounded, NAN};
        ZLM_putcslice(t, 0, numvar, c.data());
      } else {
        EXPECT_TRUE(prosta == ZLM_PRO_STA_PRIM_INFEAS || prosta == ZLM_PRO_STA_PRIM_AND_DUAL_INFEAS)
            << "continuous rest ends with problem status " << prosta;
      }
    }
    int32_t j = 0;
    while (j < n && (!m.integer[j] || x[j] >= in.hi[j])) {
      if (m.integer[j]) x[j] = in.lo[j];
      ++j;
    }
    if (j == n) break;
    x[j] += 1;
  }
  if (t) ZLM_deletetask(&t);
  if (in.ray) ans = {ans.kind == Answer::infeasible ? Answer::unknown : Answer::unbounded, NAN};
  return ans;
}

// A row a'x in [lo, up] through the reference point: equal, at most, at
// least or ranged around a'xref, shifted off it now and then.
void addrowaround(Model &m, std::mt19937 &rng, const std::vector<double> &a,
                  const std::vector<double> &xref)
{
  double ax = 0;
  for (size_t j = 0; j < a.size(); ++j) ax += a[j] * xref[j];
  std::uniform_int_distribution<int> kind(0, 3), slack(0, 3);
  const double shift = std::uniform_int_distribution<int>(0, 9)(rng) == 0 ? 1.5 : 0.0;
  switch (kind(rng)) {
  case 0: m.addrow(a, ax + shift, ax + shift); break;
  case 1: m.addrow(a, -inf, ax + slack(rng) - shift); break;
  case 2: m.addrow(a, ax - slack(rng) + shift, inf); break;
  default: m.addrow(a, ax - slack(rng) + shift, ax + slack(rng) + shift); break;
  }
}

// A general problem: integers with finite, one-sided or no bounds (the
// missing sides implied by rows), continuous variables, random rows through
// a reference point, big-M, knapsack and covering rows, and cones.
Instance general(uint32_t seed)
{
  std::mt19937 rng(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  Instance in;
  Model &m = in.m;
  m.sense = pick(0, 1) ? ZLM_OBJECTIVE_SENSE_MAXIMIZE : ZLM_OBJECTIVE_SENSE_MINIMIZE;
  const bool conic = pick(0, 3) == 0;
  const int32_t ni = pick(1, 4), nc = conic ? pick(0, 1) : pick(0, 3);
  std::vector<double> xref;
  std::ostringstream what;
  what << "seed " << seed << ":";
  // Integers: the enumeration box [lo, hi], and the bounds the task sees.
  // Now and then the boxes sit far from the origin.
  const double offset = pick(0, 7) == 0 ? pick(-2000, 2000) : 0.0;
  for (int32_t j = 0; j < ni; ++j) {
    const int kind = pick(0, 5);
    double lo = offset + pick(-3, 1), hi = lo + pick(0, 4);
    if (kind == 1) lo = 0, hi = 1;
    const double lb = kind == 3 || kind == 4 ? -inf : lo;
    const double ub = kind == 2 || kind == 4 ? inf : hi;
    what << " x" << j << "[" << lb << "," << ub << "]";
    m.addvar(pick(-5, 5), lb, ub, true);
    in.lo.push_back(lo);
    in.hi.push_back(hi);
    xref.push_back(pick(static_cast<int>(lo), static_cast<int>(hi)));
  }
  for (int32_t j = 0; j < ni; ++j) {
    // A missing side comes from a scaled singleton row, with a fractional
    // right-hand side, or from a row with an integer of finite bounds.
    const bool nolo = !std::isfinite(m.lb[j]), noup = !std::isfinite(m.ub[j]);
    if (!nolo && !noup) continue;
    int32_t k = -1;
    for (int32_t q = 0; q < ni; ++q)
      if (q != j && std::isfinite(m.lb[q]) && std::isfinite(m.ub[q])) k = q;
    if (k >= 0 && pick(0, 1)) {
      // x_j + a_k x_k in [lo_j + max a_k x_k, hi_j + min a_k x_k] keeps
      // x_j within [lo_j, hi_j].
      std::vector<double> a(static_cast<size_t>(m.numvar()), 0.0);
      a[j] = 1.0;
      a[k] = pick(0, 1) ? pick(1, 3) : -pick(1, 3);
      const double v1 = a[k] * m.lb[k], v2 = a[k] * m.ub[k];
      m.addrow(a, nolo ? in.lo[j] + std::max(v1, v2) : -inf,
               noup ? in.hi[j] + std::min(v1, v2) : inf);
    } else {
      const double s = pick(0, 1) ? 1.0 : -3.0;
      std::vector<double> a(static_cast<size_t>(m.numvar()), 0.0);
      a[j] = s;
      double rlo = -inf, rup = inf;
      if (s > 0) {
        if (nolo) rlo = in.lo[j] - 0.5;
        if (noup) rup = in.hi[j] + 0.5;
      } else {
        if (nolo) rup = s * in.lo[j] + 1.0;
        if (noup) rlo = s * in.hi[j] - 1.0;
      }
      m.addrow(a, rlo, rup);
    }
    // Keep xref inside the box.
    xref[j] = std::min(std::max(xref[j], in.lo[j]), in.hi[j]);
  }
  // Continuous variables: boxed, bounded below, or free.
  for (int32_t j = 0; j < nc; ++j) {
    const int kind = pick(0, 2);
    const double lo = pick(-2, 1) * 0.5, hi = lo + pick(1, 6) * 0.75;
    m.addvar(pick(-6, 6) * 0.5, kind == 2 ? -inf : lo, kind == 0 ? hi : inf, false);
    in.lo.push_back(0.0);
    in.hi.push_back(0.0);
    xref.push_back(lo + 0.25);
  }
  const int32_t n0 = m.numvar();
  const int32_t nr = pick(1, 4);
  in.randomrows = m.rows.size();
  for (int32_t i = 0; i < nr; ++i) {
    std::vector<double> a(static_cast<size_t>(n0), 0.0);
    for (int32_t j = 0; j < n0; ++j)
      if (pick(0, 9) < 6) a[j] = m.integer[j] ? pick(-5, 5) : pick(-8, 8) * 0.25;
    addrowaround(m, rng, a, xref);
  }
  // Big-M: a continuous variable switched by a binary or by an integer
  // bounded below by 0 (above perhaps only through a row).
  int32_t bin = -1;
  for (int32_t j = 0; j < ni; ++j)
    if (in.lo[j] == 0 && m.lb[j] == 0) bin = j;
  if (bin >= 0 && nc > 0 && pick(0, 1)) {
    std::vector<double> a(static_cast<size_t>(n0), 0.0);
    a[ni] = 1.0;
    const double bigm[] = {1e3, 1e5, 1e6};
    a[bin] = -bigm[pick(0, 2)];
    m.addrow(a, -inf, 0.0);
    what << " bigM";
  }
  // Knapsack over the integers with nonnegative boxes.
  if (pick(0, 2) == 0) {
    std::vector<double> a(static_cast<size_t>(n0), 0.0);
    double cap = 0;
    for (int32_t j = 0; j < ni; ++j)
      if (std::isfinite(m.lb[j]) && m.lb[j] >= 0 && std::isfinite(m.ub[j])) {
        a[j] = pick(1, 9);
        cap += a[j] * m.ub[j];
      }
    if (cap > 0) {
      m.addrow(a, -inf, std::floor(cap * 0.6));
      what << " knapsack";
    }
  }
  // Covering over the binaries.
  if (pick(0, 2) == 0) {
    std::vector<double> a(static_cast<size_t>(n0), 0.0);
    int32_t count = 0;
    for (int32_t j = 0; j < ni; ++j)
      if (m.lb[j] == 0 && m.ub[j] == 1) a[j] = 1.0, ++count;
    if (count > 0) {
      m.addrow(a, 1.0, inf);
      what << " cover";
    }
  }
  for (int32_t cone = 0, ncone = conic ? pick(1, 2) : 0; cone < ncone; ++cone) {
    ConeTerm k;
    k.exponential = pick(0, 1);
    k.logform = k.exponential && pick(0, 1);
    k.scale = k.exponential ? pick(1, 4) * 0.5 : 1.0;
    // The head t pushed against its cone: minimized under t >= ..., raised
    // under t <= ....
    const bool minimize = m.sense == ZLM_OBJECTIVE_SENSE_MINIMIZE;
    m.addvar(minimize != k.logform ? 1.0 : -1.0, -inf, inf, false);
    in.lo.push_back(0.0);
    in.hi.push_back(0.0);
    k.t = m.numvar() - 1;
    const int32_t nx = k.exponential ? 1 : pick(1, std::min(ni, 3));
    for (int32_t q = 0; q < nx; ++q) {
      const int32_t x = k.exponential ? pick(0, ni - 1) : q;
      k.x.push_back(x);
      k.a.push_back(in.lo[x] + (k.logform ? -pick(1, 10) * 0.3 : pick(-20, 20) * 0.1 + 0.05));
    }
    what << (k.logform ? " logcone" : k.exponential ? " expcone" : " quadcone");
    in.cones.push_back(k);
  }
  in.what = what.str();
  return in;
}

// Bin packing: items of given sizes into identical bins, the number of used
// bins minimized; a symmetric problem of binaries only.
Instance binpacking(uint32_t seed)
{
  std::mt19937 rng(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  Instance in;
  Model &m = in.m;
  const int32_t items = pick(3, 5), bins = pick(2, 3);
  const double cap = pick(8, 12);
  std::vector<double> size;
  for (int32_t i = 0; i < items; ++i) size.push_back(pick(2, 7));
  for (int32_t b = 0; b < bins; ++b) m.addvar(1.0, 0, 1, true);
  for (int32_t i = 0; i < items; ++i)
    for (int32_t b = 0; b < bins; ++b) m.addvar(0.0, 0, 1, true);
  const int32_t n = m.numvar();
  for (int32_t i = 0; i < items; ++i) {
    std::vector<double> a(static_cast<size_t>(n), 0.0);
    for (int32_t b = 0; b < bins; ++b) a[bins + i * bins + b] = 1.0;
    m.addrow(a, 1.0, 1.0);
  }
  for (int32_t b = 0; b < bins; ++b) {
    std::vector<double> a(static_cast<size_t>(n), 0.0);
    a[b] = -cap;
    for (int32_t i = 0; i < items; ++i) a[bins + i * bins + b] = size[i];
    m.addrow(a, -inf, 0.0);
  }
  in.lo.assign(static_cast<size_t>(n), 0.0);
  in.hi.assign(static_cast<size_t>(n), 1.0);
  in.what = "seed " + std::to_string(seed) + ": bin packing";
  return in;
}

// The general problem with an integer z >= 0 that improves the objective
// without end and only loosens its rows.
Instance unbounded(uint32_t seed)
{
  Instance in = general(seed);
  Model &m = in.m;
  const bool minimize = m.sense == ZLM_OBJECTIVE_SENSE_MINIMIZE;
  m.addvar(minimize ? -1.0 : 1.0, 0.0, inf, true);
  const int32_t z = m.numvar() - 1;
  for (size_t i = in.randomrows; i < m.rows.size(); ++i)
    if (!std::isfinite(m.rup[i])) m.rows[i][z] = 1.0;
  in.ray = true;
  in.lo.push_back(0.0);
  in.hi.push_back(0.0);  // enumerated at 0: the rest decides feasibility
  in.what += " unbounded";
  return in;
}

// Free integers on a row g sum_j a_j x_j = g m + r with 0 < r < g: no
// integer point, while the relaxation is unbounded or not.
Instance parity(uint32_t seed)
{
  std::mt19937 rng(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  Instance in;
  Model &m = in.m;
  m.sense = pick(0, 1) ? ZLM_OBJECTIVE_SENSE_MAXIMIZE : ZLM_OBJECTIVE_SENSE_MINIMIZE;
  const int32_t ni = pick(2, 4);
  const double g = pick(2, 5);
  std::vector<double> a;
  for (int32_t j = 0; j < ni; ++j) {
    const int kind = pick(0, 2);
    m.addvar(pick(-3, 3), kind == 1 ? pick(-5, 0) : -inf, kind == 2 ? pick(0, 5) : inf, true);
    a.push_back(g * (pick(0, 1) ? pick(1, 4) : -pick(1, 4)));
  }
  const double r = g * pick(-5, 5) + pick(1, static_cast<int>(g) - 1);
  m.addrow(a, r, r);
  if (pick(0, 1)) {
    std::vector<double> b;
    for (int32_t j = 0; j < ni; ++j) b.push_back(pick(-2, 2));
    m.addrow(b, -pick(0, 20), inf);
  }
  in.lo.assign(static_cast<size_t>(ni), 0.0);
  in.hi.assign(static_cast<size_t>(ni), -1.0);  // an empty box: no point
  in.what = "seed " + std::to_string(seed) + ": parity";
  return in;
}

// A separable exponential-cone model: min sum_i s_i exp((x_i - a_i) / s_i)
// + c'x over a few integers tied by a row, heads and arguments in either
// orientation.
Instance expsum(uint32_t seed)
{
  std::mt19937 rng(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  Instance in;
  Model &m = in.m;
  m.sense = pick(0, 1) ? ZLM_OBJECTIVE_SENSE_MAXIMIZE : ZLM_OBJECTIVE_SENSE_MINIMIZE;
  const bool minimize = m.sense == ZLM_OBJECTIVE_SENSE_MINIMIZE;
  const int32_t ni = pick(2, 3);
  std::vector<double> a(static_cast<size_t>(ni), 0.0);
  for (int32_t j = 0; j < ni; ++j) {
    const double lo = pick(-4, 0), hi = lo + pick(1, 4);
    m.addvar(pick(-2, 2) * 0.5, lo, hi, true);
    in.lo.push_back(lo);
    in.hi.push_back(hi);
    a[j] = pick(1, 3);
  }
  m.addrow(a, pick(-4, 2), pick(0, 1) ? inf : pick(2, 6));
  for (int32_t j = 0; j < ni; ++j) {
    ConeTerm k;
    k.exponential = true;
    k.logform = pick(0, 3) == 0;
    k.scale = pick(1, 4) * 0.5;
    m.addvar(minimize != k.logform ? pick(1, 3) : -pick(1, 3), -inf, inf, false);
    in.lo.push_back(0.0);
    in.hi.push_back(0.0);
    k.t = m.numvar() - 1;
    k.x.push_back(j);
    k.a.push_back(in.lo[j] + (k.logform ? -pick(1, 10) * 0.3 : pick(-20, 20) * 0.1 + 0.05));
    if (pick(0, 2) == 0) {
      // A switch: t >= s u exp((x - a) / (s u)) with u a binary or a small
      // positive integer.
      m.addvar(pick(-2, 2) * 0.5, pick(0, 1), pick(1, 3), true);
      in.lo.push_back(m.lb.back());
      in.hi.push_back(m.ub.back());
      k.middle = m.numvar() - 1;
    }
    in.cones.push_back(k);
  }
  in.what = "seed " + std::to_string(seed) + ": exponential sum";
  return in;
}

// A larger all-integer problem: binaries and small general integers (some
// boxes far from the origin), several rows of each kind through a
// reference point, and knapsack rows.
Instance pureint(uint32_t seed)
{
  std::mt19937 rng(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  Instance in;
  Model &m = in.m;
  m.sense = pick(0, 1) ? ZLM_OBJECTIVE_SENSE_MAXIMIZE : ZLM_OBJECTIVE_SENSE_MINIMIZE;
  const int32_t ni = pick(6, 10);
  std::vector<double> xref;
  double points = 1;
  for (int32_t j = 0; j < ni; ++j) {
    const double lo = pick(0, 2) ? 0.0 : pick(-3, 3) * (pick(0, 5) ? 1 : 300);
    const double hi = lo + (points > 2e4 ? 1 : pick(1, 3));
    points *= hi - lo + 1;
    m.addvar(pick(-9, 9), lo, hi, true);
    in.lo.push_back(lo);
    in.hi.push_back(hi);
    xref.push_back(pick(static_cast<int>(lo), static_cast<int>(hi)));
  }
  for (int32_t i = 0, nr = pick(2, 7); i < nr; ++i) {
    std::vector<double> a(static_cast<size_t>(ni), 0.0);
    for (int32_t j = 0; j < ni; ++j)
      if (pick(0, 9) < 5) a[j] = pick(-6, 6);
    addrowaround(m, rng, a, xref);
  }
  for (int32_t i = 0, nk = pick(0, 2); i < nk; ++i) {
    std::vector<double> a(static_cast<size_t>(ni), 0.0);
    double ax = 0;
    for (int32_t j = 0; j < ni; ++j)
      if (m.lb[j] >= 0 && pick(0, 1)) a[j] = pick(1, 20), ax += a[j] * xref[j];
    m.addrow(a, -inf, ax + pick(0, 5));
  }
  in.what = "seed " + std::to_string(seed) + ": all-integer";
  return in;
}

// A larger exponential-cone model of closed form: integers in small boxes
// tied by rows, several of them under heads t >= s u exp((x - a) / (s u))
// or t <= s log((x - a) / s), u a switch or 1.
Instance expbig(uint32_t seed)
{
  std::mt19937 rng(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  Instance in;
  in.closedform = true;
  Model &m = in.m;
  m.sense = pick(0, 1) ? ZLM_OBJECTIVE_SENSE_MAXIMIZE : ZLM_OBJECTIVE_SENSE_MINIMIZE;
  const bool minimize = m.sense == ZLM_OBJECTIVE_SENSE_MINIMIZE;
  const int32_t ni = pick(5, 8);
  std::vector<double> xref;
  for (int32_t j = 0; j < ni; ++j) {
    const double lo = pick(0, 2) ? pick(-3, 1) : 0.0, hi = lo + (j < 2 ? 1 : pick(1, 3));
    m.addvar(pick(-4, 4) * 0.5, lo, hi, true);
    in.lo.push_back(lo);
    in.hi.push_back(hi);
    xref.push_back(pick(static_cast<int>(lo), static_cast<int>(hi)));
  }
  for (int32_t i = 0, nr = pick(1, 4); i < nr; ++i) {
    std::vector<double> a(static_cast<size_t>(ni), 0.0);
    for (int32_t j = 0; j < ni; ++j)
      if (pick(0, 9) < 5) a[j] = pick(-4, 4);
    addrowaround(m, rng, a, xref);
  }
  for (int32_t j = 2, nk = 2 + pick(1, 4); j < std::min(ni, nk); ++j) {
    ConeTerm k;
    k.exponential = true;
    k.logform = pick(0, 3) == 0;
    k.scale = pick(1, 4) * 0.5;
    // Binaries 0 and 1 switch the first cones when their boxes are [0, 1].
    if (!k.logform && j < 4 && pick(0, 1) && in.lo[j - 2] == 0.0) k.middle = j - 2;
    m.addvar(minimize != k.logform ? pick(1, 3) : -pick(1, 3), -inf, inf, false);
    in.lo.push_back(0.0);
    in.hi.push_back(0.0);
    k.t = m.numvar() - 1;
    k.x.push_back(j);
    k.a.push_back(in.lo[j] + (k.logform ? -pick(1, 10) * 0.3 : pick(-20, 20) * 0.1 + 0.05));
    in.cones.push_back(k);
  }
  in.what = "seed " + std::to_string(seed) + ": exponential closed form";
  return in;
}

// Integers without bounds, each under its own exponential head with a
// linear cost that presses it against the cone: a convex function of the
// integer whose minimum lies near the cone's shift a: within s log of the
// costs' ratio (a few units) under exp, c_t s / |c_x| <= 24 above it under
// log. A row may tie them.
Instance expfree(uint32_t seed)
{
  std::mt19937 rng(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  Instance in;
  in.closedform = true;
  Model &m = in.m;
  m.sense = pick(0, 1) ? ZLM_OBJECTIVE_SENSE_MAXIMIZE : ZLM_OBJECTIVE_SENSE_MINIMIZE;
  const double dir = m.sense == ZLM_OBJECTIVE_SENSE_MINIMIZE ? 1.0 : -1.0;
  const int32_t ni = pick(1, 2);
  std::vector<ConeTerm> cones;
  for (int32_t j = 0; j < ni; ++j) {
    ConeTerm k;
    k.exponential = true;
    k.logform = pick(0, 2) == 0;
    k.scale = pick(1, 4) * 0.5;
    k.x.push_back(j);
    k.a.push_back(pick(-30, 30) * 0.5 + 0.25);
    // Under t >= exp the integer's cost falls as it grows; under t <= log
    // it rises.
    m.addvar(dir * (k.logform ? pick(1, 8) * 0.25 : -pick(1, 8) * 0.25), -inf, inf, true);
    const double centre = std::floor(k.a[0]);
    in.lo.push_back(centre - 15);
    in.hi.push_back(centre + (k.logform ? 40 : 15));
    cones.push_back(k);
  }
  if (ni == 2 && pick(0, 1)) {
    std::vector<double> a = {1.0 * pick(1, 3), -1.0 * pick(1, 3)};
    const double r = a[0] * std::floor(cones[0].a[0]) + a[1] * std::floor(cones[1].a[0]);
    m.addrow(a, r - pick(0, 3), r + pick(0, 3));
  }
  for (ConeTerm &k : cones) {
    m.addvar(dir * (k.logform ? -pick(1, 3) : pick(1, 3)), -inf, inf, false);
    in.lo.push_back(0.0);
    in.hi.push_back(0.0);
    k.t = m.numvar() - 1;
    in.cones.push_back(k);
  }
  in.what = "seed " + std::to_string(seed) + ": exponential, free integers";
  return in;
}

// The nearest lattice point: min t >= ||x - a|| (plus a small linear
// cost) over integers without bounds, cut by rows through a point near a;
// every point within the box of 6 units around a beats those outside it
// when a feasible point lies within 2 units.
Instance nearest(uint32_t seed)
{
  std::mt19937 rng(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  Instance in;
  in.closedform = true;
  Model &m = in.m;
  const int32_t ni = pick(2, 3);
  ConeTerm k;
  std::vector<double> xref;
  for (int32_t j = 0; j < ni; ++j) {
    k.x.push_back(j);
    k.a.push_back(pick(-400, 400) * 0.01);
    m.addvar(pick(-1, 1) * 0.01, -inf, inf, true);
    in.lo.push_back(std::floor(k.a[j]) - 6);
    in.hi.push_back(std::floor(k.a[j]) + 7);
    xref.push_back(std::floor(k.a[j]) + pick(-1, 2));
  }
  for (int32_t i = 0, nr = pick(0, 2); i < nr; ++i) {
    std::vector<double> a(static_cast<size_t>(ni), 0.0);
    for (double &v : a) v = pick(-3, 3);
    addrowaround(m, rng, a, xref);
  }
  m.addvar(1.0, -inf, inf, false);
  in.lo.push_back(0.0);
  in.hi.push_back(0.0);
  k.t = m.numvar() - 1;
  in.cones.push_back(k);
  in.what = "seed " + std::to_string(seed) + ": nearest lattice point";
  return in;
}

Instance family(uint32_t seed)
{
  switch (seed % 10) {
  case 0: return binpacking(seed);
  case 1: return unbounded(seed);
  case 2: return parity(seed);
  case 3: return expsum(seed);
  case 4:
  case 5: return pureint(seed);
  case 6: return expbig(seed);
  case 7: return expfree(seed);
  case 8: return nearest(seed);
  default: return general(seed);
  }
}

Instance makeinstance(uint32_t seed)
{
  Instance in = family(seed);
  in.seed = seed;
  return in;
}

struct Setting {
  int32_t threads;
  bool cuts, presolve;
  bool outerapprox = false;  // conic relaxations by linear outer approximation
};

std::string describe(const Setting &s)
{
  std::ostringstream o;
  o << "threads " << s.threads << ", cuts " << (s.cuts ? "on" : "off") << ", presolve "
    << (s.presolve ? "on" : "off") << (s.outerapprox ? ", outer approximation" : "");
  return o.str();
}

void apply(ZLMtask_t task, const Setting &s)
{
  ZLM_putintparam(task, ZLM_IPAR_LOG, 0);
  ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, s.threads);
  ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE,
                  s.presolve ? ZLM_PRESOLVE_MODE_FREE : ZLM_PRESOLVE_MODE_OFF);
  ZLM_putintparam(task, ZLM_IPAR_MIO_CONIC_OUTER_APPROXIMATION, s.outerapprox ? ZLM_ON : ZLM_OFF);
  if (!s.cuts) {
    for (int32_t p :
         {ZLM_IPAR_MIO_CUT_CLIQUE, ZLM_IPAR_MIO_CUT_CMIR, ZLM_IPAR_MIO_CUT_GMI,
          ZLM_IPAR_MIO_CUT_IMPLIED_BOUND, ZLM_IPAR_MIO_CUT_KNAPSACK_COVER, ZLM_IPAR_MIO_CUT_LIPRO})
      ZLM_putintparam(task, p, ZLM_OFF);
    ZLM_putintparam(task, ZLM_IPAR_MIO_MAX_NUM_ROOT_CUT_ROUNDS, 0);
  }
}

// Solves the instance under the setting and judges the outcome against the
// enumeration's answer.
void judge(ZLMenv_t env, const Instance &in, const Answer &ans, const Setting &s)
{
  SCOPED_TRACE(describe(s));
  ZLMtask_t task = nullptr;
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  loadinstance(task, in);
  // ZOLMA_RANDMIP_DUMP names a folder for the problems as text, for a probe.
  if (const char *dir = std::getenv("ZOLMA_RANDMIP_DUMP"))
    ZLM_writedata(task, (std::string(dir) + "/" + std::to_string(in.seed) + ".ptf").c_str());
  apply(task, s);
  ZLM_putdouparam(task, ZLM_DPAR_MIO_MAX_TIME, 30.0);
  const zolmatest::Problem p = zolmatest::gather(task);
  ZLMrescodee trm = ZLM_RES_OK;
  EXPECT_EQ(ZLM_optimizetrm(task, &trm), 0);
  EXPECT_EQ(trm, ZLM_RES_OK);
  double relgap = 1e-4;
  ZLM_getdouparam(task, ZLM_DPAR_MIO_TOL_REL_GAP, &relgap);
  ZLMbooleant defined = 0;
  ZLM_solutiondef(task, ZLM_SOL_ITG, &defined);
  int32_t prosta = -1, solsta = -1;
  if (defined) {
    ZLM_getprosta(task, ZLM_SOL_ITG, &prosta);
    ZLM_getsolsta(task, ZLM_SOL_ITG, &solsta);
  }
  const bool feasiblesol = solsta == ZLM_SOL_STA_INTEGER_OPTIMAL || solsta == ZLM_SOL_STA_PRIM_FEAS;
  if (feasiblesol) {
    const zolmatest::Solution sol = zolmatest::fetch(task, p, ZLM_SOL_ITG);
    const zolmatest::Check c = zolmatest::check(p, sol, 1.0, 1e-6);
    EXPECT_LE(c.pviol, 1e-6 * (1.0 + std::fabs(c.pobj)));
    EXPECT_TRUE(c.pcone);
    EXPECT_LE(c.intviol, 1e-9);
    if (ans.kind == Answer::optimal) {
      // Never better than the optimum, and when proven within the gap.
      const double sign = in.m.sense == ZLM_OBJECTIVE_SENSE_MINIMIZE ? 1.0 : -1.0;
      const double z = ans.z + in.cfix, excess = sign * (c.pobj - z);
      // A solution within the feasibility tolerance may gain on the optimum
      // by its violations times the rows' duals, and a head may lie below
      // its cone by sqrt(2) times the tolerance of 1e-6 on the distance.
      double headslack = 0.0;
      for (const ConeTerm &k : in.cones) headslack += 1.5e-6 * std::fabs(in.m.c[k.t]);
      EXPECT_GE(excess, -1e-6 * (1.0 + std::fabs(z)) - 100.0 * c.pviol - headslack)
          << "objective " << c.pobj << ", violation " << c.pviol;
      if (solsta == ZLM_SOL_STA_INTEGER_OPTIMAL)
        EXPECT_LE(excess, relgap * std::max(1.0, std::fabs(z)) + 1e-6) << "objective " << c.pobj;
    }
  }
  switch (ans.kind) {
  case Answer::infeasible:
    EXPECT_TRUE(prosta == ZLM_PRO_STA_PRIM_INFEAS || prosta == ZLM_PRO_STA_PRIM_INFEAS_OR_UNBOUNDED)
        << "problem status " << prosta << ", solution status " << solsta;
    break;
  case Answer::optimal:
    EXPECT_EQ(solsta, ZLM_SOL_STA_INTEGER_OPTIMAL) << "problem status " << prosta;
    break;
  case Answer::unbounded:
    EXPECT_NE(solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
    EXPECT_NE(prosta, ZLM_PRO_STA_PRIM_INFEAS);
    break;
  case Answer::unknown: break;
  }
  ZLM_deletetask(&task);
}

uint32_t envcount(const char *name, uint32_t fallback)
{
  const char *v = std::getenv(name);
  return v ? static_cast<uint32_t>(std::strtoul(v, nullptr, 10)) : fallback;
}

TEST(RandomMip, SolutionsMatchEnumeration)
{
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  // ZOLMA_RANDMIP_FIRST, ZOLMA_RANDMIP_COUNT and ZOLMA_RANDMIP_STRIDE (10
  // keeps one family) widen the run for a probe.
  const uint32_t first = envcount("ZOLMA_RANDMIP_FIRST", 1);
  const uint32_t count = envcount("ZOLMA_RANDMIP_COUNT", 60);
  const uint32_t stride = envcount("ZOLMA_RANDMIP_STRIDE", 1);
  int32_t kinds[4] = {0, 0, 0, 0};
  for (uint32_t seed = first; seed < first + count * stride; seed += stride) {
    const Instance in = makeinstance(seed);
    SCOPED_TRACE(in.what);
    const Answer ans = enumerate(env, in);
    ++kinds[ans.kind];
    for (int32_t threads : {1, 4})
      for (bool cuts : {false, true})
        for (bool presolve : {false, true}) judge(env, in, ans, {threads, cuts, presolve});
    if (ans.kind == Answer::optimal && !in.cones.empty()) {
      // The optimum moved to 0, where the relative gap measures nothing and
      // the search must close on the absolute one.
      SCOPED_TRACE("optimum shifted to 0");
      Instance shifted = in;
      shifted.cfix = -ans.z;
      for (bool presolve : {false, true}) judge(env, shifted, ans, {1, true, presolve});
    }
    if (!in.cones.empty())
      for (bool presolve : {false, true}) judge(env, in, ans, {1, true, presolve, true});
  }
  std::printf("infeasible %d, optimal %d, unbounded %d, unknown %d\n", kinds[0], kinds[1], kinds[2],
              kinds[3]);
  ZLM_deleteenv(&env);
}

}  // namespace

namespace {

// Problems on which the search once ended with a wrong answer, each judged
// like the random ones under the settings that showed the fault.
TEST(RandomMip, FoundFaults)
{
  struct Fault {
    const char *what;
    Instance in;
    Setting setting;
  };
  std::vector<Fault> faults;
  {
    // min ||x - a|| - 0.01 (x_0 + x_1) over free integers, a = (-0.29,
    // 1.66), by outer approximation: the relaxation runs out to points of
    // size 1e9 that lie 1e-6 outside the cone, whose supporting planes,
    // formed as p - P(p), kept one digit and cut into the cone. With x at
    // the optimum (0, 2) the completed point had t = 0.4608 for
    // |x - a| = 0.4469, and 0.4408 was proved optimal for 0.4269.
    Instance in;
    in.closedform = true;
    ConeTerm k;
    k.x = {0, 1};
    k.a = {-0.29, 1.66};
    for (int32_t j = 0; j < 2; ++j) {
      in.m.addvar(-0.01, -inf, inf, true);
      in.lo.push_back(std::floor(k.a[j]) - 6);
      in.hi.push_back(std::floor(k.a[j]) + 7);
    }
    in.m.addvar(1.0, -inf, inf, false);
    in.lo.push_back(0.0);
    in.hi.push_back(0.0);
    k.t = 2;
    in.cones.push_back(k);
    for (bool presolve : {false, true})
      faults.push_back({"outer approximation far from the cone", in, {1, true, presolve, true}});
  }
  {
    // The least makespan of items of weights 10, 11, 5, 7 and 3 on three
    // machines, x(i, k) = 1 when item i runs on machine k: 13 by {10, 3},
    // {11}, {5, 7}. The machines form a partitioning orbitope, whose
    // propagation fixes x(0, 0) at 1 at the root; once the root's bounds
    // were given back to its snapshot, the first incumbent's cutoff fixed
    // x(0, 0), x(0, 1) and x(0, 2) at 0 by the root's reduced costs (that
    // of x(0, 0) read as if it sat on its lower bound 0) and 14 was
    // proved optimal.
    Instance in;
    const double weight[] = {10, 11, 5, 7, 3};
    const int32_t items = 5, machines = 3, n = items * machines + 1;
    for (int32_t j = 0; j + 1 < n; ++j) in.m.addvar(0.0, 0.0, 1.0, true);
    in.m.addvar(1.0, 0.0, 36.0, true);
    for (int32_t k = 0; k < machines; ++k) {
      std::vector<double> a(static_cast<size_t>(n), 0.0);
      for (int32_t i = 0; i < items; ++i) a[static_cast<size_t>(i * machines + k)] = weight[i];
      a.back() = -1.0;
      in.m.addrow(a, -inf, 0.0);
    }
    for (int32_t i = 0; i < items; ++i) {
      std::vector<double> a(static_cast<size_t>(n), 0.0);
      for (int32_t k = 0; k < machines; ++k) a[static_cast<size_t>(i * machines + k)] = 1.0;
      in.m.addrow(a, 1.0, 1.0);
    }
    in.lo.assign(static_cast<size_t>(n), 0.0);
    in.hi.assign(static_cast<size_t>(n), 1.0);
    in.hi.back() = 36.0;
    for (int32_t threads : {1, 4})
      for (bool presolve : {false, true})
        faults.push_back({"root reduced costs on the orbitope's given-back bounds",
                          in,
                          {threads, false, presolve}});
  }
  // Seed 700919 (a general problem, optimum -1.5): the continuous rest of
  // a leaf was solved with x1 = 0 fixed, the relaxation left x1 at 3.3e-10,
  // and the big-M row -1e5 x1 + x3 <= 0 let x3 reach 3.3e-5: the point with
  // those values, -1.50005, was proved optimal.
  for (int32_t threads : {1, 4})
    faults.push_back({"a big-M row over the drift of a fixed integer column",
                      makeinstance(700919),
                      {threads, true, false}});
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  for (const Fault &f : faults) {
    SCOPED_TRACE(f.what);
    const Answer ans = enumerate(env, f.in);
    ASSERT_EQ(ans.kind, Answer::optimal);
    judge(env, f.in, ans, f.setting);
  }
  ZLM_deleteenv(&env);
}

}  // namespace
