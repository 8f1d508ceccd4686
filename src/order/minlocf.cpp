// Minimum local fill ordering with priority classes on a quotient graph.
//
// Nodes carry class values; classes are activated in increasing value and
// their nodes eliminated least score first: the score is the square root of
// the approximate local fill d(d-1) - c(c-1) (type 0) or the approximate
// external degree d (type 2), d being the weight reached through the node's
// elements and neighbours and c the largest element it lies in. Eliminated
// nodes become elements; elements inside the new one are absorbed;
// indistinguishable nodes of one class merge into supervariables. The run
// reports the order, the strictly lower nonzeros of L and a flop measure.
//
// Failure: 1 when a moved list does not fit the store (checked, never
// written past it); other inconsistencies are fatal.
#include "order/minlocf.h"

#include <cmath>
#include <cstring>

namespace {

constexpr const char *kOutOfSpace = "%s(%d): Out of space\n";

int32_t weightof(const minlocf_work *w, int32_t x) { return w->ssize[x] + 1; }
int32_t *listof(sgrapht *g, int32_t x) { return g->ilist + g->ifir[x]; }

void appendnode(minlocf_work *w, int32_t x, int64_t c) {
  w->order[w->nordered++] = x;
  if (w->nnzl) *w->nnzl += c;
  if (w->flops) bigint_adduint64(w->flops, static_cast<uint64_t>(c) * static_cast<uint64_t>(c + 1));
}

}  // namespace

void minlocf_appendpivot(minlocf_work *w, int32_t x, int64_t y) {
  appendnode(w, x, y);
  for (int32_t c = w->svnext[x]; c != w->n; c = w->svnext[c]) appendnode(w, c, --y);
}

