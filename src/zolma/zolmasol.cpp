// The solution record of a task (see zolmasol.h): its accessors,
// allocation with its carry-over rules, deletion, the copy into a cloned
// task, and the exported calls that ask whether a solution is defined,
// delete it, store a whole solution, and read and write the duals of one
// affine conic constraint or the packed values of one matrix variable.
//
// Allocation on demand: the first write into an undefined type allocates
// every vector the type has at the task's capacities, zero-filled (status
// keys ZLM_SK_UNK). An allocation that fails leaves the type undefined and
// reports ZLM_RES_ERR_SPACE.
#include "zolma/zolmasol.h"

#include <algorithm>

#include "math/mathenv.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmaacc.h"
#include "zolma/zolmabuf.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmaframe.h"
#include "zolma/zolmasol_vectors.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

// Slot s of the task's solution table, with no range check. An s that comes from outside must
// first pass zolmasys_checksoltype or an equivalent test, as the exported calls below do.
zolmasol_solution &sol(zlmtaskt *task, int32_t s) { return task->sol[s]; }
const zolmasol_solution &sol(const zlmtaskt *task, int32_t s) { return task->sol[s]; }

// Each of the first n entries of dst from src, or 0 without src.
template <class T>
void fillfrom(T *dst, const T *src, int32_t n)
{
  // A count of 0 returns before dst is touched, so a vector of a task with no constraints or no
  // variables may be null here.
  if (n <= 0) return;
  if (src)
    std::copy_n(src, n, dst);
  else
    std::fill_n(dst, n, T{0});
}

}  // namespace

// ---- Accessors -------------------------------------------------------------------------

int32_t zolmasol_isdefined(const zlmtaskt *task, int32_t s) { return sol(task, s).defined; }
// Both statuses live in the record itself, not in an allocated vector, so they can be read and set
// while the type is undefined. zolmasol_delete puts them back to unknown.
int32_t zolmasol_getprosta(const zlmtaskt *task, int32_t s) { return sol(task, s).prosta; }
int32_t zolmasol_getsolsta(const zlmtaskt *task, int32_t s) { return sol(task, s).solsta; }
void zolmasol_setprosta(zlmtaskt *task, int32_t s, int32_t prosta) { sol(task, s).prosta = prosta; }
void zolmasol_setsolsta(zlmtaskt *task, int32_t s, int32_t solsta) { sol(task, s).solsta = solsta; }
// These getters lend the record's own memory, writable even through a const task. The pointer is
// null once zolmasol_delete has run and goes stale when the vector is reallocated or freed, so
// fetch it again after such a call.
double *zolmasol_getxx(const zlmtaskt *task, int32_t s) { return sol(task, s).xx; }
double *zolmasol_getxc(const zlmtaskt *task, int32_t s) { return sol(task, s).xc; }
double *zolmasol_gety(const zlmtaskt *task, int32_t s) { return sol(task, s).y; }
double *zolmasol_getslc(const zlmtaskt *task, int32_t s) { return sol(task, s).slc; }
double *zolmasol_getsuc(const zlmtaskt *task, int32_t s) { return sol(task, s).suc; }
double *zolmasol_getslx(const zlmtaskt *task, int32_t s) { return sol(task, s).slx; }
double *zolmasol_getsux(const zlmtaskt *task, int32_t s) { return sol(task, s).sux; }
double *zolmasol_getsnx(const zlmtaskt *task, int32_t s) { return sol(task, s).snx; }
int32_t *zolmasol_getskx(const zlmtaskt *task, int32_t s) { return sol(task, s).skx; }
int32_t *zolmasol_getskc(const zlmtaskt *task, int32_t s) { return sol(task, s).skc; }
int32_t *zolmasol_getskn(const zlmtaskt *task, int32_t s) { return sol(task, s).skn; }
double *zolmasol_getbarx(const zlmtaskt *task, int32_t s) { return sol(task, s).barx; }
double *zolmasol_getbars(const zlmtaskt *task, int32_t s) { return sol(task, s).bars; }
// One length serves both barx and bars, which zolmasol_resizebarx always replaces together.
int64_t zolmasol_getbarlen(const zlmtaskt *task, int32_t s) { return sol(task, s).barlen; }
// Start of the storage for all affine conic constraints. A single constraint's block begins at
// zolmaacc_getoffset, so use zolmasol_getdoty for one block and zolmasol_packdoty for a gapless
// copy.
double *zolmasol_getdotyall(const zlmtaskt *task, int32_t s) { return sol(task, s).doty; }

