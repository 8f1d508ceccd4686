// The simplex-state services of zolmadat_hooks.h as far as a task without a
// kept simplex state needs them: there is nothing to free.
#include "zolma/zolmadat_hooks.h"

#include "zolma/zolmatask.h"

void bsimplex_free(zlmtaskt *) {}
void zolmasimng_freestate(zlmtaskt *) {}
