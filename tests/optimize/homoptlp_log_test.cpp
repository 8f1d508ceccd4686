// The diagnostic lines of the homogeneous LP iteration at its highest log
// levels, read back as numbers: each attempt's centering weight, target
// and steps, the cone's step limits and the quadratics along a direction,
// the centrality correctors' band and gap equation. The values must hold
// what the iteration actually did (the common step is the smaller of the
// two steps, the cone's limit never exceeds the step of the attempt, a
// corrector direction meets its gap equation).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "optimize/homoptlp.h"
#include "optimize/optslv_fixture.h"

namespace {

using namespace optslvtest;

// Every value printed after "name: " (the name padded to 12 characters).
std::vector<double> values(const std::string &log, const std::string &name)
{
  std::string key = name;
  key.resize(std::max<size_t>(key.size(), 12), ' ');
  key += ": ";
  std::vector<double> out;
  for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1)) {
    if (at > 0 && log[at - 1] != ' ' && log[at - 1] != '\n') continue;
    out.push_back(std::stod(log.substr(at + key.size(), 14)));
  }
  return out;
}

struct Logged {
  int32_t term = -1;
  homoptlp_result res;
  std::string log;
};

Logged solve(Lp lp, const std::vector<double> &b, const std::vector<double> &u, int32_t conedim,
             int32_t loglevel, int32_t maxncorset = 10)
{
  Env env;
  spmatt *A = columnstore(env, lp);
  EXPECT_NE(A, nullptr);
  Logged run;
  if (!A) return run;
  const homoptlp_env henv{env.sys, env.buf, env.buf2, env.menv, env.cotton, 1};
  const homoptlp_problem prob{lp.m, lp.n, A, b.data(), lp.c.data(), u.data(), 0.0, 1.0, conedim};
  homoptlp_settings sett;
  sett.loglevel = loglevel;
  sett.maxncorset = maxncorset;
  run.term = homoptlp_optimize(&henv, &sett, &prob, &run.res);
  spmat_destroy(&A);
  run.log = env.printed;
  return run;
}

