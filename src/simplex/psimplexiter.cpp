#include "simplex/psimplexiter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>
#include <vector>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "lu/lu.h"
#include "simplex/bsimplex.h"
#include "simplex/dsimplex.h"
#include "simplex/dsimplexratio.h"
#include "simplex/psimplex.h"
#include "simplex/psimplexprice.h"
#include "simplex/psimplexrow.h"
#include "simplex/psimplexstart.h"
#include "simplex/psimplexstep.h"
#include "simplex/psimplexsvc.h"
#include "simplex/simplexlist.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexscale.h"
#include "simplex/simplexstat.h"
#include "simplex/simplexwatch.h"
#include "simplex/usimplex.h"
#include "zolma.h"

namespace {

// The select method of a run: the requested one (10 adaptive) and the one
// in effect.
struct methods {
  int32_t requested, effective;
};

// The automatic choice by the shape r = ((n - fixed) + 1.5 m) / m, the
// longest column that is not fixed, and the partial-pricing percentage z;
// it sets *shape to 2 when r > 50 (many columns per row).
methods choose_method(int32_t s, int32_t z, bool hotstart, int32_t m, int32_t n, int32_t nfixed,
                      int32_t maxcol, int32_t maxiter, int32_t groupmembers, int32_t *shape)
{
  if (s == 1 || (s >= 6 && s <= 9)) return {s, s};
  if (s >= 2 && s <= 5) return z >= 51 ? methods{s + 4, s + 4} : methods{s, s};
  if (s >= 10) return z >= 30 ? methods{7, 7} : methods{3, 3};
  const double r = ((n - nfixed) + 1.5 * m) / std::max(m, 1);
  if (r > 50) *shape = 2;
  if (hotstart) {
    // A group record holding many of the items: the partial sorted list.
    if (groupmembers > 0.3 * n) return {1, 1};
    if (r < 10) return maxiter < 2000 && z < 50 ? methods{3, 3} : methods{10, 7};
    if (r < 60) return {10, 1};
    return {1, 1};
  }
  if (maxcol <= 2 && r > 3) return {1, 1};
  if (r < 4) return {10, 5};
  if (r < 6) return {10, z >= 50 ? 7 : 3};
  if (r < 8) return {10, z >= 30 ? 7 : 3};
  if (r < 30) return {10, 1};
  return {1, 1};
}

bool weighted_method(int32_t method) { return method != 1 && method != 2 && method != 6; }

class primal {
public:
  primal(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, int32_t m, int32_t n,
         double objscale, double cfix, const double *cc, const double *c, const spmatt *a,
         const int32_t *bkc, double *blc, double *buc, const int32_t *bkx, double *blx, double *bux,
         int32_t *skc, int32_t *skx, double *xc, double *xx, double *y, int32_t *head, double *xb,
         lut *lu)
      : sys_(sys),
        par_(par),
        stat_(stat),
        m_(m),
        n_(n),
        N_(m + n),
        objscale_(objscale > 0.0 ? objscale : 1.0),
        cfix_(cfix),
        cc_(cc),
        c_(c),
        a_(a),
        bkc_(bkc),
        blc_(blc),
        buc_(buc),
        bkx_(bkx),
        blx_(blx),
        bux_(bux),
        skc_(skc),
        skx_(skx),
        xc_(xc),
        xx_(xx),
        y_(y),
        head_(head),
        xb_(xb),
        lu_(lu)
  {
    const size_t mm = std::max(m, 1), nn = std::max(n, 1), NN = std::max(m + n, 1);
    slot_ = stat->slot;
    blc0_.assign(blc, blc + m);
    buc0_.assign(buc, buc + m);
    blx0_.assign(blx, blx + n);
    bux0_.assign(bux, bux + n);
    y1_.assign(mm, 0.0);
    d_.assign(nn, 0.0);
    d1_.assign(nn, 0.0);
    wc_.assign(mm, 0.98);
    wx_.assign(nn, 0.98);
    reference_.assign(static_cast<size_t>(mm) + static_cast<size_t>(nn), 1);
    pc_.assign(mm, 0.0);
    bvec_.assign(mm, 0.0);
    blist_.assign(mm + 1, 0);
    col_.assign(mm, 0.0);
    collist_.assign(mm + 1, 0);
    acc_.assign(mm, 0.0);
    isz_ = 8 * static_cast<int64_t>(m) + 16;
    iwork_.assign(isz_, 0);
    marks_.assign(3 * mm + 16, 0);
    dwork_.assign(4 * mm + 16, 0.0);
    rho_.assign(mm, 0.0);
    rholist_.assign(mm + 1, 0);
    rhomarks_.assign(mm, 0);
    taurhs_.assign(mm, 0.0);
    taurhslist_.assign(mm + 1, 0);
    tau_.assign(mm, 0.0);
    taulist_.assign(mm + 1, 0);
    taumarks_.assign(mm, 0);
    unit_.assign(mm, 0.0);
    unitlist_.assign(mm + 1, 0);
    dense_.assign(mm, 0.0);
    row_.assign(nn, 0.0);
    rowlist_.assign(nn + 1, 0);
    rowmark_.assign(nn, 0);
    spike_.assign(mm, 0.0);
    spikelist_.assign(mm + 1, 0);
    rtiwork_.assign(6 * mm + 1, 0);
    rtdwork_.assign(6 * mm + 1, 0.0);
    citems_.assign(NN, 0);
    cmarks_.assign(NN, 0);
    cvalues_.assign(NN, 0.0);
    simplex_sparsevec_init(m, n, m + n, 0, citems_.data(), cmarks_.data(), cvalues_.data(), &cand_);
    pllist_.resize(nn);
    for (int32_t j = 0; j < n; ++j) pllist_[j] = j;
    plmark_.assign(nn, 0);
    pllast_.assign(nn, 0);
    pl_ = psimplex_partiallist{0, pllist_.data(), plmark_.data(), pllast_.data(), wx_.data()};
    exlist_.assign(nn, 0);
    expos_.assign(nn, 0);
    exc_ = simplexacoltlistt{0, exlist_.data(), expos_.data()};
    // acolt over the starts and the room of the transpose of A.
    abeg_.assign(mm, 0);
    aend_.assign(mm, 0);
    for (int32_t j = 0; j < n; ++j)
      for (int64_t e = a->begin[j]; e < a->end[j]; ++e) ++aend_[a->index[e]];
    int64_t at = 0;
    for (int32_t i = 0; i < m; ++i) {
      abeg_[i] = at;
      at += aend_[i];
      aend_[i] = abeg_[i];
    }
    aidx_.assign(at + 1, 0);
    aval_.assign(at + 1, 0.0);
    acolt_ = spmat_createover(sys, nullptr, static_cast<int32_t>(mm), static_cast<int32_t>(nn), m,
                              n, 0, at + 1, abeg_.data(), aend_.data(), aidx_.data(), aval_.data());
    if (!acolt_) throw std::bad_alloc();
  }
  ~primal() { spmat_destroy(&acolt_); }
  primal(const primal &) = delete;
  primal &operator=(const primal &) = delete;

  void run(int32_t perturb, int32_t *prosta, int32_t *solsta);
  // The single target the start-up located: basic item k, at basis
  // position p or, when p does not hold it, wherever the basis list has it;
  // an item out of range or not basic names none. Phase one keeps it while
  // it is still basic there and infeasible.
  void start_target(int32_t k, int32_t p)
  {
    if (k < 0 || k >= N_) return;
    if (p < 0 || p >= m_ || head_[p] != k)
      p = static_cast<int32_t>(std::find(head_, head_ + m_, k) - head_);
    if (p >= m_) return;
    target_ = k;
    targetpos_ = p;
  }

  // The groups of parallel columns for the long step of phase two: each
  // member's group and its entry in the group's reference row (the row of
  // a constraint member, else the first row of the first member; a member
  // whose column lacks that row, or is not as long as the first member's,
  // is left out, and so is a group with fewer than two members left).
  void set_groups(const simplex_dupgroups *g);
  void set_scales(const double *rowscale, const double *colscale)
  {
    rowscale_ = rowscale;
    colscale_ = colscale;
  }

private:
  // ---- items ----
  int32_t status(int32_t k) const { return k < m_ ? skc_[k] : skx_[k - m_]; }
  // The long step of phase two over the groups when the ratio test stopped
  // at a group's basic item: the flips it passes wait in flipitem_ and
  // flipdelta_ (applied by apply_flips with the step), and kind, r and
  // step become those of the extended step.
  void group_step(int32_t q, int32_t sgn, double s, int32_t *kind, int32_t *r, double *step);
  // The pending flips: the members move to their other bounds, xb by
  // B^-1 of their columns times the moves.
  void apply_flips();
  int32_t boundkey(int32_t k) const { return k < m_ ? bkc_[k] : bkx_[k - m_]; }
  double lower(int32_t k) const { return k < m_ ? blc_[k] : blx_[k - m_]; }
  double upper(int32_t k) const { return k < m_ ? buc_[k] : bux_[k - m_]; }
  double &value(int32_t k) { return k < m_ ? xc_[k] : xx_[k - m_]; }
  double cost(int32_t k) const { return k < m_ ? (cc_ ? cc_[k] : 0.0) : c_[k - m_]; }
  double weight(int32_t k) const { return k < m_ ? wc_[k] : wx_[k - m_]; }
  double &weightref(int32_t k) { return k < m_ ? wc_[k] : wx_[k - m_]; }

  // The phase-one cost of a basic value with the bounds of item k.
  double phase1_cost(int32_t k, double x) const
  {
    const int32_t bk = boundkey(k);
    if (simplex_haslower(bk) && x < lower(k) - delta_) return -1.0;
    if (simplex_hasupper(bk) && x > upper(k) + delta_) return 1.0;
    return 0.0;
  }

  // The phase-one cost that the duals of phase one carry at basis position
  // p: every infeasible position's, or with a single target (selectifmethod
  // 2) the target's alone.
  double phase1_cost_at(int32_t p) const
  {
    if (single_ && p != targetpos_) return 0.0;
    return phase1_cost(head_[p], xb_[p]);
  }

  // With a single target: keeps the target while it is still basic at its
  // position and infeasible, else takes the position of the largest
  // violation (none when every basic value is feasible).
  void choose_target()
  {
    if (!single_) return;
    if (targetpos_ >= 0 && targetpos_ < m_ && head_[targetpos_] == target_ &&
        phase1_cost(target_, xb_[targetpos_]) != 0.0)
      return;
    target_ = targetpos_ = -1;
    double worst = 0.0;
    for (int32_t p = 0; p < m_; ++p) {
      const int32_t k = head_[p];
      const double c = phase1_cost(k, xb_[p]);
      if (c == 0.0) continue;
      const double v = c < 0.0 ? lower(k) - xb_[p] : xb_[p] - upper(k);
      if (v > worst) {
        worst = v;
        target_ = k;
        targetpos_ = p;
      }
    }
  }

  // The reduced cost of k in the current phase, from the duals.
  double reduced(int32_t k) const
  {
    const double *y = phase2() ? y_ : y1_.data();
    if (k < m_) return (phase2() ? cost(k) : 0.0) + y[k];
    const int32_t j = k - m_;
    double s = phase2() ? c_[j] : 0.0;
    for (int64_t e = a_->begin[j]; e < a_->end[j]; ++e) s -= y[a_->index[e]] * a_->value[e];
    return s;
  }
  double kept(int32_t k) const
  {
    if (k < m_) return reduced(k);
    return phase2() ? d_[k - m_] : d1_[k - m_];
  }
  double &keptref(int32_t j) { return phase2() ? d_[j] : d1_[j]; }

  bool phase2() const { return solsta_ != 0; }
  double phasetol() const { return phase2() ? tau2_ : tau1_; }

  // Rescores k in the candidate vector by rule A.
  void rescore(int32_t k)
  {
    if (method_.effective == 1) return;
    const int32_t sk = status(k);
    const double s = kept(k);
    const double tol = phasetol();
    const bool attractive = (sk == ZLM_SK_SUPBAS && std::fabs(s) > tol) ||
                            (sk == ZLM_SK_UPR && s > tol) || (sk == ZLM_SK_LOW && s < -tol);
    if (attractive) {
      if (k >= m_ && method_.effective >= 6 && pl_.size > 0 && !plmark_[k - m_]) return;
      const double v = weighted_method(method_.effective)
                           ? s * s / weight(k)
                           : (sk == ZLM_SK_SUPBAS ? std::fabs(s) : (sk == ZLM_SK_UPR ? s : -s));
      simplex_sparsevec_put(sys_, &cand_, k, v);
    } else if (cmarks_[k]) {
      cvalues_[k] = 0.0;
    }
  }

