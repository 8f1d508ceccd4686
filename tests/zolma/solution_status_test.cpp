// Solutions following changes of their task: the status tables of appended
// constraints and variables, structural and objective changes, the rules of
// a changed element of A, of the resets and of a changed constraint bound,
// the defaults of appended items, and values kept through capacity growth
// and removals.
#include "solution_fixture.h"

#include <functional>

namespace {

class SolStatus : public SolTest {
protected:
  void SetUp() override
  {
    SolTest::SetUp();
    makelp();
  }
  // Every solution defined with the same two statuses.
  void defineall(ZLMint32t p, ZLMint32t s)
  {
    for (ZLMint32t t : {ZLM_SOL_ITR, ZLM_SOL_BAS, ZLM_SOL_ITG}) define(t, p, s);
  }
};

constexpr ZLMint32t U = -1;  // unchanged

enum { P_UNK, P_PDF, P_PF, P_DF, P_PI, P_DI, P_PDI, P_ILL, P_PIU };
enum { S_UNK, S_OPT, S_PF, S_DF, S_PDF, S_PIC, S_DIC, S_PILC, S_DILC, S_IOPT };

// Problem and solution status after: appended constraints, appended
// variables, a structural change, an objective change.
const ZLMint32t kProsta[9][4] = {
    {U, U, U, U},
    {P_DF, P_PF, P_DF, P_PF},
    {P_UNK, U, P_UNK, U},
    {U, P_UNK, U, P_UNK},
    {U, U, P_UNK, U},
    {P_UNK, P_UNK, U, P_UNK},
    {P_PI, P_PI, P_DI, P_PI},
    {P_UNK, P_UNK, P_UNK, P_UNK},
    {P_UNK, P_UNK, P_UNK, P_UNK},
};
const ZLMint32t kSolsta[10][4] = {
    {U, U, U, U},
    {S_DF, S_UNK, S_UNK, S_UNK},
    {S_UNK, U, S_UNK, U},
    {U, S_UNK, U, S_UNK},
    {S_DF, S_PF, S_DF, S_PF},
    {U, U, S_UNK, U},
    {S_UNK, S_UNK, S_UNK, S_UNK},
    {S_UNK, S_UNK, S_UNK, S_UNK},
    {S_UNK, S_UNK, S_UNK, S_UNK},
    {S_UNK, S_UNK, S_UNK, S_PF},
};

TEST_F(SolStatus, RulesOfTheFourKindsOfChange)
{
  const ZLMint32t zero[] = {0};
  const ZLMint32t ra[] = {ZLM_BK_RA};
  const double lo[] = {0.0}, up[] = {10.0};
  const std::function<ZLMrescodee()> change[4] = {
      [&] { return ZLM_appendcons(task, 1); },
      [&] { return ZLM_appendvars(task, 1); },
      [&] { return ZLM_putvarboundlist(task, 1, zero, ra, lo, up); },
      [&] { return ZLM_putcj(task, 0, 5.0); },
  };
  for (int rule = 0; rule < 4; ++rule) {
    for (ZLMint32t before = 0; before < 10; ++before) {
      SCOPED_TRACE("rule " + std::to_string(rule) + ", status " + std::to_string(before));
      const ZLMint32t p = before < 9 ? before : P_UNK;
      defineall(p, before);
      ASSERT_EQ(change[rule](), 0);
      const ZLMint32t wantp = kProsta[p][rule] == U ? p : kProsta[p][rule];
      const ZLMint32t wants = kSolsta[before][rule] == U ? before : kSolsta[before][rule];
      for (ZLMint32t t : {ZLM_SOL_ITR, ZLM_SOL_BAS, ZLM_SOL_ITG}) {
        EXPECT_EQ(prosta(t), wantp);
        EXPECT_EQ(solsta(t), wants);
      }
    }
  }
}

TEST_F(SolStatus, ElementOfAAndResets)
{
  defineall(P_PDF, S_OPT);
  const double xx[] = {1.0, 0.5};
  ASSERT_EQ(ZLM_putxx(task, ZLM_SOL_ITR, xx), 0);
  setstatus(ZLM_SOL_ITR, P_PDF, S_OPT);
  ASSERT_EQ(ZLM_putaij(task, 1, 1, 4.0), 0);
  double back[2] = {};
  ASSERT_EQ(ZLM_getxx(task, ZLM_SOL_ITR, back), 0);
  EXPECT_EQ(back[1], 0.5);
  for (ZLMint32t t : {ZLM_SOL_ITR, ZLM_SOL_BAS, ZLM_SOL_ITG}) {
    EXPECT_EQ(prosta(t), P_UNK);
    EXPECT_EQ(solsta(t), S_UNK);
  }
  // A changed objective sense resets all six statuses, defined or not.
  ASSERT_EQ(ZLM_deletesolution(task, ZLM_SOL_ITG), 0);
  defineall(P_PDF, S_OPT);
  ASSERT_EQ(ZLM_deletesolution(task, ZLM_SOL_BAS), 0);
  setstatus(ZLM_SOL_BAS, P_PF, S_PF);
  ASSERT_EQ(ZLM_putobjsense(task, ZLM_OBJECTIVE_SENSE_MAXIMIZE), 0);
  for (ZLMint32t t : {ZLM_SOL_ITR, ZLM_SOL_BAS, ZLM_SOL_ITG}) {
    EXPECT_EQ(prosta(t), P_UNK);
    EXPECT_EQ(solsta(t), S_UNK);
  }
  // So do quadratic terms.
  defineall(P_PDF, S_OPT);
  const ZLMint32t i[] = {0};
  const double v[] = {1.0};
  ASSERT_EQ(ZLM_putqobj(task, 1, i, i, v), 0);
  EXPECT_EQ(solsta(ZLM_SOL_BAS), S_UNK);
}

// Constraint 0 has the bounds [1, 2]; the basic solution's activity is 1
// and its tolerance ZLM_DPAR_BASIS_TOL_X is 1e-6.
struct BoundCase {
  const char *what;
  ZLMint32t bk;
  double bl, bu;
  ZLMint32t p, s;          // before
  ZLMint32t wantp, wants;  // after
};

const BoundCase kBoundCases[] = {
    {"unchanged ranged bounds", ZLM_BK_RA, 1.0, 2.0, P_PI, S_OPT, P_UNK, S_PDF},
    {"lower raised past the activity", ZLM_BK_RA, 1.5, 2.0, P_PDF, S_OPT, P_DF, S_DF},
    {"lower raised within the tolerance", ZLM_BK_RA, 1.0 + 1e-9, 2.0, P_PDF, S_OPT, P_PDF, S_PDF},
    {"upper lowered below the activity", ZLM_BK_RA, 0.0, 0.5, P_PF, S_IOPT, P_UNK, S_UNK},
    {"upper side removed", ZLM_BK_LO, 1.0, 2.0, P_PDF, S_OPT, P_PF, S_PF},
    {"both sides removed", ZLM_BK_FR, 1.0, 2.0, P_DF, S_DF, P_UNK, S_UNK},
    {"upper lowered, activity within", ZLM_BK_RA, 1.0, 1.5, P_DI, S_PIC, P_UNK, S_UNK},
    {"a primal infeasible and dual infeasible problem", ZLM_BK_RA, 0.5, 2.0, P_PDI, S_DIC, P_DI,
     S_DIC},
};

TEST_F(SolStatus, ConstraintBoundChanges)
{
  for (const BoundCase &c : kBoundCases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_RA, 1.0, 2.0), 0);
    define(ZLM_SOL_BAS, c.p, c.s);
    ASSERT_EQ(ZLM_putconsolutioni(task, 0, ZLM_SOL_BAS, ZLM_SK_LOW, 1.0, 0.0, 0.0), 0);
    setstatus(ZLM_SOL_BAS, c.p, c.s);
    ASSERT_EQ(ZLM_putconbound(task, 0, c.bk, c.bl, c.bu), 0);
    EXPECT_EQ(prosta(ZLM_SOL_BAS), c.wantp);
    EXPECT_EQ(solsta(ZLM_SOL_BAS), c.wants);
  }
}