// Unchecked copies of one vector of a defined solution into a caller array
// of numcon (numvar) entries.
void zolmasol_copyskc(const zlmtaskt *task, int32_t s, int32_t *out)
{
  // The vectors are allocated at the task's capacities, so the number of valid entries comes from
  // numcon or numvar and not from the allocation.
  std::copy_n(sol(task, s).skc, task->numcon, out);
}
void zolmasol_copyskx(const zlmtaskt *task, int32_t s, int32_t *out)
{
  std::copy_n(sol(task, s).skx, task->numvar, out);
}
void zolmasol_copyxc(const zlmtaskt *task, int32_t s, double *out)
{
  std::copy_n(sol(task, s).xc, task->numcon, out);
}
void zolmasol_copyxx(const zlmtaskt *task, int32_t s, double *out)
{
  std::copy_n(sol(task, s).xx, task->numvar, out);
}
void zolmasol_copyy(const zlmtaskt *task, int32_t s, double *out)
{
  // The caller must pick a type that has duals: ZLM_putsolution fills y, slc, suc, slx and sux
  // only where zolmasol_hasduals holds.
  std::copy_n(sol(task, s).y, task->numcon, out);
}
void zolmasol_copyslc(const zlmtaskt *task, int32_t s, double *out)
{
  std::copy_n(sol(task, s).slc, task->numcon, out);
}
void zolmasol_copysuc(const zlmtaskt *task, int32_t s, double *out)
{
  std::copy_n(sol(task, s).suc, task->numcon, out);
}
void zolmasol_copyslx(const zlmtaskt *task, int32_t s, double *out)
{
  std::copy_n(sol(task, s).slx, task->numvar, out);
}
void zolmasol_copysux(const zlmtaskt *task, int32_t s, double *out)
{
  std::copy_n(sol(task, s).sux, task->numvar, out);
}

double *zolmasol_getdoty(const zlmtaskt *task, int32_t s, int64_t acc)
{
  double *doty = sol(task, s).doty;
  // Null without storage, instead of an offset added to a null pointer. The index acc is not
  // checked here; the exported callers do that first.
  return doty ? doty + zolmaacc_getoffset(task, acc) : nullptr;
}

int32_t zolmasol_getvectors(zlmtaskt *task, int32_t s, int32_t *prosta, int32_t *solsta,
                            int32_t **skc, int32_t **skx, int32_t **skn, double **xc,
                            double **xx, double **y, double **slc, double **suc, double **slx,
                            double **sux, double **snx)
{
  // Each output is optional. An undefined solution is no error here: after a deletion the call
  // succeeds and hands out null vectors, so callers must test a pointer before reading through it.
  if (const int32_t r = zolmasys_checksoltype(task, s)) return r;
  const zolmasol_solution &v = sol(task, s);
  if (prosta) *prosta = v.prosta;
  if (solsta) *solsta = v.solsta;
  if (skc) *skc = v.skc;
  if (skx) *skx = v.skx;
  if (skn) *skn = v.skn;
  if (xc) *xc = v.xc;
  if (xx) *xx = v.xx;
  if (y) *y = v.y;
  if (slc) *slc = v.slc;
  if (suc) *suc = v.suc;
  if (slx) *slx = v.slx;
  if (sux) *sux = v.sux;
  if (snx) *snx = v.snx;
  return ZLM_RES_OK;
}

double zolmasol_isprimalfeaslike(const zlmtaskt *task, int32_t s)
{
  // Looks at the solution status alone, not at the defined flag. Only the four certificate
  // statuses give 0.0; anything else, ZLM_SOL_STA_UNKNOWN included, gives 1.0.
  switch (sol(task, s).solsta) {
  case ZLM_SOL_STA_PRIM_INFEAS_CER:
  case ZLM_SOL_STA_DUAL_INFEAS_CER:
  case ZLM_SOL_STA_PRIM_ILLPOSED_CER:
  case ZLM_SOL_STA_DUAL_ILLPOSED_CER: return 0.0;
  default: return 1.0;
  }
}

