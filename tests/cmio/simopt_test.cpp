// Problem files of the simplex-engine relaxation: a relaxation written and
// read back gives the same engine problem and optimum, and damaged files are
// refused with their message before anything is allocated for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

#include "cmio/include/cut.h"
#include "cmio/include/mioopt.h"
#include "cmio/include/mioprob.h"
#include "cmio/include/miorelax.h"
#include "cmio/include/miosett.h"
#include "cmio/include/miotree.h"
#include "cmio/include/simopt.h"
#include "cpub/sysenv.h"
#include "heurfixture.h"
#include "simng/lopro.h"
#include "simng/simtask.h"
#include "zolma.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// The files a test process names, removed when the process ends.
struct TmpFiles {
  std::vector<std::string> paths;
  ~TmpFiles()
  {
    for (const std::string &p : paths) std::remove(p.c_str());
  }
};

std::string tmppath(const std::string &name)
{
  static TmpFiles files;
  const char *dir = std::getenv("ZOLMA_TEST_TMP");
  // The tests of this file run in parallel processes: each writes its own.
  const std::string path =
      std::string(dir ? dir : "/tmp") + "/simopt_" + std::to_string(getpid()) + "_" + name;
  files.paths.push_back(path);
  return path;
}

// minimize -x0 - x1 - 3 x2 subject to x0 + x1 + x2 <= 4 and
// -inf < x0 - x2 <= 1, variables in [0, 2] (x1 free above).
ZLMI_prob smallprob()
{
  ZLMI_prob p;
  p.numvar = 3;
  p.numcon = 2;
  p.c = {-1.0, -1.0, -3.0};
  p.lb = {0.0, 0.0, 0.0};
  p.ub = {2.0, inf, 2.0};
  p.isint = {1, 0, 1};
  p.rlo = {-inf, -inf};
  p.rup = {4.0, 1.0};
  p.rowlinear = {1, 1};
  p.rowbeg = {0, 3, 5};
  p.rowind = {0, 1, 2, 0, 2};
  p.rowval = {1, 1, 1, 1, -1};
  p.colbeg = {0, 2, 3, 5};
  p.colind = {0, 1, 0, 0, 1};
  p.colval = {1, 1, 1, 1, -1};
  p.cfix = 0.5;
  return p;
}

struct Section {
  int32_t tag;
  std::string payload;
};

std::vector<Section> sections(const std::string &path)
{
  std::ifstream f(path, std::ios::binary);
  std::vector<Section> out;
  for (;;) {
    int32_t tag = 0;
    int64_t len = 0;
    if (!f.read(reinterpret_cast<char *>(&tag), 4) || !f.read(reinterpret_cast<char *>(&len), 8))
      break;
    std::string payload(static_cast<size_t>(len), '\0');
    f.read(payload.data(), len);
    out.push_back({tag, payload});
    if (tag == 255) break;
  }
  return out;
}

void writesections(const std::string &path, const std::vector<Section> &secs)
{
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  for (const Section &s : secs) {
    const int64_t len = static_cast<int64_t>(s.payload.size());
    f.write(reinterpret_cast<const char *>(&s.tag), 4);
    f.write(reinterpret_cast<const char *>(&len), 8);
    f.write(s.payload.data(), len);
  }
}

class SimFile : public ::testing::Test {
protected:
  void SetUp() override
  {
    sys = sysenv_createdefault(0, 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(sys, nullptr);
    prob = smallprob();
    settings = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
    ZLMI_simopt_init(&so, sys, prob, settings);
    const int32_t ind[2] = {1, 2};
    const double val[2] = {1.0, 1.0};
    ASSERT_TRUE(ZLMI_simopt_addcut(&so, 2, ind, val, -inf, 3.0));
    ZLMI_simopt_solve(&so, -1.0);
    ASSERT_EQ(so.solsta, SIM_SOLSTA_OPTIMAL);
    path = tmppath("good.task");
    ZLMI_simopt_writetask(&so, path.c_str());
  }
  void TearDown() override { sysenv_destroy(&sys); }

  // Reads a file and returns what the reader printed.
  std::string read(const std::string &file, bool expect)
  {
    testing::internal::CaptureStdout();
    const bool ok = ZLMI_simopt_readtask(file.c_str(), &data);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ok, expect) << out;
    return out;
  }

  sysenvt *sys = nullptr;
  ZLMI_prob prob;
  ZLMI_settings settings;
  ZLMI_simopt so;
  std::string path;
  ZLMI_simfile data;
};

