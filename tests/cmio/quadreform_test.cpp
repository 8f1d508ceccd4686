// The quadratic reformulation of the mixed-integer optimizer: the pair-keyed
// hash map, the classification of product terms, the rows the
// linearization adds, and small mixed-integer QPs (nonconvex objectives,
// products with a continuous factor, quadratic constraints) solved through
// every method and compared with the optimum found by enumeration. Every
// solution is judged by the shared checker on the original task.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "cmio/include/hashmap.h"
#include "cmio/include/miores.h"
#include "cmio/include/miosett.h"
#include "cmio/include/quadreform.h"
#include "cmio/include/quadterm.h"
#include "common/checker.h"
#include "zolma.h"
#include "zolma/zolmainfo.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// ---- Hash map --------------------------------------------------------------------------------

TEST(QuadreformHashmap, PairHashIsTheOneAtATimeHashOfSignedBytes)
{
  const struct {
    ZLMI_pairkey key;
    uint32_t hash;
  } cases[] = {
      {{0, 0}, 0u}, {{1, 0}, 2561520529u}, {{3, 2}, 1639711546u}, {{-1, 200}, 3018379870u}};
  for (const auto &c : cases) EXPECT_EQ(ZLMI_qterm_keyhash(&c.key), c.hash) << c.key.i;
}

TEST(QuadreformHashmap, FindsReplacesAndGrows)
{
  ZLMI_hashmap *map = nullptr;
  ASSERT_EQ(ZLMI_hashmap_create(ZLMI_qterm_keyequal, ZLMI_qterm_keyhash, &map), ZLMI_RES_OK);
  std::vector<ZLMI_pairkey> keys;
  for (int32_t i = 0; i < 60; ++i)
    for (int32_t j = 0; j <= i % 3; ++j) keys.push_back({i, j});
  std::vector<int> values(keys.size());
  for (size_t k = 0; k < keys.size(); ++k) {
    values[k] = static_cast<int>(k);
    ASSERT_EQ(ZLMI_hashmap_insert(map, &keys[k], &values[k]), ZLMI_RES_OK);
  }
  EXPECT_EQ(map->count, static_cast<int32_t>(keys.size()));
  EXPECT_LE(static_cast<double>(map->count) / map->numbuckets, 0.75);
  EXPECT_EQ(map->numbuckets % 16, 0u);
  for (size_t k = 0; k < keys.size(); ++k) {
    const ZLMI_pairkey probe = keys[k];
    void **slot = ZLMI_hashmap_find(map, &probe);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(*static_cast<int *>(*slot), static_cast<int>(k));
  }
  const ZLMI_pairkey absent{5, 4};
  EXPECT_EQ(ZLMI_hashmap_find(map, &absent), nullptr);
  // An equal key replaces the entry without adding one.
  ZLMI_pairkey again{7, 1};
  int other = -1;
  ASSERT_EQ(ZLMI_hashmap_insert(map, &again, &other), ZLMI_RES_OK);
  EXPECT_EQ(map->count, static_cast<int32_t>(keys.size()));
  EXPECT_EQ(*static_cast<int *>(*ZLMI_hashmap_find(map, &again)), -1);
  ZLMI_hashmap_free(&map);
  EXPECT_EQ(map, nullptr);
}

// ---- Product terms ---------------------------------------------------------------------------

TEST(QuadreformTerms, KindsFollowTypesAndRanges)
{
  constexpr int32_t I = ZLM_VAR_TYPE_INT, C = ZLM_VAR_TYPE_CONT;
  // Variables: 0 binary, 1 binary, 2 integer [0, 10000], 3 integer [0, 10001],
  // 4 continuous [-2, 3], 5 integer [3, 4], 6 continuous fixed at 2,
  // 7 continuous [0, 1e7], 8 free continuous.
  const int32_t types[] = {I, I, I, I, C, I, C, C, C};
  const int32_t bk[] = {ZLM_BK_RA, ZLM_BK_RA, ZLM_BK_RA, ZLM_BK_RA, ZLM_BK_RA,
                        ZLM_BK_RA, ZLM_BK_FX, ZLM_BK_RA, ZLM_BK_FR};
  const double bl[] = {0, 0, 0, 0, -2, 3, 2, 0, 0};
  const double bu[] = {1, 1, 10000, 10001, 3, 4, 2, 1e7, 0};
  const struct {
    int32_t i, j, kind, first;
    bool narrow;
    uint32_t digits;
  } cases[] = {
      {1, 0, ZLMI_QKIND_BINPAIR, 1, true, 0},     // two binaries
      {0, 0, ZLMI_QKIND_BINSQUARE, 0, true, 0},   // a binary's square
      {4, 0, ZLMI_QKIND_BINTIMES, 0, false, 0},   // binary times continuous
      {2, 0, ZLMI_QKIND_BINTIMES, 0, true, 0},    // binary times integer
      {4, 2, ZLMI_QKIND_EXPANDED, 2, false, 14},  // range 10000 expands
      {4, 3, ZLMI_QKIND_KEPT, 3, false, 0},       // range 10001 does not
      {5, 5, ZLMI_QKIND_EXPANDED, 5, true, 1},    // [3, 4] is not binary
      {6, 4, ZLMI_QKIND_FIXED, 6, false, 0},      // fixed factor
      {8, 4, ZLMI_QKIND_KEPT, 8, false, 0},       // two continuous factors
      {7, 5, ZLMI_QKIND_KEPT, 5, false, 0},       // other factor beyond 1e6
  };
  for (const auto &c : cases) {
    std::unique_ptr<ZLMI_qterm> t;
    ASSERT_EQ(ZLMI_qterm_create(1e-9, 0, c.i, c.j, types, bk, bl, bu, &t), ZLMI_RES_OK);
    EXPECT_EQ(t->kind, c.kind) << c.i << "," << c.j;
    EXPECT_EQ(t->first, c.first) << c.i << "," << c.j;
    if (c.kind != ZLMI_QKIND_KEPT && c.kind != ZLMI_QKIND_FIXED) EXPECT_EQ(t->narrow, c.narrow);
    EXPECT_EQ(t->digits, c.digits) << c.i << "," << c.j;
  }
}

