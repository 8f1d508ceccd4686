// Relations between variables: the implication store and the variable-bound
// relations on hand-made cases, the implications found by probing and the
// clique table checked against every 0/1 point of small problems.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "cmio/include/cliquetable.h"
#include "cmio/include/mioopt.h"
#include "cmio/include/mioprob.h"
#include "cmio/include/miorel.h"
#include "cmio/include/miosett.h"
#include "cmio/include/separator.h"
#include "cmio/mioload.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

using mioload::makeprob;

bool rowsfeasible(const ZLMI_prob &p, const std::vector<double> &x)
{
  std::vector<double> act(p.numcon);
  ZLMI_prob_activities(p, x.data(), act.data());
  for (int32_t i = 0; i < p.numcon; ++i)
    if (act[i] < p.rlo[i] - 1e-9 || act[i] > p.rup[i] + 1e-9) return false;
  return true;
}

// Every 0/1 point of a pure binary problem within lb, ub that meets the rows.
std::vector<std::vector<double>> feasiblepoints(const ZLMI_prob &p, const double *lb,
                                                const double *ub)
{
  std::vector<std::vector<double>> out;
  for (uint32_t m = 0; m < (1u << p.numvar); ++m) {
    std::vector<double> x(p.numvar);
    bool inbox = true;
    for (int32_t j = 0; j < p.numvar; ++j) {
      x[j] = (m >> j) & 1u;
      inbox = inbox && x[j] >= lb[j] && x[j] <= ub[j];
    }
    if (inbox && rowsfeasible(p, x)) out.push_back(x);
  }
  return out;
}

std::vector<std::pair<int32_t, bool>> literals(const ZLMI_cliquetable &t, size_t i)
{
  std::vector<std::pair<int32_t, bool>> out;
  for (ZLMI_literal l : t.cliques[i])
    out.push_back({static_cast<int32_t>(l.var), l.complemented != 0});
  return out;
}

// Each variable's clique lists name exactly the cliques holding its literals.
void expectlistsconsistent(const ZLMI_cliquetable &t, const ZLMI_relations &rels)
{
  std::vector<std::vector<int32_t>> expect(2 * rels.vars.size());
  for (size_t i = 0; i < t.cliques.size(); ++i)
    for (ZLMI_literal l : t.cliques[i])
      expect[2 * l.var + l.complemented].push_back(static_cast<int32_t>(i));
  for (size_t j = 0; j < rels.vars.size(); ++j)
    for (int c = 0; c < 2; ++c) EXPECT_EQ(rels.vars[j].cliques[c], expect[2 * j + c]) << j;
}

TEST(MioImplications, StartFixingNarrowsByTheFixedLiteralsModelImplications)
{
  // Binaries 0 (start 1) and 1 (start 0), an integer 2 (start 3 up to
  // rounding) and continuous 3 and 4. Only the model implications of the
  // literal each binary is fixed at narrow: 0 at 1 gives x3 <= 4, 1 at 0
  // gives x4 >= 2; the other literals' and the derived ones do not.
  ZLMI_prob p = makeprob({}, {}, {}, {0, 0, 0, 0, 0}, {1, 1, 9, 10, 10}, {1, 1, 1, 0, 0});
  ZLMI_settings s;
  ZLMI_relations rels;
  ZLMI_relations_reset(&rels, p.numvar);
  ASSERT_EQ(ZLMI_var_addimpl(&rels, 0, 3, 0, 4.0, 0, 1), 0);
  ASSERT_EQ(ZLMI_var_addimpl(&rels, 0, 4, 1, 7.0, 1, 1), 0);
  ASSERT_EQ(ZLMI_var_addimpl(&rels, 0, 4, 0, 1.0, 0, 0), 0);
  ASSERT_EQ(ZLMI_var_addimpl(&rels, 1, 4, 1, 2.0, 1, 1), 0);
  ASSERT_EQ(ZLMI_var_addimpl(&rels, 1, 3, 0, 1.0, 0, 1), 0);
  // An implied bound looser than the current one leaves it.
  ASSERT_EQ(ZLMI_var_addimpl(&rels, 1, 4, 1, -3.0, 1, 1), 0);
  struct Case {
    double x2, slack;
    bool integral;
    std::vector<double> lb, ub;
  };
  const Case cases[] = {
      {3.000001, 0.0, true, {1, 0, 3, 0, 2}, {1, 0, 3, 4, 10}},
      {3.0, 0.25, true, {0.75, -0.25, 2.75, 0, 2}, {1.25, 0.25, 3.25, 4, 10}},
      // The walk stops at the fractional start of x2: x0 and x1 are fixed
      // with their implications, x2 keeps its bounds.
      {3.4, 0.0, false, {1, 0, 0, 0, 2}, {1, 0, 9, 4, 10}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "x2 " << c.x2 << " slack " << c.slack);
    std::vector<double> lb(p.lb), ub(p.ub);
    const std::vector<double> x = {1.0, 0.0, c.x2, 5.0, 5.0};
    EXPECT_EQ(zlmi_fix_to_startsol(s, p, rels, x, c.slack, lb.data(), ub.data()), c.integral);
    EXPECT_EQ(lb, c.lb);
    EXPECT_EQ(ub, c.ub);
  }
}

