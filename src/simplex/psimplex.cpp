// The entry of the classic primal simplex and its sifting run.
//
// Sifting. A wide problem (many more free variables than constraints) is
// solved through working problems: the variables of the working set keep
// their bounds, every other one is held fixed at a bound (or at zero when it
// has none there) and compressed away, so that its value moves into the
// constraint bounds. Each working problem is solved by the main run,
// hot-started from the basis of the pass before; its duals y then price the
// variables left out, d_j = c_j - a_j'y (or -a_j'y with the certificate of
// an infeasible working problem, whose duals are those of the phase-one
// problem). The next working set is the basis plus the most attractive
// variables priced out. The passes end when nothing prices out, when the
// objective stalls or after a bounded number of passes; the main run then
// solves the whole problem from the last basis, so that the final status is
// always decided on the problem as given.
#include "simplex/psimplex.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <numeric>
#include <vector>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "lu/lu.h"
#include "simplex/bsimplex.h"
#include "simplex/psimplexdupvec.h"
#include "simplex/psimplexiter.h"
#include "simplex/psimplexsvc.h"
#include "simplex/simplexcompress.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "simplex/simplextighten.h"
#include "simplex/usimplex.h"
#include "zolma.h"

namespace {

// Where a variable outside the working set is held.
enum : int8_t { kHeldLower, kHeldUpper, kHeldValue, kFixedKey };

// The sizes that decide whether and how a problem is sifted.
struct siftshape {
  int32_t nfree = 0;     // variables whose key is not FX
  int32_t maxcolnz = 0;  // longest column among them
  int32_t maxadd = 0;    // variables taken in per pass
  int32_t maxpasses = 0;
};

siftshape shape_of(const simplexparamt *par, const simplexprobt *p)
{
  siftshape s;
  const int32_t m = p->numcon, n = p->numvar;
  for (int32_t j = 0; j < n; ++j) {
    if (p->bkx[j] == ZLM_BK_FX) continue;
    ++s.nfree;
    s.maxcolnz = std::max(s.maxcolnz, static_cast<int32_t>(p->a->end[j] - p->a->begin[j]));
  }
  int64_t a = std::min<int64_t>(s.nfree, 3 * static_cast<int64_t>(m));
  a = std::max<int64_t>(a, static_cast<int64_t>(0.0025 * s.nfree));
  a = std::max<int64_t>(a, 1000);
  const int64_t b = std::max<int64_t>(static_cast<int64_t>(0.05 * n), 15000);
  s.maxadd = static_cast<int32_t>(std::min<int64_t>({a, b, s.nfree}));
  const int32_t g = std::clamp(static_cast<int32_t>(static_cast<double>(n) / m * 3.0), 10, 200);
  s.maxpasses = std::max(static_cast<int32_t>(70.0 * g / (101 - par->primalfreq)), 5);
  return s;
}

// The shape rule of a cold start: the free variables far outnumber the
// constraints (by primalfreq), or the one cost of the problem sits on a long
// column, or the matrix is dense and fairly wide; and the columns are not
// all short unless primalfreq asks for sifting nearly always.
bool wide_enough(const simplexparamt *par, const simplexprobt *p, const siftshape &s)
{
  const int32_t m = p->numcon, n = p->numvar;
  if (par->sift > 0) return s.nfree > m;
  const double q = 100 - par->primalfreq;
  const double ratio = static_cast<double>(s.nfree) / m;
  int32_t found = 0;
  double z = 0.0;
  for (int32_t i = 0; i < m && found < 2 && p->cc; ++i)
    if (p->cc[i] != 0.0 || std::isnan(p->cc[i])) {
      if (found++ == 0) z = 1.0;
    }
  for (int32_t j = 0; j < n && found < 2; ++j)
    if (p->c[j] != 0.0 || std::isnan(p->c[j])) {
      if (found++ == 0) z = static_cast<double>(p->a->end[j] - p->a->begin[j]);
    }
  const bool wide = ratio > 0.8 * q || (found == 1 && z > 0.1 * m) ||
                    (ratio > 0.6 * q && spmat_nnz(p->a) > 25 * static_cast<int64_t>(m));
  return wide && (s.maxcolnz > 3 || par->primalfreq <= 10);
}

// One sifting run's working state over the whole problem.
class sifter {
public:
  sifter(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, const simplexprobt *p)
      : sys_(sys), par_(par), stat_(stat), p_(p), m_(p->numcon), n_(p->numvar)
  {
    held_.assign(n_, kHeldValue);
    hold_.assign(n_, 0.0);
    inset_.assign(n_, 0);
    skc_.assign(m_, ZLM_SK_BAS);
    skx_.assign(n_, ZLM_SK_FIX);
    y_.assign(m_, 0.0);
  }

