// Complemented mixed-integer rounding cuts.
//
// Positions 0..n-1 are the problem's variables, n+i the slack of row i
// (its activity, bounded by the row's bounds). From a start row the
// separator aggregates at most five rows, eliminating one continuous
// variable that lies strictly between its bounds per step. After each step
// every position is put on a bound (a simple bound, or for a continuous
// variable a variable-bound row x >= d z + k / x <= d z + k with z integer),
// which gives sum a_p y_p = beta over complemented y >= 0. For a sign s and
// a divisor delta the mixed-integer rounding of s/delta times that equation,
//   sum_int (floor(a) + max(0, f_a - f0) / (1 - f0)) y + sum_cont min(0, a) / (1 - f0) y
//     <= floor(beta),   f0 = frac(beta),
// holds for every integer solution; the most efficacious trial is turned
// back into the variables, slacks are replaced by their rows and tiny
// coefficients are relaxed away with the bounds.
//
// Start rows are taken in the order of their scores (dual, fractionality,
// slack). Each start row is aggregated in up to three passes that prefer
// different rows to eliminate with; per sign, the candidate with the fewest
// continuous variables away from 0 is offered. At the root the objective,
// bounded by the incumbent's cutoff and the relaxation's bound, is a row
// like the others.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <numeric>

#include "cmio/include/aggrdrop.h"
#include "cmio/include/miomem.h"
#include "cmio/include/miorelax.h"
#include "cmio/include/miores.h"
#include "cmio/include/separator.h"
#include "cmio/include/zlmipqueue.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double eps = 1e-9;
// The highest rank of a Gomory cut.
constexpr int32_t gmimaxrank = 20;

// The bound a position is complemented at.
struct ZLMI_cmir_bound {
  int32_t kind = 2;  // 0 variable bound, 1 simple bound, 2 none
  int32_t dir = 0;   // +1 at a lower bound, -1 at an upper bound
  double value = 0;  // simple bound, or the constant k of the relation
  double d = 0;
  int32_t z = -1;
};

struct cmirparams {
  double frac_min = 0.001, frac_max = 0.999;
  int32_t max_cuts = 20000;
  int64_t work_limit = 50000000000LL;
  int32_t passes = 3;  // aggregation passes per start row
  // An aggregation whose substituted row reaches this many nonzeros (or any
  // aggregation on a problem of more than a million) goes on incrementally.
  int32_t incrementalnz = 51;
};

struct ZLMI_sparserow;
int32_t ZLMI_sparserow_create(ZLMI_bufferstore *store, int32_t size, ZLMI_sparserow *row);
void ZLMI_sparserow_free(ZLMI_sparserow *row);

// A sparse row over the positions, dense by position with a list. Its
// dense arrays are lent by a buffer store (ZLMI_sparserow_create) and go
// back to it when the row is freed or goes.
struct ZLMI_sparserow {
  double *val = nullptr;  // zero off the list
  char *flag = nullptr;   // 1 on the list
  std::vector<int32_t> pos;
  double rhs = 0.0;
  // A bound on the rounding in rhs: eps times the terms moved into it. A
  // side that fixed terms cancel from far beyond its size keeps only that.
  double err = 0.0;
  ZLMI_bufferstore *store = nullptr;  // the lender, null while the row is not made
  ZLMI_sparserow() = default;
  ~ZLMI_sparserow() { ZLMI_sparserow_free(this); }
  ZLMI_sparserow(const ZLMI_sparserow &) = delete;
  ZLMI_sparserow &operator=(const ZLMI_sparserow &) = delete;
  bool made() const { return store != nullptr; }
  void add(int32_t p, double v)
  {
    if (!flag[p]) {
      flag[p] = 1;
      pos.push_back(p);
    }
    val[p] += v;
  }
  void clear()
  {
    for (int32_t p : pos) {
      val[p] = 0.0;
      flag[p] = 0;
    }
    pos.clear();
    rhs = 0.0;
    err = 0.0;
  }
  void copyfrom(const ZLMI_sparserow &o)
  {
    clear();
    for (int32_t p : o.pos) add(p, o.val[p]);
    rhs = o.rhs;
    err = o.err;
  }
};

// A cleared row over size positions with right-hand side 0, its arrays lent
// by the store (a row made before is freed first); 1 when out of space, the
// row then not made.
int32_t ZLMI_sparserow_create(ZLMI_bufferstore *store, int32_t size, ZLMI_sparserow *row)
{
  ZLMI_sparserow_free(row);
  if (ZLMI_bufferstore_getarray(store, &row->val, size, false) ||
      ZLMI_bufferstore_getarray(store, &row->flag, size, false)) {
    ZLMI_bufferstore_putarray(store, &row->val, false);
    ZLMI_bufferstore_putarray(store, &row->flag, false);
    return ZLMI_RES_ERR_SPACE;
  }
  std::fill(row->val, row->val + size, 0.0);
  std::fill(row->flag, row->flag + size, 0);
  row->pos.clear();
  row->rhs = 0.0;
  row->err = 0.0;
  row->store = store;
  return ZLMI_RES_OK;
}

// Gives the row's arrays back to their store; nothing for a row not made.
void ZLMI_sparserow_free(ZLMI_sparserow *row)
{
  if (!row->store) return;
  ZLMI_bufferstore_putarray(row->store, &row->flag, false);
  ZLMI_bufferstore_putarray(row->store, &row->val, false);
  row->pos.clear();
  row->rhs = 0.0;
  row->err = 0.0;
  row->store = nullptr;
}

// Scores of a row as a start row and as a row to eliminate with.
struct ZLMI_cmir_rowscore {
  double tight_order = 0.0;     // position + 1 for a tight row, else 0
  double tight_few_cont = 0.0;  // 100 for a tight row with at most one continuous variable
  double abs_dual = 0.0;
  double slack = inf;
  double dual_score = 0.0;
  double slack_by_norm = inf;         // slack / max(0.1, norm of the coefficients)
  double slack_by_norm_bounds = inf;  // the same with the finite sides in the norm
  double density = 0.0;
  double fractionality = 0.0;
  int32_t row_id = 0;
  char loose = 0, dense = 0;
  int32_t num_int = 0;
};

// Positive when row a is better than row b.
using rowcompare = int (*)(const ZLMI_cmir_rowscore &a, const ZLMI_cmir_rowscore &b);

// The divisors a search tries: the distinct |a| of integer entries strictly
// inside their bounds, at most capacity of them, and the largest |a| of the
// integer entries.
struct ZLMI_cmir_divisors {
  std::vector<double> values;
  std::vector<double> sorted;  // the values in increasing order, for the duplicate test
  double amax = 0.0;
  size_t capacity = 0;
};

// What the divisor search needs of the substituted row: its integer
// entries with their complemented values, the continuous entries summed per
// sign of their coefficient, and the divisors to try.
struct ZLMI_cmir_intsummary {
  std::vector<double> coef, value;  // integer entries with a complemented value other than 0
  double neg_act = 0.0, neg_sq = 0.0, pos_act = 0.0, pos_sq = 0.0;
  int32_t neg_count = 0, pos_count = 0;
  ZLMI_cmir_divisors divisors;
};

void ZLMI_cmir_intsummary_free(ZLMI_cmir_intsummary *S);

struct ZLMI_cmir_work;
void ZLMI_cmirwork_free(ZLMI_cmir_work *w);

struct ZLMI_cmir_work {
  const ZLMI_sepdata *d = nullptr;
  const ZLMI_prob *P = nullptr;  // the rows: the problem's, at the root with the objective last
  int32_t n, m;
  int32_t q = 0;  // cut rows of the relaxation, positions n + m + k
  const std::vector<ZLMI_cut *> *cutrows = nullptr;
  std::vector<double> X, LB, UB;  // over all positions
  std::vector<char> isint;        // integer positions (integral complemented values)
  std::vector<ZLMI_cmir_bound> ch;
  // Variable-bound relations of the continuous variables: the optimizer's
  // when it has them, else derived here.
  const ZLMI_relations *rels = nullptr;
  ZLMI_relations own;
  std::vector<char> excluded, used;
  std::vector<ZLMI_cmir_rowscore> score;
  std::vector<double> rowdual;                // duals of the rows, 0 where unknown
  std::vector<int32_t> colcount, savedcount;  // rows of each column still usable to eliminate with
  // The lender of the rows' arrays: the separator's store, or own when the
  // work serves no separator.
  ZLMI_bufferstore *store = nullptr;
  ZLMI_bufferstore ownstore;
  ZLMI_sparserow agg, sub, cut, scratch;
  // The summary of the aggregation under way (ZLMI_cmir_aggregate).
  ZLMI_cmir_intsummary summary;
  int64_t work = 0;
  cmirparams par;
  ZLMI_cmir_work() = default;
  ~ZLMI_cmir_work()
  {
    ZLMI_cmirwork_free(this);
    ZLMI_bufferstore_release(&ownstore);
  }
  ZLMI_cmir_work(const ZLMI_cmir_work &) = delete;
  ZLMI_cmir_work &operator=(const ZLMI_cmir_work &) = delete;
};

