// Factor operation and numeric factorization kernel of the factorization
// object. Once per interior-point iteration the kernel assembles the normal
// matrix
//
//   M = Σⱼ dⱼ aⱼ aⱼᵀ + Σₖ ±|wₖ| (A xₖ)(A xₖ)ᵀ + Σₚ (A pₚ)(A qₚ)ᵀ + (A qₚ)(A pₚ)ᵀ
//       + direct diagonal additions + semidefinite Schur terms
//
// over the patterns that the set-up fixed (the sparse columns through the
// A·D·Aᵀ product object into the sparse Cholesky factor; duplicate columns
// merged into their group's head; the diagonal additions at their fixed
// places of the factor's values), factors it, adds the dense columns by a
// small Schur complement, and in homogeneous mode eliminates tau.
//
// Result: 0, 1 out of space, 2 a dense-kernel failure of the Cholesky, 4 a
// non-positive pivot, or the stop value of the progress function. A
// product result other than 0, 1 and the kernel failure is the fatal error
// "spaar_rese: %d\n".
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "cpub/bitvec.h"
#include "cpub/bufenv.h"
#include "cpub/cotton.h"
#include "cpub/spm32.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "homo/ipfacbarschur.h"
#include "homo/ipfacnumeric.h"
#include "homo/ipfacsetup.h"
#include "homo/ipfacsupport.h"
#include "math/mathenv.h"
#include "math/mosm.h"
#include "math/spaat.h"
#include "math/spchol/spchol.h"

int32_t ipfac_aatcb_a(void *user, cottont *cotton, int32_t nthreads, int32_t k, int32_t n,
                      const int32_t *program, const int32_t *signbits, const int32_t *colcount,
                      const int64_t *colstart, const int32_t *rowidx, const double *values,
                      int32_t nterms, int32_t termcount, const int32_t *triples,
                      const int32_t *count1, const int64_t *start1, const int32_t *rows1,
                      const double *values1, const int32_t *count2, const int64_t *start2,
                      const int32_t *rows2, const double *values2)
{
  const ipfac_aatcbrec *rec = static_cast<const ipfac_aatcbrec *>(user);
  return ipfac_mapspcholfactor(
      rec->env, spchol_loadproduct(rec->chol, cotton, nthreads, k, n, program, signbits, colcount,
                                   colstart, rowidx, values, nterms, termcount, triples, count1,
                                   start1, rows1, values1, count2, start2, rows2, values2));
}

int32_t ipfac_aatcb_b(void *user, cottont *cotton, int32_t nthreads, int32_t n, int32_t nglobal,
                      const int64_t *globalpos, const int32_t *program, const int32_t *signbits,
                      const int32_t *colcount, const int64_t *colstart, const int32_t *rowidx,
                      const double *values)
{
  const ipfac_aatcbrec *rec = static_cast<const ipfac_aatcbrec *>(user);
  return ipfac_mapspcholfactor(
      rec->env, spchol_loadcolumns(rec->chol, cotton, nthreads, n, nglobal, globalpos, program,
                                   signbits, colcount, colstart, rowidx, values));
}

int32_t ipfac_aatcb_c(void *user, cottont *cotton, int32_t nthreads, double alpha, int32_t mode,
                      int32_t m, int32_t b, int32_t c, const int32_t *rows, const double *V,
                      int32_t ld)
{
  const ipfac_aatcbrec *rec = static_cast<const ipfac_aatcbrec *>(user);
  return ipfac_mapspcholfactor(
      rec->env, spchol_adddense(rec->chol, cotton, nthreads, alpha, mode, m, b, c, rows, V, ld));
}