  // Every variable held where its bounds are nearest zero; the slack basis.
  void cold_start()
  {
    const double tolx = par_->tolx[1];
    for (int32_t j = 0; j < n_; ++j) {
      const int32_t bk = p_->bkx[j];
      const double bl = p_->blx[j], bu = p_->bux[j];
      hold_[j] = 0.0;
      held_[j] = kHeldValue;
      if (bk == ZLM_BK_FX) {
        held_[j] = kFixedKey;
        hold_[j] = bl;
      } else if (simplex_haslower(bk) && bl > -tolx) {
        held_[j] = kHeldLower;
        hold_[j] = bl;
      } else if (simplex_hasupper(bk) && bu < tolx) {
        held_[j] = kHeldUpper;
        hold_[j] = bu;
      }
    }
    std::fill(skc_.begin(), skc_.end(), ZLM_SK_BAS);
  }

  // The basic variables of the given keys start the working set; the
  // others are held at the bound their key names.
  void warm_start(const int32_t *skc, const int32_t *skx)
  {
    cold_start();
    for (int32_t i = 0; i < m_; ++i) skc_[i] = skc[i];
    for (int32_t j = 0; j < n_; ++j) {
      const int32_t bk = p_->bkx[j];
      if (skx[j] == ZLM_SK_BAS && bk != ZLM_BK_FX) {
        inset_[j] = 1;
        skx_[j] = ZLM_SK_BAS;
      } else if (skx[j] == ZLM_SK_UPR && simplex_hasupper(bk) && bk != ZLM_BK_FX) {
        held_[j] = kHeldUpper;
        hold_[j] = p_->bux[j];
      } else if (skx[j] == ZLM_SK_LOW && simplex_haslower(bk) && bk != ZLM_BK_FX) {
        held_[j] = kHeldLower;
        hold_[j] = p_->blx[j];
      }
    }
  }

