// The search tree's node operations (children made from their parents,
// bounds and estimates, bounds arrays, pruning), the inference history and
// the branching helpers: the candidate order, the first unfixed variable
// and its split value, the mean inference ratio, and the degeneracy factor
// of an optimal simplex relaxation. A search on a small problem records
// its propagations' reductions per branching and keeps its optimum. Also
// the marks of best-bound selections and the gap ratio of the node
// selectors, the sparse accumulator of reduced-cost fixing, and the
// figures and order of the learned-row store.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <utility>
#include <vector>

#include "cmio/include/conflict.h"
#include "cmio/include/mioopt.h"
#include "cmio/include/mioprob.h"
#include "cmio/include/miorelax.h"
#include "cmio/include/miores.h"
#include "cmio/include/miosett.h"
#include "cmio/include/miotree.h"
#include "cmio/include/nodepqueue.h"
#include "cmio/include/nodesel.h"
#include "cmio/include/redcost.h"
#include "cmio/presolvecase.h"
#include "simng/simcodes.h"
#include "zolma.h"

namespace {

using namespace presolvecase;

// A child takes its parent's bound, estimate, changes, path, basis, cuts
// and separation depths, one level deeper; the root has no bound.
TEST(MioSearchTree, NodeFromParent)
{
  std::unique_ptr<ZLMI_node> root;
  ASSERT_EQ(ZLMI_node_create(7, nullptr, -1, 0, 0.0, &root), 0);
  EXPECT_EQ(root->id, 7);
  EXPECT_EQ(root->depth, 0);
  EXPECT_FALSE(ZLMI_node_getbound(*root, nullptr));
  EXPECT_FALSE(ZLMI_node_getestimate(*root, nullptr));
  EXPECT_FALSE(ZLMI_node_canprune(*root, -1e30));
  EXPECT_FALSE(ZLMI_node_isqueued(*root));
  EXPECT_EQ(ZLMI_node_getnumcuts(*root), 0);
  EXPECT_EQ(ZLMI_node_findcut(*root, nullptr), -1);

  root->bound = 3.0;
  root->estimate = 4.5;
  root->changes.push_back({1, 2.0, inf});
  root->path.push_back(1);
  root->basis = std::make_shared<const ZLMI_nodebasis>();
  root->depth = 2;
  ZLMI_node_marksepdepth(root.get(), 3);
  std::unique_ptr<ZLMI_node> c;
  ASSERT_EQ(ZLMI_node_create(8, root.get(), 4, 1, 2.5, &c), 0);
  EXPECT_EQ(c->depth, 3);
  EXPECT_EQ(c->branchvar, 4);
  EXPECT_EQ(c->branchdir, 1);
  EXPECT_DOUBLE_EQ(c->branchvalue, 2.5);
  EXPECT_DOUBLE_EQ(c->parentobj, 3.0);
  double b = 0.0, e = 0.0;
  ASSERT_TRUE(ZLMI_node_getbound(*c, &b));
  ASSERT_TRUE(ZLMI_node_getestimate(*c, &e));
  EXPECT_DOUBLE_EQ(b, 3.0);
  EXPECT_DOUBLE_EQ(e, 4.5);
  EXPECT_EQ(c->changes.size(), 1u);
  EXPECT_EQ(c->path.tovector(), root->path.tovector());
  EXPECT_TRUE(ZLMI_node_hasbasis(*c));
  EXPECT_EQ(ZLMI_node_getbasis(*c), ZLMI_node_getbasis(*root));  // shared, not copied
  EXPECT_EQ(ZLMI_node_getsepdepth(*c, 3), 2);
  EXPECT_EQ(ZLMI_node_getsepdepth(*c, 0), 0);
  EXPECT_DOUBLE_EQ(ZLMI_node_getweight(*c), 0.125);
  ZLMI_node_dropbasis(c.get());
  EXPECT_FALSE(ZLMI_node_hasbasis(*c));
  EXPECT_TRUE(ZLMI_node_hasbasis(*root));
  ZLMI_node_adoptbasis(c.get(), root->basis);
  EXPECT_EQ(root->basis.use_count(), 2);
  // Pruning: a bound not below the cutoff.
  EXPECT_TRUE(ZLMI_node_canprune(*c, 3.0));
  EXPECT_FALSE(ZLMI_node_canprune(*c, 3.0 + 1e-9));
  ZLMI_node_setpreferred(c.get(), 1);
  EXPECT_TRUE(ZLMI_node_ispreferred(*c));
  EXPECT_FALSE(ZLMI_node_isbestbound(*c));
  ZLMI_node_setbestbound(c.get());
  EXPECT_TRUE(ZLMI_node_isbestbound(*c));
}

// The changes are intersected into the root bounds in order: a later,
// looser change keeps the tighter bound.
TEST(MioSearchTree, BoundsArrays)
{
  ZLMI_node n;
  n.changes = {{0, 1.0, inf}, {1, -inf, 3.0}, {0, 0.0, 4.0}, {2, 2.0, 2.0}};
  std::vector<double> lb = {0.0, 0.0, -inf}, ub = {5.0, 5.0, inf};
  ZLMI_node_getboundsarrays(n, lb.data(), ub.data());
  EXPECT_EQ(lb, (std::vector<double>{1.0, 0.0, 2.0}));
  EXPECT_EQ(ub, (std::vector<double>{4.0, 3.0, 2.0}));
}

// The history keeps each variable's own figures through a remap, and the
// up ratio is sum / (count + 1).
TEST(MioSearchTree, InferenceHistory)
{
  ZLMI_inference inf;
  ASSERT_EQ(ZLMI_inference_resize(&inf, 3), 0);
  ZLMI_inference_add(&inf, 2, 1, 4);
  ZLMI_inference_add(&inf, 2, 1, 2);
  ZLMI_inference_add(&inf, 0, 0, 9);  // down: not in the up ratio
  ZLMI_inference_add(&inf, 5, 1, 9);  // outside: ignored
  EXPECT_DOUBLE_EQ(ZLMI_inference_ratio(inf, 2), 2.0);
  EXPECT_DOUBLE_EQ(ZLMI_inference_ratio(inf, 0), 0.0);
  EXPECT_DOUBLE_EQ(ZLMI_inference_ratio(inf, 5), 0.0);
  // Variable 2 moves to position 0, a new variable takes position 1.
  ASSERT_EQ(ZLMI_inference_remap(&inf, 2, {2, -1}), 0);
  ASSERT_EQ(inf.sum[1].size(), 2u);
  EXPECT_DOUBLE_EQ(ZLMI_inference_ratio(inf, 0), 2.0);
  EXPECT_EQ(inf.count[1][1], 0);
  ASSERT_EQ(ZLMI_inference_resize(&inf, 4), 0);
  EXPECT_DOUBLE_EQ(ZLMI_inference_ratio(inf, 0), 2.0);

  ZLMI_prob p;
  p.numvar = 4;
  p.isint = {1, 0, 1, 1};
  // Integer variables 0, 2, 3 with ratios 2, 0, 0 (the continuous
  // variable 1 is left out even with history).
  ZLMI_inference_add(&inf, 1, 1, 30);
  EXPECT_DOUBLE_EQ(ZLMI_branch_avginference(p, inf), 2.0 / 3.0);
  p.isint = {0, 0, 0, 0};
  EXPECT_DOUBLE_EQ(ZLMI_branch_avginference(p, inf), 0.0);
}

TEST(MioSearchTree, CandidateOrder)
{
  auto cand = [](int32_t j, bool binary, double score) {
    ZLMI_branchcand c;
    c.j = j;
    c.binary = binary;
    c.score = score;
    return c;
  };
  // A binary goes before a general integer of higher score; then the
  // higher score; on equal scores the lower position.
  EXPECT_TRUE(ZLMI_branch_candcompare(cand(5, true, 0.1), cand(1, false, 0.9)));
  EXPECT_FALSE(ZLMI_branch_candcompare(cand(1, false, 0.9), cand(5, true, 0.1)));
  EXPECT_TRUE(ZLMI_branch_candcompare(cand(5, false, 0.9), cand(1, false, 0.1)));
  EXPECT_TRUE(ZLMI_branch_candcompare(cand(1, true, 0.5), cand(2, true, 0.5)));
  EXPECT_FALSE(ZLMI_branch_candcompare(cand(2, true, 0.5), cand(2, true, 0.5)));
}

TEST(MioSearchTree, FirstUnfixed)
{
  ZLMI_settings s;
  s.inttol = 1e-5;
  ZLMI_prob p;
  p.numvar = 2;
  p.isint = {0, 1};  // the continuous variable is never taken
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct splitcase {
    double l, u;
    double value;
  };
  const std::vector<splitcase> cases = {
      {2.0, 4.0, 2.5},   // midpoint 3 is integral
      {2.0, 5.0, 3.5},   // midpoint 3.5
      {-inf, inf, 0.5},  // no finite bound
      {-inf, 3.0, 2.5},  // upper - 0.5
      {1.0, inf, 1.5},   // lower + 0.5
      {0.0, 1.0, 0.5},   // a binary
      {nan, 3.0, nan},   // a NaN bound counts as unfixed
  };
  for (const splitcase &c : cases) {
    SCOPED_TRACE(c.l);
    const double lb[2] = {0.0, c.l}, ub[2] = {1.0, c.u};
    int32_t var = -1;
    double value = 0.0;
    ASSERT_TRUE(ZLMI_branch_firstunfixed(s, p, lb, ub, &var, &value));
    EXPECT_EQ(var, 1);
    if (std::isnan(c.value))
      EXPECT_TRUE(std::isnan(value));
    else
      EXPECT_DOUBLE_EQ(value, c.value);
  }
  const double lb[2] = {0.0, 3.0}, ub[2] = {1.0, 3.0};
  int32_t var = -1;
  double value = 0.0;
  EXPECT_FALSE(ZLMI_branch_firstunfixed(s, p, lb, ub, &var, &value));
}

// Degeneracy factors of hand-made optimal bases of a problem with four
// variables and one inequality row: n + m columns, then the m logicals.
TEST(MioSearchTree, DegeneracyFactor)
{
  ZLMI_settings s;
  s.feastol = 1e-6;
  ZLMI_prob p;
  p.numvar = 4;
  p.numcon = 1;
  p.rlo = {-inf};
  p.rup = {1.0};
  const double lb[4] = {0.0, 0.0, 0.0, 0.0}, ub[4] = {1.0, 1.0, 1.0, 1.0};
  ZLMI_relaxsol sol;
  sol.status = ZLMI_RELAX_OPTIMAL;
  // Without a basis: 1.
  EXPECT_DOUBLE_EQ(ZLMI_branch_degeneracy(p, s, sol, lb, ub), 1.0);
  sol.hasbasis = true;
  sol.basis = {SIM_BS, SIM_LL, SIM_LL, SIM_UL, SIM_UL, SIM_BS};
  sol.redcost = {0.0, 0.0, 0.0, 0.0};
  sol.y = {0.0};
  // Nothing has a nonzero dual: N = 4 + 1 - 1 = 4, dual degeneracy 1
  // (factor 10^3); ratio (1 + 4) / 1 = 5 (factor 50).
  EXPECT_NEAR(ZLMI_branch_degeneracy(p, s, sol, lb, ub), 5e4, 1e-6);
  // Every nonbasic variable and the row with a nonzero dual: degeneracy
  // 0, ratio (1 + 4 - 1 - 3) / 1 = 1: factor 1.
  sol.redcost = {0.0, 2.0, -1.0, 1e-3};
  sol.y = {-0.5};
  EXPECT_DOUBLE_EQ(ZLMI_branch_degeneracy(p, s, sol, lb, ub), 1.0);
  // A reduced cost within the tolerance counts as none, and variable 3,
  // fixed, then counts in F: D_r + D_v = 1 + 2, F = 1, N = 4 + 1 - 1 - 1
  // = 3, degeneracy 0, ratio (1 + 4 - 3 - 1) / 1 = 1: factor 1.
  sol.redcost = {0.0, 2.0, -1.0, 1e-9};
  const double ub3[4] = {1.0, 1.0, 1.0, 0.0};
  EXPECT_DOUBLE_EQ(ZLMI_branch_degeneracy(p, s, sol, lb, ub3), 1.0);
  // The same without the row's dual: degeneracy 1 - 2 / 3 < 0.8, ratio
  // (1 + 4 - 2 - 1) / 1 = 2: factor 20.
  sol.y = {0.0};
  EXPECT_NEAR(ZLMI_branch_degeneracy(p, s, sol, lb, ub3), 20.0, 1e-12);
}

// The answer of a relaxation read through the job interface: the basis
// in the codes 1..4 (variables, then row slacks), reduced costs split by
// sign, row duals; and the node estimate from pseudocosts.
TEST(MioSearchTree, RelaxationAnswer)
{
  ZLMI_prob p;
  p.numvar = 3;
  p.numcon = 2;
  p.isint = {1, 1, 0};
  ZLMI_relaxsol sol;
  EXPECT_EQ(ZLMI_babjob_getnumrows(p, sol), 0);
  double z = 0.0;
  EXPECT_FALSE(ZLMI_babjob_getobjval(sol, &z));
  std::vector<int32_t> sta(5);
  EXPECT_FALSE(ZLMI_babjob_getbasis(p, sol, sta.data()));
  sol.status = ZLMI_RELAX_OPTIMAL;
  sol.bound = 4.0;
  sol.x = {0.25, 2.5, 7.0};
  sol.redcost = {1.5, -2.0, 0.0};
  sol.y = {0.5, -0.25};
  sol.hasbasis = true;
  sol.basis = {SIM_LL, SIM_UL, SIM_BS, SIM_SB, SIM_EQ, SIM_BM, SIM_BP};
  ASSERT_EQ(ZLMI_babjob_getnumcols(p), 3);
  ASSERT_EQ(ZLMI_babjob_getnumrows(p, sol), 2);
  ASSERT_TRUE(ZLMI_babjob_getobjval(sol, &z));
  EXPECT_DOUBLE_EQ(z, 4.0);
  ASSERT_TRUE(ZLMI_babjob_getbasis(p, sol, sta.data()));
  EXPECT_EQ(sta, (std::vector<int32_t>{3, 4, 1, 2, 3}));
  std::vector<double> lo(3), up(3), y(2), x(3);
  ASSERT_TRUE(ZLMI_babjob_getredcostlo(p, sol, lo.data()));
  ASSERT_TRUE(ZLMI_babjob_getredcostup(p, sol, up.data()));
  ASSERT_TRUE(ZLMI_babjob_getrowdual(p, sol, y.data()));
  ASSERT_TRUE(ZLMI_babjob_getprimal(p, sol, x.data()));
  EXPECT_EQ(lo, (std::vector<double>{1.5, 0.0, 0.0}));
  EXPECT_EQ(up, (std::vector<double>{0.0, 2.0, 0.0}));
  EXPECT_EQ(y, sol.y);
  EXPECT_EQ(x, sol.x);
  // Row activities: x0 + 2 x2 and -x1 at x = (0.25, 2.5, 7).
  p.rowbeg = {0, 2, 3};
  p.rowind = {0, 2, 1};
  p.rowval = {1.0, 2.0, -1.0};
  std::vector<double> act(2);
  ASSERT_TRUE(ZLMI_babjob_getrowact(p, sol, act.data()));
  EXPECT_EQ(act, (std::vector<double>{14.25, -2.5}));
  ZLMI_relaxsol none;
  EXPECT_FALSE(ZLMI_babjob_getrowact(p, none, act.data()));

  // Without history every pseudocost is 1: the estimate adds, per integer
  // variable, the distance to the nearer integer (0.25 and 0.5).
  ZLMI_pscost ps;
  ASSERT_EQ(ZLMI_pscost_create(3, &ps, nullptr), 0);
  ZLMI_node node;
  node.bound = -inf;
  node.estimate = -inf;
  ZLMI_node_computeestimate(p, ps, sol.x.data(), &node);
  EXPECT_FALSE(ZLMI_node_getestimate(node, nullptr));  // no bound, no estimate
  node.bound = 4.0;
  ZLMI_node_computeestimate(p, ps, sol.x.data(), &node);
  EXPECT_DOUBLE_EQ(node.estimate, 4.75);
  // Variable 0 costs 8 per unit up, variable 1 0.1 per unit down (also
  // the mean down cost that variable 0 takes): both go down, 0.25 and 0.5
  // units at 0.1.
  ZLMI_settings s;
  ZLMI_pscost_update(s, &ps, 1, 0, 0.5, 4.0);
  ZLMI_pscost_update(s, &ps, 0, 1, 0.5, 0.05);
  ZLMI_node_computeestimate(p, ps, sol.x.data(), &node);
  EXPECT_NEAR(node.estimate, 4.0 + 0.25 * ZLMI_pscost_get(ps, 0, 0) + 0.5 * 0.1, 1e-12);
}

// A stored basis packs two bits per status (1, 2, 3, 4 to 00, 01, 10, 11),
// 17 statuses in two words; rows beyond the stored ones read as basic;
// nodes share a record by reference and a copy is private.
TEST(MioSearchTree, StoredBasis)
{
  ZLMI_nodebasis *b = nullptr;
  ASSERT_EQ(ZLMI_nodebasis_create(&b), 0);
  EXPECT_EQ(b->refcount, 1);
  std::vector<int32_t> vars(17), rows = {4, 3, 2};
  for (int32_t j = 0; j < 17; ++j) vars[static_cast<size_t>(j)] = 1 + (j * 3 + j / 5) % 4;
  vars[0] = 1;
  vars[1] = 2;
  vars[2] = 3;
  vars[3] = 4;
  ASSERT_EQ(ZLMI_nodebasis_store(b, vars.data(), 17, rows.data(), 3), 0);
  ASSERT_EQ(b->varwords.size(), 2u);
  ASSERT_EQ(b->rowwords.size(), 1u);
  EXPECT_EQ(b->numrows, 3);
  EXPECT_EQ(b->varwords[0] & 0xffu, 0b11100100u);  // 4, 3, 2, 1 from the top
  EXPECT_EQ(b->varwords[1], static_cast<uint32_t>(vars[16] - 1));
  EXPECT_EQ(b->rowwords[0], 0b011011u);

  // Five rows in the task now, two of them cut rows added since.
  std::vector<int32_t> v(17), r(5);
  ZLMI_nodebasis_unpack(*b, r.data(), 5, v.data(), 17);
  EXPECT_EQ(v, vars);
  EXPECT_EQ(r, (std::vector<int32_t>{4, 3, 2, 1, 1}));
  std::vector<int32_t> r2(2);
  ZLMI_nodebasis_unpack(*b, r2.data(), 2, v.data(), 17);
  EXPECT_EQ(r2, (std::vector<int32_t>{4, 3}));

  // Sharing: the last release frees; a copy has its own reference count
  // and is sized for the variables given.
  std::mutex m;
  ZLMI_nodebasis *shared = b;
  ZLMI_nodebasis_take(shared, &m);
  EXPECT_EQ(b->refcount, 2);
  ZLMI_nodebasis *c = nullptr;
  ASSERT_EQ(ZLMI_nodebasis_copy(40, *b, &c), 0);
  EXPECT_EQ(c->refcount, 1);
  EXPECT_EQ(c->varwords.size(), 3u);
  ZLMI_nodebasis_unpack(*c, r.data(), 5, v.data(), 17);
  EXPECT_EQ(v, vars);
  ZLMI_nodebasis_release(&shared, &m);
  EXPECT_EQ(shared, nullptr);
  EXPECT_EQ(b->refcount, 1);
  ZLMI_nodebasis_release(&b, &m);
  EXPECT_EQ(b, nullptr);
  ZLMI_nodebasis_release(&b, &m);  // an empty one is ignored
  ZLMI_nodebasis_release(&c, nullptr);

  // From a relaxation answer: its variables' and rows' statuses; an
  // answer without a basis leaves the record as it was.
  ZLMI_prob p;
  p.numvar = 3;
  p.numcon = 2;
  ZLMI_relaxsol sol;
  ASSERT_EQ(ZLMI_nodebasis_create(&b), 0);
  ASSERT_EQ(ZLMI_nodebasis_fromopti(b, p, sol), 0);
  EXPECT_EQ(b->numrows, 0);
  EXPECT_TRUE(b->varwords.empty());
  sol.status = ZLMI_RELAX_OPTIMAL;
  sol.hasbasis = true;
  sol.basis = {SIM_LL, SIM_UL, SIM_BS, SIM_SB, SIM_EQ, SIM_BM, SIM_BP};
  ASSERT_EQ(ZLMI_nodebasis_fromopti(b, p, sol), 0);
  std::vector<int32_t> pv(3), pr(2);
  ZLMI_nodebasis_unpack(*b, pr.data(), 2, pv.data(), 3);
  EXPECT_EQ(pv, (std::vector<int32_t>{3, 4, 1}));
  EXPECT_EQ(pr, (std::vector<int32_t>{2, 3}));
  ZLMI_nodebasis_release(&b, nullptr);
}

// Moving bounds between the nodes of a random tree gives the bounds that
// the target's changes make from the global ones; a node to itself
// applies nothing, a sibling undoes the node's own changes and applies its
// own, and from no node the whole path applies.
TEST(MioSearchTree, SwitchingBoundsBetweenNodes)
{
  const int32_t n = 6;
  const std::vector<double> glb = {0, 0, -3, 0, 0, 1}, gub = {9, 9, 3, 1, 20, 8};
  std::mt19937 rng(5);
  std::vector<std::unique_ptr<ZLMI_node>> tree;
  tree.push_back(nullptr);
  ASSERT_EQ(ZLMI_node_create(0, nullptr, -1, 0, 0.0, &tree[0]), 0);
  for (int64_t id = 1; id < 40; ++id) {
    const ZLMI_node *parent = tree[rng() % tree.size()].get();
    std::unique_ptr<ZLMI_node> c;
    ASSERT_EQ(ZLMI_node_create(id, parent, -1, 0, 0.0, &c), 0);
    for (uint32_t k = 0, m = 1 + rng() % 3; k < m; ++k) {
      const int32_t j = static_cast<int32_t>(rng() % n);
      const double v = glb[j] + static_cast<double>(rng() % 5);
      if (rng() % 2)
        c->changes.push_back({j, v, inf});
      else
        c->changes.push_back({j, -inf, v});
    }
    tree.push_back(std::move(c));
  }
  auto fresh = [&](const ZLMI_node &node) {
    std::vector<double> l(glb), u(gub);
    ZLMI_node_getboundsarrays(node, l.data(), u.data());
    return std::make_pair(l, u);
  };
  std::vector<double> lb(n, 99.0), ub(n, -99.0);
  const ZLMI_node *at = tree[7].get();
  EXPECT_EQ(ZLMI_node_switchbounds(*at, nullptr, n, glb.data(), gub.data(), lb.data(), ub.data()),
            static_cast<int64_t>(at->changes.size()));
  EXPECT_EQ(std::make_pair(lb, ub), fresh(*at));
  EXPECT_EQ(ZLMI_node_switchbounds(*at, at, n, glb.data(), gub.data(), lb.data(), ub.data()), 0);
  EXPECT_EQ(std::make_pair(lb, ub), fresh(*at));
  for (int32_t step = 0; step < 200; ++step) {
    const ZLMI_node *to = tree[rng() % tree.size()].get();
    ZLMI_node_switchbounds(*to, at, n, glb.data(), gub.data(), lb.data(), ub.data());
    ASSERT_EQ(std::make_pair(lb, ub), fresh(*to)) << at->id << " to " << to->id;
    at = to;
  }
  // Two children of one parent: the switch applies the sibling's own
  // change only (its variable's shared changes again when it had some).
  std::unique_ptr<ZLMI_node> down, up;
  ASSERT_EQ(ZLMI_node_create(50, tree[0].get(), 3, 0, 0.5, &down), 0);
  ASSERT_EQ(ZLMI_node_create(51, tree[0].get(), 3, 1, 0.5, &up), 0);
  down->changes.push_back({3, -inf, 0.0});
  up->changes.push_back({3, 1.0, inf});
  ZLMI_node_switchbounds(*down, nullptr, n, glb.data(), gub.data(), lb.data(), ub.data());
  EXPECT_EQ(ub[3], 0.0);
  EXPECT_EQ(
      ZLMI_node_switchbounds(*up, down.get(), n, glb.data(), gub.data(), lb.data(), ub.data()), 1);
  EXPECT_EQ(lb[3], 1.0);
  EXPECT_EQ(ub[3], 1.0);
}

// A search that keeps splitting two unbounded integers goes deep: each
// child inherits its parent's list and adds a branching, so without merging
// the open siblings along a path of depth d hold d^2/2 changes. Merged, a
// list stays within two changes a variable plus the new ones, and the
// bounds (read directly or switched to from any other node) are those of
// the unmerged twin.
TEST(MioSearchTree, DeepPathsKeepShortChangeLists)
{
  const ZLMI_settings s;
  const int32_t n = 3;
  const std::vector<double> glb = {-inf, 0, -5}, gub = {inf, inf, 5};
  std::vector<std::unique_ptr<ZLMI_node>> merged, plain;
  merged.push_back(nullptr);
  plain.push_back(nullptr);
  ASSERT_EQ(ZLMI_node_create(0, nullptr, -1, 0, 0.0, &merged[0]), 0);
  ASSERT_EQ(ZLMI_node_create(0, nullptr, -1, 0, 0.0, &plain[0]), 0);
  std::mt19937 rng(3);
  double v0 = 0.5, v1 = 0.5;
  for (int64_t id = 1; id <= 600; ++id) {
    const int32_t j = id % 2 == 0 ? 0 : 1;
    const int32_t dir = static_cast<int32_t>(rng() % 4 == 0 ? 0 : 1);
    double &v = j == 0 ? v0 : v1;
    for (auto *list : {&merged, &plain}) {
      std::unique_ptr<ZLMI_node> c;
      ASSERT_EQ(ZLMI_node_create(id, list->back().get(), -1, 0, 0.0, &c), 0);
      if (id % 7 == 0) c->changes.push_back({2, -5.0 + static_cast<double>(id % 5), inf});
      if (list == &merged) ZLMI_node_compactchanges(c.get(), n);
      ZLMI_node_applybranching(s, c.get(), j, v, gub[static_cast<size_t>(j)], dir);
      list->push_back(std::move(c));
    }
    // The up branch moves on past the value; the down one caps it and
    // the next value lies below.
    v = dir == 1 ? v + 1.0 : v - 0.25;
  }
  size_t longest = 0;
  for (const auto &c : merged) longest = std::max(longest, c->changes.size());
  EXPECT_LE(longest, static_cast<size_t>(2 * n + 1));
  EXPECT_EQ(plain.back()->changes.size(), 600u + 600u / 7u);
  auto fresh = [&](const ZLMI_node &node) {
    std::vector<double> l(glb), u(gub);
    ZLMI_node_getboundsarrays(node, l.data(), u.data());
    return std::make_pair(l, u);
  };
  for (size_t k = 0; k < merged.size(); ++k) ASSERT_EQ(fresh(*merged[k]), fresh(*plain[k])) << k;
  std::vector<double> lb(n), ub(n);
  const ZLMI_node *at = nullptr;
  for (int32_t step = 0; step < 300; ++step) {
    const size_t k = rng() % merged.size();
    const ZLMI_node *to = step % 3 == 0 ? plain[k].get() : merged[k].get();
    ZLMI_node_switchbounds(*to, at, n, glb.data(), gub.data(), lb.data(), ub.data());
    ASSERT_EQ(std::make_pair(lb, ub), fresh(*plain[k])) << step;
    at = to;
  }
  // Short lists are left as they are.
  ZLMI_node node;
  node.changes = {{1, 1.0, inf}, {1, 2.0, inf}, {0, -inf, 4.0}};
  ZLMI_node_compactchanges(&node, 2);
  EXPECT_EQ(node.changes.size(), 3u);
}

// The changes a node keeps for its life hold no spare room: a list of
// changes appended one by one becomes, shared with the children, a block
// of exactly its changes, and a merged deep list keeps only the merged
// changes (before, the spare room of the appends and of the list before
// the merge stayed with every open node below).
TEST(MioSearchTree, KeptChangeListsHoldNoSpareRoom)
{
  ZLMI_node parent;
  for (int32_t k = 0; k < 5; ++k) parent.changes.push_back({k, 1.0, 9.0});
  ASSERT_GT(parent.changes.capacity(), 5u) << "the appends leave room";
  std::unique_ptr<ZLMI_node> child;
  ASSERT_EQ(ZLMI_node_create(1, &parent, -1, 0, 0.0, &child), 0);
  EXPECT_EQ(child->changes.size(), 5u);
  EXPECT_EQ(child->changes.capacity(), 5u);
  EXPECT_EQ(parent.changes.capacity(), 5u);
  // 3 variables, 9 changes: merged into one a variable.
  ZLMI_node deep;
  for (int32_t k = 0; k < 9; ++k) deep.changes.push_back({k % 3, static_cast<double>(k), inf});
  ZLMI_node_compactchanges(&deep, 3);
  ASSERT_EQ(deep.changes.size(), 3u);
  EXPECT_EQ(deep.changes.capacity(), 3u);
  EXPECT_EQ(deep.changes[0].lo, 6.0);
}

// A dive as a search makes it: each node propagates a few bounds and
// branches, one child stays open and the other goes on. The open nodes of
// a deep dive share their ancestors' changes, so the heap they hold (glibc's
// count of bytes in use) stays a small figure per node rather than growing
// with the depth; each still reads the bounds of its whole path.
TEST(MioSearchTree, OpenNodesHoldTheirOwnChangesOnly)
{
  const ZLMI_settings s;
  const int32_t n = 5000, depth = 400;
  std::vector<double> glb(n, 0.0), gub(n, 10.0);
  ZLMI_nodestore store(ZLMI_NODESEL_BEST, 0);
  const size_t before = mallinfo2().uordblks;
  std::unique_ptr<ZLMI_node> at;
  ASSERT_EQ(ZLMI_node_create(0, nullptr, -1, 0, 0.0, &at), 0);
  for (int32_t d = 0; d < depth; ++d) {
    for (int32_t k = 0; k < 3; ++k) at->changes.push_back({(7 * d + k) % n, 1.0, 9.0});
    std::unique_ptr<ZLMI_node> down, up;
    ASSERT_EQ(ZLMI_node_create(2 * d + 1, at.get(), -1, 0, 0.0, &down), 0);
    ASSERT_EQ(ZLMI_node_create(2 * d + 2, at.get(), -1, 0, 0.0, &up), 0);
    ZLMI_node_applybranching(s, down.get(), d % n, 4.5, 10.0, 0);
    ZLMI_node_applybranching(s, up.get(), d % n, 4.5, 10.0, 1);
    ZLMI_node_release(&at);
    ZLMI_nodestore_push(&store, std::move(down));
    at = std::move(up);
  }
  const size_t held = mallinfo2().uordblks - before;
  const int64_t open = ZLMI_nodestore_count(&store) + 1;
  // A copy of the whole path in every node held some 39 KB a node here.
  EXPECT_LT(static_cast<double>(held) / static_cast<double>(open), 2048.0) << held;
  EXPECT_EQ(at->changes.size(), static_cast<size_t>(4 * depth));
  std::vector<double> lb(glb), ub(gub);
  ZLMI_node_getboundsarrays(*at, lb.data(), ub.data());
  EXPECT_EQ(lb[421], 1.0);
  EXPECT_EQ(ub[0], 9.0);
  EXPECT_EQ(lb[static_cast<size_t>(depth - 1)], 5.0);
}

// Branchings along a path: a child holds its parent's list and its own
// branching after it, the sibling left behind keeps its own, and a chain as
// deep as a long search lets go of its links without a recursion as deep.
TEST(MioSearchTree, BranchingPathsAreSharedAlongTheTree)
{
  std::unique_ptr<ZLMI_node> root;
  ASSERT_EQ(ZLMI_node_create(0, nullptr, -1, 0, 0.0, &root), 0);
  EXPECT_TRUE(root->path.empty());
  std::vector<std::unique_ptr<ZLMI_node>> open;
  const ZLMI_node *at = root.get();
  for (int32_t d = 1; d <= 2000; ++d) {
    std::unique_ptr<ZLMI_node> down, up;
    ASSERT_EQ(ZLMI_node_create(2 * d, at, -1, 0, 0.0, &down), 0);
    ASSERT_EQ(ZLMI_node_create(2 * d + 1, at, -1, 0, 0.0, &up), 0);
    down->path.push_back(d % 5);
    up->path.push_back(d % 7);
    open.push_back(std::move(up));
    open.push_back(std::move(down));
    at = open.back().get();
  }
  const std::vector<int32_t> deepest = at->path.tovector();
  ASSERT_EQ(deepest.size(), 2000u);
  for (int32_t d = 1; d <= 2000; ++d) EXPECT_EQ(deepest[static_cast<size_t>(d - 1)], d % 5);
  EXPECT_EQ(at->path.back(), 0);
  // The up child of level 1000 branched on its own variable after the
  // down children above it.
  const ZLMI_nodepath &side = open[2 * 999]->path;
  ASSERT_EQ(side.size(), 1000u);
  std::vector<int32_t> r = side.reversed();
  EXPECT_EQ(r.front(), 1000 % 7);
  EXPECT_EQ(r.back(), 1 % 5);
  // Dropping the deep end leaves the shallower nodes' paths whole.
  open.resize(1000);
  EXPECT_EQ(open.back()->path.tovector(),
            std::vector<int32_t>(deepest.begin(), deepest.begin() + 500));
  ZLMI_nodepath copy = open.back()->path;
  open.clear();
  EXPECT_EQ(copy.size(), 500u);
  EXPECT_EQ(copy.back(), 500 % 5);
  ZLMI_nodepath chain;
  for (int32_t d = 0; d < 2000000; ++d) chain.push_back(d);
  ZLMI_nodepath other = chain;
  chain.clear();
  EXPECT_TRUE(chain.empty());
  EXPECT_EQ(other.back(), 1999999);
}

// The changes of an evaluation: lower bounds first, then upper bounds, in
// variable order; a saved NaN counts as a change, equal bounds record
// nothing; the node's bounds then hold them.
TEST(MioSearchTree, RecordedBoundChanges)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  ZLMI_node node;
  node.changes.push_back({1, 1.0, inf});
  const std::vector<double> slb = {0, 1, 0, nan}, sub = {5, 5, 5, 5};
  EXPECT_EQ(ZLMI_node_recordbndchgs(&node, 4, slb.data(), sub.data(), slb.data(), sub.data()), 1);
  ASSERT_EQ(node.changes.size(), 2u);  // only the NaN
  node.changes.resize(1);
  const std::vector<double> lb = {0, 2, 0, 0}, ub = {3, 5, 4, 5};
  const std::vector<double> slb2 = {0, 1, 0, 0};
  EXPECT_EQ(ZLMI_node_recordbndchgs(&node, 4, slb2.data(), sub.data(), slb2.data(), sub.data()), 0);
  EXPECT_EQ(node.changes.size(), 1u);
  EXPECT_EQ(ZLMI_node_recordbndchgs(&node, 4, slb2.data(), sub.data(), lb.data(), ub.data()), 3);
  ASSERT_EQ(node.changes.size(), 4u);
  EXPECT_EQ(node.changes[1].j, 1);
  EXPECT_EQ(node.changes[1].lo, 2.0);
  EXPECT_EQ(node.changes[2].j, 0);
  EXPECT_EQ(node.changes[2].up, 3.0);
  EXPECT_EQ(node.changes[3].j, 2);
  std::vector<double> l = {0, 0, 0, 0}, u = {9, 9, 9, 9};
  ZLMI_node_getboundsarrays(node, l.data(), u.data());
  EXPECT_EQ(l, lb);
  EXPECT_EQ(u, (std::vector<double>{3, 9, 4, 9}));
}

