// Scaling-factor sets of the `ipo` optimizer: the block-diagonal scaling D
// of the main block as pointers into the work and problem records (the
// current set and the regularised set, which may alias the current one),
// group views into a set, the factor routines of free and linear groups,
// and the product-form square-root machinery shared by the quadratic and
// rotated cone factors: for diagonal D > 0, H = D + Y·S·Yᵀ with k ≤ 2
// columns, F = D^½(I + U·M·Uᵀ), U = D^−½·Y, where M solves
// 2M + M·(UᵀU)·M = S, so that F·Fᵀ = H.
#include <cmath>

#include "cpub/sysenv.h"
#include "intpntlco/ipo_internal.h"

// Copies pointers only, so whatever is later written through the set lands in the work record and
// the stores R1, R2 and R3 of the problem record. The two τ scalars and the cross sum are pointers
// for the same reason: ipo_factor_setscaling stores them through the set, and tinycase and
// ipo_factor_factorsolve read them back from the work record.
iposcalsett *ipo_scalset_current(iposcalsett *set, ipoauxt *w)
{
  ipoprobt *p = w->prob;
  set->dinv = w->dinv;
  set->dinvsqrt = w->dinvsqrt;
  set->d = w->d;
  set->tauratio = &w->tauratio;
  set->tauscale = &w->tauscale;
  set->coneeta = w->eta;
  set->conevec = w->w;
  set->store1 = p->R1;
  set->pairs = w->pairs;
  set->store2 = p->R2;
  set->store3 = p->R3;
  set->crosssum = &w->crosssum;
  return set;
}

// Picks its own arrays only when boosts is positive. With boosts at zero the set points at the
// current arrays, so building factors in it overwrites the current ones. The choice is made at the
// time of the call, so a set taken before boosts changes still points at the old arrays.
iposcalsett *ipo_scalset_regular(iposcalsett *set, ipoauxt *w)
{
  if (w->boosts > 0) {
    set->dinv = w->rdinv;
    set->dinvsqrt = w->rdinvsqrt;
    set->d = w->rd_d;
    set->coneeta = w->reta;
    set->conevec = w->rw;
    set->store1 = &w->rstore[0];
    set->pairs = w->rpairs;
    set->store2 = &w->rstore[1];
    set->store3 = &w->rstore[2];
  } else {
    ipo_scalset_current(set, w);
  }
  // These three have no regularised counterpart. With them null, a regularised set can be read and
  // rebuilt by group, but it cannot be the target of ipo_factor_setscaling, which writes through
  // all three.
  set->tauratio = nullptr;
  set->tauscale = nullptr;
  set->crosssum = nullptr;
  return set;
}

namespace {
// Start of the group in arrays that hold the main block alone. Problem-wide offsets count the m2
// leading entries too: with m2 = 3 and an offset of 5 the group starts at place 2.
int32_t first(const ipoauxt *w, const iposcalviewt *v) { return w->prob->offset[v->g] - w->prob->m2; }
}  // namespace

double *ipo_scalview_dinv(const ipoauxt *w, const iposcalviewt *v) { return v->set->dinv + first(w, v); }
double *ipo_scalview_dinvsqrt(const ipoauxt *w, const iposcalviewt *v) { return v->set->dinvsqrt + first(w, v); }
double *ipo_scalview_d(const ipoauxt *w, const iposcalviewt *v) { return v->set->d + first(w, v); }

// Cones are numbered across groups here, so the index is the group's first cone plus j, with no
// dimension involved.
double *ipo_scalview_coneeta(const ipoauxt *w, const iposcalviewt *v, int32_t j)
{
  return v->set->coneeta + w->firstcone[v->g] + j;
}

// Unlike the diagonals, the cone vectors are laid out by problem-wide offset, so m2 is not
// subtracted. The product is widened to 64 bits before it is added.
double *ipo_scalview_conevec(const ipoauxt *w, const iposcalviewt *v, int32_t j)
{
  return v->set->conevec + w->prob->offset[v->g] + static_cast<int64_t>(j) * w->prob->dim[v->g];
}

