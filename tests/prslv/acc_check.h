// Affine conic constraints on top of the presolve fixture: an ACC list for a
// fixture's problem, the interior postsolve with the ACC arrays, and an
// independent checker of the optimality conditions of a linear-conic
// problem
//
//   min cx'x + cc'(Ax),  blc <= Ax <= buc,  blx <= x <= bux,
//   x restricted to each ACC's members in the ACC's cone K,
//
// with duals y, bound duals and one dual vector doty per ACC:
// cx - A'y - sum over ACCs of doty at the members = slx - sux, doty in the
// dual cone, doty'x = 0 on each ACC.
#ifndef ZOLMA_TESTS_PRSLV_ACC_CHECK_H
#define ZOLMA_TESTS_PRSLV_ACC_CHECK_H

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "cpub/bufenv.h"
#include "math/mathext.h"
#include "prslv/afcoco.h"
#include "prslv/postsolv.h"
#include "reduce_check.h"

// Columns (key, lower, upper, cost) without entries, beside one free row.
inline Lp acc_columns(std::vector<std::tuple<int32_t, double, double, double>> vars)
{
  Lp lp;
  lp.bkc = {BK_FR};
  lp.blc = {-kInf};
  lp.buc = {kInf};
  lp.cc = {0.0};
  for (auto [bk, bl, bu, c] : vars) {
    lp.bkx.push_back(bk);
    lp.blx.push_back(bl);
    lp.bux.push_back(bu);
    lp.cx.push_back(c);
    lp.cols.push_back({});
  }
  return lp;
}

struct Cone {
  int32_t type;
  std::vector<int64_t> members;
  std::vector<double> weights;  // power cones only
  Cone(int32_t t, std::vector<int64_t> m, std::vector<double> w = {})
      : type(t), members(std::move(m)), weights(std::move(w))
  {
  }
};

// The ACC list of a fixture, with the members' ACC counts in the work
// record. Capacity is left for appended ACCs.
class AccList {
 public:
  AccList(PresolveFixture &f, const std::vector<Cone> &cones) : f_(f)
  {
    int64_t members = 0;
    for (const Cone &c : cones) members += static_cast<int64_t>(c.members.size());
    acc_ = afcoco_create(f.env(), f.menv(), f.p()->numvar, static_cast<int64_t>(cones.size()) + 4,
                         2 * members + 8);
    for (const Cone &c : cones) {
      afcocovect *w =
          c.weights.empty()
              ? nullptr
              : afcoco_newvec(acc_, static_cast<int64_t>(c.weights.size()), c.weights.data());
      afcoco_append(acc_, c.type, static_cast<int64_t>(c.members.size()), w, c.members.data());
      for (int64_t j : c.members) {
        f.work().varacc[j] += 1;
        f.work().varok[j] = 0;
      }
    }
    f.p()->acc = acc_;
  }
  // Releases the list and the ACC arrays that reductions and certificates
  // made in the fixture's kept solution.
  ~AccList()
  {
    prslv_sol &sol = f_.sol();
    SYSENV_FREE(f_.env(), sol.statusacc_p);
    SYSENV_FREE(f_.env(), sol.dotystart);
    SYSENV_FREE(f_.env(), sol.statusacc);
    sol.statusacc_p = sol.dotystart = nullptr;
    sol.statusacc = nullptr;
    void *doty = sol.doty;
    if (doty) f_.menv()->k.freebuf(f_.menv(), __FILE__, __LINE__, &doty);
    sol.doty = nullptr;
    f_.p()->acc = nullptr;
    afcoco_free(&acc_);
  }
  AccList(const AccList &) = delete;
  AccList &operator=(const AccList &) = delete;
  afcocot *get() const { return acc_; }

 private:
  PresolveFixture &f_;
  afcocot *acc_ = nullptr;
};

