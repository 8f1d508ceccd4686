// The work sizes of the purification's phases for a few shapes, against
// the lu's and the classic simplex's own sizes they build on, and the
// run's size as the largest of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "basic/purif.h"
#include "basic/purifbas.h"
#include "lu/lu.h"
#include "simplex/simplexparam.h"

namespace {

TEST(PurificationWorkSizes, PhasesAndTheirLargest)
{
  struct Shape {
    int32_t m, n;
  };
  // Tall, wide and square shapes: each branch of the maxima is taken.
  for (const Shape s : {Shape{1, 1}, Shape{10, 3}, Shape{3, 40}, Shape{98, 197}, Shape{500, 20}}) {
    SCOPED_TRACE(testing::Message() << s.m << " x " << s.n);
    const int64_t m = s.m, n = s.n;
    int64_t fi = 0, fd = 0;
    lufac_worksizes64(s.m, s.m, &fi, &fd);
    int64_t pi = 0, pd = 0;
    purif_primal_worksize(s.m, s.n, &pi, &pd);
    EXPECT_EQ(pi, 5 * m + 2 * n + std::max({fi, 7 * m, n + 2 * std::max(2 * m, n)}));
    EXPECT_EQ(pd, 4 * m + std::max(3 * m, fd));
    int64_t s1 = 0, s2 = 0, s3 = 0;
    lu_worksizes64(s.m, s.m, &s1, &s2, &s3);
    int64_t di = 0, dd = 0;
    purif_dual_worksize(s.m, s.n, &di, &dd);
    const int64_t g = 2 * m + n < 6 * m ? 15 * m : 11 * m + n;
    EXPECT_EQ(di, 3 * m + std::max(s2, n) + std::max(2 * m + 3 * n, g) + 2);
    EXPECT_EQ(dd, 6 * m + 2 * n);
    int64_t imain = 0, ifixed = 0, dmain = 0, dfixed = 0;
    simplex_worksizes(nullptr, s.m, s.n, &imain, &ifixed, &dmain, &dfixed);
    int64_t ci = 0, cd = 0;
    purif_clean_worksize(s.m, s.n, &ci, &cd);
    EXPECT_EQ(ci, 2 * m + 2 * n + imain + ifixed);
    EXPECT_EQ(cd, 7 * m + 5 * n + dmain + dfixed);
    // The run's work covers every phase and the shared state.
    const purif_worksizes w = purif_state_worksizes(s.m, s.n);
    int64_t ri = 0, rd = 0;
    purif_work_size(s.m, s.n, &ri, &rd);
    EXPECT_EQ(ri, std::max({pi, di, ci, w.iwork + w.marks + w.uiwork + w.iscratch + w.flags}));
    EXPECT_EQ(rd, std::max({pd, dd, cd, w.dwork + w.udwork + w.dscratch}));
  }
}

}  // namespace
