// Runs stopped early, by an iteration limit or by the progress callback,
// keep their promises: the optimization returns the termination code, and
// what solutions it leaves carry keys and statuses their values hold up.
// The stops are those where a sweep of limits and callback stops over real
// instances found a run that ended the process instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/checker.h"
#include "common/envtask.h"
#include "zolma.h"

namespace {

class StoppedRuns : public EnvTaskTest {
protected:
  zolmatest::Problem load(const std::string &file)
  {
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/" + file;
    EXPECT_EQ(ZLM_readdata(task, path.c_str()), 0);
    EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
    return zolmatest::gather(task);
  }
};

// Whether each nonbasic key of the basic solution names a bound its item
// has; the first item that does not, else an empty text.
std::string keyfault(const std::vector<ZLMint32t> &sk, const std::vector<ZLMint32t> &bk,
                     const char *kind)
{
  for (size_t k = 0; k < sk.size(); ++k) {
    const bool lower = bk[k] == ZLM_BK_LO || bk[k] == ZLM_BK_RA || bk[k] == ZLM_BK_FX;
    const bool upper = bk[k] == ZLM_BK_UP || bk[k] == ZLM_BK_RA || bk[k] == ZLM_BK_FX;
    if ((sk[k] == ZLM_SK_LOW && !lower) || (sk[k] == ZLM_SK_UPR && !upper) ||
        (sk[k] == ZLM_SK_FIX && bk[k] != ZLM_BK_FX) || sk[k] == ZLM_SK_INF)
      return std::string(kind) + " " + std::to_string(k) + " key " + std::to_string(sk[k]) +
             " bound key " + std::to_string(bk[k]);
  }
  return "";
}

// The primal-dual simplex stopped within a few iterations hands back the
// statuses of its own view: fit2p's run on its dual form gave the
// undualizer an upper status on free dual columns, which stopped the
// process, and sc50a's run on the primal form gave a column without an
// upper bound the key of one. Its point was the engine's reading of the
// basis before the run's transforms were undone: rows keyed at a bound
// away from it.
TEST_F(StoppedRuns, PrimalDualSimplexAtItsIterationLimitKeepsKeysOfTheTasksBounds)
{
  const struct {
    const char *file;
    ZLMint32t form, limit;
  } cases[] = {
      {"netlib/fit2p.mps.gz", ZLM_SOLVE_FREE, 5},   {"netlib/fit2p.mps.gz", ZLM_SOLVE_FREE, 10},
      {"netlib/sc50a.mps.gz", ZLM_SOLVE_PRIMAL, 1}, {"netlib/sc50a.mps.gz", ZLM_SOLVE_DUAL, 1},
      {"netlib/afiro.mps.gz", ZLM_SOLVE_FREE, 1},   {"netlib/e226.mps.gz", ZLM_SOLVE_FREE, 10},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.file << " form " << c.form << " limit " << c.limit);
    ZLM_deletetask(&task);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    const zolmatest::Problem p = load(c.file);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_PRIMAL_DUAL_SIMPLEX), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, c.form), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_MAX_ITERATIONS, c.limit), 0);
    ZLMrescodee trm = ZLM_RES_OK;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), ZLM_RES_OK);
    EXPECT_EQ(trm, ZLM_RES_TRM_MAX_ITERATIONS);
    ZLMbooleant defined = 0;
    ASSERT_EQ(ZLM_solutiondef(task, ZLM_SOL_BAS, &defined), 0);
    ASSERT_TRUE(defined);
    ZLMint32t solsta = -1;
    ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_BAS, &solsta), 0);
    EXPECT_EQ(solsta, ZLM_SOL_STA_UNKNOWN);
    std::vector<ZLMint32t> skc(p.numcon), skx(p.numvar);
    ASSERT_EQ(ZLM_getskc(task, ZLM_SOL_BAS, skc.data()), 0);
    ASSERT_EQ(ZLM_getskx(task, ZLM_SOL_BAS, skx.data()), 0);
    EXPECT_EQ(std::count(skc.begin(), skc.end(), ZLM_SK_BAS) +
                  std::count(skx.begin(), skx.end(), ZLM_SK_BAS),
              p.numcon);
    EXPECT_EQ(keyfault(skc, p.bkc, "constraint"), "");
    EXPECT_EQ(keyfault(skx, p.bkx, "variable"), "");
    // The basis's own point: each nonbasic item on the bound its key names
    // and the rows' activities those of the columns.
    const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_BAS);
    EXPECT_EQ(zolmatest::check_basis(p, skc, skx, s, 1e-6), "");
  }
}

