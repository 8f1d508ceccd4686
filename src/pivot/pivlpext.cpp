// Basis factoring with artificials for the legacy purification and the basic
// postsolve (see pivlpext.h). The storage grows at least geometrically and to
// 5 entries per column and 3 per loaded nonzero; the second attempt also runs
// the fill estimate of the lu pre-ordering.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cpub/sysenv.h"
#include "pivot/pivlpext.h"

namespace {

// Loads the entries of a simplex basis into an lu object, factors it, and afterwards corrects
// primal and dual values with one residual solve each. Control runs from the refactoring decision
// through the artificial-inserting driver to the load-and-factor loop, which counts entries,
// enlarges storage and reloads as needed. When the factor comes out short of full rank, dependent
// columns are exchanged for artificials in both the lu and the caller's basis array, so the two
// keep describing the same matrix. The refinement routines solve with the lu as it stands, so it
// must already hold a factor of the basis passed to them.
constexpr const char *SRC = "src/pivot/pivlpext";

int32_t colcount(const spmatt *a, int32_t j)
{
  return static_cast<int32_t>(a->end[j] - a->begin[j]);
}

// Entries that the load will store (at most).
int64_t countentries(int32_t nent, int32_t n, const int32_t *poslist, const int32_t *rowmap,
                     const spmatt *a, int32_t artificials, const basvar *basis)
{
  int64_t d = 0;
  const int32_t cols = poslist ? n : nent;
  for (int32_t j = 0; j < cols; ++j) {
    const basvar &b = basis[poslist ? poslist[j] : j];
    if (b.kind == BASVAR_VARIABLE) {
      if (!poslist) {
        d += colcount(a, b.index);
      } else {
        // A rowmap value of n or more marks a constraint outside the factored rows, so its entries
        // take no storage.
        for (int64_t k = a->begin[b.index]; k < a->end[b.index]; ++k)
          if (rowmap[a->index[k]] < n) ++d;
      }
    } else if (b.kind == BASVAR_SLACK || artificials) {
      // With artificials off, an artificial entry adds nothing here and loadbasis leaves its
      // column empty.
      if (!poslist || rowmap[b.index] < n) ++d;
    }
  }
  return d;
}

int32_t loadbasis(lut *lu, int32_t nent, int32_t n, const int32_t *poslist, const int32_t *rowmap,
                  const spmatt *a, int32_t artificials, const basvar *basis)
{
  // Each attempt of pivlpext_factorbasis comes through here again, so a load cut short by full
  // storage restarts at column 0.
  ludat_startinput(lu);
  const int32_t cols = poslist ? n : nent;
  for (int32_t j = 0; j < cols; ++j) {
    const basvar &b = basis[poslist ? poslist[j] : j];
    int32_t res = LU_RES_OK;
    if (b.kind == BASVAR_VARIABLE) {
      const int64_t f = a->begin[b.index];
      if (!poslist) {
        for (int64_t k = f; k < a->end[b.index] && res == LU_RES_OK; ++k)
          res = ludat_putelement(lu, a->value[k], a->index[k], j);
      } else {
        res = ludat_putcolumn(lu, j, colcount(a, b.index), a->value + f, a->index + f, n, rowmap);
      }
    } else if (b.kind == BASVAR_SLACK || (b.kind == BASVAR_ARTIFICIAL && artificials)) {
      // The signs must agree with the residuals of both refinement routines. Without poslist, a
      // slack of constraint 3 at basis position 5 is stored as -1 in row 3, column 5.
      const double v = b.kind == BASVAR_SLACK ? -1.0 : 1.0;
      const int32_t row = poslist ? rowmap[b.index] : b.index;
      if (row < n) res = ludat_putelement(lu, v, row, j);
    }
    if (res != LU_RES_OK) return res;
  }
  return LU_RES_OK;
}

}  // namespace