  // ---- solves ----
  bool refactor();
  void compute_xb();
  void compute_duals();
  int32_t load_column(int32_t q, double *values, int32_t *list) const;
  void column(int32_t q);
  void clear_column();
  void btran_unit(int32_t len);
  void clear_rho();
  void pivot_row();
  void clear_row();
  void dual_update(double theta, double *y, double *d);
  double edge_weights(double acol);
  bool update_lu(int32_t r, int32_t q);
  void phase1_cost_changes(int32_t r);
  bool refresh(bool refactor_first);
  // All weights 1 (a new reference framework) or 1 with a small random
  // spread.
  void reset_weights(bool framework)
  {
    sinceweights_ = 0;
    // The reference items of a framework are the nonbasic ones.
    if (framework)
      for (int32_t k = 0; k < N_; ++k) reference_[k] = status(k) != ZLM_SK_BAS ? 1 : 0;
    for (double &w : wc_) w = framework ? 1.0 : 1.0 + 1e-7 * simplex_rand(&stat_->seed);
    for (double &w : wx_) w = framework ? 1.0 : 1.0 + 1e-7 * simplex_rand(&stat_->seed);
  }
  // New weights, and the listed candidates scored by them.
  void rescore_all(bool framework)
  {
    reset_weights(framework);
    for (int32_t t = cand_.count - 1; t >= 0; --t) rescore(cand_.items[t]);
  }
  // Phase two keeps the weights of phase one, which measure the edges of
  // the same basis; the adaptive choice prices it by the partial list
  // (method 7) once.
  void enter_phase2()
  {
    if (method_.requested != 10 || method_.effective == 1 || switched_) return;
    switched_ = true;
    method_.effective = 7;
    reset_partial_list();
  }
  // The partial list back to all variables; the candidates go and acolt
  // is built anew over every variable.
  void reset_partial_list()
  {
    pl_.size = 0;
    std::fill(plmark_.begin(), plmark_.end(), 0);
    for (int32_t j = 0; j < n_; ++j) pllist_[j] = j;
    simplex_sparsevec_clear(&cand_);
    simplex_clearmarks(exlist_.data(), expos_.data(), nullptr, &exc_.count, n_);
    exc_.count = 0;
    psimplex_buildacolt(sys_, stat_, par_, m_, n_, a_, acolt_, &acoltentries_, skx_, 0, 0, nullptr);
  }
  // After a factorization, the adaptive choice (requested method 10) may
  // trade the select method by the work the solves and the pivot rows
  // took (psimplex_adaptivemethod).
  void adapt_method();
  // Counts a bad event; false (with the termination code 27) when there
  // are more than maxbad.
  bool count_badevent(int32_t maxbad)
  {
    ++stat_->badevents[slot_];
    lastbad_ = stat_->iter[slot_];
    if (++badevents_ <= maxbad) return true;
    stat_->trmcode = 27;
    if (par_->deblev) sysenv_printf(sys_, "Too many (%d) bad events\n", badevents_);
    return false;
  }
  bool accurate(int32_t q, double s, int32_t iter);
  // After a factorization that put inserted artificials into the basis:
  // a singular basis again within one iteration of the previous one counts
  // a bad event, makes the ratio test's pivot tolerance ten times larger
  // (at most 1e-4) and raises the factorization's relative pivot
  // threshold (by half, at most 0.1). False when the bad events are too
  // many.
  bool singular_basis(int32_t inserted)
  {
    const int32_t iter = stat_->iter[slot_];
    const bool successive = iter - lastsingular_ <= 1;
    lastsingular_ = iter;
    artificials_ += inserted;
    if (par_->deblev)
      sysenv_printf(sys_,
                    "LU decomposition has been recomputed at iteration: %d Artficials. Current: "
                    "%d Total: %d.\n",
                    iter, inserted, artificials_);
    if (!successive) return true;
    if (par_->deblev) sysenv_printf(sys_, "Singular basis in two succesive iterations.\n");
    taup_ = std::min(10.0 * taup_, 1e-4);
    dsimplex_relaxlu(lu_);
    return count_badevent(maxbad_);
  }
  // ---- perturbation ----
  int32_t place_nonbasic();
  void watch_degeneracy();
  // Debug lines at the head of an iteration (deblev 4 and 11) and after
  // its step (deblev 6).
  void print_head();
  void print_step(int32_t ifmethod);
  // The objective, and the count and sum of the basic items' bound
  // violations beyond delta, at the current point.
  void point_values(double *obj, double *sumpbi, int32_t *numpbi);
  // The same objective and sum from the basic values and the kept
  // objective of the nonbasic items (nbobj_), without a pass over them.
  void step_values(double *obj, double *sumpbi) const;
  // The objective term of item k when it is nonbasic (else 0).
  double nonbasic_term(int32_t k) const
  {
    return status(k) != ZLM_SK_BAS ? cost(k) * (k < m_ ? xc_[k] : xx_[k - m_]) : 0.0;
  }
  void nonbasic_objective()
  {
    nbobj_ = 0.0;
    for (int32_t k = 0; k < N_; ++k) nbobj_ += nonbasic_term(k);
  }
  // The objective (negated on a dualized problem) and the infeasibility
  // sum into the statistics the progress function reads.
  void store_report();
  // The progress code 55 at the head of a pass: only for a new iteration
  // (the count moved since the last pass and is not 0, or the first report
  // of the run is still due) whose count the slot's log frequency (at least
  // 1) divides. True when the progress function asks to stop (the code is
  // then the termination code).
  bool report_iteration(int32_t iter);
  // The progress code 90 at the end of phase one or two (log frequency not
  // 0); its answer becomes the termination code.
  void report_end();
  // The objective limit of the settings that the point of phase two has
  // passed: 1 the lower limit (a problem minimized as given: the objective
  // below it), 2 the upper one (a negated or dualized objective: the value,
  // negated back with objsense, above it), 0 none (or the statistics skip
  // the limits).
  int32_t objective_limit();
  void print_target();
  void check_marks() const;
  bool remove_perturbation();
  void finish(int32_t *prosta, int32_t *solsta);

  sysenvt *sys_;
  const simplexparamt *par_;
  simplexstatt *stat_;
  int32_t m_, n_, N_, slot_ = 1;
  // Every objective value reported or compared is divided by it.
  double objscale_;
  double cfix_;
  const double *cc_, *c_;
  const spmatt *a_;
  const int32_t *bkc_;
  double *blc_, *buc_;
  const int32_t *bkx_;
  double *blx_, *bux_;
  int32_t *skc_, *skx_;
  double *xc_, *xx_, *y_;
  int32_t *head_;
  double *xb_;
  lut *lu_;