// Makes the work's rows over size positions from the store (null: the
// work's own); 1 when out of space, the rows then not made.
int32_t ZLMI_cmirwork_create(ZLMI_cmir_work *w, ZLMI_bufferstore *store, int32_t size)
{
  ZLMI_cmirwork_free(w);
  w->store = store ? store : &w->ownstore;
  for (ZLMI_sparserow *r : {&w->agg, &w->sub, &w->cut, &w->scratch})
    if (ZLMI_sparserow_create(w->store, size, r)) {
      ZLMI_cmirwork_free(w);
      return ZLMI_RES_ERR_SPACE;
    }
  return ZLMI_RES_OK;
}

// Gives the rows back (the last made first).
void ZLMI_cmirwork_free(ZLMI_cmir_work *w)
{
  for (ZLMI_sparserow *r : {&w->scratch, &w->cut, &w->sub, &w->agg}) ZLMI_sparserow_free(r);
  ZLMI_cmir_intsummary_free(&w->summary);
}

double ZLMI_fracpart(double v) { return v - std::floor(v); }

// Variable-bound relations from rows with one continuous and one integer
// variable: a x + c z <= b gives x <= (b - c z) / a for a > 0, x >= ... for a < 0.
void findvarbounds(ZLMI_cmir_work &w)
{
  if (w.d->rels && w.d->rels->withvbs) {
    w.rels = w.d->rels;
    return;
  }
  ZLMI_relations_reset(&w.own, w.n);
  if (ZLMI_relations_derivevbs(&w.own, *w.d->prob)) throw std::bad_alloc();
  w.rels = &w.own;
}

// The bound of one side of position p (side +1 lower, -1 upper) with the
// distance h of x to it: the simple bound, or for a continuous variable the
// nearest variable-bound relation when it lies strictly nearer. Kind 2 and
// h = inf when the side has none.
ZLMI_cmir_bound ZLMI_cmir_boundside(const ZLMI_cmir_work &w, int32_t p, int32_t side, double *h)
{
  ZLMI_cmir_bound b;
  *h = inf;
  const double simple = side > 0 ? w.LB[p] : w.UB[p];
  if (std::isfinite(simple)) {
    b = {1, side, simple, 0.0, -1};
    *h = std::max(0.0, side * (w.X[p] - simple));
  }
  if (p >= w.n || w.P->isint[p]) return b;
  for (const ZLMI_vb &vb : side > 0 ? w.rels->vars[p].vlbs : w.rels->vars[p].vubs) {
    if (std::fabs(vb.coef) > 1e6) continue;
    const double hv = std::max(0.0, side * (w.X[p] - ZLMI_vb_eval(vb, w.X.data())));
    if (hv < *h - eps) {
      *h = hv;
      b = {0, side, vb.constant, vb.coef, vb.var};
    }
  }
  return b;
}

// The bound position p is complemented at: the side nearer to x by more
// than eps. At equal distances the side whose bound lies further inside the
// simple bounds, then the lower one unless only the upper side is a simple
// bound. Kind 2 when neither side has a bound.
ZLMI_cmir_bound ZLMI_cmir_choosebound(const ZLMI_cmir_work &w, int32_t p)
{
  double hl = inf, hu = inf;
  const ZLMI_cmir_bound lo = ZLMI_cmir_boundside(w, p, 1, &hl);
  const ZLMI_cmir_bound up = ZLMI_cmir_boundside(w, p, -1, &hu);
  if (up.kind == 2) return lo;
  if (lo.kind == 2) return up;
  if (hl < hu - eps) return lo;
  if (hu < hl - eps) return up;
  if (hl <= eps) {
    // At x on both sides: the side whose simple bound has the larger
    // reduced cost, the upper one at equal costs.
    const double rc = p < w.n && w.d->redcost ? w.d->redcost[p] : 0.0;
    const double rl = lo.kind == 1 ? std::max(0.0, rc) : 0.0;
    const double ru = up.kind == 1 ? std::max(0.0, -rc) : 0.0;
    return rl > ru + eps ? lo : up;
  }
  const auto at = [&](const ZLMI_cmir_bound &b) {
    return b.kind == 0 ? b.d * w.X[b.z] + b.value : b.value;
  };
  // An infinite simple bound on both sides compares as equal (NaN).
  const double gain = (at(lo) - w.LB[p]) - (w.UB[p] - at(up));
  if (gain > eps) return lo;
  if (gain < -eps) return up;
  return lo.kind == 1 || up.kind != 1 ? lo : up;
}

// Complements every position at its nearer bound; continuous variables may
// use a variable-bound relation when it lies strictly nearer than the simple
// bound.
void choosebounds(ZLMI_cmir_work &w)
{
  const int32_t N = w.n + w.m + w.q;
  w.ch.assign(N, ZLMI_cmir_bound{});
  for (int32_t p = 0; p < N; ++p) w.ch[p] = ZLMI_cmir_choosebound(w, p);
  // Integer positions: integer variables and slacks of rows over integer
  // variables with integral coefficients, when the chosen bound is integral.
  const ZLMI_prob &pr = *w.P;
  w.isint.assign(N, 0);
  for (int32_t p = 0; p < N; ++p) {
    if (w.ch[p].kind != 1) continue;
    const double k = w.ch[p].value, t = w.d->s->integral_bound_tol;
    if (k - std::floor(k + t) > t) continue;
    if (p < w.n) {
      w.isint[p] = pr.isint[p];
      continue;
    }
    const int32_t i = p - w.n;
    bool integral = true;
    if (i < w.m) {
      integral = pr.rowlinear[i] != 0;
      for (int64_t k = pr.rowbeg[i]; integral && k < pr.rowbeg[i + 1]; ++k)
        integral = pr.isint[pr.rowind[k]] && pr.rowval[k] == std::round(pr.rowval[k]);
    } else {
      const ZLMI_cut *c = (*w.cutrows)[i - w.m];
      for (size_t k = 0; integral && k < c->ind.size(); ++k)
        integral = pr.isint[c->ind[k]] && c->val[k] == std::round(c->val[k]);
    }
    w.isint[p] = integral;
  }
  // A relation is used only with an integer bounding variable.
  for (int32_t p = 0; p < w.n; ++p) {
    ZLMI_cmir_bound &c = w.ch[p];
    if (c.kind != 0 || w.isint[c.z]) continue;
    if (c.dir > 0)
      c = std::isfinite(w.LB[p]) ? ZLMI_cmir_bound{1, 1, w.LB[p], 0.0, -1} : ZLMI_cmir_bound{};
    else
      c = std::isfinite(w.UB[p]) ? ZLMI_cmir_bound{1, -1, w.UB[p], 0.0, -1} : ZLMI_cmir_bound{};
  }
}

// Removes the entry at list place q of row r.
void dropentry(ZLMI_sparserow *r, size_t q)
{
  const int32_t p = r->pos[q];
  r->val[p] = 0.0;
  r->flag[p] = 0;
  r->pos[q] = r->pos.back();
  r->pos.pop_back();
}

// The rounding of a term of size a as it moves into a right-hand side.
double roundingof(double a) { return std::numeric_limits<double>::epsilon() * a; }

// Whether the right-hand side of r scaled by mult keeps its fraction: its
// rounding, scaled, stays within 1e-7. (c0 of gmi_cancelledside2 reads
// -1e6 x0 - 2e-6 x2 - 1e-6 x4 = -999999.999998 with x0 = 1 fixed: the side
// 2e-6 left keeps 1e-10 of rounding, 1e-4 once divided by 1e-6, and its
// rounding cut x2 = -1, x4 = 0 off.)
bool sidekept(const ZLMI_sparserow &r, double mult) { return r.err * std::fabs(mult) <= 1e-7; }

// Cleaning of row r: fixed positions move into the right-hand side,
// entries within 1e-12 of 0 on positions with both bounds finite are
// dropped, their largest term counted as the side's error, and the
// positions are sorted in decreasing order. A tiny entry on a position
// without a bound stays, as its term may hold any part of the row: the
// slack of 3e5 x4 + 3e-7 x5 = 13274994.057147 (x5 >= 0), aggregated with
// the multiplier 1e-12, was dropped, the aggregation then read the row
// without it, and its cuts cut off the optimum 2.565e12 for 6.435e12.
void ZLMI_sparserow_clean(const ZLMI_cmir_work &w, ZLMI_sparserow *r)
{
  std::vector<int32_t> &pos = r->pos;
  for (size_t q = pos.size(); q-- > 0;) {
    const int32_t j = pos[q];
    const double v = r->val[j];
    const double l = w.LB[j], u = w.UB[j];
    if (l == u) {
      r->rhs -= v * l;
      r->err += roundingof(std::fabs(v * l) + std::fabs(r->rhs));
    } else if (!ZLMI_aggr_droptiny(v, l, u, &r->err)) {
      continue;
    }
    dropentry(r, q);
  }
  std::sort(pos.begin(), pos.end(), std::greater<>());
}