  // Solves the working problem of the current set; false when the run ended
  // without a status that the pricing can use (a failure, or a ray).
  bool solve_pass(int32_t *solsta, double *obj)
  {
    const int32_t m = m_, n = n_;
    std::vector<double> cc(m, 0.0), c(p_->c, p_->c + n);
    if (p_->cc) std::copy(p_->cc, p_->cc + m, cc.begin());
    std::vector<int32_t> bkc(p_->bkc, p_->bkc + m), bkx(p_->bkx, p_->bkx + n);
    std::vector<double> blc(p_->blc, p_->blc + m), buc(p_->buc, p_->buc + m);
    std::vector<double> blx(p_->blx, p_->blx + n), bux(p_->bux, p_->bux + n);
    std::vector<int32_t> skc(skc_), skx(n);
    std::vector<double> xc(m, 0.0), xx(n, 0.0), y(m, 0.0), slc(m, 0.0), suc(m, 0.0), slx(n, 0.0),
        sux(n, 0.0);
    for (int32_t j = 0; j < n; ++j) {
      if (inset_[j]) {
        skx[j] = skx_[j] == ZLM_SK_BAS ? ZLM_SK_BAS : statuskey(j);
        continue;
      }
      bkx[j] = ZLM_BK_FX;
      blx[j] = bux[j] = hold_[j];
      skx[j] = ZLM_SK_FIX;
    }
    simplex_comparrays arr{cc.data(),  c.data(),   bkc.data(), blc.data(), buc.data(), bkx.data(),
                           blx.data(), bux.data(), skc.data(), skx.data(), xc.data(),  xx.data(),
                           y.data(),   slc.data(), suc.data(), slx.data(), sux.data()};
    int32_t mc = m, nc = n;
    double cfix = p_->cfix;
    spmatt *ac = nullptr, *atc = nullptr;
    simplex_compression *rec = nullptr;
    if (simplex_compress(sys_, 1, &mc, &nc, nullptr, 0, 0, &cfix, p_->a, nullptr, &ac, &atc, arr,
                         &rec) != 0) {
      stat_->trmcode = 1;
      return false;
    }
    simplexprobt sub{mc,         nc,         ac,         cc.data(),  c.data(),   cfix,
                     bkc.data(), blc.data(), buc.data(), bkx.data(), blx.data(), bux.data()};
    simplexsolt sol{};
    sol.skc = skc.data();
    sol.skx = skx.data();
    sol.xc = xc.data();
    sol.xx = xx.data();
    sol.y = y.data();
    sol.slc = slc.data();
    sol.suc = suc.data();
    sol.slx = slx.data();
    sol.sux = sux.data();
    std::vector<int32_t> head(m, m + n);
    sol.basis = head.data();
    // The basic items of the keys make a start only when they fill the basis.
    int32_t basic = 0;
    for (int32_t i = 0; i < mc; ++i) basic += skc[i] == ZLM_SK_BAS;
    for (int32_t j = 0; j < nc; ++j) basic += skx[j] == ZLM_SK_BAS;
    psimplex_run(sys_, par_, stat_, &sub, basic == mc ? 1 : 0, &sol);
    iterations_ += stat_->iter[2];
    simplex_uncompress(sys_, stat_, 1, 1, nc, &cfix, p_->a, nullptr, &ac, &atc, sol.solsta, arr,
                       head.data(), &mc, &nc, &rec);
    *solsta = sol.solsta;
    *obj = sol.primobj;
    if (stat_->trmcode != 0 || (sol.solsta != 1 && sol.solsta != 5)) return false;
    y_ = y;
    if (sol.solsta == 1) {
      // The new basis, and where the nonbasic variables of the set now sit.
      skc_ = skc;
      for (int32_t j = 0; j < n; ++j) {
        if (!inset_[j]) continue;
        skx_[j] = skx[j];
        if (skx[j] == ZLM_SK_LOW) {
          held_[j] = kHeldLower;
          hold_[j] = p_->blx[j];
        } else if (skx[j] == ZLM_SK_UPR) {
          held_[j] = kHeldUpper;
          hold_[j] = p_->bux[j];
        } else if (skx[j] != ZLM_SK_BAS && skx[j] != ZLM_SK_FIX) {
          held_[j] = kHeldValue;
          hold_[j] = xx[j];
        }
      }
    } else {
      // An infeasible working problem leaves the basis its phase one ended
      // on; the next pass starts from it with the nonbasic items at the
      // bounds they are held at.
      std::fill(skc_.begin(), skc_.end(), ZLM_SK_LOW);
      for (int32_t j = 0; j < n; ++j)
        if (skx_[j] == ZLM_SK_BAS) skx_[j] = statuskey(j);
      for (int32_t k : head) {
        if (k < m)
          skc_[k] = ZLM_SK_BAS;
        else if (k < m + n)
          skx_[k - m] = ZLM_SK_BAS;
      }
    }
    return true;
  }

  // Prices the variables left out with the duals of the last pass
  // (phase: the costs count; else the certificate's duals alone) and makes
  // the next working set of the basis and the maxadd most attractive ones.
  // Returns the number of attractive variables found.
  int32_t price(bool phase2, int32_t maxadd, bool keepset)
  {
    const double tol = 1e-7;
    cand_.clear();
    for (int32_t j = 0; j < n_; ++j) {
      // The working set was priced by its own run.
      if (inset_[j] || held_[j] == kFixedKey) continue;
      double d = phase2 ? p_->c[j] : 0.0;
      for (int64_t e = p_->a->begin[j]; e < p_->a->end[j]; ++e)
        d -= p_->a->value[e] * y_[p_->a->index[e]];
      double score = 0.0;
      switch (held_[j]) {
      case kHeldLower: score = -d; break;
      case kHeldUpper: score = d; break;
      default: score = std::fabs(d); break;
      }
      if (score > tol) cand_.push_back({score, j});
    }
    const int32_t found = static_cast<int32_t>(cand_.size());
    const size_t take = std::min<size_t>(cand_.size(), static_cast<size_t>(maxadd));
    std::partial_sort(cand_.begin(), cand_.begin() + static_cast<std::ptrdiff_t>(take), cand_.end(),
                      [](const auto &u, const auto &v) {
                        return u.first > v.first || (u.first == v.first && u.second < v.second);
                      });
    if (!keepset)
      for (int32_t j = 0; j < n_; ++j) inset_[j] = skx_[j] == ZLM_SK_BAS;
    for (size_t t = 0; t < take; ++t) inset_[cand_[t].second] = 1;
    return found;
  }