namespace {

// Classes of identical lists among the candidates in dlist[0..m); dead
// entries are ignored. Returns the number of classes.
int32_t identicallists(minlocf_work *w, int32_t m) {
  sgrapht *g = w->g;
  int32_t classes = m;
  dupsub_find(g->sysenv, w->n, w->n, g->ifir, g->iuse, g->ilist, w->status, &classes, w->dlist,
              w->dlink, w->n, w->dcursor, w->n, w->dmark);
  return classes;
}

// Every class member whose class value equals the representative's is
// merged into it; with no class array every member is. Returns the number
// of nodes merged.
int32_t mergeclasses(minlocf_work *w, int32_t classes) {
  int32_t merged = 0;
  for (int32_t k = 0; k < classes; ++k) {
    int32_t rep = w->dlist[k];
    for (int32_t x = w->dlink[rep]; x != w->n;) {
      int32_t nx = w->dlink[x];
      if (!w->cls || w->cls[x] == w->cls[rep]) {
        minlocf_merge(w, rep, x);
        ++merged;
      }
      x = nx;
    }
  }
  return merged;
}

// Sorted neighbour sets with the node itself in place, from lists that
// hold every neighbour once.
void sortlists(minlocf_work *w) {
  sgrapht *g = w->g;
  int32_t n = w->n, *cursor = w->lp;
  for (int32_t v = 0; v < n; ++v) {
    int32_t *l = listof(g, v), m = 0;
    for (int32_t i = 0; i < g->iuse[v]; ++i)
      if (l[i] < v) l[m++] = l[i];
    g->iuse[v] = m;
    cursor[v] = m;
  }
  for (int32_t x = 0; x < n; ++x) {
    const int32_t *l = listof(g, x);
    for (int32_t i = 0; i < cursor[x]; ++i) {
      int32_t y = l[i];
      g->ilist[g->ifir[y] + g->iuse[y]++] = x;
    }
  }
  for (int32_t v = 0; v < n; ++v) cursor[v] = 0;
  for (int32_t y = 0; y < n; ++y) {
    const int32_t *l = listof(g, y);
    int32_t nlow = 0;
    while (nlow < g->iuse[y] && l[nlow] < y) ++nlow;
    for (int32_t i = nlow; i < g->iuse[y]; ++i) {
      int32_t x = l[i];
      g->ilist[g->ifir[x] + cursor[x]++] = y;
    }
  }
  for (int32_t v = 0; v < n; ++v) {
    int32_t *l = listof(g, v);
    std::memmove(l + cursor[v] + 1, l + cursor[v], sizeof(int32_t) * (size_t)(g->iuse[v] - cursor[v]));
    l[cursor[v]] = v;
    ++g->iuse[v];
  }
}

// Live element of an entry: follows the absorption chain with path
// compression; n when the entry stands for nothing live.
int32_t resolve(minlocf_work *w, int32_t x) {
  int32_t r = x;
  while (w->erep[r] != w->n) r = w->erep[r];
  for (int32_t y = x; y != r;) {
    int32_t t = w->erep[y];
    w->erep[y] = r;
    y = t;
  }
  return w->status[r] == SG_ELEMENT ? r : w->n;
}

// Lists of a newly active class: elements (resolved) first, then the
// variables of this and later classes.
void activatelist(minlocf_work *w, int32_t v) {
  sgrapht *g = w->g;
  int32_t *l = listof(g, v), len = g->iuse[v];
  int32_t *old = w->lp, nel = 0, m = 0;
  std::memcpy(old, l, sizeof(int32_t) * (size_t)len);
  for (int32_t i = 0; i < len; ++i) {
    int32_t x = old[i];
    if (w->status[x] != SG_DEAD && w->status[x] != SG_ELEMENT) continue;
    int32_t e = resolve(w, x);
    if (e == w->n || w->emark[e]) continue;
    w->emark[e] = 1;
    l[m++] = e;
    ++nel;
  }
  for (int32_t k = 0; k < nel; ++k) w->emark[l[k]] = 0;
  for (int32_t i = 0; i < len; ++i) {
    int32_t x = old[i];
    if (w->status[x] == SG_VARIABLE || w->status[x] == SG_WAITING) l[m++] = x;
  }
  SYSENV_ASSERT(g->sysenv, m <= g->isze[v]);
  g->iuse[v] = m;
  g->inel[v] = nel;
}

int32_t scorevalue(minlocf_work *w, int64_t d, int64_t c, int64_t *itemp) {
  int32_t otype = w->g->otype;
  if (otype == 2) return static_cast<int32_t>(d);
  if (otype != 0) sysenv_fatal(w->g->sysenv, __FILE__, __LINE__, "Invalid ordering type: %d", otype);
  if (c > d) c = d;
  *itemp = d * (d - 1) - c * (c - 1);
  return static_cast<int32_t>(std::sqrt(static_cast<double>(*itemp)));
}

}  // namespace

void minlocf_merge(minlocf_work *w, int32_t rep, int32_t x) {
  w->status[x] = SG_DEAD;
  w->mark[x] = 1;
  w->ssize[rep] += w->ssize[x] + 1;
  int32_t tail = x;
  while (w->svnext[tail] != w->n) tail = w->svnext[tail];
  w->svnext[tail] = w->svnext[rep];
  w->svnext[rep] = x;
}

void minlocf_setupwork(minlocf_work *w, sgrapht *g, int32_t *work, int32_t status0) {
  int32_t n = g->n;
  int32_t **arrays[] = {&w->status, &w->ssize,   &w->svnext, &w->erep,  &w->mark,
                        &w->emark,  &w->ndiff,   &w->lp,     &w->count, &w->touched,
                        &w->dlist,  &w->dlink,   &w->dcursor, &w->dmark};
  int32_t k = 0;
  for (int32_t **a : arrays) *a = work + static_cast<int64_t>(k++) * n;
  int32_t *q = work + static_cast<int64_t>(k) * n;
  pqueue_init(g->sysenv, n, n, q, q + n, q + 2 * n, q + 3 * n, q + 4 * n, &w->queue);
  for (int32_t i = 0; i < n; ++i) {
    w->status[i] = status0;
    w->ssize[i] = 0;
    w->svnext[i] = w->erep[i] = n;
    w->mark[i] = w->emark[i] = w->dmark[i] = 0;
    q[n + i] = 0;
  }
}

