// Legacy cones: a type, a parameter and an ordered list of member variables
// per cone. All members share the array conemem (maxnumvar slots, each
// cone's members contiguous, packed when the top is reached), and conemark
// holds for every variable 0 or the index + 1 of its cone, so that a
// variable belongs to at most one cone and the overlap test reads one mark
// per member.
//
// Member rules by type: QUAD at least 1, RQUAD at least 2, PEXP and DEXP
// exactly 3, PPOW and DPOW at least 1 with a parameter in (0, 1), ZERO any
// number. Every check runs before the first change (a capacity raised by an
// append stays raised).
#include <algorithm>
#include <cmath>

#include "zolma/messages/constnames.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmadat_arrays.h"
#include "zolma/zolmadat_hooks.h"
#include "zolma/zolmaframe.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

// Indexed by cone type, so the type must be range-checked before the lookup. An entry is the exact
// member count for PEXP and DEXP and the minimum for the other types.
constexpr int32_t kRequired[7] = {1, 2, 3, 3, 1, 1, 0};

bool exact(int32_t ct) { return ct == ZLM_CT_PEXP || ct == ZLM_CT_DEXP; }

// Range of every member against numvar ("submem").
int32_t checkmembers(zlmtaskt *task, int32_t nummem, const int32_t *submem)
{
  if (const int32_t r = zolmaframe_checkarrays(task, nummem, {{submem, "submem"}})) return r;
  for (int32_t t = 0; t < nummem; ++t)
    if (const int32_t r = zolmadat_checkvaridx(task, "submem", submem[t])) return r;
  return ZLM_RES_OK;
}

// Members already in another cone than own (-1 for an append) or repeated
// in the list are refused.
int32_t checkmarks(zlmtaskt *task, int32_t own, int32_t nummem, const int32_t *submem)
{
  // An empty list, possible for a ZERO cone, cannot overlap anything, so no scratch is taken for
  // it.
  if (nummem <= 0) return ZLM_RES_OK;
  int32_t r = ZLM_RES_OK;
  // One scratch slot per variable, used to spot repeats. Nothing here clears it first, so the
  // buffer has to come zeroed, and the loop at the end puts the zeros back before it is returned.
  auto *marks = ZOLMABUF_ALLOC2(task, task->numvar, int32_t, &r);
  if (r != ZLM_RES_OK) return r;
  int32_t t = 0;
  for (; t < nummem; ++t) {
    const int32_t v = submem[t];
    // Undoes the + 1 of conemark: 0 gives -1 for no cone, 5 gives cone 4. A member held by own
    // passes, so ZLM_putcone may keep variables the cone already has.
    const int32_t held = task->conemark[v] - 1;
    const char *f = __FILE__;
    const int l = __LINE__;
    if (held >= 0 && held != own) {
      const char *vname = zolmanam_getvarname(task, v);
      r = own < 0 ? resreport_err_cone_overlap_append(f, l, task, vname, v,
                                                      zolmanam_getconename(task, held), held)
                  : resreport_err_cone_overlap(f, l, task, vname, v,
                                               zolmanam_getconename(task, own), own,
                                               zolmanam_getconename(task, held), held);
      break;
    }
    if (marks[v]) {
      r = resreport_err_cone_rep_var(f, l, task, zolmanam_getvarname(task, v), v);
      break;
    }
    marks[v] = 1;
  }
  // Clears just the slots that were set, which costs nummem steps rather than numvar. For the list
  // 5, 2, 5 the loop above stops at t = 2, and positions 0 and 1 cover both marked variables.
  for (int32_t s = 0; s < t; ++s) marks[submem[s]] = 0;
  ZOLMABUF_FREE2(task, marks);
  return r;
}

// Makes the cone capacity at least want, growing to twice the cone count when that is larger so
// that repeated single appends do not reallocate each time. With 4 cones at capacity 4 and want 5
// the capacity becomes 8; with no cones and want 1 it becomes 1.
int32_t raisecapacity(zlmtaskt *task, int64_t want)
{
  if (task->numcone < task->maxnumcone && want <= task->maxnumcone) return ZLM_RES_OK;
  const int64_t target = std::max<int64_t>(want, 2 * int64_t{task->numcone});
  return ZLM_putmaxnumcone(task, static_cast<int32_t>(std::min<int64_t>(target, INT32_MAX)));
}