// ---- Life cycle ----------------------------------------------------------------------------

bool zolmasol_resizebarx(zlmtaskt *task, int64_t n)
{
  zolmasol_solution &v = sol(task, ZLM_SOL_ITR);
  // An undefined record counts as success and stays without storage; zolmasol_alloc comes back
  // here once it has set the flag.
  if (!v.defined || n == v.barlen) return true;
  // Both new arrays are obtained before the old ones are released, so a failure leaves the record
  // with its former values and length. For n = 0 both stay null.
  double *barx = n > 0 ? SYSENV_CALLOC(task->sys, n, double) : nullptr;
  double *bars = n > 0 ? SYSENV_CALLOC(task->sys, n, double) : nullptr;
  // One of the two requests may have succeeded, so both pointers are released before giving up.
  if (n > 0 && (!barx || !bars)) {
    SYSENV_FREE(task->sys, barx);
    SYSENV_FREE(task->sys, bars);
    return false;
  }
  // Growing from 6 to 10 entries keeps the 6 old values and leaves 4 zeros at the end; shrinking
  // from 6 to 3 keeps the first 3.
  const int64_t keep = std::min(n, v.barlen);
  if (keep > 0) {
    std::copy_n(v.barx, keep, barx);
    std::copy_n(v.bars, keep, bars);
  }
  // From here on, pointers obtained earlier from zolmasol_getbarx or zolmasol_getbars are stale.
  SYSENV_FREE(task->sys, v.barx);
  SYSENV_FREE(task->sys, v.bars);
  v.barx = barx;
  v.bars = bars;
  v.barlen = n;
  return true;
}

int32_t zolmasol_syncbarx(zlmtaskt *task, int32_t k)
{
  // For types other than the interior one the first test already ends the condition, so neither
  // the length nor the storage is looked at.
  if (k != ZLM_SOL_ITR || zolmasol_resizebarx(task, zolmadat_getlenbarvartot(task)))
    return ZLM_RES_OK;
  return resreport_err_space(__FILE__, __LINE__, task);
}

int32_t zolmasol_alloc(zlmtaskt *task, int32_t s)
{
  zolmasol_solution &v = sol(task, s);
  if (!v.defined) {
    // The vectors are gathered in one grow object and take effect with a single commit, so the
    // type does not end up with just some of them.
    zolmasol_regrow grow(task);
    zolmasol_addvectors(grow, task, s, zolmasol_allfamilies, zolmasol_capacities(task), {});
    if (!grow.commit()) return resreport_err_space(__FILE__, __LINE__, task);
    // Must precede the call below, because zolmasol_resizebarx does nothing for an undefined
    // record.
    v.defined = 1;
  }
  // Runs for an already defined type too: the total length of the matrix variables may have
  // changed since the last call, and barx and bars have to follow it.
  return zolmasol_syncbarx(task, s);
}

void zolmasol_delete(zlmtaskt *task, int32_t s)
{
  zolmasol_solution &v = sol(task, s);
  if (v.defined) {
    v.defined = 0;
    for (double *zolmasol_solution::*f : {&zolmasol_solution::xx, &zolmasol_solution::xc,
                                          &zolmasol_solution::y, &zolmasol_solution::doty,
                                          &zolmasol_solution::slc, &zolmasol_solution::suc,
                                          &zolmasol_solution::slx, &zolmasol_solution::sux,
                                          &zolmasol_solution::snx, &zolmasol_solution::barx,
                                          &zolmasol_solution::bars}) {
      SYSENV_FREE(task->sys, v.*f);
      // Nulling each pointer makes the getters report missing storage and keeps a second deletion
      // from releasing the same memory again.
      v.*f = nullptr;
    }
    for (int32_t *zolmasol_solution::*f :
         {&zolmasol_solution::skx, &zolmasol_solution::skc, &zolmasol_solution::skn}) {
      SYSENV_FREE(task->sys, v.*f);
      v.*f = nullptr;
    }
    // With length 0 the next zolmasol_alloc sees a difference from the task's total and allocates
    // barx and bars anew.
    v.barlen = 0;
  }
  // Outside the branch on purpose: the setters can store a status in an undefined record, and
  // deletion has to clear that as well.
  v.prosta = ZLM_PRO_STA_UNKNOWN;
  v.solsta = ZLM_SOL_STA_UNKNOWN;
}