// Returns the first lu result that more storage cannot cure, or the last storage result once the
// attempts run out. A result of LU_RES_OK does not promise full rank;
// pivlpext_factorwithartificials checks that separately.
int32_t pivlpext_factorbasis(sysenvt *env, int32_t nent, int32_t n, const int32_t *poslist,
                             const int32_t *rowmap, const spmatt *a, int32_t artificials,
                             const basvar *basis, lut *lu, int64_t ilen, int32_t *iwork,
                             int64_t dlen, double *dwork)
{
  int32_t res = ludat_putnumcol(lu, n);
  if (res == LU_RES_OK) res = ludat_putnumrow(lu, n);
  if (res != LU_RES_OK) return res;
  bool enlarge = false;
  for (int32_t attempt = 0; attempt < 8; ++attempt) {
    // The first attempt keeps the present storage unless the lu itself already asks for a resize.
    if (enlarge || ludat_getresizeflag(lu)) {
      const int64_t d = countentries(nent, n, poslist, rowmap, a, artificials, basis);
      // The largest of three bounds wins: capacity 1000, nent 300 and d 700 give max(2000, 1500,
      // 2100) = 2100.
      int64_t cap = 2 * static_cast<int64_t>(ludat_getcapacity(lu));
      cap = std::max<int64_t>(cap, 5 * static_cast<int64_t>(nent));
      cap = std::max<int64_t>(cap, 3 * d);
      // The lu takes an int32 capacity, so the 64-bit value is clamped before the narrowing cast.
      if (cap > INT32_MAX) cap = INT32_MAX;
      res = ludat_resize(SRC, __LINE__, lu, static_cast<int32_t>(cap));
      if (res != LU_RES_OK) return res;
    }
    enlarge = false;
    res = loadbasis(lu, nent, n, poslist, rowmap, a, artificials, basis);
    if (res == LU_RES_INDEX) sysenv_fatal(env, SRC, __LINE__, "An index error occurred ");
    if (res == LU_RES_STORAGE) {
      enlarge = true;
      continue;
    }
    if (res != LU_RES_OK) return res;
    // This attempt is reached only after the first one ran short, so bases that fit at once skip
    // the cost of the pre-ordering.
    if (attempt == 1) lufac_preorder(lu);
    res = lufac_factor(lu, nullptr, ilen, iwork, dlen, dwork);
    if (res == LU_RES_STORAGE || res == LU_RES_CALLBACKCOUNTS) {
      enlarge = true;
      continue;
    }
    return res;
  }
  return res;
}

// Tries at most twice. A second try loads an unchanged basis, because a successful insertion
// leaves the lu factored and returns below. Running out of storage attempts is reported as not
// factored, while a failed enlargement is reported as out of space.
int32_t pivlpext_factorwithartificials(sysenvt *env, int32_t print, int32_t nent, int32_t n,
                                       int32_t nvar, const int32_t *poslist,
                                       const int32_t *rowmap, const spmatt *a, basvar *basis,
                                       const pivlpext_arrays *arrays, lut *lu, int32_t *nart,
                                       int64_t ilen, int32_t *iwork, int64_t dlen,
                                       double *dwork)
{
  if (nart) *nart = 0;
  const int32_t maxtry = 2;
  for (int32_t tries = 0; tries < maxtry; ++tries) {
    int32_t res = pivlpext_factorbasis(env, nent, n, poslist, rowmap, a, 1, basis, lu, ilen,
                                       iwork, dlen, dwork);
    switch (res) {
      case LU_RES_OK: break;
      case LU_RES_SPACE: return PIVLPEXT_SPACE;
      case LU_RES_STORAGE: return PIVLPEXT_NOTFACTORED;
      case LU_RES_STOPPED: return PIVLPEXT_STOPPED;
      case LU_RES_ISIZE:
        sysenv_fatal(env, SRC, __LINE__, "isize too small. isize: %llu",
                     static_cast<unsigned long long>(ilen));
      default: sysenv_fatal(env, SRC, __LINE__, "lu_resp: %d", res);
    }
    int32_t rank = 0;
    ludat_getrank(lu, &rank);
    // Fewer than n pivots means dependent columns, which the insertion replaces in the existing
    // factor without a reload.
    if (rank < n) {
      int32_t count =
          pivlpext_insertartificials(env, print, lu, nent, n, nvar, poslist, basis, arrays, ilen,
                                     iwork);
      if (nart) *nart += count;
      if (count != 0 && print)
        sysenv_printf(env, "Inserted %d artificials into the basis.\n", count);
    }
    // The state of the lu decides success, not res, since the insertion may have completed a
    // factor that was singular when res was set.
    if (ludat_isfactored(lu)) return PIVLPEXT_OK;
    if (print)
      sysenv_printf(env, "Not factored. try: %d maxtry: %d resp: %d inwsze: %d\n", tries, maxtry,
                    res, ludat_getresizeflag(lu));
  }
  return PIVLPEXT_NOTFACTORED;
}