// Room for nummem members at the top of conemem, packing when short.
int32_t makeroom(zlmtaskt *task, int32_t skip, int32_t nummem)
{
  // conememfree counts just the slots above the top. Gaps left by cones that shrank or moved are
  // regained only by packing, which also drops the members of cone skip; an append passes numcone,
  // which matches no cone.
  if (task->conememfree >= nummem) return ZLM_RES_OK;
  if (const int32_t r = zolmadat_packconemembers(task, skip)) return r;
  // Cannot happen while the marks hold: the members of the other cones and the new ones are
  // distinct variables, so together they number at most numvar, which is no more than maxnumvar.
  if (task->conememfree < nummem)
    zolmasys_fatalstop(task, __FILE__, __LINE__, "nummem: %d surp: %d\n", nummem,
                       task->conememfree);
  return ZLM_RES_OK;
}

// First slot past every cone's range. With maxnumvar 10 and conememfree 3 it is 7.
int32_t top(const zlmtaskt *task) { return task->maxnumvar - task->conememfree; }

// Cone numcone with the given members, placed at the top.
void storecone(zlmtaskt *task, int32_t ct, double conepar, int32_t nummem, const int32_t *submem,
               int32_t first)
{
  // The start must be read before conememfree is lowered below. The caller has already checked the
  // members and made room; first is used only when submem is null and then stands for the run
  // first, first + 1 and so on.
  const int32_t k = task->numcone, at = top(task);
  task->conetype[k] = ct;
  task->conepar[k] = conepar;
  task->conebeg[k] = at;
  task->coneend[k] = at + nummem;
  zolmanam_onappendcones(task, 1);
  for (int32_t t = 0; t < nummem; ++t) {
    const int32_t v = submem ? submem[t] : first + t;
    task->conemem[at + t] = v;
    task->conemark[v] = k + 1;
  }
  task->numcone = k + 1;
  task->conememfree -= nummem;
  zolmasol_invalidatestructure(task);
}

// Walks the range the cone has at the time of the call, so old marks must be cleared before the
// range or its contents change, and new marks set after the new members are in place.
void setmarks(zlmtaskt *task, int32_t k, int32_t mark)
{
  for (int32_t t = task->conebeg[k]; t < task->coneend[k]; ++t)
    task->conemark[task->conemem[t]] = mark;
}

}  // namespace

// ---- Checks and packing ---------------------------------------------------------------

int32_t zolmadat_checkconedef(zlmtaskt *task, int32_t ct, double conepar, int32_t nummem)
{
  // The unsigned cast turns a negative type into a very large number, so one comparison refuses
  // both ends and the table lookup below stays in bounds.
  if (static_cast<uint32_t>(ct) > ZLM_CT_ZERO)
    return resreport_err_cone_type(__FILE__, __LINE__, task, ct);
  const int32_t need = kRequired[ct];
  // A PEXP cone with 4 members and a QUAD cone with 0 are both refused. A negative count fails for
  // every type, since even ZERO needs at least 0.
  if (exact(ct) ? nummem != need : nummem < need)
    return resreport_err_cone_size(__FILE__, __LINE__, task, exact(ct) ? "Exactly" : "At least",
                                   need, constnames_conetype_name(ct));
  // Written as a negated range so that a NaN parameter is refused too; both end points are
  // excluded.
  if ((ct == ZLM_CT_PPOW || ct == ZLM_CT_DPOW) && !(conepar > 0.0 && conepar < 1.0))
    return resreport_err_cone_parameter(__FILE__, __LINE__, task, conepar);
  return ZLM_RES_OK;
}