// The store marks a node taken by the best-bound rule: always with the
// best-bound selection, never with the best-estimate one.
TEST(MioSearchTree, BestBoundMark)
{
  for (int32_t selection : {ZLMI_NODESEL_BEST, ZLMI_NODESEL_PSEUDO, ZLMI_NODESEL_DEPTH}) {
    SCOPED_TRACE(selection);
    ZLMI_nodestore store(selection, 42);
    for (int64_t id = 0; id < 3; ++id) {
      auto n = std::make_unique<ZLMI_node>();
      n->id = id;
      n->depth = static_cast<int32_t>(id);
      n->bound = n->estimate = static_cast<double>(3 - id);
      ZLMI_nodestore_push(&store, std::move(n));
    }
    ZLMI_nodeselctx ctx;
    ctx.cutoff = inf;
    for (int k = 0; k < 3; ++k) {
      std::unique_ptr<ZLMI_node> n = ZLMI_nodestore_select(&store, ctx, nullptr);
      ASSERT_NE(n, nullptr);
      EXPECT_EQ(ZLMI_node_isbestbound(*n), selection == ZLMI_NODESEL_BEST);
    }
    EXPECT_EQ(ZLMI_nodestore_select(&store, ctx, nullptr), nullptr);
  }
}

TEST(MioSearchTree, GapRatio)
{
  ZLMI_nodestore store(ZLMI_NODESEL_BEST, 42);
  auto open = std::make_unique<ZLMI_node>();
  open->id = 1;
  open->bound = 10.0;
  ZLMI_nodestore_push(&store, std::move(open));
  ZLMI_node c;
  c.bound = 12.5;
  ZLMI_nodeselctx ctx;
  ctx.cutoff = 20.0;
  EXPECT_DOUBLE_EQ(ZLMI_babjob_gapratio(&store, ctx, c), 0.25);
  ctx.cutoff = inf;  // no incumbent
  EXPECT_DOUBLE_EQ(ZLMI_babjob_gapratio(&store, ctx, c), 0.0);
  ctx.cutoff = 10.0;  // a closed gap: width 1e-9
  EXPECT_DOUBLE_EQ(ZLMI_babjob_gapratio(&store, ctx, c), 2.5e9);
}

