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
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <numeric>

#include "cmio/include/miorelax.h"
#include "cmio/include/separator.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double eps = 1e-9;
// The highest rank of a Gomory cut.
constexpr int32_t gmimaxrank = 20;

// The bound a position is complemented at.
struct choice {
  int32_t kind = 2;  // 0 variable bound, 1 simple bound, 2 none
  int32_t dir = 0;   // +1 at a lower bound, -1 at an upper bound
  double value = 0;  // simple bound, or the constant k of the relation
  double d = 0;
  int32_t z = -1;
};

struct cmirparams {
  double fracmin = 0.001, fracmax = 0.999;
  int32_t maxcuts = 20000;
  int64_t worklimit = 50000000000LL;
};

// A sparse row over the positions, dense by position with a list.
struct sparserow {
  std::vector<double> val;
  std::vector<char> flag;
  std::vector<int32_t> pos;
  double rhs = 0.0;
  void init(int32_t size)
  {
    val.assign(size, 0.0);
    flag.assign(size, 0);
    pos.clear();
    rhs = 0.0;
  }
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
  }
  void copyfrom(const sparserow &o)
  {
    clear();
    for (int32_t p : o.pos) add(p, o.val[p]);
    rhs = o.rhs;
  }
};

struct cmirwork {
  const ZLMI_sepdata *d;
  int32_t n, m;
  int32_t q = 0;  // cut rows of the relaxation, positions n + m + k
  const std::vector<ZLMI_cut *> *cutrows = nullptr;
  std::vector<double> X, LB, UB;  // over all positions
  std::vector<char> isint;        // integer positions (integral complemented values)
  std::vector<choice> ch;
  // Variable-bound relations of the continuous variables: the optimizer's
  // when it has them, else derived here.
  const ZLMI_relations *rels = nullptr;
  ZLMI_relations own;
  std::vector<char> excluded, used;
  std::vector<double> slacknorm;  // row slack / max(0.1, norm with bounds)
  sparserow agg, sub, cut;
  int64_t work = 0;
  cmirparams par;
};

double fracpart(double v) { return v - std::floor(v); }

// Variable-bound relations from rows with one continuous and one integer
// variable: a x + c z <= b gives x <= (b - c z) / a for a > 0, x >= ... for a < 0.
void findvarbounds(cmirwork &w)
{
  if (w.d->rels && w.d->rels->withvbs) {
    w.rels = w.d->rels;
    return;
  }
  ZLMI_relations_reset(&w.own, w.n);
  if (ZLMI_relations_derivevbs(&w.own, *w.d->prob)) throw std::bad_alloc();
  w.rels = &w.own;
}

// Complements every position at its nearer bound; continuous variables may
// use a variable-bound relation when it lies strictly nearer than the simple
// bound.
void choosebounds(cmirwork &w)
{
  const int32_t N = w.n + w.m + w.q;
  w.ch.assign(N, choice{});
  for (int32_t p = 0; p < N; ++p) {
    choice lo, up;
    double hl = inf, hu = inf;
    if (std::isfinite(w.LB[p])) {
      lo = {1, 1, w.LB[p], 0.0, -1};
      hl = std::max(0.0, w.X[p] - w.LB[p]);
    }
    if (std::isfinite(w.UB[p])) {
      up = {1, -1, w.UB[p], 0.0, -1};
      hu = std::max(0.0, w.UB[p] - w.X[p]);
    }
    if (p < w.n && !w.d->prob->isint[p]) {
      for (const ZLMI_vb &vb : w.rels->vars[p].vlbs) {
        if (std::fabs(vb.coef) > 1e6) continue;
        const double h = std::max(0.0, w.X[p] - ZLMI_vb_eval(vb, w.X.data()));
        if (h < hl - eps) {
          hl = h;
          lo = {0, 1, vb.constant, vb.coef, vb.var};
        }
      }
      for (const ZLMI_vb &vb : w.rels->vars[p].vubs) {
        if (std::fabs(vb.coef) > 1e6) continue;
        const double h = std::max(0.0, ZLMI_vb_eval(vb, w.X.data()) - w.X[p]);
        if (h < hu - eps) {
          hu = h;
          up = {0, -1, vb.constant, vb.coef, vb.var};
        }
      }
    }
    if (lo.kind == 2 && up.kind == 2) continue;
    w.ch[p] = hl <= hu ? lo : up;
    if (up.kind == 2) w.ch[p] = lo;
    if (lo.kind == 2) w.ch[p] = up;
  }
  // Integer positions: integer variables and slacks of rows over integer
  // variables with integral coefficients, when the chosen bound is integral.
  const ZLMI_prob &pr = *w.d->prob;
  w.isint.assign(N, 0);
  for (int32_t p = 0; p < N; ++p) {
    if (w.ch[p].kind != 1) continue;
    if (std::fabs(w.ch[p].value - std::round(w.ch[p].value)) > 1e-12) continue;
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
    choice &c = w.ch[p];
    if (c.kind != 0 || w.isint[c.z]) continue;
    if (c.dir > 0)
      c = std::isfinite(w.LB[p]) ? choice{1, 1, w.LB[p], 0.0, -1} : choice{};
    else
      c = std::isfinite(w.UB[p]) ? choice{1, -1, w.UB[p], 0.0, -1} : choice{};
  }
}