  // The keys of the last pass over the whole problem, for the main run.
  void write_start(int32_t *skc, int32_t *skx) const
  {
    for (int32_t i = 0; i < m_; ++i) skc[i] = skc_[i];
    for (int32_t j = 0; j < n_; ++j) skx[j] = skx_[j] == ZLM_SK_BAS ? ZLM_SK_BAS : statuskey(j);
  }

  int32_t iterations() const { return iterations_; }

private:
  int32_t statuskey(int32_t j) const
  {
    switch (held_[j]) {
    case kHeldLower: return ZLM_SK_LOW;
    case kHeldUpper: return ZLM_SK_UPR;
    case kFixedKey: return ZLM_SK_FIX;
    default: return ZLM_SK_SUPBAS;
    }
  }

  sysenvt *sys_;
  const simplexparamt *par_;
  simplexstatt *stat_;
  const simplexprobt *p_;
  int32_t m_, n_;
  std::vector<int8_t> held_;
  std::vector<double> hold_;
  std::vector<uint8_t> inset_;
  std::vector<int32_t> skc_, skx_;
  std::vector<double> y_;
  std::vector<std::pair<double, int32_t>> cand_;
  int32_t iterations_ = 0;
};

void sift(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, const simplexprobt *p,
          int32_t *hotstart, int32_t *skc, int32_t *skx, psimplex_siftresult *res)
{
  const int32_t m = p->numcon, n = p->numvar;
  if (par->sift < 0 || par->primalfreq <= 0 || par->primalfreq > 100 || m == 0 || n == 0) return;
  const siftshape shape = shape_of(par, p);
  const bool warm = *hotstart != 0 && skc && skx;
  if (warm) {
    const double ratio = static_cast<double>(shape.nfree) / m;
    if (par->sift == 0 && ratio <= 2.4 * (100 - par->primalfreq)) return;
    if (par->sift > 0 && shape.nfree <= m) return;
  } else if (!wide_enough(par, p, shape)) {
    return;
  }
  sifter s(sys, par, stat, p);
  if (warm)
    s.warm_start(skc, skx);
  else
    s.cold_start();
  res->ran = 1;
  double objprev = std::numeric_limits<double>::infinity();
  int32_t stall = 0;
  bool lastfeasible = false;
  for (int32_t pass = 0; pass < shape.maxpasses; ++pass) {
    int32_t solsta = 0;
    double obj = 0.0;
    ++res->passes;
    if (!s.solve_pass(&solsta, &obj)) break;
    const bool feasible = solsta == 1;
    if (feasible) {
      stall = lastfeasible && obj > objprev - 1e-9 * (1.0 + std::fabs(objprev)) ? stall + 1 : 0;
      objprev = obj;
    }
    lastfeasible = feasible;
    // An infeasible working problem keeps its set (it holds no basis to
    // start from) and grows by the variables that reduce the infeasibility.
    if (s.price(feasible, shape.maxadd, !feasible) == 0) {
      res->finished = feasible;
      break;
    }
    if (stall >= 5) break;
  }
  res->iterations = s.iterations();
  if (stat->trmcode != 0) return;
  s.write_start(skc, skx);
  *hotstart = 1;
}

}  // namespace

void psimplex_sift(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                   const simplexprobt *prob, int32_t *hotstart, int32_t *skc, int32_t *skx,
                   psimplex_siftresult *res)
{
  *res = psimplex_siftresult{};
  try {
    sift(sys, par, stat, prob, hotstart, skc, skx, res);
  } catch (const std::bad_alloc &) {
    stat->trmcode = 1;
  }
}

