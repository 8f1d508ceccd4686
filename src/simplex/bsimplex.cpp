// The basis object of the classic simplex and the factorization of its
// heading. The factorization is reused whenever the heading is unchanged and
// the saved basic columns still equal the constraint matrix; otherwise (at a
// verification level of 2 or more) the heading is refactored and the saved
// columns renewed.
#include "simplex/bsimplex.h"

#include <algorithm>
#include <cstring>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "lu/lu.h"
#include "simplex/simplexparam.h"
#include "zolma.h"

#define SRC "bsimplex.cpp"

namespace {

constexpr int32_t kBasic = ZLM_SK_BAS;
constexpr int32_t kSuperbasic = ZLM_SK_SUPBAS;

// Begin and end are separate arrays, so a column's length must come from both; the next column
// need not start where this one ends.
int32_t colnnz(const spmatt *a, int32_t j)
{
  return static_cast<int32_t>(a->end[j] - a->begin[j]);
}

// Column access handed to the LU for one factorization.
struct columnaccess {
  // Handed to the LU callbacks as an opaque handle. The pointers are borrowed, and the object
  // itself lives on the stack of simplex_lufactor.
  int32_t m;
  int32_t n;
  // An entry k below m is the unit column of row k, one from m to m + n - 1 is matrix column k -
  // m, and a larger one is an empty column.
  const int32_t *heading;
  const spmatt *a;
};

// Provides wgt for newmaxdim positions and returns 1 if memory runs out. After a failure wgt is
// null, so the caller must also clear haswgt.
int32_t growweights(bsimplext *o, int32_t newmaxdim)
{
  // Without valid weights the old contents are worthless and a zeroed array replaces them. A
  // newmaxdim of 0 leaves a null pointer and still counts as success.
  if (!o->haswgt) {
    SYSENV_FREE(o->sys, o->wgt);
    o->wgt = newmaxdim ? SYSENV_CALLOC(o->sys, newmaxdim, double) : nullptr;
    return newmaxdim && !o->wgt ? 1 : 0;
  }
  if (o->maxdim < newmaxdim) {
    double *grown = SYSENV_ALLOC(o->sys, newmaxdim, double);
    if (grown) {
      // Existing positions keep their weights and new ones start at the neutral 1.0: growing from
      // dim 3 to 5 sets positions 3 and 4.
      std::copy_n(o->wgt, o->dim, grown);
      std::fill(grown + o->dim, grown + newmaxdim, 1.0);
    }
    SYSENV_FREE(o->sys, o->wgt);
    o->wgt = grown;
    return grown ? 0 : 1;
  }
  std::fill(o->wgt + o->dim, o->wgt + newmaxdim, 1.0);
  return 0;
}

// Rebuilds the heading of the first m positions from the status keys when it
// does not match them; *rebuilt is 1 when it was, or would have to be,
// rebuilt (with bnumcon null it is only checked). Surplus basic keys are
// looked for only while code, the status so far, is 0; returns the status
// after the call.
int32_t idxfromstatus(bsimplext *o, const bsimplex_factorin &in, int32_t m, int32_t demote,
                      int32_t *bnumcon, int32_t code, int32_t *rebuilt)
{
  const int32_t n = in.n;
  int32_t *skc = in.skc, *skx = in.skx, *iwork = in.iwork;
  *rebuilt = 0;
  // With no keys to compare against, the heading is accepted as it is and bnumcon keeps the value
  // the caller gave it.
  if (m <= 0 || !skc || (n > 0 && !skx)) return code;
  // The heading matches when its dimension is right and every position names an existing row or
  // column whose key is basic. A marker left by bsimplex_remap fails the range test and so leads
  // to a rebuild.
  bool consistent = o->dim == m;
  for (int32_t i = 0; consistent && i < m; ++i) {
    const int32_t k = o->heading[i];
    if (k >= m + n || (k < m && skc[k] != kBasic) || (k >= m && skx[k - m] != kBasic))
      consistent = false;
  }
  if (consistent) {
    if (!bnumcon) return code;
    *bnumcon = m;
    sysenv_checkspace(o->sys, SRC, __LINE__, static_cast<uint64_t>(m) + n,
                      static_cast<uint64_t>(in.isz));
    // iwork must arrive all zero with room for m + n entries. The marks let one pass find basic
    // keys that no heading position uses; a leftover mark would hide such a key.
    for (int32_t i = 0; i < m; ++i) iwork[o->heading[i]] = 1;
    for (int32_t k = 0; k < m + n && code == 0; ++k) {
      int32_t &key = k < m ? skc[k] : skx[k - m];
      // With demote the caller's own key array is changed; otherwise the first surplus key ends
      // the scan with an error.
      if (key == kBasic && !iwork[k]) {
        if (demote)
          key = kSuperbasic;
        else
          code = BSIMPLEX_SURPLUS;
      }
    }
    // Clears exactly the marks set above, also after a surplus key, so that iwork goes back to all
    // zero for verifylu.
    for (int32_t i = 0; i < m; ++i) iwork[o->heading[i]] = 0;
    return code;
  }
  *rebuilt = 1;
  if (!bnumcon) return code;
  sysenv_checkspace(o->sys, SRC, __LINE__, static_cast<uint64_t>(m) + n,
                    static_cast<uint64_t>(in.isz));
  *bnumcon = 0;
  int32_t count = 0;
  // Rows are taken before columns, each in index order. With m = 3, rows 0 and 2 basic and column
  // 1 basic, the heading becomes 0, 2, 4.
  for (int32_t k = 0; k < m + n && code == 0; ++k) {
    int32_t &key = k < m ? skc[k] : skx[k - m];
    if (key != kBasic) continue;
    if (count < o->maxdim)
      o->heading[count++] = k;
    else if (demote)
      key = kSuperbasic;
    else
      code = BSIMPLEX_SURPLUS;
  }
  *bnumcon = count;
  // Too few basic keys leave dim below m without an error status; the caller learns of it from
  // bnumcon.
  o->dim = std::min(count, m);
  // The factorization belongs to the old heading and must not be found valid for the new one.
  ludat_invalidate(o->lu);
  return code;
}

// *valid is 1 when the existing factorization is valid for the first m
// heading positions and the matrix; at luverify 2 or more an invalid one is
// refactored, and the status becomes that of the refactorization (0 or 26).
// Otherwise returns code, the status so far.
int32_t verifylu(bsimplext *o, const bsimplex_factorin &in, int32_t m, int32_t luverify,
                 int32_t code, int32_t *valid)
{
  sysenvt *sys = o->sys;
  const int32_t n = in.n, deblev = in.deblev;
  const spmatt *a = in.a;
  int32_t *iwork = in.iwork;
  double *dwork = in.dwork;
  *valid = 0;
  if (deblev) sysenv_printf(sys, "%s(%d): lu_verify: %d deblev: %d\n", SRC, __LINE__, luverify, deblev);
  // Level 0 skips the check altogether, so valid stays 0 even if the LU is factored.
  if (!o->lu || luverify <= 0) return code;
  sysenv_checkspace(sys, SRC, __LINE__, static_cast<uint64_t>(m), static_cast<uint64_t>(in.isz));
  sysenv_checkspace(sys, SRC, __LINE__, static_cast<uint64_t>(m), static_cast<uint64_t>(in.dsz));
  int32_t ok = ludat_isfactored(o->lu) ? 1 : 0;
  if (deblev) sysenv_printf(sys, "First LU check: %d numcon: %d\n", ok, m);
  if (o->colbeg && m > 0 && ok) {
    for (int32_t i = 0; i < m && ok; ++i) {
      const int32_t k = o->heading[i];
      // The unit column of a row does not depend on the matrix, so there is nothing to compare.
      if (k < m) continue;
      if (k >= m + n) {
        ok = 0;
        break;
      }
      const int32_t j = k - m;
      const int32_t beg = o->colbeg[i], end = o->colbeg[i + 1];
      // Spreads the saved column over dense work arrays. The marks in iwork tell a saved entry
      // from a value that an earlier column left in dwork.
      for (int32_t p = beg; p < end; ++p) {
        dwork[o->colidx[p]] = o->colval[p];
        iwork[o->colidx[p]] = 1;
      }
      // Equal lengths, and every matrix entry found among the saved ones, together mean the
      // columns agree whatever the order of their entries. Values are compared exactly, so the
      // smallest change in a coefficient counts as a mismatch.
      ok = end - beg == colnnz(a, j);
      for (int64_t p = a->begin[j]; ok && p < a->end[j]; ++p)
        ok = iwork[a->index[p]] && dwork[a->index[p]] == a->value[p];
      // Also runs after a mismatch, so iwork is zero again on every way out; dwork needs no
      // clearing because of the marks.
      for (int32_t p = beg; p < end; ++p) iwork[o->colidx[p]] = 0;
    }
  }
  if (deblev) sysenv_printf(sys, "Second LU check: %d lu_verify: %d\n", ok, luverify);
  if (ok) {
    *valid = 1;
    return code;
  }
  // At level 1 the stale factorization is dropped but not replaced; refactoring starts at level 2.
  ludat_invalidate(o->lu);
  if (luverify < 2) return code;
  // The zero sizes make simplex_lufactor allocate its own work space, so in.iwork keeps its zeros.
  const int32_t r = simplex_lufactor(sys, m, n, a, o->heading, o->lu, 0, nullptr, 0, nullptr);
  int32_t rank = 0;
  ludat_getrank(o->lu, &rank);
  if (deblev) sysenv_printf(sys, "done. r: %d rank: %d (numcon: %d)\n", r, rank, m);
  // On success the columns are saved at once, so that the next check compares against the matrix
  // just factored. valid still reads 0, since it describes the factorization found on entry.
  if (r == 0 && rank == o->dim) return bsimplex_savecolumns(deblev, o, m, a, 1);
  ludat_invalidate(o->lu);
  // Whatever went wrong, be it rank, memory or pivoting, the caller sees a singular basis.
  return BSIMPLEX_SINGULAR;
}

}  // namespace

