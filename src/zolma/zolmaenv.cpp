// Environments: creation, deletion with its refusal while tasks live,
// collection (an environment that goes with its last task), the global
// environment made when the library is loaded and finalized when it is
// unloaded, and the environment's memory functions.
//
// Creation fails with ZLM_RES_ERR_SPACE (ZLM_RES_ERR_SPACE_LEAKING when the
// cleanup finds leaked blocks in memory-debug mode), returns nothing but the
// code, and leaves the handle null. Deletion reports nothing: an environment
// has no last response.
#include "zolma/zolmaenv.h"

#include "cpub/mialloc.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "cpub/cotton.h"
#include "cpub/httppool.h"
#include "math/mathenv.h"
#include "zolma/messages/zolmastrm.h"
#include "zolma/zolmasys.h"

namespace {

zlmenvt *g_globalenv = nullptr;

void *zolma_malloccb(void *, size_t bytes) { return mialloc().malloc(bytes); }
void *zolma_calloccb(void *, size_t count, size_t size)
{
  return mialloc().calloc(count, size);
}
void *zolma_realloccb(void *, void *block, size_t bytes)
{
  return mialloc().realloc(block, bytes);
}
void zolma_freecb(void *, void *block) { mialloc().free(block); }

void ignoretext(void *, const char *) {}

// Thread count of a new environment: the global environment's, else the
// value of ZOLMA_SYS_NUM_CORES (2 or more, any other value 1), else -1 for
// detection.
int32_t threadcount()
{
  if (g_globalenv) return sysenv_getnumthreads(g_globalenv->sys);
  const char *text = std::getenv("ZOLMA_SYS_NUM_CORES");
  if (!text) return -1;
  const long value = std::strtol(text, nullptr, 10);
  return value >= 2 ? static_cast<int32_t>(std::min<long>(value, INT32_MAX)) : 1;
}

int32_t memdebugmode(const char *debugname)
{
  if (!debugname) return 0;
  return debugname[0] == '\0' ? 1 : 10;
}

// Steps before the record exists; on failure everything made is destroyed.
int32_t makeparts(zlmenvt **out, int64_t alloclimit, const char *debugname)
{
  sysenvt *sys = sysenv_create(1, memdebugmode(debugname), alloclimit, threadcount(), nullptr,
                               zolma_malloccb, zolma_calloccb, zolma_realloccb, zolma_freecb);
  if (!sys) return ZLM_RES_ERR_SPACE;
  if (debugname && debugname[0] != '\0') {
    char *logname = nullptr;
    if (sysenv_strcat2(sys, &logname, debugname, ".env.txt") != 0 || !logname) {
      sysenv_destroy(&sys);
      return ZLM_RES_ERR_SPACE;
    }
    sysenv_openmemlog(sys, logname, "ZOLMA memory debugging.");
    sysenv_free(sys, __FILE__, __LINE__, logname);
  }
  bufenv *bufa = bufenv_create(sys, 64, 0);
  bufenv *bufb = bufenv_create(sys, 64, 1);
  httppool *pool = bufa && bufb ? httppool_create(sys) : nullptr;
  auto *env = pool ? SYSENV_CALLOC(sys, 1, zlmenvt) : nullptr;
  if (!env) {
    httppool_free(&pool);
    bufenv_destroy(&bufa);
    bufenv_destroy(&bufb);
    return sysenv_destroy(&sys) == SYSENV_ERR_LEAKING ? ZLM_RES_ERR_SPACE_LEAKING
                                                       : ZLM_RES_ERR_SPACE;
  }
  env->sys = sys;
  env->bufa = bufa;
  env->bufb = bufb;
  env->httppool = pool;
  sysenv_putfatalfunc(sys, env, zolma_envfatalcb);
  *out = env;
  return ZLM_RES_OK;
}

void flushchannels(zlmenvt *env)
{
  for (int32_t c = 0; c < ZOLMASTRM_NUM; ++c) zolmastrm_flushenv(env, c);
}

}  // namespace

// ---- Creation --------------------------------------------------------------------

