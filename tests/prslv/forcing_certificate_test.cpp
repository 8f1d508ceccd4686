// An infeasible problem whose presolve fixes a variable through an equation
// with a small entry: 3e-6 x2 = 0 forces x2 to its own lower bound 0. The
// Farkas multiplier of x2 belongs on that bound; moved onto the equation it
// is divided by 3e-6 and, through the entry -2e6 of x1 there, onto the
// equation -2 x1 = 0 that fixed x1 first, a certificate of size 5e11 whose
// value 2 is lost in its rounding. Each optimizer's certificate with
// presolve on must stay at the size of the one it needs (y = 1 on the row
// -2 x0 - 1.5 x2 >= 6, with the bounds of x0 and x2).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/checker.h"
#include "presolved_file.h"
#include "zolma.h"

namespace {

using prslvtest::Setting;

class ForcingCertificate : public ::testing::TestWithParam<Setting> {
protected:
  // Solves the file's problem with presolve on, which must end in a
  // certificate of primal infeasibility, and judges it by the checker.
  void certify(const std::string &file)
  {
    ASSERT_NO_FATAL_FAILURE(t.read(file));
    ASSERT_NO_FATAL_FAILURE(t.solve(GetParam(), ZLM_PRESOLVE_MODE_ON, &s));
    ASSERT_EQ(s.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
    for (const std::vector<double> *v : {&s.y, &s.slc, &s.suc, &s.slx, &s.sux})
      for (double e : *v) largest = std::max(largest, std::fabs(e));
    c = zolmatest::check(t.problem, s, 0.0, 1e-9);
  }

  prslvtest::FileTask t;
  zolmatest::Solution s;
  zolmatest::Check c;
  double largest = 0.0;  // the certificate's largest entry
};

TEST_P(ForcingCertificate, PresolvedCertificateKeepsItsSize)
{
  ASSERT_NO_FATAL_FAILURE(certify("prslv/forcing_eq_smallentry.mps"));
  EXPECT_LE(largest, 10.0);
  EXPECT_GE(c.dobj, 0.1 * largest);
  EXPECT_LE(c.dviol, 1e-9 * largest);
}

// After a forcing row, two rows miss their bounds: a singleton row by 1e-5
// beside an entry 1e7 of a fixed column, and an empty row by 2 beside
// entries near 1. Presolve certifies the one whose margin is larger against
// its entries: value over size 5e-7 rather than 1e-12.
TEST_P(ForcingCertificate, RowOfTheLargerRelativeMarginCertifies)
{
  ASSERT_NO_FATAL_FAILURE(certify("prslv/forcing_cert_smallmargin.mps"));
  EXPECT_GE(c.dobj, 1e-7 * largest);
  EXPECT_LE(c.dviol, 1e-9 * largest);
}

INSTANTIATE_TEST_SUITE_P(Optimizers, ForcingCertificate,
                         ::testing::ValuesIn(prslvtest::kEachOptimizer), prslvtest::setting_name);

}  // namespace