int32_t psimplex_checkdual(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                           const simplexprobt *prob, double objscale, int32_t solsta,
                           const int32_t *skc, const int32_t *skx, double *xc, double *xx,
                           const double *y, double *slc, double *suc, double *slx, double *sux,
                           const int32_t *basis, const double *xb, const double *y1, double *tol)
{
  const int32_t m = prob->numcon, n = prob->numvar, slot = stat->slot;
  const bool phase2 = solsta != 0 && solsta != 5;
  const double h = phase2 ? 1.0 : 0.0;
  const double *p = phase2 ? y : y1;
  const double tolx = par->tolx[slot], tols = par->tols[slot];
  double least = 0.0;
  bool bad = false;
  // One item: reduced cost o, status sk, bound key bk, value x.
  auto split = [&](double o, int32_t sk, int32_t bk, double x, double *l, double *u) {
    switch (sk) {
    case ZLM_SK_LOW:
      *l = o;
      *u = 0.0;
      least = std::min(least, o);
      return;
    case ZLM_SK_UPR:
      *l = 0.0;
      *u = -o;
      least = std::min(least, -o);
      return;
    case ZLM_SK_FIX:
      *l = std::max(o, 0.0);
      *u = std::max(-o, 0.0);
      return;
    default: break;
    }
    *l = simplex_haslower(bk) ? std::max(o, 0.0) : 0.0;
    *u = simplex_hasupper(bk) ? std::max(-o, 0.0) : 0.0;
    if (sk == ZLM_SK_BAS) return;
    least = std::min({least, o, -o});
    if (sk == ZLM_SK_SUPBAS && !(bk == ZLM_BK_FR && std::fabs(x) < tolx)) bad = true;
  };
  for (int32_t i = 0; i < m; ++i)
    if (basis && basis[i] < m + n) {
      if (basis[i] < m)
        xc[basis[i]] = xb[i];
      else
        xx[basis[i] - m] = xb[i];
    }
  double pmax = 0.0;
  for (int32_t i = 0; i < m; ++i) {
    pmax = std::max(pmax, std::fabs(p[i]));
    const double o = h * (prob->cc ? prob->cc[i] : 0.0) + p[i];
    split(o, skc[i], prob->bkc[i], xc[i], &slc[i], &suc[i]);
  }
  for (int32_t j = 0; j < n; ++j) {
    double o = h * prob->c[j];
    for (int64_t e = prob->a->begin[j]; e < prob->a->end[j]; ++e)
      o -= p[prob->a->index[e]] * prob->a->value[e];
    split(o, skx[j], prob->bkx[j], xx[j], &slx[j], &sux[j]);
  }
  double v = prob->cfix;
  for (int32_t i = 0; i < m && prob->cc; ++i) v += prob->cc[i] * xc[i];
  for (int32_t j = 0; j < n; ++j) v += prob->c[j] * xx[j];
  v /= objscale;
  if (stat->dualized) v = -v;
  stat->primobj = stat->dualobj = v;
  *tol = tols;
  const double limit = std::isnan(tols) ? 1e-16 * pmax : std::max(tols, 1e-16 * pmax);
  const int32_t ok = !bad && least >= -limit ? 1 : 0;
  if (par->deblev) {
    sysenv_printf(sys, "%-20s: %-e ok %d\n", "mins", least, ok);
    sysenv_printf(sys, "%-20s: %-e\n", "tols", -limit);
  }
  return ok;
}

void psimplex_printinfeas(sysenvt *sys, double tol, int32_t numcon, const int32_t *bkc,
                          const double *blc, const double *buc, const int32_t *bkx,
                          const double *blx, const double *bux, int32_t solsta,
                          const int32_t *basis, const double *xb)
{
  int32_t count = 0;
  double sum = 0.0;
  for (int32_t k = 0; k < numcon; ++k) {
    const int32_t q = basis[k];
    const double x = xb[k];
    const int32_t bk = q < numcon ? bkc[q] : bkx[q - numcon];
    const double bl = q < numcon ? blc[q] : blx[q - numcon];
    const double bu = q < numcon ? buc[q] : bux[q - numcon];
    if (bk < ZLM_BK_LO || bk > ZLM_BK_RA) continue;
    if (simplex_haslower(bk) && bl - x > tol) {
      ++count;
      sum += bl - x;
    }
    if (simplex_hasupper(bk) && x - bu > tol) {
      ++count;
      sum += x - bu;
    }
  }
  sysenv_printf(sys, "%-20s: %-12d\n", "solsta", solsta);
  sysenv_printf(sys, "%-20s: %-12.6e\n", "Sum pbi. (ci)", sum);
  sysenv_printf(sys, "%-20s: %-d\n", "Num inf. (ci)", count);
}

