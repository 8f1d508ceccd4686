// Single-row linear problems: min c'x, sum x = e, bounds. See spesim.h.
//
// After the infeasibility tests on the bound sums, the variables are sorted
// by cost. A cheap variable without an upper bound and a dear one without a
// lower bound make the problem unbounded unless their costs agree (then one
// of them takes up the row). Otherwise a sweep fixes the cheapest remaining
// variable at its upper bound (when that helps: cost <= 0) or the dearest at
// its lower bound (cost >= 0) while the row can still be met, keeping the
// smallest and largest activity of the rest; the variable at which that
// fails is basic and all others go to the bound that their side asks for.
#include "simng/spesim.h"

#include "cpub/bufenv.h"
#include "cpub/sort.h"
#include "cpub/sysenv.h"

namespace {

struct onerow {
  int32_t n;
  const double *c, *l, *u;
  const uint32_t *haslo, *hasup;
  bool lo(int32_t j) const { return (haslo[j >> 5] >> (j & 31)) & 1u; }
  bool up(int32_t j) const { return (hasup[j >> 5] >> (j & 31)) & 1u; }
};

struct workarrays {
  bufenv *buffers;
  double *keys = nullptr;
  int32_t *order = nullptr, *sortwork = nullptr;
  ~workarrays()
  {
    void *blocks[3] = {keys, order, sortwork};
    for (void *b : blocks)
      if (b) bufenv_free(__FILE__, __LINE__, buffers, &b);
  }
};

// Both a variable without upper bound (f, cheapest) and one without lower
// bound (g, dearest) exist and their costs agree: one of them is basic.
// When one of them has no bounds at all it takes up the row alone.
void agreeing_pair(const onerow &r, double e, int32_t f, int32_t g, double *x, double *y,
                   int32_t *vstatus)
{
  bool twosided = r.up(g) && r.lo(f);
  int32_t alone = r.lo(f) ? g : f;
  double placed = 0.0;
  for (int32_t k = 0; k < r.n; ++k) {
    if (twosided ? k == f || k == g : k == alone) continue;
    bool atlow;
    if (r.lo(k))
      atlow = twosided ? r.c[k] - r.c[f] >= 0.0 || !(r.up(k) && r.c[k] - r.c[g] <= 0.0)
                       : !r.up(k) || r.c[k] - r.c[f] >= 0.0;
    else
      atlow = false;
    if (atlow) {
      x[k] = r.l[k];
      vstatus[k] = SPESIM_AT_LOWER;
    } else if (r.up(k)) {
      x[k] = r.u[k];
      vstatus[k] = SPESIM_AT_UPPER;
    } else {
      x[k] = 0.0;
      vstatus[k] = SPESIM_FREE_AT_ZERO;
    }
    placed += x[k];
  }
  double rest = e - placed;
  if (!twosided) {
    x[alone] = rest;
    vstatus[alone] = SPESIM_BASIC;
    *y = r.c[alone];
  } else if (r.l[f] <= rest - r.u[g]) {
    x[f] = rest - r.u[g];
    vstatus[f] = SPESIM_BASIC;
    x[g] = r.u[g];
    vstatus[g] = SPESIM_AT_UPPER;
    *y = r.c[f];
  } else {
    x[g] = rest - r.l[f];
    vstatus[g] = SPESIM_BASIC;
    x[f] = r.l[f];
    vstatus[f] = SPESIM_AT_LOWER;
    *y = r.c[g];
  }
}

// Within each run of equal costs the variables without a lower bound go to
// the front and those without an upper bound to the back.
void order_runs(sysenvt *env, const onerow &r, const double *keys, int32_t *o)
{
  for (int32_t s = 0; s < r.n;) {
    int32_t t = s + 1;
    while (t < r.n && keys[t] == keys[s]) ++t;
    int32_t b = t - 1;
    for (int32_t i = s; i < b; ++i) {
      if (r.up(o[i])) continue;
      while (b > i && r.lo(o[b])) --b;
      if (b <= i) break;
      SYSENV_ASSERT(env, r.lo(o[i]) && r.up(o[b]));
      int32_t tmp = o[i];
      o[i] = o[b];
      o[b] = tmp;
      --b;
    }
    s = t;
  }
}

}  // namespace

