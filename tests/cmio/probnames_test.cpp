// Names and ids of the mixed-integer problem model: names stay with their
// variables, rows and cones whatever their positions, ids are not reused,
// the build names the items by the naming mode and a child task takes the
// names; the start values come from the task's integer solution.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "cmio/include/mioprob.h"
#include "cmio/include/miores.h"
#include "cmio/include/miosett.h"
#include "cmio/include/opti.h"
#include "mioload.h"
#include "zolma.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

std::string nameof(const char *name) { return name ? name : "<none>"; }

TEST(ProbNames, NamesFollowTheirItemsThroughMovesAndIdsAreNotReused)
{
  // x0 binary, x1 integer in [0, 5], x2 continuous; rows x0 + x1 <= 4 and
  // x1 - x2 >= 0.
  ZLMI_prob p = mioload::makeprob({{1.0, 1.0, 0.0}, {0.0, 1.0, -1.0}}, {-inf, 0.0}, {4.0, inf},
                                  {0.0, 0.0, 0.0}, {1.0, 5.0, 10.0}, {1, 1, 0});
  for (int32_t j = 0; j < 3; ++j) ASSERT_EQ(ZLMI_var_setname(&p, j, "x"), ZLMI_RES_OK);
  ASSERT_EQ(ZLMI_con_setdefaultname(&p, 0, "r"), ZLMI_RES_OK);
  ASSERT_EQ(ZLMI_con_setname(&p, 1, "balance"), ZLMI_RES_OK);
  EXPECT_EQ(nameof(ZLMI_var_getname(p, 0)), "xbx0");
  EXPECT_EQ(nameof(ZLMI_var_getname(p, 1)), "xgx1");
  EXPECT_EQ(nameof(ZLMI_var_getname(p, 2)), "xcx2");
  EXPECT_EQ(nameof(ZLMI_con_getname(p, 0)), "rc0");

  // A new order: the names go with the variables, and the generated name
  // carries the id, not the position.
  const int32_t perm[3] = {2, 0, 1};
  ZLMI_prob_permutevars(&p, perm);
  EXPECT_EQ(nameof(ZLMI_var_getname(p, 0)), "xcx2");
  EXPECT_EQ(nameof(ZLMI_var_getname(p, 1)), "xbx0");
  EXPECT_EQ(ZLMI_var_formatname(p, 2, "y"), "ygx1");
  ZLMI_prob_swapcons(&p, 0, 1);
  EXPECT_EQ(nameof(ZLMI_con_getname(p, 0)), "balance");
  EXPECT_EQ(nameof(ZLMI_con_getname(p, 1)), "rc0");

  // A removed variable takes its name along; a new one has none and a
  // fresh id.
  ZLMI_prob_removevar(&p, 0);
  EXPECT_EQ(nameof(ZLMI_var_getname(p, 0)), "xgx1");
  EXPECT_EQ(nameof(ZLMI_var_getname(p, 1)), "xbx0");
  const int32_t j = ZLMI_prob_newvar(&p, 0.0, 1.0, 0.0, 1);
  EXPECT_EQ(ZLMI_var_getname(p, j), nullptr);
  ASSERT_EQ(ZLMI_var_setname(&p, j, ""), ZLMI_RES_OK);
  EXPECT_EQ(nameof(ZLMI_var_getname(p, j)), "bx3");

  // The only rows removed: the next row takes the next id, no old name.
  ZLMI_prob_removecon(&p, 1);
  ZLMI_prob_removecon(&p, 0);
  EXPECT_EQ(ZLMI_prob_getnumconids(p), 2);
  const int32_t one = 0;
  const double a = 1.0;
  const int32_t i = ZLMI_prob_addcon(&p, &one, &a, 1, 0.0, 1.0);
  EXPECT_EQ(ZLMI_con_getname(p, i), nullptr);
  ASSERT_EQ(ZLMI_con_setdefaultname(&p, i, ""), ZLMI_RES_OK);
  EXPECT_EQ(nameof(ZLMI_con_getname(p, i)), "c2");
  ASSERT_EQ(ZLMI_con_setname(&p, i, nullptr), ZLMI_RES_OK);
  EXPECT_EQ(ZLMI_con_getname(p, i), nullptr);

  // A copy keeps the names.
  ZLMI_prob copy;
  ASSERT_EQ(ZLMI_prob_clone(p, &copy), ZLMI_RES_OK);
  EXPECT_EQ(nameof(ZLMI_var_getname(copy, 0)), "xgx1");
}