// agg += lambda * (row i - slack i); fixed positions go to the right-hand side.
void ZLMI_cmir_addrow(ZLMI_cmir_work &w, int32_t i, double lambda)
{
  const ZLMI_prob &p = *w.P;
  if (std::fabs(lambda) >= w.d->s->smalltol) {
    for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k)
      w.agg.add(p.rowind[k], lambda * p.rowval[k]);
    w.agg.add(w.n + i, -lambda);
    w.work += 2 * (p.rowbeg[i + 1] - p.rowbeg[i]);
  }
  ZLMI_sparserow_clean(w, &w.agg);
}

// Bound substitution of the row r in place (complemented coefficients);
// false when a position has no bound.
bool ZLMI_sparserow_substitute(ZLMI_cmir_work &w, ZLMI_sparserow *r)
{
  // Continuous positions first: their relations add to integer variables,
  // which are substituted afterwards.
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t q = 0; q < r->pos.size(); ++q) {
      const int32_t p = r->pos[q];
      if ((pass == 0) == (w.isint[p] != 0)) continue;
      const ZLMI_cmir_bound &c = w.ch[p];
      if (c.kind == 2) return false;
      const double a = r->val[p];
      r->rhs -= a * c.value;
      r->err += roundingof(std::fabs(a * c.value) + std::fabs(r->rhs));
      r->val[p] = c.dir * a;
      if (c.kind == 0) r->add(c.z, a * c.d);
    }
  }
  w.work += static_cast<int64_t>(r->pos.size());
  return true;
}

// Bound substitution of agg into sub.
bool substitute(ZLMI_cmir_work &w)
{
  w.sub.copyfrom(w.agg);
  return ZLMI_sparserow_substitute(w, &w.sub);
}

double complemented(const ZLMI_cmir_work &w, int32_t p)
{
  const ZLMI_cmir_bound &c = w.ch[p];
  const double b = c.kind == 0 ? c.d * w.X[c.z] + c.value : c.value;
  return std::max(0.0, c.dir > 0 ? w.X[p] - b : b - w.X[p]);
}

double roundcoef(double a, bool isint, double f0)
{
  if (isint) return std::floor(a) + std::max(0.0, ZLMI_fracpart(a) - f0) / (1.0 - f0);
  return std::min(0.0, a) / (1.0 - f0);
}

// The mixed-integer rounding of s * mult times the substituted row, whose
// scaled right-hand side b has the fractional part f0, into w.cut in plain
// variables (and slacks): each complemented coefficient is rounded and the
// complementation undone, a relation's part going to its bounding variable.
void ZLMI_sparserow_mir(ZLMI_cmir_work &w, double s, double mult, double b, double f0)
{
  w.cut.clear();
  w.cut.rhs = std::floor(b);
  for (int32_t p : w.sub.pos) {
    const double g = roundcoef(s * mult * w.sub.val[p], w.isint[p] != 0, f0);
    if (g == 0.0) continue;
    const ZLMI_cmir_bound &c = w.ch[p];
    // g y with y = dir (x - bound), bound = d z + k or the simple bound.
    w.cut.add(p, c.dir * g);
    w.cut.rhs += c.dir * g * c.value;
    if (c.kind == 0) w.cut.add(c.z, -c.dir * g * c.d);
  }
}

// Rounds s * mult * sub into cut in plain variables, replaces the slacks by
// their rows and relaxes tiny coefficients away; false when no cut.
bool ZLMI_cmir_round(ZLMI_cmir_work &w, double s, double mult)
{
  const ZLMI_prob &pr = *w.P;
  const double b = w.sub.rhs * s * mult;
  const double f0 = ZLMI_fracpart(b);
  if (!(f0 > w.par.frac_min && f0 < w.par.frac_max)) return false;
  ZLMI_sparserow_mir(w, s, mult, b, f0);
  // The size of the terms each coefficient is summed from, so that the
  // noise of their cancellation can be told from a coefficient.
  ZLMI_sparserow &terms = w.scratch;
  terms.clear();
  for (int32_t p : w.cut.pos) terms.add(p, std::fabs(w.cut.val[p]));
  // Slacks are replaced by their rows.
  for (size_t q = 0; q < w.cut.pos.size();) {
    const int32_t p = w.cut.pos[q];
    if (p < w.n) {
      ++q;
      continue;
    }
    const double v = w.cut.val[p];
    dropentry(&w.cut, q);
    const int32_t i = p - w.n;
    const auto replace = [&](int32_t j, double a) {
      w.cut.add(j, v * a);
      terms.add(j, std::fabs(v * a));
    };
    if (i < w.m) {
      for (int64_t k = pr.rowbeg[i]; k < pr.rowbeg[i + 1]; ++k) replace(pr.rowind[k], pr.rowval[k]);
    } else {
      const ZLMI_cut *c = (*w.cutrows)[i - w.m];
      for (size_t k = 0; k < c->ind.size(); ++k) replace(c->ind[k], c->val[k]);
    }
  }
  // Tiny coefficients are relaxed away with the bounds. One without the
  // bound goes only as the noise of the slacks' cancellation, within the
  // rounding of its terms: 4.4e-13 on a variable without an upper bound at
  // 4.7e6 held 2e-6 of the cut, which its removal cut off the optimum by.
  for (size_t q = w.cut.pos.size(); q-- > 0;) {
    const int32_t p = w.cut.pos[q];
    const double v = w.cut.val[p];
    if (std::fabs(v) > w.d->s->smalltol) continue;
    const double bd = v > 0 ? w.LB[p] : w.UB[p];
    if (std::isfinite(bd))
      w.cut.rhs -= v * bd;
    else if (std::fabs(v) > 1e-12 || std::fabs(v) > 16.0 * roundingof(terms.val[p]))
      return false;
    dropentry(&w.cut, q);
  }
  return !w.cut.pos.empty() && std::isfinite(w.cut.rhs);
}

// The cut of the candidate s * mult * sub; a scaled right-hand side within
// 1e-6 of an integer never rounds.
bool ZLMI_cmir_finish(ZLMI_cmir_work &w, double s, double mult)
{
  const double b = w.sub.rhs * s * mult;
  if (!std::isfinite(b) || std::fabs(b - std::round(b)) <= 1e-6) return false;
  if (!sidekept(w.sub, mult)) return false;
  return ZLMI_cmir_round(w, s, mult);
}

// Efficacy of the row sum val[k] x[ind[k]] <= up at x: its violation over
// the Euclidean norm of its coefficients (at least 1e-9).
double ZLMI_con_efficacy(const std::vector<int32_t> &ind, const std::vector<double> &val,
                         const double *x, double up)
{
  double act = 0.0, sq = 0.0;
  for (size_t k = 0; k < ind.size(); ++k) {
    act += val[k] * x[ind[k]];
    sq += val[k] * val[k];
  }
  return std::max(act - up, 0.0) / std::max(std::sqrt(sq), 1e-9);
}

// Hands the cut over when it is efficacious at x and numerically sound.
int32_t ZLMI_cmir_addcut(ZLMI_cmir_work &w, ZLMI_separator *sep, int32_t rank = 1)
{
  std::vector<int32_t> ind;
  std::vector<double> val;
  double maxabs = 0.0, minabs = inf;
  for (int32_t p : w.cut.pos) {
    const double v = w.cut.val[p];
    ind.push_back(p);
    val.push_back(v);
    maxabs = std::max(maxabs, std::fabs(v));
    minabs = std::min(minabs, std::fabs(v));
  }
  if (maxabs > 1e6 * minabs) return 0;
  // A relative margin keeps the cut valid despite rounding in its arithmetic.
  const double up = w.cut.rhs + 1e-9 * std::max(1.0, std::fabs(w.cut.rhs));
  if (ZLMI_con_efficacy(ind, val, w.X.data(), up) < w.d->s->cut_min_efficacy) return 0;
  return ZLMI_separator_addcut(sep, ind.data(), val.data(), static_cast<int32_t>(ind.size()), up,
                               rank);
}

