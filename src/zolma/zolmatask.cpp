// Tasks: creation with its order of steps and its undoing on failure,
// deletion (which collects a pending environment with its last task), the
// task's memory functions, capacities, name and information items.
//
// After any failed creation the environment's counters of tasks made and
// deleted differ by what they differed by before, so the environment can be
// deleted as if the creation had never been tried. Creation failures before
// the record exists return ZLM_RES_ERR_SPACE without a report; later ones
// are reported on the half-made task by the step that failed.
#include "zolma/zolmatask.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "cpub/dtoaenv.h"
#include "cpub/memman.h"
#include "math/mathenv.h"
#include "zolma/messages/resreport.h"
#include "zolma/messages/zolmastrm.h"
#include "zolma/zolmabas.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmadat_hooks.h"
#include "zolma/zolmadef.h"
#include "zolma/zolmaenv.h"
#include "zolma/zolmasys.h"

namespace {

void ignoretext(void *, const char *) {}

// Parameter failures go to the reporters of their codes.
int32_t reportparam(void *handle, const zolmaparam_report *r)
{
  auto *task = static_cast<zlmtaskt *>(handle);
  const char *f = __FILE__;
  const int l = __LINE__;
  switch (r->code) {
  case ZLM_RES_WRN_SPAR_MAX_LEN: return resreport_wrn_spar_max_len(f, l, task);
  case ZLM_RES_ERR_SPACE: return resreport_err_space(f, l, task);
  case ZLM_RES_ERR_PARAM_NAME: return resreport_err_param_name(f, l, task, r->text);
  case ZLM_RES_ERR_PARAM_NAME_DOU: return resreport_err_param_name_dou(f, l, task, r->text);
  case ZLM_RES_ERR_PARAM_NAME_INT: return resreport_err_param_name_int(f, l, task, r->text);
  case ZLM_RES_ERR_PARAM_NAME_STR: return resreport_err_param_name_str(f, l, task, r->text);
  case ZLM_RES_ERR_PARAM_INDEX:
    return resreport_err_param_index(f, l, task, static_cast<int32_t>(r->number), r->word);
  case ZLM_RES_ERR_PARAM_IS_TOO_LARGE:
    return resreport_err_param_is_too_large(f, l, task, r->text, r->name);
  case ZLM_RES_ERR_PARAM_IS_TOO_SMALL:
    return resreport_err_param_is_too_small(f, l, task, r->text, r->name);
  case ZLM_RES_ERR_PARAM_VALUE_STR:
    return resreport_err_param_value_str(f, l, task, r->text, r->name);
  case ZLM_RES_ERR_PARAM_TYPE:
    return resreport_err_param_type(f, l, task, static_cast<int32_t>(r->number));
  default: return resreport_err_unknown(f, l, task);
  }
}

int32_t symbolvalue(const char *name, int32_t *value)
{
  return zolmadef_symbolvalue(name, value) ? 1 : 0;
}

int64_t alloclimit(const sysenvt *sys) { return sys->mm ? sys->mm->alloclimit : -1; }

// Steps before the record is published; on failure the task's system
// environment is destroyed and the task counted as gone.
int32_t makerecord(zlmenvt *env, int64_t serial, zlmtaskt **out)
{
  sysenvt *base = env->sys;
  sysenvt *sys = sysenv_create(1, sysenv_getmemdebug(base), alloclimit(base),
                               sysenv_getnumthreads(base), sysenv_getallochandle(base),
                               sysenv_getmalloccb(base), sysenv_getcalloccb(base),
                               sysenv_getrealloccb(base), sysenv_getfreecb(base));
  if (!sys) return ZLM_RES_ERR_SPACE;
  if (env->debugname && env->debugname[0] != '\0') {
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%" PRId64 ".task.txt", serial);
    char *logname = nullptr;
    if (sysenv_strcat2(sys, &logname, env->debugname, suffix) != 0 || !logname) {
      sysenv_destroy(&sys);
      return ZLM_RES_ERR_SPACE;
    }
    sysenv_openmemlog(sys, logname, "ZOLMA memory task debugging.");
    sysenv_free(sys, __FILE__, __LINE__, logname);
  }
  sysenv_copyplatform(base, sys);
  auto *task = SYSENV_CALLOC(sys, 1, zlmtaskt);
  if (!task) {
    sysenv_destroy(&sys);
    return ZLM_RES_ERR_SPACE;
  }
  task->env = env;
  task->sys = sys;
  task->serial = serial;
  task->dtoa = dtoaenv_create(sys);
  task->bufa = bufenv_create(sys, 64, 0);
  task->bufb = bufenv_create(sys, 64, 1);
  if (task->bufa) task->math = mathenv_create(sys, task->bufa);
  zolmaparam_init(&task->param, sys, &env->meta);
  zolmaparam_sethooks(&task->param, reportparam, task, symbolvalue);
  *out = task;
  return ZLM_RES_OK;
}

// Steps after the record is published; a failure's code is returned and the
// caller deletes the task.
int32_t filltask(zlmtaskt *task, int32_t maxnumcon, int32_t maxnumvar)
{
  if (task->bufa) task->symmat = sossm_create(task->sys, task->bufa);
  task->atruncatetol = 1e-12;
  const int32_t pool = zolmabuf_create(task);
  if (const int32_t r = zolmastrm_createtaskset(task)) return r;
  if (!task->math || !task->dtoa || !task->bufa || !task->bufb || !task->symmat || pool)
    return ZLM_RES_ERR_SPACE;
  if (const int32_t r = zolmanam_create(task)) return r;
  task->last.message = SYSENV_CALLOC(task->sys, ZOLMA_LASTMSG_CAPACITY, char);
  if (!task->last.message) return ZLM_RES_ERR_SPACE;
  task->last.capacity = ZOLMA_LASTMSG_CAPACITY;
  if (const int32_t r = ZLM_resetparameters(task)) return r;
  zolmasys_setlogready(task);
  sysenv_setprintfunc(task->sys, 0, task, ignoretext);
  sysenv_putfatalfunc(task->sys, task, zolma_taskfatalcb);
  if (const int32_t r = ZLM_resizetask(task, maxnumcon, maxnumvar, 0, 0, 0)) return r;
  zolmainfo_clear(task);
  return ZLM_puttaskname(task, "");
}

}  // namespace