TEST(MioImplications, StoreCountsRemovesAndKeepsModelBookkeeping)
{
  ZLMI_relations rels;
  ZLMI_relations_reset(&rels, 4);
  for (int32_t l = 0; l < 2; ++l)
    for (int32_t r = 0; r < 2; ++r) EXPECT_EQ(ZLMI_var_getnumimpls(rels, 0, l, r, 0), 0);
  // Three derived entries in one list; removing entry 0 moves the last in.
  for (int32_t y = 1; y <= 3; ++y) ASSERT_EQ(ZLMI_var_addimpl(&rels, 0, y, 1, y, 1, 0), 0);
  EXPECT_EQ(ZLMI_var_getnumimplsin(rels, 0, 0), 3);
  ZLMI_var_removeimpl(&rels, 0, 0, 1, 1, 0);
  EXPECT_EQ(ZLMI_var_getnumimpls(rels, 0, 1, 1, 0), 2);
  EXPECT_EQ(ZLMI_var_getimpl(rels, 0, 0, 1, 1, 0).var, 3);
  EXPECT_EQ(rels.numderived, 2);
  // Model implications lock their owner and count at the implied variable;
  // the owner joins the implication-variable list once.
  ASSERT_EQ(ZLMI_var_addimpl(&rels, 2, 3, 1, 0.0, 0, 1), 0);
  ASSERT_EQ(ZLMI_var_addimpl(&rels, 2, 1, 0, 5.0, 1, 1), 0);
  EXPECT_EQ(rels.implvars, std::vector<int32_t>{2});
  EXPECT_EQ(rels.vars[2].downlocks, 1);
  EXPECT_EQ(rels.vars[2].uplocks, 1);
  EXPECT_EQ(rels.vars[3].implin, 1);
  EXPECT_EQ(ZLMI_var_getnumimplstotal(rels, 2), 2);
  // x2 = 0 forces x3 <= 0; x2 = 1 forces x1 >= 5; a fractional x2 forces nothing.
  EXPECT_TRUE(ZLMI_var_checkimpls(rels, 2, std::vector<double>{0, 9, 1e-7, 0}.data(), 1e-6, 1e-5));
  EXPECT_FALSE(ZLMI_var_checkimpls(rels, 2, std::vector<double>{0, 9, 1e-7, 1}.data(), 1e-6, 1e-5));
  EXPECT_FALSE(ZLMI_var_checkimpls(rels, 2, std::vector<double>{0, 4, 1, 0}.data(), 1e-6, 1e-5));
  EXPECT_TRUE(ZLMI_var_checkimpls(rels, 2, std::vector<double>{0, 4, 0.4, 1}.data(), 1e-6, 1e-5));
  ZLMI_var_removeimpl(&rels, 2, 0, 1, 0, 1);
  EXPECT_EQ(rels.vars[2].downlocks, 0);
  EXPECT_EQ(rels.vars[3].implin, 0);
}

