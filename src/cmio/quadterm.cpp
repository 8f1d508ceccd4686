// Product terms of the quadratic reformulation and the two row tests:
// convexity by the quadratic path's factorization and the extreme
// eigenvalue of a row's dense matrix. A failing library call answers its
// mapped response; a row that is not convex is no error.
#include "cmio/include/quadterm.h"

#include <cmath>
#include <limits>
#include <new>
#include <unordered_map>

#include "cmio/include/miores.h"
#include "zolma.h"
#include "zolma/zolmaa.h"
#include "zolma/drivers/zolmaqo.h"
#include "zolma/zolmatask.h"

namespace {

// Classifies products of two variables by how they can be expanded, and tests the quadratic part
// of a row for convexity or an extreme eigenvalue. A run looks a term up by its pair of variables
// and builds it on first demand from the bounds and types it holds; the term then collects
// coefficients, as occurrences and as working values. Building a term fixes which factor comes
// first, its kind and the size estimates of its expansion. The convexity test and the working
// coefficients share one row numbering: 0 is the objective and r is constraint r - 1.
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double maxrange = 10000.0;  // widest integer range that is expanded
constexpr double maxbound = 1e6;      // largest bound of the other factor

int32_t res(int32_t r) { return ZLMI_res_from_taskres(r, __FILE__, __LINE__); }

// The bound key decides, not the stored number: what bl holds under a key without a lower bound is
// ignored.
double lower(const int32_t *bk, const double *bl, int32_t j)
{
  return bk[j] == ZLM_BK_UP || bk[j] == ZLM_BK_FR ? -inf : bl[j];
}

double upper(const int32_t *bk, const double *bu, int32_t j)
{
  return bk[j] == ZLM_BK_LO || bk[j] == ZLM_BK_FR ? inf : bu[j];
}

// Number of binary digits of c >= 1.
uint32_t numdigits(double c)
{
  uint32_t d = 0;
  // Halves and drops the fraction: 5 goes 5, 2, 1 and counts 3; 8 goes 8, 4, 2, 1 and counts 4.
  for (double v = c; v >= 1.0; v = std::floor(v / 2.0)) ++d;
  return d;
}

}  // namespace

int32_t ZLMI_qterm_create(double zero_tol, uint32_t index, int32_t i, int32_t j,
                          const int32_t *types, const int32_t *bk, const double *bl,
                          const double *bu, std::unique_ptr<ZLMI_qterm> *out)
{
  auto t = std::make_unique<ZLMI_qterm>();
  t->index = index;
  const double li = lower(bk, bl, i), ui = upper(bk, bu, i);
  const double lj = lower(bk, bl, j), uj = upper(bk, bu, j);
  const bool inti = types[i] == ZLM_VAR_TYPE_INT, intj = types[j] == ZLM_VAR_TYPE_INT;
  const bool bini = inti && li >= 0.0 && ui <= 1.0, binj = intj && lj >= 0.0 && uj <= 1.0;
  bool fixed = true;
  // A factor narrower than zero_tol becomes the first one; i is tried before j, so i is first when
  // both are fixed.
  if (ui - li < zero_tol) {
    t->first = i, t->second = j;
  } else if (uj - lj < zero_tol) {
    t->first = j, t->second = i;
  } else {
    fixed = false;
    bool firsti;
    // A lone binary goes first. Otherwise an integer goes before a continuous variable, and of two
    // integers the one with the smaller range, i on a tie, since the range of the first factor
    // sets the number of digits.
    if (bini != binj)
      firsti = bini;
    else
      firsti = !intj || (inti && uj - lj >= ui - li);
    t->first = firsti ? i : j;
    t->second = firsti ? j : i;
  }
  auto rounded = [&](int32_t v, double *l, double *u) {
    *l = lower(bk, bl, v);
    *u = upper(bk, bu, v);
    // An integer in [0.5, 3.7] becomes [1, 3]. Rounding can cross the bounds, [1.2, 1.8] gives [2,
    // 1], which the digit count below turns into 0 digits.
    if (types[v] == ZLM_VAR_TYPE_INT) {
      *l = std::ceil(*l);
      *u = std::floor(*u);
    }
  };
  rounded(t->first, &t->firstlb, &t->firstub);
  rounded(t->second, &t->secondlb, &t->secondub);
  t->secondtype = types[t->second];
  if (fixed) {
    t->kind = ZLMI_QKIND_FIXED;
    *out = std::move(t);
    return ZLMI_RES_OK;
  }
  const bool firstint = types[t->first] == ZLM_VAR_TYPE_INT;
  // The comparisons are negated so that a NaN keeps the term too; an infinite range or bound fails
  // them as well.
  if (!firstint || !(t->firstub - t->firstlb <= maxrange) ||
      !(std::fabs(t->secondlb) <= maxbound && std::fabs(t->secondub) <= maxbound)) {
    t->kind = ZLMI_QKIND_KEPT;
    *out = std::move(t);
    return ZLMI_RES_OK;
  }
  t->narrow = t->secondtype == ZLM_VAR_TYPE_INT && t->secondub - t->secondlb <= maxrange;
  // bini and binj belong to i and j, while the factors may have been swapped above.
  const bool firstbin = t->first == i ? bini : binj;
  const bool secondbin = t->first == i ? binj : bini;
  // A square has one variable as both factors, and a binary one equals its own square, so no sizes
  // are set for it.
  if (i == j) {
    t->kind = bini ? ZLMI_QKIND_BINSQUARE : ZLMI_QKIND_EXPANDED;
  } else if (firstbin && secondbin) {
    t->kind = ZLMI_QKIND_BINPAIR;
    t->rowest = 3, t->nzest = 7;
  } else if (firstbin || secondbin) {
    t->kind = ZLMI_QKIND_BINTIMES;
    t->rowest = 4, t->nzest = 10;
  } else {
    t->kind = ZLMI_QKIND_EXPANDED;
  }
  if (t->kind == ZLMI_QKIND_EXPANDED) {
    // The range is rounded to the nearest integer: 5 gives 3 digits, hence 6 extra variables, 14
    // rows and 39 nonzeros.
    const double c = std::floor(t->firstub - t->firstlb + 0.5);
    t->digits = c <= 0.0 ? 0 : numdigits(c);
    const auto d = static_cast<int32_t>(t->digits);
    t->extravars = 2 * d;
    t->rowest = 4 * d + 2;
    t->nzest = 12 * d + 3;
  }
  *out = std::move(t);
  return ZLMI_RES_OK;
}

