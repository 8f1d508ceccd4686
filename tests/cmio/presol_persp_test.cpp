// The perspective reformulation of switched rotated cones: the switch of a
// variable read from its rows, the clone with the reformulated cones, and
// random facility problems with quadratic costs solved with the
// reformulation on and off, judged by the shared checker on the original
// task and against the optimum found by enumerating the binaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "cmio/conicjudge.h"
#include "cmio/include/miodjc.h"
#include "cmio/include/presol_persp.h"
#include "cmio/mioload.h"
#include "zolma.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

struct Row {
  std::vector<int32_t> ind;
  std::vector<double> val;
  double lo, up;
};

struct Env {
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  Env()
  {
    EXPECT_EQ(ZLM_makeenv(&env, nullptr), 0);
    EXPECT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  }
  ~Env()
  {
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }
};

void putrows(ZLMtask_t task, const std::vector<Row> &rows)
{
  int32_t first = 0;
  ASSERT_EQ(ZLM_getnumcon(task, &first), 0);
  ASSERT_EQ(ZLM_appendcons(task, static_cast<int32_t>(rows.size())), 0);
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row &r = rows[i];
    const auto k = first + static_cast<int32_t>(i);
    ASSERT_EQ(ZLM_putarow(task, k, static_cast<int32_t>(r.ind.size()), r.ind.data(), r.val.data()),
              0);
    ASSERT_EQ(ZLM_putconbound(task, k, mioload::boundkey(r.lo, r.up), r.lo, r.up), 0);
  }
}

