// Hot-started simplex runs next to certificates of primal infeasibility:
// the re-solve from the basis of a certificate after the row that made the
// task infeasible is gone, and a hot re-solve that ends with a
// certificate. Answers are judged by the shared checker.
#include "task_fixture.h"

#include "common/checker.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

class SimplexHotCertificate : public TaskTest {
protected:
  // A task of its own with the netlib instance, log off.
  ZLMtask_t read(const char *file)
  {
    ZLMtask_t t = nullptr;
    EXPECT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/" + file + ".mps.gz";
    EXPECT_EQ(ZLM_readdata(t, path.c_str()), 0);
    EXPECT_EQ(ZLM_putintparam(t, ZLM_IPAR_LOG, 0), 0);
    return t;
  }
  static int64_t iterations(ZLMtask_t t)
  {
    ZLMint64t it = -1;
    EXPECT_EQ(ZLM_getlintinf(t, ZLM_LIINF_SIMPLEX_ITER, &it), 0);
    return it;
  }
  // The clone of t solved once from t's basic solution and once cold.
  struct Runs {
    zolmatest::Solution hot, cold;
    int64_t hotiter = 0, colditer = 0;
  };
  Runs hotandcold(ZLMtask_t t, const zolmatest::Problem &p, ZLMint32t optimizer)
  {
    Runs r;
    ZLMtask_t c = nullptr;
    EXPECT_EQ(ZLM_clonetask(t, &c), 0);
    EXPECT_EQ(ZLM_putintparam(c, ZLM_IPAR_OPTIMIZER, optimizer), 0);
    EXPECT_EQ(ZLM_optimize(c), 0);
    r.hot = zolmatest::fetch(c, p, ZLM_SOL_BAS);
    r.hotiter = iterations(c);
    EXPECT_EQ(ZLM_deletesolution(c, ZLM_SOL_BAS), 0);
    EXPECT_EQ(ZLM_deletesolution(c, ZLM_SOL_ITR), 0);
    EXPECT_EQ(ZLM_optimize(c), 0);
    r.cold = zolmatest::fetch(c, p, ZLM_SOL_BAS);
    r.colditer = iterations(c);
    ZLM_deletetask(&c);
    return r;
  }
};

// An instance cut off below its optimum z* by c'x <= z* - 1e-2 max(1, |z*|)
// ends with a certificate; without the cut, the certificate's basis is one
// row away from an optimal one. Postsolved, that basis has fewer basic
// items than rows, and the engine completed it by the first logicals not
// yet basic, which can leave it near singular: the dual simplex needed 505
// (stocfor2) and 1067 (80bau3b) iterations where a cold run needs 1129 and
// 3104 (pilot87: 16143 against 7234). Completed by the logicals of the rows
// the factorization leaves unpivoted, the runs take 52 and 405. The primal
// simplex, which starts in its phase 1 from that basis, is held to half a
// cold run. Elsewhere the basis has one basic item more than rows (the
// cut's slack was nonbasic); when the first ones in column order were kept
// and the rest put at a bound, the basis could be singular and was
// repaired with a logical: the primal simplex took 229 (stocfor2) and 442
// (woodw) iterations where a cold run takes 1207 and 1231. Choosing the
// item that leaves from the null vector of the over-full set, they take
// 65 and 103.
TEST_F(SimplexHotCertificate, ReSolveFromTheBasisOfACertificateAfterTheCutIsGone)
{
  const struct {
    const char *file;
    double optimum;
    ZLMint32t optimizer;
    double share;  // of the cold run's iterations the hot run may take
  } cases[] = {{"stocfor2", -3.9024408538e+04, ZLM_OPTIMIZER_DUAL_SIMPLEX, 0.25},
               {"80bau3b", 9.8722419241e+05, ZLM_OPTIMIZER_DUAL_SIMPLEX, 0.25},
               {"stocfor2", -3.9024408538e+04, ZLM_OPTIMIZER_PRIMAL_SIMPLEX, 0.15},
               {"80bau3b", 9.8722419241e+05, ZLM_OPTIMIZER_PRIMAL_SIMPLEX, 0.5},
               {"woodw", 1.3044763331e+00, ZLM_OPTIMIZER_PRIMAL_SIMPLEX, 0.15}};
  for (const auto &k : cases) {
    SCOPED_TRACE(std::string(k.file) +
                 (k.optimizer == ZLM_OPTIMIZER_DUAL_SIMPLEX ? " dual" : " primal"));
    ZLMtask_t t = read(k.file);
    const zolmatest::Problem original = zolmatest::gather(t);
    ASSERT_EQ(zolmatest::appendcutbelow(t, original, k.optimum), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DUAL_SIMPLEX), 0);
    ASSERT_EQ(ZLM_optimize(t), 0);
    ZLMint32t solsta = -1;
    ASSERT_EQ(ZLM_getsolsta(t, ZLM_SOL_BAS, &solsta), 0);
    ASSERT_EQ(solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
    const ZLMint32t last = original.numcon;
    ASSERT_EQ(ZLM_removecons(t, 1, &last), 0);
    const Runs r = hotandcold(t, original, k.optimizer);
    for (const zolmatest::Solution *s : {&r.hot, &r.cold}) {
      ASSERT_EQ(s->solsta, ZLM_SOL_STA_OPTIMAL);
      const zolmatest::Check c = zolmatest::check(original, *s, 1.0, 1e-6);
      EXPECT_NEAR(c.pobj, k.optimum, 1e-8 * std::fabs(k.optimum));
      EXPECT_NEAR(c.dobj, k.optimum, 1e-8 * std::fabs(k.optimum));
    }
    EXPECT_LE(static_cast<double>(r.hotiter), k.share * static_cast<double>(r.colditer))
        << r.hotiter << " hot, " << r.colditer << " cold";
    ZLM_deletetask(&t);
  }
}