void ZLMI_qterm_addoccurrence(ZLMI_qterm *term, int32_t con, double coef)
{
  term->occcon.push_back(con);
  term->occval.push_back(coef);
}

void ZLMI_qterm_free(std::unique_ptr<ZLMI_qterm> *term)
{
  if (term) term->reset();
}

void ZLMI_qterm_addworking(ZLMI_qterm *term, int32_t row, double delta)
{
  if (row == 0) {
    term->wobjcoef += delta;
    return;
  }
  // Deltas of the same constraint are merged, so wcon holds no constraint twice.
  for (size_t k = 0; k < term->wcon.size(); ++k)
    if (term->wcon[k] == row - 1) {
      term->wval[k] += delta;
      return;
    }
  term->wcon.push_back(row - 1);
  term->wval.push_back(delta);
}

int32_t ZLMI_qrun_term(ZLMI_qrun *run, int32_t i, int32_t j, bool create, ZLMI_qterm **term)
{
  *term = nullptr;
  const ZLMI_pairkey probe{i, j};
  if (void **slot = ZLMI_hashmap_find(run->map, &probe)) {
    *term = static_cast<ZLMI_qterm *>(*slot);
    return ZLMI_RES_OK;
  }
  // A missing pair is no error here: the caller sees a null *term.
  if (!create) return ZLMI_RES_OK;
  std::unique_ptr<ZLMI_qterm> t;
  if (int32_t r =
          ZLMI_qterm_create(run->s->zerotol, static_cast<uint32_t>(run->terms.size()), i, j,
                            run->types.data(), run->bk.data(), run->bl.data(), run->bu.data(), &t))
    return r;
  // The map is given the addresses of key and term, so each has its own heap block that stays put
  // when the vectors grow.
  run->keys.push_back(std::make_unique<ZLMI_pairkey>(probe));
  run->terms.push_back(std::move(t));
  if (int32_t r = ZLMI_hashmap_insert(run->map, run->keys.back().get(), run->terms.back().get()))
    return r;
  *term = run->terms.back().get();
  return ZLMI_RES_OK;
}

