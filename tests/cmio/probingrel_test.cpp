// What probing hands to the search's relations: the implications of a
// binary's value and the pairs of literals never both true, on named cases
// and on seeded random problems whose integer points are enumerated (every
// implication and pair holds at every point, and the relations built from
// them cut no point off); entries of variables whose meaning later changed
// are forgotten; the probing counts reach the presolve statistics.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "cmio/include/cliquetable.h"
#include "cmio/include/conwatch.h"
#include "cmio/include/mioprob.h"
#include "cmio/include/miorel.h"
#include "cmio/include/miosett.h"
#include "cmio/include/separator.h"
#include "cmio/mioload.h"
#include "cmio/probecase.h"
#include "zolma.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

using mioload::makeprob;
using probecase::points;
using probecase::Probed;
using probecase::settings;

// A probing run with the default budget and guard.
Probed probe(const ZLMI_prob &p, bool implications = true)
{
  return probecase::probe(p, 1000000, 0.01, implications);
}

bool holds(const ZLMI_probeimpl &e, const std::vector<double> &x)
{
  if (x[e.x] != e.value) return true;
  return e.upper ? x[e.y] <= e.bound + 1e-9 : x[e.y] >= e.bound - 1e-9;
}

bool holds(const ZLMI_probepair &e, const std::vector<double> &x)
{
  return x[e.x] != e.xvalue || x[e.y] != e.yvalue;
}

// The pair as an unordered set of literals {(variable, value)}.
std::vector<std::pair<int32_t, int32_t>> literals(const ZLMI_probepair &e)
{
  std::vector<std::pair<int32_t, int32_t>> l = {{e.x, e.xvalue}, {e.y, e.yvalue}};
  std::sort(l.begin(), l.end());
  return l;
}

TEST(MioProbingRelations, EachFindingOnItsCase)
{
  // y + 2x >= 3 and y - x >= 0, y integer in [0, 10]: y >= 3 at x = 0 and
  // y >= 1 at x = 1; y >= 1 becomes global, x = 0 => y >= 3 an implication.
  ZLMI_prob p = makeprob({{2, 1}, {-1, 1}}, {3, 0}, {inf, inf}, {0, 0}, {1, 10}, {1, 1});
  Probed r = probe(p);
  ASSERT_TRUE(r.feasible);
  EXPECT_EQ(r.lb[1], 1.0);
  ASSERT_EQ(r.res.impls.size(), 1u);
  EXPECT_EQ(r.res.implications, 1);
  const ZLMI_probeimpl &e = r.res.impls[0];
  EXPECT_EQ(e.x, 0);
  EXPECT_EQ(e.value, 0);
  EXPECT_EQ(e.y, 1);
  EXPECT_FALSE(e.upper);
  EXPECT_EQ(e.bound, 3.0);
  EXPECT_TRUE(r.res.pairs.empty());
  // Without implications nothing is recorded; the global bound stays.
  r = probe(p, false);
  EXPECT_EQ(r.lb[1], 1.0);
  EXPECT_TRUE(r.res.impls.empty());
  EXPECT_EQ(r.res.implications, 0);

  // y continuous in [0, 10] with y + 8x <= 10: x = 1 => y <= 2.
  p = makeprob({{8, 1}}, {-inf}, {10}, {0, 0}, {1, 10}, {1, 0});
  r = probe(p);
  ASSERT_TRUE(r.feasible);
  ASSERT_EQ(r.res.impls.size(), 1u);
  EXPECT_EQ(r.res.impls[0].value, 1);
  EXPECT_TRUE(r.res.impls[0].upper);
  EXPECT_NEAR(r.res.impls[0].bound, 2.0, 1e-6);
  EXPECT_GE(r.res.impls[0].bound, 2.0);

  // Binaries x, z, y with x + z >= 1 and y - z >= 0: x = 0 forces z = 1 by
  // one row (the clique table's own pair) and y = 1 through two rows, so
  // "x = 0 and y = 0" is the one pair probing adds (from x and from y).
  p = makeprob({{1, 1, 0}, {0, -1, 1}}, {1, 0}, {inf, inf}, {0, 0, 0}, {1, 1, 1}, {1, 1, 1});
  r = probe(p);
  ASSERT_TRUE(r.feasible);
  EXPECT_TRUE(r.res.impls.empty());
  ASSERT_FALSE(r.res.pairs.empty());
  const std::vector<std::pair<int32_t, int32_t>> want = {{0, 0}, {2, 0}};
  for (const ZLMI_probepair &q : r.res.pairs) EXPECT_EQ(literals(q), want);
  // A probe that finds only pairs derives no counted implication.
  EXPECT_EQ(r.res.implications, 0);

  // The relations built without probing budget take the pair into the
  // clique table and the implication into x's derived table.
  ZLMI_probedrelations probed{r.res.impls, r.res.pairs, 0};
  ZLMI_relations rels;
  ZLMI_cliquetable table;
  std::vector<ZLMI_boundchange> fixings;
  std::vector<double> lb = r.lb, ub = r.ub;
  ASSERT_TRUE(
      ZLMI_relations_build(p, settings, lb.data(), ub.data(), 0, &rels, &table, &fixings, &probed));
  bool found = false;
  for (const auto &c : table.cliques)
    found |= c.size() == 2 && std::all_of(c.begin(), c.end(), [](ZLMI_literal l) {
               return (l.var == 0 || l.var == 2) && l.complemented == 1;
             });
  EXPECT_TRUE(found);
  p = makeprob({{2, 1}, {-1, 1}}, {3, 0}, {inf, inf}, {0, 0}, {1, 10}, {1, 1});
  r = probe(p);
  probed = {r.res.impls, r.res.pairs, 0};
  lb = r.lb, ub = r.ub;
  ASSERT_TRUE(
      ZLMI_relations_build(p, settings, lb.data(), ub.data(), 0, &rels, &table, &fixings, &probed));
  ASSERT_EQ(ZLMI_var_getnumimpls(rels, 0, 1, 1, 0), 1);
  EXPECT_EQ(ZLMI_var_getimpl(rels, 0, 0, 1, 1, 0).var, 1);
  EXPECT_EQ(ZLMI_var_getimpl(rels, 0, 0, 1, 1, 0).bound, 3.0);
  // With the budget to probe x itself, the relations' own probing has it.
  lb = r.lb, ub = r.ub;
  ASSERT_TRUE(ZLMI_relations_build(p, settings, lb.data(), ub.data(), 1000000, &rels, &table,
                                   &fixings, &probed));
  EXPECT_EQ(ZLMI_var_getnumimpls(rels, 0, 1, 1, 0), 1);
}