// Row order of the start rows: rows that are not loose, then rows that are
// not dense, then by dual score, fractionality, slack over the norm,
// density and row id.
int ZLMI_cmir_comparerows(const ZLMI_cmir_rowscore &a, const ZLMI_cmir_rowscore &b)
{
  if (a.loose != b.loose) return a.loose ? -1 : 1;
  if (a.dense != b.dense) return a.dense ? -1 : 1;
  if (a.dual_score != b.dual_score) return a.dual_score > b.dual_score ? 1 : -1;
  if (a.fractionality != b.fractionality) return a.fractionality > b.fractionality ? 1 : -1;
  if (a.slack_by_norm != b.slack_by_norm) return a.slack_by_norm < b.slack_by_norm ? 1 : -1;
  if (a.density != b.density) return a.density < b.density ? 1 : -1;
  if (a.row_id != b.row_id) return a.row_id < b.row_id ? 1 : -1;
  return 0;
}

// The second pass prefers tight rows late in the problem's order.
int ZLMI_cmir_comparetight(const ZLMI_cmir_rowscore &a, const ZLMI_cmir_rowscore &b)
{
  if (a.dense != b.dense) return a.dense ? -1 : 1;
  if (a.tight_order != b.tight_order) return a.tight_order > b.tight_order ? 1 : -1;
  return 0;
}

// Later passes prefer tight rows with at most one continuous variable.
int ZLMI_cmir_comparetightfew(const ZLMI_cmir_rowscore &a, const ZLMI_cmir_rowscore &b)
{
  if (a.dense != b.dense) return a.dense ? -1 : 1;
  if (a.tight_few_cont != b.tight_few_cont) return a.tight_few_cont > b.tight_few_cont ? 1 : -1;
  return 0;
}

// An empty divisor list with room for capacity divisors.
void ZLMI_cmir_divisors_create(ZLMI_cmir_divisors *D, size_t capacity)
{
  D->values.clear();
  D->sorted.clear();
  D->values.reserve(capacity);
  D->sorted.reserve(capacity);
  D->amax = 0.0;
  D->capacity = capacity;
}

// An empty summary of the work's substituted rows: room for every position
// in its entry arrays and for 5 divisors per integer variable and 5 more.
// It lasts for one execution; a summary made afresh keeps its room.
void ZLMI_cmir_intsummary_create(const ZLMI_cmir_work &w, ZLMI_cmir_intsummary *S)
{
  const size_t size = static_cast<size_t>(w.n) + static_cast<size_t>(w.m);
  S->coef.clear();
  S->value.clear();
  S->coef.reserve(size);
  S->value.reserve(size);
  S->neg_act = S->neg_sq = S->pos_act = S->pos_sq = 0.0;
  S->neg_count = S->pos_count = 0;
  ZLMI_cmir_divisors_create(&S->divisors, 5 * static_cast<size_t>(w.P->numint()) + 5);
}

void ZLMI_cmir_intsummary_free(ZLMI_cmir_intsummary *S) { *S = ZLMI_cmir_intsummary{}; }

// Puts in (sign +1) or takes out (sign -1) the part of the entry at p with
// coefficient a: an integer entry's coefficient and complemented value
// (taken out by an exact match), a continuous entry's share of the sums of
// its sign, and the counts. A divisor, once listed, stays; the largest
// coefficient only grows.
void summaryentry(ZLMI_cmir_work &w, ZLMI_cmir_intsummary *S, int32_t p, double a, int32_t sign)
{
  if (a == 0.0) return;
  const double t = complemented(w, p);
  if (w.isint[p]) {
    if (p < w.n) S->neg_count += sign, S->pos_count += sign;
    if (t != 0.0 && sign > 0) {
      S->coef.push_back(a);
      S->value.push_back(t);
    } else if (t != 0.0) {
      for (size_t k = S->coef.size(); k-- > 0;)
        if (S->coef[k] == a && S->value[k] == t) {
          S->coef[k] = S->coef.back();
          S->value[k] = S->value.back();
          S->coef.pop_back();
          S->value.pop_back();
          break;
        }
    }
    if (sign < 0) return;
    const double aa = std::fabs(a);
    ZLMI_cmir_divisors &D = S->divisors;
    D.amax = std::max(D.amax, aa);
    if (aa > eps && w.X[p] > w.LB[p] + eps && w.X[p] < w.UB[p] - eps &&
        D.values.size() < D.capacity) {
      const auto it = std::lower_bound(D.sorted.begin(), D.sorted.end(), aa - eps);
      if (it == D.sorted.end() || *it > aa + eps) {
        D.sorted.insert(it, aa);
        D.values.push_back(aa);
      }
      ++w.work;
    }
    return;
  }
  if (p < w.n) (a < 0.0 ? S->neg_count : S->pos_count) += sign;
  if (t == 0.0) return;
  if (a < 0.0) {
    S->neg_act += sign * a * t;
    S->neg_sq += sign * a * a;
  } else {
    S->pos_act -= sign * a * t;
    S->pos_sq += sign * a * a;
  }
}

void summarize(ZLMI_cmir_work &w, ZLMI_cmir_intsummary *S)
{
  ZLMI_cmir_intsummary_create(w, S);
  for (int32_t p : w.sub.pos) summaryentry(w, S, p, w.sub.val[p], 1);
}

struct trialbest {
  double efficacy = 1e-6, mult = 1.0;
  int32_t size = 0;  // carried from one trial series to the next
  bool found = false;
};

// One divisor trial: the efficacy in complemented space of the rounding of
// s * mult times the substituted row, taken when better than the best, or
// equal to it with more entries.
void ZLMI_cmir_trydivisor(const ZLMI_cmir_work &w, const ZLMI_cmir_intsummary &S, double s,
                          double mult, trialbest *best)
{
  const double b = w.sub.rhs * s * mult;
  if (!std::isfinite(b) || !sidekept(w.sub, mult)) return;
  const double f0 = ZLMI_fracpart(b);
  if (std::min(f0, 1.0 - f0) <= 1e-6) return;
  if (!(f0 > w.par.frac_min && f0 < w.par.frac_max)) return;
  double sq = 0.0, gt = 0.0;
  for (size_t k = 0; k < S.coef.size(); ++k) {
    const double g = roundcoef(s * S.coef[k] * mult, true, f0);
    sq += g * g;
    gt += g * S.value[k];
  }
  const double c = (mult / (1.0 - f0)) * (mult / (1.0 - f0));
  const double contsq = s > 0 ? S.neg_sq : S.pos_sq, contact = s > 0 ? S.neg_act : S.pos_act;
  const int32_t size = s > 0 ? S.neg_count : S.pos_count;
  const double norm = std::sqrt(c * contsq + sq);
  const double violation = gt + contact * mult / (1.0 - f0) - std::floor(b);
  const double efficacy = std::max(violation, 0.0) / std::max(norm, 1.0);
  const bool better = efficacy > best->efficacy + eps;
  const bool wider =
      efficacy > 1e-6 + eps && std::fabs(efficacy - best->efficacy) <= eps && size > best->size;
  if (!better && !wider) return;
  best->efficacy = efficacy;
  best->mult = mult;
  best->size = size;
  best->found = true;
}

// The trial series of one sign: the multiplier 1, the inverses of the
// divisors, 1/(max |a| + 1), and halvings of the best of those.
void divisorsearch(ZLMI_cmir_work &w, const ZLMI_cmir_intsummary &S, double s, trialbest *best)
{
  best->efficacy = 1e-6;
  best->mult = 1.0;
  best->found = false;
  ZLMI_cmir_trydivisor(w, S, s, 1.0, best);
  const ZLMI_cmir_divisors &D = S.divisors;
  const size_t nd = std::min<size_t>(D.values.size(), 1000000);
  for (size_t k = 0; k < nd; ++k) ZLMI_cmir_trydivisor(w, S, s, 1.0 / D.values[k], best);
  if (D.amax > 1e-6) ZLMI_cmir_trydivisor(w, S, s, 1.0 / (D.amax + 1.0), best);
  const double m = best->mult;
  for (double f : {0.5, 0.25, 0.125}) ZLMI_cmir_trydivisor(w, S, s, m * f, best);
  w.work += static_cast<int64_t>(nd) + 3;
}

// Continuous variables of the substituted row with a value other than 0.
int32_t continuouscount(const ZLMI_cmir_work &w)
{
  int32_t k = 0;
  for (int32_t p : w.sub.pos)
    k += p < w.n && !w.P->isint[p] && w.sub.val[p] != 0.0 && w.X[p] != 0.0;
  return k;
}

// Marks a row used for the aggregation; its variables lose a usable row.
void ZLMI_cmir_userow(ZLMI_cmir_work &w, int32_t i, bool use)
{
  const ZLMI_prob &p = *w.P;
  w.used[i] = use;
  for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k) {
    const int32_t j = p.rowind[k];
    w.colcount[j] = use ? w.colcount[j] - 1 : w.savedcount[j];
  }
  w.work += 2 * (p.rowbeg[i + 1] - p.rowbeg[i]);
}

