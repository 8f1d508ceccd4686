// Final reformulation passes: bounded inequality constraints become
// equalities with a slack that carries the bounds; free variables that no
// cone member holds are gathered into one quadratic cone t >= ||v||; and
// semidefinite variables of order 1 and 2 become a nonnegative variable, or
// three variables (x11, x22, sqrt(2) x21) in a rotated quadratic cone. Each
// pass reserves its room and logs its change before it changes the record;
// 0, or 1 when memory ran out.
#include <vector>

#include "math/mosm.h"
#include "optimize/conic/conic_internal.h"

namespace {

// Rewrites what the optimizer problem cannot hold directly, in three passes over the working
// record that the driver calls in order. Each pass finds its candidates, logs their indices
// together with the numbers that the new variables or cones are about to get, and then appends
// them. Those numbers are read from numvar and numcone before the first append, so nothing may be
// appended between the log and the change. The bound keys, costs and constant of the record are
// shared state that conic_buildoptprob later reads.
constexpr double kSqrt2 = 1.4142135623730951;

int32_t bara_count(conict *rec, int32_t b)
{
  return rec->bara ? mosm_getnummat(rec->bara, b) : 0;
}

int32_t barc_count(conict *rec, int32_t b) { return rec->barc ? mosm_getnummat(rec->barc, b) : 0; }

// Turns a block of order 1 into one variable x >= 0. Its cost is the single entry of the objective
// matrix, or 0 without one, and each constraint matrix gives one coefficient.
int32_t smallbar1(conict *rec, int32_t b)
{
  int32_t g = bara_count(rec, b);
  if (conic_reservevars(rec, 1, g)) return 1;
  conic_scratch<int32_t> con(rec, g);
  conic_scratch<double> val(rec, g);
  // With g = 0 no scratch memory is requested and null is expected, so only g > 0 makes null a
  // failure.
  if (g > 0 && (!con.get() || !val.get())) return 1;
  double c = 0.0;
  int32_t r;
  int64_t nnz;
  if (barc_count(rec, b) == 1) {
    mosm_getmat(rec->barc, b, 0, &r, &nnz);
    CONIC_ASSERT(rec, nnz <= 1);
    if (nnz == 1) {
      int32_t i, l;
      mosm_getmattriplets(rec->barc, b, 0, &i, &l, &c);
    }
  }
  for (int32_t k = 0; k < g; ++k) {
    mosm_getmat(rec->bara, b, k, &r, &nnz);
    CONIC_ASSERT(rec, nnz == 1);
    int32_t i, l;
    mosm_getmattriplets(rec->bara, b, k, &i, &l, &val.get()[k]);
    con.get()[k] = r;
  }
  // 12 bytes are three 32-bit fields: the type written by the constructor, the block, and the
  // index of the variable to come.
  conic_chg chg(rec, 12, CHG_SDP_1X1_TO_VARIABLE);
  chg.put(b);
  chg.put(rec->numvar);
  if (chg.commit()) return 1;
  conic_appendvar(rec, c, g, val.get(), con.get(), 1, 0, 0.0, 0.0);
  // The block stays in the stores; this bit is what makes conic_smallbarvars pass over it.
  conic_setbit(rec->barvarremoved, b);
  return 0;
}

// Adds the lower-triangle entries of matrix k of block b to the three
// columns: (x11, x22, z) get (v, v, sqrt(2) v) for (0,0), (1,1), off-diagonal.
void smallbar2_entries(conict *rec, mosmt *store, int32_t b, int32_t k, double *coef)
{
  int32_t r;
  int64_t nnz;
  mosm_getmat(store, b, k, &r, &nnz);
  std::vector<int32_t> rows(nnz), cols(nnz);
  std::vector<double> vals(nnz);
  if (nnz > 0) mosm_getmattriplets(store, b, k, rows.data(), cols.data(), vals.data());
  for (int64_t e = 0; e < nnz; ++e) {
    // An off-diagonal entry v counts twice in the matrix product: 2 v x21 = sqrt(2) v z with z =
    // sqrt(2) x21. For v = 3 the coefficient of z is about 4.243. Values are added, so the caller
    // must pass zeroed coefficients.
    if (rows[e] == cols[e])
      coef[rows[e]] += vals[e];
    else
      coef[2] += vals[e] * kSqrt2;
  }
  (void)rec;
}

// A 2 x 2 block is semidefinite when x11, x22 >= 0 and x11 x22 >= x21^2. With z = sqrt(2) x21 this
// reads 2 x11 x22 >= z^2, the rotated quadratic cone.
int32_t smallbar2(conict *rec, int32_t b)
{
  int32_t g = bara_count(rec, b);
  if (conic_reservevars(rec, 3, 3 * static_cast<int64_t>(g))) return 1;
  if (conic_reserve(rec, 3, 3, 3, 3)) return 1;
  conic_scratch<double> obj(rec, 3);
  conic_scratch<int32_t> con(rec, 3 * static_cast<int64_t>(g));
  conic_scratch<double> val(rec, 3 * static_cast<int64_t>(g));
  if (!obj.get() || (g > 0 && (!con.get() || !val.get()))) return 1;
  double *c = obj.get();
  c[0] = c[1] = c[2] = 0.0;
  if (barc_count(rec, b) == 1) smallbar2_entries(rec, rec->barc, b, 0, c);
  // Column t of the three new variables holds g entries at t*g ...
  for (int32_t k = 0; k < g; ++k) {
    double a[3] = {0.0, 0.0, 0.0};
    smallbar2_entries(rec, rec->bara, b, k, a);
    int32_t r;
    int64_t nnz;
    mosm_getmat(rec->bara, b, k, &r, &nnz);
    // Storing by variable lets each column go to conic_appendvar as one slice: with g = 2, x22
    // uses places 2 and 3. Coefficients of 0 are stored as well.
    for (int32_t t = 0; t < 3; ++t) {
      con.get()[t * g + k] = r;
      val.get()[t * g + k] = a[t];
    }
  }
  int32_t v = rec->numvar, cnew = rec->numcone;
  conic_chg chg(rec, 16, CHG_SDP_2X2_TO_ROTATED_QUADRATIC);
  chg.put(b);
  chg.put(v);
  chg.put(cnew);
  if (chg.commit()) return 1;
  int64_t rows[3];
  for (int32_t t = 0; t < 3; ++t) {
    // No bounds are given, because the cone itself keeps x11 and x22 nonnegative.
    conic_appendvar(rec, c[t], g, val.get() + t * g, con.get() + t * g, 0, 0, 0.0, 0.0);
    int32_t var = v + t;
    double one = 1.0;
    // The row's number is taken before the append that creates it.
    rows[t] = rec->numfrow;
    conic_appendrow(rec, 1.0, 1, &var, &one, 0.0);
  }
  CONIC_ASSERT(rec, rec->numvar == v + 3);
  // The order matters: the two diagonal variables must be the first members, whose product bounds
  // the third.
  conic_appendrquadcone(rec, 3, rows);
  conic_setbit(rec->barvarremoved, b);
  return 0;
}

}  // namespace