// Builds an object with room for m positions but dimension 0, so for a positive m a heading counts
// as mismatched until bsimplex_savecolumns or a rebuild sets dim. Returns null if anything could
// not be allocated.
bsimplext *bsimplex_create(sysenvt *sys, const simplexparamt *settings, int32_t m)
{
  bsimplext *o = SYSENV_CALLOC(sys, 1, bsimplext);
  if (!o) return nullptr;
  o->sys = sys;
  o->dim = 0;
  const int32_t lr = ludat_create(sys, m, m, &o->lu);
  o->heading = m > 0 ? SYSENV_CALLOC(sys, m, int32_t) : nullptr;
  // One element more than positions, as colbeg[i + 1] closes the range of position i; this also
  // makes the array non-empty for m = 0.
  o->colbeg = SYSENV_CALLOC(sys, static_cast<size_t>(m) + 1, int32_t);
  o->wgt = m > 0 ? SYSENV_CALLOC(sys, m, double) : nullptr;
  o->weightstate = 2;
  // The object was allocated zeroed, so bsimplex_free finds null in the members that were not
  // reached.
  if (lr != 0 || !o->lu || (m > 0 && (!o->heading || !o->wgt)) || !o->colbeg) {
    bsimplex_free(&o);
    return nullptr;
  }
  o->maxdim = m;
  ludat_puttol(o->lu, LU_TOL_RELPIV, settings->lupivtol);
  if (settings->timing) ludat_putstatsflag(o->lu, 1);
  return o;
}

