// Power-family pass of the reformulation module: every cone of a kind that
// the optimizer set-up does not take is replaced by accepted cones (or by
// cones that a later step of the same pass rewrites again):
//   dual exponential  -> primal exponential on (e m0, -m2, -m1);
//   dual power        -> primal power on (m_i / alpha_i, right members);
//   geometric means   -> power cones with equal weights 1/(n-1);
//   power, l >= 3     -> a chain of two-left power cones over new variables;
//   power, >= 2 right -> power cone on one new right member t, and t >= ||z||;
//   power, weights 1/2 -> rotated quadratic cone;
//   zero domain       -> one-member zero cones; free domain -> dropped.
// Each step reserves, allocates, logs its change and only then appends; the
// pass returns 1 at the first step that runs out of memory.
#include <cmath>
#include <cstring>

#include "optimize/conic/conic_internal.h"

namespace {

// Rewrites cones in place of one another by walking the cone list by index while the steps append
// to its end, so that a cone made by one step is met again later in the same walk. A step leaves
// the old cone at its index and only sets its removed bit, which the walk tests before it
// dispatches on the type. New cones refer to F rows by index: a member is reused as it is, copied
// with a factor, or taken from a new free variable. The change record holds the old index and the
// next free indices, so it is written before anything is appended.
constexpr double kE = 2.718281828459045;

using memberlist = conic_scratch<int64_t>;

// Counts the entries of the F rows behind count members of cone k, starting at member first. A
// scaled copy has as many entries as its source, so this sum is the space the copies need.
int64_t rowentries(conict *rec, int32_t k, int32_t first, int32_t count)
{
  int64_t fnz = 0;
  const int64_t *m = conic_getconemembers(rec, k);
  for (int32_t i = first; i < first + count; ++i) fnz += conic_getfrowlen(__LINE__, rec, m[i]);
  return fnz;
}

// Appends s * (F row r); its index.
int64_t scaledrow(conict *rec, double s, int64_t r)
{
  // The row returned by conic_getfrow is a view into the record's own arrays, possibly the added
  // ones that the append extends. Callers therefore reserve the rows and entries beforehand.
  int32_t len;
  const int32_t *var;
  const double *val;
  double constant;
  conic_getfrow(__LINE__, rec, r, &len, &var, &val, &constant);
  int64_t q = rec->numfrow;
  conic_appendrow(rec, s, len, var, val, constant);
  return q;
}

// A free variable with objective 0 and its F row 1 * v; the row's index.
int64_t newfreevar(conict *rec)
{
  int32_t v = rec->numvar;
  conic_appendvar(rec, 0.0, 0, nullptr, nullptr, 0, 0, 0.0, 0.0);
  double one = 1.0;
  int64_t r = rec->numfrow;
  conic_appendrow(rec, 1.0, 1, &v, &one, 0.0);
  return r;
}

// The 12 bytes are the change type and two 32-bit indices, 4 bytes each. Returns nonzero if the
// record could not be stored.
int32_t pushpair(conict *rec, int32_t type, int32_t k, int32_t c)
{
  conic_chg chg(rec, 12, type);
  chg.put(k);
  chg.put(c);
  return chg.commit();
}

int32_t pushtriple(conict *rec, int32_t type, int32_t k, int32_t c, int32_t v)
{
  conic_chg chg(rec, 16, type);
  chg.put(k);
  chg.put(c);
  chg.put(v);
  return chg.commit();
}

// Only for cones with two left members: the weights sum to 1, so the first one settles both. The
// limit accepts a first weight within 5e-15 of 0.5, which takes in quotients such as (1/3)/(2/3)
// from the chain below.
bool halfweights(const double *alpha) { return std::fabs(2.0 * alpha[0] - 1.0) <= 1e-14; }

}  // namespace

// With m2 < 0 the dual cone asks e m0 >= -m2 exp(m1/m2), which is the primal inequality x0 >= x1
// exp(x2/x1) for the three new rows. For example (1, 0, -1) becomes (e, 1, 0), and e >= 1 holds.
int32_t conic_dualexptoprimalexp(conict *rec, int32_t k)
{
  CONIC_ASSERT(rec, conic_conetype(rec, k) == CONIC_DEXP && conic_getconesize(rec, k) == 3);
  if (conic_reserve(rec, 1, 3, 3, rowentries(rec, k, 0, 3))) return 1;
  const int64_t *m = conic_getconemembers(rec, k);
  int64_t m0 = m[0], m1 = m[1], m2 = m[2];
  if (pushpair(rec, CHG_DUAL_EXP_TO_PRIMAL_EXP, k, rec->numcone)) return 1;
  int64_t rows[3];
  rows[0] = scaledrow(rec, kE, m0);
  rows[1] = scaledrow(rec, -1.0, m2);
  rows[2] = scaledrow(rec, -1.0, m1);
  int32_t c = rec->numcone;
  conic_appendquadcone(rec, 3, rows);
  // The cone is appended as a quadratic one for its members alone; the type set here is what makes
  // it an exponential cone.
  conic_getcone(rec, c)->type = CONIC_PEXP;
  conic_setbit(rec->coneremoved, k);
  return 0;
}

