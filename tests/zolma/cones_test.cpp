// Legacy cones: the type, size and parameter rules, members that must be in
// range, distinct and in no other cone, the capacity growth of appends, and
// replacing a cone's members (shorter, reordered or longer, which moves and
// packs the member array).
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "data_fixture.h"

namespace {

class Cones : public DataTest {
protected:
  void SetUp() override
  {
    DataTest::SetUp();
    addvars(8);
  }
  std::vector<int32_t> members(int32_t k)
  {
    int32_t n = 0;
    EXPECT_EQ(ZLM_getnumconemem(task, k, &n), 0);
    std::vector<int32_t> m(n);
    EXPECT_EQ(ZLM_getcone(task, k, nullptr, nullptr, nullptr, m.data()), 0);
    return m;
  }
};

TEST_F(Cones, TypeSizeAndParameterRules)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const int32_t four[] = {0, 1, 2, 3};
  struct row {
    int32_t ct;
    double par;
    int32_t nummem;
    ZLMrescodee code;
    const char *text;
  } rows[] = {
      {ZLM_CT_RQUAD, 0, 1, ZLM_RES_ERR_CONE_SIZE,
       "Wrong number of variables in the cone. At least 2 members are required for cones of "
       "type RQUAD.\n"},
      {ZLM_CT_PEXP, 0, 4, ZLM_RES_ERR_CONE_SIZE,
       "Wrong number of variables in the cone. Exactly 3 members are required for cones of type "
       "PEXP.\n"},
      {ZLM_CT_QUAD, 0, 0, ZLM_RES_ERR_CONE_SIZE, nullptr},
      {ZLM_CT_ZERO, 0, -1, ZLM_RES_ERR_CONE_SIZE, nullptr},
      {ZLM_CT_PPOW, 1.0, 3, ZLM_RES_ERR_CONE_PARAMETER,
       "An invalid cone parameter value of 1 is specified.\n"},
      {ZLM_CT_DPOW, 0.0, 3, ZLM_RES_ERR_CONE_PARAMETER, nullptr},
      {ZLM_CT_PPOW, nan, 3, ZLM_RES_ERR_CONE_PARAMETER, nullptr},
      {7, 0, 2, ZLM_RES_ERR_CONE_TYPE, "7 is an invalid cone type specified.\n"},
      {ZLM_CT_PPOW, 0.5, 3, 0, nullptr},
      {ZLM_CT_ZERO, 0, 0, 0, nullptr},
  };
  for (const row &r : rows) {
    ASSERT_EQ(ZLM_resizetask(task, 0, 0, 0, 0, 0), 0);
    addvars(4, false);
    EXPECT_EQ(ZLM_appendcone(task, r.ct, r.par, r.nummem, four), r.code) << r.ct << " " << r.nummem;
    if (r.text) {
      EXPECT_EQ(message(), r.text);
    }
    EXPECT_EQ(count(ZLM_getnumcone), r.code ? 0 : 1);
  }
}

TEST_F(Cones, MembersInRangeDistinctAndUnshared)
{
  const int32_t twice[] = {2, 2};
  EXPECT_EQ(ZLM_appendcone(task, ZLM_CT_QUAD, 0, 2, twice), ZLM_RES_ERR_CONE_REP_VAR);
  EXPECT_EQ(message(), "Variable 'x2' (2) are included multiple times in a cone.).\n");
  const int32_t wide[] = {1, 8};
  EXPECT_EQ(ZLM_appendcone(task, ZLM_CT_QUAD, 0, 2, wide), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
  const int32_t first[] = {0, 1, 2};
  ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_QUAD, 0, 3, first), 0);
  ASSERT_EQ(ZLM_putconename(task, 0, "k0"), 0);
  const int32_t overlap[] = {3, 1};
  EXPECT_EQ(ZLM_appendcone(task, ZLM_CT_QUAD, 0, 2, overlap), ZLM_RES_ERR_CONE_OVERLAP_APPEND);
  EXPECT_EQ(message(), "Variable 'x1' (1) is a member of cone 'k0' (0).\n");

  EXPECT_EQ(ZLM_appendconeseq(task, ZLM_CT_QUAD, 0, 2, 7), ZLM_RES_ERR_APPENDING_TOO_BIG_CONE);
  EXPECT_EQ(ZLM_appendconeseq(task, ZLM_CT_QUAD, 0, 2, -1), ZLM_RES_ERR_INDEX_IS_TOO_SMALL);
  EXPECT_EQ(ZLM_appendconeseq(task, ZLM_CT_QUAD, 0, 3, 2), ZLM_RES_ERR_CONE_OVERLAP_APPEND);
  ASSERT_EQ(ZLM_appendconeseq(task, ZLM_CT_RQUAD, 0, 3, 3), 0);
  EXPECT_EQ(members(1), (std::vector<int32_t>{3, 4, 5}));

  const int32_t six[] = {6};
  ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_QUAD, 0, 1, six), 0);
  const int32_t taken[] = {6, 4};
  EXPECT_EQ(ZLM_putcone(task, 2, ZLM_CT_QUAD, 0, 2, taken), ZLM_RES_ERR_CONE_OVERLAP);
  EXPECT_EQ(message(), "Variable 'x4' (4) is a member of cone '' (2) and cone '' (1).\n");
  EXPECT_EQ(ZLM_putcone(task, 3, ZLM_CT_QUAD, 0, 1, taken), ZLM_RES_ERR_CONE_INDEX);
  EXPECT_EQ(ZLM_getcone(task, 3, nullptr, nullptr, nullptr, nullptr),
            ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
}