// A new constraint's bounds hold no values until a bound is put (here its
// slots hold the leftovers 5 and 6, which its free key disowns): the change
// from free is judged by the key alone, and the new constraint's solution
// entries are the defaults.
TEST_F(SolStatus, BoundOfAnAppendedConstraint)
{
  const struct {
    const char *what;
    ZLMint32t bk;
    double bl, bu;
    ZLMint32t wants;
  } cases[] = {
      {"a range around the activity", ZLM_BK_RA, -1.0, 1.0, S_OPT},
      {"a range above the activity", ZLM_BK_RA, 1.0, 2.0, S_DF},
      {"a lower side below the activity", ZLM_BK_LO, -1.0, 0.0, S_PDF},
      {"still free", ZLM_BK_FR, 0.0, 0.0, S_PDF},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    defineall(P_PDF, S_OPT);
    ASSERT_EQ(ZLM_appendcons(task, 1), 0);
    const ZLMint32t i = task->numcon - 1;
    task->blc[i] = 5.0;
    task->buc[i] = 6.0;
    for (ZLMint32t t : {ZLM_SOL_ITR, ZLM_SOL_BAS, ZLM_SOL_ITG}) {
      EXPECT_EQ(zolmasol_getxc(task, t)[i], 0.0);
      EXPECT_EQ(zolmasol_getskc(task, t)[i], t == ZLM_SOL_BAS ? ZLM_SK_BAS : ZLM_SK_UNK);
      if (t != ZLM_SOL_ITG) EXPECT_EQ(zolmasol_gety(task, t)[i], 0.0);
      setstatus(t, P_PDF, S_OPT);
    }
    ASSERT_EQ(ZLM_putconbound(task, i, c.bk, c.bl, c.bu), 0);
    for (ZLMint32t t : {ZLM_SOL_ITR, ZLM_SOL_BAS}) EXPECT_EQ(solsta(t), c.wants);
    ASSERT_EQ(ZLM_removecons(task, 1, &i), 0);
  }
}

