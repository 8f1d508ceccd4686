// Installing a task read from a file as a snake-case handle's model.
//
// A task with quadratic terms is refused (ZLM_RES_ERR_TASK_INCOMPATIBLE).
// A task in the shape the layer itself writes (no classic constraints or
// cones, domain 0 the empty domain, the fixed-size domains at most once,
// the objective named "<digits>:<name>") is adopted: it becomes the inner
// task as it is, and the handle recovers its cached domains, objective row
// (from the "objrow" hint, else a new row made from the classic objective)
// and objective name (the part after the colon) from it. Any other task is
// converted into that shape (zolmastable12_conv.cpp). Everything that can
// fail happens before the swap, so a failure leaves the old model; the
// error and warning callbacks and the stream callbacks move to the new
// task. An adopted task keeps its integer and double parameters; its string
// parameters return to their defaults, as a converted task's do, so that a
// file cannot name a remote server or files for the handle.
#include <cmath>
#include <cstring>

#include "core/zolmastable12.h"
#include "zolma/zolmaparam_table.h"

namespace {

bool islinear(int32_t type)
{
  return type == ZLM_DOMAIN_R || type == ZLM_DOMAIN_RZERO || type == ZLM_DOMAIN_RPLUS ||
         type == ZLM_DOMAIN_RMINUS;
}

bool nonzero(double v)
{
  return v != 0.0 && !std::isnan(v);
}

std::string objectivename(ZLMtask_t task)
{
  int32_t length = 0;
  if (ZLM_getobjnamelen(task, &length) != ZLM_RES_OK || length <= 0) return std::string();
  std::string name(static_cast<size_t>(length) + 1, '\0');
  if (ZLM_getobjname(task, length + 1, name.data()) != ZLM_RES_OK) return std::string();
  name.resize(static_cast<size_t>(length));
  return name;
}

// The length of the "<digits>:" prefix the layer's writer gives the
// objective name, or -1 when the name has no such prefix.
int64_t rowprefix(const std::string &name)
{
  const size_t colon = name.find(':');
  if (colon == std::string::npos) return -1;
  for (size_t k = 0; k < colon; ++k)
    if (name[k] < '0' || name[k] > '9') return -1;
  return static_cast<int64_t>(colon) + 1;
}

int32_t checkquadratic(ZLMtask_t source)
{
  int64_t nz = 0;
  if (const int32_t r = ZLM_getnumqobjnz64(source, &nz)) return r;
  int32_t numcon = 0;
  ZLM_getnumcon(source, &numcon);
  for (int32_t k = 0; nz == 0 && k < numcon; ++k)
    if (const int32_t r = ZLM_getnumqconknz64(source, k, &nz)) return r;
  return nz > 0 ? resreport_err_task_incompatible(__FILE__, __LINE__, source) : ZLM_RES_OK;
}

// The shape the layer writes.
bool adoptable(ZLMtask_t source)
{
  int32_t numcon = 0, numcone = 0;
  ZLM_getnumcon(source, &numcon);
  ZLM_getnumcone(source, &numcone);
  if (numcon != 0 || numcone != 0) return false;
  const std::string name = objectivename(source);
  if (name.empty() || rowprefix(name) < 0) return false;
  const int64_t numdomain = zlm12_numdomain(source);
  int32_t type = 0;
  int64_t size = 0;
  if (numdomain < 1) return false;
  ZLM_getdomaintype(source, 0, &type);
  ZLM_getdomainn(source, 0, &size);
  if (type != ZLM_DOMAIN_RZERO || size != 0) return false;
  int32_t linear[4] = {0, 0, 0, 0};
  int32_t cones = 0, dualexp = 0;
  for (int64_t d = 1; d < numdomain; ++d) {
    ZLM_getdomaintype(source, d, &type);
    ZLM_getdomainn(source, d, &size);
    if (islinear(type)) {
      if (size != 1 || ++linear[type] > 1) return false;
    } else if (type == ZLM_DOMAIN_QUADRATIC_CONE || type == ZLM_DOMAIN_RQUADRATIC_CONE ||
               type == ZLM_DOMAIN_PRIMAL_EXP_CONE) {
      if (++cones > 1) return false;
    } else if (type == ZLM_DOMAIN_DUAL_EXP_CONE) {
      if (++dualexp > 1) return false;
    }
  }
  return true;
}

// The classic objective of source as a new row: c's nonzeros, the constant
// when it is nonzero, barC's terms; its index in *row.
int32_t objectiverow(ZLMtask_t source, int64_t *row)
{
  *row = zlm12_numrow(source);
  if (const int32_t r = ZLM_appendafes(source, 1)) return r;
  const int32_t n = zlm12_numvar(source);
  zlm12_vector<double> c(static_cast<size_t>(n));
  if (const int32_t r = ZLM_getc(source, c.data())) return r;
  zlm12_vector<int32_t> vars;
  zlm12_vector<double> vals;
  for (int32_t j = 0; j < n; ++j)
    if (nonzero(c[j])) {
      vars.push_back(j);
      vals.push_back(c[j]);
    }
  if (!vars.empty())
    if (const int32_t r = ZLM_putafefrow(source, *row, static_cast<int32_t>(vars.size()),
                                         vars.data(), vals.data()))
      return r;
  double cfix = 0.0;
  if (const int32_t r = ZLM_getcfix(source, &cfix)) return r;
  if (nonzero(cfix))
    if (const int32_t r = ZLM_putafeg(source, *row, cfix)) return r;
  int64_t nz = 0;
  if (const int32_t r = ZLM_getnumbarcnz(source, &nz)) return r;
  if (nz == 0) return ZLM_RES_OK;
  zlm12_vector<int64_t> idx(static_cast<size_t>(nz));
  if (const int32_t r = ZLM_getbarcsparsity(source, nz, &nz, idx.data())) return r;
  zlm12_vector<int64_t> rows, ptr, num, terms;
  zlm12_vector<int32_t> barvars;
  zlm12_vector<double> weights;
  for (int64_t k = 0; k < nz; ++k) {
    int64_t count = 0;
    if (const int32_t r = ZLM_getbarcidxinfo(source, idx[k], &count)) return r;
    if (count <= 0) continue;
    int32_t j = 0;
    const size_t at = terms.size();
    terms.resize(at + static_cast<size_t>(count));
    weights.resize(at + static_cast<size_t>(count));
    if (const int32_t r = ZLM_getbarcidx(source, idx[k], count, &j, &count, terms.data() + at,
                                         weights.data() + at))
      return r;
    rows.push_back(*row);
    barvars.push_back(j);
    ptr.push_back(static_cast<int64_t>(at));
    num.push_back(count);
  }
  if (rows.empty()) return ZLM_RES_OK;
  return ZLM_putafebarfentrylist(source, static_cast<int64_t>(rows.size()), rows.data(),
                                 barvars.data(), num.data(), ptr.data(),
                                 static_cast<int64_t>(terms.size()), terms.data(), weights.data());
}

void resetstringparams(ZLMtask_t task)
{
  for (int32_t k = 0; k < ZOLMAPARAM_NUM_STR; ++k) ZLM_resetstrparam(task, k);
}

// The handle's response handler and stream callbacks, moved from the old
// inner task to the new one.
void movecallbacks(zlm12_task *h, ZLMtask_t oldtask, ZLMtask_t newtask)
{
  if (h->trampoline)
    ZLM_putresponsefunc(newtask, zlm12_response_trampoline, h);
  else
    ZLM_putresponsefunc(newtask, nullptr, nullptr);
  ZLM_putresponsefunc(oldtask, nullptr, nullptr);
  for (int32_t c = 0; c < ZLM12_NUM_STREAMS; ++c) {
    if (!h->stream_callbacks[c]) continue;
    ZLM_linkfunctotaskstream(newtask, c, h->stream_handles[c], h->stream_callbacks[c]);
    ZLM_unlinkfuncfromtaskstream(oldtask, c);
  }
}

// The cached domains of an adopted task: the first of each fixed-size kind
// after the empty domain 0.
void recoverdomains(zlm12_task *h)
{
  h->empty_domain = 0;
  h->r_domain = h->rzero_domain = h->rplus_domain = h->rminus_domain = -1;
  h->pexp_domain = h->dexp_domain = -1;
  const int64_t numdomain = zlm12_numdomain(h->task);
  for (int64_t d = 1; d < numdomain; ++d) {
    int32_t type = -1;
    ZLM_getdomaintype(h->task, d, &type);
    int64_t *field = type == ZLM_DOMAIN_R                 ? &h->r_domain
                     : type == ZLM_DOMAIN_RZERO           ? &h->rzero_domain
                     : type == ZLM_DOMAIN_RPLUS           ? &h->rplus_domain
                     : type == ZLM_DOMAIN_RMINUS          ? &h->rminus_domain
                     : type == ZLM_DOMAIN_PRIMAL_EXP_CONE ? &h->pexp_domain
                     : type == ZLM_DOMAIN_DUAL_EXP_CONE   ? &h->dexp_domain
                                                          : nullptr;
    if (field && *field < 0) *field = d;
  }
}

int32_t adopt(zlm12_task *h, ZLMtask_t *source, int64_t objrow, bool found)
{
  int64_t row = objrow;
  if (!found)
    if (const int32_t r = objectiverow(*source, &row)) return r;
  const std::string name = objectivename(*source);
  resetstringparams(*source);
  ZLMtask_t old = h->task;
  movecallbacks(h, old, *source);
  h->task = *source;
  *source = nullptr;
  h->objective_row = row;
  h->objective_name = name.substr(static_cast<size_t>(rowprefix(name)));
  recoverdomains(h);
  zlm12_collect_solutions(h);
  ZLM_deletetask(&old);
  return ZLM_RES_OK;
}

int32_t replace(zlm12_task *h, ZLMtask_t source, int64_t objrow, bool found)
{
  zlm12_conversion c;
  if (const int32_t r = zlm12_convert_classic(h->task, source, objrow, &c)) return r;
  const std::string name = objectivename(source);
  const int64_t prefix = found ? rowprefix(name) : -1;
  h->empty_domain = c.empty_domain;
  h->r_domain = c.r_domain;
  h->rzero_domain = c.rzero_domain;
  h->rplus_domain = c.rplus_domain;
  h->rminus_domain = c.rminus_domain;
  h->pexp_domain = c.pexp_domain;
  h->dexp_domain = c.dexp_domain;
  h->objective_name = prefix < 0 ? name : name.substr(static_cast<size_t>(prefix));
  h->objective_row = c.objective_row;
  h->input_solutions.clear();
  h->num_solutions = 0;
  ZLMtask_t old = h->task;
  movecallbacks(h, old, c.task);
  h->task = c.task;
  ZLM_deletetask(&old);
  return ZLM_RES_OK;
}

}  // namespace

ZLMrescodee zlm12_forward_response(void *handle, ZLMrescodee code, const char *message)
{
  resreport_report(static_cast<ZLMtask_t>(handle), code, "{}", message ? message : "");
  return code;
}

int32_t zlm12_convert_task(zlm12_task *h, ZLMtask_t *source, int64_t objrow, bool found)
{
  if (const int32_t r = checkquadratic(*source)) return r;
  if (found && objrow >= zlm12_numrow(*source)) objrow = -1;
  if (adoptable(*source)) return adopt(h, source, objrow, found);
  return replace(h, *source, objrow, found);
}
