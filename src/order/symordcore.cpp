// Constrained approximate minimum fill ordering on a quotient graph.
//
// Nodes are eliminated greedily, part by part: inside a part the variable
// with the smallest score (approximate local fill, fill per weight, or
// external degree) goes next. Eliminated nodes become elements standing for
// the clique of their remaining neighbours; indistinguishable variables are
// merged into supervariables; elements contained in others are absorbed.
// Nodes of later parts and external nodes count in the degrees only.
//
// Inputs: the graph lists (modified in place), weights, part sizes.
// Output: perm, the nodes in elimination order. Failure: 1 when scratch
// memory is missing; broken internal invariants are fatal.
#include "order/symordcore.h"

#include <cmath>
#include <cstring>

namespace {

constexpr const char *kOutOfSpace = "%s(%d): Out of space\n";

struct qgrapht {
  sysenvt *sysenv;
  bufenv *buf;
  bufenv *buf2;
  const int32_t *iparam;
  int32_t nrow, ncol;
  int32_t partend;
  int64_t storecap, storefree;
  int32_t *adjlen;
  int64_t *adjstart;
  int32_t *adj;
  int64_t totweight;
  int32_t *weight;
  int32_t nordered, outpos;
  int64_t orderedweight;
  int32_t *perm;
  uint8_t *status;
  int32_t *score, *nlater, *nelem, *wcur, *wlater, *waithead, *waitnext;
  int32_t firstnode, lastnode;
  int32_t *nextnode, *prevnode, *svnext;
  int32_t minbucket, maxbucket;
  int32_t *buckethead, *bucketnext, *bucketprev;
  int32_t *elemhash, *outcur, *outlater;
  int32_t *scratchcount, *scratchlist;
  uint32_t *mark;
  symord_stat *stat;
  // Scratch of the part set-up and the update steps.
  int32_t *cand, *clist, *clink, *ccursor, *dmark, *lens, *upd, *rescore, *gheads, *gnext,
      *gwork;
  int64_t *hash, *gkeys;
  int64_t worksetup;
};

// ---- small helpers -------------------------------------------------------------

bool ismarked(const qgrapht *q, int32_t x) { return (q->mark[x >> 5] >> (x & 31)) & 1u; }
void setmark(qgrapht *q, int32_t x) { q->mark[x >> 5] |= 1u << (x & 31); }
void clearmark(qgrapht *q, int32_t x) { q->mark[x >> 5] &= ~(1u << (x & 31)); }

bool isvar(const qgrapht *q, int32_t x) {
  return x < q->ncol && q->status[x] == SYMORD_VARIABLE;
}
// An entry that still stands for an uneliminated node (external or variable).
bool islive(const qgrapht *q, int32_t x) { return x >= q->ncol || q->status[x] == SYMORD_VARIABLE; }
bool iselement(const qgrapht *q, int32_t x) { return q->status[x] == SYMORD_ELEMENT; }

int32_t *listof(qgrapht *q, int32_t x) { return q->adj + q->adjstart[x]; }

bool timing(const qgrapht *q) { return q->iparam[SYMORD_IPAR_TIMING] >= 1; }
int64_t secstart(const qgrapht *q) { return timing(q) ? osutil_now() : 0; }
void secend(qgrapht *q, int32_t sec, int64_t t0, int64_t work) {
  if (timing(q)) osutil_accumelapsed(&q->stat->ticks[sec], t0);
  ++q->stat->calls[sec];
  q->stat->work[sec] += work;
}

void bucketinsert(qgrapht *q, int32_t x, int32_t key) {
  if (q->minbucket > key) q->minbucket = key;
  if (key > q->maxbucket) {
    for (int32_t b = q->maxbucket + 1; b <= key; ++b) q->buckethead[b] = q->ncol;
    q->maxbucket = key;
  }
  q->score[x] = key;
  q->bucketprev[x] = q->ncol;
  q->bucketnext[x] = q->buckethead[key];
  if (q->buckethead[key] != q->ncol) q->bucketprev[q->buckethead[key]] = x;
  q->buckethead[key] = x;
}

void bucketremove(qgrapht *q, int32_t x) {
  int32_t pr = q->bucketprev[x], nx = q->bucketnext[x];
  if (pr != q->ncol)
    q->bucketnext[pr] = nx;
  else
    q->buckethead[q->score[x]] = nx;
  if (nx != q->ncol) q->bucketprev[nx] = pr;
}

// Bucket key of a variable of weight w, approximate degree d (own weight
// included) and largest clique weight c.
int32_t scorekey(qgrapht *q, int64_t d, int64_t w, int64_t c) {
  int64_t t = q->totweight;
  int64_t rest = t - q->orderedweight;
  if (d > rest) d = rest;
  int64_t s;
  switch (q->iparam[SYMORD_IPAR_ORDER_METHOD]) {
    case 0:
      s = (d - w) * (d - w - 1) - (c - w) * (c - w - 1);
      break;
    case 1:
      s = ((d - w) * (d - w - 1) - (c - w) * (c - w - 1)) / w;
      break;
    case 2:
      s = d - w;
      break;
    default:
      SYSENV_ASSERT(q->sysenv, false);
      s = 0;
  }
  if (s < 0) s = 0;
  if (s <= t) return static_cast<int32_t>(s);
  return static_cast<int32_t>(t + 1 + static_cast<int64_t>(std::sqrt(static_cast<double>(s - t))));
}

void rescorevariable(qgrapht *q, int32_t y, int64_t d, int64_t c) {
  int32_t key = scorekey(q, d, q->weight[y], c);
  if (key != q->score[y]) {
    bucketremove(q, y);
    bucketinsert(q, y, key);
  }
}

// Storage-order chain: a node leaving it gives up its list.
void chainremove(qgrapht *q, int32_t x) {
  int32_t pr = q->prevnode[x], nx = q->nextnode[x];
  if (pr != q->ncol)
    q->nextnode[pr] = nx;
  else
    q->firstnode = nx;
  if (nx != q->ncol)
    q->prevnode[nx] = pr;
  else
    q->lastnode = pr;
  q->prevnode[x] = q->nextnode[x] = q->ncol;
  q->adjlen[x] = q->nlater[x] = q->nelem[x] = 0;
}

void chainappend(qgrapht *q, int32_t x) {
  q->prevnode[x] = q->lastnode;
  q->nextnode[x] = q->ncol;
  if (q->lastnode != q->ncol)
    q->nextnode[q->lastnode] = x;
  else
    q->firstnode = x;
  q->lastnode = x;
}

void removenode(qgrapht *q, int32_t x) {
  q->status[x] = SYMORD_GONE;
  chainremove(q, x);
}

// Room of x's region: up to the next list in storage order, or up to the
// first free position for the last list.
int64_t capacity(const qgrapht *q, int32_t x) {
  int32_t nx = q->nextnode[x];
  int64_t end = nx != q->ncol ? q->adjstart[nx] : q->storefree;
  return end - q->adjstart[x];
}

void appendorder(qgrapht *q, int32_t x) {
  q->perm[q->outpos++] = x;
  ++q->nordered;
  q->orderedweight += q->weight[x];
  for (int32_t y = q->svnext[x]; y != q->ncol; y = q->svnext[y]) {
    q->perm[q->outpos++] = y;
    ++q->nordered;
  }
}

void mergeinto(qgrapht *q, int32_t rep, int32_t x) {
  q->weight[rep] += q->weight[x];
  q->weight[x] = 0;
  removenode(q, x);
  int32_t tail = x;
  while (q->svnext[tail] != q->ncol) tail = q->svnext[tail];
  q->svnext[tail] = q->svnext[rep];
  q->svnext[rep] = x;
  ++q->stat->val[12];
}

void waiton(qgrapht *q, int32_t e, const int32_t *members, int32_t count) {
  int32_t z = q->ncol;
  for (int32_t k = 0; k < count; ++k) {
    int32_t y = members[k];
    if (y >= q->partend && y < q->ncol && y < z) z = y;
  }
  if (z == q->ncol) return;
  q->waitnext[e] = q->waithead[z];
  q->waithead[z] = e;
}

}  // namespace