// A hot re-solve through presolve (the first cost raised by 1 after an
// optimal run) reduces the task as far as a cold run's presolve does: the
// engine's problem has no more rows, and the answer is optimal on a
// regular basis. The hot path ran without the doubleton passes and kept
// 217 rows of scfxm1 where the cold one keeps 214 (pilot87's certificate
// basis after its cut: 1710 against 1651).
TEST_F(SimplexHotCertificate, HotPresolveReducesAsFarAsTheColdOne)
{
  for (const char *file : {"scfxm1", "25fv47"}) {
    SCOPED_TRACE(file);
    ZLMtask_t t = read(file);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DUAL_SIMPLEX), 0);
    ASSERT_EQ(ZLM_optimize(t), 0);
    double c0 = 0.0;
    ASSERT_EQ(ZLM_getcj(t, 0, &c0), 0);
    ASSERT_EQ(ZLM_putcj(t, 0, c0 + 1.0), 0);
    const zolmatest::Problem p = zolmatest::gather(t);
    ZLMtask_t c = nullptr;
    ASSERT_EQ(ZLM_clonetask(t, &c), 0);
    ZLMint32t hotrows = -1, coldrows = -1;
    ASSERT_EQ(ZLM_optimize(c), 0);
    ASSERT_EQ(ZLM_getintinf(c, ZLM_IINF_SIM_NUMCON, &hotrows), 0);
    const zolmatest::Solution hot = zolmatest::fetch(c, p, ZLM_SOL_BAS);
    std::vector<ZLMint32t> skc(static_cast<size_t>(p.numcon)), skx(static_cast<size_t>(p.numvar));
    ASSERT_EQ(ZLM_getskc(c, ZLM_SOL_BAS, skc.data()), 0);
    ASSERT_EQ(ZLM_getskx(c, ZLM_SOL_BAS, skx.data()), 0);
    ASSERT_EQ(ZLM_deletesolution(c, ZLM_SOL_BAS), 0);
    ASSERT_EQ(ZLM_deletesolution(c, ZLM_SOL_ITR), 0);
    ASSERT_EQ(ZLM_optimize(c), 0);
    ASSERT_EQ(ZLM_getintinf(c, ZLM_IINF_SIM_NUMCON, &coldrows), 0);
    const zolmatest::Solution cold = zolmatest::fetch(c, p, ZLM_SOL_BAS);
    ZLM_deletetask(&c);
    ZLM_deletetask(&t);
    EXPECT_GT(hotrows, 0);
    EXPECT_LE(hotrows, coldrows);
    ASSERT_EQ(hot.solsta, ZLM_SOL_STA_OPTIMAL);
    ASSERT_EQ(cold.solsta, ZLM_SOL_STA_OPTIMAL);
    const zolmatest::Check h = zolmatest::check(p, hot, 1.0, 1e-6),
                           k = zolmatest::check(p, cold, 1.0, 1e-6);
    EXPECT_NEAR(h.pobj, k.pobj, 1e-8 * std::max(1.0, std::fabs(k.pobj)));
    EXPECT_NEAR(h.dobj, k.pobj, 1e-8 * std::max(1.0, std::fabs(k.pobj)));
    EXPECT_EQ(zolmatest::check_basis(p, skc, skx, hot, 1e-9), "");
  }
}

// A row of an optimal task fixed far beyond its activity: the hot
// re-solve ends with a certificate of primal infeasibility, on perold
// before its first iteration. Its primal items are those of a cold run
// (none: the certificate is its dual ray); the hot runs kept the values the
// presolve had fixed variables at, up to 621 (perold) and 62.5 (25fv47).
TEST_F(SimplexHotCertificate, CertificateOfAHotReSolveHoldsNoEarlierPrimalValues)
{
  const struct {
    const char *file;
    ZLMint32t row;
  } cases[] = {{"perold", 15}, {"25fv47", 5}};
  for (const auto &k : cases) {
    SCOPED_TRACE(std::string(k.file) + " row " + std::to_string(k.row));
    ZLMtask_t t = read(k.file);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DUAL_SIMPLEX), 0);
    ASSERT_EQ(ZLM_optimize(t), 0);
    ZLMint32t solsta = -1;
    ASSERT_EQ(ZLM_getsolsta(t, ZLM_SOL_BAS, &solsta), 0);
    ASSERT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
    double xc = 0.0;
    ASSERT_EQ(ZLM_getxcslice(t, ZLM_SOL_BAS, k.row, k.row + 1, &xc), 0);
    const double far = xc + 1e3 * (1.0 + std::fabs(xc));
    ASSERT_EQ(ZLM_putconbound(t, k.row, ZLM_BK_FX, far, far), 0);
    const zolmatest::Problem p = zolmatest::gather(t);
    const Runs r = hotandcold(t, p, ZLM_OPTIMIZER_DUAL_SIMPLEX);
    for (const zolmatest::Solution *s : {&r.hot, &r.cold}) {
      ASSERT_EQ(s->solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
      const zolmatest::Check c = zolmatest::check(p, *s, 0.0, 1e-9);
      EXPECT_GT(c.dobj, 0.0);
      EXPECT_LE(c.dviol, 1e-9 * c.dobj);
    }
    EXPECT_EQ(r.hot.xx, r.cold.xx);
    EXPECT_EQ(r.hot.xc, r.cold.xc);
    EXPECT_EQ(*std::max_element(r.hot.xx.begin(), r.hot.xx.end()), 0.0);
    EXPECT_EQ(*std::min_element(r.hot.xx.begin(), r.hot.xx.end()), 0.0);
    ZLM_deletetask(&t);
  }
}

}  // namespace