TEST(MioImplications, CopiedRelationsKeepTheBookkeepingOfTheirNewOwner)
{
  // Source: x0 with two model implications, one derived one and a variable
  // bound of each side; the copies go to x0 and x1 of a fresh store.
  ZLMI_relations src;
  ZLMI_relations_reset(&src, 4);
  ASSERT_EQ(ZLMI_var_addimpl(&src, 0, 2, 1, 3.0, 0, 1), 0);
  ASSERT_EQ(ZLMI_var_addimpl(&src, 0, 3, 0, 1.0, 1, 1), 0);
  ASSERT_EQ(ZLMI_var_addimpl(&src, 0, 2, 0, 0.0, 0, 0), 0);
  ASSERT_EQ(ZLMI_var_addvlb(&src, 0, 2.0, 3, -1.0, ~4), 0);
  ASSERT_EQ(ZLMI_var_addvub(&src, 0, 1.0, 2, 0.5, 0), 0);
  ZLMI_relations dst;
  ZLMI_relations_reset(&dst, 4);
  ASSERT_EQ(ZLMI_var_copyrelations(&dst, 0, src, 0, false, false), 0);
  ASSERT_EQ(ZLMI_var_copyrelations(&dst, 1, src, 0, true, true), 0);
  // Model implications are always copied, with locks, incoming counts and
  // the implication-variable list following.
  EXPECT_EQ(ZLMI_prob_getnumimplvars(dst), 2);
  EXPECT_EQ(ZLMI_prob_getimplvar(dst, 0), 0);
  EXPECT_EQ(ZLMI_prob_getimplvar(dst, 1), 1);
  EXPECT_EQ(dst.vars[2].implin, 2);
  EXPECT_EQ(dst.vars[3].implin, 2);
  for (int32_t x = 0; x < 2; ++x) {
    EXPECT_EQ(dst.vars[x].uplocks, 1);
    EXPECT_EQ(dst.vars[x].downlocks, 1);
    EXPECT_EQ(ZLMI_var_getnumimplstotal(dst, x), 2);
    EXPECT_EQ(ZLMI_var_getimpl(dst, x, 0, 1, 0, 1).bound, 3.0);
  }
  // Derived implications and variable bounds only when asked for.
  EXPECT_EQ(ZLMI_var_getnumimplsin(dst, 0, 0), 0);
  EXPECT_EQ(ZLMI_var_getnumvlbs(dst, 0) + ZLMI_var_getnumvubs(dst, 0), 0);
  EXPECT_EQ(ZLMI_var_getnumimplsin(dst, 1, 0), 1);
  EXPECT_EQ(dst.numderived, 1);
  EXPECT_EQ(dst.nummodel, 4);
  ASSERT_EQ(ZLMI_var_getnumvlbs(dst, 1), 1);
  ASSERT_EQ(ZLMI_var_getnumvubs(dst, 1), 1);
  const ZLMI_vb &lo = ZLMI_var_getvlb(dst, 1, 0);
  EXPECT_EQ(ZLMI_vb_getcoef(lo), 2.0);
  EXPECT_EQ(ZLMI_vb_getvar(lo), 3);
  EXPECT_EQ(ZLMI_vb_getconst(lo), -1.0);
  EXPECT_EQ(ZLMI_vb_getkind(lo), ~4);
  EXPECT_EQ(ZLMI_vb_getvar(ZLMI_var_getvub(dst, 1, 0)), 2);
  // The source is left as it was.
  EXPECT_EQ(ZLMI_prob_getnumimplvars(src), 1);
  EXPECT_EQ(src.vars[2].implin, 1);

  // A whole store copied: the model implications always, the rest when
  // asked for; the list of implication variables in position order.
  ASSERT_EQ(ZLMI_var_addimpl(&dst, 3, 0, 1, 0.0, 0, 1), 0);
  ASSERT_EQ(ZLMI_var_addclique(&dst, 1, false, 0), 0);
  for (bool withall : {false, true}) {
    ZLMI_relations copy;
    ASSERT_EQ(ZLMI_relations_clone(dst, withall, withall, &copy), 0);
    EXPECT_EQ(copy.implvars, (std::vector<int32_t>{0, 1, 3}));
    EXPECT_EQ(copy.nummodel, dst.nummodel);
    EXPECT_EQ(copy.numderived, withall ? dst.numderived : 0);
    EXPECT_EQ(ZLMI_var_getnumvlbs(copy, 1), withall ? 1 : 0);
    EXPECT_EQ(ZLMI_var_getnumcliques(copy, 1, false), 0);
    for (int32_t x = 0; x < 4; ++x) {
      EXPECT_EQ(copy.vars[x].implin, dst.vars[x].implin) << x;
      EXPECT_EQ(copy.vars[x].uplocks, dst.vars[x].uplocks) << x;
      EXPECT_EQ(copy.vars[x].downlocks, dst.vars[x].downlocks) << x;
    }
  }

  // The list of implication variables: removing entry 0 moves the last in.
  ZLMI_prob_removeimplvar(&dst, 0);
  EXPECT_EQ(dst.implvars, (std::vector<int32_t>{3, 1}));
  ZLMI_var_addlocks(&dst, 3, 2, 1);
  EXPECT_EQ(dst.vars[3].downlocks, 3);  // one of its model implication
  EXPECT_EQ(dst.vars[3].uplocks, 1);
}