TEST_F(Cones, CapacityDoublesFromOne)
{
  const int32_t expected[] = {1, 2, 4, 4, 8};
  for (int32_t k = 0; k < 5; ++k) {
    ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_QUAD, 0, 1, &k), 0);
    EXPECT_EQ(count(ZLM_getmaxnumcone), expected[k]);
  }
  const int32_t ct[] = {ZLM_CT_QUAD, ZLM_CT_ZERO, ZLM_CT_QUAD};
  const double par[] = {0, 0, 0};
  const int32_t nummem[] = {1, 0, 2};
  ASSERT_EQ(ZLM_appendconesseq(task, 3, ct, par, nummem, 5), 0);
  EXPECT_EQ(count(ZLM_getnumcone), 8);
  EXPECT_EQ(members(7), (std::vector<int32_t>{6, 7}));
}

// Replacing members: in place when shorter, moved to the end of the member
// array (packing it when full) when not; the previous members are free.
TEST_F(Cones, ReplacingMembersInAnyOrder)
{
  const int32_t a[] = {0, 1, 2}, b[] = {3, 4};
  ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_QUAD, 0, 3, a), 0);
  ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_RQUAD, 0, 2, b), 0);
  const int32_t reordered[] = {2, 0, 1};
  ASSERT_EQ(ZLM_putcone(task, 0, ZLM_CT_PPOW, 0.25, 3, reordered), 0);
  int32_t ct = -1;
  double par = 0;
  ASSERT_EQ(ZLM_getconeinfo(task, 0, &ct, &par, nullptr), 0);
  EXPECT_EQ(ct, ZLM_CT_PPOW);
  EXPECT_EQ(par, 0.25);
  EXPECT_EQ(members(0), (std::vector<int32_t>{2, 0, 1}));

  const int32_t shorter[] = {1};
  ASSERT_EQ(ZLM_putcone(task, 0, ZLM_CT_QUAD, 0, 1, shorter), 0);
  EXPECT_EQ(members(0), (std::vector<int32_t>{1}));
  // Variables 0 and 2 left cone 0 and may join another cone.
  const int32_t longer[] = {4, 3, 0, 2, 5, 6};
  for (int32_t round = 0; round < 4; ++round) {
    ASSERT_EQ(ZLM_putcone(task, 1, ZLM_CT_RQUAD, 0, 6 - round, longer), 0);
    ASSERT_EQ(ZLM_putcone(task, 1, ZLM_CT_RQUAD, 0, 6, longer), 0);
  }
  EXPECT_EQ(members(1), (std::vector<int32_t>{4, 3, 0, 2, 5, 6}));
  EXPECT_EQ(members(0), (std::vector<int32_t>{1}));
  const int32_t free7[] = {7};
  EXPECT_EQ(ZLM_appendcone(task, ZLM_CT_QUAD, 0, 1, free7), 0);
  EXPECT_EQ(ZLM_getnumconemem(task, 9, nullptr), ZLM_RES_ERR_CONE_INDEX);
}