void zolmasol_deleteall(zlmtaskt *task)
{
  for (int32_t s = 0; s < ZOLMASOL_NUMTYPES; ++s) zolmasol_delete(task, s);
}

void zolmasol_packdoty(const zlmtaskt *task, int32_t s, double *out)
{
  const double *doty = sol(task, s).doty;
  // Blocks are written back to back whatever their offsets in storage. With dimensions 3 and 2 the
  // first fills out[0] to out[2] and the second out[3] and out[4]. out needs room for the sum of
  // the dimensions, and stays untouched if there is no doty.
  int64_t pos = 0;
  for (int64_t i = 0; doty && i < zolmaacc_getnumacc(task); ++i) {
    const int64_t n = zolmaacc_getdim(task, i);
    std::copy_n(doty + zolmaacc_getoffset(task, i), n, out + pos);
    pos += n;
  }
}

// ---- Exported: defined flag, deletion, whole solution ----------------------------------------

ZLMrescodee ZLM_solutiondef(ZLMtask_t task, ZLMint32t whichsol, ZLMbooleant *isdef)
{
  // Cleared before the checks, so a call that fails still leaves a definite 0 behind.
  if (isdef) *isdef = 0;
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmasys_checksoltype(task, whichsol)) return r;
  if (isdef) *isdef = sol(task, whichsol).defined;
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_deletesolution(ZLMtask_t task, ZLMint32t whichsol)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmasys_checksoltype(task, whichsol)) return r;
  // Deleting an undefined type succeeds as well and still resets its two statuses.
  zolmasol_delete(task, whichsol);
  return ZLM_RES_OK;
}

namespace {

// The basis-size warnings of a stored basic solution: numcon keys ZLM_SK_BAS
// are expected over skc and skx.
int32_t checkbasissize(zlmtaskt *task)
{
  const zolmasol_solution &v = sol(task, ZLM_SOL_BAS);
  const int32_t m = task->numcon;
  // Reads skc and skx without a null test, which relies on the solution having been allocated just
  // before.
  const int32_t count = static_cast<int32_t>(std::count(v.skc, v.skc + m, ZLM_SK_BAS) +
                                             std::count(v.skx, v.skx + task->numvar, ZLM_SK_BAS));
  // With numcon = 3, one basic key in skc and one in skx give count 2, hence the "too few"
  // warning; two in each give 4, hence "too many".
  if (count < m) return resreport_wrn_too_few_basis_vars(__FILE__, __LINE__, task, count, m);
  if (count > m) return resreport_wrn_too_many_basis_vars(__FILE__, __LINE__, task, count, m);
  return ZLM_RES_OK;
}

}  // namespace

ZLMrescodee ZLM_putsolution(ZLMtask_t task, ZLMint32t whichsol, const ZLMint32t *skc,
                            const ZLMint32t *skx, const ZLMint32t *skn, const ZLMrealt *xc,
                            const ZLMrealt *xx, const ZLMrealt *y, const ZLMrealt *slc,
                            const ZLMrealt *suc, const ZLMrealt *slx, const ZLMrealt *sux,
                            const ZLMrealt *snx)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmasys_checksoltype(task, whichsol)) return r;
  // Allocates on first use. Vectors that already exist are overwritten below, and a null argument
  // zeroes its vector instead of keeping the old values. barx, bars and doty are not part of this
  // call and keep their contents.
  if (const int32_t r = zolmasol_alloc(task, whichsol)) return r;
  zolmasol_solution &v = sol(task, whichsol);
  const int32_t m = task->numcon, n = task->numvar;
  const bool duals = zolmasol_hasduals(whichsol), conic = zolmasol_hasconic(whichsol);
  fillfrom(v.skc, skc, m);
  fillfrom(v.xc, xc, m);
  fillfrom(v.skx, skx, n);
  fillfrom(v.xx, xx, n);
  // Arguments for vectors the type does not have are ignored rather than rejected, so a caller may
  // pass the full set for any type.
  if (duals) {
    fillfrom(v.y, y, m);
    fillfrom(v.slc, slc, m);
    fillfrom(v.suc, suc, m);
    fillfrom(v.slx, slx, n);
    fillfrom(v.sux, sux, n);
  }
  if (conic) {
    fillfrom(v.skn, skn, task->numcone);
    fillfrom(v.snx, snx, n);
  }
  // The old solution status described the replaced values, so it is dropped. The problem status
  // stays as it was.
  v.solsta = ZLM_SOL_STA_UNKNOWN;
  // The basis check comes last: when it returns a warning code, the solution has already been
  // stored in full.
  return whichsol == ZLM_SOL_BAS ? checkbasissize(task) : ZLM_RES_OK;
}