namespace {

// Dense-column updates failing in a row after which the kernel sets up
// again with every column in the sparse factor.
constexpr int32_t kPersistent = 5;

// The factor t with column j = t·column r, for a duplicate j of r (same
// pattern in the same order): taken at r's entry of largest magnitude, as
// the duplicate search compares them, so that a stored zero in front does
// not give 0/0.
double duplicateratio(const spmatt *A, int32_t j, int32_t r) {
  int64_t best = -1;
  double big = 0.0;
  for (int64_t e = A->begin[r]; e < A->end[r]; ++e)
    if (std::fabs(A->value[e]) > big) {
      big = std::fabs(A->value[e]);
      best = e - A->begin[r];
    }
  if (best < 0 || A->begin[j] + best >= A->end[j]) return 0.0;
  return A->value[A->begin[j] + best] / A->value[A->begin[r] + best];
}

// The work arrays of the assembly.
struct assembly {
  double *dscaled = nullptr;
  double *scaledval = nullptr;
  double *val2 = nullptr;
  double *val3 = nullptr;
  int32_t *signbits = nullptr;
  double *scratch = nullptr;
  int32_t failed = 0;
};

void freeassembly(ipfact *f, assembly *a) {
  IPFAC_SCRATCHFREE(f, a->dscaled);
  IPFAC_SCRATCHFREE(f, a->scaledval);
  IPFAC_SCRATCHFREE(f, a->val2);
  IPFAC_SCRATCHFREE(f, a->val3);
  IPFAC_SCRATCHFREE(f, a->signbits);
  bufenv_free(__FILE__, __LINE__, f->buf2, reinterpret_cast<void **>(&a->scratch));
}

// Values of the low-rank columns on their product patterns; returns whether
// any weight is negative (its sign bit is then cleared).
bool lowrankvalues(ipfact *f, const spm32t *W, const double *weight, const spmatt *A,
                   assembly *a) {
  int32_t n = f->n;
  bool negative = false;
  for (int32_t k = 0; k < f->ngroup1; ++k) {
    int32_t cnt = f->prodcnt[n + k];
    if (cnt < 1) continue;
    double w = weight[k];
    double s = std::sqrt(std::fabs(w));
    if (w < 0.0) {
      a->signbits[(n + k) >> 5] &= ~static_cast<int32_t>(1u << ((n + k) & 31));
      negative = true;
    }
    for (int64_t q = W->colstart[k]; q < W->colstart[k] + W->colnnz[k]; ++q)
      spmat_axpyvec(W->values[q], A, W->rowidx[q], a->scratch);
    int64_t p0 = f->prodstart[n + k];
    for (int64_t p = p0; p < p0 + cnt; ++p) {
      int32_t r = f->perm[f->prodidx[p]];
      a->scaledval[p] = s * a->scratch[r];
      a->scratch[r] = 0.0;
    }
  }
  return negative;
}

// The direct diagonal additions d_j·coef into their places of the factor's
// values (d after the duplicate merge).
void diagonaladditions(ipfact *f, const double *dscaled)
{
  systimert t7;
  ipfac_phasebegin(f, &t7);
  int32_t dim = 0, npanels = 0, *width = nullptr, *prows = nullptr, *colpanel = nullptr;
  int32_t *rowidx = nullptr;
  int64_t *rowoff = nullptr, *valoff = nullptr;
  double *values = nullptr;
  spchol_getstructure(f->chol, &dim, &npanels, &width, &prows, &colpanel, &rowoff, &rowidx, &valoff,
                      &values);
  for (int64_t k = 0; k < f->diagadd_count; ++k)
    values[f->diagadd_pos[k]] += dscaled[f->diagadd_col[k]] * f->diagadd_coef[k];
  ipfac_phaseend(f, 7, &t7, 2);
}

// The sparse part of the normal matrix loaded into the Cholesky object.
int32_t assemble(ipfact *f, const double *colscale, const spm32t *W, const double *weight,
                 const spm32t *P, const spm32t *Q, const spmatt *A) {
  int32_t n = f->n, m = f->m;
  systimert t4, t5;
  ipfac_phasebegin(f, &t4);
  assembly a;
  int64_t nbits = static_cast<int64_t>(n) + f->ngroup1;
  a.dscaled = IPFAC_SCRATCH(f, n + 1, double, &a.failed);
  a.scaledval = IPFAC_SCRATCH(f, f->prodnnz + 1, double, &a.failed);
  a.val2 = IPFAC_SCRATCH(f, f->grp2.total + 1, double, &a.failed);
  a.val3 = IPFAC_SCRATCH(f, f->grp3.total + 1, double, &a.failed);
  a.signbits = IPFAC_SCRATCH(f, bitvec_numwords(nbits) + 1, int32_t, &a.failed);
  if (!a.failed)
    a.scratch = static_cast<double *>(
        bufenv_alloc(__FILE__, __LINE__, f->buf2, sizeof(double) * (static_cast<size_t>(m) + 1)));
  if (a.failed || !a.scratch) {
    freeassembly(f, &a);
    return 1;
  }
  f->mathenv->k.zero(m, a.scratch, 1);
  // Values of the pair images on their patterns (positions → rows by perm).
  if (f->ngroup2 >= 1) {
    systimert t8;
    ipfac_phasebegin(f, &t8);
    ipfac_pairimagevalues(f->ngroup2, P, A, f->adense, f->perm, f->grp2.colcnt, f->grp2.colstart,
                          f->grp2.colrows, a.val2, a.scratch);
    ipfac_pairimagevalues(f->ngroup2, Q, A, f->adense, f->perm, f->grp3.colcnt, f->grp3.colstart,
                          f->grp3.colrows, a.val3, a.scratch);
    ipfac_phaseend(f, 8, &t8, 0);
  }
  // Duplicate columns carry their scaled outer products to their head.
  if (n > 0) std::memcpy(a.dscaled, colscale, sizeof(double) * static_cast<size_t>(n));
  for (int32_t j = 0; j < n && f->dupcol; ++j) {
    int32_t r = f->dupcol[j];
    if (r == n) continue;
    double ratio = duplicateratio(A, j, r);
    a.dscaled[r] += ratio * ratio * a.dscaled[j];
  }
  ipfac_phasebegin(f, &t5);
  bitvec_setall(nbits, a.signbits);
  SYSENV_ASSERT(f->env, f->numthreads >= 1);
  ipfac_scalecolrec rec{A, a.dscaled, f->prodcnt, a.scaledval, f->prodstart};
  // A scaled entry is one multiply: below some hundred thousand of them
  // waking the pool costs more than the loop (pilot87's 1.2e5 entries).
  // The columns go to the threads in a few ranges, each one loop, rather
  // than one call per column.
  const bool wide = f->numthreads >= 2 && n > 0 && f->prodstart[n] >= (int64_t{1} << 18);
  struct rangesrec {
    const ipfac_scalecolrec *rec;
    int32_t n, ranges;
  } ranges{&rec, n, wide ? std::min(n, 4 * f->numthreads) : 1};
  cotton_for32(
      f->cotton, wide, 0, ranges.ranges, 1,
      [](int32_t k, void *user) {
        const rangesrec &r = *static_cast<const rangesrec *>(user);
        const int64_t first = static_cast<int64_t>(r.n) * k / r.ranges;
        const int64_t last = static_cast<int64_t>(r.n) * (k + 1) / r.ranges;
        ipfac_scalecolumns(r.rec, static_cast<int32_t>(first), static_cast<int32_t>(last));
      },
      &ranges);
  bool negative = n >= 1 && f->ngroup1 >= 1 && lowrankvalues(f, W, weight, A, &a);
  ipfac_phaseend(f, 5, &t5, 2);
  systimert t6;
  ipfac_phasebegin(f, &t6);
  const ipfac_pattern &p2 = f->grp2, &p3 = f->grp3;
  ipfac_aatcbrec cbrec{f->env, f->chol};
  int32_t r =
      spaat_evaluate(f->aatsetup, f->cotton, f->numthreads, 0, negative ? a.signbits : nullptr,
                     f->prodcnt, f->prodstart, f->prodidx, a.scaledval, p2.colcnt, p2.colstart,
                     p2.colrows, a.val2, p3.colcnt, p3.colstart, p3.colrows, a.val3, &cbrec,
                     ipfac_aatcb_a, ipfac_aatcb_b, reinterpret_cast<const void *>(&ipfac_aatcb_c));
  ipfac_phaseend(f, 6, &t6, 2);
  if (r == 0 && f->diagadd_on > 0) diagonaladditions(f, a.dscaled);
  freeassembly(f, &a);
  ipfac_phaseend(f, 4, &t4, 2);
  if (r != 0 && r != 1 && r != 2) sysenv_fatal(f->env, __FILE__, __LINE__, "spaar_rese: %d\n", r);
  return r;
}

// The blocks of the parallel list computed side by side into one buffer,
// then added into the factor one after the other (their parts of the factor
// may overlap).
int32_t sdpparallel(ipfact *f, const double *barscale, const int64_t *offsets,
                    const mosmt *bardata) {
  const ipfac_barschur &b = f->bar;
  int32_t first = b.listbound[1], count = b.listbound[2] - first;
  if (count <= 0) return 0;
  int32_t failed = 0;
  int64_t *bufoff = IPFAC_SCRATCH(f, count + 1, int64_t, &failed);
  double *buffer = nullptr;
  if (!failed) {
    bufoff[0] = 0;
    for (int32_t i = 0; i < count; ++i) {
      int64_t q = mosm_getnummat(bardata, b.blocklist[first + i]);
      bufoff[i + 1] = bufoff[i] + q * (q + 1) / 2;
    }
    buffer = IPFAC_SCRATCH(f, bufoff[count] + 1, double, &failed);
  }
  int32_t result = failed;
  if (result == 0) {
    ipfac_barblockrec rec{f,           barscale, offsets, bardata, b.blocklist + first,
                          bufoff,      buffer,   0};
    cotton_for32(f->cotton, f->numthreads >= 2, 0, count, 1, ipfac_barschurblockbody, &rec);
    result = std::atomic_ref<int32_t>(rec.failed).load() != 0 ? 1 : 0;
  }
  for (int32_t i = 0; result == 0 && i < count; ++i)
    result = ipfac_addbarschurblock(f, bardata, b.blocklist[first + i], buffer + bufoff[i]);
  IPFAC_SCRATCHFREE(f, buffer);
  IPFAC_SCRATCHFREE(f, bufoff);
  return result;
}

// The semidefinite Schur terms S_j of every block added into the factor:
// the blocks of the serial list one at a time (each parallel inside), then
// those of the parallel list side by side.
int32_t sdpterms(ipfact *f, const double *barscale, const mosmt *bardata) {
  systimert t16;
  ipfac_phasebegin(f, &t16);
  int64_t t0 = osutil_now();
  SYSENV_ASSERT(f->env, bardata && barscale && f->bar.blocklist);
  const ipfac_barschur &b = f->bar;
  int32_t failed = 0;
  int64_t *offsets = IPFAC_SCRATCH(f, f->nbar + 1, int64_t, &failed);
  int32_t result = failed;
  if (!failed) {
    offsets[0] = 0;
    for (int32_t j = 0; j < f->nbar; ++j) {
      int64_t d = mosm_getdim(bardata, j);
      offsets[j + 1] = offsets[j] + d * (d + 1) / 2;
    }
  }
  for (int32_t i = b.listbound[0]; result == 0 && i < b.listbound[1]; ++i) {
    int32_t j = b.blocklist[i];
    int64_t q = mosm_getnummat(bardata, j);
    double *tri = IPFAC_SCRATCH(f, q * (q + 1) / 2 + 1, double, &failed);
    if (failed || ipfac_computebarschurblock(f, barscale, offsets, bardata, j, tri) != 0)
      result = 1;
    else
      result = ipfac_addbarschurblock(f, bardata, j, tri);
    IPFAC_SCRATCHFREE(f, tri);
  }
  if (result == 0) result = sdpparallel(f, barscale, offsets, bardata);
  IPFAC_SCRATCHFREE(f, offsets);
  ipfac_phaseend(f, 16, &t16, 2);
  ipfac_ticksadd(f, 10, t0);
  return result;
}

// The sparse Cholesky factorization with the object's settings, through
// the whole-factor wrapper; its code for a pivot that was not acceptable
// (3) is the kernel's non-positive pivot (4), the others are the kernel's
// own (0, 1, and 2 for a dense kernel that failed).
int32_t cholfactor(ipfact *f) {
  systimert t26;
  ipfac_phasebegin(f, &t26);
  for (int32_t i = 0; i < 3; ++i) spchol_putdouparam(f->chol, i, f->dparam[i + 1]);
  int32_t boosted = 0;
  int32_t r = ipfac_factorall(f, &boosted, nullptr);
  if (r == 3) r = 4;
  f->counts[18] = boosted;
  ipfac_phaseend(f, 26, &t26, 2);
  return r;
}

// A diagonal D⁻¹ with an entry that is not finite (a column with a zero
// scaling, such as a free variable without links) has no normal matrix: the
// factorization fails as with a non-positive pivot (4), so that the caller
// regularizes D, instead of factoring infinities into not-a-number values.
bool finitescaling(const ipfact *f, const double *colscale) {
  if (!colscale) return true;
  for (int32_t j = 0; j < f->n; ++j)
    if (!std::isfinite(colscale[j])) return false;
  return true;
}

// The numeric phases of the kernel in order; 0 or the first failure.
int32_t kernelphases(ipfact *f, const double *colscale, const spm32t *W, const double *weight,
                     const spm32t *P, const spm32t *Q, const double *barscale, const spmatt *Acol,
                     const spmatt *Arow, const mosmt *bardata, int32_t rhsflag, const double *rhsx,
                     const double *rhsy, double *xcopy, double *ycopy, bool *densefailed)
{
  int32_t m = f->m;
  *densefailed = false;
  if (m >= 1) {
    spchol_putintparam(f->chol, SPCHOL_IPAR_PIVOTMODE, f->iparam[IPFAC_IPAR_PIVOTMODE] + 1);
    spchol_clearvalues(f->chol);
  }
  int32_t result = finitescaling(f, colscale) ? 0 : 4;
  if (result == 0 && m >= 1) {
    systimert t3;
    ipfac_phasebegin(f, &t3);
    result = assemble(f, colscale, W, weight, P, Q, Acol);
    if (result == 0 && f->nbar >= 1) result = sdpterms(f, barscale, bardata);
    ipfac_phaseend(f, 3, &t3, 2);
  }
  bool homogeneous = rhsflag || f->keepscratch;
  if (result == 0 && homogeneous)
    result = ipfac_taucolumns(f, Acol, Arow, rhsflag, rhsx, rhsy, xcopy);
  if (result == 0 && m >= 1) result = cholfactor(f);
  if (result == 0) {
    result = ipfac_densefactor(f, colscale, W, weight, P, Q, Acol);
    *densefailed = result == 4;
  }
  if (result == 0) f->factored = 1;
  f->taupivot = -1.0;
  if (result == 0 && homogeneous) result = ipfac_taupivot(f, rhsflag, ycopy);
  return result;
}

}  // namespace