// Moves all members to the front of conemem in cone order, treating cone skip as empty. With
// maxnumvar 10, cone 0 at [6, 9) and cone 1 at [3, 6) become [0, 3) and [3, 6), and conememfree
// becomes 4.
int32_t zolmadat_packconemembers(zlmtaskt *task, int32_t skip)
{
  if (task->numvar == 0) {
    task->conememfree = task->maxnumvar;
    return ZLM_RES_OK;
  }
  // A separate copy is needed because cone order and storage order differ once a cone has moved to
  // the top; shifting in place could overwrite members not yet read. numvar slots are enough, as
  // no variable is in two cones. A failed allocation leaves every range as it was.
  auto *copy = zolmadat_alloc<int32_t>(task, task->numvar);
  if (!copy) return resreport_err_space(__FILE__, __LINE__, task);
  int32_t at = 0;
  for (int32_t k = 0; k < task->numcone; ++k) {
    const int32_t b = task->conebeg[k], e = k == skip ? b : task->coneend[k];
    std::copy(task->conemem + b, task->conemem + e, copy + at);
    task->conebeg[k] = at;
    at += e - b;
    task->coneend[k] = at;
  }
  std::copy(copy, copy + at, task->conemem);
  zolmadat_release(task, copy);
  task->conememfree = task->maxnumvar - at;
  return ZLM_RES_OK;
}

// ---- Exported functions -------------------------------------------------------------------

ZLMrescodee ZLM_appendcone(ZLMtask_t task, ZLMint32t ct, ZLMrealt conepar, ZLMint32t nummem,
                           const ZLMint32t *submem)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  // Must come before the member checks: raising the capacity from 0 is what creates conemem and
  // conemark, and checkmarks reads conemark.
  if (const int32_t r = raisecapacity(task, int64_t{task->numcone} + 1)) return r;
  if (const int32_t r = zolmadat_checkconedef(task, ct, conepar, nummem)) return r;
  if (const int32_t r = checkmembers(task, nummem, submem)) return r;
  if (const int32_t r = checkmarks(task, -1, nummem, submem)) return r;
  if (const int32_t r = makeroom(task, task->numcone, nummem)) return r;
  storecone(task, ct, conepar, nummem, submem, 0);
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_appendconeseq(ZLMtask_t task, ZLMint32t ct, ZLMrealt conepar, ZLMint32t nummem,
                              ZLMint32t j)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (j < 0) return resreport_err_index_is_too_small(__FILE__, __LINE__, task, j, "j");
  // The 64-bit sum keeps a large j from wrapping. A negative nummem can pass here but is refused
  // by zolmadat_checkconedef below, before any member is looked at.
  if (int64_t{j} + nummem > task->numvar)
    return resreport_err_appending_too_big_cone(__FILE__, __LINE__, task);
  if (const int32_t r = raisecapacity(task, int64_t{task->numcone} + 1)) return r;
  if (const int32_t r = zolmadat_checkconedef(task, ct, conepar, nummem)) return r;
  // Consecutive indices cannot repeat, so only overlap with existing cones is tested and no
  // scratch is needed.
  for (int32_t t = 0; t < nummem; ++t) {
    const int32_t v = j + t, held = task->conemark[v] - 1;
    if (held >= 0)
      return resreport_err_cone_overlap_append(__FILE__, __LINE__, task,
                                               zolmanam_getvarname(task, v), v,
                                               zolmanam_getconename(task, held), held);
  }
  if (const int32_t r = makeroom(task, task->numcone, nummem)) return r;
  storecone(task, ct, conepar, nummem, nullptr, j);
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_appendconesseq(ZLMtask_t task, ZLMint32t num, const ZLMint32t *ct,
                               const ZLMrealt *conepar, const ZLMint32t *nummem, ZLMint32t j)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (num <= 0) return ZLM_RES_OK;
  if (const int32_t r =
          zolmaframe_checkarrays(task, num, {{ct, "ct"}, {conepar, "conepar"}, {nummem, "nummem"}}))
    return r;
  // Reserves room for all num cones in one step, so the single appends below need not grow the
  // arrays again.
  if (int64_t{task->numcone} + num > task->maxnumcone)
    if (const int32_t r = raisecapacity(task, int64_t{task->numcone} + num)) return r;
  for (int32_t t = 0; t < num; ++t) {
    // Each cone begins where the one before it ended: sizes 3, 2, 4 from j = 10 start at 10, 13
    // and 15. An error at cone t returns with the cones before it already appended.
    if (const int32_t r = ZLM_appendconeseq(task, ct[t], conepar[t], nummem[t], j)) return r;
    j += nummem[t];
  }
  return ZLM_RES_OK;
}

