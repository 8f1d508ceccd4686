// Vertex-separator refinement of a bisection (part 0, 1, or 2 for the
// separator; no edge joins the two sides): passes in the manner of
// Kernighan-Lin and Fiduccia-Mattheyses that move separator nodes into a
// side, pulling that node's neighbours of the other side into the separator,
// with 2 x 128 logarithmic gain buckets, lock bits and a move log to undo
// back to the best point of a pass; a balancing sweep into the lighter
// side; and reassignment of whole components left by the separator.
//
// Failure: -1 when memory runs out (the part array and weights stay
// consistent with each other).
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "order/graph.h"

namespace {

// Two drivers, refine and balance, share one bucket structure: they seed it with the separator
// nodes, repeatedly take a candidate from the lowest occupied bucket, and let graphpar_move update
// the parts, weights, locks and neighbouring gains together. Gains, entries, presence pointers and
// lock bits are all indexed by 2 * node + side, so a node has an independent candidate move into
// each side. An entry's bucket is never stored but recomputed from its gain, so an entry has to be
// taken out before its gain changes. The component pass works without buckets and only needs the
// parts, the weights and scratch space.
constexpr int32_t kBuckets = 128;

systimert timernow() { return systimert{osutil_now(), 0}; }

// Bucket of a gain g: a lower index for a larger gain, logarithmic in g².
int32_t bucketof(int32_t g) {
  // The square is taken in 64 bits because it would overflow 32 bits for gains beyond 46340. Gains
  // 0 and 1 give h = 0 and bucket 63; 3 gives q = 9, h = 3 and bucket 60; -1 lands in 64 and -3 in
  // 67. Smaller losses therefore come before larger ones, and the index stays within 0..127.
  int64_t q = static_cast<int64_t>(g) * g;
  int32_t h = q < 2 ? 0 : 63 - __builtin_clzll(static_cast<uint64_t>(q));
  h = std::min(h, 63);
  return g >= 0 ? 63 - h : 64 + h;
}

bool locked(const uint32_t *lock, int64_t bit) { return (lock[bit >> 5] >> (bit & 31)) & 1u; }
void setlock(uint32_t *lock, int64_t bit) { lock[bit >> 5] |= 1u << (bit & 31); }

}  // namespace

void bucketlist_pushfront(bucketlist *head, bucketentry *e)
{
  e->prev = nullptr;
  e->next = head->first;
  if (head->first) head->first->prev = e;
  head->first = e;
  ++head->count;
}

// The entry must be on this very list: when it has no predecessor the head is overwritten, and the
// count drops regardless.
void bucketlist_remove(bucketlist *head, bucketentry *e)
{
  if (e->prev)
    e->prev->next = e->next;
  else
    head->first = e->next;
  if (e->next) e->next->prev = e->prev;
  // Clearing the links means a caller walking the list has to read e->next before removing e.
  e->next = e->prev = nullptr;
  --head->count;
}

void bucketlist_clear(bucketlist *head)
{
  head->first = nullptr;
  head->count = 0;
}

gainbuckett *graphpar_createbuckets(sysenvt *env, int32_t n, graphstatt *stat)
{
  systimert t0 = timernow();
  gainbuckett *b = SYSENV_CALLOC(env, 1, gainbuckett);
  if (!b) return nullptr;
  b->n = n;
  b->nbuckets = kBuckets;
  int64_t m = 2 * static_cast<int64_t>(n > 0 ? n : 1);
  b->gain = SYSENV_CALLOC(env, m, int32_t);
  b->entries = SYSENV_CALLOC(env, m, bucketentry);
  b->where = SYSENV_CALLOC(env, m, bucketentry *);
  if (!b->gain || !b->entries || !b->where) {
    SYSENV_FREE(env, b->gain);
    SYSENV_FREE(env, b->entries);
    SYSENV_FREE(env, b->where);
    SYSENV_FREE(env, b);
    return nullptr;
  }
  // Entries 2v and 2v+1 both stand for node v, so entries 10 and 11 carry node 5. This is set
  // once; later resets leave it alone.
  for (int64_t e = 0; e < m; ++e) b->entries[e].node = static_cast<int32_t>(e >> 1);
  // INT_MAX marks a side with nothing inserted yet. The first insertion lowers it, and the drivers
  // treat any value of kBuckets or more as exhausted.
  b->minbucket[0] = b->minbucket[1] = INT_MAX;
  graphstat_addtime(stat, 12, &t0);
  return b;
}

