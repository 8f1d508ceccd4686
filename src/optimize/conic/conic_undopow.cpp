// Undo of the changes to power, geometric-mean and exponential cones on the
// restoration working set: the member duals of the replaced cone are rebuilt
// from those of its replacements, and the replacements are dropped from the
// end of the working set's cones.
#include <algorithm>
#include <cmath>

#include "optimize/conic/conic_undo.h"

namespace {

// Turns the duals of replacement cones back into duals of the cone they replaced, one change
// record per call. conic_undopower picks the case by type, reads cone numbers and constants from
// the change stack in the order they are stored, and fills the replaced cone's entries of
// memberdual. It then clears that cone's removed bit and lowers numcone by the number of
// replacements. This works only while the replacements are the last cones, which each case
// asserts.
constexpr double kE = 2.718281828459045;
constexpr double kInvSqrt2 = 0.7071067811865475;

void retire(conic_restoret *w, int32_t c) { conic_setbit(w->coneremoved, c); }
void reactivate(conic_restoret *w, int32_t k) { conic_clearbit(w->coneremoved, k); }

// The replaced cone k and its single replacement c, the last cone.
void checksingle(conic_restoret *w, int32_t k, int32_t c)
{
  CONIC_ASSERT(w->rec, k >= 0 && k < w->numcone && c == w->numcone - 1 &&
                           conic_bit(w->rec->coneremoved, k));
}

// Passes on the dual already stored for member i, so conic_u(w, k, i) must be set before the call.
void scatter(conic_restoret *w, int32_t k, int32_t i)
{
  conic_undoscatterdual(w->rec, w, conic_getconemembers(w->rec, k)[i], conic_u(w, k, i));
}

// Rebuilds three duals from the single dual y of a bound on member s. X and Wd are chosen so that
// |Wd| = (y/as)^as (X/ao)^ao, the boundary of the dual power cone, with the sign of Wd opposite to
// z. With as = ao = 0.5, v = 1, z = -2 and y = 1, X = 4 and Wd = 4; the bound is then at 4, and
// 1*4 + 4*1 + 4*(-2) = 0.
void undo_primalpowertolower(conic_restoret *w)
{
  conict *rec = w->rec;
  stkrect *st = rec->changes;
  int32_t k = conic_read<int32_t>(st), s = conic_read<int32_t>(st), c = conic_read<int32_t>(st);
  double v = conic_read<double>(st), z = conic_read<double>(st);
  CONIC_ASSERT(rec, (s == 0 || s == 1) && c == w->numcone - 1);
  const double *alpha = conic_getcone(rec, k)->alpha;
  double y = conic_u(w, c, 0), as = alpha[s], ao = alpha[1 - s], X = 0.0, Wd = 0.0;
  // A dual that is zero or slightly negative gives three zero duals; for z = 0 only y is kept.
  if (y <= 0.0) {
    y = 0.0;
  } else {
    // The exponent 1/(ao - 1) is negative for ao < 1, so a v of zero would make X infinite without
    // this floor.
    double m = std::max(v, 1e-14), B = std::pow(y / as, as);
    if (z < 0.0) {
      X = ao * std::pow(-m / (z * B), 1.0 / (ao - 1.0));
      Wd = std::pow(X / ao, ao) * B;
    } else if (z > 0.0) {
      X = ao * std::pow(m / (z * B), 1.0 / (ao - 1.0));
      Wd = -std::pow(X / ao, ao) * B;
    }
  }
  w->conesta[k] = w->conesta[c];
  conic_u(w, k, s) = y;
  conic_u(w, k, 1 - s) = X;
  conic_u(w, k, 2) = Wd;
  for (int32_t i = 0; i < 3; ++i) scatter(w, k, i);
  reactivate(w, k);
  --w->numcone;
}

void undo_primalpowertorange(conic_restoret *w)
{
  conict *rec = w->rec;
  stkrect *st = rec->changes;
  int32_t k = conic_read<int32_t>(st), c = conic_read<int32_t>(st);
  double c0 = conic_read<double>(st), c1 = conic_read<double>(st);
  // Two bound cones -b <= z <= b, or one zero cone z = 0 for two zero
  // constants, whose dual the cone takes as (a0 |u|, a1 |u|, u).
  int32_t count = conic_conetype(rec, c) == CONIC_EQZERO ? 1 : 2;
  CONIC_ASSERT(rec, k < w->numcone && c + count == w->numcone && conic_getconesize(rec, k) == 3);
  for (int32_t i = 0; i < 3; ++i) conic_u(w, k, i) = 0.0;
  // At most one sign survives the sum: wsum is the net dual of member 2 and may be negative, hence
  // the fabs below.
  double wsum = conic_u(w, c, 0) + (count == 2 ? conic_u(w, c + 1, 0) : 0.0);
  conic_getfrowlen(__LINE__, rec, conic_getconemembers(rec, k)[2]);
  const double *alpha = conic_getcone(rec, k)->alpha;
  double b0 = 1.0, b1 = 1.0;
  // For two zero constants b / c0 would be 0/0, so the factors stay 1. Otherwise c0 = 4, c1 = 1,
  // both alpha 0.5 and wsum = -3 give b = 2 and duals 0.75 and 3, and 0.75*4 + 3*1 equals |wsum| *
  // b = 6.
  if (count == 2) {
    double b = std::pow(c0, alpha[0]) * std::pow(c1, alpha[1]);
    b0 = b / c0;
    b1 = b / c1;
  }
  w->conesta[k] = w->conesta[c];
  conic_u(w, k, 2) = wsum;
  conic_u(w, k, 0) = alpha[0] * std::fabs(wsum) * b0;
  conic_u(w, k, 1) = alpha[1] * std::fabs(wsum) * b1;
  for (int32_t i = 0; i < 3; ++i) scatter(w, k, i);
  reactivate(w, k);
  w->numcone -= count;
}

}  // namespace

