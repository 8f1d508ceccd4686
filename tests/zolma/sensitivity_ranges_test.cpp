// The sensitivity analysis of the shipped production plan data/lp1.mps
// (maximized, degenerate at its optimum), of a small minimization with an
// equality row and a fixed variable, and of one with free variables that
// end nonbasic off their bounds (whose costs cannot move at all).
//
// The ranges are judged against the plan itself, not against the analysis's
// own arithmetic: the optimal basis is taken from the basic solution, and
// for each analysed bound or objective coefficient moved a little inside
// and a little outside its reported range, the test recomputes with a dense
// solve of that basis whether it stays primal feasible (bounds) or dual
// feasible (costs). Inside a range the task is also solved again, judged by
// the checker, and its optimal value must follow the reported shadow price.
// The command-line run of lp1 with its shipped specification
// data/lp1-sensitivity.txt must write the same ranges to the result file
// beside the problem file, leaving the specification untouched.
#include "files_fixture.h"

#include "common/checker.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace {

const std::string kLp1 = std::string(ZOLMA_DATA_DIR) + "/lp1.mps";
const std::string kSpec = std::string(ZOLMA_DATA_DIR) + "/lp1-sensitivity.txt";
const std::string kFixed = std::string(ZOLMA_TEST_DATA_DIR) + "/sensitivity/fixed_items.lp";
const std::string kFree = std::string(ZOLMA_TEST_DATA_DIR) + "/sensitivity/free_nonbasic.lp";
constexpr double kInf = 1e30;

// Solves the dense n×n system M z = r (M row-major) by elimination with
// partial pivoting; M is taken by value.
std::vector<double> densesolve(std::vector<double> m, std::vector<double> r)
{
  const size_t n = r.size();
  for (size_t k = 0; k < n; ++k) {
    size_t p = k;
    for (size_t i = k + 1; i < n; ++i)
      if (std::fabs(m[i * n + k]) > std::fabs(m[p * n + k])) p = i;
    for (size_t j = 0; j < n; ++j) std::swap(m[k * n + j], m[p * n + j]);
    std::swap(r[k], r[p]);
    for (size_t i = k + 1; i < n; ++i) {
      const double f = m[i * n + k] / m[k * n + k];
      for (size_t j = k; j < n; ++j) m[i * n + j] -= f * m[k * n + j];
      r[i] -= f * r[k];
    }
  }
  for (size_t k = n; k-- > 0;) {
    for (size_t j = k + 1; j < n; ++j) r[k] -= m[k * n + j] * r[j];
    r[k] /= m[k * n + k];
  }
  return r;
}

// What the fixed basis of the unperturbed optimum is worth on a (perturbed)
// copy of the data: whether its basic levels keep their bounds and whether
// its reduced costs keep the signs that optimality asks for.
struct BasisState {
  bool primal = false, dual = false;
};

// A task holding a solved LP, with the basis of its optimum.
class SolvedLp : public TaskTest {
protected:
  void load(const std::string &file)
  {
    path = file;
    solved(task);
    data = zolmatest::gather(task);
    const size_t m = static_cast<size_t>(data.numcon), n = static_cast<size_t>(data.numvar);
    skc.resize(m);
    skx.resize(n);
    ASSERT_EQ(ZLM_getskc(task, ZLM_SOL_BAS, skc.data()), 0);
    ASSERT_EQ(ZLM_getskx(task, ZLM_SOL_BAS, skx.data()), 0);
    xx.resize(n);
    ASSERT_EQ(ZLM_getxx(task, ZLM_SOL_BAS, xx.data()), 0);
    ASSERT_EQ(ZLM_getprimalobj(task, ZLM_SOL_BAS, &z0), 0);
    ASSERT_TRUE(state(data).primal && state(data).dual) << "the optimal basis itself";
  }