TEST(MioImplications, VariableBoundChosenBySlackThenDualWeightAndFoundByRowId)
{
  // Row id 0: x2 - 4 x0 <= 0; row id 1: x2 - 2 x1 <= 1 (x0, x1, x3 binary).
  ZLMI_prob p = makeprob({{-4, 0, 1, 0}, {0, -2, 1, 0}}, {-inf, -inf}, {0, 1}, {0, 0, 0, 0},
                         {1, 1, 10, 1}, {1, 1, 0, 1});
  ZLMI_relations rels;
  ZLMI_relations_reset(&rels, p.numvar);
  ASSERT_EQ(ZLMI_var_derivevbs(&rels, p, 2), 0);
  ASSERT_EQ(ZLMI_var_getnumvubs(rels, 2), 2);
  EXPECT_EQ(ZLMI_vb_getkind(ZLMI_var_getvub(rels, 2, 0)), 1);  // the upper side of row id 0
  EXPECT_EQ(ZLMI_vb_getkind(ZLMI_var_getvub(rels, 2, 1)), 2);
  const ZLMI_settings s;
  ZLMI_vbchoice choice;
  int64_t work = 0;
  // Slacks 0.5 and 1.5: the smaller wins; without duals a row's record
  // scores 0.
  const std::vector<double> apart = {0.5, 1, 1.5, 0};
  EXPECT_EQ(ZLMI_var_choosevb(rels, p, s, 2, apart.data(), nullptr, 10, false, &work, &choice),
            &ZLMI_var_getvub(rels, 2, 0));
  EXPECT_EQ(choice.slack, 0.5);
  EXPECT_EQ(choice.score, 0.0);
  EXPECT_EQ(work, 8);
  EXPECT_EQ(ZLMI_var_choosevb(rels, p, s, 2, apart.data(), nullptr, 10, true, &work, &choice),
            nullptr);  // no lower record
  EXPECT_EQ(choice.slack, 1e300);
  EXPECT_EQ(choice.score, -1e300);
  // Both tight: the larger dual weight of a fitting sign decides.
  const std::vector<double> tight = {0.5, 0.5, 2, 0};
  struct Case {
    std::vector<double> duals;
    int32_t taken;
    double weight;
  };
  const Case cases[] = {
      {{-0.5, -2}, 1, 2.0},  // row id 1 weighs more
      {{-0.5, 2}, 0, 0.5},   // a dual of the wrong sign weighs nothing
      {{-3, -2}, 0, 3.0},
  };
  for (const Case &c : cases) {
    const ZLMI_vb *vb =
        ZLMI_var_choosevb(rels, p, s, 2, tight.data(), c.duals.data(), 10, false, nullptr, &choice);
    EXPECT_EQ(vb, &ZLMI_var_getvub(rels, 2, c.taken)) << c.duals[1];
    EXPECT_EQ(choice.weight, c.weight);
    EXPECT_DOUBLE_EQ(choice.score, 0.001 + c.weight / 10);
  }
  // Row id 0 removed: row id 1 moves to position 0 and reads its dual
  // there; the record of the removed row scores 1e-4 and weighs nothing.
  ZLMI_prob_removecon(&p, 0);
  const std::vector<double> moved = {-2};
  EXPECT_EQ(
      ZLMI_var_choosevb(rels, p, s, 2, tight.data(), moved.data(), 10, false, nullptr, &choice),
      &ZLMI_var_getvub(rels, 2, 1));
  EXPECT_EQ(choice.weight, 2.0);
  const std::vector<double> none = {0.5};
  EXPECT_EQ(
      ZLMI_var_choosevb(rels, p, s, 2, tight.data(), none.data(), 10, false, nullptr, &choice),
      &ZLMI_var_getvub(rels, 2, 0));
  EXPECT_EQ(choice.score, 1e-4);
  EXPECT_EQ(choice.weight, 0.0);
  // A bound variable placed after x is never taken, nor, for an integer x
  // and z, a fractional coefficient.
  ZLMI_relations other;
  ZLMI_relations_reset(&other, p.numvar);
  ASSERT_EQ(ZLMI_var_addvub(&other, 2, 1.0, 3, 0.0, 0), 0);
  ASSERT_EQ(ZLMI_var_addvub(&other, 1, 0.5, 0, 0.0, 0), 0);
  EXPECT_EQ(ZLMI_var_choosevb(other, p, s, 2, tight.data(), nullptr, 10, false, nullptr, &choice),
            nullptr);
  EXPECT_EQ(ZLMI_var_choosevb(other, p, s, 1, tight.data(), nullptr, 10, false, nullptr, &choice),
            nullptr);
  ASSERT_EQ(ZLMI_var_addvub(&other, 1, 1.0, 0, 0.0, 0), 0);
  EXPECT_EQ(ZLMI_var_choosevb(other, p, s, 1, tight.data(), nullptr, 10, false, nullptr, &choice),
            &ZLMI_var_getvub(other, 1, 1));
  EXPECT_EQ(choice.score, -0.0);
}