int32_t ZLMI_quadreform_isconvex(zlmtaskt *task, int32_t row, const int32_t *subi,
                                 const int32_t *subj, const double *val, int64_t n,
                                 int32_t *eqcount, char *negflag, bool *convex)
{
  *convex = true;
  if (n == 0) return ZLMI_RES_OK;
  bool negated = false;
  if (row == 0) {
    int32_t sense = 0;
    if (int32_t r = ZLM_getobjsense(task, &sense)) return res(r);
    negated = sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE;
  } else {
    int32_t key = 0;
    double bl = 0, bu = 0;
    if (int32_t r = ZLM_getconbound(task, row - 1, &key, &bl, &bu)) return res(r);
    // A free row restricts nothing and passes whatever its matrix; negflag is not written on this
    // path.
    if (key == ZLM_BK_FR) return ZLMI_RES_OK;
    // Two finite sides would need both Q and -Q semidefinite, so the row is answered as not convex
    // without a factorization. eqcount counts ranged rows along with equalities.
    if (key == ZLM_BK_FX || key == ZLM_BK_RA) {
      *convex = false;
      if (eqcount) ++*eqcount;
      return ZLMI_RES_OK;
    }
    // x'Qx >= b is the same as -x'Qx <= -b, so a lower bound calls for the test on -Q, as
    // maximizing does.
    negated = key == ZLM_BK_LO;
  }
  if (negflag) *negflag = negated;
  std::vector<double> v(val, val + n);
  if (negated)
    for (double &x : v) x = -x;
  int32_t numvar = 0;
  if (int32_t r = ZLM_getnumvar(task, &numvar)) return res(r);
  qofactort *factor = nullptr;
  if (int32_t r = zolmaqo_makefactor(task, numvar, n, &factor)) return res(r);
  int32_t ispsd = 0;
  double maxpert = 0.0;
  const int32_t r = zolmaqo_factorq(
      factor, zolmatask_getdou(task, ZLM_DPAR_SEMIDEFINITE_TOL_APPROX),
      zolmaa_getatruncatetol(task), numvar, n, subi, subj, v.data(), &ispsd, &maxpert);
  // Freed before r is examined, so that a failed factorization releases the factor too.
  zolmaqo_freefactor(task, &factor);
  if (r) return res(r);
  *convex = ispsd == 1;
  return ZLMI_RES_OK;
}

int32_t ZLMI_quadreform_rowmatrix(zlmtaskt *task, const ZLMI_qtrip *trips, int64_t n, bool negate,
                                  bool compute, ZLMI_rowmatrix *out, double *eig)
{
  out->vars.clear();
  out->diagpos.clear();
  out->dvar.clear();
  out->dval.clear();
  out->off.clear();
  std::unordered_map<int32_t, int32_t> local;  // variable -> local number
  // Numbers follow first appearance. vars and diagpos grow together, and diagpos stays -1 for a
  // variable without a diagonal entry.
  auto number = [&](int32_t v) {
    auto [it, added] = local.emplace(v, static_cast<int32_t>(out->vars.size()));
    if (added) {
      out->vars.push_back(v);
      out->diagpos.push_back(-1);
    }
    return it->second;
  };
  for (int64_t k = 0; k < n; ++k) {
    const int32_t a = number(trips[k].i);
    number(trips[k].j);
    if (trips[k].i == trips[k].j) {
      out->diagpos[a] = static_cast<int32_t>(out->dvar.size());
      out->dvar.push_back(trips[k].i);
      out->dval.push_back(trips[k].v);
    } else {
      out->off.push_back(trips[k]);
    }
  }
  if (!compute) return ZLMI_RES_OK;
  const auto p = static_cast<int32_t>(out->vars.size());
  if (p == 0) {
    *eig = inf;
    return ZLMI_RES_OK;
  }
  const double sign = negate ? -1.0 : 1.0;
  std::vector<double> dense(static_cast<size_t>(p) * p, 0.0), w(p, 0.0);
  for (int64_t k = 0; k < n; ++k) {
    const int32_t a = local.at(trips[k].i), b = local.at(trips[k].j);
    const int32_t hi = std::max(a, b), lo = std::min(a, b);
    // Row hi of column lo, so only the lower triangle named in the call below is filled. With p =
    // 3 the pair (0, 2) lands at 0 * 3 + 2 = 2.
    dense[static_cast<size_t>(lo) * p + hi] += sign * trips[k].v;
  }
  ZLMenv_t env = nullptr;
  if (int32_t r = ZLM_getenv(task, &env)) return res(r);
  if (int32_t r = ZLM_syeig(env, ZLM_UPLO_LO, p, dense.data(), w.data())) return res(r);
  // With negate, the smallest eigenvalue of -Q with its sign turned back is the largest of Q: -3
  // and 2 become 3 and -2, and the answer is 2.
  double smallest = inf;
  for (double x : w) smallest = std::min(smallest, x);
  *eig = sign * smallest;
  return ZLMI_RES_OK;
}

void ZLMI_boundkey_frombounds(int32_t *key, double *lower, double *upper)
{
  // Only an infinity counts as a missing bound, and it is overwritten by 1e30 of its sign: [2,
  // inf) becomes ZLM_BK_LO with 2 and 1e30.
  const bool hl = *lower > -inf, hu = *upper < inf;
  if (!hl && !hu) {
    *key = ZLM_BK_FR, *lower = -1e30, *upper = 1e30;
  } else if (!hl) {
    *key = ZLM_BK_UP, *lower = -1e30;
  } else if (!hu) {
    *key = ZLM_BK_LO, *upper = 1e30;
  } else {
    *key = *lower == *upper ? ZLM_BK_FX : ZLM_BK_RA;
  }
}
