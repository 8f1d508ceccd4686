// Services the orderings and the graph partitioner take from subsystems 1
// and 2: scratch allocator, timers and tick counts, exact work counter,
// sorts, random generator, parallel loop, file streams, duplicate-vector
// classes, the sparse vector-set record and the indexed bucket queue, all
// from their owners' headers; plus the scratch-allocation macros.
#ifndef ZOLMA_ORDER_ORDSVC_H
#define ZOLMA_ORDER_ORDSVC_H

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "cpub/bigint.h"
#include "cpub/bufenv.h"
#include "cpub/cotton.h"
#include "cpub/dupsub.h"
#include "cpub/ivec.h"
#include "cpub/osutil.h"
#include "cpub/pqueue.h"
#include "cpub/sort.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "cpub/sysfile.h"
#include "order/randomgen.h"

// Scratch allocation with the call site, as the core does it.
#define ORD_BUFALLOC(b, count, type) \
  static_cast<type *>(bufenv_alloc(__FILE__, __LINE__, (b), sizeof(type) * (size_t)(count)))
#define ORD_BUFFREE(b, ptr) \
  bufenv_free(__FILE__, __LINE__, (b), reinterpret_cast<void **>(&(ptr)))

#endif
