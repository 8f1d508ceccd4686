// The problem check at the start of every mixed-integer solve.
#include "cmio/include/presol_check.h"

#include <cmath>
#include <limits>
#include <new>
#include <numeric>
#include <vector>

#include "cmio/include/miodjc.h"
#include "cmio/include/miores.h"
#include "cmio/include/quadreform.h"
#include "zolma.h"
#include "zolma/zolmatask.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// Removes entry k of a row whose entries end at *end by moving the last
// one into its slot; the freed slot is dropped when the arrays are
// compacted.
void removeentry(ZLMI_prob *p, int64_t k, int64_t *end)
{
  const int64_t last = --*end;
  p->rowind[k] = p->rowind[last];
  p->rowval[k] = p->rowval[last];
}

// Closes the gaps the removals left: row i keeps entries rowbeg[i] up to
// ends[i].
void compact(ZLMI_prob *p, const std::vector<int64_t> &ends)
{
  int64_t at = 0;
  for (int32_t i = 0; i < p->numcon; ++i) {
    const int64_t from = p->rowbeg[i];
    p->rowbeg[i] = at;
    for (int64_t k = from; k < ends[i]; ++k, ++at) {
      p->rowind[at] = p->rowind[k];
      p->rowval[at] = p->rowval[k];
    }
  }
  p->rowbeg[p->numcon] = at;
  p->rowind.resize(static_cast<size_t>(at));
  p->rowval.resize(static_cast<size_t>(at));
}

// The negligible-coefficient rule on row i with entries up to *end.
bool droptiny(ZLMI_prob *p, int32_t i, const ZLMI_settings &s, int64_t *end)
{
  const double n = static_cast<double>(*end - p->rowbeg[i]);
  bool dropped = false;
  for (int64_t k = *end - 1; k >= p->rowbeg[i]; --k) {
    const int32_t j = p->rowind[k];
    const double a = p->rowval[k], l = p->lb[j], u = p->ub[j];
    if (l == u) continue;
    if (std::isfinite(l) && std::isfinite(u) && std::fabs(a) <= 1e-3 &&
        n * std::fabs(a) * (u - l) <= 0.01 * s.feastol) {
      // L <= rest + a x <= U with a x in [min, max] holds for every x of
      // the bounds only if min + rest <= U, that is rest <= U - min.
      const double amin = a > 0 ? a * l : a * u, amax = a > 0 ? a * u : a * l;
      if (std::isfinite(p->rup[i])) p->rup[i] -= amin;
      if (std::isfinite(p->rlo[i])) p->rlo[i] -= amax;
    } else if (a != 0.0) {
      // Any other coefficient stays, however small: dropped without a
      // widening of the sides, a term of 2.5e-11 times a free column at 5e5
      // moves the row by 1.3e-5, and one of 2.8e-10 on a column of [-3, 5]
      // in an equation scaled to 1e-5 moves the columns that the equation
      // ties to others far more than the tolerance allows.
      continue;
    }
    removeentry(p, k, end);
    dropped = true;
  }
  return dropped;
}

// Whether row i holds no point with integral values: its variables are all
// integer, so its activity moves in steps of its integral step, and no such
// step lies within its sides (2x + 4y + 6z = 7 has even activities only). The
// sides are widened by the feasibility tolerance and by what the integrality
// tolerance lets each term move, so that a point accepted within the
// tolerances is never ruled out.
bool nointegralpoint(const ZLMI_settings &s, const ZLMI_prob &p, int32_t i)
{
  if (!p.rowlinear[i] || !std::isfinite(p.rlo[i]) || !std::isfinite(p.rup[i])) return false;
  // One entry is a bound, which the rounding of integer bounds settles.
  if (ZLMI_con_getnumnz(p, i) < 2) return false;
  const double step = ZLMI_con_getintstep(p, i);
  if (!(step > 0.0)) return false;
  double slack = s.feastol;
  for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k)
    slack += s.inttol * std::fabs(p.rowval[k]);
  const double lo = (p.rlo[i] - slack) / step, hi = (p.rup[i] + slack) / step;
  // Far from 0 the multiples of the step are not told apart.
  if (!(std::fabs(lo) <= 1e12 && std::fabs(hi) <= 1e12)) return false;
  return std::ceil(lo) > std::floor(hi);
}

}  // namespace

bool ZLMI_con_droptinycoefs(ZLMI_prob *prob, int32_t i, const ZLMI_settings &s)
{
  std::vector<int64_t> ends(prob->rowbeg.begin() + 1, prob->rowbeg.end());
  if (!droptiny(prob, i, s, &ends[static_cast<size_t>(i)])) return false;
  compact(prob, ends);
  return true;
}