// Lets the lu complete its singular factor with unit columns, then repeats those replacements in
// basis. Returns the number of entries replaced, or 0 with basis untouched when the lu could not
// be completed.
int32_t pivlpext_insertartificials(sysenvt *env, int32_t print, lut *lu, int32_t nent, int32_t n,
                                   int32_t nvar, const int32_t *poslist, basvar *basis,
                                   const pivlpext_arrays *arrays, int64_t ilen, int32_t *iwork)
{
  sysenv_checkspace(env, SRC, __LINE__, 2 * static_cast<uint64_t>(n), static_cast<uint64_t>(ilen));
  int32_t *colmap = iwork;
  // The value 1.0 matches the +1 that loadbasis stores for an artificial, so a later reload gives
  // the same matrix.
  if (lufac_fillsingular(lu, 1.0, colmap) != LU_RES_OK) {
    sysenv_assert(env, SRC, __LINE__, !ludat_isfactored(lu));
    return 0;
  }
  sysenv_assert(env, SRC, __LINE__, ludat_isfactored(lu));
  const pivlpext_arrays none{};
  const pivlpext_arrays &ar = arrays ? *arrays : none;
  const int32_t ncol = ludat_getnumcol(lu);
  int32_t count = 0;
  for (int32_t c = 0; c < ncol; ++c) {
    const int32_t row = colmap[c];
    // The value ncol marks a column that stays; any other value is the row whose unit column took
    // its place.
    if (row == ncol) continue;
    const int32_t k = poslist ? poslist[c] : c;
    basvar &b = basis[k];
    int32_t newindex = row;
    if (poslist) {
      if (row >= n) sysenv_fatal(env, SRC, __LINE__, "%s", "");
      // Artificials are indexed by constraint, not by lu row. With poslist {4, 7, 9}, column 0
      // replaced at row 2 turns entry 4 into the artificial of 9, and rowmap must send 9 back to
      // row 2 on a reload.
      newindex = poslist[row];
    }
    if (b.kind == BASVAR_SLACK) {
      if (print) sysenv_printf(env, "Removing xc[%d] from the basis\n", b.index);
      if (ar.cstatus) ar.cstatus[b.index] = 2;
      // The leaving slack takes its current value along, which has to happen before basic[k] is
      // cleared below.
      if (ar.basic && ar.cvalues) ar.cvalues[b.index] = ar.basic[k];
    } else if (b.kind == BASVAR_VARIABLE) {
      sysenv_assert(env, SRC, __LINE__, b.index < nvar);
      if (print) {
        if (poslist)
          sysenv_printf(env, "Removing xx[%d] from the basis (%d). iinv defined.\n", b.index, k);
        else
          sysenv_printf(env, "Removing xx[%d] from the basis\n", b.index);
      }
      if (ar.vstatus) ar.vstatus[b.index] = 2;
      if (ar.basic && ar.vvalues) ar.vvalues[b.index] = ar.basic[k];
    } else if (poslist && b.index == newindex) {
      // Exchanging an artificial for one on the same row would change nothing, so the column could
      // not have been dependent for that reason.
      sysenv_fatal(env, SRC, __LINE__,
                   "Replacing an artificial variable with an artificial variable. %d", b.index);
    } else if (!poslist && b.index == k) {
      std::printf("\n2. i=%d  j=%d", k, b.index);
      sysenv_fatal(env, SRC, __LINE__, "Replacing an artificial variable");
    }
    b.kind = BASVAR_ARTIFICIAL;
    b.index = newindex;
    // The new artificial enters at zero; the value of a leaving slack or variable survives only in
    // cvalues or vvalues.
    if (ar.basic) ar.basic[k] = 0;
    if (ar.perpos && ar.clearperpos) ar.perpos[k] = 0;
    ++count;
  }
  (void)nent;
  return count;
}

// Turns the result of a column update into a decision: keep the factor, refactor with the present
// storage, or enlarge first and then refactor. Only an LU_RES_OK update leaves both outputs at
// zero without touching the lu.
int32_t pivlpext_refactor(sysenvt *env, int32_t print, int32_t nent, int32_t n, int32_t nvar,
                          const int32_t *poslist, const int32_t *rowmap, const spmatt *a,
                          basvar *basis, const pivlpext_arrays *arrays, lut *lu,
                          int32_t updres, int32_t *refactored, int32_t *nart, int64_t ilen,
                          int32_t *iwork, int64_t dlen, double *dwork)
{
  if (refactored) *refactored = 0;
  if (nart) *nart = 0;
  switch (updres) {
    case LU_RES_OK: return PIVLPEXT_OK;
    case LU_RES_STORAGE:
    case LU_RES_CALLBACKCOUNTS: {
      // The two terms are added here, not compared: nent 100 and capacity 1000 give 2500.
      int64_t cap = 5 * static_cast<int64_t>(nent) + 2 * static_cast<int64_t>(ludat_getcapacity(lu));
      if (cap > INT32_MAX) cap = INT32_MAX;
      if (ludat_resize(SRC, __LINE__, lu, static_cast<int32_t>(cap)) != LU_RES_OK)
        return PIVLPEXT_SPACE;
      break;
    }
    case LU_RES_UNSTABLE:
    case LU_RES_NOROOM:
    case LU_RES_REFACTOR: break;
    default: sysenv_fatal(env, SRC, __LINE__, "lresp: %d", updres);
  }
  // Set before the factoring runs, so it reads 1 even if that fails; it stays 0 when the
  // enlargement above fails.
  if (refactored) *refactored = 1;
  return pivlpext_factorwithartificials(env, print, nent, n, nvar, poslist, rowmap, a, basis,
                                        arrays, lu, nart, ilen, iwork, dlen, dwork);
}