// The ACC part of a solution: one status entry and a dual block per ACC of
// the list as it is (appended ACCs included).
struct AccPart {
  std::vector<int32_t> status;
  std::vector<int64_t> statusfirst, dotyfirst;
  std::vector<double> doty;
  AccPart() = default;
  explicit AccPart(const afcocot *acc)
  {
    int64_t pos = 0;
    for (int64_t k = 0; k < acc->count; ++k) {
      statusfirst.push_back(k);
      dotyfirst.push_back(pos);
      pos += acc->dim[k];
    }
    status.assign(acc->count, 0);
    doty.assign(pos, 0.0);
  }
  std::vector<double> block(int64_t k, int64_t dim) const
  {
    return {doty.begin() + dotyfirst[k], doty.begin() + dotyfirst[k] + dim};
  }
};

inline int32_t run_postsolve_acc(PresolveFixture &f, Solution &s, AccPart &a, int32_t *prosta,
                                 int32_t *solsta)
{
  return prslv_postsolve_itr(&f.settings(), f.p(), &f.stats(), prosta, solsta, s.skc.data(),
                             s.skx.data(), a.status.data(), a.statusfirst.data(), s.xc.data(),
                             s.xx.data(), s.y.data(), a.doty.data(), a.dotyfirst.data(),
                             s.slc.data(), s.suc.data(), s.slx.data(), s.sux.data());
}

// Distance of v from the cone of the type (or from its dual cone).
inline double cone_distance(PresolveFixture &f, int32_t type, const std::vector<double> &weights,
                            const std::vector<double> &v, bool dual)
{
  static const int32_t partner[14] = {0, 0, 0, 0, 0, 0, 6, 7, 9, 8, 11, 10, 13, 12};
  int32_t cone = dual ? partner[type] : type;
  int32_t n = static_cast<int32_t>(v.size());
  std::vector<double> proj(n), res(n);
  double dist = -1.0;
  bufenv *buffers = f.p()->bufenv1;
  switch (cone) {
    case AFCOCO_TYPE_QUAD:
      mathext_projquadcone(f.menv(), n, v.data(), proj.data(), res.data(), &dist);
      break;
    case AFCOCO_TYPE_RQUAD:
      mathext_projrquadcone(buffers, f.menv(), n, v.data(), proj.data(), res.data(), &dist);
      break;
    case AFCOCO_TYPE_PEXP:
      mathext_projexpcone(f.env(), v.data(), proj.data(), res.data(), &dist);
      break;
    case AFCOCO_TYPE_DEXP:
      mathext_projdualexpcone(f.env(), v.data(), proj.data(), res.data(), &dist);
      break;
    case AFCOCO_TYPE_PPOW:
      mathext_projpowcone(f.env(), f.menv(), n, static_cast<int32_t>(weights.size()),
                          weights.data(), v.data(), proj.data(), res.data(), &dist);
      break;
    case AFCOCO_TYPE_DPOW:
      mathext_projdualpowcone(f.env(), f.menv(), n, static_cast<int32_t>(weights.size()),
                              weights.data(), v.data(), proj.data(), res.data(), &dist);
      break;
    case AFCOCO_TYPE_PGM:
      mathext_projgeomeancone(f.env(), buffers, f.menv(), n, v.data(), proj.data(), res.data(),
                              &dist);
      break;
    default:
      mathext_projdualgeomeancone(f.env(), buffers, f.menv(), n, v.data(), proj.data(), res.data(),
                                  &dist);
      break;
  }
  return dist;
}

