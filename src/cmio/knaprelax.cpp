// Binary and knapsack relaxations of linear rows.
//
// Substitutions walk the list from its start while it may grow: a relation
// x >= c z + d moves a c onto the binary z, which joins the list when it is
// new. With the list sorted so that the binaries come last, every
// substitution has added its share to a binary's coefficient before that
// binary's sign is decided.
#include "cmio/include/knaprelax.h"

#include <cmath>
#include <limits>
#include <new>

#include "cmio/include/miomem.h"
#include "cmio/include/miorel.h"
#include "cmio/include/mioutil.h"
#include "cmio/include/zlmipqueue.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr int32_t sortlimit = 500;

bool flagged(const ZLMI_prob &prob, const double *lb, const double *ub, const char *flags,
             int32_t j)
{
  return flags ? flags[j] != 0 : ZLMI_isbinary(prob, lb, ub, j);
}

void sortlist(const ZLMI_prob &prob, const double *lb, const double *ub, const char *flags,
              int32_t *list, int32_t count, int64_t *work)
{
  ZLMI_heapsort(
      list, count,
      [&](int32_t a, int32_t b) { return ZLMI_con_cmpflaggedlast(prob, lb, ub, flags, a, b); },
      work);
}

// The first relation of x with a binary z (lower ones for a > 0, upper for
// a < 0), one work unit per relation passed over; null when none.
const ZLMI_vb *firstbinaryvb(const ZLMI_prob &prob, const ZLMI_relations *rels, const double *lb,
                             const double *ub, int32_t x, bool lower, int64_t *work)
{
  if (!rels) return nullptr;
  const std::vector<ZLMI_vb> &vbs = lower ? rels->vars[x].vlbs : rels->vars[x].vubs;
  for (const ZLMI_vb &vb : vbs) {
    if (ZLMI_isbinary(prob, lb, ub, vb.var)) return &vb;
    ++*work;
  }
  return nullptr;
}

// Replaces a x by a (c z + d): x's coefficient 0, beta less a d, a c onto
// z (appended when new).
void substitute(int32_t x, double a, const ZLMI_vb &vb, double *coef, int32_t *member,
                int32_t *list, int32_t *count, double *beta, int64_t *work)
{
  coef[x] = 0.0;
  *beta -= a * vb.constant;
  const int32_t z = vb.var;
  if (!member[z]) {
    member[z] = 1;
    coef[z] = 0.0;
    list[(*count)++] = z;
  }
  coef[z] += a * vb.coef;
  *work += 2;
}

// Loads one side of row i: coef = s a, membership, the list; the side's
// bound as beta.
void loadrow(const ZLMI_prob &prob, int32_t i, double s, double *coef, int32_t *member,
             int32_t *list, int32_t *count, double *beta, int64_t *work)
{
  *beta = s > 0 ? ZLMI_con_getub(prob, i) : -ZLMI_con_getlb(prob, i);
  *count = 0;
  for (int64_t k = 0; k < ZLMI_con_getnumnz(prob, i); ++k) {
    const int32_t j = ZLMI_con_getvarpos(prob, i, k);
    coef[j] = s * ZLMI_con_getcoef(prob, i, k);
    member[j] = 1;
    list[(*count)++] = j;
  }
  *work += 3 * static_cast<int64_t>(*count);
}

// Drops entry q of the list, the last entry into its slot; its
// coefficient is cleared.
void dropentry(double *coef, int32_t *list, int32_t *count, int32_t q)
{
  coef[list[q]] = 0.0;
  list[q] = list[--*count];
}

}  // namespace

int ZLMI_con_cmpflaggedlast(const ZLMI_prob &prob, const double *lb, const double *ub,
                            const char *flags, int32_t a, int32_t b)
{
  const bool fa = flagged(prob, lb, ub, flags, a), fb = flagged(prob, lb, ub, flags, b);
  return fa == fb ? 0 : fa ? -1 : 1;
}

int32_t ZLMI_con_binaryrelax(const ZLMI_prob &prob, const ZLMI_relations *rels, const double *lb,
                             const double *ub, int32_t i, ZLMI_bufferstore *store, int32_t side,
                             int32_t *list, double *coef, char *complemented, double *beta,
                             int32_t *count, bool *success, int64_t *work)
{
  *success = false;
  int32_t *member = nullptr;
  if (ZLMI_bufferstore_getarray(store, &member, prob.numvar, true)) return 1;
  loadrow(prob, i, side > 0 ? 1.0 : -1.0, coef, member, list, count, beta, work);
  bool ok = std::isfinite(*beta);
  if (ok) sortlist(prob, lb, ub, nullptr, list, *count, work);
  for (int32_t q = 0; ok && q < *count; ++q) {
    const int32_t x = list[q];
    const double a = coef[x];
    if (!(prob.isint[x] && lb[x] == 0.0 && ub[x] == 1.0)) {
      const ZLMI_vb *vb = firstbinaryvb(prob, rels, lb, ub, x, a > 0, work);
      if (vb) {
        substitute(x, a, *vb, coef, member, list, count, beta, work);
        continue;
      }
      const double bound = a > 0 ? lb[x] : ub[x];
      if (a != 0.0 && !std::isfinite(bound)) {
        ok = false;
        break;
      }
      coef[x] = 0.0;
      if (a != 0.0) *beta -= a * bound;
    } else if (a < 0) {
      *beta -= a;
      coef[x] = -a;
      complemented[x] = 1;
    } else {
      complemented[x] = 0;
    }
  }
  // The membership goes back zeroed before entries leave the list.
  ZLMI_sparse_clearint(list, member, *count);
  *work += *count;
  if (ok) {
    *success = true;
    for (int32_t q = *count - 1; q >= 0; --q)
      if (coef[list[q]] == 0.0) dropentry(coef, list, count, q);
  }
  ZLMI_bufferstore_putarray(store, &member, true);
  return 0;
}

