// Reformulation driver end to end: the optimizer problem that it assembles,
// bound merging and crossed-bound certificates, and a solution of the
// optimizer problem mapped back to the problem as handed in, checked against
// that problem's own rows, bounds and cones.
#include <gtest/gtest.h>

#include <cmath>

#include "conic_fixture.h"
#include "optimize/conic/conic_build.h"
#include "zolma.h"

namespace {

struct Reformulated {
  ConicProblem &p;
  conicoptprobt *op = nullptr;
  int32_t result = -1;
  explicit Reformulated(ConicProblem &q) : p(q)
  {
    q.create();
    conic_free(&q.rec);
    result = conic_reformulate(q.me.env(), q.me.menv()->buffers, q.me.menv(), int32_t(q.con.size()),
                               int32_t(q.var.size()), int32_t(q.bardim.size()), q.bardim.data(),
                               int32_t(q.cones.size()), q.cc.data(), q.c.data(), q.barc, q.cfix,
                               q.acolptr.data(), q.acollen.data(), q.arowidx.data(), q.aval.data(),
                               q.bara, q.bkc.data(), q.blc.data(), q.buc.data(), q.bkx.data(),
                               q.blx.data(), q.bux.data(), q.cones.data(), q.members.data(),
                               int64_t(q.frowlen.size()), q.frowptr.data(), q.frowlen.data(),
                               q.frowvar.data(), q.frowval.data(), q.frowconst.data(), &q.rec, &op);
  }
  ~Reformulated() { conic_freeoptprob(&op); }
  // Activity of optimizer row r at the optimizer's x.
  double rowact(int32_t r) const
  {
    double s = 0.0;
    for (int32_t c = 0; c < op->numcol; ++c)
      for (int64_t e = op->colstart[c]; e < op->colstart[c] + op->collen[c]; ++e)
        if (op->rowidx[e] == r) s += op->val[e] * op->x[c];
    return s;
  }
};

TEST(ConicDriver, QuadraticConeSolutionMapsBack)
{
  // min t  s.t.  x + y = 1,  (t, x, y) in the quadratic cone.
  ConicProblem p;
  p.con = {{1.0, 1.0}};
  p.var = {{-kInf, kInf}, {-kInf, kInf}, {-kInf, kInf}};
  p.c = {1.0, 0.0, 0.0};
  p.column({});
  p.column({{0, 1.0}});
  p.column({{0, 1.0}});
  p.cone(CONIC_QUAD, {p.frow({0}, {1.0}, 0.0), p.frow({1}, {1.0}, 0.0), p.frow({2}, {1.0}, 0.0)});
  Reformulated r(p);
  ASSERT_EQ(r.result, 0);
  ASSERT_NE(r.op, nullptr);
  conicoptprobt *op = r.op;
  EXPECT_EQ(op->numrow, 1);
  EXPECT_EQ(op->numcol, 3);
  EXPECT_EQ(op->numcone, 1);
  EXPECT_EQ(op->groupcount[1], 1);
  EXPECT_EQ(op->b[0], 1.0);
  EXPECT_EQ(op->c[0], 1.0);
  // Optimal point and duals of the optimizer problem.
  double h = 0.5, t = std::sqrt(0.5);
  op->x[0] = t;
  op->x[1] = h;
  op->x[2] = h;
  op->y[0] = t;
  op->conedual[0] = 1.0;
  op->conedual[1] = -t;
  op->conedual[2] = -t;
  op->prosta = ZLM_PRO_STA_PRIM_AND_DUAL_FEAS;
  op->solsta = ZLM_SOL_STA_OPTIMAL;
  op->conesta[0] = 1;
  ASSERT_DOUBLE_EQ(r.rowact(0), op->b[0]);
  ASSERT_EQ(conic_getsolution(op, p.rec), 0);
  ConicProblem::Restored s = p.undo();
  EXPECT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
  // Independent residuals on the problem as handed in.
  EXPECT_NEAR(s.xx[1] + s.xx[2], 1.0, 1e-12);
  EXPECT_NEAR(s.xc[0], 1.0, 1e-12);
  EXPECT_GE(s.xx[0], std::hypot(s.xx[1], s.xx[2]) - 1e-12);
  EXPECT_NEAR(s.xx[0], t, 1e-12);
  // Dual: c - A^T y = F^T u on the cone members.
  EXPECT_NEAR(1.0 - 0.0, s.memberdual[0], 1e-12);
  EXPECT_NEAR(0.0 - s.y[0], s.memberdual[1], 1e-12);
  EXPECT_EQ(s.conesta[0], 1);
}

TEST(ConicDriver, BoundedMemberVariableIsScaledIntoItsColumn)
{
  // Member 2 x + 1 of a quadratic cone with x >= 0.5 and objective 4 x.
  ConicProblem p;
  p.con = {{3.0, 3.0}};
  p.var = {{-kInf, kInf}, {0.5, kInf}};
  p.c = {0.0, 4.0};
  p.column({});
  p.column({{0, 6.0}});
  p.cone(CONIC_QUAD, {p.frow({0}, {1.0}, 0.0), p.frow({1}, {2.0}, 1.0)});
  Reformulated r(p);
  ASSERT_EQ(r.result, 0);
  ASSERT_NE(r.op, nullptr);
  conicoptprobt *op = r.op;
  int32_t col = op->conestart[0] + 1;
  EXPECT_EQ(op->c[col], 2.0);
  EXPECT_EQ(op->cfix, -2.0);
  EXPECT_EQ(op->bnd[op->colbnd[col]], -2.0);
  EXPECT_EQ(op->val[op->colstart[col]], 3.0);
  EXPECT_EQ(op->b[0], 3.0 + 3.0);
  // A point: x = 0.5 (member 2), t = 2.
  op->x[op->conestart[0]] = 2.0;
  op->x[col] = 2.0;
  op->solsta = ZLM_SOL_STA_OPTIMAL;
  op->bndsta[op->colbnd[col]] = 3;
  op->bnddual[op->colbnd[col]] = -1.5;
  ASSERT_EQ(conic_getsolution(op, p.rec), 0);
  ConicProblem::Restored s = p.undo();
  EXPECT_EQ(s.xx[1], 0.5);
  EXPECT_EQ(s.skx[1], ZLM_SK_LOW);
  EXPECT_EQ(s.slx[1], 3.0);
  EXPECT_NEAR(6.0 * s.xx[1], 3.0, 1e-12);
}

TEST(ConicDriver, NearlyEqualConstraintBoundsAreMerged)
{
  struct Case {
    double up;
    bool merged;
  } cases[] = {{1.0 + 1e-9, true}, {1.0 + 2e-8, false}};
  for (const Case &t : cases) {
    ConicProblem p;
    p.con = {{1.0, t.up}};
    p.var = {{0.0, kInf}};
    p.column({{0, 1.0}});
    Reformulated r(p);
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(conic_isfixed(p.rec->bkc, 0), true);  // fixed either way: merged or made an equality
    if (t.merged) EXPECT_EQ(p.rec->blc[0], 0.5 * t.up + 0.5 * 1.0);
    else EXPECT_EQ(p.rec->numvar, 2);  // a slack carries the range
  }
}

TEST(ConicDriver, CrossedBoundsGiveACertificateAndNoOptimizerProblem)
{
  ConicProblem p;
  p.con = {{1.0, 1.0 - 2e-8}};
  p.var = {{2.0, 1.0}, {-kInf, kInf}};
  p.column({{0, 1.0}});
  p.cone(CONIC_QUAD, {p.frow({1}, {1.0}, 0.0)});
  Reformulated r(p);
  ASSERT_EQ(r.result, 0);
  EXPECT_EQ(r.op, nullptr);
  EXPECT_EQ(p.rec->prosta, ZLM_PRO_STA_PRIM_INFEAS);
  EXPECT_EQ(p.rec->solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
  EXPECT_EQ(p.rec->skc[0], ZLM_SK_INF);
  EXPECT_EQ(p.rec->slc[0], 1.0);
  EXPECT_EQ(p.rec->suc[0], 1.0);
  EXPECT_EQ(p.rec->skx[0], ZLM_SK_SUPBAS);
}

TEST(ConicDriver, SemidefiniteTwoByTwoBlockEndToEnd)
{
  // min <I, X>  s.t.  X_21 = 1 (as <[[0,.5],[.5,0]], X> = 1), X psd of order 2.
  ConicProblem p;
  p.con = {{1.0, 1.0}};
  p.bardim = {2};
  p.barc = mosm_create(p.me.env(), p.me.menv(), 1, 1, 1, 2);
  mosm_addrows(p.barc, 1);
  p.bara = mosm_create(p.me.env(), p.me.menv(), 1, 1, 1, 1);
  mosm_addrows(p.bara, 1);
  int32_t dr[] = {0, 1}, dc[] = {0, 1}, orow[] = {1}, ocol[] = {0};
  double ones[] = {1.0, 1.0}, half[] = {0.5};
  mosm_beginblock(p.barc, 2);
  mosm_addmat(p.barc, 0, 2, dr, dc, ones);
  mosm_endblock(p.barc);
  mosm_beginblock(p.bara, 2);
  mosm_addmat(p.bara, 0, 1, orow, ocol, half);
  mosm_endblock(p.bara);
  Reformulated r(p);
  ASSERT_EQ(r.result, 0);
  ASSERT_NE(r.op, nullptr);
  conicoptprobt *op = r.op;
  EXPECT_EQ(op->numbar, 0);
  EXPECT_EQ(op->groupcount[2], 1);
  ASSERT_EQ(op->numcol, 3);
  // Optimum X = [[1,1],[1,1]]: x11 = x22 = 1, z = sqrt(2).
  op->x[0] = 1.0;
  op->x[1] = 1.0;
  op->x[2] = std::sqrt(2.0);
  EXPECT_NEAR(r.rowact(0), op->b[0], 1e-12);
  op->solsta = ZLM_SOL_STA_OPTIMAL;
  ASSERT_EQ(conic_getsolution(op, p.rec), 0);
  ConicProblem::Restored s = p.undo();
  // Restored packed block (x11, x21, x22) satisfies the constraint and is psd.
  EXPECT_NEAR(2 * 0.5 * s.barx[1], 1.0, 1e-12);
  EXPECT_GE(s.barx[0] * s.barx[2] - s.barx[1] * s.barx[1], -1e-12);
  EXPECT_NEAR(s.barx[0] + s.barx[2], 2.0, 1e-12);
}

}  // namespace
