// The classic dual simplex on the bounded form A xx - xc = 0 (the logical
// of row k has the column -e_k). One engine runs the iterations of the dual
// simplex on a working problem (bounds, costs) over a basis heading whose
// matrix is held by the threshold LU with Forrest-Tomlin updates:
//
//   price     the leaving position r maximizes infeasibility^2 / w_r, with w
//             the dual steepest-edge weights ||e_r' B^-1||^2;
//   btran     rho = B^-T e_r, and the pivot row alpha_j = rho' a_j over the
//             nonbasic variables through the row-wise copy of A;
//   ratio     a bound-flipping ratio test over Harris-widened breakpoints: a
//             boxed variable passed by the dual step moves to its other
//             bound while the slope (the dual objective's rate) stays
//             positive; no breakpoint with a positive slope is a ray of the
//             dual, a certificate of primal infeasibility;
//   update    reduced costs along the pivot row, the flips and the primal
//             step into the basic values, the weights by the update of
//             Forrest and Goldfarb, and the column replacement in the LU.
//
// A dual feasible start comes from the auxiliary problem in which every
// variable is boxed (free ones in [-1, 1], one-sided ones in [0, 1] or
// [-1, 0], two-sided ones fixed at 0): its optimal basis is dual feasible for
// the problem exactly when its objective is zero, and otherwise its solution
// is a ray showing the problem dual infeasible. Costs are perturbed in the
// main phase against stalling; wrong-signed reduced costs met on the way are
// absorbed by cost shifts; both are removed at the end, and the few wrong
// signs this leaves on the (primal feasible) basis are removed by primal
// simplex iterations (largest wrong-signed reduced cost enters); a primal
// direction that no bound stops is a ray of the problem.
//
// The primal simplex uses the same engine: phase one minimizes the sum of
// the basic bound violations (its duals certify primal infeasibility), phase
// two runs the primal iterations on the problem's costs. Its ratio test and
// step are those of psimplexstep: in phase one a long step over the
// breakpoints of the sum of violations, in phase two two passes with a
// margin and a randomized choice among near ties.
//
// Either run is made on a scaled copy (geometric-mean factors rounded to
// powers of two) and finished on the problem as given, from the basis the
// scaled run found, with the tolerances 1e-9: the values returned are those
// of the unscaled problem, refined against their residuals. Memory
// shortage (of the LU or of the working copies) ends a run with trmcode 1.
#include "simplex/dsimplex.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <new>
#include <numeric>
#include <optional>
#include <vector>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "lu/lu.h"
#include "simplex/bsimplex.h"
#include "simplex/dsimplexcompress.h"
#include "simplex/dsimplexiterate.h"
#include "simplex/dsimplexratio.h"
#include "simplex/dsimplexselect.h"
#include "simplex/psimplex.h"
#include "simplex/psimplexiter.h"
#include "simplex/psimplexsb.h"
#include "simplex/psimplexstart.h"
#include "simplex/psimplexstep.h"
#include "simplex/simplexclean.h"
#include "simplex/simplexcompress.h"
#include "simplex/simplexdriver.h"
#include "simplex/simplexexactsum.h"
#include "simplex/simplexflip.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexrules.h"
#include "simplex/simplexstat.h"
#include "simplex/simplextighten.h"
#include "simplex/simplexwatch.h"
#include "simplex/usimplex.h"
#include "zolma.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The sparse backward solve of rho drops only entries at the level the row
// products pass over (1e-14), not at the factor's solve drop tolerance
// (1e-12, absolute): on badly scaled problems such entries times large
// column entries still move the pivot row's values, and the dense solve,
// which drops nothing, keeps them.
constexpr double kRhoDrop = 1e-14;
// Steps of length zero in a row after which the primal run leaves its
// steepest edges for devex weights (leave_edges).
constexpr int32_t kEdgeStall = 1000;
// Refinement steps at most of the basic values and of the duals.
constexpr int32_t kRefineSteps = 4;

// Nonbasic positions of a variable.
enum : int8_t { kBasic = 0, kAtLower = 1, kAtUpper = 2, kAtZero = 3, kFixed = 4 };

// Outcomes of a phase.
// kStopped: the progress function asked to stop (engine::stopcode()).
// kLostFeasibility: the primal simplex found its values outside their
// bounds after a new factorization (only when asked to report it).
enum phaseresult {
  kOptimal,
  kPrimalInfeasible,
  kIterLimit,
  kNumerical,
  kNoSpace,
  kStopped,
  kLostFeasibility
};

// Zeroes a solved vector before the next solve: the whole of it after a
// dense solve, else the positions its nonzero list names; the list is
// emptied.
void clearsolved(std::vector<double> &v, const int32_t *list, int32_t &len, bool dense)
{
  if (dense) {
    std::fill(v.begin(), v.end(), 0.0);
  } else {
    for (int32_t t = 0; t < len; ++t) v[list[t]] = 0.0;
  }
  len = 0;
}

// The working copy of the problem: A by columns and by rows, and for each of
// the m + n variables its bounds, cost and whether its key is FX.
struct lpdata {
  sysenvt *sys = nullptr;
  int32_t m = 0, n = 0;
  std::vector<int64_t> cbeg, cend, rbeg;
  std::vector<int32_t> cidx, ridx;
  std::vector<double> cval, rval;
  std::vector<double> lo, up, cost;
  std::vector<int8_t> fxkey;
  double cfix = 0.0;
  spmatt *a = nullptr;

  lpdata() = default;
  lpdata(const lpdata &) = delete;
  lpdata &operator=(const lpdata &) = delete;
  ~lpdata() { spmat_destroy(&a); }

  // The column store laid over cbeg/cend/cidx/cval; false when short of memory.
  bool lay()
  {
    spmat_destroy(&a);
    if (cidx.empty()) {
      cidx.push_back(0);
      cval.push_back(0.0);
    }
    if (cbeg.empty()) {
      cbeg.push_back(0);
      cend.push_back(0);
    }
    a = spmat_createover(sys, nullptr, std::max(n, 1), std::max(m, 1), n, m, 0,
                         static_cast<int64_t>(cidx.size()), cbeg.data(), cend.data(), cidx.data(),
                         cval.data());
    return a != nullptr;
  }

  void build_rows()
  {
    rbeg.assign(m + 1, 0);
    for (int32_t j = 0; j < n; ++j)
      for (int64_t e = cbeg[j]; e < cend[j]; ++e) ++rbeg[cidx[e] + 1];
    for (int32_t i = 0; i < m; ++i) rbeg[i + 1] += rbeg[i];
    ridx.assign(rbeg[m] + 1, 0);
    rval.assign(rbeg[m] + 1, 0.0);
    std::vector<int64_t> fill(rbeg.begin(), rbeg.end() - 1);
    for (int32_t j = 0; j < n; ++j)
      for (int64_t e = cbeg[j]; e < cend[j]; ++e) {
        const int64_t p = fill[cidx[e]]++;
        ridx[p] = j;
        rval[p] = cval[e];
      }
  }
};

void bounds_from_key(int32_t bk, double bl, double bu, double *lo, double *up)
{
  switch (bk) {
  case ZLM_BK_LO:
    *lo = bl;
    *up = kInf;
    break;
  case ZLM_BK_UP:
    *lo = -kInf;
    *up = bu;
    break;
  case ZLM_BK_FX:
    *lo = bl;
    *up = bl;
    break;
  case ZLM_BK_RA:
    *lo = bl;
    *up = bu;
    break;
  default:
    *lo = -kInf;
    *up = kInf;
    break;
  }
}

void load(sysenvt *sys, const simplexprobt *p, lpdata *lp)
{
  const int32_t m = p->numcon, n = p->numvar;
  lp->sys = sys;
  lp->m = m;
  lp->n = n;
  lp->cfix = p->cfix;
  lp->cbeg.resize(n);
  lp->cend.resize(n);
  int64_t nz = 0;
  for (int32_t j = 0; j < n; ++j) nz += p->a->end[j] - p->a->begin[j];
  lp->cidx.reserve(nz + 1);
  lp->cval.reserve(nz + 1);
  for (int32_t j = 0; j < n; ++j) {
    lp->cbeg[j] = static_cast<int64_t>(lp->cidx.size());
    for (int64_t e = p->a->begin[j]; e < p->a->end[j]; ++e) {
      if (p->a->value[e] == 0.0) continue;
      lp->cidx.push_back(p->a->index[e]);
      lp->cval.push_back(p->a->value[e]);
    }
    lp->cend[j] = static_cast<int64_t>(lp->cidx.size());
  }
  lp->lo.resize(m + n);
  lp->up.resize(m + n);
  lp->cost.assign(m + n, 0.0);
  lp->fxkey.assign(m + n, 0);
  for (int32_t i = 0; i < m; ++i) {
    bounds_from_key(p->bkc[i], p->blc[i], p->buc[i], &lp->lo[i], &lp->up[i]);
    lp->fxkey[i] = p->bkc[i] == ZLM_BK_FX;
    if (p->cc) lp->cost[i] = p->cc[i];
  }
  for (int32_t j = 0; j < n; ++j) {
    bounds_from_key(p->bkx[j], p->blx[j], p->bux[j], &lp->lo[m + j], &lp->up[m + j]);
    lp->fxkey[m + j] = p->bkx[j] == ZLM_BK_FX;
    lp->cost[m + j] = p->c[j];
  }
  lp->build_rows();
}

// Scales a copy: entries r_i a_ij s_j, column costs and bounds by s_j
// (costs times, bounds divided), row costs divided and row bounds times r_i.
void scale_copy(const lpdata &src, const std::vector<double> &r, const std::vector<double> &s,
                lpdata *dst)
{
  const int32_t m = src.m, n = src.n;
  dst->sys = src.sys;
  dst->m = m;
  dst->n = n;
  dst->cfix = src.cfix;
  dst->cbeg = src.cbeg;
  dst->cend = src.cend;
  dst->cidx = src.cidx;
  dst->cval = src.cval;
  for (int32_t j = 0; j < n; ++j)
    for (int64_t e = src.cbeg[j]; e < src.cend[j]; ++e) dst->cval[e] *= r[src.cidx[e]] * s[j];
  dst->lo = src.lo;
  dst->up = src.up;
  dst->cost = src.cost;
  dst->fxkey = src.fxkey;
  for (int32_t i = 0; i < m; ++i) {
    dst->lo[i] *= r[i];
    dst->up[i] *= r[i];
    dst->cost[i] /= r[i];
  }
  for (int32_t j = 0; j < n; ++j) {
    dst->lo[m + j] /= s[j];
    dst->up[m + j] /= s[j];
    dst->cost[m + j] *= s[j];
  }
  dst->build_rows();
}