// agg += lambda * (row i - slack i); fixed positions go to the right-hand side.
void addrow(cmirwork &w, int32_t i, double lambda)
{
  const ZLMI_prob &p = *w.d->prob;
  for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k)
    w.agg.add(p.rowind[k], lambda * p.rowval[k]);
  w.agg.add(w.n + i, -lambda);
  w.work += 2 * (p.rowbeg[i + 1] - p.rowbeg[i]);
  std::vector<int32_t> &pos = w.agg.pos;
  for (size_t q = pos.size(); q-- > 0;) {
    const int32_t j = pos[q];
    const double v = w.agg.val[j];
    const bool fixed = w.LB[j] == w.UB[j];
    if (std::fabs(v) <= 1e-12 || fixed) {
      if (fixed) w.agg.rhs -= v * w.LB[j];
      w.agg.val[j] = 0.0;
      w.agg.flag[j] = 0;
      pos[q] = pos.back();
      pos.pop_back();
    }
  }
}

// Bound substitution of agg into sub (complemented coefficients); false when
// a position has no bound.
bool substitute(cmirwork &w)
{
  w.sub.copyfrom(w.agg);
  // Continuous positions first: their relations add to integer variables,
  // which are substituted afterwards.
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t q = 0; q < w.sub.pos.size(); ++q) {
      const int32_t p = w.sub.pos[q];
      if ((pass == 0) == (w.isint[p] != 0)) continue;
      const choice &c = w.ch[p];
      if (c.kind == 2) return false;
      const double a = w.sub.val[p];
      w.sub.rhs -= a * c.value;
      w.sub.val[p] = c.dir * a;
      if (c.kind == 0) w.sub.add(c.z, a * c.d);
    }
  }
  w.work += static_cast<int64_t>(w.sub.pos.size());
  return true;
}

double complemented(const cmirwork &w, int32_t p)
{
  const choice &c = w.ch[p];
  const double b = c.kind == 0 ? c.d * w.X[c.z] + c.value : c.value;
  return std::max(0.0, c.dir > 0 ? w.X[p] - b : b - w.X[p]);
}

double roundcoef(double a, bool isint, double f0)
{
  if (isint) return std::floor(a) + std::max(0.0, fracpart(a) - f0) / (1.0 - f0);
  return std::min(0.0, a) / (1.0 - f0);
}

// Efficacy in complemented space of the rounding of s * mult * sub.
double trial(const cmirwork &w, double s, double mult)
{
  const double b = w.sub.rhs * s * mult;
  if (!std::isfinite(b)) return -1.0;
  const double f0 = fracpart(b);
  if (!(f0 > w.par.fracmin && f0 < w.par.fracmax)) return -1.0;
  double act = 0.0, sq = 0.0;
  for (int32_t p : w.sub.pos) {
    const double g = roundcoef(s * mult * w.sub.val[p], w.isint[p] != 0, f0);
    act += g * complemented(w, p);
    sq += g * g;
  }
  return std::max(act - std::floor(b), 0.0) / std::max(std::sqrt(sq), 1.0);
}