TEST_F(SimFile, RoundTripGivesTheSameProblemAndOptimum)
{
  // Optimum: x2 = 2, x1 = 1 (cut x1 + x2 <= 3), x0 = 1: -1 - 1 - 6 = -8.
  EXPECT_NEAR(so.pobj, -8.0, 1e-9);
  const std::string out = read(path, true);
  EXPECT_NE(out.find("Hotsstart basis ? 1, Hotstart solution ? 0\n"), std::string::npos);
  // Three variables, two rows and one cut: six columns, three rows.
  ASSERT_EQ(data.nvars, 6);
  ASSERT_EQ(data.ncons, 3);
  EXPECT_EQ(data.cfix, 0.5);
  EXPECT_EQ(data.c, so.c);
  EXPECT_EQ(data.lb, so.lb);
  EXPECT_EQ(data.ub, so.ub);
  EXPECT_EQ(data.colptr, so.colptr);
  EXPECT_EQ(data.rows, so.sub);
  EXPECT_EQ(data.vals, so.val);
  EXPECT_EQ(data.codes, std::vector<uint8_t>(so.varsta.begin(), so.varsta.begin() + 6));
  EXPECT_EQ(data.settings.tol_check, so.settings.tol_check);
  simlp_input in;
  in.m = data.ncons;
  in.n = data.nvars;
  in.colptr = data.colptr.data();
  in.sub = data.rows.data();
  in.val = data.vals.data();
  in.c = data.c.data();
  in.b = data.rhs.data();
  in.bl = data.lb.data();
  in.bu = data.ub.data();
  simtask_result r;
  ASSERT_EQ(simtask_optimize(sys, in, data.settings, nullptr, r), SIM_RES_OK);
  ASSERT_EQ(r.solsta, SIM_SOLSTA_OPTIMAL);
  EXPECT_NEAR(r.pobj, -8.0, 1e-9);
  // The exported runner prints the outcome of the file.
  testing::internal::CaptureStdout();
  EXPECT_EQ(ZLM_runsimplexfromfile(path.c_str()), 0);
  const std::string run = testing::internal::GetCapturedStdout();
  EXPECT_NE(run.find("Optimizing simtask read from file: " + path), std::string::npos) << run;
  EXPECT_NE(run.find("Optimization terminated with code: 0\n"), std::string::npos) << run;
  // The file's optimal basis is the hot start: no iteration is needed.
  EXPECT_NE(run.find("Total simplex iterations: 0\n"), std::string::npos) << run;
  EXPECT_NE(run.find("Primal.  obj: -7.500000e+00"), std::string::npos) << run;
}

// The engine settings travel as the task's table; the basis flag decides
// whether the file's statuses start the run.
TEST_F(SimFile, SettingsAndHotStartFlagsComeBackFromTheFile)
{
  ZLMI_simopt_putdparam(&so, 1, 2.5e-8);  // TOL_PSYS
  ZLMI_simopt_putdparam(&so, 9, -1e6);    // MIN_PRIMAL_OBJ
  ZLMI_simopt_writetask(&so, path.c_str());
  read(path, true);
  EXPECT_EQ(data.settings.dpar[SIM_DPAR_TOL_PSYS], 2.5e-8);
  EXPECT_EQ(data.settings.tol_x, 2.5e-8);
  EXPECT_EQ(data.settings.dpar[SIM_DPAR_MIN_PRIMAL_OBJ], -1e6);
  EXPECT_EQ(data.settings.tol_check, so.settings.tol_check);
  EXPECT_EQ(data.settings.ipar[SIM_IPAR_SKIP_BOUNDPROPAGATION], 1);

  // Basis flag off, statuses present: the line is printed, the run starts
  // cold and still ends at the optimum.
  std::vector<Section> secs = sections(path);
  for (Section &sec : secs)
    if (sec.tag == 14) sec.payload = std::string(1, '\0');
  const std::string cold = tmppath("cold.task");
  writesections(cold, secs);
  const std::string out = read(cold, true);
  EXPECT_NE(out.find("Hotsstart basis ? 0, Hotstart solution ? 0\n"), std::string::npos) << out;
  testing::internal::CaptureStdout();
  EXPECT_EQ(ZLM_runsimplexfromfile(cold.c_str()), 0);
  const std::string run = testing::internal::GetCapturedStdout();
  EXPECT_EQ(run.find("Total simplex iterations: 0\n"), std::string::npos) << run;
  EXPECT_NE(run.find("Primal.  obj: -7.500000e+00"), std::string::npos) << run;

  // A file that cannot be read is reported on standard error, and the
  // runner still answers 0.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(ZLM_runsimplexfromfile(tmppath("absent.task").c_str()), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Failed to read simtask from file: " + tmppath("absent.task") + "\n");
}