// Variable 0 is x, 1 a binary, 2 an integer in [0, 2], 3 another binary.
TEST(Perspective, SwitchOfAVariable)
{
  struct Case {
    const char *name;
    double lb, ub;
    std::vector<Row> rows;
    int32_t expected;
  };
  const Case cases[] = {
      {"x <= 5 z, x >= 0", 0, inf, {{{0, 1}, {1, -5}, -inf, 0}}, 1},
      {"x >= -3 z, x <= 5 z", -inf, inf, {{{0, 1}, {1, -5}, -inf, 0}, {{0, 1}, {1, 3}, 0, inf}}, 1},
      {"-x + 2 z <= 0 (x >= 2 z), x <= 0", -inf, 0, {{{0, 1}, {-1, 2}, -inf, 0}}, 1},
      {"x = 4 z", -inf, inf, {{{0, 1}, {1, -4}, 0, 0}}, 1},
      {"an integer in [0, 2]", 0, inf, {{{0, 2}, {1, -5}, -inf, 0}}, -1},
      {"x >= -1", -1, inf, {{{0, 1}, {1, -5}, -inf, 0}}, -1},
      {"two binaries", -inf, inf, {{{0, 1}, {1, -5}, -inf, 0}, {{0, 3}, {1, 3}, 0, inf}}, -1},
      {"a side not 0", 0, inf, {{{0, 1}, {1, -5}, -inf, 1}}, -1},
      {"no row", 0, inf, {}, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Env e;
    mioload::putvariables(e.task, ZLM_OBJECTIVE_SENSE_MINIMIZE, {0, 0, 0, 0}, {c.lb, 0, 0, 0},
                          {c.ub, 1, 2, 1}, {false, true, true, true});
    putrows(e.task, c.rows);
    int32_t z = -2;
    ASSERT_EQ(ZLMI_var_getswitch(e.task, 0, &z), 0);
    EXPECT_EQ(z, c.expected);
  }
  // An integer variable has no switch.
  Env e;
  mioload::putvariables(e.task, ZLM_OBJECTIVE_SENSE_MINIMIZE, {0, 0}, {0, 0}, {5, 1}, {true, true});
  putrows(e.task, {{{0, 1}, {1, -5}, -inf, 0}});
  int32_t z = -2;
  ASSERT_EQ(ZLMI_var_getswitch(e.task, 0, &z), 0);
  EXPECT_EQ(z, -1);
}

// Variables: c (fixed at 2), x_1, x_2 in [0, inf) with x_2 <= 5 z, z, and
// w, a member of the other cones.
TEST(Perspective, TheCloneHasTheReformulatedCones)
{
  struct Case {
    const char *name;
    int32_t type;
    std::vector<int32_t> members;
    double zub;
    bool changed;
    double head = 2.0;  // the fixed value of c
  };
  const Case cases[] = {
      {"rotated (c, x_1, x_2)", ZLM_CT_RQUAD, {0, 1, 2}, 1, true},
      {"rotated (x_1, c, x_2)", ZLM_CT_RQUAD, {1, 0, 2}, 1, true},
      {"a switch that is no binary", ZLM_CT_RQUAD, {0, 1, 2}, 2, false},
      {"a quadratic cone", ZLM_CT_QUAD, {0, 1, 2}, 1, false},
      {"four members", ZLM_CT_RQUAD, {0, 1, 2, 4}, 1, false},
      // 2 c x_1 >= x_2^2 with c < 0 has no point; t = c z would give it
      // the point z = 0, x_2 = 0.
      {"a negative fixed head", ZLM_CT_RQUAD, {0, 1, 2}, 1, false, -2.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Env e;
    mioload::putvariables(e.task, ZLM_OBJECTIVE_SENSE_MINIMIZE, {0, 1, 0, 0, 0},
                          {c.head, 0, 0, 0, 0}, {c.head, inf, inf, c.zub, inf},
                          {false, false, false, true, false});
    putrows(e.task, {{{2, 3}, {1, -5}, -inf, 0}});
    ASSERT_EQ(ZLM_appendcone(e.task, c.type, 0.0, static_cast<int32_t>(c.members.size()),
                             c.members.data()),
              0);
    zlmtaskt *clone = nullptr;
    int32_t count = -1;
    ASSERT_EQ(ZLMI_presolve_perspective(e.task, &clone, &count), 0);
    EXPECT_EQ(clone != nullptr, c.changed);
    EXPECT_EQ(count, c.changed ? 1 : 0);
    if (!clone) continue;
    int32_t n = 0, m = 0, ct = 0, nummem = 0;
    double par = 0.0;
    int32_t members[3] = {-1, -1, -1};
    ASSERT_EQ(ZLM_getnumvar(clone, &n), 0);
    ASSERT_EQ(ZLM_getnumcon(clone, &m), 0);
    EXPECT_EQ(n, 6);
    EXPECT_EQ(m, 2);
    ASSERT_EQ(ZLM_getcone(clone, 0, &ct, &par, &nummem, members), 0);
    std::vector<int32_t> expected = c.members;
    expected[expected[0] == 0 ? 0 : 1] = 5;
    EXPECT_EQ(std::vector<int32_t>(members, members + 3), expected);
    int32_t nz = 0, sub[2] = {0, 0};
    double val[2] = {0, 0};
    ASSERT_EQ(ZLM_getarow(clone, 1, &nz, sub, val), 0);
    EXPECT_EQ(std::vector<int32_t>(sub, sub + 2), (std::vector<int32_t>{5, 3}));
    EXPECT_EQ(std::vector<double>(val, val + 2), (std::vector<double>{1, -2}));
    ZLMI_reform_drop(&clone);
  }
}

// The rows of switched sites: per site i (variables from stride * i on:
// the binary z_i, then x_i) x_i <= 10 z_i and x_i >= d_i z_i, the rows
// extra(i) adds, then the rows sum z >= k and sum w_i z_i <= cap.
void putsiterows(ZLMtask_t task, int32_t stride, int32_t k, double cap,
                 const std::vector<double> &d, const std::vector<double> &w,
                 const std::function<void(int32_t, std::vector<Row> *)> &extra)
{
  std::vector<Row> rows;
  Row cover{{}, {}, static_cast<double>(k), inf}, knap{{}, {}, -inf, cap};
  for (int32_t i = 0; i < static_cast<int32_t>(d.size()); ++i) {
    const int32_t z = stride * i, x = z + 1;
    rows.push_back({{x, z}, {1.0, -10.0}, -inf, 0.0});
    rows.push_back({{x, z}, {-1.0, d[i]}, -inf, 0.0});
    extra(i, &rows);
    cover.ind.push_back(z);
    cover.val.push_back(1.0);
    knap.ind.push_back(z);
    knap.val.push_back(w[i]);
  }
  rows.push_back(cover);
  rows.push_back(knap);
  putrows(task, rows);
}

// The least total cost(i) of the open sites over the choices of at least k
// sites of weight at most cap (+inf when there is none).
double enumeratesites(int32_t k, double cap, const std::vector<double> &w,
                      const std::function<double(int32_t)> &cost)
{
  const auto n = static_cast<int32_t>(w.size());
  double best = inf;
  for (uint32_t mask = 0; mask < (1u << n); ++mask) {
    double v = 0.0, used = 0.0;
    int32_t open = 0;
    for (int32_t i = 0; i < n; ++i)
      if (mask >> i & 1u) {
        ++open;
        used += w[i];
        v += cost(i);
      }
    if (open >= k && used <= cap) best = std::min(best, v);
  }
  return best;
}

// Solves the problem load makes with the reformulation off and on, judged
// against the optimum; each run's branchings are added to branched[on].
void solvebothways(const std::function<void(ZLMtask_t)> &load, double optimum, int64_t branched[2])
{
  for (int32_t on : {0, 1}) {
    SCOPED_TRACE("perspective " + std::to_string(on));
    Env e;
    load(e.task);
    ZLM_putintparam(e.task, ZLM_IPAR_MIO_PERSPECTIVE_REFORMULATE, on);
    ZLM_putdouparam(e.task, ZLM_DPAR_MIO_TOL_REL_GAP, 1e-6);
    conicjudge::solveandjudge(e.task, optimum);
    int32_t nodes = 0;
    ASSERT_EQ(ZLM_getintinf(e.task, ZLM_IINF_MIO_NUM_BRANCH, &nodes), 0);
    branched[on] += nodes;
  }
}

// Facilities i with binaries z_i, fixed cost f_i, and an output x_i in
// [d_i z_i, U z_i] whose cost e_i q_i has q_i >= x_i^2 / (2 c_i) by the
// rotated cone (c_i fixed, q_i, x_i); a cover row sum z >= k and a
// knapsack row over z. The output sits at d_i z_i, so for fixed binaries
// the optimum is sum z_i (f_i + e_i d_i^2 / (2 c_i)).
struct Facilities {
  int32_t n = 0, k = 0;
  std::vector<double> f, e, d, c, w;
  double cap = 0.0;
};

Facilities randomfacilities(std::mt19937 &rng)
{
  std::uniform_real_distribution<double> u(0.5, 3.0);
  Facilities m;
  m.n = 3 + static_cast<int32_t>(rng() % 5);
  m.k = 1 + static_cast<int32_t>(rng() % 2);
  for (int32_t i = 0; i < m.n; ++i) {
    m.f.push_back(u(rng));
    m.e.push_back(u(rng));
    m.d.push_back(u(rng));
    m.c.push_back(u(rng));
    m.w.push_back(std::floor(u(rng) * 2.0));
  }
  m.cap = 2.0 + static_cast<double>(rng() % 5);
  return m;
}

double enumerate(const Facilities &m)
{
  return enumeratesites(m.k, m.cap, m.w, [&m](int32_t i) {
    return m.f[i] + m.e[i] * m.d[i] * m.d[i] / (2.0 * m.c[i]);
  });
}

void load(ZLMtask_t task, const Facilities &m)
{
  // Per facility: z, x, q, c.
  std::vector<double> cost, lb, ub;
  std::vector<bool> integer;
  for (int32_t i = 0; i < m.n; ++i) {
    cost.insert(cost.end(), {m.f[i], 0.0, m.e[i], 0.0});
    lb.insert(lb.end(), {0.0, 0.0, 0.0, m.c[i]});
    ub.insert(ub.end(), {1.0, inf, inf, m.c[i]});
    integer.insert(integer.end(), {true, false, false, false});
  }
  mioload::putvariables(task, ZLM_OBJECTIVE_SENSE_MINIMIZE, cost, lb, ub, integer);
  putsiterows(task, 4, m.k, m.cap, m.d, m.w, [](int32_t, std::vector<Row> *) {});
  for (int32_t i = 0; i < m.n; ++i) {
    const int32_t members[3] = {4 * i + 3, 4 * i + 2, 4 * i + 1};
    ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_RQUAD, 0.0, 3, members), 0);
  }
}