// Rounds s * mult * sub into cut in plain variables; false when no cut.
bool makecut(cmirwork &w, double s, double mult)
{
  const ZLMI_prob &pr = *w.d->prob;
  const double b = w.sub.rhs * s * mult;
  const double f0 = fracpart(b);
  if (!(f0 > w.par.fracmin && f0 < w.par.fracmax)) return false;
  w.cut.clear();
  w.cut.rhs = std::floor(b);
  for (int32_t p : w.sub.pos) {
    const double g = roundcoef(s * mult * w.sub.val[p], w.isint[p] != 0, f0);
    if (g == 0.0) continue;
    const choice &c = w.ch[p];
    // g y with y = dir (x - bound), bound = d z + k or the simple bound.
    w.cut.add(p, c.dir * g);
    w.cut.rhs += c.dir * g * c.value;
    if (c.kind == 0) w.cut.add(c.z, -c.dir * g * c.d);
  }
  // Slacks are replaced by their rows.
  for (size_t q = 0; q < w.cut.pos.size();) {
    const int32_t p = w.cut.pos[q];
    if (p < w.n) {
      ++q;
      continue;
    }
    const double v = w.cut.val[p];
    w.cut.val[p] = 0.0;
    w.cut.flag[p] = 0;
    w.cut.pos[q] = w.cut.pos.back();
    w.cut.pos.pop_back();
    const int32_t i = p - w.n;
    if (i < w.m) {
      for (int64_t k = pr.rowbeg[i]; k < pr.rowbeg[i + 1]; ++k)
        w.cut.add(pr.rowind[k], v * pr.rowval[k]);
    } else {
      const ZLMI_cut *c = (*w.cutrows)[i - w.m];
      for (size_t k = 0; k < c->ind.size(); ++k) w.cut.add(c->ind[k], v * c->val[k]);
    }
  }
  // Tiny coefficients are relaxed away with the bounds.
  for (size_t q = w.cut.pos.size(); q-- > 0;) {
    const int32_t p = w.cut.pos[q];
    const double v = w.cut.val[p];
    if (std::fabs(v) > w.d->s->smalltol) continue;
    if (std::fabs(v) > 1e-12) {
      const double bd = v > 0 ? w.LB[p] : w.UB[p];
      if (!std::isfinite(bd)) return false;
      w.cut.rhs -= v * bd;
    }
    w.cut.val[p] = 0.0;
    w.cut.flag[p] = 0;
    w.cut.pos[q] = w.cut.pos.back();
    w.cut.pos.pop_back();
  }
  return !w.cut.pos.empty() && std::isfinite(w.cut.rhs);
}

// Hands the cut over when it is efficacious at x and numerically sound.
int32_t acceptcut(cmirwork &w, ZLMI_separator *sep, int32_t rank = 1)
{
  std::vector<int32_t> ind;
  std::vector<double> val;
  double act = 0.0, sq = 0.0, maxabs = 0.0, minabs = inf;
  for (int32_t p : w.cut.pos) {
    const double v = w.cut.val[p];
    ind.push_back(p);
    val.push_back(v);
    act += v * w.X[p];
    sq += v * v;
    maxabs = std::max(maxabs, std::fabs(v));
    minabs = std::min(minabs, std::fabs(v));
  }
  if (maxabs > 1e6 * minabs) return 0;
  // A relative margin keeps the cut valid despite rounding in its arithmetic.
  const double up = w.cut.rhs + 1e-9 * std::max(1.0, std::fabs(w.cut.rhs));
  const double eff = (act - up) / std::max(std::sqrt(sq), 1e-9);
  if (eff < w.d->s->cutminefficacy) return 0;
  return ZLMI_separator_addcut(sep, ind.data(), val.data(), static_cast<int32_t>(ind.size()), up,
                               rank);
}