// The dive bookkeeping of a store: the children of a branching are
// pending; making one current leaves the other as the only sibling and
// nothing else changes; a node from the queue sends children and siblings
// to the queue; siblings move to another store, the last first.
TEST(MioSearchTree, StoreChildrenAndSiblings)
{
  ZLMI_nodestore store(ZLMI_NODESEL_BEST, 42);
  auto make = [](int64_t id, double bound, int32_t preferred) {
    auto n = std::make_unique<ZLMI_node>();
    n->id = id;
    n->bound = bound;
    n->preferred = preferred;
    return n;
  };
  EXPECT_EQ(ZLMI_nodestore_bestpending(&store), nullptr);
  ZLMI_nodestore_push(&store, make(1, 5.0, 0));
  ZLMI_nodestore_addchild(&store, make(2, 6.0, 0));
  ZLMI_nodestore_addchild(&store, make(3, 6.0, 1));
  EXPECT_EQ(ZLMI_nodestore_count(&store), 3);
  EXPECT_EQ(store.pending, (std::vector<int64_t>{2, 3}));
  ASSERT_NE(ZLMI_nodestore_bestpending(&store), nullptr);
  EXPECT_EQ(ZLMI_nodestore_bestpending(&store)->id, 3);

  EXPECT_EQ(ZLMI_nodestore_setcurrent(&store, 3), 0);
  EXPECT_EQ(store.current, 3);
  EXPECT_FALSE(ZLMI_nodestore_curnodedone(&store));
  EXPECT_TRUE(store.pending.empty());
  EXPECT_EQ(store.siblings, (std::vector<int64_t>{2}));
  EXPECT_EQ(ZLMI_nodestore_numsiblings(&store), 1);
  // Without pending children the best pending node is a sibling.
  EXPECT_EQ(ZLMI_nodestore_bestpending(&store)->id, 2);
  ZLMI_nodestore_markdone(&store);
  EXPECT_TRUE(ZLMI_nodestore_curnodedone(&store));

  // Children of node 3; then the sibling 2 becomes current: it leaves the
  // siblings and the children go to the queue.
  ZLMI_nodestore_addchild(&store, make(4, 7.0, 0));
  ZLMI_nodestore_addchild(&store, make(5, 7.0, 0));
  EXPECT_EQ(ZLMI_nodestore_setcurrent(&store, 2), 0);
  EXPECT_EQ(store.previous, 3);
  EXPECT_FALSE(ZLMI_nodestore_curnodedone(&store));
  EXPECT_TRUE(store.pending.empty());
  EXPECT_TRUE(store.siblings.empty());

  // Three children of node 2, one made current: the others are siblings,
  // the last child first; a node from the queue empties both lists.
  for (int64_t id : {6, 7, 8}) ZLMI_nodestore_addchild(&store, make(id, 8.0, 0));
  ZLMI_nodestore_setcurrent(&store, 6);
  EXPECT_EQ(store.siblings, (std::vector<int64_t>{8, 7}));
  ZLMI_nodestore_addchild(&store, make(9, 9.0, 0));
  ZLMI_nodestore_setcurrent(&store, 1);
  EXPECT_TRUE(store.pending.empty());
  EXPECT_TRUE(store.siblings.empty());
  ZLMI_nodestore_setcurrent(&store, -1);
  EXPECT_EQ(store.current, -1);
  EXPECT_EQ(store.previous, 1);

  // Siblings flushed into another store's queue, the last first; a
  // removed node is gone from the lists as well.
  ZLMI_nodestore other(ZLMI_NODESEL_BEST, 42);
  for (int64_t id : {10, 11, 12}) ZLMI_nodestore_addchild(&store, make(id, 10.0, 0));
  ZLMI_nodestore_setcurrent(&store, 10);
  EXPECT_TRUE(ZLMI_nodestore_remove(&store, 11));
  EXPECT_FALSE(ZLMI_nodestore_remove(&store, 11));
  EXPECT_EQ(store.siblings, (std::vector<int64_t>{12}));
  const int64_t before = ZLMI_nodestore_count(&store);
  EXPECT_EQ(ZLMI_nodestore_flushsiblings(&store, &other), 1);
  EXPECT_EQ(ZLMI_nodestore_count(&store), before - 1);
  EXPECT_EQ(ZLMI_nodestore_count(&other), 1);
  EXPECT_EQ(ZLMI_nodestore_best(&other, ZLMI_NODEORDER_BOUND)->id, 12);
  EXPECT_EQ(ZLMI_nodestore_numsiblings(&store), 0);
  ZLMI_nodestore_clear(&store);
  EXPECT_EQ(store.current, -1);
  EXPECT_EQ(ZLMI_nodestore_count(&store), 0);
}