int32_t conic_inequalitiestoequalities(conict *rec)
{
  int32_t n[3] = {0, 0, 0};
  for (int32_t i = 0; i < rec->numcon; ++i) {
    if (conic_isfixed(rec->bkc, i)) continue;
    bool lo = conic_haslo(rec->bkc, i), up = conic_hasup(rec->bkc, i);
    // Class 0 has only a lower bound, 1 only an upper bound, 2 both. Fixed and free constraints
    // need no slack. The fill loop below repeats this test, so the lists get exactly the counted
    // lengths.
    if (lo || up) ++n[lo && up ? 2 : (lo ? 0 : 1)];
  }
  int64_t a = static_cast<int64_t>(n[0]) + n[1] + n[2];
  if (a == 0) return 0;
  conic_scratch<int32_t> lists(rec, a);
  if (!lists.get()) return 1;
  // One scratch array holds the three lists: for counts 2, 1 and 3 they start at 0, 2 and 3.
  int32_t *list[3] = {lists.get(), lists.get() + n[0], lists.get() + n[0] + n[1]};
  int32_t fill[3] = {0, 0, 0};
  for (int32_t i = 0; i < rec->numcon; ++i) {
    if (conic_isfixed(rec->bkc, i)) continue;
    bool lo = conic_haslo(rec->bkc, i), up = conic_hasup(rec->bkc, i);
    if (!lo && !up) continue;
    int32_t l = lo && up ? 2 : (lo ? 0 : 1);
    list[l][fill[l]++] = i;
  }
  if (conic_reservevars(rec, a, a)) return 1;
  // Five integers besides the a indices: the type, the first slack's number and the three counts.
  conic_chg chg(rec, 4 * (5 + a), CHG_INEQUALITIES_TO_EQUALITIES);
  chg.put(rec->numvar);
  for (int32_t l = 0; l < 3; ++l) {
    chg.put(n[l]);
    chg.putn(n[l], list[l]);
  }
  if (chg.commit()) return 1;
  // Slacks are appended in the logged order, so a constraint's place in the log plus the first
  // slack's number gives its slack.
  for (int32_t l = 0; l < 3; ++l)
    for (int32_t q = 0; q < n[l]; ++q) {
      int32_t i = list[l][q];
      double cc = rec->cc[i];
      // a x >= l becomes a x - s = l with s >= 0. The cost moves along as cc (l + s): for l = 2
      // and cc = 5 the slack costs 5 and cfix grows by 10.
      if (l == 0) {
        double e = -1.0;
        conic_appendvar(rec, cc, 1, &e, &i, 1, 0, 0.0, 0.0);
        rec->cfix += cc * rec->blc[i];
        rec->buc[i] = rec->blc[i];
        conic_setbit(rec->bkc, 3 * static_cast<int64_t>(i) + 1);
      } else if (l == 1) {
        double e = 1.0;
        conic_appendvar(rec, -cc, 1, &e, &i, 1, 0, 0.0, 0.0);
        rec->cfix += cc * rec->buc[i];
        rec->blc[i] = rec->buc[i];
        conic_setbit(rec->bkc, 3 * static_cast<int64_t>(i));
      } else {
        double e = -1.0;
        // The row becomes a x - s = 0 and the slack takes over both bounds. They must be passed on
        // before the next line clears them.
        conic_appendvar(rec, cc, 1, &e, &i, 1, 1, rec->blc[i], rec->buc[i]);
        rec->blc[i] = rec->buc[i] = 0.0;
      }
      // The cost now sits on the slack and in cfix; left here, conic_buildoptprob would add cc
      // times the right-hand side a second time.
      rec->cc[i] = 0.0;
      conic_setbit(rec->bkc, 3 * static_cast<int64_t>(i) + 2);
    }
  return 0;
}