  int32_t solsta_ = 0;
  const double *rowscale_ = nullptr, *colscale_ = nullptr;
  // The members of the group record given (before the unusable groups are
  // left out).
  int32_t groupmembers_ = 0;
  const simplex_dupgroups *groups_ = nullptr;
  std::vector<int32_t> groupof_, flipitem_, hardlist_;
  std::vector<double> factor_, flipdelta_, flipv_, flipw_;
  int32_t nflips_ = 0;
  methods method_{3, 3};
  double delta_ = 1e-8, taur_ = 1e-9, taup_ = 1e-9, tau1_ = 1e-4, tau2_ = 1e-4;
  std::vector<double> blc0_, buc0_, blx0_, bux0_;
  std::vector<double> y1_, d_, d1_, wc_, wx_, pc_;
  // Phase one on a single target (selectifmethod 2): the basic item whose
  // violation the phase-one duals price, and its basis position (-1: none).
  bool single_ = false;
  int32_t ifmethod_ = 1;
  int32_t target_ = -1, targetpos_ = -1;
  bool perturbed_ = false;
  int32_t mode_ = 0, interval_ = 500, lastwatch_ = 0, lastdeg_ = 0, removals_ = 0;
  int32_t updates_ = 0, badevents_ = 0, lastrefresh_ = 0;
  // The dual refreshes of the run and the iteration of its last bad event.
  int32_t refreshes_ = 0, lastbad_ = -1000000;
  // The iteration of the last perturbation removal.
  int32_t lastremoval_ = -1000000;
  // The point of the last bad event (or of the start), and the objective
  // of the nonbasic items at the current point.
  psimplex_badeventrecord badrec_;
  double nbobj_ = 0.0;
  psimplex_unstableupdates unstable_;
  psimplex_framework framework_;
  psimplex_rejections rejections_;
  int32_t sbstart_ = 0, iterstart_ = 0, nartif_ = 0, lastprogress_ = 0;
  psimplex_degeneracywindow degwindow_;
  // The iteration count at the previous pass of the loop (new iterations
  // are reported).
  int32_t lastpass_ = 0;
  int32_t sinceweights_ = 0;
  // Factorizations that found the basis singular: the iteration of the
  // last one (-2 before any), the artificials (logicals) they put in, and
  // the bad-event limit of the run.
  int32_t lastsingular_ = -2, artificials_ = 0, maxbad_ = 200;
  // The reference items of the weights' framework (methods 5 and 9).
  std::vector<char> reference_;
  bool needrefactor_ = false, needrefresh_ = true, switched_ = false;
  // Factorizations made while the lu's refactorization flag read 2.
  int32_t pendingmode_ = 0;
  // Work of the solves.
  // The basic values before a periodic refresh.
  std::vector<double> xbkept_;
  std::vector<double> bvec_, col_, acc_, dwork_, rho_, unit_, dense_, row_, spike_, rtdwork_;
  // tau = B^-T B^-1 a_q of the steepest-edge update, and its right-hand side.
  std::vector<double> taurhs_, tau_;
  std::vector<int32_t> taurhslist_, taulist_, taumarks_;
  double taudensity_ = 0.0;
  std::vector<int32_t> blist_, collist_, iwork_, marks_, rholist_, rhomarks_, unitlist_, rowlist_,
      rowmark_, spikelist_, rtiwork_;
  int64_t isz_ = 0;
  int32_t collen_ = 0, rholen_ = 0, rowlen_ = 0;
  bool coldense_ = false, rhodense_ = false;
  double coldensity_ = 0.0, rhodensity_ = 0.0;
  // Candidates, partial list and acolt.
  std::vector<int32_t> citems_, cmarks_;
  std::vector<double> cvalues_;
  simplex_sparsevec cand_{};
  std::vector<int32_t> pllist_, plmark_, pllast_;
  psimplex_partiallist pl_{};
  std::vector<int32_t> exlist_, expos_;
  simplexacoltlistt exc_{};
  std::vector<int64_t> abeg_, aend_;
  std::vector<int32_t> aidx_;
  std::vector<double> aval_;
  spmatt *acolt_ = nullptr;
  int64_t acoltentries_ = 0;
};

bool primal::refactor()
{
  const int32_t m = m_;
  updates_ = 0;
  needrefactor_ = false;
  if (m == 0) return true;
  ludat_invalidate(lu_);
  if (ludat_getrefactorflag(lu_) == 2) ++pendingmode_;
  int32_t code = simplex_lufactor(sys_, m, n_, a_, head_, lu_, 0, nullptr, 0, nullptr);
  ++stat_->refactors[slot_];
  if (code == BSIMPLEX_SINGULAR) {
    // The positions without a pivot get the logicals of the rows left
    // over; their items leave to the nearer bound.
    std::vector<int32_t> colmap(m);
    if (simplex_lufactor_fillsingular(sys_, m, n_, a_, head_, lu_, colmap.data()) != 0)
      return false;
    int32_t inserted = 0;
    for (int32_t i = 0; i < m; ++i) {
      const int32_t row = colmap[i];
      if (row == m) continue;
      ++inserted;
      const int32_t k = head_[i];
      const int32_t bk = boundkey(k);
      int32_t *sk = k < m ? &skc_[k] : &skx_[k - m];
      double &x = value(k);
      x = xb_[i];
      if (bk == ZLM_BK_FX) {
        *sk = ZLM_SK_FIX;
        x = lower(k);
      } else if (simplex_haslower(bk) &&
                 (!simplex_hasupper(bk) || std::fabs(x - lower(k)) <= std::fabs(x - upper(k)))) {
        *sk = ZLM_SK_LOW;
        x = lower(k);
      } else if (simplex_hasupper(bk)) {
        *sk = ZLM_SK_UPR;
        x = upper(k);
      } else {
        *sk = ZLM_SK_SUPBAS;
      }
      head_[i] = row;
      skc_[row] = ZLM_SK_BAS;
    }
    // acolt no longer matches the statuses.
    psimplex_buildacolt(sys_, stat_, par_, m_, n_, a_, acolt_, &acoltentries_, skx_,
                        method_.effective >= 6 ? 1 : 0, pl_.size, pl_.list);
    simplex_clearmarks(exlist_.data(), expos_.data(), nullptr, &exc_.count, n_);
    exc_.count = 0;
    // The repaired basis is factored.
    code = 0;
    if (inserted > 0 && !singular_basis(inserted)) return false;
  }
  // The stricter mode serves one factorization at a time, until fifteen
  // were made in it; from then on it stays.
  if (pendingmode_ < 15) ludat_putrefactorflag(lu_, 1);
  int32_t lnnz = 0, unnz = 0;
  ludat_getnnz(lu_, &lnnz, &unnz);
  stat_->lu_nnz = lnnz + unnz;
  return code == 0;
}

// Basic values from the nonbasic ones, with one step of refinement.
void primal::compute_xb()
{
  const int32_t m = m_;
  if (m == 0) return;
  for (int32_t pass = 0; pass < 2; ++pass) {
    std::fill(dense_.begin(), dense_.end(), 0.0);
    for (int32_t i = 0; i < m; ++i)
      if (skc_[i] != ZLM_SK_BAS) dense_[i] += xc_[i];
    for (int32_t j = 0; j < n_; ++j) {
      if (skx_[j] == ZLM_SK_BAS || xx_[j] == 0.0) continue;
      for (int64_t e = a_->begin[j]; e < a_->end[j]; ++e)
        dense_[a_->index[e]] -= a_->value[e] * xx_[j];
    }
    if (pass == 1) {
      // The residual of B xb = rhs.
      for (int32_t p = 0; p < m; ++p) {
        const int32_t k = head_[p];
        if (k < m) {
          dense_[k] += xb_[p];
        } else {
          for (int64_t e = a_->begin[k - m]; e < a_->end[k - m]; ++e)
            dense_[a_->index[e]] -= a_->value[e] * xb_[p];
        }
      }
      lufslv_solvedense(lu_, dense_.data(), spike_.data());
      for (int32_t p = 0; p < m; ++p) {
        xb_[p] += spike_[p];
        spike_[p] = 0.0;
      }
    } else {
      lufslv_solvedense(lu_, dense_.data(), xb_);
    }
  }
  std::fill(dense_.begin(), dense_.end(), 0.0);
}

// The duals of the phase from scratch (with the phase-one costs of the
// basic values) and every reduced cost of the variables.
void primal::compute_duals()
{
  const int32_t m = m_;
  double *y = phase2() ? y_ : y1_.data();
  if (!phase2() && ifmethod_ != 1 && ifmethod_ != 2)
    sysenv_fatal(sys_, __FILE__, __LINE__, "%s", "");
  if (m > 0) {
    if (!phase2()) choose_target();
    for (int32_t p = 0; p < m; ++p) {
      pc_[p] = phase1_cost_at(p);
      dense_[p] = phase2() ? cost(head_[p]) : pc_[p];
    }
    lubslv_solvedense(lu_, dense_.data(), y);
    std::fill(dense_.begin(), dense_.end(), 0.0);
  }
  double *d = phase2() ? d_.data() : d1_.data();
  for (int32_t j = 0; j < n_; ++j) {
    if (skx_[j] == ZLM_SK_BAS) {
      d[j] = 0.0;
      continue;
    }
    double v = phase2() ? c_[j] : 0.0;
    for (int64_t e = a_->begin[j]; e < a_->end[j]; ++e) v -= a_->value[e] * y[a_->index[e]];
    d[j] = v;
  }
  lastrefresh_ = stat_->iter[slot_];
}

// The column of item q in the basis matrix (-e_q for a constraint) into
// values by row and its list; returns its length.
int32_t primal::load_column(int32_t q, double *values, int32_t *list) const
{
  int32_t len = 0;
  if (q < m_) {
    values[q] = -1.0;
    list[len++] = q;
    return len;
  }
  for (int64_t e = a_->begin[q - m_]; e < a_->end[q - m_]; ++e) {
    values[a_->index[e]] = a_->value[e];
    list[len++] = a_->index[e];
  }
  return len;
}

// col = B^-1 a_q, sparse while the columns stay sparse.
void primal::column(int32_t q)
{
  collen_ = 0;
  if (m_ == 0) return;
  if (coldensity_ < 0.1) {
    coldense_ = false;
    int32_t blen = load_column(q, bvec_.data(), blist_.data());
    lufslv_solvesparsefull(
        lu_, bvec_.data(), &blen, blist_.data(), col_.data(), &collen_, collist_.data(),
        static_cast<int32_t>(isz_), iwork_.data(), static_cast<int32_t>(dwork_.size()),
        dwork_.data(), static_cast<int32_t>(marks_.size()), marks_.data(), acc_.data(), nullptr);
    for (int32_t t = 0; t < blen; ++t) bvec_[blist_[t]] = 0.0;
  } else {
    coldense_ = true;
    load_column(q, dense_.data(), blist_.data());
    lufslv_solvedense(lu_, dense_.data(), col_.data());
    std::fill(dense_.begin(), dense_.end(), 0.0);
    for (int32_t i = 0; i < m_; ++i) {
      if (std::fabs(col_[i]) <= 1e-16) col_[i] = 0.0;
      if (col_[i] != 0.0) collist_[collen_++] = i;
    }
  }
  coldensity_ = 0.95 * coldensity_ + 0.05 * collen_ / m_;
}

void primal::set_groups(const simplex_dupgroups *g)
{
  groupmembers_ = g != nullptr ? g->members : 0;
  if (g == nullptr || g->groups == 0 || m_ == 0) return;
  groupof_.assign(N_, -1);
  factor_.assign(N_, 0.0);
  int32_t used = 0;
  for (int32_t grp = 0; grp < g->groups; ++grp) {
    const int32_t b = g->begin[grp], e = g->end[grp];
    if (e - b < 2) continue;
    int32_t row = -1, first = -1;
    for (int32_t t = b; t < e; ++t) {
      const int32_t k = g->member[t];
      if (k < m_) {
        row = row < 0 ? k : -2;
      } else if (first < 0) {
        first = k - m_;
      }
    }
    if (row == -2) continue;
    int64_t length = 1;
    if (row < 0) {
      if (first < 0 || a_->end[first] == a_->begin[first]) continue;
      row = a_->index[a_->begin[first]];
      length = a_->end[first] - a_->begin[first];
    }
    int32_t kept = 0;
    for (int32_t t = b; t < e; ++t) {
      const int32_t k = g->member[t];
      double f = 0.0;
      if (k < m_) {
        f = -1.0;
      } else if (a_->end[k - m_] - a_->begin[k - m_] == length) {
        for (int64_t x = a_->begin[k - m_]; x < a_->end[k - m_]; ++x)
          if (a_->index[x] == row) f = a_->value[x];
      }
      if (f == 0.0) continue;
      groupof_[k] = grp;
      factor_[k] = f;
      ++kept;
    }
    if (kept < 2)
      for (int32_t t = b; t < e; ++t) groupof_[g->member[t]] = -1;
    else
      used += kept;
  }
  if (used == 0) return;
  groups_ = g;
  flipitem_.assign(used, 0);
  flipdelta_.assign(used, 0.0);
  hardlist_.assign(m_, 0);
  flipv_.assign(m_, 0.0);
  flipw_.assign(m_, 0.0);
}

void primal::group_step(int32_t q, int32_t sgn, double s, int32_t *kind, int32_t *r, double *step)
{
  const int32_t m = m_;
  // The ratio of the other items and of q's own bound.
  int32_t hardlen = 0;
  for (int32_t t = 0; t < collen_; ++t)
    if (collist_[t] != *r) hardlist_[hardlen++] = collist_[t];
  int32_t hkind = PSIMPLEX_STEP_UNBOUNDED, hr = m;
  double hstep = 0.0, hdq = 0.0, hnorm2 = 0.0;
  // A step that passes no flip stays the ordinary one, random draws and
  // all.
  const int32_t seed = stat_->seed;
  psimplex_ratiotest(sys_, a_, delta_, phasetol(), taup_, taur_, stat_, m, cc_, c_, bkc_, blc_,
                     buc_, bkx_, blx_, bux_, sgn, cost(q), hardlen, col_.data(), hardlist_.data(),
                     value(q), boundkey(q), lower(q), upper(q), 2, head_, xb_, &hkind, &hr, &hstep,
                     &hdq, &hnorm2, static_cast<int64_t>(rtiwork_.size()), rtiwork_.data(),
                     static_cast<int64_t>(rtdwork_.size()), rtdwork_.data());
  const double limit = hkind == PSIMPLEX_STEP_UNBOUNDED ? DBL_MAX : std::fabs(hstep);
  int32_t gkind = *kind, gr = *r;
  double gstep = *step;
  const int32_t flips = psimplex_grouplongstep(
      m, groups_, groupof_.data(), factor_.data(), cc_, c_, bkc_, blc_, buc_, bkx_, blx_, bux_,
      skc_, skx_, q, sgn, std::fabs(s), taup_, phasetol(), *r, col_.data(), head_, xb_, limit,
      &gkind, &gr, &gstep, flipitem_.data(), flipdelta_.data());
  if (flips == 0 || (gr >= m && hkind == PSIMPLEX_STEP_UNBOUNDED)) {
    stat_->seed = seed;
    return;
  }
  if (gr < m) {
    *kind = gkind;
    *r = gr;
    *step = gstep;
  } else {
    *kind = hkind;
    *r = hr;
    *step = hstep;
  }
  nflips_ = flips;
}

void primal::apply_flips()
{
  if (nflips_ == 0) return;
  for (int32_t t = 0; t < nflips_; ++t) {
    const int32_t k = flipitem_[t];
    const double delta = flipdelta_[t];
    nbobj_ -= nonbasic_term(k);
    value(k) = delta > 0.0 ? upper(k) : lower(k);
    (k < m_ ? skc_[k] : skx_[k - m_]) = delta > 0.0 ? ZLM_SK_UPR : ZLM_SK_LOW;
    nbobj_ += nonbasic_term(k);
    if (k < m_) {
      flipv_[k] -= delta;
    } else {
      for (int64_t e = a_->begin[k - m_]; e < a_->end[k - m_]; ++e)
        flipv_[a_->index[e]] += a_->value[e] * delta;
    }
    ++stat_->boundswaps[slot_];
  }
  lufslv_solvedense(lu_, flipv_.data(), flipw_.data());
  for (int32_t p = 0; p < m_; ++p) {
    xb_[p] -= flipw_[p];
    flipv_[p] = 0.0;
    flipw_[p] = 0.0;
  }
  for (int32_t t = 0; t < nflips_; ++t) rescore(flipitem_[t]);
  nflips_ = 0;
}

void primal::clear_column()
{
  if (coldense_)
    std::fill(col_.begin(), col_.end(), 0.0);
  else
    for (int32_t t = 0; t < collen_; ++t) col_[collist_[t]] = 0.0;
  collen_ = 0;
}

// rho = B^-T u for the len entries of unit_ listed in unitlist_ (cleared).
void primal::btran_unit(int32_t len)
{
  rholen_ = 0;
  if (m_ == 0 || len == 0) return;
  if (rhodensity_ < 0.1) {
    rhodense_ = false;
    psimplex_btran(sys_, par_, stat_, par_->timing, lu_, len, unit_.data(), unitlist_.data(),
                   &rholen_, rho_.data(), rholist_.data(), rhomarks_.data(),
                   static_cast<int32_t>(isz_), iwork_.data(), static_cast<int32_t>(dwork_.size()),
                   dwork_.data());
    for (int32_t t = 0; t < rholen_; ++t) rhomarks_[rholist_[t]] = 0;
  } else {
    rhodense_ = true;
    lubslv_solvedense(lu_, unit_.data(), rho_.data());
    for (int32_t i = 0; i < m_; ++i) {
      if (std::fabs(rho_[i]) <= 1e-15) rho_[i] = 0.0;
      if (rho_[i] != 0.0) rholist_[rholen_++] = i;
    }
  }
  for (int32_t t = 0; t < len; ++t) unit_[unitlist_[t]] = 0.0;
  std::fill(unit_.begin(), unit_.end(), 0.0);
  rhodensity_ = 0.95 * rhodensity_ + 0.05 * rholen_ / m_;
  bigint_adduint64(&stat_->rho_entries, static_cast<uint64_t>(rholen_));
}

void primal::clear_rho()
{
  if (rhodense_)
    std::fill(rho_.begin(), rho_.end(), 0.0);
  else
    for (int32_t t = 0; t < rholen_; ++t) rho_[rholist_[t]] = 0.0;
  rholen_ = 0;
}

// The pivot row of rho over the nonbasic variables (basic ones dropped).
void primal::pivot_row()
{
  rowlen_ = 0;
  if (rholen_ == 0) return;
  const bool w = method_.effective >= 7 && method_.effective <= 9;
  psimplex_pivotrow(sys_, par_, stat_, m_, a_, acolt_, rholen_, rho_.data(), rholist_.data(),
                    &rowlen_, row_.data(), rowlist_.data(), rowmark_.data(), exc_.count,
                    exlist_.data(), w ? 1 : 0, pl_.size, pl_.list, pl_.mark);
  bigint_adduint64(&stat_->row_entries, static_cast<uint64_t>(rowlen_));
  bigint_adduint64(&stat_->acolt_work, static_cast<uint64_t>(rowlen_));
}

void primal::clear_row()
{
  for (int32_t t = 0; t < rowlen_; ++t) {
    row_[rowlist_[t]] = 0.0;
    rowmark_[rowlist_[t]] = 0;
  }
  rowlen_ = 0;
}

// y += theta rho and d -= theta (pivot row) over the nonbasic items touched,
// which are rescored.
void primal::dual_update(double theta, double *y, double *d)
{
  for (int32_t t = 0; t < rholen_; ++t) {
    const int32_t i = rholist_[t];
    y[i] += theta * rho_[i];
  }
  for (int32_t t = 0; t < rowlen_; ++t) {
    const int32_t j = rowlist_[t];
    if (skx_[j] == ZLM_SK_BAS) continue;
    d[j] -= theta * row_[j];
  }
}

// The steepest-edge weights (methods 3, 4, 7 and 8) after the exchange
// whose entering column is col = B^-1 a_q and pivot acol: the entering
// item's weight is its edge 1 + ||col||^2 exactly, and each item the pivot
// row touches is updated by psimplex_edgeweight with tau = B^-T col.
// Returns the entering weight.
double primal::edge_weights(double acol)
{
  double wq = 1.0;
  for (int32_t t = 0; t < collen_; ++t) wq += col_[collist_[t]] * col_[collist_[t]];
  // tau by the sparse backward solve while such tau stay sparse, else by
  // the dense one.
  int32_t taulen = 0;
  const bool dense = taudensity_ >= 0.6;
  if (collen_ > 0 && !dense) {
    for (int32_t t = 0; t < collen_; ++t) {
      taurhs_[collist_[t]] = col_[collist_[t]];
      taurhslist_[t] = collist_[t];
    }
    psimplex_btran(sys_, par_, stat_, par_->timing, lu_, collen_, taurhs_.data(),
                   taurhslist_.data(), &taulen, tau_.data(), taulist_.data(), taumarks_.data(),
                   static_cast<int32_t>(isz_), iwork_.data(), static_cast<int32_t>(dwork_.size()),
                   dwork_.data());
    for (int32_t t = 0; t < taulen; ++t) taumarks_[taulist_[t]] = 0;
    for (int32_t t = 0; t < collen_; ++t) taurhs_[taurhslist_[t]] = 0.0;
  } else if (collen_ > 0) {
    for (int32_t t = 0; t < collen_; ++t) dense_[collist_[t]] = col_[collist_[t]];
    lubslv_solvedense(lu_, dense_.data(), tau_.data());
    std::fill(dense_.begin(), dense_.end(), 0.0);
    for (int32_t i = 0; i < m_; ++i) taulen += tau_[i] != 0.0;
  }
  if (m_ > 0) taudensity_ = 0.95 * taudensity_ + 0.05 * taulen / m_;
  for (int32_t t = 0; t < rowlen_; ++t) {
    const int32_t j = rowlist_[t];
    double atau = 0.0;
    for (int64_t e = a_->begin[j]; e < a_->end[j]; ++e) atau += a_->value[e] * tau_[a_->index[e]];
    wx_[j] = psimplex_edgeweight(wx_[j], row_[j] / acol, atau, wq);
  }
  // A logical's column is -e_i: its row entry -rho_i, a_i'tau = -tau_i.
  for (int32_t t = 0; t < rholen_; ++t) {
    const int32_t i = rholist_[t];
    if (skc_[i] == ZLM_SK_BAS) continue;
    wc_[i] = psimplex_edgeweight(wc_[i], -rho_[i] / acol, -tau_[i], wq);
  }
  if (dense)
    std::fill(tau_.begin(), tau_.end(), 0.0);
  else
    for (int32_t t = 0; t < taulen; ++t) tau_[taulist_[t]] = 0.0;
  return wq;
}

bool primal::update_lu(int32_t r, int32_t q)
{
  int32_t k = load_column(q, spike_.data(), spikelist_.data());
  const int32_t code =
      luupd_replacecol(lu_, r, r, &k, spike_.data(), spikelist_.data(), nullptr, isz_,
                       iwork_.data(), static_cast<int64_t>(marks_.size()), marks_.data(),
                       static_cast<int64_t>(dwork_.size()), dwork_.data());
  std::fill(spike_.begin(), spike_.end(), 0.0);
  ++updates_;
  if (code == LU_RES_OK) return true;
  if (code == LU_RES_STORAGE) return false;
  needrefactor_ = true;
  if (code != LU_RES_UNSTABLE) return true;
  const psimplex_unstableupdate act =
      unstable_.judge(q, stat_->iter[slot_], refreshes_, ludat_getrefactorflag(lu_), lastbad_,
                      method_.requested == 10);
  if (act.resetflag) ludat_putrefactorflag(lu_, 1);
  if (act.countbad) count_badevent(maxbad_);
  if (act.raisetol) taup_ = std::min(10.0 * taup_, 1e-4);
  if (act.resetlist) {
    if (par_->deblev >= 2)
      sysenv_printf(sys_, "%-20s: %d (%d)\n", "Partial list reset", pl_.size, stat_->iter[slot_]);
    reset_partial_list();
  }
  return true;
}

// After a step in phase one: the changes of the phase-one costs of the
// basic positions (r: the entering item, whose cost was 0 while it was
// nonbasic) move the duals by B^-T dc, whose row products leave the
// reduced costs.
void primal::phase1_cost_changes(int32_t r)
{
  int32_t len = 0;
  choose_target();
  for (int32_t p = 0; p < m_; ++p) {
    const double c = phase1_cost_at(p);
    const double old = p == r ? 0.0 : pc_[p];
    pc_[p] = c;
    if (c == old) continue;
    unit_[p] = c - old;
    unitlist_[len++] = p;
  }
  if (len == 0) return;
  btran_unit(len);
  if (method_.effective != 1) pivot_row();
  dual_update(1.0, y1_.data(), d1_.data());
  for (int32_t t = 0; t < rholen_; ++t)
    if (skc_[rholist_[t]] != ZLM_SK_BAS) rescore(rholist_[t]);
  for (int32_t t = 0; t < rowlen_; ++t)
    if (skx_[rowlist_[t]] != ZLM_SK_BAS) rescore(m_ + rowlist_[t]);
  clear_row();
  clear_rho();
}

// Values and duals afresh (after a factorization when asked): the phase is
// decided again by the basic values.
bool primal::refresh(bool refactor_first)
{
  if (refactor_first && !refactor()) return false;
  compute_xb();
  nonbasic_objective();
  int32_t numpbi = 0;
  for (int32_t p = 0; p < m_; ++p) numpbi += phase1_cost(head_[p], xb_[p]) != 0.0;
  const bool entering2 = numpbi == 0 && solsta_ == 0;
  solsta_ = numpbi == 0 ? 2 : 0;
  if (entering2) enter_phase2();
  compute_duals();
  ++refreshes_;
  simplex_sparsevec_clear(&cand_);
  needrefresh_ = false;
  return true;
}

// The accuracy of the step: the entering reduced cost s, taken from the
// duals, against the one the entering column gives (its cost less the
// phase's basic costs along col = B^-1 a_q). Returns false when the pivot
// has to wait for a new factorization.
bool primal::accurate(int32_t q, double s, int32_t iter)
{
  double sp = phase2() ? cost(q) : 0.0;
  for (int32_t t = 0; t < collen_; ++t) {
    const int32_t at = collist_[t];
    sp -= (phase2() ? cost(head_[at]) : pc_[at]) * col_[at];
  }
  const psimplex_accuracy act = psimplex_accuracycheck(s, sp, iter - lastrefresh_, updates_);
  if (act.refresh) needrefresh_ = true;
  if (act.refactor) needrefactor_ = true;
  return !act.reject;
}

// Nonbasic items at the bounds their statuses name (superbasic ones keep
// their values); returns the number of items whose value moved.
int32_t primal::place_nonbasic()
{
  int32_t moved = 0;
  for (int32_t k = 0; k < N_; ++k) {
    const int32_t sk = status(k);
    double target;
    if (sk == ZLM_SK_LOW || sk == ZLM_SK_FIX)
      target = lower(k);
    else if (sk == ZLM_SK_UPR)
      target = upper(k);
    else
      continue;
    if (value(k) != target) ++moved;
    value(k) = target;
  }
  return moved;
}

// Every interval iterations: with a large share of degenerate steps, the
// bounds of the basic items near their values move outwards a little.
void primal::watch_degeneracy()
{
  const int32_t iter = stat_->iter[slot_];
  if (mode_ == 0 || iter - lastwatch_ < interval_) return;
  const double share =
      static_cast<double>(stat_->degiter[slot_] - lastdeg_) / std::max(iter - lastwatch_, 1);
  lastwatch_ = iter;
  lastdeg_ = stat_->degiter[slot_];
  if (share <= 0.05) return;
  if (!phase2()) {
    double sum = 0.0;
    for (int32_t p = 0; p < m_; ++p)
      if (pc_[p] != 0.0) sum += pc_[p] < 0.0 ? lower(head_[p]) - xb_[p] : xb_[p] - upper(head_[p]);
    if (sum < 100.0 * tau2_) return;
  }
  const double tolx = par_->tolx[slot_];
  double sigma = 0.0, w = 0.0;
  auto strong = [&] {
    sigma = 0.05 * std::min(tolx, 1e-6);
    w = tolx;
    interval_ += 300;
  };
  auto medium = [&] {
    sigma = 0.01 * std::min(tolx, 1e-7);
    w = std::min(0.1 * tolx, 1e-7);
  };
  auto weak = [&] {
    sigma = 0.005 * std::min(tolx, 1e-7);
    w = std::min(0.01 * tolx, 1e-7);
  };
  if (mode_ == 1) {
    if (share > 0.9 && perturbed_)
      strong();
    else if (share > 0.7 && perturbed_)
      medium();
    else if (share > 0.4)
      weak();
  } else if (mode_ == 2) {
    if (share > 0.7 && perturbed_)
      strong();
    else if (share > 0.4)
      medium();
    else if (share > 0.3)
      weak();
  } else {
    if (share > 0.5)
      strong();
    else if (share > 0.3)
      medium();
    else if (share > 0.2)
      weak();
  }
  if (sigma == 0.0) return;
  if (par_->perturb_method == 2) sigma *= 5.0;
  for (int32_t p = 0; p < m_; ++p) {
    const int32_t k = head_[p], bk = boundkey(k);
    if (bk == ZLM_BK_FX || std::fabs(cost(k)) >= 1e6) continue;
    const double size =
        psimplex_perturbcost(k, m_, cc_, c_, rowscale_, colscale_, objscale_) < 100.0 ? 50.0 * sigma
                                                                                      : sigma;
    const double x = xb_[p];
    double *lo = k < m_ ? &blc_[k] : &blx_[k - m_];
    double *up = k < m_ ? &buc_[k] : &bux_[k - m_];
    const double lo0 = k < m_ ? blc0_[k] : blx0_[k - m_];
    const double up0 = k < m_ ? buc0_[k] : bux0_[k - m_];
    if (simplex_haslower(bk) && std::fabs(*lo - lo0) <= w && std::fabs(*lo - x) <= w) {
      *lo -= simplex_rand(&stat_->seed) * size;
      perturbed_ = true;
    }
    if (simplex_hasupper(bk) && std::fabs(*up - up0) <= w && std::fabs(*up - x) <= w) {
      *up += simplex_rand(&stat_->seed) * size;
      perturbed_ = true;
    }
  }
  if (perturbed_) stat_->perturbed = 1;
  if (!phase2()) needrefresh_ = true;
}

// Takes the perturbation back: halved while the largest shift is at least
// delta and fewer than three attempts were made, else entirely. The
// nonbasic items follow their bounds and the values are derived afresh.
// Returns false when nothing was perturbed.
bool primal::remove_perturbation()
{
  if (!perturbed_) return false;
  lastremoval_ = stat_->iter[slot_];
  double shift = 0.0;
  for (int32_t i = 0; i < m_; ++i)
    shift = std::max({shift, std::fabs(blc_[i] - blc0_[i]), std::fabs(buc_[i] - buc0_[i])});
  for (int32_t j = 0; j < n_; ++j)
    shift = std::max({shift, std::fabs(blx_[j] - blx0_[j]), std::fabs(bux_[j] - bux0_[j])});
  ++removals_;
  if (!(shift >= delta_) || removals_ > 3) {
    std::copy(blc0_.begin(), blc0_.end(), blc_);
    std::copy(buc0_.begin(), buc0_.end(), buc_);
    std::copy(blx0_.begin(), blx0_.end(), blx_);
    std::copy(bux0_.begin(), bux0_.end(), bux_);
    perturbed_ = false;
    mode_ = 0;
  } else {
    const double lambda = 0.5 * shift;
    auto halve = [lambda](double *b, const double *b0, int32_t len) {
      for (int32_t t = 0; t < len; ++t)
        if (std::fabs(b[t] - b0[t]) > lambda) b[t] = b0[t] + std::copysign(lambda, b[t] - b0[t]);
    };
    halve(blc_, blc0_.data(), m_);
    halve(buc_, buc0_.data(), m_);
    halve(blx_, blx0_.data(), n_);
    halve(bux_, bux0_.data(), n_);
  }
  taur_ = std::max(0.1 * taur_, 0.001 * delta_);
  const int32_t moved = place_nonbasic();
  if (par_->deblev >= 2)
    sysenv_printf(sys_, "%-20s: %-d (%d)\n", "Num. bounds reset", moved, stat_->iter[slot_]);
  // The bounds moved: the point that follows is judged afresh.
  badrec_.forget();
  needrefresh_ = true;
  return true;
}

void primal::adapt_method()
{
  const int32_t e = method_.effective;
  if (method_.requested != 10 || e == 1 || stat_->iter[slot_] - iterstart_ < 11 ||
      stat_->badevents[slot_] >= 10)
    return;
  if (e != 3 && e != 5 && e != 7 && e != 9) return;
  double total = 0.0, btran = 0.0;
  bigint work;
  for (int32_t k = 0; k <= 23; ++k) {
    lu_getworkstat(lu_, k, 1, &work);
    const double v = bigint_todouble(&work);
    if (k <= 22) total += v;
    if (k == 18 || k == 19 || k == 22 || k == 23) btran += v;
  }
  const int32_t to =
      psimplex_adaptivemethod(e, total, btran, bigint_todouble(&stat_->row_entries),
                              bigint_todouble(&stat_->rho_entries), par_->primalfreq);
  if (to == e) return;
  if (par_->deblev >= 2)
    sysenv_printf(sys_, "%-20s: %d -> %d (%d)\n", "select_method", e, to, stat_->iter[slot_]);
  method_.effective = to;
  // The weights of a reference framework start afresh.
  if (to == 5 || to == 9) {
    reset_weights(true);
    framework_.restart();
  }
  // The candidates were scored for the other method; acolt follows the
  // columns the new one prices.
  if (e == 7 || e == 9 || to < 6) {
    reset_partial_list();
  } else {
    simplex_sparsevec_clear(&cand_);
    simplex_clearmarks(exlist_.data(), expos_.data(), nullptr, &exc_.count, n_);
    exc_.count = 0;
    psimplex_buildacolt(sys_, stat_, par_, m_, n_, a_, acolt_, &acoltentries_, skx_,
                        to >= 6 ? 1 : 0, pl_.size, pl_.list);
  }
}

void primal::run(int32_t perturb, int32_t *prosta, int32_t *solsta)
{
  const int32_t m = m_, n = n_;
  const double tolx = par_->tolx[slot_], tols = par_->tols[slot_];
  // The pivot tolerance of the ratio test: the run's own, lowered in phase
  // one when no pivot passes it.
  const double tolaux = par_->pivottol[slot_] > 0.0 ? par_->pivottol[slot_] : 1e-6;
  const int32_t maxiter = par_->maxiter[slot_] > 0 ? par_->maxiter[slot_] : 10000000;
  const int32_t maxbad = par_->maxbadevents[slot_] > 0 ? par_->maxbadevents[slot_] : 200;
  maxbad_ = maxbad;
  *prosta = 0;
  solsta_ = *solsta;
  iterstart_ = stat_->iter[slot_];
  lastpass_ = iterstart_;
  if (stat_->iter[slot_] >= maxiter) {
    stat_->trmcode = 2;
    return;
  }
  delta_ = std::min(tolx, 1e-8);
  taup_ = tolaux;
  tau1_ = tau2_ = std::min(100.0 * tols, 10.0);
  int32_t nfixed = 0, maxcol = 0;
  for (int32_t j = 0; j < n; ++j) {
    if (bkx_[j] == ZLM_BK_FX) {
      ++nfixed;
      continue;
    }
    maxcol = std::max(maxcol, static_cast<int32_t>(a_->end[j] - a_->begin[j]));
  }
  method_ = choose_method(par_->select_method[slot_], par_->primalfreq, par_->hotstart != 0, m, n,
                          nfixed, maxcol, maxiter, groupmembers_, &stat_->shape);
  framework_.period =
      std::max(10000, std::min(m, std::max(method_.requested == 10 ? 2000 : 1000, m / 10)));
  // The weights of a reference framework start with one.
  if (method_.effective == 5 || method_.effective == 9) reset_weights(true);
  // A hot start whose basic values are feasible within tolx, though not
  // within the tighter tolerance, is feasible from the start.
  if (par_->hotstart != 0 && delta_ < tolx) {
    double worst = 0.0;
    for (int32_t p = 0; p < m; ++p) {
      const int32_t k = head_[p], bk = boundkey(k);
      if (simplex_haslower(bk)) worst = std::max(worst, lower(k) - xb_[p]);
      if (simplex_hasupper(bk)) worst = std::max(worst, xb_[p] - upper(k));
    }
    if (worst <= tolx && worst > delta_) delta_ = tolx;
  }
  // 0 is the sum of the violations, as 1; a value other than 1 or 2 stops
  // the first phase-one dual computation.
  const int32_t ifmethod = par_->selectifmethod[slot_] == 0 ? 1 : par_->selectifmethod[slot_];
  ifmethod_ = ifmethod;
  single_ = ifmethod == 2;
  for (int32_t j = 0; j < n; ++j) pllast_[j] = stat_->iter[slot_];
  // The initial perturbation of a cold start.
  const bool allowed =
      par_->perturb_method != 0 && stat_->perturb_allowed && stat_->iter[slot_] < maxiter - 40;
  if (allowed) {
    // A hot start (or switch 4) watches by the milder rules, the mildest on
    // a problem with many columns per row.
    if (par_->hotstart != 0 || par_->perturb_method == 4)
      mode_ = stat_->shape == 2 ? 1 : 2;
    else
      mode_ = 3;
    if (perturb && par_->hotstart == 0) {
      const int32_t moved =
          psimplex_perturbbounds(sys_, stat_, m, n, rowscale_, colscale_, objscale_, cc_, c_, bkc_,
                                 blc_, buc_, bkx_, blx_, bux_, tols, par_->perturb_method);
      if (moved > 0) {
        perturbed_ = true;
        stat_->perturbed = 1;
        place_nonbasic();
      }
    }
  }
  taur_ = (perturbed_ ? 0.1 : 0.001) * delta_;
  psimplex_buildacolt(sys_, stat_, par_, m, n, a_, acolt_, &acoltentries_, skx_, 0, 0, nullptr);
  if (!refresh(m > 0 && !ludat_isfactored(lu_))) {
    if (stat_->trmcode == 0) stat_->trmcode = 7;
    finish(prosta, solsta);
    return;
  }
  lastwatch_ = stat_->iter[slot_];
  lastdeg_ = stat_->degiter[slot_];
  {
    double obj = 0.0, sumpbi = 0.0;
    step_values(&obj, &sumpbi);
    badrec_.start(stat_->iter[slot_], sumpbi, obj);
  }
  // Over a window either the least sum of violations or, among the points
  // without violations, the least objective must fall (a random LP of 24
  // rows with entries from 1e-6 to 1e6 went between the two phases for
  // 300000 iterations and more with neither falling).
  simplexwatch infwatch(m + n, stat_->iter[slot_]), objwatch(m + n, stat_->iter[slot_]);
  bool fresh = true;
  while (stat_->trmcode == 0) {
    const int32_t iter = stat_->iter[slot_];
    if (iter >= maxiter) {
      stat_->trmcode = 2;
      break;
    }
    if (report_iteration(iter)) break;
    if (par_->deblev >= 4) print_head();
    if (needrefactor_ || updates_ >= 100) {
      if (!refresh(true)) {
        if (stat_->trmcode == 0) stat_->trmcode = 7;
        break;
      }
      adapt_method();
      fresh = true;
    } else if (needrefresh_ || iter - lastrefresh_ >= std::max(500, m / 10)) {
      const bool periodic = !needrefresh_, feasible = phase2();
      if (periodic) xbkept_.assign(xb_, xb_ + m);
      refresh(false);
      fresh = true;
      if (periodic) {
        // The basic values derived afresh against the updated ones: a
        // correction beyond the residual alarm 10 delta (past the first
        // pass) asks the factorization for safer pivots.
        double moved = 0.0;
        for (int32_t p = 0; p < m; ++p) moved = std::max(moved, std::fabs(xb_[p] - xbkept_[p]));
        if (par_->deblev >= 3) sysenv_printf(sys_, "%-20s: %e\n", "||dxb||", moved);
        if (psimplex_driftalarm(moved, delta_, iter - iterstart_)) dsimplex_relaxlu(lu_);
      }
      // The updated values drifted: a bad event, and the ratio test's
      // pivot tolerance lowered tenfold (not below 1e-10).
      if (psimplex_lostfeasibility(periodic, feasible, phase2(), iter - iterstart_,
                                   iter - lastremoval_)) {
        if (par_->deblev >= 2)
          sysenv_printf(sys_, "%-20s: %d\n", "Feasibility lost", stat_->iter[slot_]);
        if (!count_badevent(maxbad)) break;
        taup_ = std::max(0.1 * taup_, 1e-10);
        double obj = 0.0, sumpbi = 0.0;
        step_values(&obj, &sumpbi);
        badrec_.event(iter, sumpbi, obj);
      }
    }
    watch_degeneracy();
    // The row-wise copy is rebuilt once the columns priced outside it cost
    // more than it.
    if (exc_.count > 300 && bigint_todouble(&stat_->acolt_work) >
                                2.0 * m + n + 2.0 * static_cast<double>(acoltentries_) + pl_.size) {
      simplex_clearmarks(exlist_.data(), expos_.data(), nullptr, &exc_.count, n_);
      exc_.count = 0;
      psimplex_buildacolt(sys_, stat_, par_, m, n, a_, acolt_, &acoltentries_, skx_,
                          method_.effective >= 6 ? 1 : 0, pl_.size, pl_.list);
    }
    // Weights: the reference framework anew (methods 5 and 9) once per
    // framework period of iterations, or a small random spread (3, 4, 7, 8)
    // after a period of basis changes; the listed candidates are scored
    // again by the new weights.
    if (weighted_method(method_.effective)) {
      const bool framework = method_.effective == 5 || method_.effective == 9;
      const int32_t period = framework ? framework_.period : std::max(2000, m / 10);
      if (sinceweights_ > period) {
        // The adaptive choice fits the next period to how well this one's
        // estimates held.
        if (framework && method_.requested == 10) framework_.adapt();
        rescore_all(framework);
      }
    }
    // Phase two stops at an objective limit; on perturbed bounds the
    // perturbation goes first and the point is judged again.
    if (phase2()) {
      if (const int32_t hit = objective_limit()) {
        if (remove_perturbation()) continue;
        (hit == 1 ? stat_->objbound_hit_lo : stat_->objbound_hit_up) = 1;
        stat_->trmcode = 15;
        break;
      }
    }
    psimplex_pricedata pd{m,    n,    cc_,       c_,         a_,         bkc_,       bkx_,
                          blc_, buc_, blx_,      bux_,       skc_,       skx_,       xc_,
                          xx_,  y_,   d_.data(), y1_.data(), d1_.data(), wc_.data(), wx_.data()};
    int32_t q = N_, dir = 0;
    double s = 0.0;
    const int32_t rebuilt = stat_->lastrebuild;
    psimplex_price(sys_, par_, ifmethod, method_.effective, method_.requested, stat_, &cand_, &pd,
                   acolt_, &acoltentries_, &exc_, solsta_, phasetol(), &q, &s, &dir, &sbstart_,
                   par_->primalfreq, &pl_, iterstart_);
    if (stat_->lastrebuild != rebuilt) {
      // The partial list changed: the reduced costs outside it were not
      // kept.
      simplex_clearmarks(exlist_.data(), expos_.data(), nullptr, &exc_.count, n_);
      exc_.count = 0;
      compute_duals();
    }
    if (q == N_) {
      simplex_sparsevec_clear(&cand_);
      if (phasetol() > tols) {
        // Nothing beyond the loose tolerance: priced again with the dual
        // tolerance itself.
        if (phase2())
          tau2_ = tols;
        else
          tau1_ = tols;
        continue;
      }
      if (!fresh) {
        needrefresh_ = true;
        continue;
      }
      if (phase2()) {
        if (remove_perturbation()) continue;
        *prosta = 1;
        solsta_ = 1;
      } else {
        // The perturbed problem is a relaxation: its infeasibility is the
        // problem's.
        // Violations within tolx that phase one cannot reduce further are
        // taken as feasible with that tolerance.
        double worst = 0.0;
        for (int32_t p = 0; p < m; ++p) {
          const int32_t k = head_[p], bk = boundkey(k);
          if (simplex_haslower(bk)) worst = std::max(worst, lower(k) - xb_[p]);
          if (simplex_hasupper(bk)) worst = std::max(worst, xb_[p] - upper(k));
        }
        if (worst <= tolx && delta_ < tolx) {
          delta_ = tolx;
          needrefresh_ = true;
          continue;
        }
        *prosta = 4;
        solsta_ = 5;
        std::copy(y1_.begin(), y1_.begin() + m, y_);
      }
      report_end();
      break;
    }
    // The entering reduced cost from the current duals: a candidate whose
    // kept value went stale is put right and priced again. A superbasic
    // item with a reduced cost near zero still moves towards a bound, in
    // the direction the pricing gave.
    const double s2 = reduced(q);
    const bool superbasic = status(q) == ZLM_SK_SUPBAS;
    const bool small = std::fabs(s2) <= 0.5 * phasetol();
    if (q >= m) keptref(q - m) = s2;
    // A rejected candidate waits for the next pricing; the tenth in a row
    // counts a bad event and asks for a new factorization, and the
    // eleventh (or the one remembered at the tenth, for its reason) is
    // taken instead. stop: the bad events are too many.
    bool stop = false;
    const auto rejected = [&](int32_t why) {
      const psimplex_verdict v = rejections_.judge(q, why);
      if (v == PSIMPLEX_TAKE) return false;
      if (v == PSIMPLEX_REJECT_TENTH) {
        needrefactor_ = true;
        stop = !count_badevent(maxbad);
      }
      return true;
    };
    // A forced candidate whose reduced cost speaks against its direction
    // keeps the direction priced: the step stays inside its bounds.
    bool forced = false;
    if ((small && !superbasic) || (!small && dir != 0 && s2 * dir > 0.0 && !superbasic)) {
      if (rejected(1)) {
        rescore(q);
        if (cmarks_[q] && small) cvalues_[q] = 0.0;
        if (stop) break;
        continue;
      }
      forced = true;
    }
    // In phase two a kept reduced cost that drifted from the duals' by more
    // than a tenth: right after a refresh the duals themselves are in doubt
    // (a looser tolerance and a new factorization); soon after it the
    // candidate goes back to the list with its recomputed score, to be
    // priced against the others again; later the drift asks for a refresh.
    if (!forced && phase2() && !superbasic && std::fabs(s - s2) > 0.1 * std::fabs(s)) {
      const int32_t since = iter - lastrefresh_;
      if (since == 0) {
        if (rejected(2)) {
          tau2_ = std::min(10.0 * tau2_, 10.0);
          if (stop || (tau2_ >= 10.0 && !count_badevent(maxbad))) break;
          needrefactor_ = true;
          continue;
        }
      } else if (since <= 10) {
        if (rejected(3)) {
          rescore(q);
          if (stop) break;
          continue;
        }
      } else {
        needrefresh_ = true;
      }
    }
    rejections_.taken();
    s = s2;
    if (!small && !forced) dir = (s > 0.0 ? -1 : 1) * (superbasic ? 2 : 1);
    if (dir == 0) dir = s > 0.0 ? -2 : 2;
    const int32_t sgn = dir > 0 ? 1 : -1;
    const int32_t degbefore = stat_->degiter[slot_];
    column(q);
    const int32_t bkq = boundkey(q);
    int32_t kind = PSIMPLEX_STEP_UNBOUNDED, r = m;
    // A forced candidate gives the long step of phase one no slope to
    // pass breakpoints with.
    double step = 0.0, dq = phase2() || forced ? 0.0 : std::fabs(s), norm2 = 0.0;
    psimplex_ratiotest(sys_, a_, delta_, phasetol(), taup_, taur_, stat_, m, cc_, c_, bkc_, blc_,
                       buc_, bkx_, blx_, bux_, sgn, cost(q), collen_, col_.data(), collist_.data(),
                       value(q), bkq, lower(q), upper(q), phase2() ? 2 : 0, head_, xb_, &kind, &r,
                       &step, &dq, &norm2, static_cast<int64_t>(rtiwork_.size()), rtiwork_.data(),
                       static_cast<int64_t>(rtdwork_.size()), rtdwork_.data());
    nflips_ = 0;
    if (groups_ && phase2() && !forced &&
        (kind == PSIMPLEX_STEP_LEAVELOWER || kind == PSIMPLEX_STEP_LEAVEUPPER) &&
        groupof_[head_[r]] >= 0)
      group_step(q, sgn, s, &kind, &r, &step);
    if (kind == PSIMPLEX_STEP_UNBOUNDED) {
      if (!fresh) {
        clear_column();
        needrefresh_ = true;
        continue;
      }
      if (phase2()) {
        // A ray: the entering item moves by one, the basic ones by -col.
        for (int32_t i = 0; i < m; ++i) xc_[i] = 0.0;
        for (int32_t j = 0; j < n; ++j) xx_[j] = 0.0;
        if (q >= N_) sysenv_fatal(sys_, __FILE__, __LINE__, "ji is too big: %d", q);
        const double v = s > 0.0 ? -1.0 : 1.0;
        value(q) = v;
        (q < m ? skc_[q] : skx_[q - m]) = ZLM_SK_SUPBAS;
        for (int32_t p = 0; p < m; ++p) xb_[p] = -v * col_[p];
        clear_column();
        *prosta = 5;
        solsta_ = 6;
        break;
      }
      // Phase one found no pivot above the tolerance along an improving
      // direction: the candidate is tried again with pivots ten times
      // smaller, down to 1e-12, where phase one gives up.
      clear_column();
      taup_ = std::max(0.1 * taup_, 1e-12);
      if (taup_ <= 1e-12) {
        stat_->trmcode = 31;
        *prosta = 0;
        break;
      }
      continue;
    }
    const bool exchange = kind == PSIMPLEX_STEP_LEAVELOWER || kind == PSIMPLEX_STEP_LEAVEUPPER;
    if ((exchange || !phase2()) && !accurate(q, s, iter)) {
      // The pivot waits for a new factorization.
      clear_column();
      needrefactor_ = true;
      continue;
    }
    const int32_t p = r < m ? head_[r] : N_;
    if (exchange) {
      // The pivot row of the leaving position; its entry at q must agree
      // with the column's.
      unit_[r] = 1.0;
      unitlist_[0] = r;
      btran_unit(1);
      if (method_.effective != 1) pivot_row();
      double arow = 0.0;
      if (q < m)
        arow = -rho_[q];
      else if (method_.effective != 1 && rowmark_[q - m])
        arow = row_[q - m];
      else
        for (int64_t e = a_->begin[q - m]; e < a_->end[q - m]; ++e)
          arow += rho_[a_->index[e]] * a_->value[e];
      const double acol = col_[r];
      if (std::fabs(arow - acol) > 1e-7 * (1.0 + std::fabs(acol))) {
        clear_row();
        clear_rho();
        clear_column();
        if (!count_badevent(maxbad)) break;
        needrefactor_ = true;
        continue;
      }
      const double theta = s / acol;
      const double pcr = phase2() ? 0.0 : pc_[r];
      double *yv = phase2() ? y_ : y1_.data();
      double *dv = phase2() ? d_.data() : d1_.data();
      if (method_.effective != 1)
        dual_update(theta, yv, dv);
      else
        for (int32_t t = 0; t < rholen_; ++t) yv[rholist_[t]] += theta * rho_[rholist_[t]];
      // The weights of the touched items from the entering one's.
      bool newframework = false;
      if (weighted_method(method_.effective)) {
        double wq = weight(q);
        if (method_.effective == 5 || method_.effective == 9) {
          // The entering item's weight exactly: the squared norm of its
          // edge over the reference items. A kept weight more than five
          // times above it means the estimates drifted: a new framework
          // after this exchange. (A closer bound renews so often that the
          // weights lose what they learnt: threefold took 3% to 8% more
          // iterations over Netlib.)
          double exact = reference_[q] ? 1.0 : 0.0;
          for (int32_t t = 0; t < collen_; ++t) {
            const int32_t at = collist_[t];
            if (reference_[head_[at]]) exact += col_[at] * col_[at];
          }
          if (method_.requested == 10) framework_.observe(wq, exact);
          if (wq > 5.0 * exact) newframework = true;
          if (exact > 0.0) wq = exact;
          for (int32_t t = 0; t < rowlen_; ++t) {
            const int32_t j = rowlist_[t];
            const double ratio = row_[j] / acol;
            wx_[j] = std::min(std::max(wx_[j], ratio * ratio * wq), 1e20);
          }
          for (int32_t t = 0; t < rholen_; ++t) {
            const int32_t i = rholist_[t];
            const double ratio = rho_[i] / acol;
            wc_[i] = std::min(std::max(wc_[i], ratio * ratio * wq), 1e20);
          }
        } else {
          ++sinceweights_;
          wq = edge_weights(acol);
        }
        weightref(p) = std::min(std::max(wq / (acol * acol), 1.0), 1e20);
      }
      if (q >= m) dv[q - m] = 0.0;
      if (p >= m) dv[p - m] = -pcr - theta;
      apply_flips();
      nbobj_ -= nonbasic_term(q);
      psimplex_update(sys_, par_, delta_, stat_, 0, nullptr, m, n, bkc_, blc_, buc_, bkx_, blx_,
                      bux_, skc_, skx_, xx_, xc_, head_, xb_, a_, acolt_, acoltentries_, q, collen_,
                      col_.data(), collist_.data(), kind, r, step, &exc_, &nartif_, &lastprogress_,
                      0, nullptr);
      nbobj_ += nonbasic_term(p);
      for (int32_t t = 0; t < rholen_; ++t)
        if (skc_[rholist_[t]] != ZLM_SK_BAS) rescore(rholist_[t]);
      for (int32_t t = 0; t < rowlen_; ++t)
        if (skx_[rowlist_[t]] != ZLM_SK_BAS) rescore(m + rowlist_[t]);
      if (cmarks_[q]) cvalues_[q] = 0.0;
      rescore(p);
      if (newframework) rescore_all(true);
      clear_row();
      clear_rho();
      if (!update_lu(r, q)) {
        clear_column();
        stat_->trmcode = 1;
        break;
      }
    } else {
      // A bound flip of the entering item.
      apply_flips();
      nbobj_ -= nonbasic_term(q);
      psimplex_update(sys_, par_, delta_, stat_, 0, nullptr, m, n, bkc_, blc_, buc_, bkx_, blx_,
                      bux_, skc_, skx_, xx_, xc_, head_, xb_, a_, acolt_, acoltentries_, q, collen_,
                      col_.data(), collist_.data(), kind, r, step, &exc_, &nartif_, &lastprogress_,
                      0, nullptr);
      nbobj_ += nonbasic_term(q);
      rescore(q);
    }
    clear_column();
    ++stat_->iter[slot_];
    // The point against the bad-event record: a setback well after the
    // last bad event asks for safer pivots and a new factorization.
    {
      double obj = 0.0, sumpbi = 0.0;
      step_values(&obj, &sumpbi);
      if (badrec_.check(iter, sumpbi, obj, lastbad_)) {
        if (par_->deblev >= 2) sysenv_printf(sys_, "%-20s: %d\n", "No progress", iter);
        dsimplex_relaxlu(lu_);
        needrefactor_ = true;
      }
      infwatch.note(sumpbi);
      if (sumpbi == 0.0) objwatch.note(obj);
      if (infwatch.due(iter)) {
        const bool nosum = infwatch.stalled(iter), noobj = objwatch.stalled(iter);
        if (nosum && noobj) {
          stat_->trmcode = 7;
          break;
        }
      }
    }
    // Phase two stuck in degenerate steps: the partial list is reset so
    // that every variable is priced again.
    if (phase2() && degwindow_.observe(stat_->degiter[slot_] != degbefore) && pl_.size > 0) {
      if (par_->deblev >= 2)
        sysenv_printf(sys_, "%-20s: %d (%d)\n", "Partial list reset", pl_.size, stat_->iter[slot_]);
      reset_partial_list();
    }
    if (par_->deblev >= 6) print_step(ifmethod);
    if (par_->deblev >= 9)
      psimplex_printinfeas(sys_, delta_, m, bkc_, blc_, buc_, bkx_, blx_, bux_, solsta_, head_,
                           xb_);
    if (method_.effective == 5 || method_.effective == 9) ++sinceweights_;
    fresh = false;
    if (!phase2()) {
      ++stat_->infiter[slot_];
      if (needrefactor_) continue;
      phase1_cost_changes(
          kind == PSIMPLEX_STEP_LEAVELOWER || kind == PSIMPLEX_STEP_LEAVEUPPER ? r : -1);
      bool feasible = true;
      for (int32_t t = 0; t < m && feasible; ++t) feasible = pc_[t] == 0.0;
      if (single_ && !feasible) print_target();
      if (par_->deblev >= 6) check_marks();
      if (feasible) {
        // Phase two from duals computed afresh.
        if (par_->deblev >= 6) {
          sysenv_printf(sys_, "Recompute yb because solution got feasible\n");
          sysenv_printf(sys_, "%-20s: %-24.12e %-20s: %d \n", "sumpbi", 0.0, "numbi", 0);
        }
        solsta_ = 2;
        *prosta = 2;
        enter_phase2();
        compute_duals();
        simplex_sparsevec_clear(&cand_);
        fresh = true;
      }
    }
  }
  finish(prosta, solsta);
}

void primal::print_head()
{
  sysenv_printf(sys_, "%-20s: %-d\n", "Iteration", stat_->iter[slot_]);
  if (par_->deblev < 11 || !ludat_isfactored(lu_)) return;
  double minpiv = 0.0, maxpiv = 0.0, lmax = 0.0, umax = 0.0;
  lufac_diagstats(lu_, &minpiv, &maxpiv, &lmax, &umax);
  sysenv_printf(sys_, "%-20s: %-e\n", "min(uii)", minpiv);
  sysenv_printf(sys_, "%-20s: %-e\n", "max(uii)", maxpiv);
}

// The objective at the current point (the basic items at their basic
// values) and the count and sum of the basic items' violations beyond the
// feasibility tolerance.
void primal::point_values(double *obj, double *sumpbi, int32_t *numpbi)
{
  *obj = cfix_;
  *sumpbi = 0.0;
  *numpbi = 0;
  for (int32_t k = 0; k < N_; ++k)
    if (status(k) != ZLM_SK_BAS) *obj += cost(k) * value(k);
  for (int32_t p = 0; p < m_; ++p) {
    const int32_t k = head_[p], bk = boundkey(k);
    const double x = xb_[p];
    *obj += cost(k) * x;
    double v = 0.0;
    if (simplex_haslower(bk) && lower(k) - x > delta_) v = lower(k) - x;
    if (simplex_hasupper(bk) && x - upper(k) > delta_) v = x - upper(k);
    if (v > 0.0) {
      ++*numpbi;
      *sumpbi += v;
    }
  }
}

void primal::step_values(double *obj, double *sumpbi) const
{
  double o = cfix_ + nbobj_, sum = 0.0;
  for (int32_t p = 0; p < m_; ++p) {
    const int32_t k = head_[p], bk = boundkey(k);
    const double x = xb_[p];
    o += cost(k) * x;
    if (simplex_haslower(bk) && lower(k) - x > delta_) sum += lower(k) - x;
    if (simplex_hasupper(bk) && x - upper(k) > delta_) sum += x - upper(k);
  }
  *obj = o / objscale_;
  *sumpbi = sum;
}

void primal::store_report()
{
  double obj = 0.0, sumpbi = 0.0;
  int32_t numpbi = 0;
  point_values(&obj, &sumpbi, &numpbi);
  stat_->primobj = (stat_->dualized ? -obj : obj) / objscale_;
  stat_->priminf = sumpbi;
}

int32_t primal::objective_limit()
{
  if (stat_->skip_objbounds || stat_->ignore_objbounds) return 0;
  const bool negated = stat_->dualized || par_->objsense;
  if (negated ? !par_->objbound_up_on : !par_->objbound_lo_on) return 0;
  double obj = 0.0, sumpbi = 0.0;
  int32_t numpbi = 0;
  point_values(&obj, &sumpbi, &numpbi);
  const double v = obj / objscale_;
  if (!negated) return v < par_->objbound_lo ? 1 : 0;
  return (par_->objsense ? -v : v) > par_->objbound_up ? 2 : 0;
}

bool primal::report_iteration(int32_t iter)
{
  const bool isnew = (iter != lastpass_ && iter != 0) || stat_->firstreport;
  stat_->firstreport = 0;
  lastpass_ = iter;
  const int32_t freq = par_->logfreq[slot_];
  if (!stat_->progress || !isnew || freq < 1 || iter % freq != 0) return false;
  store_report();
  stat_->trmcode = psimplex_progress(sys_, stat_, 55);
  return stat_->trmcode != 0;
}

void primal::report_end()
{
  if (!stat_->progress || par_->logfreq[slot_] == 0) return;
  store_report();
  stat_->trmcode = psimplex_progress(sys_, stat_, 90);
}

void primal::print_step(int32_t ifmethod)
{
  double obj = 0.0, sumpbi = 0.0;
  int32_t numpbi = 0;
  point_values(&obj, &sumpbi, &numpbi);
  sysenv_printf(sys_, "%-20s: %-24.12e\n", "pobj (upd)", obj);
  sysenv_printf(sys_, "%-20s: %d\n", "solsta", solsta_);
  sysenv_printf(sys_, "%-20s: %-d\n", "numpbi", numpbi);
  sysenv_printf(sys_, "%-20s: %-24.12e\n", "sumpbi", sumpbi);
  sysenv_printf(sys_, "%-20s: %d\n", "if_method", ifmethod);
}

// The single target after the phase-one costs of a step: still basic at
// its recorded position and infeasible, the one position that carries a
// phase-one cost; printed at debug level 6.
void primal::print_target()
{
  SYSENV_ASSERT(sys_, targetpos_ >= 0 && targetpos_ < m_ && head_[targetpos_] == target_);
  SYSENV_ASSERT(sys_, phase1_cost(target_, xb_[targetpos_]) != 0.0);
  if (par_->deblev < 6) return;
  const bool row = target_ < m_;
  sysenv_printf(sys_, "%-20s: %s[%-d]\n", "targetinfj", row ? "xc" : "xx",
                row ? target_ : target_ - m_);
  sysenv_printf(sys_, "%-20s: %-.2f\n", "cbinf", pc_[targetpos_]);
}

// The positions that carry a phase-one cost after a step against the count
// of infeasible basic values: without a single target every infeasible
// position is marked, with one only the target.
void primal::check_marks() const
{
  int32_t numpbi = 0, marked = 0;
  for (int32_t p = 0; p < m_; ++p) {
    numpbi += phase1_cost(head_[p], xb_[p]) != 0.0;
    marked += pc_[p] != 0.0;
  }
  if (single_ ? marked != (numpbi > 0 ? 1 : 0) : marked != numpbi)
    sysenv_fatal(sys_, __FILE__, __LINE__, "i: %d\n", marked);
}

// Exit: the bounds as at entry, nonbasic items on them, basic values
// scattered; a perturbation that leaves a basic item outside its bounds by
// delta or more leaves the optimal status dual feasible only.
void primal::finish(int32_t *prosta, int32_t *solsta)
{
  const bool wasperturbed = perturbed_;
  std::copy(blc0_.begin(), blc0_.end(), blc_);
  std::copy(buc0_.begin(), buc0_.end(), buc_);
  std::copy(blx0_.begin(), blx0_.end(), blx_);
  std::copy(bux0_.begin(), bux0_.end(), bux_);
  perturbed_ = false;
  if (solsta_ != 6) {
    place_nonbasic();
    if (wasperturbed && ludat_isfactored(lu_)) compute_xb();
  }
  simplex_scatterbasic(sys_, m_, head_, xc_, xx_, xb_);
  if (solsta_ == 1 || solsta_ == 2) {
    double worst = 0.0;
    for (int32_t p = 0; p < m_; ++p) {
      const int32_t k = head_[p], bk = boundkey(k);
      if (simplex_haslower(bk)) worst = std::max(worst, lower(k) - xb_[p]);
      if (simplex_hasupper(bk)) worst = std::max(worst, xb_[p] - upper(k));
    }
    if (worst >= delta_) {
      if (solsta_ == 1) {
        *prosta = 3;
        solsta_ = 3;
      } else {
        *prosta = 0;
        solsta_ = 0;
      }
    } else {
      stat_->perturbed = 0;
    }
  }
  // A point stopped at an objective limit keeps its primal feasibility.
  const bool limit = stat_->trmcode == 15 && solsta_ == 2;
  if (limit) *prosta = 2;
  if (stat_->trmcode != 0 && solsta_ != 1 && solsta_ != 5 && solsta_ != 6 && !limit) {
    *prosta = 0;
    solsta_ = 0;
  }
  *solsta = solsta_;
  double obj = cfix_;
  for (int32_t k = 0; k < N_; ++k) obj += cost(k) * value(k);
  stat_->primobj = obj / objscale_;
}

}  // namespace