// ---- A small model built through the public interface ----------------------------------------

struct Model {
  int32_t sense = ZLM_OBJECTIVE_SENSE_MINIMIZE;
  std::vector<double> c, lb, ub;
  std::vector<bool> integer;
  std::vector<std::vector<double>> rows;  // dense linear rows
  std::vector<double> rlo, rup;
  // Quadratic parts as dense symmetric matrices (x'Qx/2): objective, rows.
  std::vector<std::vector<double>> qobj;
  std::vector<std::vector<std::vector<double>>> qrow;

  int32_t n() const { return static_cast<int32_t>(c.size()); }
  int32_t addvar(double cj, double l, double u, bool isint)
  {
    c.push_back(cj);
    lb.push_back(l);
    ub.push_back(u);
    integer.push_back(isint);
    return n() - 1;
  }
  std::vector<std::vector<double>> zero() const
  {
    return std::vector<std::vector<double>>(n(), std::vector<double>(n(), 0.0));
  }
  // Adds v x_i x_j (i != j) or v x_i^2 to a symmetric matrix.
  static void product(std::vector<std::vector<double>> *q, int32_t i, int32_t j, double v)
  {
    if (i == j) {
      (*q)[i][i] += 2.0 * v;
    } else {
      (*q)[i][j] += v;
      (*q)[j][i] += v;
    }
  }
  void addrow(std::vector<double> a, double lo, double up, std::vector<std::vector<double>> q = {})
  {
    rows.push_back(std::move(a));
    rlo.push_back(lo);
    rup.push_back(up);
    qrow.push_back(std::move(q));
  }

  static double form(const std::vector<std::vector<double>> &q, const std::vector<double> &x)
  {
    double s = 0.0;
    for (size_t i = 0; i < q.size(); ++i)
      for (size_t j = 0; j < q.size(); ++j) s += 0.5 * q[i][j] * x[i] * x[j];
    return s;
  }
  double objective(const std::vector<double> &x) const
  {
    double s = qobj.empty() ? 0.0 : form(qobj, x);
    for (int32_t j = 0; j < n(); ++j) s += c[j] * x[j];
    return s;
  }
  double activity(size_t r, const std::vector<double> &x) const
  {
    double s = qrow[r].empty() ? 0.0 : form(qrow[r], x);
    for (int32_t j = 0; j < n(); ++j) s += rows[r][j] * x[j];
    return s;
  }
  bool feasible(const std::vector<double> &x, double tol) const
  {
    for (size_t r = 0; r < rows.size(); ++r) {
      const double a = activity(r, x);
      if (a < rlo[r] - tol || a > rup[r] + tol) return false;
    }
    return true;
  }

  static void lowertriangle(const std::vector<std::vector<double>> &q, std::vector<int32_t> *si,
                            std::vector<int32_t> *sj, std::vector<double> *sv)
  {
    for (int32_t i = 0; i < static_cast<int32_t>(q.size()); ++i)
      for (int32_t j = 0; j <= i; ++j)
        if (q[i][j] != 0.0) {
          si->push_back(i);
          sj->push_back(j);
          sv->push_back(q[i][j]);
        }
  }

  ZLMtask_t build(ZLMenv_t env) const
  {
    ZLMtask_t task = nullptr;
    EXPECT_EQ(ZLM_maketask(env, 0, 0, &task), ZLM_RES_OK);
    EXPECT_EQ(ZLM_appendvars(task, n()), ZLM_RES_OK);
    EXPECT_EQ(ZLM_appendcons(task, static_cast<int32_t>(rows.size())), ZLM_RES_OK);
    EXPECT_EQ(ZLM_putobjsense(task, sense), ZLM_RES_OK);
    for (int32_t j = 0; j < n(); ++j) {
      EXPECT_EQ(ZLM_putcj(task, j, c[j]), ZLM_RES_OK);
      EXPECT_EQ(ZLM_putvarbound(task, j, lb[j] == ub[j] ? ZLM_BK_FX : ZLM_BK_RA, lb[j], ub[j]),
                ZLM_RES_OK);
      if (integer[j]) EXPECT_EQ(ZLM_putvartype(task, j, ZLM_VAR_TYPE_INT), ZLM_RES_OK);
    }
    for (size_t r = 0; r < rows.size(); ++r) {
      const auto i = static_cast<int32_t>(r);
      for (int32_t j = 0; j < n(); ++j)
        if (rows[r][j] != 0.0) EXPECT_EQ(ZLM_putaij(task, i, j, rows[r][j]), ZLM_RES_OK);
      const int32_t key = rlo[r] == -inf     ? (rup[r] == inf ? ZLM_BK_FR : ZLM_BK_UP)
                          : rup[r] == inf    ? ZLM_BK_LO
                          : rlo[r] == rup[r] ? ZLM_BK_FX
                                             : ZLM_BK_RA;
      EXPECT_EQ(ZLM_putconbound(task, i, key, rlo[r], rup[r]), ZLM_RES_OK);
      if (!qrow[r].empty()) {
        std::vector<int32_t> si, sj;
        std::vector<double> sv;
        lowertriangle(qrow[r], &si, &sj, &sv);
        EXPECT_EQ(
            ZLM_putqconk(task, i, static_cast<int32_t>(si.size()), si.data(), sj.data(), sv.data()),
            ZLM_RES_OK);
      }
    }
    if (!qobj.empty()) {
      std::vector<int32_t> si, sj;
      std::vector<double> sv;
      lowertriangle(qobj, &si, &sj, &sv);
      EXPECT_EQ(ZLM_putqobj(task, static_cast<int32_t>(si.size()), si.data(), sj.data(), sv.data()),
                ZLM_RES_OK);
    }
    EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), ZLM_RES_OK);
    EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 2), ZLM_RES_OK);
    return task;
  }

  // The optimum over all integer points, false without a feasible point.
  // A continuous variable must come last, enter the objective linearly for
  // fixed integers and the rows only linearly: its range given the integers
  // is cut from the rows and the objective taken at both ends. A fixed
  // continuous variable takes its value.
  bool enumerate(double *best) const
  {
    bool found = false;
    std::vector<double> x(n());
    auto consider = [&]() {
      if (!feasible(x, 1e-9)) return;
      const double v = sense == ZLM_OBJECTIVE_SENSE_MINIMIZE ? objective(x) : -objective(x);
      if (!found || v < *best) *best = v;
      found = true;
    };
    std::function<void(int32_t)> walk = [&](int32_t j) {
      if (j == n()) return consider();
      if (!integer[j] && lb[j] < ub[j]) {
        EXPECT_EQ(j, n() - 1);
        double lo = lb[j], up = ub[j];
        for (size_t r = 0; r < rows.size(); ++r) {
          const double a = rows[r][j];
          if (a == 0.0) continue;
          x[j] = 0.0;
          const double rest = activity(r, x);
          for (double bound : {rlo[r], rup[r]}) {
            if (!std::isfinite(bound)) continue;
            const double y = (bound - rest) / a;
            const bool isupper = (bound == rup[r]) == (a > 0.0);
            if (isupper)
              up = std::min(up, y);
            else
              lo = std::max(lo, y);
          }
        }
        if (lo > up) return;
        for (double v : {lo, up}) {
          x[j] = v;
          consider();
        }
        return;
      }
      for (double v = lb[j]; v <= ub[j] + 1e-12; v += 1.0) {
        x[j] = v;
        walk(j + 1);
      }
    };
    walk(0);
    if (found && sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE) *best = -*best;
    return found;
  }
};