void spesim_solve(sysenvt *sysenv, bufenv *buffers, double tolx, double tols, int32_t n,
                  const double *c, double e, const double *l, const double *u,
                  const uint32_t *haslo, const uint32_t *hasup, uint32_t *status, double *x,
                  double *y, int32_t *vstatus)
{
  SYSENV_ASSERT(sysenv, n >= 1);
  onerow r{n, c, l, u, haslo, hasup};
  int32_t jl = 0, ju = 0;
  double lsum = 0.0, usum = 0.0;
  for (int32_t j = 0; j < n; ++j) {
    if (r.lo(j)) ++jl, lsum += l[j];
    if (r.up(j)) ++ju, usum += u[j];
    if (r.lo(j) && r.up(j)) SYSENV_ASSERT(sysenv, l[j] - u[j] <= tolx);
  }
  if (jl == n && e + tolx < lsum) {
    *status = SPESIM_PRIMAL_INFEASIBLE;
    *y = -1.0;
    return;
  }
  if (ju == n && e - tolx > usum) {
    *status = SPESIM_PRIMAL_INFEASIBLE;
    *y = 1.0;
    return;
  }
  workarrays w{buffers};
  size_t bytes = static_cast<size_t>(n);
  w.keys = static_cast<double *>(bufenv_alloc(__FILE__, __LINE__, buffers, bytes * sizeof(double)));
  w.order = static_cast<int32_t *>(bufenv_alloc(__FILE__, __LINE__, buffers, bytes * 4));
  w.sortwork = static_cast<int32_t *>(bufenv_alloc(__FILE__, __LINE__, buffers, bytes * 4));
  if (!w.keys || !w.order || !w.sortwork) {
    *status = SPESIM_OUT_OF_SPACE;
    return;
  }
  int32_t *o = w.order;
  for (int32_t j = 0; j < n; ++j) {
    w.keys[j] = c[j];
    o[j] = j;
  }
  sort_doublekeys(sysenv, n, w.keys, o, 0, n, w.sortwork);
  int32_t f = -1, g = -1;
  for (int32_t k = 0; k < n && f < 0; ++k)
    if (!r.up(o[k])) f = o[k];
  for (int32_t k = n - 1; k >= 0 && g < 0; --k)
    if (!r.lo(o[k])) g = o[k];
  if (f >= 0 && g >= 0) {
    if (c[f] < c[g] - tols) {
      *status = SPESIM_DUAL_INFEASIBLE;
      return;
    }
    if (c[f] - c[g] <= tols) {
      agreeing_pair(r, e, f, g, x, y, vstatus);
      *status = SPESIM_OPTIMAL;
      return;
    }
  }
  order_runs(sysenv, r, w.keys, o);
  // Front o[0..front) at their upper bounds, back o[back..n) at their lower
  // bounds; lmin and umax the extreme activities of all, with nlo and nup
  // the variables whose side is finite.
  int32_t front = 0, back = n, nlo = jl, nup = ju;
  double lmin = lsum, umax = usum;
  auto allupper = [&](int32_t from, int32_t to) {
    for (int32_t q = from; q < to; ++q)
      if (!r.up(o[q])) return false;
    return true;
  };
  auto alllower = [&](int32_t from, int32_t to) {
    for (int32_t q = from; q < to; ++q)
      if (!r.lo(o[q])) return false;
    return true;
  };
  while (back - front > 1) {
    int32_t rr = o[front], qq = o[back - 1];
    if (c[rr] <= 0.0 && r.up(rr)) {
      double lm = lmin + (r.lo(rr) ? u[rr] - l[rr] : u[rr]);
      int32_t nl = nlo + (r.lo(rr) ? 0 : 1);
      if (nl < n || lm <= e + tolx) {
        ++front, lmin = lm, nlo = nl;
      } else {
        SYSENV_ASSERT(sysenv, alllower(front + 1, back));
        back = front + 1;
      }
    } else if (c[qq] >= 0.0 && r.lo(qq)) {
      double um = umax + (r.up(qq) ? l[qq] - u[qq] : l[qq]);
      int32_t nu = nup + (r.up(qq) ? 0 : 1);
      if (nu < n || um >= e - tolx) {
        --back, umax = um, nup = nu;
      } else {
        SYSENV_ASSERT(sysenv, allupper(front, back - 1));
        front = back - 1;
      }
    } else if (r.up(rr) && !r.lo(qq)) {
      SYSENV_ASSERT(sysenv, allupper(front, back - 1));
      front = back - 1;
    } else {
      SYSENV_ASSERT(sysenv, !r.up(rr) && r.lo(qq) && alllower(front + 1, back));
      back = front + 1;
    }
  }
  double placed = 0.0;
  for (int32_t q = 0; q < n; ++q) {
    int32_t j = o[q];
    if (q < front) {
      x[j] = u[j];
      vstatus[j] = SPESIM_AT_UPPER;
    } else if (q >= back) {
      x[j] = l[j];
      vstatus[j] = SPESIM_AT_LOWER;
    } else {
      continue;
    }
    placed += x[j];
  }
  int32_t basic = o[front];
  x[basic] = e - placed;
  vstatus[basic] = SPESIM_BASIC;
  *y = c[basic];
  *status = SPESIM_OPTIMAL;
}
