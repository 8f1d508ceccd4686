// The problem analyzer, the solution analyzer and the infeasibility report
// on a small infeasible LP that the dual simplex has solved, each compared
// as a whole text with the one their line formats give:
//
//   minimize x + y + 2 z
//   cap:  x + y     <= 1
//   need: x + y + z >= 3
//   zcap:         z <= 0.5
//   x, y >= 0, -1 <= z <= 1
//
// need cannot be met: cap and zcap allow x + y + z <= 1.5. With the cost of
// x turned to -1 and cap freed, the primal simplex finds the ray x -> +inf
// instead. Each certificate is judged by the checker before its numbers
// fill the expected texts.
#include "task_fixture.h"

#include "common/checker.h"

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/printf.h>

namespace {

// The solution analyzer's table of one side of an exact certificate: every
// violation 0.
std::string sidetable(const char *title)
{
  std::string t = fmt::sprintf("%-2s%s", "", title) +
                  fmt::sprintf("  %-30s  %-16s  %-16s\n", "", "Max viol's", "Sum viol's");
  for (const char *kind : {"Constraints", "Variables", "Symmetric matrix variables", "Cones"})
    t += fmt::sprintf("  %-30s: %-16.2e  %-16.2e\n", kind, 0.0, 0.0);
  return t;
}

// The solution analyzer's status key table of the keys skc and skx.
std::string keytable(const std::vector<ZLMint32t> &skc, const std::vector<ZLMint32t> &skx)
{
  std::string t = "\n  Solution status key statistics.\n" +
                  fmt::sprintf("%2s%-30s  %-12s  %-12s  %-12s\n", "", "Type", "#Constraints",
                               "#Variables", "Total");
  const std::pair<ZLMint32t, const char *> rows[] = {
      {ZLM_SK_BAS, "Basic"},    {ZLM_SK_SUPBAS, "Super basic"}, {ZLM_SK_LOW, "At lower"},
      {ZLM_SK_UPR, "At upper"}, {ZLM_SK_FIX, "Fixed"},          {ZLM_SK_UNK, "Unknown"}};
  for (const auto &[key, label] : rows) {
    const auto nc = static_cast<int>(std::count(skc.begin(), skc.end(), key));
    const auto nv = static_cast<int>(std::count(skx.begin(), skx.end(), key));
    t += fmt::sprintf("%2s%-30s  %-12d  %-12d  %-12d\n", "", label, nc, nv, nc + nv);
  }
  return t;
}

// The basis section (what the factorization printed, then the norm
// estimates), the tolerance line and the heading of the one list kept,
// which stays empty, and the final line feed.
std::string basisandlist(const std::string &factorization, double nrm, double nrminv,
                         const char *listtitle)
{
  return "\n  Basis matrix condition number.\n" + factorization +
         fmt::sprintf("    Estimated 1 norm            : %-12.2e\n", nrm) +
         fmt::sprintf("    Estimated 1 norm of inverse : %-12.2e\n", nrminv) +
         fmt::sprintf("    Estimated condition number  : %-12.2e\n", nrm * nrminv) + "\n\n" +
         fmt::sprintf("\n%2s%-30s: %-12.2e\n", "", "Violations tolerance", 1e-6) + "\n" +
         fmt::sprintf("%-2s%s", "", listtitle) + "\n";
}

class InfeasibleReports : public TaskTest {
protected:
  void SetUp() override
  {
    TaskTest::SetUp();
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
    ASSERT_EQ(ZLM_appendcons(task, 3), 0);
    ASSERT_EQ(ZLM_appendvars(task, 3), 0);
    const double c[] = {1.0, 1.0, 2.0};
    for (ZLMint32t j = 0; j < 3; ++j) ASSERT_EQ(ZLM_putcj(task, j, c[j]), 0);
    const ZLMint32t ai[] = {0, 0, 1, 1, 1, 2}, aj[] = {0, 1, 0, 1, 2, 2};
    for (int k = 0; k < 6; ++k) ASSERT_EQ(ZLM_putaij(task, ai[k], aj[k], 1.0), 0);
    ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_UP, -1e30, 1.0), 0);
    ASSERT_EQ(ZLM_putconbound(task, 1, ZLM_BK_LO, 3.0, 1e30), 0);
    ASSERT_EQ(ZLM_putconbound(task, 2, ZLM_BK_UP, -1e30, 0.5), 0);
    ASSERT_EQ(ZLM_putvarbound(task, 0, ZLM_BK_LO, 0.0, 1e30), 0);
    ASSERT_EQ(ZLM_putvarbound(task, 1, ZLM_BK_LO, 0.0, 1e30), 0);
    ASSERT_EQ(ZLM_putvarbound(task, 2, ZLM_BK_RA, -1.0, 1.0), 0);
    const char *const con[] = {"cap", "need", "zcap"}, *const var[] = {"x", "y", "z"};
    for (ZLMint32t i = 0; i < 3; ++i) {
      ASSERT_EQ(ZLM_putconname(task, i, con[i]), 0);
      ASSERT_EQ(ZLM_putvarname(task, i, var[i]), 0);
    }
  }

  // Solves with the dual simplex; the basic solution must be a primal
  // infeasibility certificate that the checker accepts.
  void solve()
  {
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DUAL_SIMPLEX), 0);
    ASSERT_EQ(ZLM_optimize(task), 0);
    const zolmatest::Problem p = zolmatest::gather(task);
    cer = zolmatest::fetch(task, p, ZLM_SOL_BAS);
    ASSERT_EQ(cer.prosta, ZLM_PRO_STA_PRIM_INFEAS);
    ASSERT_EQ(cer.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
    const zolmatest::Check c = zolmatest::check(p, cer, 0.0, 1e-9);
    ASSERT_EQ(c.dviol, 0.0);
    ASSERT_GT(c.dobj, 0.0);  // b'y > 0 with A'y = 0: no x is feasible
    skc.resize(3);
    skx.resize(3);
    ASSERT_EQ(ZLM_getskc(task, ZLM_SOL_BAS, skc.data()), 0);
    ASSERT_EQ(ZLM_getskx(task, ZLM_SOL_BAS, skx.data()), 0);
    link(ZLM_STREAM_MSG, out);
  }
  std::string text()
  {
    std::string s = out.all();
    out.pieces.clear();
    return s;
  }
  // The solution analyzer's text of the basic solution with the violation
  // lists on. Its basis section holds what a factorization of the basis
  // prints (the basic solution's summary, silent here with the log off) and
  // the library's norm estimates, which are taken here too.
  struct Analysis {
    std::string factorization, text;
    double nrm = 0.0, nrminv = 0.0;
  };
  Analysis analyzed()
  {
    Analysis a;
    EXPECT_EQ(ZLM_basiscond(task, &a.nrm, &a.nrminv), 0);
    a.factorization = text();
    EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_ANA_SOL_PRINT_VIOLATED, 1), 0);
    EXPECT_EQ(ZLM_analyzesolution(task, ZLM_STREAM_MSG, ZLM_SOL_BAS), 0);
    a.text = text();
    return a;
  }

  zolmatest::Solution cer;
  std::vector<ZLMint32t> skc, skx;
  Sink out;
};