TEST(MioImplications, VariableBoundsFromRowsImplicationsAndIndicators)
{
  // Row 0: 2 x0 + 4 x1 >= 6 (x1 integer); row 1: -2 x0 + 4 x1 >= 6;
  // row 2: x2 - 8 x3 <= 0 (x3 binary).
  ZLMI_prob p = makeprob({{2, 4, 0, 0}, {-2, 4, 0, 0}, {0, 0, 1, -8}}, {6, 6, -inf}, {inf, inf, 0},
                         {0, 0, 0, 0}, {10, 5, 8, 1}, {0, 1, 0, 1});
  ZLMI_relations rels;
  ZLMI_relations_reset(&rels, p.numvar);
  ASSERT_EQ(ZLMI_var_derivevbs(&rels, p, 0), 0);
  ASSERT_EQ(rels.vars[0].vlbs.size(), 1u);
  ASSERT_EQ(rels.vars[0].vubs.size(), 1u);
  const ZLMI_vb &lo = rels.vars[0].vlbs[0];
  EXPECT_EQ(lo.coef, -2.0);
  EXPECT_EQ(lo.constant, 3.0);
  EXPECT_EQ(lo.var, 1);
  EXPECT_EQ(lo.kind, ~0);
  const ZLMI_vb &up = rels.vars[0].vubs[0];
  EXPECT_EQ(up.coef, 2.0);
  EXPECT_EQ(up.constant, -3.0);
  EXPECT_EQ(up.kind, ~1);
  const std::vector<double> point = {0, 0, 0, 4};
  EXPECT_EQ(ZLMI_vb_eval(ZLMI_vb{2.0, 3, -1.0, 0}, point.data()), 7.0);

  // x3 = 0 implies x2 <= 5 on x2 in [0, 8]: x2 <= 3 x3 + 5.
  ASSERT_EQ(ZLMI_var_addvbfromimpl(&rels, p.lb.data(), p.ub.data(), 3, 2, 1, 5.0, 0), 0);
  ASSERT_EQ(rels.vars[2].vubs.size(), 1u);
  EXPECT_EQ(rels.vars[2].vubs[0].coef, 3.0);
  EXPECT_EQ(rels.vars[2].vubs[0].constant, 5.0);
  EXPECT_EQ(ZLMI_var_getindicator(rels, p, p.lb.data(), p.ub.data(), 2), -1);  // constant 5
  ZLMI_var_removevub(&rels, 2, 0);
  ASSERT_EQ(ZLMI_var_derivevbs(&rels, p, 2), 0);  // x2 <= 8 x3
  EXPECT_EQ(ZLMI_var_getindicator(rels, p, p.lb.data(), p.ub.data(), 2), 3);
  EXPECT_EQ(ZLMI_var_getindicator(rels, p, p.lb.data(), p.ub.data(), 0), -1);  // lower side open

  // The best relation at a point, within the magnitude limit.
  ASSERT_EQ(ZLMI_var_addvlb(&rels, 0, 1.0, 3, 4.0, 0), 0);
  double v = 0.0;
  const std::vector<double> at = {0, 1, 0, 1};
  EXPECT_EQ(ZLMI_var_bestvlb(rels, p, p.lb.data(), p.ub.data(), 0, at.data(), 1e6, false, &v),
            &rels.vars[0].vlbs[1]);
  EXPECT_EQ(v, 5.0);
  EXPECT_EQ(ZLMI_var_bestvlb(rels, p, p.lb.data(), p.ub.data(), 0, at.data(), 3.5, false, &v),
            &rels.vars[0].vlbs[0]);
  EXPECT_EQ(ZLMI_var_bestvub(rels, p, p.lb.data(), p.ub.data(), 0, at.data(), 1e6, true, &v),
            nullptr);  // x1 is not binary
  EXPECT_EQ(v, inf);
}

