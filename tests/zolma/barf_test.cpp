// Semidefinite terms of affine expressions: entries replaced and removed,
// the term checks with their texts, rows, lists with their term ranges,
// block triplets in and out, the matrices of entries, evaluation and its
// adjoint, removal of matrix variables, and the stacked view of the ACCs.
#include "probdata_fixture.h"

#include "zolma/zolmabarf.h"

#include <cmath>

namespace {

// Gives each test two matrix variables, of dimensions 2 and 3, three empty AFEs and three stored
// matrices. E0 and E1 fit matrix variable 0, and E2 fits matrix variable 1.
class BarfTest : public ProbTest {
protected:
  void SetUp() override
  {
    // The base class goes first because the calls below already use its task.
    ProbTest::SetUp();
    const int32_t dims[2] = {2, 3};
    ASSERT_EQ(ZLM_appendbarvars(task, 2, dims), 0);
    ASSERT_EQ(ZLM_appendafes(task, 3), 0);
    // E0 = [1 2; 2 0], E1 = [0 0; 0 3] (dimension 2), E2 of dimension 3.
    const int32_t r0[2] = {0, 1}, c0[2] = {0, 0}, r1[1] = {1}, c1[1] = {1};
    // E2 is given by its lower triangle: a single 1 at (2,1), which also stands for (1,2).
    const int32_t r2[1] = {2}, c2[1] = {1};
    const double v0[2] = {1, 2}, v1[1] = {3}, v2[1] = {1};
    ASSERT_EQ(ZLM_appendsparsesymmat(task, 2, 2, r0, c0, v0, &e0), 0);
    ASSERT_EQ(ZLM_appendsparsesymmat(task, 2, 1, r1, c1, v1, &e1), 0);
    ASSERT_EQ(ZLM_appendsparsesymmat(task, 3, 1, r2, c2, v2, &e2), 0);
  }

  // Counts the matrix variables that have an entry in the row, not the terms: an entry with two
  // terms counts once.
  int32_t entries(int64_t afe)
  {
    ZLMint32t n = -1;
    EXPECT_EQ(ZLM_getafebarfnumrowentries(task, afe, &n), 0);
    return n;
  }

  ZLMint64t e0 = -1, e1 = -1, e2 = -1;
};

TEST_F(BarfTest, AnEntryIsReplacedAndRemovedByItsPair)
{
  const double w1[1] = {1.0}, w2[2] = {0.5, 4.0};
  EXPECT_EQ(ZLM_putafebarfentry(task, 1, 0, 1, &e0, w1), 0);
  const ZLMint64t both[2] = {e0, e1};
  // The pair (1,0) already holds E0 with weight 1. The second call replaces that list instead of
  // adding to it, so there is one entry with two terms, not three.
  EXPECT_EQ(ZLM_putafebarfentry(task, 1, 0, 2, both, w2), 0);
  EXPECT_EQ(entries(1), 1);
  ZLMint32t n = 0;
  ZLMint64t terms = 0;
  EXPECT_EQ(ZLM_getafebarfrowinfo(task, 1, &n, &terms), 0);
  EXPECT_EQ(terms, 2);
  ZLMint32t var[2];
  ZLMint64t ptr[2], num[2], idx[2];
  double w[2];
  EXPECT_EQ(ZLM_getafebarfrow(task, 1, var, ptr, num, idx, w), 0);
  EXPECT_EQ(var[0], 0);
  EXPECT_EQ(num[0], 2);
  EXPECT_EQ(w[1], 4.0);
  // An empty term list removes the entry, and the null arrays go with the count of 0.
  EXPECT_EQ(ZLM_putafebarfentry(task, 1, 0, 0, nullptr, nullptr), 0);
  EXPECT_EQ(entries(1), 0);
  EXPECT_TRUE(reports.empty());
}

TEST_F(BarfTest, EveryTermIsCheckedAndTheLastFaultReturned)
{
  // Each term has its own fault against matrix variable 0 of dimension 2: E2 has dimension 3,
  // index 7 is past the three stored matrices, and the last weight is NaN. Three reports show that
  // checking goes on after a fault.
  const ZLMint64t idx[3] = {e2, 7, e0};
  const double w[3] = {1.0, 1.0, std::nan("")};
  EXPECT_EQ(ZLM_putafebarfentry(task, 0, 0, 3, idx, w), ZLM_RES_ERR_NAN_IN_DOUBLE_DATA);
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0].message,
            "Expected a symmetric matrix of dimension 2 but the specified dimension is 3.\n");
  EXPECT_EQ(reports[1].message,
            "The index value 7 occurring in argument 'termidx' is too large.\n");
  EXPECT_EQ(reports[2].message,
            "The parameter 'termweight' contained an invalid floating value.\n");
  reports.clear();
  EXPECT_EQ(ZLM_putafebarfentry(task, 0, 2, 1, idx, w), 1204);
  EXPECT_EQ(only().message, "The index value 2 occurring in argument 'barvaridx' is too large.\n");
  EXPECT_EQ(ZLM_putafebarfentry(task, 3, 0, 1, idx, w), 20500);
  only();
  // None of the refused calls stored a part of its terms.
  EXPECT_EQ(entries(0), 0);
}

