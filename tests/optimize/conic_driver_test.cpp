// Reformulation driver end to end: the optimizer problem that it assembles,
// bound merging and crossed-bound certificates, and a solution of the
// optimizer problem mapped back to the problem as handed in, checked against
// that problem's own rows, bounds and cones.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <random>

#include "conic_fixture.h"
#include "cpub/memman.h"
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
  // min t  s.t.  x + y = 1,  t - y free,  (t, x, y) in the quadratic cone.
  ConicProblem p;
  p.con = {{1.0, 1.0}, {-kInf, kInf}};
  p.var = {{-kInf, kInf}, {-kInf, kInf}, {-kInf, kInf}};
  p.c = {1.0, 0.0, 0.0};
  p.column({{1, 1.0}});
  p.column({{0, 1.0}});
  p.column({{0, 1.0}, {1, -1.0}});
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
  EXPECT_NEAR(s.xc[1], s.xx[0] - s.xx[2], 1e-12);  // the free row of member variables
  EXPECT_GE(s.xx[0], std::hypot(s.xx[1], s.xx[2]) - 1e-12);
  EXPECT_NEAR(s.xx[0], t, 1e-12);
  // Dual: c - A^T y = F^T u on the cone members.
  EXPECT_NEAR(1.0 - 0.0, s.memberdual[0], 1e-12);
  EXPECT_NEAR(0.0 - s.y[0], s.memberdual[1], 1e-12);
  EXPECT_EQ(s.conesta[0], 1);
}

TEST(ConicDriver, ConstantConeMemberBecomesAFixedColumn)
{
  // min t  s.t.  x = 4,  (t, x, 3) in the quadratic cone: t = 5.
  ConicProblem p;
  p.con = {{4.0, 4.0}};
  p.var = {{-kInf, kInf}, {-kInf, kInf}};
  p.c = {1.0, 0.0};
  p.column({});
  p.column({{0, 1.0}});
  p.cone(CONIC_QUAD, {p.frow({0}, {1.0}, 0.0), p.frow({1}, {1.0}, 0.0), p.frow({}, {}, 3.0)});
  Reformulated r(p);
  ASSERT_EQ(r.result, 0);
  ASSERT_NE(r.op, nullptr);
  conicoptprobt *op = r.op;
  ASSERT_EQ(op->numconefx, 1);
  EXPECT_EQ(op->fxcols[0], op->conestart[0] + 2);
  EXPECT_EQ(op->fxval[0], 3.0);
  EXPECT_EQ(op->conefx[1], 1);
  op->x[op->conestart[0]] = 5.0;
  op->x[op->conestart[0] + 1] = 4.0;
  op->x[op->conestart[0] + 2] = 3.0;
  op->y[0] = 0.8;  // c - A^T y on the x column: 0 - 0.8
  op->conedual[0] = 1.0;
  op->conedual[1] = -0.8;
  op->conedual[2] = -0.6;
  op->solsta = ZLM_SOL_STA_OPTIMAL;
  EXPECT_NEAR(r.rowact(0), op->b[0], 1e-12);
  ASSERT_EQ(conic_getsolution(op, p.rec), 0);
  ConicProblem::Restored s = p.undo();
  EXPECT_NEAR(s.xx[1], 4.0, 1e-12);
  EXPECT_NEAR(s.xx[0], 5.0, 1e-12);
  EXPECT_GE(s.xx[0], std::hypot(s.xx[1], 3.0) - 1e-12);
  // The member duals lie in the (self-dual) cone and are complementary.
  EXPECT_GE(s.memberdual[0], std::hypot(s.memberdual[1], s.memberdual[2]) - 1e-12);
  EXPECT_NEAR(5.0 * s.memberdual[0] + 4.0 * s.memberdual[1] + 3.0 * s.memberdual[2], 0.0, 1e-12);
}