// Packs the lists of the live nodes, in storage order, from position 0.
static void symord_compactstore(qgrapht *q) {
  int64_t t0 = secstart(q);
  int64_t pos = 0;
  int32_t last = q->ncol;
  int32_t x = q->firstnode;
  q->firstnode = q->ncol;
  while (x != q->ncol) {
    int32_t nx = q->nextnode[x];
    if (q->status[x] != SYMORD_GONE) {
      int32_t len = q->adjlen[x];
      if (q->adjstart[x] != pos && len > 0)
        std::memmove(q->adj + pos, q->adj + q->adjstart[x], sizeof(int32_t) * (size_t)len);
      q->adjstart[x] = pos;
      pos += len;
      q->prevnode[x] = last;
      if (last != q->ncol)
        q->nextnode[last] = x;
      else
        q->firstnode = x;
      last = x;
    }
    x = nx;
  }
  if (last != q->ncol) q->nextnode[last] = q->ncol;
  q->lastnode = last;
  q->storefree = pos;
  secend(q, 26, t0, 0);
}

namespace {

// Writes a list of len entries for x from src (scratch, not the store),
// moving the list to the end of the store when it outgrows its region.
void writelist(qgrapht *q, int32_t x, const int32_t *src, int32_t len) {
  if (len <= capacity(q, x)) {
    std::memcpy(listof(q, x), src, sizeof(int32_t) * (size_t)len);
    q->adjlen[x] = len;
    return;
  }
  q->adjlen[x] = 0;
  bool last = x == q->lastnode;
  int64_t need = last ? q->adjstart[x] + len : q->storefree + len;
  if (need > q->storecap) {
    symord_compactstore(q);
    last = x == q->lastnode;
    need = last ? q->adjstart[x] + len : q->storefree + len;
    if (need > q->storecap)
      sysenv_fatal(q->sysenv, __FILE__, __LINE__, "store overflow: need %lld room %lld",
                   (long long)need, (long long)q->storecap);
  }
  if (!last) {
    chainremove(q, x);
    chainappend(q, x);
    q->adjstart[x] = q->storefree;
  }
  std::memcpy(listof(q, x), src, sizeof(int32_t) * (size_t)len);
  q->adjlen[x] = len;
  q->storefree = q->adjstart[x] + len;
}

// ---- part set-up -----------------------------------------------------------------

// Collects the live elements waiting on the part's nodes and rebuilds their
// member lists: members below partend first, then the others.
int32_t pickupelements(qgrapht *q, int32_t first) {
  int32_t nupd = 0;
  for (int32_t x = first; x < q->partend; ++x)
    for (int32_t e = q->waithead[x]; e != q->ncol; e = q->waitnext[e])
      if (q->status[e] != SYMORD_GONE) q->upd[nupd++] = e;
  for (int32_t k = 0; k < nupd; ++k) {
    int32_t e = q->upd[k];
    int32_t *l = listof(q, e), len = q->adjlen[e], w = 0;
    int64_t wc = 0, wl = 0;
    std::memcpy(q->scratchlist, l, sizeof(int32_t) * (size_t)len);
    for (int32_t i = 0; i < len; ++i) {
      int32_t z = q->scratchlist[i];
      if (z < q->partend && z < q->ncol && q->status[z] != SYMORD_GONE) {
        l[w++] = z;
        wc += q->weight[z];
      }
    }
    q->lens[e] = w;
    for (int32_t i = 0; i < len; ++i) {
      int32_t z = q->scratchlist[i];
      if (z >= q->partend && (z >= q->ncol || q->status[z] != SYMORD_GONE)) {
        l[w++] = z;
        wl += q->weight[z];
      }
    }
    q->adjlen[e] = w;
    q->wcur[e] = static_cast<int32_t>(wc);
    q->wlater[e] = static_cast<int32_t>(wl);
    q->worksetup += len;
    if (w == 0) removenode(q, e);
  }
  return nupd;
}

// Variables of the part: later nodes first, part variables after them, then
// the element entries of the picked-up elements.
void rebuildpartlists(qgrapht *q, int32_t first, int32_t nupd) {
  int32_t *old = q->scratchlist;
  for (int32_t y = first; y < q->partend; ++y) {
    int32_t *l = listof(q, y), len = q->adjlen[y], w = 0;
    std::memcpy(old, l, sizeof(int32_t) * (size_t)len);
    for (int32_t i = 0; i < len; ++i) {
      int32_t z = old[i];
      if (z >= q->partend && islive(q, z)) l[w++] = z;
    }
    q->nlater[y] = w;
    for (int32_t i = 0; i < len; ++i) {
      int32_t z = old[i];
      if (z < q->partend && isvar(q, z)) l[w++] = z;
    }
    q->scratchcount[y] = w;
    q->nelem[y] = 0;
    q->worksetup += len;
  }
  for (int32_t k = 0; k < nupd; ++k) {
    int32_t e = q->upd[k];
    if (q->status[e] == SYMORD_GONE) continue;
    const int32_t *l = listof(q, e);
    for (int32_t i = 0; i < q->lens[e]; ++i) {
      int32_t y = l[i];
      if (!isvar(q, y)) continue;
      SYSENV_ASSERT(q->sysenv, q->scratchcount[y] < capacity(q, y));
      q->adj[q->adjstart[y] + q->scratchcount[y]++] = e;
      ++q->nelem[y];
    }
  }
  for (int32_t y = first; y < q->partend; ++y) q->adjlen[y] = q->scratchcount[y];
}

// Elements with identical sets of part members are merged into one.
void mergeidenticalelements(qgrapht *q, int32_t nupd) {
  int32_t ncand = 0;
  for (int32_t k = 0; k < nupd; ++k) {
    int32_t e = q->upd[k];
    if (q->status[e] == SYMORD_GONE) continue;
    int64_t w = 0;
    int32_t *l = listof(q, e);
    for (int32_t i = 0; i < q->lens[e]; ++i) w += q->weight[l[i]];
    if (q->totweight < w + q->orderedweight)
      sysenv_fatal(q->sysenv, __FILE__, __LINE__, "%d %d", (int)w,
                   (int)(q->partend - q->nordered));
    sort_intkeys(q->sysenv, q->lens[e], l, nullptr, 0, q->ncol, q->gwork);
    q->clist[ncand++] = e;
  }
  if (ncand < 2) return;
  int64_t t0 = secstart(q);
  int32_t classes = ncand;
  dupsub_find(q->sysenv, q->ncol, q->nrow, q->adjstart, q->lens, q->adj, nullptr, &classes,
              q->clist, q->clink, q->ncol, q->ccursor, q->nrow, q->dmark);
  for (int32_t k = 0; k < classes; ++k) {
    int32_t rep = q->clist[k];
    if (q->clink[rep] == q->ncol) continue;
    int32_t len = q->adjlen[rep];
    std::memcpy(q->scratchlist, listof(q, rep), sizeof(int32_t) * (size_t)len);
    for (int32_t i = 0; i < len; ++i) setmark(q, q->scratchlist[i]);
    int64_t added = 0;
    for (int32_t e = q->clink[rep]; e != q->ncol; e = q->clink[e]) {
      const int32_t *l = listof(q, e);
      for (int32_t i = 0; i < q->adjlen[e]; ++i) {
        int32_t z = l[i];
        if (ismarked(q, z)) continue;
        setmark(q, z);
        q->scratchlist[len++] = z;
        added += q->weight[z];
      }
      removenode(q, e);
    }
    for (int32_t i = 0; i < len; ++i) clearmark(q, q->scratchlist[i]);
    if (len > q->adjlen[rep]) writelist(q, rep, q->scratchlist, len);
    q->wlater[rep] += static_cast<int32_t>(added);
  }
  secend(q, 9, t0, 0);
}

void dropgoneelements(qgrapht *q, int32_t first) {
  for (int32_t y = first; y < q->partend; ++y) {
    int32_t *l = listof(q, y);
    int32_t start = q->adjlen[y] - q->nelem[y], w = start;
    for (int32_t i = start; i < q->adjlen[y]; ++i)
      if (q->status[l[i]] == SYMORD_ELEMENT) l[w++] = l[i];
    q->nelem[y] = w - start;
    q->adjlen[y] = w;
  }
}

// An eliminated node whose list is exactly its later-node section becomes an
// element of those nodes.
void orderisolated(qgrapht *q, int32_t y) {
  appendorder(q, y);
  q->status[y] = SYMORD_ELEMENT;
  int64_t wl = 0;
  const int32_t *l = listof(q, y);
  for (int32_t i = 0; i < q->adjlen[y]; ++i) wl += q->weight[l[i]];
  q->wlater[y] = static_cast<int32_t>(wl);
  q->wcur[y] = 0;
  q->nlater[y] = q->nelem[y] = 0;
  waiton(q, y, l, q->adjlen[y]);
}

// Approximate degree and clique weight of variable y from its sections.
void firstscore(qgrapht *q, int32_t y) {
  const int32_t *l = listof(q, y);
  int64_t w = q->weight[y], d = w, c = w;
  int32_t nvar = q->adjlen[y] - q->nelem[y];
  for (int32_t i = 0; i < nvar; ++i) d += q->weight[l[i]];
  for (int32_t i = nvar; i < q->adjlen[y]; ++i) {
    int32_t e = l[i];
    int64_t we = static_cast<int64_t>(q->wcur[e]) + q->wlater[e];
    d += we - w;
    c = std::max(c, we);
  }
  bucketinsert(q, y, scorekey(q, d, w, c));
}

// Variables whose lists hold only identical element sections are merged.
void setupsupervariables(qgrapht *q, int32_t first) {
  int64_t t0 = secstart(q);
  int32_t ncand = 0;
  for (int32_t y = first; y < q->partend; ++y)
    if (isvar(q, y) && q->nlater[y] == 0 && q->nelem[y] > 0 && q->adjlen[y] == q->nelem[y]) {
      q->clist[ncand++] = y;
      q->lens[y] = q->adjlen[y];
    }
  int32_t classes = ncand;
  if (ncand >= 2)
    dupsub_find(q->sysenv, q->ncol, q->nrow, q->adjstart, q->lens, q->adj, nullptr, &classes,
                q->clist, q->clink, q->ncol, q->ccursor, q->nrow, q->dmark);
  secend(q, 11, t0, 0);
  if (ncand < 2) return;
  t0 = secstart(q);
  for (int32_t k = 0; k < classes; ++k) {
    int32_t rep = q->clist[k];
    for (int32_t x = q->clink[rep]; x != q->ncol;) {
      int32_t nx = q->clink[x];
      bucketremove(q, x);
      mergeinto(q, rep, x);
      x = nx;
    }
  }
  secend(q, 12, t0, 0);
}

void setuppart(qgrapht *q) {
  int32_t first = q->nordered;
  int64_t t0 = secstart(q);
  q->worksetup = 0;
  if (q->partend - first == 1) {
    int32_t x = first;
    int32_t *l = listof(q, x), w = 0;
    for (int32_t i = 0; i < q->adjlen[x]; ++i) {
      int32_t z = l[i];
      if (z >= q->partend && islive(q, z)) l[w++] = z;
    }
    q->nlater[x] = w;
    int32_t ne = 0;
    for (int32_t e = q->waithead[x]; e != q->ncol; e = q->waitnext[e])
      if (q->status[e] == SYMORD_ELEMENT) {
        SYSENV_ASSERT(q->sysenv, w < capacity(q, x));
        l[w++] = e;
        ++ne;
      }
    q->nelem[x] = ne;
    q->adjlen[x] = w;
    bucketinsert(q, x, 0);
    secend(q, 4, t0, 0);
    return;
  }
  int64_t t1 = secstart(q);
  int32_t nupd = pickupelements(q, first);
  rebuildpartlists(q, first, nupd);
  mergeidenticalelements(q, nupd);
  dropgoneelements(q, first);
  secend(q, 6, t1, q->worksetup);
  int64_t pickwork = q->worksetup;
  t1 = secstart(q);
  int64_t scorework = 0;
  for (int32_t y = first; y < q->partend; ++y) {
    if (!isvar(q, y)) continue;
    scorework += 68 * static_cast<int64_t>(q->adjlen[y]);
    if (q->adjlen[y] == q->nlater[y]) {
      orderisolated(q, y);
    } else {
      firstscore(q, y);
      scorework += 192;
    }
  }
  secend(q, 8, t1, scorework);
  q->worksetup = pickwork + scorework;
  secend(q, 5, t0, q->worksetup);
  setupsupervariables(q, first);
  secend(q, 4, t0, q->worksetup);
}

// ---- group elimination ---------------------------------------------------------

// Eliminates at once an independent set of untouched variables of score L
// when they share their neighbours heavily. Returns true when it did.
bool groupeliminate(qgrapht *q, int32_t level) {
  int64_t t0 = secstart(q);
  int32_t ncand = 0, nneigh = 0;
  int64_t s = 0, u = 0;
  for (int32_t x = q->buckethead[level]; x != q->ncol; x = q->bucketnext[x]) {
    if (ismarked(q, x) || q->score[x] != level || q->nelem[x] != 0) continue;
    q->cand[ncand++] = x;
    setmark(q, x);
    const int32_t *l = listof(q, x);
    for (int32_t i = 0; i < q->adjlen[x]; ++i) {
      int32_t z = l[i];
      if (i >= q->nlater[x] && !isvar(q, z)) continue;
      s += q->weight[z];
      if (!ismarked(q, z)) {
        setmark(q, z);
        u += q->weight[z];
        q->scratchlist[nneigh++] = z;
      }
    }
  }
  for (int32_t k = 0; k < nneigh; ++k) clearmark(q, q->scratchlist[k]);
  if (ncand < 2 || s <= 10 * u) {
    for (int32_t k = 0; k < ncand; ++k) clearmark(q, q->cand[k]);
    secend(q, 15, t0, 0);
    return false;
  }
  // Neighbours in the part: the candidates move into their element section.
  int32_t *tmp = q->scratchcount;
  for (int32_t k = 0; k < nneigh; ++k) {
    int32_t y = q->scratchlist[k];
    if (y >= q->partend) continue;
    int32_t *l = listof(q, y);
    int32_t nl = q->nlater[y], nv = q->adjlen[y] - q->nelem[y], w = nl, ncands = 0;
    int64_t wc = 0, wl = 0;
    for (int32_t i = 0; i < nl; ++i) wl += q->weight[l[i]];
    for (int32_t i = nl; i < nv; ++i) {
      int32_t z = l[i];
      if (!isvar(q, z)) continue;
      if (ismarked(q, z)) {
        tmp[ncands++] = z;
      } else {
        l[w++] = z;
        wc += q->weight[z];
      }
    }
    int32_t ne = 0;
    for (int32_t i = nv; i < q->adjlen[y]; ++i)
      if (iselement(q, l[i])) {
        l[w++] = l[i];
        ++ne;
      }
    for (int32_t k2 = 0; k2 < ncands; ++k2) l[w++] = tmp[k2];
    q->nelem[y] = ne + ncands;
    q->adjlen[y] = w;
    q->wcur[y] = static_cast<int32_t>(wc);
    q->wlater[y] = static_cast<int32_t>(wl);
  }
  for (int32_t k = 0; k < ncand; ++k) {
    int32_t x = q->cand[k];
    bucketremove(q, x);
    appendorder(q, x);
    int32_t *l = listof(q, x), w = q->nlater[x];
    int64_t wl = 0, wc = 0;
    for (int32_t i = 0; i < q->nlater[x]; ++i) wl += q->weight[l[i]];
    for (int32_t i = q->nlater[x]; i < q->adjlen[x]; ++i)
      if (isvar(q, l[i])) {
        l[w++] = l[i];
        wc += q->weight[l[i]];
      }
    q->status[x] = SYMORD_ELEMENT;
    q->adjlen[x] = w;
    q->wlater[x] = static_cast<int32_t>(wl);
    q->wcur[x] = static_cast<int32_t>(wc);
    q->nlater[x] = q->nelem[x] = 0;
    waiton(q, x, l, w);
  }
  for (int32_t k = 0; k < nneigh; ++k) {
    int32_t y = q->scratchlist[k];
    if (y >= q->partend || !isvar(q, y)) continue;
    const int32_t *l = listof(q, y);
    int64_t w = q->weight[y];
    int64_t d = static_cast<int64_t>(q->wcur[y]) + w + q->wlater[y], c = w;
    for (int32_t i = q->adjlen[y] - q->nelem[y]; i < q->adjlen[y]; ++i) {
      int32_t e = l[i];
      if (!iselement(q, e)) continue;
      int64_t we = static_cast<int64_t>(q->wcur[e]) + q->wlater[e];
      d += we - w;
      c = std::max(c, we);
    }
    rescorevariable(q, y, d, c);
  }
  for (int32_t k = 0; k < ncand; ++k) clearmark(q, q->cand[k]);
  secend(q, 15, t0, 0);
  return true;
}

// ---- elimination of one pivot ----------------------------------------------------

// Builds Lp in scratchlist (members marked); returns its size and whether p
// had a live element entry.
int32_t buildnewelement(qgrapht *q, int32_t p, bool *hadelement) {
  int64_t t0 = secstart(q);
  int32_t nlp = 0;
  int32_t *lp = q->scratchlist;
  const int32_t *l = listof(q, p);
  int32_t nvar = q->adjlen[p] - q->nelem[p];
  *hadelement = false;
  for (int32_t i = nvar; i < q->adjlen[p]; ++i) {
    int32_t e = l[i];
    if (!iselement(q, e)) continue;
    *hadelement = true;
    const int32_t *le = listof(q, e);
    for (int32_t k = 0; k < q->adjlen[e]; ++k) {
      int32_t z = le[k];
      if (islive(q, z) && !ismarked(q, z)) {
        setmark(q, z);
        lp[nlp++] = z;
      }
    }
    removenode(q, e);
  }
  for (int32_t i = 0; i < nvar; ++i) {
    int32_t z = l[i];
    if (i < q->nlater[p] ? !ismarked(q, z) : (isvar(q, z) && !ismarked(q, z))) {
      setmark(q, z);
      lp[nlp++] = z;
    }
  }
  secend(q, 17, t0, 0);
  return nlp;
}

// Lp lies inside an existing element found by the hash of its member sum.
bool hashshortcut(qgrapht *q, int32_t p, int32_t nlp) {
  const int32_t *lp = q->scratchlist;
  int64_t sum = 0;
  for (int32_t k = 0; k < nlp; ++k) sum += lp[k];
  int32_t e = q->elemhash[sum % q->ncol];
  if (e == q->ncol || !iselement(q, e)) return false;
  int32_t nmarked = 0;
  const int32_t *le = listof(q, e);
  for (int32_t k = 0; k < q->adjlen[e]; ++k)
    if (islive(q, le[k]) && ismarked(q, le[k])) ++nmarked;
  if (nmarked != nlp) return false;
  for (int32_t k = 0; k < nlp; ++k) clearmark(q, lp[k]);
  clearmark(q, p);
  removenode(q, p);
  ++q->stat->val[9];
  return true;
}

// Rebuilds the lists of Lp's part members; returns the length of the
// re-score list. Mass-eliminated members lose their mark.
int32_t updatemembers(qgrapht *q, int32_t p, int32_t nlp, int32_t *nupd, int64_t *work) {
  const int32_t *lp = q->scratchlist;
  int32_t nres = 0;
  int64_t wcp = 0, wlp = 0;
  for (int32_t k = 0; k < nlp; ++k) {
    int32_t y = lp[k];
    if (y >= q->partend) {
      wlp += q->weight[y];
      continue;
    }
    int32_t *l = listof(q, y);
    int32_t len = q->adjlen[y], nl = q->nlater[y], nv = len - q->nelem[y], w = 0;
    int64_t h = 0, wl = 0, wc = 0;
    for (int32_t i = 0; i < len; ++i) h += l[i];
    *work += 68 * static_cast<int64_t>(len - nl);
    for (int32_t i = 0; i < nl; ++i) {
      int32_t z = l[i];
      if (!ismarked(q, z)) {
        l[w++] = z;
        wl += q->weight[z];
      }
    }
    int32_t newnl = w;
    for (int32_t i = nl; i < nv; ++i) {
      int32_t z = l[i];
      if (isvar(q, z) && !ismarked(q, z)) {
        l[w++] = z;
        wc += q->weight[z];
      }
    }
    int32_t nelem = 0;
    for (int32_t i = nv; i < len; ++i) {
      int32_t e = l[i];
      if (!iselement(q, e)) continue;
      l[w++] = e;
      ++nelem;
      if (!ismarked(q, e)) {
        setmark(q, e);
        q->upd[(*nupd)++] = e;
      }
    }
    if (w == 0) {
      // Mass elimination: y is adjacent to nothing but the new element.
      q->stat->val[16] += q->weight[y];
      bucketremove(q, y);
      appendorder(q, y);
      clearmark(q, y);
      removenode(q, y);
      continue;
    }
    SYSENV_ASSERT(q->sysenv, w < capacity(q, y));
    l[w++] = p;
    q->adjlen[y] = w;
    q->nlater[y] = newnl;
    q->nelem[y] = nelem + 1;
    q->wcur[y] = static_cast<int32_t>(wc);
    q->wlater[y] = static_cast<int32_t>(wl);
    q->hash[y] = h;
    q->rescore[nres++] = y;
    wcp += q->weight[y];
    *work += 196;
  }
  q->wcur[p] = static_cast<int32_t>(wcp);
  q->wlater[p] = static_cast<int32_t>(wlp);
  return nres;
}

// Elements adjacent to Lp: rebuilt, absorbed when inside Lp, else their
// weight outside Lp is recorded. Returns the largest weight inside Lp of a
// kept element.
int64_t updateelements(qgrapht *q, int32_t nupd, int64_t *work) {
  int64_t maxinside = 0;
  for (int32_t k = 0; k < nupd; ++k) {
    int32_t e = q->upd[k];
    clearmark(q, e);
    int32_t *l = listof(q, e), w = 0;
    int64_t wc = 0, wl = 0, oc = 0, ol = 0;
    int32_t len = q->adjlen[e];
    for (int32_t i = 0; i < len; ++i) {
      int32_t z = l[i];
      bool below = z < q->partend;
      if (below ? !isvar(q, z) : !islive(q, z)) continue;
      l[w++] = z;
      int64_t wz = q->weight[z];
      (below ? wc : wl) += wz;
      if (!ismarked(q, z)) (below ? oc : ol) += wz;
    }
    *work += 68 * static_cast<int64_t>(len) + 4 * static_cast<int64_t>(w) + 68;
    q->adjlen[e] = w;
    q->nelem[e] = 0;
    q->wcur[e] = static_cast<int32_t>(wc);
    q->wlater[e] = static_cast<int32_t>(wl);
    if (oc + ol == 0) {
      removenode(q, e);
      ++q->stat->val[10];
      continue;
    }
    q->outcur[e] = static_cast<int32_t>(oc);
    q->outlater[e] = static_cast<int32_t>(ol);
    maxinside = std::max(maxinside, wc + wl - oc - ol);
  }
  return maxinside;
}

bool samelists(qgrapht *q, int32_t a, int32_t b) {
  if (q->adjlen[a] != q->adjlen[b]) return false;
  return std::memcmp(listof(q, a), listof(q, b), sizeof(int32_t) * (size_t)q->adjlen[a]) == 0;
}

void mergemarked(qgrapht *q, int32_t rep, int32_t x) {
  bucketremove(q, x);
  clearmark(q, x);
  mergeinto(q, rep, x);
}

// Members of Lp with equal list hashes are checked for identical lists and
// merged into supervariables.
void updatesupervariables(qgrapht *q, int32_t nres) {
  int32_t m = 0;
  for (int32_t k = 0; k < nres; ++k)
    if (isvar(q, q->rescore[k])) q->rescore[m++] = q->rescore[k];
  if (m < 2) return;
  int64_t t0 = secstart(q);
  for (int32_t k = 0; k < m; ++k) q->gkeys[k] = q->hash[q->rescore[k]];
  int32_t ngroups = 0;
  ivec_groupbykey64(q->sysenv, m, q->gkeys, &ngroups, q->gheads, q->gnext, q->gwork);
  if (ngroups < m) {
    for (int32_t g = 0; g < ngroups; ++g) {
      int32_t h = q->gheads[g];
      if (q->gnext[h] == m) continue;
      int32_t size = 0;
      for (int32_t i = h; i != m; i = q->gnext[i]) {
        SYSENV_ASSERT(q->sysenv, q->gkeys[i] == q->gkeys[h]);
        q->clist[size++] = q->rescore[i];
      }
      if (size == 2) {
        if (samelists(q, q->clist[0], q->clist[1])) mergemarked(q, q->clist[0], q->clist[1]);
        continue;
      }
      for (int32_t i = 0; i < size; ++i) q->lens[q->clist[i]] = q->adjlen[q->clist[i]];
      int32_t classes = size;
      dupsub_find(q->sysenv, q->ncol, q->nrow, q->adjstart, q->lens, q->adj, nullptr, &classes,
                  q->clist, q->clink, q->ncol, q->ccursor, q->nrow, q->dmark);
      for (int32_t c = 0; c < classes; ++c) {
        int32_t rep = q->clist[c];
        for (int32_t x = q->clink[rep]; x != q->ncol;) {
          int32_t nx = q->clink[x];
          mergemarked(q, rep, x);
          x = nx;
        }
      }
    }
  }
  secend(q, 21, t0, 0);
}

// New scores of Lp's part members; compacts Lp to the members still marked.
int32_t updatescores(qgrapht *q, int32_t p, int32_t nlp) {
  int64_t t0 = secstart(q);
  int32_t *lp = q->scratchlist;
  int64_t wp = static_cast<int64_t>(q->wcur[p]) + q->wlater[p];
  clearmark(q, p);
  int32_t m = 0;
  for (int32_t k = 0; k < nlp; ++k) {
    int32_t y = lp[k];
    if (!ismarked(q, y)) continue;
    clearmark(q, y);
    lp[m++] = y;
    if (y >= q->partend) continue;
    const int32_t *l = listof(q, y);
    int64_t d = static_cast<int64_t>(q->wcur[y]) + q->wlater[y] + wp, c = wp;
    for (int32_t i = q->adjlen[y] - q->nelem[y]; i < q->adjlen[y] - 1; ++i) {
      int32_t e = l[i];
      if (!iselement(q, e)) continue;
      d += static_cast<int64_t>(q->outcur[e]) + q->outlater[e];
      c = std::max(c, static_cast<int64_t>(q->wcur[e]) + q->wlater[e]);
    }
    rescorevariable(q, y, d, c);
  }
  secend(q, 22, t0, 0);
  return m;
}

void finishelement(qgrapht *q, int32_t p, int32_t nlp, int32_t oldlen, int64_t maxinside) {
  int64_t t0 = secstart(q);
  const int32_t *lp = q->scratchlist;
  int64_t wp = static_cast<int64_t>(q->wcur[p]) + q->wlater[p];
  if (nlp == 0 || (nlp == 1 && lp[0] < q->ncol)) {
    removenode(q, p);
  } else if (wp == maxinside) {
    removenode(q, p);
    ++q->stat->val[11];
  } else {
    waiton(q, p, lp, nlp);
    q->nlater[p] = q->nelem[p] = 0;
    if (nlp <= oldlen) {
      std::memcpy(listof(q, p), lp, sizeof(int32_t) * (size_t)nlp);
      q->adjlen[p] = nlp;
    } else {
      writelist(q, p, lp, nlp);
      int64_t sum = 0;
      for (int32_t k = 0; k < nlp; ++k) sum += lp[k];
      q->elemhash[sum % q->ncol] = p;
    }
  }
  secend(q, 25, t0, 0);
}

void pivotstep(qgrapht *q) {
  int64_t t0 = secstart(q);
  while (q->minbucket < q->maxbucket && q->buckethead[q->minbucket] == q->ncol) ++q->minbucket;
  secend(q, 16, t0, 0);
  int32_t p = q->buckethead[q->minbucket];
  SYSENV_ASSERT(q->sysenv, p != q->ncol);
  bucketremove(q, p);
  appendorder(q, p);
  q->status[p] = SYMORD_ELEMENT;
  setmark(q, p);
  int32_t oldlen = q->adjlen[p];
  bool hadelement;
  int32_t nlp = buildnewelement(q, p, &hadelement);
  if (!hadelement && hashshortcut(q, p, nlp)) return;
  q->stat->val[14] = std::max<int64_t>(q->stat->val[14], nlp);
  t0 = secstart(q);
  int64_t work = 0;
  int32_t nupd = 0;
  int32_t nres = updatemembers(q, p, nlp, &nupd, &work);
  int64_t maxinside = updateelements(q, nupd, &work);
  secend(q, 18, t0, work);
  if (nres >= 2) updatesupervariables(q, nres);
  nlp = updatescores(q, p, nlp);
  finishelement(q, p, nlp, oldlen, maxinside);
}

}  // namespace