TEST(ProbNames, ConesTakeFreshIdsAndKeepTheirNames)
{
  ZLMI_prob p = mioload::makeprob({}, {}, {}, {0, 0, 0, 0}, {inf, inf, inf, inf}, {0, 0, 0, 0});
  const int32_t members[3] = {0, 1, 2};
  const int32_t a = ZLMI_prob_newcone(&p, ZLMI_PROBCONE_QUAD, nullptr, 0, members, 3);
  const int32_t b = ZLMI_prob_newcone(&p, ZLMI_PROBCONE_ROTATED_QUAD, nullptr, 0, members, 3);
  EXPECT_EQ(p.cones[a].id, 0);
  EXPECT_EQ(p.cones[b].id, 1);
  ASSERT_EQ(ZLMI_cone_setdefaultname(&p.cones[b], "k"), ZLMI_RES_OK);
  // Removing the first moves the second into its place with its name; a
  // cone added again is a new cone.
  ZLMI_probcone removed;
  ZLMI_prob_removecone(&p, a, &removed);
  EXPECT_EQ(nameof(ZLMI_cone_getname(p.cones[0])), "kCONETYPE_ROTATED_QUAD_1");
  EXPECT_EQ(ZLMI_prob_addcone(&p, removed), 1);
  EXPECT_EQ(p.cones[1].id, 2);
  ZLMI_prob target = mioload::makeprob({}, {}, {}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0});
  const int32_t c = ZLMI_cone_clone(p.cones[0], &target);
  ASSERT_EQ(c, 0);
  EXPECT_EQ(target.cones[0].id, 0);
  EXPECT_EQ(nameof(ZLMI_cone_getname(target.cones[0])), "kCONETYPE_ROTATED_QUAD_1");
}

class ProbNamesTask : public ::testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
    settings = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
    ASSERT_EQ(ZLMI_optienv_create(env, &settings, &optienv), ZLMI_RES_OK);
    // Six variables named by the task, one row, a cone on x0..x2 and a
    // conic row of a quadratic cone over x3..x5.
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    ASSERT_EQ(ZLM_appendvars(task, 6), 0);
    ASSERT_EQ(ZLM_appendcons(task, 1), 0);
    const char *names[6] = {"t", "u", "v", "w", "y", "z"};
    for (int32_t j = 0; j < 6; ++j) {
      ASSERT_EQ(ZLM_putvarbound(task, j, ZLM_BK_RA, 0.0, 4.0), 0);
      ASSERT_EQ(ZLM_putvarname(task, j, names[j]), 0);
    }
    ASSERT_EQ(ZLM_putvartype(task, 1, ZLM_VAR_TYPE_INT), 0);
    const int32_t sub[2] = {0, 1};
    const double val[2] = {1.0, 1.0};
    ASSERT_EQ(ZLM_putarow(task, 0, 2, sub, val), 0);
    ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_UP, -inf, 3.0), 0);
    ASSERT_EQ(ZLM_putconname(task, 0, "cap"), 0);
    const int32_t mem[3] = {0, 1, 2};
    ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_QUAD, 0.0, 3, mem), 0);
    ASSERT_EQ(ZLM_putconename(task, 0, "lorentz"), 0);
    ASSERT_EQ(ZLM_appendafes(task, 3), 0);
    for (int32_t k = 0; k < 3; ++k) ASSERT_EQ(ZLM_putafefentry(task, k, k + 3, 1.0), 0);
    int64_t dom = 0;
    ASSERT_EQ(ZLM_appendquadraticconedomain(task, 3, &dom), 0);
    const int64_t afes[3] = {0, 1, 2};
    ASSERT_EQ(ZLM_appendacc(task, dom, 3, afes, nullptr), 0);
  }
  void TearDown() override
  {
    ZLMI_opti_free(&child);
    ZLMI_optienv_free(&optienv);
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }

  std::string childname(ZLMrescodee (*get)(ZLMtask_t, ZLMint32t, ZLMint32t, char *), int32_t k)
  {
    char name[64] = "";
    EXPECT_EQ(get(child->task, k, sizeof name, name), 0);
    return name;
  }

  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  ZLMI_settings settings;
  ZLMI_optienv *optienv = nullptr;
  ZLMI_opti *child = nullptr;
};