TEST(MioCliqueTable, KnapsackCliquesAndCleanup)
{
  // 5 x0 + 4 x1 + 2 x2 + x3 <= 6: cliques {x0, x1} and {x0, x2}.
  ZLMI_prob p = makeprob({{5, 4, 2, 1}}, {-inf}, {6}, {0, 0, 0, 0}, {1, 1, 1, 1}, {1, 1, 1, 1});
  ZLMI_relations rels;
  ZLMI_relations_reset(&rels, p.numvar);
  ZLMI_cliquetable t;
  ZLMI_cliquetable_build(&t, p, p.lb.data(), p.ub.data(), &rels);
  ASSERT_EQ(ZLMI_cliquetable_getnumcliques(t), 2);
  using L = std::vector<std::pair<int32_t, bool>>;
  EXPECT_EQ(literals(t, 0), (L{{0, false}, {1, false}}));
  EXPECT_EQ(literals(t, 1), (L{{0, false}, {2, false}}));
  EXPECT_EQ(t.membercount, 4);
  expectlistsconsistent(t, rels);

  // Negative coefficients give complemented literals: -x0 - x1 >= -1 + ... :
  // x0 + x1 >= 1 is (1 - x0) + (1 - x1) <= 1.
  ZLMI_prob q = makeprob({{1, 1, 0}}, {1}, {inf}, {0, 0, 0}, {1, 1, 1}, {1, 1, 1});
  ZLMI_relations qr;
  ZLMI_relations_reset(&qr, q.numvar);
  ZLMI_cliquetable qt;
  ZLMI_cliquetable_build(&qt, q, q.lb.data(), q.ub.data(), &qr);
  ASSERT_EQ(ZLMI_cliquetable_getnumcliques(qt), 1);
  EXPECT_EQ(literals(qt, 0), (L{{1, true}, {0, true}}));

  // Cleanup cases on three binaries.
  struct ccase {
    std::vector<std::vector<std::pair<int32_t, bool>>> cliques;
    std::vector<double> lb, ub;
    bool infeasible;
    std::vector<double> lbafter, ubafter;
    int64_t left;
  };
  const std::vector<ccase> cases = {
      // {x, y, x}: x is forced to 0.
      {{{{0, false}, {1, false}, {0, false}}},
       {0, 0, 0},
       {1, 1, 1},
       false,
       {0, 0, 0},
       {0, 1, 1},
       0},
      // ... and infeasible when x is fixed at 1.
      {{{{0, false}, {1, false}, {0, false}}}, {1, 0, 0}, {1, 1, 1}, true, {}, {}, 0},
      // {x, not x, y}: y is forced to 0 and the clique dropped.
      {{{{0, false}, {0, true}, {1, false}}}, {0, 0, 0}, {1, 1, 1}, false, {0, 0, 0}, {1, 0, 1}, 0},
      // A literal true at the bounds forces the others false.
      {{{{0, true}, {1, false}, {2, false}}}, {0, 0, 0}, {0, 1, 1}, false, {0, 0, 0}, {0, 0, 0}, 0},
      // Literals false at the bounds leave; the clique stays with two.
      {{{{0, false}, {1, false}, {2, true}}, {{1, false}, {2, false}}},
       {0, 0, 0},
       {0, 1, 1},
       false,
       {0, 0, 0},
       {0, 1, 1},
       2},
  };
  for (size_t k = 0; k < cases.size(); ++k) {
    const ccase &c = cases[k];
    SCOPED_TRACE(k);
    ZLMI_prob r = makeprob({}, {}, {}, c.lb, c.ub, {1, 1, 1});
    ZLMI_relations rr;
    ZLMI_relations_reset(&rr, 3);
    ZLMI_cliquetable ct;
    for (const auto &cl : c.cliques) {
      std::vector<ZLMI_literal> lits;
      for (auto [j, neg] : cl) lits.push_back({static_cast<uint32_t>(j), neg ? 1u : 0u});
      ZLMI_cliquetable_addclique(&ct, &rr, lits.data(), static_cast<int32_t>(lits.size()));
    }
    std::vector<double> lb = c.lb, ub = c.ub;
    EXPECT_EQ(ZLMI_cliquetable_cleanup(&ct, r, lb.data(), ub.data(), &rr, nullptr), c.infeasible);
    if (c.infeasible) continue;
    EXPECT_EQ(lb, c.lbafter);
    EXPECT_EQ(ub, c.ubafter);
    EXPECT_EQ(ZLMI_cliquetable_getnumcliques(ct), c.left);
    expectlistsconsistent(ct, rr);
  }
}