int32_t psimplex_homogeneousdual(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                                 const simplexprobt *prob, simplexsolt *sol)
{
  const int32_t m = prob->numcon, n = prob->numvar;
  auto zero_bounds = [](int32_t bk, double bl, double bu) {
    return (!simplex_haslower(bk) || bl == 0.0) && (!simplex_hasupper(bk) || bu == 0.0);
  };
  for (int32_t i = 0; i < m; ++i)
    if (!zero_bounds(prob->bkc[i], prob->blc[i], prob->buc[i])) return 0;
  for (int32_t j = 0; j < n; ++j)
    if (!zero_bounds(prob->bkx[j], prob->blx[j], prob->bux[j])) return 0;
  sol->prosta = sol->solsta = 0;
  stat->trmcode = 0;
  const int32_t negated = stat->dualized + par->objsense;
  if (par->objbound_lo_on && negated == 0 && par->objbound_lo > 0.0) {
    stat->objbound_hit_lo = 1;
    stat->trmcode = 15;
  }
  if (par->objbound_up_on && negated != 0 && par->objbound_up < 0.0) {
    stat->objbound_hit_up = 1;
    stat->trmcode = 15;
  }
  if (stat->trmcode == 0) dsimplex_optimize(sys, par, stat, prob, 0, sol);
  stat->iter[1] = stat->iter[2];
  const int32_t s = sol->solsta;
  if (s == 0 || (stat->trmcode == 15 && (s == 2 || s == 3 || s == 5 || s > 6))) {
    // The zero point, every item that can rest on a zero bound there.
    sol->solsta = 2;
    for (int32_t k = 0; k < m + n; ++k) {
      const bool row = k < m;
      const int32_t i = row ? k : k - m;
      if (row ? sol->xc : sol->xx) (row ? sol->xc : sol->xx)[i] = 0.0;
      int32_t *sk = row ? sol->skc : sol->skx;
      if (!sk || sk[i] == ZLM_SK_BAS) continue;
      const int32_t bk = row ? prob->bkc[i] : prob->bkx[i];
      if (bk == ZLM_BK_LO || bk == ZLM_BK_RA)
        sk[i] = ZLM_SK_LOW;
      else if (bk == ZLM_BK_UP)
        sk[i] = ZLM_SK_UPR;
    }
  }
  return 1;
}

namespace {

// The tightened path of psimplex_findfeasible.
int32_t find_feasible_tightened(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                                const simplexprobt *prob, simplexsolt *sol)
{
  simplextightenworkt t(prob);
  int32_t finished = 0, superbasic = 0;
  simplex_tightenbounds(sys, par, stat, 1, 0, &finished, prob, t.at, &t.work, &t.steps);
  // Tightened bounds proved infeasible leave the decision to the main run.
  if (!finished) return 0;
  psimplex_run(sys, par, stat, &t.tight, 0, sol);
  if (stat->trmcode == 1) return 0;
  simplex_untightenbounds(sys, par, stat, finished, &superbasic, prob, t.at, &t.work, sol,
                          &t.steps);
  sol->solsta = sol->solsta == 1 ? 2 : 0;
  return superbasic;
}

}  // namespace

