// Symbolic analysis of the sparse Cholesky object: from the ordering step's
// panels and solve blocks and the permuted strict lower pattern, the storage
// layout of the factor, the row lists of every panel (supernodal symbolic
// factorization), the supernodal tree, the pull lists, the worker lists of
// the parallel factorization, the solve maps and the analysis statistics.
//
// Status 0, or 1 when memory runs out (the object then has n = 0). A panel
// with fewer rows than columns, or a supernode whose computed row count
// differs from the ordering's, is fatal: the ordering does not belong to the
// pattern.
#include <algorithm>
#include <cstring>

#include "cpub/bitvec.h"
#include "cpub/dbg.h"
#include "math/spchol/spchol_detail.h"

namespace {

// Work arrays of one analysis.
struct anwork {
  int32_t *chead = nullptr;   // per panel: first child supernode (first panel), -1 none
  int32_t *cnext = nullptr;   // per panel: next sibling
  int32_t *mark = nullptr;    // n bits
  int32_t *srccount = nullptr;
  int64_t *srcstart = nullptr;
  int32_t *srclist = nullptr;
  double *subtreework = nullptr;
  int32_t *work = nullptr;  // 11 n + 7 for the pull lists and the worker lists
  int64_t worksize = 0;
};

void free_work(spcholt *o, anwork &w)
{
  SPCHOL_BUFFREE(o, w.work);
  SPCHOL_BUFFREE(o, w.subtreework);
  SPCHOL_BUFFREE(o, w.srclist);
  SPCHOL_BUFFREE(o, w.srcstart);
  SPCHOL_BUFFREE(o, w.srccount);
  SPCHOL_BUFFREE(o, w.mark);
  SPCHOL_BUFFREE(o, w.cnext);
  SPCHOL_BUFFREE(o, w.chead);
}

int32_t failed(spcholt *o)
{
  o->n = 0;
  o->npanels = 0;
  o->iinf[1] = 0;
  for (int32_t i = 3; i <= 22; ++i) o->iinf[i] = 0;
  o->iinf[24] = 0;
  o->iinf[25] = 0;
  o->liinf[1] = 0;
  o->liinf[3] = 0;
  return SPCHOL_ERR_SPACE;
}

// Grows the row-index and value stores; they never shrink.
bool grow_stores(spcholt *o, int64_t rowtotal, int64_t valtotal, int32_t a)
{
  sysenvt *env = o->env;
  if (o->rowcap < rowtotal) {
    SYSENV_FREE(env, o->rowidx);
    o->rowcap = 0;
    o->rowidx = SYSENV_ALLOC(env, rowtotal, int32_t);
    if (!o->rowidx) return false;
    o->rowcap = rowtotal;
  }
  if (o->valcap < valtotal || !o->valblock) {
    SYSENV_FREE(env, o->valblock);
    o->valcap = 0;
    o->values = nullptr;
    o->valblock = sysenv_alloc(env, __FILE__, __LINE__, valtotal + a, sizeof(double));
    if (!o->valblock) return false;
    const uintptr_t bytes = static_cast<uintptr_t>(a) * sizeof(double);
    const uintptr_t raw = reinterpret_cast<uintptr_t>(o->valblock);
    o->values = reinterpret_cast<double *>((raw + bytes - 1) / bytes * bytes);
    SYSENV_ASSERT(env, reinterpret_cast<uintptr_t>(o->values) % bytes == 0);
    o->valcap = valtotal;
  }
  return true;
}

bool alloc_sched(spcholt *o, int32_t np, int32_t c)
{
  sysenvt *env = o->env;
  auto *s = static_cast<spchol_sched *>(
      sysenv_allocalign(env, __FILE__, __LINE__, sizeof(spchol_sched), 64));
  if (!s) return false;
  std::memset(s, 0, sizeof(*s));
  o->sched = s;
  // Every array gets at least one entry, so that an empty factor has them.
  const int32_t p1 = np + 1, c1 = c + 1;
  s->toend = SYSENV_ALLOC(env, p1, int32_t);
  s->position = SYSENV_ALLOC(env, p1, int32_t);
  s->counters = sysatomic_create(env, np);
  s->parent = SYSENV_ALLOC(env, p1, int32_t);
  s->childcount = SYSENV_ALLOC(env, p1, int32_t);
  s->childstart = SYSENV_ALLOC(env, p1, int32_t);
  s->childlist = SYSENV_ALLOC(env, p1, int32_t);
  s->leaves = SYSENV_ALLOC(env, p1, int32_t);
  // One group more than panels: an empty factor still has its one group.
  s->groupstart = SYSENV_ALLOC(env, p1 + 1, int32_t);
  s->grouplist = SYSENV_ALLOC(env, p1, int32_t);
  s->blockfirst = SYSENV_ALLOC(env, c1, int32_t);
  s->blockparent = SYSENV_ALLOC(env, c1, int32_t);
  s->blockchildstart = SYSENV_ALLOC(env, c1, int32_t);
  s->blockchildlist = SYSENV_ALLOC(env, c1, int32_t);
  s->largeleaves = SYSENV_ALLOC(env, c1, int32_t);
  const bool ok = s->toend && s->position && s->counters && s->parent && s->childcount &&
                  s->childstart && s->childlist && s->leaves && s->groupstart && s->grouplist &&
                  s->blockfirst && s->blockparent && s->blockchildstart && s->blockchildlist &&
                  s->largeleaves;
  if (!ok) spchol_reset(o);
  return ok;
}

// Solve blocks: children, roots, leaves, the leading small blocks and the
// large leaves.
void block_tree(spcholt *o, int32_t c, const int32_t *blockfirst, const int32_t *blockparent)
{
  sysenvt *env = o->env;
  spchol_sched *s = o->sched;
  s->nblocks = c;
  std::memcpy(s->blockfirst, blockfirst, sizeof(int32_t) * (c + 1));
  if (c > 0) std::memcpy(s->blockparent, blockparent, sizeof(int32_t) * c);
  int32_t *cs = s->blockchildstart;
  for (int32_t k = 0; k <= c; ++k) cs[k] = 0;
  for (int32_t k = 0; k < c; ++k)
    if (s->blockparent[k] != c) {
      SYSENV_ASSERT(env, s->blockparent[k] > k && s->blockparent[k] < c);
      ++cs[s->blockparent[k] + 1];
    }
  for (int32_t k = 0; k < c; ++k) cs[k + 1] += cs[k];
  int32_t roots = 0, leaves = 0;
  {
    int32_t *fill = s->largeleaves;  // borrowed as the fill positions
    for (int32_t k = 0; k < c; ++k) fill[k] = cs[k];
    for (int32_t k = 0; k < c; ++k)
      if (s->blockparent[k] != c) s->blockchildlist[fill[s->blockparent[k]]++] = k;
  }
  for (int32_t k = 0; k < c; ++k) {
    roots += s->blockparent[k] == c;
    leaves += cs[k + 1] == cs[k];
  }
  SYSENV_ASSERT(env, roots <= c);
  s->nrootblocks = roots;
  s->nleafblocks = leaves;
  int32_t b = 0;
  for (; b < c; ++b) {
    if (s->blockparent[b] != c || cs[b + 1] != cs[b]) break;
    int64_t entries = 0;
    for (int32_t p = s->blockfirst[b]; p < s->blockfirst[b + 1] && entries < 10000;
         p += s->toend[p]) {
      const int64_t W = spchol_superwidth(o, p);
      entries += o->rows[p] * W - W * (W - 1) / 2;
    }
    if (entries >= 10000) break;
  }
  s->nsmall = b;
  int32_t nlarge = 0;
  for (int32_t k = b; k < c; ++k) {
    bool leaf = true;
    for (int32_t q = cs[k]; q < cs[k + 1]; ++q) leaf = leaf && s->blockchildlist[q] < b;
    if (leaf) s->largeleaves[nlarge++] = k;
  }
  s->nlargeleaves = nlarge;
  s->parallel = o->numthreads != 1;
}

// Row list of the supernode starting at panel p0, built in p0's row storage:
// its own columns, then the union of its columns' pattern rows and its
// children's rows below it.
void super_rows(spcholt *o, int32_t p0, const int32_t *cnt, const int64_t *start,
                const int32_t *rows, anwork &w)
{
  const int32_t n = o->n;
  const int32_t s = spchol_pfirst(o, p0);
  const int32_t W = spchol_superwidth(o, p0), R = o->rows[p0];
  int32_t *list = o->rowidx + o->rowoffset[p0];
  int32_t count = 0;
  for (int32_t j = s; j < s + W; ++j) list[count++] = j;
  if (s + R == n) {
    for (int32_t i = s + W; i < n; ++i) list[count++] = i;
    return;
  }
  auto add = [&](int32_t i) {
    if (i < s + W || bitvec_get(w.mark, i)) return;
    if (count >= R) {
      ++count;
      return;
    }
    w.mark[i >> 5] |= static_cast<int32_t>(1u << (i & 31));
    list[count++] = i;
  };
  for (int32_t j = s; j < s + W; ++j)
    for (int64_t p = start[j]; p < start[j] + cnt[j]; ++p) add(rows[p]);
  for (int32_t ch = w.chead[p0]; ch >= 0; ch = w.cnext[ch]) {
    const int32_t *cl = o->rowidx + o->rowoffset[ch];
    for (int32_t k = 0; k < o->rows[ch]; ++k) add(cl[k]);
  }
  if (count != R) {
    dbg_printintarray(o->env, "list", std::min(count, R), list);
    sysenv_fatal(o->env, __FILE__, __LINE__, "j: %d super: %d d: %d computed value: %d", s, p0, R,
                 count);
  }
  bitvec_clearlisted(R - W, w.mark, list + W);
}

// Supernodal symbolic factorization: row lists of every panel, children
// linked under their parents as they are found.
void symbolic(spcholt *o, const int32_t *cnt, const int64_t *start, const int32_t *rows,
              anwork &w)
{
  const spchol_sched *s = o->sched;
  const int32_t np = o->npanels, maxnc = o->maxnc, n = o->n;
  for (int32_t p = 0; p < np; ++p) w.chead[p] = -1;
  for (int32_t p0 = 0; p0 < np; p0 += s->toend[p0]) {
    super_rows(o, p0, cnt, start, rows, w);
    const int32_t W = spchol_superwidth(o, p0), R = o->rows[p0];
    const int32_t *list = o->rowidx + o->rowoffset[p0];
    int32_t lowest = n;
    for (int32_t k = W; k < R; ++k) lowest = std::min(lowest, list[k]);
    if (lowest < n) {
      int32_t parent = o->colpanel[lowest];
      parent -= s->position[parent] - 1;
      w.cnext[p0] = w.chead[parent];
      w.chead[parent] = p0;
    }
  }
  (void)maxnc;
}

// Copies the first panel's list (from each later panel's first column on)
// into the later panels of a supernode, and writes the border entries.
void panel_lists(spcholt *o, int32_t p0)
{
  const spchol_sched *s = o->sched;
  const int32_t *list = o->rowidx + o->rowoffset[p0];
  const int32_t first = list[0];
  for (int32_t q = p0; q < p0 + s->toend[p0]; ++q) {
    int32_t *ql = o->rowidx + o->rowoffset[q];
    const int32_t shift = spchol_pfirst(o, q) - first;
    if (q != p0) std::memmove(ql, list + shift, sizeof(int32_t) * o->rows[q]);
    for (int32_t k = 0; k < o->maxnc; ++k) ql[o->rows[q] + k] = o->n + k;
  }
}

// The supernodal tree: parents, children in increasing order, roots, leaves.
void super_tree(spcholt *o)
{
  sysenvt *env = o->env;
  spchol_sched *s = o->sched;
  const int32_t np = o->npanels, n = o->n;
  for (int32_t p = 0; p < np; ++p) {
    s->parent[p] = n;
    s->childcount[p] = 0;
  }
  for (int32_t p0 = 0; p0 < np; p0 += s->toend[p0]) {
    const int32_t W = spchol_superwidth(o, p0);
    if (o->rows[p0] == W) continue;
    int32_t q = o->colpanel[spchol_prows(o, p0)[W]];
    q -= s->position[q] - 1;
    SYSENV_ASSERT(env, q > p0 && q < np);
    s->parent[p0] = q;
    ++s->childcount[q];
  }
  s->childstart[0] = 0;
  for (int32_t p = 0; p < np; ++p) s->childstart[p + 1] = s->childstart[p] + s->childcount[p];
  int32_t *fill = s->leaves;  // borrowed as fill positions, rewritten below
  for (int32_t p = 0; p < np; ++p) fill[p] = s->childstart[p];
  for (int32_t p0 = 0; p0 < np; p0 += s->toend[p0])
    if (s->parent[p0] != n) s->childlist[fill[s->parent[p0]]++] = p0;
  s->nroots = 0;
  s->nleaves = 0;
  for (int32_t p0 = 0; p0 < np; p0 += s->toend[p0]) {
    s->nroots += s->parent[p0] == n;
    if (s->childcount[p0] == 0) s->leaves[s->nleaves++] = p0;
  }
}

// Per target panel, the supernodes (first panels) with rows in its columns.
bool source_lists(spcholt *o, anwork &w)
{
  sysenvt *env = o->env;
  const spchol_sched *s = o->sched;
  const int32_t np = o->npanels;
  for (int32_t p = 0; p < np; ++p) w.srccount[p] = 0;
  int64_t total = 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (int32_t p0 = 0; p0 < np; p0 += s->toend[p0]) {
      const int32_t *list = spchol_prows(o, p0);
      int32_t last = -1;
      for (int32_t k = spchol_superwidth(o, p0); k < o->rows[p0]; ++k) {
        const int32_t t = o->colpanel[list[k]];
        if (t == last) continue;
        last = t;
        SYSENV_ASSERT(env, t > p0);
        if (pass == 0) {
          ++w.srccount[t];
          ++total;
        } else {
          w.srclist[w.srcstart[t] + w.srccount[t]++] = p0;
        }
      }
    }
    if (pass == 0) {
      w.srclist = SPCHOL_BUF(o, total, int32_t);
      if (!w.srclist) return false;
      int64_t pos = 0;
      for (int32_t p = 0; p < np; ++p) {
        w.srcstart[p] = pos;
        pos += w.srccount[p];
        w.srccount[p] = 0;
      }
    }
  }
  return true;
}