// With one row, a basic variable of coefficient 2 and value 2.4, and constraint value 5, r is 5 -
// 4.8 = 0.2, d is 0.1 and the value becomes 2.5. Slack entries write through cvalues, so it may be
// null only when the basis holds no slack.
void pivlpext_refineprimal(sysenvt *env, int32_t m, const spmatt *a, const spmatt *at,
                           const double *fallback, const basvar *basis, double *cvalues,
                           double *vvalues, double *basic, lut *lu, int64_t dlen, double *dwork)
{
  sysenv_checkspace(env, SRC, __LINE__, 2 * static_cast<uint64_t>(m > 0 ? m : 0),
                    static_cast<uint64_t>(dlen));
  // The basic values go out to the full vectors first, because the residual below is formed from
  // vvalues and cvalues.
  for (int32_t k = 0; k < m; ++k) {
    const basvar &b = basis[k];
    if (b.kind == BASVAR_VARIABLE) {
      vvalues[b.index] = basic[k];
    } else if (b.kind == BASVAR_SLACK) {
      if (b.index >= m) sysenv_fatal(env, SRC, __LINE__, "%s", "");
      cvalues[b.index] = basic[k];
    }
  }
  double *r = dwork, *d = dwork + (m > 0 ? m : 0);
  for (int32_t i = 0; i < m; ++i) r[i] = cvalues ? cvalues[i] : (fallback ? fallback[i] : 0.0);
  spmat_mulvec(0, -1.0, a, at, vvalues, 1.0, r);
  if (m <= 0) return;
  for (int32_t k = 0; k < m; ++k) {
    // Artificials are not columns of a, so the product above misses them and their +1 contribution
    // is subtracted by hand.
    if (basis[k].kind != BASVAR_ARTIFICIAL) continue;
    sysenv_assert(env, SRC, __LINE__, basis[k].index < m);
    r[basis[k].index] -= basic[k];
  }
  lufslv_solvedense(lu, r, d);
  for (int32_t k = 0; k < m; ++k) {
    const basvar &b = basis[k];
    basic[k] += d[k];
    if (b.kind == BASVAR_VARIABLE)
      vvalues[b.index] = basic[k];
    else if (b.kind == BASVAR_SLACK)
      cvalues[b.index] = basic[k];
    // Both halves of the work array are handed back zeroed.
    d[k] = 0;
    r[k] = 0;
  }
}

void pivlpext_refinedual(sysenvt *env, double tol, int32_t m, const spmatt *a,
                         const double *slackcosts, const double *varcosts, const basvar *basis,
                         double *y, lut *lu, int64_t dlen, double *dwork)
{
  if (dlen < 2 * static_cast<int64_t>(m)) sysenv_fatal(env, SRC, __LINE__, "Work space (real)");
  sysenv_assert(env, SRC, __LINE__, ludat_isfactored(lu));
  double *r = dwork, *d = dwork + m;
  double rmax = 0;
  // Each residual is the entry's cost minus its column times y. A slack column is -1 in its row,
  // hence the plus sign; an artificial has no cost, which leaves -y.
  for (int32_t k = 0; k < m; ++k) {
    const basvar &b = basis[k];
    if (b.kind == BASVAR_SLACK)
      r[k] = slackcosts[b.index] + y[b.index];
    else if (b.kind == BASVAR_VARIABLE)
      r[k] = varcosts[b.index] - spmat_dotvec(a, b.index, y);
    else
      r[k] = -y[b.index];
    rmax = std::fmax(rmax, std::fabs(r[k]));
  }
  // At or below tol, y stays exactly as it was and no solve is spent.
  if (rmax > tol) {
    lubslv_solvedense(lu, r, d);
    // The residual r runs over basis positions but d over constraints, so d adds directly to y.
    for (int32_t i = 0; i < m; ++i) {
      y[i] += d[i];
      d[i] = 0;
    }
  }
  // Needed on both paths, since r was filled even when no solve took place.
  for (int32_t k = 0; k < m; ++k) r[k] = 0;
}
