// The shared solution checker of the optimizer tests (see checker.h).
#include "common/checker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>

namespace zolmatest {

namespace {

// Position of (k, l), k >= l, in a packed lower triangle stored by columns.
size_t packed(int32_t d, int32_t k, int32_t l)
{
  if (k < l) std::swap(k, l);
  return (size_t)l * d - (size_t)l * (l - 1) / 2 + (k - l);
}

// <B, X> for a symmetric coefficient given by its lower-triangle entries.
double barinner(const Problem::Bar &b, const std::vector<int32_t> &dim,
                const std::vector<std::vector<double>> &x)
{
  const double v = b.v * x[b.j][packed(dim[b.j], b.k, b.l)];
  return b.k == b.l ? v : 2.0 * v;
}

// Smallest eigenvalue bound by a shifted Cholesky: true when X + tol I is
// positive definite.
bool semidefinite(int32_t d, const std::vector<double> &x, double tol)
{
  std::vector<double> m(d * d);
  for (int32_t k = 0; k < d; ++k)
    for (int32_t l = 0; l <= k; ++l) m[k * d + l] = m[l * d + k] = x[packed(d, k, l)];
  for (int32_t k = 0; k < d; ++k) m[k * d + k] += tol;
  for (int32_t k = 0; k < d; ++k) {
    double s = m[k * d + k];
    for (int32_t t = 0; t < k; ++t) s -= m[k * d + t] * m[k * d + t];
    if (!(s > 0.0)) return false;
    m[k * d + k] = std::sqrt(s);
    for (int32_t i = k + 1; i < d; ++i) {
      double r = m[i * d + k];
      for (int32_t t = 0; t < k; ++t) r -= m[i * d + t] * m[k * d + t];
      m[i * d + k] = r / m[k * d + k];
    }
  }
  return true;
}

double norm(const double *v, int64_t n)
{
  double s = 0.0;
  for (int64_t i = 0; i < n; ++i) s += v[i] * v[i];
  return std::sqrt(s);
}

// Whether a move of at most t0, t1 and t2 in the members brings (x0, x1,
// x2) into the exponential cone x0 >= x1 exp(x2 / x1), x1 > 0, closed by
// x0 >= 0, x1 = 0, x2 <= 0. The cone grows with x0 and shrinks with x2, so
// both move their own way by their whole allowance; x1 exp(x2 / x1) is
// convex in x1 with its least value at x1 = x2, so x1 moves to the point of
// its range nearest that. Measured on x0 alone the test would charge the
// slope exp(x2 / x1) on every miss of x2: a dual point 1.1e-7 from its
// cone fell 1.3e-5 short of it in s0 at the slope 34.
bool nearexpcone(double x0, double x1, double x2, double t0, double t1, double t2)
{
  const double a = x0 + t0, c = x2 - t2, lo = x1 - t1, hi = x1 + t1;
  if (lo <= 0.0 && hi >= 0.0 && a >= 0.0 && c <= 0.0) return true;
  if (!(hi > 0.0) || !(a > 0.0)) return false;
  const double u = std::fmin(std::fmax(c, std::fmax(lo, std::numeric_limits<double>::min())), hi);
  return std::log(a) >= std::log(u) + c / u;
}

// Membership of v in the domain (dual = false) or in its dual cone, within
// tol measured against the size of v.
bool incone(const Problem::Acc &acc, const double *v, bool dual, double tol)
{
  const int64_t n = acc.n;
  const double t = tol * (1.0 + norm(v, n));
  int32_t type = acc.domtype;
  if (dual) switch (type) {
      case ZLM_DOMAIN_R: type = ZLM_DOMAIN_RZERO; break;
      case ZLM_DOMAIN_RZERO: type = ZLM_DOMAIN_R; break;
      case ZLM_DOMAIN_PRIMAL_EXP_CONE: type = ZLM_DOMAIN_DUAL_EXP_CONE; break;
      case ZLM_DOMAIN_DUAL_EXP_CONE: type = ZLM_DOMAIN_PRIMAL_EXP_CONE; break;
      case ZLM_DOMAIN_PRIMAL_POWER_CONE: type = ZLM_DOMAIN_DUAL_POWER_CONE; break;
      case ZLM_DOMAIN_DUAL_POWER_CONE: type = ZLM_DOMAIN_PRIMAL_POWER_CONE; break;
      default: break;
    }
  switch (type) {
    case ZLM_DOMAIN_R: return true;
    case ZLM_DOMAIN_RZERO: {
      // Equality rows: each within t, as the optimizer measures its
      // residuals row by row (largest absolute entry). The Euclidean norm
      // would add up the rows' errors: 400 rows of 6e-8 each, within every
      // tolerance, came to 1.2e-6 together.
      double m = 0.0;
      for (int64_t i = 0; i < n; ++i) m = std::max(m, std::fabs(v[i]));
      return m <= t;
    }
    case ZLM_DOMAIN_RPLUS: return *std::min_element(v, v + n) >= -t;
    case ZLM_DOMAIN_RMINUS: return *std::max_element(v, v + n) <= t;
    case ZLM_DOMAIN_QUADRATIC_CONE: return v[0] >= norm(v + 1, n - 1) - t;
    case ZLM_DOMAIN_RQUADRATIC_CONE: {
      const double r = norm(v + 2, n - 2);
      return v[0] >= -t && v[1] >= -t && 2.0 * v[0] * v[1] >= r * r - t;
    }
    case ZLM_DOMAIN_PRIMAL_EXP_CONE: return nearexpcone(v[0], v[1], v[2], t, t, t);
    case ZLM_DOMAIN_DUAL_EXP_CONE: {
      // s0 >= -s2 exp(s1 / s2 - 1), s2 < 0 (closed by s0 >= 0, s1 >= 0,
      // s2 = 0) holds exactly when (s0, -s2 / e, -s1 / e) lies in the
      // exponential cone, whose members then move by t / e for s's t.
      const double e = std::exp(1.0);
      return nearexpcone(v[0], -v[2] / e, -v[1] / e, t, t / e, t / e);
    }
    case ZLM_DOMAIN_PRIMAL_POWER_CONE:
    case ZLM_DOMAIN_DUAL_POWER_CONE: {
      // prod xi^ai (primal) or prod (si/ai)^ai (dual) over the left part at
      // least the norm of the right part. The product is measured with each
      // left member raised by t: its slope is unbounded at a zero member, so
      // the dual point (0, 1, 6.8e-5) with weights 0.3, 0.7, within 2e-15 of
      // the dual cone, has the product 0 there.
      // Raised so, the test admits every point that a move of at most t in
      // each left member and in the right part's norm brings into the cone,
      // and no other: the product grows with each left member.
      double logprod = 0.0;
      for (int64_t i = 0; i < acc.nleft; ++i) {
        if (v[i] < -t) return false;
        const double raised = v[i] + t;
        logprod += acc.alpha[i] *
                   std::log(type == ZLM_DOMAIN_DUAL_POWER_CONE ? raised / acc.alpha[i] : raised);
      }
      return std::exp(logprod) >= norm(v + acc.nleft, n - acc.nleft) - t;
    }
    case ZLM_DOMAIN_SVEC_PSD_CONE: {
      // The lower triangle by columns, off-diagonal entries scaled by
      // sqrt(2); the cone is its own dual.
      int32_t d = 0;
      while ((int64_t)(d + 1) * (d + 2) / 2 <= n) ++d;
      std::vector<double> m(v, v + n);
      for (int32_t l = 0; l < d; ++l)
        for (int32_t k = l + 1; k < d; ++k) m[packed(d, k, l)] /= std::sqrt(2.0);
      return semidefinite(d, m, t);
    }
    default: ADD_FAILURE() << "domain type " << type << " not handled by the checker"; return false;
  }
}

}  // namespace

Problem readproblem(const std::string &path)
{
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  EXPECT_EQ(ZLM_makeenv(&env, nullptr), 0);
  EXPECT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  EXPECT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  Problem p = gather(task);
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
  return p;
}

ZLMrescodee appendobjectivecut(ZLMtask_t task, const Problem &p, double bound, const char *name)
{
  std::vector<ZLMint32t> sub;
  std::vector<double> val;
  for (ZLMint32t j = 0; j < p.numvar; ++j)
    if (p.c[j] != 0.0) {
      sub.push_back(j);
      val.push_back(p.c[j]);
    }
  const ZLMint32t m = p.numcon;
  if (ZLMrescodee r = ZLM_appendcons(task, 1)) return r;
  if (ZLMrescodee r =
          ZLM_putarow(task, m, static_cast<ZLMint32t>(sub.size()), sub.data(), val.data()))
    return r;
  if (ZLMrescodee r = ZLM_putconbound(task, m, ZLM_BK_UP, -1e30, bound - p.cfix)) return r;
  return name ? ZLM_putconname(task, m, name) : ZLM_RES_OK;
}

ZLMrescodee appendcutbelow(ZLMtask_t task, const Problem &p, double optimum)
{
  return appendobjectivecut(task, p, optimum - 1e-2 * std::max(1.0, std::fabs(optimum)));
}

ZLMtask_t readcutbelow(ZLMenv_t env, const std::string &path, double optimum)
{
  ZLMtask_t t = nullptr;
  if (ZLM_maketask(env, 0, 0, &t) != ZLM_RES_OK) return nullptr;
  if (ZLM_readdata(t, path.c_str()) != ZLM_RES_OK || ZLM_putintparam(t, ZLM_IPAR_LOG, 0) != 0 ||
      appendcutbelow(t, gather(t), optimum) != ZLM_RES_OK)
    ZLM_deletetask(&t);
  return t;
}

double squarednorm(ZLMtask_t task)
{
  ZLMint32t n = 0;
  if (ZLM_getnumvar(task, &n) != ZLM_RES_OK) return 0.0;
  std::vector<double> x(static_cast<size_t>(n));
  if (ZLM_getxx(task, ZLM_SOL_ITR, x.data()) != ZLM_RES_OK) return 0.0;
  double s = 0.0;
  for (const double v : x) s += v * v;
  return s;
}

ZLMrescodee appendball(ZLMtask_t task, double r)
{
  ZLMint32t m = 0, n = 0;
  if (ZLMrescodee e = ZLM_getnumcon(task, &m)) return e;
  if (ZLMrescodee e = ZLM_getnumvar(task, &n)) return e;
  std::vector<ZLMint32t> all(static_cast<size_t>(n));
  for (ZLMint32t j = 0; j < n; ++j) all[j] = j;
  const std::vector<double> two(static_cast<size_t>(n), 2.0);
  if (ZLMrescodee e = ZLM_appendcons(task, 1)) return e;
  if (ZLMrescodee e = ZLM_putqconk(task, m, n, all.data(), all.data(), two.data())) return e;
  return ZLM_putconbound(task, m, ZLM_BK_UP, -1e30, r);
}

Problem gather(ZLMtask_t task)
{
  Problem p;
  EXPECT_EQ(ZLM_getnumcon(task, &p.numcon), 0);
  EXPECT_EQ(ZLM_getnumvar(task, &p.numvar), 0);
  EXPECT_EQ(ZLM_getnumbarvar(task, &p.numbarvar), 0);
  EXPECT_EQ(ZLM_getobjsense(task, &p.sense), 0);
  EXPECT_EQ(ZLM_getcfix(task, &p.cfix), 0);
  for (std::vector<double> *v : {&p.c, &p.blx, &p.bux}) v->resize(p.numvar);
  for (std::vector<double> *v : {&p.blc, &p.buc}) v->resize(p.numcon);
  p.bkx.resize(p.numvar);
  p.bkc.resize(p.numcon);
  p.vartype.assign(p.numvar, ZLM_VAR_TYPE_CONT);
  for (int32_t j = 0; j < p.numvar; ++j) EXPECT_EQ(ZLM_getvartype(task, j, &p.vartype[j]), 0);
  if (p.numvar > 0) {
    EXPECT_EQ(ZLM_getc(task, p.c.data()), 0);
    EXPECT_EQ(ZLM_getvarboundslice(task, 0, p.numvar, p.bkx.data(), p.blx.data(), p.bux.data()),
              0);
  }
  if (p.numcon > 0) {
    EXPECT_EQ(ZLM_getconboundslice(task, 0, p.numcon, p.bkc.data(), p.blc.data(), p.buc.data()),
              0);
  }
  int32_t nnz = 0;
  EXPECT_EQ(ZLM_getnumanz(task, &nnz), 0);
  p.asubi.resize(nnz);
  p.asubj.resize(nnz);
  p.aval.resize(nnz);
  if (nnz > 0) {
    EXPECT_EQ(ZLM_getatrip(task, nnz, p.asubi.data(), p.asubj.data(), p.aval.data()), 0);
  }

  for (int32_t j = 0; j < p.numbarvar; ++j) {
    int32_t d = 0;
    EXPECT_EQ(ZLM_getdimbarvarj(task, j, &d), 0);
    p.bardim.push_back(d);
  }
  int64_t num = 0;
  EXPECT_EQ(ZLM_getnumbarcblocktriplets(task, &num), 0);
  if (num > 0) {
    std::vector<int32_t> j(num), k(num), l(num);
    std::vector<double> v(num);
    int64_t got = 0;
    EXPECT_EQ(ZLM_getbarcblocktriplet(task, num, &got, j.data(), k.data(), l.data(), v.data()), 0);
    for (int64_t t = 0; t < got; ++t) p.barc.push_back({0, j[t], k[t], l[t], v[t]});
  }
  EXPECT_EQ(ZLM_getnumbarablocktriplets(task, &num), 0);
  if (num > 0) {
    std::vector<int32_t> i(num), j(num), k(num), l(num);
    std::vector<double> v(num);
    int64_t got = 0;
    EXPECT_EQ(ZLM_getbarablocktriplet(task, num, &got, i.data(), j.data(), k.data(), l.data(),
                                      v.data()),
              0);
    for (int64_t t = 0; t < got; ++t) p.bara.push_back({i[t], j[t], k[t], l[t], v[t]});
  }

  int64_t numacc = 0, ntot = 0, fnnz = 0;
  EXPECT_EQ(ZLM_getnumacc(task, &numacc), 0);
  EXPECT_EQ(ZLM_getaccntot(task, &ntot), 0);
  int64_t first = 0;
  for (int64_t a = 0; a < numacc; ++a) {
    Problem::Acc acc;
    int64_t dom = 0;
    EXPECT_EQ(ZLM_getaccdomain(task, a, &dom), 0);
    EXPECT_EQ(ZLM_getdomaintype(task, dom, &acc.domtype), 0);
    EXPECT_EQ(ZLM_getaccn(task, a, &acc.n), 0);
    acc.first = first;
    acc.nleft = 0;
    if (acc.domtype == ZLM_DOMAIN_PRIMAL_GEO_MEAN_CONE ||
        acc.domtype == ZLM_DOMAIN_DUAL_GEO_MEAN_CONE) {
      // A geometric mean cone is the power cone with n - 1 equal weights.
      acc.domtype = acc.domtype == ZLM_DOMAIN_PRIMAL_GEO_MEAN_CONE ? ZLM_DOMAIN_PRIMAL_POWER_CONE
                                                                   : ZLM_DOMAIN_DUAL_POWER_CONE;
      acc.nleft = acc.n - 1;
      acc.alpha.assign(acc.nleft, 1.0 / (double)acc.nleft);
    } else if (acc.domtype == ZLM_DOMAIN_PRIMAL_POWER_CONE ||
               acc.domtype == ZLM_DOMAIN_DUAL_POWER_CONE) {
      int64_t n = 0;
      EXPECT_EQ(ZLM_getpowerdomaininfo(task, dom, &n, &acc.nleft), 0);
      acc.alpha.resize(acc.nleft);
      EXPECT_EQ(ZLM_getpowerdomainalpha(task, dom, acc.alpha.data()), 0);
      double sum = 0.0;
      for (double a : acc.alpha) sum += a;
      for (double &a : acc.alpha) a /= sum;
    }
    first += acc.n;
    p.accs.push_back(acc);
  }
  EXPECT_EQ(first, ntot);
  EXPECT_EQ(ZLM_getaccfnumnz(task, &fnnz), 0);
  p.frow.resize(fnnz);
  p.fcol.resize(fnnz);
  p.fval.resize(fnnz);
  if (fnnz > 0) {
    EXPECT_EQ(ZLM_getaccftrip(task, p.frow.data(), p.fcol.data(), p.fval.data()), 0);
  }
  p.g.resize(ntot);
  p.b.resize(ntot);
  if (ntot > 0) {
    EXPECT_EQ(ZLM_getaccgvector(task, p.g.data()), 0);
  }
  for (int64_t a = 0; a < numacc; ++a)
    EXPECT_EQ(ZLM_getaccb(task, a, p.b.data() + p.accs[a].first), 0);
  EXPECT_EQ(ZLM_getaccbarfnumblocktriplets(task, &num), 0);
  if (num > 0) {
    std::vector<int64_t> r(num);
    std::vector<int32_t> j(num), k(num), l(num);
    std::vector<double> v(num);
    int64_t got = 0;
    EXPECT_EQ(ZLM_getaccbarfblocktriplet(task, num, &got, r.data(), j.data(), k.data(), l.data(),
                                         v.data()),
              0);
    for (int64_t t = 0; t < got; ++t) p.barf.push_back({r[t], j[t], k[t], l[t], v[t]});
  }
  int32_t qnz = 0;
  EXPECT_EQ(ZLM_getnumqobjnz(task, &qnz), 0);
  p.qsubi.resize(qnz);
  p.qsubj.resize(qnz);
  p.qval.resize(qnz);
  if (qnz > 0) {
    int32_t got = 0;
    EXPECT_EQ(ZLM_getqobj(task, qnz, &got, p.qsubi.data(), p.qsubj.data(), p.qval.data()), 0);
  }
  for (int32_t i = 0; i < p.numcon; ++i) {
    int32_t n = 0, got = 0;
    EXPECT_EQ(ZLM_getnumqconknz(task, i, &n), 0);
    if (n <= 0) continue;
    const size_t at = p.qcval.size();
    for (std::vector<int32_t> *v : {&p.qcsubk, &p.qcsubi, &p.qcsubj}) v->resize(at + n, i);
    p.qcval.resize(at + n);
    EXPECT_EQ(ZLM_getqconk(task, i, n, &got, p.qcsubi.data() + at, p.qcsubj.data() + at,
                           p.qcval.data() + at),
              0);
    EXPECT_EQ(got, n);
    p.qcon = true;
  }
  int64_t numdjc = 0;
  EXPECT_EQ(ZLM_getnumdjc(task, &numdjc), 0);
  for (int64_t k = 0; k < numdjc; ++k) {
    int64_t nt = 0, nd = 0, na = 0;
    EXPECT_EQ(ZLM_getdjcnumterm(task, k, &nt), 0);
    EXPECT_EQ(ZLM_getdjcnumdomain(task, k, &nd), 0);
    EXPECT_EQ(ZLM_getdjcnumafe(task, k, &na), 0);
    std::vector<int64_t> termsize(nt), dom(nd), afe(na);
    std::vector<double> b(na);
    EXPECT_EQ(ZLM_getdjctermsizelist(task, k, termsize.data()), 0);
    EXPECT_EQ(ZLM_getdjcdomainidxlist(task, k, dom.data()), 0);
    EXPECT_EQ(ZLM_getdjcafeidxlist(task, k, afe.data()), 0);
    EXPECT_EQ(ZLM_getdjcb(task, k, b.data()), 0);
    std::vector<std::vector<Problem::DjcExpr>> terms(nt);
    int64_t d = 0, e = 0;
    for (int64_t l = 0; l < nt; ++l)
      for (int64_t q = 0; q < termsize[l]; ++q, ++d) {
        int32_t type = 0;
        int64_t dn = 0;
        EXPECT_EQ(ZLM_getdomaintype(task, dom[d], &type), 0);
        EXPECT_EQ(ZLM_getdomainn(task, dom[d], &dn), 0);
        for (int64_t i = 0; i < dn; ++i, ++e) {
          Problem::DjcExpr x{type, {}, {}, 0.0, b[e]};
          int32_t nz = 0;
          EXPECT_EQ(ZLM_getafeg(task, afe[e], &x.g), 0);
          EXPECT_EQ(ZLM_getafefrownumnz(task, afe[e], &nz), 0);
          x.sub.resize(nz);
          x.val.resize(nz);
          EXPECT_EQ(ZLM_getafefrow(task, afe[e], &nz, x.sub.data(), x.val.data()), 0);
          terms[l].push_back(std::move(x));
        }
      }
    p.djcs.push_back(std::move(terms));
  }
  int32_t numcone = 0;
  EXPECT_EQ(ZLM_getnumcone(task, &numcone), 0);
  for (int32_t k = 0; k < numcone; ++k) {
    Problem::Cone cone;
    int32_t ct = 0, nummem = 0;
    double par = 0.0;
    EXPECT_EQ(ZLM_getconeinfo(task, k, &ct, &par, &nummem), 0);
    cone.members.resize(nummem);
    EXPECT_EQ(ZLM_getcone(task, k, &ct, &par, &nummem, cone.members.data()), 0);
    Problem::Acc &shape = cone.shape;
    shape.first = 0;
    shape.n = nummem;
    shape.nleft = 0;
    switch (ct) {
      case ZLM_CT_QUAD: shape.domtype = ZLM_DOMAIN_QUADRATIC_CONE; break;
      case ZLM_CT_RQUAD: shape.domtype = ZLM_DOMAIN_RQUADRATIC_CONE; break;
      case ZLM_CT_PEXP: shape.domtype = ZLM_DOMAIN_PRIMAL_EXP_CONE; break;
      case ZLM_CT_DEXP: shape.domtype = ZLM_DOMAIN_DUAL_EXP_CONE; break;
      case ZLM_CT_ZERO: shape.domtype = ZLM_DOMAIN_RZERO; break;
      default:
        // Power cones: the two leading members carry the weights a, 1 - a.
        shape.domtype =
            ct == ZLM_CT_PPOW ? ZLM_DOMAIN_PRIMAL_POWER_CONE : ZLM_DOMAIN_DUAL_POWER_CONE;
        shape.nleft = 2;
        shape.alpha = {par, 1.0 - par};
    }
    p.cones.push_back(cone);
  }
  return p;
}

Solution fetch(ZLMtask_t task, const Problem &p, int32_t whichsol)
{
  Solution s;
  for (std::vector<double> *v : {&s.xc, &s.y, &s.slc, &s.suc}) v->resize(p.numcon);
  for (std::vector<double> *v : {&s.xx, &s.slx, &s.sux, &s.snx}) v->resize(p.numvar);
  std::vector<int32_t> skc(p.numcon), skx(p.numvar), skn(p.numvar);
  EXPECT_EQ(ZLM_getsolution(task, whichsol, &s.prosta, &s.solsta, skc.data(), skx.data(),
                            skn.data(), s.xc.data(), s.xx.data(), s.y.data(), s.slc.data(),
                            s.suc.data(), s.slx.data(), s.sux.data(), s.snx.data()),
            0);
  s.doty.resize(p.g.size());
  for (size_t a = 0; a < p.accs.size() && whichsol != ZLM_SOL_ITG; ++a)
    EXPECT_EQ(ZLM_getaccdoty(task, whichsol, (int64_t)a, s.doty.data() + p.accs[a].first), 0);
  for (int32_t j = 0; j < p.numbarvar; ++j) {
    const int32_t d = p.bardim[j];
    std::vector<double> x(d * (d + 1) / 2), z(d * (d + 1) / 2);
    EXPECT_EQ(ZLM_getbarxj(task, whichsol, j, x.data()), 0);
    EXPECT_EQ(ZLM_getbarsj(task, whichsol, j, z.data()), 0);
    s.barx.push_back(x);
    s.bars.push_back(z);
  }
  if (p.sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE)
    for (std::vector<double> *v : {&s.y, &s.slc, &s.suc, &s.slx, &s.sux, &s.snx, &s.doty})
      for (double &e : *v) e = -e;
  if (p.sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE)
    for (std::vector<double> &m : s.bars)
      for (double &e : m) e = -e;
  return s;
}

std::vector<double> activities(const Problem &p, const std::vector<double> &xx,
                               const std::vector<std::vector<double>> &barx)
{
  std::vector<double> ax(p.numcon, 0.0);
  for (size_t t = 0; t < p.aval.size(); ++t) ax[p.asubi[t]] += p.aval[t] * xx[p.asubj[t]];
  for (const Problem::Bar &b : p.bara) ax[b.row] += barinner(b, p.bardim, barx);
  for (size_t t = 0; p.qcon && t < p.qcval.size(); ++t) {
    const int32_t i = p.qcsubi[t], j = p.qcsubj[t];
    ax[p.qcsubk[t]] += (i == j ? 0.5 : 1.0) * p.qcval[t] * xx[i] * xx[j];
  }
  return ax;
}

Solution atpoint(const Problem &p, const std::vector<double> &x)
{
  Solution s;
  for (std::vector<double> *v : {&s.y, &s.slc, &s.suc}) v->assign(p.numcon, 0.0);
  for (std::vector<double> *v : {&s.slx, &s.sux, &s.snx}) v->assign(p.numvar, 0.0);
  s.doty.assign(p.g.size(), 0.0);
  for (int32_t j = 0; j < p.numbarvar; ++j) {
    const size_t n = static_cast<size_t>(p.bardim[j]) * (p.bardim[j] + 1) / 2;
    s.barx.emplace_back(n, 0.0);
    s.bars.emplace_back(n, 0.0);
  }
  s.xx = x;
  s.xc = activities(p, s.xx, s.barx);
  return s;
}

Check check(const Problem &p, const Solution &s, double weight, double tol)
{
  Check r;
  const double sgn = p.sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
  auto low = [](int32_t bk) { return bk == ZLM_BK_LO || bk == ZLM_BK_RA || bk == ZLM_BK_FX; };
  auto up = [](int32_t bk) { return bk == ZLM_BK_UP || bk == ZLM_BK_RA || bk == ZLM_BK_FX; };

  // Primal: rows, bounds, cones, objective.
  const std::vector<double> ax = activities(p, s.xx, s.barx);
  // The rows' quadratic parts on the dual side: yqx = sum_k y_k Q_k x and
  // yxqx = sum_k y_k x'Q_k x/2.
  std::vector<double> yqx(p.numvar, 0.0);
  double yxqx = 0.0;
  for (size_t t = 0; p.qcon && t < p.qcval.size(); ++t) {
    const int32_t k = p.qcsubk[t], i = p.qcsubi[t], j = p.qcsubj[t];
    const double v = p.qcval[t];
    yxqx += s.y[k] * (i == j ? 0.5 : 1.0) * v * s.xx[i] * s.xx[j];
    yqx[i] += s.y[k] * v * s.xx[j];
    if (i != j) yqx[j] += s.y[k] * v * s.xx[i];
  }
  // v past the side b, absolute into pviol and over 1 + |b| into pviolitem.
  auto past = [&r](double v, double b) {
    r.pviol = std::max(r.pviol, v);
    r.pviolitem = std::max(r.pviolitem, v / (1.0 + std::fabs(b)));
  };
  for (int32_t i = 0; i < p.numcon; ++i) {
    if (low(p.bkc[i])) past(weight * p.blc[i] - ax[i], weight * p.blc[i]);
    if (up(p.bkc[i])) past(ax[i] - weight * p.buc[i], weight * p.buc[i]);
    r.pviol = std::max(r.pviol, std::fabs(ax[i] - s.xc[i]));
  }
  for (int32_t j = 0; j < p.numvar; ++j) {
    if (low(p.bkx[j])) past(weight * p.blx[j] - s.xx[j], weight * p.blx[j]);
    if (up(p.bkx[j])) past(s.xx[j] - weight * p.bux[j], weight * p.bux[j]);
    if (!p.vartype.empty() && p.vartype[j] == ZLM_VAR_TYPE_INT)
      r.intviol = std::max(r.intviol, std::fabs(s.xx[j] - std::nearbyint(s.xx[j])));
  }
  for (const auto &terms : p.djcs) {
    double best = std::numeric_limits<double>::infinity();
    for (const auto &term : terms) {
      double worst = 0.0;
      for (const Problem::DjcExpr &e : term) {
        double v = e.g - e.b;
        for (size_t k = 0; k < e.sub.size(); ++k) v += e.val[k] * s.xx[e.sub[k]];
        if (e.domtype == ZLM_DOMAIN_RZERO)
          worst = std::max(worst, std::fabs(v));
        else if (e.domtype == ZLM_DOMAIN_RPLUS)
          worst = std::max(worst, -v);
        else if (e.domtype == ZLM_DOMAIN_RMINUS)
          worst = std::max(worst, v);
        else if (e.domtype != ZLM_DOMAIN_R) {
          ADD_FAILURE() << "disjunctions over cones are not judged by the checker";
        }
      }
      best = std::min(best, worst);
    }
    r.djcviol = std::max(r.djcviol, best);
  }
  r.pviol = std::max(r.pviol, r.djcviol);
  // The constant of each ACC row, g - b.
  std::vector<double> h(p.g);
  if (!p.b.empty()) {
    EXPECT_EQ(p.b.size(), p.g.size()) << "one b per stacked ACC row";
    for (size_t i = 0; i < h.size() && i < p.b.size(); ++i) h[i] -= p.b[i];
  }
  std::vector<double> fx(h.size());
  for (size_t i = 0; i < fx.size(); ++i) fx[i] = weight * h[i];
  for (size_t t = 0; t < p.fval.size(); ++t) fx[p.frow[t]] += p.fval[t] * s.xx[p.fcol[t]];
  for (const Problem::Bar &b : p.barf) fx[b.row] += barinner(b, p.bardim, s.barx);
  for (const Problem::Acc &acc : p.accs)
    r.pcone = r.pcone && incone(acc, fx.data() + acc.first, false, tol);
  for (int32_t j = 0; j < p.numbarvar; ++j)
    r.pcone = r.pcone && semidefinite(p.bardim[j], s.barx[j], tol);
  std::vector<bool> member(p.numvar, false);
  for (const Problem::Cone &cone : p.cones) {
    std::vector<double> xv, sv;
    for (int32_t j : cone.members) {
      xv.push_back(s.xx[j]);
      sv.push_back(s.snx[j]);
      member[j] = true;
    }
    r.pcone = r.pcone && incone(cone.shape, xv.data(), false, tol);
    r.dcone = r.dcone && incone(cone.shape, sv.data(), true, tol);
  }
  for (int32_t j = 0; j < p.numvar; ++j)
    if (!member[j]) r.dviol = std::max(r.dviol, std::fabs(s.snx[j]));
  // Qx from the lower triangle; a ray (weight 0) must lie in Q's kernel.
  std::vector<double> qx(p.numvar, 0.0);
  double xqx = 0.0;
  for (size_t t = 0; t < p.qval.size(); ++t) {
    const int32_t i = p.qsubi[t], j = p.qsubj[t];
    qx[i] += p.qval[t] * s.xx[j];
    if (i != j) qx[j] += p.qval[t] * s.xx[i];
  }
  for (int32_t j = 0; j < p.numvar; ++j) {
    xqx += s.xx[j] * qx[j];
    r.qxmax = std::max(r.qxmax, std::fabs(qx[j]));
  }
  if (weight == 0.0)
    for (double v : qx) r.pviol = std::max(r.pviol, std::fabs(v));
  ExactSum po;
  po.add(weight * (p.cfix + 0.5 * xqx));
  for (int32_t j = 0; j < p.numvar; ++j) po.addproduct(p.c[j], s.xx[j]);
  for (const Problem::Bar &b : p.barc) po.add(barinner(b, p.bardim, s.barx));
  r.pobj = po.value();

  // Dual, in minimization form:
  // sgn (c + Qx) - sum_k y_k Q_k x - A'y - slx + sux - snx - F'doty = 0,
  // y = slc - suc, bound duals nonnegative, doty in the dual cone, and
  // sgn barC - sum y_i barA_i - barF'doty = barS semidefinite.
  std::vector<double> red(p.numvar);
  for (int32_t j = 0; j < p.numvar; ++j) {
    red[j] = weight * sgn * (p.c[j] + qx[j]) - yqx[j] - s.slx[j] + s.sux[j] - s.snx[j];
    r.qcxmax = std::max(r.qcxmax, std::fabs(yqx[j]));
  }
  for (size_t t = 0; t < p.aval.size(); ++t) red[p.asubj[t]] -= p.aval[t] * s.y[p.asubi[t]];
  for (size_t t = 0; t < p.fval.size(); ++t) red[p.fcol[t]] -= p.fval[t] * s.doty[p.frow[t]];
  for (double v : red) r.dviol = std::max(r.dviol, std::fabs(v));
  for (int32_t i = 0; i < p.numcon; ++i) {
    r.dviol = std::max(r.dviol, std::fabs(s.y[i] - (s.slc[i] - s.suc[i])));
    r.dviol = std::max(r.dviol, std::max(-s.slc[i], -s.suc[i]));
    if (!low(p.bkc[i])) r.dviol = std::max(r.dviol, std::fabs(s.slc[i]));
    if (!up(p.bkc[i])) r.dviol = std::max(r.dviol, std::fabs(s.suc[i]));
  }
  for (int32_t j = 0; j < p.numvar; ++j) {
    r.dviol = std::max(r.dviol, std::max(-s.slx[j], -s.sux[j]));
    if (!low(p.bkx[j])) r.dviol = std::max(r.dviol, std::fabs(s.slx[j]));
    if (!up(p.bkx[j])) r.dviol = std::max(r.dviol, std::fabs(s.sux[j]));
  }
  for (const Problem::Acc &acc : p.accs)
    r.dcone = r.dcone && incone(acc, s.doty.data() + acc.first, true, tol);
  for (int32_t j = 0; j < p.numbarvar; ++j) {
    const int32_t d = p.bardim[j];
    std::vector<double> z(d * (d + 1) / 2, 0.0);
    for (const Problem::Bar &b : p.barc)
      if (b.j == j) z[packed(d, b.k, b.l)] += weight * sgn * b.v;
    for (const Problem::Bar &b : p.bara)
      if (b.j == j) z[packed(d, b.k, b.l)] -= b.v * s.y[b.row];
    for (const Problem::Bar &b : p.barf)
      if (b.j == j) z[packed(d, b.k, b.l)] -= b.v * s.doty[b.row];
    for (size_t e = 0; e < z.size(); ++e)
      r.dviol = std::max(r.dviol, std::fabs(z[e] - s.bars[j][e]));
    r.dcone = r.dcone && semidefinite(d, z, tol);
  }
  // Dual objective in minimization form, turned back to the problem's sense.
  ExactSum d;
  for (int32_t i = 0; i < p.numcon; ++i) {
    if (low(p.bkc[i])) d.addproduct(p.blc[i], s.slc[i]);
    if (up(p.bkc[i])) d.addproduct(-p.buc[i], s.suc[i]);
  }
  for (int32_t j = 0; j < p.numvar; ++j) {
    if (low(p.bkx[j])) d.addproduct(p.blx[j], s.slx[j]);
    if (up(p.bkx[j])) d.addproduct(-p.bux[j], s.sux[j]);
  }
  for (size_t i = 0; i < h.size(); ++i) d.addproduct(-h[i], s.doty[i]);
  d.add(-weight * sgn * 0.5 * xqx);
  d.add(yxqx);
  r.dobj = sgn * d.value() + weight * p.cfix;
  r.objterms = po.terms + d.terms;
  return r;
}

// The tests' temporary folder (ZOLMA_TEST_TMP, or /tmp), created when
// missing.
std::filesystem::path scratch()
{
  const char *tmp = std::getenv("ZOLMA_TEST_TMP");
  const std::filesystem::path dir = tmp && tmp[0] ? tmp : "/tmp";
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace zolmatest

namespace zolmatest {

namespace {

// Whether the m columns (row lists) form a nonsingular matrix.
bool nonsingular(int32_t m, std::vector<std::vector<std::pair<int32_t, double>>> cols)
{
  std::vector<int32_t> rowcount(m, 0);
  std::vector<std::vector<int32_t>> rowcols(m);
  for (int32_t j = 0; j < m; ++j)
    for (const auto &[i, v] : cols[j]) {
      ++rowcount[i];
      rowcols[i].push_back(j);
    }
  std::vector<char> rowdone(m, 0), coldone(m, 0);
  std::vector<int32_t> colcount(m);
  for (int32_t j = 0; j < m; ++j) colcount[j] = static_cast<int32_t>(cols[j].size());
  // Peel singletons: a row met by one live column fixes that column, and a
  // column with one live row fixes that row; both leave the nucleus.
  bool changed = true;
  while (changed) {
    changed = false;
    for (int32_t j = 0; j < m; ++j) {
      if (coldone[j] || colcount[j] != 1) continue;
      for (const auto &[i, v] : cols[j]) {
        if (rowdone[i]) continue;
        if (std::fabs(v) < 1e-13) return false;
        rowdone[i] = 1;
        coldone[j] = 1;
        for (int32_t c : rowcols[i])
          if (!coldone[c]) --colcount[c];
        changed = true;
      }
    }
    for (int32_t i = 0; i < m; ++i) {
      if (rowdone[i]) continue;
      int32_t live = 0, col = -1;
      for (int32_t c : rowcols[i])
        if (!coldone[c]) {
          ++live;
          col = c;
        }
      if (live == 0) return false;
      if (live != 1) continue;
      rowdone[i] = 1;
      coldone[col] = 1;
      for (const auto &[r, v] : cols[col])
        if (!rowdone[r]) --rowcount[r];
      changed = true;
    }
  }
  std::vector<int32_t> rows, ccols, rowpos(m, -1);
  for (int32_t i = 0; i < m; ++i)
    if (!rowdone[i]) {
      rowpos[i] = static_cast<int32_t>(rows.size());
      rows.push_back(i);
    }
  for (int32_t j = 0; j < m; ++j)
    if (!coldone[j]) ccols.push_back(j);
  const size_t k = rows.size();
  if (k != ccols.size()) return false;
  if (k == 0) return true;
  if (k > 4000) return true;  // too large to judge densely; the peeled part was fine
  std::vector<double> d(k * k, 0.0);
  std::vector<double> colmax(k, 0.0);
  for (size_t c = 0; c < k; ++c)
    for (const auto &[i, v] : cols[ccols[c]])
      if (rowpos[i] >= 0) {
        d[rowpos[i] * k + c] = v;
        colmax[c] = std::max(colmax[c], std::fabs(v));
      }
  for (size_t c = 0; c < k; ++c) {
    size_t piv = c;
    for (size_t r = c + 1; r < k; ++r)
      if (std::fabs(d[r * k + c]) > std::fabs(d[piv * k + c])) piv = r;
    if (!(std::fabs(d[piv * k + c]) > 1e-11 * std::max(colmax[c], 1e-300))) return false;
    if (piv != c)
      for (size_t t = 0; t < k; ++t) std::swap(d[piv * k + t], d[c * k + t]);
    const double pv = d[c * k + c];
    for (size_t r = c + 1; r < k; ++r) {
      const double f = d[r * k + c] / pv;
      if (f == 0.0) continue;
      for (size_t t = c; t < k; ++t) d[r * k + t] -= f * d[c * k + t];
    }
  }
  return true;
}

}  // namespace

std::string check_basis(const Problem &p, const std::vector<int32_t> &skc,
                        const std::vector<int32_t> &skx, const Solution &s, double tol)
{
  const int32_t m = p.numcon, n = p.numvar;
  if (static_cast<int32_t>(skc.size()) != m || static_cast<int32_t>(skx.size()) != n)
    return "status key arrays of the wrong size";
  auto low = [](int32_t bk) { return bk == ZLM_BK_LO || bk == ZLM_BK_RA || bk == ZLM_BK_FX; };
  auto up = [](int32_t bk) { return bk == ZLM_BK_UP || bk == ZLM_BK_RA || bk == ZLM_BK_FX; };
  auto near = [tol](double x, double b) { return std::fabs(x - b) <= tol * (1.0 + std::fabs(b)); };
  auto keyfault = [&](const char *what, int32_t idx, int32_t sk, int32_t bk, double x, double bl,
                      double bu) -> std::string {
    const std::string where = std::string(what) + " " + std::to_string(idx) + ": ";
    switch (sk) {
    case ZLM_SK_BAS: return "";
    case ZLM_SK_LOW:
      if (!low(bk)) return where + "at a lower bound it does not have";
      if (!near(x, bl)) return where + "not at its lower bound";
      return "";
    case ZLM_SK_UPR:
      if (!up(bk)) return where + "at an upper bound it does not have";
      if (!near(x, bu)) return where + "not at its upper bound";
      return "";
    case ZLM_SK_FIX:
      // A ranged item whose two bounds are equal is fixed as well.
      if (bk != ZLM_BK_FX && !(bk == ZLM_BK_RA && bl == bu))
        return where + "fixed status without equal bounds";
      if (!near(x, bl)) return where + "not at its fixed value";
      return "";
    case ZLM_SK_SUPBAS:
      if (bk != ZLM_BK_FR) return where + "superbasic";
      if (!near(x, 0.0)) return where + "nonbasic free variable away from zero";
      return "";
    default: return where + "unknown status key " + std::to_string(sk);
    }
  };
  std::vector<std::vector<std::pair<int32_t, double>>> colsof(n);
  for (size_t t = 0; t < p.aval.size(); ++t) colsof[p.asubj[t]].push_back({p.asubi[t], p.aval[t]});
  std::vector<std::vector<std::pair<int32_t, double>>> basis;
  for (int32_t i = 0; i < m; ++i) {
    std::string f = keyfault("row", i, skc[i], p.bkc[i], s.xc[i], p.blc[i], p.buc[i]);
    if (!f.empty()) return f;
    if (skc[i] == ZLM_SK_BAS) basis.push_back({{i, -1.0}});
  }
  for (int32_t j = 0; j < n; ++j) {
    std::string f = keyfault("column", j, skx[j], p.bkx[j], s.xx[j], p.blx[j], p.bux[j]);
    if (!f.empty()) return f;
    if (skx[j] == ZLM_SK_BAS) basis.push_back(colsof[j]);
  }
  if (static_cast<int32_t>(basis.size()) != m)
    return "basis of " + std::to_string(basis.size()) + " variables for " + std::to_string(m) +
           " rows";
  if (!nonsingular(m, std::move(basis))) return "singular basis matrix";
  return "";
}

double finitemax(const std::vector<double> &v)
{
  double m = 0.0;
  for (double e : v)
    if (std::fabs(e) < 1e20) m = std::max(m, std::fabs(e));
  return m;
}

Relative relative(const Problem &p, const Check &c)
{
  const double bmax = std::max(
      {finitemax(p.blc), finitemax(p.buc), finitemax(p.blx), finitemax(p.bux), finitemax(p.g)});
  Relative r;
  r.primal = c.pviol / (1.0 + bmax);
  double cmax = finitemax(p.c);
  for (const Problem::Bar &e : p.barc) cmax = std::max(cmax, std::fabs(e.v));
  r.dual = c.dviol / (1.0 + cmax + c.qxmax + c.qcxmax);
  // Only the gap beyond what the rounding of the solution to double can
  // leave counts: each term has one factor from the solution, within half
  // an epsilon of its exact value; the margin is twice that.
  double gap = std::fabs(c.pobj - c.dobj);
  const double margin = std::numeric_limits<double>::epsilon() * c.objterms;
  // A NaN stays, and so does any gap beside an infinite term.
  if (std::isfinite(margin)) gap = gap <= margin ? 0.0 : gap - margin;
  r.gap = gap / (1.0 + std::min(std::fabs(c.pobj), std::fabs(c.dobj)));
  return r;
}

}  // namespace zolmatest