// Geometric-mean scaling of rows and columns (a few alternating passes),
// rounded to powers of two; the objective is scaled so that its largest
// column cost is near one.
void compute_scaling(const lpdata &lp, std::vector<double> *r, std::vector<double> *s)
{
  const int32_t m = lp.m, n = lp.n;
  r->assign(m, 1.0);
  s->assign(n, 1.0);
  std::vector<double> rmin(m), rmax(m);
  for (int pass = 0; pass < 6; ++pass) {
    for (int32_t j = 0; j < n; ++j) {
      double lo = kInf, hi = 0.0;
      for (int64_t e = lp.cbeg[j]; e < lp.cend[j]; ++e) {
        const double v = std::fabs(lp.cval[e]) * (*r)[lp.cidx[e]];
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
      if (hi > 0.0) (*s)[j] = 1.0 / std::sqrt(lo * hi);
    }
    std::fill(rmin.begin(), rmin.end(), kInf);
    std::fill(rmax.begin(), rmax.end(), 0.0);
    for (int32_t j = 0; j < n; ++j)
      for (int64_t e = lp.cbeg[j]; e < lp.cend[j]; ++e) {
        const double v = std::fabs(lp.cval[e]) * (*s)[j];
        const int32_t i = lp.cidx[e];
        rmin[i] = std::min(rmin[i], v);
        rmax[i] = std::max(rmax[i], v);
      }
    for (int32_t i = 0; i < m; ++i)
      if (rmax[i] > 0.0) (*r)[i] = 1.0 / std::sqrt(rmin[i] * rmax[i]);
  }
  auto round2 = [](double v) { return std::exp2(std::round(std::log2(v))); };
  for (double &v : *r) v = round2(v);
  for (double &v : *s) v = round2(v);
}

class engine {
public:
  engine(sysenvt *sys, const lpdata &lp, simplexstatt *stat, int32_t maxiter, double tolp,
         double told)
      : sys_(sys),
        lp_(lp),
        stat_(stat),
        m_(lp.m),
        n_(lp.n),
        maxiter_(maxiter),
        tolp_(tolp),
        told_(told)
  {
    const int32_t m = m_, nv = m_ + n_;
    lo_ = lp.lo;
    up_ = lp.up;
    cost_ = lp.cost;
    x_.assign(nv, 0.0);
    d_.assign(nv, 0.0);
    kind_.assign(nv, kAtLower);
    pos_.assign(nv, -1);
    head_.assign(std::max(m, 1), 0);
    w_.assign(std::max(m, 1), 1.0);
    y_.assign(std::max(m, 1), 0.0);
    rho_.assign(std::max(m, 1), 0.0);
    unit_.assign(std::max(m, 1), 0.0);
    bvec_.assign(std::max(m, 1), 0.0);
    acc_.assign(std::max(m, 1), 0.0);
    blist_.assign(std::max(m, 1) + 1, 0);
    collist_.assign(std::max(m, 1) + 1, 0);
    taulist_.assign(std::max(m, 1) + 1, 0);
    rholist_.assign(std::max(m, 1) + 1, 0);
    costlist_.assign(std::max(m, 1) + 1, 0);
    incand_.assign(std::max(nv, 1), 0);
    candlist_.reserve(nv);
    col_.assign(std::max(m, 1), 0.0);
    tau_.assign(std::max(m, 1), 0.0);
    rhs_.assign(std::max(m, 1), 0.0);
    refinesave_.assign(std::max(m, 1), 0.0);
    alpha_.assign(std::max(nv, 1), 0.0);
    mark_.assign(std::max(nv, 1), 0);
    touched_.reserve(nv);
    isz_ = 8 * static_cast<int64_t>(m) + 16;
    iwork_.assign(isz_, 0);
    marks_.assign(3 * static_cast<int64_t>(m) + 16, 0);
    dwork_.assign(4 * static_cast<int64_t>(m) + 16, 0.0);
    spike_.assign(std::max(m, 1), 0.0);
    spikelist_.assign(std::max(m, 1) + 1, 0);
    // The pivot row by rows adds each column's terms in the order of its
    // entries when they run by ascending row.
    for (int32_t j = 0; j < lp.n && rowsorted_; ++j)
      for (int64_t e = lp.cbeg[j] + 1; e < lp.cend[j] && rowsorted_; ++e)
        rowsorted_ = lp.cidx[e - 1] < lp.cidx[e];
  }
  ~engine() { ludat_free(&lu_); }
  engine(const engine &) = delete;
  engine &operator=(const engine &) = delete;

  bool create_lu() { return ludat_create(sys_, std::max(m_, 1), std::max(m_, 1), &lu_) == 0; }

  void slack_basis()
  {
    nrvalid_ = false;
    for (int32_t i = 0; i < m_; ++i) {
      head_[i] = i;
      pos_[i] = i;
      kind_[i] = kBasic;
    }
    for (int32_t k = m_; k < m_ + n_; ++k) {
      pos_[k] = -1;
      kind_[k] = kAtLower;
      place_by_bounds(k, 0.0);
    }
    std::fill(w_.begin(), w_.end(), 1.0);
  }

  // Takes a heading and the nonbasic positions of another engine's run.
  void take_basis(const std::vector<int32_t> &head, const std::vector<int8_t> &kind)
  {
    nrvalid_ = false;
    for (int32_t k = 0; k < m_ + n_; ++k) {
      pos_[k] = -1;
      kind_[k] = kind[k];
    }
    for (int32_t i = 0; i < m_; ++i) {
      head_[i] = head[i];
      pos_[head[i]] = i;
      kind_[head[i]] = kBasic;
    }
    for (int32_t k = 0; k < m_ + n_; ++k)
      if (kind_[k] != kBasic) set_nonbasic(k, kind_[k]);
    std::fill(w_.begin(), w_.end(), 1.0);
  }

  // Places nonbasic k at a bound: with both bounds by the sign of its
  // reduced cost d (at the lower one for d >= 0).
  void place_by_bounds(int32_t k, double d)
  {
    const bool hl = lo_[k] > -kInf, hu = up_[k] < kInf;
    if (hl && hu && lo_[k] == up_[k])
      set_nonbasic(k, lp_.fxkey[k] ? kFixed : kAtLower);
    else if (hl && hu)
      set_nonbasic(k, d >= 0.0 ? kAtLower : kAtUpper);
    else if (hl)
      set_nonbasic(k, kAtLower);
    else if (hu)
      set_nonbasic(k, kAtUpper);
    else
      set_nonbasic(k, kAtZero);
  }

  void set_nonbasic(int32_t k, int8_t kind)
  {
    const bool hl = lo_[k] > -kInf, hu = up_[k] < kInf;
    if (kind == kFixed && !(hl && hu)) kind = kAtLower;
    if (kind == kAtLower && !hl) kind = hu ? kAtUpper : kAtZero;
    if (kind == kAtUpper && !hu) kind = hl ? kAtLower : kAtZero;
    if (kind == kAtZero && (hl || hu)) kind = hl ? kAtLower : kAtUpper;
    kind_[k] = kind;
    x_[k] = kind == kAtUpper ? up_[k] : (kind == kAtZero ? 0.0 : lo_[k]);
  }

  // Factors the heading; positions without a pivot get the logicals of the
  // unpivoted rows and their variables become nonbasic. False when the
  // factorization could not be made.
  bool refactor()
  {
    const int32_t m = m_;
    updates_ = 0;
    nrvalid_ = false;
    if (m == 0) return true;
    ludat_invalidate(lu_);
    int32_t code = simplex_lufactor(sys_, m, n_, lp_.a, head_.data(), lu_, 0, nullptr, 0, nullptr);
    ++stat_->refactors[2];
    if (code == BSIMPLEX_SINGULAR) {
      std::vector<int32_t> colmap(m);
      if (simplex_lufactor_fillsingular(sys_, m, n_, lp_.a, head_.data(), lu_, colmap.data()) != 0)
        return false;
      for (int32_t i = 0; i < m; ++i) {
        const int32_t row = colmap[i];
        if (row == m) continue;
        const int32_t k = head_[i];
        pos_[k] = -1;
        place_by_bounds(k, d_[k]);
        if (lo_[k] > -kInf && up_[k] < kInf &&
            std::fabs(x_[k] - up_[k]) < std::fabs(x_[k] - lo_[k]))
          set_nonbasic(k, kAtUpper);
        head_[i] = row;
        pos_[row] = i;
        kind_[row] = kBasic;
        w_[i] = 1.0;
      }
      return true;
    }
    return code == 0;
  }

  // B x = b, b by row (consumed), x by position.
  void ftran(double *b, double *x)
  {
    if (m_ > 0) lufslv_solvedense(lu_, b, x);
  }
  // B' y = c, c by position (consumed), y by row.
  void btran(double *c, double *y)
  {
    if (m_ > 0) lubslv_solvedense(lu_, c, y);
  }

  // col = B^-1 a_q, by the sparse forward solve while the columns stay
  // below three tenths of m on average (the dense solve passes over every
  // entry of the factors, and loses to the sparse one up to such
  // densities), else by the dense one; col is valid in every position.
  void column(int32_t q)
  {
    clearsolved(col_, collist_.data(), collen_, coldense_);
    if (m_ == 0) return;
    if (coldensity_ < 0.3) {
      coldense_ = false;
      int32_t blen = 0;
      if (q < m_) {
        bvec_[q] = -1.0;
        blist_[blen++] = q;
      } else {
        for (int64_t e = lp_.cbeg[q - m_]; e < lp_.cend[q - m_]; ++e) {
          bvec_[lp_.cidx[e]] = lp_.cval[e];
          blist_[blen++] = lp_.cidx[e];
        }
      }
      lufslv_solvesparsefull(
          lu_, bvec_.data(), &blen, blist_.data(), col_.data(), &collen_, collist_.data(),
          static_cast<int32_t>(isz_), iwork_.data(), static_cast<int32_t>(dwork_.size()),
          dwork_.data(), static_cast<int32_t>(marks_.size()), marks_.data(), acc_.data(), nullptr);
      for (int32_t t = 0; t < blen; ++t) bvec_[blist_[t]] = 0.0;
    } else {
      coldense_ = true;
      std::fill(rhs_.begin(), rhs_.end(), 0.0);
      add_column(q, 1.0, rhs_.data());
      ftran(rhs_.data(), col_.data());
      for (int32_t i = 0; i < m_; ++i)
        if (col_[i] != 0.0) collist_[collen_++] = i;
    }
    coldensity_ = 0.95 * coldensity_ + 0.05 * collen_ / m_;
  }

  // tau = B^-1 rho for the weight update, sparse while rho and tau stay
  // sparse; tau is valid in every position.
  void tau_from_rho()
  {
    clearsolved(tau_, taulist_.data(), taulen_, taudense_);
    if (m_ == 0) return;
    if (!rhodense_ && taudensity_ < 0.1) {
      taudense_ = false;
      int32_t blen = 0;
      for (int32_t t = 0; t < rholen_; ++t) {
        const int32_t i = rholist_[t];
        if (rho_[i] == 0.0) continue;
        bvec_[i] = rho_[i];
        blist_[blen++] = i;
      }
      lufslv_solvesparsefull(
          lu_, bvec_.data(), &blen, blist_.data(), tau_.data(), &taulen_, taulist_.data(),
          static_cast<int32_t>(isz_), iwork_.data(), static_cast<int32_t>(dwork_.size()),
          dwork_.data(), static_cast<int32_t>(marks_.size()), marks_.data(), acc_.data(), nullptr);
      for (int32_t t = 0; t < blen; ++t) bvec_[blist_[t]] = 0.0;
    } else {
      taudense_ = true;
      for (int32_t i = 0; i < m_; ++i) rhs_[i] = rho_[i];
      ftran(rhs_.data(), tau_.data());
      for (int32_t i = 0; i < m_; ++i)
        if (tau_[i] != 0.0) ++taulen_;
    }
    taudensity_ = 0.95 * taudensity_ + 0.05 * taulen_ / m_;
  }

  // Basic values from the nonbasic ones, refined against the residual of
  // A xx - xc = 0.
  void compute_xb()
  {
    if (m_ == 0) return;
    std::fill(rhs_.begin(), rhs_.end(), 0.0);
    for (int32_t k = 0; k < m_ + n_; ++k) {
      if (kind_[k] == kBasic || x_[k] == 0.0) continue;
      add_column(k, -x_[k], rhs_.data());
    }
    ftran(rhs_.data(), col_.data());
    for (int32_t i = 0; i < m_; ++i) x_[head_[i]] = col_[i];
    refine(true);
    // col_ was the work vector here: the next column clears all of it.
    coldense_ = true;
  }

  // Refinement against the residual of the basic values (primal: B xB =
  // -N xN, the correction in col_) or of the duals (B'y = c_B, in tau_).
  // A step is kept while it lowers the largest residual, and the steps go
  // on (kRefineSteps at most) while each halves it: one step leaves the
  // factor's own error times the residual before it, and the factor of an
  // ill-conditioned basis errs far above the rounding (a basis of pilot87
  // whose solve left rows off by 4.8 had them off by 1.2e-4 after one
  // step, by 7e-12 when refined so).
  void refine(bool primal)
  {
    double *c = primal ? col_.data() : tau_.data();
    const auto residual = [&]() {
      return primal ? primal_residual(rhs_.data()) : dual_residual(rhs_.data());
    };
    const auto entry = [&](int32_t i) -> double & { return primal ? x_[head_[i]] : y_[i]; };
    double last = residual();
    for (int32_t step = 0; step < kRefineSteps && last > 0.0; ++step) {
      if (primal)
        ftran(rhs_.data(), c);
      else
        btran(rhs_.data(), c);
      for (int32_t i = 0; i < m_; ++i) {
        refinesave_[i] = entry(i);
        entry(i) += c[i];
      }
      const double now = residual();
      if (!(now < last)) {
        for (int32_t i = 0; i < m_; ++i) entry(i) = refinesave_[i];
        return;
      }
      if (now > 0.5 * last) return;
      last = now;
    }
  }

  // r = xc - A xx over every item (basic ones included); its largest
  // magnitude.
  double primal_residual(double *r) const
  {
    std::fill(r, r + m_, 0.0);
    for (int32_t k = 0; k < m_ + n_; ++k)
      if (x_[k] != 0.0) add_column(k, -x_[k], r);
    double mx = 0.0;
    for (int32_t i = 0; i < m_; ++i) mx = std::max(mx, std::fabs(r[i]));
    return mx;
  }

  // r = c_B - B'y by position; its largest magnitude.
  double dual_residual(double *r) const
  {
    double mx = 0.0;
    for (int32_t i = 0; i < m_; ++i) {
      const int32_t k = head_[i];
      double v = cost_[k];
      if (k < m_) {
        v += y_[k];
      } else {
        for (int64_t e = lp_.cbeg[k - m_]; e < lp_.cend[k - m_]; ++e)
          v -= lp_.cval[e] * y_[lp_.cidx[e]];
      }
      r[i] = v;
      mx = std::max(mx, std::fabs(v));
    }
    return mx;
  }

  // rhs += t * a_k.
  void add_column(int32_t k, double t, double *rhs) const
  {
    if (k < m_) {
      rhs[k] -= t;
      return;
    }
    const int32_t j = k - m_;
    for (int64_t e = lp_.cbeg[j]; e < lp_.cend[j]; ++e) rhs[lp_.cidx[e]] += t * lp_.cval[e];
  }

  // y from the basic costs, then every reduced cost.
  void compute_duals()
  {
    if (m_ > 0) {
      for (int32_t i = 0; i < m_; ++i) rhs_[i] = cost_[head_[i]];
      btran(rhs_.data(), y_.data());
      // Refined against the residual of B'y = c_B.
      refine(false);
      // tau_ was the work vector here: the next use clears all of it.
      taudense_ = true;
    }
    for (int32_t i = 0; i < m_; ++i) d_[i] = cost_[i] + y_[i];
    for (int32_t j = 0; j < n_; ++j) {
      double v = cost_[m_ + j];
      for (int64_t e = lp_.cbeg[j]; e < lp_.cend[j]; ++e) v -= lp_.cval[e] * y_[lp_.cidx[e]];
      d_[m_ + j] = v;
    }
    for (int32_t i = 0; i < m_; ++i) d_[head_[i]] = 0.0;
  }

  // The amount by which nonbasic k's reduced cost has the wrong sign.
  double dual_infeasibility(int32_t k) const
  {
    switch (kind_[k]) {
    case kAtLower: return std::max(0.0, -d_[k]);
    case kAtUpper: return std::max(0.0, d_[k]);
    case kAtZero: return std::fabs(d_[k]);
    default: return 0.0;
    }
  }

  bool boxed(int32_t k) const { return lo_[k] > -kInf && up_[k] < kInf; }

  // Moves wrong-signed boxed variables to their other bound and, with
  // shift, removes the other wrong signs by cost shifts. Returns the number
  // of wrong signs beyond the tolerance that remain (shift false) and
  // whether a bound moved.
  int32_t repair_duals(bool shift, bool *moved, double threshold = -1.0)
  {
    int32_t left = 0;
    *moved = false;
    if (threshold < 0.0) threshold = told_;
    for (int32_t k = 0; k < m_ + n_; ++k) {
      if (kind_[k] == kBasic || kind_[k] == kFixed) continue;
      const double inf = dual_infeasibility(k);
      if (inf <= threshold) continue;
      if (boxed(k)) {
        set_nonbasic(k, d_[k] >= 0.0 ? kAtLower : kAtUpper);
        *moved = true;
      } else if (shift) {
        cost_[k] -= d_[k];
        d_[k] = 0.0;
        shifted_ = true;
      } else {
        ++left;
      }
    }
    return left;
  }

  // Perturbs the costs of the nonbasic variables that can move, in the
  // direction of dual feasibility.
  void perturb()
  {
    double cmax = 0.0;
    for (int32_t k = 0; k < m_ + n_; ++k) cmax = std::max(cmax, std::fabs(lp_.cost[k]));
    const double base = 5e-7 * std::max(1.0, std::min(cmax, 1e3));
    for (int32_t k = 0; k < m_ + n_; ++k) {
      if (kind_[k] == kBasic || kind_[k] == kFixed || kind_[k] == kAtZero) continue;
      if (lo_[k] == up_[k]) continue;
      const double delta = (base + 1e-6 * std::fabs(lp_.cost[k])) * (1.0 + simplex_random(&seed_));
      const double dir = kind_[k] == kAtLower ? 1.0 : -1.0;
      cost_[k] += dir * delta;
      d_[k] += dir * delta;
    }
    shifted_ = true;
  }

  // Back to the problem's costs; reduced costs recomputed.
  void restore_costs()
  {
    cost_ = lp_.cost;
    shifted_ = false;
    compute_duals();
  }

  // The auxiliary problem of the dual phase one: every variable boxed.
  void use_aux_bounds()
  {
    for (int32_t k = 0; k < m_ + n_; ++k) {
      const bool hl = lp_.lo[k] > -kInf, hu = lp_.up[k] < kInf;
      lo_[k] = hl ? 0.0 : -1.0;
      up_[k] = hu ? 0.0 : 1.0;
      if (hl && !hu) up_[k] = 1.0;
      if (hu && !hl) lo_[k] = -1.0;
    }
  }

  void use_problem_bounds()
  {
    lo_ = lp_.lo;
    up_ = lp_.up;
  }

  // Nonbasic values placed again by the current bounds and reduced costs.
  void place_all()
  {
    for (int32_t k = 0; k < m_ + n_; ++k)
      if (kind_[k] != kBasic) place_by_bounds(k, d_[k]);
  }

  double nonbasic_objective() const
  {
    double v = 0.0;
    for (int32_t k = 0; k < m_ + n_; ++k)
      if (kind_[k] != kBasic) v += d_[k] * x_[k];
    return v;
  }

  double sum_of_violations() const
  {
    double sum = 0.0;
    for (int32_t i = 0; i < m_; ++i) sum += primal_infeasibility(head_[i]);
    return sum;
  }

  double primal_infeasibility(int32_t k) const
  {
    if (x_[k] < lo_[k] - tolp_) return lo_[k] - x_[k];
    if (x_[k] > up_[k] + tolp_) return x_[k] - up_[k];
    return 0.0;
  }

  // The dual simplex iterations on the current bounds and costs from a
  // dual feasible basis (up to the tolerance).
  phaseresult run()
  {
    int32_t badevents = 0;
    bool fresh = true;  // values were recomputed since the last basis change
    // The dual objective, at the factorizations, must rise.
    simplexwatch watch(m_ + n_, stat_->iter[2]);
    // Factorization and values again; the end of the run when there is
    // no space or no progress.
    const auto renew = [&]() -> std::optional<phaseresult> {
      if (!refresh()) return kNoSpace;
      fresh = true;
      watch.note(-nonbasic_objective());
      if (watch.due(stat_->iter[2]) && watch.stalled(stat_->iter[2])) return kNumerical;
      return std::nullopt;
    };
    for (;;) {
      if (stat_->iter[2] >= maxiter_) return kIterLimit;
      if (stopped(60)) return kStopped;
      if (updates_ >= 100 || needrefactor_) {
        if (const auto end = renew()) return *end;
      }
      const int32_t r = price();
      if (r < 0) {
        if (fresh || updates_ == 0) return kOptimal;
        if (const auto end = renew()) return *end;
        continue;
      }
      const int32_t p = head_[r];
      const double s = x_[p] < lo_[p] ? 1.0 : -1.0;
      const double delta0 = s > 0 ? lo_[p] - x_[p] : x_[p] - up_[p];
      row(r);
      int32_t q = -1;
      flips_.clear();
      ratio(s, delta0, &q);
      if (q < 0) {
        clear_row();
        if (!fresh && updates_ > 0) {
          if (const auto end = renew()) return *end;
          continue;
        }
        raysign_ = s;
        return kPrimalInfeasible;
      }
      // The entering column.
      column(q);
      const double arow = alpha_[q], acol = col_[r];
      if (std::fabs(acol) < 1e-11 || std::fabs(arow - acol) > 1e-7 * (1.0 + std::fabs(acol))) {
        clear_row();
        ++stat_->badevents[2];
        if (++badevents > 200) return kNumerical;
        if (updates_ == 0) {
          // Even a fresh factorization disagrees: leave the row out this time.
          w_[r] *= 1e6;
        }
        if (const auto end = renew()) return *end;
        continue;
      }
      step(r, p, q, s);
      fresh = false;
      ++stat_->iter[2];
    }
  }

  // Primal phase one: minimizes the sum of the bound violations of the
  // basic variables (cost -1 below the lower bound, +1 above the upper one)
  // by primal simplex iterations whose step passes the breakpoints of the
  // sum while its slope lasts (a long step). The duals and reduced costs of the violation costs are
  // computed afresh at each factorization and kept up to date in between:
  // along the pivot row at a basis change, and by a backward solve with the
  // changes of the basic costs (usually few) spread over the nonbasic
  // variables through the row-wise copy. The entering variable has the
  // largest wrong-signed reduced cost relative to its weight (its steepest
  // edge, see price_by_edges; a devex weight otherwise).
  // kOptimal: the basis is primal feasible; kPrimalInfeasible: the sum
  // cannot be reduced, and y holds the duals of the violation costs (a
  // certificate of primal infeasibility).
  phaseresult run_primal_phase1()
  {
    int32_t badevents = 0;
    int32_t degenerate = 0;                       // basis changes in a row that moved nothing
    double bestsum = kInf;                        // least sum of violations at a factorization
    int32_t noprogress = 0;                       // factorizations since it last fell
    bool fresh = false;                           // y and d computed afresh since the last step
    bool known = false;                           // y and d hold the duals of the current basis
    simplexwatch watch(m_ + n_, stat_->iter[2]);  // the sum must fall
    bound_keys();
    pcost_.assign(std::max(m_, 1), 0.0);
    enter_framework();
    for (;;) {
      if (stat_->iter[2] >= maxiter_) return kIterLimit;
      if (stopped(55)) return kStopped;
      if (watch.due(stat_->iter[2])) {
        watch.note(sum_of_violations());
        if (watch.stalled(stat_->iter[2])) return kNumerical;
      }
      if (updates_ >= 100 || needrefactor_) {
        needrefactor_ = false;
        known = false;
        if (!refactor()) return kNoSpace;
        compute_xb();
        // The sum of the violations must fall from one factorization to
        // the next; when it has not for a few, the entering choice gets a
        // random share.
        const double sum = sum_of_violations();
        watch.note(sum);
        if (sum < bestsum - 1e-9 * (1.0 + bestsum)) {
          bestsum = sum;
          noprogress = 0;
        } else if (++noprogress >= 3) {
          degenerate = std::max(degenerate, 21);
        }
      }
      if (!known) {
        phase1_duals();
        cands_stale_ = true;
        fresh = known = true;
      }
      if (look_at_degeneracy(true)) phase1_cost_changes(-1, true);
      bool infeasible = false;
      for (int32_t i = 0; i < m_ && !infeasible; ++i) infeasible = pcost_[i] != 0.0;
      if (!infeasible) return kOptimal;
      // The largest wrong-signed reduced cost (relative to its weight)
      // enters; after a run of steps of length zero the scores get a random
      // share against cycling.
      const int32_t q = price_candidates(degenerate > 20 ? 0.5 : 0.0);
      if (q < 0) {
        if (fresh) return kPrimalInfeasible;
        needrefactor_ = true;
        continue;
      }
      const double dir = d_[q] < 0.0 ? 1.0 : -1.0;
      column(q);
      // The long step over the breakpoints of the sum of violations while
      // its slope (the reduced cost's magnitude at the start) lasts.
      const int32_t stepkind = primal_ratio(q, dir, 0, -std::fabs(d_[q]));
      if (stepkind == PSIMPLEX_STEP_UNBOUNDED) {
        ++stat_->badevents[2];
        if (++badevents > 200) return kNumerical;
        needrefactor_ = true;
        continue;
      }
      if (stepkind == PSIMPLEX_STEP_TOLOWER || stepkind == PSIMPLEX_STEP_TOUPPER) {
        for (int32_t t = 0; t < collen_; ++t) x_[head_[collist_[t]]] -= rtstep_ * col_[collist_[t]];
        set_nonbasic(q, stepkind == PSIMPLEX_STEP_TOUPPER ? kAtUpper : kAtLower);
        ++stat_->boundswaps[2];
        ++degsteps_;
        ++stat_->iter[2];
        fresh = false;
        phase1_cost_changes(-1, false);
        continue;
      }
      const int32_t r = rtrow_;
      const double theta = std::fabs(rtstep_);
      const bool tolower = stepkind == PSIMPLEX_STEP_LEAVELOWER;
      const int32_t p = head_[r];
      // The pivot row updates the reduced costs and the weights; a pivot
      // that disagrees with the column's sends to a new factorization.
      row(r);
      const double arow = alpha_[q];
      if (std::fabs(arow - col_[r]) > 1e-7 * (1.0 + std::fabs(col_[r]))) {
        clear_row();
        ++stat_->badevents[2];
        if (++badevents > 200) return kNumerical;
        needrefactor_ = true;
        continue;
      }
      const bool renew = exact_devex(q);
      const double thetad = pivot_row_update(q, p, arow);
      // The leaving variable's cost drops to zero with its violation.
      d_[p] = thetad - pcost_[r];
      pcost_[r] = 0.0;
      degenerate = theta * std::fabs(col_[r]) <= tolp_ ? degenerate + 1 : 0;
      if (degenerate > kEdgeStall) leave_edges();
      count_progress(theta * std::fabs(col_[r]));
      for (int32_t t = 0; t < collen_; ++t) {
        const int32_t i = collist_[t];
        if (col_[i] != 0.0) x_[head_[i]] -= dir * theta * col_[i];
      }
      x_[q] += dir * theta;
      head_[r] = q;
      pos_[q] = r;
      kind_[q] = kBasic;
      pos_[p] = -1;
      exchange_rows(q, p);
      set_nonbasic(p, tolower ? kAtLower : kAtUpper);
      if (lo_[p] == up_[p] && lp_.fxkey[p]) kind_[p] = kFixed;
      note_candidate(p);
      w_[r] = 1.0;
      update_lu(r, q);
      if (renew) reset_framework();
      ++stat_->iter[2];
      fresh = false;
      // A failed update leaves the factorization to be made again, and the
      // duals with it.
      if (!needrefactor_) phase1_cost_changes(r, false);
    }
  }

  // The primal pricing keeps a list of candidates: every nonbasic variable
  // whose reduced cost has the wrong sign beyond the tolerance is on it
  // (the list may hold others, dropped when met). It is filled by a full
  // pass over the variables after the reduced costs were computed afresh;
  // in between, the variables whose reduced costs an update touched and
  // the leaving variable are noted, so that a choice scans the list, not
  // every variable.
  void note_candidate(int32_t k)
  {
    if (incand_[k] || kind_[k] == kBasic || kind_[k] == kFixed) return;
    if (dual_infeasibility(k) <= told_) return;
    incand_[k] = 1;
    candlist_.push_back(k);
  }

  // The candidate with the largest infeasibility^2 / devex weight (with a
  // random share in the score when stalling), -1 when there is none.
  int32_t price_candidates(double share)
  {
    if (cands_stale_) {
      for (int32_t k : candlist_) incand_[k] = 0;
      candlist_.clear();
      for (int32_t k = 0; k < m_ + n_; ++k) note_candidate(k);
      cands_stale_ = false;
    }
    int32_t q = -1;
    double best = 0.0;
    // The list is read and shortened through plain pointers (the scan is the
    // inner loop of wide problems).
    int32_t *list = candlist_.data();
    size_t len = candlist_.size();
    const int8_t *kind = kind_.data();
    const double *d = d_.data(), *devex = devex_.data();
    uint8_t *incand = incand_.data();
    const double told = told_;
    for (size_t t = 0; t < len;) {
      const int32_t k = list[t];
      const int8_t kd = kind[k];
      const double dk = d[k];
      const double inf = kd == kAtLower   ? std::max(0.0, -dk)
                         : kd == kAtUpper ? std::max(0.0, dk)
                         : kd == kAtZero  ? std::fabs(dk)
                                          : 0.0;
      if (inf <= told) {
        incand[k] = 0;
        list[t] = list[--len];
        continue;
      }
      double score = inf * inf / devex[k];
      if (share > 0.0) score *= 1.0 + share * simplex_random(&seed_);
      // Ties go to the lower index, whatever the order of the list.
      if (score >= best && (score > best || k < q)) {
        best = score;
        q = k;
      }
      ++t;
    }
    candlist_.resize(len);
    return q;
  }

  // The phase-one cost of basic variable k: -1 below its lower bound, +1
  // above its upper one, else 0.
  double phase1_cost(int32_t k) const
  {
    return x_[k] < lo_[k] - tolp_ ? -1.0 : (x_[k] > up_[k] + tolp_ ? 1.0 : 0.0);
  }

  // The phase-one costs of the basis, the duals y and every reduced cost.
  void phase1_duals()
  {
    for (int32_t i = 0; i < m_; ++i) {
      pcost_[i] = phase1_cost(head_[i]);
      rhs_[i] = pcost_[i];
    }
    btran(rhs_.data(), y_.data());
    for (int32_t i = 0; i < m_; ++i) d_[i] = y_[i];
    for (int32_t j = 0; j < n_; ++j) {
      double v = 0.0;
      for (int64_t e = lp_.cbeg[j]; e < lp_.cend[j]; ++e) v -= lp_.cval[e] * y_[lp_.cidx[e]];
      d_[m_ + j] = v;
    }
    for (int32_t i = 0; i < m_; ++i) d_[head_[i]] = 0.0;
  }

  // After a step: the basic costs that changed (position r holds the
  // entering variable, whose cost was zero while nonbasic) give the change
  // of the duals B^-T dc, whose row products are taken off the reduced
  // costs. With moved false only the positions of the last column (whose
  // values alone changed, r among them) are looked at.
  void phase1_cost_changes(int32_t r, bool moved)
  {
    int32_t len = 0;
    auto look = [&](int32_t i) {
      const double c = phase1_cost(head_[i]);
      if (c == pcost_[i] && i != r) return;
      const double dc = c - (i == r ? 0.0 : pcost_[i]);
      pcost_[i] = c;
      if (dc == 0.0) return;
      unit_[i] = dc;
      costlist_[len++] = i;
    };
    if (moved) {
      for (int32_t i = 0; i < m_; ++i) look(i);
    } else {
      for (int32_t t = 0; t < collen_; ++t) look(collist_[t]);
      // The positions in ascending order, as a pass over all would give.
      std::sort(costlist_.begin(), costlist_.begin() + len);
    }
    if (len == 0) return;
    row_of(len, costlist_.data(), &costdensity_);
    for (int32_t t = 0; t < len; ++t) unit_[costlist_[t]] = 0.0;
    for (int32_t k : touched_) {
      d_[k] -= alpha_[k];
      note_candidate(k);
    }
    clear_row();
  }

  // Primal simplex iterations from a primal feasible basis on the current
  // costs: the entering variable has the largest wrong-signed reduced cost
  // relative to its weight (as in phase one), the leaving one comes from the two-pass
  // ratio test with a margin (or the entering variable moves to its other
  // bound). kPrimalInfeasible here means that no bound
  // stops the move: the direction is a ray of the primal, kept in ray_.
  // Bound keys of the working bounds, for the ratio test on the problem's
  // arrays.
  void bound_keys()
  {
    bk_.resize(std::max(m_ + n_, 1));
    for (int32_t k = 0; k < m_ + n_; ++k) {
      const bool hl = lo_[k] > -kInf, hu = up_[k] < kInf;
      bk_[k] = hl && hu ? (lo_[k] == up_[k] ? ZLM_BK_FX : ZLM_BK_RA)
                        : (hl ? ZLM_BK_LO : (hu ? ZLM_BK_UP : ZLM_BK_FR));
    }
    rtiwork_.resize(6 * static_cast<size_t>(m_) + 1);
    rtdwork_.resize(6 * static_cast<size_t>(m_) + 1);
    rtxb_.resize(std::max(m_, 1));
  }

  // The primal simplex's bound perturbation of the working bounds (their
  // outward moves make a relaxation; the finish on the problem as given
  // removes it); nonbasic values follow their bounds. Returns the number of
  // bounds moved.
  int32_t perturb_bounds(int32_t pswitch, double tols)
  {
    bound_keys();
    const int32_t m = m_;
    const int32_t moved = psimplex_perturbbounds(
        sys_, stat_, m, n_, nullptr, nullptr, 1.0, cost_.data(), cost_.data() + m, bk_.data(),
        lo_.data(), up_.data(), bk_.data() + m, lo_.data() + m, up_.data() + m, tols, pswitch);
    if (moved > 0)
      for (int32_t k = 0; k < m + n_; ++k)
        if (kind_[k] != kBasic) set_nonbasic(k, kind_[k]);
    return moved;
  }

  // A basis exchange that moved the leaving value by change: degenerate
  // unless the move is clearly above the rounding level.
  void count_progress(double change)
  {
    if (change * 1e4 <= std::min(tolp_, 1e-8)) ++degsteps_;
  }

  // The degeneracy watch of the primal simplex in the given mode (see
  // watchmode_); perturbed: the initial perturbation moved bounds.
  void watch_degeneracy(int32_t mode, bool perturbed, int32_t pswitch, double tolx)
  {
    watchmode_ = mode;
    perturbswitch_ = pswitch;
    watchtolx_ = tolx;
    watchinterval_ = 500;
    lastwatch_ = stat_->iter[2];
    lastdeg_ = degsteps_;
    boundsmoved_ = perturbed;
  }

  // Every interval of iterations: with a large share of degenerate steps
  // among them (in phase one only while the violations are not small), the
  // bounds of the basic items that lie near their values, and near the
  // problem's bounds, move outwards by a small random amount (a relaxation
  // the finish on the problem as given removes). Returns true when a bound
  // moved.
  bool look_at_degeneracy(bool phase1)
  {
    const int32_t iter = stat_->iter[2];
    if (watchmode_ == 0 || iter - lastwatch_ < watchinterval_) return false;
    const double share = static_cast<double>(degsteps_ - lastdeg_) / (iter - lastwatch_);
    lastwatch_ = iter;
    lastdeg_ = degsteps_;
    if (share <= 0.05) return false;
    if (phase1 && sum_of_violations() < 100.0 * std::min(100.0 * told_, 10.0)) return false;
    const double tolx = watchtolx_;
    double sigma = 0.0, w = 0.0;
    const bool strong = (watchmode_ == 1 && share > 0.9 && boundsmoved_) ||
                        (watchmode_ == 2 && share > 0.7 && boundsmoved_) ||
                        (watchmode_ == 3 && share > 0.5);
    const bool medium = (watchmode_ == 1 && share > 0.7 && boundsmoved_) ||
                        (watchmode_ == 2 && share > 0.4) || (watchmode_ == 3 && share > 0.3);
    const bool weak = (watchmode_ == 1 && share > 0.4) || (watchmode_ == 2 && share > 0.3) ||
                      (watchmode_ == 3 && share > 0.2);
    if (strong) {
      sigma = 0.05 * std::min(tolx, 1e-6);
      w = tolx;
      watchinterval_ += 300;
    } else if (medium) {
      sigma = 0.01 * std::min(tolx, 1e-7);
      w = std::min(0.1 * tolx, 1e-7);
    } else if (weak) {
      sigma = 0.005 * std::min(tolx, 1e-7);
      w = std::min(0.01 * tolx, 1e-7);
    } else {
      return false;
    }
    if (perturbswitch_ == 2) sigma *= 5.0;
    bool moved = false;
    for (int32_t p = 0; p < m_; ++p) {
      const int32_t k = head_[p];
      if (lp_.lo[k] == lp_.up[k] || std::fabs(lp_.cost[k]) >= 1e6) continue;
      const double size = std::fabs(lp_.cost[k]) < 100.0 ? 50.0 * sigma : sigma;
      const double x = x_[k];
      if (lo_[k] > -kInf && std::fabs(lo_[k] - lp_.lo[k]) <= w && std::fabs(lo_[k] - x) <= w) {
        lo_[k] -= simplex_random(&seed_) * size;
        moved = true;
      }
      if (up_[k] < kInf && std::fabs(up_[k] - lp_.up[k]) <= w && std::fabs(up_[k] - x) <= w) {
        up_[k] += simplex_random(&seed_) * size;
        moved = true;
      }
    }
    boundsmoved_ = boundsmoved_ || moved;
    return moved;
  }

  // The margin of the primal main run's ratio tests: a tenth of delta
  // while bounds are perturbed, a thousandth otherwise, small enough that
  // the perturbation's moves (of the order of delta) tell degenerate
  // breakpoints apart. Without this call the margin is the primal
  // tolerance itself.
  void primal_margins(double delta) { margindelta_ = delta; }
  double ratio_margin() const
  {
    if (margindelta_ <= 0.0) return tolp_;
    return (boundsmoved_ ? 0.1 : 0.001) * margindelta_;
  }

  // The primal ratio test along col for q moving by dir, in phase two with
  // mode 2 (a basic item already outside a bound it moves to blocks at
  // once), in phase one with mode 0 and the reference slope (the long
  // step below): returns the step kind, with the leaving position in rtrow_
  // and the signed step in rtstep_.
  int32_t primal_ratio(int32_t q, double dir, int32_t mode, double slope)
  {
    double amax = 0.0;
    for (int32_t t = 0; t < collen_; ++t) {
      const int32_t i = collist_[t];
      amax = std::max(amax, std::fabs(col_[i]));
      rtxb_[i] = x_[head_[i]];
    }
    const int32_t m = m_;
    int32_t kind = PSIMPLEX_STEP_UNBOUNDED;
    // Pivots below the pivot tolerance are passed over; a direction that
    // only such pivots would stop is tried again with the small tolerance
    // before it counts as unbounded.
    for (const double tol : {1e-6, 1e-9}) {
      const double pivtol = std::max(tol, 1e-9 * amax);
      if (mode == 0) {
        kind = long_step(q, dir, slope, pivtol);
        if (kind != PSIMPLEX_STEP_UNBOUNDED || pivtol == std::max(1e-9, 1e-9 * amax)) break;
        continue;
      }
      double dq = slope, norm2 = 0.0;
      psimplex_ratiotest(sys_, lp_.a, tolp_, told_, pivtol, ratio_margin(), stat_, m, cost_.data(),
                         cost_.data() + m, bk_.data(), lo_.data(), up_.data(), bk_.data() + m,
                         lo_.data() + m, up_.data() + m, dir > 0.0 ? 1 : -1, cost_[q], collen_,
                         col_.data(), collist_.data(), x_[q], bk_[q], lo_[q], up_[q], mode,
                         head_.data(), rtxb_.data(), &kind, &rtrow_, &rtstep_, &dq, &norm2,
                         static_cast<int64_t>(rtiwork_.size()), rtiwork_.data(),
                         static_cast<int64_t>(rtdwork_.size()), rtdwork_.data());
      if (kind != PSIMPLEX_STEP_UNBOUNDED || pivtol == std::max(1e-9, 1e-9 * amax)) break;
    }
    return kind;
  }

  // A breakpoint of the phase-one long step: basis position, Harris ratio
  // (widened by the ratio margin), exact ratio, and the slope it takes
  // (the pivot's magnitude).
  struct breakpoint {
    int32_t pos;
    double ratio, exact, slope;
  };

  // The long step of phase one along col for q moving by dir: the step
  // passes the breakpoints of the sum of violations in the order of their
  // ratios while the slope (|slope| at the start) lasts; at the breakpoint
  // where it runs out, the largest pivot among the breakpoints not passed
  // that the Harris ratio there reaches leaves. A pivot much smaller than
  // the largest met on the way gives way to the last passed breakpoint
  // with an acceptable one. Ordering the breakpoints once costs
  // O(k log k); the selection by bisection repeats sweeps over them, up to
  // the thousand halvings that reach a ratio of zero.
  int32_t long_step(int32_t q, double dir, double slope, double pivtol)
  {
    const double margin = ratio_margin(), tolx = tolp_;
    bps_.clear();
    for (int32_t t = 0; t < collen_; ++t) {
      const int32_t i = collist_[t];
      const double al = dir * col_[i];
      const int32_t h = head_[i];
      const double xb = x_[h];
      const bool hl = lo_[h] > -kInf, hu = up_[h] < kInf;
      // An item that becomes feasible on the way and then reaches its
      // other bound gives both breakpoints.
      if (al > pivtol) {
        if (hu && up_[h] - xb < -tolx) {
          const double sl = up_[h] - xb;
          bps_.push_back({i, (margin - sl) / al, std::max(0.0, -sl / al), al});
        }
        if (hl && xb - lo_[h] >= -tolx) {
          const double sl = xb - lo_[h];
          bps_.push_back({i, std::max(sl + margin, 0.0) / al, std::max(0.0, sl / al), al});
        }
      } else if (al < -pivtol) {
        const double am = -al;
        if (hl && xb - lo_[h] < -tolx) {
          const double sl = xb - lo_[h];
          bps_.push_back({i, (margin - sl) / am, std::max(0.0, -sl / am), am});
        }
        if (hu && up_[h] - xb >= -tolx) {
          const double sl = up_[h] - xb;
          bps_.push_back({i, std::max(sl + margin, 0.0) / am, std::max(0.0, sl / am), am});
        }
      }
    }
    int32_t row = -1;
    double rstep = 0.0;
    if (!bps_.empty()) {
      std::sort(bps_.begin(), bps_.end(), [](const breakpoint &a, const breakpoint &b) {
        if (a.ratio != b.ratio) return a.ratio < b.ratio;
        if (a.exact != b.exact) return a.exact < b.exact;
        return a.pos < b.pos;
      });
      const size_t count = bps_.size();
      double sigma = std::isnan(slope) ? told_ : std::max(told_, std::fabs(slope));
      size_t k = 0;
      double big = 0.0;  // the largest pivot passed
      while (k + 1 < count && sigma - bps_[k].slope > told_) {
        sigma -= bps_[k].slope;
        big = std::max(big, bps_[k].slope);
        ++k;
      }
      // The pivot among the breakpoints from k on within the Harris ratio
      // of k.
      const double reach = bps_[k].ratio;
      size_t pick = k;
      for (size_t t = k; t < count; ++t)
        if (bps_[t].exact <= reach && bps_[t].slope > bps_[pick].slope) pick = t;
      big = std::max(big, bps_[pick].slope);
      if (!dsimplex_pivot_passes_phase1(bps_[pick].slope, big)) {
        for (size_t t = k; t-- > 0;)
          if (dsimplex_pivot_passes_phase1(bps_[t].slope, big)) {
            pick = t;
            break;
          }
      }
      row = bps_[pick].pos;
      rstep = bps_[pick].exact;
    }
    double dist = 0.0;
    bool hasown = false;
    if (dir > 0 && up_[q] < kInf) {
      dist = up_[q] - x_[q];
      hasown = true;
    } else if (dir < 0 && lo_[q] > -kInf) {
      dist = x_[q] - lo_[q];
      hasown = true;
    }
    const int32_t flipkind = dir > 0 ? PSIMPLEX_STEP_TOUPPER : PSIMPLEX_STEP_TOLOWER;
    int32_t kind = PSIMPLEX_STEP_UNBOUNDED;
    if (row >= 0 && (!hasown || rstep + 1e-12 < dist)) {
      const int32_t h = head_[row];
      rtrow_ = row;
      rtstep_ = std::max(rstep, 0.0);
      if (bk_[h] == ZLM_BK_LO) {
        kind = PSIMPLEX_STEP_LEAVELOWER;
      } else if (bk_[h] == ZLM_BK_UP) {
        kind = PSIMPLEX_STEP_LEAVEUPPER;
      } else {
        const double v = x_[h] - rtstep_ * dir * col_[row];
        kind = std::fabs(v - up_[h]) <= std::fabs(v - lo_[h]) ? PSIMPLEX_STEP_LEAVEUPPER
                                                              : PSIMPLEX_STEP_LEAVELOWER;
      }
    } else {
      rtrow_ = m_;
      rtstep_ = 0.0;
      if (hasown) {
        rtstep_ = std::max(dist, 0.0);
        kind = flipkind;
      } else if (bk_[q] == ZLM_BK_FR && ((x_[q] < 0.0 && dir > 0) || (x_[q] > 0.0 && dir < 0))) {
        rtstep_ = std::fabs(x_[q]);
        kind = flipkind;
      }
    }
    if (dir < 0) rtstep_ = -rtstep_;
    return kind;
  }

  phaseresult run_primal(bool phase1back = false)
  {
    bound_keys();
    enter_framework();
    int32_t badevents = 0;
    int32_t stall = 0;  // basis changes in a row that moved nothing
    bool fresh = true;
    simplexwatch watch(m_ + n_, stat_->iter[2]);  // the objective must fall
    for (;;) {
      if (stat_->iter[2] >= maxiter_) return kIterLimit;
      if (stopped(55)) return kStopped;
      if (watch.due(stat_->iter[2])) {
        watch.note(std::inner_product(cost_.begin(), cost_.end(), x_.begin(), 0.0));
        if (watch.stalled(stat_->iter[2])) return kNumerical;
      }
      if (updates_ >= 100 || needrefactor_) {
        if (!refresh_primal()) return kNoSpace;
        fresh = true;
        // Values derived afresh outside their bounds: phase one again.
        if (phase1back && sum_of_violations() > 0.0) return kLostFeasibility;
      }
      look_at_degeneracy(false);
      // Devex pricing: the largest infeasibility^2 / weight.
      if (fresh) cands_stale_ = true;
      const int32_t q = price_candidates(stall > 20 ? 0.5 : 0.0);
      if (q < 0) {
        if (fresh) return kOptimal;
        if (!refresh_primal()) return kNoSpace;
        fresh = true;
        continue;
      }
      const double dir = d_[q] < 0.0 ? 1.0 : -1.0;
      column(q);
      const int32_t stepkind = primal_ratio(q, dir, 2, 0.0);
      if (stepkind == PSIMPLEX_STEP_UNBOUNDED) {
        // A ray only from a fresh factorization and reduced costs, and
        // only when the costs fall along it.
        ray_.assign(m_ + n_, 0.0);
        for (int32_t i = 0; i < m_; ++i) ray_[head_[i]] = -dir * col_[i];
        ray_[q] = dir;
        double slope = 0.0;
        for (int32_t k = 0; k < m_ + n_; ++k) slope += cost_[k] * ray_[k];
        if (fresh && slope < 0.0) return kPrimalInfeasible;
        ++stat_->badevents[2];
        if (++badevents > 200) return kNumerical;
        if (fresh) {
          // The reduced cost is noise: the variable waits for the next
          // factorization.
          d_[q] = 0.0;
          continue;
        }
        if (!refresh_primal()) return kNoSpace;
        fresh = true;
        continue;
      }
      if (stepkind == PSIMPLEX_STEP_TOLOWER || stepkind == PSIMPLEX_STEP_TOUPPER) {
        // The entering variable reaches its other bound first.
        for (int32_t t = 0; t < collen_; ++t) x_[head_[collist_[t]]] -= rtstep_ * col_[collist_[t]];
        set_nonbasic(q, stepkind == PSIMPLEX_STEP_TOUPPER ? kAtUpper : kAtLower);
        ++stat_->boundswaps[2];
        ++degsteps_;
        ++stat_->iter[2];
        fresh = false;
        continue;
      }
      const int32_t r = rtrow_;
      const int32_t p = head_[r];
      const double theta = std::fabs(rtstep_);
      row(r);
      const double arow = alpha_[q];
      if (std::fabs(arow - col_[r]) > 1e-7 * (1.0 + std::fabs(col_[r]))) {
        clear_row();
        ++stat_->badevents[2];
        if (++badevents > 200) return kNumerical;
        if (!refresh_primal()) return kNoSpace;
        fresh = true;
        continue;
      }
      const bool renew = exact_devex(q);
      d_[p] = pivot_row_update(q, p, arow);
      stall = theta * std::fabs(col_[r]) <= tolp_ ? stall + 1 : 0;
      if (stall > kEdgeStall) leave_edges();
      count_progress(theta * std::fabs(col_[r]));
      for (int32_t t = 0; t < collen_; ++t) {
        const int32_t i = collist_[t];
        if (col_[i] != 0.0) x_[head_[i]] -= dir * theta * col_[i];
      }
      x_[q] += dir * theta;
      head_[r] = q;
      pos_[q] = r;
      kind_[q] = kBasic;
      pos_[p] = -1;
      exchange_rows(q, p);
      const bool tolower = stepkind == PSIMPLEX_STEP_LEAVELOWER;
      const double target = tolower ? lo_[p] : up_[p];
      set_nonbasic(p, tolower ? kAtLower : kAtUpper);
      if (lo_[p] == up_[p] && lp_.fxkey[p]) kind_[p] = kFixed;
      x_[p] = target;
      note_candidate(p);
      w_[r] = 1.0;
      update_lu(r, q);
      if (renew) reset_framework();
      ++stat_->iter[2];
      fresh = false;
    }
  }

  // The primal crash of a slack basis (psimplexstart) on the working
  // problem's arrays; the caller refactors. Returns the number of columns
  // brought in.
  int32_t crash(const simplexparamt *par)
  {
    const int32_t m = m_, n = n_;
    if (m == 0 || n == 0) return 0;
    for (int32_t i = 0; i < m; ++i)
      if (kind_[i] != kBasic) return 0;
    bound_keys();
    std::vector<int32_t> sk(m + n), iw(5 * static_cast<size_t>(m) + 2 * n + 1);
    std::vector<int64_t> rb(m), re(m);
    std::vector<double> xv(x_), xb(m, 0.0);
    for (int32_t k = 0; k < m + n; ++k)
      sk[k] =
          kind_[k] == kBasic
              ? ZLM_SK_BAS
              : (kind_[k] == kAtUpper
                     ? ZLM_SK_UPR
                     : (kind_[k] == kFixed ? ZLM_SK_FIX
                                           : (kind_[k] == kAtZero ? ZLM_SK_SUPBAS : ZLM_SK_LOW)));
    // The slacks' values are the row activities of the nonbasic variables.
    for (int32_t j = 0; j < n; ++j)
      if (x_[m + j] != 0.0)
        for (int64_t e = lp_.cbeg[j]; e < lp_.cend[j]; ++e)
          xb[lp_.cidx[e]] += lp_.cval[e] * x_[m + j];
    for (int32_t i = 0; i < m; ++i) {
      rb[i] = lp_.rbeg[i];
      re[i] = lp_.rbeg[i + 1];
    }
    // The row store is only read.
    spmatt *at = spmat_createover(
        sys_, nullptr, m, n, m, n, 0, static_cast<int64_t>(lp_.ridx.size()), rb.data(), re.data(),
        const_cast<int32_t *>(lp_.ridx.data()), const_cast<double *>(lp_.rval.data()));
    if (at == nullptr) return 0;
    // The engine holds no value between bounds, so the crash runs as on a
    // hot start, without the bound clean-up of a cold one (which leaves
    // items superbasic); from the all-slack basis nothing else differs.
    simplexparamt cp = *par;
    cp.hotstart = 1;
    int32_t count = 0;
    psimplex_crash(sys_, &cp, stat_, m, n, cost_.data(), cost_.data() + m, lp_.a, at, bk_.data(),
                   lo_.data(), up_.data(), bk_.data() + m, lo_.data() + m, up_.data() + m,
                   sk.data(), sk.data() + m, xv.data(), xv.data() + m, head_.data(), xb.data(),
                   nullptr, &count, nullptr, static_cast<int64_t>(iw.size()), iw.data(), 0,
                   nullptr);
    spmat_destroy(&at);
    if (count == 0) return 0;
    nrvalid_ = false;
    for (int32_t k = 0; k < m + n; ++k) pos_[k] = -1;
    for (int32_t p = 0; p < m; ++p) {
      pos_[head_[p]] = p;
      kind_[head_[p]] = kBasic;
      x_[head_[p]] = xb[p];
    }
    for (int32_t k = 0; k < m + n; ++k) {
      if (pos_[k] >= 0) continue;
      const int32_t st = sk[k];
      set_nonbasic(k,
                   st == ZLM_SK_UPR
                       ? kAtUpper
                       : (st == ZLM_SK_FIX ? kFixed : (st == ZLM_SK_SUPBAS ? kAtZero : kAtLower)));
    }
    return count;
  }

  // Factorization and values again, without touching the costs.
  bool refresh_primal()
  {
    needrefactor_ = false;
    if (!refactor()) return false;
    compute_duals();
    compute_xb();
    return true;
  }

  const std::vector<double> &ray() const { return ray_; }

  // Recomputes the factorization and all values; dual wrong signs beyond
  // the tolerance are flipped or shifted.
  bool refresh()
  {
    needrefactor_ = false;
    if (!refactor()) return false;
    compute_duals();
    bool moved = false;
    repair_duals(true, &moved);
    compute_xb();
    return true;
  }

  int32_t price() const
  {
    int32_t best = -1;
    double bestv = 0.0;
    for (int32_t i = 0; i < m_; ++i) {
      const double inf = primal_infeasibility(head_[i]);
      if (inf <= 0.0) continue;
      const double v = inf * inf / w_[i];
      if (v > bestv) {
        bestv = v;
        best = i;
      }
    }
    return best;
  }

  // rho = B^-T e_r and alpha_j = rho' a_j over the nonbasic variables.
  void row(int32_t r)
  {
    unit_[r] = 1.0;
    row_of(1, &r, &rhodensity_);
    unit_[r] = 0.0;
  }

  // rho = B^-T u, for the u held by unit_ at the len positions list, and
  // alpha_j = rho' a_j over the nonbasic variables; density is the running
  // average of the density of such rho.
  void row_of(int32_t len, const int32_t *list, double *density)
  {
    // rho by the sparse backward solve while the rows stay below six
    // tenths of m on average, else by the dense one; the earlier rho is
    // cleared first.
    if (rhodense_) {
      std::fill(rho_.begin(), rho_.end(), 0.0);
    } else {
      for (int32_t t = 0; t < rholen_; ++t) rho_[rholist_[t]] = 0.0;
    }
    rholen_ = 0;
    if (*density < 0.6) {
      rhodense_ = false;
      for (int32_t t = 0; t < len; ++t) rhs_[t] = unit_[list[t]];
      lubslv_solvesparsenowork(lu_, kRhoDrop, unit_.data(), len, list, rho_.data(), &rholen_,
                               rholist_.data(), marks_.data(), static_cast<int32_t>(isz_),
                               iwork_.data(), static_cast<int32_t>(dwork_.size()), dwork_.data());
      for (int32_t t = 0; t < len; ++t) unit_[list[t]] = rhs_[t];
    } else {
      rhodense_ = true;
      std::fill(rhs_.begin(), rhs_.end(), 0.0);
      for (int32_t t = 0; t < len; ++t) rhs_[list[t]] = unit_[list[t]];
      btran(rhs_.data(), rho_.data());
      for (int32_t i = 0; i < m_; ++i)
        if (rho_[i] != 0.0) rholist_[rholen_++] = i;
    }
    *density = 0.95 * *density + 0.05 * rholen_ / std::max(m_, 1);
    touched_.clear();
    if (rholen_ > m_ / 4) {
      // A dense rho: the pivot row by columns, a product per nonbasic column.
      for (int32_t t = 0; t < rholen_; ++t) {
        const int32_t i = rholist_[t];
        if (kind_[i] != kBasic && rho_[i] != 0.0) touch(i, -rho_[i]);
      }
      if (rowsorted_ && pivot_row_by_rows()) return;
      // No column is in the row yet: each product is its entry.
      const int64_t *cbeg = lp_.cbeg.data(), *cend = lp_.cend.data();
      const int32_t *cidx = lp_.cidx.data();
      const double *cval = lp_.cval.data(), *rho = rho_.data();
      const int8_t *kind = kind_.data() + m_;
      double *alpha = alpha_.data() + m_;
      uint8_t *mark = mark_.data() + m_;
      for (int32_t j = 0; j < n_; ++j) {
        if (kind[j] == kBasic) continue;
        double v = 0.0;
        for (int64_t e = cbeg[j]; e < cend[j]; ++e) v += cval[e] * rho[cidx[e]];
        if (v == 0.0) continue;
        mark[j] = 1;
        alpha[j] = v;
        touched_.push_back(m_ + j);
      }
      return;
    }
    const int64_t *rbeg = lp_.rbeg.data();
    const int32_t *ridx = lp_.ridx.data();
    const double *rval = lp_.rval.data();
    const int8_t *kind = kind_.data();
    for (int32_t t = 0; t < rholen_; ++t) {
      const int32_t i = rholist_[t];
      const double v = rho_[i];
      if (std::fabs(v) < 1e-14) continue;
      if (kind[i] != kBasic) touch(i, -v);
      for (int64_t e = rbeg[i]; e < rbeg[i + 1]; ++e) {
        const int32_t k = m_ + ridx[e];
        if (kind[k] != kBasic) touch(k, v * rval[e]);
      }
    }
  }

  // The column products of a large rho through the nonbasic entries of the
  // rows of its nonzeros, when those hold fewer than a quarter of the
  // nonbasic columns' entries (the scatter into the row costs more per
  // entry than the products): the rows taken by
  // ascending index (the list of the dense solve runs so; a sparse solve's
  // is sorted) add each column's terms in the order of the column, and the
  // columns join touched_ by ascending index, so the row is the one of the
  // products by columns. False when the rows hold too many.
  bool pivot_row_by_rows()
  {
    if (!nrvalid_) build_rows();
    int64_t work = 0;
    for (int32_t t = 0; t < rholen_; ++t) work += nrlen_[rholist_[t]];
    if (4 * work >= nrnnz_) return false;
    const int32_t *rows = rholist_.data();
    if (!rhodense_) {
      // A long list is put in order through flags by row, a short one by
      // sorting.
      if (static_cast<int64_t>(rholen_) * 16 > m_) {
        rowflag_.resize(std::max(m_, 1), 0);
        for (int32_t t = 0; t < rholen_; ++t) rowflag_[rholist_[t]] = 1;
        rowsort_.clear();
        for (int32_t i = 0; i < m_; ++i)
          if (rowflag_[i]) {
            rowflag_[i] = 0;
            rowsort_.push_back(i);
          }
      } else {
        rowsort_.assign(rholist_.begin(), rholist_.begin() + rholen_);
        std::sort(rowsort_.begin(), rowsort_.end());
      }
      rows = rowsort_.data();
    }
    for (int32_t t = 0; t < rholen_; ++t) {
      const int32_t i = rows[t];
      const double v = rho_[i];
      const int64_t beg = lp_.rbeg[i], end = beg + nrlen_[i];
      for (int64_t e = beg; e < end; ++e) {
        const int32_t k = m_ + nridx_[e];
        mark_[k] = 2;
        alpha_[k] += nrval_[e] * v;
      }
    }
    for (int32_t k = m_; k < m_ + n_; ++k) {
      if (mark_[k] != 2) continue;
      if (alpha_[k] != 0.0) {
        mark_[k] = 1;
        touched_.push_back(k);
      } else {
        mark_[k] = 0;
        alpha_[k] = 0.0;
      }
    }
    return true;
  }

  // The row-wise copy of the nonbasic columns: row i holds its nrlen_[i]
  // entries from lp_.rbeg[i] on, in no particular order; nrcol_ gives each
  // slot's column entry and nrslot_ each column entry's slot. It is built
  // when needed after a factorization and follows each basis change.
  void build_rows()
  {
    const int64_t nnz = lp_.rbeg[m_];
    nrlen_.assign(std::max(m_, 1), 0);
    nridx_.resize(std::max<int64_t>(nnz, 1));
    nrval_.resize(std::max<int64_t>(nnz, 1));
    nrcol_.resize(std::max<int64_t>(nnz, 1));
    nrslot_.resize(std::max<size_t>(lp_.cidx.size(), 1));
    nrnnz_ = 0;
    for (int32_t j = 0; j < n_; ++j)
      if (kind_[m_ + j] != kBasic) add_to_rows(j);
    nrvalid_ = true;
  }

  void add_to_rows(int32_t j)
  {
    for (int64_t e = lp_.cbeg[j]; e < lp_.cend[j]; ++e) {
      const int32_t i = lp_.cidx[e];
      const int64_t slot = lp_.rbeg[i] + nrlen_[i]++;
      nridx_[slot] = j;
      nrval_[slot] = lp_.cval[e];
      nrcol_[slot] = e;
      nrslot_[e] = slot;
    }
    nrnnz_ += lp_.cend[j] - lp_.cbeg[j];
  }

  void remove_from_rows(int32_t j)
  {
    for (int64_t e = lp_.cbeg[j]; e < lp_.cend[j]; ++e) {
      const int32_t i = lp_.cidx[e];
      const int64_t slot = nrslot_[e], last = lp_.rbeg[i] + --nrlen_[i];
      if (slot == last) continue;
      nridx_[slot] = nridx_[last];
      nrval_[slot] = nrval_[last];
      nrcol_[slot] = nrcol_[last];
      nrslot_[nrcol_[slot]] = slot;
    }
    nrnnz_ -= lp_.cend[j] - lp_.cbeg[j];
  }

  // q entered the basis, p left it.
  void exchange_rows(int32_t q, int32_t p)
  {
    if (!nrvalid_) return;
    if (q >= m_) remove_from_rows(q - m_);
    if (p >= m_) add_to_rows(p - m_);
  }

  void touch(int32_t k, double v)
  {
    if (!mark_[k]) {
      mark_[k] = 1;
      touched_.push_back(k);
    }
    alpha_[k] += v;
  }

  // Along the pivot row in alpha_ (q entering, p leaving, arow = alpha_q):
  // the reduced costs move by the dual step, which is returned, and the
  // weights are updated (devex: the reference weights grow); q's reduced
  // cost becomes zero.
  // Devex reference framework: the nonbasic items, each with weight 1.
  void reset_framework()
  {
    reference_.assign(m_ + n_, 0);
    for (int32_t k = 0; k < m_ + n_; ++k) reference_[k] = kind_[k] != kBasic;
    devex_.assign(m_ + n_, 1.0);
    // The edges of a slack basis, 1 + ||a_j||^2: exact for it, and a start
    // for any other.
    if (steepest_)
      for (int32_t j = 0; j < n_; ++j) {
        double v = 1.0;
        for (int64_t e = lp_.cbeg[j]; e < lp_.cend[j]; ++e) v += lp_.cval[e] * lp_.cval[e];
        devex_[m_ + j] = v;
      }
  }

  // tau = B^-T B^-1 a_q for the entering column in col_: by the sparse
  // backward solve while such tau stay below six tenths of m on average,
  // else by the dense one; tau is valid in every row.
  void edge_tau()
  {
    const size_t m = static_cast<size_t>(std::max(m_, 1));
    if (edgetau_.size() != m) {
      edgetau_.assign(m, 0.0);
      edgerhs_.assign(m, 0.0);
      edgein_.resize(m);
      edgelist_.resize(m);
      edgelen_ = 0;
      edgedense_ = false;
    }
    clearsolved(edgetau_, edgelist_.data(), edgelen_, edgedense_);
    if (m_ == 0) return;
    if (edgedensity_ < 0.6) {
      edgedense_ = false;
      for (int32_t t = 0; t < collen_; ++t) {
        const int32_t i = collist_[t];
        edgerhs_[i] = col_[i];
        edgein_[t] = i;
      }
      lubslv_solvesparsenowork(lu_, kRhoDrop, edgerhs_.data(), collen_, edgein_.data(),
                               edgetau_.data(), &edgelen_, edgelist_.data(), marks_.data(),
                               static_cast<int32_t>(isz_), iwork_.data(),
                               static_cast<int32_t>(dwork_.size()), dwork_.data());
      for (int32_t t = 0; t < collen_; ++t) edgerhs_[collist_[t]] = 0.0;
    } else {
      edgedense_ = true;
      std::fill(rhs_.begin(), rhs_.end(), 0.0);
      for (int32_t t = 0; t < collen_; ++t) rhs_[collist_[t]] = col_[collist_[t]];
      btran(rhs_.data(), edgetau_.data());
      for (int32_t i = 0; i < m_; ++i)
        if (edgetau_[i] != 0.0) edgelist_[edgelen_++] = i;
    }
    edgedensity_ = 0.95 * edgedensity_ + 0.05 * edgelen_ / m_;
  }

  // The framework at the start of a phase: a new one, unless the primal
  // run keeps the one it has across its phases (see price_by_edges).
  void enter_framework()
  {
    if (!keepframework_ || devex_.size() != static_cast<size_t>(m_ + n_)) reset_framework();
  }

  // The primal run prices by steepest edges: the weight of nonbasic item k
  // is gamma_k = 1 + ||B^-1 a_k||^2, the entering item's taken exactly from
  // its column and the others updated along the pivot row (with tau =
  // B^-T B^-1 a_q). Its phases share the weights: phase two starts from the
  // basis phase one ended with, so they still measure its edges.
  void price_by_edges()
  {
    keepframework_ = true;
    steepest_ = true;
  }

  // Steepest edges keep their choice through a long run of steps of
  // length zero (on degenerate problems without perturbation they may
  // cycle there), where the random share of the scores hardly moves it:
  // after kEdgeStall such steps in a row the run goes on with devex weights
  // on a new framework, whose resets break the run.
  void leave_edges()
  {
    if (!steepest_) return;
    steepest_ = false;
    reset_framework();
  }

  // The entering item's weight taken exactly from its column over the
  // reference items; true when the kept one had drifted so far above it
  // that the framework is due anew after this exchange. With steepest
  // edges, the edge of q from its column, and tau for the update; the
  // weights need no new framework.
  bool exact_devex(int32_t q)
  {
    if (steepest_) {
      double exact = 1.0;
      for (int32_t t = 0; t < collen_; ++t) exact += col_[collist_[t]] * col_[collist_[t]];
      edge_tau();
      devex_[q] = exact;
      return false;
    }
    double exact = reference_[q] ? 1.0 : 0.0;
    for (int32_t t = 0; t < collen_; ++t) {
      const int32_t i = collist_[t];
      if (reference_[head_[i]]) exact += col_[i] * col_[i];
    }
    const bool drift = devex_[q] > 5.0 * exact;
    if (exact > 0.0) devex_[q] = exact;
    return drift;
  }

  // In the same pass the items of the row become pricing candidates when
  // their reduced costs have the wrong sign, and the row is cleared.
  double pivot_row_update(int32_t q, int32_t p, double arow)
  {
    const double thetad = -d_[q] / arow;
    const double wq = devex_[q];
    double *d = d_.data(), *devex = devex_.data(), *alpha = alpha_.data();
    uint8_t *mark = mark_.data(), *incand = incand_.data();
    const int8_t *kind = kind_.data();
    const double told = told_;
    for (int32_t k : touched_) {
      const double a = alpha[k];
      const double dk = k == q ? 0.0 : d[k] + thetad * a;
      d[k] = dk;
      const double ratio = a / arow;
      if (steepest_) {
        // gamma_k - 2 (alpha_rk / alpha_rq) a_k' tau + (alpha_rk / alpha_rq)^2
        // gamma_q, at least the part of row r alone, 1 + ratio^2.
        if (k != q) {
          double atau = 0.0;
          if (k < m_) {
            atau = -edgetau_[k];
          } else {
            for (int64_t e = lp_.cbeg[k - m_]; e < lp_.cend[k - m_]; ++e)
              atau += lp_.cval[e] * edgetau_[lp_.cidx[e]];
          }
          const double w = devex[k] - 2.0 * ratio * atau + ratio * ratio * wq;
          devex[k] = std::min(std::max(w, 1.0 + ratio * ratio), 1e20);
        }
      } else {
        devex[k] = std::max(devex[k], ratio * ratio * wq);
      }
      alpha[k] = 0.0;
      mark[k] = 0;
      // A candidate when its reduced cost has the wrong sign (as
      // note_candidate decides).
      const int8_t kd = kind[k];
      if (incand[k] || kd == kBasic || kd == kFixed) continue;
      const double inf = kd == kAtLower   ? std::max(0.0, -dk)
                         : kd == kAtUpper ? std::max(0.0, dk)
                         : kd == kAtZero  ? std::fabs(dk)
                                          : 0.0;
      if (inf <= told) continue;
      incand[k] = 1;
      candlist_.push_back(k);
    }
    touched_.clear();
    devex_[p] = std::max(wq / (arow * arow), 1.0);
    return thetad;
  }

  void clear_row()
  {
    for (int32_t k : touched_) {
      alpha_[k] = 0.0;
      mark_[k] = 0;
    }
    touched_.clear();
  }

  struct candidate {
    int32_t k;
    double a;      // |alpha_k|
    double t;      // breakpoint of the dual step
    double bound;  // Harris-widened breakpoint
  };

  // Bound-flipping ratio test with Harris tolerances: the entering
  // variable in *q (-1 when the dual is unbounded along the row), the
  // boxed variables passed in flips_.
  void ratio(double s, double delta0, int32_t *q)
  {
    cands_.clear();
    double amax = 0.0;
    for (int32_t k : touched_) amax = std::max(amax, std::fabs(alpha_[k]));
    const double pivtol = std::max(1e-9, 1e-9 * amax);
    for (int32_t k : touched_) {
      const int8_t kd = kind_[k];
      if (kd == kFixed || kd == kBasic) continue;
      const double sa = s * alpha_[k];
      if (std::fabs(sa) <= pivtol) continue;
      if (kd == kAtLower && sa > 0.0) continue;
      if (kd == kAtUpper && sa < 0.0) continue;
      const double dd = sa < 0.0 ? d_[k] : -d_[k];
      const double a = std::fabs(sa);
      cands_.push_back({k, a, std::max(dd, 0.0) / a, (std::max(dd, 0.0) + told_) / a});
    }
    if (ratio_flipselect(delta0, q)) return;
    double slope = delta0;
    size_t first = 0;
    while (first < cands_.size()) {
      double thmax = kInf;
      for (size_t t = first; t < cands_.size(); ++t) thmax = std::min(thmax, cands_[t].bound);
      // The group reached within thmax goes to the front.
      size_t last = first;
      for (size_t t = first; t < cands_.size(); ++t)
        if (cands_[t].t <= thmax) std::swap(cands_[t], cands_[last++]);
      int32_t best = -1;
      double besta = 0.0, reduce = 0.0;
      bool blocking = false;
      for (size_t t = first; t < last; ++t) {
        const candidate &c = cands_[t];
        if (c.a > besta) {
          besta = c.a;
          best = c.k;
        }
        if (boxed(c.k))
          reduce += c.a * (up_[c.k] - lo_[c.k]);
        else
          blocking = true;
      }
      // A slope left within the primal tolerance counts as spent.
      if (blocking || slope - reduce <= tolp_ || last == cands_.size()) {
        if (!blocking && slope - reduce > tolp_ && last == cands_.size()) {
          // Every breakpoint passed with the slope still positive.
          *q = -1;
          return;
        }
        *q = best;
        return;
      }
      slope -= reduce;
      for (size_t t = first; t < last; ++t) flips_.push_back(cands_[t].k);
      first = last;
    }
    *q = -1;
  }

  // A pivot p much smaller than the largest chosen pivot big of the groups.
  static bool tiny_pivot(double p, double big)
  {
    return (p < 1e-4 && big / p > 5.0) || (p < 0.001 && big / p > 10.0) ||
           (p < 1.0 && big / p > 50.0) || (p < 10.0 && big / p > 1000.0);
  }

  // The ratio test over the boxed candidates by the bound-flipping
  // selection, the Harris bound of the others as its hard bound. False when
  // there is no boxed candidate within that bound (the plain test decides).
  bool ratio_flipselect(double delta0, int32_t *q)
  {
    double Y = kInf;
    fr_.clear();
    fe_.clear();
    fi_.clear();
    fs_.clear();
    for (const candidate &c : cands_) {
      if (boxed(c.k)) {
        fr_.push_back(c.bound);
        fe_.push_back(c.t);
        fi_.push_back(c.k);
        fs_.push_back(c.a * (up_[c.k] - lo_[c.k]));
      } else {
        Y = std::min(Y, c.bound);
      }
    }
    const int32_t count = static_cast<int32_t>(fr_.size());
    if (count == 0) return false;
    double X = kInf;
    for (double r : fr_) X = std::min(X, r);
    if (X > Y) return false;
    gs_.resize(count);
    ge_.resize(count);
    double slope = delta0, big = 0.0, step = X;
    int32_t flipped = 0, groups = 0;
    simplex_flipselect_vec(sys_, stat_, count, fr_.data(), fe_.data(), alpha_.data(), fi_.data(),
                           fs_.data(), &slope, tolp_, 0.001, X, 0.0, Y < kInf ? Y : DBL_MAX, &big,
                           &step, &flipped, &groups, gs_.data(), ge_.data());
    if (groups == 0) return false;
    auto flip_groups = [&](int32_t upto) {
      for (int32_t g = 0; g < upto; ++g)
        for (int32_t t = gs_[g]; t < ge_[g]; ++t) flips_.push_back(fi_[t]);
    };
    if (step == DBL_MAX) {
      // Every group passed: an ordinary candidate within the hard bound
      // enters (the passed candidates it does not step beyond stay), or the
      // dual is unbounded along the row.
      int32_t best = -1;
      double besta = 0.0, bestt = kInf;
      for (const candidate &c : cands_)
        if (!boxed(c.k) && c.t <= Y && c.a > besta) {
          besta = c.a;
          best = c.k;
          bestt = c.t;
        }
      for (int32_t g = 0; g < groups; ++g)
        for (int32_t t = gs_[g]; t < ge_[g]; ++t)
          if (best < 0 || fe_[t] < bestt) flips_.push_back(fi_[t]);
      *q = best;
      return true;
    }
    int32_t last = groups - 1;
    int32_t pick = fi_[gs_[last]];
    if (tiny_pivot(std::fabs(alpha_[pick]), big) && groups >= 2 &&
        !tiny_pivot(std::fabs(alpha_[fi_[gs_[last - 1]]]), big)) {
      // The chosen pivot of the group before stands in; the members of its
      // group below its ratio are flipped.
      --last;
      const int32_t at = gs_[last];
      pick = fi_[at];
      flip_groups(last);
      for (int32_t t = at + 1; t < ge_[last]; ++t)
        if (fe_[t] < fe_[at]) flips_.push_back(fi_[t]);
    } else {
      flip_groups(last);
    }
    *q = pick;
    return true;
  }

  // The basis change: q enters at position r, p leaves to the bound it
  // violates.
  void step(int32_t r, int32_t p, int32_t q, double s)
  {
    // Dual step along the pivot row.
    double theta = -d_[q] / alpha_[q];
    if (theta * s < 0.0) {
      cost_[q] -= d_[q];
      d_[q] = 0.0;
      theta = 0.0;
      shifted_ = true;
    }
    if (theta != 0.0)
      for (int32_t k : touched_) d_[k] += theta * alpha_[k];
    d_[q] = 0.0;
    d_[p] = theta;

    // Boxed variables passed by the dual step change bound.
    if (!flips_.empty()) {
      std::fill(rhs_.begin(), rhs_.end(), 0.0);
      for (int32_t k : flips_) {
        const double old = x_[k];
        set_nonbasic(k, kind_[k] == kAtLower ? kAtUpper : kAtLower);
        add_column(k, x_[k] - old, rhs_.data());
      }
      ftran(rhs_.data(), tau_.data());
      taudense_ = true;
      for (int32_t i = 0; i < m_; ++i) x_[head_[i]] -= tau_[i];
      stat_->boundswaps[2] += static_cast<int32_t>(flips_.size());
    }

    // Primal step.
    const double alpha_r = col_[r];
    const double target = s > 0 ? lo_[p] : up_[p];
    const double thetap = (x_[p] - target) / alpha_r;
    for (int32_t t = 0; t < collen_; ++t) {
      const int32_t i = collist_[t];
      if (col_[i] != 0.0) x_[head_[i]] -= thetap * col_[i];
    }
    x_[q] += thetap;

    // Dual steepest-edge weights (Forrest-Goldfarb).
    double wr = 0.0;
    for (int32_t t = 0; t < rholen_; ++t) wr += rho_[rholist_[t]] * rho_[rholist_[t]];
    tau_from_rho();
    for (int32_t t = 0; t < collen_; ++t) {
      const int32_t i = collist_[t];
      if (i == r || col_[i] == 0.0) continue;
      const double ratio = col_[i] / alpha_r;
      w_[i] = std::max(w_[i] - 2.0 * ratio * tau_[i] + ratio * ratio * wr, 1e-4);
    }
    w_[r] = std::max(wr / (alpha_r * alpha_r), 1e-4);
    clear_row();

    // Basis change.
    head_[r] = q;
    pos_[q] = r;
    kind_[q] = kBasic;
    pos_[p] = -1;
    exchange_rows(q, p);
    set_nonbasic(p, s > 0 ? kAtLower : kAtUpper);
    if (lo_[p] == up_[p] && lp_.fxkey[p]) kind_[p] = kFixed;
    x_[p] = target;
    update_lu(r, q);
  }

  void update_lu(int32_t r, int32_t q)
  {
    int32_t k = 0;
    if (q < m_) {
      spike_[q] = -1.0;
      spikelist_[k++] = q;
    } else {
      const int32_t j = q - m_;
      for (int64_t e = lp_.cbeg[j]; e < lp_.cend[j]; ++e) {
        spike_[lp_.cidx[e]] = lp_.cval[e];
        spikelist_[k++] = lp_.cidx[e];
      }
    }
    const int32_t code =
        luupd_replacecol(lu_, r, r, &k, spike_.data(), spikelist_.data(), nullptr, isz_,
                         iwork_.data(), static_cast<int64_t>(marks_.size()), marks_.data(),
                         static_cast<int64_t>(dwork_.size()), dwork_.data());
    for (int32_t t = 0; t < k; ++t) spike_[spikelist_[t]] = 0.0;
    std::fill(spike_.begin(), spike_.end(), 0.0);
    ++updates_;
    if (code == LU_RES_OK) return;
    needrefactor_ = true;
  }

  // The certificate of primal infeasibility from the last phase: y = -s rho
  // scaled to a largest entry of one.
  void ray_duals(std::vector<double> *y) const
  {
    y->assign(m_, 0.0);
    double mx = 0.0;
    for (int32_t i = 0; i < m_; ++i) mx = std::max(mx, std::fabs(rho_[i]));
    if (mx == 0.0) mx = 1.0;
    for (int32_t i = 0; i < m_; ++i) (*y)[i] = -raysign_ * rho_[i] / mx;
  }

  bool shifted() const { return shifted_; }
  const std::vector<double> &x() const { return x_; }
  const std::vector<double> &d() const { return d_; }
  const std::vector<double> &y() const { return y_; }
  const std::vector<int32_t> &head() const { return head_; }
  const std::vector<int8_t> &kind() const { return kind_; }
  double max_primal_infeasibility() const
  {
    double v = 0.0;
    for (int32_t i = 0; i < m_; ++i) v = std::max(v, primal_infeasibility(head_[i]));
    return v;
  }
  double max_dual_infeasibility() const
  {
    double v = 0.0;
    for (int32_t k = 0; k < m_ + n_; ++k)
      if (kind_[k] != kBasic) v = std::max(v, dual_infeasibility(k));
    return v;
  }

  // The stop asked by the progress function (3, 4 or 5), 0 while none.
  int32_t stopcode() const { return stopcode_; }

private:
  // Raises the progress event code; true when the caller asks to stop. The
  // caller sees the event as the classic simplex reports it: within the
  // primal simplex (slot 1) with its presets and, for a dualized problem,
  // exchanged (psimplex_progress); within the dual simplex exchanged for a
  // dualized problem the same way (simplex_prepare_callback), on a copy so
  // that the run keeps its own values apart from the combined totals.
  bool stopped(int32_t code)
  {
    if (!stat_->progress) {
      stopcode_ = 0;
    } else if (stat_->slot == 1) {
      stopcode_ = psimplex_progress(sys_, stat_, code);
    } else {
      simplexstatt view = *stat_;
      simplex_prepare_callback(&view, &code);
      stat_->iter[3] = view.iter[3];
      stat_->degiter[3] = view.degiter[3];
      stopcode_ = simplex_progress(sys_, &view, code);
    }
    return stopcode_ != 0;
  }

  sysenvt *sys_;
  const lpdata &lp_;
  simplexstatt *stat_;
  int32_t m_, n_;
  int32_t maxiter_;
  int32_t stopcode_ = 0;
  double tolp_, told_;
  lut *lu_ = nullptr;
  int32_t updates_ = 0;
  bool needrefactor_ = false;
  bool shifted_ = false;
  int32_t seed_ = 23456;
  double raysign_ = 1.0;
  std::vector<double> lo_, up_, cost_, x_, d_, w_, y_, rho_, col_, tau_, rhs_, alpha_, ray_;
  std::vector<double> refinesave_;  // the values before a refinement step
  std::vector<int8_t> kind_;
  std::vector<int32_t> pos_, head_;
  std::vector<uint8_t> mark_;
  std::vector<int32_t> touched_, flips_, costlist_;
  std::vector<double> pcost_;      // phase-one costs of the basic positions
  std::vector<int32_t> candlist_;  // candidates of the primal pricing
  std::vector<uint8_t> incand_;
  bool cands_stale_ = true;
  bool rowsorted_ = true;         // every column's entries by ascending row
  std::vector<int32_t> rowsort_;  // a sparse solve's rho list, sorted
  std::vector<uint8_t> rowflag_;  // zero between uses
  bool nrvalid_ = false;          // the row-wise copy of the nonbasic columns
  std::vector<int32_t> nrlen_, nridx_;
  std::vector<double> nrval_;
  std::vector<int64_t> nrcol_, nrslot_;
  int64_t nrnnz_ = 0;
  std::vector<candidate> cands_;
  // The boxed candidates of the bound-flipping selection: Harris and exact
  // ratios, variables, slopes, and the groups.
  std::vector<double> fr_, fe_, fs_;
  std::vector<int32_t> fi_, gs_, ge_;
  int64_t isz_ = 0;
  std::vector<int32_t> iwork_, marks_;
  std::vector<double> dwork_, spike_;
  std::vector<int32_t> spikelist_;
  std::vector<double> unit_;  // the unit right-hand side of the row solve, zero between uses
  std::vector<int32_t> rholist_;
  int32_t rholen_ = 0;
  bool rhodense_ = false;
  std::vector<double> bvec_, acc_;  // sparse right-hand side and accumulator, zero between uses
  std::vector<int32_t> blist_, collist_;
  int32_t collen_ = 0;
  bool coldense_ = false;
  double coldensity_ = 0.0;  // running average of the density of the entering columns
  std::vector<int32_t> taulist_;
  std::vector<double> devex_;       // primal pricing weights
  std::vector<uint8_t> reference_;  // the devex reference framework
  bool keepframework_ = false;      // price_by_edges
  bool steepest_ = false;           // price_by_edges
  // tau of the steepest-edge update (edge_tau), its list and density.
  std::vector<double> edgetau_, edgerhs_;
  std::vector<int32_t> edgein_, edgelist_;
  int32_t edgelen_ = 0;
  bool edgedense_ = false;
  double edgedensity_ = 0.0;
  // The degeneracy watch of the primal simplex: its mode (0 off; 1 to 3
  // from the mildest to the keenest), interval, the iteration and the
  // count of degenerate steps at its last look, whether any bound was
  // moved, and the degenerate steps counted.
  int32_t watchmode_ = 0, watchinterval_ = 500, lastwatch_ = 0, lastdeg_ = 0;
  int32_t degsteps_ = 0, perturbswitch_ = 1;
  double watchtolx_ = 1e-6;  // the primal feasibility tolerance of the settings
  bool boundsmoved_ = false;
  double margindelta_ = 0.0;  // primal_margins
  // The primal ratio test's bound keys, basic values by position, work and
  // result.
  std::vector<int32_t> bk_, rtiwork_;
  std::vector<double> rtxb_, rtdwork_;
  std::vector<breakpoint> bps_;  // long_step
  int32_t rtrow_ = 0;
  double rtstep_ = 0.0;
  int32_t taulen_ = 0;
  bool taudense_ = true;
  double taudensity_ = 0.0;
  double rhodensity_ = 0.0;   // running average of the density of rho
  double costdensity_ = 0.0;  // the same for the phase-one cost changes
};

// How a solve ended.
enum outcome { kSolved, kInfeasible, kUnbounded, kFailed };

struct runresult {
  outcome how = kFailed;
  int32_t trmcode = 0;
  std::vector<double> ray;  // y of a primal infeasibility certificate, x of a dual one
};

// The termination code of a phase that ended without an answer.
int32_t phase_trmcode(phaseresult p, const engine &e)
{
  switch (p) {
  case kIterLimit: return 2;
  case kNoSpace: return 1;
  case kStopped: return e.stopcode();
  default: return 7;
  }
}

// The phases on one working problem from the engine's current basis (which
// must be factored): dual phase one when needed, the main phase, and the
// removal of perturbation and shifts, repeated until the unmodified
// problem is solved.
runresult solve(engine &e, bool perturb, double accept)
{
  runresult res;
  auto fail = [&res, &e](phaseresult p) {
    res.how = kFailed;
    res.trmcode = phase_trmcode(p, e);
    return res;
  };
  if (!e.refresh()) return fail(kNoSpace);
  e.restore_costs();
  for (int32_t round = 0; round < 8; ++round) {
    bool moved = false;
    // Only large wrong signs need the auxiliary problem; small ones are
    // shifted away here and cleaned up by the primal simplex at the end.
    const int32_t wrong = e.repair_duals(false, &moved, std::max(accept, 1e-6));
    if (wrong == 0) {
      bool more = false;
      e.repair_duals(true, &more);
      moved = moved || more;
    } else {
      e.use_aux_bounds();
      e.place_all();
      e.compute_xb();
      const phaseresult p = e.run();
      if (p != kOptimal) return fail(p == kPrimalInfeasible ? kNumerical : p);
      e.restore_costs();
      const double auxobj = e.nonbasic_objective();
      if (auxobj < -1e-6 && e.max_dual_infeasibility() > accept) {
        res.how = kUnbounded;
        res.ray = e.x();
        return res;
      }
      e.use_problem_bounds();
      e.place_all();
      e.repair_duals(true, &moved);
    }
    e.compute_xb();
    if (perturb && round == 0) e.perturb();
    const phaseresult p = e.run();
    if (p == kPrimalInfeasible) {
      res.how = kInfeasible;
      e.ray_duals(&res.ray);
      return res;
    }
    if (p != kOptimal) return fail(p);
    if (!e.shifted()) {
      res.how = kSolved;
      return res;
    }
    e.restore_costs();
    if (e.max_dual_infeasibility() <= accept) {
      res.how = kSolved;
      return res;
    }
    // The basis is primal feasible: the primal simplex removes what the
    // perturbation and the shifts left behind.
    const phaseresult pp = e.run_primal();
    if (pp == kPrimalInfeasible) {
      res.how = kUnbounded;
      res.ray = e.ray();
      return res;
    }
    if (pp != kOptimal) return fail(pp);
    if (e.max_primal_infeasibility() == 0.0 && e.max_dual_infeasibility() <= accept) {
      res.how = kSolved;
      return res;
    }
  }
  return fail(kNumerical);
}

void write_solution(const lpdata &lp, const engine &e, simplexsolt *sol)
{
  const int32_t m = lp.m, n = lp.n;
  const auto &x = e.x();
  const auto &d = e.d();
  const auto &kind = e.kind();
  double pobj = lp.cfix, dobj = lp.cfix;
  for (int32_t k = 0; k < m + n; ++k) {
    int32_t sk = ZLM_SK_BAS;
    switch (kind[k]) {
    case kAtLower: sk = ZLM_SK_LOW; break;
    case kAtUpper: sk = ZLM_SK_UPR; break;
    case kAtZero: sk = ZLM_SK_SUPBAS; break;
    case kFixed: sk = ZLM_SK_FIX; break;
    default: break;
    }
    const double dk = kind[k] == kBasic ? 0.0 : d[k];
    const double sl = std::max(dk, 0.0), su = std::max(-dk, 0.0);
    pobj += lp.cost[k] * x[k];
    if (sl > 0.0) dobj += sl * lp.lo[k];
    if (su > 0.0) dobj -= su * lp.up[k];
    if (k < m) {
      if (sol->skc) sol->skc[k] = sk;
      if (sol->xc) sol->xc[k] = x[k];
      if (sol->slc) sol->slc[k] = sl;
      if (sol->suc) sol->suc[k] = su;
      if (sol->y) sol->y[k] = e.y()[k];
    } else {
      if (sol->skx) sol->skx[k - m] = sk;
      if (sol->xx) sol->xx[k - m] = x[k];
      if (sol->slx) sol->slx[k - m] = sl;
      if (sol->sux) sol->sux[k - m] = su;
    }
  }
  if (sol->basis)
    for (int32_t i = 0; i < m; ++i) sol->basis[i] = e.head()[i];
  sol->primobj = pobj;
  sol->dualobj = dobj;
}

// The status key of item k on the basis of e: basic, at the bound its
// kind names, and a free nonbasic item (at zero) superbasic.
int32_t basis_status(const engine &e, int32_t k)
{
  switch (e.kind()[k]) {
  case kBasic: return ZLM_SK_BAS;
  case kAtLower: return ZLM_SK_LOW;
  case kAtUpper: return ZLM_SK_UPR;
  case kFixed: return ZLM_SK_FIX;
  default: return ZLM_SK_SUPBAS;
  }
}

// The largest dual of a Farkas vector on a side without a bound, relative
// to its value over the bounds: the vector proves infeasibility for every
// point of size below the inverse of this.
constexpr double FARKAS_RESIDUAL = 1e-6;

// Whether a Farkas vector y proves infeasibility on the problem as given:
// its duals, y_i on row i and -a_j'y on column j, give a positive value
// over the bounds, and those on a side without a bound stay within
// FARKAS_RESIDUAL of it; the sums are carried in twice the working
// precision (the value of a nearly feasible problem is a small difference
// of large terms). The last phase of a badly scaled problem ends with rows
// of its basis's inverse that prove nothing on the problem as given: one
// with duals of half its value on unbounded sides, others whose values
// were -4.6e-7 and -3.2e-4.
bool farkas_holds(const lpdata &lp, const std::vector<double> &y)
{
  const int32_t m = lp.m, n = lp.n;
  exactsum value;
  double residual = 0.0;
  // A column's dual enters the value in both its parts: rounded to one
  // double, a dual of 1e23 (a vector of size 7e17) would be off by 1e7
  // and its product with a bound by more than the value.
  const auto side = [&](int32_t k, const exactsum &d) {
    const double v = d.value();
    const double bound = v > 0.0 ? lp.lo[k] : lp.up[k];
    if (v == 0.0) return;
    if (std::fabs(bound) < kInf) {
      value.addproduct(bound, d.hi);
      value.addproduct(bound, d.lo);
    } else {
      residual = std::max(residual, std::fabs(v));
    }
  };
  for (int32_t i = 0; i < m; ++i) {
    exactsum d;
    d.add(y[i]);
    side(i, d);
  }
  for (int32_t j = 0; j < n; ++j) {
    exactsum d;
    for (int64_t e = lp.cbeg[j]; e < lp.cend[j]; ++e) d.addproduct(-lp.cval[e], y[lp.cidx[e]]);
    side(m + j, d);
  }
  const double f = value.value();
  return f > 0.0 && residual <= FARKAS_RESIDUAL * f;
}

// A certificate of primal infeasibility on the problem as given: y, and
// the bound duals from the reduced costs -a_k'y of the costless problem.
// Like the ray, it keeps the statuses and the heading of the basis e it
// was found on (a Farkas row of that basis's inverse), so that a caller
// can run from that basis again to confirm it; without a basis (crossed
// bounds) every status is unknown. False, with nothing written, when a
// vector of a basis fails its tests on the problem as given
// (farkas_holds).
bool write_infeasible(const lpdata &lp, const std::vector<double> &y, const engine *e,
                      simplexsolt *sol)
{
  if (e && !farkas_holds(lp, y)) return false;
  const int32_t m = lp.m, n = lp.n;
  for (int32_t k = 0; k < m + n; ++k) {
    double dk = 0.0;
    if (k < m) {
      dk = y[k];
    } else {
      const int32_t j = k - m;
      for (int64_t e = lp.cbeg[j]; e < lp.cend[j]; ++e) dk -= lp.cval[e] * y[lp.cidx[e]];
    }
    const double sl = std::max(dk, 0.0), su = std::max(-dk, 0.0);
    if (k < m) {
      if (sol->y) sol->y[k] = y[k];
      if (sol->slc) sol->slc[k] = sl;
      if (sol->suc) sol->suc[k] = su;
      if (sol->xc) sol->xc[k] = 0.0;
      if (sol->skc) sol->skc[k] = e ? basis_status(*e, k) : ZLM_SK_UNK;
    } else {
      if (sol->slx) sol->slx[k - m] = sl;
      if (sol->sux) sol->sux[k - m] = su;
      if (sol->xx) sol->xx[k - m] = 0.0;
      if (sol->skx) sol->skx[k - m] = e ? basis_status(*e, k) : ZLM_SK_UNK;
    }
  }
  if (sol->basis && e)
    for (int32_t i = 0; i < m; ++i) sol->basis[i] = e->head()[i];
  sol->prosta = 4;
  sol->solsta = 5;
  return true;
}

// The tests of a direction: an activity, the slope, each to RAY_ROUNDING
// times its own terms. A component of a direction scaled to largest
// component one counts as rounding up to RAY_NOISE: an activity may miss
// its cone by that much of each of its coefficients besides (a row the
// direction meets only with the noise of the solve, 5e-21 on a row of
// terms 1.6e-19, is no violation).
constexpr double RAY_ROUNDING = 1e-9;
constexpr double RAY_NOISE = 1e-12;
// What an activity may miss its cone by, against the slope of the
// direction: a miss v that a row dual of size |slope| / v pays for proves
// nothing. Rays of 1e-3 and 5.5e-5 slope on infeasible problems missed rows
// by 1.3e-8 and 5.5e-9, one of slope 1.3e-6 on a problem with an optimum
// missed a row by 6.6e-7, each within its row's rounding and noise.
constexpr double RAY_MISS_SLOPE = 1e-6;

// The tolerance of an activity of terms scale and coefficients coef.
double ray_activity_tol(double scale, double coef)
{
  return RAY_ROUNDING * scale + RAY_NOISE * coef;
}

// Whether a direction (the activities xc = A xx, the variables xx, no move
// of a variable towards a finite bound) lies in the recession cone of the
// bounds and the costs fall along it. Each test is held to the
// direction's own terms (scale and coef of each activity,
// ray_activity_tol), so that a row or a cost the direction does not touch
// has no say however large it is; and no activity misses its cone by
// more than RAY_MISS_SLOPE of the slope.
bool ray_holds(const lpdata &lp, const std::vector<double> &xc, const std::vector<double> &scale,
               const std::vector<double> &coef, const std::vector<double> &xx)
{
  const int32_t m = lp.m, n = lp.n;
  double slope = 0.0, size = 0.0, miss = 0.0;
  for (int32_t k = 0; k < m + n; ++k) {
    const double v = k < m ? xc[k] : xx[k - m];
    const double t = k < m ? ray_activity_tol(scale[k], coef[k]) : 0.0;
    if ((v > t && lp.up[k] < kInf) || (v < -t && lp.lo[k] > -kInf)) return false;
    if (lp.up[k] < kInf) miss = std::max(miss, v);
    if (lp.lo[k] > -kInf) miss = std::max(miss, -v);
    slope += lp.cost[k] * v;
    size += std::fabs(lp.cost[k] * v);
  }
  return slope < -RAY_ROUNDING * size && miss <= RAY_MISS_SLOPE * -slope;
}

// A direction as write_unbounded judges it: the moves of the variables
// (xs, n entries) divided by mx (its largest component, 0 for none), those
// towards a finite bound dropped, and the activities with their terms and
// coefficients; true when it passes ray_holds.
struct unitray {
  std::vector<double> xx, xc, scale, coef;
};
bool unit_ray_holds(const lpdata &lp, const double *xs, double mx, unitray *ray)
{
  const int32_t m = lp.m, n = lp.n;
  if (mx == 0.0) mx = 1.0;
  ray->xx.assign(n, 0.0);
  ray->xc.assign(m, 0.0);
  ray->scale.assign(m, 0.0);
  ray->coef.assign(m, 0.0);
  for (int32_t j = 0; j < n; ++j) {
    const double v = xs[j] / mx;
    const double xj =
        (v > 0.0 && lp.up[m + j] < kInf) || (v < 0.0 && lp.lo[m + j] > -kInf) ? 0.0 : v;
    ray->xx[j] = xj;
    for (int64_t e = lp.cbeg[j]; e < lp.cend[j]; ++e) {
      ray->xc[lp.cidx[e]] += lp.cval[e] * xj;
      ray->scale[lp.cidx[e]] += std::fabs(lp.cval[e] * xj);
      ray->coef[lp.cidx[e]] += std::fabs(lp.cval[e]);
    }
  }
  return ray_holds(lp, ray->xc, ray->scale, ray->coef, ray->xx);
}

// A certificate of dual infeasibility: x with A xx = xc, in the recession
// cone of the bounds, and c'x < 0. The direction is scaled to largest
// component one and its moves of variables towards a finite bound are
// dropped first: on a badly scaled problem the solve leaves such moves of
// the size of its rounding (1.9e-9 on a column of bound 3e4), and what they
// did to the activities is judged there. The ray keeps the statuses of the
// basis e it was found on: its basic items basic, a nonbasic item that it
// moves (the entering one, a column or a row's activity) superbasic, the
// others at their bounds, and the heading is that basis's. False, with
// nothing written, when the direction
// fails the tests on the problem as given (a ray of an ill-conditioned
// basis).
bool write_unbounded(const lpdata &lp, const std::vector<double> &x, const engine &e,
                     simplexsolt *sol)
{
  const int32_t m = lp.m, n = lp.n;
  double mx = 0.0;
  for (double v : x) mx = std::max(mx, std::fabs(v));
  unitray ray;
  if (!unit_ray_holds(lp, x.data() + m, mx, &ray)) return false;
  const std::vector<double> &xx = ray.xx, &xc = ray.xc, &scale = ray.scale, &coef = ray.coef;
  std::vector<int32_t> sk(m + n);
  for (int32_t k = 0; k < m + n; ++k) {
    // An activity within its test's tolerance is rounding, not a move.
    const bool moved =
        k < m ? std::fabs(xc[k]) > ray_activity_tol(scale[k], coef[k]) : xx[k - m] != 0.0;
    sk[k] = basis_status(e, k);
    if (moved && sk[k] != ZLM_SK_BAS) sk[k] = ZLM_SK_SUPBAS;
  }
  for (int32_t i = 0; i < m; ++i) {
    if (sol->xc) sol->xc[i] = xc[i];
    if (sol->y) sol->y[i] = 0.0;
    if (sol->slc) sol->slc[i] = 0.0;
    if (sol->suc) sol->suc[i] = 0.0;
    if (sol->skc) sol->skc[i] = sk[i];
  }
  for (int32_t j = 0; j < n; ++j) {
    if (sol->xx) sol->xx[j] = xx[j];
    if (sol->slx) sol->slx[j] = 0.0;
    if (sol->sux) sol->sux[j] = 0.0;
    if (sol->skx) sol->skx[j] = sk[m + j];
  }
  if (sol->basis)
    for (int32_t i = 0; i < m; ++i) sol->basis[i] = e.head()[i];
  sol->prosta = 5;
  sol->solsta = 6;
  return true;
}

// A variable whose bounds cross: the certificate is its two bound duals.
bool crossed_bounds(const lpdata &lp, simplexsolt *sol)
{
  const int32_t m = lp.m, n = lp.n;
  int32_t bad = -1;
  for (int32_t k = 0; k < m + n && bad < 0; ++k)
    if (lp.lo[k] > lp.up[k]) bad = k;
  if (bad < 0) return false;
  std::vector<double> y(m, 0.0);
  write_infeasible(lp, y, nullptr, sol);
  if (bad < m) {
    if (sol->slc) sol->slc[bad] = 1.0;
    if (sol->suc) sol->suc[bad] = 1.0;
  } else {
    if (sol->slx) sol->slx[bad - m] = 1.0;
    if (sol->sux) sol->sux[bad - m] = 1.0;
  }
  return true;
}

// A given basis from the status keys, repaired by the primal simplex's hot
// start (the first numcon basic items, constraints first; keys that do not
// fit their bound keys superbasic, snapped to a bound within tolx); the
// positions left empty get the logicals of rows whose logical is not basic,
// and the factorization replaces the columns that this leaves dependent by
// logicals of the rows left over. The others are placed by their keys. With
// removesb the superbasic items (values strictly inside their bounds) are
// first moved to a bound or into the basis (psimplexsb), since the engine
// keeps a nonbasic item only at a bound or, free, at zero. The dual simplex
// takes its start without that: it uses the given basis, which primal moves
// of the superbasic items into the basis would give away, so they go on a
// bound (measured: from an optimal basis with values inside the bounds, no
// dual iteration instead of hundreds).
void start_from_keys(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                     const simplexprobt *prob, int32_t hotstart, const simplexsolt *sol, engine *e,
                     bool removesb = false)
{
  if (!hotstart || !sol->skc || !sol->skx) return;
  const int32_t m = prob->numcon, n = prob->numvar;
  std::vector<int32_t> skc(sol->skc, sol->skc + m), skx(sol->skx, sol->skx + n), head(m);
  std::vector<double> xc(m, 0.0), xx(n, 0.0);
  if (sol->xc) std::copy(sol->xc, sol->xc + m, xc.begin());
  if (sol->xx) std::copy(sol->xx, sol->xx + n, xx.begin());
  simplexparamt hp = *par;
  hp.hotstart = 4;
  const int32_t slot = stat->slot;
  int32_t prosta = 0, solsta = 0, t1 = 0, t2 = 0, sb = 0;
  psimplex_hotstart(sys, &hp, stat, m, n, prob->cc, prob->c, prob->a, nullptr, prob->bkc, prob->blc,
                    prob->buc, prob->bkx, prob->blx, prob->bux, &prosta, &solsta, skc.data(),
                    skx.data(), xc.data(), xx.data(), nullptr, nullptr, nullptr, nullptr, nullptr,
                    head.data(), nullptr, &t1, &t2, &sb, nullptr, 0, nullptr, 0, nullptr);
  stat->slot = slot;
  std::vector<int8_t> kd(m + n, kAtLower);
  std::vector<uint8_t> inbasis(m, 0);
  for (int32_t i = 0; i < m; ++i)
    if (skc[i] == ZLM_SK_BAS) inbasis[i] = 1;
  for (int32_t p = 0, i = 0; p < m; ++p) {
    if (head[p] < m + n) continue;
    while (inbasis[i]) ++i;
    head[p] = i;
    inbasis[i] = 1;
  }
  bool superbasic = false;
  for (int32_t k = 0; k < m + n && removesb; ++k) {
    const int32_t sk = k < m ? skc[k] : skx[k - m];
    const int32_t bk = k < m ? prob->bkc[k] : prob->bkx[k - m];
    const double x = k < m ? xc[k] : xx[k - m];
    if (sk == ZLM_SK_SUPBAS && !(bk == ZLM_BK_FR && std::fabs(x) < par->tolx[1])) superbasic = true;
  }
  if (superbasic) {
    // The filled positions name their logicals basic; a failure keeps the
    // start as it was, the superbasic items then put on a bound.
    std::vector<int32_t> sc(skc), sx(skx), hd(head);
    for (int32_t p = 0; p < m; ++p)
      if (hd[p] < m) sc[hd[p]] = ZLM_SK_BAS;
    if (psimplex_removesuperbasics(sys, par, stat, prob, sc.data(), sx.data(), xc.data(), xx.data(),
                                   hd.data()) == 0) {
      skc.swap(sc);
      skx.swap(sx);
      head.swap(hd);
    }
  }
  for (int32_t k = 0; k < m + n; ++k) {
    const int32_t sk = k < m ? skc[k] : skx[k - m];
    const int32_t bk = k < m ? prob->bkc[k] : prob->bkx[k - m];
    // An item with a fixed bound key stays fixed: entering it could only
    // swap it between its two equal bounds.
    kd[k] = sk == ZLM_SK_UPR      ? kAtUpper
            : sk == ZLM_SK_SUPBAS ? kAtZero
            : bk == ZLM_BK_FX     ? kFixed
                                  : kAtLower;
  }
  e->take_basis(head, kd);
}

void finish(sysenvt *sys, simplexstatt *stat, const lpdata &lp, const std::vector<int32_t> &head,
            const std::vector<int8_t> &kind, int32_t maxiter, simplexsolt *sol);

// The problem as given and its scaled copy (row scales r, column scales s).
// False when the run ends here: out of memory (trmcode 1), or crossed bounds
// answered in sol.
bool load_scaled(sysenvt *sys, const simplexprobt *prob, simplexstatt *stat, simplexsolt *sol,
                 lpdata *lp, std::vector<double> *r, std::vector<double> *s, lpdata *slp)
{
  load(sys, prob, lp);
  if (!lp->lay()) {
    stat->trmcode = 1;
    return false;
  }
  if (crossed_bounds(*lp, sol)) return false;
  compute_scaling(*lp, r, s);
  scale_copy(*lp, *r, *s, slp);
  if (!slp->lay()) {
    stat->trmcode = 1;
    return false;
  }
  return true;
}

// The cold run of the loop over the update routines (dsimplexselect) on
// the scaled copy: true with the basis it ended on (optimal, primal
// feasible after the removal of its cost perturbation, or with a
// certificate), which the finish on the problem as given takes on; false when the run failed, its
// iterations counted, so that the engine runs instead.
bool run_select(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, const lpdata &lp,
                std::vector<int32_t> *head, std::vector<int8_t> *kind, int32_t *selsta)
{
  const int32_t m = lp.m, n = lp.n;
  std::vector<int32_t> bk(m + n);
  for (int32_t k = 0; k < m + n; ++k) {
    const bool hl = lp.lo[k] > -kInf, hu = lp.up[k] < kInf;
    bk[k] = hl && hu ? (lp.lo[k] == lp.up[k] ? ZLM_BK_FX : ZLM_BK_RA)
                     : (hl ? ZLM_BK_LO : (hu ? ZLM_BK_UP : ZLM_BK_FR));
  }
  std::vector<double> cost(lp.cost);
  std::vector<int64_t> rb(std::max(m, 1), 0), re(std::max(m, 1), 0);
  for (int32_t i = 0; i < m; ++i) {
    rb[i] = lp.rbeg[i];
    re[i] = lp.rbeg[i + 1];
  }
  std::vector<int32_t> ri(lp.ridx);
  std::vector<double> rv(lp.rval);
  ri.push_back(0);
  rv.push_back(0.0);
  spmatt *acolt =
      spmat_createover(sys, nullptr, std::max(m, 1), std::max(n, 1), m, n, 0,
                       static_cast<int64_t>(ri.size()), rb.data(), re.data(), ri.data(), rv.data());
  // The compressed start works on the problem in place: its own copies of
  // the bounds and of the column store.
  const bool compressed = par->compress >= 1;
  std::vector<double> lov(lp.lo), upv(lp.up);
  spmatt *acol = compressed ? spmat_copy(lp.a, std::max<int64_t>(spmat_nnz(lp.a), 1)) : nullptr;
  lut *lu = nullptr;
  if (!acolt || (compressed && !acol) ||
      ludat_create(sys, std::max(m, 1), std::max(m, 1), &lu) != 0) {
    spmat_destroy(&acolt);
    spmat_destroy(&acol);
    return false;
  }
  int32_t *bkc = bk.data(), *bkx = bk.data() + m;
  double *lo = lov.data(), *up = upv.data();
  dsimplexpasst p{};
  p.m = m;
  p.n = n;
  p.objscale = 1.0;
  p.cfix = lp.cfix;
  p.cc = cost.data();
  p.c = cost.data() + m;
  p.a = compressed ? acol : lp.a;
  p.acolt = acolt;
  p.work = {bkc, lo, up, bkx, lo + m, up + m};
  p.problem = p.work;
  std::vector<int32_t> skc(std::max(m, 1)), skx(std::max(n, 1)), basis(std::max(m, 1));
  std::vector<double> xc(std::max(m, 1)), xx(std::max(n, 1)), y(std::max(m, 1)),
      slc(std::max(m, 1)), suc(std::max(m, 1)), slx(std::max(n, 1)), sux(std::max(n, 1)),
      xb(std::max(m, 1)), roww(std::max(m, 1)), colw(std::max(n, 1));
  int32_t prosta = 0, solsta = 0, weightstate = 2;
  const dsimplexpasssolt s{&prosta,    &solsta,      skc.data(),  skx.data(),
                           xc.data(),  xx.data(),    y.data(),    slc.data(),
                           suc.data(), slx.data(),   sux.data(),  basis.data(),
                           xb.data(),  &weightstate, roww.data(), colw.data()};
  simplexparamt sp = *par;
  sp.hotstart = 0;
  const int32_t before = stat->iter[2];
  if (compressed) {
    const simplex_comparrays arr{p.cc,     p.c,        bkc,        lo,         up,        bkx,
                                 lo + m,   up + m,     skc.data(), skx.data(), xc.data(), xx.data(),
                                 y.data(), slc.data(), suc.data(), slx.data(), sux.data()};
    const dsimplexcompressedt cp{
        m,       n,       1.0,          lp.cfix,   acol,         acolt,       &arr,
        &prosta, &solsta, basis.data(), xb.data(), &weightstate, roww.data(), colw.data()};
    stat->compress_mode = par->compress < 3 ? 4 : 2;
    dsimplex_compressedstart(sys, &sp, stat, 0, 0, par->compress != 1, par->compress >= 3, cp, lu);
    stat->compress_mode = 0;
    // A heading that the status keys do not fill is rebuilt from them.
    if (sp.hotstart != 0 &&
        dsimplex_headingfromkeys(m, n, skc.data(), skx.data(), basis.data()) != m)
      sp.hotstart = 4;
  }
  if (solsta != 1 && solsta != 5 && solsta != 6) dsimplex_iterate(sys, &sp, stat, 0, p, s, lu);
  // Further passes while the status is not final (a pass that removed its
  // cost perturbation ends primal feasible with wrong-signed reduced
  // costs). They start from the basis reached, with the factorization the
  // loop left: a cold pass would start from the slack basis again and
  // repeat the first one. A few passes at most; what is left then goes to
  // the primal simplex below.
  for (int32_t pass = 0; pass < 4 && solsta != 1 && solsta != 5 && solsta != 6 &&
                         stat->trmcode == 0 && !stat->perturbed;
       ++pass) {
    sp.hotstart = 1;
    dsimplex_iterate(sys, &sp, stat, 0, p, s, lu);
  }
  ludat_free(&lu);
  spmat_destroy(&acolt);
  spmat_destroy(&acol);
  *selsta = solsta;
  const bool done = solsta == 1 || solsta == 2 || solsta == 5 || solsta == 6;
  if (!done) {
    // A limit or a stop ends the run; another failure goes to the engine.
    if (stat->trmcode == 2 || stat->trmcode == 5 || stat->trmcode == 33) return false;
    stat->trmcode = 0;
    (void)before;
    return false;
  }
  head->assign(basis.begin(), basis.begin() + m);
  kind->assign(m + n, kAtLower);
  for (int32_t k = 0; k < m + n; ++k) {
    const int32_t sk = k < m ? skc[k] : skx[k - m];
    (*kind)[k] = sk == ZLM_SK_BAS      ? kBasic
                 : sk == ZLM_SK_UPR    ? kAtUpper
                 : sk == ZLM_SK_SUPBAS ? kAtZero
                                       : kAtLower;
  }
  return true;
}

void run_dual(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, const simplexprobt *prob,
              int32_t hotstart, simplexsolt *sol)
{
  lpdata lp, slp;
  std::vector<double> r, s;
  if (!load_scaled(sys, prob, stat, sol, &lp, &r, &s, &slp)) return;
  const int32_t maxiter = par->maxiter[2] > 0 ? par->maxiter[2] : 10000000;

  std::vector<int32_t> head;
  std::vector<int8_t> kind;
  {
    engine se(sys, slp, stat, maxiter, 1e-7, 1e-7);
    if (!se.create_lu()) {
      stat->trmcode = 1;
      return;
    }
    se.slack_basis();
    start_from_keys(sys, par, stat, prob, hotstart, sol, &se);
    int32_t selsta = 0;
    if (par->dual_loop == 1 && !hotstart &&
        run_select(sys, par, stat, slp, &head, &kind, &selsta)) {
      // A primal feasible end (the saved costs back with wrong signs) is
      // cleaned up by the primal simplex on the scaled copy first.
      if (selsta == 2) {
        se.take_basis(head, kind);
        if (se.refresh()) {
          se.restore_costs();
          if (se.run_primal() == kOptimal) {
            head = se.head();
            kind = se.kind();
          }
        }
      }
      finish(sys, stat, lp, head, kind, maxiter, sol);
      return;
    }
    const runresult sr = solve(se, true, 1e-7);
    // A Farkas vector or a direction that fails on the problem as given
    // proves nothing: the finish takes on the basis reached.
    if (sr.how == kInfeasible) {
      std::vector<double> y(lp.m);
      for (int32_t i = 0; i < lp.m; ++i) y[i] = sr.ray[i] * r[i];
      if (write_infeasible(lp, y, &se, sol)) return;
    }
    if (sr.how == kUnbounded) {
      std::vector<double> x(sr.ray);
      for (int32_t i = 0; i < lp.m; ++i) x[i] /= r[i];
      for (int32_t j = 0; j < lp.n; ++j) x[lp.m + j] *= s[j];
      if (write_unbounded(lp, x, se, sol)) return;
    }
    if (sr.how == kFailed) {
      stat->trmcode = sr.trmcode;
      return;
    }
    head = se.head();
    kind = se.kind();
  }

  finish(sys, stat, lp, head, kind, maxiter, sol);
}

// Finishes on the problem as given from the basis of the scaled run.
void finish(sysenvt *sys, simplexstatt *stat, const lpdata &lp, const std::vector<int32_t> &head,
            const std::vector<int8_t> &kind, int32_t maxiter, simplexsolt *sol)
{
  engine e(sys, lp, stat, maxiter, 1e-9, 1e-9);
  if (!e.create_lu()) {
    stat->trmcode = 1;
    return;
  }
  e.take_basis(head, kind);
  const runresult fr = solve(e, false, 1e-9);
  // A Farkas vector or a direction that fails its tests leaves no answer,
  // nor the status of one that an earlier run wrote.
  const auto noanswer = [&]() {
    stat->trmcode = 7;
    sol->prosta = sol->solsta = 0;
  };
  if (fr.how == kInfeasible) {
    if (!write_infeasible(lp, fr.ray, &e, sol)) noanswer();
    return;
  }
  if (fr.how == kUnbounded) {
    if (!write_unbounded(lp, fr.ray, e, sol)) noanswer();
    return;
  }
  if (fr.how == kFailed) {
    stat->trmcode = fr.trmcode;
    return;
  }
  write_solution(lp, e, sol);
  sol->prosta = 1;
  sol->solsta = 1;
}

// The basis a stopped run of the scaled copy reached, on the problem as
// given: its status keys and heading, the values of its basic solution
// (the nonbasic items where their keys put them) and the duals of its
// basis (the reduced costs split into the bound duals by sign), without a
// status. Nothing is written when the basis cannot be factored.
void write_reached(sysenvt *sys, simplexstatt *stat, const lpdata &lp, const engine &se,
                   int32_t maxiter, simplexsolt *sol)
{
  engine e(sys, lp, stat, maxiter, 1e-9, 1e-9);
  if (!e.create_lu()) return;
  e.take_basis(se.head(), se.kind());
  if (!e.refresh_primal()) return;
  write_solution(lp, e, sol);
  sol->prosta = sol->solsta = 0;
}

// The primal simplex on the scaled copy: phase one from the slack (or
// given) basis, phase two with the problem's costs; then the same finish on
// the problem as given as the dual simplex.
void run_primal_simplex(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                        const simplexprobt *prob, int32_t hotstart, simplexsolt *sol)
{
  lpdata lp, slp;
  std::vector<double> r, s;
  if (!load_scaled(sys, prob, stat, sol, &lp, &r, &s, &slp)) return;
  const int32_t maxiter = par->maxiter[1] > 0 ? par->maxiter[1] : 10000000;
  std::vector<int32_t> head;
  std::vector<int8_t> kind;
  {
    const double tolx = par->tolx[1] > 0.0 ? par->tolx[1] : 1e-6;
    engine se(sys, slp, stat, maxiter, 1e-7, 1e-7);
    if (!se.create_lu()) {
      stat->trmcode = 1;
      return;
    }
    se.primal_margins(std::min(tolx, 1e-8));
    se.slack_basis();
    start_from_keys(sys, par, stat, prob, hotstart, sol, &se, true);
    if (!hotstart) se.crash(par);
    if (par->perturb_method != 0 && stat->perturb_allowed) {
      const int32_t moved = hotstart ? 0
                                     : se.perturb_bounds(par->perturb_method,
                                                         par->tols[1] > 0.0 ? par->tols[1] : 1e-6);
      // A cold start watches by the keenest rules; a hot start (or the
      // switch 4) by milder ones, the mildest with many columns per row.
      const double shape = (lp.n + 1.5 * lp.m) / std::max(lp.m, 1);
      se.watch_degeneracy(hotstart || par->perturb_method == 4 ? (shape > 50 ? 1 : 2) : 3,
                          moved > 0, par->perturb_method, tolx);
    }
    if (!se.refresh_primal()) {
      stat->trmcode = 1;
      return;
    }
    se.price_by_edges();
    phaseresult p = se.run_primal_phase1();
    // Phase two goes back to phase one when a new factorization shows
    // values outside their bounds (a few times; then it carries on).
    // phase2: p is phase two's outcome.
    bool phase2 = false;
    for (int32_t pass = 0; pass < 10 && p == kOptimal && !phase2; ++pass) {
      se.restore_costs();
      const phaseresult p2 = se.run_primal(pass < 9);
      if (p2 == kLostFeasibility) {
        p = se.run_primal_phase1();
      } else {
        p = p2;
        phase2 = true;
      }
    }
    if (!phase2 && p == kPrimalInfeasible) {
      std::vector<double> y(lp.m);
      double mx = 0.0;
      for (int32_t i = 0; i < lp.m; ++i) mx = std::max(mx, std::fabs(se.y()[i] * r[i]));
      for (int32_t i = 0; i < lp.m; ++i) y[i] = se.y()[i] * r[i] / (mx > 0.0 ? mx : 1.0);
      if (write_infeasible(lp, y, &se, sol)) return;
      // One that fails on the problem as given proves nothing: the finish
      // takes on the basis reached.
      p = kOptimal;
    }
    if (p == kPrimalInfeasible) {
      std::vector<double> x(se.ray());
      for (int32_t i = 0; i < lp.m; ++i) x[i] /= r[i];
      for (int32_t j = 0; j < lp.n; ++j) x[lp.m + j] *= s[j];
      if (write_unbounded(lp, x, se, sol)) return;
      // A direction that fails on the problem as given proves nothing:
      // the finish takes on the basis reached.
      p = kOptimal;
    }
    if (p != kOptimal) {
      stat->trmcode = phase_trmcode(p, se);
      // A limit or a stop leaves the basis reached, without a status.
      if (p == kIterLimit || p == kStopped) write_reached(sys, stat, lp, se, maxiter, sol);
      return;
    }
    head = se.head();
    kind = se.kind();
  }
  finish(sys, stat, lp, head, kind, maxiter, sol);
}

// A cold run on implied bounds: the bounds are tightened on working copies
// (loosened at random so that they stay redundant), the dual simplex runs
// with them, and the tightening is undone. Unless that leaves an optimal
// solution of the problem as given, with no dual moved, the run is made
// again on the problem's own bounds (from the repaired status keys when the
// tightened run was optimal).
void run_dual_tightened(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                        const simplexprobt *prob, simplexsolt *sol)
{
  const int32_t m = prob->numcon;
  simplextightenworkt t(prob);
  int32_t usecopies = 0;
  simplex_tightenbounds(sys, par, stat, 1, 1, &usecopies, prob, t.at, &t.work, &t.steps);
  run_dual(sys, par, stat, usecopies ? &t.tight : prob, 0, sol);
  // Without solution arrays there is nothing to relax.
  if (!usecopies || !sol->skc || !sol->skx || !sol->xc || !sol->xx || !sol->y || !sol->slc ||
      !sol->suc || !sol->slx || !sol->sux)
    return;
  const std::vector<double> y(sol->y, sol->y + m);
  int32_t cleanup = 0;
  simplex_relaxbounds(sys, par, stat, 1, &cleanup, prob, t.at, &t.work, sol, &t.steps);
  // An unfinished run keeps its code, with its status keys mended.
  if (sol->solsta == 0) return;
  const bool optimal = sol->solsta == 1;
  if (optimal && cleanup == 0 && std::equal(y.begin(), y.end(), sol->y)) return;
  stat->trmcode = 0;
  run_dual(sys, par, stat, prob, optimal ? 1 : 0, sol);
  // A run on the own bounds that fails leaves no answer: the optimal status
  // of the tightened run stayed, over a row its relaxation had made
  // superbasic.
  if (stat->trmcode != 0 && sol->solsta == 1) sol->prosta = sol->solsta = 0;
}

// Whether the row duals y with the bound duals as given (slx - sux on the
// columns) prove infeasibility: a positive value over the bounds, the
// column equations a_j'y + slx_j - sux_j = 0 and no dual on a side without
// a bound, each within FARKAS_RESIDUAL of the value (sums in twice the
// working precision). This reads a certificate whose column duals are its
// own, as crossed bounds give.
bool farkas_holds_as_given(const lpdata &lp, const std::vector<double> &y, const double *slx,
                           const double *sux)
{
  const int32_t m = lp.m, n = lp.n;
  exactsum value;
  double residual = 0.0;
  const auto side = [&](int32_t k, double sl, double su) {
    if (sl > 0.0) {
      if (lp.lo[k] > -kInf)
        value.addproduct(lp.lo[k], sl);
      else
        residual = std::max(residual, sl);
    }
    if (su > 0.0) {
      if (lp.up[k] < kInf)
        value.addproduct(-lp.up[k], su);
      else
        residual = std::max(residual, su);
    }
    residual = std::max({residual, -sl, -su});
  };
  for (int32_t i = 0; i < m; ++i) side(i, std::max(y[i], 0.0), std::max(-y[i], 0.0));
  for (int32_t j = 0; j < n; ++j) {
    side(m + j, slx[j], sux[j]);
    exactsum d;
    for (int64_t e = lp.cbeg[j]; e < lp.cend[j]; ++e) d.addproduct(lp.cval[e], y[lp.cidx[e]]);
    d.add(slx[j]);
    d.add(-sux[j]);
    residual = std::max(residual, std::fabs(d.value()));
  }
  const double f = value.value();
  return f > 0.0 && residual <= FARKAS_RESIDUAL * f;
}

}  // namespace

