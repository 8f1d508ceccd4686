/* The smallest program against the library: makes an environment and a
   task, sets a parameter, reads it back, and deletes both. */
#include "zolma.h"

#include <stdio.h>

static void printtext(void *handle, const char *text)
{
  (void)handle;
  fputs(text, stdout);
}

int main(void)
{
  ZLMenv_t env = NULL;
  ZLMtask_t task = NULL;
  ZLMint32t major = 0, minor = 0, revision = 0, log = -1;
  ZLMrescodee r = ZLM_getversion(&major, &minor, &revision);
  if (r == ZLM_RES_OK) r = ZLM_makeenv(&env, NULL);
  if (r == ZLM_RES_OK) r = ZLM_maketask(env, 0, 0, &task);
  if (r == ZLM_RES_OK) r = ZLM_linkfunctotaskstream(task, ZLM_STREAM_LOG, NULL, printtext);
  if (r == ZLM_RES_OK) r = ZLM_putintparam(task, ZLM_IPAR_LOG, 5);
  if (r == ZLM_RES_OK) r = ZLM_getintparam(task, ZLM_IPAR_LOG, &log);
  if (r == ZLM_RES_OK) {
    printf("zolma64_12_0 version %d.%d.%d\n", (int)major, (int)minor, (int)revision);
    printf("made an environment and a task; ZLM_IPAR_LOG is now %d\n", (int)log);
    /* A refused value is reported through the task's error channel, which
       feeds the log channel linked above. */
    ZLM_putintparam(task, ZLM_IPAR_LOG, -1);
  } else {
    char symname[ZLM_MAX_STR_LEN], desc[ZLM_MAX_STR_LEN];
    ZLM_getcodedesc(r, symname, desc);
    printf("failed: %s: %s\n", symname, desc);
  }
  if (ZLM_deletetask(&task) != ZLM_RES_OK) r = 1;
  if (ZLM_deleteenv(&env) != ZLM_RES_OK) r = 1;
  if (r == ZLM_RES_OK) printf("deleted the task and the environment\n");
  return r == ZLM_RES_OK ? 0 : 1;
}
