/* The smallest program against the library: prints its version. */
#include "zolma.h"

#include <stdio.h>

int main(void)
{
  ZLMint32t major, minor, revision;
  ZLMrescodee r = ZLM_getversion(&major, &minor, &revision);
  if (r != 0) return 1;
  printf("zolma64_12_0 version %d.%d.%d\n", (int)major, (int)minor, (int)revision);
  return 0;
}