TEST(Perspective, FacilitiesMatchEnumeration)
{
  std::mt19937 rng(29104);
  for (int32_t trial = 0; trial < 30; ++trial) {
    const Facilities m = randomfacilities(rng);
    SCOPED_TRACE("trial " + std::to_string(trial));
    int64_t branched[2] = {0, 0};
    solvebothways([&m](ZLMtask_t task) { load(task, m); }, enumerate(m), branched);
  }
}

// Variables: w, v, x_2, v' (a copy of v by the row v - v' = 0), y with
// 0 <= y <= 3 z, z, and the row w - v' - y = 0 (w = v + y, so k = -1).
TEST(Perspective, ExponentialConesOverASwitchedDifference)
{
  struct Case {
    const char *name;
    double vlb, vub;
    int32_t type;
    double zub;
    bool copy;  // with v' (else the row links w to v, which has no copy)
    int32_t newvars;
    int32_t numcone;
  };
  const Case cases[] = {
      {"lower bound 1: the cone replaced", 1, inf, ZLM_CT_PEXP, 1, true, 2, 1},
      {"upper bound 4: a cone added", 0, 4, ZLM_CT_PEXP, 1, true, 3, 2},
      {"both bounds: both", 1, 4, ZLM_CT_PEXP, 1, true, 5, 2},
      {"lower bound 0, no upper bound", 0, inf, ZLM_CT_PEXP, 1, true, 0, 1},
      {"v in no equality row", 1, 4, ZLM_CT_PEXP, 1, false, 0, 1},
      {"a switch that is no binary", 1, 4, ZLM_CT_PEXP, 2, true, 0, 1},
      {"a dual exponential cone", 1, 4, ZLM_CT_DEXP, 1, true, 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Env e;
    mioload::putvariables(e.task, ZLM_OBJECTIVE_SENSE_MINIMIZE, {0, 0, -1, 0, 0, 0},
                          {-inf, c.vlb, -inf, -inf, 0, 0}, {inf, c.vub, inf, inf, inf, c.zub},
                          {false, false, false, false, false, true});
    putrows(e.task, {{{4, 5}, {1, -3}, -inf, 0}, {{0, c.copy ? 3 : 1, 4}, {1, -1, -1}, 0, 0}});
    if (c.copy) putrows(e.task, {{{1, 3}, {1, -1}, 0, 0}});
    const int32_t members[3] = {0, 1, 2};
    ASSERT_EQ(ZLM_appendcone(e.task, c.type, 0.0, 3, members), 0);
    zlmtaskt *clone = nullptr;
    int32_t count = -1;
    ASSERT_EQ(ZLMI_presolve_perspective(e.task, &clone, &count), 0);
    EXPECT_EQ(clone != nullptr, c.newvars > 0);
    EXPECT_EQ(count, c.newvars > 0 ? 1 : 0);
    if (!clone) continue;
    int32_t n = 0, m = 0, numcone = 0;
    ASSERT_EQ(ZLM_getnumvar(clone, &n), 0);
    ASSERT_EQ(ZLM_getnumcon(clone, &m), 0);
    ASSERT_EQ(ZLM_getnumcone(clone, &numcone), 0);
    EXPECT_EQ(n, 6 + c.newvars);
    EXPECT_EQ(m, 3 + c.newvars);  // the copy's row is there
    EXPECT_EQ(numcone, c.numcone);
    // Each new variable's row: t_1 = v - (1 - z), t_2 = t_1 + y; s_1 = 4 z,
    // s_2 = x_2, s_3 = s_1 + y.
    struct Def {
      std::vector<int32_t> sub;
      std::vector<double> val;
      double rhs;
    };
    std::vector<Def> defs;
    std::vector<std::vector<int32_t>> cones;
    if (c.vlb > 0) {
      defs.push_back({{6, 1, 5}, {1, -1, -1}, -1});
      defs.push_back({{7, 6, 4}, {1, -1, -1}, 0});
      cones.push_back({7, 6, 2});
    } else {
      cones.push_back({0, 1, 2});
    }
    if (c.vub < inf) {
      const auto s1 = static_cast<int32_t>(6 + defs.size());
      defs.push_back({{s1, 5}, {1, -4}, 0});
      defs.push_back({{s1 + 1, 2}, {1, -1}, 0});
      defs.push_back({{s1 + 2, s1, 4}, {1, -1, -1}, 0});
      cones.push_back({s1 + 2, s1, s1 + 1});
    }
    for (size_t i = 0; i < defs.size(); ++i) {
      SCOPED_TRACE("new row " + std::to_string(i));
      int32_t nz = 0, bk = 0, sub[3] = {0, 0, 0};
      double val[3] = {0, 0, 0}, bl = 0, bu = 0;
      ASSERT_EQ(ZLM_getarow(clone, 3 + static_cast<int32_t>(i), &nz, sub, val), 0);
      ASSERT_EQ(ZLM_getconbound(clone, 3 + static_cast<int32_t>(i), &bk, &bl, &bu), 0);
      std::vector<std::pair<int32_t, double>> got, want;
      for (int32_t t = 0; t < nz; ++t) got.emplace_back(sub[t], val[t]);
      for (size_t t = 0; t < defs[i].sub.size(); ++t)
        want.emplace_back(defs[i].sub[t], defs[i].val[t]);
      std::sort(got.begin(), got.end());
      std::sort(want.begin(), want.end());
      EXPECT_EQ(got, want);
      EXPECT_EQ(bk, ZLM_BK_FX);
      EXPECT_EQ(bl, defs[i].rhs);
    }
    for (int32_t k = 0; k < numcone; ++k) {
      int32_t ct = 0, nummem = 0, mem[3] = {-1, -1, -1};
      double par = 0.0;
      ASSERT_EQ(ZLM_getcone(clone, k, &ct, &par, &nummem, mem), 0);
      EXPECT_EQ(ct, ZLM_CT_PEXP);
      EXPECT_EQ(std::vector<int32_t>(mem, mem + 3), cones[k]);
    }
    ZLMI_reform_drop(&clone);
  }
}

// Plants i with binaries z_i, fixed cost f_i and an input y_i in
// [d_i z_i, 10 z_i] at cost c_i per unit whose yield x_i is at most
// v_i log(1 + y_i / v_i), the exponential cone (v_i + y_i, v_i, x_i) with
// w_i = v'_i + y_i over a copy v'_i of v_i in [l_i, u_i]. The yield grows
// with v_i, so v_i = u_i, and the best input of an open plant is
// u_i (1 / c_i - 1) clamped to [d_i, 10]; a cover row sum z >= k and a
// knapsack row over z.
struct Plants {
  int32_t n = 0, k = 0;
  std::vector<double> f, c, d, l, u, w;
  double cap = 0.0;
};

Plants randomplants(std::mt19937 &rng)
{
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Plants m;
  m.n = 3 + static_cast<int32_t>(rng() % 4);
  m.k = 1 + static_cast<int32_t>(rng() % 2);
  for (int32_t i = 0; i < m.n; ++i) {
    m.f.push_back(0.2 + 1.5 * unit(rng));
    m.c.push_back(0.2 + 0.7 * unit(rng));
    m.d.push_back(0.1 + unit(rng));
    m.u.push_back(1.0 + 2.0 * unit(rng));
    m.l.push_back(rng() % 2 ? 0.0 : 0.5);
    m.w.push_back(std::floor(unit(rng) * 3.0));
  }
  m.cap = 2.0 + static_cast<double>(rng() % 4);
  return m;
}

double enumerate(const Plants &m)
{
  return enumeratesites(m.k, m.cap, m.w, [&m](int32_t i) {
    const double y = std::clamp(m.u[i] * (1.0 / m.c[i] - 1.0), m.d[i], 10.0);
    return m.f[i] + m.c[i] * y - m.u[i] * std::log1p(y / m.u[i]);
  });
}

void load(ZLMtask_t task, const Plants &m)
{
  // Per plant: z, y, v, v', w, x.
  std::vector<double> cost, lb, ub;
  std::vector<bool> integer;
  for (int32_t i = 0; i < m.n; ++i) {
    cost.insert(cost.end(), {m.f[i], m.c[i], 0.0, 0.0, 0.0, -1.0});
    lb.insert(lb.end(), {0.0, 0.0, m.l[i], -inf, -inf, -inf});
    ub.insert(ub.end(), {1.0, inf, m.u[i], inf, inf, inf});
    integer.insert(integer.end(), {true, false, false, false, false, false});
  }
  mioload::putvariables(task, ZLM_OBJECTIVE_SENSE_MINIMIZE, cost, lb, ub, integer);
  putsiterows(task, 6, m.k, m.cap, m.d, m.w, [](int32_t i, std::vector<Row> *rows) {
    const int32_t y = 6 * i + 1, v = y + 1, copy = y + 2, w = y + 3;
    rows->push_back({{v, copy}, {1.0, -1.0}, 0.0, 0.0});
    rows->push_back({{w, copy, y}, {1.0, -1.0, -1.0}, 0.0, 0.0});
  });
  for (int32_t i = 0; i < m.n; ++i) {
    const int32_t members[3] = {6 * i + 4, 6 * i + 2, 6 * i + 5};
    ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_PEXP, 0.0, 3, members), 0);
  }
}

TEST(Perspective, ExponentialPlantsMatchEnumeration)
{
  std::mt19937 rng(29105);
  int64_t branched[2] = {0, 0};
  for (int32_t trial = 0; trial < 20; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const Plants m = randomplants(rng);
    // Every plant's cone qualifies.
    Env e;
    load(e.task, m);
    zlmtaskt *clone = nullptr;
    int32_t count = -1;
    ASSERT_EQ(ZLMI_presolve_perspective(e.task, &clone, &count), 0);
    ZLMI_reform_drop(&clone);
    EXPECT_EQ(count, m.n);
    solvebothways([&m](ZLMtask_t task) { load(task, m); }, enumerate(m), branched);
  }
  // The perspective cones make the relaxation far tighter: without them
  // these plants take some 185 branchings, with them none.
  EXPECT_LT(branched[1], branched[0]);
}

}  // namespace