// Status keys, double settings, verbose prints and partial loads.
TEST_F(SimFile, StatusKeysSettingsPrintsAndPartialLoads)
{
  // Optimum x = (1, 1, 2) with x2 at its upper bound; a nonbasic column
  // sits at the bound its key names.
  const int32_t rows = 3, cols = so.n + rows;
  int32_t basic = 0;
  for (int32_t j = 0; j < cols; ++j) {
    const int32_t key = ZLMI_simopt_getvarsta(&so, j);
    ASSERT_GE(key, ZLM_SK_BAS) << j;
    ASSERT_LE(key, ZLM_SK_UPR) << j;
    basic += key == ZLM_SK_BAS;
    if (key == ZLM_SK_LOW) EXPECT_NEAR(so.x[j], so.lb[j], 1e-9) << j;
    if (key == ZLM_SK_UPR) EXPECT_NEAR(so.x[j], so.ub[j], 1e-9) << j;
  }
  EXPECT_EQ(ZLMI_simopt_getvarsta(&so, 2), ZLM_SK_UPR);
  EXPECT_LE(basic, rows);
  EXPECT_EQ(ZLMI_simopt_getvarsta(&so, cols), 0);

  // Index 11 is none of the list; 10 is the dual objective limit.
  const simtask_settings before = so.settings;
  ZLMI_simopt_putdparam(&so, 11, 5.0);
  EXPECT_EQ(std::memcmp(before.dpar, so.settings.dpar, sizeof before.dpar), 0);
  ZLMI_simopt_putdparam(&so, 10, 100.0);
  EXPECT_EQ(so.settings.dpar[SIM_DPAR_MAX_DUAL_OBJ], 100.0);
  EXPECT_EQ(so.settings.ipar[SIM_IPAR_MAX_DUAL_OBJ_NA], 0);
  ZLMI_simopt_putdparam(&so, 10, inf);
  EXPECT_EQ(so.settings.ipar[SIM_IPAR_MAX_DUAL_OBJ_NA], 1);

  // Verbose: statistics with the hot start's basic count, then the result.
  so.verbose = 1;
  testing::internal::CaptureStdout();
  ZLMI_simopt_solve(&so, -1.0);
  const std::string out = testing::internal::GetCapturedStdout();
  so.verbose = 0;
  EXPECT_NE(out.find("Problem statistics:\n  Variables: 6 (original: 3, slack: 3)\n"
                     "  Constraints: 3\n  Basic variables: " +
                     std::to_string(basic) + "\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Termination reason: OK\nSolution status: 1\n"
                     "Primal objective value: -7.500000\nDual objective value: -7.500000\n"
                     "Primal simplex iterations: 0\nDual simplex iterations: 0\n"),
            std::string::npos)
      << out;

  // Only the first row and no cut: x0 + x1 + x2 <= 4 alone; x2 = 2 and
  // x0 + x1 = 2 in any split: -2 - 6 plus 0.5.
  ZLMI_simopt_destroy(&so);
  ZLMI_simopt_init(&so, sys, prob, settings);
  ASSERT_TRUE(ZLMI_simopt_loadprob(&so, prob, nullptr, 1, nullptr));
  ZLMI_simopt_solve(&so, -1.0);
  ASSERT_EQ(so.solsta, SIM_SOLSTA_OPTIMAL);
  EXPECT_EQ(so.x.size(), 4u);
  EXPECT_NEAR(ZLMI_simopt_getprimalobj(&so), -7.5, 1e-9);
  // All rows and the cut, from a list; a bad cut loads none.
  std::vector<ZLMI_simcut> cuts(1);
  cuts[0].ind = {1, 2};
  cuts[0].val = {1.0, 1.0};
  cuts[0].lo = -inf;
  cuts[0].up = 1.0;
  ASSERT_TRUE(ZLMI_simopt_loadprob(&so, prob, &cuts, -1, nullptr));
  ZLMI_simopt_solve(&so, -1.0);
  ASSERT_EQ(so.solsta, SIM_SOLSTA_OPTIMAL);
  // x1 + x2 <= 1: x2 = 1, x1 = 0, x0 = 2: -2 - 3 + 0.5.
  EXPECT_NEAR(ZLMI_simopt_getdualobj(&so), -4.5, 1e-9);
  cuts.push_back(cuts[0]);
  cuts[1].ind = {7};
  EXPECT_FALSE(ZLMI_simopt_loadprob(&so, prob, &cuts, -1, nullptr));
  EXPECT_EQ(ZLMI_simopt_numcuts(&so), 0);
  EXPECT_FALSE(ZLMI_simopt_loadprob(&so, prob, nullptr, 3, nullptr));
}

