// Infeasibility certificates of the deprecated interior-point path on small
// problems whose rows mix entries of 1e-4 to 1e7, in every solve form, with
// presolve on and off: each run answers with a certificate that the shared
// checker accepts. The first problem is unbounded; in the primal form
// without presolve it ended unknown, because the ray's row slacks, carried
// along by the iteration, missed its activities by 1e-8 on a row with
// entries of 1e7, which the check on the problem refused. The second is
// infeasible and unbounded at once: either certificate is an answer. The
// third is infeasible; in the primal form without presolve its certificate,
// duals of size 1e3 with A'y off by 9e-6 per unit of its objective, passed
// the check that large duals widen without a bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "common/checker.h"
#include "zolma.h"

namespace {

// One run of the deprecated interior-point path on a problem file: its
// environment and task, freed with the run. open() reads the file and sets
// the optimizer, the solve form, the presolve mode and, when asked, basis
// identification always; the test sets what else it needs and optimizes.
struct DeprecatedRun {
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;

  DeprecatedRun() = default;
  DeprecatedRun(const DeprecatedRun &) = delete;
  DeprecatedRun &operator=(const DeprecatedRun &) = delete;
  ~DeprecatedRun()
  {
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }

  void open(const std::string &path, int32_t form, int32_t presolve, bool identify)
  {
    ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DEPRECATED_INTPNT), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, form), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
    if (identify) ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INTPNT_BASIS, ZLM_BI_ALWAYS), 0);
  }
};

struct Case {
  const char *name;
  bool infeasible;  // also primal infeasible: a dual ray answers as well
  const char *mps;
};

const Case kCases[] = {
    {"large entries", false,
     "NAME large\nROWS\n N obj\n G r0\n E r1\n L r2\n L r3\n G r4\nCOLUMNS\n x0 obj -3\n"
     " x1 obj 1\n x2 obj 0\n x2 r0 1e7\n x2 r4 1e7\n x3 obj 0\n x4 obj 0\n x4 r2 37\n"
     " x4 r3 3\n x5 obj 1\n x5 r3 4\n x6 obj -2\n x7 obj 0.5\n x8 obj 0.5\n x8 r0 2e4\n"
     " x8 r1 200\n x8 r4 2e4\n x9 obj -2\n x10 obj -2\n x10 r2 -725\n x10 r3 4\nRHS\n"
     " rhs r0 9999\n rhs r1 100\n rhs r2 -724\n rhs r3 13\n rhs r4 10000\nRANGES\n"
     " rng r1 2\nBOUNDS\n LO bnd x0 1\n LO bnd x1 -2\n FX bnd x2 0\n LO bnd x3 -2\n"
     " LO bnd x4 -1\n UP bnd x4 1\n MI bnd x5\n UP bnd x5 4\n LO bnd x6 -2.5\n UP bnd x6 0.5\n"
     " MI bnd x7\n UP bnd x7 2\n MI bnd x8\n UP bnd x8 1.5\n LO bnd x9 0\n FR bnd x10\n"
     "ENDATA\n"},
    {"infeasible and unbounded", true,
     "NAME ray\nROWS\n N obj\n L r0\n N r1\n G r2\n L r3\n G r4\n L r5\n G r6\n L r7\n"
     " G r8\n E r9\n G r10\n L r11\n L r12\n L r13\n L r14\n G r15\n L r16\n E r17\n N r18\n"
     " E r19\n N r20\n G r21\n G r22\n G r23\n G r24\nCOLUMNS\n x0 obj -2\n x0 r10 0.001\n"
     " x0 r19 0.37\n x1 obj 0.5\n x2 obj -1\n x2 r6 3\n x2 r9 1000\n x2 r20 -7.25\n"
     " x3 obj 0\n x3 r18 1000\n x4 obj -2\n x5 obj 0\n x6 obj 3\nRHS\n rhs r2 -2.0\n"
     " rhs r3 1.0\n rhs r4 -2.0\n rhs r5 1.0\n rhs r6 -3.5\n rhs r7 2.0\n rhs r9 -500.0\n"
     " rhs r10 -0.9995\n rhs r15 -2.0\n rhs r16 1.0\n rhs r19 0.185\n rhs r24 -2.0\nRANGES\n"
     " rng r7 3\n rng r9 0\n rng r13 2\n rng r16 2\n rng r21 0\n rng r24 1\nBOUNDS\n"
     " LO bnd x0 0.5\n LO bnd x1 -1\n FR bnd x2\n MI bnd x3\n UP bnd x3 2\n LO bnd x4 0.5\n"
     " LO bnd x5 -1\n LO bnd x6 3\nENDATA\n"},
    {"large duals", true,
     "NAME duals\nROWS\n N obj\n L r0\n L r1\n E r2\n E r3\n L r4\n L r5\n E r6\n E r7\n"
     " E r8\n G r9\n L r10\n E r11\n E r12\n G r13\n L r14\n G r15\n E r16\n G r17\n G r18\n"
     " E r19\n G r20\n L r21\n E r22\n E r23\n L r24\n G r25\n E r26\n L r27\nCOLUMNS\n"
     " x0 obj 3\n x0 r4 0.03\n x0 r10 0.001\n x0 r13 0.03\n x0 r20 20000.0\n"
     " x0 r23 30000.0\n x0 r25 3\n x0 r26 20000.0\n x0 r27 0.37\n x1 obj 0\n x1 r0 0.03\n"
     " x1 r2 -10000.0\n x1 r3 0.001\n x1 r4 -0.0725\n x1 r5 3\n x1 r12 -0.01\n x1 r25 0.37\n"
     " x2 obj 0\n x2 r1 -0.03\n x2 r2 -5000.0\n x2 r11 -0.0002\n x2 r12 -0.005\n"
     " x2 r14 -7.25\n x2 r15 0.00030000000000000003\n x2 r22 -10000.0\n x2 r24 -2\n"
     " x2 r26 40000.0\n x3 obj 2\n x3 r6 10.0\n x3 r16 4\n x3 r17 10000000.0\n x3 r18 0.02\n"
     " x3 r19 1000\n x3 r21 3\n x3 r22 10000000.0\n x3 r25 -3\n x3 r26 -5000.0\n x4 obj -3\n"
     " x4 r0 0.0037\n x4 r6 -10000.0\n x4 r17 3700.0\n x4 r21 -2\n x4 r22 -72500.0\n"
     " x4 r26 -72500.0\n x4 r27 3\n x5 obj -1\n x5 r0 -0.005\n x5 r6 -20000.0\n x5 r10 4\n"
     " x5 r12 0.0037\n x5 r19 -1\n x5 r21 0.001\n x5 r25 -7.25\n x6 obj -3\n x6 r6 3700.0\n"
     " x6 r7 10.0\n x6 r10 -1\n x6 r13 0.02\n x6 r14 3\n x6 r15 0.0001\n x6 r16 0.37\n"
     " x6 r17 -30000.0\n x6 r27 1\n x7 obj 0\n x7 r17 3700.0\n x7 r19 2\n x7 r20 30000.0\n"
     " x7 r21 -3\n x7 r25 0.37\n x8 obj -3\n x8 r4 -0.0725\n x8 r5 0.37\n x8 r9 0.04\n"
     " x8 r11 -0.0007250000000000001\n x8 r13 0.03\n x8 r14 0.5\n"
     " x8 r15 -0.0007250000000000001\n x8 r21 1\n x8 r23 -30000.0\n x8 r26 5000.0\n"
     " x8 r27 0.001\nRHS\n rhs r0 1.9511\n rhs r1 1.0\n rhs r2 15000.0\n rhs r3 -0.0015\n"
     " rhs r4 0.16624999999999998\n rhs r5 -4.87\n rhs r6 -91880.0\n rhs r7 -5.0\n"
     " rhs r9 -1.04\n rhs r10 12.4995\n rhs r11 0.0007250000000000001\n"
     " rhs r12 0.026099999999999998\n rhs r13 -0.055\n rhs r14 -2.0\n rhs r15 0.000675\n"
     " rhs r16 -12.185\n rhs r17 -29977601.0\n rhs r18 -0.06\n rhs r19 -3005.0\n"
     " rhs r20 -40002.0\n rhs r21 -10.997\n rhs r22 -30217500.0\n rhs r23 15000.0\n"
     " rhs r24 2.0\n rhs r25 -15.174999999999999\n rhs r26 -217500.0\n rhs r27 8.314\n"
     "RANGES\n rng r1 3\n rng r2 3\n rng r7 -2\n rng r15 1\n rng r16 -3\n rng r18 1\n"
     " rng r20 1\n rng r27 0\nBOUNDS\n FX bnd x0 -0.5\n LO bnd x1 -1.5\n LO bnd x2 -2\n"
     " UP bnd x2 3\n LO bnd x3 -4\n UP bnd x3 -2\n LO bnd x4 2\n FX bnd x5 3\n"
     " LO bnd x6 -1.5\n UP bnd x6 2.5\n LO bnd x7 -2\n UP bnd x7 -1\n LO bnd x8 -3\nENDATA\n"},
};

