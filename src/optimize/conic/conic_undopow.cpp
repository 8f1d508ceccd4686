// Undo of the changes to power, geometric-mean and exponential cones on the
// restoration working set.
#include "optimize/conic/conic_undo.h"

int32_t conic_undopower(conic_restoret *w, int32_t type)
{
  switch (type) {
    default:
      sysenv_fatal(w->rec->env, __FILE__, __LINE__, "No undo for change type %d\n", type);
  }
  return 0;
}