bool simplex_optimumholds(sysenvt *sys, const simplexprobt *prob, const simplexsolt *sol,
                          double tolx, double tols)
{
  if (sol->solsta != 1) return true;
  if (!sol->skc || !sol->skx || !sol->xc || !sol->xx || !sol->y || !sol->slc || !sol->suc ||
      !sol->slx || !sol->sux)
    return true;
  const int32_t m = prob->numcon, n = prob->numvar;
  lpdata lp;
  load(sys, prob, &lp);
  // An item's value within its bounds, on the bound its status names, and
  // its dual d (with the rounding scale of its terms) of the sign the
  // status allows and equal to the bound duals reported.
  const auto item = [&](int32_t k, int32_t sk, double x, double xscale, double d, double dscale,
                        double sl, double su) {
    const double lo = lp.lo[k], up = lp.up[k];
    const double tx = tolx * (1.0 + xscale), ts = tols * (1.0 + dscale);
    if (!std::isfinite(x) || !std::isfinite(d)) return false;
    if (x < lo - tx - tolx * std::fabs(lo) || x > up + tx + tolx * std::fabs(up)) return false;
    if (std::fabs(sl - su - d) > ts) return false;
    switch (sk) {
    case ZLM_SK_LOW:
      return lo > -kInf && std::fabs(x - lo) <= tx + tolx * std::fabs(lo) && d >= -ts;
    case ZLM_SK_UPR: return up < kInf && std::fabs(x - up) <= tx + tolx * std::fabs(up) && d <= ts;
    case ZLM_SK_FIX: return lo == up;
    default: return std::fabs(d) <= ts;
    }
  };
  std::vector<exactsum> act(m);
  std::vector<double> actscale(m, 0.0);
  for (int32_t j = 0; j < n; ++j) {
    exactsum d;
    d.add(lp.cost[m + j]);
    double dscale = std::fabs(lp.cost[m + j]);
    for (int64_t e = lp.cbeg[j]; e < lp.cend[j]; ++e) {
      const int32_t i = lp.cidx[e];
      d.addproduct(-lp.cval[e], sol->y[i]);
      dscale += std::fabs(lp.cval[e] * sol->y[i]);
      act[i].addproduct(lp.cval[e], sol->xx[j]);
      actscale[i] += std::fabs(lp.cval[e] * sol->xx[j]);
    }
    if (!item(m + j, sol->skx[j], sol->xx[j], 0.0, d.value(), dscale, sol->slx[j], sol->sux[j]))
      return false;
  }
  for (int32_t i = 0; i < m; ++i) {
    // The row's activity as its columns give it, and its dual y + cc.
    if (std::fabs(act[i].value() - sol->xc[i]) > tolx * (1.0 + actscale[i])) return false;
    const double z = sol->y[i] + lp.cost[i];
    if (!item(i, sol->skc[i], sol->xc[i], actscale[i], z, std::fabs(z), sol->slc[i], sol->suc[i]))
      return false;
  }
  // Duals of 1e21 meet the tests above within the rounding of their own
  // terms whatever they are; the objectives of the two sides tell such a
  // point: the primal one c'x + cc'xc against the bound duals' one.
  exactsum pobj, dobj;
  pobj.add(lp.cfix);
  dobj.add(lp.cfix);
  for (int32_t k = 0; k < m + n; ++k) {
    const bool row = k < m;
    pobj.addproduct(lp.cost[k], row ? sol->xc[k] : sol->xx[k - m]);
    const double sl = row ? sol->slc[k] : sol->slx[k - m], su = row ? sol->suc[k] : sol->sux[k - m];
    if (lp.lo[k] > -kInf) dobj.addproduct(sl, lp.lo[k]);
    if (lp.up[k] < kInf) dobj.addproduct(-su, lp.up[k]);
  }
  const double p = pobj.value(), d = dobj.value();
  return std::fabs(p - d) <= tols * (1.0 + std::fabs(p) + std::fabs(d));
}