  // Reads the LP into t and solves it; the basic solution must be optimal.
  void solved(ZLMtask_t t) const
  {
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_LOG, 0), 0);
    ASSERT_EQ(ZLM_readdata(t, path.c_str()), 0);
    ASSERT_EQ(ZLM_optimize(t), 0);
    ZLMint32t solsta = -1;
    ASSERT_EQ(ZLM_getsolsta(t, ZLM_SOL_BAS, &solsta), 0);
    ASSERT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
  }

  // Column k of [A, -I]: variable k for k < numvar, else the activity of
  // constraint k - numvar.
  std::vector<double> column(const zolmatest::Problem &p, size_t k) const
  {
    std::vector<double> col(static_cast<size_t>(p.numcon), 0.0);
    if (k >= static_cast<size_t>(p.numvar)) {
      col[k - static_cast<size_t>(p.numvar)] = -1.0;
      return col;
    }
    for (size_t e = 0; e < p.aval.size(); ++e)
      if (static_cast<size_t>(p.asubj[e]) == k) col[static_cast<size_t>(p.asubi[e])] += p.aval[e];
    return col;
  }

  // The basis of the unperturbed optimum on the data p.
  BasisState state(const zolmatest::Problem &p) const
  {
    const size_t m = static_cast<size_t>(p.numcon), n = static_cast<size_t>(p.numvar);
    auto key = [&](size_t k) { return k < n ? skx[k] : skc[k - n]; };
    auto lower = [&](size_t k) {
      const ZLMint32t bk = k < n ? p.bkx[k] : p.bkc[k - n];
      const bool has = bk == ZLM_BK_LO || bk == ZLM_BK_FX || bk == ZLM_BK_RA;
      return has ? (k < n ? p.blx[k] : p.blc[k - n]) : -kInf;
    };
    auto upper = [&](size_t k) {
      const ZLMint32t bk = k < n ? p.bkx[k] : p.bkc[k - n];
      const bool has = bk == ZLM_BK_UP || bk == ZLM_BK_FX || bk == ZLM_BK_RA;
      return has ? (k < n ? p.bux[k] : p.buc[k - n]) : kInf;
    };
    auto cost = [&](size_t k) {
      const double c = k < n ? p.c[k] : 0.0;
      return p.sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -c : c;  // as a minimization
    };
    std::vector<size_t> basic;
    std::vector<double> rhs(m, 0.0);
    for (size_t k = 0; k < n + m; ++k) {
      if (key(k) == ZLM_SK_BAS) {
        basic.push_back(k);
        continue;
      }
      // A nonbasic variable off its bounds (free, superbasic) stays at its value.
      const bool off = key(k) != ZLM_SK_UPR && key(k) != ZLM_SK_LOW && key(k) != ZLM_SK_FIX;
      const double level = off && k < n ? xx[k] : key(k) == ZLM_SK_UPR ? upper(k) : lower(k);
      const std::vector<double> col = column(p, k);
      for (size_t i = 0; i < m; ++i) rhs[i] -= col[i] * level;
    }
    EXPECT_EQ(basic.size(), m);
    std::vector<double> b(m * m), bt(m * m), cb(m);
    for (size_t q = 0; q < m; ++q) {
      const std::vector<double> col = column(p, basic[q]);
      for (size_t i = 0; i < m; ++i) {
        b[i * m + q] = col[i];
        bt[q * m + i] = col[i];
      }
      cb[q] = cost(basic[q]);
    }
    const double tol = 1e-9;
    BasisState s;
    s.primal = true;
    for (size_t k = 0; k < n + m; ++k)
      if (lower(k) > upper(k) + tol) s.primal = false;  // a bound moved past its other side
    const std::vector<double> xb = densesolve(b, rhs);
    for (size_t q = 0; q < m; ++q)
      if (xb[q] < lower(basic[q]) - tol || xb[q] > upper(basic[q]) + tol) s.primal = false;
    s.dual = true;
    const std::vector<double> y = densesolve(bt, cb);
    for (size_t k = 0; k < n + m; ++k) {
      if (key(k) == ZLM_SK_BAS || key(k) == ZLM_SK_FIX) continue;
      const std::vector<double> col = column(p, k);
      double d = cost(k);
      for (size_t i = 0; i < m; ++i) d -= col[i] * y[i];
      if ((key(k) == ZLM_SK_LOW && d < -tol) || (key(k) == ZLM_SK_UPR && d > tol)) s.dual = false;
      if (key(k) != ZLM_SK_LOW && key(k) != ZLM_SK_UPR && std::fabs(d) > tol) s.dual = false;
    }
    return s;
  }

  // The optimal value of the LP solved again after change(task) was applied,
  // the solution judged by the checker.
  template <class Change>
  double resolved(Change change)
  {
    ZLMtask_t t = nullptr;
    EXPECT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
    EXPECT_EQ(ZLM_putintparam(t, ZLM_IPAR_LOG, 0), 0);
    EXPECT_EQ(ZLM_readdata(t, path.c_str()), 0);
    change(t);
    EXPECT_EQ(ZLM_optimize(t), 0);
    const zolmatest::Problem p = zolmatest::gather(t);
    const zolmatest::Solution s = zolmatest::fetch(t, p, ZLM_SOL_BAS);
    EXPECT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
    const zolmatest::Check c = zolmatest::check(p, s, 1.0, 1e-8);
    EXPECT_LT(c.pviol, 1e-8);
    EXPECT_LT(c.dviol, 1e-8);
    EXPECT_NEAR(c.pobj, c.dobj, 1e-7 * (1.0 + std::fabs(c.pobj)));
    double z = 0.0;
    EXPECT_EQ(ZLM_getprimalobj(t, ZLM_SOL_BAS, &z), 0);
    EXPECT_NEAR(std::fabs(z), std::fabs(c.pobj), 1e-7 * (1.0 + std::fabs(z)));
    EXPECT_EQ(ZLM_deletetask(&t), 0);
    return z;
  }

  // Moves inside [left, right] (half way to a finite end, 100 towards an
  // infinite one, none towards an end at 0) and just outside each finite end.
  static std::vector<double> inside(double left, double right)
  {
    std::vector<double> d;
    if (left < 0.0) d.push_back(left <= -kInf ? -100.0 : left / 2);
    if (right > 0.0) d.push_back(right >= kInf ? 100.0 : right / 2);
    return d;
  }
  static std::vector<double> outside(double left, double right)
  {
    std::vector<double> d;
    if (left > -kInf) d.push_back(left - 1e-4 * (1.0 + std::fabs(left)));
    if (right < kInf) d.push_back(right + 1e-4 * (1.0 + std::fabs(right)));
    return d;
  }

  std::string path;
  zolmatest::Problem data;
  std::vector<ZLMint32t> skc, skx;
  std::vector<double> xx;
  double z0 = 0.0;
};

