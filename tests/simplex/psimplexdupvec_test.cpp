// The merge of duplicate-vector groups into representatives and the
// distribution of a merged point back over the members.
#include <gtest/gtest.h>

#include <vector>

#include "cpub/test_env.h"
#include "simplex/psimplexdupvec.h"
#include "zolma.h"

namespace {

// Two table-driven tests check a merge and its reverse on tiny problems of two constraints and
// three variables. The first hands each problem's bounds to the merge and compares the bounds,
// start values and marks it leaves behind. The second starts from a point of the merged problem
// plus the members' own bounds, and compares the status keys and values after the distribution.
// Both calls work in place on the case's vectors, so each table row is used up by its single run.
constexpr int32_t LO = ZLM_BK_LO, UP = ZLM_BK_UP, FX = ZLM_BK_FX, FR = ZLM_BK_FR, RA = ZLM_BK_RA;

// One group (its members) over two constraints and three variables.
struct Problem {
  // Items are numbered constraints first: i below m is constraint i, and m + j is variable j. The
  // order matters, because the first member listed is the representative, as in {m + 2, m + 1},
  // where variable 2 receives the sum.
  std::vector<int32_t> members;
  std::vector<int32_t> bkc, bkx;
  // A side that the key leaves unbounded is written as 0, never as an infinity, so a 0 here means
  // a bound only when the key says so.
  std::vector<double> blc, buc, blx, bux;
};

// The record g holds bare pointers into begin, end and the caller's member vector. That vector
// must outlive the Group, and a copied Group would still point into the vectors of its source.
struct Group {
  std::vector<int32_t> begin, end;
  // Declared after begin and end because members are initialized in declaration order, and g takes
  // the data pointers of both.
  simplex_dupgroups g;
  explicit Group(const std::vector<int32_t> &members)
      : begin{0},
        end{static_cast<int32_t>(members.size())},
        g{static_cast<int32_t>(members.size()), 1, begin.data(), end.data(), members.data()}
  {}
};

constexpr int32_t m = 2;

// In the first case constraint 0 in [1,2] absorbs variables in [0,3] and [2,5]: it ends with
// [3,10], the two variables are fixed at 0, and variable 2, outside the group, keeps its bound 7.
TEST(PsimplexDupvecMerge, RepresentativeTakesTheSummedBounds)
{
  struct Case {
    const char *name;
    Problem p;
    Problem want;
    // Expected start values and marks by variable. They stay 0 when a constraint represents the
    // group; a representing variable gets the summed start value and a mark of 1, as with 6 + (-1)
    // = 5 in the last case.
    std::vector<double> xx, repmark;
  } cases[] = {
      {"constraint and two singletons: summed range",
       {{0, m + 0, m + 1}, {RA, LO}, {RA, RA, LO}, {1, 0}, {2, 0}, {0, 2, 7}, {3, 5, 0}},
       {{}, {RA, LO}, {FX, FX, LO}, {3, 0}, {10, 0}, {0, 0, 7}, {0, 0, 0}},
       {0, 0, 0},
       {0, 0, 0}},
      {"a member without upper bound: one-sided",
       {{0, m + 0, m + 1}, {RA, LO}, {RA, LO, LO}, {1, 0}, {2, 0}, {0, 2, 7}, {3, 0, 0}},
       {{}, {LO, LO}, {FX, FX, LO}, {3, 0}, {0, 0}, {0, 0, 7}, {0, 0, 0}},
       {0, 0, 0},
       {0, 0, 0}},
      {"a free member: free",
       {{0, m + 0, m + 1}, {RA, LO}, {RA, FR, LO}, {1, 0}, {2, 0}, {0, 0, 7}, {3, 0, 0}},
       {{}, {FR, LO}, {FX, FX, LO}, {0, 0}, {0, 0}, {0, 0, 7}, {0, 0, 0}},
       {0, 0, 0},
       {0, 0, 0}},
      // Start values 1 (LO), -2 (FX) and 3 (RA with a tie: the upper).
      {"parallel columns: the first starts at the summed start values",
       {{m + 0, m + 1, m + 2}, {LO, LO}, {LO, FX, RA}, {0, 0}, {0, 0}, {1, -2, -3}, {0, -2, 3}},
       {{}, {LO, LO}, {LO, FX, FX}, {0, 0}, {0, 0}, {-4, 0, 0}, {0, 0, 0}},
       {2, 0, 0},
       {1, 0, 0}},
      {"the nearer bound of a range; no lower side: one-sided",
       {{m + 2, m + 1}, {LO, LO}, {LO, RA, UP}, {0, 0}, {0, 0}, {0, -1, 0}, {0, 4, 6}},
       {{}, {LO, LO}, {LO, FX, UP}, {0, 0}, {0, 0}, {0, 0, 0}, {0, 0, 10}},
       {0, 0, 5},
       {0, 0, 1}},
  };
  TestEnv env = make_test_env();
  for (Case &c : cases) {
    Group grp(c.p.members);
    std::vector<double> xx(3, 0.0), repmark(3, 0.0);
    psimplex_dupvecmerge(env.get(), m, &grp.g, c.p.bkc.data(), c.p.blc.data(), c.p.buc.data(),
                         c.p.bkx.data(), c.p.blx.data(), c.p.bux.data(), xx.data(), repmark.data());
    // Whole vectors are compared exactly, which also catches writes to items outside the group.
    // The sums are of small integers, so no rounding enters.
    EXPECT_EQ(c.p.bkc, c.want.bkc) << c.name;
    EXPECT_EQ(c.p.blc, c.want.blc) << c.name;
    EXPECT_EQ(c.p.buc, c.want.buc) << c.name;
    EXPECT_EQ(c.p.bkx, c.want.bkx) << c.name;
    EXPECT_EQ(c.p.blx, c.want.blx) << c.name;
    EXPECT_EQ(c.p.bux, c.want.bux) << c.name;
    EXPECT_EQ(xx, c.xx) << c.name;
    EXPECT_EQ(repmark, c.repmark) << c.name;
  }
}

// The members are settled against their own bounds and one of them takes what remains of the sum.
// With a basic representative the basis place passes to one member, so the number of basic items
// is the same before and after in every case.
TEST(PsimplexDupvecDistribute, MembersTakeBoundsAndTheRest)
{
  constexpr int32_t BS = ZLM_SK_BAS, SB = ZLM_SK_SUPBAS, SL = ZLM_SK_LOW, SU = ZLM_SK_UPR;
  struct Case {
    const char *name;
    Problem p;  // the saved keys and bounds
    // On entry the representative carries the merged status and value while the other members are
    // fixed at 0; the call overwrites these vectors with the members' results.
    std::vector<int32_t> skc, skx;
    std::vector<double> xc, xx;
    std::vector<int32_t> wantskc, wantskx;
    // The values need not add up to the merged value when the rest is clipped: in the last case 5
    // becomes 1 + 1.
    std::vector<double> wantxc, wantxx;
  } cases[] = {
      // Sum 6 over ranges [1,2], [0,3], [2,5]: the first two at their lower
      // bounds, the last takes the rest and the basis place.
      {"basic representative: the last takes the rest",
       {{0, m + 0, m + 1}, {RA, LO}, {RA, RA, LO}, {1, 0}, {2, 0}, {0, 2, 0}, {3, 5, 0}},
       {BS, BS},
       {FX, FX, SL},
       {6, 0},
       {0, 0, 0},
       {SL, BS},
       {SL, BS, SL},
       {1, 0},
       {0, 5, 0}},
      {"a partner unbounded above: straight to the lower bound",
       {{m + 0, m + 1}, {LO, LO}, {LO, FR, LO}, {0, 0}, {0, 0}, {1, 0, 0}, {0, 0, 0}},
       {BS, BS},
       {SB, FX, SL},
       {0, 0},
       {4, 0, 0},
       {BS, BS},
       {SL, SB, SL},
       {0, 0},
       {1, 3, 0}},
      {"a partner unbounded below: straight to the upper bound",
       {{m + 0, m + 1}, {LO, LO}, {UP, FR, LO}, {0, 0}, {0, 0}, {0, 0, 0}, {5, 0, 0}},
       {BS, BS},
       {SU, FX, SL},
       {0, 0},
       {2, 0, 0},
       {BS, BS},
       {SU, SB, SL},
       {0, 0},
       {5, -3, 0}},
      {"only the first taking the rest is basic",
       {{m + 0, m + 1, m + 2}, {LO, LO}, {FR, FR, FR}, {0, 0}, {0, 0}, {0, 0, 0}, {0, 0, 0}},
       {BS, BS},
       {BS, FX, FX},
       {0, 0},
       {7, 0, 0},
       {BS, BS},
       {BS, SB, SB},
       {0, 0},
       {7, 0, 0}},
      {"the rest between the bounds",
       {{m + 0, m + 1}, {LO, LO}, {RA, RA, LO}, {0, 0}, {0, 0}, {0, 0, 0}, {1, 1, 0}},
       {BS, BS},
       {SB, FX, SL},
       {0, 0},
       {1.5, 0, 0},
       {BS, BS},
       {SU, SB, SL},
       {0, 0},
       {1, 0.5, 0}},
      // The first takes 5 - 1 (room left for the other), clipped to 1.
      {"a basic rest clipped into the member's bounds",
       {{m + 0, m + 1}, {LO, LO}, {RA, RA, LO}, {0, 0}, {0, 0}, {0, 0, 0}, {1, 1, 0}},
       {BS, BS},
       {BS, FX, SL},
       {0, 0},
       {5, 0, 0},
       {BS, BS},
       {BS, SU, SL},
       {0, 0},
       {1, 1, 0}},
  };
  TestEnv env = make_test_env();
  for (Case &c : cases) {
    Group grp(c.p.members);
    psimplex_dupvecdistribute(env.get(), m, &grp.g, 1e-9, c.p.bkc.data(), c.p.blc.data(),
                              c.p.buc.data(), c.p.bkx.data(), c.p.blx.data(), c.p.bux.data(),
                              c.skc.data(), c.skx.data(), c.xc.data(), c.xx.data());
    EXPECT_EQ(c.skc, c.wantskc) << c.name;
    EXPECT_EQ(c.skx, c.wantskx) << c.name;
    EXPECT_EQ(c.xc, c.wantxc) << c.name;
    EXPECT_EQ(c.xx, c.wantxx) << c.name;
  }
}

}  // namespace
