// A single cone with no rows whose costs are the rounding of zero, c =
// (-3.6e-15, 7.1e-15, 1.4e-14), solved without presolve. At the start
// point the ray x = e has no residual at all and c'x < 0, so the
// infeasibility test alone took it for a certificate of dual infeasibility
// at iteration 0 (which the driver then refused on the task's scale: status
// unknown). Its c'x lies below the rounding level of a cost of size 1 times
// x, so the run must go on to the optimum of 0, the answer the same cone
// with costs of exactly 0 gets. Judged by the shared checker on the
// problem as read. Below, badly scaled unbounded and infeasible problems
// that must end with a certificate.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "common/checker.h"
#include "common/envtask.h"
#include "zolma.h"

namespace {

struct Case {
  const char *file;
  ZLMint32t form;
};

std::ostream &operator<<(std::ostream &os, const Case &c)
{
  return os << c.file << (c.form == ZLM_SOLVE_DUAL ? " dual" : " primal");
}

const Case kCases[] = {
    {"tinycost_q.cbf", ZLM_SOLVE_PRIMAL}, {"tinycost_q.cbf", ZLM_SOLVE_DUAL},
    {"tinycost_r.cbf", ZLM_SOLVE_PRIMAL}, {"tinycost_r.cbf", ZLM_SOLVE_DUAL},
    {"tinycost_e.cbf", ZLM_SOLVE_PRIMAL}, {"tinycost_e.cbf", ZLM_SOLVE_DUAL},
};

const double kTol = 1e-8;

class RoundingCosts : public EnvTaskTest, public ::testing::WithParamInterface<Case> {};

TEST_P(RoundingCosts, ConeWithoutRowsEndsOptimalNotWithARay)
{
  const Case &c = GetParam();
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/intpntlco/" + c.file;
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, c.form), 0);
  const zolmatest::Problem p = zolmatest::gather(task);
  ZLMint32t trm = -1;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  EXPECT_EQ(trm, ZLM_RES_OK);
  const zolmatest::Solution s = zolmatest::fetch(task, p);
  ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
  const zolmatest::Check k = zolmatest::check(p, s, 1.0, kTol);
  EXPECT_TRUE(k.pcone);
  EXPECT_TRUE(k.dcone);
  const zolmatest::Relative r = zolmatest::relative(p, k);
  EXPECT_LE(r.primal, kTol);
  EXPECT_LE(r.dual, kTol);
  EXPECT_LE(r.gap, kTol);
  EXPECT_NEAR(k.pobj, 0.0, kTol);
}

INSTANTIATE_TEST_SUITE_P(Files, RoundingCosts, ::testing::ValuesIn(kCases));

// Unbounded problems whose data carry factors of about 100 (planted rays,
// the objective running off to -1e7 .. -1e10). Near the end the weights of
// the normal equations spread over 1e14, the factorization met a negative
// pivot at their rounding level, every retry with its small absolute
// regularization failed, and the run ended unknown one or two iterations
// before its ray held. Each must end with a certificate of dual
// infeasibility that holds on the problem as read: c'x < 0, its rows and
// cones within 1e-6 of |c'x|. The dual exponential case depends on the
// BLAS kernel's rounding: with one kernel it reaches its ray at iteration
// 10, with others it stalls from iteration 10 on at c'x of -1.3e10 and
// ends unknown, with one of them before any factorization was retried.
// Its ending does not turn on the regularization, so it may end unknown;
// a certificate it reports must hold all the same. Without the wider
// regularization the ACC case ends unknown under every kernel.
//
// The rotated-cone case is infeasible (a planted problem, maximized, with
// factors of about 100 and rows of terms up to 1e4) and solved in its dual
// form, where its certificate is a ray x of the dual: at the eighth iterate
// the ray had settled on the scaled problem (1.8e-10 of its objective) but
// missed the dual's rows as handed in by 1.05e-6 of it. The relaxed level
// of a settled certificate passed it, the front end refused it on the task
// and the run ended unknown; one more iteration gives a ray that holds.
//
// The second dual power cone case is unbounded and solved in its dual form
// without presolve (the form the free choice takes), where its free
// variables form a cone and the certificate is a ray y of the dual. The
// run stalled with the members' residual A'y at 1.4e-11 beside b'y of
// 7.8e-3, short of the relaxed test by 15%, and ended unknown.
//
// The zero-cone ACC case is unbounded, with bounded columns, and solved in
// its primal form without presolve: its y tends to a ray of its own with
// b'y near 0.73 c'x, so the gap b'y - c'x holds a quarter of -c'x only.
// The ray's ratio settled at 3e-11 from the sixth iterate on, but the
// settled test asked the gap for half; the point shrank to 1e-8 of its
// size and the run ended unknown.
//
// The full-step case is infeasible, one free column against two rows and a
// zero-cone ACC with two empty rows, solved in its primal form without
// presolve: its first full affine step drove the point to 0, where the
// root of the free column's cone read as an ill-posed ray that the front
// end refused (unknown).
//
// The rotated primal case is unbounded, with rotated cones and row factors
// up to 2^6, solved in its primal form without presolve: it stalled with
// tau at 4e-15 and its rows' residual A x at 1.5e-9 beside c'x of -0.024,
// a ratio of 6e-8 against the relaxed test's 1e-9, and ended unknown.
struct RayCase {
  const char *file;
  ZLMint32t form, presolve;
  bool mayendunknown;
  ZLMint32t want = ZLM_SOL_STA_DUAL_INFEAS_CER;
};