psimplex_verdict psimplex_rejections::judge(int32_t q, int32_t why)
{
  if (q == item && why == reason) {
    item = -1;
    count = 0;
    return PSIMPLEX_TAKE;
  }
  if (++count > 10) {
    count = 0;
    return PSIMPLEX_TAKE;
  }
  if (count < 10) return PSIMPLEX_REJECT;
  item = q;
  reason = why;
  return PSIMPLEX_REJECT_TENTH;
}

psimplex_accuracy psimplex_accuracycheck(double s, double sp, int32_t age, int32_t updates)
{
  psimplex_accuracy act;
  if (!(std::fabs(s) > 0.01)) return act;
  const double e = std::fabs(s - sp) / (1.0 + std::fabs(s));
  const int32_t c = static_cast<int32_t>(std::floor(std::log10(std::max(e, 1e-15))));
  if (c >= -1) {
    act.refresh = true;
    act.refactor = age < 11 && updates >= 11;
    act.reject = updates >= 21;
    act.refactor = act.refactor || act.reject;
  } else if (c == -2) {
    act.refresh = age >= 16;
    act.refactor = age < 16 && updates > 20;
  } else if (c == -3) {
    act.refresh = age >= 31;
    act.refactor = age < 31 && updates > 50;
  } else if (c >= -5) {
    act.refresh = age >= 101;
  } else if (c >= -7) {
    act.refresh = age >= 151;
  }
  return act;
}