// Main-block position of the first entry of cone j. With offset 10, dim 4 and m2 = 3, cone 2
// starts at 10 + 8 − 3 = 15. Store row indices are counted from the same origin, which is why the
// cone code can subtract this value from them to get a cone-local position.
int32_t ipo_scalview_coneoffset(const ipoauxt *w, const iposcalviewt *v, int32_t j)
{
  return w->prob->offset[v->g] + j * w->prob->dim[v->g] - w->prob->m2;
}

int32_t *ipo_scalview_s1counts(const ipoauxt *w, const iposcalviewt *v) { return v->set->store1->colnnz + w->prob->base1[v->g]; }
int64_t *ipo_scalview_s1starts(const ipoauxt *w, const iposcalviewt *v) { return v->set->store1->colstart + w->prob->base1[v->g]; }
int32_t *ipo_scalview_s1rows(const iposcalviewt *v) { return v->set->store1->rowidx; }
double *ipo_scalview_s1values(const iposcalviewt *v) { return v->set->store1->values; }
// Shares base1 with the store-1 columns, so the coefficient of a rank-one term has the same index
// as its column: cone i of a group with two columns per cone uses 2i and 2i + 1 in both.
double *ipo_scalview_pair(const ipoauxt *w, const iposcalviewt *v) { return v->set->pairs + w->prob->base1[v->g]; }
int32_t *ipo_scalview_s2counts(const ipoauxt *w, const iposcalviewt *v) { return v->set->store2->colnnz + w->prob->base2[v->g]; }
int64_t *ipo_scalview_s2starts(const ipoauxt *w, const iposcalviewt *v) { return v->set->store2->colstart + w->prob->base2[v->g]; }
int32_t *ipo_scalview_s2rows(const iposcalviewt *v) { return v->set->store2->rowidx; }
double *ipo_scalview_s2values(const iposcalviewt *v) { return v->set->store2->values; }
int32_t *ipo_scalview_s3counts(const ipoauxt *w, const iposcalviewt *v) { return v->set->store3->colnnz + w->prob->base3[v->g]; }
int64_t *ipo_scalview_s3starts(const ipoauxt *w, const iposcalviewt *v) { return v->set->store3->colstart + w->prob->base3[v->g]; }
int32_t *ipo_scalview_s3rows(const iposcalviewt *v) { return v->set->store3->rowidx; }
double *ipo_scalview_s3values(const iposcalviewt *v) { return v->set->store3->values; }

// The result points into the store, so writing its values changes the factor itself. A store
// argument other than 1 or 2 selects store 3, and c counts columns from the group's first one.
ipo_lrcol ipo_scalview_col(const ipoauxt *w, const iposcalviewt *v, int32_t store, int32_t c)
{
  const spm32t *st = store == 1 ? v->set->store1 : store == 2 ? v->set->store2 : v->set->store3;
  const int32_t *base = store == 1 ? w->prob->base1 : store == 2 ? w->prob->base2 : w->prob->base3;
  int32_t col = base[v->g] + c;
  int64_t start = st->colstart[col];
  return {st->colnnz[col], st->rowidx + start, st->values + start};
}

// D and its root always come from r + η, but dinv is 1/D only with inv set; otherwise it is 1/η
// and no longer the reciprocal of d. With r = 1 and η = 2, d is 3 and dinv is 1/3 or 1/2. r is
// read for each entry and must not be null, and r + η must be positive for the root.
void ipo_scalview_setdiag(const iposcalviewt *v, int32_t co, int32_t n, const double *r,
                          double eta, bool inv)
{
  iposcalsett *s = v->set;
  for (int32_t k = 0; k < n; ++k) {
    double D = r[co + k] + eta;
    s->d[co + k] = D;
    s->dinvsqrt[co + k] = 1.0 / std::sqrt(D);
    s->dinv[co + k] = inv ? 1.0 / D : 1.0 / eta;
  }
}