class QuadreformSolve : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(ZLM_makeenv(&env, nullptr), ZLM_RES_OK); }
  void TearDown() override { ZLM_deleteenv(&env); }
  ZLMenv_t env = nullptr;
};

// Solves the model with the reformulation method and judges the integer
// solution on the original task: status, checker residuals, integrality,
// quadratic rows and the objective against the enumerated optimum. With
// mayfail the method may decline (the task is then not reformulated and
// not solved), but a solution called optimal must still be right.
// The optimum is enumerated on reference when given (a model with the same
// optimum that the enumeration can walk).
void solveandjudge(ZLMenv_t env, const Model &m, int32_t method, const char *what,
                   bool mayfail = false, const std::vector<double> *start = nullptr,
                   const Model *reference = nullptr)
{
  SCOPED_TRACE(testing::Message() << what << ", method " << method);
  double best = 0.0;
  ASSERT_TRUE((reference ? reference : &m)->enumerate(&best));
  ZLMtask_t task = m.build(env);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_MIO_QCQO_REFORMULATION_METHOD, method), ZLM_RES_OK);
  if (start) ASSERT_EQ(ZLM_putxx(task, ZLM_SOL_ITG, start->data()), ZLM_RES_OK);
  // The checker judges bounds, rows with their quadratic parts, integrality
  // and the objective on the task as built, before any reformulation.
  const zolmatest::Problem p = zolmatest::gather(task);
  ZLMrescodee trm = ZLM_RES_OK;
  const int32_t r = ZLM_optimizetrm(task, &trm);
  int32_t solsta = -1;
  if (r == ZLM_RES_OK) ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_ITG, &solsta), ZLM_RES_OK);
  if (mayfail && solsta != ZLM_SOL_STA_INTEGER_OPTIMAL) {
    ZLM_deletetask(&task);
    return;
  }
  ASSERT_EQ(r, ZLM_RES_OK);
  ASSERT_EQ(solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
  const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_ITG);
  // The task's activities hold the quadratic parts, as the model computes
  // them.
  for (size_t r = 0; r < m.qrow.size(); ++r)
    if (!m.qrow[r].empty()) EXPECT_NEAR(s.xc[r], m.activity(r, s.xx), 1e-6);
  const zolmatest::Check chk = zolmatest::check(p, s, 1.0, 1e-6);
  EXPECT_LE(chk.pviol, 1e-6);
  EXPECT_LE(chk.intviol, 1e-6);
  EXPECT_NEAR(chk.pobj, best, 1e-5 * std::max(1.0, std::fabs(best)));
  EXPECT_TRUE(m.feasible(s.xx, 1e-5));
  const double obj = m.objective(s.xx);
  EXPECT_NEAR(obj, best, 1e-5 * std::max(1.0, std::fabs(best)));
  double pobj = 0.0;
  ASSERT_EQ(ZLM_getprimalobj(task, ZLM_SOL_ITG, &pobj), ZLM_RES_OK);
  EXPECT_NEAR(pobj, best, 1e-5 * std::max(1.0, std::fabs(best)));
  ZLM_deletetask(&task);
}

constexpr int32_t allmethods[] = {
    ZLM_MIO_QCQO_REFORMULATION_METHOD_FREE, ZLM_MIO_QCQO_REFORMULATION_METHOD_LINEARIZATION,
    ZLM_MIO_QCQO_REFORMULATION_METHOD_EIGEN_VAL_METHOD, ZLM_MIO_QCQO_REFORMULATION_METHOD_DIAG_SDP,
    ZLM_MIO_QCQO_REFORMULATION_METHOD_RELAX_SDP};

// min -x0 x1 over two binaries: optimum -1 at (1, 1).
Model binaryproduct()
{
  Model m;
  m.addvar(0, 0, 1, true);
  m.addvar(0, 0, 1, true);
  m.qobj = m.zero();
  Model::product(&m.qobj, 0, 1, -1.0);
  m.addrow({1, 1}, -inf, 2);
  return m;
}