// The next continuous variable to eliminate and the row to do it with;
// false when none.
bool chooseelimination(cmirwork &w, double minmult, double maxmult, int32_t *row, double *lambda)
{
  const ZLMI_prob &p = *w.d->prob;
  std::vector<std::pair<double, int32_t>> cand;
  for (int32_t j : w.agg.pos) {
    if (j >= w.n || p.isint[j] || std::fabs(w.agg.val[j]) <= 1e-6) continue;
    const double dist = w.ch[j].kind == 2 ? 1e300 : complemented(w, j);
    if (dist > eps) cand.push_back({dist, j});
  }
  std::sort(cand.begin(), cand.end(), std::greater<>());
  if (cand.size() > 10) cand.resize(10);
  *row = -1;
  double bestscore = inf, chosendist = -1.0;
  for (const auto &[dist, j] : cand) {
    if (*row >= 0 && std::fabs(dist - chosendist) >= 0.1) break;
    const int64_t end = std::min(p.colbeg[j + 1], p.colbeg[j] + 100);
    for (int64_t k = p.colbeg[j]; k < end; ++k) {
      const int32_t i = p.colind[k];
      w.work += 6;
      if (w.used[i] || w.excluded[i] || p.colval[k] == 0.0) continue;
      const double g = std::fabs(w.agg.val[j] / p.colval[k]);
      if (g < maxmult / 1e5 || g > minmult * 1e5 || g * w.slacknorm[i] >= 0.5) continue;
      if (w.slacknorm[i] < bestscore) {
        bestscore = w.slacknorm[i];
        *row = i;
        *lambda = -w.agg.val[j] / p.colval[k];
        chosendist = dist;
      }
    }
  }
  return *row >= 0;
}

// The divisors to try: 1, 1/|a| of integer positions strictly inside their
// bounds, 1/(max |a| + 1), and halvings of the best.
void divisorsearch(cmirwork &w, double s, double *bestmult, double *besteff)
{
  std::vector<double> divs{1.0};
  double amax = 0.0;
  for (int32_t p : w.sub.pos) {
    if (!w.isint[p]) continue;
    const double a = std::fabs(w.sub.val[p]);
    amax = std::max(amax, a);
    if (a <= eps || !(w.X[p] > w.LB[p] + eps && w.X[p] < w.UB[p] - eps)) continue;
    bool seen = false;
    for (double q : divs) seen = seen || std::fabs(q - 1.0 / a) <= eps;
    if (!seen && divs.size() < 64) divs.push_back(1.0 / a);
  }
  if (amax > 1e-6) divs.push_back(1.0 / (amax + 1.0));
  double m = 1.0, e = 1e-6;
  bool found = false;
  for (double mult : divs) {
    const double t = trial(w, s, mult);
    if (t > e + eps) {
      e = t;
      m = mult;
      found = true;
    }
  }
  const double base = m;
  for (double f : {0.5, 0.25, 0.125}) {
    const double t = trial(w, s, base * f);
    if (t > e + eps) {
      e = t;
      m = base * f;
      found = true;
    }
  }
  w.work += static_cast<int64_t>(divs.size() + 3) * static_cast<int64_t>(w.sub.pos.size() + 1);
  *bestmult = found ? m : -1.0;
  *besteff = found ? e : 0.0;
}

// One start row: aggregation steps with a divisor search after each; the
// best plus and minus candidates are rounded and offered.
int32_t fromstartrow(cmirwork &w, ZLMI_separator *sep, int32_t r)
{
  w.agg.clear();
  w.used[r] = 1;
  std::vector<int32_t> usedrows{r};
  addrow(w, r, 1.0);
  double minmult = 1.0, maxmult = 1.0;
  double beff[2] = {0.0, 0.0};
  sparserow best[2];
  double bmult[2] = {-1.0, -1.0};
  for (int32_t step = 0; step < 5; ++step) {
    if (substitute(w)) {
      for (int k = 0; k < 2; ++k) {
        double mult = 0.0, eff = 0.0;
        divisorsearch(w, k == 0 ? 1.0 : -1.0, &mult, &eff);
        if (mult > 0 && eff >= w.d->s->cutminefficacy && eff > beff[k] + eps) {
          beff[k] = eff;
          bmult[k] = mult;
          if (best[k].val.empty()) best[k].init(w.n + w.m);
          best[k].copyfrom(w.sub);
        }
      }
    }
    if (step == 4) break;
    int32_t row = -1;
    double lambda = 0.0;
    if (!chooseelimination(w, minmult, maxmult, &row, &lambda)) break;
    addrow(w, row, lambda);
    minmult = std::min(minmult, std::fabs(lambda));
    maxmult = std::max(maxmult, std::fabs(lambda));
    w.used[row] = 1;
    usedrows.push_back(row);
  }
  for (int32_t i : usedrows) w.used[i] = 0;
  for (int k = 0; k < 2; ++k) {
    if (bmult[k] < 0) continue;
    w.sub.copyfrom(best[k]);
    if (makecut(w, k == 0 ? 1.0 : -1.0, bmult[k]))
      if (int32_t res = acceptcut(w, sep)) return res;
  }
  return 0;
}