// Only the l left members get new rows; the right members keep their row indices. Weights (0.25,
// 0.75) with left values (1, 3) give left values (4, 4) under the same weights. The factors are
// reciprocals, so the weights must not be zero.
int32_t changedualpowertoprimalpower(conict *rec, int32_t k)
{
  const conicconet *old = conic_getcone(rec, k);
  int32_t n = old->size, l = old->nleft;
  CONIC_ASSERT(rec, l >= 0 && l <= n);
  if (conic_reserve(rec, 1, n, l, rowentries(rec, k, 0, l))) return 1;
  memberlist list(rec, n);
  double *alpha = conic_dalloc(rec, l);
  // conic_dalloc returns null for a count of zero, so a null weight array means failure only when
  // l > 0.
  if ((n > 0 && !list.get()) || (l > 0 && !alpha)) {
    conic_drelease(rec, alpha);
    return 1;
  }
  std::memcpy(list.get(), conic_getconemembers(rec, k), sizeof(int64_t) * n);
  // The cone is fetched again after the reservation, so no pointer into the cone arrays has to
  // stay valid across it.
  const double *oldalpha = conic_getcone(rec, k)->alpha;
  if (pushpair(rec, CHG_DUAL_POWER_TO_PRIMAL_POWER, k, rec->numcone)) {
    conic_drelease(rec, alpha);
    return 1;
  }
  for (int32_t i = 0; i < l; ++i) {
    list.get()[i] = scaledrow(rec, 1.0 / oldalpha[i], list.get()[i]);
    alpha[i] = oldalpha[i];
  }
  // From here the new cone owns alpha, which conic_free releases with it; the failure paths above
  // release it themselves.
  conic_appendpowcone(rec, n, l, alpha, list.get());
  conic_setbit(rec->coneremoved, k);
  return 0;
}

// Geometric mean of n members: a power cone of the given type on the same
// members with n - 1 left members of weight 1/(n-1).
static int32_t geomeantopower(conict *rec, int32_t k, int32_t chgtype, uint32_t powtype,
                              double **made)
{
  *made = nullptr;
  int32_t n = conic_getconesize(rec, k);
  CONIC_ASSERT(rec, n >= 2);
  if (conic_reserve(rec, 1, n, n - 1, 0)) return 1;
  memberlist list(rec, n);
  double *alpha = conic_dalloc(rec, n - 1);
  if (!list.get() || !alpha) {
    conic_drelease(rec, alpha);
    return 1;
  }
  // Four members give three left weights of 1/3. Three members give 0.5 and 0.5, which a primal
  // cone turns into a rotated quadratic cone when the walk reaches it.
  double w = 1.0 / (n - 1);
  for (int32_t i = 0; i < n - 1; ++i) alpha[i] = w;
  std::memcpy(list.get(), conic_getconemembers(rec, k), sizeof(int64_t) * n);
  int32_t c = rec->numcone;
  if (pushpair(rec, chgtype, k, c)) {
    conic_drelease(rec, alpha);
    return 1;
  }
  conic_appendpowcone(rec, n, n - 1, alpha, list.get());
  // The appended cone gets the requested type here, so one routine serves both the primal and the
  // dual mean. A dual result is rewritten again when the walk reaches it.
  conic_getcone(rec, c)->type = powtype;
  conic_setbit(rec->coneremoved, k);
  *made = alpha;
  return 0;
}

int32_t changeprimalgeomeantoprimalpower(conict *rec, int32_t k)
{
  double *made;
  return geomeantopower(rec, k, CHG_PRIMAL_GEO_MEAN_TO_PRIMAL_POW, CONIC_PPOW, &made);
}

int32_t changedualgeomeantodualpower(conict *rec, int32_t k)
{
  double *made;
  int32_t r = geomeantopower(rec, k, CHG_DUAL_GEO_MEAN_TO_DUAL_POW, CONIC_DPOW, &made);
  if (rec->numcone >= 3)
    sysenv_printf(rec->env, "final powers: %p %p\n", static_cast<void *>(made),
                  static_cast<void *>(conic_getcone(rec, 2)->alpha));
  return r;
}