TEST_F(BarfTest, RowsAndListsCheckTheirTermRanges)
{
  const ZLMint32t vars[2] = {1, 0};
  // Entry i takes num[i] terms from ptr[i] on: variable 1 gets E2 with weight 1, and variable 0
  // gets E0 and E1 with weights 2 and 3. The second range ends at 1 + 2 = 3, so a lenterm of 2 is
  // too small.
  const ZLMint64t num[2] = {1, 2};
  const ZLMint64t ptr[2] = {0, 1};
  const ZLMint64t idx[3] = {e2, e0, e1};
  const double w[3] = {1, 2, 3};
  EXPECT_EQ(ZLM_putafebarfrow(task, 2, 2, vars, num, ptr, 3, idx, w), 0);
  EXPECT_EQ(entries(2), 2);
  // Terms past lenterm are refused before anything is read.
  EXPECT_EQ(ZLM_putafebarfrow(task, 2, 2, vars, num, ptr, 2, idx, w), ZLM_RES_ERR_ARG_IS_TOO_SMALL);
  EXPECT_EQ(only().message, "The value 2 of argument lenterm is too small.\n");
  const ZLMint64t badptr[2] = {0, -1};
  EXPECT_EQ(ZLM_putafebarfentrylist(task, 2, std::vector<ZLMint64t>{0, 1}.data(), vars, num, badptr,
                                    3, idx, w),
            ZLM_RES_ERR_ARG_IS_TOO_SMALL);
  EXPECT_EQ(only().message, "The value -1 of argument ptrterm is too small.\n");
  // A row may name a matrix variable once, so the repeated 0 is refused, while the entry list
  // further down accepts a repeated pair.
  const ZLMint32t same[2] = {0, 0};
  EXPECT_EQ(ZLM_putafebarfrow(task, 2, 2, same, num, ptr, 3, idx + 1, w), 1205);
  only();
  // The refused calls left the row as the first call stored it.
  EXPECT_EQ(entries(2), 2);
  // A row call replaces the whole row, so one with no entries clears it.
  EXPECT_EQ(ZLM_putafebarfrow(task, 2, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr), 0);
  EXPECT_EQ(entries(2), 0);

  // In a list the later entry of a pair wins.
  const ZLMint64t afes[2] = {0, 0};
  const ZLMint32t both[2] = {0, 0};
  const ZLMint64t one[2] = {1, 1}, at[2] = {0, 1};
  const ZLMint64t mats[2] = {e0, e1};
  EXPECT_EQ(ZLM_putafebarfentrylist(task, 2, afes, both, one, at, 2, mats, w), 0);
  // Single variables are enough for the output, as the row holds one entry with one term: E1 with
  // its weight w[1] = 2.
  ZLMint64t got = -1;
  double gw = 0;
  ZLMint32t gv = -1;
  ZLMint64t gp = -1, gn = -1;
  EXPECT_EQ(ZLM_getafebarfrow(task, 0, &gv, &gp, &gn, &got, &gw), 0);
  EXPECT_EQ(got, e1);
  EXPECT_EQ(gw, 2.0);
}