class Ranges : public SolvedLp, public ::testing::WithParamInterface<std::string> {
protected:
  void SetUp() override
  {
    TaskTest::SetUp();
    load(GetParam());
  }
};

TEST_P(Ranges, ObjectiveRangesAreWhereTheBasisStaysOptimal)
{
  const int n = data.numvar;
  std::vector<ZLMint32t> subj(static_cast<size_t>(n));
  for (int j = 0; j < n; ++j) subj[static_cast<size_t>(j)] = j;
  std::vector<double> lp(subj.size()), rp(subj.size()), lr(subj.size()), rr(subj.size());
  ASSERT_EQ(ZLM_dualsensitivity(task, n, subj.data(), lp.data(), rp.data(), lr.data(), rr.data()),
            0);
  for (size_t j = 0; j < subj.size(); ++j) {
    SCOPED_TRACE(fmt::format("objective coefficient {} range [{}, {}]", j, lr[j], rr[j]));
    EXPECT_LE(lr[j], 0.0);
    EXPECT_GE(rr[j], 0.0);
    // The shadow price of a cost is the variable's value.
    EXPECT_DOUBLE_EQ(lp[j], xx[j]);
    EXPECT_DOUBLE_EQ(rp[j], xx[j]);
    for (const double d : inside(lr[j], rr[j])) {
      zolmatest::Problem p = data;
      p.c[j] += d;
      EXPECT_TRUE(state(p).dual) << "move " << d;
      const double z = resolved([&](ZLMtask_t t) { ZLM_putcj(t, subj[j], p.c[j]); });
      EXPECT_NEAR(z, z0 + d * lp[j], 1e-7 * (1.0 + std::fabs(z0))) << "move " << d;
    }
    // A fixed variable's cost keeps the basis optimal whatever its value;
    // its reported range is the one its reduced cost gives, as for a
    // variable at its upper bound, so only its inside is judged.
    if (skx[j] == ZLM_SK_FIX) continue;
    for (const double d : outside(lr[j], rr[j])) {
      zolmatest::Problem p = data;
      p.c[j] += d;
      EXPECT_FALSE(state(p).dual) << "move " << d;
    }
  }
}

