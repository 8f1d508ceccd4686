/* Compiled as C against the public header and linked to the shared library:
   the version, and the life of an environment and a task. */
#include "zolma.h"

#include <stdio.h>

int main(void)
{
  ZLMint32t major = 0, minor = 0, revision = 0, value = 0;
  ZLMenv_t env = NULL;
  ZLMtask_t task = NULL;
  if (ZLM_getversion(&major, &minor, &revision) != 0) return 1;
  if (major != ZLM_VERSION_MAJOR || minor != ZLM_VERSION_MINOR || revision != ZLM_VERSION_REVISION)
    return 2;
  if (ZLM_makeenv(&env, NULL) != ZLM_RES_OK || env == NULL) return 3;
  if (ZLM_maketask(env, 1, 2, &task) != ZLM_RES_OK || task == NULL) return 4;
  if (ZLM_putintparam(task, ZLM_IPAR_LOG, 0) != ZLM_RES_OK) return 5;
  if (ZLM_getintparam(task, ZLM_IPAR_LOG, &value) != ZLM_RES_OK || value != 0) return 6;
  if (ZLM_deleteenv(&env) != ZLM_RES_ERR_LIVING_TASKS) return 7;
  if (ZLM_deletetask(&task) != ZLM_RES_OK || task != NULL) return 8;
  if (ZLM_deleteenv(&env) != ZLM_RES_OK || env != NULL) return 9;
  printf("zolma %d.%d.%d\n", (int)major, (int)minor, (int)revision);
  return 0;
}