// Estimated work of every supernode's subtree.
void subtree_work(spcholt *o, double *work)
{
  const spchol_sched *s = o->sched;
  const int32_t np = o->npanels;
  for (int32_t p = 0; p < np; ++p) work[p] = 0.0;
  for (int32_t p0 = 0; p0 < np; p0 += s->toend[p0]) {
    const double W = spchol_superwidth(o, p0), R = o->rows[p0];
    for (int32_t j = 0; j < W; ++j) work[p0] += (R - j) * 2.0 * j + (R - j);
    const int32_t *list = spchol_prows(o, p0);
    for (int32_t k = static_cast<int32_t>(W); k < R; ++k) {
      int32_t q = o->colpanel[list[k]];
      q -= s->position[q] - 1;
      work[q] += (R - k) * 2.0 * W;
    }
  }
  for (int32_t p0 = 0; p0 < np; p0 += s->toend[p0])
    if (s->parent[p0] != o->n) work[s->parent[p0]] += work[p0];
}

void statistics(spcholt *o, const int32_t *cnt)
{
  spchol_sched *s = o->sched;
  const int32_t np = o->npanels, n = o->n;
  for (int32_t i = 3; i <= 11; ++i) o->iinf[i] = 0;
  bigint *factorflops = &o->flops[1];
  bigint_zero(factorflops);
  for (int32_t p = 0; p < np; ++p) {
    const int32_t w = o->width[p], r = o->rows[p];
    int32_t cls = 0;
    while ((1 << cls) < w && cls < 8) ++cls;
    ++o->iinf[3 + cls];
    for (int32_t j = 0; j < w; ++j)
      bigint_adduint64(factorflops, static_cast<uint64_t>(r - j) * static_cast<uint64_t>(r - j));
  }
  bigint threshold;
  bigint_setint32(&threshold, 10000);
  s->factorthreads = bigint_compare(factorflops, &threshold) >= 0 ? o->numthreads : 1;
  SYSENV_ASSERT(o->env, s->factorthreads > 0);
  int32_t nsuper = 0, onechild = 0, lastsuper = 0;
  for (int32_t p0 = 0; p0 < np; p0 += s->toend[p0]) {
    ++nsuper;
    onechild += s->childcount[p0] == 1;
    lastsuper = p0;
  }
  bigint_zero(&o->flops[2]);
  bigint_zero(&o->flops[3]);
  if (np > 0) {
    const uint64_t RL = o->rows[lastsuper];
    const int32_t fL = spchol_pfirst(o, lastsuper);
    bigint_setuint64(&o->flops[3], RL);
    bigint_muluint64(&o->flops[3], RL);
    bigint_muluint64(&o->flops[3], RL);
    bigint_divuint64(&o->flops[3], 3);
    for (int32_t p0 = 0; p0 < np; p0 += s->toend[p0]) {
      const int32_t *list = spchol_prows(o, p0);
      const int32_t r = o->rows[p0];
      const int32_t k = static_cast<int32_t>(std::lower_bound(list, list + r, fL) - list);
      const uint64_t m = r - k, W = spchol_superwidth(o, p0);
      bigint_adduint64(&o->flops[2], (m + 1) * m * W);
    }
  }
  bigint_setint64(&o->flops[4], 2 * s->factorentries);
  o->liinf[3] = s->factorentries;
  bigint_setint64(&o->flops[5], s->nblocks > 0 ? s->workoffset[s->nblocks] : 0);
  o->iinf[1] = n;
  o->iinf[2] = s->maxdegree;
  o->iinf[12] = np;
  o->iinf[13] = nsuper;
  o->iinf[14] = s->nroots;
  o->iinf[15] = onechild;
  o->iinf[16] = s->nleaves;
  o->iinf[17] = np > 0 ? o->rows[lastsuper] : 0;
  o->iinf[18] = lastsuper;
  o->iinf[21] = s->ngroups;
  o->iinf[22] = s->nblocks;
  o->iinf[23] = s->nsmall;
  o->iinf[24] = s->nrootblocks;
  o->iinf[25] = s->nleafblocks;
  o->iinf[26] = s->nlargeleaves;
  if (cnt) {
    int64_t total = 0;
    for (int32_t j = 0; j < n; ++j) total += cnt[j];
    o->liinf[1] = total;
  } else {
    o->liinf[1] = static_cast<int64_t>(n) * (n + 1) / 2;
  }
}