// The row to eliminate variable j (aggregated coefficient a) with: the best
// unused row among the first 100 of its column whose multiplier stays within
// a range of 1e5 of those used so far and whose slack, scaled by it, stays
// below 0.5. -1 when none.
int32_t ZLMI_cmir_chooserow(ZLMI_cmir_work &w, int32_t j, double a, rowcompare better,
                            double minmult, double maxmult, double *coef)
{
  const ZLMI_prob &p = *w.P;
  const int64_t end = std::min(p.colbeg[j + 1], p.colbeg[j] + 100);
  int32_t held = -1;
  for (int64_t k = p.colbeg[j]; k < end; ++k) {
    const int32_t i = p.colind[k];
    w.work += 6;
    if (w.used[i] || w.excluded[i] || p.colval[k] == 0.0) continue;
    if (held >= 0 && better(w.score[i], w.score[held]) <= 0) continue;
    const double g = std::fabs(a / p.colval[k]);
    if (g < maxmult / 1e5 || g > minmult * 1e5 || g * w.score[i].slack_by_norm_bounds >= 0.5)
      continue;
    held = i;
    *coef = p.colval[k];
    w.work += 2;
  }
  return held;
}

// The next continuous variable *var of the aggregated row agg to
// eliminate: the farthest from its bound among at most ten candidates, a
// nearly as far one when its row is better.
bool chooseelimination(ZLMI_cmir_work &w, const ZLMI_sparserow &agg, rowcompare better,
                       double minmult, double maxmult, int32_t *row, int32_t *var, double *lambda)
{
  const ZLMI_prob &p = *w.P;
  std::vector<std::pair<double, int32_t>> cand;
  for (int32_t j : agg.pos) {
    if (j >= w.n || p.isint[j] || w.colcount[j] <= 0 || std::fabs(agg.val[j]) <= 1e-6) continue;
    const double dist = w.ch[j].kind == 2 ? 1e300 : complemented(w, j);
    if (dist > eps) cand.push_back({dist, j});
  }
  std::sort(cand.begin(), cand.end(), [](const auto &x, const auto &y) {
    return x.first != y.first ? x.first > y.first : x.second < y.second;
  });
  w.work += 2 * static_cast<int64_t>(cand.size());
  if (cand.size() > 10) cand.resize(10);
  *row = -1;
  double chosendist = 0.0;
  for (const auto &[dist, j] : cand) {
    if (*row >= 0 && std::fabs(dist - chosendist) >= 0.1) break;
    double coef = 0.0;
    const int32_t i = ZLMI_cmir_chooserow(w, j, agg.val[j], better, minmult, maxmult, &coef);
    if (i < 0 || (*row >= 0 && better(w.score[i], w.score[*row]) <= 0)) continue;
    *row = i;
    *var = j;
    *lambda = -agg.val[j] / coef;
    chosendist = dist;
  }
  return *row >= 0;
}

// The candidates of one pass: per sign the substituted row to round, its
// multiplier (-1: none) and its continuous count.
struct passslots {
  ZLMI_sparserow row[2];
  double mult[2] = {-1.0, -1.0};
  int32_t count[2] = {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()};
};

// Incremental mode: row i, loaded and substituted on its own, is merged
// into the substituted aggregated row sub with the multiplier that cancels
// variable j there, and the summary follows every entry the merge changes.
// False when the row cannot be substituted.
bool mergerow(ZLMI_cmir_work &w, int32_t i, int32_t j, ZLMI_cmir_intsummary *S, double *lambda)
{
  const ZLMI_prob &p = *w.P;
  ZLMI_sparserow &r = w.scratch;
  r.clear();
  for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k) {
    const int32_t q = p.rowind[k];
    if (w.LB[q] == w.UB[q]) {
      r.rhs -= p.rowval[k] * w.LB[q];
      r.err += roundingof(std::fabs(p.rowval[k] * w.LB[q]) + std::fabs(r.rhs));
    } else
      r.add(q, p.rowval[k]);
  }
  // The row reads a x - s = 0 with s its slack; an equality's slack is fixed.
  const int32_t slack = w.n + i;
  if (w.LB[slack] == w.UB[slack]) {
    r.rhs += w.LB[slack];
    r.err += roundingof(std::fabs(w.LB[slack]) + std::fabs(r.rhs));
  } else
    r.add(slack, -1.0);
  std::sort(r.pos.begin(), r.pos.end(), std::greater<>());
  if (!ZLMI_sparserow_substitute(w, &r) || !std::isfinite(r.rhs) || r.val[j] == 0.0) return false;
  *lambda = -w.sub.val[j] / r.val[j];
  for (int32_t q : r.pos) {
    if (r.val[q] == 0.0) continue;
    const double old = w.sub.val[q];
    double now = q == j ? 0.0 : old + *lambda * r.val[q];
    if (std::fabs(now) <= 1e-12) now = 0.0;
    summaryentry(w, S, q, old, -1);
    w.sub.add(q, now - old);
    w.sub.val[q] = now;
    summaryentry(w, S, q, now, 1);
  }
  w.sub.rhs += *lambda * r.rhs;
  w.sub.err += std::fabs(*lambda) * r.err + roundingof(std::fabs(w.sub.rhs));
  std::vector<int32_t> &pos = w.sub.pos;
  for (size_t q = pos.size(); q-- > 0;)
    if (w.sub.val[pos[q]] == 0.0) {
      w.sub.flag[pos[q]] = 0;
      pos[q] = pos.back();
      pos.pop_back();
    }
  w.work += 2 * static_cast<int64_t>(r.pos.size());
  return true;
}

// One aggregation from start row r (already used): up to five steps, each
// with bound substitution and a divisor search per sign, then the
// elimination of one continuous variable. A pass after the first does not
// try the start row alone again. Once the substituted row is long (or the
// problem large) the aggregation goes on incrementally: the substituted
// row and its summary are kept and each new row is substituted alone and
// merged in. The rows used are appended to rows.
void ZLMI_cmir_aggregate(ZLMI_cmir_work &w, int32_t r, bool laterpass, rowcompare better,
                         passslots *slots, std::vector<int32_t> *rows)
{
  w.agg.clear();
  ZLMI_cmir_addrow(w, r, 1.0);
  double minmult = 1.0, maxmult = 1.0;
  trialbest best;
  // The summary is read only after a step summarized the substituted row.
  ZLMI_cmir_intsummary &S = w.summary;
  bool incremental = false;
  const bool large = w.P->rowind.size() > 1000000;
  for (int32_t step = 0; step < 5; ++step) {
    bool substituted = true;
    if (!incremental) {
      substituted = substitute(w);
      if (substituted) summarize(w, &S);
    }
    if (substituted && !(step == 0 && laterpass)) {
      for (int k = 0; k < 2; ++k) {
        divisorsearch(w, S, k == 0 ? 1.0 : -1.0, &best);
        if (!best.found || best.efficacy < w.d->s->cut_min_efficacy) continue;
        const int32_t count = continuouscount(w);
        if (count >= slots->count[k]) continue;
        if (!slots->row[k].made() && ZLMI_sparserow_create(w.store, w.n + w.m, &slots->row[k]))
          throw std::bad_alloc();
        slots->row[k].copyfrom(w.sub);
        slots->mult[k] = best.mult;
        slots->count[k] = count;
      }
    }
    if (step == 4) break;
    if (!incremental && substituted &&
        (large || static_cast<int64_t>(w.sub.pos.size()) >= w.par.incrementalnz))
      incremental = true;
    int32_t row = -1, var = -1;
    double lambda = 0.0;
    if (!chooseelimination(w, incremental ? w.sub : w.agg, better, minmult, maxmult, &row, &var,
                           &lambda))
      break;
    if (!incremental)
      ZLMI_cmir_addrow(w, row, lambda);
    else if (!mergerow(w, row, var, &S, &lambda))
      break;
    minmult = std::min(minmult, std::fabs(lambda));
    maxmult = std::max(maxmult, std::fabs(lambda));
    ZLMI_cmir_userow(w, row, true);
    rows->push_back(row);
  }
}

// The score of a row that is tight (not loose) for the pass that prefers
// tight rows: later rows first, a loose row 0.
double ZLMI_cmir_tightorder(const ZLMI_cmir_rowscore &sc)
{
  return sc.loose ? 0.0 : sc.row_id + 1.0;
}

// The score for the pass that prefers tight rows with at most one
// continuous variable among its nz nonzeros: 100 for those, else 0.
double ZLMI_cmir_tightfewcont(const ZLMI_cmir_rowscore &sc, int64_t nz)
{
  return !sc.loose && nz - sc.num_int <= 1 ? 100.0 : 0.0;
}