// Sets the caller's pointer to null, and does nothing if it is null already, so the drivers can
// call it after a failed creation.
void graphpar_freebuckets(const grapht *g, gainbuckett **b)
{
  if (!*b) return;
  sysenvt *env = g->env;
  SYSENV_FREE(env, (*b)->gain);
  SYSENV_FREE(env, (*b)->entries);
  SYSENV_FREE(env, (*b)->where);
  SYSENV_FREE(env, *b);
  *b = nullptr;
}

namespace {

void resetbuckets(gainbuckett *b, graphstatt *stat) {
  systimert t0 = timernow();
  b->minbucket[0] = b->minbucket[1] = INT_MAX;
  for (int32_t k = 0; k < 2 * kBuckets; ++k) bucketlist_clear(&b->heads[k]);
  // Clearing the presence pointers is what takes every entry off the lists. Old gains and links
  // stay behind, but updategain overwrites a gain and pushfront the links before they are used
  // again.
  std::memset(b->where, 0, sizeof(bucketentry *) * 2 * static_cast<size_t>(b->n > 0 ? b->n : 1));
  graphstat_addtime(stat, 12, &t0);
}

}  // namespace

void graphpar_bucketinsert(gainbuckett *b, int32_t v, int32_t s)
{
  // The two sides alternate in heads, so bucket k of side s is heads[2k + s]. The gain must
  // already be final, since removal finds the list from the same value.
  int32_t e = 2 * v + s, k = bucketof(b->gain[e]);
  bucketlist_pushfront(&b->heads[2 * k + s], &b->entries[e]);
  b->where[e] = &b->entries[e];
  if (k < b->minbucket[s]) b->minbucket[s] = k;
}

void graphpar_bucketremove(gainbuckett *b, int32_t v, int32_t s)
{
  int32_t e = 2 * v + s;
  // An absent entry is accepted silently, so callers may remove a move without knowing whether it
  // is still queued.
  if (!b->where[e]) return;
  bucketlist_remove(&b->heads[2 * bucketof(b->gain[e]) + s], b->where[e]);
  b->where[e] = nullptr;
}

// Recomputes gains from scratch over the adjacency of v, for one side or, with which = -1, for
// both. It inserts the entries whatever their lock bits say; the drivers drop locked ones when
// they meet them.
void graphpar_updategain(const grapht *g, graphstatt *stat, gainbuckett *b, const int32_t *part,
                         int32_t v, int32_t which)
{
  systimert t0 = timernow();
  int32_t against[2] = {0, 0};  // weight of neighbours in side 0 and side 1
  for (int64_t q = g->start[v]; q < g->start[v] + g->deg[v]; ++q) {
    int32_t p = part[g->adj[q]];
    if (p < 2) against[p] += g->nodewgt[g->adj[q]];
  }
  for (int32_t s = 0; s < 2; ++s) {
    if (which != -1 && which != s) continue;
    graphpar_bucketremove(b, v, s);
    // The gain is the drop in separator weight: v leaves it and its neighbours on the opposite
    // side enter. A node of weight 3 whose side 1 neighbours weigh 5 has gain -2 for side 0.
    b->gain[2 * v + s] = g->nodewgt[v] - against[1 - s];
    graphpar_bucketinsert(b, v, s);
  }
  graphstat_addtime(stat, 13, &t0);
}