// The arrays over all positions: values, bounds, bound choices. With cut
// rows their slacks follow the rows' (activity, bounds -inf and up).
void setup(cmirwork &w, const ZLMI_sepdata &d, const std::vector<ZLMI_cut *> *cutrows)
{
  const ZLMI_prob &p = *d.prob;
  w.d = &d;
  w.n = p.numvar;
  w.m = p.numcon;
  w.cutrows = cutrows;
  w.q = cutrows ? static_cast<int32_t>(cutrows->size()) : 0;
  const int32_t N = w.n + w.m + w.q;
  w.X.assign(d.x, d.x + w.n);
  w.X.insert(w.X.end(), d.act, d.act + w.m);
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
  w.agg.init(N);
  w.sub.init(N);
  w.cut.init(N);
}

int32_t execute(ZLMI_separator *sep, const ZLMI_sepdata &d, bool, int32_t budget, int32_t,
                int32_t *result)
{
  const cmirparams &par = *static_cast<cmirparams *>(sep->user);
  if (budget == -1 || budget > par.maxcuts) budget = par.maxcuts;
  *result = ZLMI_SEPARATORRES_NO_EXEC;
  if (budget == 0) return 0;
  *result = ZLMI_SEPARATORRES_EXEC;
  const ZLMI_prob &p = *d.prob;
  try {
    cmirwork w;
    w.par = par;
    setup(w, d, nullptr);
    w.used.assign(w.m, 0);
    w.excluded.assign(w.m, 0);
    w.slacknorm.assign(w.m, inf);
    std::vector<double> frac(w.m, 0.0);
    for (int32_t i = 0; i < w.m; ++i) {
      const int64_t nz = p.rowbeg[i + 1] - p.rowbeg[i];
      if (!p.rowlinear[i] || nz == 0) {
        w.excluded[i] = 1;
        continue;
      }
      double sq = 0.0, fr = 0.0;
      for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k) {
        const int32_t j = p.rowind[k];
        sq += p.rowval[k] * p.rowval[k];
        if (p.isint[j]) {
          const double f = fracpart(d.x[j]);
          fr += std::fabs(p.rowval[k] * std::min(f, 1.0 - f));
        }
      }
      double slack = inf, sqb = sq;
      if (std::isfinite(p.rup[i])) {
        slack = std::min(slack, std::max(0.0, p.rup[i] - d.act[i]));
        sqb += p.rup[i] * p.rup[i];
      }
      if (std::isfinite(p.rlo[i])) {
        slack = std::min(slack, std::max(0.0, d.act[i] - p.rlo[i]));
        sqb += p.rlo[i] * p.rlo[i];
      }
      w.slacknorm[i] = slack / std::max(0.1, std::sqrt(sqb));
      if (w.slacknorm[i] > 0.5) w.excluded[i] = 1;
      frac[i] = fr / std::max(0.1, std::sqrt(sq));
    }
    std::vector<int32_t> order;
    for (int32_t i = 0; i < w.m; ++i)
      if (!w.excluded[i] && p.rowbeg[i + 1] - p.rowbeg[i] < w.n) order.push_back(i);
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
      if (frac[a] != frac[b]) return frac[a] > frac[b];
      if (w.slacknorm[a] != w.slacknorm[b]) return w.slacknorm[a] < w.slacknorm[b];
      return a < b;
    });
    for (int32_t r : order) {
      if (w.work >= par.worklimit || sep->found >= budget) break;
      if (int32_t res = fromstartrow(w, sep, r)) return res;
    }
  } catch (const std::bad_alloc &) {
    return 1;
  }
  return 0;
}