TEST_F(ProbNamesTask, TheNamingModeDecidesTheNamesAndAChildTakesThem)
{
  struct Case {
    int32_t mode;
    std::string var1, con0, cone0, cone1;
  };
  const Case cases[] = {
      {0, "<none>", "<none>", "<none>", "acc_aux_CONETYPE_QUAD_1"},
      {1, "u", "cap", "lorentz", "<none>"},
      {2, "gx1", "c0", "CONETYPE_QUAD_0", "<none>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    ZLMI_prob p;
    ASSERT_EQ(miomain_buildfromtask(task, &p), ZLMI_RES_OK);
    ASSERT_EQ(ZLMI_prob_getnumcones(p), 2);
    ASSERT_EQ(miomain_setnames(task, c.mode, &p), ZLMI_RES_OK);
    EXPECT_EQ(nameof(ZLMI_var_getname(p, 1)), c.var1);
    EXPECT_EQ(nameof(ZLMI_con_getname(p, 0)), c.con0);
    EXPECT_EQ(nameof(ZLMI_cone_getname(p.cones[0])), c.cone0);
    EXPECT_EQ(nameof(ZLMI_cone_getname(p.cones[1])), c.cone1);
    if (c.mode != 2) continue;
    // A child made from the problem carries its names; a variable added
    // since has none and leaves the child's empty.
    const int32_t added = ZLMI_prob_newvar(&p, 0.0, 1.0, 0.0, 0);
    ASSERT_EQ(ZLMI_prob_createopti(p, settings, optienv, &child), ZLMI_RES_OK);
    EXPECT_EQ(childname(ZLM_getvarname, added), "");
    EXPECT_EQ(childname(ZLM_getvarname, 0), "cx0");
    EXPECT_EQ(childname(ZLM_getvarname, 1), "gx1");
    EXPECT_EQ(childname(ZLM_getconname, 0), "c0");
  }
}

TEST_F(ProbNamesTask, StartValuesComeFromTheIntegerSolutionOnly)
{
  std::vector<double> start(2, 7.0);
  bool defined = true;
  settings.constructsol = true;
  ASSERT_EQ(miomain_getstartsol(&settings, task, 6, &start, &defined), ZLMI_RES_OK);
  EXPECT_FALSE(defined);
  EXPECT_TRUE(start.empty());
  EXPECT_FALSE(settings.constructsol);

  const double x[6] = {1.0, 2.0, 0.5, 0.0, 3.0, 1.5};
  ASSERT_EQ(ZLM_putxx(task, ZLM_SOL_ITG, x), 0);
  settings.constructsol = true;
  ASSERT_EQ(miomain_getstartsol(&settings, task, 6, &start, &defined), ZLMI_RES_OK);
  EXPECT_TRUE(defined);
  EXPECT_EQ(start, std::vector<double>(x, x + 6));
  EXPECT_TRUE(settings.constructsol);
}

}  // namespace