// Storage of the factor: row-list and value totals, the largest panels.
struct layout {
  int64_t rowtotal = 0, valtotal = 0, entries = 0, maxpanel = 0;
  int32_t maxrows = 0, maxwidth = 0;
};

// A panel of width w > 1 starts on a multiple of a doubles; each takes its
// rows, its border rows and its side slots.
layout sizes(int32_t np, const int32_t *width, const int32_t *panelrows, int32_t maxnc,
             int32_t a)
{
  layout l;
  for (int32_t p = 0; p < np; ++p) {
    const int64_t w = width[p], r = panelrows[p];
    l.rowtotal += r + maxnc;
    if (w > 1) l.valtotal = (l.valtotal + a - 1) / a * a;
    l.valtotal += w * (r + maxnc + 1);
    l.entries += w * r - w * (w - 1) / 2;
    l.maxpanel = std::max(l.maxpanel, w * r);
    l.maxrows = std::max(l.maxrows, panelrows[p]);
    l.maxwidth = std::max(l.maxwidth, width[p]);
  }
  return l;
}

// The per-panel arrays of the object and the record, and the offsets of the
// row lists and values.
void panels(spcholt *o, int32_t n, int32_t np, const int32_t *width, const int32_t *panelrows,
            const int32_t *toend, bool dense, int32_t a)
{
  sysenvt *env = o->env;
  spchol_sched *s = o->sched;
  const int32_t maxnc = o->maxnc;
  o->n = n;
  o->npanels = np;
  o->nc = 0;
  int64_t roff = 0, voff = 0;
  int32_t col = 0;
  for (int32_t p = 0; p < np; ++p) {
    const int32_t w = width[p], r = panelrows[p];
    if (r < w) sysenv_fatal(env, __FILE__, __LINE__, "panel: %d d: %d w: %d", p, r, w);
    o->width[p] = w;
    o->rows[p] = r;
    s->toend[p] = toend[p];
    s->position[p] = (p > 0 && toend[p - 1] > 1) ? s->position[p - 1] + 1 : 1;
    for (int32_t j = col; j < col + w; ++j) o->colpanel[j] = p;
    o->rowoffset[p] = (dense && maxnc == 0) ? col : roff;
    roff += r + maxnc;
    if (w > 1) voff = (voff + a - 1) / a * a;
    o->valoffset[p] = voff;
    voff += static_cast<int64_t>(w) * (r + maxnc + 1);
    SYSENV_ASSERT(env, voff <= o->valcap);
    col += w;
  }
  SYSENV_ASSERT(env, col == n);
}