// Gomory mixed-integer cuts: the rounding of the simplex tableau row of
// each basic integer variable with a fractional value, the nonbasic
// positions complemented at their bounds.
int32_t gmiexecute(ZLMI_separator *sep, const ZLMI_sepdata &d, bool, int32_t budget, int32_t,
                   int32_t *result)
{
  const cmirparams &par = *static_cast<cmirparams *>(sep->user);
  if (budget == -1 || budget > par.maxcuts) budget = par.maxcuts;
  *result = ZLMI_SEPARATORRES_NO_EXEC;
  if (budget == 0 || !d.relax || !d.cutrows) return 0;
  const std::vector<ZLMI_cut *> &rows = d.cutrows->cuts;
  std::vector<int32_t> head;
  if (ZLMI_relax_numcuts(d.relax) != static_cast<int32_t>(rows.size()) ||
      !ZLMI_relax_basishead(d.relax, &head))
    return 0;
  *result = ZLMI_SEPARATORRES_EXEC;
  const ZLMI_prob &p = *d.prob;
  try {
    cmirwork w;
    w.par = par;
    w.par.fracmin = std::max(w.par.fracmin, 0.005);
    w.par.fracmax = std::min(w.par.fracmax, 0.995);
    setup(w, d, &rows);
    std::vector<std::pair<double, int32_t>> cand;
    for (int32_t pos : head) {
      if (pos < 0 || pos >= p.numvar || !p.isint[pos]) continue;
      const double f = fracpart(d.x[pos]);
      if (f > w.par.fracmin && f < w.par.fracmax) cand.push_back({-std::min(f, 1.0 - f), pos});
    }
    std::sort(cand.begin(), cand.end());
    std::vector<int32_t> ind;
    std::vector<double> val;
    int64_t maxnz = 1000 + p.numvar / 10;
    for (const auto &[score, pos] : cand) {
      if (sep->found >= budget || w.work >= par.worklimit) break;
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
      w.agg.clear();
      for (size_t k = 0; k < ind.size(); ++k) {
        const int32_t q = ind[k];
        if (q < 0 || q >= w.n + w.m + w.q || std::fabs(val[k]) <= 1e-12) continue;
        if (w.LB[q] == w.UB[q])
          w.agg.rhs -= val[k] * w.LB[q];
        else
          w.agg.add(q, val[k]);
      }
      w.work += static_cast<int64_t>(ind.size());
      if (!substitute(w)) continue;
      if (makecut(w, 1.0, 1.0))
        if (int32_t r = acceptcut(w, sep, rank)) return r;
    }
  } catch (const std::bad_alloc &) {
    return 1;
  }
  return 0;
}

void freeparams(ZLMI_separator *sep)
{
  delete static_cast<cmirparams *>(sep->user);
  sep->user = nullptr;
}

}  // namespace

namespace {

// A separator of the rounding family with its parameters: fractionality
// window of the settings (0: the default), cut and work limits.
ZLMI_separator *createrounding(const char *name, int32_t family, ZLMI_sepexec_f run,
                               const ZLMI_settings &s, int32_t maxcuts, int64_t worklimit)
{
  ZLMI_separator *sep = ZLMI_separator_create(name, family, run, freeparams, s);
  if (!sep) return nullptr;
  cmirparams *par = new (std::nothrow) cmirparams;
  if (!par) {
    ZLMI_separator_free(&sep);
    return nullptr;
  }
  par->fracmin = s.cutfracmin == 0.0 ? 0.001 : s.cutfracmin;
  par->fracmax = s.cutfracmax == 0.0 ? 0.999 : s.cutfracmax;
  par->maxcuts = maxcuts;
  par->worklimit = worklimit;
  sep->user = par;
  return sep;
}

}  // namespace

ZLMI_separator *ZLMI_separator_gmi_create(const ZLMI_settings &s)
{
  return createrounding("SEPARATOR_GMI", ZLMI_SEP_GMI, gmiexecute, s, 500, 500000000LL);
}

ZLMI_separator *ZLMI_separator_cmir_create(const ZLMI_settings &s, int32_t maxcuts,
                                           int64_t worklimit)
{
  return createrounding("SEPARATOR_CMIR", ZLMI_SEP_CMIR, execute, s, maxcuts, worklimit);
}