// Accepts a null handle or object. The object goes last because its sys is needed to free the
// members, and the caller's pointer is reset.
void bsimplex_free(bsimplext **handle)
{
  bsimplext *o = handle ? *handle : nullptr;
  if (!o) return;
  SYSENV_FREE(o->sys, o->heading);
  SYSENV_FREE(o->sys, o->colbeg);
  SYSENV_FREE(o->sys, o->colidx);
  SYSENV_FREE(o->sys, o->colval);
  SYSENV_FREE(o->sys, o->wgt);
  ludat_free(&o->lu);
  SYSENV_FREE(o->sys, o);
  *handle = nullptr;
}

// Drops only the flag; the array stays allocated for the next save.
void bsimplex_clearweights(bsimplext *object)
{
  if (object) object->haswgt = 0;
}

// Stores weights by heading position rather than by row or column. With m = 3 a heading entry of 4
// takes colw[1]. The heading must already be the one the weights belong to.
void bsimplex_saveweights(bsimplext *o, int32_t state, int32_t m, const double *roww,
                          const double *colw)
{
  if (!o) return;
  o->haswgt = 1;
  o->weightstate = state;
  for (int32_t i = 0; i < m; ++i) {
    const int32_t k = o->heading[i];
    o->wgt[i] = k < m ? roww[k] : colw[k - m];
  }
}

// The inverse of bsimplex_saveweights: writes each stored weight back to its row or column and
// leaves nonbasic entries alone. Returns 0 with both arrays untouched if there are no valid
// weights, otherwise 1.
int32_t bsimplex_restoreweights(sysenvt *sys, bsimplext *o, int32_t m, int32_t n, double *roww,
                                double *colw)
{
  if (!o || !o->haswgt) return 0;
  for (int32_t i = 0; i < m; ++i) {
    const int32_t k = o->heading[i];
    SYSENV_ASSERT(sys, k < m + n);
    if (k < m)
      roww[k] = o->wgt[i];
    else
      colw[k - m] = o->wgt[i];
  }
  return 1;
}