// Row lists of a dense matrix: every panel from its first column to n - 1;
// without border rows all panels share one list.
void dense_lists(spcholt *o)
{
  const int32_t n = o->n, np = o->npanels, maxnc = o->maxnc;
  for (int32_t p = 0, first = 0; p < np; first += o->width[p], ++p)
    SYSENV_ASSERT(o->env, o->rows[p] == n - first);
  if (maxnc == 0) {
    for (int32_t i = 0; i < n; ++i) o->rowidx[i] = i;
  } else {
    int32_t first = 0;
    for (int32_t p = 0; p < np; ++p) {
      int32_t *l = o->rowidx + o->rowoffset[p];
      for (int32_t i = first; i < n; ++i) l[i - first] = i;
      for (int32_t k = 0; k < maxnc; ++k) l[n - first + k] = n + k;
      first += o->width[p];
    }
  }
  o->sched->maxdegree = n - 1;
}

// Row lists of a sparse pattern: the symbolic factorization, then one sort
// of the lists that are not increasing, then the later panels' lists.
bool sparse_lists(spcholt *o, const int32_t *cnt, const int64_t *start, const int32_t *rows,
                  anwork &w)
{
  spchol_sched *s = o->sched;
  const int32_t n = o->n, np = o->npanels;
  systimert timer;
  spchol_tinfstart(o, 1, &timer);
  // The first column of every panel heads its list; it is read before the
  // lists are built.
  for (int32_t p = 0, first = 0; p < np; first += o->width[p], ++p)
    o->rowidx[o->rowoffset[p]] = first;
  s->maxdegree = 0;
  for (int32_t j = 0; j < n; ++j) s->maxdegree = std::max(s->maxdegree, cnt[j]);
  symbolic(o, cnt, start, rows, w);
  spchol_tinfstop(o, 1, 14, &timer);
  spchol_tinfstart(o, 1, &timer);
  int32_t nsuper = 0;
  for (int32_t p0 = 0; p0 < np; p0 += s->toend[p0]) {
    const int32_t W = spchol_superwidth(o, p0);
    w.srccount[nsuper] = o->rows[p0] - W;
    w.srcstart[nsuper] = o->rowoffset[p0] + W;
    ++nsuper;
  }
  const bool ok = spchol_sortcolumns(o, nsuper, n, w.srccount, w.srcstart, o->rowidx) ==
                  SPCHOL_OK;
  if (ok)
    for (int32_t p0 = 0; p0 < np; p0 += s->toend[p0]) panel_lists(o, p0);
  spchol_tinfstop(o, 1, 15, &timer);
  return ok;
}

