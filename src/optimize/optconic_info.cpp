// The front end's information record: accessors, clearing, and the progress
// adapters that refresh it from the interior-point optimizer's record before
// the driver's callback sees it. Only the slots listed in the copy tables
// below are copied; the others keep what the front end stored.
#include <cstring>

#include "cpub/sysenv.h"
#include "intpntlco/intpntco.h"
#include "optimize/optconic.h"

namespace {

// One copy instruction: source slot in the optimizer's record, target slot in the front end's.
struct slotmap {
  int16_t from, to;
};

// Optimizer int item -> front end int item (primal/dual purification
// success, 44 and 45, are placed by the solve-dual flag separately).
constexpr slotmap intmap[] = {
    {1, 1},   {2, 2},   {3, 3},   {4, 4},   {5, 5},   {7, 7},   {8, 8},   {9, 9},
    {10, 10}, {11, 11}, {12, 12}, {13, 13}, {14, 14}, {15, 15}, {16, 16}, {17, 17},
    {32, 18}, {35, 19}, {18, 20}, {19, 21}, {20, 22}, {21, 23}, {22, 24}, {23, 25},
    {24, 26}, {25, 27}, {26, 28}, {27, 29}, {28, 30}, {29, 31}, {31, 33}, {34, 35},
    {36, 36}, {37, 37}, {38, 38}, {40, 39}};

// Front end slot 2 is no target, so what is stored there survives a copy.
constexpr slotmap lintmap[] = {{1, 1}, {2, 3}, {3, 4}, {4, 5}};

// The two numberings drift apart: source 3 goes to 9, which moves sources 4 to 7 down by one.
// Targets 7 and 20 have no source and keep their values.
constexpr slotmap workmap[] = {
    {1, 1},   {2, 2},   {3, 9},   {4, 3},   {5, 4},   {6, 5},   {7, 6},   {9, 8},
    {10, 10}, {11, 11}, {12, 12}, {13, 13}, {14, 14}, {15, 21}, {16, 15}, {17, 16},
    {19, 17}, {20, 18}, {21, 19}, {22, 22}, {23, 23}, {24, 24}, {25, 25}};

constexpr slotmap timermap[] = {
    {4, 1},   {18, 2},  {15, 3},  {19, 4},  {22, 5},  {23, 6},  {8, 8},   {9, 9},
    {10, 10}, {11, 11}, {25, 13}, {26, 14}, {28, 15}, {27, 16}, {29, 17}, {30, 18},
    {31, 19}, {32, 20}, {33, 21}, {34, 22}, {35, 23}, {36, 24}, {37, 25}, {38, 26},
    {39, 27}, {41, 29}, {45, 30}, {46, 31}, {47, 32}, {65, 35}, {68, 36}};

// Overwrites the mapped slots on every call. The solvedual flag of the target must be set before
// the optimizer reports, since it decides which side each value belongs to.
void copyoptinfo(sysenvt *env, optconicinfot *to, const optinfot *from)
{
  for (const slotmap &s : intmap) to->intitems[s.to] = from->intitems[s.from];
  to->intitems[6] = 0;
  // Sources 44 and 45 go to 42 and 43 for a primal solve and crosswise for a dual one.
  to->intitems[to->solvedual ? 43 : 42] = from->intitems[44];
  to->intitems[to->solvedual ? 42 : 43] = from->intitems[45];

  const double *d = from->douitems;
  // The dual is solved as the minimization of a negated objective, so slots 1 and 2 change both
  // place and sign. Values of -5 and -5.1 arrive as 5.1 and 5. Slots 4 and 5 only trade places.
  if (to->solvedual) {
    to->douitems[1] = -d[2];
    to->douitems[2] = -d[1];
    to->douitems[3] = d[5];
    to->douitems[4] = d[4];
  } else {
    to->douitems[1] = d[1];
    to->douitems[2] = d[2];
    to->douitems[3] = d[4];
    to->douitems[4] = d[5];
  }
  to->douitems[5] = d[6];
  to->douitems[6] = d[7];
  to->douitems[7] = d[3];

  for (const slotmap &s : lintmap) to->lintitems[s.to] = from->lintitems[s.from];
  for (const slotmap &s : workmap) bigint_copy(&to->work[s.to], &from->work[s.from]);
  for (const slotmap &s : timermap) sysenv_timercopy(env, &to->timers[s.to], &from->timers[s.from]);
  // Starts at 1, so tick slot 0 keeps what the front end has put there.
  for (int32_t i = 1; i < OPTCONIC_NUMTICK; ++i) to->ticks[i] = from->ticks[i];
}

}  // namespace

// The accessors index directly, without a range check. Those for work and timers return pointers
// into the record, so the values behind them change with the next copy.
int32_t optconicinfo_getint(const optconicinfot *info, int32_t i) { return info->intitems[i]; }
double optconicinfo_getdouble(const optconicinfot *info, int32_t i) { return info->douitems[i]; }
int64_t optconicinfo_getlong(const optconicinfot *info, int32_t i) { return info->lintitems[i]; }
int64_t optconicinfo_getticks(const optconicinfot *info, int32_t i) { return info->ticks[i]; }
const bigint *optconicinfo_getwork(const optconicinfot *info, int32_t i) { return &info->work[i]; }
const systimert *optconicinfo_gettimer(const optconicinfot *info, int32_t i)
{
  return &info->timers[i];
}

// Zeroes every item, including tick slot 0, which the copy skips. The solvedual flag is not
// touched.
void optconicinfo_clear(sysenvt *env, optconicinfot *info)
{
  for (bigint &w : info->work) bigint_zero(&w);
  std::memset(info->douitems, 0, sizeof(info->douitems));
  std::memset(info->intitems, 0, sizeof(info->intitems));
  std::memset(info->lintitems, 0, sizeof(info->lintitems));
  for (systimert &t : info->timers) sysenv_timerzero(env, &t);
  for (int32_t i = 0; i < OPTCONIC_NUMTICK; ++i) {
    osutil_zeroticks(&info->ticks[i]);
    info->tickcounts[i] = 0;
  }
}

// Refreshes the record first, so the callback sees current values in the caller's own primal and
// dual sense. Without an info the callback gets the record as last filled. The callback's return
// value is passed on; a missing context or callback gives 0.
int32_t optconic_progress(void *ctx, int32_t code, optinfot *info)
{
  auto *c = static_cast<optconic_progressctx *>(ctx);
  if (!c) return 0;
  if (info) copyoptinfo(c->env, c->info, info);
  return c->callback ? c->callback(c->handle, code, c->info) : 0;
}

// Same forwarding for presolve, whose statistics are ignored: the record goes out as it is.
int32_t optconic_presolveprogress(void *ctx, int32_t code, prslv_stats *)
{
  auto *c = static_cast<optconic_progressctx *>(ctx);
  return c && c->callback ? c->callback(c->handle, code, c->info) : 0;
}