// Renumbers the heading after rows or columns were permuted or removed, without touching the LU.
// With m = 3, an entry 4 (column 1) whose varmap value is 0 becomes 3.
int32_t bsimplex_remap(bsimplext *o, int32_t m, int32_t oldn, int32_t newn, const int32_t *conmap,
                       const int32_t *varmap)
{
  // A heading of another dimension cannot be mapped; dimension 0 makes the next factorization
  // rebuild it from the keys.
  if (o->dim != m) {
    o->dim = 0;
    return 0;
  }
  // The first index past the new columns, which the rest of the code reads as an empty column.
  // idxfromstatus rejects it, so a removed basic column forces a rebuild when keys are given.
  const int32_t marker = m + newn;
  for (int32_t i = 0; i < o->dim; ++i) {
    const int32_t k = o->heading[i];
    if (k >= 0 && k < m)
      o->heading[i] = conmap[k] >= 0 && conmap[k] < m ? conmap[k] : marker;
    else if (k >= m && k < m + oldn)
      o->heading[i] = varmap[k - m] >= 0 ? m + varmap[k - m] : marker;
    else
      o->heading[i] = marker;
  }
  return 0;
}

// Records the dimension and, for a valid LU, a copy of the basic matrix columns that verifylu
// compares later. Call it after the heading has been set.
int32_t bsimplex_savecolumns(int32_t deblev, bsimplext *o, int32_t m, const spmatt *a,
                             int32_t luisok)
{
  SYSENV_ASSERT(o->sys, m <= o->maxdim);
  if (deblev) sysenv_printf(o->sys, "%s(%d): Update basis luisok: %d\n", SRC, __LINE__, luisok);
  o->dim = m;
  // Without a valid LU there is nothing to compare later, so no columns are copied and the LU is
  // marked unusable.
  if (!luisok || !o->colbeg) {
    SYSENV_ASSERT(o->sys, o->lu != nullptr);
    if (!luisok) ludat_invalidate(o->lu);
    return 0;
  }
  int64_t total = 0;
  for (int32_t i = 0; i < m; ++i)
    if (o->heading[i] >= m) total += colnnz(a, o->heading[i] - m);
  if (total > o->colcap) {
    // The capacity is zeroed before the arrays go, so a failed allocation cannot leave a size that
    // claims room in null arrays.
    o->colcap = 0;
    SYSENV_FREE(o->sys, o->colidx);
    SYSENV_FREE(o->sys, o->colval);
    // A fifth of headroom spares a reallocation when the basis fills slightly: 100 entries give
    // room for 121.
    const int64_t size = total + total / 5 + 1;
    o->colidx = SYSENV_ALLOC(o->sys, size, int32_t);
    o->colval = SYSENV_ALLOC(o->sys, size, double);
    if (!o->colidx || !o->colval) {
      SYSENV_FREE(o->sys, o->colidx);
      SYSENV_FREE(o->sys, o->colval);
      o->colidx = nullptr;
      o->colval = nullptr;
      return BSIMPLEX_SPACE;
    }
    o->colcap = static_cast<int32_t>(size);
  }
  o->colbeg[0] = 0;
  // A row's unit column stores nothing and gets an empty range, so positions here stay aligned
  // with heading positions.
  for (int32_t i = 0; i < m; ++i) {
    int32_t at = o->colbeg[i];
    if (o->heading[i] >= m) {
      const int32_t j = o->heading[i] - m;
      for (int64_t p = a->begin[j]; p < a->end[j]; ++p, ++at) {
        o->colidx[at] = a->index[p];
        o->colval[at] = a->value[p];
      }
    }
    o->colbeg[i + 1] = at;
  }
  return 0;
}

