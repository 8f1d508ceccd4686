// Task-side memory operation of the allocation interface (the exported
// functions are declared in zolma.h).
#ifndef ZOLMA_ZOLMA_ZOLMAALC_H
#define ZOLMA_ZOLMA_ZOLMAALC_H

#include <cstddef>

struct zlmtaskt;

// Resizes a block of the task's system environment to size bytes (null on
// failure, the block then unchanged); used by the MPS reader.
void *zolmaalc_realloctask(zlmtaskt *task, void *buffer, size_t size, const char *file, int line);

#endif