TEST(DeprecatedCertificates, ProblemsWithMixedScalesAreCertifiedInEveryForm)
{
  const double tol = 1e-6;
  for (const Case &c : kCases) {
    const std::string path = (zolmatest::scratch() / "optslv_certificate.mps").string();
    {
      std::ofstream out(path);
      out << c.mps;
    }
    const zolmatest::Problem p = zolmatest::readproblem(path);
    for (int32_t form : {ZLM_SOLVE_PRIMAL, ZLM_SOLVE_DUAL, ZLM_SOLVE_FREE})
      for (int32_t presolve : {ZLM_PRESOLVE_MODE_OFF, ZLM_PRESOLVE_MODE_FREE}) {
        SCOPED_TRACE(testing::Message()
                     << c.name << ", form " << form << ", presolve " << presolve);
        DeprecatedRun r;
        ASSERT_NO_FATAL_FAILURE(r.open(path, form, presolve, true));
        ZLMrescodee trm = 0;
        ASSERT_EQ(ZLM_optimizetrm(r.task, &trm), 0);
        EXPECT_EQ(trm, ZLM_RES_OK);
        const zolmatest::Solution s = zolmatest::fetch(r.task, p, ZLM_SOL_ITR);
        const zolmatest::Check k = zolmatest::check(p, s, 0.0, tol);
        const double sgn = p.sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
        if (s.solsta == ZLM_SOL_STA_PRIM_INFEAS_CER) {
          // A dual ray: the dual residuals without c and a positive dual
          // objective.
          EXPECT_TRUE(c.infeasible);
          EXPECT_EQ(s.prosta, ZLM_PRO_STA_PRIM_INFEAS);
          EXPECT_GT(sgn * k.dobj, tol);
          EXPECT_LE(k.dviol, tol * (1.0 + sgn * k.dobj));
        } else {
          // A primal ray: rows and bounds in their recession cones and an
          // improving objective.
          EXPECT_EQ(s.prosta, ZLM_PRO_STA_DUAL_INFEAS);
          ASSERT_EQ(s.solsta, ZLM_SOL_STA_DUAL_INFEAS_CER);
          EXPECT_LT(sgn * k.pobj, -tol);
          EXPECT_LE(k.pviol, tol * (1.0 + std::fabs(k.pobj)));
        }
      }
  }
}