TEST_F(QuadreformSolve, BinaryProductGivesTheSameOptimumThroughEveryMethod)
{
  for (int32_t method : allmethods) solveandjudge(env, binaryproduct(), method, "binary product");
}

TEST_F(QuadreformSolve, WithoutReformulationANonconvexPartIsReported)
{
  // The objective -x0 x1, and the same product in a row x0 x1 >= 1.
  Model objective = binaryproduct(), row;
  row.addvar(-1, 0, 1, true);
  row.addvar(-1, 0, 1, true);
  std::vector<std::vector<double>> q = row.zero();
  Model::product(&q, 0, 1, 1.0);
  row.addrow({0, 0}, 1, inf, q);
  const struct {
    const Model *model;
    int32_t method;
    int32_t response;
  } cases[] = {
      {&objective, ZLM_MIO_QCQO_REFORMULATION_METHOD_NONE, ZLM_RES_ERR_OBJ_Q_NOT_PSD},
      {&row, ZLM_MIO_QCQO_REFORMULATION_METHOD_NONE, ZLM_RES_ERR_CON_Q_NOT_NSD},
      // The row's product is linearized; its optimum is (1, 1).
      {&row, ZLM_MIO_QCQO_REFORMULATION_METHOD_FREE, ZLM_RES_OK},
  };
  for (const auto &c : cases) {
    ZLMtask_t task = c.model->build(env);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_MIO_QCQO_REFORMULATION_METHOD, c.method), ZLM_RES_OK);
    ZLMrescodee trm = ZLM_RES_OK;
    EXPECT_EQ(ZLM_optimizetrm(task, &trm), c.response) << c.method;
    ZLM_deletetask(&task);
  }
  solveandjudge(env, row, ZLM_MIO_QCQO_REFORMULATION_METHOD_FREE, "binary product row");
}

// Random nonconvex objectives over small general integers, a binary, and a
// continuous factor, with a knapsack row; the optimum by enumeration.
Model randommodel(std::mt19937 &rng, bool maximize, bool withcontinuous)
{
  std::uniform_int_distribution<int> coef(-4, 4), lo(-2, 0), width(1, 3);
  Model m;
  m.sense = maximize ? ZLM_OBJECTIVE_SENSE_MAXIMIZE : ZLM_OBJECTIVE_SENSE_MINIMIZE;
  for (int k = 0; k < 3; ++k) {
    const double l = lo(rng);
    m.addvar(coef(rng), l, l + width(rng), true);
  }
  m.addvar(coef(rng), 0, 1, true);
  if (withcontinuous) m.addvar(coef(rng), -1, 2, false);
  m.qobj = m.zero();
  for (int32_t i = 0; i < m.n(); ++i)
    for (int32_t j = 0; j <= i; ++j) {
      if (i == j && !m.integer[i]) continue;  // keep the continuous part linear
      if (rng() % 3 == 0) continue;
      Model::product(&m.qobj, i, j, coef(rng));
    }
  std::vector<double> a(m.n());
  for (double &v : a) v = std::abs(coef(rng)) + 1;
  m.addrow(a, -inf, 4);
  return m;
}

TEST_F(QuadreformSolve, RandomNonconvexObjectivesMatchEnumeration)
{
  std::mt19937 rng(21);
  for (int k = 0; k < 12; ++k) {
    // The SDP relaxation leaves a continuous variable that only occurs in
    // products unbounded and then declines.
    const bool continuous = k >= 4;
    const Model m = randommodel(rng, k % 2 == 1, continuous);
    // Every other model starts from its lower bounds.
    const std::vector<double> *start = k % 2 == 0 ? &m.lb : nullptr;
    for (int32_t method : allmethods)
      solveandjudge(env, m, method, "random objective",
                    continuous && method == ZLM_MIO_QCQO_REFORMULATION_METHOD_RELAX_SDP, start);
  }
}

// A nonconvex quadratic row over integers: x0 x1 >= 3 with x0, x1 in
// [0, 4] (the products are linearized), a convex objective.
TEST_F(QuadreformSolve, NonconvexQuadraticRowIsLinearized)
{
  Model m;
  m.addvar(1, 0, 4, true);
  m.addvar(2, 0, 4, true);
  m.qobj = m.zero();
  Model::product(&m.qobj, 0, 0, 0.5);
  std::vector<std::vector<double>> q = m.zero();
  Model::product(&q, 0, 1, 1.0);
  m.addrow({0, 0}, 3, inf, q);
  for (int32_t method : allmethods) solveandjudge(env, m, method, "quadratic row");
}

// A quadratic equality x0 x1 = 2 over integers in [0, 3]: linearization
// serves, the diagonal methods are not offered (the task is then solved as
// given, which a nonlinear equality stops).
TEST_F(QuadreformSolve, QuadraticEqualityIsLinearizedOnly)
{
  Model m;
  m.addvar(1, 0, 3, true);
  m.addvar(2, 0, 3, true);
  std::vector<std::vector<double>> q = m.zero();
  Model::product(&q, 0, 1, 1.0);
  m.addrow({0, 0}, 2, 2, q);
  for (int32_t method : allmethods) {
    const bool diagonal = method == ZLM_MIO_QCQO_REFORMULATION_METHOD_EIGEN_VAL_METHOD ||
                          method == ZLM_MIO_QCQO_REFORMULATION_METHOD_DIAG_SDP;
    solveandjudge(env, m, method, "quadratic equality", diagonal);
  }
}