// The scores of every row of the rows' problem at the point.
void ZLMI_cmir_scorerows(ZLMI_cmir_work &w)
{
  const ZLMI_prob &p = *w.P;
  const double feastol = w.d->s->feastol;
  w.score.assign(w.m, ZLMI_cmir_rowscore{});
  for (int32_t i = 0; i < w.m; ++i) {
    ZLMI_cmir_rowscore &sc = w.score[i];
    const int64_t nz = p.rowbeg[i + 1] - p.rowbeg[i];
    double sq = 0.0, sqx = 0.0, fr = 0.0, amax = 0.0;
    for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k) {
      const int32_t j = p.rowind[k];
      const double a = p.rowval[k];
      sq += a * a;
      amax = std::max(amax, std::fabs(a));
      if (w.X[j] != 0.0) sqx += a * a;
      if (p.isint[j]) {
        ++sc.num_int;
        const double f = ZLMI_fracpart(w.X[j]);
        fr += std::fabs(a * std::min(f, 1.0 - f));
      }
    }
    const double act = w.X[w.n + i];
    double sqb = sq;
    if (std::isfinite(p.rup[i])) {
      sc.slack = std::min(sc.slack, std::max(0.0, p.rup[i] - act));
      sqb += p.rup[i] * p.rup[i];
    }
    if (std::isfinite(p.rlo[i])) {
      sc.slack = std::min(sc.slack, std::max(0.0, act - p.rlo[i]));
      sqb += p.rlo[i] * p.rlo[i];
    }
    sc.abs_dual = w.rowdual.empty() ? 0.0 : std::fabs(w.rowdual[i]);
    if (sc.abs_dual / std::max(1.0, sc.abs_dual) > feastol)
      sc.dual_score = std::min(1000.0, std::max(1.0, amax)) * sc.abs_dual;
    sc.slack_by_norm = sc.slack / std::max(0.1, std::sqrt(sq));
    sc.slack_by_norm_bounds = sc.slack / std::max(0.1, std::sqrt(sqb));
    sc.density = static_cast<double>(nz) / std::max(1, w.n);
    sc.fractionality = fr / std::max(0.1, std::sqrt(sqx));
    sc.row_id = i;
    sc.loose = sc.slack_by_norm_bounds >= 0.5;
    sc.tight_order = ZLMI_cmir_tightorder(sc);
    sc.tight_few_cont = ZLMI_cmir_tightfewcont(sc, nz);
    if (sc.num_int == nz)
      sc.dense = 0;
    else if (nz > 1000)
      sc.dense = 1;
    else if (static_cast<int64_t>(std::max(1, sc.num_int)) * nz > 10000) {
      int32_t inside = 0;
      for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k) {
        const int32_t j = p.rowind[k];
        inside += p.isint[j] && w.X[j] > w.LB[j] + eps && w.X[j] < w.UB[j] - eps;
      }
      sc.num_int = inside;
      sc.dense = static_cast<int64_t>(std::max(1, inside)) * nz > 10000;
    }
    w.work += 5;
  }
}

// The point over all positions: the n variables' values, then the m rows'
// activities (the slacks' values).
void ZLMI_cmir_joinpoint(const double *x, int32_t n, const double *act, int32_t m,
                         std::vector<double> *X)
{
  X->assign(x, x + n);
  X->insert(X->end(), act, act + m);
}

// The arrays over all positions: values, bounds, bound choices. With cut
// rows their slacks follow the rows' (activity, bounds -inf and up).
void setup(ZLMI_cmir_work &w, const ZLMI_sepdata &d, const ZLMI_prob &rows, const double *act,
           const std::vector<ZLMI_cut *> *cutrows)
{
  const ZLMI_prob &p = rows;
  w.d = &d;
  w.P = &rows;
  w.n = p.numvar;
  w.m = p.numcon;
  w.cutrows = cutrows;
  w.q = cutrows ? static_cast<int32_t>(cutrows->size()) : 0;
  const int32_t N = w.n + w.m + w.q;
  ZLMI_cmir_joinpoint(d.x, w.n, act, w.m, &w.X);
  w.LB.assign(d.lb, d.lb + w.n);
  w.LB.insert(w.LB.end(), p.rlo.begin(), p.rlo.end());
  w.UB.assign(d.ub, d.ub + w.n);
  w.UB.insert(w.UB.end(), p.rup.begin(), p.rup.end());
  for (int32_t k = 0; k < w.q; ++k) {
    const ZLMI_cut *c = (*cutrows)[k];
    w.X.push_back(ZLMI_cut_activity(c, d.x));
    w.LB.push_back(-inf);
    w.UB.push_back(c->up);
  }
  findvarbounds(w);
  choosebounds(w);
  if (ZLMI_cmirwork_create(&w, w.store, N)) throw std::bad_alloc();
}

// How far the objective may fall below the relaxation's bound at a point
// that meets its rows and bounds within the feasibility tolerance: what
// that tolerance buys at the relaxation's duals and reduced costs. Without
// them the bound is taken as given. (The presolved rows of cmir_parallelrows are
// nearly parallel in x0 and x4: met exactly they stop at x0 = 0.46 with the
// bound 2845530, but within 1e-6 of a row whose dual is 3.4e16 x0 = 1
// reaches 5362346, which the cut of the bounded objective row cut off.)
double tolerancegain(const ZLMI_sepdata &d)
{
  const ZLMI_prob &p = *d.prob;
  double sum = 0.0;
  for (int32_t i = 0; d.rowdual && i < p.numcon; ++i) sum += std::fabs(d.rowdual[i]);
  for (int32_t j = 0; d.redcost && j < p.numvar; ++j) sum += std::fabs(d.redcost[j]);
  return d.s->feastol * sum;
}

// The problem's rows with the objective as the last row, bounded above by
// the incumbent's cutoff and below by the relaxation's bound, less what
// the tolerances let a solution gain on it; the activities and duals of
// the rows follow.
void addobjectiverow(const ZLMI_sepdata &d, ZLMI_prob *q, std::vector<double> *act,
                     std::vector<double> *dual)
{
  const ZLMI_prob &p = *d.prob;
  *q = p;
  double cx = 0.0;
  for (int32_t j = 0; j < p.numvar; ++j)
    if (p.c[j] != 0.0) {
      q->rowind.push_back(j);
      q->rowval.push_back(p.c[j]);
      cx += p.c[j] * d.x[j];
    }
  q->rowbeg.push_back(static_cast<int64_t>(q->rowind.size()));
  q->rlo.push_back(std::isfinite(d.bound) ? d.bound - p.cfix - tolerancegain(d) : -inf);
  q->rup.push_back(std::isfinite(d.cutoff) ? d.cutoff - p.cfix : inf);
  q->rowlinear.push_back(1);
  ++q->numcon;
  ZLMI_prob_buildcolumns(q);
  act->push_back(cx);
  dual->push_back(1.0);
}

// Rows that never start or join an aggregation: nonlinear and empty rows,
// derived rows longer than every given row, rows that are loose at x, and
// the one row of a variable without a bound (it can be eliminated only
// through that row). Their variables lose a usable row each.
void ZLMI_cmir_excluderows(ZLMI_cmir_work &w, const ZLMI_sepdata &d)
{
  const ZLMI_prob &p = *w.P;
  w.excluded.assign(w.m, 0);
  auto exclude = [&](int32_t i) {
    if (w.excluded[i]) return;
    w.excluded[i] = 1;
    for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k) --w.colcount[p.rowind[k]];
  };
  // Rows beyond the problem's (the objective row at the root) count as given.
  const int32_t given = d.prob->numcon;
  const auto derived = [&](int32_t i) { return d.rowderived && i < given && d.rowderived[i]; };
  int64_t longest = 0;
  for (int32_t i = 0; i < w.m; ++i)
    if (!derived(i)) longest = std::max<int64_t>(longest, p.rowbeg[i + 1] - p.rowbeg[i]);
  for (int32_t i = 0; i < w.m; ++i)
    if (!p.rowlinear[i] || p.rowbeg[i + 1] == p.rowbeg[i] ||
        p.rowbeg[i + 1] - p.rowbeg[i] > longest || w.score[i].slack_by_norm_bounds > 0.5)
      exclude(i);
  for (int32_t j = 0; j < w.n; ++j)
    if (w.ch[j].kind == 2 && d.lb[j] != d.ub[j] && p.colbeg[j + 1] - p.colbeg[j] == 1)
      exclude(p.colind[p.colbeg[j]]);
}

// Negative when the sign-k candidate of slot a is the better one: fewer
// continuous variables away from 0; 0 when they tie.
int ZLMI_cmir_compareslots(const passslots &a, const passslots &b, int k)
{
  return a.count[k] < b.count[k] ? -1 : a.count[k] > b.count[k] ? 1 : 0;
}