// Worker lists: groups of subtrees by their work with the parallel flag,
// else one list of every leaf.
void worker_lists(spcholt *o, anwork &w)
{
  spchol_sched *s = o->sched;
  if (s->parallel) {
    subtree_work(o, w.subtreework);
    spchol_buildworkerlists(o, w.subtreework, 2 * o->numthreads, &s->ngroups, s->groupstart,
                            s->grouplist, w.worksize, w.work);
    return;
  }
  s->ngroups = 1;
  s->groupstart[0] = 0;
  for (int32_t k = 0; k < s->nleaves; ++k) s->grouplist[k] = s->leaves[k];
  s->groupstart[1] = s->nleaves;
}

bool alloc_work(spcholt *o, anwork &w)
{
  // At least one entry each, so that an empty factor gets its work too.
  const int32_t n = o->n, np = std::max(o->npanels, 1);
  w.chead = SPCHOL_BUF(o, np, int32_t);
  w.cnext = SPCHOL_BUF(o, np, int32_t);
  w.mark = SPCHOL_BUF(o, bitvec_numwords(n), int32_t);
  w.srccount = SPCHOL_BUF(o, np, int32_t);
  w.srcstart = SPCHOL_BUF(o, np, int64_t);
  w.subtreework = SPCHOL_BUF(o, np, double);
  w.worksize = 13 * static_cast<int64_t>(n) + 7;
  w.work = SPCHOL_BUF(o, w.worksize, int32_t);
  if (!w.chead || !w.cnext || !w.mark || !w.srccount || !w.srcstart || !w.subtreework ||
      !w.work)
    return false;
  bitvec_zero(n, w.mark);
  return true;
}