// A stop at the k-th progress call, one k after another through the run:
// rgn restarts its search after the root, and a stop inside the restart
// left the final polish of the incumbent without a relaxation to solve on.
int32_t stopat(ZLMtask_t, void *handle, ZLMint32t, const ZLMrealt *, const ZLMint32t *,
               const ZLMint64t *)
{
  int32_t *left = static_cast<int32_t *>(handle);
  return --*left <= 0 ? 1 : 0;
}

TEST_F(StoppedRuns, MixedIntegerStoppedByTheCallbackAnywhereKeepsAFeasibleIncumbent)
{
  const zolmatest::Problem p = load("miplib3/rgn.mps.gz");
  const double optimum = 82.1999992;  // MIPLIB 3
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_MIXED_INT), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1), 0);
  for (int32_t k = 1; k <= 16; ++k) {
    SCOPED_TRACE(testing::Message() << "stop at call " << k);
    int32_t left = k;
    ASSERT_EQ(ZLM_putcallbackfunc(task, stopat, &left), 0);
    ZLMrescodee trm = ZLM_RES_OK;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), ZLM_RES_OK);
    EXPECT_TRUE(trm == ZLM_RES_TRM_USER_CALLBACK || trm == ZLM_RES_OK) << trm;
    ZLMbooleant defined = 0;
    ASSERT_EQ(ZLM_solutiondef(task, ZLM_SOL_ITG, &defined), 0);
    if (!defined) continue;
    const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_ITG);
    if (s.solsta == ZLM_SOL_STA_UNKNOWN) continue;
    EXPECT_TRUE(s.solsta == ZLM_SOL_STA_PRIM_FEAS || s.solsta == ZLM_SOL_STA_INTEGER_OPTIMAL)
        << s.solsta;
    const zolmatest::Check c = zolmatest::check(p, s, 1.0, 1e-6);
    EXPECT_LE(zolmatest::relative(p, c).primal, 1e-6);
    EXPECT_LE(c.intviol, 1e-6);
    if (s.solsta == ZLM_SOL_STA_INTEGER_OPTIMAL)
      EXPECT_NEAR(c.pobj, optimum, 1e-4 * optimum);
    else
      EXPECT_GE(c.pobj, optimum - 1e-4 * optimum);
  }
}

}  // namespace

namespace {

// Out of space in the middle of a run: the allocation limit of a debug
// environment fails the k-th allocation, for each k from where the file is
// read on. The optimization answers with the space code (or succeeds when
// the limit comes after its last allocation), never by ending the process:
// afiro's dual simplex with presolve failed a factorization and then
// solved with the unfinished factor while closing the run, and sc50a's
// interior point lost the primal-dual simplex's factor set-up failure
// (an exception no caller took) in its basis identification.
TEST(StoppedRunsSpace, AnAllocationFailureAnywhereGivesTheSpaceCode)
{
  const struct {
    const char *file;
    ZLMint32t optimizer, presolve;
  } cases[] = {
      {"netlib/afiro.mps.gz", ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_PRESOLVE_MODE_ON},
      {"netlib/sc50a.mps.gz", ZLM_OPTIMIZER_INTPNT, ZLM_PRESOLVE_MODE_OFF},
  };
  for (const auto &c : cases) {
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/" + c.file;
    int32_t optimized = 0, failed = 0;
    for (ZLMint64t limit = 100; limit <= 1500; limit += 7) {
      SCOPED_TRACE(testing::Message() << c.file << " allocation limit " << limit);
      ZLMenv_t env = nullptr;
      ZLMtask_t task = nullptr;
      if (ZLM_makeenvdebug(&env, limit, "") != ZLM_RES_OK) continue;
      if (ZLM_maketask(env, 0, 0, &task) == ZLM_RES_OK &&
          ZLM_readdata(task, path.c_str()) == ZLM_RES_OK &&
          ZLM_putintparam(task, ZLM_IPAR_LOG, 0) == ZLM_RES_OK &&
          ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, c.optimizer) == ZLM_RES_OK &&
          ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, c.presolve) == ZLM_RES_OK) {
        const ZLMrescodee r = ZLM_optimize(task);
        EXPECT_TRUE(r == ZLM_RES_OK || r == ZLM_RES_ERR_SPACE) << r;
        ++optimized;
        failed += r == ZLM_RES_ERR_SPACE;
      }
      ZLM_deletetask(&task);
      ZLM_deleteenv(&env);
    }
    // The limits reach into the optimization, and past it.
    EXPECT_GT(failed, 0) << c.file;
    EXPECT_GT(optimized, failed) << c.file;
  }
}

}  // namespace