TEST_P(Ranges, BoundRangesAreWhereTheBasisStaysFeasible)
{
  // Every bound the LP has: the lower side, then the upper side, of each
  // constraint and variable; a fixed item is one entry (mark 2).
  std::vector<ZLMint32t> subi, marki, subj, markj;
  auto sides = [](const std::vector<ZLMint32t> &bk, std::vector<ZLMint32t> &sub,
                  std::vector<ZLMint32t> &mark) {
    for (size_t k = 0; k < bk.size(); ++k) {
      const auto q = static_cast<ZLMint32t>(k);
      if (bk[k] == ZLM_BK_LO || bk[k] == ZLM_BK_RA || bk[k] == ZLM_BK_FX) {
        sub.push_back(q);
        mark.push_back(ZLM_MARK_LO);
      }
      if (bk[k] == ZLM_BK_UP || bk[k] == ZLM_BK_RA) {
        sub.push_back(q);
        mark.push_back(ZLM_MARK_UP);
      }
    }
  };
  sides(data.bkc, subi, marki);
  sides(data.bkx, subj, markj);
  const auto ni = static_cast<int>(subi.size()), nj = static_cast<int>(subj.size());
  std::vector<double> lpi(subi.size()), rpi(subi.size()), lri(subi.size()), rri(subi.size());
  std::vector<double> lpj(subj.size()), rpj(subj.size()), lrj(subj.size()), rrj(subj.size());
  ASSERT_EQ(ZLM_primalsensitivity(task, ni, subi.data(), marki.data(), nj, subj.data(),
                                  markj.data(), lpi.data(), rpi.data(), lri.data(), rri.data(),
                                  lpj.data(), rpj.data(), lrj.data(), rrj.data()),
            0);
  for (int e = 0; e < ni + nj; ++e) {
    const bool con = e < ni;
    const auto k = static_cast<size_t>(con ? e : e - ni);
    const auto q = static_cast<size_t>(con ? subi[k] : subj[k]);
    const bool fixed = (con ? data.bkc[q] : data.bkx[q]) == ZLM_BK_FX;
    const bool up = !fixed && (con ? marki[k] : markj[k]) == ZLM_MARK_UP;
    const double left = con ? lri[k] : lrj[k], right = con ? rri[k] : rrj[k];
    const double price = con ? lpi[k] : lpj[k];
    EXPECT_EQ(price, con ? rpi[k] : rpj[k]);
    SCOPED_TRACE(fmt::format("{} {} {} range [{}, {}] price {}", con ? "constraint" : "variable", q,
                             fixed ? "FX"
                             : up  ? "UP"
                                   : "LO",
                             left, right, price));
    EXPECT_LE(left, 0.0);
    EXPECT_GE(right, 0.0);
    auto moved = [&](double d) {
      zolmatest::Problem p = data;
      std::vector<double> &lo = con ? p.blc : p.blx, &hi = con ? p.buc : p.bux;
      if (fixed || !up) lo[q] += d;
      if (fixed || up) hi[q] += d;
      return p;
    };
    for (const double d : inside(left, right)) {
      const zolmatest::Problem p = moved(d);
      EXPECT_TRUE(state(p).primal) << "move " << d;
      const double z = resolved([&](ZLMtask_t t) {
        const auto i = static_cast<ZLMint32t>(q);
        if (con)
          ZLM_putconbound(t, i, p.bkc[q], p.blc[q], p.buc[q]);
        else
          ZLM_putvarbound(t, i, p.bkx[q], p.blx[q], p.bux[q]);
      });
      // A lower bound's price is d z / d bound, an upper bound's its
      // negative; a fixed constraint's price (y) is d z / d bound, a fixed
      // variable's (sux - slx) its negative.
      const bool negated = fixed ? !con : up;
      EXPECT_NEAR(z, z0 + (negated ? -d : d) * price, 1e-7 * (1.0 + std::fabs(z0))) << "move " << d;
    }
    // Only a bound the basis holds its item at moves the basis: the other
    // side of a nonbasic item is ranged as if it did, which keeps its range
    // within the true one, so only its inside is judged.
    const ZLMint32t sk = con ? skc[q] : skx[q];
    const bool held = sk == ZLM_SK_BAS || sk == ZLM_SK_FIX || sk == (up ? ZLM_SK_UPR : ZLM_SK_LOW);
    if (held)
      for (const double d : outside(left, right))
        EXPECT_FALSE(state(moved(d)).primal) << "move " << d;
  }
}

// One cell of a report value column.
std::string cell(double v)
{
  if (v == -kInf) return fmt::format(" {:<16s}", "-inf");
  if (v == kInf) return fmt::format(" {:<16s}", "+inf");
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, " %-16.6e", v);
  return buffer;
}

INSTANTIATE_TEST_SUITE_P(Lps, Ranges, ::testing::Values(kLp1, kFixed, kFree),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                           if (info.param == kLp1) return std::string("lp1");
                           return info.param == kFixed ? std::string("fixed") : std::string("free");
                         });

class Lp1Sensitivity : public SolvedLp {
protected:
  void SetUp() override
  {
    TaskTest::SetUp();
    load(kLp1);
  }
};

