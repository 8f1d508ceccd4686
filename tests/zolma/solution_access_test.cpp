// Reading and writing solution values: round trips of every vector in its
// slice and whole forms for each solution type (with the refusals of the
// types that lack a vector), the status-key test, slice bounds, single
// entries, reduced costs, the semidefinite slices and the item selector.
#include "solution_fixture.h"

#include <vector>

namespace {

// Exercises the reading and writing of solution values on a small task with 3 constraints and 2
// variables, rebuilt for each test. A test stores values through one function and reads them back
// through another, so both must agree on where an entry lives. Refused calls are checked by return
// code, in places also by message text, by the solution's status and by whether the solution
// became defined. That state belongs to the task and carries over from call to call, so the order
// of the calls within a test matters. The vector test is driven by a table, the others spell out
// their cases.
class SolAccess : public SolTest {
protected:
  void SetUp() override
  {
    SolTest::SetUp();
    makelp();
  }
};

using PutD = ZLMrescodee (*)(ZLMtask_t, ZLMint32t, ZLMint32t, ZLMint32t, const ZLMrealt *);
using GetD = ZLMrescodee (*)(ZLMtask_t, ZLMint32t, ZLMint32t, ZLMint32t, ZLMrealt *);
using PutWholeD = ZLMrescodee (*)(ZLMtask_t, ZLMint32t, const ZLMrealt *);
using GetWholeD = ZLMrescodee (*)(ZLMtask_t, ZLMint32t, ZLMrealt *);

// A double vector: its functions, its length (3 constraints or 2
// variables) and the code each solution type gets (0 when it has it).
struct DoubleVector {
  const char *name;
  PutD put;
  GetD get;
  PutWholeD putwhole;
  GetWholeD getwhole;
  // At most 3, because the round trip test feeds every row from arrays of three values.
  int n;
  // Indexed directly with the solution type, so the order must follow the values of ZLM_SOL_ITR,
  // ZLM_SOL_BAS and ZLM_SOL_ITG.
  ZLMrescodee refusal[3];  // interior, basic, integer
};

constexpr ZLMrescodee NODUAL = ZLM_RES_ERR_NO_DUAL_FOR_ITG_SOL;

// The integer solution keeps xc and xx and refuses the dual vectors. snx is the one row whose code
// for the basic solution differs from success.
const DoubleVector kDoubles[] = {
    {"xc", ZLM_putxcslice, ZLM_getxcslice, ZLM_putxc, ZLM_getxc, 3, {0, 0, 0}},
    {"xx", ZLM_putxxslice, ZLM_getxxslice, ZLM_putxx, ZLM_getxx, 2, {0, 0, 0}},
    {"y", ZLM_putyslice, ZLM_getyslice, ZLM_puty, ZLM_gety, 3, {0, 0, NODUAL}},
    {"slc", ZLM_putslcslice, ZLM_getslcslice, ZLM_putslc, ZLM_getslc, 3, {0, 0, NODUAL}},
    {"suc", ZLM_putsucslice, ZLM_getsucslice, ZLM_putsuc, ZLM_getsuc, 3, {0, 0, NODUAL}},
    {"slx", ZLM_putslxslice, ZLM_getslxslice, ZLM_putslx, ZLM_getslx, 2, {0, 0, NODUAL}},
    {"sux", ZLM_putsuxslice, ZLM_getsuxslice, ZLM_putsux, ZLM_getsux, 2, {0, 0, NODUAL}},
    {"snx", ZLM_putsnxslice, ZLM_getsnxslice, ZLM_putsnx, ZLM_getsnx, 2,
     {0, ZLM_RES_ERR_NO_SNX_FOR_BAS_SOL, NODUAL}},
};

// Runs each row of the table against each solution type. A refusal of 0 stands for success, so the
// same four calls check both the types that have the vector and those that lack it.
TEST_F(SolAccess, DoubleVectorsRoundTripByType)
{
  for (ZLMint32t s : {ZLM_SOL_ITR, ZLM_SOL_BAS, ZLM_SOL_ITG}) {
    define(s, ZLM_PRO_STA_PRIM_FEAS, ZLM_SOL_STA_OPTIMAL);
    for (const DoubleVector &v : kDoubles) {
      SCOPED_TRACE(std::string(v.name) + " of solution " + std::to_string(s));
      const std::vector<double> whole = {1.5, -2.5, 7.0};
      // 99.0 does not occur in the written values, so a get that stored nothing could not pass the
      // comparison below.
      std::vector<double> back(3, 99.0);
      const ZLMrescodee refusal = v.refusal[s];
      EXPECT_EQ(v.putwhole(task, s, whole.data()), refusal);
      EXPECT_EQ(v.getwhole(task, s, back.data()), refusal);
      // For a type that has the vector this rewrites entry 0 with the value it already holds, so
      // the whole vector can still be compared afterwards.
      EXPECT_EQ(v.put(task, s, 0, 1, whole.data()), refusal);
      EXPECT_EQ(v.get(task, s, 0, 1, back.data()), refusal);
      reports.clear();
      if (refusal != 0) {
        // A refused put must not touch the solution: the status set before the call is still
        // there.
        EXPECT_EQ(solsta(s), ZLM_SOL_STA_OPTIMAL);
        continue;
      }
      // A successful vector put resets the solution status to unknown, since the stored values may
      // no longer fit the old status.
      EXPECT_EQ(solsta(s), ZLM_SOL_STA_UNKNOWN);
      ASSERT_EQ(v.getwhole(task, s, back.data()), 0);
      // Vectors over the variables fill two of the three entries, so the comparison stops at n.
      EXPECT_EQ(std::vector<double>(back.begin(), back.begin() + v.n),
                std::vector<double>(whole.begin(), whole.begin() + v.n));
      const double part[] = {42.0};
      // Slices are half open and the caller's array starts at the slice, not at the vector:
      // part[0] goes to entry 1.
      ASSERT_EQ(v.put(task, s, 1, 2, part), 0);
      double one = 0.0;
      ASSERT_EQ(v.get(task, s, 1, 2, &one), 0);
      EXPECT_EQ(one, 42.0);
      // The accepted puts have left the status unknown. Without this the next refused vector, such
      // as y after xx in the integer solution, would fail its check for an optimal status.
      setstatus(s, ZLM_PRO_STA_PRIM_FEAS, ZLM_SOL_STA_OPTIMAL);
    }
    EXPECT_EQ(prosta(s), ZLM_PRO_STA_PRIM_FEAS);
  }
}

TEST_F(SolAccess, StatusKeysRoundTripAndAreChecked)
{
  for (ZLMint32t s : {ZLM_SOL_ITR, ZLM_SOL_BAS, ZLM_SOL_ITG}) {
    const ZLMint32t skc[] = {ZLM_SK_BAS, ZLM_SK_UPR, ZLM_SK_INF}, skx[] = {ZLM_SK_FIX, ZLM_SK_SUPBAS};
    ZLMint32t backc[3] = {}, backx[2] = {};
    // The constraint keys go in whole and come out as a slice, the variable keys the other way
    // round, which covers both forms of each direction.
    ASSERT_EQ(ZLM_putskc(task, s, skc), 0);
    ASSERT_EQ(ZLM_putskxslice(task, s, 0, 2, skx), 0);
    ASSERT_EQ(ZLM_getskcslice(task, s, 0, 3, backc), 0);
    ASSERT_EQ(ZLM_getskx(task, s, backx), 0);
    EXPECT_EQ(std::vector<ZLMint32t>(backc, backc + 3), std::vector<ZLMint32t>(skc, skc + 3));
    EXPECT_EQ(std::vector<ZLMint32t>(backx, backx + 2), std::vector<ZLMint32t>(skx, skx + 2));
  }
  reports.clear();

  // The first key outside 0..6 is reported by its position in the caller's
  // array and nothing is stored.
  ASSERT_EQ(ZLM_appendcons(task, 6), 0);
  setstatus(ZLM_SOL_ITR, ZLM_PRO_STA_PRIM_FEAS, ZLM_SOL_STA_OPTIMAL);
  // Two keys are out of range, 9 and -1. Written to constraints 5 to 7, the 9 would land on
  // constraint 6, yet the message names skc[1].
  const ZLMint32t bad[] = {ZLM_SK_LOW, 9, -1};
  EXPECT_EQ(ZLM_putskcslice(task, ZLM_SOL_ITR, 5, 8, bad), ZLM_RES_ERR_INV_SKC);
  EXPECT_EQ(only(), "Invalid value at skc[1].");
  EXPECT_EQ(solsta(ZLM_SOL_ITR), ZLM_SOL_STA_OPTIMAL);
  // Three constraints of the fixture plus the six appended ones.
  ZLMint32t back[9] = {};
  ASSERT_EQ(ZLM_getskc(task, ZLM_SOL_ITR, back), 0);
  // The valid key in front of the bad one was not stored either, so the keys are checked before
  // any is written.
  EXPECT_EQ(back[5], ZLM_SK_UNK);
  EXPECT_EQ(ZLM_putskxslice(task, ZLM_SOL_ITR, 0, 1, bad + 2), ZLM_RES_ERR_INV_SKX);
  EXPECT_EQ(only(), "Invalid value at skx[0].");
  // The single-entry puts store a key as given.
  ASSERT_EQ(ZLM_putconsolutioni(task, 0, ZLM_SOL_ITR, 11, 0.0, 0.0, 0.0), 0);
  ASSERT_EQ(ZLM_getskcslice(task, ZLM_SOL_ITR, 0, 1, back), 0);
  // The get passes on the stored 11 without a range check of its own.
  EXPECT_EQ(back[0], 11);
}

// Pins the order of the checks in puts and gets, and which calls make a solution defined.
TEST_F(SolAccess, SliceBoundsAndEmptySlices)
{
  const double x[] = {1.0, 2.0, 3.0};
  // Only the first failing bound is reported.
  EXPECT_EQ(ZLM_putxxslice(task, ZLM_SOL_ITR, -1, 9, x), ZLM_RES_ERR_FIRST);
  EXPECT_EQ(only(), "Invalid index first. A given index as out of expected range, first was -1.");
  // The end is exclusive, so 3 would be the largest valid last for the three constraints.
  EXPECT_EQ(ZLM_putxcslice(task, ZLM_SOL_ITR, 0, 4, x), ZLM_RES_ERR_LAST);
  EXPECT_EQ(only(), "Invalid index last. A given index was out of expected range, last was 4.");
  // An empty slice defines nothing; a reversed one is no error.
  EXPECT_EQ(ZLM_putxxslice(task, ZLM_SOL_ITR, 1, 1, x), 0);
  EXPECT_EQ(ZLM_putxxslice(task, ZLM_SOL_ITR, 2, 1, x), 0);
  EXPECT_FALSE(defined(ZLM_SOL_ITR));
  // Gets test the defined flag before the bounds.
  double back[3] = {};
  // These bounds gave ZLM_RES_ERR_FIRST in the put above; here the undefined solution is reported
  // instead.
  EXPECT_EQ(ZLM_getxxslice(task, ZLM_SOL_ITR, -1, 9, back), ZLM_RES_ERR_UNDEF_SOLUTION);
  EXPECT_EQ(ZLM_getxxslice(task, 3, 0, 1, back), ZLM_RES_ERR_INVALID_WHICHSOL);
  // A non-empty slice defines the solution; the other vectors read as zeros.
  ASSERT_EQ(ZLM_putxxslice(task, ZLM_SOL_ITR, 1, 2, x), 0);
  // x[0] was written to entry 1, so entry 0 shows the zero that defining the solution put there.
  ASSERT_EQ(ZLM_getxx(task, ZLM_SOL_ITR, back), 0);
  EXPECT_EQ(back[0], 0.0);
  EXPECT_EQ(back[1], 1.0);
  ASSERT_EQ(ZLM_getslc(task, ZLM_SOL_ITR, back), 0);
  EXPECT_EQ(std::vector<double>(back, back + 3), std::vector<double>(3, 0.0));
  reports.clear();
  // A type outside 0..2 is refused by the puts too.
  EXPECT_EQ(ZLM_putxxslice(task, 3, 0, 1, x), ZLM_RES_ERR_INVALID_WHICHSOL);
  EXPECT_EQ(ZLM_putconsolutioni(task, 0, -2, 0, 0, 0, 0), ZLM_RES_ERR_INVALID_WHICHSOL);
}

TEST_F(SolAccess, SingleEntries)
{
  // The entry puts allocate before they look at the index.
  EXPECT_EQ(ZLM_putconsolutioni(task, 3, ZLM_SOL_BAS, ZLM_SK_BAS, 1, 2, 3),
            ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
  EXPECT_EQ(only(), "The index value 3 occurring in argument 'i' is too large.");
  // The failed call still leaves a defined solution behind, unlike the empty slices, which succeed
  // and define nothing.
  EXPECT_TRUE(defined(ZLM_SOL_BAS));

  ASSERT_EQ(ZLM_putconsolutioni(task, 1, ZLM_SOL_BAS, ZLM_SK_LOW, 0.5, 2.0, 3.0), 0);
  // After the key come xx, slx, sux and snx. Distinct numbers make a swapped argument show up in
  // the reads below.
  ASSERT_EQ(ZLM_putvarsolutionj(task, 1, ZLM_SOL_BAS, ZLM_SK_UPR, 4.0, 5.0, 6.0, 7.0), 0);
  ASSERT_EQ(ZLM_putvarsolutionj(task, 0, ZLM_SOL_ITR, ZLM_SK_BAS, 1.0, 0.0, 0.0, 8.0), 0);
  ASSERT_EQ(ZLM_putvarsolutionj(task, 0, ZLM_SOL_ITG, ZLM_SK_BAS, 9.0, 1.0, 1.0, 1.0), 0);
  double xc[3], slc[3], xx[2], slx[2], sux[2], snx[2];
  // A null pointer skips that vector, so just the five vectors checked here are fetched.
  ASSERT_EQ(ZLM_getsolution(task, ZLM_SOL_BAS, nullptr, nullptr, nullptr, nullptr, nullptr, xc,
                            xx, nullptr, slc, nullptr, slx, sux, nullptr),
            0);
  EXPECT_EQ(xc[1], 0.5);
  EXPECT_EQ(slc[1], 2.0);
  EXPECT_EQ(xx[1], 4.0);
  EXPECT_EQ(slx[1], 5.0);
  EXPECT_EQ(sux[1], 6.0);
  ASSERT_EQ(ZLM_getsnx(task, ZLM_SOL_ITR, snx), 0);
  EXPECT_EQ(snx[0], 8.0);
  ASSERT_EQ(ZLM_getxx(task, ZLM_SOL_ITG, xx), 0);
  EXPECT_EQ(xx[0], 9.0);

  // y: the status stays, the integer solution stores nothing.
  setstatus(ZLM_SOL_BAS, ZLM_PRO_STA_PRIM_AND_DUAL_FEAS, ZLM_SOL_STA_OPTIMAL);
  // Unlike ZLM_puty, which resets the solution status, the single-entry put keeps it optimal.
  ASSERT_EQ(ZLM_putsolutionyi(task, 2, ZLM_SOL_BAS, -4.0), 0);
  EXPECT_EQ(solsta(ZLM_SOL_BAS), ZLM_SOL_STA_OPTIMAL);
  double y[3];
  ASSERT_EQ(ZLM_gety(task, ZLM_SOL_BAS, y), 0);
  EXPECT_EQ(y[2], -4.0);
  // Returns success where ZLM_puty refuses the integer solution with NODUAL.
  EXPECT_EQ(ZLM_putsolutionyi(task, 0, ZLM_SOL_ITG, 1.0), 0);
  EXPECT_EQ(ZLM_putsolutionyi(task, 5, ZLM_SOL_ITR, 1.0), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
}

TEST_F(SolAccess, RefusalsOfMissingVectors)
{
  double v[3] = {};
  ZLMint32t keys[3] = {};
  // The integer solution has no duals: refused when defined, undefined
  // otherwise; snx and skn are refused for the basic solution even before
  // the defined test.
  EXPECT_EQ(ZLM_gety(task, ZLM_SOL_ITG, v), ZLM_RES_ERR_UNDEF_SOLUTION);
  // The same ZLM_gety call now gets past the defined test and meets the refusal for missing duals.
  define(ZLM_SOL_ITG);
  EXPECT_EQ(ZLM_gety(task, ZLM_SOL_ITG, v), NODUAL);
  EXPECT_EQ(only(), "No dual information is available for the integer solution.");
  EXPECT_EQ(ZLM_getskn(task, ZLM_SOL_BAS, keys), ZLM_RES_ERR_NO_SNX_FOR_BAS_SOL);
  EXPECT_EQ(only(), "snx is not available the basis solution.");
  EXPECT_EQ(ZLM_getreducedcosts(task, ZLM_SOL_ITG, 0, 1, v), NODUAL);
  // ZLM_getsolutionslice tests the defined flag first, in contrast to ZLM_getskn above. The basic
  // solution must therefore still be undefined here; once it is defined below, the same call
  // reports the missing snx.
  EXPECT_EQ(ZLM_getsolutionslice(task, ZLM_SOL_BAS, ZLM_SOL_ITEM_SNX, 0, 1, v),
            ZLM_RES_ERR_UNDEF_SOLUTION);
  define(ZLM_SOL_BAS);
  EXPECT_EQ(ZLM_getsolutionslice(task, ZLM_SOL_BAS, ZLM_SOL_ITEM_SNX, 0, 1, v),
            ZLM_RES_ERR_NO_SNX_FOR_BAS_SOL);
  EXPECT_EQ(ZLM_getsolutionslice(task, ZLM_SOL_BAS, 8, 0, 1, v), ZLM_RES_ERR_SOLITEM);
  reports.clear();
  const double xc[] = {1.0, 2.0, 3.0};
  ASSERT_EQ(ZLM_putxc(task, ZLM_SOL_BAS, xc), 0);
  // Entries 1 and 2 land in v[0] and v[1], so v[1] holds xc[2], which is 3.0.
  ASSERT_EQ(ZLM_getsolutionslice(task, ZLM_SOL_BAS, ZLM_SOL_ITEM_XC, 1, 3, v), 0);
  EXPECT_EQ(v[1], 3.0);
}

TEST_F(SolAccess, ReducedCostsAreLowerMinusUpperDuals)
{
  // Gives 3.0 - 1.0 = 2.0 and 0.5 - 2.0 = -1.5. These values are exact in binary, so the test can
  // compare without a tolerance.
  const double slx[] = {3.0, 0.5}, sux[] = {1.0, 2.0};
  ASSERT_EQ(ZLM_putslx(task, ZLM_SOL_ITR, slx), 0);
  ASSERT_EQ(ZLM_putsux(task, ZLM_SOL_ITR, sux), 0);
  double r[2] = {7.0, 7.0};
  ASSERT_EQ(ZLM_getreducedcosts(task, ZLM_SOL_ITR, 0, 2, r), 0);
  EXPECT_EQ(r[0], 2.0);
  EXPECT_EQ(r[1], -1.5);
  r[0] = 7.0;
  // An empty slice succeeds and leaves the caller's buffer alone, so the 7.0 stays.
  ASSERT_EQ(ZLM_getreducedcosts(task, ZLM_SOL_ITR, 1, 1, r), 0);
  EXPECT_EQ(r[0], 7.0);
  EXPECT_EQ(ZLM_getreducedcosts(task, ZLM_SOL_ITR, 0, 3, r), ZLM_RES_ERR_LAST);
}

TEST_F(SolAccess, SemidefiniteSlices)
{
  // A symmetric matrix of dimension d is stored as one triangle of d(d+1)/2 values: 3 for the
  // first variable and 1 for the second, 4 in all.
  const ZLMint32t dims[] = {2, 1};
  ASSERT_EQ(ZLM_appendbarvars(task, 2, dims), 0);
  const double a[] = {1.0, 2.0, 3.0}, b[] = {4.0};
  ASSERT_EQ(ZLM_putbarsj(task, ZLM_SOL_ITR, 0, a), 0);
  ASSERT_EQ(ZLM_putbarsj(task, ZLM_SOL_ITR, 1, b), 0);
  double out[4] = {};
  // The caller states the length of its buffer, and it must match the slice: 3 is refused where 4
  // values are due.
  EXPECT_EQ(ZLM_getbarsslice(task, ZLM_SOL_ITR, 0, 2, 3, out), ZLM_RES_ERR_SLICE_SIZE);
  EXPECT_EQ(only(), "The value 3 of is an invalid slice size.");
  ASSERT_EQ(ZLM_getbarsslice(task, ZLM_SOL_ITR, 0, 2, 4, out), 0);
  EXPECT_EQ(std::vector<double>(out, out + 4), (std::vector<double>{1.0, 2.0, 3.0, 4.0}));
  ASSERT_EQ(ZLM_getbarsslice(task, ZLM_SOL_ITR, 1, 2, 1, out), 0);
  EXPECT_EQ(out[0], 4.0);
  EXPECT_EQ(ZLM_getbarxslice(task, ZLM_SOL_BAS, 0, 2, 4, out), ZLM_RES_ERR_NO_BARX_FOR_SOLUTION);
  // An unknown type gives ZLM_RES_ERR_WHICHSOL here, not the ZLM_RES_ERR_INVALID_WHICHSOL of the
  // vector functions.
  EXPECT_EQ(ZLM_getbarxslice(task, 7, 0, 2, 4, out), ZLM_RES_ERR_WHICHSOL);
  EXPECT_EQ(ZLM_getbarxslice(task, ZLM_SOL_ITR, 0, 3, 4, out), ZLM_RES_ERR_LAST);
}

TEST_F(SolAccess, DualsOfAllAffineConicConstraints)
{
  // Without ACCs the all-ACC forms have nothing to do.
  define(ZLM_SOL_BAS);
  double d[4] = {};
  // The basic solution is accepted here because there is nothing to return; the same call is
  // refused once constraints exist.
  EXPECT_EQ(ZLM_getaccdotys(task, ZLM_SOL_BAS, d), 0);
  ZLMint64t dom = -1;
  ASSERT_EQ(ZLM_appendrplusdomain(task, 1, &dom), 0);
  ASSERT_EQ(ZLM_appendquadraticconedomain(task, 3, &dom), 0);
  ASSERT_EQ(ZLM_appendafes(task, 3), 0);
  ASSERT_EQ(ZLM_appendaccseq(task, 0, 1, 0, nullptr), 0);
  // Uses affine expressions 0 to 2, of which the first constraint already uses number 0. The dual
  // values are still kept per constraint, so the dense array has 1 + 3 = 4 entries.
  ASSERT_EQ(ZLM_appendaccseq(task, 1, 3, 0, nullptr), 0);
  EXPECT_EQ(ZLM_getaccdotys(task, ZLM_SOL_BAS, d), ZLM_RES_ERR_NO_DOTY);
  reports.clear();
  // The dense array of the whole put is spread over the ACCs; the basic
  // solution ignores it.
  const double doty[] = {1.0, 2.0, 3.0, 4.0};
  EXPECT_EQ(ZLM_putsolutionnew(task, ZLM_SOL_BAS, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, doty),
            0);
  reports.clear();
  ASSERT_EQ(ZLM_putsolutionnew(task, ZLM_SOL_ITR, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, doty),
            0);
  double one[3] = {};
  ASSERT_EQ(ZLM_getaccdoty(task, ZLM_SOL_ITR, 1, one), 0);
  // Constraint 0 takes the first value, so constraint 1 starts at offset 1 and holds 2.0, 3.0 and
  // 4.0.
  EXPECT_EQ(std::vector<double>(one, one + 3), (std::vector<double>{2.0, 3.0, 4.0}));
  ASSERT_EQ(ZLM_getaccdotys(task, ZLM_SOL_ITR, d), 0);
  EXPECT_EQ(std::vector<double>(d, d + 4), std::vector<double>(doty, doty + 4));
}

}  // namespace