int32_t psimplex_adaptivemethod(int32_t effective, double lutotal, double lubtran, double rowwork,
                                double btranwork, int32_t z)
{
  const bool rows = z >= 50 && rowwork > 50.0 * btranwork;
  if (effective == 3 || effective == 7) {
    if (lutotal >= 20.0 * lubtran) return rows ? 9 : 5;
    if (effective == 3 && z >= 41 && rowwork >= 150.0 * btranwork) return 7;
    return effective;
  }
  if (effective == 5 || effective == 9) {
    if (lutotal < 8.0 * lubtran) return rows ? 7 : 3;
    return effective;
  }
  return effective;
}

bool psimplex_degeneracywindow::observe(bool isdegenerate)
{
  ++iterations;
  if (isdegenerate) ++degenerate;
  if (iterations <= 1000) return false;
  const bool reset = degenerate > 0.7 * iterations;
  iterations = degenerate = 0;
  return reset;
}

double psimplex_edgeweight(double w, double ratio, double atau, double wq)
{
  const double v = w - 2.0 * ratio * atau + ratio * ratio * wq;
  return std::min(std::max(v, 1.0 + ratio * ratio), 1e20);
}

bool psimplex_driftalarm(double moved, double delta, int32_t sincestart)
{
  return sincestart > 0 && moved > 10.0 * delta;
}

