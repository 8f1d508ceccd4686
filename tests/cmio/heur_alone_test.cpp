// Each primal heuristic on its own from the root relaxation of the public
// mixed-integer instances (as read, without presolve and cuts): every point
// that became the incumbent meets the original problem by the shared
// checker, and the table of what each heuristic found is printed, so that a
// change to one heuristic shows as points gained or lost.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "cmio/heurfixture.h"
#include "cmio/include/heurimpl.h"
#include "cmio/include/mioopt.h"
#include "cmio/include/mioprob.h"
#include "cmio/include/miorelax.h"
#include "cmio/include/miores.h"
#include "cmio/include/miosett.h"
#include "cmio/include/miotree.h"
#include "zolma.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

struct Alone {
  const char *name;
  std::function<int32_t(ZLMI_zlmi *)> run;
};

std::vector<Alone> runs()
{
  auto rounding = [](int32_t kind) {
    return [kind](ZLMI_zlmi *o) { return ZLMI_heur_rounding(o, kind, o->rootsol.x, true); };
  };
  auto dive = [](int32_t kind) {
    return [kind](ZLMI_zlmi *o) { return ZLMI_heur_dive(o, kind, o->glb, o->gub, o->rootsol.x); };
  };
  return {
      {"trivial", ZLMI_heur_trivial},
      {"shift and propagate", ZLMI_heur_shiftprop},
      {"local search", ZLMI_heur_feasls},
      {"relaxation trial", [](ZLMI_zlmi *o) { return ZLMI_heur_relaxtrial(o, o->rootsol.x); }},
      {"simple rounding", rounding(ZLMI_HEUR_SIMPLEROUND)},
      {"zi round", rounding(ZLMI_HEUR_ZIROUND)},
      {"round", rounding(ZLMI_HEUR_ROUNDROWS)},
      {"shift", rounding(ZLMI_HEUR_SHIFT)},
      {"min var lock diving", dive(ZLMI_HEUR_MINLOCKDIVE)},
      {"near fractional diving", dive(ZLMI_HEUR_NEARFRACDIVE)},
      {"up diving", dive(ZLMI_HEUR_UPDIVE)},
      {"vector length diving", dive(ZLMI_HEUR_VECLENDIVE)},
      {"feasibility pump", ZLMI_heur_feaspump},
      {"RENS", ZLMI_rens_run},
  };
}

class HeurAlone : public heurtest::HeurFixture, public ::testing::WithParamInterface<const char *> {
protected:
  // The optimizer object of the instance with its root relaxation solved.
  void prepare(const std::string &file)
  {
    HeurFixture::prepare([&](ZLMtask_t t) {
      const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/miplib3/" + file;
      ASSERT_EQ(ZLM_readdata(t, path.c_str()), 0);
      ZLM_putintparam(t, ZLM_IPAR_MIO_FEASPUMP_LEVEL, 2);
      ZLM_putintparam(t, ZLM_IPAR_MIO_RENS_MAX_NODES, 50);
    });
    solveroot();
  }
};

TEST_P(HeurAlone, OffersOnlyFeasiblePoints)
{
  const std::string file = GetParam();
  for (const Alone &r : runs()) {
    SCOPED_TRACE(r.name);
    ASSERT_NO_FATAL_FAILURE(prepare(file));
    ASSERT_EQ(r.run(o.get()), ZLMI_RES_OK);
    const double obj = checkincumbents(r.name);
    std::printf("%-18s %-24s %s %.10g\n", file.c_str(), r.name, incumbents.empty() ? "-" : "found",
                obj);
  }
  // The pump again with the interior point, as after a root relaxation
  // that used it alone.
  ASSERT_NO_FATAL_FAILURE(prepare(file));
  o->rootsol.simplexiterations = 0;
  o->rootsol.iterations = std::max<int64_t>(o->rootsol.iterations, 1);
  ASSERT_EQ(ZLMI_heur_feaspump(o.get()), ZLMI_RES_OK);
  const double obj = checkincumbents("feasibility pump, interior point");
  std::printf("%-18s %-24s %s %.10g\n", file.c_str(), "pump (interior point)",
              incumbents.empty() ? "-" : "found", obj);
}

INSTANTIATE_TEST_SUITE_P(Miplib3, HeurAlone,
                         ::testing::Values("egout.mps.gz", "enigma.mps.gz", "flugpl.mps.gz",
                                           "lseu.mps.gz", "mod008.mps.gz", "p0033.mps.gz",
                                           "p0201.mps.gz"));

