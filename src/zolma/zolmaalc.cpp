// Memory through an environment or a task: zero-filled blocks of number *
// size bytes from the object's system environment, tagged with a call site
// (the caller's in the "dbg" forms, this file's otherwise), and the memory
// check of that system environment (a scan for damaged blocks in
// memory-debug mode). A null environment stands for the global one. Failures
// are null results or the null-handle codes; nothing is reported.
//
// The task forms ZLM_calloctask, ZLM_callocdbgtask, ZLM_freetask and
// ZLM_freedbgtask live with the task record, ZLM_freeenv with the
// environment record.
#include "zolma/zolmaalc.h"

#include "zolma.h"
#include "zolma/zolmaenv.h"
#include "zolma/zolmatask.h"

void *zolmaalc_realloctask(zlmtaskt *task, void *buffer, size_t size, const char *file, int line)
{
  return sysenv_realloc(task->sys, file, line, buffer, size);
}

void *ZLM_callocenv(ZLMenv_t env, size_t number, size_t size)
{
  return ZLM_callocdbgenv(env, number, size, __FILE__, __LINE__);
}

void *ZLM_callocdbgenv(ZLMenv_t env, size_t number, size_t size, const char *file, unsigned line)
{
  if (zolmaenv_resolveenv(&env) != ZLM_RES_OK) return nullptr;
  return sysenv_calloc(env->sys, file, static_cast<int>(line), number, size);
}

void ZLM_freedbgenv(ZLMenv_t env, void *buffer, const char *file, unsigned line)
{
  if (zolmaenv_resolveenv(&env) != ZLM_RES_OK) return;
  sysenv_free(env->sys, file, static_cast<int>(line), buffer);
}

ZLMrescodee ZLM_checkmemenv(ZLMenv_t env, const char *file, ZLMint32t line)
{
  if (const int32_t r = zolmaenv_resolveenv(&env)) return r;
  sysenv_checkmemory(env->sys, file, line, 0);
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_checkmemtask(ZLMtask_t task, const char *file, ZLMint32t line)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  sysenv_checkmemory(task->sys, file, line, 0);
  return ZLM_RES_OK;
}
