// Support routines of the factorization object: the scaled column values
// √d_j·A(:, j) of the product, the values of the pair images A·p_j on their
// row patterns, and the chunked sparse products y ← β·y + α·A·x for one, two,
// three or k right-hand sides (the stored vectors are the rows of the
// product; chunks write disjoint rows).
//
// No failure: the bodies run under parallel loops and write only their own
// outputs; a negative d_j gives NaN values.
#include <algorithm>
#include <cmath>

#include "cpub/cotton.h"
#include "cpub/spm32.h"
#include "cpub/spmat.h"
#include "homo/ipfacsupport.h"
#include "math/mathenv.h"

void ipfac_scalecolumns(const ipfac_scalecolrec *rec, int32_t first, int32_t last)
{
  const spmatt *A = rec->A;
  for (int32_t j = first; j < last; ++j) {
    if (rec->select[j] < 1) continue;
    const double s = std::sqrt(rec->d[j]);
    double *out = rec->out + rec->outstart[j];
    const int64_t begin = A->begin[j], end = A->end[j];
    for (int64_t e = begin; e < end; ++e) out[e - begin] = s * A->value[e];
  }
}

void ipfac_pairimagevalues(int32_t npairs, const spm32t *half, const spmatt *A,
                           const int32_t *adense, const int32_t *rowmap, const int32_t *patcnt,
                           const int64_t *patstart, const int32_t *patrows, double *out,
                           double *work) {
  for (int32_t j = 0; j < npairs; ++j) {
    if (patcnt[j] == 0) continue;
    const int32_t *cols = half->rowidx + half->colstart[j];
    const double *coef = half->values + half->colstart[j];
    for (int32_t q = 0; q < half->colnnz[j]; ++q)
      if (adense[cols[q]] == 0) spmat_axpyvec(coef[q], A, cols[q], work);
    for (int32_t t = 0; t < patcnt[j]; ++t) {
      int32_t r = rowmap[patrows[patstart[j] + t]];
      out[patstart[j] + t] = work[r];
      work[r] = 0.0;
    }
  }
}

namespace {

// y[i] := β·y[i] for the chunk's vectors (β = 0 clears without reading).
void scalechunk(const ipfac_spmvrec *rec, int32_t first, int32_t last, double *y) {
  if (last <= first) return;
  if (rec->beta == 0.0)
    rec->menv->k.zero(last - first, y + first, 1);
  else
    rec->menv->k.scal(last - first, rec->beta, y + first, 1);
}

// rows(from, to) over the rows [first, last) of a chunk. A chunk with many
// entries is cut into row pieces that run on the record's parallel-loop
// context; every row's sum is formed alone, so the values do not depend on
// the pieces.
template <class Rows>
void chunkrows(const ipfac_spmvrec *rec, int32_t first, int32_t last, Rows rows)
{
  constexpr int64_t kPieceEntries = int64_t{1} << 15;
  constexpr int32_t kMaxPieces = 64;
  const int32_t count = last - first;
  const int64_t entries = count > 0 ? rec->end[last - 1] - rec->begin[first] : 0;
  const int32_t pieces =
      static_cast<int32_t>(std::min<int64_t>({kMaxPieces, count, entries / kPieceEntries}));
  if (!rec->cotton || pieces < 4) {
    rows(first, last);
    return;
  }
  struct piecerec {
    Rows *rows;
    int32_t first, count, pieces;
  } pr{&rows, first, count, pieces};
  cotton_for32(
      rec->cotton, 1, 0, pieces, 1,
      [](int32_t k, void *user) {
        const piecerec &p = *static_cast<const piecerec *>(user);
        const int64_t from = p.first + static_cast<int64_t>(p.count) * k / p.pieces;
        const int64_t to = p.first + static_cast<int64_t>(p.count) * (k + 1) / p.pieces;
        (*p.rows)(static_cast<int32_t>(from), static_cast<int32_t>(to));
      },
      &pr);
}

template <int32_t K>
void rowsums(int32_t c, const ipfac_spmvrec *rec)
{
  chunkrows(rec, rec->bound[c], rec->bound[c + 1], [rec](int32_t first, int32_t last) {
    for (int32_t r = 0; r < K; ++r) scalechunk(rec, first, last, rec->y + r * rec->ystride);
    for (int32_t i = first; i < last; ++i) {
      double s[K] = {};
      for (int64_t e = rec->begin[i]; e < rec->end[i]; ++e) {
        const double a = rec->val[e], *x = rec->x + rec->idx[e];
        for (int32_t r = 0; r < K; ++r) s[r] += a * x[r * rec->xstride];
      }
      for (int32_t r = 0; r < K; ++r) rec->y[r * rec->ystride + i] += rec->alpha * s[r];
    }
  });
}

}  // namespace

void ipfac_spmvbody(int32_t c, void *user) {
  const ipfac_spmvrec *rec = static_cast<const ipfac_spmvrec *>(user);
  chunkrows(rec, rec->bound[c], rec->bound[c + 1], [rec](int32_t first, int32_t last) {
    scalechunk(rec, first, last, rec->y);
    // The record's arrays and alpha in locals: the stores to y would make
    // the compiler read alpha (a double too) again for every row.
    const int64_t *begin = rec->begin, *end = rec->end;
    const int32_t *idx = rec->idx;
    const double *val = rec->val, *x = rec->x;
    const double alpha = rec->alpha;
    double *y = rec->y;
    for (int32_t i = first; i < last; ++i) {
      double s = 0.0;
      for (int64_t e = begin[i], stop = end[i]; e < stop; ++e) s += val[e] * x[idx[e]];
      y[i] += alpha * s;
    }
  });
}

void ipfac_spmv2body(int32_t c, void *user) {
  rowsums<2>(c, static_cast<const ipfac_spmvrec *>(user));
}

void ipfac_spmv3body(int32_t c, void *user) {
  rowsums<3>(c, static_cast<const ipfac_spmvrec *>(user));
}

void ipfac_spmvkbody(int32_t c, void *user) {
  const ipfac_spmvrec *rec = static_cast<const ipfac_spmvrec *>(user);
  chunkrows(rec, rec->bound[c], rec->bound[c + 1], [rec](int32_t first, int32_t last) {
    for (int32_t r = 0; r < rec->k; ++r) {
      double *y = rec->y + r * rec->ystride;
      const double *x = rec->x + r * rec->xstride;
      scalechunk(rec, first, last, y);
      for (int32_t i = first; i < last; ++i) {
        double s = 0.0;
        for (int64_t e = rec->begin[i]; e < rec->end[i]; ++e) s += rec->val[e] * x[rec->idx[e]];
        y[i] += rec->alpha * s;
      }
    }
  });
}