// Expects v to be in the separator. The total of the three weights stays constant, because each
// node that changes part is subtracted from one and added to another.
void graphpar_move(const grapht *g, graphstatt *stat, gainbuckett *b, int32_t *part, int32_t v,
                   int32_t s, partweightt *w, uint32_t *lock)
{
  systimert t0 = timernow();
  graphstat_add(&stat->klmoved, 1);
  graphpar_bucketremove(b, v, s);
  graphpar_bucketremove(b, v, 1 - s);
  part[v] = s;
  setlock(lock, 2 * int64_t{v} + s);
  setlock(lock, 2 * int64_t{v});
  w->w[2] -= g->nodewgt[v];
  w->w[s] += g->nodewgt[v];
  for (int64_t q = g->start[v]; q < g->start[v] + g->deg[v]; ++q) {
    int32_t u = g->adj[q];
    if (part[u] == 1 - s) {
      // The neighbour has to enter the separator, or an edge would join v in side s to side 1 - s.
      part[u] = 2;
      w->w[1 - s] -= g->nodewgt[u];
      w->w[2] += g->nodewgt[u];
      // The pulled node may not go back to the side it just left while the lock lasts, so only its
      // move into s gets a gain.
      setlock(lock, 2 * int64_t{u} + (1 - s));
      graphpar_updategain(g, stat, b, part, u, s);
      for (int64_t t = g->start[u]; t < g->start[u] + g->deg[u]; ++t) {
        int32_t y = g->adj[t];
        if (y == u || part[y] != 2 || locked(lock, 2 * int64_t{y} + s)) continue;
        graphpar_bucketremove(b, y, s);
        // With u gone from side 1 - s, moving y into s pulls in that much less, so its gain rises
        // by u's weight. Reinsertion also brings back a y that a driver had dropped as too
        // unbalancing.
        b->gain[2 * y + s] += g->nodewgt[u];
        graphpar_bucketinsert(b, y, s);
      }
    } else if (part[u] == 2) {
      // A separator neighbour of v could now enter 1 - s only by pulling v out again. Locking that
      // move also spares its gain an update for v's arrival in s.
      setlock(lock, 2 * int64_t{u} + (1 - s));
      graphpar_bucketremove(b, u, 1 - s);
    }
  }
  graphstat_addtime(stat, 14, &t0);
}

namespace {

void recomputeweights(const grapht *g, const int32_t *part, partweightt *w) {
  w->w[0] = w->w[1] = w->w[2] = 0;
  for (int32_t v = 0; v < g->n; ++v) w->w[part[v]] += g->nodewgt[v];
}

int32_t tolerance(const partweightt &w, double balancetol) {
  // Summing as double avoids 32-bit overflow of the total. Weights 40, 50 and 10 with a balancetol
  // of 0.25 allow a difference of 25.
  double t = (static_cast<double>(w.w[0]) + w.w[1] + w.w[2]) * balancetol;
  return static_cast<int32_t>(std::ceil(t));
}

// Builds the shuffle in one sweep: i goes to a random place j <= i and the value there moves to
// the end, so each node occurs exactly once.
void randomorder(randomgen *gen, int32_t n, int32_t *perm) {
  for (int32_t i = 0; i < n; ++i) {
    int32_t j = static_cast<int32_t>(randomgen_next(gen) % static_cast<uint32_t>(i + 1));
    perm[i] = perm[j];
    perm[j] = i;
  }
}

// Advances minbucket[s] past empty buckets of side s.
void advance(gainbuckett *b, int32_t s) {
  int32_t k = b->minbucket[s] + 1;
  while (k < kBuckets && !b->heads[2 * k + s].first) ++k;
  b->minbucket[s] = k < kBuckets ? k : kBuckets;
}

// The move log: triples (node, from part, to part), undone newest first.
struct movelog {
  sysenvt *env;
  int32_t *data;
  int64_t size, cap;
  void undo(const grapht *g, int32_t *part, partweightt *w, int64_t downto) {
    // Newest first matters because a node can be logged twice in a pass, for instance 1 to 2 and
    // later 2 to 0. Fields pop in the reverse of the order they were appended. Buckets and locks
    // are not restored, so they must be reset before further moves.
    while (size > downto) {
      int32_t to = data[--size], from = data[--size], x = data[--size];
      w->w[to] -= g->nodewgt[x];
      w->w[from] += g->nodewgt[x];
      part[x] = from;
    }
  }
};

// Appends the triple (x, from, to), doubling the log when it is full; false
// when the larger block cannot be had (the log stays as it was).
bool graphpar_logmove(movelog *log, int32_t x, int32_t from, int32_t to)
{
  if (log->size + 3 > log->cap) {
    // Doubling is enough for one more triple because the log starts with room for at least three
    // values.
    int64_t ncap = 2 * log->cap;
    int32_t *nd = SYSENV_ALLOC(log->env, ncap, int32_t);
    if (!nd) return false;
    std::memcpy(nd, log->data, sizeof(int32_t) * static_cast<size_t>(log->size));
    SYSENV_FREE(log->env, log->data);
    log->data = nd;
    log->cap = ncap;
  }
  log->data[log->size++] = x;
  log->data[log->size++] = from;
  log->data[log->size++] = to;
  return true;
}

}  // namespace