// Growing the variable capacity repacks the members into the new array and
// carries every variable's cone over.
TEST_F(Cones, MembersSurviveVariableGrowth)
{
  const int32_t a[] = {5, 1}, b[] = {0, 7, 3};
  ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_QUAD, 0, 2, a), 0);
  ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_RQUAD, 0, 3, b), 0);
  ASSERT_EQ(ZLM_putcone(task, 0, ZLM_CT_QUAD, 0, 1, a), 0);  // leaves a hole
  ASSERT_EQ(ZLM_appendvars(task, 100), 0);
  EXPECT_GE(count(ZLM_getmaxnumvar), 108);
  EXPECT_EQ(members(0), (std::vector<int32_t>{5}));
  EXPECT_EQ(members(1), (std::vector<int32_t>{0, 7, 3}));
  const int32_t taken[] = {100, 7};
  EXPECT_EQ(ZLM_appendcone(task, ZLM_CT_QUAD, 0, 2, taken), ZLM_RES_ERR_CONE_OVERLAP_APPEND);
  const int32_t fresh[] = {100, 1, 101};
  EXPECT_EQ(ZLM_appendcone(task, ZLM_CT_QUAD, 0, 3, fresh), 0);
}

}  // namespace

// A power cone of one or two members may be appended but gives the
// optimizers no right-hand side: optimizing refuses it with the member
// rule's code, with presolve on and off and for integer members too (it
// crashed presolve and stopped the process without it); three members solve.
TEST_F(Cones, PowerConesWithoutARightHandSideAreRefusedByTheOptimizer)
{
  struct row {
    int32_t ct, nummem, presolve;
    bool integer;
    ZLMrescodee code;
  } rows[] = {
      {ZLM_CT_PPOW, 1, ZLM_PRESOLVE_MODE_ON, false, ZLM_RES_ERR_CONE_SIZE},
      {ZLM_CT_PPOW, 1, ZLM_PRESOLVE_MODE_OFF, false, ZLM_RES_ERR_CONE_SIZE},
      {ZLM_CT_DPOW, 1, ZLM_PRESOLVE_MODE_ON, false, ZLM_RES_ERR_CONE_SIZE},
      {ZLM_CT_PPOW, 1, ZLM_PRESOLVE_MODE_ON, true, ZLM_RES_ERR_CONE_SIZE},
      {ZLM_CT_PPOW, 2, ZLM_PRESOLVE_MODE_OFF, false, ZLM_RES_ERR_CONE_SIZE},
      {ZLM_CT_DPOW, 2, ZLM_PRESOLVE_MODE_ON, true, ZLM_RES_ERR_CONE_SIZE},
      {ZLM_CT_PPOW, 3, ZLM_PRESOLVE_MODE_ON, false, ZLM_RES_OK},
      {ZLM_CT_PPOW, 3, ZLM_PRESOLVE_MODE_OFF, false, ZLM_RES_OK},
  };
  const int32_t members[] = {0, 1, 2};
  for (const row &r : rows) {
    ASSERT_EQ(ZLM_resizetask(task, 0, 0, 0, 0, 0), 0);
    addvars(3, false);
    for (int32_t j = 0; j < 3; ++j) {
      ASSERT_EQ(ZLM_putvarbound(task, j, ZLM_BK_RA, -5.0, 5.0), 0);
      ASSERT_EQ(ZLM_putcj(task, j, 1.0), 0);
      if (r.integer) ASSERT_EQ(ZLM_putvartype(task, j, ZLM_VAR_TYPE_INT), 0);
    }
    ASSERT_EQ(ZLM_appendcone(task, r.ct, 0.4, r.nummem, members), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, r.presolve), 0);
    ZLMrescodee trm = ZLM_RES_OK;
    EXPECT_EQ(ZLM_optimizetrm(task, &trm), r.code) << r.ct << " " << r.nummem << " " << r.presolve;
    if (r.code) continue;
    // x0^0.4 x1^0.6 >= |x2| with all costs 1: x0 = x1 = 0 and x2 = 0 at
    // the optimum 0 (x2 < 0 needs x0, x1 > 0, which costs more).
    double obj = 1.0;
    ASSERT_EQ(ZLM_getprimalobj(task, ZLM_SOL_ITR, &obj), 0);
    EXPECT_NEAR(obj, 0.0, 1e-6);
  }
}