// ---- Exported: duals of one affine conic constraint --------------------------------------------

ZLMrescodee ZLM_getaccdoty(ZLMtask_t task, ZLMint32t whichsol, ZLMint64t accidx, ZLMrealt *doty)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  // The index is tested first but its code is held back, so when both type and index are wrong the
  // caller gets the error about the type.
  const int32_t bad = zolmaacc_checkindex(task, accidx);
  if (whichsol != ZLM_SOL_ITR) return resreport_err_no_doty(__FILE__, __LINE__, task, whichsol);
  if (bad) return bad;
  // Needed before the copy, since an undefined solution has no doty and zolmasol_getdoty would
  // return null.
  if (!sol(task, whichsol).defined)
    return resreport_err_undef_solution(__FILE__, __LINE__, task, whichsol);
  std::copy_n(zolmasol_getdoty(task, whichsol, accidx), zolmaacc_getdim(task, accidx), doty);
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_putaccdoty(ZLMtask_t task, ZLMint32t whichsol, ZLMint64t accidx,
                           const ZLMrealt *doty)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  const int32_t bad = zolmaacc_checkindex(task, accidx);
  if (whichsol != ZLM_SOL_ITR) return resreport_err_no_doty(__FILE__, __LINE__, task, whichsol);
  if (bad) return bad;
  if (const int32_t r =
          zolmaframe_checkarrays(task, zolmaacc_getdim(task, accidx), {{doty, "doty"}}))
    return r;
  // Allocation waits until the arguments have passed, so a rejected call does not turn an
  // undefined solution into a defined one.
  if (const int32_t r = zolmasol_alloc(task, whichsol)) return r;
  // Writes this constraint's block alone. After a first allocation the blocks of the other
  // constraints read as zeros.
  std::copy_n(doty, zolmaacc_getdim(task, accidx), zolmasol_getdoty(task, whichsol, accidx));
  return ZLM_RES_OK;
}

// ---- Exported: packed values of one matrix variable ----------------------------------------------

namespace {

// Selects barx or bars, along with the matching error and argument name, so that both vectors
// share one reader and one writer.
enum class barpart { x, s };

// Returns ZLM_RES_OK exactly for the interior solution. The basic and integer types exist but lack
// these vectors, so they get an error naming the vector; any other value is reported as an invalid
// type.
int32_t notinterior(zlmtaskt *task, barpart part, int32_t whichsol)
{
  if (whichsol == ZLM_SOL_BAS || whichsol == ZLM_SOL_ITG)
    return part == barpart::x
               ? resreport_err_no_barx_for_solution(__FILE__, __LINE__, task, whichsol)
               : resreport_err_no_bars_for_solution(__FILE__, __LINE__, task, whichsol);
  if (whichsol != ZLM_SOL_ITR) return resreport_err_whichsol(__FILE__, __LINE__, task, whichsol);
  return ZLM_RES_OK;
}

int32_t getbarj(zlmtaskt *task, barpart part, int32_t whichsol, int32_t j, double *out)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = notinterior(task, part, whichsol)) return r;
  if (const int32_t r =
          zolmaframe_checkarrays(task, 1, {{out, part == barpart::x ? "barxj" : "barsj"}}))
    return r;
  // The defined flag is not tested here: a deleted solution reaches the slice copy as a null
  // vector with length 0.
  const zolmasol_solution &v = sol(task, ZLM_SOL_ITR);
  return zolmasol_copybarslice(task, j, j + 1, part == barpart::x ? v.barx : v.bars, v.barlen,
                               out);
}