TEST(MioSearchTree, SparseAccumulator)
{
  ZLMI_sparseaccum acc;
  ASSERT_EQ(ZLMI_sparseaccum_init(&acc, 5), 0);
  ZLMI_sparseaccum_add(&acc, 2.0, 3);
  ZLMI_sparseaccum_add(&acc, 1.5, 1);
  ZLMI_sparseaccum_add(&acc, -2.0, 3);  // cancels: kept, marked present
  ZLMI_sparseaccum_add(&acc, 0.5, 1);
  EXPECT_EQ(acc.ind, (std::vector<int32_t>{3, 1}));
  EXPECT_EQ(acc.val[3], 2.2250738585072014e-308);
  EXPECT_DOUBLE_EQ(acc.val[1], 2.0);
  ZLMI_sparseaccum_add(&acc, 1.0, 3);  // still the same entry
  EXPECT_EQ(acc.ind.size(), 2u);
  EXPECT_DOUBLE_EQ(acc.val[3], 1.0);
  ZLMI_sparseaccum_clear(&acc);
  EXPECT_TRUE(acc.ind.empty());
  for (double v : acc.val) EXPECT_EQ(v, 0.0);
}

// The held rows' passes and scores per kind, the keep order (younger,
// then more score per pass, a row never passed first), and the removal of
// the propagation-conflict rows whose figures join the removed ones.
TEST(MioSearchTree, LearnedRowFigures)
{
  ZLMI_prob p;
  p.numvar = 3;
  p.isint = {1, 1, 1};
  ZLMI_conflictstore store;
  ZLMI_conflictstore_init(&store, p);
  const int32_t kinds[4] = {ZLMI_CONFLICT_DUALRAY, ZLMI_CONFLICT_PROPAGATION,
                            ZLMI_CONFLICT_PROPAGATION, ZLMI_CONFLICT_CUTOFF};
  for (int32_t r = 0; r < 4; ++r) {
    ZLMI_conflictrow row;
    row.ind = {r % 3, (r + 1) % 3};
    row.val = {1.0, static_cast<double>(r + 1)};
    row.lo = -inf;
    row.up = 1.0 + r;
    ASSERT_TRUE(ZLMI_conflictstore_addrow(&store, std::move(row), kinds[r]));
  }
  ASSERT_EQ(ZLMI_conflictstore_getnumrows(store), 4);
  store.passes = {10, 20, 0, 40};
  store.score = {1.0, 4.0, 0.0, 2.0};
  store.age = {3, 3, 3, 1};
  int64_t calls[3] = {0, 0, 0};
  double score[3] = {0.0, 0.0, 0.0};
  ZLMI_conflictstore_sumstats(store, calls, score);
  EXPECT_EQ(calls[0], 10);
  EXPECT_EQ(calls[1], 40);
  EXPECT_EQ(calls[2], 20);
  EXPECT_DOUBLE_EQ(score[2], 4.0);
  // Row 3 is the youngest; among the others row 2 (never passed) comes
  // first, then row 1 (0.2 per pass), then row 0 (0.1).
  EXPECT_TRUE(ZLMI_conflict_rowcompare(store, 3, 2));
  EXPECT_TRUE(ZLMI_conflict_rowcompare(store, 2, 1));
  EXPECT_TRUE(ZLMI_conflict_rowcompare(store, 1, 0));
  EXPECT_FALSE(ZLMI_conflict_rowcompare(store, 0, 1));
  EXPECT_FALSE(ZLMI_conflict_rowcompare(store, 0, 0));
  ZLMI_conflictstore_removepropagation(&store);
  ASSERT_EQ(ZLMI_conflictstore_getnumrows(store), 2);
  for (int32_t r = 0; r < 2; ++r) EXPECT_NE(store.kind[r], ZLMI_CONFLICT_PROPAGATION);
  EXPECT_TRUE(store.keymap.empty());
  EXPECT_EQ(store.removedcalls[ZLMI_CONFLICT_PROPAGATION], 20);
  EXPECT_DOUBLE_EQ(store.removedscore[ZLMI_CONFLICT_PROPAGATION], 4.0);
}