// Splits |z| <= x_0^a_0 ... x_(l-1)^a_(l-1) into l - 1 cones linked by l - 2 free variables: each
// u_j is a left member of one cone and the right member of the next. Weights (0.4, 0.3, 0.2, 0.1)
// give the pairs (0.4, 0.6), (0.5, 0.5) and (2/3, 1/3).
int32_t changepowertotwoleft(conict *rec, int32_t k)
{
  const conicconet *old = conic_getcone(rec, k);
  int32_t n = old->size, l = old->nleft;
  CONIC_ASSERT(rec, l >= 3 && l <= n);
  // The first cone has n - l + 2 members and the other l - 2 have three each, n + 2l - 4 together.
  if (conic_reserve(rec, l, n + 2 * l - 4, 2 * (l - 2), l - 2)) return 1;
  if (conic_reservevars(rec, l - 2, l - 2)) return 1;
  memberlist list(rec, n);
  conic_scratch<double *> alphas(rec, l - 1);  // the l - 1 new weight arrays
  double **w2 = alphas.get();
  bool ok = list.get() && w2;
  // Each slot receives a pointer or null, so releaseall can walk the whole array after a partial
  // failure. It must not run once a cone has been appended, as the cones then own their weights.
  if (w2)
    for (int32_t j = 0; j < l - 1; ++j) w2[j] = ok ? conic_dalloc(rec, 2) : nullptr;
  for (int32_t j = 0; ok && j < l - 1; ++j) ok = w2[j] != nullptr;
  auto releaseall = [&]() {
    if (w2)
      for (int32_t j = 0; j < l - 1; ++j) conic_drelease(rec, w2[j]);
  };
  if (!ok) {
    releaseall();
    return 1;
  }
  old = conic_getcone(rec, k);
  const int64_t *m = conic_getconemembers(rec, k);
  const double *alpha = old->alpha;
  int32_t c = rec->numcone;
  if (pushtriple(rec, CHG_POWER_TO_TWO_LEFT, k, c, rec->numvar)) {
    releaseall();
    return 1;
  }
  int64_t u1 = 0;
  for (int32_t j = 1; j <= l - 2; ++j) {
    int64_t r = newfreevar(rec);
    if (j == 1) u1 = r;
  }
  // The new variables' rows are consecutive because newfreevar appends one row per call and
  // nothing else is appended in between, so the index of u_j follows from that of u_1.
  auto u = [&](int32_t j) { return u1 + (j - 1); };
  // A_0: (x_0, u_1; z) with weights (alpha_0, 1 - alpha_0).
  int64_t *mem = list.get();
  mem[0] = m[0];
  mem[1] = u(1);
  for (int32_t i = l; i < n; ++i) mem[2 + i - l] = m[i];
  w2[0][0] = alpha[0];
  w2[0][1] = 1.0 - alpha[0];
  conic_appendpowcone(rec, n - l + 2, 2, w2[0], mem);
  // W is the weight not yet given to a cone, and w becomes the weight left before member j, so
  // alpha[j] / w is its share of the rest. With (0.4, 0.3, 0.2, 0.1), step 1 sets W = 0.3, w = 0.6
  // and uu = 0.5, and its cone gets 0.3 / 0.6 = 0.5.
  double W = 1.0 - alpha[0], w = 1.0, uu = 1.0 - alpha[0];
  for (int32_t j = 1; j <= l - 3; ++j) {
    W = W - alpha[j];
    w = w * uu;
    uu = W / w;
    mem[0] = m[j];
    mem[1] = u(j + 1);
    mem[2] = u(j);
    w2[j][0] = alpha[j] / w;
    w2[j][1] = 1.0 - alpha[j] / w;
    conic_appendpowcone(rec, 3, 2, w2[j], mem);
  }
  mem[0] = m[l - 2];
  mem[1] = m[l - 1];
  mem[2] = u(l - 2);
  // uu * w is the sum of the last two weights, so the pair sums to 1: 0.2 / 0.3 and 0.1 / 0.3 in
  // the example. With l = 3 the loop above does not run and the divisor is 1 - alpha[0].
  w2[l - 2][0] = alpha[l - 2] / (uu * w);
  w2[l - 2][1] = alpha[l - 1] / (uu * w);
  conic_appendpowcone(rec, 3, 2, w2[l - 2], mem);
  conic_setbit(rec->coneremoved, k);
  // The bound is fixed by c and l, so the walk covers the chain's own cones and none that a
  // conversion appends.
  for (int32_t q = c; q < c + l - 1; ++q)
    if (halfweights(conic_getcone(rec, q)->alpha) && conic_powertorquad(rec, q)) return 1;
  return 0;
}