int32_t putbarj(zlmtaskt *task, barpart part, int32_t whichsol, int32_t j, const double *values)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  // j has to be checked here because it indexes barvaroffset directly below. It comes before the
  // type, so a call with both wrong reports j.
  if (const int32_t r = zolmadat_checkbarvaridx(task, "j", j)) return r;
  if (const int32_t r = notinterior(task, part, whichsol)) return r;
  if (const int32_t r =
          zolmaframe_checkarrays(task, 1, {{values, part == barpart::x ? "barxj" : "barsj"}}))
    return r;
  // Besides allocating, this brings barlen up to the current matrix variables, which the bounds
  // assertion below depends on.
  if (const int32_t r = zolmasol_alloc(task, ZLM_SOL_ITR)) return r;
  const zolmasol_solution &v = sol(task, ZLM_SOL_ITR);
  // No packed storage at all means there is nothing to write, and the call succeeds.
  if (v.barlen <= 0) return ZLM_RES_OK;
  const int64_t offset = task->barvaroffset[j], len = zolmadat_getlenbarvar(task, j);
  // A block at offset 6 with 3 entries needs barlen of at least 9; a shorter vector would be
  // overrun by the copy.
  zolmasys_assert(task, __FILE__, __LINE__, v.barlen >= offset + len);
  std::copy_n(values, len, (part == barpart::x ? v.barx : v.bars) + offset);
  return ZLM_RES_OK;
}

}  // namespace

ZLMrescodee ZLM_getbarxj(ZLMtask_t task, ZLMint32t whichsol, ZLMint32t j, ZLMrealt *barxj)
{
  return getbarj(task, barpart::x, whichsol, j, barxj);
}

ZLMrescodee ZLM_getbarsj(ZLMtask_t task, ZLMint32t whichsol, ZLMint32t j, ZLMrealt *barsj)
{
  return getbarj(task, barpart::s, whichsol, j, barsj);
}

ZLMrescodee ZLM_putbarxj(ZLMtask_t task, ZLMint32t whichsol, ZLMint32t j, const ZLMrealt *barxj)
{
  return putbarj(task, barpart::x, whichsol, j, barxj);
}

ZLMrescodee ZLM_putbarsj(ZLMtask_t task, ZLMint32t whichsol, ZLMint32t j, const ZLMrealt *barsj)
{
  return putbarj(task, barpart::s, whichsol, j, barsj);
}

// ---- Copies into a cloned task ---------------------------------------------------------------

namespace {

// The doty block of every ACC of the source's interior solution.
int32_t clonedoty(zlmtaskt *task, zlmtaskt *source)
{
  // The largest dimension sizes one buffer that is reused for each constraint. The request is at
  // least 1 entry, so it is never for zero bytes.
  int64_t most = 0;
  for (int64_t i = 0; i < zolmaacc_getnumacc(source); ++i)
    most = std::max(most, zolmaacc_getdim(source, i));
  int32_t r = ZLM_RES_OK;
  double *work = ZOLMABUF_ALLOC(task, std::max<int64_t>(most, 1), double, &r);
  // A failed allocation leaves its code in r, which keeps the loop from starting. Errors leave
  // through the loop condition rather than a return, so the buffer is released on each path.
  for (int64_t i = 0; r == ZLM_RES_OK && i < zolmaacc_getnumacc(source); ++i) {
    std::copy_n(zolmasol_getdoty(source, ZLM_SOL_ITR, i), zolmaacc_getdim(source, i), work);
    // Storing by index lets the target place the block at its own offset, which need not equal the
    // source's.
    r = ZLM_putaccdoty(task, ZLM_SOL_ITR, i, work);
  }
  ZOLMABUF_FREE(task, work);
  return r;
}

// barx and bars of every matrix variable of the source's interior solution.
int32_t clonebar(zlmtaskt *task, zlmtaskt *source)
{
  int64_t most = 0;
  for (int32_t j = 0; j < source->numbarvar; ++j)
    most = std::max(most, zolmadat_getlenbarvar(source, j));
  int32_t r = ZLM_RES_OK;
  double *work = ZOLMABUF_ALLOC(task, std::max<int64_t>(most, 1), double, &r);
  for (int32_t j = 0; r == ZLM_RES_OK && j < source->numbarvar; ++j) {
    // The values pass through the buffer so that each task resolves its own offset for j. An error
    // while reading is raised on the source, one while storing on the target.
    r = ZLM_getbarxj(source, ZLM_SOL_ITR, j, work);
    if (r == ZLM_RES_OK) r = ZLM_putbarxj(task, ZLM_SOL_ITR, j, work);
  }
  // The same buffer serves the second pass, which is skipped if copying barx failed.
  for (int32_t j = 0; r == ZLM_RES_OK && j < source->numbarvar; ++j) {
    r = ZLM_getbarsj(source, ZLM_SOL_ITR, j, work);
    if (r == ZLM_RES_OK) r = ZLM_putbarsj(task, ZLM_SOL_ITR, j, work);
  }
  ZOLMABUF_FREE(task, work);
  return r;
}

}  // namespace