// Strict comparison, false for equal weights. A balanced x beats an unbalanced y even with a
// heavier separator; between two balanced ones the lighter separator wins, and between two
// unbalanced ones the smaller difference. With tol 10, (50, 45, 5) beats (50, 50, 8), but (60, 45,
// 2) does not. An x with any of the three weights zero never wins.
bool graphpar_better(const partweightt &x, const partweightt &y, int32_t tol) {
  auto degenerate = [](const partweightt &z) { return z.w[0] == 0 || z.w[1] == 0 || z.w[2] == 0; };
  auto imbalance = [](const partweightt &z) { return std::abs(z.w[0] - z.w[1]); };
  if (degenerate(x)) return false;
  if (imbalance(x) > tol)
    return degenerate(y) || (imbalance(y) > tol && imbalance(x) < imbalance(y));
  return x.w[2] < y.w[2] || imbalance(y) > tol || degenerate(y);
}

int32_t graphpar_refine(const grapht *g, graphstatt *stat, const graphparamt *param, randomgen *gen,
                        int32_t *part, partweightt *weights)
{
  systimert t0 = timernow();
  sysenvt *env = g->env;
  int32_t n = g->n;
  recomputeweights(g, part, weights);
  partweightt passstart = *weights;
  int32_t tol = tolerance(*weights, param->balancetol);
  // Two lock bits per node, with one word added for the remainder: 20 nodes need 40 bits and get 2
  // words.
  int32_t nwords = (2 * n) / 32 + 1;
  uint32_t *lock = SYSENV_ALLOC(env, nwords, uint32_t);
  int32_t *perm = SYSENV_ALLOC(env, n > 0 ? n : 1, int32_t);
  movelog log{env, SYSENV_ALLOC(env, 3 * static_cast<int64_t>(n > 0 ? n : 1), int32_t), 0,
              3 * static_cast<int64_t>(n > 0 ? n : 1)};
  gainbuckett *b = graphpar_createbuckets(env, n, stat);
  int32_t result = 0;
  if (!lock || !perm || !log.data || !b) {
    result = -1;
  } else {
    for (int32_t pass = 0; pass < param->numpasses && result == 0; ++pass) {
      log.size = 0;
      partweightt best = *weights;
      graphstat_add(&stat->kliterations, 1);
      std::memset(lock, 0, sizeof(uint32_t) * (size_t)nwords);
      resetbuckets(b, stat);
      // Entries are pushed to the front, so this order decides which of several nodes in the same
      // bucket is tried first.
      randomorder(gen, n, perm);
      for (int32_t i = 0; i < n; ++i)
        if (part[perm[i]] == 2) graphpar_updategain(g, stat, b, part, perm[i], -1);
      int64_t counter = 0, moves = 0, movesatbest = 0, logatbest = 0;
      while (result == 0 && (b->minbucket[0] < kBuckets || b->minbucket[1] < kBuckets)) {
        int32_t s = b->minbucket[1] < b->minbucket[0] ? 1 : 0;
        // While a side is empty, now or at the start of the pass, the count of fruitless moves is
        // held at zero so the limit below cannot end the pass.
        if (passstart.w[0] == 0 || passstart.w[1] == 0 || weights->w[0] == 0 || weights->w[1] == 0)
          counter = 0;
        // The later the best point was found, the longer the search may go on: with minmovelimit
        // 50 and the best at move 8, the pass stops once the counter exceeds 80.
        if (counter > std::max<int64_t>(param->minmovelimit, 10 * movesatbest)) break;
        bool moved = false;
        for (bucketentry *e = b->heads[2 * b->minbucket[s] + s].first; e;) {
          bucketentry *nx = e->next;
          int32_t v = e->node;
          if (locked(lock, 2 * int64_t{v} + s)) {
            graphpar_bucketremove(b, v, s);
            e = nx;
            continue;
          }
          int32_t gain = b->gain[2 * v + s];
          // This is w[s] - w[1 - s] as it would be after the move, since v's weight minus the gain
          // is what side 1 - s loses. With sides 40 and 50, weight 3 and gain -2 it is 6 + 40 - 50
          // + 2 = -2, matching 43 against 45.
          int64_t d =
              2 * static_cast<int64_t>(g->nodewgt[v]) + weights->w[s] - weights->w[1 - s] - gain;
          // The move may not leave a difference above both the present one and the tolerance. A
          // signed test suffices, as a move never lowers w[s] - w[1 - s].
          if (d > std::max(std::abs(weights->w[0] - weights->w[1]), tol)) {
            graphpar_bucketremove(b, v, s);
            e = nx;
            continue;
          }
          // Logging has to precede the move, which overwrites the parts that tell which neighbours
          // are about to be pulled.
          bool ok = graphpar_logmove(&log, v, 2, s);
          for (int64_t q = g->start[v]; ok && q < g->start[v] + g->deg[v]; ++q)
            if (part[g->adj[q]] == 1 - s) ok = graphpar_logmove(&log, g->adj[q], 1 - s, 2);
          if (!ok) {
            // The log cannot grow: stop as things stand (consistent, not undone).
            log.size -= log.size % 3;
            recomputeweights(g, part, weights);
            result = -1;
            break;
          }
          graphpar_move(g, stat, b, part, v, s, weights, lock);
          if (gain < 0) graphstat_add(&stat->klbadmoved, 1);
          ++moves;
          // Compared before best is updated below; afterwards an improving move would no longer
          // look lighter than best.
          counter = weights->w[2] < best.w[2] ? 0 : counter + 1;
          if (graphpar_better(*weights, best, tol)) {
            best = *weights;
            logatbest = log.size;
            movesatbest = moves;
          }
          moved = true;
          // The move has relinked the lists, so the saved next entry can no longer be relied on
          // and the scan restarts from the lowest bucket.
          break;
        }
        if (result != 0) break;
        if (!moved) advance(b, s);
      }
      if (result != 0) break;
      // A pass counts only if its best point beats the weights it started from. Then the moves
      // after that point are undone and another pass may follow; otherwise the whole pass is
      // undone and refinement ends.
      if (graphpar_better(best, passstart, tol)) {
        log.undo(g, part, weights, logatbest);
        passstart = *weights;
      } else {
        log.undo(g, part, weights, 0);
        break;
      }
    }
  }
  graphpar_freebuckets(g, &b);
  SYSENV_FREE(env, log.data);
  SYSENV_FREE(env, perm);
  SYSENV_FREE(env, lock);
  graphstat_addtime(stat, 11, &t0);
  return result;
}