int32_t ipfac_factor(ipfact *f, int32_t scaleback, const double *colscale, const spm32t *xcolmat,
                     const double *xcolweight, const spm32t *gcolmat1, const spm32t *gcolmat2,
                     void *reserved8, void *cbhandle, ipfac_scalefunc scalefunc,
                     ipfac_barfunc barfunc, double betatau, double reserved13, double scaltau,
                     const spmatt *Acol, const spmatt *Arow, void *reserved17,
                     const double *tauxdense, void *reserved19, int32_t tauxnnz,
                     const int32_t *tauxidx, const double *tauxval, const double *tauy,
                     int32_t rhsflag, double *rhsaux, int32_t rhsmode, double *rhsx,
                     double *rhsbarx, double *rhsy, double *rhstau, double *rhswork,
                     int64_t unused) {
  f->fin = ipfac_factorinputs{scaleback, colscale,  xcolmat,    xcolweight, gcolmat1,  gcolmat2,
                              reserved8, cbhandle,  scalefunc,  barfunc,    betatau,   reserved13,
                              scaltau,   Acol,      Arow,       reserved17, tauxdense, reserved19,
                              tauxnnz,   tauxidx,   tauxval,    tauy};
  return ipfac_factorkernel(f, colscale, xcolmat, xcolweight, gcolmat1, gcolmat2, nullptr, Acol,
                            Arow, nullptr, rhsflag, rhsaux, rhsmode, rhsx, rhsbarx, rhsy, rhstau,
                            rhswork, unused);
}