int32_t zolma_makeenv(zlmenvt **out, int64_t alloclimit, const char *debugname)
{
  *out = nullptr;
  zlmenvt *env = nullptr;
  if (const int32_t r = makeparts(&env, alloclimit, debugname)) return r;
  // Without channels the environment still works; its output is dropped.
  zolmastrm_createenvset(env);
  int32_t r = ZLM_RES_OK;
  env->math = mathenv_create(env->sys, env->bufa);
  if (debugname) {
    env->debugname = SYSENV_STRDUP(env->sys, debugname);
    if (!env->debugname) r = ZLM_RES_ERR_SPACE;
  }
  for (syslockt &lock : env->locks) {
    sysenv_initlock(&lock, 4000);
    ++env->locksmade;
  }
  if (r == ZLM_RES_OK && !env->math) r = ZLM_RES_ERR_SPACE;
  if (r == ZLM_RES_OK) r = zolmaparam_meta_fill(&env->meta, env->sys);
  if (r != ZLM_RES_OK) {
    const int32_t d = zolmaenv_deleteenv(&env);
    return d == ZLM_RES_ERR_SPACE_LEAKING ? d : r;
  }
  sysenv_setprintfunc(env->sys, 0, env, ignoretext);
  *out = env;
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_makeenvdebug(ZLMenv_t *env, ZLMint64t maxnumalloc, const char *dbgfile)
{
  if (!env) return ZLM_RES_ERR_NULL_ENV;
  return zolma_makeenv(env, maxnumalloc, dbgfile);
}

ZLMrescodee ZLM_makeenv(ZLMenv_t *env, const char *dbgfile)
{
  return ZLM_makeenvdebug(env, -1, dbgfile);
}

// ---- Deletion ----------------------------------------------------------------------

int64_t zolmaenv_livingtasks(const zlmenvt *env)
{
  const int64_t made = std::atomic_ref<const int64_t>(env->tasksmade).load();
  const int64_t gone = std::atomic_ref<const int64_t>(env->tasksgone).load();
  return made - gone;
}

void zolmasys_counttaskmade(zlmenvt *env, int64_t *serial)
{
  const int64_t before = std::atomic_ref<int64_t>(env->tasksmade).fetch_add(1);
  if (serial) *serial = before;
}

// The count and the test of the pending mark are one step under lock 0, the
// lock under which deletion sets the mark: of several tasks deleted at once
// from different threads exactly the last one sees its collecting
// environment empty, and no other touches the environment afterwards. The
// others flush its channels, as a deletion asked for while tasks live does.
bool zolmasys_counttaskgone(zlmenvt *env)
{
  const bool locked = env->locksmade > 0 && zolmasys_envlock(env, 0) == ZLM_RES_OK;
  std::atomic_ref<int64_t>(env->tasksgone).fetch_add(1);
  const bool last = env->deletepending && zolmaenv_livingtasks(env) == 0;
  if (env->deletepending && !last) flushchannels(env);
  if (locked) zolmasys_envunlock(env, 0);
  return last;
}

// While tasks live the environment stays and its channels keep their
// outputs (they are only flushed); a collecting environment is marked to go
// with its last task.
int32_t zolmaenv_deleteenv(zlmenvt **handle)
{
  zlmenvt *env = *handle;
  if (!env) return ZLM_RES_OK;
  const bool locked = env->locksmade > 0;
  if (locked && zolmasys_envlock(env, 0) != ZLM_RES_OK) return ZLM_RES_ERR_THREAD_MUTEX_LOCK;
  const bool living = zolmaenv_livingtasks(env) > 0;
  int32_t result = ZLM_RES_OK;
  if (living) {
    if (env->collect)
      env->deletepending = 1;
    else
      result = ZLM_RES_ERR_LIVING_TASKS;
    flushchannels(env);
  } else {
    zolmastrm_closeenvset(env);
  }
  if (locked) zolmasys_envunlock(env, 0);
  if (living) return result;

  sysenvt *sys = env->sys;
  zolma_netshutdown(env);
  zolmaparam_meta_free(&env->meta, sys);
  httppool_free(&env->httppool);
  mathenv_free(&env->math);
  bufenv_destroy(&env->bufa);
  bufenv_destroy(&env->bufb);
  if (env->debugname) SYSENV_FREE(sys, env->debugname);
  zolmastrm_flushenvset(env);
  for (int32_t k = 0; k < env->locksmade; ++k) sysenv_deletelock(&env->locks[k]);
  SYSENV_FREE(sys, env);
  *handle = nullptr;
  return zolmasys_ioerrtores(sysenv_destroy(&sys));
}

ZLMrescodee ZLM_deleteenv(ZLMenv_t *env)
{
  if (!env) return ZLM_RES_ERR_NULL_ENV;
  if (*env == g_globalenv) return ZLM_RES_OK;
  return zolmaenv_deleteenv(env);
}

ZLMrescodee ZLM_enablegarcolenv(ZLMenv_t env)
{
  if (env && env != g_globalenv) env->collect = 1;
  return ZLM_RES_OK;
}

// The socket library needs no cleanup on this platform (its process-wide
// start-up is only a flag); the environment's network state is read and
// cleared under lock 7. Deletion frees the connection pool afterwards.
void zolma_netshutdown(zlmenvt *env)
{
  if (env->locksmade <= 7 || zolmasys_envlock(env, 7) != ZLM_RES_OK) return;
  env->netstarted = 0;
  zolmasys_envunlock(env, 7);
}

// ---- The global environment ---------------------------------------------------------------

zlmenvt *zolmaenv_getglobalenv() { return g_globalenv; }

int32_t zolmaenv_resolveenv(zlmenvt **env)
{
  if (!*env) *env = g_globalenv;
  return *env ? ZLM_RES_OK : ZLM_RES_ERR_NULL_ENV;
}

sysenvt *zolmaenv_globalsysenv() { return g_globalenv->sys; }

ZLMrescodee ZLM_globalenvinitialize(ZLMint64t maxnumalloc, const char *dbgfile)
{
  if (const int32_t r = zolmaenv_deleteenv(&g_globalenv)) return r;
  return ZLM_makeenvdebug(&g_globalenv, maxnumalloc, dbgfile);
}

ZLMrescodee ZLM_globalenvfinalize(void) { return zolmaenv_deleteenv(&g_globalenv); }

ZLMrescodee ZLM_shutdownglobalthreadpool(void)
{
  cotton_shutdown();
  return ZLM_RES_OK;
}

// Library load and unload: the global environment lives as long as the
// library is loaded (and, linked statically, as long as the program runs).
__attribute__((constructor)) static void zolma_libraryload()
{
  sys_loadinitlock();
  ZLM_globalenvinitialize(-1, nullptr);
}

__attribute__((destructor)) static void zolma_libraryunload() { ZLM_globalenvfinalize(); }

// ---- Memory of an environment -----------------------------------------------------------------

char *ZLM_strdup(ZLMenv_t env, const char *text) { return zolmasys_strdup(env, text); }

void ZLM_freeenv(ZLMenv_t env, void *buffer)
{
  if (zolmaenv_resolveenv(&env) != ZLM_RES_OK) return;
  sysenv_free(env->sys, __FILE__, __LINE__, buffer);
}