TEST_F(Lp1Sensitivity, CommandLineWritesTheReportBesideTheProblemFile)
{
  // The run works on copies in a fresh folder, since the result file's
  // default name is the problem file's with the extension "sen".
  const std::string folder = tmpdir() + "/Lp1SensitivityCli";
  std::system(("rm -rf '" + folder + "'").c_str());
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  const std::string spec = readtext(kSpec);
  writetext(folder + "/lp1.mps", readtext(kLp1));
  writetext(folder + "/lp1-sensitivity.txt", spec);
  const std::string command = std::string(ZOLMA_PROGRAM) + " '" + folder + "/lp1.mps' -sen '" +
                              folder + "/lp1-sensitivity.txt' > '" + folder + "/log.txt' 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << readtext(folder + "/log.txt");
  EXPECT_NE(readtext(folder + "/log.txt")
                .find("Writing sensitivity result file - " + folder + "/lp1.sen\n"),
            std::string::npos);
  EXPECT_EQ(readtext(folder + "/lp1-sensitivity.txt"), spec);

  // The entries the specification asks for, in its order, analysed here
  // through the library on the same optimum.
  const ZLMint32t subi[] = {0, 1, 2, 2}, marki[] = {1, 1, 1, 0};
  const ZLMint32t subj[] = {0, 2}, markj[] = {0, 1}, obj[] = {0, 1, 2};
  double lpi[4], rpi[4], lri[4], rri[4], lpj[2], rpj[2], lrj[2], rrj[2];
  double lpo[3], rpo[3], lro[3], rro[3];
  ASSERT_EQ(ZLM_primalsensitivity(task, 4, subi, marki, 2, subj, markj, lpi, rpi, lri, rri, lpj,
                                  rpj, lrj, rrj),
            0);
  ASSERT_EQ(ZLM_dualsensitivity(task, 3, obj, lpo, rpo, lro, rro), 0);
  const int w = 7;  // "packing", the longest name
  auto heading = [&](const char *bound) {
    return fmt::format("{:<8s} {:<{}s} {:<8s} {:<16s} {:<16s} {:<16s} {:<16s}\n", "INDEX", "NAME",
                       w, bound, "LEFTRANGE", "RIGHTRANGE", "LEFTSHADOW", "RIGHTSHADOW");
  };
  auto row = [&](int index, const char *name, const char *label, double lr, double rr, double lp,
                 double rp) {
    return fmt::format("{:<8d} {:<{}s} {:<8s}", index, name, w, label) + cell(lr) + cell(rr) +
           cell(lp) + cell(rp) + "\n";
  };
  const char *const con[] = {"mill", "lathe", "packing", "packing"};
  const char *const var[] = {"P1", "P2", "P3"};
  std::string expected = "BOUNDS CONSTRAINTS\n" + heading("BOUND");
  for (int k = 0; k < 4; ++k)
    expected += row(subi[k], con[k], marki[k] ? "UP" : "LO", lri[k], rri[k], lpi[k], rpi[k]);
  expected += "BOUNDS VARIABLES\n" + heading("BOUND");
  for (int k = 0; k < 2; ++k)
    expected += row(subj[k], var[subj[k]], markj[k] ? "UP" : "LO", lrj[k], rrj[k], lpj[k], rpj[k]);
  expected += "\nOBJECTIVE VARIABLES\n" + heading("");
  for (int k = 0; k < 3; ++k) expected += row(k, var[k], "", lro[k], rro[k], lpo[k], rpo[k]);
  EXPECT_EQ(readtext(folder + "/lp1.sen"), expected);
}

TEST_F(Lp1Sensitivity, CommandLineKeepsASpecificationThatHasTheReportsName)
{
  // A specification named as the default result file (the problem file's
  // name with the extension "sen") is not overwritten: the report goes to
  // the log.
  const std::string folder = tmpdir() + "/Lp1SensitivityCliSameName";
  std::system(("rm -rf '" + folder + "'").c_str());
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  const std::string spec = readtext(kSpec);
  writetext(folder + "/lp1.mps", readtext(kLp1));
  writetext(folder + "/lp1.sen", spec);
  const std::string command = std::string(ZOLMA_PROGRAM) + " '" + folder + "/lp1.mps' -sen '" +
                              folder + "/lp1.sen' > '" + folder + "/log.txt' 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << readtext(folder + "/log.txt");
  EXPECT_EQ(readtext(folder + "/lp1.sen"), spec);
  const std::string log = readtext(folder + "/log.txt");
  EXPECT_NE(log.find("BOUNDS CONSTRAINTS\n"), std::string::npos) << log;
  EXPECT_NE(log.find("OBJECTIVE VARIABLES\n"), std::string::npos) << log;
}

}  // namespace