int32_t minlocf_score(minlocf_work *w, int32_t i, int64_t *degree) {
  sgrapht *g = w->g;
  int32_t *l = listof(g, i), *reach = w->lp, nr = 0;
  int64_t wi = weightof(w, i), b = wi, d = 0;
  if (g->iuse[i] > 0) {
    w->mark[i] = 1;
    int32_t m = 0, nel = 0;
    for (int32_t k = 0; k < g->inel[i]; ++k) {
      int32_t e = l[k];
      if (w->status[e] == SG_DEAD) continue;
      l[m++] = e;
      ++nel;
      int64_t t = 0;
      const int32_t *le = listof(g, e);
      for (int32_t j = 0; j < g->iuse[e]; ++j) {
        int32_t x = le[j];
        if (w->status[x] == SG_DEAD) continue;
        t += weightof(w, x);
        if (!w->mark[x]) {
          w->mark[x] = 1;
          reach[nr++] = x;
          d += weightof(w, x);
        }
      }
      b = std::max(b, t);
    }
    for (int32_t k = g->inel[i]; k < g->iuse[i]; ++k) {
      int32_t x = l[k];
      if (w->mark[x]) continue;
      l[m++] = x;
      w->mark[x] = 1;
      reach[nr++] = x;
      d += weightof(w, x);
    }
    g->inel[i] = nel;
    g->iuse[i] = m;
    w->mark[i] = 0;
    for (int32_t k = 0; k < nr; ++k) w->mark[reach[k]] = 0;
  }
  *degree = w->ssize[i] + d;
  return minlocf_scorevalue(g, d, b - wi);
}

int32_t minlocf_scorevalue(const sgrapht *g, int64_t d, int64_t c) {
  if (g->otype == 2) return static_cast<int32_t>(d);
  if (g->otype != 0) sysenv_fatal(g->sysenv, __FILE__, __LINE__, "Invalid ordering type: %d", g->otype);
  if (d < c) sysenv_fatal(g->sysenv, __FILE__, __LINE__, "%s", "");
  return static_cast<int32_t>(std::sqrt(static_cast<double>(d * (d - 1) - c * (c - 1))));
}

// ---- space ---------------------------------------------------------------------

namespace {

void compactstore(sgrapht *g, const int32_t *status) {
  int32_t n = g->n;
  if (g->frow != n && (g->frow < 0 || g->frow > n))
    sysenv_fatal(g->sysenv, __FILE__, __LINE__, "sg->frow");
  int64_t cursor = 0;
  int32_t last = n, x = g->frow;
  g->frow = n;
  while (x != n) {
    int32_t nx = g->inxt[x];
    if (status[x] == SG_DEAD) {
      x = nx;
      continue;
    }
    if (g->ifir[x] < cursor) sysenv_fatal(g->sysenv, __FILE__, __LINE__, "ifir error");
    const int32_t *src = g->ilist + g->ifir[x];
    int32_t *dst = g->ilist + cursor;
    int32_t m = 0;
    if (status[x] == SG_ELEMENT) {
      for (int32_t i = 0; i < g->iuse[x]; ++i)
        if (status[src[i]] != SG_DEAD) dst[m++] = src[i];
      g->iuse[x] = g->isze[x] = m;
    } else {
      int32_t nel = 0;
      for (int32_t i = 0; i < g->inel[x]; ++i)
        if (status[src[i]] == SG_ELEMENT) dst[m++] = src[i], ++nel;
      if (status[x] == SG_WAITING) {
        for (int32_t i = g->inel[x]; i < g->iuse[x]; ++i) dst[m++] = src[i];
        g->iuse[x] = m;
        g->isze[x] = std::max(g->isze[x] - (g->inel[x] - nel), m);
      } else {
        for (int32_t i = g->inel[x]; i < g->iuse[x]; ++i)
          if (status[src[i]] != SG_DEAD) dst[m++] = src[i];
        g->iuse[x] = g->isze[x] = m;
      }
      g->inel[x] = nel;
    }
    g->ifir[x] = cursor;
    cursor += g->isze[x];
    g->iprv[x] = last;
    if (last != n)
      g->inxt[last] = x;
    else
      g->frow = x;
    last = x;
    x = nx;
  }
  if (last != n) g->inxt[last] = n;
  g->lrow = last;
  g->ffree = last != n ? g->ifir[last] + g->isze[last] : 0;
}

}  // namespace