std::ostream &operator<<(std::ostream &os, const RayCase &c)
{
  return os << c.file
            << (c.form == ZLM_SOLVE_DUAL     ? " dual"
                : c.form == ZLM_SOLVE_PRIMAL ? " primal"
                                             : " free")
            << (c.presolve == ZLM_PRESOLVE_MODE_OFF ? " nopresolve" : " presolve");
}

const RayCase kRayCases[] = {
    {"coray_accs.ptf", ZLM_SOLVE_FREE, ZLM_PRESOLVE_MODE_OFF, false},
    {"coray_dpow.ptf", ZLM_SOLVE_FREE, ZLM_PRESOLVE_MODE_FREE, false},
    {"coray_dpow.ptf", ZLM_SOLVE_DUAL, ZLM_PRESOLVE_MODE_FREE, false},
    {"coray_pexp.ptf", ZLM_SOLVE_DUAL, ZLM_PRESOLVE_MODE_FREE, false},
    {"coray_dexp.ptf", ZLM_SOLVE_FREE, ZLM_PRESOLVE_MODE_OFF, true},
    {"coray_rotdual.ptf", ZLM_SOLVE_DUAL, ZLM_PRESOLVE_MODE_OFF, false,
     ZLM_SOL_STA_PRIM_INFEAS_CER},
    {"coray_dpowfree.ptf", ZLM_SOLVE_FREE, ZLM_PRESOLVE_MODE_OFF, false},
    {"coray_dpowfree.ptf", ZLM_SOLVE_DUAL, ZLM_PRESOLVE_MODE_OFF, false},
    {"coray_zeroacc.ptf", ZLM_SOLVE_PRIMAL, ZLM_PRESOLVE_MODE_OFF, false},
    {"coray_fullstep.ptf", ZLM_SOLVE_PRIMAL, ZLM_PRESOLVE_MODE_OFF, false,
     ZLM_SOL_STA_PRIM_INFEAS_CER},
    {"coray_rotprimal.ptf", ZLM_SOLVE_PRIMAL, ZLM_PRESOLVE_MODE_OFF, false},
};

const double kRayTol = 1e-6;

class ScaledRays : public EnvTaskTest, public ::testing::WithParamInterface<RayCase> {};

TEST_P(ScaledRays, EndWithACertificateThatHolds)
{
  const RayCase &c = GetParam();
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/intpntlco/" + c.file;
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, c.presolve), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, c.form), 0);
  const zolmatest::Problem p = zolmatest::gather(task);
  ZLMint32t trm = -1;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  const zolmatest::Solution s = zolmatest::fetch(task, p);
  if (c.mayendunknown && s.solsta == ZLM_SOL_STA_UNKNOWN) return;
  ASSERT_EQ(s.solsta, c.want);
  const zolmatest::Check k = zolmatest::check(p, s, 0.0, kRayTol);
  const double sense = p.sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
  if (c.want == ZLM_SOL_STA_PRIM_INFEAS_CER) {
    // A dual ray: b'y > 0 (turned to minimization), its columns and dual
    // cones within 1e-6 of b'y.
    const double d = sense * k.dobj;
    EXPECT_GT(d, 0.0);
    EXPECT_LE(k.dviol, kRayTol * d);
    EXPECT_TRUE(k.dcone);
    return;
  }
  const double q = sense * k.pobj;
  EXPECT_LT(q, 0.0);
  EXPECT_LE(k.pviol, -kRayTol * q);
  EXPECT_TRUE(k.pcone);
}

INSTANTIATE_TEST_SUITE_P(Files, ScaledRays, ::testing::ValuesIn(kRayCases));

}  // namespace