TEST_F(SimFile, DamagedFilesAreRefused)
{
  const std::vector<Section> good = sections(path);
  ASSERT_EQ(good.back().tag, 255);
  auto without = [&](int32_t tag) {
    std::vector<Section> v;
    for (const Section &s : good)
      if (s.tag != tag) v.push_back(s);
    return v;
  };
  auto with = [&](int32_t tag, const std::string &payload) {
    std::vector<Section> v = good;
    for (Section &s : v)
      if (s.tag == tag) s.payload = payload;
    return v;
  };
  std::string version2 = good[0].payload;
  version2[4] = 2;
  std::string hugearray(8, '\0');
  const int64_t huge = int64_t{1} << 60;
  std::memcpy(hugearray.data(), &huge, 8);
  std::vector<Section> unknown = good;
  unknown.insert(unknown.begin() + 1, Section{77, std::string(13, 'x')});
  std::vector<Section> badrow = good;
  for (Section &s : badrow)
    if (s.tag == 6) {
      // The first row index of the coefficient arrays: after nnz, the
      // column starts (count and 7 entries) and the row array's count.
      int32_t row = 99;
      std::memcpy(s.payload.data() + 8 + 8 + 7 * 8 + 8, &row, 4);
    }
  struct Case {
    const char *name;
    std::vector<Section> file;
    bool ok;
    const char *message;
  } cases[] = {
      {"noend", without(255), false, "unexpected end of file"},
      {"nomagic", without(1), true, ""},
      {"version2", with(1, version2), false, "unsupported file version: 2"},
      {"nodims", without(2), false, "invalid problem dimensions: nvars=0, ncons=0"},
      {"unknowntag", unknown, true, ""},
      {"hugearray", with(5, hugearray), false, "invalid file format"},
      {"badrow", badrow, false, "inconsistent problem data"},
      {"nobasis", with(9, std::string(8, '\0')), true, ""},
  };
  for (const Case &c : cases) {
    const std::string file = tmppath(std::string(c.name) + ".task");
    writesections(file, c.file);
    const std::string out = read(file, c.ok);
    if (!c.ok) EXPECT_EQ(out, c.message) << c.name;
    if (std::string(c.name) == "nobasis") {
      EXPECT_TRUE(data.codes.empty());
      EXPECT_EQ(out.find("Hotsstart"), std::string::npos);
    }
  }
  EXPECT_EQ(read(tmppath("missing.task"), false),
            "failed to open file for reading: " + tmppath("missing.task"));
}

// A solve stopped by its iteration limit is no answer: unknown status, no
// basis for tableau rows, and the termination code of the limit.
TEST_F(SimFile, IterationLimitGivesNoAnswer)
{
  ZLMI_simopt_setbasis(&so, nullptr);
  so.maxiter = 1;
  ZLMI_simopt_solve(&so, -1.0);
  EXPECT_EQ(so.res, SIM_RES_MAX_ITER);
  EXPECT_EQ(so.solsta, SIM_SOLSTA_UNKNOWN);
  EXPECT_EQ(so.trm, ZLMI_SIMTRM_MAX_ITERATIONS);
  EXPECT_STREQ(ZLMI_simopt_trmtext(so.trm), "Maximum iterations reached");
  std::vector<int32_t> head;
  EXPECT_FALSE(ZLMI_simopt_getbasis(&so, &head));
  EXPECT_FALSE(ZLMI_simopt_certificateok(&so, 1e-6));
  // Without the limit, from the basis it stopped in, the answer comes.
  so.maxiter = -1;
  ZLMI_simopt_solve(&so, -1.0);
  EXPECT_EQ(so.solsta, SIM_SOLSTA_OPTIMAL);
  EXPECT_NEAR(so.pobj, -8.0, 1e-9);
  EXPECT_TRUE(ZLMI_simopt_getbasis(&so, &head));
}