// A product with a fixed factor: 2 x1 <= 7 written as x0 x1 <= 7 with x0
// fixed at 2; maximizing x1 gives 3. Without the reformulation the row is
// not convex.
TEST_F(QuadreformSolve, FixedFactorProductBecomesLinear)
{
  Model m;
  m.sense = ZLM_OBJECTIVE_SENSE_MAXIMIZE;
  m.addvar(0, 2, 2, false);
  m.addvar(1, 0, 5, true);
  std::vector<std::vector<double>> q = m.zero();
  Model::product(&q, 0, 1, 1.0);
  m.addrow({0, 0}, -inf, 7, q);
  for (int32_t method :
       {ZLM_MIO_QCQO_REFORMULATION_METHOD_FREE, ZLM_MIO_QCQO_REFORMULATION_METHOD_LINEARIZATION,
        ZLM_MIO_QCQO_REFORMULATION_METHOD_EIGEN_VAL_METHOD})
    solveandjudge(env, m, method, "fixed factor");
  ZLMtask_t task = m.build(env);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_MIO_QCQO_REFORMULATION_METHOD,
                            ZLM_MIO_QCQO_REFORMULATION_METHOD_NONE),
            ZLM_RES_OK);
  ZLMrescodee trm = ZLM_RES_OK;
  EXPECT_EQ(ZLM_optimizetrm(task, &trm), ZLM_RES_ERR_CON_Q_NOT_PSD);
  ZLM_deletetask(&task);
}

// A product whose factor a linear row fixes is a linear term under every
// method: the diagonal methods must take it out of its row's quadratic part
// even when the row has no other product (x1 = 2 from the row -x1 = -2).
TEST_F(QuadreformSolve, ProductWithARowFixedFactorLeavesItsRowUnderEveryMethod)
{
  // Variables: x0 binary, x1 integer in [-1, 2], x2 integer in [0, 3].
  struct Case {
    const char *what;
    std::function<void(Model *)> make;
  };
  const Case cases[] = {
      {"square in a row: min -3 x0 - 4 x0^2, 2 x0 - 2 x1 + x1^2 <= 5",
       [](Model *m) {
         m->c = {-3, 0, 0};
         Model::product(&m->qobj, 0, 0, -4.0);
         std::vector<std::vector<double>> q = m->zero();
         Model::product(&q, 1, 1, 1.0);
         m->addrow({2, -2, 0}, -inf, 5, q);
       }},
      {"product in the objective: min x0 - x1 x2, x0 x2 <= 1",
       [](Model *m) {
         m->c = {1, 0, 0};
         Model::product(&m->qobj, 1, 2, -1.0);
         std::vector<std::vector<double>> q = m->zero();
         Model::product(&q, 0, 2, 1.0);
         m->addrow({0, 0, 0}, -inf, 1, q);
       }},
  };
  for (const Case &c : cases) {
    Model m;
    m.addvar(0, 0, 1, true);
    m.addvar(0, -1, 2, true);
    m.addvar(0, 0, 3, true);
    m.qobj = m.zero();
    m.addrow({0, -1, 0}, -2, -2);
    c.make(&m);
    for (int32_t method : allmethods) solveandjudge(env, m, method, c.what);
  }
}

// A row made nonconvex only by a product whose factor the linear rows fix
// (x1 = 2) is convex once that product is a linear term, also when the task
// has no other product to linearize: its other quadratic entries are kept
// (x2 has a range beyond the expansion's limit).
TEST_F(QuadreformSolve, FixedFactorProductBesideKeptTermsIsLinearized)
{
  // Variables: x0 integer in [0, 3], x1 integer in [-2, 2], x2 integer in
  // [0, 20000]; the objective holds x2^2 - 3 x2.
  struct Case {
    const char *what;
    std::function<void(Model *)> make;
  };
  const Case cases[] = {
      {"in the objective: - x0 x1", [](Model *m) { Model::product(&m->qobj, 0, 1, -1.0); }},
      {"in a row: x0 x1 >= 4 with min x0",
       [](Model *m) {
         m->c[0] = 1.0;
         std::vector<std::vector<double>> q = m->zero();
         Model::product(&q, 0, 1, 1.0);
         m->addrow({0, 0, 0}, 4, inf, q);
       }},
  };
  for (const Case &c : cases) {
    Model m;
    m.addvar(0, 0, 3, true);
    m.addvar(0, -2, 2, true);
    m.addvar(-3, 0, 20000, true);
    m.qobj = m.zero();
    Model::product(&m.qobj, 2, 2, 1.0);
    m.addrow({0, -1, 0}, -2, -2);
    c.make(&m);
    for (int32_t method : allmethods) solveandjudge(env, m, method, c.what);
  }
}

// x = 2 y1 + y2 holds the continuous x integer, so its product with the
// continuous z can be expanded: min z - x z has its optimum -16 at x = 9,
// z = 2. Kept quadratic, the product would be nonconvex and reported.
TEST_F(QuadreformSolve, ProductWithAnImpliedIntegerIsLinearized)
{
  Model m;
  m.addvar(0, 0, 3, true);
  m.addvar(0, 0, 3, true);
  m.addvar(0, 0, 9, false);
  m.addvar(1, 0, 2, false);
  m.qobj = m.zero();
  Model::product(&m.qobj, 2, 3, -1.0);
  m.addrow({-2, -1, 1, 0}, 0, 0);
  Model reference = m;
  reference.integer[2] = true;
  double best = 0.0;
  ASSERT_TRUE(reference.enumerate(&best));
  EXPECT_EQ(best, -16.0);
  for (int32_t method :
       {ZLM_MIO_QCQO_REFORMULATION_METHOD_FREE, ZLM_MIO_QCQO_REFORMULATION_METHOD_LINEARIZATION})
    solveandjudge(env, m, method, "implied integer", false, nullptr, &reference);
}

// ---- The reformulated task itself ------------------------------------------------------------

struct Reformed {
  int32_t numvar = 0, numcon = 0, numqobj = 0;
};

Reformed reformulate(ZLMenv_t env, const Model &m, int32_t method, bool *made)
{
  ZLMtask_t task = m.build(env);
  const ZLMI_settings s = ZLMI_settings_create(0, 1, false, 0, 0);
  ZLMtask_t clone = nullptr;
  EXPECT_EQ(ZLMI_quadreform(s, std::chrono::steady_clock::now(), task, method, &clone),
            ZLMI_RES_OK);
  Reformed r;
  *made = clone != nullptr;
  if (clone) {
    EXPECT_EQ(ZLM_getnumvar(clone, &r.numvar), ZLM_RES_OK);
    EXPECT_EQ(ZLM_getnumcon(clone, &r.numcon), ZLM_RES_OK);
    EXPECT_EQ(ZLM_getnumqobjnz(clone, &r.numqobj), ZLM_RES_OK);
  }
  ZLM_deletetask(&clone);
  ZLM_deletetask(&task);
  return r;
}