// Infeasible LPs whose interior certificates must hold to the
// infeasibility tolerance (100 times ZLM_DPAR_INTPNT_TOL_INFEAS) relative
// to their objective.
//
// weak_farkas (10 rows, 38 columns), in every form with presolve on and
// off: its Farkas vector, of size 1e6 with objective 1, came with bound
// duals that left A'y + slx - sux off by 3.3e-7, and the check on the
// problem passed it because large duals widened its tolerance a
// hundredfold. Its row duals prove the problem infeasible; the bound duals
// they call for make the dual equations hold.
//
// residual_farkas (a random infeasible LP of 20 rows), with the default
// form and presolve: the iteration ended at its test of a small tau with
// the free columns' A'y off by 1.6e-7 of the objective, in both forms; the
// check refused both, and the interior solution was unknown. The run that
// takes certificates by their residuals alone ends off by 1e-10.
//
// nearmargin_farkas (a random LP of 28 rows, infeasible by 1e-4), with the
// default form and presolve: the test of a small tau ended the first run
// with a certificate off by 1.06e-8 of its objective on the problem, which
// the check refused; the run by residuals alone then stalled with tau at
// 1.5e-21 and its own dual residual 3.1e-9 of its objective, above the
// 1e-10 of its test, and the dual form stalled as well, so that the
// interior solution was unknown. The last point of the stalled run is a
// certificate of the problem, off by 1.2e-10.
TEST(DeprecatedCertificates, AFarkasVectorHoldsToTheInfeasibilityTolerance)
{
  struct Farkas {
    const char *file;
    bool everyform;  // else the default form and presolve only
  };
  for (const Farkas &f : {Farkas{"deprecated_weak_farkas.mps.gz", true},
                          Farkas{"deprecated_residual_farkas.mps.gz", false},
                          Farkas{"deprecated_nearmargin_farkas.mps.gz", false}}) {
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/lp/" + f.file;
    const zolmatest::Problem p = zolmatest::readproblem(path);
    for (int32_t form : {ZLM_SOLVE_FREE, ZLM_SOLVE_PRIMAL, ZLM_SOLVE_DUAL})
      for (int32_t presolve : {ZLM_PRESOLVE_MODE_FREE, ZLM_PRESOLVE_MODE_OFF}) {
        if (!f.everyform && (form != ZLM_SOLVE_FREE || presolve != ZLM_PRESOLVE_MODE_FREE))
          continue;
        SCOPED_TRACE(testing::Message()
                     << f.file << ", form " << form << ", presolve " << presolve);
        DeprecatedRun r;
        ASSERT_NO_FATAL_FAILURE(r.open(path, form, presolve, false));
        double tolinfeas = 0.0;
        ASSERT_EQ(ZLM_getdouparam(r.task, ZLM_DPAR_INTPNT_TOL_INFEAS, &tolinfeas), 0);
        ASSERT_EQ(ZLM_optimize(r.task), 0);
        const zolmatest::Solution itr = zolmatest::fetch(r.task, p, ZLM_SOL_ITR);
        ASSERT_EQ(itr.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
        const zolmatest::Check k = zolmatest::check(p, itr, 0.0, 1e-9);
        EXPECT_GT(k.dobj, 0.0);
        EXPECT_LE(k.dviol, 100.0 * tolinfeas * k.dobj);
      }
  }
}

// Certificates whose basis identification left no basis: an unbounded
// problem whose certificate the primal phase returned without a single
// basic entry (all keys unknown), and an infeasible one whose dual phase
// left a column with a lower bound superbasic. Such a basic solution is no
// longer stored; the interior solution holds the certificate. A basic
// solution, when there is one, has one basic entry per row, no unknown key
// and superbasic keys only on free items or in a ray, where the item the
// ray moves along off its basis, a column or a row's logical, is
// superbasic.
TEST(DeprecatedCertificates, ABasicCertificateComesWithABasisOrNotAtAll)
{
  struct Basic {
    const char *name;
    int32_t solsta;
    const char *mps;
  };
  const Basic cases[] = {
      {"unbounded", ZLM_SOL_STA_DUAL_INFEAS_CER,
       "NAME unbounded\nROWS\n N obj\n L r0\n G r1\n L r2\n G r3\n E r4\n G r5\n G r6\n"
       " G r7\nCOLUMNS\n x0 obj 2\n x0 r5 -0.5\n x1 obj -3\n x1 r3 4\n x2 obj 0\n x3 obj 0\n"
       " x3 r0 -0.5\n x4 obj 0.5\n x4 r1 1\n x4 r3 -2\n x4 r5 2\n x5 obj -3\n x5 r4 -3\n"
       " x5 r6 2\n x6 obj 0.5\n x6 r5 4\n x7 obj 0.5\n x7 r0 1\n x7 r1 4\n x8 obj 0\n"
       " x8 r5 -1\nRHS\n rhs r0 -2.5\n rhs r1 -3\n rhs r2 1\n rhs r3 6\n rhs r4 9\n"
       " rhs r5 11.5\n rhs r6 -6\n rhs r7 -2\nRANGES\n rng r0 3\n rng r2 2\nBOUNDS\n"
       " LO bnd x0 -5\n LO bnd x1 1\n LO bnd x2 -1\n LO bnd x3 1\n LO bnd x4 3\n"
       " UP bnd x4 6\n LO bnd x5 -5\n LO bnd x6 1\n UP bnd x6 4\n LO bnd x7 -1\n"
       " UP bnd x7 2\n LO bnd x8 -3\nENDATA\n"},
      {"infeasible", ZLM_SOL_STA_PRIM_INFEAS_CER,
       "NAME infeasible\nROWS\n N obj\n L r0\n G r1\n G r2\n N r3\n L r4\n G r5\n L r6\n"
       " E r7\nCOLUMNS\n x0 obj 1\n x0 r0 1\n x0 r2 1\n x0 r3 3\n x0 r5 1\n x1 obj 0\n"
       " x1 r4 -2\n x1 r6 -2\n x2 obj 0.5\n x2 r0 2\n x2 r1 -2\n x2 r3 3\n x2 r6 -2\n"
       " x2 r7 0.5\n x3 obj 0\n x4 obj 0\n x5 obj 3\n x5 r2 -2\n x5 r3 -3\n x5 r6 2\n"
       " x5 r7 -1\nRHS\n rhs r0 -7\n rhs r1 6\n rhs r2 -7\n rhs r4 -6\n rhs r5 -1\n"
       " rhs r6 4\n rhs r7 -3.5\nRANGES\n rng r2 0\n rng r4 3\n rng r5 2\n rng r6 2\n"
       "BOUNDS\n MI bnd x0\n UP bnd x0 1\n LO bnd x1 2\n LO bnd x2 -4\n UP bnd x2 0\n"
       " LO bnd x3 2\n UP bnd x3 2\n LO bnd x4 -4\n LO bnd x5 1\n UP bnd x5 3\nENDATA\n"},
  };
  for (const Basic &c : cases) {
    const std::string path = (zolmatest::scratch() / "optslv_basiccertificate.mps").string();
    {
      std::ofstream out(path);
      out << c.mps;
    }
    const zolmatest::Problem p = zolmatest::readproblem(path);
    for (int32_t presolve : {ZLM_PRESOLVE_MODE_OFF, ZLM_PRESOLVE_MODE_FREE}) {
      SCOPED_TRACE(testing::Message() << c.name << ", presolve " << presolve);
      DeprecatedRun r;
      ASSERT_NO_FATAL_FAILURE(r.open(path, ZLM_SOLVE_FREE, presolve, true));
      ZLMrescodee trm = 0;
      ASSERT_EQ(ZLM_optimizetrm(r.task, &trm), 0);
      const zolmatest::Solution itr = zolmatest::fetch(r.task, p, ZLM_SOL_ITR);
      EXPECT_EQ(itr.solsta, c.solsta);
      ZLMbooleant defined = 0;
      ASSERT_EQ(ZLM_solutiondef(r.task, ZLM_SOL_BAS, &defined), 0);
      if (defined) {
        const zolmatest::Solution bas = zolmatest::fetch(r.task, p, ZLM_SOL_BAS);
        const bool ray = bas.solsta == ZLM_SOL_STA_DUAL_INFEAS_CER;
        std::vector<int32_t> skc(p.numcon), skx(p.numvar);
        ASSERT_EQ(ZLM_getskc(r.task, ZLM_SOL_BAS, skc.data()), 0);
        ASSERT_EQ(ZLM_getskx(r.task, ZLM_SOL_BAS, skx.data()), 0);
        int32_t basic = 0;
        const auto judge = [&](int32_t k, int32_t bk) {
          basic += k == ZLM_SK_BAS;
          EXPECT_NE(k, ZLM_SK_UNK);
          if (k == ZLM_SK_SUPBAS && !ray) EXPECT_EQ(bk, ZLM_BK_FR);
        };
        for (int32_t i = 0; i < p.numcon; ++i) judge(skc[i], p.bkc[i]);
        for (int32_t j = 0; j < p.numvar; ++j) judge(skx[j], p.bkx[j]);
        EXPECT_EQ(basic, p.numcon);
      }
    }
  }
}

// Unbounded and infeasible LPs whose basic certificate the path's
// identification must give, in every solve form with presolve on and off:
// a basis of the problem with one basic entry per row, and a ray or a
// Farkas vector the checker accepts.
//
// free_multiplier_ray (50 rows, 22 columns, equations among them): the
// dual form's free multiplier of an equation, superbasic at zero in the
// identified basis, was taken for a column at its lower bound, which no
// item of its row owns, and the basic certificate did not map.
//
// basic_ray_1040, _1051, _1061 (random unbounded LPs of 13 to 46 rows;
// 63 of 999 such LPs had their rays refused): the primal form's columns
// that stand in for their rows' slacks took their ray values from the
// right-hand sides and bounds of the problem, not from the ray's zero ones
// (a ray off by 20 on its rows); a row whose logical the ray moves along
// without being basic was taken for a row off its bound; and the dual
// form's map from its rows back to the problem's columns was never built,
// so that a dual row with a basic slack was taken for column 0.
//
// basic_ray_1086, _1194 (random unbounded LPs of 49 and 47 rows; 8 of 1998
// such LPs had their rays refused): the dual form's Farkas vector leaves a
// reduced cost on basic columns (the one it proves infeasible, or each of
// those its phase-1 simplex priced), and the rows of those multipliers,
// which the ray moves off their bounds, were put at their bounds; their
// activities missed by 4e-4 to 4e-3 of the ray's slope.
//
// basic_ray_1557 (a random unbounded LP of 42 rows), in the primal form:
// the primal phase found no ray and its clean phase ran into the
// iteration limit, after which the run with both phases, which finds one,
// was left out.
//
// basic_ray_1435, _scaled_344 (random unbounded LPs of 16 and 6 rows; 6
// of 2000 such LPs lost their basic rays, and one of badly scaled ones),
// presolved: the reduced problem is settled before any iteration and the
// basis is identified on the problem itself, whose ray moves along a
// row's logical that is not in its basis. That row is superbasic at the
// ray's activity, and the basic solution was refused as one without a
// basis.
//
// basic_farkas_1330 (a random infeasible LP of 19 rows), presolved: the
// Farkas vector of the primal form used the upper bound of a column of two
// bounds whose status said LO, and the restore, which takes a column's
// bound duals from its status, gave its lower bound a dual of -0.042.
TEST(DeprecatedCertificates, AnUnboundedOrInfeasibleProblemHasABasicCertificate)
{
  struct Basic {
    const char *file;
    int32_t solsta;
  };
  const int32_t ray = ZLM_SOL_STA_DUAL_INFEAS_CER, farkas = ZLM_SOL_STA_PRIM_INFEAS_CER;
  for (const Basic &b : {Basic{"deprecated_free_multiplier_ray.mps", ray},
                         Basic{"deprecated_basic_ray_1040.mps.gz", ray},
                         Basic{"deprecated_basic_ray_1051.mps.gz", ray},
                         Basic{"deprecated_basic_ray_1061.mps.gz", ray},
                         Basic{"deprecated_basic_ray_1086.mps.gz", ray},
                         Basic{"deprecated_basic_ray_1194.mps.gz", ray},
                         Basic{"deprecated_basic_ray_1557.mps.gz", ray},
                         Basic{"deprecated_basic_ray_1435.mps.gz", ray},
                         Basic{"deprecated_basic_ray_scaled_344.mps.gz", ray},
                         Basic{"deprecated_basic_farkas_1330.mps.gz", farkas}}) {
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/lp/" + b.file;
    const zolmatest::Problem p = zolmatest::readproblem(path);
    for (int32_t form : {ZLM_SOLVE_FREE, ZLM_SOLVE_PRIMAL, ZLM_SOLVE_DUAL})
      for (int32_t presolve : {ZLM_PRESOLVE_MODE_OFF, ZLM_PRESOLVE_MODE_FREE}) {
        SCOPED_TRACE(testing::Message()
                     << b.file << ", form " << form << ", presolve " << presolve);
        DeprecatedRun r;
        ASSERT_NO_FATAL_FAILURE(r.open(path, form, presolve, true));
        ASSERT_EQ(ZLM_optimize(r.task), 0);
        ZLMbooleant defined = 0;
        ASSERT_EQ(ZLM_solutiondef(r.task, ZLM_SOL_BAS, &defined), 0);
        ASSERT_TRUE(defined);
        const zolmatest::Solution bas = zolmatest::fetch(r.task, p, ZLM_SOL_BAS);
        ASSERT_EQ(bas.solsta, b.solsta);
        const zolmatest::Check c = zolmatest::check(p, bas, 0.0, 1e-9);
        if (b.solsta == ray) {
          // Rows and bounds in their recession cones, an improving slope.
          EXPECT_LT(c.pobj, -1e-9);
          EXPECT_LE(c.pviol, 1e-9 * std::fabs(c.pobj));
        } else {
          // Dual equations without c and bound duals of the right signs,
          // a positive objective over the bounds.
          EXPECT_GT(c.dobj, 1e-9);
          EXPECT_LE(c.dviol, 1e-9 * c.dobj);
        }
        std::vector<int32_t> skc(p.numcon), skx(p.numvar);
        ASSERT_EQ(ZLM_getskc(r.task, ZLM_SOL_BAS, skc.data()), 0);
        ASSERT_EQ(ZLM_getskx(r.task, ZLM_SOL_BAS, skx.data()), 0);
        int32_t basic = 0;
        for (int32_t k : skc) basic += k == ZLM_SK_BAS;
        for (int32_t k : skx) basic += k == ZLM_SK_BAS;
        EXPECT_EQ(basic, p.numcon);
      }
  }
}

// A wide LP of 56 rows and 1243 columns made infeasible by two parallel
// equality rows whose sides differ by 2. Without presolve the homogeneous
// iteration of the primal form cannot move along the difference of the two
// rows (their normal equations are singular there) and stalls with its
// residuals as they started; the identification of the stalled point, an
// optimization, found the Farkas vector in its clean phase, but the crash's
// cost shift went into its duals, and the vector, its objective negative,
// was refused: no basic solution. The basic certificate is now the vector
// itself, in every form (the dual form's iteration finds one of its own).
TEST(DeprecatedCertificates, TheIdentificationOfAStalledPointKeepsItsFarkasVector)
{
  const std::string path =
      std::string(ZOLMA_TEST_DATA_DIR) + "/lp/deprecated_stalled_parallel_rows.mps.gz";
  const zolmatest::Problem p = zolmatest::readproblem(path);
  for (int32_t form : {ZLM_SOLVE_FREE, ZLM_SOLVE_PRIMAL, ZLM_SOLVE_DUAL}) {
    SCOPED_TRACE(testing::Message() << "form " << form);
    DeprecatedRun r;
    ASSERT_NO_FATAL_FAILURE(r.open(path, form, ZLM_PRESOLVE_MODE_OFF, true));
    const int32_t rc = ZLM_optimize(r.task);
    ASSERT_TRUE(rc == ZLM_RES_OK || rc == ZLM_RES_TRM_STALL) << rc;
    const zolmatest::Solution itr = zolmatest::fetch(r.task, p, ZLM_SOL_ITR);
    EXPECT_TRUE(itr.solsta == ZLM_SOL_STA_PRIM_INFEAS_CER || itr.solsta == ZLM_SOL_STA_UNKNOWN)
        << itr.solsta;
    ZLMbooleant defined = 0;
    ASSERT_EQ(ZLM_solutiondef(r.task, ZLM_SOL_BAS, &defined), 0);
    ASSERT_TRUE(defined);
    const zolmatest::Solution bas = zolmatest::fetch(r.task, p, ZLM_SOL_BAS);
    ASSERT_EQ(bas.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
    const zolmatest::Check c = zolmatest::check(p, bas, 0.0, 1e-9);
    EXPECT_GT(c.dobj, 1e-9);
    EXPECT_LE(c.dviol, 1e-9 * c.dobj);
  }
}

// An unbounded LP of 23 rows with entries from 1e-3 to 3e6 whose ray is
// one column alone: cost -5e-4, a lower bound, a single entry of -1.56e6
// in a row with an upper side only. Presolve, under its own dual
// tolerance 1e-6 rather than the task's 1e-8, took the row dual 3.2e-10
// that the column calls for as the row's cost 0 (within 1e-6^1.5),
// merged the column into the row and dropped its slope: the interior
// solution of the deprecated path was unknown in every form (with a
// tiny entry on a column without a bound kept in its doubleton chain, it
// was optimal with that column's dual equation off by all of its cost).
// Presolve works with the task's tolerances.
TEST(DeprecatedCertificates, PresolveKeepsTheSlopeOfASingletonColumn)
{
  const std::string path =
      std::string(ZOLMA_TEST_DATA_DIR) + "/lp/deprecated_presolve_merged_slope.mps.gz";
  const zolmatest::Problem p = zolmatest::readproblem(path);
  for (int32_t form : {ZLM_SOLVE_FREE, ZLM_SOLVE_PRIMAL, ZLM_SOLVE_DUAL}) {
    SCOPED_TRACE(testing::Message() << "form " << form);
    DeprecatedRun r;
    ASSERT_NO_FATAL_FAILURE(r.open(path, form, ZLM_PRESOLVE_MODE_FREE, true));
    ASSERT_EQ(ZLM_optimize(r.task), 0);
    for (const int32_t which : {ZLM_SOL_ITR, ZLM_SOL_BAS}) {
      ZLMbooleant defined = 0;
      ASSERT_EQ(ZLM_solutiondef(r.task, which, &defined), 0);
      ASSERT_TRUE(defined) << which;
      const zolmatest::Solution s = zolmatest::fetch(r.task, p, which);
      ASSERT_EQ(s.solsta, ZLM_SOL_STA_DUAL_INFEAS_CER) << which;
      const zolmatest::Check c = zolmatest::check(p, s, 0.0, 1e-9);
      EXPECT_LT(c.pobj, 0.0) << which;
      EXPECT_LE(c.pviol, 1e-6 * std::fabs(c.pobj)) << which;
    }
  }
}

// An LP of 24 rows with entries from 1e-6 to 1e6, exactly infeasible,
// whose interior point is cut off after a few iterations: the
// identification on the task itself returned a ray of size 1 with the
// objective -2.7e-12 and a row violated by 3.8e-12, which the
// purification's own test (violations within its tolerance times the
// ray's size) let through as the basic certificate of dual infeasibility.
// A basic certificate is now one that holds on the problem.
TEST(DeprecatedCertificates, TheIdentificationOnTheTaskKeepsOnlyACertificateThatHolds)
{
  const std::string path =
      std::string(ZOLMA_TEST_DATA_DIR) + "/lp/deprecated_ray_tiny_slope.mps.gz";
  const zolmatest::Problem p = zolmatest::readproblem(path);
  struct Limit {
    int32_t form, iterations;
  };
  for (const Limit l : {Limit{ZLM_SOLVE_PRIMAL, 3}, Limit{ZLM_SOLVE_DUAL, 2}}) {
    SCOPED_TRACE(testing::Message() << "form " << l.form << ", " << l.iterations << " iterations");
    DeprecatedRun r;
    ASSERT_NO_FATAL_FAILURE(r.open(path, l.form, ZLM_PRESOLVE_MODE_OFF, false));
    ASSERT_EQ(ZLM_putintparam(r.task, ZLM_IPAR_NUM_THREADS, 1), 0);
    ASSERT_EQ(ZLM_putintparam(r.task, ZLM_IPAR_INTPNT_MAX_ITERATIONS, l.iterations), 0);
    ASSERT_EQ(ZLM_putintparam(r.task, ZLM_IPAR_BI_IGNORE_MAX_ITER, ZLM_ON), 0);
    ZLMrescodee trm = ZLM_RES_OK;
    ASSERT_EQ(ZLM_optimizetrm(r.task, &trm), 0);
    ZLMbooleant defined = 0;
    ASSERT_EQ(ZLM_solutiondef(r.task, ZLM_SOL_BAS, &defined), 0);
    if (!defined) continue;
    const zolmatest::Solution bas = zolmatest::fetch(r.task, p, ZLM_SOL_BAS);
    const zolmatest::Check c = zolmatest::check(p, bas, 0.0, 1e-9);
    if (bas.solsta == ZLM_SOL_STA_DUAL_INFEAS_CER) {
      EXPECT_LT(c.pobj, 0.0);
      EXPECT_LE(c.pviol, 1e-6 * std::fabs(c.pobj));
    }
    if (bas.solsta == ZLM_SOL_STA_PRIM_INFEAS_CER) {
      EXPECT_GT(c.dobj, 0.0);
      EXPECT_LE(c.dviol, 1e-6 * c.dobj);
    }
  }
}

// Basic Farkas vectors judged in twice the working precision here: the
// row duals y = slc − suc with the column duals they call for, a dual on a
// side without bound counted as a violation. The first problem has entries
// of up to 2e6 and a Farkas vector of size 8.6e13 and value 348 over the
// bounds: summed in doubles, its dual equations missed by 92, and the
// basic certificate was refused (the identification on the task then
// answered optimal). The second one's vector has a row dual of 1.2e-9 on
// a row's missing side, with entries of 1e6 there: taken from the
// identification's y into bound duals that drop it, the vector left
// residuals of 7.7e-4 of its value and was passed on all the same. The
// last two vectors vanished on their basic columns only to the rounding of
// the basis solve: on a column of the third problem (entries of up to
// 1.4e4, y of size 0.03) y left 2.4e-13 where its terms summed to 4.5e-13,
// 2.3e-7 of the value 1.04e-6; on one of the fourth, 2.3e-14 where they
// summed to 1.18, 1.1e-7 of the value 2.1e-7. Both were refused, with no
// basic solution at all; refined on their basis they hold.
TEST(DeprecatedCertificates, ABasicFarkasVectorIsJudgedBeyondTheRoundingOfItsSums)
{
  struct Run {
    const char *file;
    int32_t form, presolve;
    bool certificate;  // the basic solution must be one
  };
  const Run runs[] = {
      {"deprecated_farkas_large_duals.mps.gz", ZLM_SOLVE_PRIMAL, ZLM_PRESOLVE_MODE_ON, true},
      {"deprecated_farkas_large_duals.mps.gz", ZLM_SOLVE_DUAL, ZLM_PRESOLVE_MODE_ON, true},
      {"deprecated_farkas_missing_side.mps.gz", ZLM_SOLVE_PRIMAL, ZLM_PRESOLVE_MODE_OFF, true},
      {"deprecated_farkas_refined_scaled.mps.gz", ZLM_SOLVE_FREE, ZLM_PRESOLVE_MODE_ON, true},
      {"deprecated_farkas_refined_scaled.mps.gz", ZLM_SOLVE_DUAL, ZLM_PRESOLVE_MODE_OFF, true},
      {"deprecated_farkas_refined_nearinf.mps.gz", ZLM_SOLVE_FREE, ZLM_PRESOLVE_MODE_OFF, true},
      {"deprecated_farkas_refined_nearinf.mps.gz", ZLM_SOLVE_DUAL, ZLM_PRESOLVE_MODE_OFF, true},
  };
  const auto lower = [](int32_t bk) {
    return bk == ZLM_BK_LO || bk == ZLM_BK_RA || bk == ZLM_BK_FX;
  };
  const auto upper = [](int32_t bk) {
    return bk == ZLM_BK_UP || bk == ZLM_BK_RA || bk == ZLM_BK_FX;
  };
  for (const Run &run : runs) {
    SCOPED_TRACE(testing::Message()
                 << run.file << " form " << run.form << " presolve " << run.presolve);
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/lp/" + run.file;
    const zolmatest::Problem p = zolmatest::readproblem(path);
    DeprecatedRun r;
    ASSERT_NO_FATAL_FAILURE(r.open(path, run.form, run.presolve, false));
    ZLMrescodee trm = ZLM_RES_OK;
    ASSERT_EQ(ZLM_optimizetrm(r.task, &trm), 0);
    ZLMbooleant defined = 0;
    ASSERT_EQ(ZLM_solutiondef(r.task, ZLM_SOL_BAS, &defined), 0);
    ASSERT_TRUE(defined || !run.certificate);
    if (!defined) continue;
    const zolmatest::Solution bas = zolmatest::fetch(r.task, p, ZLM_SOL_BAS);
    if (run.certificate) ASSERT_EQ(bas.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
    if (bas.solsta != ZLM_SOL_STA_PRIM_INFEAS_CER) continue;
    zolmatest::ExactSum value;
    double residual = 0.0;
    std::vector<double> y(p.numcon);
    for (int32_t i = 0; i < p.numcon; ++i) {
      EXPECT_GE(bas.slc[i], 0.0);
      EXPECT_GE(bas.suc[i], 0.0);
      if (lower(p.bkc[i]))
        value.addproduct(bas.slc[i], p.blc[i]);
      else
        residual = std::max(residual, std::fabs(bas.slc[i]));
      if (upper(p.bkc[i]))
        value.addproduct(-bas.suc[i], p.buc[i]);
      else
        residual = std::max(residual, std::fabs(bas.suc[i]));
      y[i] = bas.slc[i] - bas.suc[i];
    }
    std::vector<zolmatest::ExactSum> aty(p.numvar);
    for (size_t t = 0; t < p.aval.size(); ++t) aty[p.asubj[t]].addproduct(p.aval[t], y[p.asubi[t]]);
    for (int32_t j = 0; j < p.numvar; ++j) {
      // The column's dual −(Aᵀy)ⱼ on the bound of its sign.
      const double d = -aty[j].value();
      const bool bounded = d > 0.0 ? lower(p.bkx[j]) : d < 0.0 ? upper(p.bkx[j]) : true;
      if (!bounded) {
        residual = std::max(residual, std::fabs(d));
      } else if (d != 0.0) {
        const double bound = d > 0.0 ? p.blx[j] : p.bux[j];
        value.addproduct(-aty[j].hi, bound);
        value.addproduct(-aty[j].lo, bound);
      }
    }
    EXPECT_GT(value.value(), 0.0);
    EXPECT_LE(residual, 1e-6 * value.value());
  }
}

}  // namespace

namespace {

// An optimal problem with entries from 1e-6 to 1e6 whose iteration ended
// with a Farkas vector that does not hold on the problem: the refused
// vector keeps the iteration's duals, from which the identification on
// the task classifies the columns and finds the optimal basis. Given the
// duals that the refused vector called for, it classified them otherwise
// and ended without a basis.
TEST(DeprecatedCertificates, ARefusedFarkasVectorLeavesTheIterationsPoint)
{
  const std::string path =
      std::string(ZOLMA_TEST_DATA_DIR) + "/lp/deprecated_refused_farkas_start.mps.gz";
  const zolmatest::Problem p = zolmatest::readproblem(path);
  DeprecatedRun r;
  ASSERT_NO_FATAL_FAILURE(r.open(path, ZLM_SOLVE_PRIMAL, ZLM_PRESOLVE_MODE_ON, false));
  ZLMrescodee trm = ZLM_RES_OK;
  ASSERT_EQ(ZLM_optimizetrm(r.task, &trm), 0);
  ZLMbooleant defined = 0;
  ASSERT_EQ(ZLM_solutiondef(r.task, ZLM_SOL_BAS, &defined), 0);
  ASSERT_TRUE(defined);
  const zolmatest::Solution bas = zolmatest::fetch(r.task, p, ZLM_SOL_BAS);
  ASSERT_EQ(bas.solsta, ZLM_SOL_STA_OPTIMAL);
  std::vector<int32_t> skc(p.numcon), skx(p.numvar);
  ASSERT_EQ(ZLM_getskc(r.task, ZLM_SOL_BAS, skc.data()), 0);
  ASSERT_EQ(ZLM_getskx(r.task, ZLM_SOL_BAS, skx.data()), 0);
  EXPECT_EQ(zolmatest::check_basis(p, skc, skx, bas, 1e-9), "");
  const zolmatest::Check c = zolmatest::check(p, bas, 1.0, 1e-6);
  const double optimum = -5362351.39705753;  // exact, in rationals
  EXPECT_NEAR(c.pobj, optimum, 1e-8 * std::fabs(optimum));
}

}  // namespace

namespace {

// An optimal problem (optimum 2590777.55256, exact in rationals) with
// entries from 1e-6 to 6e6: the identification on the task ends with a
// Farkas vector of value 1.67e-5 whose one residual, on a column without
// upper bound, is 3.1e-11, the rounding of its sum of terms of 1.4e6. That
// proves infeasibility only for points of size below 5e5, and the
// problem's bounds reach 6e6: a residual at the rounding of its sums is no
// proof once it passes the tolerance of the vector's value (1.9e-6 of it
// here), and neither solution may be a certificate.
TEST(DeprecatedCertificates, AFarkasVectorAtTheRoundingOfAnOptimalProblemIsRefused)
{
  const std::string path =
      std::string(ZOLMA_TEST_DATA_DIR) + "/lp/deprecated_rounding_farkas_optimal.mps.gz";
  for (const int32_t presolve : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
    SCOPED_TRACE(testing::Message() << "presolve " << presolve);
    DeprecatedRun r;
    ASSERT_NO_FATAL_FAILURE(r.open(path, ZLM_SOLVE_FREE, presolve, false));
    ZLMrescodee trm = ZLM_RES_OK;
    ASSERT_EQ(ZLM_optimizetrm(r.task, &trm), 0);
    for (const int32_t whichsol : {ZLM_SOL_ITR, ZLM_SOL_BAS}) {
      ZLMbooleant defined = 0;
      ASSERT_EQ(ZLM_solutiondef(r.task, whichsol, &defined), 0);
      if (!defined) continue;
      int32_t solsta = ZLM_SOL_STA_UNKNOWN;
      ASSERT_EQ(ZLM_getsolsta(r.task, whichsol, &solsta), 0);
      EXPECT_NE(solsta, ZLM_SOL_STA_PRIM_INFEAS_CER) << "solution " << whichsol;
      EXPECT_NE(solsta, ZLM_SOL_STA_DUAL_INFEAS_CER) << "solution " << whichsol;
    }
  }
}

}  // namespace

namespace {

// A feasible LP of 23 rows and 20 columns (optimum -7.4820157783e10) with
// sides up to 8e12 and fixed columns at 1e6. Presolve settled it as
// infeasible with a Farkas vector whose column duals of up to 5.2e10 make
// terms of 5e16 over the bounds: summed from the exact column duals they
// come to 1.00007, but with the duals the solution reports, each rounded
// to a double, to -1.009, and that vector was handed out in the interior
// and the basic solution alike. A certificate holds with the duals it
// reports: the basic solution is the optimum.
TEST(DeprecatedCertificates, AFarkasVectorHoldsWithTheDualsItReports)
{
  const std::string path =
      std::string(ZOLMA_TEST_DATA_DIR) + "/lp/deprecated_farkas_rounded_duals.mps";
  const zolmatest::Problem p = zolmatest::readproblem(path);
  for (int32_t form : {ZLM_SOLVE_FREE, ZLM_SOLVE_PRIMAL, ZLM_SOLVE_DUAL}) {
    SCOPED_TRACE(testing::Message() << "form " << form);
    DeprecatedRun r;
    ASSERT_NO_FATAL_FAILURE(r.open(path, form, ZLM_PRESOLVE_MODE_ON, true));
    ZLMrescodee trm = ZLM_RES_OK;
    ASSERT_EQ(ZLM_optimizetrm(r.task, &trm), 0);
    for (const int32_t whichsol : {ZLM_SOL_ITR, ZLM_SOL_BAS}) {
      ZLMbooleant defined = 0;
      ASSERT_EQ(ZLM_solutiondef(r.task, whichsol, &defined), 0);
      if (!defined) continue;
      const zolmatest::Solution s = zolmatest::fetch(r.task, p, whichsol);
      if (s.solsta != ZLM_SOL_STA_PRIM_INFEAS_CER) continue;
      const zolmatest::Check c = zolmatest::check(p, s, 0.0, 1e-9);
      EXPECT_GT(c.dobj, 0.0) << "solution " << whichsol;
      EXPECT_LE(c.dviol, 1e-6 * c.dobj) << "solution " << whichsol;
    }
    ZLMbooleant defined = 0;
    ASSERT_EQ(ZLM_solutiondef(r.task, ZLM_SOL_BAS, &defined), 0);
    ASSERT_TRUE(defined);
    const zolmatest::Solution bas = zolmatest::fetch(r.task, p, ZLM_SOL_BAS);
    ASSERT_EQ(bas.solsta, ZLM_SOL_STA_OPTIMAL);
    const zolmatest::Check c = zolmatest::check(p, bas, 1.0, 1e-9);
    const zolmatest::Relative rel = zolmatest::relative(p, c);
    EXPECT_LE(rel.primal, 1e-8);
    EXPECT_LE(rel.dual, 1e-8);
    EXPECT_NEAR(c.pobj, -7.4820157783e10, 1e-8 * 7.4820157783e10);
  }
}

}  // namespace

namespace {

// An unbounded LP of 12 rows and 319 columns (fresh generator, seed
// 932009) with bounds of 1e6 and costs up to 1e7: the iteration's rays,
// of norm 7e8, miss its rows by far more than their objective allows, and
// the check on the problem refuses them, as do the identifications. The
// run has no answer then and says so: with presolve, and in the dual form
// without it, it reported success with its interior solution unknown and
// no basic solution.
TEST(DeprecatedCertificates, ARunWhoseCertificateIsRefusedDoesNotReportSuccess)
{
  const std::string path =
      std::string(ZOLMA_TEST_DATA_DIR) + "/lp/deprecated_refused_ray_response.mps.gz";
  const zolmatest::Problem p = zolmatest::readproblem(path);
  for (int32_t form : {ZLM_SOLVE_FREE, ZLM_SOLVE_PRIMAL, ZLM_SOLVE_DUAL})
    for (int32_t presolve : {ZLM_PRESOLVE_MODE_OFF, ZLM_PRESOLVE_MODE_FREE}) {
      SCOPED_TRACE(testing::Message() << "form " << form << ", presolve " << presolve);
      DeprecatedRun r;
      ASSERT_NO_FATAL_FAILURE(r.open(path, form, presolve, true));
      ZLMrescodee trm = ZLM_RES_OK;
      ASSERT_EQ(ZLM_optimizetrm(r.task, &trm), 0);
      bool answered = false;
      for (const int32_t whichsol : {ZLM_SOL_ITR, ZLM_SOL_BAS}) {
        ZLMbooleant defined = 0;
        ASSERT_EQ(ZLM_solutiondef(r.task, whichsol, &defined), 0);
        if (!defined) continue;
        const zolmatest::Solution s = zolmatest::fetch(r.task, p, whichsol);
        // The LP is unbounded: the only answer is a ray that holds.
        EXPECT_TRUE(s.solsta == ZLM_SOL_STA_UNKNOWN || s.solsta == ZLM_SOL_STA_DUAL_INFEAS_CER)
            << "solution " << whichsol << " status " << s.solsta;
        if (s.solsta != ZLM_SOL_STA_DUAL_INFEAS_CER) continue;
        const zolmatest::Check c = zolmatest::check(p, s, 0.0, 1e-9);
        EXPECT_LT(c.pobj, 0.0);
        answered = true;
      }
      if (!answered) EXPECT_EQ(trm, ZLM_RES_TRM_STALL);
    }
}

}  // namespace

namespace {

// Two random LPs of 7 and 13 rows with near-parallel equality rows that
// agree only to 1e-9 (the second a maximization). The iteration's Farkas
// vectors have sizes of 1.2e10 and 2e6 beside objectives of 2.2 and 1.3e-3
// (in the standard forms): the bound duals the solution reports, each
// rounded to a double, missed the dual equations Aᵀy + slx − sux = 0 by
// 3.2e-5 and 9.3e-11 summed exactly, 1.4e-5 and 7e-8 of the objective,
// and were handed out as certificates, while other runs of the same path
// end at the optimum. A certificate holds as reported: summed exactly, its
// dual equations meet the infeasibility tolerance of its objective.
TEST(DeprecatedCertificates, AFarkasVectorMeetsItsEquationsAsReported)
{
  const auto lower = [](int32_t bk) {
    return bk == ZLM_BK_LO || bk == ZLM_BK_RA || bk == ZLM_BK_FX;
  };
  const auto upper = [](int32_t bk) {
    return bk == ZLM_BK_UP || bk == ZLM_BK_RA || bk == ZLM_BK_FX;
  };
  for (const char *file : {"deprecated_farkas_reported_residual.mps.gz",
                           "deprecated_farkas_reported_residual_max.mps.gz"}) {
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/lp/" + file;
    const zolmatest::Problem p = zolmatest::readproblem(path);
    for (int32_t form : {ZLM_SOLVE_FREE, ZLM_SOLVE_PRIMAL, ZLM_SOLVE_DUAL})
      for (int32_t presolve : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
        SCOPED_TRACE(testing::Message() << file << ", form " << form << ", presolve " << presolve);
        DeprecatedRun r;
        ASSERT_NO_FATAL_FAILURE(r.open(path, form, presolve, false));
        double tolinfeas = 0.0;
        ASSERT_EQ(ZLM_getdouparam(r.task, ZLM_DPAR_INTPNT_TOL_INFEAS, &tolinfeas), 0);
        ZLMrescodee trm = ZLM_RES_OK;
        ASSERT_EQ(ZLM_optimizetrm(r.task, &trm), 0);
        for (const int32_t whichsol : {ZLM_SOL_ITR, ZLM_SOL_BAS}) {
          ZLMbooleant defined = 0;
          ASSERT_EQ(ZLM_solutiondef(r.task, whichsol, &defined), 0);
          if (!defined) continue;
          const zolmatest::Solution s = zolmatest::fetch(r.task, p, whichsol);
          if (s.solsta != ZLM_SOL_STA_PRIM_INFEAS_CER) continue;
          // The value over the bounds and the residuals (a Farkas vector
          // is the same for either objective sense).
          zolmatest::ExactSum value;
          double residual = 0.0;
          std::vector<zolmatest::ExactSum> eq(p.numvar);
          const auto item = [&](int32_t bk, double bl, double bu, double sl, double su) {
            residual = std::max({residual, -sl, -su});
            if (lower(bk))
              value.addproduct(sl, bl);
            else
              residual = std::max(residual, std::fabs(sl));
            if (upper(bk))
              value.addproduct(-su, bu);
            else
              residual = std::max(residual, std::fabs(su));
          };
          for (int32_t i = 0; i < p.numcon; ++i) {
            item(p.bkc[i], p.blc[i], p.buc[i], s.slc[i], s.suc[i]);
            residual = std::max(residual, std::fabs(s.y[i] - (s.slc[i] - s.suc[i])));
          }
          for (int32_t j = 0; j < p.numvar; ++j) {
            item(p.bkx[j], p.blx[j], p.bux[j], s.slx[j], s.sux[j]);
            eq[j].add(s.slx[j]);
            eq[j].add(-s.sux[j]);
          }
          for (size_t t = 0; t < p.aval.size(); ++t)
            eq[p.asubj[t]].addproduct(p.aval[t], s.y[p.asubi[t]]);
          for (const zolmatest::ExactSum &e : eq)
            residual = std::max(residual, std::fabs(e.value()));
          const double v = value.value();
          EXPECT_GT(v, 0.0) << "solution " << whichsol;
          EXPECT_LE(residual, 100.0 * tolinfeas * v) << "solution " << whichsol;
        }
      }
  }
}

}  // namespace