bool psimplex_lostfeasibility(bool periodic, bool before, bool after, int32_t sincestart,
                              int32_t sinceremoval)
{
  return periodic && before && !after && sincestart > 0 && sinceremoval > 1;
}

psimplex_unstableupdate psimplex_unstableupdates::judge(int32_t q, int32_t iter, int32_t refreshes,
                                                        int32_t flag, int32_t lastbad,
                                                        bool adaptive)
{
  psimplex_unstableupdate act;
  const bool again = q == lastq && iter - lastiter <= 100;
  lastq = q;
  lastiter = iter;
  if (refreshes < 5) return act;
  if (flag == 2) {
    act.resetflag = true;
    act.countbad = iter - lastbad > 10;
    act.raisetol = true;
  }
  act.resetlist = again && adaptive;
  return act;
}

void psimplex_framework::observe(double kept, double exact)
{
  if (exact <= 0.0) return;
  ++exchanges;
  if (kept > 2.0 * exact || 2.0 * kept < exact) ++missed;
}

void psimplex_framework::adapt()
{
  if (known() && period >= 301) {
    const double f = phi();
    double p = period;
    if (f > 0.5)
      p *= 0.3;
    else if (f > 0.2)
      p *= 0.5;
    else if (f > 0.1)
      p *= 0.7;
    else if (f < 0.05 && period < 2000)
      p *= 1.2;
    period = static_cast<int32_t>(std::min(std::max(p, 300.0), 10000.0));
  }
  restart();
}