TEST_F(QuadreformSolve, LinearizationAddsTheRowsTheSignNeeds)
{
  const struct {
    double coef;
    bool inrow;
    int32_t rows;  // McCormick rows added
  } cases[] = {{1.0, false, 1}, {-1.0, false, 2}, {1.0, true, 3}};
  for (const auto &c : cases) {
    Model m;
    m.addvar(0, 0, 1, true);
    m.addvar(0, 0, 1, true);
    m.qobj = m.zero();
    Model::product(&m.qobj, 0, 1, c.coef);
    std::vector<std::vector<double>> q;
    if (c.inrow) {
      q = m.zero();
      Model::product(&q, 0, 1, 1.0);
    }
    m.addrow({1, 1}, -inf, 2, q);
    bool made = false;
    const Reformed r = reformulate(env, m, 3 /* linearization */, &made);
    ASSERT_TRUE(made);
    EXPECT_EQ(r.numvar, 3) << c.coef;
    EXPECT_EQ(r.numcon, 1 + c.rows) << c.coef;
    EXPECT_EQ(r.numqobj, 0);
  }
}

TEST_F(QuadreformSolve, SquaresOfBinariesBecomeLinearTerms)
{
  // A concave objective over binaries only: every square is the binary
  // itself, so the free choice linearizes and adds nothing.
  Model m;
  for (int k = 0; k < 3; ++k) m.addvar(1, 0, 1, true);
  m.qobj = m.zero();
  for (int32_t k = 0; k < 3; ++k) Model::product(&m.qobj, k, k, -2.0);
  m.addrow({1, 1, 1}, -inf, 2);
  bool made = false;
  const Reformed r = reformulate(env, m, 0, &made);
  ASSERT_TRUE(made);
  EXPECT_EQ(r.numvar, 3);
  EXPECT_EQ(r.numcon, 1);
  EXPECT_EQ(r.numqobj, 0);
  solveandjudge(env, m, ZLM_MIO_QCQO_REFORMULATION_METHOD_FREE, "binary squares");
}

TEST_F(QuadreformSolve, GeneralIntegerFactorIsExpandedOnce)
{
  // x in [0, 5] (three digits) times y0 and y1 in [0, 2]: one expansion
  // row, per product one product row and 4 rows per digit less the one a
  // zero lower bound leaves out.
  Model m;
  m.addvar(0, 0, 5, true);
  m.addvar(0, 0, 2, false);
  m.addvar(0, 0, 2, false);
  m.qobj = m.zero();
  Model::product(&m.qobj, 0, 1, -1.0);
  Model::product(&m.qobj, 0, 2, -1.0);
  m.addrow({1, 1, 1}, -inf, 6);
  bool made = false;
  const Reformed r = reformulate(env, m, 3, &made);
  ASSERT_TRUE(made);
  // 2 product variables, 3 digits, 2 x 3 digit products.
  EXPECT_EQ(r.numvar, 3 + 2 + 3 + 6);
  EXPECT_EQ(r.numcon, 1 + 1 + 2 * (1 + 3 * 3));
}

// A feasible start point of the task stays feasible in the reformulation:
// the new variables get the products' and digits' values.
TEST_F(QuadreformSolve, StartPointIsCarriedIntoTheNewVariables)
{
  std::mt19937 rng(21);
  int32_t checked = 0;
  for (int k = 0; k < 12; ++k) {
    const Model m = randommodel(rng, k % 2 == 1, k >= 4);
    if (!m.feasible(m.lb, 1e-9)) continue;
    ZLMtask_t task = m.build(env);
    ASSERT_EQ(ZLM_putxx(task, ZLM_SOL_ITG, m.lb.data()), ZLM_RES_OK);
    const ZLMI_settings s = ZLMI_settings_create(0, 1, false, 0, 0);
    ZLMtask_t clone = nullptr;
    ASSERT_EQ(ZLMI_quadreform(s, std::chrono::steady_clock::now(), task, 0, &clone), ZLMI_RES_OK);
    ASSERT_NE(clone, nullptr);
    int32_t n = 0, rows = 0;
    ASSERT_EQ(ZLM_getnumvar(clone, &n), ZLM_RES_OK);
    ASSERT_EQ(ZLM_getnumcon(clone, &rows), ZLM_RES_OK);
    ASSERT_GT(n, m.n());
    std::vector<double> xx(n), val(n);
    std::vector<int32_t> sub(n);
    ASSERT_EQ(ZLM_getxx(clone, ZLM_SOL_ITG, xx.data()), ZLM_RES_OK);
    for (int32_t j = 0; j < n; ++j) {
      int32_t key = 0;
      double lo = 0, up = 0;
      ASSERT_EQ(ZLM_getvarbound(clone, j, &key, &lo, &up), ZLM_RES_OK);
      if (j < m.n()) EXPECT_EQ(xx[j], m.lb[j]);
      EXPECT_GE(xx[j], lo - 1e-9) << j;
      EXPECT_LE(xx[j], up + 1e-9) << j;
    }
    for (int32_t i = 0; i < rows; ++i) {
      int32_t nz = 0, key = 0;
      double lo = 0, up = 0, act = 0;
      ASSERT_EQ(ZLM_getarow(clone, i, &nz, sub.data(), val.data()), ZLM_RES_OK);
      ASSERT_EQ(ZLM_getconbound(clone, i, &key, &lo, &up), ZLM_RES_OK);
      for (int32_t t = 0; t < nz; ++t) act += val[t] * xx[sub[t]];
      if (key != ZLM_BK_UP && key != ZLM_BK_FR) EXPECT_GE(act, lo - 1e-9) << i;
      if (key != ZLM_BK_LO && key != ZLM_BK_FR) EXPECT_LE(act, up + 1e-9) << i;
    }
    ++checked;
    ZLM_deletetask(&clone);
    ZLM_deletetask(&task);
  }
  EXPECT_GT(checked, 0);
}

