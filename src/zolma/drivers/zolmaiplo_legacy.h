// The legacy interior-point entry's settings: the deprecated path's record
// filled from the task's parameters.
#ifndef ZOLMA_ZOLMA_DRIVERS_ZOLMAIPLO_LEGACY_H
#define ZOLMA_ZOLMA_DRIVERS_ZOLMAIPLO_LEGACY_H

#include "prslv/optdef.h"

struct zlmtaskt;

// Stores the task's parameters in sett over its defaults
// (optdef_initsettings).
void zolmaiplo_legacy_settings(const zlmtaskt *task, optslvsettingst *sett);

#endif
