// Node selectors (contracts in nodesel.h).
#include "cmio/include/nodesel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <new>

#include "cmio/include/nodepqueue.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

struct interleaveddata {
  int32_t plungesteps = 0;  // in total
  int32_t plungelength = 0;
  bool plunging = false;
  int32_t countdown = 10;  // selections to the next plunge (-1: never)
  int64_t plungesended = 0;
  int64_t selections = 0;        // outside plunges
  int32_t plungeendperiod = 10;  // best bound every this many plunge ends (0 never)
  int32_t period = 5;            // best bound every this many selections (0 never)
};

struct ratiodata {
  int64_t queueselections = 0;
  int32_t period = 1;
  int32_t plungelength = 0;
  double ratio = 0.0, depthfactor1 = 0.0, depthfactor2 = 0.0;
};

int32_t dfselect(ZLMI_nodesel *, ZLMI_nodestore *store, const ZLMI_nodeselctx &,
                 const ZLMI_node **out)
{
  *out = ZLMI_nodestore_best(store, ZLMI_NODEORDER_DEPTH);
  return 0;
}

int32_t interleavedinit(ZLMI_nodesel *sel)
{
  sel->data = new (std::nothrow) interleaveddata;
  return sel->data ? 0 : 1;
}

void interleavedfree(ZLMI_nodesel *sel)
{
  delete static_cast<interleaveddata *>(sel->data);
  sel->data = nullptr;
}

int32_t interleavedselect(ZLMI_nodesel *sel, ZLMI_nodestore *store, const ZLMI_nodeselctx &ctx,
                          const ZLMI_node **out)
{
  interleaveddata &d = *static_cast<interleaveddata *>(sel->data);
  if (d.plunging) {
    const ZLMI_node *c = ZLMI_nodestore_bestpending(store);
    if (c && d.plungelength < 2 * ctx.numint + 1) {
      ++d.plungesteps;
      ++d.plungelength;
      *out = c;
      return 0;
    }
    // The plunge ends; the next one starts after a pause that grows with
    // the mean plunge length.
    d.plungelength = 0;
    const double mean = std::floor(static_cast<double>(d.plungesteps) /
                                   static_cast<double>(std::max<int64_t>(d.plungesended, 1)));
    const int32_t pause = static_cast<int32_t>(std::max(ctx.plungefactor * mean, 1.0));
    if (pause >= 2) d.plunging = false;
    ++d.plungesended;
    d.countdown = pause - 1;
    const bool bybound = d.plungeendperiod != 0 && d.plungesended % d.plungeendperiod == 0;
    *out = ZLMI_nodestore_best(store, bybound ? ZLMI_NODEORDER_BOUND : ZLMI_NODEORDER_ESTIMATE);
    sel->bybound = bybound;
    return 0;
  }
  if (d.countdown >= 0) {
    --d.countdown;
    if (d.countdown == 0) d.plunging = true;
  }
  bool bybound = false;
  if (d.period != 0) bybound = d.selections++ % d.period == 0;
  *out = ZLMI_nodestore_best(store, bybound ? ZLMI_NODEORDER_BOUND : ZLMI_NODEORDER_ESTIMATE);
  sel->bybound = bybound;
  return 0;
}

}  // namespace

double ZLMI_babjob_gapratio(const ZLMI_nodestore *store, const ZLMI_nodeselctx &ctx,
                            const ZLMI_node &node)
{
  const double lowest = ZLMI_nodestore_minbound(store);
  const double width = ctx.cutoff - lowest;
  return std::isfinite(width) ? (node.bound - lowest) / std::max(width, 1e-9) : 0.0;
}