int32_t psimplex_findfeasible(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                              const simplexprobt *prob, int32_t zerocost, simplexsolt *sol)
{
  sol->prosta = sol->solsta = 0;
  stat->trmcode = 0;
  stat->iter[1] = 0;
  int32_t superbasic = 0;
  try {
    if (zerocost) {
      const std::vector<double> zero(prob->numvar, 0.0);
      simplexprobt feas = *prob;
      feas.cc = nullptr;
      feas.c = zero.data();
      feas.cfix = 0.0;
      dsimplex_optimize(sys, par, stat, &feas, 0, sol);
      stat->iter[1] = stat->iter[2];
      if (sol->solsta != 5) sol->solsta = sol->solsta == 1 ? 2 : 0;
    } else {
      superbasic = find_feasible_tightened(sys, par, stat, prob, sol);
    }
  } catch (const std::bad_alloc &) {
    sol->solsta = 0;
    stat->trmcode = 1;
  }
  if (sol->solsta != 5) sol->prosta = 0;
  stat->infiter[1] += stat->iter[1];
  return superbasic;
}

namespace {

// The stages of the primal simplex entry: the dual-simplex shortcut of a
// homogeneous problem, the sifting, the start-up runs of a cold start and
// the main run.
void primal_stages(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                   const simplexprobt *prob, int32_t hotstart, simplexsolt *sol)
{
  if (!hotstart && psimplex_homogeneousdual(sys, par, stat, prob, sol)) return;
  const int32_t m = prob->numcon, n = prob->numvar;
  psimplex_siftresult sr;
  std::vector<int32_t> skc, skx;
  try {
    skc.assign(m, ZLM_SK_BAS);
    skx.assign(n, ZLM_SK_LOW);
    if (hotstart && sol->skc && sol->skx) {
      std::copy(sol->skc, sol->skc + m, skc.begin());
      std::copy(sol->skx, sol->skx + n, skx.begin());
    }
  } catch (const std::bad_alloc &) {
    sol->prosta = sol->solsta = 0;
    stat->trmcode = 1;
    return;
  }
  stat->trmcode = 0;
  psimplex_sift(sys, par, stat, prob, &hotstart, skc.data(), skx.data(), &sr);
  if (stat->trmcode != 0) {
    sol->prosta = sol->solsta = 0;
    return;
  }
  if (!sr.ran) {
    // The covered-row run, else the duplicate-vector run, or else the
    // feasibility-first run of a cold start hands the main run its start;
    // their iterations count with the main run's.
    int32_t feasiter = 0;
    bool staged = false;
    // The hot-start kind the main run reads: 4 from the point of a
    // start-up run, 1 from the basis of a feasibility-first run.
    simplexparamt runpar = *par;
    // The classic iteration (a select method asked for) takes the groups
    // of duplicate vectors into its long step instead.
    if (!hotstart && par->colprep != 0 && par->select_method[1] == 0) {
      int32_t ran = psimplex_coveredrowsfeasible(sys, par, stat, prob, sol);
      if (ran == 0 && stat->trmcode == 0) ran = psimplex_dupvecfeasible(sys, par, stat, prob, sol);
      if (ran != 0) {
        staged = true;
        feasiter = stat->iter[1];
        stat->infiter[1] += feasiter;
        if (stat->trmcode != 0) {
          stat->iter[2] = stat->iter[1];
          return;
        }
        hotstart = ran == 2 ? 1 : 0;
        if (hotstart) runpar.hotstart = 4;
      }
    }
    if (!hotstart && !staged && par->feasrun > 0 && sol->skc && sol->skx && sol->xc && sol->xx &&
        sol->y && sol->slc && sol->suc && sol->slx && sol->sux) {
      psimplex_findfeasible(sys, par, stat, prob, par->feasrun >= 3 ? 1 : 0, sol);
      feasiter = stat->iter[1];
      if (stat->trmcode != 0 || sol->solsta == 5) {
        stat->iter[2] = stat->iter[1];
        return;
      }
      hotstart = 1;
      runpar.hotstart = 1;
    }
    // The classic iteration prices by the select method asked for, or by
    // its automatic choice from the problem's shape (select method 0); a
    // hot start goes to the main run.
    psimplex_solve(sys, &runpar, stat, prob, hotstart, sol);
    stat->iter[2] += feasiter;
    stat->iter[1] = stat->iter[2];
    return;
  }
  // The main run from the sifting's basis, through the caller's key arrays
  // when there are some.
  simplexsolt run = *sol;
  if (!run.skc || !run.skx) {
    run.skc = skc.data();
    run.skx = skx.data();
  } else {
    std::copy(skc.begin(), skc.end(), run.skc);
    std::copy(skx.begin(), skx.end(), run.skx);
  }
  psimplex_run(sys, par, stat, prob, hotstart, &run);
  run.skc = sol->skc;
  run.skx = sol->skx;
  *sol = run;
  stat->iter[2] += sr.iterations;
  stat->iter[1] = stat->iter[2];
}

}  // namespace