ZLMrescodee ZLM_maketask(ZLMenv_t env, ZLMint32t maxnumcon, ZLMint32t maxnumvar, ZLMtask_t *task)
{
  if (!task) return ZLM_RES_ERR_NULL_POINTER;
  *task = nullptr;
  if (const int32_t r = zolmaenv_resolveenv(&env)) return r;
  int64_t serial = 0;
  zolmasys_counttaskmade(env, &serial);
  zlmtaskt *made = nullptr;
  if (const int32_t r = makerecord(env, serial, &made)) {
    if (zolmasys_counttaskgone(env)) zolmaenv_deleteenv(&env);
    return r;
  }
  *task = made;
  if (const int32_t r = filltask(made, maxnumcon, maxnumvar)) {
    const int32_t d = ZLM_deletetask(task);
    return d == ZLM_RES_ERR_SPACE_LEAKING ? d : r;
  }
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_makeemptytask(ZLMenv_t env, ZLMtask_t *task)
{
  return ZLM_maketask(env, 0, 0, task);
}

// Empties the task, frees its names, flushes and detaches the channels,
// frees everything else the task owns, then its system environment; a leak
// found there gives ZLM_RES_ERR_SPACE_LEAKING. A half-made task is accepted.
ZLMrescodee ZLM_deletetask(ZLMtask_t *handle)
{
  if (!handle || !*handle) return ZLM_RES_OK;
  zlmtaskt *task = *handle;
  // Its own callback cannot take the task from the call that runs it.
  if (task == zolmatask_callbacktask) return ZLM_RES_ERR_INVALID_TASK;
  zlmenvt *env = task->env;
  sysenvt *sys = task->sys;
  zolmadat_cleartask(task);
  zolmabas_free(task);
  sossm_destroy(&task->symmat);
  zolmanam_free(task);
  for (int32_t c = 0; c < ZOLMASTRM_NUM; ++c) {
    zolmastrm_flush(task, c);
    ZLM_linkfiletotaskstream(task, c, nullptr, 0);
  }
  zolmaparam_destroy(&task->param);
  if (task->taskname) SYSENV_FREE(sys, task->taskname);
  zolmastrm_flushtaskset(task);
  zolmabuf_destroy(task);
  mathenv_free(&task->math);
  dtoaenv_destroy(&task->dtoa);
  bufenv_destroy(&task->bufa);
  bufenv_destroy(&task->bufb);
  if (task->last.message) SYSENV_FREE(sys, task->last.message);
  SYSENV_FREE(sys, task);
  *handle = nullptr;
  const int32_t result = zolmasys_ioerrtores(sysenv_destroy(&sys));
  if (zolmasys_counttaskgone(env)) zolmaenv_deleteenv(&env);
  return result;
}

ZLMrescodee ZLM_getenv(ZLMtask_t task, ZLMenv_t *env)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (env) *env = task->env;
  return ZLM_RES_OK;
}