bool simplex_certificateholds(sysenvt *sys, const simplexprobt *prob, simplexsolt *sol)
{
  if (sol->solsta != 5 && sol->solsta != 6) return true;
  const int32_t m = prob->numcon, n = prob->numvar;
  lpdata lp;
  load(sys, prob, &lp);
  if (sol->solsta == 5) {
    // The row duals as the caller reads them: slc - suc when both are
    // kept, else y.
    if (!(sol->slc && sol->suc) && !sol->y) return false;
    std::vector<double> y(m);
    for (int32_t i = 0; i < m; ++i)
      y[i] = sol->slc && sol->suc ? sol->slc[i] - sol->suc[i] : sol->y[i];
    return farkas_holds(lp, y) ||
           (sol->slx && sol->sux && farkas_holds_as_given(lp, y, sol->slx, sol->sux));
  }
  if (!sol->xx) return false;
  double mx = 0.0;
  for (int32_t j = 0; j < n; ++j) mx = std::max(mx, std::fabs(sol->xx[j]));
  unitray ray;
  if (!unit_ray_holds(lp, sol->xx, mx, &ray)) return false;
  // The direction as judged: scaled, without its moves towards bounds.
  for (int32_t j = 0; j < n; ++j) sol->xx[j] = ray.xx[j];
  for (int32_t i = 0; i < m && sol->xc; ++i) sol->xc[i] = ray.xc[i];
  return true;
}