const std::string kW(20, ' ');  // the analyzers' indent

TEST_F(InfeasibleReports, ProblemAnalyzerAtTheDefaultLevel)
{
  solve();
  ASSERT_EQ(ZLM_analyzeproblem(task, ZLM_STREAM_MSG), 0);
  const std::string expected =
      "\n" + kW + "Analyzing the problem\n\n" + "*** Structural report\n" + kW + "  Dimensions\n" +
      fmt::sprintf("%*s  %-12s  %-12s  %-12s  %-12s  %-12s  %-12s\n", 20, "", "Constraints",
                   "Variables", "Matrix var.", "Cones", "ACC", "DJC") +
      fmt::sprintf("%*s  %-12d  %-12d  %-12d  %-12d  %-12lld  %-lld\n", 20, "", 3, 3, 0, 0, 0LL,
                   0LL) +
      "\n" + kW + "  Constraint and bound types\n" +
      fmt::sprintf("%*s  %-12s  %-12s  %-12s  %-12s  %-12s\n", 20, "", "Free", "Lower", "Upper",
                   "Ranged", "Fixed") +
      fmt::sprintf("%*s:  %-12d  %-12d  %-12d  %-12d  %-12d\n", 19, "Constraints", 0, 1, 2, 0, 0) +
      fmt::sprintf("%*s:  %-12d  %-12d  %-12d  %-12d  %-12d\n", 19, "Variables", 0, 2, 0, 1, 0) +
      "\n" + kW + "  Constraint matrix for the scalarized problem\n" +
      fmt::sprintf("%*s  %-12s  %-12s  %-12s  %-12s\n", 20, "", "Rows", "Columns", "Nzs",
                   "Density(%)") +
      fmt::sprintf("%*s  %-12lld  %-12lld  %-12lld  %-12.2e\n", 20, "", 3LL, 3LL, 6LL,
                   100.0 * 6 / 9) +
      "\n*** Constraint matrix\n" + "\n*** Done analyzing the problem\n\n";
  EXPECT_EQ(text(), expected);
}