TEST_F(SolStatus, AppendedItemsGetDefaultsAndValuesSurviveGrowth)
{
  const double xc[] = {1.0, 2.0, 3.0}, y[] = {-1.0, -2.0, -3.0};
  for (ZLMint32t t : {ZLM_SOL_ITR, ZLM_SOL_BAS}) {
    ASSERT_EQ(ZLM_putxc(task, t, xc), 0);
    ASSERT_EQ(ZLM_puty(task, t, y), 0);
  }
  reports.clear();
  ASSERT_EQ(ZLM_appendcons(task, 20), 0);
  ASSERT_EQ(ZLM_appendvars(task, 20), 0);
  ASSERT_EQ(ZLM_appendvars(task, 1), 0);

  ZLMint32t skc[23], skx[23];
  double gotxc[23], goty[23], gotxx[23];
  for (ZLMint32t t : {ZLM_SOL_ITR, ZLM_SOL_BAS}) {
    SCOPED_TRACE(t);
    ASSERT_EQ(ZLM_getsolution(task, t, nullptr, nullptr, skc, skx, nullptr, gotxc, gotxx, goty,
                              nullptr, nullptr, nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(gotxc[2], 3.0);
    EXPECT_EQ(goty[1], -2.0);
    EXPECT_EQ(gotxc[22], 0.0);
    EXPECT_EQ(skc[22], t == ZLM_SOL_BAS ? ZLM_SK_BAS : ZLM_SK_UNK);
    // Appended variables are fixed at 0; their key says so.
    EXPECT_EQ(skx[21], ZLM_SK_FIX);
    EXPECT_EQ(gotxx[21], 0.0);
  }
  // An appended variable fixed at another value takes that value.
  task->blx[22] = task->bux[22] = 2.5;
  zolmasol_appendvars(task, 1);
  EXPECT_EQ(zolmasol_getxx(task, ZLM_SOL_ITR)[22], 2.5);
  EXPECT_EQ(zolmasol_getskx(task, ZLM_SOL_BAS)[22], ZLM_SK_FIX);
}

TEST_F(SolStatus, RemovalsKeepTheValuesOfTheRemainingItems)
{
  const double xc[] = {1.0, 2.0, 3.0}, xx[] = {4.0, 5.0};
  const ZLMint32t skc[] = {ZLM_SK_LOW, ZLM_SK_UPR, ZLM_SK_BAS};
  ASSERT_EQ(ZLM_putxc(task, ZLM_SOL_ITG, xc), 0);
  ASSERT_EQ(ZLM_putskc(task, ZLM_SOL_ITG, skc), 0);
  ASSERT_EQ(ZLM_putxx(task, ZLM_SOL_ITG, xx), 0);
  const ZLMint32t first[] = {0}, second[] = {0};
  ASSERT_EQ(ZLM_removecons(task, 1, first), 0);
  ASSERT_EQ(ZLM_removevars(task, 1, second), 0);
  double gotxc[2], gotxx[1];
  ZLMint32t gotskc[2];
  ASSERT_EQ(ZLM_getxc(task, ZLM_SOL_ITG, gotxc), 0);
  ASSERT_EQ(ZLM_getskc(task, ZLM_SOL_ITG, gotskc), 0);
  ASSERT_EQ(ZLM_getxx(task, ZLM_SOL_ITG, gotxx), 0);
  EXPECT_EQ(gotxc[0], 2.0);
  EXPECT_EQ(gotxc[1], 3.0);
  EXPECT_EQ(gotskc[0], ZLM_SK_UPR);
  EXPECT_EQ(gotxx[0], 5.0);
}

}  // namespace