// The power cone bounds t and the quadratic cone asks t >= ||z||, so together they bound the norm
// of the right members. With l = 2 and n = 5 the cones have 3 and 4 members, the n + 2 reserved.
int32_t conic_splitpowerright(conict *rec, int32_t k)
{
  const conicconet *old = conic_getcone(rec, k);
  int32_t n = old->size, l = old->nleft;
  CONIC_ASSERT(rec, l >= 0 && l <= 2 && n >= l + 2);
  if (conic_reserve(rec, 2, n + 2, 2, 2)) return 1;
  if (conic_reservevars(rec, 1, 0)) return 1;
  memberlist list(rec, n);
  double *alpha = conic_dalloc(rec, l);
  if (!list.get() || (l > 0 && !alpha)) {
    conic_drelease(rec, alpha);
    return 1;
  }
  old = conic_getcone(rec, k);
  if (l > 0) std::memcpy(alpha, old->alpha, sizeof(double) * l);
  const int64_t *m = conic_getconemembers(rec, k);
  int32_t c = rec->numcone;
  if (pushtriple(rec, CHG_POWER_SPLIT_RIGHT, k, c, rec->numvar)) {
    conic_drelease(rec, alpha);
    return 1;
  }
  int64_t rt = newfreevar(rec);
  int64_t *mem = list.get();
  for (int32_t i = 0; i < l; ++i) mem[i] = m[i];
  mem[l] = rt;
  conic_appendpowcone(rec, l + 1, l, alpha, mem);
  mem[0] = rt;
  for (int32_t i = l; i < n; ++i) mem[1 + i - l] = m[i];
  conic_appendquadcone(rec, n - l + 1, mem);
  conic_setbit(rec->coneremoved, k);
  return 0;
}

// The order of the tests matters: equal half weights go first, because a rotated quadratic cone
// takes a right side of any length without a split. A cone with three or more left members is
// chained first, and its first link, which keeps all right members, is split when the walk reaches
// it.
static int32_t primalpower(conict *rec, int32_t k)
{
  const conicconet *cone = conic_getcone(rec, k);
  CONIC_ASSERT(rec, cone->nleft >= 0);
  if (cone->nleft == 2 && halfweights(cone->alpha)) return conic_powertorquad(rec, k);
  if (cone->nleft >= 3) return changepowertotwoleft(rec, k);
  if (cone->size > cone->nleft + 1) return conic_splitpowerright(rec, k);
  return 0;
}

// A zero cone asks each member to be zero by itself, so the split is exact. The new cones are
// consecutive, so the first index and the size of cone k are enough to find them all.
static int32_t splitzero(conict *rec, int32_t k)
{
  int32_t n = conic_getconesize(rec, k);
  if (n < 1) return 0;
  if (conic_reserve(rec, n, n, n, 0)) return 1;
  if (pushpair(rec, CHG_SPLIT_ZERO_DOMAIN, k, rec->numcone)) return 1;
  for (int32_t i = 0; i < n; ++i) conic_appendzerocone(rec, conic_getconemembers(rec, k)[i]);
  conic_setbit(rec->coneremoved, k);
  return 0;
}

// A free domain restricts nothing, so the cone is marked removed and no cone takes its place.
static int32_t dropfree(conict *rec, int32_t k)
{
  conic_chg chg(rec, 8, CHG_REMOVE_FREE_DOMAIN);
  chg.put(k);
  int32_t r = chg.commit();
  conic_setbit(rec->coneremoved, k);
  return r;
}

int32_t conic_changecones(conict *rec)
{
  if (rec->numcone == 0) return 0;
  // numcone is read again at each turn, since the steps raise it. A dual geometric mean of four
  // members becomes a dual power cone, then a primal one with weights 1/3, then a chain with
  // weights (1/3, 2/3) and (0.5, 0.5). A problem status other than 0 ends the walk.
  for (int32_t k = 0; k < rec->numcone && rec->prosta == 0; ++k) {
    if (conic_bit(rec->coneremoved, k)) continue;
    int32_t r = 0;
    switch (conic_conetype(rec, k)) {
      case CONIC_DEXP: r = conic_dualexptoprimalexp(rec, k); break;
      case CONIC_PPOW: r = primalpower(rec, k); break;
      case CONIC_DPOW: r = changedualpowertoprimalpower(rec, k); break;
      case CONIC_PGEO: r = changeprimalgeomeantoprimalpower(rec, k); break;
      case CONIC_DGEO: r = changedualgeomeantodualpower(rec, k); break;
      case CONIC_ZERO: r = splitzero(rec, k); break;
      case CONIC_FREE: r = dropfree(rec, k); break;
      default: break;
    }
    if (r) return 1;
  }
  return 0;
}