TEST_F(InfeasibleReports, SolutionAnalyzerOfTheCertificate)
{
  solve();
  const Analysis a = analyzed();

  const std::string expected =
      "\n\nSolution analyser (Basic solution)\n" +
      fmt::sprintf("  %-30s: %-s\n", "Problem status", "PRIMAL_INFEASIBLE") +
      fmt::sprintf("  %-30s: %-s\n", "Solution status", "PRIMAL_INFEASIBLE_CER") +
      "\n\n"  // no objective line: the certificate has no primal side
      + "\n" + sidetable("Dual solution analysis.\n") + keytable(skc, skx) +
      basisandlist(a.factorization, a.nrm, a.nrminv,
                   "Large primal infeasibility certificate violations.\n");
  EXPECT_EQ(a.text, expected);
}

TEST_F(InfeasibleReports, InfeasibilityReportOfTheCertificate)
{
  solve();
  ASSERT_EQ(ZLM_infeasibilityreport(task, ZLM_STREAM_MSG, ZLM_SOL_BAS), 0);
  const int w = 8;  // names of at most 6 characters
  const std::string header =
      fmt::format("{:<{}s} {:<{}s} {:<{}s} {:<{}s} {:<{}s} {:<{}s}\n", "Index", 12, "Name", w,
                  "Lower bound", 16, "Upper bound", 16, "Dual lower", 16, "Dual upper", 16);
  auto row = [&](int i, const char *name, const char *lo, const char *up, double dl, double du) {
    return fmt::format("{:<{}d} {:<{}s} {:<{}s} {:<{}s} {:<{}.{}g} {:<{}.{}g}\n", i, 12, name, w,
                       lo, 16, up, 16, dl, 16, 4, du, 16, 4);
  };
  // Every constraint takes part: need's lower side against the upper sides
  // of cap and zcap; no variable bound is needed.
  ASSERT_GT(cer.slc[1], 1e-8);
  ASSERT_GT(cer.suc[0], 1e-8);
  ASSERT_GT(cer.suc[2], 1e-8);
  for (int j = 0; j < 3; ++j) {
    ASSERT_LE(cer.slx[static_cast<size_t>(j)], 1e-8);
    ASSERT_LE(cer.sux[static_cast<size_t>(j)], 1e-8);
  }
  const std::string expected =
      "\nPrimal infeasibility report\n\nProblem status: The problem is primal infeasible\n\n\n"
      "The following constraints are involved in the primal infeasibility.\n\n\n" +
      header + row(0, "cap", "none", "1", cer.slc[0], cer.suc[0]) +
      row(1, "need", "3", "none", cer.slc[1], cer.suc[1]) +
      row(2, "zcap", "none", "0.5", cer.slc[2], cer.suc[2]) +
      "\n\nThe following bound constraints are involved in the primal infeasibility.\n\n\n" +
      header;
  EXPECT_EQ(text(), expected);
}

TEST_F(InfeasibleReports, BothReportsOfADualCertificate)
{
  // minimize -x + y + 2 z with cap free: x grows without end along the ray
  // (1, 0, 0), which moves cap and need alike.
  ASSERT_EQ(ZLM_putcj(task, 0, -1.0), 0);
  ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_FR, -1e30, 1e30), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_PRIMAL_SIMPLEX), 0);
  ASSERT_EQ(ZLM_optimize(task), 0);
  const zolmatest::Problem p = zolmatest::gather(task);
  const zolmatest::Solution ray = zolmatest::fetch(task, p, ZLM_SOL_BAS);
  ASSERT_EQ(ray.prosta, ZLM_PRO_STA_DUAL_INFEAS);
  ASSERT_EQ(ray.solsta, ZLM_SOL_STA_DUAL_INFEAS_CER);
  const zolmatest::Check c = zolmatest::check(p, ray, 0.0, 1e-9);
  ASSERT_EQ(c.pviol, 0.0);
  ASSERT_LT(c.pobj, 0.0);  // c'x < 0 along a direction the constraints allow
  ASSERT_GT(ray.xx[0], 1e-8);
  ASSERT_EQ(ray.xx[1], 0.0);
  ASSERT_EQ(ray.xx[2], 0.0);
  skc.resize(3);
  skx.resize(3);
  ASSERT_EQ(ZLM_getskc(task, ZLM_SOL_BAS, skc.data()), 0);
  ASSERT_EQ(ZLM_getskx(task, ZLM_SOL_BAS, skx.data()), 0);
  link(ZLM_STREAM_MSG, out);

  ASSERT_EQ(ZLM_infeasibilityreport(task, ZLM_STREAM_MSG, ZLM_SOL_BAS), 0);
  const int w = 8;
  const std::string header =
      fmt::format("{:<{}s} {:<{}s} {:<{}s} {:<{}s} {:<{}s} {:<{}s}\n", "Index", 12, "Name", w,
                  "Activity", 16, "Objective", 16, "Lower bound", 16, "Upper bound", 16);
  const std::string report =
      "\nDual infeasibility report\n\nProblem status: The problem is dual infeasible\n\n\n"
      "The following constraints are involved in the dual infeasibility.\n\n\n" +
      header +
      fmt::format("{:<{}d} {:<{}s} {:<{}.{}g} {:<{}s} {:<{}s} {:<{}s}\n", 0, 12, "cap", w,
                  ray.xc[0], 16, 4, "", 16, "none", 16, "none", 16) +
      fmt::format("{:<{}d} {:<{}s} {:<{}.{}g} {:<{}s} {:<{}s} {:<{}s}\n", 1, 12, "need", w,
                  ray.xc[1], 16, 4, "", 16, "3", 16, "none", 16) +
      "\n\nThe following variables are involved in the dual infeasibility.\n\n\n" + header +
      fmt::format("{:<{}d} {:<{}s} {:<{}.{}g} {:<{}.{}g} {:<{}s} {:<{}s}\n", 0, 12, "x", w,
                  ray.xx[0], 16, 4, -1.0, 16, 4, "0", 16, "none", 16);
  EXPECT_EQ(text(), report);

  const Analysis a = analyzed();
  // The primal side of a ray, headed as a certificate; no dual side.
  const std::string expected =
      "\n\nSolution analyser (Basic solution)\n" +
      fmt::sprintf("  %-30s: %-s\n", "Problem status", "DUAL_INFEASIBLE") +
      fmt::sprintf("  %-30s: %-s\n", "Solution status", "DUAL_INFEASIBLE_CER") + "\n" +
      fmt::sprintf("  %-30s: %-18.10e\n", "Primal objective", c.pobj) + "\n" +
      sidetable("Dual infeasibility certificate analysis.\n") + keytable(skc, skx) +
      basisandlist(a.factorization, a.nrm, a.nrminv, "Large primal solution violations.\n");
  EXPECT_EQ(a.text, expected);
}

