// The library's version, as callers and file headers see it.
#include "zolma.h"

ZLMrescodee ZLM_getversion(ZLMint32t *major, ZLMint32t *minor, ZLMint32t *revision)
{
  if (major) *major = ZLM_VERSION_MAJOR;
  if (minor) *minor = ZLM_VERSION_MINOR;
  if (revision) *revision = ZLM_VERSION_REVISION;
  return 0;
}
