/* Compiled as C against the public header and linked to the shared library. */
#include "zolma.h"

#include <stdio.h>

int main(void)
{
  ZLMint32t major = 0, minor = 0, revision = 0;
  if (ZLM_getversion(&major, &minor, &revision) != 0) return 1;
  if (major != ZLM_VERSION_MAJOR || minor != ZLM_VERSION_MINOR || revision != ZLM_VERSION_REVISION)
    return 2;
  printf("zolma %d.%d.%d\n", (int)major, (int)minor, (int)revision);
  return 0;
}