// Every step after the storage: row lists, supernodal tree, pull lists,
// worker lists, solve maps, statistics. False when memory runs out.
bool schedule(spcholt *o, const int32_t *cnt, const int64_t *start, const int32_t *rows,
              anwork &w)
{
  if (!alloc_work(o, w)) return false;
  if (cnt) {
    if (!sparse_lists(o, cnt, start, rows, w)) return false;
  } else {
    dense_lists(o);
  }
  systimert timer;
  spchol_tinfstart(o, 1, &timer);
  super_tree(o);
  spchol_tinfstop(o, 1, 16, &timer);
  if (!source_lists(o, w) ||
      spchol_buildpull(o, w.srccount, w.srcstart, w.srclist, w.worksize, w.work) != SPCHOL_OK)
    return false;
  worker_lists(o, w);
  if (spchol_buildsolvemaps(o) != SPCHOL_OK) return false;
  statistics(o, cnt);
  return true;
}

}  // namespace

int32_t spchol_analyze(spcholt *chol, int32_t n, const int32_t *cnt, const int64_t *start,
                       const int32_t *rows, int32_t npanels, const int32_t *width,
                       const int32_t *panelrows, const int32_t *toend, int32_t nblocks,
                       const int32_t *blockfirst, const int32_t *blockparent)
{
  sysenvt *env = chol->env;
  const int32_t level = chol->ipar[SPCHOL_IPAR_PROFILE];
  systimert timer;
  if (level >= 1) sysenv_timerstart(env, &timer);
  const int32_t np = npanels, a = chol->menv->blocksize;
  SYSENV_ASSERT(env, np >= 0 && np <= chol->capacity && n <= chol->capacity);
  SYSENV_ASSERT(env, nblocks >= 0 && nblocks <= std::max(np, 1));
  const bool dense = cnt == nullptr;
  if (dense) SYSENV_ASSERT(env, start == nullptr && rows == nullptr);
  const layout l = sizes(np, width, panelrows, chol->maxnc, a);
  bool ok = grow_stores(chol, l.rowtotal, l.valtotal, a);
  if (ok) {
    spchol_reset(chol);
    ok = alloc_sched(chol, np, nblocks);
  }
  if (ok) {
    spchol_sched *s = chol->sched;
    s->factorentries = l.entries;
    s->valuetotal = l.valtotal;
    s->maxrows = l.maxrows;
    s->maxwidth = l.maxwidth;
    s->maxpanel = l.maxpanel;
    panels(chol, n, np, width, panelrows, toend, dense, a);
    block_tree(chol, nblocks, blockfirst, blockparent);
    anwork w;
    ok = schedule(chol, cnt, start, rows, w);
    free_work(chol, w);
  }
  if (level >= 1) {
    sysenv_timeraccum(env, &chol->tinf[13], nullptr, &timer);
    ++chol->tinfcount[13];
  }
  return ok ? SPCHOL_OK : failed(chol);
}