// The outcome of a search on a reformulation is judged on the task: a
// solution whose objective differs there is no longer called optimal, one
// that violates the task's rows gets no status.
TEST_F(QuadreformSolve, TakebackJudgesTheSolutionOnTheTask)
{
  const ZLMI_settings s = ZLMI_settings_create(0, 1, false, 0, 0);
  const struct {
    double shift;    // added to the reformulation's objective
    double point;    // value of both variables
    int32_t result;  // what the gap termination becomes
  } cases[] = {
      {0.0, 1.0, ZLMI_RES_TRM_MIO_REL_GAP},
      {0.5, 1.0, ZLMI_RES_OK},
      {0.0, 2.0, ZLMI_RES_TRM_INTERNAL_STOP},  // x0 + x1 <= 2 violated
  };
  for (const auto &c : cases) {
    Model m = binaryproduct();
    m.ub = {2, 2};
    ZLMtask_t task = m.build(env), reformed = nullptr;
    ASSERT_EQ(ZLM_clonetask(task, &reformed), ZLM_RES_OK);
    ASSERT_EQ(ZLM_putcfix(reformed, c.shift), ZLM_RES_OK);
    const double x[2] = {c.point, c.point};
    ASSERT_EQ(ZLM_putxx(reformed, ZLM_SOL_ITG, x), ZLM_RES_OK);
    zolmainfo_putiinf(reformed, ZLM_IINF_MIO_NUM_INT_SOLUTIONS, 1);
    EXPECT_EQ(ZLMI_quadreform_takeback(task, reformed, s, ZLMI_RES_TRM_MIO_REL_GAP), c.result)
        << c.shift << " " << c.point;
    std::vector<double> xx(2);
    ASSERT_EQ(ZLM_getxx(task, ZLM_SOL_ITG, xx.data()), ZLM_RES_OK);
    EXPECT_EQ(xx[0], c.point);
    double xc = 0.0;
    ASSERT_EQ(ZLM_getxcslice(task, ZLM_SOL_ITG, 0, 1, &xc), ZLM_RES_OK);
    EXPECT_EQ(xc, 2.0 * c.point);
    ZLM_deletetask(&reformed);
    ZLM_deletetask(&task);
  }
}

TEST_F(QuadreformSolve, ConvexRowWhoseKeptPartIsNotConvexStaysQuadratic)
{
  // (x0 - y)^2 with x0 integer in [0, 3] and y free: the row is convex, its
  // kept part -2 x0 y + y^2 (y unbounded) is not, so the row stays wholly
  // quadratic; nothing is left to linearize and no clone is made.
  Model m;
  m.addvar(0, 0, 3, true);
  m.addvar(1, -1e30, 1e30, false);
  m.qobj = m.zero();
  Model::product(&m.qobj, 0, 0, 1.0);
  Model::product(&m.qobj, 0, 1, -2.0);
  Model::product(&m.qobj, 1, 1, 1.0);
  bool made = false;
  reformulate(env, m, 0, &made);
  EXPECT_FALSE(made);
}

}  // namespace

namespace {

// The bounds of the clone's first n variables.
void clonebounds(ZLMenv_t env, const Model &m, std::vector<double> *lb, std::vector<double> *ub,
                 std::vector<int32_t> *types)
{
  ZLMtask_t task = m.build(env);
  const ZLMI_settings s = ZLMI_settings_create(0, 1, false, 0, 0);
  ZLMtask_t clone = nullptr;
  ASSERT_EQ(ZLMI_quadreform(s, std::chrono::steady_clock::now(), task,
                            ZLM_MIO_QCQO_REFORMULATION_METHOD_LINEARIZATION, &clone),
            ZLMI_RES_OK);
  ASSERT_NE(clone, nullptr);
  lb->assign(m.n(), 0.0);
  ub->assign(m.n(), 0.0);
  types->assign(m.n(), 0);
  for (int32_t j = 0; j < m.n(); ++j) {
    int32_t key = 0;
    ASSERT_EQ(ZLM_getvarbound(clone, j, &key, &(*lb)[j], &(*ub)[j]), ZLM_RES_OK);
    if (key == ZLM_BK_UP || key == ZLM_BK_FR) (*lb)[j] = -inf;
    if (key == ZLM_BK_LO || key == ZLM_BK_FR) (*ub)[j] = inf;
    ASSERT_EQ(ZLM_getvartype(clone, j, &(*types)[j]), ZLM_RES_OK);
  }
  ZLM_deletetask(&clone);
  ZLM_deletetask(&task);
}

}  // namespace