int32_t psimplex_progress(sysenvt *sys, simplexstatt *stat, int32_t code)
{
  if (!stat->progress) return 0;
  // The caller reads a copy, so that the exchange never reaches the run.
  simplexstatt view = *stat;
  if (view.primobj_preset_on) view.primobj = view.primobj_preset;
  if (view.priminf_preset_on) view.priminf = view.priminf_preset;
  simplex_adjustreport(&view, &code);
  stat->iter[3] = view.iter[3];
  stat->degiter[3] = view.degiter[3];
  return simplex_progress(sys, &view, code);
}

void psimplex_iterate(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, int32_t numcon,
                      int32_t numvar, double objscale, double cfix, const double *cc,
                      const double *c, const spmatt *a, const int32_t *bkc, double *blc,
                      double *buc, const int32_t *bkx, double *blx, double *bux, int32_t perturb,
                      int32_t *prosta, int32_t *solsta, int32_t *skc, int32_t *skx, double *xc,
                      double *xx, double *y, int32_t *head, double *xb, lut *lu, int32_t target,
                      int32_t targetpos, const simplex_dupgroups *groups, const double *rowscale,
                      const double *colscale)
{
  // The entry bounds, kept here too so that a failure on the way cannot
  // leave the caller with perturbed ones.
  std::vector<double> keep;
  try {
    keep.reserve(2 * (static_cast<size_t>(numcon) + numvar));
    keep.insert(keep.end(), blc, blc + numcon);
    keep.insert(keep.end(), buc, buc + numcon);
    keep.insert(keep.end(), blx, blx + numvar);
    keep.insert(keep.end(), bux, bux + numvar);
    primal it(sys, par, stat, numcon, numvar, objscale, cfix, cc, c, a, bkc, blc, buc, bkx, blx,
              bux, skc, skx, xc, xx, y, head, xb, lu);
    it.start_target(target, targetpos);
    it.set_groups(groups);
    it.set_scales(rowscale, colscale);
    it.run(perturb, prosta, solsta);
  } catch (const std::bad_alloc &) {
    if (keep.size() == 2 * (static_cast<size_t>(numcon) + numvar)) {
      std::copy(keep.begin(), keep.begin() + numcon, blc);
      std::copy(keep.begin() + numcon, keep.begin() + 2 * numcon, buc);
      std::copy(keep.begin() + 2 * numcon, keep.begin() + 2 * numcon + numvar, blx);
      std::copy(keep.begin() + 2 * numcon + numvar, keep.end(), bux);
    }
    stat->trmcode = 1;
    *prosta = 0;
    *solsta = 0;
  }
}

namespace {

// A by rows over the arrays given (the row store of the crash and the
// scaling).
spmatt *rows_of(sysenvt *sys, const spmatt *a, int32_t m, int32_t n, std::vector<int64_t> *beg,
                std::vector<int64_t> *end, std::vector<int32_t> *idx, std::vector<double> *val)
{
  beg->assign(std::max(m, 1), 0);
  end->assign(std::max(m, 1), 0);
  for (int32_t j = 0; j < n; ++j)
    for (int64_t e = a->begin[j]; e < a->end[j]; ++e) ++(*end)[a->index[e]];
  int64_t at = 0;
  for (int32_t i = 0; i < m; ++i) {
    (*beg)[i] = at;
    at += (*end)[i];
    (*end)[i] = (*beg)[i];
  }
  idx->assign(at + 1, 0);
  val->assign(at + 1, 0.0);
  for (int32_t j = 0; j < n; ++j)
    for (int64_t e = a->begin[j]; e < a->end[j]; ++e) {
      const int64_t p = (*end)[a->index[e]]++;
      (*idx)[p] = j;
      (*val)[p] = a->value[e];
    }
  return spmat_createover(sys, nullptr, std::max(m, 1), std::max(n, 1), m, n, 0, at + 1,
                          beg->data(), end->data(), idx->data(), val->data());
}

}  // namespace

