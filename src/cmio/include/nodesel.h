// Node selectors: plug-in records with a name and three callbacks that
// decide which open node of a node store the search takes next.
//   "NODESEL_Df": the deepest node (depth-first ordering);
//   "NODESEL_INTERLEAVED": best-bound and best-estimate selections in a
//     fixed rhythm, with plunges into the store's pending (preferred) nodes;
//   "NODESEL_RATIO": plunging while the pending node's position in the gap
//     stays below a threshold or the plunge is short, else the queue;
//     without a cutoff a plunge takes at most 2n + 1 pending nodes in a row
//     (n integer variables), whatever the factors.
// With the arguments (-1, 1, 1) the interleaved selector takes the
// best-bound node every time, with (-1, 0, 0) the best-estimate node.
// A selector's call count and times are kept in its record; results are
// 0 or a ZLMI_res_e.
#ifndef ZOLMA_CMIO_NODESEL_H
#define ZOLMA_CMIO_NODESEL_H

#include <cstdint>
#include <string>

#include "cmio/include/miotree.h"

// What a selection reads besides the store: the number of integer
// variables, the cutoff (+inf without an incumbent) and the depth of the
// deepest node evaluated so far.
struct ZLMI_nodeselctx {
  int32_t numint = 0;
  double cutoff = 0.0;
  int32_t maxdepth = 0;
  double plungefactor = 1.0;
};

struct ZLMI_nodesel;
using ZLMI_nodesel_init_f = int32_t (*)(ZLMI_nodesel *sel);
using ZLMI_nodesel_free_f = void (*)(ZLMI_nodesel *sel);
using ZLMI_nodesel_select_f = int32_t (*)(ZLMI_nodesel *sel, ZLMI_nodestore *store,
                                          const ZLMI_nodeselctx &ctx, const ZLMI_node **out);

struct ZLMI_nodesel {
  std::string name;
  ZLMI_nodesel_init_f init = nullptr;
  ZLMI_nodesel_free_f free = nullptr;
  ZLMI_nodesel_select_f select = nullptr;
  void *data = nullptr;
  int64_t calls = 0;
  double lasttime = 0.0, totaltime = 0.0;  // seconds
  // Whether the last selection took the best-bound node (the store marks
  // the node it hands out).
  bool bybound = false;
};

int32_t ZLMI_nodesel_create(const char *name, ZLMI_nodesel_init_f init, ZLMI_nodesel_free_f free,
                            ZLMI_nodesel_select_f select, ZLMI_nodesel **out);
void ZLMI_nodesel_free(ZLMI_nodesel **sel);
// The timed call of the select callback; *out is null when the store is
// empty. The statistics are updated only on success.
int32_t ZLMI_nodesel_select(ZLMI_nodesel *sel, ZLMI_nodestore *store, const ZLMI_nodeselctx &ctx,
                            const ZLMI_node **out);
int32_t ZLMI_nodesel_df_create(ZLMI_nodesel **out);
int32_t ZLMI_nodesel_interleaved_create(int32_t countdown, int32_t plungeendperiod, int32_t period,
                                        ZLMI_nodesel **out);
int32_t ZLMI_nodesel_ratio_create(int32_t period, double ratio, double depthfactor1,
                                  double depthfactor2, ZLMI_nodesel **out);
// The position of a node in the gap between the lowest open bound of the
// store and the cutoff: (bound - lowest) / max(cutoff - lowest, 1e-9); 0
// when cutoff - lowest is not finite (no cutoff, or no open node).
double ZLMI_babjob_gapratio(const ZLMI_nodestore *store, const ZLMI_nodeselctx &ctx,
                            const ZLMI_node &node);
// Seconds since a start time in nanoseconds of the monotonic clock.
double ZLMI_timer_elapsed(int64_t startns);
int64_t ZLMI_timer_now();

#endif