// Rows of the basis inverse times the basic columns give the unit rows; a
// bound change moves the optimum and the dual objective with it.
TEST_F(SimFile, BasisInverseRowsAndBoundChanges)
{
  std::vector<int32_t> head;
  ASSERT_TRUE(ZLMI_simopt_getbasis(&so, &head));
  const int32_t rows = static_cast<int32_t>(head.size());
  ASSERT_EQ(rows, 3);
  // The basic engine columns in position order, logicals as n + rows + i.
  std::vector<int32_t> basic;
  for (int32_t j = 0; j < static_cast<int32_t>(so.varsta.size()); ++j)
    if (so.varsta[j] == SIM_BS) basic.push_back(j);
  ASSERT_EQ(basic.size(), head.size());
  const int32_t cols = so.n + rows;
  for (int32_t p = 0; p < rows; ++p) {
    std::vector<int32_t> ind;
    std::vector<double> val;
    ASSERT_TRUE(ZLMI_simopt_binvrow(&so, p, &ind, &val));
    std::vector<double> rho(rows, 0.0);
    for (size_t k = 0; k < ind.size(); ++k) rho[ind[k]] = val[k];
    for (int32_t k = 0; k < rows; ++k) {
      const int32_t j = basic[k];
      double d = 0.0;
      if (j >= cols)
        d = rho[j - cols];
      else
        for (int64_t e = so.colptr[j]; e < so.colptr[j + 1]; ++e) d += so.val[e] * rho[so.sub[e]];
      EXPECT_NEAR(d, p == k ? 1.0 : 0.0, 1e-12) << p << " " << k;
    }
  }
  std::vector<int32_t> ind;
  std::vector<double> val;
  EXPECT_FALSE(ZLMI_simopt_binvrow(&so, rows, &ind, &val));
  EXPECT_EQ(ZLMI_simopt_getsolsta(&so), ZLM_SOL_STA_OPTIMAL);
  EXPECT_NEAR(ZLMI_simopt_getdualobj(&so), -7.5, 1e-9);
  // x2 <= 1: x1 = 2 by the cut, x0 = 1 by the first row: -1 - 2 - 3 = -6.
  // Columns that do not exist and crossing bounds are refused unchanged.
  EXPECT_EQ(ZLMI_simopt_putbound(&so, 6, 0.0, 1.0), SIM_RES_INVALID_INDEX);
  EXPECT_EQ(ZLMI_simopt_putbound(&so, -1, 0.0, 1.0), SIM_RES_INVALID_INDEX);
  EXPECT_EQ(ZLMI_simopt_putbound(&so, 2, 1.0, 0.0), SIM_RES_INCONSISTENT_BOUND);
  EXPECT_EQ(ZLMI_simopt_putbound(&so, 2, std::nan(""), 1.0), SIM_RES_INCONSISTENT_BOUND);
  EXPECT_TRUE(ZLMI_simopt_binvrow(&so, 0, &ind, &val));
  EXPECT_EQ(so.ub[2], 2.0);
  EXPECT_EQ(ZLMI_simopt_putbound(&so, 2, 0.0, 1.0), SIM_RES_OK);
  EXPECT_FALSE(ZLMI_simopt_binvrow(&so, 0, &ind, &val));
  ZLMI_simopt_solve(&so, -1.0);
  EXPECT_EQ(ZLMI_simopt_getsolsta(&so), ZLM_SOL_STA_OPTIMAL);
  EXPECT_NEAR(so.pobj, -6.0, 1e-9);
  EXPECT_NEAR(ZLMI_simopt_getdualobj(&so), -5.5, 1e-9);
  // x0 + x1 + x2 >= 6 on the first row's slack cannot hold: x0 <= 2 and the cut.
  ZLMI_simopt_putbound(&so, 3, 6.0, 7.0);
  ZLMI_simopt_solve(&so, -1.0);
  EXPECT_EQ(ZLMI_simopt_getsolsta(&so), ZLM_SOL_STA_PRIM_INFEAS_CER);
  EXPECT_TRUE(ZLMI_simopt_certificateok(&so, 1e-6));
  EXPECT_GT(ZLMI_simopt_getdualobj(&so), 0.0);
}

// Fixed variables that are nonbasic in the hot start may be left out of
// the engine: the answer read back is that of the whole problem.
// With the solution flag the last point goes with the statuses: an optimal
// basis and its point need no iteration, and the flag travels in the file.
// Statuses with a basic count other than the row count go alone, and the
// run still ends at the optimum.
TEST_F(SimFile, HotStartWithTheLastSolution)
{
  struct Case {
    const char *what;
    bool solution, leaveout, spoil;
  };
  const Case cases[] = {
      {"statuses", false, false, false},
      {"with point", true, false, false},
      {"with point, fixed left out", true, true, false},
      {"short basis", true, false, true},
  };
  for (const Case &c : cases) {
    ZLMI_simopt t = so;
    t.hotstart_solution = c.solution;
    t.elim_fixed = c.leaveout ? 1 : 0;
    if (c.leaveout) ASSERT_EQ(ZLMI_simopt_putbound(&t, 2, 2.0, 2.0), SIM_RES_OK);
    if (c.spoil) {
      // One basic column made nonbasic: the engine completes the basis.
      const auto it = std::find(t.varsta.begin(), t.varsta.begin() + 6, SIM_BS);
      ASSERT_NE(it, t.varsta.begin() + 6);
      *it = SIM_LL;
    }
    ZLMI_simopt_solve(&t, -1.0);
    ASSERT_EQ(t.solsta, SIM_SOLSTA_OPTIMAL) << c.what;
    EXPECT_NEAR(t.pobj, -8.0, 1e-9) << c.what;
    if (!c.spoil) EXPECT_EQ(t.iter, 0) << c.what;
    for (size_t j = 0; j < so.x.size(); ++j) EXPECT_NEAR(t.x[j], so.x[j], 1e-9) << c.what << j;
    ZLMI_simopt_writetask(&t, path.c_str());
    const std::string out = read(path, true);
    EXPECT_NE(out.find(std::string("Hotstart solution ? ") + (c.solution ? "1" : "0")),
              std::string::npos)
        << c.what << out;
  }
}