static int32_t symord_orderpart(qgrapht *q) {
  int64_t t0 = secstart(q);
  setuppart(q);
  int32_t level = 0;
  while (q->nordered < q->partend) {
    if (level < q->minbucket) {
      level = q->minbucket;
      if (level <= q->maxbucket && q->buckethead[level] != q->ncol && groupeliminate(q, level))
        continue;
      continue;
    }
    pivotstep(q);
  }
  // Parts end with empty buckets; the next part starts from bucket 0.
  q->minbucket = 0;
  q->maxbucket = std::max(q->maxbucket, 0);
  q->buckethead[0] = q->ncol;
  secend(q, 3, t0, q->worksetup);
  return 0;
}

namespace {

struct coreallocs {
  void *p[40];
  int32_t count = 0;
};

template <typename T>
T *take(bufenv *b, coreallocs *a, int64_t n, bool *ok) {
  T *x = ORD_BUFALLOC(b, n > 0 ? n : 1, T);
  if (!x) *ok = false;
  a->p[a->count++] = x;
  return x;
}

}  // namespace

int32_t symord_computepermutationcore(sysenvt *sys, bufenv *buf, bufenv *buf2,
                                      const int32_t *iparam, int32_t nrow, int32_t ncol,
                                      int32_t npar, const int32_t *partsize, int32_t *adjlen,
                                      int64_t *adjstart, int32_t *adj, int32_t *weight,
                                      int32_t *perm, symord_stat *stat) {
  int64_t tstart = osutil_now();
  int32_t printlevel = iparam[SYMORD_IPAR_PRINT_LEVEL];
  if (printlevel >= 10) {
    sysenv_printf(sys, "%s(%d): %s\n", __FILE__, __LINE__, "begin symord_computepermutationcore");
    sysenv_printf(sys, "nrow: %d ncol: %d npar: %d order method: %d\n", nrow, ncol, npar,
                  iparam[SYMORD_IPAR_ORDER_METHOD]);
  }
  qgrapht qs{};
  qgrapht *q = &qs;
  q->sysenv = sys;
  q->buf = buf;
  q->buf2 = buf2;
  q->iparam = iparam;
  q->nrow = nrow;
  q->ncol = ncol;
  q->adjlen = adjlen;
  q->adjstart = adjstart;
  q->adj = adj;
  q->weight = weight;
  q->perm = perm;
  q->stat = stat;
  int64_t t0 = secstart(q);
  for (int32_t i = 0; i < nrow; ++i) q->totweight += weight[i];
  int64_t t = q->totweight;
  coreallocs a, a2;
  bool ok = true;
  q->status = take<uint8_t>(buf, &a, ncol, &ok);
  int32_t **nodearrays[] = {&q->score,      &q->nlater,     &q->nelem,    &q->wcur,
                            &q->wlater,     &q->waithead,   &q->waitnext, &q->nextnode,
                            &q->prevnode,   &q->svnext,     &q->bucketnext, &q->bucketprev,
                            &q->elemhash,   &q->outcur,     &q->outlater, &q->cand,
                            &q->clist,      &q->clink,      &q->ccursor,  &q->lens,
                            &q->upd,        &q->rescore,    &q->gheads,   &q->gnext};
  for (int32_t **arr : nodearrays) *arr = take<int32_t>(buf, &a, ncol + 1, &ok);
  q->gwork = take<int32_t>(buf, &a, 2 * static_cast<int64_t>(ncol) + 1, &ok);
  q->buckethead = take<int32_t>(buf, &a, 2 * t + 1, &ok);
  q->scratchcount = take<int32_t>(buf, &a, nrow, &ok);
  q->scratchlist = take<int32_t>(buf, &a, nrow, &ok);
  q->hash = take<int64_t>(buf, &a, ncol, &ok);
  q->gkeys = take<int64_t>(buf, &a, ncol, &ok);
  q->mark = take<uint32_t>(buf2, &a2, nrow / 32 + 1, &ok);
  q->dmark = take<int32_t>(buf2, &a2, nrow, &ok);
  int32_t result = 0;
  if (!ok) {
    sysenv_printf(sys, kOutOfSpace, __FILE__, __LINE__);
    result = 1;
  } else {
    std::memset(q->mark, 0, sizeof(uint32_t) * (size_t)(nrow / 32 + 1));
    std::memset(q->dmark, 0, sizeof(int32_t) * (size_t)(nrow > 0 ? nrow : 1));
    if (ncol > 0) {
      q->storecap = q->storefree = adjstart[ncol - 1] + adjlen[ncol - 1];
      for (int32_t i = 0; i < ncol; ++i) {
        q->status[i] = SYMORD_VARIABLE;
        q->nelem[i] = 0;
        q->nlater[i] = 0;
        q->waithead[i] = q->svnext[i] = q->elemhash[i] = ncol;
        q->prevnode[i] = i == 0 ? ncol : i - 1;
        q->nextnode[i] = i + 1;
        // Drop the diagonal entry.
        int32_t *l = adj + adjstart[i];
        int32_t k = 0;
        while (k < adjlen[i] && l[k] < i) ++k;
        if (k < adjlen[i] && l[k] == i) {
          std::memmove(l + k, l + k + 1, sizeof(int32_t) * (size_t)(adjlen[i] - k - 1));
          --adjlen[i];
        }
      }
      q->firstnode = 0;
      q->lastnode = ncol - 1;
    }
    q->buckethead[0] = ncol;
    q->minbucket = q->maxbucket = 0;
    stat->val[1] = npar;
    stat->val[3] = npar > 0 ? partsize[npar - 1] : 0;
    secend(q, 2, t0, 0);
    for (int32_t k = 0; k < npar && result == 0; ++k) {
      stat->val[2] = std::max<int64_t>(stat->val[2], partsize[k]);
      q->partend += partsize[k];
      result = symord_orderpart(q);
    }
  }
  for (int32_t k = a2.count - 1; k >= 0; --k) ORD_BUFFREE(buf2, a2.p[k]);
  for (int32_t k = a.count - 1; k >= 0; --k) ORD_BUFFREE(buf, a.p[k]);
  if (iparam[SYMORD_IPAR_TIMING] >= 1) osutil_accumelapsed(&stat->ticks[1], tstart);
  stat->calls[1] = 1;
  stat->work[1] = 0;
  if (printlevel >= 10)
    sysenv_printf(sys, "%s(%d): %s\n", __FILE__, __LINE__, "end symord_computepermutationcore");
  return result;
}