TEST(HomogeneousIterationLog, StepsAndCorrectorsAsPrinted)
{
  // min x0 + 2 x1 + f0  s.t.  f0 + f1 = −3,  f0 − f1 − x0 + x1 = 1 with the
  // free f in a cone (root last), and an upper-bounded LP beside it.
  const Lp cone =
      dense({1, 2, 1, 0, 0}, {{0, 0, 1, 1, 0}, {-1, 1, 1, -1, 0}}, {FX, FX}, {-3, 1}, {-3, 1},
            {LO, LO, FR, FR, FR}, {0, 0, -inf, -inf, -inf}, {inf, inf, inf, inf, inf});
  // min −x0 − 2 x1 s.t. x0 + x1 + x2 = 4 (x2 the slack), x0 ≤ 3, x1 ≤ 2.
  const Lp bounded =
      dense({-1, -2, 0}, {{1, 1, 1}}, {FX}, {4}, {4}, {LO, LO, LO}, {0, 0, 0}, {3, 2, inf});
  struct Case {
    const char *name;
    const Lp *lp;
    std::vector<double> b, u;
    int32_t conedim;
    double optimum;
  };
  const Case cases[] = {{"cone", &cone, {-3, 1}, std::vector<double>(5, 1e30), 3, -1.0},
                        {"bounds", &bounded, {4}, {3, 2, 1e30}, 0, -6.0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Nothing below log level 2 names the attempt's weights.
    const Logged quiet = solve(*c.lp, c.b, c.u, c.conedim, 1);
    EXPECT_TRUE(values(quiet.log, "gamma").empty());
    const Logged run = solve(*c.lp, c.b, c.u, c.conedim, 10);
    ASSERT_EQ(run.term, 0);
    ASSERT_EQ(run.res.solsta, 1);
    EXPECT_NEAR(run.res.pobj, c.optimum, 1e-7);
    // The iterations and the log agree: one attempt line per attempt.
    EXPECT_EQ(run.res.iter, quiet.res.iter);
    const std::vector<double> gamma = values(run.log, "gamma"), eta = values(run.log, "eta"),
                              r = values(run.log, "r"), mut = values(run.log, "mut");
    ASSERT_FALSE(gamma.empty()) << run.log;
    ASSERT_EQ(eta.size(), gamma.size());
    ASSERT_EQ(r.size(), gamma.size());
    ASSERT_EQ(mut.size(), gamma.size());
    EXPECT_GE(gamma.size(), static_cast<size_t>(run.res.iter) / 2);
    for (size_t k = 0; k < gamma.size(); ++k) {
      EXPECT_NEAR(eta[k], 1.0 - gamma[k], 1e-4) << k;
      EXPECT_GE(r[k], 0.0);
      EXPECT_LE(r[k], 1.0);
      EXPECT_GE(mut[k], 0.0);
    }
    EXPECT_EQ(values(run.log, "diffstep").size(), gamma.size());
    EXPECT_EQ(values(run.log, "Use cor").size(), gamma.size());
    // The step of the attempt is the smaller of its two steps.
    const std::vector<double> as = values(run.log, "alphas"), ap = values(run.log, "alphap"),
                              ad = values(run.log, "alphad");
    ASSERT_EQ(as.size(), gamma.size());
    ASSERT_EQ(ap.size(), as.size());
    ASSERT_EQ(ad.size(), as.size());
    for (size_t k = 0; k < as.size(); ++k) {
      EXPECT_NEAR(as[k], std::min(ap[k], ad[k]), 1e-4 * as[k] + 1e-300) << k;
      EXPECT_GT(ap[k], 0.0);
      EXPECT_LE(ap[k], 1.0 + 1e-12);
    }
    // The cone's limits of each step search: positive, and with the
    // quadratic at x positive (x strictly inside the cone).
    const std::vector<double> axf = values(run.log, "axf"), xqxf = values(run.log, "xqxf");
    if (c.conedim > 0) {
      ASSERT_FALSE(axf.empty());
      ASSERT_EQ(values(run.log, "asf").size(), axf.size());
      ASSERT_EQ(xqxf.size(), axf.size());
      ASSERT_EQ(values(run.log, "dsqdsf").size(), axf.size());
      for (size_t k = 0; k < axf.size(); ++k) {
        EXPECT_GT(axf[k], 0.0);
        EXPECT_GT(xqxf[k], 0.0);
      }
    } else {
      EXPECT_TRUE(axf.empty());
      EXPECT_TRUE(xqxf.empty());
    }
    // The correctors: the band around the target, and each corrector's
    // direction meets the gap equation with no right-hand side.
    const std::vector<double> bmin = values(run.log, "bmin"), bmax = values(run.log, "bmax"),
                              target = values(run.log, "mutarget");
    ASSERT_FALSE(bmin.empty());
    ASSERT_EQ(bmax.size(), bmin.size());
    ASSERT_EQ(target.size(), bmin.size());
    for (size_t k = 0; k < bmin.size(); ++k) {
      EXPECT_LE(bmin[k], target[k] * (1.0 + 1e-4));
      EXPECT_GE(bmax[k], target[k] * (1.0 - 1e-4));
    }
    std::string corrections;
    for (size_t at = run.log.find("dxc'dsc"); at != std::string::npos;
         at = run.log.find("dxc'dsc", at + 1)) {
      const size_t begin = run.log.rfind('\n', at) + 1;
      corrections += run.log.substr(begin, run.log.find('\n', at) + 1 - begin);
    }
    const std::vector<double> mu = values(corrections, "mu"), gres = values(corrections, "gres");
    EXPECT_EQ(values(run.log, "Size").size(), mu.size());
    ASSERT_FALSE(mu.empty());
    ASSERT_EQ(gres.size(), mu.size());
    for (size_t k = 0; k < mu.size(); ++k) EXPECT_LE(gres[k], 1e-8 * (1.0 + std::fabs(mu[k])));
  }
}

// The number of centrality correctors an attempt may make: the setting, or
// with a negative setting the one chosen from the work of a solve against
// a factorization. The choice is printed at the start, and no attempt makes
// more correctors than it (one "Size" line per corrector, each attempt
// opening with its "gamma" line). On a problem this small the solves are
// most of the work and the automatic choice is none.
TEST(HomogeneousIterationLog, CorrectorsPerAttempt)
{
  // min x0 + 2 x1 + x2 s.t. x0 + x1 − x3 = 2, x1 + x2 − x4 = 1,
  // x0 − x2 + x5 = 3 (x3, x4, x5 slacks).
  const Lp lp =
      dense({1, 2, 1, 0, 0, 0}, {{1, 1, 0, -1, 0, 0}, {0, 1, 1, 0, -1, 0}, {1, 0, -1, 0, 0, 1}},
            {FX, FX, FX}, {2, 1, 3}, {2, 1, 3}, {LO, LO, LO, LO, LO, LO}, {0, 0, 0, 0, 0, 0},
            {inf, inf, inf, inf, inf, inf});
  const std::vector<double> b = {2, 1, 3}, u(6, 1e30);
  for (const int32_t setting : {-1, 0, 1, 10}) {
    SCOPED_TRACE(setting);
    const Logged run = solve(lp, b, u, 0, 10, setting);
    ASSERT_EQ(run.term, 0);
    ASSERT_EQ(run.res.solsta, 1);
    EXPECT_NEAR(run.res.pobj, 3.0, 1e-7);
    const size_t at = run.log.find("maxncor: ");
    ASSERT_NE(at, std::string::npos) << run.log;
    const int32_t chosen = std::stoi(run.log.substr(at + 9));
    if (setting >= 0) {
      EXPECT_EQ(chosen, setting);
    } else {
      const std::vector<int32_t> automatic = {0, 1, 2, 3, 5, 7, 10};
      EXPECT_NE(std::find(automatic.begin(), automatic.end(), chosen), automatic.end()) << chosen;
    }
    // fflops + sflops = tflops as printed.
    const std::vector<double> ff = values(run.log, "fflops"), sf = values(run.log, "sflops"),
                              tf = values(run.log, "tflops");
    ASSERT_EQ(ff.size(), 1u);
    ASSERT_EQ(sf.size(), 1u);
    ASSERT_EQ(tf.size(), 1u);
    EXPECT_NEAR(ff[0] + sf[0], tf[0], 1e-2 * tf[0]);
    EXPECT_GT(sf[0], 0.0);
    int32_t most = 0, now = 0;
    for (size_t k = 0; k < run.log.size();) {
      const size_t next = run.log.find('\n', k);
      const std::string line = run.log.substr(k, next == std::string::npos ? next : next - k);
      if (line.rfind("gamma ", 0) == 0) now = 0;
      if (line.rfind("alpha ", 0) == 0 && line.find("Size") != std::string::npos)
        most = std::max(most, ++now);
      if (next == std::string::npos) break;
      k = next + 1;
    }
    EXPECT_LE(most, chosen);
    // The run does use more than one corrector in an attempt when let.
    if (setting == 10) EXPECT_GT(most, 1);
    if (chosen == 0) EXPECT_TRUE(values(run.log, "bmin").empty());
  }
}

}  // namespace