void dsimplex_optimize(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                       const simplexprobt *prob, int32_t hotstart, simplexsolt *sol)
{
  sol->prosta = 0;
  sol->solsta = 0;
  sol->primobj = sol->dualobj = 0.0;
  stat->trmcode = 0;
  stat->slot = 2;
  // The counters and timers of the dual slot count this run alone.
  simplex_stat_start(sys, stat, 2, prob->numcon, prob->numvar);
  simplex_print_settings(sys, par, 2, 1);
  try {
    if (hotstart || par->objbound_lo_on || par->objbound_up_on)
      run_dual(sys, par, stat, prob, hotstart, sol);
    else
      run_dual_tightened(sys, par, stat, prob, sol);
  } catch (const std::bad_alloc &) {
    sol->prosta = 0;
    sol->solsta = 0;
    stat->trmcode = 1;
  }
  simplex_stat_stop(sys, stat, 2);
  simplex_print_statistics(sys, par, stat, prob->numcon, prob->numvar, sol->prosta, sol->solsta, 2,
                           1);
}

void psimplex_run(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                  const simplexprobt *prob, int32_t hotstart, simplexsolt *sol)
{
  sol->prosta = 0;
  sol->solsta = 0;
  sol->primobj = sol->dualobj = 0.0;
  stat->trmcode = 0;
  stat->slot = 1;
  stat->iter[2] = 0;
  stat->boundswaps[2] = 0;
  stat->badevents[2] = 0;
  stat->refactors[2] = 0;
  try {
    run_primal_simplex(sys, par, stat, prob, hotstart, sol);
  } catch (const std::bad_alloc &) {
    sol->prosta = 0;
    sol->solsta = 0;
    stat->trmcode = 1;
  }
  stat->iter[1] = stat->iter[2];
}