TEST_F(BarfTest, BlockTripletsInAndOut)
{
  // Row 1 gets 5 at (2,0) and 7 at (1,1) for variable 1, and 6 at (1,0) for variable 0. Triplets
  // of one pair are gathered into one matrix with one term, so three triplets give two entries and
  // two terms.
  const ZLMint64t afe[4] = {1, 1, 1, 0};
  const ZLMint32t var[4] = {1, 0, 1, 0};
  const ZLMint32t k[4] = {2, 1, 1, 0};
  const ZLMint32t l[4] = {0, 0, 1, 0};
  const double v[4] = {5, 6, 7, 8};
  EXPECT_EQ(ZLM_putafebarfblocktriplet(task, 4, afe, var, k, l, v), 0);
  EXPECT_EQ(entries(1), 2);
  ZLMint32t n = 0;
  ZLMint64t terms = 0;
  EXPECT_EQ(ZLM_getafebarfrowinfo(task, 1, &n, &terms), 0);
  EXPECT_EQ(terms, 2);
  ZLMint64t numtrip = 0;
  EXPECT_EQ(ZLM_getafebarfnumblocktriplets(task, &numtrip), 0);
  ASSERT_EQ(numtrip, 4);
  ZLMint64t oa[4];
  ZLMint32t ov[4], ok[4], ol[4];
  double ox[4];
  EXPECT_EQ(ZLM_getafebarfblocktriplet(task, 4, &numtrip, oa, ov, ok, ol, ox), 0);
  // Variable by variable, AFE by AFE, each entry's lower triangle sorted.
  EXPECT_EQ((std::vector<int64_t>(oa, oa + 4)), (std::vector<int64_t>{0, 1, 1, 1}));
  EXPECT_EQ((std::vector<int32_t>(ov, ov + 4)), (std::vector<int32_t>{0, 0, 1, 1}));
  // For variable 1 the 7 at (1,1) comes before the 5 at (2,0), although it was given later:
  // positions are ordered by row first.
  EXPECT_EQ((std::vector<double>(ox, ox + 4)), (std::vector<double>{8, 6, 7, 5}));
  EXPECT_EQ(ZLM_getafebarfblocktriplet(task, 3, &numtrip, oa, ov, ok, ol, ox),
            ZLM_RES_ERR_ARG_IS_TOO_SMALL);
  only();

  const ZLMint64t dupafe[3] = {2, 2, 2};
  // Positions 0 and 2 both name (1,0). Values at a repeated position are not summed; the call is
  // refused and AFE 2 stays empty.
  const ZLMint32t dupvar[3] = {0, 0, 0}, dk[3] = {1, 0, 1}, dl[3] = {0, 0, 0};
  EXPECT_EQ(ZLM_putafebarfblocktriplet(task, 3, dupafe, dupvar, dk, dl, v), 3944);
  EXPECT_EQ(only().message,
            "The value (1,0) in a sparse symmetric has been specified twice at position 0 and "
            "position 2.\n");
  EXPECT_EQ(entries(2), 0);
  // Matrix variable 0 has dimension 2, so its block indices end at 1.
  const ZLMint32t bigk[1] = {2};
  EXPECT_EQ(ZLM_putafebarfblocktriplet(task, 1, dupafe, dupvar, bigk, dl, v), 1204);
  EXPECT_EQ(only().message, "The index value 2 occurring in argument 'blkidxk' is too large.\n");
}