// Random small binary problems: every implication probing finds and every
// clique of the table holds at every feasible 0/1 point, and the fixings
// of probing and cleanup keep every feasible point.
TEST(MioCliqueTable, ProbingImplicationsAndCliquesHoldAtEveryFeasiblePoint)
{
  std::mt19937 gen(17);
  const ZLMI_settings s;
  int64_t cliques = 0, impls = 0;
  for (int trial = 0; trial < 60; ++trial) {
    const int32_t n = 4 + static_cast<int32_t>(gen() % 6);
    const int32_t m = 1 + static_cast<int32_t>(gen() % 4);
    std::vector<std::vector<double>> rows(m, std::vector<double>(n, 0.0));
    std::vector<double> rlo(m, -inf), rup(m, inf);
    for (int32_t i = 0; i < m; ++i) {
      double pos = 0.0;
      for (int32_t j = 0; j < n; ++j)
        if (gen() % 3 != 0) {
          rows[i][j] = static_cast<double>(static_cast<int>(gen() % 13) - 4);
          pos += std::max(rows[i][j], 0.0);
        }
      const double b = std::floor(pos * std::uniform_real_distribution<double>(0.2, 0.7)(gen));
      if (gen() % 4 == 0)
        rlo[i] = -b;
      else
        rup[i] = b;
    }
    ZLMI_prob p = makeprob(rows, rlo, rup, std::vector<double>(n, 0.0), std::vector<double>(n, 1.0),
                           std::vector<char>(n, 1));
    const auto feasible = feasiblepoints(p, p.lb.data(), p.ub.data());
    ZLMI_relations rels;
    ZLMI_cliquetable t;
    std::vector<ZLMI_boundchange> fixings;
    std::vector<double> lb = p.lb, ub = p.ub;
    const bool ok = ZLMI_relations_build(p, s, lb.data(), ub.data(), 1000000, &rels, &t, &fixings);
    if (!ok) {
      EXPECT_TRUE(feasible.empty()) << trial;
      continue;
    }
    for (const auto &x : feasible) {
      for (int32_t j = 0; j < n; ++j) {
        EXPECT_GE(x[j], lb[j]) << trial;
        EXPECT_LE(x[j], ub[j]) << trial;
        for (int32_t l = 0; l < 2; ++l)
          for (int32_t r = 0; r < 2; ++r)
            for (int32_t q = 0; q < ZLMI_var_getnumimpls(rels, j, l, r, 0); ++q) {
              if (x[j] != 1.0 - l) continue;
              const ZLMI_implentry &e = ZLMI_var_getimpl(rels, j, q, l, r, 0);
              if (r == 0) EXPECT_LE(x[e.var], e.bound + 1e-9) << trial;
              if (r == 1) EXPECT_GE(x[e.var], e.bound - 1e-9) << trial;
            }
      }
      for (const auto &c : t.cliques) {
        int32_t truecount = 0;
        for (ZLMI_literal l : c) truecount += (x[l.var] == 1.0) != (l.complemented != 0);
        EXPECT_LE(truecount, 1) << trial;
      }
    }
    for (const auto &c : t.cliques) EXPECT_GE(c.size(), 2u);
    expectlistsconsistent(t, rels);
    // Fixing two binaries and propagating the relations keeps every
    // feasible point that agrees with the fixings, and finds the bounds
    // empty only when none does.
    for (int k = 0; k < 8; ++k) {
      const int32_t a = static_cast<int32_t>(gen() % n), b = static_cast<int32_t>(gen() % n);
      const double va = static_cast<double>(gen() % 2), vb = static_cast<double>(gen() % 2);
      std::vector<double> plb = lb, pub = ub;
      plb[a] = std::max(plb[a], va);
      pub[a] = std::min(pub[a], va);
      plb[b] = std::max(plb[b], vb);
      pub[b] = std::min(pub[b], vb);
      if (plb[a] > pub[a] || plb[b] > pub[b]) continue;
      const bool kept =
          ZLMI_relations_propagate(rels, t, p, s, {a, b}, plb.data(), pub.data(), 1000000, nullptr);
      for (const auto &x : feasible) {
        if (x[a] != va || x[b] != vb) continue;
        EXPECT_TRUE(kept) << trial;
        for (int32_t j = 0; j < n && kept; ++j) {
          EXPECT_GE(x[j], plb[j]) << trial;
          EXPECT_LE(x[j], pub[j]) << trial;
        }
      }
    }
    cliques += ZLMI_cliquetable_getnumcliques(t);
    impls += rels.numderived;
  }
  // The cases are not vacuous.
  EXPECT_GT(cliques, 50);
  EXPECT_GT(impls, 50);
}

}  // namespace

