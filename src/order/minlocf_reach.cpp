// Exact scores of a newly active class of the minimum local fill ordering.
//
// A variable's score needs the weight of its reach: the union of the live
// members of its elements and its live variable neighbours, itself left
// out. Scored one at a time, every node walks every member list of its
// elements, so a class of S nodes lying in one element of size S costs S^2.
// Here the class is scored in an order that keeps nodes with the same large
// elements together, and the union is kept as a count per node of the
// elements in hand that hold it: moving from one node to the next adds and
// removes only the elements in which the two differ. Every node gets the
// score, the list and the element count that minlocf_score gives it, and
// the class is queued in its list order, so the ordering does not change.
//
// Failure: as minlocf_score (fatal internal checks only).
#include <algorithm>

#include "order/minlocf.h"

namespace {

int32_t weightof(const minlocf_work *w, int32_t x) { return w->ssize[x] + 1; }
int32_t *listof(sgrapht *g, int32_t x) { return g->ilist + g->ifir[x]; }

uint32_t mixid(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

// The running union: member counts over the elements in hand and the
// weight of the members counted at least once.
struct unionset {
  minlocf_work *w;
  int32_t *cnt;   // per node, 0 outside the union
  int32_t *tsum;  // per element in hand: weight of its live members
  int64_t weight;
};

void addelement(unionset *u, int32_t e) {
  minlocf_work *w = u->w;
  const int32_t *le = listof(w->g, e);
  int64_t t = 0;
  for (int32_t j = 0; j < w->g->iuse[e]; ++j) {
    int32_t x = le[j];
    if (w->status[x] == SG_DEAD) continue;
    t += weightof(w, x);
    if (u->cnt[x]++ == 0) u->weight += weightof(w, x);
  }
  u->tsum[e] = static_cast<int32_t>(t);
}

void removeelement(unionset *u, int32_t e) {
  minlocf_work *w = u->w;
  const int32_t *le = listof(w->g, e);
  for (int32_t j = 0; j < w->g->iuse[e]; ++j) {
    int32_t x = le[j];
    if (w->status[x] == SG_DEAD) continue;
    if (--u->cnt[x] == 0) u->weight -= weightof(w, x);
  }
}

// Replaces the elements in hand (the element part of from, or none) by the
// live elements of to's element part. emark is zero before and after.
void moveto(unionset *u, int32_t from, int32_t to) {
  minlocf_work *w = u->w;
  sgrapht *g = w->g;
  const int32_t *lt = listof(g, to);
  for (int32_t k = 0; k < g->inel[to]; ++k)
    if (w->status[lt[k]] != SG_DEAD) w->emark[lt[k]] = 1;
  if (from != w->n) {
    const int32_t *lf = listof(g, from);
    for (int32_t k = 0; k < g->inel[from]; ++k) {
      int32_t e = lf[k];
      if (w->emark[e] == 0) removeelement(u, e);
      w->emark[e] = 2;
    }
  }
  for (int32_t k = 0; k < g->inel[to]; ++k) {
    int32_t e = lt[k];
    if (w->emark[e] != 1) continue;
    addelement(u, e);
    w->emark[e] = 3;
  }
  for (int32_t k = 0; k < g->inel[to]; ++k) w->emark[lt[k]] = 0;
  if (from != w->n) {
    const int32_t *lf = listof(g, from);
    for (int32_t k = 0; k < g->inel[from]; ++k) w->emark[lf[k]] = 0;
  }
}

// Score of i with the union of its elements in hand; compacts i's list as
// minlocf_score does (live elements, then the variables outside the union
// that are neither dead, nor i, nor repeated).
int32_t scorewithunion(unionset *u, int32_t i) {
  minlocf_work *w = u->w;
  sgrapht *g = w->g;
  int64_t wi = weightof(w, i), b = wi, d = 0;
  if (g->iuse[i] > 0) {
    int32_t *l = listof(g, i), m = 0;
    for (int32_t k = 0; k < g->inel[i]; ++k) {
      int32_t e = l[k];
      if (w->status[e] == SG_DEAD) continue;
      l[m++] = e;
      b = std::max<int64_t>(b, u->tsum[e]);
    }
    int32_t nel = m;
    d = u->weight - (u->cnt[i] > 0 ? wi : 0);
    w->mark[i] = 1;
    for (int32_t k = g->inel[i]; k < g->iuse[i]; ++k) {
      int32_t x = l[k];
      if (w->mark[x] || u->cnt[x] > 0) continue;
      l[m++] = x;
      w->mark[x] = 1;
      d += weightof(w, x);
    }
    w->mark[i] = 0;
    for (int32_t k = nel; k < m; ++k) w->mark[l[k]] = 0;
    g->inel[i] = nel;
    g->iuse[i] = m;
  }
  return minlocf_scorevalue(g, d, b - wi);
}

// Sort keys of a node: its two largest live elements (by list length, then
// number; n for none) and a hash of the whole set, so that equal sets are
// neighbours and sets sharing their large elements lie close together.
void setkeys(minlocf_work *w, int32_t i, int32_t *k1, int32_t *k2, int32_t *hash) {
  sgrapht *g = w->g;
  const int32_t *l = listof(g, i);
  int32_t a = w->n, c = w->n;
  uint32_t h = 0;
  auto larger = [g, w](int32_t x, int32_t y) {
    return y == w->n || g->iuse[x] > g->iuse[y] || (g->iuse[x] == g->iuse[y] && x < y);
  };
  for (int32_t k = 0; k < g->inel[i]; ++k) {
    int32_t e = l[k];
    if (w->status[e] == SG_DEAD) continue;
    h += mixid(static_cast<uint32_t>(e));
    if (larger(e, a)) {
      c = a;
      a = e;
    } else if (larger(e, c)) {
      c = e;
    }
  }
  *k1 = a;
  *k2 = c;
  *hash = static_cast<int32_t>(h);
}

}  // namespace

int32_t minlocf_scoreclass(minlocf_work *w, int32_t head, const int32_t *next, int32_t *zeroed) {
  sgrapht *g = w->g;
  int32_t n = w->n, *node = w->lp, *k1 = w->touched, *k2 = w->dlist, *hash = w->dlink,
          *seq = w->dcursor;
  int32_t m = 0, withelements = 0;
  for (int32_t x = head; x != n; x = next[x]) {
    if (w->status[x] != SG_VARIABLE) continue;
    setkeys(w, x, &k1[m], &k2[m], &hash[m]);
    if (k1[m] != n) ++withelements;
    node[m++] = x;
  }
  if (withelements < 2) {
    // Nothing to share (minlocf_score takes lp as its scratch).
    for (int32_t x = head; x != n; x = next[x]) {
      if (w->status[x] != SG_VARIABLE) continue;
      int64_t degree;
      pqueue_insert(&w->queue, x, minlocf_score(w, x, &degree));
    }
    return m;
  }
  for (int32_t q = 0; q < m; ++q) seq[q] = q;
  std::sort(seq, seq + m, [=](int32_t p, int32_t q) {
    if (k1[p] != k1[q]) return k1[p] < k1[q];
    if (k2[p] != k2[q]) return k2[p] < k2[q];
    return hash[p] < hash[q];
  });
  unionset u{w, zeroed, w->count, 0};
  int32_t prev = n, *score = k1;
  for (int32_t t = 0; t < m; ++t) {
    int32_t q = seq[t], x = node[q];
    moveto(&u, prev, x);
    score[q] = scorewithunion(&u, x);
    prev = x;
  }
  const int32_t *lp = listof(g, prev);
  for (int32_t k = 0; k < g->inel[prev]; ++k) removeelement(&u, lp[k]);
  for (int32_t q = 0; q < m; ++q) pqueue_insert(&w->queue, node[q], score[q]);
  return m;
}