TEST_F(SimFile, FixedNonbasicVariablesLeftOutGiveTheSameAnswer)
{
  ASSERT_NE(so.varsta[2], SIM_BS);  // x2 = 2 at its upper bound
  struct Case {
    const char *what;
    double slacklo;  // lower bound of the first row's slack (the upper one 4 or above it)
    double fix;      // value x2 is fixed at
    int32_t solsta;
  };
  // Fixed at 0, the optimum moves to x0 = 1, x1 = 3: -4.
  const Case cases[] = {
      {"optimal", -inf, 0.0, ZLM_SOL_STA_OPTIMAL},
      {"unmoved", -inf, 2.0, ZLM_SOL_STA_OPTIMAL},
      {"infeasible", 6.0, 2.0, ZLM_SOL_STA_PRIM_INFEAS_CER},
  };
  for (const Case &c : cases) {
    ZLMI_simopt whole = so, left = so;
    left.elim_fixed = 1;
    for (ZLMI_simopt *t : {&whole, &left}) {
      ASSERT_EQ(ZLMI_simopt_putbound(t, 2, c.fix, c.fix), SIM_RES_OK);
      ASSERT_EQ(ZLMI_simopt_putbound(t, 3, c.slacklo, std::max(4.0, c.slacklo + 1.0)), SIM_RES_OK);
      ZLMI_simopt_solve(t, -1.0);
    }
    ASSERT_EQ(left.fixed.size(), 1u) << c.what;
    EXPECT_EQ(left.fixed[0].first, 2) << c.what;
    EXPECT_EQ(left.mio2eng[2], -1) << c.what;
    EXPECT_EQ(left.eng2mio.size(), 5u) << c.what;
    EXPECT_TRUE(whole.fixed.empty()) << c.what;
    if (c.solsta >= 0) EXPECT_EQ(ZLMI_simopt_getsolsta(&left), c.solsta) << c.what;
    EXPECT_EQ(left.solsta, whole.solsta) << c.what;
    EXPECT_EQ(left.trm, whole.trm) << c.what;
    EXPECT_NEAR(ZLMI_simopt_getdualobj(&left), ZLMI_simopt_getdualobj(&whole), 1e-9) << c.what;
    ASSERT_EQ(left.x.size(), whole.x.size()) << c.what;
    ASSERT_EQ(left.s.size(), whole.s.size()) << c.what;
    // (The primal values of an infeasible answer are no point: a left-out
    // variable keeps its value there.)
    const bool point = c.solsta != ZLM_SOL_STA_PRIM_INFEAS_CER;
    for (size_t j = 0; j < whole.x.size(); ++j) {
      if (point) EXPECT_NEAR(left.x[j], whole.x[j], 1e-9) << c.what << " x" << j;
      EXPECT_NEAR(left.s[j], whole.s[j], 1e-9) << c.what << " s" << j;
    }
    for (int32_t j = 0; j < 6; ++j)
      EXPECT_EQ(ZLMI_simopt_getvarsta(&left, j), ZLMI_simopt_getvarsta(&whole, j))
          << c.what << " " << j;
    if (c.solsta == ZLM_SOL_STA_PRIM_INFEAS_CER)
      EXPECT_TRUE(ZLMI_simopt_certificateok(&left, 1e-6));
    if (c.solsta != ZLM_SOL_STA_OPTIMAL) continue;
    EXPECT_NEAR(left.pobj, whole.pobj, 1e-9);
    if (c.fix == 0.0) EXPECT_NEAR(left.pobj, -4.0, 1e-9);
    // The basis and its inverse rows are those of the whole problem.
    std::vector<int32_t> h1, h2;
    ASSERT_TRUE(ZLMI_simopt_getbasis(&left, &h1));
    ASSERT_TRUE(ZLMI_simopt_getbasis(&whole, &h2));
    EXPECT_EQ(h1, h2);
    std::vector<double> eng;
    ZLMI_simopt_toengine(&left, left.x, &eng);
    ASSERT_EQ(eng.size(), 5u);
    EXPECT_EQ(eng[2], left.x[3]);  // engine column 2 is the first slack
  }
}