// Brings object, heading and LU in line with the given dimension and keys in a fixed order: grow
// the storage, judge whether the weights survive, fix the heading, then verify or refactor.
// in->iwork must be zero on entry, and newmaxdim must be at least m.
int32_t bsimplex_factor_basis(bsimplext *o, const bsimplex_factorin *in, int32_t *bnumcon,
                              int32_t **heading_out, lut **lu_out)
{
  sysenvt *sys = o->sys;
  const int32_t deblev = in->deblev, m = in->m, n = in->n, newmaxdim = in->newmaxdim;
  const int32_t *skc = in->skc;
  sysenv_checkspace(sys, SRC, __LINE__, static_cast<uint64_t>(m) + n,
                    static_cast<uint64_t>(in->isz));
  int32_t result = BSIMPLEX_OK;
  int32_t keep = o->haswgt;
  int32_t appended = 0;

  // The new arrays are complete before the old ones are released. On failure the old ones remain
  // in place but count as empty: dimension 0, LU invalid, weights dropped.
  if (m > o->maxdim) {
    int32_t *heading = nullptr, *colbeg = nullptr;
    lut *lu = nullptr;
    bool failed = growweights(o, newmaxdim) != 0;
    if (!failed) {
      heading = SYSENV_CALLOC(sys, newmaxdim, int32_t);
      colbeg = SYSENV_CALLOC(sys, static_cast<size_t>(newmaxdim) + 1, int32_t);
      // The LU is created with the full capacity but given the current dimension m.
      failed = !heading || !colbeg || ludat_create(sys, newmaxdim, newmaxdim, &lu) != 0 ||
               ludat_putnumrow(lu, m) != 0 || ludat_putnumcol(lu, m) != 0;
    }
    if (failed) {
      SYSENV_FREE(sys, heading);
      SYSENV_FREE(sys, colbeg);
      ludat_free(&lu);
      o->dim = 0;
      ludat_invalidate(o->lu);
      if (bnumcon) *bnumcon = 0;
      o->haswgt = 0;
      return BSIMPLEX_SPACE;
    }
    ludat_putstatsflag(lu, in->lustats);
    // The pivot tolerance is held by the LU itself, so it must be carried over before the old one
    // is freed.
    ludat_puttol(lu, LU_TOL_RELPIV, ludat_gettol(o->lu, LU_TOL_RELPIV));
    std::copy_n(o->heading, o->dim, heading);
    SYSENV_FREE(sys, o->heading);
    SYSENV_FREE(sys, o->colbeg);
    ludat_free(&o->lu);
    o->heading = heading;
    o->colbeg = colbeg;
    o->lu = lu;
    o->maxdim = newmaxdim;
    keep = 0;  // the new LU is not factored
  }

  if (m != o->dim) {
    // Weights can outlive added rows only: the rows must be appended at the end, and the old part
    // must still be intact.
    if (o->haswgt && m > o->dim && keep) {
      if (deblev) sysenv_printf(sys, "Basis dim is larger: %d numcon: %d\n", o->dim, m);
      appended = 1;
      bool logicals = true;
      // Each added row must be basic through its own unit column; one nonbasic added row makes the
      // stored weights useless.
      for (int32_t i = o->dim; skc && i < m; ++i) logicals = logicals && skc[i] == kBasic;
      if (skc && !logicals)
        keep = 0;
      else {
        int32_t stale = 0;
        // The null bnumcon asks for a check only, over the old dimension, so neither heading nor
        // keys change.
        result = idxfromstatus(o, *in, o->dim, 0, nullptr, result, &stale);
        if (stale)
          keep = 0;
        else
          result = verifylu(o, *in, o->dim, 1, result, &keep);
      }
    } else {
      keep = 0;
    }
    // Has to follow the check above, which relies on the LU and o->dim in their old size. The zero
    // dimension then forces the heading to be rebuilt for m.
    if (ludat_putnumrow(o->lu, m) != 0 || ludat_putnumcol(o->lu, m) != 0)
      result = BSIMPLEX_LUFAILED;
    else
      o->dim = 0;
  }

  if (bnumcon) *bnumcon = 0;
  int32_t rebuilt = 0, luisok = 0;
  result = idxfromstatus(o, *in, m, in->demote, bnumcon, result, &rebuilt);
  result = verifylu(o, *in, m, in->luverify, result, &luisok);
  if (deblev) sysenv_printf(sys, "luisok : %d ", luisok);
  // Borrowed pointers. Growth above may have replaced both arrays, so a caller has to take them
  // anew after each call.
  if (heading_out) *heading_out = o->heading;
  if (lu_out) *lu_out = o->lu;
  if (deblev) {
    sysenv_printf(sys, "r: %d numcon: %d", result, m);
    if (bnumcon) sysenv_printf(sys, "bnumcon: %d", *bnumcon);
    sysenv_printf(sys, "\n");
  }
  // When rows were appended a rebuild is expected, because dim was set to 0, so keep alone
  // decides. Otherwise a rebuilt heading no longer matches weights stored by position.
  if (!keep || (!appended && rebuilt)) o->haswgt = 0;
  return result;
}

// Not a passive check: it may rebuild the heading, refactor, and turn surplus basic keys in skc
// and skx into superbasic ones.
void simplex_debug_verifybasis(const char *file, int line, sysenvt *sys, int32_t enabled,
                               int32_t m, int32_t n, const spmatt *a, int32_t *skc, int32_t *skx,
                               bsimplext *object)
{
  if (!enabled) return;
  sysenv_printf(sys, "*** %s(%d). *** Begin verify basis\n", file, line);
  // iwork is indexed by rows and columns together, hence m + n. Both arrays are allocated zeroed,
  // as idxfromstatus and verifylu need.
  const int64_t isz = static_cast<int64_t>(m) + n, dsz = std::max(m, n);
  int32_t *iwork = SYSENV_CALLOC(sys, isz, int32_t);
  double *dwork = SYSENV_CALLOC(sys, dsz, double);
  int32_t count = 0;
  bsimplex_factorin in;
  in.deblev = 1;
  in.luverify = 10;
  in.demote = 1;
  in.newmaxdim = m;
  in.m = m;
  in.n = n;
  in.a = a;
  in.skc = skc;
  in.skx = skx;
  in.isz = isz;
  in.iwork = iwork;
  in.dsz = dsz;
  in.dwork = dwork;
  const int32_t r = bsimplex_factor_basis(object, &in, &count, nullptr, nullptr);
  SYSENV_FREE(sys, iwork);
  SYSENV_FREE(sys, dwork);
  sysenv_printf(sys, "*** r: %d OPT_RES_SINGULAR_BASIS: %d\n", r, BSIMPLEX_SINGULAR);
  SYSENV_ASSERT(sys, count == m);
  sysenv_printf(sys, "*** %s(%d). *** End verify basis\n", file, line);
  SYSENV_ASSERT(sys, r == 0);
}

