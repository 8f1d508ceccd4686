// Normal-equation data of the conic interior point, recomputed every
// iteration from the scaling of the iterate: the diagonal D with its square
// root (the scale of the scaling products), the product form (two rank-one
// factors) of the cones with bounded or fixed entries, the values and
// weights of the low-rank columns and the column pairs, and the 3x3 tables
// of the exponential and power cones with bounded entries. For every cone,
// D plus the weighted columns is the inverse of the cone's block of the
// Newton system on its participating entries; a failure is the run status 6.
#include <cmath>
#include <cstring>

#include "cpub/spm32.h"
#include "intpntlco/intpntco.h"
#include "math/mathenv.h"

namespace {

constexpr double kInvSqrt2 = 0.7071067811865475;

// Sum of the squared scales of the bound slacks on each entry of cone k
// (slack order: head one-slack, head two-slack, tail one-slack, tail
// two-slack entries).
void conebounds(const intpntcot *st, const intpntco_iter &sc, int32_t k, double *extra)
{
  const int32_t s = st->conestart[k], len = st->conestart[k + 1] - s;
  for (int32_t i = 0; i < len; ++i) extra[i] = 0.0;
  int32_t sl = st->conefirstslack[k];
  const bool rot = k >= st->numquad;
  auto sq = [&](int32_t i) {
    const double v = sc.bndscale[sl++];
    extra[i] += v * v;
  };
  int32_t pos = rot ? st->conecnt4[2 * k] : 0;
  for (int32_t c = 0; c < st->conecnt1[2 * k] + st->conecnt2[2 * k]; ++c) sq(pos++);
  for (int32_t c = 0; c < st->conecnt3[2 * k]; ++c) {
    sq(pos);
    sq(pos++);
  }
  pos = rot ? 2 : 1;
  for (int32_t c = 0; c < st->conecnt1[2 * k + 1] + st->conecnt2[2 * k + 1]; ++c) sq(pos++);
  for (int32_t c = 0; c < st->conecnt3[2 * k + 1]; ++c) {
    sq(pos);
    sq(pos++);
  }
}

// The square-root rule: for h = |z|^2, F = I + t z z' has F^2 = I + sign z z'
// with t = -(1 + sqrt(1 + sign h))/h, and F^-1 = I - c z z' with
// c = 1/(h + 1/t).
void rootrule(double h, double sign, double *t, double *c) {
  *t = -(1.0 + std::sqrt(1.0 + sign * h)) / h;
  *c = 1.0 / (h + 1.0 / *t);
}

// The second factor of the product form (F2^2 = I - q q', h2 = |q|^2) and
// the cone's coefficient pairs: forward (c1, c2), inverse (t1, t2). 1 when
// h2 lies outside (0, 1).
int32_t secondfactor(intpntco_iter &sc, int32_t k, double h2, double t1, double c1)
{
  if (!(h2 > 0.0 && h2 < 1.0)) return 1;
  double t2, c2;
  rootrule(h2, -1.0, &t2, &c2);
  sc.lrcoef[2 * k] = c1;
  sc.lrcoef[2 * k + 1] = c2;
  sc.lrcoefinv[2 * k] = t1;
  sc.lrcoefinv[2 * k + 1] = t2;
  return 0;
}

// A bounded quadratic (rotated when rot) cone, or one with skipped (fixed)
// entries: the product form of its block H = Lambda + 2 theta^2 u u' -
// theta^2 E (Lambda the diagonal of theta^2 plus the squared slack scales)
// over the participating entries [r0, r1) and the columns of H^-1 = D +
// weights there (two, or one when the head is skipped; values at the
// participating entries). 0, or 6 on a failure.
int32_t boundedcone(intpntcot *st, intpntco_iter &sc, int32_t k, bool rot, double *v1, double *v2,
                    double *w1, double *w2)
{
  const int32_t nl = intpntco_nlin(st);
  const int32_t s = st->conestart[k], len = st->conestart[k + 1] - s, p = s - nl;
  const int32_t hs = st->conecnt4[2 * k], ts = st->conecnt4[2 * k + 1];
  const int32_t r0 = hs ? 1 : 0, r1 = len - ts;
  const double th = sc.eta[k], th2 = th * th;
  if (r0 >= r1) return 6;
  double *extra = sc.conework + 2 * p, *u = extra + len;
  conebounds(st, sc, k, extra);
  const double *wb = sc.wpoint + p;
  double *D = sc.nediag + s, *rD = sc.scale + s;
  for (int32_t i = 0; i < len; ++i) {
    D[i] = 1.0 / (th2 + extra[i]);
    rD[i] = std::sqrt(D[i]);
  }
  // u in the cone's own coordinates.
  for (int32_t i = 0; i < len; ++i) u[i] = wb[i];
  if (rot) {
    u[0] = (wb[0] + wb[1]) * kInvSqrt2;
    u[1] = (wb[0] - wb[1]) * kInvSqrt2;
  }
  double *pv = sc.lru + p, *qv = sc.lrv + p;
  for (int32_t i = 0; i < len; ++i) pv[i] = qv[i] = 0.0;
  double h1 = 0.0, S = 0.0;
  for (int32_t i = r0; i < r1; ++i) {
    pv[i] = 1.4142135623730951 * th * rD[i] * u[i];
    h1 += pv[i] * pv[i];
    S += D[i] * u[i] * u[i];
  }
  const double q = 1.0 / (2.0 * th2);
  if (hs && !rot) {
    // Head skipped: only the first factor and one column.
    double t1 = 0.0, c1 = 0.0;
    if (h1 != 0.0) rootrule(h1, 1.0, &t1, &c1);
    sc.lrcoef[2 * k] = c1;
    sc.lrcoefinv[2 * k] = t1;
    sc.lrcoef[2 * k + 1] = sc.lrcoefinv[2 * k + 1] = 0.0;
    for (int32_t i = r0; i < r1; ++i) v1[i - r0] = D[i] * u[i];
    *w1 = -1.0 / (S + q);
    return 0;
  }
  if (!(h1 > 0.0)) return 6;
  double t1, c1;
  rootrule(h1, 1.0, &t1, &c1);
  // g: the coupling of the head direction e (e0 for a quadratic cone,
  // (e0 + e1)/sqrt2 for a rotated one) with D u over the participating
  // entries; m: e'De/... of the participating head entries.
  double g = 0.0, m = 0.0;
  if (!rot) {
    g = D[0] * u[0];
  } else {
    for (int32_t i = r0; i < 2; ++i) {
      g += D[i] * u[i] * kInvSqrt2;
      m += D[i] / 2.0;
    }
  }
  double h2 = 0.0;
  for (int32_t i = r0; i < r1; ++i) {
    double e = 0.0;
    if (!rot && i == 0) e = 1.4142135623730951 * th * rD[0];
    if (rot && i < 2) e = th * rD[i];
    qv[i] = e - g * 2.0 * th2 * c1 * pv[i];
    h2 += qv[i] * qv[i];
  }
  if (secondfactor(sc, k, h2, t1, c1)) return 6;
  const double f = 2.0 * th2 / (1.0 + h1);
  for (int32_t i = r0; i < r1; ++i) {
    v1[i - r0] = D[i] * u[i];
    v2[i - r0] = -f * g * D[i] * u[i];
  }
  *w1 = -f;
  if (!rot) {
    v2[0] += D[0];
    const double L = q + g * g / (S + q) - D[0];
    if (L == 0.0) return 6;
    *w2 = 1.0 / L;
  } else {
    for (int32_t i = r0; i < 2; ++i) v2[i - r0] += D[i] * kInvSqrt2;
    *w2 = 1.0 / (q - m + g * g / (S + q));
  }
  return 0;
}

// A rotated cone whose first head entry is skipped and which has nothing
// else special: D = 1/theta^2, the product form, and one column pair
// (P at entries 1.., Q the single value 1/theta^2 at entry 1). 0, or 6.
int32_t rotspecial(intpntcot *st, intpntco_iter &sc, int32_t k, double *P, double *Q)
{
  const int32_t nl = intpntco_nlin(st);
  const int32_t s = st->conestart[k], len = st->conestart[k + 1] - s, p = s - nl;
  const double th = sc.eta[k];
  const double *w = sc.wpoint + p;
  for (int32_t i = 0; i < len; ++i) {
    sc.nediag[s + i] = 1.0 / (th * th);
    sc.scale[s + i] = 1.0 / th;
  }
  const double a = w[0] - w[1];
  double *pv = sc.lru + p, *qv = sc.lrv + p;
  pv[0] = 0.0;
  pv[1] = a;
  for (int32_t i = 2; i < len; ++i) pv[i] = 1.4142135623730951 * w[i];
  const double h1 = 4.0 * w[0] * w[0] - (w[0] + w[1]) * (w[0] + w[1]) - 2.0;
  if (!(h1 > 0.0) || a == 0.0) return 6;
  double t1, c1;
  rootrule(h1, 1.0, &t1, &c1);
  qv[0] = 0.0;
  qv[1] = 1.0 - a * a * c1;
  for (int32_t i = 2; i < len; ++i) qv[i] = -a * c1 * pv[i];
  const double h2 = 1.0 - a * a / (1.0 + h1);
  if (secondfactor(sc, k, h2, t1, c1)) return 6;
  if (P) {
    P[0] = (1.0 + h1) / (2.0 * a * a) - 1.0;
    for (int32_t i = 2; i < len; ++i) P[i - 1] = -(1.4142135623730951 / a) * w[i];
    Q[0] = 1.0 / (th * th);
  }
  return 0;
}

// The scaling step's own timer in the information record.
constexpr int32_t kScalingTimer = 59;

void nescale_body(intpntcot *st, intpntco_iter *scp)
{
  intpntco_iter &sc = *scp;
  const int32_t nl = intpntco_nlin(st), nqr = intpntco_nqr(st);
  for (int32_t i = 0; i < st->numbnd1; ++i) {
    sc.nediag[i] = 1.0 / (sc.bndscale[i] * sc.bndscale[i]);
    sc.scale[i] = 1.0 / sc.bndscale[i];
  }
  for (int32_t i = 0; i < st->numbnd2; ++i) {
    const double va = sc.bndscale[st->numbnd1 + 2 * i], vb = sc.bndscale[st->numbnd1 + 2 * i + 1];
    sc.nediag[st->numbnd1 + i] = 1.0 / (va * va + vb * vb);
    sc.scale[st->numbnd1 + i] = std::sqrt(sc.nediag[st->numbnd1 + i]);
  }
  if (st->numcone < 1) return;
  // Simple cones: D = 1/theta^2 and two low-rank columns per cone, so that
  // D + sum weight w w' is the inverse of the cone's block W^2. Bounded cones:
  // the product form and two columns of the inverse of their block.
  int32_t col = 0, pair = 0;
  spm32t *W = st->lrcols;
  double scratch1[64], scratch2[64];
  for (int32_t k = 0; k < nqr; ++k) {
    const double th = sc.eta[k];
    const int32_t s = st->conestart[k], len = st->conestart[k + 1] - s;
    const bool rot = k >= st->numquad;
    const bool simple = rot ? k < st->numquad + st->denserot : k < st->densequad;
    const int32_t hs = st->conecnt4[2 * k], ts = st->conecnt4[2 * k + 1];
    const bool bnd = st->conecnt1[2 * k] || st->conecnt1[2 * k + 1] || st->conecnt2[2 * k] ||
                     st->conecnt2[2 * k + 1] || st->conecnt3[2 * k] || st->conecnt3[2 * k + 1];
    if (!simple && rot && hs && !ts && !bnd) {
      double *P = st->pairp ? st->pairp->values + st->pairp->colstart[pair] : nullptr;
      double *Q = st->pairq ? st->pairq->values + st->pairq->colstart[pair] : nullptr;
      if (rotspecial(st, sc, k, P, Q)) {
        st->runstatus = INTPNTCO_NUMERICAL;
        return;
      }
      ++pair;
      continue;
    }
    const int32_t ncols = (!simple && !rot && hs) ? 1 : 2;
    double *v1 = W ? W->values + W->colstart[col] : scratch1;
    double *v2 = W && ncols == 2 ? W->values + W->colstart[col + 1] : scratch2;
    double w1 = 0.0, w2 = 0.0;
    if (!simple) {
      if (boundedcone(st, sc, k, rot, v1, v2, &w1, &w2)) {
        st->runstatus = INTPNTCO_NUMERICAL;
        return;
      }
      if (W) {
        st->lrweight[col] = w1;
        if (ncols == 2) st->lrweight[col + 1] = w2;
      }
      col += ncols;
      continue;
    }
    for (int32_t i = s; i < s + len; ++i) {
      sc.nediag[i] = 1.0 / (th * th);
      sc.scale[i] = 1.0 / th;
    }
    if (!W) continue;
    const double *w = sc.wpoint + (s - nl);
    if (!rot) {
      v1[0] = w[0];
      st->mathenv->k.scalecopy(len - 1, -1.0, w + 1, 1, v1 + 1, 1);
      v2[0] = 1.0;
      st->lrweight[col] = 2.0 / (th * th);
      st->lrweight[col + 1] = -2.0 / (th * th);
    } else {
      v1[0] = (w[0] - w[1]) * kInvSqrt2;
      v1[1] = (w[0] + w[1]) * kInvSqrt2;
      st->mathenv->k.scalecopy(len - 2, -1.0, w + 2, 1, v1 + 2, 1);
      v2[0] = v2[1] = 1.0;
      st->lrweight[col] = 2.0 / (th * th);
      st->lrweight[col + 1] = -1.0 / (th * th);
    }
    col += 2;
  }
  // Exponential and power cones: D = 0 and three columns, the rows of M^-1
  // with weight 1, so that their sum of outer products is H^-1 = M^-T M^-1.
  for (int32_t c = 0; c < st->numexp + st->numpow; ++c) {
    const int32_t k = nqr + c, s = st->conestart[k];
    const int32_t skip = st->conecnt4[2 * k];
    for (int32_t i = 0; i < 3; ++i) {
      sc.nediag[s + i] = 0.0;
      sc.scale[s + i] = 1.0;
    }
    // Bound slacks on the cone's entries: H' = M M' + sum b_r^2 e_r e_r' =
    // M' M'' by rank-one updates of copies M' of M and N' of M^-1.
    double Mp[9], Np[9];
    std::memcpy(Mp, sc.expowfac + 9 * c, sizeof(Mp));
    std::memcpy(Np, sc.expowinv + 9 * c, sizeof(Np));
    const int32_t two = st->conecnt3[2 * k], one = st->conecnt1[2 * k] + st->conecnt2[2 * k];
    const int32_t *skipped = skip > 0 || two + one > 0 ? st->cone3fixpos + st->cone3fixofs[c] : nullptr;
    if (two + one > 0) {
      const int32_t *list = skipped + skip;
      int32_t sl = st->conefirstslack[k];
      double b[3] = {0.0, 0.0, 0.0};
      for (int32_t e = 0; e < two; ++e) {
        const double va = sc.bndscale[sl++], vb = sc.bndscale[sl++];
        b[list[e] - s] = std::sqrt(va * va + vb * vb);
      }
      for (int32_t e = two; e < two + one; ++e) b[list[e] - s] = sc.bndscale[sl++];
      for (int32_t rr = 0; rr < 3; ++rr) {
        if (!(b[rr] > 0.0)) continue;
        const double z[3] = {b[rr] * Np[rr], b[rr] * Np[3 + rr], b[rr] * Np[6 + rr]};
        const double h = z[0] * z[0] + z[1] * z[1] + z[2] * z[2];
        double t, cc;
        rootrule(h, 1.0, &t, &cc);
        double Mz[3], zN[3];
        for (int32_t i = 0; i < 3; ++i) {
          Mz[i] = Mp[3 * i] * z[0] + Mp[3 * i + 1] * z[1] + Mp[3 * i + 2] * z[2];
          zN[i] = z[0] * Np[i] + z[1] * Np[3 + i] + z[2] * Np[6 + i];
        }
        for (int32_t i = 0; i < 3; ++i)
          for (int32_t j = 0; j < 3; ++j) {
            Mp[3 * i + j] += t * Mz[i] * z[j];
            Np[3 * i + j] -= z[i] * zN[j] * cc;
          }
      }
    }
    // Skipped (fixed) entries: the block is reduced to the other two
    // positions, whose 2x2 block of M' M'' keeps its value, and the skipped
    // position gets a unit row and column in M' and N'.
    bool isskipped[3] = {false, false, false};
    for (int32_t e = 0; e < skip; ++e) {
      const int32_t rr = skipped[e] - s;
      isskipped[rr] = true;
      int32_t f[2], nf = 0;
      for (int32_t i = 0; i < 3; ++i)
        if (i != rr) f[nf++] = i;
      double B[4] = {Mp[3 * f[0] + f[0]], Mp[3 * f[0] + f[1]], Mp[3 * f[1] + f[0]],
                     Mp[3 * f[1] + f[1]]};
      const double mf[2] = {Mp[3 * f[0] + rr], Mp[3 * f[1] + rr]};
      // The block is singular when its determinant is lost in the rounding
      // of its two products. The block scales with the cone's entries: with
      // members of 1e7 and 5e4 beside a constant one, a block of entries
      // 4e-9 and 2e-6 had the determinant 9.5e-15, as large as its products,
      // and an absolute floor of 1e-14 ended the run as stalled.
      double det = B[0] * B[3] - B[1] * B[2];
      const double terms = std::fabs(B[0] * B[3]) + std::fabs(B[1] * B[2]);
      if (!(std::fabs(det) > 0.0 && std::fabs(det) >= 1e-14 * terms)) {
        st->runstatus = INTPNTCO_NUMERICAL;
        return;
      }
      const double z[2] = {(B[3] * mf[0] - B[1] * mf[1]) / det, (B[0] * mf[1] - B[2] * mf[0]) / det};
      const double h = z[0] * z[0] + z[1] * z[1];
      if (h > 1e-10) {
        const double t = -(1.0 + std::sqrt(1.0 + h)) / h;
        const double Bz[2] = {B[0] * z[0] + B[1] * z[1], B[2] * z[0] + B[3] * z[1]};
        B[0] += t * Bz[0] * z[0];
        B[1] += t * Bz[0] * z[1];
        B[2] += t * Bz[1] * z[0];
        B[3] += t * Bz[1] * z[1];
        det = B[0] * B[3] - B[1] * B[2];
      }
      for (int32_t i = 0; i < 9; ++i) Mp[i] = Np[i] = 0.0;
      Mp[3 * rr + rr] = Np[3 * rr + rr] = 1.0;
      Mp[3 * f[0] + f[0]] = B[0];
      Mp[3 * f[0] + f[1]] = B[1];
      Mp[3 * f[1] + f[0]] = B[2];
      Mp[3 * f[1] + f[1]] = B[3];
      Np[3 * f[0] + f[0]] = B[3] / det;
      Np[3 * f[0] + f[1]] = -B[1] / det;
      Np[3 * f[1] + f[0]] = -B[2] / det;
      Np[3 * f[1] + f[1]] = B[0] / det;
    }
    if (two + one + skip > 0) {
      // Tables of the product form: the forward factor M'^-T (N' read by
      // columns), its inverse M'' and the factor M' (M read by columns).
      std::memcpy(sc.mat3fwd + 9 * c, Np, sizeof(Np));
      std::memcpy(sc.mat3inv + 9 * c, Mp, sizeof(Mp));
      std::memcpy(sc.mat3fac + 9 * c, sc.expowfac + 9 * c, sizeof(Mp));
    }
    if (!W) continue;
    // Column q: row q of N' over the positions that are not skipped, or the
    // single value 1 at a skipped position.
    for (int32_t q = 0; q < 3; ++q) {
      double *v = W->values + W->colstart[col + q];
      if (isskipped[q]) {
        v[0] = 1.0;
      } else {
        int32_t at = 0;
        for (int32_t i = 0; i < 3; ++i)
          if (!isskipped[i]) v[at++] = Np[3 * q + i];
      }
      st->lrweight[col + q] = 1.0;
    }
    col += 3;
  }
}

}  // namespace

void intpntco_nescale(intpntcot *st, intpntco_iter *scp)
{
  systimert t;
  intpntco_timerbegin(st, &t);
  nescale_body(st, scp);
  intpntco_timerend(st, kScalingTimer, &t);
}