void ipo_lincone_view(iposcalviewt *view, ipoauxt *w, iposcalsett *set, int32_t g)
{
  IPO_ASSERT(w->prob->env, w->prob->type[g] < 2);
  // The diagonals start at m2, so a group before that point would get a negative index.
  IPO_ASSERT(w->prob->env, w->prob->offset[g] >= w->prob->m2);
  *view = {g, 0, set};
}

namespace {
// Free and linear groups are handled as one flat run over all their cones, so the cone borders
// play no part.
int32_t blocklen(const ipoauxt *w, const iposcalviewt *v)
{
  return w->prob->count[v->g] * w->prob->dim[v->g];
}

}  // namespace

// src is the group's own slice, starting at its first entry, while the destination is found
// through the view. Entries must be positive: a zero gives infinite reciprocals.
void ipo_lincone_setdiag(ipoauxt *w, const double *src, const iposcalviewt *v)
{
  int32_t n = blocklen(w, v);
  double *d = ipo_scalview_d(w, v), *di = ipo_scalview_dinv(w, v), *ds = ipo_scalview_dinvsqrt(w, v);
  ipo_forpieces(w->prob->cotton, n, [=](int64_t first, int64_t last) {
    for (int64_t i = first; i < last; ++i) {
      d[i] = src[i];
      di[i] = 1.0 / src[i];
      ds[i] = 1.0 / std::sqrt(src[i]);
    }
  });
}

// D = s/x + src, with src allowed to be null. For s = 6, x = 2 and src = 1 it gives D = 4, dinv =
// 0.25 and dinvsqrt = 0.5.
void ipo_lincone_setdiagxs(ipoauxt *w, const double *src, const double *x, const double *s,
                           const iposcalviewt *v)
{
  int32_t n = blocklen(w, v);
  double *d = ipo_scalview_d(w, v), *di = ipo_scalview_dinv(w, v), *ds = ipo_scalview_dinvsqrt(w, v);
  // Without a shift the zero is still added, so that the values are those
  // of a zero shift to the last bit.
  ipo_forpieces(w->prob->cotton, n, [=](int64_t first, int64_t last) {
    for (int64_t i = first; i < last; ++i) {
      double t = s[i] / x[i] + (src ? src[i] : 0.0);
      di[i] = 1.0 / t;
      // d is taken back from the rounded reciprocal and not from t, so it can differ from t in the
      // last bits. The root below also starts from di, which makes dinv the one value the other
      // two derive from.
      d[i] = 1.0 / di[i];
      ds[i] = std::sqrt(di[i]);
    }
  });
}

// Each entry is read before it is written, so the two views may share arrays. In that case the
// current D is itself shifted, and a second call would add delta again.
void ipo_lincone_regularize(ipoauxt *w, double delta, const iposcalviewt *cur,
                            const iposcalviewt *reg)
{
  int32_t n = blocklen(w, cur);
  const double *d = ipo_scalview_d(w, cur);
  double *d2 = ipo_scalview_d(w, reg), *di = ipo_scalview_dinv(w, reg), *ds = ipo_scalview_dinvsqrt(w, reg);
  ipo_forpieces(w->prob->cotton, n, [=](int64_t first, int64_t last) {
    for (int64_t i = first; i < last; ++i) {
      double dd = d[i] + delta;
      d2[i] = dd;
      di[i] = 1.0 / dd;
      ds[i] = 1.0 / std::sqrt(dd);
    }
  });
}

// Applies F⁻¹ for F = D^½. The factor is diagonal and equals its transpose, so no transpose flag
// is needed. vec starts at the group's first entry, not at the start of the main block.
void ipo_lincone_scaledown(ipoauxt *w, const iposcalviewt *v, double *vec)
{
  int32_t n = blocklen(w, v);
  const double *ds = ipo_scalview_dinvsqrt(w, v);
  ipo_forpieces(w->prob->cotton, n, [=](int64_t first, int64_t last) {
    for (int64_t i = first; i < last; ++i) vec[i] *= ds[i];
  });
}