TEST(ConicDriver, LinearPartColumnsBoundsAndRestoredActivities)
{
  // x0 >= 0, x1 <= 3, 1 <= x2 <= 2, x3 = 2 (fixed); rows:
  // r0: x0 + x1 in [1, 5], r1: x2 - x3 >= -1, r2: x0 + x3 = 3, r3: x1 free.
  ConicProblem p;
  p.con = {{1.0, 5.0}, {-1.0, kInf}, {3.0, 3.0}, {-kInf, kInf}};
  p.var = {{0.0, kInf}, {-kInf, 3.0}, {1.0, 2.0}, {2.0, 2.0}};
  p.c = {1.0, 2.0, 3.0, 4.0};
  p.column({{0, 1.0}, {2, 1.0}});
  p.column({{0, 1.0}, {3, 1.0}});
  p.column({{1, 1.0}});
  p.column({{1, -1.0}, {2, 1.0}});
  Reformulated r(p);
  ASSERT_EQ(r.result, 0);
  ASSERT_NE(r.op, nullptr);
  conicoptprobt *op = r.op;
  conict *rec = p.rec;
  // Slacks of r0 (ranged) and r1 (lower only) are new one-sided/ranged columns.
  EXPECT_EQ(op->numcone, 0);
  EXPECT_EQ(op->numrow, 3);
  EXPECT_EQ(op->colsign[1], -1.0);
  int32_t c1 = op->varcol[1];
  EXPECT_EQ(op->c[c1], -2.0);
  EXPECT_EQ(op->bnd[op->colbnd[c1]], 3.0);
  EXPECT_EQ(op->cfix, 4.0 * 2.0);
  // A feasible point: x0 = 1, x1 = 2, x2 = 1.5, and the slacks that close the rows.
  double x0 = 1.0, x1 = 2.0, x2 = 1.5, x3 = 2.0;
  op->x[op->varcol[0]] = x0;
  op->x[c1] = -x1;
  op->x[op->varcol[2]] = x2;
  // Slacks: lower-only rows first (r1: row - s = -1), then ranged (r0: row - s = 0).
  op->x[op->varcol[4]] = x2 - x3 + 1.0;
  op->x[op->varcol[5]] = x0 + x1;
  op->solsta = ZLM_SOL_STA_OPTIMAL;
  for (int32_t row = 0; row < op->numrow; ++row) EXPECT_NEAR(r.rowact(row), op->b[row], 1e-12) << row;
  ASSERT_EQ(conic_getsolution(op, rec), 0);
  ConicProblem::Restored s = p.undo();
  EXPECT_EQ(s.xx[0], x0);
  EXPECT_EQ(s.xx[1], x1);
  EXPECT_EQ(s.xx[3], x3);
  EXPECT_NEAR(s.xc[0], x0 + x1, 1e-12);
  EXPECT_NEAR(s.xc[1], x2 - x3, 1e-12);
  EXPECT_NEAR(s.xc[2], x0 + x3, 1e-12);
  EXPECT_NEAR(s.xc[3], x1, 1e-12);
  EXPECT_EQ(s.skx[3], ZLM_SK_FIX);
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

TEST(ConicDriver, DualExponentialAndPowerChainSolutionsMapBack)
{
  // Variables s1, s2, s3 in a dual exponential cone, x0..x3, z in a power
  // cone with four left members; the constraint s1 + x0 = 3 ties them.
  ConicProblem p;
  p.con = {{3.0, 3.0}};
  p.var = std::vector<ConicBound>(8, {-kInf, kInf});
  p.column({{0, 1.0}});
  for (int j = 1; j < 8; ++j) p.column(j == 3 ? std::vector<std::pair<int32_t, double>>{{0, 1.0}}
                                              : std::vector<std::pair<int32_t, double>>{});
  p.cone(CONIC_DEXP, {p.frow({0}, {1.0}, 0.0), p.frow({1}, {1.0}, 0.0), p.frow({2}, {1.0}, 0.0)});
  std::vector<int64_t> rows;
  for (int32_t j = 3; j < 8; ++j) rows.push_back(p.frow({j}, {1.0}, 0.0));
  p.cone(CONIC_PPOW, rows, {0.25, 0.25, 0.25, 0.25});
  Reformulated r(p);
  ASSERT_EQ(r.result, 0);
  ASSERT_NE(r.op, nullptr);
  conicoptprobt *op = r.op;
  conict *rec = p.rec;
  EXPECT_EQ(op->groupcount[2], 1);  // the half-weight end of the chain
  EXPECT_EQ(op->groupcount[3], 1);  // the primal exponential cone
  EXPECT_EQ(op->groupcount[4], 2);  // two power cones of the chain
  // A point of the original cones: s = (2, -1, -1.5) (s1 >= -s3 exp(s2/s3 - 1)),
  // x = (1, 2, 3, 4), z below the geometric mean; chain variables as the
  // partial geometric means.
  std::vector<double> x(rec->numvar, 0.0);
  x[0] = 2.0;
  x[1] = -1.0;
  x[2] = -1.5;
  x[3] = 1.0;
  x[4] = 2.0;
  x[5] = 3.0;
  x[6] = 4.0;
  x[7] = 0.9 * std::pow(24.0, 0.25);
  ASSERT_EQ(rec->numvar, 10);
  x[8] = std::cbrt(2.0 * 3.0 * 4.0);
  x[9] = std::sqrt(3.0 * 4.0);
  int32_t M = op->numcol - op->numlin1 - op->numlin2;
  for (int32_t j = 0; j < rec->numvar; ++j) {
    ASSERT_NE(op->varmember[j], M) << j;
    op->x[op->conestart[0] + op->varmember[j]] = op->varscale[j] * x[j] + op->varshift[j];
  }
  op->solsta = ZLM_SOL_STA_OPTIMAL;
  EXPECT_NEAR(r.rowact(0), op->b[0], 1e-12);
  ASSERT_EQ(conic_getsolution(op, rec), 0);
  ConicProblem::Restored s = p.undo();
  for (int j = 0; j < 8; ++j) EXPECT_NEAR(s.xx[j], x[j], 1e-12) << j;
  EXPECT_NEAR(s.xx[0] + s.xx[3], 3.0, 1e-12);
  EXPECT_NEAR(s.xc[0], 3.0, 1e-12);
  double s1 = s.xx[0], s2 = s.xx[1], s3 = s.xx[2];
  EXPECT_TRUE(s3 < 0 && s1 >= -s3 * std::exp(s2 / s3 - 1.0));
  double gm = std::pow(s.xx[3] * s.xx[4] * s.xx[5] * s.xx[6], 0.25);
  EXPECT_GE(gm, std::fabs(s.xx[7]));
}

// The assembly as an affine map: for any values of the record's variables
// (fixed ones at their value) and the columns they give, the optimizer's
// objective equals the record's, each constraint row's residual equals the
// record constraint's, and every linking row holds. x receives the values;
// the optimizer's x the columns.
bool affineidentities(Reformulated &r, std::mt19937 &rng, std::vector<double> &x)
{
  conict *rec = r.p.rec;
  conicoptprobt *op = r.op;
  std::uniform_real_distribution<double> U(-2.0, 2.0);
  x.assign(rec->numvar, 0.0);
  std::vector<double> col(op->numcol, 0.0);
  for (int32_t j = 0; j < rec->numvar; ++j) x[j] = conic_isfixed(rec->bkx, j) ? rec->blx[j] : U(rng);
  auto frowval = [&](int64_t fr) {
    int32_t len;
    const int32_t *var;
    const double *val;
    double g;
    conic_getfrow(__LINE__, rec, fr, &len, &var, &val, &g);
    for (int32_t t = 0; t < len; ++t) g += val[t] * x[var[t]];
    return g;
  };
  for (int32_t k = 0; k < rec->numcone; ++k) {
    int32_t p = op->conepos[k];
    if (p >= rec->numcone) continue;
    for (int32_t i = 0; i < conic_getconesize(rec, k); ++i)
      col[op->conestart[p] + i] = frowval(conic_getconemembers(rec, k)[i]);
  }
  for (int32_t j = 0; j < rec->numvar; ++j)
    if (op->varcol[j] < rec->numvar) col[op->varcol[j]] = op->colsign[j] * x[j];
  std::copy(col.begin(), col.end(), op->x);
  double objop = op->cfix, objrec = rec->cfix;
  for (int32_t c = 0; c < op->numcol; ++c) objop += op->c[c] * col[c];
  for (int32_t j = 0; j < rec->numvar; ++j) objrec += rec->c[j] * x[j];
  std::vector<double> act(rec->numcon, 0.0);
  for (int32_t j = 0; j < rec->numvar0; ++j)
    for (int32_t q = 0; q < rec->acollen[j]; ++q)
      act[rec->arowidx[rec->acolptr[j] + q]] += rec->aval[rec->acolptr[j] + q] * x[j];
  for (int64_t e = 0; e < rec->numextra; ++e) act[rec->extracon[e]] += rec->extraval[e] * x[rec->extravar[e]];
  bool ok = true;
  for (int32_t i = 0; i < rec->numcon; ++i) {
    if (op->conrow[i] >= op->numrow) continue;
    objrec += rec->cc[i] * rec->blc[i];
    double res = r.rowact(op->conrow[i]) - op->b[op->conrow[i]];
    ok = ok && std::fabs(res - (act[i] - rec->blc[i])) <= 1e-9;
  }
  int32_t nfixed = 0;
  for (int32_t i = 0; i < rec->numcon; ++i) nfixed += op->conrow[i] < op->numrow;
  for (int32_t row = nfixed; row < op->numrow; ++row) ok = ok && std::fabs(r.rowact(row) - op->b[row]) <= 1e-9;
  return ok && std::fabs(objop - objrec) <= 1e-9;
}

// Seeded random problems of every cone type over single-variable member
// rows (some with a constant) with random bounds and objective: the module
// reformulates each one to a status or to an optimizer problem with only
// accepted cone types that is the same affine problem, and restores.
TEST(ConicDriver, RandomProblemsReformulateAndRestore)
{
  const uint32_t types[] = {CONIC_QUAD, CONIC_RQUAD, CONIC_PEXP, CONIC_DEXP, CONIC_PPOW, CONIC_DPOW,
                            CONIC_PGEO, CONIC_DGEO, CONIC_PINF, CONIC_DINF, CONIC_ZERO, CONIC_FREE};
  for (int seed = 0; seed < 400; ++seed) {
    std::mt19937 rng(seed);
    auto U = [&](int n) { return int(rng() % n); };
    ConicProblem p;
    int nv = 3 + U(8);
    for (int j = 0; j < nv; ++j) {
      double lo = -double(U(3)), up = double(1 + U(3));
      ConicBound b[] = {{-kInf, kInf}, {lo, kInf}, {-kInf, up}, {lo, up}, {up, up}};
      p.var.push_back(b[U(5)]);
    }
    int nc = U(3);
    for (int i = 0; i < nc; ++i) p.con.push_back(U(2) ? ConicBound{1.0, 1.0} : ConicBound{-1.0, 2.0});
    for (int j = 0; j < nv; ++j) {
      std::vector<std::pair<int32_t, double>> col;
      for (int i = 0; i < nc; ++i)
        if (U(2)) col.push_back({i, 1.0 + U(3)});
      p.column(col);
    }
    for (int k = 0, ncones = 1 + U(3); k < ncones; ++k) {
      uint32_t t = types[U(12)];
      int d = (t == CONIC_PEXP || t == CONIC_DEXP) ? 3 : (t == CONIC_RQUAD ? 3 + U(2) : 2 + U(3));
      std::vector<int64_t> rows;
      for (int i = 0; i < d; ++i)
        rows.push_back(U(6) == 0 ? p.frow({}, {}, double(U(4)))
                                 : p.frow({int32_t(U(nv))}, {1.0}, U(3) == 0 ? double(U(3)) - 1.0 : 0.0));
      std::vector<double> alpha;
      if (t == CONIC_PPOW || t == CONIC_DPOW)
        for (int i = 0, l = 1 + U(d - 1); i < l; ++i) alpha.push_back(1.0 / l);
      p.cone(t, rows, alpha);
    }
    for (int j = 0; j < nv; ++j) p.c.push_back(double(U(5)) - 2.0);
    for (int i = 0; i < nc; ++i) p.cc.push_back(double(U(3)) - 1.0);
    Reformulated r(p);
    ASSERT_EQ(r.result, 0) << seed;
    conict *rec = p.rec;
    EXPECT_EQ(r.op == nullptr, rec->prosta != 0) << seed;
    if (r.op) {
      for (int32_t k = 0; k < rec->numcone; ++k) {
        if (conic_bit(rec->coneremoved, k)) continue;
        uint32_t t = conic_conetype(rec, k);
        EXPECT_TRUE(t == CONIC_QUAD || t == CONIC_RQUAD || t == CONIC_PEXP || t == CONIC_PPOW ||
                    t == CONIC_PINF || t == CONIC_DINF)
            << seed << " " << t;
      }
      std::vector<double> x;
      EXPECT_TRUE(affineidentities(r, rng, x)) << seed;
      r.op->solsta = ZLM_SOL_STA_OPTIMAL;
      ASSERT_EQ(conic_getsolution(r.op, rec), 0);
      // The columns map back to the same values of the variables handed in.
      ConicProblem::Restored s = p.undo();
      for (int32_t j = 0; j < rec->numvar0; ++j) EXPECT_NEAR(s.xx[j], x[j], 1e-9) << seed << " " << j;
      for (int32_t c : s.conesta) EXPECT_LE(c, 10);
      continue;
    }
    ConicProblem::Restored s = p.undo();
    for (int32_t c : s.conesta) EXPECT_LE(c, 10);
  }
}

TEST(ConicDriver, BoundedInfinityNormMembersGetTheirOwnColumns)
{
  // t >= max(|x|, |y|) with 0 <= x <= 1 and y >= -2: x and y keep their
  // bounds on linear columns, their members are tied to them by rows.
  ConicProblem p;
  p.var = {{-kInf, kInf}, {0.0, 1.0}, {-2.0, kInf}};
  p.cone(CONIC_PINF, {p.frow({0}, {1.0}, 0.0), p.frow({1}, {1.0}, 0.0), p.frow({2}, {1.0}, 0.0)});
  Reformulated r(p);
  ASSERT_EQ(r.result, 0);
  ASSERT_NE(r.op, nullptr);
  conicoptprobt *op = r.op;
  EXPECT_EQ(op->groupcount[5], 1);
  EXPECT_EQ(op->numrow, 2);
  EXPECT_EQ(op->numlin1 + op->numlin2, 2);
  // x = 0.5, y = -1, t = 1: the linking rows hold.
  op->x[op->varcol[1]] = 0.5;
  op->x[op->varcol[2]] = -1.0;
  int32_t base = op->conestart[0];
  op->x[base] = 1.0;
  op->x[base + 1] = 0.5;
  op->x[base + 2] = -1.0;
  for (int32_t row = 0; row < op->numrow; ++row) EXPECT_NEAR(r.rowact(row), op->b[row], 1e-12);
  op->solsta = ZLM_SOL_STA_OPTIMAL;
  ASSERT_EQ(conic_getsolution(op, p.rec), 0);
  ConicProblem::Restored s = p.undo();
  EXPECT_EQ(s.xx[1], 0.5);
  EXPECT_EQ(s.xx[2], -1.0);
  EXPECT_EQ(s.xx[0], 1.0);
}

// The allocation limit as fault injector: a run that runs out of memory at
// any step answers 1, and both records are released without a leak.
TEST(ConicDriver, AllocationFailuresEndInResultOneWithoutLeaks)
{
  ConicProblem p;
  p.con = {{1.0, 5.0}, {2.0, 2.0}};
  p.var = std::vector<ConicBound>(9, {-kInf, kInf});
  p.var[6] = {0.0, 1.0};
  p.column({{0, 1.0}});
  p.column({{1, 1.0}});
  p.cone(CONIC_DEXP, {p.frow({0}, {1.0}, 0.0), p.frow({1}, {1.0}, 0.0), p.frow({2}, {1.0}, 0.0)});
  std::vector<int64_t> rows;
  for (int32_t j = 3; j < 8; ++j) rows.push_back(p.frow({j}, {1.0}, 0.0));
  p.cone(CONIC_PPOW, rows, {0.25, 0.25, 0.25, 0.25});
  p.cone(CONIC_QUAD, {p.frow({8}, {1.0}, 0.0), p.frow({6}, {1.0}, 0.0), p.frow({}, {}, 3.0),
                      p.frow({}, {}, 0.0)});
  p.create();
  conic_free(&p.rec);
  bool done = false;
  for (int64_t limit = 0; limit < 5000 && !done; ++limit) {
    sysenvt *env = sysenv_create(1, 1, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    env->platform.processorclass = kDefaultClass;
    bufenv *buf = bufenv_create(env, 64, 0);
    mathenvt *menv = mathenv_create(env, buf);
    env->mm->alloclimit = limit;  // counts the environment's own blocks as well
    conict *rec = nullptr;
    conicoptprobt *op = nullptr;
    int32_t r = conic_reformulate(env, buf, menv, int32_t(p.con.size()), int32_t(p.var.size()), 0,
                                  nullptr, int32_t(p.cones.size()), p.cc.data(), p.c.data(),
                                  nullptr, 0.0, p.acolptr.data(), p.acollen.data(),
                                  p.arowidx.data(), p.aval.data(), nullptr, p.bkc.data(),
                                  p.blc.data(), p.buc.data(), p.bkx.data(), p.blx.data(),
                                  p.bux.data(), p.cones.data(), p.members.data(),
                                  int64_t(p.frowlen.size()), p.frowptr.data(), p.frowlen.data(),
                                  p.frowvar.data(), p.frowval.data(), p.frowconst.data(), &rec, &op);
    env->mm->alloclimit = -1;
    done = r == 0;
    if (!done) EXPECT_EQ(r, 1) << limit;
    if (done) EXPECT_NE(op, nullptr);
    conic_freeoptprob(&op);
    conic_free(&rec);
    mathenv_free(&menv);
    bufenv_destroy(&buf);
    EXPECT_EQ(sysenv_destroy(&env), 0) << limit;
  }
  EXPECT_TRUE(done);
}

}  // namespace