// The first step tightens the bounds the clone takes by the presolve's
// reductions on the linear rows: a row side rounded by the common divisor
// of its integer coefficients, a continuous variable that an equation holds
// integer, and continuous variables get the bounds their rows imply. The products' rows are built
// on these bounds, and the solve reaches the optimum all the same.
TEST_F(QuadreformSolve, LinearRowsTightenTheBoundsTheCloneTakes)
{
  struct tightcase {
    const char *what;
    Model m;
    std::vector<double> lb, ub;  // the clone's bounds of the task's variables
    int32_t implied;             // a continuous variable that becomes integer, or -1
    double optimum;              // of the minimization
  };
  std::vector<tightcase> cases;
  {
    // min -b x - y / 2, b binary, x and y continuous in [0, 10], x <= y and
    // x + y <= 1: bounds 1 from the second row, optimum -3/4 at x = y = 1/2.
    Model m;
    m.addvar(0, 0, 1, true);
    m.addvar(0, 0, 10, false);
    m.addvar(-0.5, 0, 10, false);
    m.qobj = m.zero();
    Model::product(&m.qobj, 0, 1, -1.0);
    m.addrow({0, 1, -1}, -inf, 0);
    m.addrow({0, 1, 1}, -inf, 1);
    cases.push_back({"continuous", m, {0, 0, 0}, {1, 1, 1}, -1, -0.75});
  }
  {
    // min -x0 x1 over integers in [0, 10] with 2 x0 + 2 x1 <= 5.
    Model m;
    m.addvar(0, 0, 10, true);
    m.addvar(0, 0, 10, true);
    m.qobj = m.zero();
    Model::product(&m.qobj, 0, 1, -1.0);
    m.addrow({2, 2}, -inf, 5);
    cases.push_back({"common divisor", m, {0, 0}, {2, 2}, -1, -1});
  }
  {
    // min z - x z with x = 2 y1 + y2 (y integer in [0, 3]): x integer in
    // [0, 9], optimum -16 at x = 9, z = 2.
    Model m;
    m.addvar(0, 0, 3, true);
    m.addvar(0, 0, 3, true);
    m.addvar(0, 0, 20, false);
    m.addvar(1, 0, 2, false);
    m.qobj = m.zero();
    Model::product(&m.qobj, 2, 3, -1.0);
    m.addrow({-2, -1, 1, 0}, 0, 0);
    cases.push_back({"implied integer", m, {0, 0, 0, 0}, {3, 3, 9, 2}, 2, -16});
  }
  for (const tightcase &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> lb, ub;
    std::vector<int32_t> types;
    clonebounds(env, c.m, &lb, &ub, &types);
    for (int32_t j = 0; j < c.m.n(); ++j) {
      EXPECT_NEAR(lb[j], c.lb[j], 1e-6) << j;
      EXPECT_NEAR(ub[j], c.ub[j], 1e-6) << j;
    }
    if (c.implied >= 0) EXPECT_EQ(types[c.implied], ZLM_VAR_TYPE_INT);
    ZLMtask_t task = c.m.build(env);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_MIO_QCQO_REFORMULATION_METHOD,
                              ZLM_MIO_QCQO_REFORMULATION_METHOD_LINEARIZATION),
              ZLM_RES_OK);
    ZLMrescodee trm = ZLM_RES_OK;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), ZLM_RES_OK);
    int32_t solsta = -1;
    ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_ITG, &solsta), ZLM_RES_OK);
    EXPECT_EQ(solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
    std::vector<double> x(static_cast<size_t>(c.m.n()));
    ASSERT_EQ(ZLM_getxx(task, ZLM_SOL_ITG, x.data()), ZLM_RES_OK);
    EXPECT_TRUE(c.m.feasible(x, 1e-6));
    EXPECT_NEAR(c.m.objective(x), c.optimum, 1e-6);
    ZLM_deletetask(&task);
  }
}

// The bounds the clone takes hold every integer point of the linear rows:
// random rows (some of them equations) over small general integers and a
// binary, a nonconvex objective and a quadratic row the step must not read;
// every grid point that meets the linear rows lies within the clone's
// bounds, and some models are tightened.
TEST_F(QuadreformSolve, TightenedBoundsKeepEveryPointOfTheLinearRows)
{
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coef(-4, 4), lo(-2, 0), width(1, 4), side(-3, 6);
  int32_t tightened = 0;
  for (int k = 0; k < 150; ++k) {
    SCOPED_TRACE(testing::Message() << "model " << k);
    Model m;
    for (int j = 0; j < 3; ++j) {
      const double l = lo(rng);
      m.addvar(coef(rng), l, l + width(rng), true);
    }
    m.addvar(coef(rng), 0, 1, true);
    m.qobj = m.zero();
    Model::product(&m.qobj, 0, 1, coef(rng) == 0 ? 1.0 : -2.0);
    Model::product(&m.qobj, 2, 3, 1.0);
    const int rows = 1 + k % 3;
    for (int r = 0; r < rows; ++r) {
      std::vector<double> a(static_cast<size_t>(m.n()));
      for (double &v : a) v = coef(rng);
      const double b = side(rng);
      if (r == 1 && k % 4 == 0)
        m.addrow(a, b, b);
      else if (r % 2 == 0)
        m.addrow(a, -inf, b);
      else
        m.addrow(a, b - 4, inf);
    }
    // x0 x2 >= 1: a quadratic row whose points the bounds need not keep
    // apart from those of the linear rows.
    std::vector<std::vector<double>> q = m.zero();
    Model::product(&q, 0, 2, 1.0);
    m.addrow(std::vector<double>(static_cast<size_t>(m.n()), 0.0), 1, inf, q);
    std::vector<double> lb, ub;
    std::vector<int32_t> types;
    clonebounds(env, m, &lb, &ub, &types);
    if (HasFatalFailure()) return;
    bool tighter = false;
    for (int32_t j = 0; j < m.n(); ++j) tighter = tighter || lb[j] > m.lb[j] || ub[j] < m.ub[j];
    tightened += tighter;
    std::vector<double> x(static_cast<size_t>(m.n()));
    std::function<void(int32_t)> walk = [&](int32_t j) {
      if (j == m.n()) {
        for (size_t r = 0; r + 1 < m.rows.size(); ++r) {
          const double a = m.activity(r, x);
          if (a < m.rlo[r] - 1e-9 || a > m.rup[r] + 1e-9) return;
        }
        for (int32_t t = 0; t < m.n(); ++t) {
          EXPECT_GE(x[t], lb[t] - 1e-9) << t;
          EXPECT_LE(x[t], ub[t] + 1e-9) << t;
        }
        return;
      }
      for (double v = m.lb[j]; v <= m.ub[j] + 1e-12; v += 1.0) {
        x[j] = v;
        walk(j + 1);
      }
    };
    walk(0);
  }
  EXPECT_GT(tightened, 20);
}