namespace {

int32_t ratioinit(ZLMI_nodesel *sel)
{
  sel->data = new (std::nothrow) ratiodata;
  return sel->data ? 0 : 1;
}

void ratiofree(ZLMI_nodesel *sel)
{
  delete static_cast<ratiodata *>(sel->data);
  sel->data = nullptr;
}

int32_t ratioselect(ZLMI_nodesel *sel, ZLMI_nodestore *store, const ZLMI_nodeselctx &ctx,
                    const ZLMI_node **out)
{
  ratiodata &d = *static_cast<ratiodata *>(sel->data);
  const ZLMI_node *c = ZLMI_nodestore_bestpending(store);
  const double r = c ? ZLMI_babjob_gapratio(store, ctx, *c) : inf;
  // L <= f D, with an infinite factor f holding at every depth.
  const auto within = [&](double f) {
    return f == inf || d.plungelength <= f * static_cast<double>(ctx.maxdepth);
  };
  // Without a cutoff every gap ratio is 0 and no node of a dive is cut off,
  // so a dive whose nodes never close (free integers that move off together
  // with a growing bound) would go on without end: such a plunge ends after
  // 2n + 1 steps, as an interleaved plunge does, and the search goes back to
  // the queue. With a cutoff the dive's growing bound closes it.
  const bool bounded =
      std::isfinite(ctx.cutoff) || d.plungelength < 2 * static_cast<int64_t>(ctx.numint) + 1;
  if (c && bounded && (within(d.depthfactor1) || r < d.ratio) && within(d.depthfactor2)) {
    ++d.plungelength;
    *out = c;
    return 0;
  }
  ++d.queueselections;
  d.plungelength = 0;
  const bool bybound = d.period != 0 && d.queueselections % d.period == 0;
  *out = ZLMI_nodestore_best(store, bybound ? ZLMI_NODEORDER_BOUND : ZLMI_NODEORDER_ESTIMATE);
  sel->bybound = bybound;
  return 0;
}

}  // namespace

int64_t ZLMI_timer_now()
{
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double ZLMI_timer_elapsed(int64_t startns)
{
  return static_cast<double>(ZLMI_timer_now() - startns) * 1e-9;
}

int32_t ZLMI_nodesel_create(const char *name, ZLMI_nodesel_init_f init, ZLMI_nodesel_free_f free,
                            ZLMI_nodesel_select_f select, ZLMI_nodesel **out)
{
  *out = nullptr;
  ZLMI_nodesel *sel = new (std::nothrow) ZLMI_nodesel;
  if (!sel) return 1;
  try {
    sel->name = name;
  } catch (const std::bad_alloc &) {
    delete sel;
    return 1;
  }
  sel->init = init;
  sel->free = free;
  sel->select = select;
  if (init)
    if (int32_t r = init(sel)) {
      delete sel;
      return r;
    }
  *out = sel;
  return 0;
}

void ZLMI_nodesel_free(ZLMI_nodesel **sel)
{
  if (!sel || !*sel) return;
  if ((*sel)->free) (*sel)->free(*sel);
  delete *sel;
  *sel = nullptr;
}

int32_t ZLMI_nodesel_select(ZLMI_nodesel *sel, ZLMI_nodestore *store, const ZLMI_nodeselctx &ctx,
                            const ZLMI_node **out)
{
  *out = nullptr;
  sel->bybound = false;
  const int64_t start = ZLMI_timer_now();
  if (int32_t r = sel->select(sel, store, ctx, out)) return r;
  ++sel->calls;
  sel->lasttime = ZLMI_timer_elapsed(start);
  sel->totaltime += sel->lasttime;
  return 0;
}

int32_t ZLMI_nodesel_df_create(ZLMI_nodesel **out)
{
  return ZLMI_nodesel_create("NODESEL_Df", nullptr, nullptr, dfselect, out);
}

int32_t ZLMI_nodesel_interleaved_create(int32_t countdown, int32_t plungeendperiod, int32_t period,
                                        ZLMI_nodesel **out)
{
  if (int32_t r = ZLMI_nodesel_create("NODESEL_INTERLEAVED", interleavedinit, interleavedfree,
                                      interleavedselect, out))
    return r;
  interleaveddata &d = *static_cast<interleaveddata *>((*out)->data);
  d.countdown = countdown;
  d.plungeendperiod = plungeendperiod;
  d.period = period;
  return 0;
}

int32_t ZLMI_nodesel_ratio_create(int32_t period, double ratio, double depthfactor1,
                                  double depthfactor2, ZLMI_nodesel **out)
{
  if (int32_t r = ZLMI_nodesel_create("NODESEL_RATIO", ratioinit, ratiofree, ratioselect, out))
    return r;
  ratiodata &d = *static_cast<ratiodata *>((*out)->data);
  d.period = period;
  d.ratio = ratio;
  d.depthfactor1 = depthfactor1;
  d.depthfactor2 = depthfactor2;
  return 0;
}