// Applies F by dividing by the stored inverse root, the exact counterpart of ipo_lincone_scaledown
// up to rounding.
void ipo_lincone_scaleup(ipoauxt *w, const iposcalviewt *v, double *vec)
{
  int32_t n = blocklen(w, v);
  const double *ds = ipo_scalview_dinvsqrt(w, v);
  ipo_forpieces(w->prob->cotton, n, [=](int64_t first, int64_t last) {
    for (int64_t i = first; i < last; ++i) vec[i] /= ds[i];
  });
}

// Solves 2M + g·M² = σ for the root M = σ/(1 + √(1 + σg)), computed through its reciprocal so that
// g = 0 needs no special case. For σ = 3 and g = 1 the reciprocal is 2/3 + 1/3 and M = 1; for σ =
// −0.75 and g = 1 it is −2 and M = −0.5. σ must not be zero and 1 + σg must not be negative.
double ipo_factor_sqrtcoef1(double sigma, double g)
{
  double s = sigma >= 0 ? 1.0 : -1.0;
  return 1.0 / (s * std::sqrt(s * (g + 1.0 / sigma)) / std::sqrt(std::fabs(sigma)) + 1.0 / sigma);
}

// With N = M⁻¹ the equation becomes (N − S⁻¹)·S·(N − S⁻¹) = G + S⁻¹, where G holds the g values
// and S = diag(sg1, sg2). The code forms N and inverts it. For g12 = 0 the result is diagonal and
// each entry is that of ipo_factor_sqrtcoef1: sg = (3, −0.75) with g11 = g22 = 1 gives M = diag(1,
// −0.5).
void ipo_factor_sqrtcoef2(double sg1, double sg2, double g11, double g12, double g22, double M[3])
{
  double c1 = g11 + 1.0 / sg1, c0 = g22 + 1.0 / sg2;
  double s1 = sg1 >= 0 ? 1.0 : -1.0, e = std::sqrt(std::fabs(sg1));
  double s2 = sg2 >= 0 ? 1.0 : -1.0, h = std::sqrt(std::fabs(sg2));
  // m and rho are the pivots of a signed Cholesky factorization of G + S⁻¹. Its pivots must carry
  // the signs of sg1 and sg2, or the roots are taken of negative numbers.
  double m = std::sqrt(s1 * c1);
  double rho = std::sqrt(s2 * (c0 - g12 * g12 / c1));
  // t is chosen to make N symmetric. The pair (s1/v, t/v) is a plane rotation when the two signs
  // agree and a hyperbolic one when they differ, in which case |t| must stay below 1.
  double t = (s1 * g12 / m) * (1.0 / e) * s1 / (m / h + rho / e);
  double v = std::sqrt(s1 * s1 + s2 * s1 * t * t);
  double omega = (1.0 / h) * (t / v) * m;
  double T = ((t / v) * (s1 * g12 / m) + rho * s2 * s1 * (s1 / v)) / h + 1.0 / sg2;
  double Delta = (1.0 / e) * (s1 / v) * m + 1.0 / sg1;
  // Determinant of N = [[Delta, omega], [omega, T]]; M below is the 2 × 2 inverse, stored as its
  // entries 11, 12 and 22.
  double A = Delta * T - omega * omega;
  M[0] = T / A;
  M[1] = -omega / A;
  M[2] = Delta / A;
}

// Both index lists must ascend, since the walk drops the smaller index for good. For the lists {0,
// 2} and {2, 3} only position 2 contributes. An empty list gives 0. D divides, so passing dinv
// weights the product by its reciprocal.
double ipo_sparse_mergedot(int32_t na, const int32_t *ia, const double *a, int32_t nb,
                           const int32_t *ib, const double *b, const double *D)
{
  double sum = 0.0;
  int32_t i = 0, j = 0;
  while (i < na && j < nb) {
    if (ia[i] < ib[j]) ++i;
    else if (ib[j] < ia[i]) ++j;
    else {
      sum += a[i] * b[j] / D[ia[i]];
      ++i;
      ++j;
    }
  }
  return sum;
}

