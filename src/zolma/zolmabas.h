// The task's basis object for solves with the basis of its basic solution
// (ZLM_initbasissolve, ZLM_solvewithbasis, ZLM_basiscond): created by the
// first ZLM_initbasissolve, kept between calls, freed with the task.
#ifndef ZOLMA_ZOLMA_ZOLMABAS_H
#define ZOLMA_ZOLMA_ZOLMABAS_H

struct zlmtaskt;
struct zolmabas_object;

// Frees the task's basis object, if any.
void zolmabas_free(zlmtaskt *task);

#endif
