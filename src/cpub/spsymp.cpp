// Release of a symmetric sparse pattern (see spsymp.h).
#include "cpub/spsymp.h"

#include "cpub/mathbridge.h"
#include "cpub/sysenv.h"

void spsymp_destroy(spsympt **pattern)
{
  if (!pattern || !*pattern) return;
  spsympt *p = *pattern;
  for (void *&a : p->arrays) {
    SYSENV_FREE(p->env, a);
    a = nullptr;
  }
  mathbridge_freevalues(p->menv, p->env, __FILE__, __LINE__, &p->values);
  SYSENV_FREE(p->env, p);
  *pattern = nullptr;
}