// Largest violation of the optimality conditions of the linear-conic
// problem (lp, cones) at s with the ACC duals of a (the first cones.size()
// ACCs of the list are the cones).
inline double conic_kkt_violation(PresolveFixture &f, const Lp &lp, const std::vector<Cone> &cones,
                                  const Solution &s, const AccPart &a)
{
  int32_t m = lp.m(), n = lp.n();
  double worst = 0.0;
  auto bound = [&](int32_t bk, double l, double u, double v, double sl, double su) {
    if (prslv_haslower(bk)) worst = std::max({worst, l - v, std::fabs(sl * (v - l))});
    if (prslv_hasupper(bk)) worst = std::max({worst, v - u, std::fabs(su * (u - v))});
    worst = std::max({worst, -sl, -su});
    if (!prslv_haslower(bk)) worst = std::max(worst, std::fabs(sl));
    if (!prslv_hasupper(bk)) worst = std::max(worst, std::fabs(su));
  };
  // The maxima below pass over a NaN: an entry that is not a number is a
  // violation of its own.
  for (const std::vector<double> *v : {&s.xx, &s.xc, &s.y, &s.slc, &s.suc, &s.slx, &s.sux})
    for (double e : *v)
      if (std::isnan(e)) return kInf;
  std::vector<double> ax(m, 0.0), reduced(n, 0.0);
  for (int32_t j = 0; j < n; ++j) {
    reduced[j] = lp.cx[j];
    for (const auto &e : lp.cols[j]) {
      ax[e.first] += e.second * s.xx[j];
      reduced[j] -= e.second * s.y[e.first];
    }
  }
  for (size_t k = 0; k < cones.size(); ++k) {
    const Cone &c = cones[k];
    std::vector<double> x,
        d = a.block(static_cast<int64_t>(k), static_cast<int64_t>(c.members.size()));
    double comp = 0.0;
    for (size_t q = 0; q < c.members.size(); ++q) {
      if (std::isnan(d[q])) return kInf;
      x.push_back(s.xx[c.members[q]]);
      reduced[c.members[q]] -= d[q];
      comp += x.back() * d[q];
    }
    worst = std::max({worst, cone_distance(f, c.type, c.weights, x, false),
                      cone_distance(f, c.type, c.weights, d, true), std::fabs(comp)});
  }
  for (int32_t i = 0; i < m; ++i) {
    worst = std::max(worst, std::fabs(ax[i] - s.xc[i]));
    worst = std::max(worst, std::fabs(lp.cc[i] + s.y[i] - (s.slc[i] - s.suc[i])));
    bound(lp.bkc[i], lp.blc[i], lp.buc[i], s.xc[i], s.slc[i], s.suc[i]);
  }
  for (int32_t j = 0; j < n; ++j) {
    worst = std::max(worst, std::fabs(reduced[j] - (s.slx[j] - s.sux[j])));
    bound(lp.bkx[j], lp.blx[j], lp.bux[j], s.xx[j], s.slx[j], s.sux[j]);
  }
  return worst;
}

// A reduction that leaves no active ACC: the reduced problem is linear and
// solved exhaustively; the interior postsolve must give a point satisfying
// the conic optimality conditions of the problem as handed in. Answers the
// postsolved solution and its ACC part.
struct ConicResult {
  Solution s{0, 0};
  AccPart a;
  int32_t prosta = 0, solsta = 0;
};

inline void expect_conic_recovers(PresolveFixture &f, const Lp &original,
                                  const std::vector<Cone> &cones, const std::string &label,
                                  ConicResult *out = nullptr, double tol = 2e-6)
{
  f.expect_consistent();
  const afcocot *acc = f.p()->acc;
  for (int64_t k = 0; k < acc->count; ++k) ASSERT_FALSE(afcoco_isactive(acc, k)) << label;
  Lp reduced = reduced_problem(f);
  std::optional<Solution> red = tinylp::solve(reduced);
  ASSERT_TRUE(red.has_value()) << label;
  ASSERT_LE(kkt_violation(reduced, *red), 1e-9) << label;
  ConicResult r;
  r.s = tinylp::interior(*red);
  r.a = AccPart(acc);
  r.prosta = ZLM_PRO_STA_PRIM_AND_DUAL_FEAS;
  r.solsta = ZLM_SOL_STA_OPTIMAL;
  ASSERT_EQ(run_postsolve_acc(f, r.s, r.a, &r.prosta, &r.solsta), 0) << label;
  EXPECT_EQ(r.solsta, ZLM_SOL_STA_OPTIMAL) << label;
  EXPECT_LE(conic_kkt_violation(f, original, cones, r.s, r.a), tol) << label;
  if (out) *out = std::move(r);
}

#endif