// A search on a knapsack with side rows, presolve and root cuts off:
// the propagation after branchings is recorded in the inference history,
// and the optimum is the enumerated one.
class MioSearchTreeSolve : public TaskFixture {};

TEST_F(MioSearchTreeSolve, InferenceRecordedAndOptimumKept)
{
  Dense d;
  const std::vector<double> w = {5, 7, 4, 3, 6, 8, 2, 9}, v = {-6, -9, -5, -4, -7, -10, -2, -11};
  for (size_t j = 0; j < w.size(); ++j) d.addvar(v[j], 0, 1, true);
  d.addrow(w, -inf, 19.5);
  d.addrow({1, 1, 0, 0, 1, 0, 0, 1}, -inf, 2.0);
  d.addrow({0, 1, 1, 1, 0, 1, 1, 0}, -inf, 3.0);
  load(d, ZLM_OBJECTIVE_SENSE_MINIMIZE);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_MIO_MAX_NUM_ROOT_CUT_ROUNDS, 0), 0);
  ZLMI_prob prob;
  ASSERT_EQ(miomain_buildfromtask(task, &prob), 0);
  const Enumerated e = enumerate(prob);
  ASSERT_TRUE(e.feasible);
  const ZLMI_settings s = ZLMI_settings_fromtask(task, 1, prob.sign);
  auto o = std::make_unique<ZLMI_zlmi>(task, s, std::move(prob));
  const int32_t r = zlmi_solve(o.get());
  EXPECT_TRUE(r == ZLMI_RES_OK || r == ZLMI_RES_TRM_MIO_REL_GAP || r == ZLMI_RES_TRM_MIO_ABS_GAP)
      << r;
  ASSERT_TRUE(o->hasinc);
  EXPECT_NEAR(o->incobj, e.best, 1e-6);
  EXPECT_LE(ZLMI_prob_maxviol(o->prob, o->incx.data()), 1e-6);
  ASSERT_GT(o->stats.branches, 0);
  // Every solved child of a branching counts one propagation.
  int64_t propagations = 0;
  for (int32_t dir = 0; dir < 2; ++dir)
    for (int64_t c : o->inference.count[dir]) propagations += c;
  EXPECT_GT(propagations, 0);
  EXPECT_LE(propagations, 2 * o->stats.branches);
}