// The node's list is moved to the free tail (or, as the last region, grows in
// place). The whole store is used before it is compacted: compaction drops
// only entries that every reader skips, so when it runs does not change any
// result, and with the caller's margin beyond nnz it runs rarely.
int32_t sgraph_ensurespace(sgrapht *g, const int32_t *status, int32_t node, int32_t size) {
  if (g->isze[node] >= size) return 0;
  auto fits = [g, node, size] {
    return (node == g->lrow ? g->ifir[node] : g->ffree) + size <= g->maxnnz;
  };
  if (!fits()) compactstore(g, status);
  if (!fits()) {
    sysenv_printf(g->sysenv, kOutOfSpace, __FILE__, __LINE__);
    return 1;
  }
  int32_t n = g->n, pr = g->iprv[node], nx = g->inxt[node];
  if (node != g->lrow) {
    if (pr != n)
      g->isze[pr] += g->isze[node];
    // Unlink and append at the end.
    if (pr != n)
      g->inxt[pr] = nx;
    else
      g->frow = nx;
    if (nx != n)
      g->iprv[nx] = pr;
    else
      g->lrow = pr;
    std::memmove(g->ilist + g->ffree, g->ilist + g->ifir[node],
                 sizeof(int32_t) * (size_t)g->iuse[node]);
    g->ifir[node] = g->ffree;
    g->iprv[node] = g->lrow;
    g->inxt[node] = n;
    if (g->lrow != n)
      g->inxt[g->lrow] = node;
    else
      g->frow = node;
    g->lrow = node;
  }
  g->isze[node] = size;
  g->ffree = g->ifir[node] + size;
  return 0;
}

// ---- elimination step -------------------------------------------------------------