// One sweep without a log: moves are never undone and locks last for the whole call. The separator
// may grow, as only the difference between the sides decides.
int32_t graphpar_balance(const grapht *g, graphstatt *stat, const graphparamt *param,
                         randomgen *gen, int32_t *part, partweightt *weights) {
  systimert t0 = timernow();
  sysenvt *env = g->env;
  int32_t n = g->n;
  recomputeweights(g, part, weights);
  int32_t tol = tolerance(*weights, param->balancetol);
  // Already balanced input returns before anything is allocated.
  if (tol >= std::abs(weights->w[0] - weights->w[1])) return 0;
  int32_t nwords = (2 * n) / 32 + 1;
  uint32_t *lock = SYSENV_CALLOC(env, nwords, uint32_t);
  int32_t *perm = SYSENV_ALLOC(env, n > 0 ? n : 1, int32_t);
  gainbuckett *b = graphpar_createbuckets(env, n, stat);
  int32_t result = 0;
  if (!lock || !perm || !b) {
    result = -1;
  } else {
    resetbuckets(b, stat);
    randomorder(gen, n, perm);
    for (int32_t i = 0; i < n; ++i)
      if (part[perm[i]] == 2) graphpar_updategain(g, stat, b, part, perm[i], -1);
    while (b->minbucket[0] < kBuckets || b->minbucket[1] < kBuckets) {
      int32_t s = b->minbucket[1] < b->minbucket[0] ? 1 : 0;
      bool moved = false;
      for (bucketentry *e = b->heads[2 * b->minbucket[s] + s].first; e;) {
        bucketentry *nx = e->next;
        int32_t v = e->node;
        if (locked(lock, 2 * int64_t{v} + s)) {
          graphpar_bucketremove(b, v, s);
          e = nx;
          continue;
        }
        int64_t d = 2 * static_cast<int64_t>(g->nodewgt[v]) + weights->w[s] - weights->w[1 - s] -
                    b->gain[2 * v + s];
        // With positive node weights this admits only moves into the lighter side that shrink the
        // difference. For sides 30 and 50, weight 4 and gain 1, d is 8 + 30 - 50 - 1 = -13, and 13
        // < 20.
        if (d < std::abs(weights->w[0] - weights->w[1])) {
          graphpar_move(g, stat, b, part, v, s, weights, lock);
          moved = true;
          break;
        }
        // Unlike in refine, a rejected entry stays queued. It is seen again if a later insertion
        // pulls minbucket back to its bucket or below.
        e = nx;
      }
      if (!moved) advance(b, s);
    }
  }
  graphpar_freebuckets(g, &b);
  SYSENV_FREE(env, perm);
  SYSENV_FREE(env, lock);
  graphstat_addtime(stat, 17, &t0);
  return result;
}

