// The task's basis object for solves with the basis of its basic solution
// (ZLM_initbasissolve, ZLM_solvewithbasis, ZLM_basiscond): made by the first
// ZLM_initbasissolve, kept between calls, freed with the task.
#ifndef ZOLMA_ZOLMA_ZOLMABAS_H
#define ZOLMA_ZOLMA_ZOLMABAS_H

#include <cstdint>

struct zlmtaskt;

// The task's basis object, made when absent (anew when the factorization is
// not to be reused); ZLM_RES_ERR_SPACE when it cannot be made.
int32_t zolmabas_getbasisobject(zlmtaskt *task);
// Frees the task's basis object, if any.
void zolmabas_free(zlmtaskt *task);

#endif