int32_t ipfac_factorkernel(ipfact *f, const double *colscale, const spm32t *xcolmat,
                           const double *xcolweight, const spm32t *gcolmat1,
                           const spm32t *gcolmat2, const double *barscale, const spmatt *Acol,
                           const spmatt *Arow, const mosmt *bardata, int32_t rhsflag,
                           double *rhsaux, int32_t rhsmode, double *rhsx, double *rhsbarx,
                           double *rhsy, double *rhstau, double *rhswork, int64_t) {
  sysenvt *env = f->env;
  SYSENV_ASSERT(env, f->numthreads >= 1);
  SYSENV_ASSERT(env, !rhsflag || f->keepscratch);
  SYSENV_ASSERT(env, !rhsflag || f->n == 0 || rhswork);
  SYSENV_ASSERT(env, !(rhsflag || f->keepscratch) || f->n == 0 || f->fin.scalefunc);
  SYSENV_ASSERT(env, f->iparam[IPFAC_IPAR_PIVOTMODE] == 0 || f->iparam[IPFAC_IPAR_PIVOTMODE] == 1);
  systimert t1;
  ipfac_phasebegin(f, &t1);
  int64_t ticks = osutil_now();
  f->factored = 0;
  int32_t result = ipfac_callprogress(f, 11);
  double *xcopy = nullptr, *ycopy = nullptr;
  if (result == 0) {
    int32_t failed = 0;
    if (rhsflag) {
      xcopy = ipfac_vec(f, f->n, &failed);
      ycopy = ipfac_vec(f, f->m, &failed);
    }
    result = failed;
    bool densefailed = false;
    if (result == 0)
      result = kernelphases(f, colscale, xcolmat, xcolweight, gcolmat1, gcolmat2, barscale, Acol,
                            Arow, bardata, rhsflag, rhsx, rhsy, xcopy, ycopy, &densefailed);
    // The update by the split-off dense columns can break down where the
    // whole normal matrix still has a factor: with scales far apart, the
    // sparse part's factor L leaves Y = L⁻¹V large and I + Y·S·Yᵀ (S with
    // negative weights) loses its definiteness to rounding. The callers
    // answer a failed factorization by factoring again with more
    // regularization (or from another point), which often mends it; a
    // breakdown that persists through kPersistent factorizations in a row
    // puts the columns into the sparse factor, from this factorization on.
    if (densefailed) ++f->densefailures;
    if (result == 0) f->densefailures = 0;
    if (result == 4 && densefailed && f->sparsesetupable && f->densefailures >= kPersistent) {
      result = ipfac_sparsesetup(f, xcolmat, gcolmat1, gcolmat2, Acol);
      if (result == 0)
        result = kernelphases(f, colscale, xcolmat, xcolweight, gcolmat1, gcolmat2, barscale, Acol,
                              Arow, bardata, rhsflag, rhsx, rhsy, xcopy, ycopy, &densefailed);
    }
    if (result == 0 && rhsflag) {
      // The kernel's own right-hand side, forward-solved with the tau
      // columns: tau eliminated, back-substituted and refined.
      double tau = *rhstau, nrm = 0.0;
      bool refine = f->iparam[IPFAC_IPAR_REFINE] >= 1;
      result = ipfac_solvestages(f, xcopy, ycopy, nullptr, rhsy, &tau, rhsaux, rhswork,
                                 refine ? &nrm : nullptr, nullptr);
      if (result == 0 && refine)
        result = ipfac_refine(f, rhsx, rhsbarx, rhsy, rhstau, rhsaux, nrm, xcopy, nullptr, ycopy,
                              &tau, rhswork, nullptr, nullptr);
      if (result == 0)
        ipfac_finish(f, xcopy, nullptr, ycopy, tau, rhsmode, rhsx, rhsbarx, rhsy, rhstau);
    }
  }
  ipfac_vecfree(f, &xcopy);
  ipfac_vecfree(f, &ycopy);
  ipfac_phaseend(f, 1, &t1, 2);
  ipfac_ticksadd(f, 8, ticks);
  int32_t stop = ipfac_callprogress(f, 13);
  if (result == 0) result = stop;
  return result;
}
