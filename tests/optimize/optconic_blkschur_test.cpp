// The conic front end on a real linear problem with dense columns (perold:
// seven columns stay out of the sparse factor), its factorization once with
// the dense-column kernel and once with the block-Schur record: both answers
// are optimal by the independent checker and agree in their objective.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/checker.h"
#include "common/envtask.h"
#include "math/math_fixture.h"
#include "optimize/optconic.h"
#include "zolma.h"

namespace {

using Task = EnvTask;

// Runs the front end on the linear problem p with the given route of the
// dense columns; the answer in the checker's form.
zolmatest::Solution solve(ZLMtask_t task, const zolmatest::Problem &p, int32_t blkschur,
                          int32_t *kind)
{
  MathEnv me;
  sysenvt *sys = me.env();
  cottont *cotton = cotton_create(sys, 1);
  bufenv *buf2 = bufenv_create(sys, 64, 0);
  const int32_t m = p.numcon, n = p.numvar;
  // Column-stored A with the room the front end works in.
  std::vector<int64_t> ptrb(n + 1, 0), ptre(n + 1, 0);
  for (int32_t j : p.asubj) ++ptre[j + 1];
  for (int32_t j = 0; j < n; ++j) ptre[j + 1] += ptre[j];
  for (int32_t j = 0; j < n; ++j) ptrb[j] = ptre[j];
  const int64_t nz = static_cast<int64_t>(p.aval.size());
  const int64_t cap = optconic_matrixcapacity(n, nz) + 1;
  std::vector<int32_t> sub(cap, 0);
  std::vector<double> val(cap, 0.0);
  for (size_t t = 0; t < p.aval.size(); ++t) {
    const int64_t at = ptre[p.asubj[t]]++;
    sub[at] = p.asubi[t];
    val[at] = p.aval[t];
  }
  optsett sett;
  optconic_setdefaults(&sett);
  sett.blkschur = blkschur;
  sett.num_chunks = 1;
  // Presolve as the task would run it: the dense columns of this problem
  // arise in the presolved form.
  auto ip = [task](int32_t i) {
    int32_t v = 0;
    EXPECT_EQ(ZLM_getintparam(task, i, &v), 0);
    return v;
  };
  sett.presolve_use = ip(ZLM_IPAR_PRESOLVE_USE);
  sett.presolve_lindep_use = ip(ZLM_IPAR_PRESOLVE_LINDEP_USE);
  sett.presolve_lindep_new = ip(ZLM_IPAR_PRESOLVE_LINDEP_NEW) != 0;
  sett.presolve_lindep_abs_work_trh = ip(ZLM_IPAR_PRESOLVE_LINDEP_ABS_WORK_TRH);
  sett.presolve_lindep_rel_work_trh = ip(ZLM_IPAR_PRESOLVE_LINDEP_REL_WORK_TRH);
  sett.presolve_eliminator_max_num_tries = ip(ZLM_IPAR_PRESOLVE_ELIMINATOR_MAX_NUM_TRIES);
  sett.presolve_eliminator_max_fill = ip(ZLM_IPAR_PRESOLVE_ELIMINATOR_MAX_FILL);
  sett.presolve_max_num_pass = ip(ZLM_IPAR_PRESOLVE_MAX_NUM_PASS);
  sett.presolve_max_num_reductions = ip(ZLM_IPAR_PRESOLVE_MAX_NUM_REDUCTIONS);
  zolmatest::Solution s;
  for (std::vector<double> *v : {&s.xc, &s.y, &s.slc, &s.suc}) v->assign(m, 0.0);
  for (std::vector<double> *v : {&s.xx, &s.slx, &s.sux, &s.snx}) v->assign(n, 0.0);
  std::vector<int32_t> skc(m, 0), skx(n, 0), conesta(1, 0);
  std::vector<int64_t> offsets(1, 0);
  std::vector<double> conedual(1, 0.0);
  std::vector<double> c = p.c;
  optconicinfot info{};
  int32_t extra1 = 0, extra2 = 0;
  *kind = optconic_optimize(
      sys, cotton, me.menv()->buffers, buf2, me.menv(), "perold", &sett, m, n, 0, c.data(), nullptr,
      p.cfix, cap, 0, ptrb.data(), ptre.data(), sub.data(), val.data(), nullptr, p.bkc.data(),
      p.blc.data(), p.buc.data(), p.bkx.data(), p.blx.data(), p.bux.data(), nullptr, nullptr, 0,
      &s.prosta, &s.solsta, skc.data(), skx.data(), conesta.data(), offsets.data(), s.xc.data(),
      s.xx.data(), nullptr, s.y.data(), conedual.data(), offsets.data(), s.slc.data(), s.suc.data(),
      s.slx.data(), s.sux.data(), nullptr, 0, &extra1, &extra2, nullptr, nullptr, nullptr, nullptr,
      nullptr, nullptr, nullptr, nullptr, nullptr, &info, nullptr, nullptr);
  bufenv_destroy(&buf2);
  cotton_destroy(&cotton);
  return s;
}

TEST(ConicFrontEnd, DenseColumnsThroughEitherRoute)
{
  Task t;
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/public/perold.mps.gz";
  ASSERT_EQ(ZLM_putintparam(t.task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_RELAXED), 0);
  ASSERT_EQ(ZLM_readdata(t.task, path.c_str()), 0) << path;
  const zolmatest::Problem p = zolmatest::gather(t.task);
  ASSERT_EQ(p.sense, ZLM_OBJECTIVE_SENSE_MINIMIZE);
  const double optimum = -9.3807580773e+03;  // the published value
  double objective[2] = {0.0, 0.0};
  for (int32_t record : {0, 1}) {
    SCOPED_TRACE(record);
    int32_t kind = -1;
    const zolmatest::Solution s = solve(t.task, p, record, &kind);
    ASSERT_EQ(kind, 0);
    ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
    const zolmatest::Check k = zolmatest::check(p, s, 1.0, 1e-6);
    const double scale = 1.0 + std::fabs(optimum);
    EXPECT_LE(k.pviol, 1e-6 * scale);
    EXPECT_LE(k.dviol, 1e-6 * scale);
    EXPECT_NEAR(k.pobj, optimum, 1e-6 * scale);
    EXPECT_NEAR(k.dobj, optimum, 1e-6 * scale);
    objective[record] = k.pobj;
  }
  EXPECT_NEAR(objective[0], objective[1], 1e-7 * (1.0 + std::fabs(optimum)));
}

}  // namespace