// Deals the components out afresh, ignoring their present sides; this is sound because no edge
// joins two components. The work array needs 4n + 1 entries: n labels, n + 1 weights, n for the
// order and n shared by stack and side.
void graphpar_rebalancecomponents(const grapht *g, graphstatt *stat, int32_t *part,
                                  partweightt *weights, int32_t *work) {
  systimert t0 = timernow();
  int32_t n = g->n;
  if (n == 0) return;
  int32_t maxpart = 0;
  for (int32_t v = 0; v < n; ++v) maxpart = std::max(maxpart, part[v]);
  int32_t *label = work, *cw = label + n, *order = cw + n + 1, *stack = order + n;
  int32_t *side = stack;  // free once the components are sorted
  int32_t b = graph_componentsexcept(g, label, part, maxpart, stack);
  if (b > 2) {
    for (int32_t k = 0; k <= b; ++k) cw[k] = 0;
    for (int32_t v = 0; v < n; ++v) {
      // Nodes outside every component are gathered in the extra slot b, which keeps the index
      // valid and their weight out of the component sums.
      if (label[v] < 0) label[v] = b;
      cw[label[v]] += g->nodewgt[v];
    }
    sort_identityperm(b, cw, order, stack);
    int64_t w0 = 0, w1 = 0;
    for (int32_t k = b - 1; k >= 0; --k) {
      int32_t c = order[k];
      // Each component goes to the side that is lighter so far, ties to side 0. Weights met in the
      // order 7, 5, 4 go to sides 0, 1, 1, giving 7 and 9.
      side[c] = w0 > w1 ? 1 : 0;
      (side[c] ? w1 : w0) += cw[c];
    }
    for (int32_t v = 0; v < n; ++v)
      if (label[v] < b) part[v] = side[label[v]];
    // w[2] needs no update, as the excluded nodes keep their part.
    weights->w[0] = static_cast<int32_t>(w0);
    weights->w[1] = static_cast<int32_t>(w1);
  }
  graphstat_addtime(stat, 17, &t0);
}