namespace {

// Steps 1-4: Lp from the absorbed elements and the neighbours; p and its
// chain go into the order. Returns |Lp| and the column count base Y in *y.
// With classes, the members whose lists the step rebuilds (status 1) are
// listed in dlist, in Lp order; without, every member is rebuilt and Lp
// serves as that list. *nact is their number.
int32_t gathernewelement(minlocf_work *w, int32_t p, bool priority, int64_t *y, int32_t *nact) {
  sgrapht *g = w->g;
  int32_t n = w->n, nlp = 0, na = 0;
  int32_t *mark = w->mark, *lp = w->lp, *act = w->dlist;
  const int32_t *status = w->status, *ssize = w->ssize;
  mark[p] = 1;
  int64_t yy = ssize[p];
  auto join = [&](int32_t x) {
    mark[x] = 1;
    lp[nlp++] = x;
    yy += ssize[x] + 1;
    if (priority && status[x] == SG_VARIABLE) act[na++] = x;
  };
  const int32_t *l = listof(g, p);
  for (int32_t k = 0; k < g->inel[p]; ++k) {
    int32_t e = l[k];
    if (status[e] != SG_ELEMENT) {
      SYSENV_ASSERT(g->sysenv, priority || !mark[e] || status[e] == SG_DEAD);
      continue;
    }
    for (int32_t x = e; x != n; x = w->svnext[x]) w->erep[x] = p;
    w->status[e] = SG_DEAD;
    mark[e] = 1;
    const int32_t *le = listof(g, e);
    for (int32_t j = 0; j < g->iuse[e]; ++j)
      if (!mark[le[j]]) join(le[j]);
  }
  for (int32_t k = g->inel[p]; k < g->iuse[p]; ++k) {
    int32_t x = l[k];
    if (!mark[x] && (status[x] == SG_VARIABLE || status[x] == SG_WAITING)) join(x);
  }
  if (w->queue.queued[p]) pqueue_remove(&w->queue, p);
  *y = yy;
  *nact = priority ? na : nlp;
  minlocf_appendpivot(w, p, yy);
  return nlp;
}

// Step 6: the list of an active member: kept elements, p, kept variables.
void rebuildmember(minlocf_work *w, int32_t i, int32_t p, int32_t *ntouched) {
  sgrapht *g = w->g;
  int32_t *l = listof(g, i), len = g->iuse[i], oldnel = g->inel[i];
  int32_t *old = w->dcursor;  // free during the step
  std::memcpy(old, l, sizeof(int32_t) * (size_t)len);
  int32_t m = 0, wi = weightof(w, i);
  for (int32_t k = 0; k < oldnel; ++k) {
    int32_t e = old[k];
    if (w->mark[e] || w->status[e] != SG_ELEMENT) continue;
    l[m++] = e;
    if (!w->emark[e]) {
      w->emark[e] = 1;
      w->count[e] = 0;
      w->touched[(*ntouched)++] = e;
    }
    w->count[e] += wi;
  }
  l[m++] = p;
  g->inel[i] = m;
  int64_t nd = 0;
  for (int32_t k = oldnel; k < len; ++k) {
    int32_t x = old[k];
    if (w->mark[x] || (w->status[x] != SG_VARIABLE && w->status[x] != SG_WAITING)) continue;
    l[m++] = x;
    nd += weightof(w, x);
  }
  SYSENV_ASSERT(g->sysenv, m <= g->isze[i]);
  g->iuse[i] = m;
  w->ndiff[i] = static_cast<int32_t>(nd);
}

void orderchain(minlocf_work *w, int32_t i, int32_t p, int64_t y0, int32_t *instep) {
  for (int32_t x = i; x != w->n; x = w->svnext[x]) {
    w->erep[x] = p;
    appendnode(w, x, y0 - (*instep)++);
  }
}

void absorbtouched(minlocf_work *w, int32_t p, int32_t ntouched) {
  sgrapht *g = w->g;
  for (int32_t k = 0; k < ntouched; ++k) {
    int32_t e = w->touched[k];
    w->emark[e] = 0;
    w->ndiff[e] = g->inel[e] - w->count[e];
    if (w->ndiff[e] != 0) continue;
    for (int32_t x = e; x != w->n; x = w->svnext[x]) w->erep[x] = p;
    w->status[e] = SG_DEAD;
    w->mark[e] = 1;
  }
}

// Step 11 over the members still active (dlist[0..nact), Lp order): the
// candidates of p's class merge by identical lists. Returns the number of
// nodes merged.
int32_t supervariablesinlp(minlocf_work *w, int32_t p, int32_t nact) {
  int32_t m = 0;
  for (int32_t k = 0; k < nact; ++k) {
    int32_t x = w->dlist[k];
    if (w->status[x] == SG_VARIABLE && w->cls[x] == w->cls[p]) w->dlist[m++] = x;
  }
  if (m < 2) return 0;
  return mergeclasses(w, identicallists(w, m));
}

void rescore(minlocf_work *w, int32_t p, int32_t x, bool checked) {
  sgrapht *g = w->g;
  const int32_t *l = listof(g, x);
  int64_t wp = g->inel[p], ydeg = wp + w->ndiff[x], cmax = wp;
  if (checked && w->ndiff[x] < 0)
    sysenv_fatal(g->sysenv, __FILE__, __LINE__, "ndiff[%d]: %d\n", x, w->ndiff[x]);
  for (int32_t k = 0; k < g->inel[x]; ++k) {
    int32_t e = l[k];
    if (w->mark[e] || w->status[e] != SG_ELEMENT) continue;
    if (checked && w->ndiff[e] < 0)
      sysenv_fatal(g->sysenv, __FILE__, __LINE__, "ndiff[%d]: %d\n", e, w->ndiff[e]);
    ydeg += w->ndiff[e];
    cmax = std::max<int64_t>(cmax, g->inel[e]);
  }
  ydeg = std::min<int64_t>(ydeg, w->n - w->nordered);
  int64_t wx = weightof(w, x), d = ydeg - wx, c = cmax - wx, itemp = 0;
  if (checked && d < 0)
    sysenv_fatal(g->sysenv, __FILE__, __LINE__, "ydeg: %d n-e: %d isize: %d", (int)ydeg,
                 w->n - w->nordered, w->ssize[x]);
  int32_t score = scorevalue(w, d, c, &itemp);
  if (score < 0)
    sysenv_fatal(g->sysenv, __FILE__, __LINE__, "Negative score: %d ydeg: %d itemp: %d otype:%d \n",
                 score, (int)d, (int)itemp, g->otype);
  pqueue_insert(&w->queue, x, score);
}

// Step 7 over the rebuilt members (act[0..nact), Lp order): a member
// adjacent to nothing but the new element is eliminated with it (it keeps
// its mark). The others stay in act. Returns the weight eliminated.
int64_t masselimination(minlocf_work *w, int32_t *act, int32_t p, int64_t y0, int32_t *instep,
                        int32_t *nact) {
  int32_t m = 0;
  int64_t weight = 0;
  for (int32_t k = 0; k < *nact; ++k) {
    int32_t i = act[k];
    if (w->status[i] == SG_VARIABLE && w->g->iuse[i] == 1) {
      weight += weightof(w, i);
      orderchain(w, i, p, y0, instep);
      w->status[i] = SG_DEAD;
      continue;
    }
    act[m++] = i;
  }
  *nact = m;
  return weight;
}

// The elimination step; priority selects the class-aware form. Lp is walked
// in full twice (gathered, then written as p's list with the marks cleared
// and the active members rescored); the other steps walk only the members
// whose lists change.
int32_t eliminatestep(minlocf_work *w, int32_t p, bool priority) {
  sgrapht *g = w->g;
  int64_t y0 = 0;
  int32_t nact = 0;
  int32_t nlp = gathernewelement(w, p, priority, &y0, &nact);
  int32_t instep = 1 + w->ssize[p];
  if (nlp == 0) {
    g->iuse[p] = 0;
    w->status[p] = SG_DEAD;
    return 0;
  }
  int32_t ntouched = 0, *act = priority ? w->dlist : w->lp;
  for (int32_t k = 0; k < nact; ++k) rebuildmember(w, act[k], p, &ntouched);
  int32_t nactbefore = nact;
  int64_t wp = (y0 - w->ssize[p]) - masselimination(w, act, p, y0, &instep, &nact);
  int32_t nlive = nlp - (nactbefore - nact);
  if (!priority) nlp = nact;  // Lp itself lost the mass-eliminated members
  absorbtouched(w, p, ntouched);
  g->iuse[p] = 0;
  if (nlive == 0) {
    w->status[p] = SG_DEAD;
    return 0;
  }
  w->status[p] = SG_ELEMENT;
  w->mark[p] = 0;
  w->ndiff[p] = 0;
  g->inel[p] = static_cast<int32_t>(wp);
  if (priority) nlive -= supervariablesinlp(w, p, nact);
  if (g->isze[p] < nlive && sgraph_ensurespace(g, w->status, p, nlive) != 0) {
    w->failed = 1;
    return 0;
  }
  // Steps 12-13: p's list is Lp without the members that died in this step
  // (mass-eliminated or merged; they stay marked).
  int32_t *l = listof(g, p), m = 0;
  for (int32_t k = 0; k < nlp; ++k) {
    int32_t x = w->lp[k];
    if (w->status[x] == SG_DEAD) continue;
    w->mark[x] = 0;
    l[m++] = x;
    if (w->status[x] == SG_VARIABLE) rescore(w, p, x, !priority);
  }
  SYSENV_ASSERT(g->sysenv, m == nlive);
  g->iuse[p] = g->isze[p] = m;
  if (p == g->lrow) g->ffree = g->ifir[p] + m;
  return static_cast<int32_t>(wp);
}

}  // namespace