// The inverse side has D⁻¹ as its base diagonal, so the columns are scaled by 1/√dinv and the sums
// divide by dinv. It is the same root formula as on the factor side, with other inputs.
void ipo_factor_sqrtcoef2inv(const double *dinv, double s1, int32_t n1, const int32_t *i1,
                             const double *v1, double s2, int32_t n2, const int32_t *i2,
                             const double *v2, double M[3])
{
  double g11 = 0.0, g22 = 0.0;
  for (int32_t k = 0; k < n1; ++k) g11 += v1[k] * v1[k] / dinv[i1[k]];
  for (int32_t k = 0; k < n2; ++k) g22 += v2[k] * v2[k] / dinv[i2[k]];
  double g12 = ipo_sparse_mergedot(n1, i1, v1, n2, i2, v2, dinv);
  ipo_factor_sqrtcoef2(s1, s2, g11, g12, g22, M);
}

// M is recomputed from the stored columns at each call, so changed columns need no further update.
// With one entry, dinv = 1, s1 = −0.75, v1 = 1 and an empty second column, H⁻¹ = 0.25 and M[0] =
// −0.5: p = 8 gives c1 = 8 and becomes 8 − 4 = 4, which is p/2 as F = 2 requires.
void ipo_factor_mulfactorinv2(int32_t flag, const double *dinv, const double *dinvsqrt, double s1,
                              int32_t n1, const int32_t *i1, const double *v1, double s2,
                              int32_t n2, const int32_t *i2, const double *v2, int32_t firstpos,
                              int32_t len, double *p)
{
  double M[3];
  ipo_factor_sqrtcoef2inv(dinv, s1, n1, i1, v1, s2, n2, i2, v2, M);
  double c1 = 0.0, c2 = 0.0;
  if (flag) {
    // F⁻ᵀ·p: cᵢ = ũᵢᵀp, p := √(D⁻¹)∘p, p += Σ (M̃c)ᵢ·vᵢ.
    for (int32_t k = 0; k < n1; ++k) c1 += p[i1[k]] * v1[k] / dinvsqrt[i1[k]];
    for (int32_t k = 0; k < n2; ++k) c2 += p[i2[k]] * v2[k] / dinvsqrt[i2[k]];
    // The dot products above need the unscaled p, and the column updates below must not be scaled,
    // so the diagonal pass has to stand between them. It covers the whole cone, also entries
    // outside both patterns.
    for (int32_t k = firstpos; k < firstpos + len; ++k) p[k] *= dinvsqrt[k];
    double a1 = M[0] * c1 + M[1] * c2, a2 = M[1] * c1 + M[2] * c2;
    for (int32_t k = 0; k < n1; ++k) p[i1[k]] += a1 * v1[k];
    for (int32_t k = 0; k < n2; ++k) p[i2[k]] += a2 * v2[k];
  } else {
    // F⁻¹·p: cᵢ = vᵢᵀp, p := √(D⁻¹)∘p, p += Σ (M̃c)ᵢ·ũᵢ.
    for (int32_t k = 0; k < n1; ++k) c1 += v1[k] * p[i1[k]];
    for (int32_t k = 0; k < n2; ++k) c2 += v2[k] * p[i2[k]];
    for (int32_t k = firstpos; k < firstpos + len; ++k) p[k] *= dinvsqrt[k];
    double a1 = M[0] * c1 + M[1] * c2, a2 = M[1] * c1 + M[2] * c2;
    for (int32_t k = 0; k < n1; ++k) p[i1[k]] += a1 * v1[k] / dinvsqrt[i1[k]];
    for (int32_t k = 0; k < n2; ++k) p[i2[k]] += a2 * v2[k] / dinvsqrt[i2[k]];
  }
}
