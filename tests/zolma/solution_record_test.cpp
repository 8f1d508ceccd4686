// The solution record: the defined flag and deletion, the whole-solution
// put with its basis-size warnings, the duals of an affine conic constraint,
// the packed values of matrix variables and their removal, allocation
// failure and the copy of solutions into a cloned task.
#include "solution_fixture.h"

#include <cmath>

namespace {

// Drives the put, get, delete, resize and clone calls on a task's three solution types and checks
// the return code, the report and the values read back. A test defines a solution through some
// put, which creates the whole record, and then reads parts it did not supply, which must come
// back as zeros or unknown keys. Reports pile up in the fixture across calls, so one that is not
// consumed with only() has to be cleared before the next only(), which accepts exactly one.
// Outputs are often prefilled with values the call would not produce, so that an untouched output
// shows.
class SolRecord : public SolTest {};

TEST_F(SolRecord, DefinedFlagAndDeletion)
{
  // Neither 0 nor 1, so reading 0 after a refused call proves that the call wrote the flag in
  // spite of its error.
  ZLMbooleant d = 7;
  EXPECT_EQ(ZLM_solutiondef(nullptr, ZLM_SOL_ITR, &d), ZLM_RES_ERR_NULL_TASK);
  EXPECT_EQ(d, 0);
  d = 7;
  // The types are numbered 0 to 2, so 3 is the first code past the end; -1 below covers the other
  // side.
  EXPECT_EQ(ZLM_solutiondef(task, 3, &d), ZLM_RES_ERR_INVALID_WHICHSOL);
  EXPECT_EQ(d, 0);
  EXPECT_EQ(only(), "The code 3 is an invalid value for whichsol.");
  EXPECT_EQ(ZLM_solutiondef(task, -1, &d), ZLM_RES_ERR_INVALID_WHICHSOL);
  reports.clear();

  // Deleting an undefined solution is allowed and clears its statuses.
  setstatus(ZLM_SOL_BAS, ZLM_PRO_STA_PRIM_FEAS, ZLM_SOL_STA_PRIM_FEAS);
  EXPECT_EQ(ZLM_deletesolution(task, ZLM_SOL_BAS), 0);
  EXPECT_EQ(prosta(ZLM_SOL_BAS), ZLM_PRO_STA_UNKNOWN);
  EXPECT_EQ(solsta(ZLM_SOL_BAS), ZLM_SOL_STA_UNKNOWN);

  // define() sets the statuses after its put, because a whole put resets the solution status to
  // unknown.
  define(ZLM_SOL_ITG, ZLM_PRO_STA_PRIM_FEAS, ZLM_SOL_STA_INTEGER_OPTIMAL);
  EXPECT_TRUE(defined(ZLM_SOL_ITG));
  EXPECT_FALSE(defined(ZLM_SOL_ITR));
  EXPECT_EQ(ZLM_deletesolution(task, ZLM_SOL_ITG), 0);
  EXPECT_FALSE(defined(ZLM_SOL_ITG));
  EXPECT_EQ(solsta(ZLM_SOL_ITG), ZLM_SOL_STA_UNKNOWN);
  EXPECT_EQ(ZLM_deletesolution(task, 5), ZLM_RES_ERR_INVALID_WHICHSOL);
}

TEST_F(SolRecord, WholePutWarnsAboutTheBasisSize)
{
  // No coefficients are needed: the expected basis size is the number of constraints, here 3.
  ASSERT_EQ(ZLM_appendcons(task, 3), 0);
  ASSERT_EQ(ZLM_appendvars(task, 2), 0);
  // Set while the solution is still undefined. The put below resets the solution status but keeps
  // the problem status, which is why the two expectations further down differ.
  setstatus(ZLM_SOL_BAS, ZLM_PRO_STA_PRIM_FEAS, ZLM_SOL_STA_OPTIMAL);
  EXPECT_EQ(ZLM_putsolution(task, ZLM_SOL_BAS, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
  // The count and the code are checked before only(), which empties the list.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].code, ZLM_RES_WRN_TOO_FEW_BASIS_VARS);
  EXPECT_EQ(only(), "3 basis variables are expected but only 0 basis variables are specified.");
  EXPECT_TRUE(defined(ZLM_SOL_BAS));
  EXPECT_EQ(solsta(ZLM_SOL_BAS), ZLM_SOL_STA_UNKNOWN);
  EXPECT_EQ(prosta(ZLM_SOL_BAS), ZLM_PRO_STA_PRIM_FEAS);
  // 9 stands in both arrays beforehand, so the unknown keys must come from the put with null key
  // arrays.
  ZLMint32t skc[3] = {9, 9, 9}, skx[2] = {9, 9};
  ASSERT_EQ(ZLM_getskc(task, ZLM_SOL_BAS, skc), 0);
  ASSERT_EQ(ZLM_getskx(task, ZLM_SOL_BAS, skx), 0);
  for (ZLMint32t k : skc) EXPECT_EQ(k, ZLM_SK_UNK);
  for (ZLMint32t k : skx) EXPECT_EQ(k, ZLM_SK_UNK);

  // Four basic keys for three constraints: stored, with the other warning.
  const ZLMint32t bas3[] = {ZLM_SK_BAS, ZLM_SK_BAS, ZLM_SK_BAS};
  // One basic variable joins the three basic constraints: 3 + 1 = 4 keys against 3 expected.
  const ZLMint32t bas2[] = {ZLM_SK_BAS, ZLM_SK_LOW};
  EXPECT_EQ(ZLM_putsolution(task, ZLM_SOL_BAS, bas3, bas2, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
  EXPECT_EQ(only(), "4 basis variables are specified but 3 are expected.");
  // The put returned 0, so the mismatch is a warning and the keys are kept as given.
  ASSERT_EQ(ZLM_getskx(task, ZLM_SOL_BAS, skx), 0);
  EXPECT_EQ(skx[1], ZLM_SK_LOW);
  // The interior and integer solutions draw no basis warning.
  define(ZLM_SOL_ITR);
  EXPECT_TRUE(reports.empty());
}

TEST_F(SolRecord, DualsOfAnAffineConicConstraint)
{
  ZLMint64t dom = -1;
  ASSERT_EQ(ZLM_appendvars(task, 1), 0);
  ASSERT_EQ(ZLM_appendquadraticconedomain(task, 3, &dom), 0);
  // Five AFEs carry two constraints of dimension 3: ACC 0 uses AFEs 0 to 2 and ACC 1 uses AFEs 2
  // to 4, sharing AFE 2. Their duals are still stored per constraint, as the separate reads below
  // show.
  ASSERT_EQ(ZLM_appendafes(task, 5), 0);
  ASSERT_EQ(ZLM_appendaccseq(task, dom, 3, 0, nullptr), 0);
  ASSERT_EQ(ZLM_appendaccseq(task, dom, 3, 2, nullptr), 0);
  double doty[3] = {1.5, -2.0, 0.25}, back[3] = {};

  EXPECT_EQ(ZLM_putaccdoty(task, ZLM_SOL_BAS, 1, doty), ZLM_RES_ERR_NO_DOTY);
  EXPECT_EQ(only(), "A doty is not available for the solution with code 1 is not defined.");
  EXPECT_FALSE(defined(ZLM_SOL_BAS));
  // Reading duals from an undefined solution is an error, whereas reading matrix values from one
  // gives zeros.
  EXPECT_EQ(ZLM_getaccdoty(task, ZLM_SOL_ITR, 0, back), ZLM_RES_ERR_UNDEF_SOLUTION);
  EXPECT_EQ(only(), "The solution with code 0 is not defined.");
  EXPECT_EQ(ZLM_putaccdoty(task, ZLM_SOL_ITR, 2, doty), ZLM_RES_ERR_ACC_INVALID_INDEX);
  EXPECT_EQ(only(), "The affine conic constraint index '2' is invalid. It should belong to the "
                    "range [0,2[.");
  // A bad index on a type without duals: the index is reported, the type
  // refusal is the result.
  EXPECT_EQ(ZLM_getaccdoty(task, ZLM_SOL_ITG, 9, back), ZLM_RES_ERR_NO_DOTY);
  EXPECT_EQ(reports.size(), 2u);
  reports.clear();

  // This first accepted put defines the interior solution. ACC 0 was given no duals and therefore
  // reads as zeros below.
  ASSERT_EQ(ZLM_putaccdoty(task, ZLM_SOL_ITR, 1, doty), 0);
  EXPECT_TRUE(defined(ZLM_SOL_ITR));
  ASSERT_EQ(ZLM_getaccdoty(task, ZLM_SOL_ITR, 1, back), 0);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(back[k], doty[k]);
  ASSERT_EQ(ZLM_getaccdoty(task, ZLM_SOL_ITR, 0, back), 0);
  for (double v : back) EXPECT_EQ(v, 0.0);

  // More ACCs grow the entry store, which is compacted: the duals move along.
  for (int k = 0; k < 4; ++k) ASSERT_EQ(ZLM_appendaccseq(task, dom, 3, 1, nullptr), 0);
  ASSERT_EQ(ZLM_getaccdoty(task, ZLM_SOL_ITR, 1, back), 0);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(back[k], doty[k]);
  // Six ACCs of dimension 3 give 18 values, laid out by constraint. ACC 1 starts at 1 * 3 = 3, and
  // position 17 is the last entry of ACC 5, which was appended after the duals were stored.
  std::vector<double> all(18, -1.0);
  ASSERT_EQ(ZLM_getaccdotys(task, ZLM_SOL_ITR, all.data()), 0);
  EXPECT_EQ(all[3], 1.5);
  EXPECT_EQ(all[17], 0.0);
}

TEST_F(SolRecord, PackedValuesOfMatrixVariables)
{
  double v[3] = {1.0, 2.0, 3.0}, back[6] = {};
  // With no matrix variables yet, index 0 is already out of range. That is reported although the
  // basic solution would be refused too, so the index check comes first.
  EXPECT_EQ(ZLM_putbarxj(task, ZLM_SOL_BAS, 0, v), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
  EXPECT_EQ(only(), "The index value 0 occurring in argument 'j' is too large.");

  const ZLMint32t dims[] = {2};
  ASSERT_EQ(ZLM_appendbarvars(task, 1, dims), 0);
  // The same call now has a valid index and gets as far as the refusal of the solution type.
  EXPECT_EQ(ZLM_putbarxj(task, ZLM_SOL_BAS, 0, v), ZLM_RES_ERR_NO_BARX_FOR_SOLUTION);
  EXPECT_EQ(only(), "There is no barx available for the solution type 1.");
  EXPECT_EQ(ZLM_getbarsj(task, ZLM_SOL_ITG, 0, back), ZLM_RES_ERR_NO_BARS_FOR_SOLUTION);
  EXPECT_EQ(only(), "There is no bars available for the solution type 2.");
  EXPECT_EQ(ZLM_getbarxj(task, 7, 0, back), ZLM_RES_ERR_WHICHSOL);
  EXPECT_EQ(only(), "7 is not a valid solution code.");
  // None of the refused puts may have defined the basic solution as a side effect.
  EXPECT_FALSE(defined(ZLM_SOL_BAS));

  // Reading an undefined interior solution gives zeros.
  back[0] = 5.0;
  ASSERT_EQ(ZLM_getbarxj(task, ZLM_SOL_ITR, 0, back), 0);
  EXPECT_EQ(back[0], 0.0);

  // Differs from v in all positions, so mixing up barx and bars would show.
  const double s[3] = {-1.0, 0.5, 4.0};
  ASSERT_EQ(ZLM_putbarxj(task, ZLM_SOL_ITR, 0, v), 0);
  ASSERT_EQ(ZLM_putbarsj(task, ZLM_SOL_ITR, 0, s), 0);
  EXPECT_EQ(solsta(ZLM_SOL_ITR), ZLM_SOL_STA_UNKNOWN);
  ASSERT_EQ(ZLM_getbarxj(task, ZLM_SOL_ITR, 0, back), 0);
  EXPECT_EQ(std::vector<double>(back, back + 3), std::vector<double>(v, v + 3));
  ASSERT_EQ(ZLM_getbarsj(task, ZLM_SOL_ITR, 0, back), 0);
  EXPECT_EQ(std::vector<double>(back, back + 3), std::vector<double>(s, s + 3));

  // A matrix variable appended after the values were stored reads as zeros,
  // in the single and in the slice form.
  ASSERT_EQ(ZLM_appendbarvars(task, 1, dims), 0);
  std::fill(back, back + 6, 9.0);
  ASSERT_EQ(ZLM_getbarxj(task, ZLM_SOL_ITR, 1, back), 0);
  EXPECT_EQ(std::vector<double>(back, back + 3), std::vector<double>(3, 0.0));
  ASSERT_EQ(ZLM_getbarxslice(task, ZLM_SOL_ITR, 0, 2, 6, back), 0);
  // The slice is the concatenation of the packed triangles, 3 + 3 values for two matrices of
  // dimension 2.
  EXPECT_EQ(std::vector<double>(back, back + 6),
            (std::vector<double>{1.0, 2.0, 3.0, 0.0, 0.0, 0.0}));
  EXPECT_EQ(ZLM_getbarxj(task, ZLM_SOL_ITR, 2, back), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
  // Two matrix variables exist, so index 2 is one too far. The message names the end of the
  // one-element range, 2 + 1 = 3, not the index passed.
  EXPECT_EQ(only(), "The index value 3 occurring in argument 'last' is too large.");
}

// Removing matrix variables moves the packed values of the kept ones with
// them; a kept variable the solution predates, and one appended afterwards,
// read as zeros.
TEST_F(SolRecord, PackedValuesFollowRemovedMatrixVariables)
{
  // Dimension n packs into n(n+1)/2 values, so these hold 1, 3 and 6. The unequal lengths make a
  // wrong offset visible after a removal.
  const ZLMint32t dims[] = {1, 2, 3};
  ASSERT_EQ(ZLM_appendbarvars(task, 3, dims), 0);
  const std::vector<double> x0{7.0}, x1{1.0, 2.0, 3.0}, x2{10.0, 11.0, 12.0, 13.0, 14.0, 15.0};
  const std::vector<double> s1{-1.0, -2.0, -3.0};
  ASSERT_EQ(ZLM_putbarxj(task, ZLM_SOL_ITR, 0, x0.data()), 0);
  ASSERT_EQ(ZLM_putbarxj(task, ZLM_SOL_ITR, 1, x1.data()), 0);
  ASSERT_EQ(ZLM_putbarsj(task, ZLM_SOL_ITR, 1, s1.data()), 0);
  ASSERT_EQ(ZLM_putbarxj(task, ZLM_SOL_ITR, 2, x2.data()), 0);
  const ZLMint32t late[] = {2};
  ASSERT_EQ(ZLM_appendbarvars(task, 1, late), 0);  // not held by the solution

  auto barx = [&](ZLMint32t j, size_t len) {
    std::vector<double> out(len, -9.0);
    EXPECT_EQ(ZLM_getbarxj(task, ZLM_SOL_ITR, j, out.data()), 0);
    return out;
  };
  const ZLMint32t first[] = {0};
  // The remaining indices shift down by one: old 1, 2 and 3 become 0, 1 and 2.
  ASSERT_EQ(ZLM_removebarvars(task, 1, first), 0);
  EXPECT_EQ(barx(0, 3), x1);
  EXPECT_EQ(barx(1, 6), x2);
  EXPECT_EQ(barx(2, 3), std::vector<double>(3, 0.0));
  std::vector<double> bars(3);
  ASSERT_EQ(ZLM_getbarsj(task, ZLM_SOL_ITR, 0, bars.data()), 0);
  EXPECT_EQ(bars, s1);

  // The late one moves in front of values it never had; the appended one
  // takes the room the removed variable held.
  const ZLMint32t middle[] = {1, 0};
  // The indices are deliberately not in ascending order; the removal must accept that. Only the
  // late variable is left, now at index 0.
  ASSERT_EQ(ZLM_removebarvars(task, 2, middle), 0);
  EXPECT_EQ(barx(0, 3), std::vector<double>(3, 0.0));
  const ZLMint32t big[] = {3};
  ASSERT_EQ(ZLM_appendbarvars(task, 1, big), 0);
  // Leftovers of x2, which had the same length of 6, would show here if freed room were not
  // zeroed.
  EXPECT_EQ(barx(1, 6), std::vector<double>(6, 0.0));
  double norms[3] = {-1.0, -1.0, -1.0};
  ASSERT_EQ(ZLM_getprimalsolutionnorms(task, ZLM_SOL_ITR, &norms[0], &norms[1], &norms[2]), 0);
  // The third norm covers the matrix values, so 0 means that nothing of the removed ones is still
  // counted.
  EXPECT_EQ(norms[2], 0.0);
}

TEST_F(SolRecord, FailedAllocationLeavesTheSolutionUndefined)
{
  ASSERT_EQ(ZLM_appendvars(task, 4), 0);
  const double x[] = {1.0, 2.0};
  failallocations(task->sys, true);
  // Writing two of the four values still needs storage for the solution, as it is not yet defined.
  // The failure must not leave it marked as defined.
  EXPECT_EQ(ZLM_putxxslice(task, ZLM_SOL_ITR, 0, 2, x), ZLM_RES_ERR_SPACE);
  failallocations(task->sys, false);
  EXPECT_FALSE(defined(ZLM_SOL_ITR));
  reports.clear();
  ASSERT_EQ(ZLM_putxxslice(task, ZLM_SOL_ITR, 0, 2, x), 0);
  // A failed capacity change keeps the solution as it was.
  failallocations(task->sys, true);
  // The resize reports failure through its return value, and the values stored before it must
  // still be readable.
  EXPECT_FALSE(zolmasol_resizevars(task, 100));
  failallocations(task->sys, false);
  double back[4] = {};
  ASSERT_EQ(ZLM_getxx(task, ZLM_SOL_ITR, back), 0);
  EXPECT_EQ(back[1], 2.0);
}

TEST_F(SolRecord, CloneCopiesEveryDefinedSolution)
{
  makelp();
  ZLMint64t dom = -1;
  ASSERT_EQ(ZLM_appendquadraticconedomain(task, 2, &dom), 0);
  ASSERT_EQ(ZLM_appendafes(task, 2), 0);
  ASSERT_EQ(ZLM_appendaccseq(task, dom, 2, 0, nullptr), 0);
  const ZLMint32t dims[] = {2};
  ASSERT_EQ(ZLM_appendbarvars(task, 1, dims), 0);
  // One basic constraint pair and one basic variable make 2 + 1 = 3 keys for three constraints, so
  // the basic put below has the expected basis size.
  const ZLMint32t skc[] = {ZLM_SK_LOW, ZLM_SK_BAS, ZLM_SK_BAS}, skx[] = {ZLM_SK_BAS, ZLM_SK_LOW};
  const double xc[] = {1, 1, 1}, xx[] = {1, 0}, y[] = {1, 0, 0}, slc[] = {1, 0, 0},
               suc[] = {0, 0, 0}, slx[] = {0, 1}, sux[] = {0, 0}, snx[] = {0.5, 0.25};
  const double doty[] = {3.0, -1.0}, barx[] = {1.0, 0.0, 1.0};
  ASSERT_EQ(ZLM_putsolutionnew(task, ZLM_SOL_ITR, skc, skx, nullptr, xc, xx, y, slc, suc, slx,
                               sux, snx, doty),
            0);
  // Matrix values have no argument in the whole put and are stored separately.
  ASSERT_EQ(ZLM_putbarxj(task, ZLM_SOL_ITR, 0, barx), 0);
  ASSERT_EQ(ZLM_putsolution(task, ZLM_SOL_BAS, skc, skx, nullptr, xc, xx, y, slc, suc, slx, sux,
                            nullptr),
            0);
  // Comes after the puts, since a put would set the solution status back to unknown.
  setstatus(ZLM_SOL_ITR, ZLM_PRO_STA_PRIM_AND_DUAL_FEAS, ZLM_SOL_STA_OPTIMAL);
  setstatus(ZLM_SOL_BAS, ZLM_PRO_STA_PRIM_FEAS, ZLM_SOL_STA_PRIM_FEAS);

  ZLMtask_t copy = nullptr;
  ASSERT_EQ(ZLM_clonetask(task, &copy), 0);
  EXPECT_EQ(zolmasol_getsolsta(copy, ZLM_SOL_ITR), ZLM_SOL_STA_OPTIMAL);
  EXPECT_EQ(zolmasol_getprosta(copy, ZLM_SOL_BAS), ZLM_PRO_STA_PRIM_FEAS);
  // Starts at 1 so that the 0 must have been written: the integer solution was never defined and
  // has to stay so in the clone.
  ZLMbooleant itg = 1;
  ASSERT_EQ(ZLM_solutiondef(copy, ZLM_SOL_ITG, &itg), 0);
  EXPECT_EQ(itg, 0);
  ZLMint32t gotskc[3] = {};
  double gotsnx[2] = {}, gotdoty[2] = {}, gotbarx[3] = {}, gotslx[2] = {};
  // Null outputs are skipped; just the constraint keys, snx and doty are fetched.
  ASSERT_EQ(ZLM_getsolutionnew(copy, ZLM_SOL_ITR, nullptr, nullptr, gotskc, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               gotsnx, gotdoty),
            0);
  EXPECT_EQ(gotskc[0], ZLM_SK_LOW);
  EXPECT_EQ(gotsnx[1], 0.25);
  EXPECT_EQ(gotdoty[0], 3.0);
  EXPECT_EQ(gotdoty[1], -1.0);
  ASSERT_EQ(ZLM_getbarxj(copy, ZLM_SOL_ITR, 0, gotbarx), 0);
  EXPECT_EQ(gotbarx[2], 1.0);
  ASSERT_EQ(ZLM_getslx(copy, ZLM_SOL_BAS, gotslx), 0);
  EXPECT_EQ(gotslx[1], 1.0);
  EXPECT_EQ(ZLM_deletetask(&copy), 0);
}

}  // namespace
