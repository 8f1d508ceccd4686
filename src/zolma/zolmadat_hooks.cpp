// The hot-start state of the simplex engine as far as a task without a kept
// engine state needs it: there is nothing to free. (The basis object of the
// basis solves is freed in zolmabas.cpp.)
#include "zolma/zolmadat_hooks.h"

#include "zolma/zolmatask.h"

void zolmasimng_freestate(zlmtaskt *) {}
