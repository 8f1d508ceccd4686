// The node's own cut rows. The bookkeeping of a node's cut list: cuts
// added, shared with children until one of them changes its own, copied,
// dropped by position, released, with each holder's reference counted; the
// node's own basis record. With the debug switch "dropnodebasiccuts" the
// cuts whose rows are basic after a node's cut round leave the node (and
// its children), with "dropnodeinactivecuts" the superbasic ones too, and
// the search still ends at the optimum, judged by the shared checker;
// without either switch no node cut is dropped.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cmio/include/cut.h"
#include "cmio/include/mioopt.h"
#include "cmio/include/mioprob.h"
#include "cmio/include/miores.h"
#include "cmio/include/miosett.h"
#include "cmio/include/miotree.h"
#include "cmio/mioload.h"
#include "simng/simcodes.h"
#include "zolma.h"

namespace {

// Three cuts x_k <= k, each with the creator's reference.
struct cutcase {
  std::array<ZLMI_cut *, 3> cut{};
  cutcase()
  {
    for (int32_t k = 0; k < 3; ++k) {
      const int32_t ind = k;
      const double val = 1.0;
      EXPECT_EQ(ZLMI_cut_create(&ind, &val, 1, static_cast<double>(k), &cut[k]), 0);
    }
  }
  ~cutcase()
  {
    for (ZLMI_cut *&c : cut) ZLMI_cut_release(&c, false);
  }
  // Holders beyond the creator, and active ones, of cut k.
  int64_t holders(int32_t k) const { return cut[k]->refs - 1; }
  int64_t active(int32_t k) const { return cut[k]->active; }
};

std::vector<const ZLMI_cut *> cutsof(const ZLMI_node &node)
{
  std::vector<const ZLMI_cut *> v;
  for (int32_t i = 0; i < ZLMI_node_getnumcuts(node); ++i) v.push_back(ZLMI_node_getcut(node, i));
  return v;
}

TEST(MioNodeCuts, ListSharedCopiedDroppedAndReleased)
{
  cutcase cc;
  std::unique_ptr<ZLMI_node> root, down, up;
  ASSERT_EQ(ZLMI_node_create(0, nullptr, -1, 0, 0.0, &root), 0);
  ASSERT_EQ(ZLMI_node_addcut(root.get(), cc.cut[0]), 0);
  ASSERT_EQ(ZLMI_node_addcut(root.get(), cc.cut[1]), 0);
  EXPECT_EQ(cutsof(*root), (std::vector<const ZLMI_cut *>{cc.cut[0], cc.cut[1]}));
  EXPECT_EQ(cc.holders(0), 1);
  EXPECT_EQ(cc.active(0), 1);

  // The children start from the parent's list: one list, one reference.
  ASSERT_EQ(ZLMI_node_create(1, root.get(), 0, 0, 0.5, &down), 0);
  ASSERT_EQ(ZLMI_node_create(2, root.get(), 0, 1, 0.5, &up), 0);
  EXPECT_EQ(down->cuts, root->cuts);
  EXPECT_EQ(cc.holders(0), 1);

  // A child that adds a cut takes a list of its own; its parent and
  // sibling keep theirs as they were.
  ASSERT_EQ(ZLMI_node_addcut(up.get(), cc.cut[2]), 0);
  EXPECT_EQ(cutsof(*up), (std::vector<const ZLMI_cut *>{cc.cut[0], cc.cut[1], cc.cut[2]}));
  EXPECT_EQ(cutsof(*down), cutsof(*root));
  EXPECT_EQ(ZLMI_node_findcut(*up, cc.cut[2]), 2);
  EXPECT_EQ(ZLMI_node_findcut(*down, cc.cut[2]), -1);
  EXPECT_EQ(cc.holders(0), 2);
  EXPECT_EQ(cc.active(0), 2);
  EXPECT_EQ(cc.holders(2), 1);
  // Its own list grows in place.
  const ZLMI_cutlist *own = up->cuts.get();
  ASSERT_EQ(ZLMI_node_addcut(up.get(), cc.cut[0]), 0);
  EXPECT_EQ(up->cuts.get(), own);
  EXPECT_EQ(cc.holders(0), 3);

  // Dropping by position keeps the others in their order (their rows'
  // order in the relaxation); positions past the flags stay.
  std::vector<int32_t> kept;
  EXPECT_EQ(ZLMI_node_dropremovablecuts(up.get(), {0, 1, 0}, &kept), 1);
  EXPECT_EQ(kept, (std::vector<int32_t>{0, 2, 3}));
  EXPECT_EQ(cutsof(*up), (std::vector<const ZLMI_cut *>{cc.cut[0], cc.cut[2], cc.cut[0]}));
  EXPECT_EQ(cc.holders(1), 1);  // the root's list alone
  EXPECT_EQ(ZLMI_node_dropremovablecuts(up.get(), {}, &kept), 0);
  EXPECT_EQ(kept, (std::vector<int32_t>{0, 1, 2}));
  // A shared list is never changed under its other holders.
  EXPECT_EQ(ZLMI_node_dropremovablecuts(down.get(), {1, 0}, nullptr), 1);
  EXPECT_EQ(cutsof(*down), (std::vector<const ZLMI_cut *>{cc.cut[1]}));
  EXPECT_EQ(cutsof(*root), (std::vector<const ZLMI_cut *>{cc.cut[0], cc.cut[1]}));

  // The parent releases its list once its children exist.
  ZLMI_node_releasecuts(root.get());
  EXPECT_EQ(ZLMI_node_getnumcuts(*root), 0);
  EXPECT_EQ(cc.holders(0), 2);  // twice in up's list
  EXPECT_EQ(cc.holders(1), 1);  // down's

  // Copying into a node without a list, then into one with a list.
  std::unique_ptr<ZLMI_node> other;
  ASSERT_EQ(ZLMI_node_create(3, nullptr, -1, 0, 0.0, &other), 0);
  ASSERT_EQ(ZLMI_node_copycuts(other.get(), *up->cuts), 0);
  ASSERT_EQ(ZLMI_node_copycuts(other.get(), *down->cuts), 0);
  EXPECT_EQ(cutsof(*other),
            (std::vector<const ZLMI_cut *>{cc.cut[0], cc.cut[2], cc.cut[0], cc.cut[1]}));
  EXPECT_EQ(cc.holders(0), 4);

  // Freeing the nodes gives every reference back.
  ZLMI_node_free(&up);
  EXPECT_FALSE(up);
  ZLMI_node_release(&down);
  ZLMI_node_free(&other);
  ZLMI_node_free(&root);
  ZLMI_node_free(&root);  // an empty pointer is ignored
  for (int32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(cc.holders(k), 0) << k;
    EXPECT_EQ(cc.active(k), 0) << k;
  }
}

// The node's own basis record from the simplex engine's statuses: the
// record it shared with its parent stays as it was; statuses that hold no
// whole rows leave the node its former record.
TEST(MioNodeCuts, OwnBasisRecord)
{
  std::unique_ptr<ZLMI_node> root, child;
  ASSERT_EQ(ZLMI_node_create(0, nullptr, -1, 0, 0.0, &root), 0);
  // Two columns and one row: the columns at lower and basic, the row's
  // slack at upper, its logical at zero.
  const std::vector<uint8_t> sta = {SIM_LL, SIM_BS, SIM_UL, SIM_EQ};
  ASSERT_EQ(ZLMI_node_setbasis(root.get(), 2, sta), 0);
  ASSERT_TRUE(ZLMI_node_hasbasis(*root));
  ASSERT_EQ(ZLMI_node_create(1, root.get(), 0, 0, 0.5, &child), 0);
  const ZLMI_nodebasis *shared = ZLMI_node_getbasis(*child);
  EXPECT_EQ(shared, ZLMI_node_getbasis(*root));
  const std::vector<uint8_t> next = {SIM_BS, SIM_LL, SIM_BS, SIM_EQ};
  ASSERT_EQ(ZLMI_node_setbasis(child.get(), 2, next), 0);
  EXPECT_NE(ZLMI_node_getbasis(*child), shared);
  std::vector<uint8_t> back;
  ASSERT_EQ(ZLMI_nodebasis_torelax(*ZLMI_node_getbasis(*root), 2, &back), 0);
  EXPECT_EQ(back, sta);
  ASSERT_EQ(ZLMI_nodebasis_torelax(*ZLMI_node_getbasis(*child), 2, &back), 0);
  EXPECT_EQ(back, next);
  const ZLMI_nodebasis *mine = ZLMI_node_getbasis(*child);
  EXPECT_EQ(ZLMI_node_setbasis(child.get(), 2, {SIM_BS, SIM_LL, SIM_BS}), 1);
  EXPECT_EQ(ZLMI_node_getbasis(*child), mine);
}

TEST(MioNodeCuts, BasicNodeCutsDroppedKeepTheOptimum)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/miplib3/p0201.mps.gz";
  for (const char *drop : {"", "dropnodebasiccuts", "dropnodeinactivecuts"}) {
    SCOPED_TRACE(drop);
    ZLMenv_t env = nullptr;
    ZLMtask_t task = nullptr;
    ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
    {
      ZLMI_prob prob;
      ASSERT_EQ(miomain_buildfromtask(task, &prob), 0);
      ZLMI_settings s = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
      s.relgaptol = 1e-9;
      if (*drop) s.debugswitches.push_back(drop);
      ZLMI_zlmi o(task, s, std::move(prob));
      const int32_t r = zlmi_solve(&o);
      EXPECT_TRUE(r == ZLMI_RES_TRM_MIO_ABS_GAP || r == ZLMI_RES_TRM_MIO_REL_GAP) << r;
      ASSERT_TRUE(o.hasinc);
      EXPECT_NEAR(mioload::judgeincumbent(task, o), 7615.0, 1e-6);
      if (*drop)
        EXPECT_GT(o.stats.nodecutsdropped, 0);
      else
        EXPECT_EQ(o.stats.nodecutsdropped, 0);
      EXPECT_GT(o.stats.branches, 0);
    }
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }
}

}  // namespace