int32_t psimplex_refineduals(sysenvt *sys, const simplexprobt *prob, simplexsolt *sol)
{
  const int32_t m = prob->numcon, n = prob->numvar;
  if (m < 1 || !sol->skc || !sol->skx || !sol->y) return 0;
  std::vector<int32_t> head;
  head.reserve(m);
  for (int32_t k = 0; k < m + n && static_cast<int32_t>(head.size()) <= m; ++k)
    if ((k < m ? sol->skc[k] : sol->skx[k - m]) == ZLM_SK_BAS) head.push_back(k);
  if (static_cast<int32_t>(head.size()) != m) return 0;
  lut *lu = nullptr;
  if (ludat_create(sys, m, m, &lu) != 0) return 0;
  std::vector<double> rhs(m), y(m, 0.0);
  bool factored = false;
  try {
    factored = simplex_lufactor(sys, m, n, prob->a, head.data(), lu, 0, nullptr, 0, nullptr) == 0;
    if (factored) {
      // B'y = c_B, the logical of row i having the column -e_i.
      for (int32_t p = 0; p < m; ++p) {
        const int32_t k = head[p];
        rhs[p] = k < m ? (prob->cc ? prob->cc[k] : 0.0) : prob->c[k - m];
      }
      lubslv_solvedense(lu, rhs.data(), y.data());
    }
  } catch (const std::bad_alloc &) {
    factored = false;
  }
  ludat_free(&lu);
  if (!factored) return 0;
  for (double v : y)
    if (!std::isfinite(v)) return 0;
  std::copy(y.begin(), y.end(), sol->y);
  // Each reduced cost split by its sign into the two bound duals.
  auto split = [](double d, double *lo, double *up, int32_t i) {
    if (lo) lo[i] = d > -d ? d : 0.0;
    if (up) up[i] = d > -d ? 0.0 : -d;
  };
  for (int32_t i = 0; i < m; ++i)
    split((prob->cc ? prob->cc[i] : 0.0) + y[i], sol->slc, sol->suc, i);
  const spmatt *a = prob->a;
  for (int32_t j = 0; j < n; ++j) {
    double d = prob->c[j];
    for (int64_t e = a->begin[j]; e < a->end[j]; ++e) d -= a->value[e] * y[a->index[e]];
    split(d, sol->slx, sol->sux, j);
  }
  return 1;
}

void psimplex_optimize(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                       const simplexprobt *prob, int32_t hotstart, simplexsolt *sol)
{
  const char *label = "Primal simplex optimizer";
  sysenv_printbegin(sys, label, 1, par->deblev);
  sol->prosta = sol->solsta = 0;
  // The counters and timers of the primal slot count this run alone.
  simplex_stat_start(sys, stat, 1, prob->numcon, prob->numvar);
  // The begin code: a stop asked here ends the entry before any stage.
  stat->trmcode = psimplex_progress(sys, stat, 52);
  simplex_print_settings(sys, par, 1, 1);
  if (stat->trmcode == 0) {
    primal_stages(sys, par, stat, prob, hotstart, sol);
    // A run that ended without an answer leaves the duals of the basis it
    // reached (the clean-up run's kinds 7 and 9 keep their own).
    const int32_t kind = hotstart ? par->hotstart : 0;
    if (sol->solsta == 0 && kind != 7 && kind != 9) psimplex_refineduals(sys, prob, sol);
  }
  simplex_timer_start(sys, stat, 1);
  simplex_print_statistics(sys, par, stat, prob->numcon, prob->numvar, sol->prosta, sol->solsta, 1,
                           1);
  // The end code's stop counts only when the run left no code of its own.
  const int32_t stop = psimplex_progress(sys, stat, 56);
  if (stat->trmcode == 0) stat->trmcode = stop;
  sysenv_printend(sys, label, 1, par->deblev, nullptr);
}
