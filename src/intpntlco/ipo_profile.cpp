// Hierarchical timing profile of the `ipo` optimizer and its summary print.
//
// Every phase of a run is a numbered section (0 to 22) opened and closed in
// strict nesting. Time (process ticks) and work (a count handed in at the
// close) are summed per call-tree node and per section; the per-section
// inclusive time, entry count and inclusive work live in the three arrays
// of the problem record that the progress callback receives. Growth of the
// node tables or the stack that fails returns 1 (out of memory).
#include <cstdio>
#include <cstring>

#include "cpub/osutil.h"
#include "cpub/sysenv.h"
#include "intpntlco/ipo_internal.h"

namespace {

constexpr int32_t kTab = IPO_NUMSECTIONS + 1;  // section, then one child per section

int32_t grownodes(sysenvt *env, ipo_profile *p)
{
  int32_t cap = p->nodecap > 0 ? 2 * p->nodecap : 8;
  void *t = sysenv_realloc(env, __FILE__, __LINE__, p->nodetab,
                           sizeof(int32_t) * static_cast<size_t>(cap) * kTab);
  if (!t) return 1;
  p->nodetab = static_cast<int32_t *>(t);
  void *s = sysenv_realloc(env, __FILE__, __LINE__, p->nodesums,
                           sizeof(int64_t) * static_cast<size_t>(cap) * 5);
  if (!s) return 1;
  p->nodesums = static_cast<int64_t *>(s);
  void *r = sysenv_realloc(env, __FILE__, __LINE__, p->nodetimers,
                           sizeof(int64_t) * static_cast<size_t>(cap) * 3);
  if (!r) return 1;
  p->nodetimers = static_cast<int64_t *>(r);
  p->nodecap = cap;
  return 0;
}

int32_t newnode(sysenvt *env, ipo_profile *p, int32_t section, int32_t *node)
{
  if (p->nodecount >= p->nodecap && grownodes(env, p)) return 1;
  int32_t k = p->nodecount++;
  int32_t *tab = p->nodetab + static_cast<int64_t>(k) * kTab;
  tab[0] = section;
  for (int32_t i = 1; i < kTab; ++i) tab[i] = -1;
  std::memset(p->nodesums + 5 * static_cast<int64_t>(k), 0, 5 * sizeof(int64_t));
  std::memset(p->nodetimers + 3 * static_cast<int64_t>(k), 0, 3 * sizeof(int64_t));
  *node = k;
  return 0;
}

}  // namespace

int32_t ipo_profile_create(sysenvt *env, ipo_profile *p, int64_t *B, int64_t *C, int64_t *A)
{
  std::memset(p, 0, sizeof(*p));
  p->env = env;
  p->secentries = B;
  p->secinclwork = C;
  p->secincltime = A;
  for (int32_t i = 0; i < IPO_NUMSECTIONS; ++i) {
    A[i] = B[i] = C[i] = 0;
    p->rootchild[i] = -1;
  }
  p->nodetab = static_cast<int32_t *>(sysenv_alloc(env, __FILE__, __LINE__, 64 * kTab, sizeof(int32_t)));
  p->nodesums = static_cast<int64_t *>(sysenv_alloc(env, __FILE__, __LINE__, 64 * 5, sizeof(int64_t)));
  p->nodetimers = static_cast<int64_t *>(sysenv_alloc(env, __FILE__, __LINE__, 64 * 3, sizeof(int64_t)));
  p->stack = static_cast<int32_t *>(sysenv_alloc(env, __FILE__, __LINE__, IPO_NUMSECTIONS, sizeof(int32_t)));
  if (!p->nodetab || !p->nodesums || !p->nodetimers || !p->stack) {
    ipo_profile_free(env, p);
    return 1;
  }
  p->nodecap = 64;
  p->stackcap = IPO_NUMSECTIONS;
  return 0;
}

void ipo_profile_free(sysenvt *env, ipo_profile *p)
{
  sysenv_free(env, __FILE__, __LINE__, p->nodetab);
  sysenv_free(env, __FILE__, __LINE__, p->nodesums);
  sysenv_free(env, __FILE__, __LINE__, p->nodetimers);
  sysenv_free(env, __FILE__, __LINE__, p->stack);
  std::memset(p, 0, sizeof(*p));
}

int32_t ipo_profile_start(sysenvt *env, ipo_profile *p, int32_t section)
{
  int32_t *slot;
  if (p->depth > 0) {
    int32_t parent = p->stack[p->depth - 1];
    slot = &p->nodetab[static_cast<int64_t>(parent) * kTab + 1 + section];
  } else {
    slot = &p->rootchild[section];
  }
  if (*slot < 0) {
    int32_t node;
    // The slot may live in the node table, which the growth can move.
    int64_t slotpos = p->depth > 0 ? slot - p->nodetab : -1;
    if (newnode(env, p, section, &node)) return 1;
    if (slotpos >= 0) slot = p->nodetab + slotpos;
    *slot = node;
  }
  int32_t node = *slot;
  if (p->depth >= p->stackcap) {
    int32_t cap = p->stackcap > 0 ? 2 * p->stackcap : IPO_NUMSECTIONS;
    void *s = sysenv_realloc(env, __FILE__, __LINE__, p->stack, sizeof(int32_t) * static_cast<size_t>(cap));
    if (!s) return 1;
    p->stack = static_cast<int32_t *>(s);
    p->stackcap = cap;
  }
  p->stack[p->depth++] = node;
  int64_t *t = p->nodetimers + 3 * static_cast<int64_t>(node);
  t[0] = osutil_now();
  t[1] = 0;
  t[2] = 0;
  return 0;
}

int32_t ipo_profile_stop(ipo_profile *p, int64_t work)
{
  if (!p || p->depth <= 0) return IPO_NUMSECTIONS;
  int32_t node = p->stack[--p->depth];
  int64_t *t = p->nodetimers + 3 * static_cast<int64_t>(node);
  int64_t *sum = p->nodesums + 5 * static_cast<int64_t>(node);
  int64_t b = osutil_elapsed(t[0]);
  sum[0] += 1;
  sum[1] += work;
  sum[2] += work + t[1];
  sum[3] += b;
  sum[4] += b - t[2];
  if (p->depth > 0) {
    int64_t *pt = p->nodetimers + 3 * static_cast<int64_t>(p->stack[p->depth - 1]);
    pt[1] += work + t[1];
    pt[2] += b;
  }
  int32_t sec = p->nodetab[static_cast<int64_t>(node) * kTab];
  p->secexcltime[sec] += b - t[2];
  p->secincltime[sec] += b;
  p->secentries[sec] += 1;
  p->secexclwork[sec] += work;
  p->secinclwork[sec] += work + t[1];
  return sec;
}

void ipo_printsummary(const ipoprobt *prob)
{
  static const char *const labels[7] = {"# scalar con",      "# scalar var",
                                        "# iterations",      "# factors",
                                        "# (max) mul. cor.", "# mul. cors. computed",
                                        "# mul. cors. used"};
  // The block goes to the environment's print sinks, never to the process's
  // standard output, which a worker process may use for its own protocol.
  sysenv_printf(prob->env, "\nIPO summary\n");
  sysenv_printf(prob->env, "%-25s   %-12s\n", "I32INF", "");
  char label[256];
  for (int32_t k = 0; k < 7; ++k) {
    if (prob->counters[k] <= 0) continue;
    sysenv_strlcpy(sizeof(label), label, labels[k]);
    sysenv_printf(prob->env, "%-25s : %-12d\n", label, prob->counters[k]);
  }
  sysenv_printf(prob->env, "\n");
}
