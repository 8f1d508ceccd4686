// The progress-answer map: a four-entry table.
#include "prslv/optdef.h"

#include "cpub/sysenv.h"

int32_t optdef_mapcallbackret(sysenvt *env, int32_t answer)
{
  static const int32_t stop[4] = {0, 3, 4, 5};
  SYSENV_ASSERT(env, answer >= 0 && answer <= 3);
  return answer >= 0 && answer <= 3 ? stop[answer] : 0;
}