// ---- Factorization of a heading ----------------------------------------------

void simplex_lu_colcounts(void *handle, int32_t *counts)
{
  const auto *c = static_cast<const columnaccess *>(handle);
  for (int32_t i = 0; i < c->m; ++i) {
    const int32_t k = c->heading[i];
    counts[i] = k < c->m ? 1 : (k < c->m + c->n ? colnnz(c->a, k - c->m) : 0);
  }
}

void simplex_lu_columns(void *handle, const int32_t *starts, int32_t *rows, double *values)
{
  const auto *c = static_cast<const columnaccess *>(handle);
  for (int32_t i = 0; i < c->m; ++i) {
    const int32_t k = c->heading[i];
    int32_t at = starts[i];
    if (k < c->m) {
      rows[at] = k;
      // A row's unit column carries -1, not 1; bsimplex_basis_norm and the singular fill use the
      // same sign.
      values[at] = -1.0;
    } else if (k < c->m + c->n) {
      const spmatt *a = c->a;
      const int32_t j = k - c->m;
      for (int64_t p = a->begin[j]; p < a->end[j]; ++p, ++at) {
        rows[at] = a->index[p];
        values[at] = a->value[p];
      }
    }
  }
}

// Returns 1 if either work array is too small for an m by m factorization. The needed sizes are
// written in both cases, for each pointer that is not null.
int32_t simplex_luworkcheck(sysenvt *, int32_t m, int64_t isz, int64_t dsz, int64_t *isz_needed,
                            int64_t *dsz_needed)
{
  int64_t ineed = 0, dneed = 0;
  lufac_worksizes64(m, m, &ineed, &dneed);
  if (isz_needed) *isz_needed = ineed;
  if (dsz_needed) *dsz_needed = dneed;
  return isz < ineed || dsz < dneed ? 1 : 0;
}

// Replaces the dependent columns of a singular factorization by unit columns with the value -1.0.
// If the LU runs out of storage it is enlarged by 3 * m, factored again and the fill repeated.
int32_t simplex_lufactor_fillsingular(sysenvt *sys, int32_t m, int32_t n, const spmatt *a,
                                      const int32_t *heading, lut *lu, int32_t *colmap)
{
  for (;;) {
    const int32_t code = lufac_fillsingular(lu, -1.0, colmap);
    if (code != LU_RES_STORAGE) return code;
    if (ludat_resize(__FILE__, __LINE__, lu, ludat_getcapacity(lu) + 3 * m) != 0) return 1;
    const int32_t again = simplex_lufactor(sys, m, n, a, heading, lu, 0, nullptr, 0, nullptr);
    // Another fill makes sense only while the basis is still singular; success or any other
    // failure goes back to the caller.
    if (again != BSIMPLEX_SINGULAR) return again;
  }
}

