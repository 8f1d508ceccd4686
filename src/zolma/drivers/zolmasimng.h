// The hot-started simplex driver's solve paths.
//
//   zolmasimng_solvetask      the whole run: optimizer check, solutions, crossed
//                             bounds, path choice (response code)
//   zolmasimng_presolvepath   the linear optimizer's chain with presolve; the
//                             simplex run announced by ZLM_CALLBACK_BEGIN_SIMPLEX /
//                             ZLM_CALLBACK_END_SIMPLEX, its status kept in
//                             SIMPLEX_SOLUTION_STATUS; h the hot-start mode
//                             (0 none, 1 free, 2 status keys)
//   zolmasimng_presolvedcold  the presolve path without hot start
//   zolmasimng_directpath     the chain without presolve reductions and without
//                             the announcement
// zolmasimng_optimize (zolmaopt_drivers.h) runs zolmasimng_solvetask.
#ifndef ZOLMA_ZOLMA_ZOLMASIMNG_H
#define ZOLMA_ZOLMA_ZOLMASIMNG_H

#include <cstdint>

struct zlmtaskt;

int32_t zolmasimng_solvetask(zlmtaskt *task);
int32_t zolmasimng_presolvepath(zlmtaskt *task, int32_t h);
int32_t zolmasimng_presolvedcold(zlmtaskt *task);
int32_t zolmasimng_directpath(zlmtaskt *task, int32_t h);

#endif