// Empties the task and sets its capacities; the first failure is returned
// with the capacities set so far kept. The matrix-variable capacity is 0.
ZLMrescodee ZLM_resizetask(ZLMtask_t task, ZLMint32t maxnumcon, ZLMint32t maxnumvar,
                           ZLMint32t maxnumcone, ZLMint64t maxnumanz, ZLMint64t maxnumqnz)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  zolmadat_cleartask(task);
  int32_t r = ZLM_putmaxnumcon(task, maxnumcon);
  if (!r) r = ZLM_putmaxnumvar(task, maxnumvar);
  if (!r) r = ZLM_putmaxnumcone(task, maxnumcone);
  if (!r) r = zolmaa_putmaxnumanz(task, maxnumanz);
  if (!r) r = zolmadat_resizeqnz(task, 0, maxnumqnz);
  return r;
}

// The task name is an owned copy; a null name leaves the task without one.
ZLMrescodee ZLM_puttaskname(ZLMtask_t task, const char *taskname)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  char *copy = nullptr;
  if (taskname && !(copy = SYSENV_STRDUP(task->sys, taskname)))
    return resreport_err_space(__FILE__, __LINE__, task);
  if (task->taskname) SYSENV_FREE(task->sys, task->taskname);
  task->taskname = copy;
  return ZLM_RES_OK;
}

// ---- Memory of a task ------------------------------------------------------------------

void *ZLM_calloctask(ZLMtask_t task, size_t number, size_t size)
{
  return task ? sysenv_calloc(task->sys, __FILE__, __LINE__, number, size) : nullptr;
}

void *ZLM_callocdbgtask(ZLMtask_t task, size_t number, size_t size, const char *file,
                        unsigned line)
{
  return task ? sysenv_calloc(task->sys, file, static_cast<int>(line), number, size) : nullptr;
}

void ZLM_freetask(ZLMtask_t task, void *buffer)
{
  if (task) sysenv_free(task->sys, __FILE__, __LINE__, buffer);
}

void ZLM_freedbgtask(ZLMtask_t task, void *buffer, const char *file, unsigned line)
{
  if (task) sysenv_free(task->sys, file, static_cast<int>(line), buffer);
}

// ---- Progress callback and shortcuts -------------------------------------------------------

constinit thread_local const zlmtaskt *zolmatask_callbacktask = nullptr;

namespace {

// The functions besides the getters that only read the task: analyses,
// summaries and reports written to its channels, evaluations of its
// solutions, text forms of constants, parameter-name lookups and the
// memory check.
constexpr const char *kReaders[] = {
    "ZLM_analyzenames",    "ZLM_analyzeproblem",      "ZLM_analyzesolution",  "ZLM_bktostr",
    "ZLM_checkmemtask",    "ZLM_conetypetostr",       "ZLM_echotask",         "ZLM_evaluateacc",
    "ZLM_evaluateaccs",    "ZLM_infeasibilityreport", "ZLM_isdouparname",     "ZLM_isintparname",
    "ZLM_isstrparname",    "ZLM_onesolutionsummary",  "ZLM_optimizersummary", "ZLM_printparam",
    "ZLM_probtypetostr",   "ZLM_readsummary",         "ZLM_sktostr",          "ZLM_solutiondef",
    "ZLM_solutionsummary", "ZLM_strtoconetype",       "ZLM_strtosk",          "ZLM_whichparam",
};

bool startswith(const char *text, const char *prefix)
{
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

bool zolmatask_isreader(const char *function)
{
  if (!function) return false;
  if (startswith(function, "ZLM_get") || startswith(function, "get")) return true;
  for (const char *reader : kReaders)
    if (std::strcmp(function, reader) == 0) return true;
  return false;
}

ZLMrescodee ZLM_putcallbackfunc(ZLMtask_t task, zlmprogressfunc func, void *handle)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  task->progressfunc = func;
  task->progresshandle = handle;
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getcallbackfunc(ZLMtask_t task, zlmprogressfunc *func, void **handle)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (func) *func = task->progressfunc;
  if (handle) *handle = task->progresshandle;
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_putquorvanehost(ZLMtask_t task, const char *host)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return ZLM_putstrparam(task, ZLM_SPAR_REMOTE_QUORVANE_HOST, host ? host : "");
}

ZLMrescodee ZLM_getmionumthreads(ZLMtask_t task, ZLMint32t *numthreads)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  int32_t n = zolmatask_getint(task, ZLM_IPAR_NUM_THREADS);
  if (n == 0) n = std::min(zolmasys_envnumthreads(task->env), 32);
  if (numthreads) *numthreads = n;
  return ZLM_RES_OK;
}