// The new root t has no cost, no bounds and no matrix entries, so it can grow as needed and the
// cone does not restrict the free variables. They only gain the cone membership that
// conic_buildoptprob needs, as it accepts no linear column without a bound.
int32_t conic_freevarstoquadratic(conict *rec)
{
  std::vector<int32_t> marks(conic_bitwords(rec->numvar)), counts(rec->numcone + 1);
  conic_countconemembers(rec, marks.data(), counts.data());
  std::vector<int32_t> free;
  for (int32_t j = 0; j < rec->numvar; ++j)
    if (conic_isfree(rec->bkx, j) && !conic_bit(marks.data(), j)) free.push_back(j);
  int64_t n = static_cast<int64_t>(free.size());
  // Without candidates, neither a change record nor an empty cone is made.
  if (n == 0) return 0;
  if (conic_reservevars(rec, 1, 0)) return 1;
  if (conic_reserve(rec, 1, n + 1, n + 1, n + 1)) return 1;
  int32_t t = rec->numvar;
  conic_chg chg(rec, 12, CHG_FREE_VARIABLES_TO_QUADRATIC);
  chg.put(t);
  chg.put(rec->numcone);
  if (chg.commit()) return 1;
  conic_appendvar(rec, 0.0, 0, nullptr, nullptr, 0, 0, 0.0, 0.0);
  std::vector<int64_t> rows(n + 1);
  double one = 1.0;
  for (int64_t q = 0; q <= n; ++q) {
    // t goes first because the first member is the root of the cone.
    int32_t var = q == 0 ? t : free[q - 1];
    rows[q] = rec->numfrow;
    conic_appendrow(rec, 1.0, 1, &var, &one, 0.0);
  }
  conic_appendquadcone(rec, static_cast<int32_t>(n + 1), rows.data());
  return 0;
}

// Blocks of order 3 or more are left as they are. When memory runs out midway, the blocks already
// converted stay converted, with their change records.
int32_t conic_smallbarvars(conict *rec)
{
  for (int32_t b = 0; b < rec->numbarvar; ++b) {
    if (conic_bit(rec->barvarremoved, b)) continue;
    int32_t d = rec->bardim[b];
    CONIC_ASSERT(rec, d > 0);
    if (d == 1 && smallbar1(rec, b)) return 1;
    if (d == 2 && smallbar2(rec, b)) return 1;
  }
  return 0;
}