// The passes of one start row that found a candidate of sign k, best
// first: fewer continuous variables away from 0, then the earlier pass.
std::vector<int32_t> ZLMI_cmir_bestslot(const std::vector<passslots> &slots, int k)
{
  std::vector<int32_t> byc;
  for (int32_t pass = 0; pass < static_cast<int32_t>(slots.size()); ++pass)
    if (slots[pass].mult[k] > 0) byc.push_back(pass);
  std::stable_sort(byc.begin(), byc.end(), [&](int32_t a, int32_t b) {
    return ZLMI_cmir_compareslots(slots[a], slots[b], k) < 0;
  });
  return byc;
}

// Rounds and offers per sign the best candidate of the passes; one whose
// rounding fails gives way to the next.
int32_t ZLMI_cmir_addcuts(ZLMI_cmir_work &w, ZLMI_separator *sep,
                          const std::vector<passslots> &slots)
{
  for (int k = 0; k < 2; ++k)
    for (int32_t pass : ZLMI_cmir_bestslot(slots, k)) {
      w.sub.copyfrom(slots[pass].row[k]);
      if (!ZLMI_cmir_finish(w, k == 0 ? 1.0 : -1.0, slots[pass].mult[k])) continue;
      if (int32_t res = ZLMI_cmir_addcut(w, sep)) return res;
      break;
    }
  return 0;
}

// The passes from start row r: each aggregates with its own preference of
// rows; the rows a pass used score lower for the next pass of its kind.
void ZLMI_cmir_passes(ZLMI_cmir_work &w, int32_t r, std::vector<passslots> *slots)
{
  static const rowcompare passorder[3] = {ZLMI_cmir_comparerows, ZLMI_cmir_comparetight,
                                          ZLMI_cmir_comparetightfew};
  std::vector<int32_t> rows;
  for (int32_t pass = 0; pass < static_cast<int32_t>(slots->size()); ++pass) {
    passslots &ps = (*slots)[pass];
    ps.mult[0] = ps.mult[1] = -1.0;
    ps.count[0] = ps.count[1] = std::numeric_limits<int32_t>::max();
    rows.assign(1, r);
    ZLMI_cmir_userow(w, r, true);
    ZLMI_cmir_aggregate(w, r, pass > 0, passorder[std::min(pass, 2)], &ps, &rows);
    for (int32_t i : rows) {
      if (pass == 1) w.score[i].tight_order *= 0.5;
      if (pass == 2) w.score[i].tight_few_cont *= 0.9;
    }
    for (int32_t i : rows) ZLMI_cmir_userow(w, i, false);
  }
}

// The row order of the start rows: positive when row a comes before row b.
int ZLMI_cmir_compareidx(const ZLMI_cmir_work &w, int32_t a, int32_t b)
{
  return ZLMI_cmir_comparerows(w.score[a], w.score[b]);
}

int32_t ZLMI_cmir_execute(ZLMI_separator *sep, const ZLMI_sepdata &d, bool atroot, int32_t budget,
                          int32_t, int32_t *result)
{
  const cmirparams &par = *static_cast<cmirparams *>(sep->user);
  if (budget == -1 || budget > par.max_cuts) budget = par.max_cuts;
  *result = ZLMI_SEPARATORRES_NO_EXEC;
  if (budget == 0) return 0;
  *result = ZLMI_SEPARATORRES_EXEC;
  // At the root a separator whose last cuts were all passed over rests.
  if (atroot && sep->executions > 0 && sep->selected == 0) return 0;
  try {
    ZLMI_cmir_work w;
    w.store = &sep->store;
    w.par = par;
    const ZLMI_prob &orig = *d.prob;
    std::vector<double> act(d.act, d.act + orig.numcon);
    w.rowdual.clear();
    if (d.rowdual)
      w.rowdual.assign(d.rowdual, d.rowdual + orig.numcon);
    else
      w.rowdual.assign(orig.numcon, 0.0);
    // At the root the objective takes part as a row.
    ZLMI_prob withobj;
    const bool objrow = atroot && !orig.quadobj;
    if (objrow) addobjectiverow(d, &withobj, &act, &w.rowdual);
    const ZLMI_prob &p = objrow ? withobj : orig;
    setup(w, d, p, act.data(), nullptr);
    w.used.assign(w.m, 0);
    w.colcount.resize(w.n);
    for (int32_t j = 0; j < w.n; ++j)
      w.colcount[j] = static_cast<int32_t>(p.colbeg[j + 1] - p.colbeg[j]);
    ZLMI_cmir_scorerows(w);
    ZLMI_cmir_excluderows(w, d);
    w.savedcount = w.colcount;
    std::vector<int32_t> order(w.m);
    std::iota(order.begin(), order.end(), 0);
    // The better rows first; the order is total (row ids break ties).
    int64_t sortwork = 0;
    ZLMI_heapsort(
        order.data(), w.m, [&](int32_t a, int32_t b) { return ZLMI_cmir_compareidx(w, a, b); },
        &sortwork);
    std::vector<passslots> slots(std::max(0, par.passes));
    for (size_t k = 0; k < order.size(); ++k) {
      const int32_t r = order[k];
      if (w.score[r].dense) break;
      if (atroot && k % 100 == 0 && d.checkpoint)
        if (int32_t res = d.checkpoint()) return res;
      if (w.work >= par.work_limit || sep->found >= budget) break;
      const int64_t nz = p.rowbeg[r + 1] - p.rowbeg[r];
      if (w.excluded[r] || nz >= w.n) continue;
      ZLMI_cmir_passes(w, r, &slots);
      if (int32_t res = ZLMI_cmir_addcuts(w, sep, slots)) return res;
    }
  } catch (const std::bad_alloc &) {
    return 1;
  }
  return 0;
}

// Gomory mixed-integer cuts: the rounding of the simplex tableau row of
// each basic integer variable with a fractional value, the nonbasic
// positions complemented at their nearer simple bounds. head is the basis
// head of the relaxation whose cut rows are rows, budget the most cuts.
int32_t ZLMI_gmi_separate(ZLMI_separator *sep, const ZLMI_sepdata &d, const cmirparams &par,
                          const std::vector<int32_t> &head, const std::vector<ZLMI_cut *> &rows,
                          int32_t budget)
{
  const ZLMI_prob &p = *d.prob;
  try {
    ZLMI_cmir_work w;
    w.store = &sep->store;
    w.par = par;
    w.par.frac_min = std::max(w.par.frac_min, 0.005);
    w.par.frac_max = std::min(w.par.frac_max, 0.995);
    setup(w, d, p, d.act, &rows);
    std::vector<std::pair<double, int32_t>> cand;
    for (int32_t pos : head) {
      if (pos < 0 || pos >= p.numvar || !p.isint[pos]) continue;
      const double f = ZLMI_fracpart(d.x[pos]);
      if (f > w.par.frac_min && f < w.par.frac_max) cand.push_back({-std::min(f, 1.0 - f), pos});
    }
    std::sort(cand.begin(), cand.end());
    std::vector<int32_t> ind;
    std::vector<double> val;
    int64_t maxnz = 1000 + p.numvar / 10;
    for (size_t k = 0; k < cand.size(); ++k) {
      const int32_t pos = cand[k].second;
      if (k % 25 == 0 && d.checkpoint)
        if (int32_t r = d.checkpoint()) return r;
      if (sep->found >= budget || w.work >= par.work_limit) break;
      bool ok = false;
      if (int32_t r = ZLMI_relax_tableaurow(d.relax, pos, &ind, &val, &ok)) return r;
      if (!ok || static_cast<int64_t>(ind.size()) > maxnz) continue;
      // Rows over the slacks of earlier cuts give cuts of higher rank,
      // whose coefficients and right-hand sides lose accuracy with every
      // rank: the rank is bounded.
      int32_t rank = 1;
      for (size_t k = 0; k < ind.size(); ++k)
        if (ind[k] >= w.n + w.m && ind[k] < w.n + w.m + w.q && std::fabs(val[k]) > 1e-12)
          rank = std::max(rank, rows[ind[k] - w.n - w.m]->rank + 1);
      if (rank > gmimaxrank) continue;
      // The row's terms at the point: their rounding error, a relative
      // eps of their sum, lies in the right-hand side the cut rounds; a
      // row whose terms cancel from far beyond 1e8 leaves too little of it
      // (-5e11 x0 - 5e5 s with x0 = -2 and s = 2e6 fixed shifted the
      // side by 1e12 and led to a cut off the optimum by 2).
      // The row holds at every point whose slacks are its rows' activities,
      // the relaxation's point among them: a row that misses it by more than
      // the rounding of its terms lost accuracy in the basis solves, and its
      // cut is off by as much. x5 + x3 + 0.22 s2 + 4.4e-6 s3 (s3 the slack of
      // a row holding 1e-6 x9, x9 = 3.66e6 fixed by -1e5 x9 in another)
      // missed the point by 1.6e-5 and cut off the optimum by 7e-5.
      double size = 0.0, resid = 0.0;
      w.agg.clear();
      for (size_t k = 0; k < ind.size(); ++k) {
        const int32_t q = ind[k];
        if (q < 0 || q >= w.n + w.m + w.q) continue;
        size += std::fabs(val[k] * w.X[q]);
        resid += val[k] * w.X[q];
        // A fixed position moves into the side, and so does a tiny entry,
        // at the bound where its term is least (the row is rounded as
        // sum <= 0); one without that bound stays.
        double bd = inf;
        if (w.LB[q] == w.UB[q])
          bd = w.LB[q];
        else if (std::fabs(val[k]) <= 1e-12)
          bd = val[k] > 0 ? w.LB[q] : w.UB[q];
        if (std::isfinite(bd)) {
          w.agg.rhs -= val[k] * bd;
          w.agg.err += roundingof(std::fabs(val[k] * bd) + std::fabs(w.agg.rhs));
        } else
          w.agg.add(q, val[k]);
      }
      w.work += static_cast<int64_t>(ind.size());
      if (std::numeric_limits<double>::epsilon() * size > 1e-7) continue;
      if (std::fabs(resid) > 1e-9 * std::max(1.0, size)) continue;
      // Within that the miss is the row's error, and its side's: the
      // rounding divides it by the fraction of the side, so a row whose
      // miss the side cannot keep (sidekept) gives no cut. The row of x1 =
      // -7.0098 over the slacks of -1e6 x6 - 3 x2 = -20233299.86 and of
      // 10000 x6 - 6.132 x1 in [202375.71258, 202375.71259], terms of
      // 3.3e4 cancelling to 7, missed the point by 5.1e-6; its cut
      // x1 + 0.4997 x2 <= -3.5023, the miss divided by 1 - 0.9902, cut off
      // the feasible x1 = -7, x2 = 7 by 5.4e-4, and the search ended with
      // the problem called infeasible.
      w.agg.err += std::fabs(resid);
      if (!substitute(w)) continue;
      if (ZLMI_cmir_finish(w, 1.0, 1.0))
        if (int32_t r = ZLMI_cmir_addcut(w, sep, rank)) return r;
    }
  } catch (const std::bad_alloc &) {
    return 1;
  }
  return 0;
}

