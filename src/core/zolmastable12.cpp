// The snake-case handle: creation around a new or a copied library task,
// deletion, the last response of the inner task, the names and
// descriptions of response and callback codes, the reservations that do
// nothing, and the argument checks shared by every family.
//
// Creation returns null when anything of it fails, after undoing what was
// made; the lookups of code names never fail (unknown codes give
// "<unknown>" or "<n/a>").
#include "core/zolmastable12.h"

#include <algorithm>
#include <limits>

#include "zolma/messages/constnames.h"
#include "zolma/zolmadef.h"

namespace {

constexpr int32_t kNumCallbackCodes = 154;

// A handle with its fields at their start values and no task yet; null
// when memory is short.
zlm12_task *allocate()
{
  return new (std::nothrow) zlm12_task();
}

}  // namespace

// ---- Checks ---------------------------------------------------------------------------------

int32_t zlm12_checkindex(ZLMtask_t task, int64_t index, int64_t items, const char *arg)
{
  if (index < 0) return resreport_err_index_is_too_small(__FILE__, __LINE__, task, index, arg);
  if (index >= items) return resreport_err_index_is_too_large(__FILE__, __LINE__, task, index, arg);
  return ZLM_RES_OK;
}

int32_t zlm12_checkslice(ZLMtask_t task, int64_t first, int64_t count, int64_t items,
                         zlm12_sliceform form, bool *empty)
{
  *empty = form == ZLM12_SLICE_A ? count == 0 : count <= 0;
  if (*empty) return ZLM_RES_OK;
  if (first < 0 || first >= items) return resreport_err_first(__FILE__, __LINE__, task, first);
  if (count < 0 || count > items - first) {
    // first + count, saturated where the sum leaves the 64-bit range.
    const int64_t last = count > std::numeric_limits<int64_t>::max() - first
                             ? std::numeric_limits<int64_t>::max()
                             : first + count;
    return resreport_err_last(__FILE__, __LINE__, task, last);
  }
  return ZLM_RES_OK;
}

int32_t zlm12_checkcount(ZLMtask_t task, int64_t count, const char *arg)
{
  if (count < 0) return resreport_err_arg_is_too_small(__FILE__, __LINE__, task, count, arg);
  return ZLM_RES_OK;
}

int32_t zlm12_unavailable(ZLMtask_t task, const char *what)
{
  return resreport_err_internal(__FILE__, __LINE__, task, what);
}

// ---- Counts ---------------------------------------------------------------------------------

int32_t zlm12_numvar(ZLMtask_t task)
{
  int32_t n = 0;
  ZLM_getnumvar(task, &n);
  return n;
}

int32_t zlm12_numbarvar(ZLMtask_t task)
{
  int32_t n = 0;
  ZLM_getnumbarvar(task, &n);
  return n;
}

int64_t zlm12_numrow(ZLMtask_t task)
{
  int64_t n = 0;
  ZLM_getnumafe(task, &n);
  return n;
}

int64_t zlm12_numdomain(ZLMtask_t task)
{
  int64_t n = 0;
  ZLM_getnumdomain(task, &n);
  return n;
}

int64_t zlm12_numcon(ZLMtask_t task)
{
  int64_t n = 0;
  ZLM_getnumacc(task, &n);
  return n;
}

int64_t zlm12_numdjc(ZLMtask_t task)
{
  int64_t n = 0;
  ZLM_getnumdjc(task, &n);
  return n;
}

int64_t zlm12_numsymmat(ZLMtask_t task)
{
  int64_t n = 0;
  ZLM_getnumsymmat(task, &n);
  return n;
}

int32_t zlm12_barvardim(ZLMtask_t task, int32_t j)
{
  int32_t d = 0;
  ZLM_getdimbarvarj(task, j, &d);
  return d;
}

int64_t zlm12_packedsize(int32_t dim)
{
  const uint64_t d = dim > 0 ? static_cast<uint64_t>(dim) : 0;
  return static_cast<int64_t>(d * (d + 1) / 2);
}

// ---- Creation and deletion ------------------------------------------------------------------