// The relaxation of a job's node: min -x0 - x1 subject to 2 x0 + x1 <= 4,
// x0 + 2 x1 <= 4, 0 <= x <= 10, x0 integer. Root optimum (4/3, 4/3); the
// node x0 <= 1 with the cut x1 <= 1.2 has the optimum (1, 1.2).
class SimLoad : public heurtest::HeurFixture {};

TEST_F(SimLoad, NodeBoundsCutsAndBasisOfTheJobsNode)
{
  prepare([](ZLMtask_t t) {
    ZLM_appendvars(t, 2);
    ZLM_appendcons(t, 2);
    for (int32_t j = 0; j < 2; ++j) {
      ZLM_putvarbound(t, j, ZLM_BK_RA, 0.0, 10.0);
      ZLM_putcj(t, j, -1.0);
    }
    const int32_t sub[2] = {0, 1};
    const double a0[2] = {2.0, 1.0}, a1[2] = {1.0, 2.0};
    ZLM_putarow(t, 0, 2, sub, a0);
    ZLM_putarow(t, 1, 2, sub, a1);
    ZLM_putconbound(t, 0, ZLM_BK_UP, -inf, 4.0);
    ZLM_putconbound(t, 1, ZLM_BK_UP, -inf, 4.0);
    ZLM_putvartype(t, 0, ZLM_VAR_TYPE_INT);
  });
  sysenvt *sys = sysenv_createdefault(0, 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(sys, nullptr);
  ZLMI_babjob job;
  job.optimizer = o.get();
  ZLMI_simopt so;
  ZLMI_simopt_init(&so, sys, o->prob, o->s);

  // The root: the problem's rows, no cut, no basis.
  ASSERT_TRUE(ZLMI_simopt_load(&so, job, nullptr));
  EXPECT_EQ(so.m, 2);
  EXPECT_EQ(ZLMI_simopt_numcuts(&so), 0);
  EXPECT_TRUE(so.varsta.empty());
  ZLMI_simopt_solve(&so, -1.0);
  ASSERT_EQ(so.solsta, SIM_SOLSTA_OPTIMAL);
  EXPECT_NEAR(ZLMI_simopt_getdualobj(&so), -8.0 / 3.0, 1e-9);
  const std::vector<uint8_t> rootbasis = so.varsta;

  ZLMI_node node;
  node.changes.push_back(ZLMI_bndchg{0, 0.0, 1.0});
  auto list = std::make_shared<ZLMI_cutlist>();
  ZLMI_cut *cut = nullptr;
  const int32_t ind[1] = {1};
  const double val[1] = {1.0};
  ASSERT_EQ(ZLMI_cut_create(ind, val, 1, 1.2, &cut), 0);
  ASSERT_EQ(list->take(cut), 0);
  node.cuts = list;
  auto packed = std::make_shared<ZLMI_nodebasis>();
  ASSERT_EQ(ZLMI_nodebasis_fromrelax(packed.get(), 2, rootbasis), 0);
  node.basis = packed;
  ASSERT_TRUE(ZLMI_simopt_load(&so, job, &node));
  EXPECT_EQ(ZLMI_simopt_numcuts(&so), 1);
  // The root basis, grown by the cut's slack (basic) and its logical.
  ASSERT_EQ(so.varsta.size(), 2u + 2u * 3u);
  EXPECT_EQ(so.varsta[4], SIM_BS);
  EXPECT_EQ(so.ub[0], 1.0);
  EXPECT_EQ(so.lb[0], 0.0);
  ZLMI_simopt_solve(&so, -1.0);
  ASSERT_EQ(so.solsta, SIM_SOLSTA_OPTIMAL);
  EXPECT_NEAR(so.x[0], 1.0, 1e-9);
  EXPECT_NEAR(so.x[1], 1.2, 1e-9);
  EXPECT_NEAR(ZLMI_simopt_getdualobj(&so), -2.2, 1e-9);
  EXPECT_LE(so.iter, 3);

  // Bounds that cross load nothing.
  node.changes.push_back(ZLMI_bndchg{0, 2.0, 10.0});
  EXPECT_FALSE(ZLMI_simopt_load(&so, job, &node));
  ZLMI_simopt_destroy(&so);
  sysenv_destroy(&sys);
}

// A node's hot start that stops at its iteration limit is solved again from
// the root's basis, on the node's relaxation loaded anew, within ten times
// the limit; the all-slack start needs two iterations where the root's
// basis needs one (x0 leaves at its new upper bound 1).
TEST_F(SimLoad, NodeRetriesFromTheRootBasisWhenTheHotStartFails)
{
  prepare([](ZLMtask_t t) {
    ZLM_appendvars(t, 2);
    ZLM_appendcons(t, 2);
    for (int32_t j = 0; j < 2; ++j) {
      ZLM_putvarbound(t, j, ZLM_BK_RA, 0.0, 10.0);
      ZLM_putcj(t, j, -1.0);
    }
    const int32_t sub[2] = {0, 1};
    const double a0[2] = {2.0, 1.0}, a1[2] = {1.0, 2.0};
    ZLM_putarow(t, 0, 2, sub, a0);
    ZLM_putarow(t, 1, 2, sub, a1);
    ZLM_putconbound(t, 0, ZLM_BK_UP, -inf, 4.0);
    ZLM_putconbound(t, 1, ZLM_BK_UP, -inf, 4.0);
    ZLM_putvartype(t, 0, ZLM_VAR_TYPE_INT);
  });
  ZLMI_babjob job;
  job.optimizer = o.get();
  const std::vector<double> lb(o->prob.lb), ub(o->prob.ub);
  ZLMI_relaxsol root;
  ASSERT_EQ(ZLMI_relax_solve_from(o->relax, lb.data(), ub.data(), -1.0, nullptr, &root), 0);
  ASSERT_EQ(root.status, ZLMI_RELAX_OPTIMAL);
  ASSERT_TRUE(root.hasbasis);
  EXPECT_FALSE(root.fromroot);

  ZLMI_node node;
  node.depth = 1;
  node.changes.push_back(ZLMI_bndchg{0, 0.0, 1.0});
  std::vector<double> nlb(lb), nub(ub);
  nub[0] = 1.0;
  // The all-slack basis: both variables at their lower bounds, the row
  // slacks basic.
  const ZLMI_relaxbasis slack = {SIM_LL, SIM_LL, SIM_BS, SIM_BS, SIM_EQ, SIM_EQ};
  ASSERT_EQ(slack.size(), root.basis.size());
  struct {
    const ZLMI_relaxbasis *start, *root;
    int64_t limit;
    bool fromroot;
  } cases[] = {
      {&slack, &root.basis, 1, true},        // the hot start stops at its limit
      {&slack, nullptr, 1, false},           // no root basis: repaired from scratch
      {&slack, &root.basis, -1, false},      // no limit: the hot start succeeds
      {&root.basis, &root.basis, 1, false},  // the failing start is the root's
  };
  for (const auto &c : cases) {
    ZLMI_relaxsol sol;
    ASSERT_EQ(ZLMI_relax_solvenode(o->relax, job, node, nlb.data(), nub.data(), -1.0, c.start,
                                   c.root, c.limit, inf, &sol),
              0);
    EXPECT_EQ(sol.fromroot, c.fromroot) << c.limit;
    ASSERT_EQ(sol.status, ZLMI_RELAX_OPTIMAL);
    EXPECT_NEAR(sol.x[0], 1.0, 1e-9);
    EXPECT_NEAR(sol.x[1], 1.5, 1e-9);
    EXPECT_NEAR(sol.bound, -2.5, 1e-9);
    EXPECT_EQ(ZLMI_relax_numcuts(o->relax), 0);
    if (c.fromroot) EXPECT_EQ(sol.iterations, 2);  // one each way
  }
  // A cut row the node's list does not hold (the optimizer has no cut
  // generator here) stays in the relaxation across the reload.
  const int32_t ind[1] = {1};
  const double val[1] = {1.0};
  ASSERT_EQ(ZLMI_relax_addcut(o->relax, 1, ind, val, -inf, 1.2), 0);
  const ZLMI_relaxbasis slackcut = {SIM_LL, SIM_LL, SIM_BS, SIM_BS, SIM_BS, SIM_EQ, SIM_EQ, SIM_EQ};
  ZLMI_relaxsol sol;
  ASSERT_EQ(ZLMI_relax_solvenode(o->relax, job, node, nlb.data(), nub.data(), -1.0, &slackcut,
                                 &root.basis, 1, inf, &sol),
            0);
  EXPECT_TRUE(sol.fromroot);
  ASSERT_EQ(sol.status, ZLMI_RELAX_OPTIMAL);
  EXPECT_EQ(ZLMI_relax_numcuts(o->relax), 1);
  EXPECT_NEAR(sol.x[1], 1.2, 1e-9);
  EXPECT_NEAR(sol.bound, -2.2, 1e-9);
}

}  // namespace