// Factors the m heading columns, returning BSIMPLEX_OK only at full rank. The caller's work arrays
// are used where large enough, so sizes of 0 with null pointers are allowed.
int32_t simplex_lufactor(sysenvt *sys, int32_t m, int32_t n, const spmatt *a,
                         const int32_t *heading, lut *lu, int32_t isz, int32_t *iwork,
                         int32_t dsz, double *dwork)
{
  const lustatt *stats = ludat_getworkcounters(lu);
  const int32_t rc = ludat_putnumcol(lu, m), rr = ludat_putnumrow(lu, m);
  SYSENV_ASSERT(sys, rc == 0 && rr == 0);

  int32_t ineed = 0, dneed = 0;
  lufac_worksizes(m, m, &ineed, &dneed);
  int32_t *iown = nullptr;
  double *down = nullptr;
  // At least one element is requested, so that a null pointer below means a failed allocation and
  // not an empty one.
  if (isz < ineed) iwork = iown = SYSENV_ALLOC(sys, std::max(ineed, 1), int32_t);
  if (dsz < dneed) dwork = down = SYSENV_ALLOC(sys, std::max(dneed, 1), double);
  auto release = [&] {
    SYSENV_FREE(sys, iown);
    SYSENV_FREE(sys, down);
  };
  if (!iwork || !dwork) {
    release();
    return BSIMPLEX_SPACE;
  }

  const int64_t cap = ludat_getcapacity(lu);
  int64_t newcap = 0;
  // Guesses the capacity beforehand to avoid restarts. With m = 100 and capacity 1000, a set
  // resize flag gives 2000 and more than two row collections give 1200. Otherwise 500 basis
  // entries need 1500, which is raised to twice the old capacity, 2000.
  if (ludat_getresizeflag(lu)) {
    newcap = cap + std::max<int64_t>(5 * static_cast<int64_t>(m), cap);
  } else if (stats && stats->numrowgc > 2) {
    newcap = cap + std::max<int64_t>(2 * static_cast<int64_t>(m), cap / 10);
  } else {
    int64_t nz = 0;
    for (int32_t i = 0; i < m; ++i) {
      const int32_t k = heading[i];
      nz += k < m ? 1 : (k < m + n ? colnnz(a, k - m) : 0);
    }
    const int64_t need = nz > m ? 3 * nz : 3 * static_cast<int64_t>(m) + 1;
    if (cap < need) newcap = std::max(need, 2 * cap);
  }
  int32_t code = 0;
  if (newcap > 0) code = ludat_resize(SRC, __LINE__, lu, static_cast<int32_t>(std::min<int64_t>(newcap, INT32_MAX)));

  // Has to outlive the factorization, as the LU calls back with its address; the callbacks are
  // removed before it goes out of scope.
  columnaccess access{m, n, heading, a};
  if (code == 0) {
    ludat_putcallbacks(lu, &access, simplex_lu_colcounts, simplex_lu_columns);
    for (;;) {
      code = ludat_startinput(lu);
      if (code != 0 && code != LU_RES_STORAGE && code != LU_RES_CALLBACKCOUNTS) break;
      // When a work array was allocated here its size is the needed one, otherwise the caller's;
      // the larger of the two is right in both cases.
      if (code == 0) code = lufac_factor(lu, nullptr, ineed > isz ? ineed : isz, iwork,
                                         dneed > dsz ? dneed : dsz, dwork);
      // Both codes mean the LU has to hold more entries. After the resize the input starts over,
      // since the columns must be delivered again.
      if (code == LU_RES_STORAGE || code == LU_RES_CALLBACKCOUNTS) {
        int32_t needed = 0;
        const int32_t nr = ludat_getneededcapacity(lu, &needed);
        SYSENV_ASSERT(sys, nr == 0);
        code = ludat_resize(SRC, __LINE__, lu, needed);
        if (code != 0) break;
        continue;
      }
      if (code == 0 || code == LU_RES_UNSTABLE || code == LU_RES_STOPPED || code == LU_RES_SPACE) break;
      sysenv_fatal(sys, SRC, __LINE__, "Unknown return code: lresp: %d", code);
    }
    ludat_putcallbacks(lu, nullptr, nullptr, nullptr);
  }
  release();

  switch (code) {
    // A completed factorization may still be rank deficient, so the rank decides between success
    // and singular.
    case 0: {
      int32_t rank = 0;
      ludat_getrank(lu, &rank);
      return rank == m ? BSIMPLEX_OK : BSIMPLEX_SINGULAR;
    }
    case LU_RES_SPACE: return BSIMPLEX_SPACE;
    case LU_RES_STOPPED: return BSIMPLEX_STOPPED;
    default: return BSIMPLEX_LUFAILED;
  }
}

// Rebuilds a heading from the keys and factors it into lu, whose previous contents are lost. It
// reports trouble through assertions, not through its result, which is 1 in every case.
int32_t bsimplex_debug_nonsingular(const char *file, int line, sysenvt *sys, int32_t enabled,
                                   int32_t m, int32_t n, const spmatt *a, const int32_t *skc,
                                   const int32_t *skx, lut *lu)
{
  if (!enabled) return 1;
  sysenv_printf(sys, "*** %s(%d) *** Is basis non singular.\n", file, line);
  int32_t *heading = SYSENV_ALLOC(sys, std::max(m, 1), int32_t);
  SYSENV_ASSERT(sys, heading != nullptr);
  int32_t count = 0;
  for (int32_t k = 0; k < m + n; ++k) {
    const int32_t key = k < m ? skc[k] : skx[k - m];
    if (key == kBasic) {
      // Checked before the write, as the heading has room for m entries only.
      SYSENV_ASSERT(sys, count < m);
      heading[count++] = k;
    }
  }
  SYSENV_ASSERT(sys, count == m);
  ludat_invalidate(lu);
  const int32_t r = simplex_lufactor(sys, m, n, a, heading, lu, 0, nullptr, 0, nullptr);
  int32_t rank = 0;
  ludat_getrank(lu, &rank);
  SYSENV_ASSERT(sys, r == 0 && rank == m);
  SYSENV_FREE(sys, heading);
  return 1;
}