zlm12_task *ZLM12_new_task(void)
{
  zlm12_task *h = allocate();
  if (!h) return nullptr;
  if (ZLM_makeemptytask(nullptr, &h->task) != ZLM_RES_OK ||
      ZLM_appendrzerodomain(h->task, 0, &h->empty_domain) != ZLM_RES_OK) {
    ZLM_deletetask(&h->task);
    delete h;
    return nullptr;
  }
  return h;
}

zlm12_task *ZLM12_new_task_from_task(zlm12_task *source)
{
  if (!source) return nullptr;
  zlm12_task *h = allocate();
  if (!h) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(source->lock);
  if (ZLM_clonetask(source->task, &h->task) != ZLM_RES_OK) {
    ZLM_deletetask(&h->task);
    delete h;
    return nullptr;
  }
  h->empty_domain = source->empty_domain;
  h->rzero_domain = source->rzero_domain;
  h->r_domain = source->r_domain;
  h->rplus_domain = source->rplus_domain;
  h->rminus_domain = source->rminus_domain;
  h->pexp_domain = source->pexp_domain;
  h->dexp_domain = source->dexp_domain;
  h->objective_row = source->objective_row;
  // The copy carries the source's solutions, numbered as in the source.
  std::copy(source->solution_slots, source->solution_slots + 3, h->solution_slots);
  h->num_solutions = source->num_solutions;
  return h;
}

void ZLM12_delete_task(zlm12_task *h)
{
  if (!h) return;
  ZLM_deletetask(&h->task);
  delete h;
}

// ---- Last response --------------------------------------------------------------------------

ZLMint32t ZLM12_get_last_resp(zlm12_task *h)
{
  return zlm12_value<int32_t>(h, ZLM_RES_OK, [&] {
    int32_t code = ZLM_RES_OK;
    ZLM_getlasterror64(h->task, &code, 0, nullptr, nullptr);
    return code;
  });
}

ZLMint64t ZLM12_get_last_resp_msg_len(zlm12_task *h)
{
  return zlm12_value<int64_t>(h, 0, [&] {
    int64_t length = 0;
    ZLM_getlasterror64(h->task, nullptr, 0, &length, nullptr);
    return length;
  });
}

// At most length - 1 characters and a terminating zero; a length of 0
// writes nothing.
ZLMint32t ZLM12_get_last_resp_msg(zlm12_task *h, char *buffer, uint64_t length)
{
  return zlm12_value<int32_t>(h, ZLM_RES_OK, [&] {
    int32_t code = ZLM_RES_OK;
    const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    const int64_t size = static_cast<int64_t>(std::min(length, limit));
    ZLM_getlasterror64(h->task, &code, size, nullptr, buffer);
    return code;
  });
}

// ---- Names of codes -------------------------------------------------------------------------

const char *ZLM12_get_resp_name(ZLMint32t code)
{
  const char *name = constnames_rescode_name(code);
  return name ? name : "<unknown>";
}

const char *ZLM12_get_trm_name(ZLMint32t code)
{
  return ZLM12_get_resp_name(code);
}

const char *ZLM12_get_resp_descr(ZLMint32t code)
{
  const char *text = zolmadef_rescode_descr(code);
  return text ? text : "<n/a>";
}

const char *ZLM12_get_trm_descr(ZLMint32t code)
{
  return ZLM12_get_resp_descr(code);
}

const char *ZLM12_get_callback_code_name(ZLMint32t code)
{
  const char *name =
      code >= 0 && code < kNumCallbackCodes ? constnames_callbackcode_name(code) : nullptr;
  return name ? name : "<unknown>";
}

// ---- Reservations that do nothing -----------------------------------------------------------

ZLMint32t ZLM12_reserve_num_nz(zlm12_task *, ZLMint64t)
{
  return ZLM_RES_OK;
}

ZLMint32t ZLM12_reserve_num_symmat(zlm12_task *, ZLMint64t)
{
  return ZLM_RES_OK;
}

ZLMint32t ZLM12_reserve_num_symmat_nz(zlm12_task *, ZLMint64t)
{
  return ZLM_RES_OK;
}

ZLMint32t ZLM_unittestmain(void)
{
  return ZLM_RES_OK;
}