int32_t zolmasol_clone(zlmtaskt *task, zlmtaskt *source, int32_t s)
{
  // Whatever the target held for this type is deleted too, so the clone ends up undefined just
  // like the source.
  if (!sol(source, s).defined) {
    zolmasol_delete(task, s);
    return ZLM_RES_OK;
  }
  // ZLM_putsolution takes its counts from the target but reads the source's arrays, so unequal
  // sizes would read past their ends or leave entries out.
  zolmasys_assert(task, __FILE__, __LINE__,
                  task->numcon == source->numcon && task->numvar == source->numvar &&
                      task->numcone == source->numcone &&
                      zolmaacc_getnumacc(task) == zolmaacc_getnumacc(source));
  if (const int32_t r = zolmasol_alloc(task, s)) return r;
  const zolmasol_solution &v = sol(source, s);
  // Vectors are passed as the source holds them. Neither status is carried over: the solution
  // status becomes unknown, and the two functions at the end copy the statuses.
  if (const int32_t r = ZLM_putsolution(task, s, v.skc, v.skx, v.skn, v.xc, v.xx, v.y, v.slc,
                                        v.suc, v.slx, v.sux, v.snx))
    return r;
  // doty and the packed matrix values belong to the interior solution alone, so other types are
  // complete at this point.
  if (s != ZLM_SOL_ITR) return ZLM_RES_OK;
  if (zolmaacc_getnumacc(source) > 0)
    if (const int32_t r = clonedoty(task, source)) return r;
  if (source->numbarvar > 0) return clonebar(task, source);
  return ZLM_RES_OK;
}

int32_t zolmasol_cloneall(zlmtaskt *task, zlmtaskt *source)
{
  // Stops at the first nonzero code; types copied before it remain in the target.
  for (int32_t s = 0; s < ZOLMASOL_NUMTYPES; ++s)
    if (const int32_t r = zolmasol_clone(task, source, s)) return r;
  return ZLM_RES_OK;
}

int32_t zolmasol_clonesolsta(zlmtaskt *task, zlmtaskt *source)
{
  // Has to run after zolmasol_clone, whose ZLM_putsolution would reset the status to unknown.
  // Types undefined in the source are skipped and keep the target's status.
  for (int32_t s = 0; s < ZOLMASOL_NUMTYPES; ++s)
    if (sol(source, s).defined) sol(task, s).solsta = sol(source, s).solsta;
  return ZLM_RES_OK;
}

int32_t zolmasol_cloneprosta(zlmtaskt *task, zlmtaskt *source)
{
  // Cloning a defined type does not touch the problem status, so without this step the target
  // would keep its own.
  for (int32_t s = 0; s < ZOLMASOL_NUMTYPES; ++s)
    if (sol(source, s).defined) sol(task, s).prosta = sol(source, s).prosta;
  return ZLM_RES_OK;
}
