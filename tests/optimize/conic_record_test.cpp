// Working record of the cone reformulation module: creation, solution
// arrays, growth and appends, the change records of the shared operations
// and their undo through the restoration loop.
#include <gtest/gtest.h>

#include <cmath>

#include "conic_fixture.h"
#include "cpub/fatal_expect.h"
#include "zolma.h"

namespace {

// Drives the working record one operation at a time instead of through the whole pass. Each test
// describes a problem, calls create to obtain the record, applies an operation and reads the
// record's arrays directly. Tests of the undo then allocate the solution arrays, write a solution
// for the changed problem and let undo translate it for the original one. Room must be reserved
// before rows or cones are appended, and solution values are written only once their arrays exist.
TEST(ConicRecord, CreationCopiesBoundsAndCountsMembers)
{
  ConicProblem p;
  p.con = {{1.0, 1.0}, {-kInf, 4.0}};
  p.var = {{0.0, kInf}, {-kInf, kInf}, {2.0, 3.0}};
  int64_t r0 = p.frow({0}, {1.0}, 0.0), r1 = p.frow({1}, {1.0}, 0.0), r2 = p.frow({2}, {1.0}, 0.0);
  p.cone(CONIC_QUAD, {r0, r1, r2});
  p.cone(CONIC_PEXP, {r2, r1, r0});
  p.create();
  conict *rec = p.rec;
  // Memberships are counted, not rows: three rows that each sit in both cones give 6.
  EXPECT_EQ(rec->nummem0, 6);
  EXPECT_EQ(rec->numcone, 2);
  EXPECT_TRUE(conic_isfixed(rec->bkc, 0));
  EXPECT_FALSE(conic_haslo(rec->bkc, 1));
  EXPECT_TRUE(conic_hasup(rec->bkc, 1));
  EXPECT_EQ(conic_isfree(rec->bkx, 1), 1);
  EXPECT_EQ(conic_isfree(rec->bkx, 0), 0);
  EXPECT_EQ(conic_getconesize(rec, 1), 3);
  EXPECT_EQ(conic_getconemembers(rec, 1)[0], r2);
  EXPECT_EQ(conic_getfrowlen(__LINE__, rec, r1), 1);
  EXPECT_EQ(conic_boundflags(rec->bkx, 2), 6);
  EXPECT_EQ(conic_allocsolution(rec), 0);
  double *xx = rec->xx;
  // A repeated call must succeed and leave the existing array where it is.
  EXPECT_EQ(conic_allocsolution(rec), 0);
  EXPECT_EQ(rec->xx, xx);
  EXPECT_FATAL(conic_getfrowlen(__LINE__, rec, 3), "i: 3 < 3");
}

TEST(ConicRecord, EmptyProblemAndNullHandle)
{
  ConicProblem p;
  p.create();
  EXPECT_EQ(p.rec->nummem0, 0);
  EXPECT_EQ(conic_allocsolution(p.rec), 0);
  conict *none = nullptr;
  conic_free(&none);
  EXPECT_EQ(none, nullptr);
  ConicProblem::Restored s = p.undo();
  EXPECT_EQ(s.prosta, 0);
}

TEST(ConicRecord, ReserveGrowsGeometrically)
{
  ConicProblem p;
  p.var = {{0.0, kInf}};
  int64_t r = p.frow({0}, {1.0}, 0.0);
  for (int k = 0; k < 10; ++k) p.cone(CONIC_GREATER, {r});
  p.create();
  ASSERT_EQ(conic_reserve(p.rec, 1, 1, 1, 3), 0);
  EXPECT_EQ(p.rec->maxnumcone, 20);
  EXPECT_EQ(p.rec->maxaddmem, 1);
  EXPECT_EQ(p.rec->maxnumfrow, 2);
  int32_t vars[] = {0};
  double vals[] = {6.0};
  // The factor 2.0 applies to coefficient and constant alike, so 6 x0 + 1.5 is stored as 12 x0 +
  // 3.
  conic_appendrow(p.rec, 2.0, 1, vars, vals, 1.5);
  conic_appendgreater(p.rec, 1, 0.25);
  // Eleven cones are in use, so 11 more need 22 places; that exceeds 20 and the capacity doubles
  // to 40. The cone and row appended before must survive the growth.
  ASSERT_EQ(conic_reserve(p.rec, 11, 0, 0, 0), 0);
  EXPECT_EQ(p.rec->maxnumcone, 40);
  const conicconet *k = conic_getcone(p.rec, 10);
  EXPECT_EQ(k->type, CONIC_GREATER);
  EXPECT_EQ(k->value, 0.25);
  EXPECT_EQ(conic_getconemembers(p.rec, 10)[0], 1);
  double v, a;
  int32_t j;
  EXPECT_EQ(conic_classifyfrow(p.rec, 1, &j, &a, &v), 1);
  EXPECT_EQ(v, 3.0);
  EXPECT_EQ(a, 12.0);
  ASSERT_EQ(conic_reservevars(p.rec, 1, 2), 0);
  EXPECT_EQ(p.rec->maxnumvar, 2);
  EXPECT_EQ(p.rec->maxnumextra, 8);
  // Appending past the reserved room is a broken invariant.
  EXPECT_FATAL(conic_appendless(p.rec, 0, 0.0), "Assertion failed");
}

TEST(ConicRecord, ClassifyUsesFixedVariablesAsConstants)
{
  ConicProblem p;
  p.var = {{2.0, 2.0}, {0.0, 1.0}, {-kInf, kInf}};
  int64_t r0 = p.frow({0}, {3.0}, 1.0);          // constant 7
  int64_t r1 = p.frow({0, 1}, {1.0, -2.0}, 0.5);  // one non-fixed variable
  int64_t r2 = p.frow({1, 2}, {1.0, 1.0}, 0.0);   // two
  p.create();
  int32_t j = -1;
  double a = 0, v = 0;
  // With x0 fixed at 2, r0 is 3 * 2 + 1 = 7, and r1 becomes -2 x1 + (2 + 0.5).
  EXPECT_EQ(conic_classifyfrow(p.rec, r0, &j, &a, &v), 0);
  EXPECT_EQ(v, 7.0);
  EXPECT_EQ(conic_classifyfrow(p.rec, r1, &j, &a, &v), 1);
  EXPECT_EQ(j, 1);
  EXPECT_EQ(a, -2.0);
  EXPECT_EQ(v, 2.5);
  EXPECT_EQ(conic_classifyfrow(p.rec, r2, &j, &a, &v), 2);
  // An entry of value zero does not tie a row to its variable.
  ConicProblem q;
  q.var = {{-kInf, kInf}, {0.0, 1.0}};
  int64_t rz = q.frow({0, 1}, {0.0, 2.0}, 1.0);
  q.create();
  EXPECT_EQ(conic_classifyfrow(q.rec, rz, &j, &a, &v), 1);
  EXPECT_EQ(j, 1);
}

TEST(ConicRecord, CountConeMembersCountsMembersThatNeedAColumn)
{
  ConicProblem p;
  p.var = {{0.0, kInf}, {-kInf, kInf}, {1.0, 1.0}, {0.0, kInf}};
  int64_t rb = p.frow({0}, {1.0}, 0.0), rf = p.frow({1}, {1.0}, 0.0);
  int64_t rc = p.frow({2}, {1.0}, 0.0), rl = p.frow({0, 3}, {1.0, 1.0}, 0.0);
  p.cone(CONIC_QUAD, {rb, rf, rc, rl});  // the free and the linked member count
  p.cone(CONIC_QUAD, {rb, rc});          // x0 was seen before
  p.create();
  // One 32-bit word holds the mark bits of all four variables and must start at zero. The counts
  // start at -1 so that an entry left unwritten shows up.
  std::vector<int32_t> marks(1), counts(2, -1);
  conic_countconemembers(p.rec, marks.data(), counts.data());
  EXPECT_EQ(counts[0], 2);
  // Only x0 counts here, because the first cone already claimed it; the member on fixed x2 is a
  // constant and needs no column in either cone.
  EXPECT_EQ(counts[1], 1);
  EXPECT_TRUE(conic_bit(marks.data(), 0));
}

TEST(ConicRecord, MidpointFixingIsUndoneWithStatusFromTheDuals)
{
  // The original bounds differ by 1e-9, so the fixed key cannot be kept and the larger dual picks
  // the side. Equal duals, as in the first case, settle on the lower bound.
  struct Case {
    double slx, sux;
    int32_t key;
  } cases[] = {{1.0, 1.0, ZLM_SK_LOW}, {0.0, 2.0, ZLM_SK_UPR}};
  for (const Case &t : cases) {
    ConicProblem p;
    p.var = {{1.0, 1.0 + 1e-9}, {0.0, kInf}};
    p.create();
    ASSERT_EQ(conic_fixvarmidpoint(p.rec, 0), 0);
    // The comparison is exact, so the midpoint is written as a sum of two halves.
    EXPECT_EQ(p.rec->blx[0], 0.5 * (1.0 + 1e-9) + 1.0 * 0.5);
    EXPECT_EQ(p.rec->bux[0], p.rec->blx[0]);
    EXPECT_TRUE(conic_isfixed(p.rec->bkx, 0));
    ASSERT_EQ(conic_allocsolution(p.rec), 0);
    conic_resetsolution(p.rec);
    EXPECT_EQ(p.rec->skx[0], ZLM_SK_FIX);
    EXPECT_EQ(p.rec->skx[1], ZLM_SK_UNK);
    p.rec->xx[0] = p.rec->blx[0];
    p.rec->slx[0] = t.slx;
    p.rec->sux[0] = t.sux;
    p.rec->prosta = ZLM_PRO_STA_PRIM_AND_DUAL_FEAS;
    p.rec->solsta = ZLM_SOL_STA_OPTIMAL;
    ConicProblem::Restored s = p.undo();
    EXPECT_EQ(s.skx[0], t.key);
    EXPECT_EQ(s.xx[0], p.rec->blx[0]);
    EXPECT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
    EXPECT_FALSE(conic_isfixed(p.rec->bkx, 1));
  }
}

TEST(ConicRecord, InvalidSolutionStatusIsFatal)
{
  ConicProblem p;
  p.var = {{0.0, kInf}};
  p.create();
  ASSERT_EQ(conic_allocsolution(p.rec), 0);
  p.rec->solsta = 11;
  EXPECT_FATAL(p.undo(), "Invalid solsta: 11");
}

TEST(ConicRecord, PowerConeWithHalfWeightsBecomesRotatedQuadratic)
{
  ConicProblem p;
  p.var = {{0.0, kInf}, {0.0, kInf}, {-kInf, kInf}};
  int64_t r0 = p.frow({0}, {2.0}, 1.0), r1 = p.frow({1}, {1.0}, 0.0), r2 = p.frow({2}, {1.0}, 0.0);
  int32_t k = p.cone(CONIC_PPOW, {r0, r1, r2}, {0.5, 0.5});
  p.create();
  ASSERT_EQ(conic_powertorquad(p.rec, k), 0);
  EXPECT_TRUE(conic_bit(p.rec->coneremoved, k));
  ASSERT_EQ(p.rec->numcone, 2);
  EXPECT_EQ(conic_conetype(p.rec, 1), CONIC_RQUAD);
  const int64_t *m = conic_getconemembers(p.rec, 1);
  // The original rows are 0 to 2, so the scaled copies of the two roots are rows 3 and 4; the
  // right member needs no scaling and keeps its row.
  EXPECT_EQ(m[0], 3);
  EXPECT_EQ(m[1], 4);
  EXPECT_EQ(m[2], r2);
  int32_t j;
  double a, v;
  EXPECT_EQ(conic_classifyfrow(p.rec, 3, &j, &a, &v), 1);
  // Both roots are divided by sqrt(2), so that 2 m0 m1 in the rotated cone equals the product of
  // the old left members. Here 2 x0 + 1 becomes about 1.414 x0 + 0.707.
  EXPECT_DOUBLE_EQ(a, 2.0 / std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(v, 1.0 / std::sqrt(2.0));
  // The original rows stay.
  EXPECT_EQ(p.rec->frowconst[r0], 1.0);
  EXPECT_EQ(stkrec_numrecords(p.rec->changes), 1);
}

TEST(ConicRecord, CertificateStatusKeysFollowBoundsAndDuals)
{
  ConicProblem p;
  p.var = {{1.0, 1.0}, {0.0, kInf}, {0.0, kInf}, {-kInf, 0.0},
           {0.0, 1.0}, {0.0, 1.0}, {-kInf, kInf}};
  p.create();
  ASSERT_EQ(conic_allocsolution(p.rec), 0);
  conic_resetsolution(p.rec);
  // The reset gives a fixed variable its key already, so it is cleared to make the expected one
  // come from the call under test.
  p.rec->skx[0] = 0;
  // The larger dual names the bound: variable 4 has 2 against 1 and gets the lower key, variable 5
  // the reverse. Variable 2 has a finite bound but two zero duals, so it ends like the free
  // variable 6.
  double slx[] = {0, 1, 0, 0, 2, 1, 0}, sux[] = {0, 0, 0, 3, 1, 2, 0};
  for (int j = 0; j < 7; ++j) {
    p.rec->slx[j] = slx[j];
    p.rec->sux[j] = sux[j];
  }
  p.rec->solsta = ZLM_SOL_STA_PRIM_INFEAS_CER;
  conic_certstatuskeys(p.rec);
  int32_t expect[] = {ZLM_SK_FIX, ZLM_SK_LOW, ZLM_SK_SUPBAS, ZLM_SK_UPR,
                      ZLM_SK_LOW, ZLM_SK_UPR, ZLM_SK_SUPBAS};
  for (int j = 0; j < 7; ++j) EXPECT_EQ(p.rec->skx[j], expect[j]) << j;
}

TEST(ConicRecord, RemovedConeIsRestoredWithStatusSevenAndZeroDuals)
{
  ConicProblem p;
  p.var = {{0.0, kInf}, {-kInf, kInf}};
  int64_t r0 = p.frow({0}, {1.0}, 0.0), r1 = p.frow({1}, {1.0}, 0.0);
  p.cone(CONIC_FREE, {r0, r1});
  int32_t k = p.cone(CONIC_QUAD, {r0, r1});
  p.create();
  ASSERT_EQ(conic_removecone(p.rec, k), 0);
  ASSERT_EQ(conic_droplowerbound(p.rec, 0), 0);
  EXPECT_FALSE(conic_haslo(p.rec->bkx, 0));
  ASSERT_EQ(conic_allocsolution(p.rec), 0);
  conic_resetsolution(p.rec);
  p.rec->conesta[0] = 3;
  p.rec->memberdual[0] = 1.5;
  // A nonzero dual is planted on the dropped bound, so the zero expected at the end must have been
  // written by the undo.
  p.rec->slx[0] = 4.0;
  ConicProblem::Restored s = p.undo();
  EXPECT_EQ(s.conesta[0], 3);
  EXPECT_EQ(s.conesta[1], 7);
  EXPECT_EQ(s.memberdual[0], 1.5);
  // Slots 0 and 1 belong to the free cone, so slot 2 is the first member of the removed cone.
  EXPECT_EQ(s.memberdual[2], 0.0);
  EXPECT_EQ(s.slx[0], 0.0);
}

}  // namespace