psimplex_workproblem::psimplex_workproblem(sysenvt *s, const simplexprobt *p)
    : sys(s),
      m(p->numcon),
      n(p->numvar),
      cfix(p->cfix),
      cc(p->cc ? std::vector<double>(p->cc, p->cc + p->numcon)
               : std::vector<double>(p->numcon, 0.0)),
      c(p->c, p->c + p->numvar),
      blc(p->blc, p->blc + p->numcon),
      buc(p->buc, p->buc + p->numcon),
      blx(p->blx, p->blx + p->numvar),
      bux(p->bux, p->bux + p->numvar),
      bkc(p->bkc, p->bkc + p->numcon),
      bkx(p->bkx, p->bkx + p->numvar)
{
  cbeg.resize(std::max(n, 1), 0);
  cend.resize(std::max(n, 1), 0);
  for (int32_t j = 0; j < n; ++j) {
    cbeg[j] = static_cast<int64_t>(cidx.size());
    for (int64_t e = p->a->begin[j]; e < p->a->end[j]; ++e) {
      if (p->a->value[e] == 0.0) continue;
      cidx.push_back(p->a->index[e]);
      cval.push_back(p->a->value[e]);
    }
    cend[j] = static_cast<int64_t>(cidx.size());
  }
  cidx.push_back(0);
  cval.push_back(0.0);
  a = spmat_createover(s, nullptr, std::max(n, 1), std::max(m, 1), n, m, 0,
                       static_cast<int64_t>(cidx.size()), cbeg.data(), cend.data(), cidx.data(),
                       cval.data());
  if (!a) throw std::bad_alloc();
  // A throw from the constructor runs no destructor: the column copy is
  // released here when the row copy cannot be made.
  try {
    make_rows();
  } catch (...) {
    spmat_destroy(&a);
    throw;
  }
}

void psimplex_workproblem::make_rows()
{
  spmat_destroy(&at);
  at = rows_of(sys, a, m, n, &rbeg, &rend, &ridx, &rval);
  if (!at) throw std::bad_alloc();
}

psimplex_workproblem::~psimplex_workproblem()
{
  spmat_destroy(&a);
  spmat_destroy(&at);
}

simplexprobt psimplex_workproblem::problem() const
{
  return {m,          n,          a,          cc.data(),  c.data(),   cfix,
          bkc.data(), blc.data(), buc.data(), bkx.data(), blx.data(), bux.data()};
}

simplexscaleprobt psimplex_workproblem::scaleproblem()
{
  return {m,          n,          &cfix,      cc.data(),  c.data(),   a,         at,
          bkc.data(), blc.data(), buc.data(), bkx.data(), blx.data(), bux.data()};
}

psimplex_luholder::~psimplex_luholder() { ludat_free(&lu); }

namespace {

// The cold start on the working copy; false when the run is left to
// psimplex_run (a failure here).
bool cold_run(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, const simplexprobt *prob,
              simplexsolt *sol, int32_t *iterations, int32_t *solstaout)
{
  psimplex_workproblem w(sys, prob);
  const int32_t m = w.m, n = w.n;
  simplexscaleprobt sp = w.scaleproblem();
  std::vector<double> r(std::max(m, 1), 1.0), s(std::max(n, 1), 1.0),
      work(3 * static_cast<size_t>(m) + 2 * n + 1);
  int32_t scaled = 0;
  double sigma = 1.0;
  simplexparamt sc = *par;
  sc.hotstart = 0;
  simplex_computescaling(sys, &sc, stat, &sp, &scaled, &sigma, r.data(), s.data(),
                         static_cast<int64_t>(work.size()), work.data());
  std::vector<double> xc(std::max(m, 1), 0.0), xx(std::max(n, 1), 0.0), y(std::max(m, 1), 0.0),
      slc(std::max(m, 1), 0.0), suc(std::max(m, 1), 0.0), slx(std::max(n, 1), 0.0),
      sux(std::max(n, 1), 0.0), xb(std::max(m, 1), 0.0);
  simplexscalesolt ss{xc.data(),  xx.data(),  y.data(),  slc.data(),
                      suc.data(), slx.data(), sux.data()};
  simplex_scale(sys, &sc, stat, &sp, &ss, scaled, 0, sigma, r.data(), s.data());
  // The slack basis with every variable at the bound nearest its cost's
  // pull (a free one at zero, superbasic).
  std::vector<int32_t> skc(std::max(m, 1), ZLM_SK_BAS), skx(std::max(n, 1), ZLM_SK_LOW),
      head(std::max(m, 1));
  for (int32_t i = 0; i < m; ++i) head[i] = i;
  for (int32_t j = 0; j < n; ++j) {
    const int32_t bk = w.bkx[j];
    if (bk == ZLM_BK_FX) {
      skx[j] = ZLM_SK_FIX;
      xx[j] = w.blx[j];
    } else if (bk == ZLM_BK_LO || (bk == ZLM_BK_RA && w.c[j] >= 0.0)) {
      skx[j] = ZLM_SK_LOW;
      xx[j] = w.blx[j];
    } else if (bk == ZLM_BK_UP || bk == ZLM_BK_RA) {
      skx[j] = ZLM_SK_UPR;
      xx[j] = w.bux[j];
    } else {
      skx[j] = ZLM_SK_SUPBAS;
      xx[j] = 0.0;
    }
  }
  for (int32_t j = 0; j < n; ++j)
    if (xx[j] != 0.0)
      for (int64_t e = w.a->begin[j]; e < w.a->end[j]; ++e)
        xb[w.a->index[e]] += w.a->value[e] * xx[j];
  for (int32_t i = 0; i < m; ++i) xc[i] = xb[i];
  stat->slot = 1;
  {
    std::vector<int32_t> iw(5 * static_cast<size_t>(m) + 2 * n + 1);
    int32_t count = 0;
    psimplex_crash(sys, &sc, stat, m, n, w.cc.data(), w.c.data(), w.a, w.at, w.bkc.data(),
                   w.blc.data(), w.buc.data(), w.bkx.data(), w.blx.data(), w.bux.data(), skc.data(),
                   skx.data(), xc.data(), xx.data(), head.data(), xb.data(), nullptr, &count,
                   nullptr, static_cast<int64_t>(iw.size()), iw.data(), 0, nullptr);
  }
  // With the duplicate-vector setting, the groups of parallel columns (a
  // constraint with its column singletons, parallel columns) give phase
  // two its long step.
  std::vector<int32_t> chainhead, chainnext, gbegin, gend, gmember;
  simplex_dupgroups groups{};
  if (par->colprep != 0 && n > 0) {
    chainhead.resize(n);
    chainnext.resize(n);
    const int32_t chains = simplex_finddupcols(w.a, n, 1e-10, chainhead.data(), chainnext.data());
    gbegin.resize(static_cast<size_t>(m) + n);
    gend.resize(gbegin.size());
    gmember.resize(gbegin.size());
    simplex_makedupgroups(m, n, w.cbeg.data(), w.cend.data(), w.cidx.data(), w.cval.data(),
                          w.bkc.data(), w.bkx.data(), chains, chainhead.data(), chainnext.data(),
                          gbegin.data(), gend.data(), gmember.data(), &groups);
  }
  psimplex_luholder lh;
  if (ludat_create(sys, std::max(m, 1), std::max(m, 1), &lh.lu) != 0) throw std::bad_alloc();
  const int32_t before = stat->iter[1];
  int32_t prosta = 0, solsta = 0;
  stat->slot = 1;
  psimplex_iterate(sys, par, stat, m, n, sigma, w.cfix, w.cc.data(), w.c.data(), w.a, w.bkc.data(),
                   w.blc.data(), w.buc.data(), w.bkx.data(), w.blx.data(), w.bux.data(), 1, &prosta,
                   &solsta, skc.data(), skx.data(), xc.data(), xx.data(), y.data(), head.data(),
                   xb.data(), lh.lu, -1, -1, groups.groups > 0 ? &groups : nullptr,
                   scaled ? r.data() : nullptr, scaled ? s.data() : nullptr);
  *iterations = stat->iter[1] - before;
  *solstaout = solsta;
  if (stat->trmcode != 0 && stat->trmcode != 2 && stat->trmcode != 15) return false;
  simplex_unscale(sys, &sc, stat, &sp, &ss, scaled, sigma, r.data(), s.data());
  std::copy(skc.begin(), skc.begin() + m, sol->skc);
  std::copy(skx.begin(), skx.begin() + n, sol->skx);
  if (sol->xc) std::copy(xc.begin(), xc.begin() + m, sol->xc);
  if (sol->xx) std::copy(xx.begin(), xx.begin() + n, sol->xx);
  if (stat->trmcode == 2) {
    sol->prosta = sol->solsta = 0;
    return true;
  }
  return true;
}

}  // namespace

void psimplex_solve(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                    const simplexprobt *prob, int32_t hotstart, simplexsolt *sol)
{
  if (hotstart || prob->numcon == 0) {
    psimplex_run(sys, par, stat, prob, hotstart, sol);
    return;
  }
  const int32_t m = prob->numcon, n = prob->numvar;
  std::vector<int32_t> skc, skx;
  std::vector<double> xc, xx;
  simplexsolt run = *sol;
  int32_t iterations = 0;
  bool done = false, finished = false;
  sol->prosta = sol->solsta = 0;
  stat->trmcode = 0;
  stat->iter[1] = stat->infiter[1] = stat->degiter[1] = stat->boundswaps[1] = 0;
  stat->badevents[1] = stat->refactors[1] = 0;
  try {
    skc.assign(m, ZLM_SK_BAS);
    skx.assign(std::max(n, 1), ZLM_SK_LOW);
    xc.assign(m, 0.0);
    xx.assign(std::max(n, 1), 0.0);
    simplexsolt keys = *sol;
    keys.skc = skc.data();
    keys.skx = skx.data();
    keys.xc = xc.data();
    keys.xx = xx.data();
    int32_t solsta = 0;
    done = cold_run(sys, par, stat, prob, &keys, &iterations, &solsta);
    if (done && (stat->trmcode == 2 || stat->trmcode == 15)) {
      // The iteration limit: the point reached, without a status; an
      // objective limit: the primal feasible point reached.
      if (sol->skc) std::copy(skc.begin(), skc.end(), sol->skc);
      if (sol->skx) std::copy(skx.begin(), skx.begin() + n, sol->skx);
      if (sol->xc) std::copy(xc.begin(), xc.end(), sol->xc);
      if (sol->xx) std::copy(xx.begin(), xx.begin() + n, sol->xx);
      // Its heading: the basic constraints, then the basic variables.
      if (sol->basis) {
        int32_t p = 0;
        for (int32_t k = 0; k < m + n && p < m; ++k)
          if ((k < m ? skc[k] : skx[k - m]) == ZLM_SK_BAS) sol->basis[p++] = k;
        while (p < m) sol->basis[p++] = m + n;
      }
      if (stat->trmcode == 15 && solsta == 2) {
        sol->prosta = sol->solsta = 2;
        double obj = prob->cfix;
        for (int32_t i = 0; i < m && prob->cc; ++i) obj += prob->cc[i] * xc[i];
        for (int32_t j = 0; j < n; ++j) obj += prob->c[j] * xx[j];
        sol->primobj = obj;
      }
      stat->iter[2] = stat->iter[1];
      return;
    }
    if (done && solsta == 1) {
      // The optimal basis of the scaled run is handed to the main run on
      // the problem as given, which decides the status and refines the
      // values and duals (it steps on when the basis misses there).
      finished = true;
    }
  } catch (const std::bad_alloc &) {
    finished = false;
  }
  if (finished) {
    // On the caller's arrays where there are some, else on the keys and
    // values of the scaled run.
    simplexsolt hot = *sol;
    const auto through = [](auto *given, auto &local, int32_t size) {
      if (!given) return local.data();
      std::copy(local.begin(), local.begin() + size, given);
      return given;
    };
    hot.skc = through(sol->skc, skc, m);
    hot.skx = through(sol->skx, skx, n);
    hot.xc = through(sol->xc, xc, m);
    hot.xx = through(sol->xx, xx, n);
    simplexparamt hp = *par;
    hp.hotstart = 1;
    const int32_t cold = stat->iter[1];
    stat->trmcode = 0;
    psimplex_run(sys, &hp, stat, prob, 1, &hot);
    hot.skc = sol->skc;
    hot.skx = sol->skx;
    hot.xc = sol->xc;
    hot.xx = sol->xx;
    const int32_t t = stat->trmcode;
    if (hot.solsta != 0 || (t >= 1 && t <= 5)) {
      *sol = hot;
      stat->iter[2] += cold;
      stat->iter[1] = stat->iter[2];
      return;
    }
    // The basis did not serve the problem as given (a start the hot start
    // refuses there, or numerical trouble from it): the main run decides
    // from the slack basis, as after a failure of the iteration.
    stat->iter[1] = cold + stat->iter[2];
  }
  // A stop asked by the progress function ends the run here; anything else
  // (an infeasible or unbounded problem, a failure) is decided by the main
  // run from the slack basis.
  if (stat->trmcode == 3 || stat->trmcode == 4 || stat->trmcode == 5) {
    stat->iter[2] = stat->iter[1];
    return;
  }
  iterations = stat->iter[1];
  stat->trmcode = 0;
  psimplex_run(sys, par, stat, prob, 0, &run);
  *sol = run;
  stat->iter[2] += iterations;
  stat->iter[1] = stat->iter[2];
}