int32_t ZLMI_presolve_checkprob(const ZLMI_settings &s, ZLMI_prob *prob)
{
  ZLMI_prob &p = *prob;
  int32_t result = ZLMI_RES_OK;
  bool changed = false;
  try {
    std::vector<int64_t> ends(p.rowbeg.begin() + 1, p.rowbeg.end());
    for (int32_t i = p.numcon - 1; i >= 0; --i) {
      if (p.rlo[i] > p.rup[i]) {
        result = ZLMI_RES_TRM_MIO_INFEAS;
        break;
      }
      // A row with quadratic terms is not empty nor free of terms by its
      // linear entries: it stays as it is.
      if (!p.rowlinear[i]) continue;
      int64_t &end = ends[static_cast<size_t>(i)];
      if (droptiny(&p, i, s, &end)) changed = true;
      const bool empty = end == p.rowbeg[i];
      if (empty && (p.rlo[i] > 0.0 || p.rup[i] < 0.0)) {
        result = ZLMI_RES_TRM_MIO_INFEAS;
        break;
      }
      if (empty || (p.rlo[i] == -inf && p.rup[i] == inf)) {
        changed = changed || !empty || p.rlo[i] != -inf || p.rup[i] != inf;
        end = p.rowbeg[i];
        p.rlo[i] = -inf;
        p.rup[i] = inf;
      }
    }
    if (changed) {
      compact(&p, ends);
      ZLMI_prob_buildcolumns(&p);
    }
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  if (result != ZLMI_RES_OK) return result;
  for (int32_t i = 0; i < p.numcon; ++i)
    if (nointegralpoint(s, p, i)) return ZLMI_RES_TRM_MIO_INFEAS;
  for (int32_t j = 0; j < p.numvar; ++j) {
    if (p.lb[j] > p.ub[j]) return ZLMI_RES_TRM_MIO_INFEAS;
    if (!p.isint[j]) continue;
    // floor and ceil leave infinite bounds infinite.
    p.ub[j] = std::floor(p.ub[j] + s.inttol);
    p.lb[j] = std::ceil(p.lb[j] - s.inttol);
    if (p.lb[j] > p.ub[j]) return ZLMI_RES_TRM_MIO_INFEAS;
  }
  return ZLMI_RES_OK;
}

namespace {

int32_t res(int32_t r) { return ZLMI_res_from_taskres(r, __FILE__, __LINE__); }

// A member of a power cone: a variable (of a cone of the task) or an affine
// expression with the row's constant b (of an affine conic row), and its
// value at the start solution (0 without one).
struct member {
  int64_t idx = 0;
  double b = 0.0;
  double value = 0.0;
};

// A power cone read from the task: primal or dual, its members x_0 ...
// x_m-1 and its weights w_0 ... w_nl-1 (those of x_0 ... x_nl-1; x_nl has
// 1 - S).
struct powcone {
  bool dual = false;
  std::vector<member> mem;
  std::vector<double> w;
};

// Writes the pieces of the split cones into the clone: the new variables
// with their tying rows and start values, and the new cones (into the split
// cone's place first, then appended).
class splitter {
public:
  splitter(zlmtaskt *clone, bool acc, std::vector<double> *start)
      : clone_(clone), acc_(acc), start_(start)
  {}

  // Two new variables a and b with the row a - b = 0, both with the value v.
  int32_t addpair(double v, member *a, member *b)
  {
    int32_t n = 0, m = 0;
    if (int32_t r = ZLM_getnumvar(clone_, &n)) return res(r);
    if (int32_t r = ZLM_getnumcon(clone_, &m)) return res(r);
    if (int32_t r = ZLM_appendvars(clone_, 2)) return res(r);
    if (int32_t r = ZLM_appendcons(clone_, 1)) return res(r);
    const double inf = std::numeric_limits<double>::infinity();
    const int32_t sub[2] = {n, n + 1};
    const double val[2] = {1.0, -1.0};
    for (int32_t j : sub)
      if (int32_t r = ZLM_putvarbound(clone_, j, ZLM_BK_FR, -inf, inf)) return res(r);
    if (int32_t r = ZLM_putarow(clone_, m, 2, sub, val)) return res(r);
    if (int32_t r = ZLM_putconbound(clone_, m, ZLM_BK_FX, 0.0, 0.0)) return res(r);
    if (!std::isfinite(v)) v = 0.0;
    if (!start_->empty()) start_->insert(start_->end(), {v, v});
    if (int32_t r = asmember(n, v, a)) return r;
    return asmember(n + 1, v, b);
  }

  // The cone of the type (ZLM_CT_QUAD, ZLM_CT_PPOW or ZLM_CT_DPOW) over the
  // members; a power cone has the weights w of its left-hand members but
  // the last (a cone of the task has one).
  int32_t emit(int32_t type, const std::vector<double> &w, const std::vector<member> &mem,
               int64_t *slot)
  {
    const auto n = static_cast<int32_t>(mem.size());
    int32_t r = 0;
    if (!acc_) {
      sub_.resize(mem.size());
      for (size_t k = 0; k < mem.size(); ++k) sub_[k] = static_cast<int32_t>(mem[k].idx);
      const double par = type == ZLM_CT_QUAD ? 0.0 : w[0];
      r = *slot >= 0 ? ZLM_putcone(clone_, static_cast<int32_t>(*slot), type, par, n, sub_.data())
                     : ZLM_appendcone(clone_, type, par, n, sub_.data());
    } else {
      int64_t dom = 0;
      if (type == ZLM_CT_QUAD) {
        r = ZLM_appendquadraticconedomain(clone_, n, &dom);
      } else {
        alpha_ = w;
        alpha_.push_back(1.0 - std::accumulate(w.begin(), w.end(), 0.0));
        const auto nleft = static_cast<int64_t>(alpha_.size());
        r = type == ZLM_CT_PPOW
                ? ZLM_appendprimalpowerconedomain(clone_, n, nleft, alpha_.data(), &dom)
                : ZLM_appenddualpowerconedomain(clone_, n, nleft, alpha_.data(), &dom);
      }
      if (r) return res(r);
      afe_.resize(mem.size());
      b_.resize(mem.size());
      for (size_t k = 0; k < mem.size(); ++k) {
        afe_[k] = mem[k].idx;
        b_[k] = mem[k].b;
      }
      r = *slot >= 0 ? ZLM_putacc(clone_, *slot, dom, n, afe_.data(), b_.data())
                     : ZLM_appendacc(clone_, dom, n, afe_.data(), b_.data());
    }
    *slot = -1;
    return res(r);
  }

private:
  // Variable j as a member: itself in a cone, a new expression 1.0 j in an
  // affine conic row.
  int32_t asmember(int32_t j, double v, member *out)
  {
    *out = {j, 0.0, v};
    if (!acc_) return ZLMI_RES_OK;
    int64_t f = 0;
    if (int32_t r = ZLM_getnumafe(clone_, &f)) return res(r);
    if (int32_t r = ZLM_appendafes(clone_, 1)) return res(r);
    if (int32_t r = ZLM_putafefentry(clone_, f, j, 1.0)) return res(r);
    out->idx = f;
    return ZLMI_RES_OK;
  }

  zlmtaskt *clone_;
  bool acc_;
  std::vector<double> *start_;
  std::vector<int32_t> sub_;
  std::vector<int64_t> afe_;
  std::vector<double> b_, alpha_;
};

// The mean of the members' values v_0 ... v_k-1 with the weights w_i / P
// (P their sum), the product of v_i^(w_i / P); 0 where it is undefined.
double weightedmean(const powcone &c, size_t k, double P)
{
  double v = 1.0;
  for (size_t i = 0; i < k; ++i) v *= std::pow(std::max(c.mem[i].value, 0.0), c.w[i] / P);
  return std::isfinite(v) ? v : 0.0;
}

// Chains of dual power cones are not made: the interior-point relaxations
// of two dual power cones tied by a free variable can be called optimal
// with a point outside the cones (a node with x_1 fixed at 0 in
// (x_0, x_1, a), (a, x_2, 3)), where the whole cone is found infeasible.
bool chained(const powcone &c, bool chains) { return chains && !c.dual && c.w.size() >= 2; }

// Splits cone c, whose place is slot: the right-hand side into a quadratic
// cone when it has two or more members, then, with chains, the left-hand
// side of a primal cone into a chain when it has three or more.
int32_t splitcone(splitter *sp, powcone c, int64_t slot, bool chains)
{
  const int32_t type = c.dual ? ZLM_CT_DPOW : ZLM_CT_PPOW;
  const size_t nl = c.w.size();
  std::vector<member> quad;
  if (c.mem.size() - nl >= 3) {
    double norm = 0.0;
    for (size_t k = nl + 1; k < c.mem.size(); ++k) norm += c.mem[k].value * c.mem[k].value;
    member s, r;
    if (int32_t e = sp->addpair(std::sqrt(norm), &s, &r)) return e;
    quad.push_back(r);
    quad.insert(quad.end(), c.mem.begin() + static_cast<std::ptrdiff_t>(nl) + 1, c.mem.end());
    c.mem.resize(nl + 1);
    c.mem.push_back(s);
  }
  if (!chained(c, chains)) {
    if (int32_t e = sp->emit(type, c.w, c.mem, &slot)) return e;
    return quad.empty() ? ZLMI_RES_OK : sp->emit(ZLM_CT_QUAD, {}, quad, &slot);
  }
  member h = c.mem.back();
  double P = 1.0, Q = std::accumulate(c.w.begin(), c.w.end(), 0.0);
  for (size_t k = nl; k >= 2; --k) {
    const double weight = Q / P;
    const double value = weightedmean(c, k, Q);
    P = Q;
    Q -= c.w[k - 1];
    member a, b;
    if (int32_t e = sp->addpair(value, &a, &b)) return e;
    if (int32_t e = sp->emit(type, {weight}, {a, c.mem[k], h}, &slot)) return e;
    h = b;
  }
  if (int32_t e = sp->emit(type, {Q / P}, {c.mem[0], c.mem[1], h}, &slot)) return e;
  return quad.empty() ? ZLMI_RES_OK : sp->emit(ZLM_CT_QUAD, {}, quad, &slot);
}

// Whether the cone is split: at least two left-hand members with weights
// and a right-hand side, and two or more right-hand members or a chain.
bool needssplit(const powcone &c, bool chains)
{
  const size_t nl = c.w.size();
  return nl > 0 && c.mem.size() > nl + 1 && (c.mem.size() >= nl + 3 || chained(c, chains));
}

// Cone k of the task as a power cone; false for another type.
int32_t readcone(zlmtaskt *task, int32_t k, const std::vector<double> &x, powcone *c, bool *ispow)
{
  int32_t ct = 0, nummem = 0;
  double par = 0.0;
  *ispow = false;
  if (int32_t r = ZLM_getconeinfo(task, k, &ct, &par, &nummem)) return res(r);
  if (ct != ZLM_CT_PPOW && ct != ZLM_CT_DPOW) return ZLMI_RES_OK;
  std::vector<int32_t> sub(static_cast<size_t>(nummem));
  if (int32_t r = ZLM_getcone(task, k, &ct, &par, &nummem, sub.data())) return res(r);
  *ispow = true;
  c->dual = ct == ZLM_CT_DPOW;
  c->w.assign(1, par);
  c->mem.clear();
  for (int32_t j : sub) c->mem.push_back({j, 0.0, x.empty() ? 0.0 : x[j]});
  return ZLMI_RES_OK;
}

// The value of expression f less b at the point x.
int32_t afevalue(zlmtaskt *task, int64_t f, double b, const std::vector<double> &x, double *v)
{
  *v = 0.0;
  if (x.empty()) return ZLMI_RES_OK;
  int32_t nz = 0;
  double g = 0.0;
  if (int32_t r = ZLM_getafefrownumnz(task, f, &nz)) return res(r);
  std::vector<int32_t> sub(static_cast<size_t>(nz));
  std::vector<double> val(static_cast<size_t>(nz));
  if (int32_t r = ZLM_getafefrow(task, f, &nz, sub.data(), val.data())) return res(r);
  if (int32_t r = ZLM_getafeg(task, f, &g)) return res(r);
  *v = g - b;
  for (int32_t k = 0; k < nz; ++k) *v += val[k] * x[sub[k]];
  return ZLMI_RES_OK;
}

// Affine conic row a of the task as a power cone (a primal geometric mean
// cone is one with equal weights); false for another domain.
int32_t readacc(zlmtaskt *task, int64_t a, const std::vector<double> &x, powcone *c, bool *ispow)
{
  int64_t dom = 0, n = 0, nleft = 0;
  int32_t type = 0;
  *ispow = false;
  if (int32_t r = ZLM_getaccdomain(task, a, &dom)) return res(r);
  if (int32_t r = ZLM_getdomaintype(task, dom, &type)) return res(r);
  if (int32_t r = ZLM_getaccn(task, a, &n)) return res(r);
  std::vector<double> alpha;
  switch (type) {
  case ZLM_DOMAIN_PRIMAL_POWER_CONE:
  case ZLM_DOMAIN_DUAL_POWER_CONE:
    if (int32_t r = ZLM_getpowerdomaininfo(task, dom, &n, &nleft)) return res(r);
    alpha.resize(static_cast<size_t>(nleft));
    if (int32_t r = ZLM_getpowerdomainalpha(task, dom, alpha.data())) return res(r);
    break;
  case ZLM_DOMAIN_PRIMAL_GEO_MEAN_CONE: alpha.assign(static_cast<size_t>(n - 1), 1.0); break;
  default: return ZLMI_RES_OK;
  }
  const double sum = std::accumulate(alpha.begin(), alpha.end(), 0.0);
  if (alpha.size() < 2 || !(sum > 0.0)) return ZLMI_RES_OK;
  *ispow = true;
  c->dual = type == ZLM_DOMAIN_DUAL_POWER_CONE;
  c->w.clear();
  for (size_t i = 0; i + 1 < alpha.size(); ++i) c->w.push_back(alpha[i] / sum);
  std::vector<int64_t> afe(static_cast<size_t>(n));
  std::vector<double> b(static_cast<size_t>(n));
  if (int32_t r = ZLM_getaccafeidxlist(task, a, afe.data())) return res(r);
  if (int32_t r = ZLM_getaccb(task, a, b.data())) return res(r);
  c->mem.resize(static_cast<size_t>(n));
  for (size_t k = 0; k < afe.size(); ++k) {
    c->mem[k] = {afe[k], b[k], 0.0};
    if (int32_t r = afevalue(task, afe[k], b[k], x, &c->mem[k].value)) return r;
  }
  return ZLMI_RES_OK;
}

}  // namespace

int32_t ZLMI_presolve_splitpowercones(zlmtaskt *task, bool chains, zlmtaskt **out, int32_t *count)
{
  *out = nullptr;
  *count = 0;
  try {
    int32_t numcone = 0, numbarvar = 0, n = 0;
    int64_t numacc = 0;
    if (int32_t r = ZLM_getnumcone(task, &numcone)) return res(r);
    if (int32_t r = ZLM_getnumacc(task, &numacc)) return res(r);
    if (int32_t r = ZLM_getnumbarvar(task, &numbarvar)) return res(r);
    if (int32_t r = ZLM_getnumvar(task, &n)) return res(r);
    if (numbarvar > 0 || (numcone == 0 && numacc == 0)) return ZLMI_RES_OK;
    // Nothing is cloned unless some cone needs a split.
    const std::vector<double> none;
    powcone c;
    bool ispow = false, any = false;
    for (int32_t k = numcone - 1; k >= 0 && !any; --k) {
      if (int32_t r = readcone(task, k, none, &c, &ispow)) return r;
      any = ispow && needssplit(c, chains);
    }
    for (int64_t a = numacc - 1; a >= 0 && !any; --a) {
      if (int32_t r = readacc(task, a, none, &c, &ispow)) return r;
      any = ispow && needssplit(c, chains);
    }
    if (!any) return ZLMI_RES_OK;
    std::vector<double> x;
    zlmtaskt *clone = nullptr;
    if (int32_t r = ZLMI_reform_clone(task, &clone, &x)) return r;
    auto fail = [&](int32_t code) {
      ZLMI_reform_drop(&clone);
      return code;
    };
    // The cones from the last to the first, then the conic rows; the pieces
    // appended are not visited.
    splitter cones(clone, false, &x);
    for (int32_t k = numcone - 1; k >= 0; --k) {
      if (int32_t r = readcone(task, k, x, &c, &ispow)) return fail(r);
      if (!ispow || !needssplit(c, chains)) continue;
      if (int32_t r = splitcone(&cones, c, k, chains)) return fail(r);
      ++*count;
    }
    splitter accs(clone, true, &x);
    for (int64_t a = numacc - 1; a >= 0; --a) {
      if (int32_t r = readacc(task, a, x, &c, &ispow)) return fail(r);
      if (!ispow || !needssplit(c, chains)) continue;
      if (int32_t r = splitcone(&accs, c, a, chains)) return fail(r);
      ++*count;
    }
    if (!x.empty())
      if (int32_t r =
              ZLM_putxxslice(clone, ZLM_SOL_ITG, 0, static_cast<int32_t>(x.size()), x.data()))
        return fail(res(r));
    *out = clone;
    return ZLMI_RES_OK;
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
}

int32_t ZLMI_presolve_withsplitcones(zlmtaskt *task, const ZLMI_settings &s,
                                     const std::function<int32_t(zlmtaskt *)> &solve)
{
  zlmtaskt *split = nullptr;
  int32_t count = 0;
  if (int32_t r = ZLMI_presolve_splitpowercones(task, false, &split, &count)) return r;
  if (!split) return solve(task);
  int32_t result = solve(split);
  result = ZLMI_quadreform_takeback(task, split, s, result);
  ZLMI_reform_drop(&split);
  return result;
}
