// Simplex: a basic column pinned beyond its bound by fixed terms.
//
// Row 3 of the problem holds one movable column (column 2, coefficient
// 2.4e-4) next to two fixed ones whose terms are near 2e4: the row pins the
// movable column at 1.5e-8 below its lower bound, the rounding of those
// terms divided by its small coefficient, and the exact problem misses
// feasibility by a row residual of 3.5e-12. Scaled, the miss is 1.8 times
// the basic column's primal tolerance; no column of the ratio test serves
// the row and its certificate of infeasibility fails the residual test, so
// the dual loop froze the row, stalled, and the run ended
// NUMERICAL_PROBLEM in double and in double-double; phase 1 of the primal
// simplex ended there with a claim of infeasibility that does not hold on
// the data (UNKNOWN). Both loops widen that column's tolerance to cover the
// miss, and the basis is optimal with it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "common/checker.h"
#include "zolma.h"

namespace {

const double TOL = 1e-6;
const double INF = 1e30;

struct Column {
  double c;
  int32_t bk;
  double bl, bu;
  std::vector<std::pair<int32_t, double>> entries;
};

struct Row {
  int32_t bk;
  double bl, bu;
};

struct Instance {
  const char *what;
  std::vector<Column> cols;
  std::vector<Row> rows;
  double objective;  // the optimum, maximized
  int32_t scaling;   // the simplex scaling under which the row was pinned
};

const Instance FIVE_ROWS = {
    "5 rows",
    {{739.57924787264301, ZLM_BK_FR, -INF, INF, {{1, -0.32504346881917012}}},
     {0.0022061178123418401,
      ZLM_BK_FR,
      -INF,
      INF,
      {{1, -1.1635007689737137e-05}, {2, -0.00038790646566927477}}},
     {0.0, ZLM_BK_LO, 1.0, INF, {{3, 0.00023960920033038244}, {4, 3.2594370373240507}}},
     {0.0, ZLM_BK_RA, 3.0, 5.0, {{0, 0.00017993879588805781}}},
     {233.53580645181131, ZLM_BK_LO, -2.0, INF, {{0, -2.5167070402759579}}},
     {14173.711757485098, ZLM_BK_FX, 3.0, 3.0, {{3, -6851.5787722733876}}},
     {0.0, ZLM_BK_FX, 2.0, 2.0, {{3, 2.1439128670781189}}}},
    {{ZLM_BK_FX, 5.0339538969395798, 5.0339538969395798},
     {ZLM_BK_FX, -0.97516531148057961, -0.97516531148057961},
     {ZLM_BK_UP, -INF, -1139.5660285170895},
     {ZLM_BK_FX, -20550.44825147681, -20550.44825147681},
     {ZLM_BK_LO, -1646.0958449432187, INF}},
    -27017.9471103,
    ZLM_SCALING_FREE,
};

// 18 rows and 10 columns with entries from 7e-5 to 2e8, unscaled: the
// basic column of a row misses its bound by more than 16 times its
// tolerance, within the rounding of the row's terms near 1e8.
const Instance EIGHTEEN_ROWS = {
    "18 rows",
    {{0,
      ZLM_BK_LO,
      -2,
      INF,
      {{0, -9052.2839042467604},
       {1, -0.038716700825777328},
       {2, -0.00015951205169047002},
       {5, 56.503948335486065},
       {7, 7243.565978494029},
       {12, 0.26404272262558004},
       {14, 2355.7464859076986},
       {15, 70.347641041107636},
       {16, -972.25441850272466},
       {17, -29.689558449693969}}},
     {0,
      ZLM_BK_LO,
      3,
      INF,
      {{0, 1856290.1105368626},
       {2, -0.58878087005865409},
       {4, -1207879.5949550038},
       {7, -8912331.9814958405},
       {10, -99591.965308906016},
       {12, 81.218159961678197},
       {13, -1.4240051784458219},
       {14, 3478153.4082498881},
       {15, 129831.39787810722},
       {17, -7827.731004116461}}},
     {0,
      ZLM_BK_RA,
      1,
      1,
      {{0, 248.10228768786641},
       {2, 1.4755022663808957e-05},
       {4, 10.089939910886267},
       {5, -1.7422237159078919},
       {6, -0.0001155431754649154},
       {7, -24.816186021287677},
       {8, 7.5044077082766516e-05},
       {9, -370.43197724591931},
       {11, 12.273764832671061},
       {12, 0.0081414043960228617},
       {15, 2.7113443438567004},
       {16, 149.89082672191569},
       {17, -0.91543784761329827}}},
     {7012.8209451445846,
      ZLM_BK_RA,
      -1,
      -1,
      {{0, 74250555.782170802},
       {3, -170875.39686438217},
       {5, -3336974.0948984581},
       {6, -69.158128891581498},
       {8, 11.977993933567932},
       {10, 796724.47034545569},
       {13, -2.8479701350591213},
       {14, 27824834.296349864},
       {15, 259659.12859487216},
       {16, -86128170.785454392}}},
     {5938.6289494416196,
      ZLM_BK_FR,
      -INF,
      INF,
      {{0, -33534503.240415156},
       {2, 0.44318849288878215},
       {3, -96467.654172627095},
       {4, -681898.43348582205},
       {6, 31.234560778502292},
       {7, 33542555.30253686},
       {9, 83448460.290800944},
       {12, -1467.2332912594957},
       {15, -732952.41678168927},
       {16, 8103938.841125668}}},
     {10683.213613604994,
      ZLM_BK_LO,
      -3,
      INF,
      {{2, -5.3815573125185656},
       {4, 1840037.4959602286},
       {5, 2541745.1377786044},
       {6, -84.28346536667604},
       {7, -18102273.428457927},
       {9, 202659897.0425308},
       {12, -3959.1882583416145},
       {14, 10596971.27861502},
       {15, 791120.70854230435},
       {16, 10933850.702965247},
       {17, 429280.7579305495}}},
     {-282.90688121774986,
      ZLM_BK_FR,
      -INF,
      INF,
      {{5, -235581.75051583254},
       {7, -479374.26918751228},
       {12, 26.211251661554005},
       {15, -94275.070392634225},
       {16, 579088.22456515406}}},
     {296.09652513895816,
      ZLM_BK_FX,
      3,
      3,
      {{0, 313501.96630870743},
       {5, 52835.359071636529},
       {7, -1756032.5559338336},
       {9, -3744621.7633050075},
       {14, 146853.11396373177}}},
     {0.30355542337745611,
      ZLM_BK_LO,
      -1,
      INF,
      {{0, -1285.5972837620247},
       {1, 0.0061858252223847433},
       {4, 235.27472312486526},
       {5, -126.38808520672532},
       {7, 2314.6307497328849},
       {9, -3199.126377834149},
       {14, -451.65736912283501},
       {15, 44.95819147871466},
       {16, 2174.7396050757857},
       {17, 6.7764931110373912}}},
     {-0.21914954023048636,
      ZLM_BK_LO,
      -1,
      INF,
      {{0, 4176.5725262123597},
       {2, -0.00017172445532938791},
       {3, 1.067965800138055},
       {4, 37.745512336569966},
       {5, 26.069977558900987},
       {6, 0.00043223610779009641},
       {9, 3695.3361177530096},
       {13, -0.00035599445676449948},
       {15, -8.1143065099378155},
       {17, 1.956895163506662}}}},
    {{ZLM_BK_FX, 32882288.217666242, 32882288.217666242},
     {ZLM_BK_FX, 0.089805052096324139, 0.089805052096324139},
     {ZLM_BK_UP, -INF, 13.048925903384102},
     {ZLM_BK_LO, 460279.42734806362, INF},
     {ZLM_BK_LO, -7097537.5873897346, INF},
     {ZLM_BK_UP, -INF, -3423351.4459881894},
     {ZLM_BK_UP, -INF, 228.30515934903508},
     {ZLM_BK_FX, -76897699.11360684, -76897699.11360684},
     {ZLM_BK_FX, -11.97791888949085, -11.97791888949085},
     {ZLM_BK_FX, -869562010.63852537, -869562010.63852537},
     {ZLM_BK_FR, -INF, INF},
     {ZLM_BK_RA, 12.273764832671061, 5012.7446636154582},
     {ZLM_BK_UP, -INF, 16443.793618612941},
     {ZLM_BK_FR, -INF, INF},
     {ZLM_BK_FX, -48746343.373264126, -48746343.373264126},
     {ZLM_BK_FX, 238099.21907421629, 238099.21907421629},
     {ZLM_BK_LO, 27283981.358360071, INF},
     {ZLM_BK_UP, -INF, -1311192.9057611912}},
    -55140.9504539,
    ZLM_SCALING_NONE,
};

ZLMtask_t load(ZLMenv_t env, const Instance &k)
{
  ZLMtask_t t = nullptr;
  if (ZLM_maketask(env, 0, 0, &t) != 0) return nullptr;
  ZLM_putintparam(t, ZLM_IPAR_LOG, 0);
  ZLM_appendcons(t, static_cast<int32_t>(k.rows.size()));
  ZLM_appendvars(t, static_cast<int32_t>(k.cols.size()));
  for (size_t j = 0; j < k.cols.size(); ++j) {
    const Column &c = k.cols[j];
    std::vector<int32_t> sub;
    std::vector<double> val;
    for (const auto &e : c.entries) {
      sub.push_back(e.first);
      val.push_back(e.second);
    }
    const auto jj = static_cast<int32_t>(j);
    ZLM_putacol(t, jj, static_cast<int32_t>(sub.size()), sub.data(), val.data());
    ZLM_putcj(t, jj, c.c);
    ZLM_putvarbound(t, jj, c.bk, c.bl, c.bu);
  }
  for (size_t i = 0; i < k.rows.size(); ++i)
    ZLM_putconbound(t, static_cast<int32_t>(i), k.rows[i].bk, k.rows[i].bl, k.rows[i].bu);
  ZLM_putobjsense(t, ZLM_OBJECTIVE_SENSE_MAXIMIZE);
  return t;
}

struct Setting {
  const char *what;
  int32_t optimizer, presolve;
};

// The dual, the free and the primal simplex on the problem as it stands and
// after presolve (which leaves the pinned row to the engine).
const Setting RUNS[] = {
    {"dual", ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_PRESOLVE_MODE_OFF},
    {"dual, presolved", ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_PRESOLVE_MODE_ON},
    {"free simplex", ZLM_OPTIMIZER_FREE_SIMPLEX, ZLM_PRESOLVE_MODE_OFF},
    {"primal", ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_PRESOLVE_MODE_OFF},
    {"primal, presolved", ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_PRESOLVE_MODE_ON},
};

TEST(DsimPinnedBasic, OptimalWithinThePrimalTolerance)
{
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  for (const Instance *k : {&FIVE_ROWS, &EIGHTEEN_ROWS})
    for (const Setting &run : RUNS) {
      const std::string what = std::string(k->what) + ", " + run.what;
      ZLMtask_t t = load(env, *k);
      ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_SIM_SCALING, k->scaling), 0);
      ASSERT_NE(t, nullptr);
      ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_OPTIMIZER, run.optimizer), 0);
      ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_PRESOLVE_USE, run.presolve), 0);
      ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_NUM_THREADS, 1), 0);
      ZLMrescodee trm = ZLM_RES_OK;
      ASSERT_EQ(ZLM_optimizetrm(t, &trm), ZLM_RES_OK) << what;
      EXPECT_EQ(trm, ZLM_RES_OK) << what;

      const zolmatest::Problem p = zolmatest::gather(t);
      const zolmatest::Solution s = zolmatest::fetch(t, p, ZLM_SOL_BAS);
      ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL) << what;
      const zolmatest::Check c = zolmatest::check(p, s, 1.0, TOL);
      const zolmatest::Relative rel = zolmatest::relative(p, c);
      EXPECT_LE(rel.primal, TOL) << what;
      EXPECT_LE(rel.dual, TOL) << what;
      EXPECT_LE(rel.gap, TOL) << what;
      EXPECT_NEAR(c.pobj, k->objective, 1e-8 * std::fabs(k->objective)) << what;
      std::vector<int32_t> skc(p.numcon), skx(p.numvar);
      ZLM_getskc(t, ZLM_SOL_BAS, skc.data());
      ZLM_getskx(t, ZLM_SOL_BAS, skx.data());
      EXPECT_EQ(zolmatest::check_basis(p, skc, skx, s, TOL), "") << what;
      ZLM_deletetask(&t);
    }
  ZLM_deleteenv(&env);
}

}  // namespace