TEST(MioProbingNode, RecordsFirstChangesAndTakesThemBack)
{
  // x - y <= 0 and z - y >= 1 over binaries x, y and z in [1, 2]: x = 1
  // raises y to 1 and then z to 2.
  const ZLMI_prob p =
      makeprob({{1, -1, 0}, {0, -1, 1}}, {-inf, 1}, {0, inf}, {0, 0, 1}, {1, 1, 2}, {1, 1, 1});
  std::vector<double> lb = p.lb, ub = p.ub;
  ZLMI_propbox box;
  ASSERT_EQ(ZLMI_propbox_init(&box, p, nullptr, lb.data(), ub.data()), 0);
  ZLMI_probing node;
  ZLMI_probing_create(&node, p.numvar);
  // The second round records under the heuristics' names.
  for (int32_t round = 0; round < 2; ++round) {
    if (round == 0)
      ZLMI_probing_begin(&node, &box);
    else
      ZLMI_probing_startrecord(&node, &box);
    ASSERT_EQ(ZLMI_propbox_setbound(&box, 0, 1.0, false, -1), 0);
    ASSERT_EQ(ZLMI_propbox_setbound(&box, 0, 1.0, false, -1), 0);  // a second change, no record
    char infeasible = 0;
    ASSERT_EQ(ZLMI_propagate_marked(settings, &box, nullptr, &infeasible, nullptr, 1000), 0);
    ASSERT_EQ(infeasible, 0);
    EXPECT_EQ(lb, (std::vector<double>{1, 1, 2}));
    if (round == 1) {
      // Ended, the changes stay and the records are there.
      ZLMI_probing_stoprecord(&node);
      ASSERT_EQ(ZLMI_probing_getnumlbchanges(node), 3);
      EXPECT_EQ(ZLMI_probing_getnumubchanges(node), 0);
      for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(ZLMI_probing_getlbchangevar(node, i), i);
      EXPECT_EQ(lb, (std::vector<double>{1, 1, 2}));
      break;
    }
    ZLMI_probing_undo(&node, false);
    EXPECT_EQ(lb, p.lb);
    EXPECT_EQ(ub, p.ub);
    EXPECT_FALSE(box.changed);
    EXPECT_EQ(std::count(box.modified.begin(), box.modified.end(), 1), 0);
    ASSERT_EQ(ZLMI_probing_getnumlbchanges(node), 3);
    EXPECT_EQ(ZLMI_probing_getnumubchanges(node), 0);
    EXPECT_EQ(node.lowerpos, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(ZLMI_probing_getoldlb(node, 2), 1.0);
    EXPECT_EQ(ZLMI_probing_reachedlb(node, 2, lb[2]), 2.0);
    EXPECT_EQ(ZLMI_probing_reachedub(node, 2, ub[2]), 2.0);
  }
}

TEST(MioProbingRelations, LaterRecordsForgetWhatTheyChanged)
{
  ZLMI_probedrelations probed;
  probed.impls = {{0, 3, 1, true, 2.0}, {1, 2, 0, false, 1.0}, {4, 0, 1, false, 5.0}};
  probed.pairs = {{0, 1, 1, 1}, {1, 0, 3, 0}, {4, 1, 0, 0}};
  std::vector<char> changed(5, 0);
  ZLMI_probedrelations_forget(&probed, changed);
  EXPECT_EQ(probed.impls.size(), 3u);
  EXPECT_EQ(probed.pairs.size(), 3u);
  changed[3] = 1;  // named as implied variable and in a pair
  ZLMI_probedrelations_forget(&probed, changed);
  ASSERT_EQ(probed.impls.size(), 2u);
  EXPECT_EQ(probed.impls[0].x, 1);
  EXPECT_EQ(probed.impls[1].x, 4);
  ASSERT_EQ(probed.pairs.size(), 2u);
  EXPECT_EQ(probed.pairs[1].x, 4);
  changed[4] = 1;  // named as the probed binary
  ZLMI_probedrelations_forget(&probed, changed);
  EXPECT_EQ(probed.impls.size(), 1u);
  EXPECT_EQ(probed.pairs.size(), 1u);
}

// A random problem over four binaries and two small integers with
// inequality rows, some of them chains between binaries.
ZLMI_prob randomprob(std::mt19937 &rng)
{
  std::uniform_int_distribution<int> coef(-3, 3), side(-3, 6), pick(0, 3);
  const int32_t n = 6, m = 3 + pick(rng) % 3;
  std::vector<std::vector<double>> rows(m, std::vector<double>(n));
  std::vector<double> rlo(m), rup(m), lb(n), ub(n);
  std::vector<char> isint(n, 1);
  for (int32_t j = 0; j < n; ++j) {
    lb[j] = j < 4 ? 0 : -pick(rng) % 2;
    ub[j] = j < 4 ? 1 : lb[j] + 1 + pick(rng);
  }
  for (int32_t i = 0; i < m; ++i) {
    if (pick(rng) == 0) {  // a - b >= 0 or a + b >= 1 over two binaries
      const int32_t a = pick(rng), b = (a + 1 + pick(rng) % 3) % 4;
      const bool sum = pick(rng) % 2 == 0;
      rows[i][a] = 1;
      rows[i][b] = sum ? 1 : -1;
      rlo[i] = sum ? 1 : 0;
      rup[i] = inf;
      continue;
    }
    for (int32_t j = 0; j < n; ++j) rows[i][j] = pick(rng) == 0 ? 0 : coef(rng);
    const double a = side(rng), b = side(rng);
    rlo[i] = pick(rng) == 0 ? -inf : std::min(a, b);
    rup[i] = pick(rng) == 0 ? inf : std::max(a, b);
  }
  return makeprob(rows, rlo, rup, lb, ub, isint);
}

TEST(MioProbingRelations, RandomFindingsHoldAtEveryIntegerPoint)
{
  int64_t impls = 0, pairs = 0, loadedimpls = 0, loadedcliques = 0;
  const auto check = [&](const ZLMI_prob &p, const std::vector<std::vector<double>> &pts,
                         const Probed &r) {
    impls += static_cast<int64_t>(r.res.impls.size());
    pairs += static_cast<int64_t>(r.res.pairs.size());
    for (const auto &x : pts) {
      for (const ZLMI_probeimpl &e : r.res.impls) EXPECT_TRUE(holds(e, x)) << e.x << " " << e.y;
      for (const ZLMI_probepair &e : r.res.pairs) EXPECT_TRUE(holds(e, x)) << e.x << " " << e.y;
    }
    // The relations over the probed bounds with all of it loaded (no
    // budget of their own) keep every point, and so does propagating them
    // from each binary's fixing.
    ZLMI_probedrelations probed{r.res.impls, r.res.pairs, 0};
    ZLMI_relations rels;
    ZLMI_cliquetable table;
    std::vector<ZLMI_boundchange> fixings;
    std::vector<double> lb = r.lb, ub = r.ub;
    if (!ZLMI_relations_build(p, settings, lb.data(), ub.data(), 0, &rels, &table, &fixings,
                              &probed)) {
      EXPECT_TRUE(pts.empty());
      return;
    }
    loadedimpls += rels.numderived;
    loadedcliques += ZLMI_cliquetable_getnumcliques(table);
    for (const auto &x : pts) {
      for (int32_t j = 0; j < p.numvar; ++j) {
        EXPECT_GE(x[j], lb[j]);
        EXPECT_LE(x[j], ub[j]);
        for (int32_t l = 0; l < 2; ++l)
          for (int32_t d = 0; d < 2; ++d)
            for (int32_t q = 0; q < ZLMI_var_getnumimpls(rels, j, l, d, 0); ++q) {
              if (x[j] != 1.0 - l) continue;
              const ZLMI_implentry &e = ZLMI_var_getimpl(rels, j, q, l, d, 0);
              if (d == 0) EXPECT_LE(x[e.var], e.bound + 1e-9);
              if (d == 1) EXPECT_GE(x[e.var], e.bound - 1e-9);
            }
      }
      for (const auto &c : table.cliques) {
        int32_t truecount = 0;
        for (ZLMI_literal l : c) truecount += (x[l.var] == 1.0) != (l.complemented != 0);
        EXPECT_LE(truecount, 1);
      }
    }
    for (int32_t j = 0; j < 4; ++j)
      for (int32_t v = 0; v < 2; ++v) {
        if (lb[j] == ub[j]) continue;
        std::vector<double> l = lb, u = ub;
        l[j] = u[j] = v;
        const bool kept = ZLMI_relations_propagate(rels, table, p, settings, {j}, l.data(),
                                                   u.data(), 1000000, nullptr);
        bool any = false;
        for (const auto &x : pts) {
          if (x[j] != v) continue;
          any = true;
          for (int32_t k = 0; k < p.numvar; ++k) {
            EXPECT_GE(x[k], l[k]);
            EXPECT_LE(x[k], u[k]);
          }
        }
        if (any) EXPECT_TRUE(kept);
      }
  };
  probecase::randomruns(3000, 2029, randomprob, check);
  EXPECT_GT(impls, 300);
  EXPECT_GT(pairs, 300);
  EXPECT_GT(loadedimpls, 300);
  EXPECT_GT(loadedcliques, 300);
}

TEST(MioProbingRelations, ProbingCountsReachThePresolveStatistics)
{
  // y >= 3 - 3x and y >= x: probing raises y's bound to 1. Binaries w,
  // z1, z2, z3 with w + zi <= 1 and z1 + z2 + z3 >= 2: w = 1 fails through
  // all four rows, so probing fixes w = 0.
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  mioload::Model m;
  m.addvar(1, 0, 1, true);
  m.addvar(1, 0, 10, true);
  m.addvar(-1, 0, 1, true);
  for (int32_t k = 0; k < 3; ++k) m.addvar(1, 0, 1, true);
  m.addrow({3, 1, 0, 0, 0, 0}, 3, inf);
  m.addrow({-1, 1, 0, 0, 0, 0}, 0, inf);
  for (int32_t k = 0; k < 3; ++k) {
    std::vector<double> row = {0, 0, 1, 0, 0, 0};
    row[static_cast<size_t>(3 + k)] = 1;
    m.addrow(row, -inf, 1);
  }
  m.addrow({0, 0, 0, 1, 1, 1}, 2, inf);
  ZLMtask_t task = nullptr;
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  mioload::load(task, m);
  ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1);
  ASSERT_EQ(ZLM_putstrparam(task, ZLM_SPAR_MIO_DEBUG_STRING, "presolve_stat"), 0);
  testing::internal::CaptureStdout();
  ASSERT_EQ(ZLM_optimize(task), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  double obj = 0.0;
  ASSERT_EQ(ZLM_getprimalobj(task, ZLM_SOL_ITG, &obj), 0);
  EXPECT_NEAR(obj, 4.0, 1e-9);
  EXPECT_NE(out.find("ZLMI_PRESOLVETYPE_PROBING_BOUND_IMPROVEMENTS"), std::string::npos) << out;
  EXPECT_NE(out.find("ZLMI_PRESOLVETYPE_PROBING_BOUND_FIXED"), std::string::npos) << out;
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
}

}  // namespace
