// The classic simplex settings' defaults and the work sizes of the engines
// and the driver.
#include "simplex/simplexparam.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(SimplexSettings, DefaultsOfTheDriverAndEveryEngineSlot)
{
  simplex_settings par;
  simplex_default_settings(&par);
  EXPECT_EQ(par.optimizer, 0);
  EXPECT_EQ(par.hotstart, 0);
  EXPECT_EQ(par.perturb_method, 1);
  EXPECT_EQ(par.primalfreq, 50);
  EXPECT_EQ(par.colprep, 0);
  EXPECT_EQ(par.feasrun, 0);
  for (int32_t s = 0; s < 4; ++s) {
    EXPECT_EQ(par.maxiter[s], 10000000) << s;
    EXPECT_EQ(par.reserved6[s], 5) << s;
    EXPECT_EQ(par.maxbadevents[s], 200) << s;
    EXPECT_EQ(par.tolx[s], 1e-6) << s;
    EXPECT_EQ(par.tols[s], 1e-6) << s;
    EXPECT_EQ(par.pivottol[s], 1e-6) << s;
  }
  EXPECT_EQ(par.presolve_int1, 2);
  EXPECT_EQ(par.presolvelevel, 0);
  EXPECT_EQ(par.presolvemode, -1);
  EXPECT_EQ(par.presolvemaxred, -1);
  for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(par.presolveopt[k], 0) << k;
  const double tol[6] = {1e-6, 1e-6, 1e-12, 1e-6, 1e-10, 0.0};
  for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(par.presolvetol[k], tol[k]) << k;
  EXPECT_EQ(par.lupivtol, 0.001);
}

TEST(SimplexWorkSizes, EnginesAndDriverBySize)
{
  struct Case {
    int32_t m, n;
    int64_t primal[4], dual[4], both[4];
  };
  // primal: 14m + 15n + max(11m + 2, 4m), 5m + 6n + 3m, 6m + 4n + 3m,
  // 11m + 2n + 2m; dual: 17m + 6n + max(11m + 2, 4m), 8m + 2n + 3m,
  // 3m + 4n + 3m, 8m + n + 2m.
  const Case cases[] = {
      {0, 0, {2, 0, 0, 0}, {2, 0, 0, 0}, {2, 0, 0, 0}},
      {1, 1, {42, 14, 13, 15}, {36, 13, 10, 11}, {42, 14, 13, 15}},
      {10, 2, {282, 92, 98, 134}, {294, 114, 68, 102}, {294, 114, 98, 134}},
      {1, 100, {1527, 608, 409, 213}, {630, 211, 406, 110}, {1527, 608, 409, 213}},
  };
  for (const Case &c : cases) {
    int64_t p[4], d[4], b[4];
    psimplex_worksizes(c.m, c.n, &p[0], &p[1], &p[2], &p[3]);
    dsimplex_worksizes(c.m, c.n, &d[0], &d[1], &d[2], &d[3]);
    simplex_settings par;
    simplex_default_settings(&par);
    simplex_worksizes(&par, c.m, c.n, &b[0], &b[1], &b[2], &b[3]);
    for (int32_t k = 0; k < 4; ++k) {
      EXPECT_EQ(p[k], c.primal[k]) << c.m << " " << c.n << " area " << k;
      EXPECT_EQ(d[k], c.dual[k]) << c.m << " " << c.n << " area " << k;
      EXPECT_EQ(b[k], c.both[k]) << c.m << " " << c.n << " area " << k;
    }
  }
  // Large dimensions are counted in 64 bits where the engines' sums are.
  int64_t i = 0, f = 0, dm = 0, df = 0;
  psimplex_worksizes(100000000, 100000000, &i, &f, &dm, &df);
  EXPECT_EQ(i, 14 * INT64_C(100000000) + 15 * INT64_C(100000000) + 11 * INT64_C(100000000) + 2);
  EXPECT_EQ(df, 15 * INT64_C(100000000));
}

}  // namespace