void simplex_runengines(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                        const simplexprobt *prob, int32_t hotstart, simplexsolt *sol)
{
  // Kinds 7 to 9 continue from the basis of the keys through the clean-up
  // run with its superbasic push, on a copy of the settings (it rewrites
  // the kind).
  if (hotstart && par->hotstart >= 7 && par->hotstart <= 9 && sol->skc && sol->skx && sol->xc &&
      sol->xx && sol->y && sol->slc && sol->suc && sol->slx && sol->sux) {
    simplexparamt cp = *par;
    simplex_cleanandoptimize(sys, &cp, stat, prob, sol->solsta, 2, sol);
    return;
  }
  int32_t optimizer = par->optimizer;
  if (optimizer == 0) {
    // The driver's choice from the statistics of the start (its kind: the
    // settings' when a hot start is given, else none).
    const int32_t m = prob->numcon, n = prob->numvar;
    const int32_t kind = hotstart ? (par->hotstart ? par->hotstart : 1) : 0;
    optimizer = 2;
    try {
      std::vector<double> xc(m, 0.0), xx(n, 0.0), y(m, 0.0), lc(m), uc(m), lx(n), ux(n);
      std::vector<int32_t> skc(m, ZLM_SK_BAS), skx(n, ZLM_SK_LOW);
      if (kind == 6 && sol->xc && sol->xx && sol->y && sol->skc && sol->skx) {
        std::copy(sol->xc, sol->xc + m, xc.begin());
        std::copy(sol->xx, sol->xx + n, xx.begin());
        std::copy(sol->y, sol->y + m, y.begin());
        std::copy(sol->skc, sol->skc + m, skc.begin());
        std::copy(sol->skx, sol->skx + n, skx.begin());
      }
      const double tolx = par->tolx[0] > 0.0 ? par->tolx[0] : 1e-6;
      const double tols = par->tols[0] > 0.0 ? par->tols[0] : 1e-6;
      // A hot start whose keys name a basis that factors is judged at the
      // basic solution of that basis (and counts as a start of kind 1);
      // otherwise by the kind of the start.
      simplexoptstatt st{};
      if (kind != 0 && (kind < 7 || kind > 9) && sol->skc && sol->skx &&
          simplex_optimizerstats_basis(sys, tolx, tols, m, n, prob->cc, prob->c, prob->a, prob->bkc,
                                       prob->blc, prob->buc, prob->bkx, prob->blx, prob->bux,
                                       sol->skc, sol->skx, sol->xc, sol->xx, &st) == 0) {
        optimizer = simplex_optimizerrule(1, m, n, &st);
      } else {
        st = simplex_optimizerstats(
            tolx, tols, kind == 6 && !sol->y ? 0 : kind, m, n, prob->cc, prob->c, prob->a,
            prob->bkc, prob->blc, prob->buc, prob->bkx, prob->blx, prob->bux, skc.data(),
            skx.data(), xc.data(), xx.data(), y.data(), lc.data(), uc.data(), lx.data(), ux.data());
        optimizer = simplex_optimizerrule(kind, m, n, &st);
      }
    } catch (const std::bad_alloc &) {
      optimizer = 2;
    }
  }
  if (optimizer == 1) {
    psimplex_optimize(sys, par, stat, prob, hotstart, sol);
    return;
  }
  dsimplex_optimize(sys, par, stat, prob, hotstart, sol);
  // A dual run that leaves superbasic items (a basic solution has none)
  // is finished by the primal simplex from its basis.
  if (stat->trmcode == 0 && sol->solsta != 0 && sol->solsta != 5 && sol->solsta != 6 &&
      simplex_superbasicleft(prob->numcon, prob->numvar, prob->bkc, prob->bkx, sol->skc, sol->skx,
                             sol->xc, sol->xx, par->tolx[1]) != 0) {
    const int32_t dualiter = stat->iter[2];
    psimplex_optimize(sys, par, stat, prob, 1, sol);
    stat->iter[2] += dualiter;
  }
}