namespace {

TEST(MioImplications, ProblemCountsAndStatisticsOverTheRelations)
{
  // x0 binary, x1 integer in [0, 4], x2 continuous, x3 fixed; two rows.
  ZLMI_prob p = makeprob({{1, 1, 1, 0}, {0, 2, 0, 1}}, {-inf, 0}, {4, inf}, {0, 0, 0, 2},
                         {1, 4, 9, 2}, {1, 1, 0, 0});
  ZLMI_relations rels;
  ZLMI_relations_reset(&rels, p.numvar);
  // x0 = 1 forces x1 <= 2 (model) and x1 >= 1 (derived); x2 <= 9 x0.
  ASSERT_EQ(ZLMI_var_addimpl(&rels, 0, 1, 1, 2.0, 0, 1), 0);
  ASSERT_EQ(ZLMI_var_addimpl(&rels, 0, 1, 1, 1.0, 1, 0), 0);
  ASSERT_EQ(ZLMI_var_addvub(&rels, 2, 9.0, 0, 0.0, 0), 0);
  EXPECT_EQ(ZLMI_prob_getnumimpls(p, rels), 1);
  EXPECT_EQ(ZLMI_prob_getnumvubs(p, rels), 1);
  EXPECT_EQ(ZLMI_prob_getnumvlbs(p, rels), 0);
  testing::internal::CaptureStdout();
  ZLMI_prob_printstats(p, &rels);
  ZLMI_prob_printstats(p, nullptr);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string lines =
      "Variables                      4\n"
      "  General integer              1\n"
      "  Binary                       1\n"
      "  Cont.                        1\n"
      "  Fixed                        1\n"
      "Constraints                    2\n"
      "ANZ                            5\n";
  EXPECT_EQ(out, lines + "Implicaitons 1\nVariable bounds 1\n" + lines +
                     "Implicaitons 0\nVariable bounds 0\n");
}

}  // namespace