int32_t minlocf_eliminate(minlocf_work *w, int32_t exact, int32_t p) {
  return eliminatestep(w, p, w->cls != nullptr);
}

int32_t minlocf_priorityorder(sgrapht *g, const int32_t *cls, int32_t *order, int64_t *nnzl,
                              bigint *flops, int64_t off, int64_t wsize, int32_t *work) {
  sysenvt *sys = g->sysenv;
  systimert t0, tend;
  sysenv_timerstart(sys, &t0);
  sysenv_printbegin(sys, "Priority based ordering", 1, g->printlevel);
  *nnzl = 0;
  bigint_zero(flops);
  int32_t n = g->n, result = 0;
  if (n >= 1) {
    SYSENV_ASSERT(sys, wsize >= off + 22 * static_cast<int64_t>(n));
    minlocf_work w{};
    w.g = g;
    w.n = n;
    w.cls = const_cast<int32_t *>(cls);
    w.order = order;
    w.nnzl = nnzl;
    w.flops = flops;
    minlocf_setupwork(&w, g, work + off, SG_WAITING);
    int32_t *classhead = work + off + 19 * static_cast<int64_t>(n), *classnext = classhead + n,
            *zeroed = classnext + n;
    std::memset(zeroed, 0, sizeof(int32_t) * (size_t)n);
    for (int32_t c = 0; c < n; ++c) classhead[c] = n;
    for (int32_t x = n - 1; x >= 0; --x) {
      SYSENV_ASSERT(sys, cls[x] >= 0 && cls[x] < n);
      classnext[x] = classhead[cls[x]];
      classhead[cls[x]] = x;
    }
    for (int32_t i = 0; i < n; ++i) SYSENV_ASSERT(sys, g->iuse[i] < g->isze[i]);
    sortlists(&w);
    for (int32_t i = 0; i < n; ++i) w.dlist[i] = i;
    mergeclasses(&w, identicallists(&w, n));
    sysenv_printend(sys, "Preprocess", 1, g->printlevel, nullptr);
    for (int32_t c = 0; c < n && w.nordered < n && result == 0; ++c) {
      if (classhead[c] == n) continue;
      for (int32_t x = classhead[c]; x != n; x = classnext[x])
        if (w.status[x] == SG_WAITING) w.status[x] = SG_VARIABLE;
      for (int32_t x = classhead[c]; x != n; x = classnext[x])
        if (w.status[x] == SG_VARIABLE) activatelist(&w, x);
      int32_t m = minlocf_scoreclass(&w, classhead[c], classnext, zeroed);
      for (int32_t it = 0; it < m; ++it) {
        int32_t e, s;
        if (!pqueue_peekmin(&w.queue, &e, &s)) break;
        if (w.status[e] == SG_DEAD) {
          pqueue_remove(&w.queue, e);
          continue;
        }
        eliminatestep(&w, e, true);
        if (w.failed) {
          result = 1;
          break;
        }
      }
    }
    if (result == 0) SYSENV_ASSERT(sys, w.nordered == n);
  }
  sysenv_timerelapsed(sys, &tend, nullptr, &t0);
  sysenv_printend(sys, "Priority based ordering", 1, g->printlevel, &tend);
  return result;
}