namespace {

// The lines of the log, in order.
std::vector<std::string> lines(const std::string &log)
{
  std::vector<std::string> out;
  for (size_t k = 0; k < log.size();) {
    const size_t next = log.find('\n', k);
    out.push_back(log.substr(k, next == std::string::npos ? next : next - k));
    if (next == std::string::npos) break;
    k = next + 1;
  }
  return out;
}

// The check print of each direction (from log level 2, numbered from 9):
// the predictor's after its factorization (4086), the combined direction's
// in every attempt (5885) and, after centrality correctors, theirs (5899).
// Each measures the direction against the linear Newton equations, which
// every direction solves: the printed residuals are at rounding level, and
// the predictor's linearized complementarity takes the whole gap
// (xds+sdx = −cgapf, er = 0). The basis indicators of each predictor:
// every entry changes in the first iteration (the working statuses start
// open), the basic and nonbasic counts add up to the columns and bounds,
// and the best uncertain count printed is the one after the decision. The
// run's corrector counts agree with the log.
TEST(HomogeneousIterationLog, CheckPrintAndBasisIndicators)
{
  const Lp cone =
      dense({1, 2, 1, 0, 0}, {{0, 0, 1, 1, 0}, {-1, 1, 1, -1, 0}}, {FX, FX}, {-3, 1}, {-3, 1},
            {LO, LO, FR, FR, FR}, {0, 0, -inf, -inf, -inf}, {inf, inf, inf, inf, inf});
  const Lp bounded =
      dense({-1, -2, 0}, {{1, 1, 1}}, {FX}, {4}, {4}, {LO, LO, LO}, {0, 0, 0}, {3, 2, inf});
  struct Case {
    const char *name;
    const Lp *lp;
    std::vector<double> b, u;
    int32_t conedim, nonneg, upper;
  };
  const Case cases[] = {{"cone", &cone, {-3, 1}, std::vector<double>(5, 1e30), 3, 2, 0},
                        {"bounds", &bounded, {4}, {3, 2, 1e30}, 0, 3, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(solve(*c.lp, c.b, c.u, c.conedim, 1).log.find("xds+sdx"), std::string::npos);
    const Logged run = solve(*c.lp, c.b, c.u, c.conedim, 10);
    ASSERT_EQ(run.term, 0);
    ASSERT_EQ(run.res.solsta, 1);
    const std::vector<std::string> text = lines(run.log);
    // The checks in their order, each with its residuals; the gap of the
    // iterate before it.
    std::vector<int32_t> order;
    double cgapf = 0.0;
    int32_t iterations = 0, attempts = 0, corrected = 0, withoutcorrector = 0, usecor = 1;
    for (size_t k = 0; k < text.size(); ++k) {
      const std::string &line = text[k];
      if (line.rfind("mu ", 0) == 0 && line.find("cgapf") != std::string::npos)
        cgapf = values(line, "cgapf").at(0);
      if (line.rfind("Use cor", 0) == 0 || line.rfind("diffstep", 0) == 0) {
        usecor = static_cast<int32_t>(values(line, "Use cor").at(0));
        ++attempts;
      }
      if (line.rfind("6285: accepstatus", 0) == 0) withoutcorrector += usecor == 0 ? 1 : 0;
      if (line.rfind("alpha ", 0) == 0 && line.find("Size") != std::string::npos) ++corrected;
      if (line.rfind("Check", 0) != 0) continue;
      const int32_t number = std::stoi(line.substr(line.find(':') + 1));
      order.push_back(number);
      ASSERT_LT(k + 4, text.size());
      const double q = values(text[k + 1], "xds+sdx").at(0);
      const double er = values(text[k + 1], "er(xds+sdx)").at(0);
      EXPECT_NEAR(values(text[k + 1], "rer(xds+sdx)").at(0), er / cgapf,
                  1e-4 * std::fabs(er / cgapf) + 1e-300);
      if (number == 4086) {
        ++iterations;
        EXPECT_NEAR(q, -cgapf, 1e-8 * cgapf) << number;
        EXPECT_LE(std::fabs(er), 1e-8 * cgapf) << number;
      }
      const std::string &wide = text[k + 4];
      for (const char *name : {"presi", "dresi", "gresi", "presupi", "dresupi"})
        EXPECT_LE(std::fabs(values(wide, name).at(0)), 1e-9) << number << " " << name;
      for (const char *name : {"pres", "dres", "gres"})
        EXPECT_LE(std::fabs(values(text[k + 3], name).at(0)), 1e-9) << number << " " << name;
    }
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order[0], 4086);
    for (size_t k = 1; k < order.size(); ++k) {
      if (order[k] == 5885)
        EXPECT_TRUE(order[k - 1] == 4086 || order[k - 1] == 5885 || order[k - 1] == 5899) << k;
      if (order[k] == 5899) EXPECT_EQ(order[k - 1], 5885) << k;
    }
    EXPECT_EQ(static_cast<int32_t>(std::count(order.begin(), order.end(), 5885)), attempts);
    EXPECT_EQ(run.res.numcor, corrected);
    EXPECT_EQ(run.res.nocoriter, withoutcorrector);
    // The indicators.
    const std::vector<double> changes = values(run.log, "# changes"),
                              sbas = values(run.log, "sbas"), low = values(run.log, "low"),
                              best = values(run.log, "Best # uncer"),
                              uncer = values(run.log, "# uncer"),
                              accept = values(run.log, "Accept sta");
    ASSERT_EQ(static_cast<int32_t>(changes.size()), iterations);
    ASSERT_EQ(sbas.size(), changes.size());
    ASSERT_EQ(low.size(), changes.size());
    ASSERT_EQ(best.size(), changes.size());
    ASSERT_EQ(uncer.size(), changes.size());
    ASSERT_EQ(accept.size(), changes.size());
    EXPECT_EQ(changes[0], c.nonneg + c.upper);
    for (size_t k = 0; k < changes.size(); ++k) {
      EXPECT_EQ(sbas[k] + low[k], c.nonneg + c.conedim + c.upper) << k;
      EXPECT_GE(sbas[k], c.conedim) << k;
      if (accept[k] == 1.0) EXPECT_EQ(best[k], uncer[k]) << k;
      if (accept[k] == 0.0) EXPECT_LT(best[k], uncer[k]) << k;
    }
  }
}

// A run that ends without an optimal solution (here at its iteration limit)
// repairs the basis guess from its last point: a column is basic when its
// dual is at most its value times the square of its largest entry, else
// nonbasic. With few upper bounds an empty column keeps its guess; with
// bounds on most columns every largest entry counts as at least 1, the
// empty column's too. The entries of 0.1 and 0.3 tell the two rules apart.
TEST(HomogeneousIterationLog, RepairOfTheGuessAfterTheLimit)
{
  const Lp few =
      dense({1, 2, 3, 1, 1}, {{0.1, 0.3, 0.1, 0, 0}, {0.1, 0, 0.3, 0.1, 0}}, {FX, FX}, {1, 1},
            {1, 1}, {LO, LO, LO, LO, LO}, {0, 0, 0, 0, 0}, {inf, inf, inf, inf, inf});
  const Lp most =
      dense({-1, 2, -3, 1, 1}, {{0.1, 0.3, 0.1, 0, 0}, {0.1, 0, 0.3, 0.1, 0}}, {FX, FX}, {1, 1},
            {1, 1}, {LO, LO, LO, LO, LO}, {0, 0, 0, 0, 0}, {20, 20, 20, inf, 5});
  struct Case {
    const char *name;
    const Lp *lp;
    std::vector<double> u;
    bool raised;  // every largest entry taken as at least 1
  };
  const Case cases[] = {{"few bounds", &few, std::vector<double>(5, 1e30), false},
                        {"bounds on most", &most, {20, 20, 20, 1e30, 5}, true}};
  for (const Case &c : cases)
    for (const int32_t maxiter : {1, 2, 3}) {
      SCOPED_TRACE(testing::Message() << c.name << ", limit " << maxiter);
      Lp lp = *c.lp;
      Env env;
      spmatt *A = columnstore(env, lp);
      ASSERT_NE(A, nullptr);
      const std::vector<double> b{1, 1};
      const homoptlp_env henv{env.sys, env.buf, env.buf2, env.menv, env.cotton, 1};
      const homoptlp_problem prob{lp.m, lp.n, A, b.data(), lp.c.data(), c.u.data(), 0.0, 1.0, 0};
      homoptlp_settings sett;
      sett.scaling = 0;
      sett.maxiter = maxiter;
      homoptlp_result res;
      const int32_t term = homoptlp_optimize(&henv, &sett, &prob, &res);
      spmat_destroy(&A);
      ASSERT_EQ(term, 2);
      ASSERT_EQ(res.solsta, 0);
      for (int32_t j = 0; j < lp.n; ++j) {
        double a = 0.0;
        for (int64_t e = lp.begin[j]; e < lp.end[j]; ++e) a = std::max(a, std::fabs(lp.value[e]));
        if (c.raised) a = std::max(a, 1.0);
        if (a == 0.0) continue;
        const double x = res.x[j], s = res.s[j], edge = a * a * x;
        ASSERT_TRUE(res.xstatus[j] == 2 || res.xstatus[j] == 3) << j;
        if (res.xstatus[j] == 2) EXPECT_LE(s, edge * (1.0 + 1e-12)) << j;
        if (res.xstatus[j] == 3) EXPECT_GE(s, edge * (1.0 - 1e-12)) << j;
      }
    }
}

}  // namespace