// The execution: a relaxation with a basis and its cut rows is needed.
int32_t ZLMI_gmi_execute(ZLMI_separator *sep, const ZLMI_sepdata &d, bool, int32_t budget, int32_t,
                         int32_t *result)
{
  const cmirparams &par = *static_cast<cmirparams *>(sep->user);
  if (budget == -1 || budget > par.max_cuts) budget = par.max_cuts;
  *result = ZLMI_SEPARATORRES_NO_EXEC;
  if (budget == 0 || !d.relax || !d.cutrows) return 0;
  const std::vector<ZLMI_cut *> &rows = d.cutrows->cuts;
  std::vector<int32_t> head;
  if (ZLMI_relax_numcuts(d.relax) != static_cast<int32_t>(rows.size()) ||
      !ZLMI_relax_basishead(d.relax, &head))
    return 0;
  *result = ZLMI_SEPARATORRES_EXEC;
  // A separator whose last cuts were all passed over rests.
  if (sep->executions > 0 && sep->selected == 0) return 0;
  return ZLMI_gmi_separate(sep, d, par, head, rows, budget);
}

// The parameter block of the rounding separators, one per instance.
int32_t ZLMI_cmir_init(ZLMI_separator *sep)
{
  sep->user = new (std::nothrow) cmirparams;
  return sep->user ? 0 : 1;
}

void ZLMI_cmir_free(ZLMI_separator *sep)
{
  delete static_cast<cmirparams *>(sep->user);
  sep->user = nullptr;
}

// The Gomory separator keeps the same block.
int32_t ZLMI_gmi_init(ZLMI_separator *sep) { return ZLMI_cmir_init(sep); }

void ZLMI_gmi_free(ZLMI_separator *sep) { ZLMI_cmir_free(sep); }

}  // namespace

namespace {

// A separator of the rounding family with its parameters: fractionality
// window of the settings (0: the default), cut and work limits.
ZLMI_separator *createrounding(const char *name, int32_t family, ZLMI_sepexec_f run,
                               ZLMI_sepinit_f init, ZLMI_sepfree_f free, const ZLMI_settings &s,
                               int32_t max_cuts, int64_t work_limit, int32_t passes,
                               int32_t incrementalnz = 51)
{
  ZLMI_separator *sep = ZLMI_separator_create(name, family, run, free, s, init);
  if (!sep) return nullptr;
  cmirparams *par = static_cast<cmirparams *>(sep->user);
  par->frac_min = s.cut_frac_min == 0.0 ? 0.001 : s.cut_frac_min;
  par->frac_max = s.cut_frac_max == 0.0 ? 0.999 : s.cut_frac_max;
  par->max_cuts = max_cuts;
  par->work_limit = work_limit;
  par->passes = passes;
  par->incrementalnz = incrementalnz;
  return sep;
}

}  // namespace

ZLMI_separator *ZLMI_separator_gmi_create(const ZLMI_settings &s)
{
  return createrounding("SEPARATOR_GMI", ZLMI_SEP_GMI, ZLMI_gmi_execute, ZLMI_gmi_init,
                        ZLMI_gmi_free, s, 500, 500000000LL, 1);
}

ZLMI_separator *ZLMI_separator_cmir_create(const ZLMI_settings &s, int32_t maxcuts,
                                           int64_t worklimit, int32_t passes, int32_t incrementalnz)
{
  return createrounding("SEPARATOR_CMIR", ZLMI_SEP_CMIR, ZLMI_cmir_execute, ZLMI_cmir_init,
                        ZLMI_cmir_free, s, maxcuts, worklimit, passes, incrementalnz);
}

int32_t ZLMI_cmir_roundrow(const ZLMI_settings &s, const ZLMI_prob &prob, const double *lb,
                           const double *ub, const ZLMI_mirrow &row, bool upperside,
                           const char *compup, double frac_min, double frac_max, ZLMI_mirrow *out,
                           bool *made)
{
  *made = false;
  const double sign = upperside ? 1.0 : -1.0;
  const double b = upperside ? row.up : -row.lo;
  if (!std::isfinite(b)) return 0;
  try {
    ZLMI_cmir_work w;
    w.P = &prob;
    w.n = prob.numvar;
    w.m = 0;
    w.ch.assign(w.n, ZLMI_cmir_bound{});
    w.isint.assign(w.n, 0);
    if (ZLMI_cmirwork_create(&w, nullptr, w.n)) return ZLMI_RES_ERR_SPACE;
    for (size_t k = 0; k < row.ind.size(); ++k) {
      const int32_t j = row.ind[k];
      const double bd = compup[k] ? ub[j] : lb[j];
      if (std::isfinite(bd)) w.ch[j] = {1, compup[k] ? -1 : 1, bd, 0.0, -1};
      w.isint[j] = prob.isint[j] && bd == std::floor(bd);
      w.sub.add(j, sign * row.val[k]);
    }
    w.sub.rhs = b;
    if (!ZLMI_sparserow_substitute(w, &w.sub)) return 0;
    const double f0 = ZLMI_fracpart(w.sub.rhs);
    if (!(f0 > frac_min && f0 < frac_max)) return 0;
    ZLMI_sparserow_mir(w, 1.0, 1.0, w.sub.rhs, f0);
    // Small coefficients go with their bounds into the right-hand side: up
    // to small_tol / 1000 always (an infinite bound leaves no row), up to
    // small_tol where the bound is finite; a larger one, or one whose bound
    // is infinite, stays. The coefficients are the row's own, so even one
    // below 1e-12 is no rounding noise: 1e-13 z with z unbounded below lets
    // the row's other terms grow without limit.
    ZLMI_sparserow &c = w.cut;
    for (size_t q = c.pos.size(); q-- > 0;) {
      const int32_t j = c.pos[q];
      const double v = c.val[j];
      if (std::fabs(v) > s.smalltol) continue;
      const double bd = v > 0 ? lb[j] : ub[j];
      if (!std::isfinite(bd)) {
        if (std::fabs(v) <= s.smalltol / 1000) return 0;
        continue;
      }
      c.rhs -= v * bd;
      dropentry(&c, q);
    }
    if (!std::isfinite(c.rhs) || c.pos.empty()) return 0;
    out->ind.clear();
    out->val.clear();
    for (int32_t j : c.pos) {
      out->ind.push_back(j);
      out->val.push_back(sign * c.val[j]);
    }
    out->lo = upperside ? -inf : -c.rhs;
    out->up = upperside ? c.rhs : inf;
  } catch (const std::bad_alloc &) {
    return 1;
  }
  *made = true;
  return 0;
}