// The optimizer runs the report by itself after the optimization when both
// ZLM_IPAR_INFEAS_REPORT_AUTO and ZLM_IPAR_LOG are on, on the message
// stream and for the basic solution; the text is the one a direct call
// writes afterwards. With either parameter off the log holds no report.
TEST_F(InfeasibleReports, TheOptimizerReportsByItselfWhenAsked)
{
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DUAL_SIMPLEX), 0);
  link(ZLM_STREAM_MSG, out);
  const struct {
    ZLMint32t automatic, log;
    bool reported;
  } cases[] = {{1, 1, true}, {1, 0, false}, {0, 1, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << "auto " << c.automatic << " log " << c.log);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INFEAS_REPORT_AUTO, c.automatic), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, c.log), 0);
    ASSERT_EQ(ZLM_optimize(task), 0);
    const std::string log = text();
    ASSERT_EQ(ZLM_infeasibilityreport(task, ZLM_STREAM_MSG, ZLM_SOL_BAS), 0);
    const std::string report = text();
    ASSERT_TRUE(report.starts_with("\nPrimal infeasibility report\n")) << report;
    const size_t at = log.find(report);
    EXPECT_EQ(at != std::string::npos, c.reported) << log;
    if (at != std::string::npos) EXPECT_EQ(log.find(report, at + 1), std::string::npos) << log;
    EXPECT_EQ(log.find("Primal infeasibility report") != std::string::npos, c.reported) << log;
  }
}

// A task with a matrix variable (an unbounded semidefinite problem) gets no
// report but the warning 930 from a direct call, before any line; the optimizer's own call hands
// that code on as its result, since the optimization itself returned 0.
class InfeasibleReportsSdp : public TaskTest {};

TEST_F(InfeasibleReportsSdp, MatrixVariablesGiveTheWarningInsteadOfAReport)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/e2e/sdp_dual_infeasible.ptf";
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
  ASSERT_EQ(ZLM_optimize(task), 0);
  ZLMint32t prosta = -1;
  ASSERT_EQ(ZLM_getprosta(task, ZLM_SOL_ITR, &prosta), 0);
  ASSERT_EQ(prosta, ZLM_PRO_STA_DUAL_INFEAS);
  Sink msg;
  link(ZLM_STREAM_MSG, msg);
  EXPECT_EQ(ZLM_infeasibilityreport(task, ZLM_STREAM_MSG, ZLM_SOL_ITR),
            ZLM_RES_WRN_NO_INFEASIBILITY_REPORT_WHEN_MATRIX_VARIABLES);
  EXPECT_EQ(msg.all().find("Dual infeasibility report\n"), std::string::npos) << msg.all();
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INFEAS_REPORT_AUTO, 1), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 1), 0);
  EXPECT_EQ(ZLM_optimize(task), ZLM_RES_WRN_NO_INFEASIBILITY_REPORT_WHEN_MATRIX_VARIABLES);
  EXPECT_EQ(msg.all().find("Dual infeasibility report\n"), std::string::npos) << msg.all();
}

}  // namespace