// The previous members of cone k that are not among its new members belong
// to no cone afterwards.
ZLMrescodee ZLM_putcone(ZLMtask_t task, ZLMint32t k, ZLMint32t ct, ZLMrealt conepar,
                        ZLMint32t nummem, const ZLMint32t *submem)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (k < 0 || k >= task->numcone) return resreport_err_cone_index(__FILE__, __LINE__, task, k);
  if (const int32_t r = zolmadat_checkconedef(task, ct, conepar, nummem)) return r;
  if (const int32_t r = checkmembers(task, nummem, submem)) return r;
  if (const int32_t r = checkmarks(task, k, nummem, submem)) return r;
  // Done while the old range is still in place, so that variables leaving the cone end with mark
  // 0.
  setmarks(task, k, 0);
  // Fewer members than before reuse the front of the old range and leave a gap behind; otherwise
  // the cone goes to the top. A cone at [4, 9) given 3 members becomes [4, 7), and given 5 it
  // moves.
  if (nummem + task->conebeg[k] < task->coneend[k]) {
    task->coneend[k] = task->conebeg[k] + nummem;
  } else {
    // Packing with skip k discards the old members of this cone. If packing fails, the old range
    // is still intact, so the marks can be restored from it.
    if (const int32_t r = makeroom(task, k, nummem)) {
      setmarks(task, k, k + 1);
      return r;
    }
    task->conebeg[k] = top(task);
    task->coneend[k] = task->conebeg[k] + nummem;
    task->conememfree -= nummem;
  }
  std::copy(submem, submem + nummem, task->conemem + task->conebeg[k]);
  task->conepar[k] = conepar;
  task->conetype[k] = ct;
  setmarks(task, k, k + 1);
  zolmasol_invalidatestructure(task);
  return ZLM_RES_OK;
}

// Every output is optional. A submem that is given needs room for the whole cone, whose size
// ZLM_getnumconemem reports.
ZLMrescodee ZLM_getcone(ZLMtask_t task, ZLMint32t k, ZLMint32t *ct, ZLMrealt *conepar,
                        ZLMint32t *nummem, ZLMint32t *submem)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmadat_checkconeidx(task, "k", k)) return r;
  if (ct) *ct = task->conetype[k];
  if (conepar) *conepar = task->conepar[k];
  if (nummem) *nummem = task->coneend[k] - task->conebeg[k];
  if (submem)
    std::copy(task->conemem + task->conebeg[k], task->conemem + task->coneend[k], submem);
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getconeinfo(ZLMtask_t task, ZLMint32t k, ZLMint32t *ct, ZLMrealt *conepar,
                            ZLMint32t *nummem)
{
  return ZLM_getcone(task, k, ct, conepar, nummem, nullptr);
}

ZLMrescodee ZLM_getnumconemem(ZLMtask_t task, ZLMint32t k, ZLMint32t *nummem)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (k < 0 || k >= task->numcone) return resreport_err_cone_index(__FILE__, __LINE__, task, k);
  if (nummem) *nummem = task->coneend[k] - task->conebeg[k];
  return ZLM_RES_OK;
}

// ---- Accessors -------------------------------------------------------------------------------

int32_t zolmadat_getconetype(const zlmtaskt *task, int32_t k) { return task->conetype[k]; }
int32_t zolmadat_getconesize(const zlmtaskt *task, int32_t k)
{
  return task->coneend[k] - task->conebeg[k];
}
double zolmadat_getconepar(const zlmtaskt *task, int32_t k) { return task->conepar[k]; }
// Points into conemem itself, with the length given by zolmadat_getconesize. Packing, a new
// variable capacity or a change to the cone can make it stale.
const int32_t *zolmadat_getconemembers(const zlmtaskt *task, int32_t k)
{
  return task->conemem + task->conebeg[k];
}
const int32_t *zolmadat_getconemembership(const zlmtaskt *task) { return task->conemark; }

// The type serves directly as the index; zolmadat_checkconedef lets no type above ZLM_CT_ZERO be
// stored, so the seven counters suffice.
void zolmadat_countconetypes(const zlmtaskt *task, int32_t counts[7])
{
  std::fill(counts, counts + 7, 0);
  for (int32_t k = 0; k < task->numcone; ++k) ++counts[task->conetype[k]];
}