TEST_F(BarfTest, EntryMatricesSumTheirWeightedTerms)
{
  // The same matrix may occur twice in an entry. With weights 1 and 2 the sum is 3 * E0, so the
  // stored 1 and 2 become 3 and 6, and equal positions are merged into one.
  const ZLMint64t twice[2] = {e0, e0};
  const double w[2] = {1.0, 2.0};
  ASSERT_EQ(ZLM_putafebarfentry(task, 0, 0, 2, twice, w), 0);
  // The row lookup yields a slot for each entry, and that slot is what the two matrix calls below
  // take. The arrays have room for both matrix variables.
  int64_t count = 0, cols[2], slots[2];
  ASSERT_EQ(zolmabarf_getrow(task, 0, &count, cols, slots), 0);
  ASSERT_EQ(count, 1);
  int64_t len = 0;
  int32_t *si = nullptr, *sj = nullptr;
  double *sv = nullptr;
  ASSERT_EQ(zolmabarf_entrymatrix(task, slots[0], &len, &si, &sj, &sv), 0);
  ASSERT_EQ(len, 2);
  EXPECT_EQ((std::vector<double>(sv, sv + 2)), (std::vector<double>{3, 6}));
  // The call allocated the three arrays in the task, and the caller has to free them before the
  // pointers are used again below.
  ZLM_freetask(task, si);
  ZLM_freetask(task, sj);
  ZLM_freetask(task, sv);
  // The pattern holds the merged positions (0,0) and (1,0) without values, so there are two arrays
  // to free.
  ASSERT_EQ(zolmabarf_entrypattern(task, slots[0], &len, &si, &sj), 0);
  ASSERT_EQ(len, 2);
  EXPECT_EQ((std::vector<int32_t>(si, si + 2)), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ((std::vector<int32_t>(sj, sj + 2)), (std::vector<int32_t>{0, 0}));
  ZLM_freetask(task, si);
  ZLM_freetask(task, sj);
}

TEST_F(BarfTest, EvaluationAndAdjointOverPackedMatrices)
{
  const double w[1] = {2.0};
  ASSERT_EQ(ZLM_putafebarfentry(task, 0, 0, 1, &e0, w), 0);
  ASSERT_EQ(ZLM_putafebarfentry(task, 2, 1, 1, &e2, w), 0);
  // barX_0 packed (x00, x10, x11), barX_1 (dimension 3) after it.
  const double barx[9] = {1, 10, 100, 0, 0, 0, 0, 5, 0};
  const int64_t offsets[2] = {0, 3};
  const int64_t list[3] = {0, 1, 2};
  double values[3] = {-1, -1, -1};
  EXPECT_EQ(zolmabarf_evalrows(task, 3, list, offsets, barx, values), 0);
  // An off-diagonal element counts twice in the inner product, as the lower triangle stands for
  // both halves: 2 * (1*1 + 2*2*10) = 82.
  EXPECT_EQ(values[0], 2.0 * (1 + 2 * 2 * 10));
  // AFE 1 has no entry, and its -1 must still be overwritten with 0.
  EXPECT_EQ(values[1], 0.0);
  EXPECT_EQ(values[2], 2.0 * 2 * 5);
  double bars[9] = {};
  const double y[3] = {1.0, 9.0, -1.0};
  // Each term adds 0.5 * y * weight times its matrix, without doubling off the diagonal. AFE 0
  // gives 0.5 * 1 * 2 = 1 times E0, and AFE 2 gives -1 times E2. The 9 has no effect, as AFE 1 has
  // no entry.
  EXPECT_EQ(zolmabarf_addrowsadjoint(task, 3, list, 0.5, y, offsets, bars), 0);
  EXPECT_EQ((std::vector<double>(bars, bars + 9)),
            (std::vector<double>{1, 2, 0, 0, 0, 0, 0, -1, 0}));
}

TEST_F(BarfTest, RemovedMatrixVariablesTakeTheirTermsAlong)
{
  const double w[1] = {1.0};
  ASSERT_EQ(ZLM_putafebarfentry(task, 0, 1, 1, &e2, w), 0);
  ASSERT_EQ(ZLM_putafebarfentry(task, 0, 0, 1, &e0, w), 0);
  ASSERT_EQ(ZLM_putafebarfentry(task, 1, 1, 1, &e2, w), 0);
  const int32_t first[1] = {0};
  // Variable 1 becomes variable 0 after the removal. AFE 0 loses its E0 term and keeps the E2 term
  // under the new index, while the index of the stored matrix itself does not move.
  ASSERT_EQ(ZLM_removebarvars(task, 1, first), 0);
  EXPECT_EQ(entries(0), 1);
  EXPECT_EQ(entries(1), 1);
  ZLMint32t var = -1;
  ZLMint64t p, n, idx;
  double wt;
  EXPECT_EQ(ZLM_getafebarfrow(task, 0, &var, &p, &n, &idx, &wt), 0);
  EXPECT_EQ(var, 0);
  EXPECT_EQ(idx, e2);
  // The index is 0 again because the remaining variable has moved down.
  const int32_t last[1] = {0};
  ASSERT_EQ(ZLM_removebarvars(task, 1, last), 0);
  EXPECT_EQ(entries(0), 0);
  ZLMint64t numtrip = -1;
  EXPECT_EQ(ZLM_getafebarfnumblocktriplets(task, &numtrip), 0);
  EXPECT_EQ(numtrip, 0);
}

TEST_F(BarfTest, StackedTripletsOfTheAccs)
{
  const double w[1] = {1.0};
  ASSERT_EQ(ZLM_putafebarfentry(task, 2, 1, 1, &e2, w), 0);
  ZLMint64t dom = -1;
  ASSERT_EQ(ZLM_appendrdomain(task, 2, &dom), 0);
  // The ACC lists AFE 2 in second place, so its triplet is reported in stacked row 1, not under
  // the AFE's own index 2.
  const ZLMint64t afes[2] = {0, 2};
  ASSERT_EQ(ZLM_appendacc(task, dom, 2, afes, nullptr), 0);
  ZLMint64t numtrip = 0;
  EXPECT_EQ(ZLM_getaccbarfnumblocktriplets(task, &numtrip), 0);
  ASSERT_EQ(numtrip, 1);
  ZLMint64t row = -1;
  ZLMint32t var = -1, k = -1, l = -1;
  double v = 0;
  EXPECT_EQ(ZLM_getaccbarfblocktriplet(task, 1, &numtrip, &row, &var, &k, &l, &v), 0);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(var, 1);
  EXPECT_EQ(k, 2);
  EXPECT_EQ(l, 1);
  EXPECT_EQ(ZLM_getaccbarfblocktriplet(task, 0, &numtrip, &row, &var, &k, &l, &v),
            ZLM_RES_ERR_ARG_IS_TOO_SMALL);
  // When there is no room, the count is set to 0, not left at the 1 from the call before.
  EXPECT_EQ(numtrip, 0);
  only();
}

// Built on ProbTest instead of BarfTest so that the task has an AFE but no matrix variable and no
// term.
TEST_F(ProbTest, RowInformationWithoutMatrixVariables)
{
  ASSERT_EQ(ZLM_appendafes(task, 1), 0);
  ZLMint32t n = -1;
  ZLMint64t terms = -1;
  EXPECT_EQ(ZLM_getafebarfrowinfo(task, 0, &n, &terms), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(terms, 0);
  double value = -1;
  const int64_t list[1] = {0};
  // With no terms to evaluate, the offsets and the packed values may be null, and the row still
  // gets its 0.
  EXPECT_EQ(zolmabarf_evalrows(task, 1, list, nullptr, nullptr, &value), 0);
  EXPECT_EQ(value, 0.0);
}

}  // namespace