// The numerical epsilon of an objective: 1e-16 times the power of ten
// above its largest coefficient, clamped to [1e-9, 1e-6].
TEST(MioSearchTree, NumericalEpsilon)
{
  const ZLMI_settings s = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
  const struct {
    std::vector<double> c;
    double eps;
  } cases[] = {
      {{}, 1e-9},     {{0.5, -0.25}, 1e-9}, {{1e8, 3.0}, 1e-8}, {{-1e7 - 1, 1}, 1e-8},
      {{1e12}, 1e-6}, {{2.0, -1e10}, 1e-6},
  };
  for (const auto &c : cases) {
    ZLMI_prob p;
    p.numvar = static_cast<int32_t>(c.c.size());
    p.c = c.c;
    EXPECT_DOUBLE_EQ(zlmi_numeric_eps(s, p), c.eps) << (c.c.empty() ? 0.0 : c.c[0]);
  }
}

// The optimizer object's answers around a search: the callback sees the
// events and its answer stops the search, the root bound is known after
// the root, the counters match the statistics, the global bound floors
// the best bound, and the time limit ends the run.
TEST_F(MioSearchTreeSolve, OptimizerObjectAnswers)
{
  Dense d;
  const std::vector<double> w = {5, 7, 4, 3, 6, 8, 2, 9}, v = {-6, -9, -5, -4, -7, -10, -2, -11};
  for (size_t j = 0; j < w.size(); ++j) d.addvar(v[j], 0, 1, true);
  d.addrow(w, -inf, 19.5);
  d.addrow({1, 1, 0, 0, 1, 0, 0, 1}, -inf, 2.0);
  load(d, ZLM_OBJECTIVE_SENSE_MINIMIZE);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
  ZLMI_prob prob;
  ASSERT_EQ(miomain_buildfromtask(task, &prob), 0);
  const Enumerated e = enumerate(prob);
  ASSERT_TRUE(e.feasible);
  ZLMI_settings s = ZLMI_settings_fromtask(task, 1, prob.sign);
  {
    auto o = std::make_unique<ZLMI_zlmi>(task, s, prob);
    EXPECT_EQ(zlmi_callback(o.get(), 3), 0);  // no callback
    EXPECT_EQ(zlmi_getrootbound(o.get()), -inf);
    double z = 0.0;
    EXPECT_FALSE(zlmi_getbestobj(o.get(), &z));
    EXPECT_EQ(zlmi_getbestnode(o.get(), ZLMI_NODEORDER_BOUND), nullptr);
    std::vector<int32_t> events;
    zlmi_setcallback(o.get(), [&events](int32_t ev) {
      events.push_back(ev);
      return 0;
    });
    const int32_t r = zlmi_solve(o.get());
    EXPECT_TRUE(r == ZLMI_RES_TRM_MIO_REL_GAP || r == ZLMI_RES_TRM_MIO_ABS_GAP) << r;
    EXPECT_FALSE(events.empty());
    ASSERT_TRUE(zlmi_getbestobj(o.get(), &z));
    EXPECT_NEAR(z, e.best, 1e-6);
    EXPECT_GE(zlmi_getnumsols(o.get()), 1);
    EXPECT_LE(zlmi_getrootbound(o.get()), z + 1e-9);
    EXPECT_GT(zlmi_getrootbound(o.get()), -inf);
    EXPECT_EQ(zlmi_getnumbranches(o.get()), o->stats.branches);
    EXPECT_EQ(zlmi_getnumrelaxs(o.get()), o->stats.relaxs);
    EXPECT_EQ(zlmi_getnumsolvednodes(o.get()), o->stats.solvednodes);
    EXPECT_EQ(zlmi_getsimplexiters(o.get()) + zlmi_getintpntiters(o.get()), o->stats.relaxiter);
    EXPECT_GE(zlmi_getroottime(o.get()), 0.0);
    // A global bound above everything else becomes the best bound; the
    // incumbent then closes the gap.
    double b = 0.0;
    ASSERT_TRUE(zlmi_getbestbound(o.get(), &b));
    EXPECT_LE(b, z);
    zlmi_setglobalbound(o.get(), z + 5.0);
    ASSERT_TRUE(zlmi_getbestbound(o.get(), &b));
    EXPECT_EQ(b, z + 5.0);
    EXPECT_EQ(zlmi_check_time(o.get()), 0);
  }
  {
    // A nonzero answer of the callback ends the search with that answer.
    auto o = std::make_unique<ZLMI_zlmi>(task, s, prob);
    zlmi_setcallback(o.get(), [](int32_t) { return ZLMI_RES_TRM_USER_CB; });
    EXPECT_EQ(zlmi_solve(o.get()), ZLMI_RES_TRM_USER_CB);
  }
  {
    s.timelimit = 0.0;
    auto o = std::make_unique<ZLMI_zlmi>(task, s, prob);
    while (zlmi_elapsed(o.get()) <= 0.0) {
    }
    EXPECT_EQ(zlmi_check_time(o.get()), ZLMI_RES_TRM_MAX_TIME);
  }
}

}  // namespace