int32_t conic_undopower(conic_restoret *w, int32_t type)
{
  conict *rec = w->rec;
  stkrect *st = rec->changes;
  switch (type) {
    case CHG_PRIMAL_GEO_MEAN_TO_PRIMAL_POW:
    case CHG_DUAL_GEO_MEAN_TO_DUAL_POW:
    // The two infinity-norm types arrive through conic_undoquadratic, which leaves their payload
    // unread.
    case CHG_2D_PRIMAL_INF_NORM_TO_QUADRATIC:
    case CHG_2D_DUAL_INF_NORM_TO_QUADRATIC:
    case CHG_DUAL_EXP_TO_PRIMAL_EXP:
    case CHG_DUAL_POWER_TO_PRIMAL_POWER: {
      int32_t k = conic_read<int32_t>(st), c = conic_read<int32_t>(st);
      checksingle(w, k, c);
      w->conesta[k] = w->conesta[c];
      const conicconet *cone = conic_getcone(rec, k);
      if (type == CHG_DUAL_EXP_TO_PRIMAL_EXP) {
        double u0 = conic_u(w, c, 0), u1 = conic_u(w, c, 1), u2 = conic_u(w, c, 2);
        // Transpose of the map (x0, x1, x2) -> (e x0, -x2, -x1), which takes the dual exponential
        // cone to the primal one.
        conic_u(w, k, 0) = kE * u0;
        conic_u(w, k, 1) = -u2;
        conic_u(w, k, 2) = -u1;
      } else {
        for (int32_t i = 0; i < cone->size; ++i) {
          double d = conic_u(w, c, i);
          // Only the left members were scaled by 1/alpha; a dual of 2 with alpha 0.25 becomes 8.
          if (type == CHG_DUAL_POWER_TO_PRIMAL_POWER && i < cone->nleft) d /= cone->alpha[i];
          conic_u(w, k, i) = d;
        }
      }
      reactivate(w, k);
      --w->numcone;
      return 0;
    }
    case CHG_PRIMAL_POWER_TO_QUADRATIC:
    case CHG_PRIMAL_POWER_TO_ROTATED_QUADRATIC: {
      int32_t k = conic_read<int32_t>(st), c = conic_read<int32_t>(st);
      CONIC_ASSERT(rec, k >= 0 && k < w->numcone && c == w->numcone - 1);
      if (type == CHG_PRIMAL_POWER_TO_ROTATED_QUADRATIC) {
        if (!conic_bit(w->coneremoved, k))
          sysenv_fatal(rec->env, __FILE__, __LINE__, "Is not ignored k=%d\n", k);
        if (conic_bit(w->coneremoved, c))
          sysenv_fatal(rec->env, __FILE__, __LINE__,
                       "primal power to rotated quadratic knew=%d\n", c);
      } else {
        CONIC_ASSERT(rec, conic_bit(w->coneremoved, k) && !conic_bit(w->coneremoved, c));
      }
      int32_t n = conic_getconesize(rec, k);
      CONIC_ASSERT(rec, n == conic_getconesize(rec, c));
      w->conesta[k] = w->conesta[c];
      for (int32_t i = 0; i < n; ++i) conic_u(w, k, i) = conic_u(w, c, i);
      if (type == CHG_PRIMAL_POWER_TO_ROTATED_QUADRATIC) {
        // Dividing both roots by sqrt(2) turns 2 x0 x1 into x0 x1, and the duals take the same
        // factor.
        conic_u(w, k, 0) *= kInvSqrt2;
        conic_u(w, k, 1) *= kInvSqrt2;
      }
      reactivate(w, k);
      retire(w, c);
      --w->numcone;
      return 0;
    }
    case CHG_POWER_TO_TWO_LEFT: {
      int32_t k = conic_read<int32_t>(st), c = conic_read<int32_t>(st);
      // Not needed here, but read so that the stack moves past it.
      conic_read<int32_t>(st);
      const conicconet *cone = conic_getcone(rec, k);
      int32_t f = cone->nleft, n = cone->size;
      CONIC_ASSERT(rec, f >= 3 && c + f - 1 == w->numcone);
      conic_u(w, k, 0) = conic_u(w, c, 0);
      // Member 1 of c has no counterpart in k and is skipped. With f = 4 and n = 5, k takes
      // members 0 and 4 from c, 1 from c + 1, and 2 and 3 from c + 2.
      for (int32_t i = f; i < n; ++i) conic_u(w, k, i) = conic_u(w, c, 2 + i - f);
      retire(w, c);
      for (int32_t q = 1; q <= f - 3; ++q) {
        conic_u(w, k, q) = conic_u(w, c + q, 0);
        retire(w, c + q);
      }
      conic_u(w, k, f - 2) = conic_u(w, c + f - 2, 0);
      conic_u(w, k, f - 1) = conic_u(w, c + f - 2, 1);
      retire(w, c + f - 2);
      reactivate(w, k);
      w->numcone -= f - 1;
      return 0;
    }
    case CHG_POWER_SPLIT_RIGHT: {
      int32_t k = conic_read<int32_t>(st), c = conic_read<int32_t>(st);
      conic_read<int32_t>(st);
      const conicconet *cone = conic_getcone(rec, k);
      int32_t f = cone->nleft, n = cone->size;
      CONIC_ASSERT(rec, c + 2 == w->numcone && conic_getconesize(rec, c) == f + 1);
      for (int32_t i = 0; i < f; ++i) conic_u(w, k, i) = conic_u(w, c, i);
      // Member f of c and member 0 of c + 1 are left out, as neither belongs to k.
      for (int32_t i = f; i < n; ++i) conic_u(w, k, i) = conic_u(w, c + 1, 1 + i - f);
      reactivate(w, k);
      w->numcone -= 2;
      return 0;
    }
    // The helper reads the whole payload itself, so nothing may be read before the call.
    case CHG_PRIMAL_POWER_TO_LOWER:
      undo_primalpowertolower(w);
      return 0;
    case CHG_PRIMAL_POWER_TO_RANGE:
      undo_primalpowertorange(w);
      return 0;
    default:
      sysenv_fatal(rec->env, __FILE__, __LINE__, "No undo for change type %d\n", type);
  }
}