// ---- Norm estimates -------------------------------------------------------------

int32_t bsimplex_lu_condition(lut *lu, double *estimate, double *v, int64_t wsize, double *w)
{
  // An empty basis gets 1.0 without asking the estimator.
  if (ludat_getnumrow(lu) == 0 && ludat_getnumcol(lu) == 0) {
    *estimate = 1.0;
    return 0;
  }
  *estimate = -1.0;
  const int32_t r = lucond_estimate(lu, estimate, v, wsize, w);
  if (r == LU_RES_OVERFLOW) return BSIMPLEX_OVERFLOW;
  SYSENV_ASSERT(lu->env, r == 0);
  return 0;
}

// Estimates the 1-norm of the basis by Hager's method: form y = Bx for some x of 1-norm 1, then
// use the signs of y to pick the column that promises the largest growth. This takes products with
// B and its transpose only.
int32_t bsimplex_basis_norm(sysenvt *sys, int32_t m, const spmatt *a, const int32_t *heading,
                            double *estimate, double *y, int64_t xlen, double *x)
{
  if (m == 0) {
    *estimate = 0.0;
    return 0;
  }
  // x holds two vectors: the iterate in its first m entries and the signs of y in the next m.
  SYSENV_ASSERT(sys, xlen >= 2 * static_cast<int64_t>(m));
  double *s = x + m;
  std::fill(s, s + m, 0.0);
  std::fill(x, x + m, 1.0 / m);
  double previous = 0.0, est = 0.0;
  for (int32_t round = 0;; ++round) {
    std::fill(y, y + m, 0.0);
    for (int32_t j = 0; j < m; ++j) {
      const int32_t k = heading[j];
      if (k < m)
        y[k] -= x[j];
      else
        spmat_axpyvec(x[j], a, k - m, y);
    }
    est = 0.0;
    for (int32_t i = 0; i < m; ++i) est += y[i] < 0 ? -y[i] : y[i];
    bool changed = false;
    for (int32_t i = 0; i < m; ++i) {
      const double sign = y[i] > 0 ? 1.0 : (y[i] < 0 ? -1.0 : 0.0);
      if (sign != s[i]) changed = true;
      s[i] = sign;
    }
    // Stops when the estimate no longer grows, or when the signs repeat and would lead to the same
    // column again.
    if (previous >= est || !changed) break;
    int32_t h = 0;
    double zmax = -1.0;
    for (int32_t j = 0; j < m; ++j) {
      const int32_t k = heading[j];
      // Forms B's per signs: the product of heading column j with s, where a row's unit column
      // contributes -s[k].
      x[j] = k < m ? -s[k] : spmat_dotvec(a, k - m, s);
      const double z = x[j] < 0 ? -x[j] : x[j];
      if (z > zmax) {
        zmax = z;
        h = j;
      }
    }
    // For columns (3, 1) and (0, -1), x = (0.5, 0.5) gives y = (1.5, 0) and est 1.5, and zmax = 3
    // picks column 0. Its sum is est = 4, and since zmax is now 4 too, no column promises more.
    if (round > 0 && est >= zmax) break;
    // A unit vector makes the next estimate the absolute sum of column h.
    std::fill(x, x + m, 0.0);
    x[h] = 1.0;
    previous = est;
    // Caps the work at five products with the basis.
    if (round + 1 == 5) break;
  }
  *estimate = est;
  return 0;
}

int32_t bsimplex_norm_estimates(sysenvt *sys, lut *lu, int32_t m, const int32_t *heading,
                                const spmatt *a, double *basisnorm, double *inversenorm,
                                int64_t worklen, double *work)
{
  // work needs 3 * m entries: the first m serve as a vector, the other 2 * m as work space.
  sysenv_checkspace(sys, SRC, __LINE__, 3 * static_cast<uint64_t>(m), static_cast<uint64_t>(worklen));
  // The second estimate reuses the same work space, so the inverse must be finished first. If it
  // overflows, basisnorm is left unset.
  const int32_t r = bsimplex_lu_condition(lu, inversenorm, work, 2 * static_cast<int64_t>(m), work + m);
  if (r != 0) return r;
  return bsimplex_basis_norm(sys, m, a, heading, basisnorm, work, 2 * static_cast<int64_t>(m), work + m);
}