TEST(HeurPumpAlgorithm, FollowsTheRootRelaxation)
{
  // The dual simplex then the primal simplex on basic solutions, unless the
  // root relaxation used the interior point alone.
  struct Case {
    const char *what;
    bool hasroot;
    int64_t iterations, simplexiterations;
    int32_t optimizer1, optimizer2, soltype;
  };
  const Case cases[] = {
      {"no root relaxation", false, 0, 0, ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_SIMPLEX,
       ZLM_SOL_BAS},
      {"simplex root", true, 40, 40, ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_SIMPLEX,
       ZLM_SOL_BAS},
      {"no iterations", true, 0, 0, ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_SIMPLEX,
       ZLM_SOL_BAS},
      {"interior then simplex", true, 30, 5, ZLM_OPTIMIZER_DUAL_SIMPLEX,
       ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_SOL_BAS},
      {"interior point alone", true, 12, 0, ZLM_OPTIMIZER_INTPNT, ZLM_OPTIMIZER_INTPNT,
       ZLM_SOL_ITR},
  };
  const ZLMI_prob p;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ZLMI_relaxsol root;
    root.iterations = c.iterations;
    root.simplexiterations = c.simplexiterations;
    int32_t o1 = -1, o2 = -1, st = -1;
    ZLMI_feaspump_choosealgorithm(p, c.hasroot ? &root : nullptr, &o1, &o2, &st);
    EXPECT_EQ(o1, c.optimizer1);
    EXPECT_EQ(o2, c.optimizer2);
    EXPECT_EQ(st, c.soltype);
  }
}

TEST(HeurNeighbourhood, NodeBoundsIntersectTheBoxInOrder)
{
  // A node's changes narrow the global box (a later change of the same
  // variable narrows further, never widens); a change that leaves a
  // domain empty is reported.
  ZLMI_node node;
  node.changes = {{0, 1.0, 5.0}, {1, -inf, 2.0}, {0, 2.0, 8.0}};
  std::vector<double> lb = {0.0, 0.0, -1.0}, ub = {6.0, 4.0, 1.0};
  EXPECT_TRUE(ZLMI_node_applybounds(node, lb, ub));
  EXPECT_EQ(lb, (std::vector<double>{2.0, 0.0, -1.0}));
  EXPECT_EQ(ub, (std::vector<double>{5.0, 2.0, 1.0}));
  node.changes.push_back({2, 3.0, 4.0});
  EXPECT_FALSE(ZLMI_node_applybounds(node, lb, ub));
}

using HeurNode = HeurAlone;

TEST_P(HeurNode, OpenNodeRelaxationKeepsTheNodesBox)
{
  // The relaxation RINS orders its fixings by: the root's box narrowed by
  // the node's changes (a fractional variable of the root rounded down),
  // solved from the node's basis; its point lies in that box. A node whose
  // box is empty leaves the answer unknown.
  ASSERT_NO_FATAL_FAILURE(prepare(GetParam()));
  int32_t frac = -1;
  for (int32_t j = 0; j < o->prob.numvar && frac < 0; ++j)
    if (o->prob.isint[j] && std::fabs(o->rootsol.x[j] - std::round(o->rootsol.x[j])) > 1e-3)
      frac = j;
  ASSERT_GE(frac, 0);
  ZLMI_node node;
  node.changes = {{frac, o->glb[frac], std::floor(o->rootsol.x[frac])}};
  auto basis = std::make_shared<ZLMI_nodebasis>();
  ASSERT_EQ(ZLMI_nodebasis_fromrelax(basis.get(), o->prob.numvar, o->rootsol.basis), 0);
  node.basis = basis;
  ZLMI_relaxsol sol;
  ASSERT_EQ(ZLMI_rins_solvenode(o.get(), node, &sol), ZLMI_RES_OK);
  ASSERT_EQ(sol.status, ZLMI_RELAX_OPTIMAL);
  EXPECT_LE(sol.x[frac], std::floor(o->rootsol.x[frac]) + 1e-9);
  for (int32_t j = 0; j < o->prob.numvar; ++j) {
    EXPECT_GE(sol.x[j], o->glb[j] - 1e-9) << j;
    EXPECT_LE(sol.x[j], o->gub[j] + 1e-9) << j;
  }
  EXPECT_GE(sol.bound, o->rootsol.bound - 1e-9);
  node.changes.push_back({frac, std::ceil(o->rootsol.x[frac]), o->gub[frac]});
  ZLMI_relaxsol none;
  ASSERT_EQ(ZLMI_rins_solvenode(o.get(), node, &none), ZLMI_RES_OK);
  EXPECT_EQ(none.status, ZLMI_RELAX_UNKNOWN);
}

INSTANTIATE_TEST_SUITE_P(Miplib3, HeurNode, ::testing::Values("p0201.mps.gz", "lseu.mps.gz"));

}  // namespace