int32_t ZLMI_con_knapsackrelax(const ZLMI_settings &s, ZLMI_bufferstore *store,
                               const ZLMI_prob &prob, const ZLMI_relations *rels, const double *lb,
                               const double *ub, int32_t i, bool negate, ZLMI_aggrvec *agg,
                               bool *sorted, const double *point, const char *flags, double *coef,
                               char *complemented, int32_t *list, int32_t *count, double *beta,
                               bool scale, double boundlimit, double scaletol, int64_t scalelimit,
                               std::vector<ZLMI_bndchg> *fixings, int64_t *work, bool *success)
{
  *success = true;
  *count = 0;
  int32_t *member = nullptr;
  if (ZLMI_bufferstore_getarray(store, &member, prob.numvar, true)) return 1;
  double *values = nullptr;
  if (scale && ZLMI_bufferstore_getarray(store, &values, prob.numvar, false)) {
    ZLMI_bufferstore_putarray(store, &member, true);
    return 1;
  }
  if (i < 0) {
    if (!*sorted && agg->count <= sortlimit) {
      sortlist(prob, lb, ub, flags, agg->list, agg->count, work);
      *sorted = true;
    }
    for (int32_t q = 0; q < agg->count; ++q) {
      const int32_t j = agg->list[q];
      coef[j] = agg->coef[j];
      member[j] = 1;
      list[q] = j;
    }
    *count = agg->count;
    *beta = agg->beta;
    *work += 3 * static_cast<int64_t>(*count);
  } else {
    loadrow(prob, i, negate ? -1.0 : 1.0, coef, member, list, count, beta, work);
    *sorted = *count <= sortlimit;
    if (*sorted) sortlist(prob, lb, ub, flags, list, *count, work);
  }
  if (!std::isfinite(*beta)) *success = false;

  // Substitution of the non-binary variables.
  for (int32_t q = 0; *success && q < *count; ++q) {
    const int32_t x = list[q];
    if (flagged(prob, lb, ub, flags, x)) {
      if (*sorted) break;
      continue;
    }
    const double a = coef[x];
    if (a == 0.0) continue;
    const bool lower = a > 0;
    const ZLMI_vb *vb = nullptr;
    double vbvalue = lower ? -inf : inf;
    if (rels) {
      if (point)
        vb = lower ? ZLMI_var_bestvlb(*rels, prob, lb, ub, x, point, boundlimit, true, &vbvalue)
                   : ZLMI_var_bestvub(*rels, prob, lb, ub, x, point, boundlimit, true, &vbvalue);
      else
        vb = lower ? ZLMI_var_firstvlb(*rels, prob, lb, ub, x, true)
                   : ZLMI_var_firstvub(*rels, prob, lb, ub, x, true);
    }
    const double bound = lower ? lb[x] : ub[x];
    if (!vb && !std::isfinite(bound)) {
      *success = false;
      break;
    }
    const bool simpler = point && (lower ? bound > vbvalue : bound < vbvalue);
    if (!vb || simpler) {
      coef[x] = 0.0;
      *beta -= a * bound;
    } else {
      substitute(x, a, *vb, coef, member, list, count, beta, work);
    }
  }
  ZLMI_sparse_clearint(list, member, *count);
  *work += *count;
  ZLMI_bufferstore_putarray(store, &member, true);

  if (*success && scale) {
    int64_t n = 0;
    for (int32_t q = 0; q < *count; ++q)
      if (coef[list[q]] != 0.0) values[n++] = coef[list[q]];
    double m = 1.0;
    if (!ZLMI_integralscale(values, n, &m, scaletol, scalelimit)) m = 1.0;
    for (int32_t q = 0; q < *count; ++q) {
      const int32_t j = list[q];
      if (coef[j] != 0.0) coef[j] = ZLMI_tol_floor(s, coef[j] * m);
    }
    *beta = ZLMI_tol_floor_feas(s, *beta * m);
    *work += 2 * static_cast<int64_t>(*count);
  }
  if (values) ZLMI_bufferstore_putarray(store, &values, false);
  if (!*success) return 0;

  // Complements, then the entries that cannot stay.
  for (int32_t q = 0; q < *count; ++q) {
    const int32_t j = list[q];
    if (coef[j] < 0) {
      *beta -= coef[j];
      coef[j] = -coef[j];
      complemented[j] = 1;
    } else {
      complemented[j] = 0;
    }
  }
  for (int32_t q = *count - 1; q >= 0; --q) {
    const int32_t j = list[q];
    if (coef[j] == 0.0) {
      dropentry(coef, list, count, q);
      continue;
    }
    double l = lb[j], u = ub[j];
    if (complemented[j]) {
      l = u == 1.0 ? 0.0 : 1.0;
      u = lb[j] == 0.0 ? 1.0 : 0.0;
    }
    if (l == u) {
      if (l == 1.0) *beta -= coef[j];
      dropentry(coef, list, count, q);
    }
  }
  for (int32_t q = *count - 1; q >= 0; --q) {
    const int32_t j = list[q];
    if (ZLMI_tol_floor(s, coef[j]) > ZLMI_tol_floor_feas(s, *beta)) {
      if (fixings) {
        try {
          fixings->push_back(complemented[j] ? ZLMI_bndchg{j, 1.0, inf}
                                             : ZLMI_bndchg{j, -inf, 0.0});
        } catch (const std::bad_alloc &) {
          return 1;
        }
      }
      dropentry(coef, list, count, q);
    }
  }
  *work += *count;
  return 0;
}
