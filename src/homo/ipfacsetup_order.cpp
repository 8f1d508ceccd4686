// Orderings of the normal-matrix rows and the prediction of their cost: the
// fill-reducing ordering of the compressed graph expanded to rows, the
// symbolic cost of a row permutation (elimination tree, column counts,
// factor nonzeros and work Σ c(c+1) over the strictly lower column counts),
// and the evaluation of one candidate of the set-up, on the graph alone or
// on the augmented system of the rows with their column nodes, and the
// work of the dense-column part that the symbolic count does not see.
//
// Failure: 1 when scratch cannot be had or a step fails; an impossible
// result of the orderings is a fatal error with an empty message.
#include <algorithm>
#include <cstring>

#include "cpub/bufenv.h"
#include "cpub/osutil.h"
#include "cpub/spm32.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "homo/ipfacsetup.h"
#include "order/ordsvc.h"
#include "order/symord.h"
#include "order/symordcore.h"

int32_t ipfacsetup_progress(ipfact *f) { return ipfac_callprogress(f, 9) != 0 ? 1 : 0; }

int32_t ipfacsetup_mlorder(ipfact *f, const ipfacgrapht *g, int32_t *perm, int32_t *setaside) {
  sysenvt *env = f->env;
  SYSENV_ASSERT(env, f->cotton != nullptr);
  int32_t m = g->order;
  *setaside = 0;
  if (m == 0) return 0;
  if (m == 1) {
    perm[0] = 0;
    return 0;
  }
  int64_t t0 = osutil_now();
  systimert t92;
  ipfac_phasebegin(f, &t92);
  int32_t *label = ORD_BUFALLOC(f->buf, g->ncomp2 + 1, int32_t);
  if (!label) return 1;
  int32_t result = 0;
  if (f->iparam[IPFAC_IPAR_DUMPML] != 0) {
    SYSENV_ASSERT(env, g->ncomp == g->ncomp2);
    char file[512];
    symord_graphfilename(f->name ? f->name : "order", "-ml", sizeof file, file);
    sysenv_printf(env, "Write ML graph to %s\n", file);
    // A dump that cannot be written fails the ordering instead of the process.
    if (symord_writegraph(env, file, g->ncomp, g->cdeg, g->cstart, g->cadj, g->cweight) != 0)
      result = 1;
    else
      sysenv_printf(env, "done\n");
  }
  if (result == 0) {
    int32_t iparam[SYMORD_IPAR_COUNT];
    symord_initiparam(iparam);
    symord_stat stat;
    symord_initstat(env, &stat);
    result = symord_computepermutation(env, f->buf, f->buf2, iparam, g->ncomp, g->cdeg, g->cstart,
                                       g->cadj, g->cweight, label, &stat);
    if (result > 1) sysenv_fatal(env, __FILE__, __LINE__, "%s", "");
    if (result == 0) {
      *setaside = static_cast<int32_t>(stat.val[SYMORD_STAT_NDENSE]);
      symord_expandperm(env, m, g->ncomp2, g->cfirst, g->cnext, label, perm);
    }
  }
  ORD_BUFFREE(f->buf, label);
  ipfac_ticksadd(f, 3, t0);
  ipfac_phaseend(f, 92, &t92);
  return result;
}

int32_t ipfacsetup_ordercost(sysenvt *env, bufenv *buf, const ipfacgrapht *g,
                             const int32_t *perm, int32_t *parent, int32_t *colcounts,
                             int64_t *fnnz, bigint *work) {
  int32_t m = g->order;
  *fnnz = 0;
  bigint_zero(work);
  if (m == 0) return 0;
  SYSENV_ASSERT(env, g->deg && g->start && g->adj);
  int32_t *inv = ORD_BUFALLOC(buf, m, int32_t);
  int32_t *ws = ORD_BUFALLOC(buf, 6 * static_cast<int64_t>(m), int32_t);
  int32_t result = 1;
  if (inv && ws) {
    for (int32_t i = 0; i < m; ++i) inv[perm[i]] = i;
    result = symord_symbolicperm(env, m, g->deg, g->start, g->adj, perm, inv, parent, colcounts, 0,
                                 6 * static_cast<int64_t>(m), ws);
    if (result == 0)
      for (int32_t i = 0; i < m; ++i) {
        uint64_t c = static_cast<uint64_t>(colcounts[i]);
        *fnnz += colcounts[i];
        bigint_adduint64(work, c * (c + 1));
      }
  }
  ORD_BUFFREE(buf, ws);
  ORD_BUFFREE(buf, inv);
  return result;
}

bool ipfacsetup_iscolumnnode(const ipfact *f, const ipfacsetup_data *d, const int32_t *repmap,
                             const int32_t *adense, int32_t j) {
  return ipfacsetup_indiag(d->diag, j) && adense[j] == 0 && repmap[j] == f->n &&
         ipfacsetup_colnnz(d->A, j) >= 2;
}

namespace {

// The simple size measure of the candidate: the sparse first columns of
// their groups with two or more entries, the semidefinite matrices and the
// sparse low-rank patterns.
int64_t simplemeasure(const ipfact *f, const ipfacsetup_data *d, const int32_t *repmap,
                      const int32_t *adense, const int32_t *wdense) {
  int64_t s = 0;
  for (int32_t j = 0; j < f->n; ++j) {
    if (adense[j] != 0 || repmap[j] != f->n) continue;
    int32_t nz = ipfacsetup_colnnz(d->A, j);
    if (nz >= 2) s += nz;
  }
  for (int32_t r = 0; r < f->m && f->nbar > 0; ++r) s += f->sdprowcount[r];
  for (int32_t k = 0; k < f->ngroup1; ++k)
    if (wdense[k] == 0) s += f->grp1.colcnt[k];
  return s;
}

// Rework of a fill-reducing order around the dense items: rows are grouped
// by the chains of the order's elimination forest and reordered with the
// column nodes. A failed cost or chain step leaves the order as it is.
int32_t chainrework(ipfact *f, const ipfacsetup_data *d, const int32_t *repmap,
                    const int32_t *adense, const int32_t *wdense, const int32_t *pdense,
                    const ipfacgrapht *g, int32_t *perm) {
  int32_t m = f->m;
  int32_t *arr[7];
  bool ok = true;
  for (int32_t *&a : arr) {
    a = ORD_BUFALLOC(f->buf, m, int32_t);
    ok = ok && a;
  }
  int32_t result = ok ? 0 : 1;
  if (ok) {
    int32_t *parent = arr[0], *counts = arr[1], *ccnt = arr[2], *cstart = arr[3];
    int32_t *clist = arr[4], *chain = arr[5], *label = arr[6];
    int64_t fnnz;
    bigint work;
    if (ipfacsetup_ordercost(f->env, f->buf, g, perm, parent, counts, &fnnz, &work) == 0) {
      symord_treechildren(f->env, m, m, parent, ccnt, cstart, clist);
      if (symord_treechains(f->env, f->buf, m, parent, ccnt, cstart, clist, counts, chain) == 0) {
        for (int32_t i = 0; i < m; ++i) label[perm[i]] = chain[i];
        ipfacsetup_borderedorder(f, d, repmap, adense, wdense, pdense, label, perm);
      }
    }
  }
  for (int32_t k = 6; k >= 0; --k) ORD_BUFFREE(f->buf, arr[k]);
  return result;
}

// Prediction on the graph alone (no dense item): the graph's factor plus
// the forming work.
int32_t predictgraph(ipfact *f, const ipfacgrapht *g, const int32_t *perm, int64_t s,
                     ipfacsetup_prediction *pred) {
  int32_t m = f->m;
  int32_t *parent = ORD_BUFALLOC(f->buf, m, int32_t);
  int32_t *counts = ORD_BUFALLOC(f->buf, 3 * static_cast<int64_t>(m), int32_t);
  int32_t result = 1;
  int64_t fn = 0;
  if (parent && counts &&
      ipfacsetup_ordercost(f->env, f->buf, g, perm, parent, counts, &fn, &pred->work) == 0) {
    pred->lower = s;
    pred->fnnz = s + fn;
    bigint_add(&pred->work, &g->work);
    pred->nodes = m + 1;
    symord_etreestats(f->env, m, parent, &pred->roots, &pred->height, 0,
                      3 * static_cast<int64_t>(m), counts);
    pred->height += 1;
    result = 0;
  }
  ORD_BUFFREE(f->buf, counts);
  ORD_BUFFREE(f->buf, parent);
  return result;
}

// Prediction on the augmented system; the rows take their positions from
// the order of the system (given when the rows were ordered, else found
// group by group).
int32_t predictaugmented(ipfact *f, const ipfacsetup_data *d, const int32_t *repmap,
                         const int32_t *adense, const int32_t *wdense, const int32_t *pdense,
                         const int32_t *t, bool ordered, int32_t *perm,
                         ipfacsetup_prediction *pred) {
  sysenvt *env = f->env;
  int32_t m = f->m;
  ipfacsetup_augmented aug{};
  int32_t result = ipfacsetup_augmentedgraph(f, d, repmap, adense, wdense, pdense, t, perm, &aug);
  int64_t nn = 0, degsum = 0;
  for (int32_t k = 0; result == 0 && k < aug.ngroups; ++k) nn += aug.groupsize[k];
  SYSENV_ASSERT(env, nn < INT32_MAX);
  int32_t nnode = static_cast<int32_t>(nn), o = result == 0 ? aug.groupsize[0] : 0;
  int32_t *order = nullptr, *inv = nullptr, *parent = nullptr, *ws = nullptr;
  if (result == 0) {
    for (int32_t i = 0; i < nnode; ++i) degsum += aug.cnt[i];
    pred->lower = (degsum - nnode) / 2;
    order = SYSENV_ALLOC(env, nnode + 1, int32_t);
    inv = SYSENV_ALLOC(env, nnode + 1, int32_t);
    parent = SYSENV_ALLOC(env, nnode + 1, int32_t);
    ws = SYSENV_ALLOC(env, 10 * static_cast<int64_t>(nnode) + 1, int32_t);
    if (!order || !inv || !parent || !ws) result = 1;
  }
  if (result == 0 && ordered) {
    for (int32_t i = 0; i < nnode; ++i) order[i] = i;
  } else if (result == 0) {
    int32_t *cnt = SYSENV_ALLOC(env, nnode + 1, int32_t);
    int64_t *start = SYSENV_ALLOC(env, nnode + 1, int64_t);
    int32_t *adj = SYSENV_ALLOC(env, degsum + 1, int32_t);
    int32_t *weight = SYSENV_ALLOC(env, nnode + 1, int32_t);
    if (cnt && start && adj && weight) {
      std::memcpy(cnt, aug.cnt, sizeof(int32_t) * static_cast<size_t>(nnode));
      std::memcpy(start, aug.start, sizeof(int64_t) * static_cast<size_t>(nnode));
      std::memcpy(adj, aug.adj, sizeof(int32_t) * static_cast<size_t>(degsum));
      std::fill(weight, weight + nnode, 1);
      int32_t iparam[SYMORD_IPAR_COUNT];
      symord_initiparam(iparam);
      symord_stat stat;
      symord_initstat(env, &stat);
      result = symord_computepermutationcore(env, f->buf, f->buf2, iparam, nnode, nnode,
                                             aug.ngroups, aug.groupsize, cnt, start, adj, weight,
                                             order, &stat);
      if (result > 1) sysenv_fatal(env, __FILE__, __LINE__, "%s", "");
    } else {
      result = 1;
    }
    SYSENV_FREE(env, weight);
    SYSENV_FREE(env, adj);
    SYSENV_FREE(env, start);
    SYSENV_FREE(env, cnt);
  }
  if (result == 0) {
    for (int32_t i = 0; i < nnode; ++i) inv[order[i]] = i;
    result = symord_symbolicinvperm(env, nnode, aug.cnt, aug.start, aug.adj, inv, parent,
                                    &pred->fnnz, &pred->work, 0,
                                    10 * static_cast<int64_t>(nnode) + 1, ws);
  }
  if (result == 0) {
    int32_t *placed = order;  // the node order is no longer needed
    for (int32_t i = 0; i < m; ++i) {
      int32_t p = inv[o + i] - o;
      SYSENV_ASSERT(env, p >= 0 && p < m);
      placed[p] = perm[i];
    }
    std::memcpy(perm, placed, sizeof(int32_t) * static_cast<size_t>(m));
    pred->nodes = nnode;
    symord_etreestats(env, nnode, parent, &pred->roots, &pred->height, 0,
                      10 * static_cast<int64_t>(nnode) + 1, ws);
  }
  SYSENV_FREE(env, ws);
  SYSENV_FREE(env, parent);
  SYSENV_FREE(env, inv);
  SYSENV_FREE(env, order);
  ipfacsetup_freeaugmented(env, &aug);
  return result;
}

}  // namespace

int32_t ipfacsetup_evalorder(ipfact *f, const ipfacsetup_data *d, const int32_t *repmap,
                             const int32_t *adense, const int32_t *wdense, const int32_t *pdense,
                             const ipfacgrapht *g, const int32_t *labels, int32_t *perm,
                             ipfacsetup_prediction *pred) {
  std::memset(pred, 0, sizeof *pred);
  bigint_zero(&pred->work);
  int32_t m = f->m;
  if (m < 1) return 0;
  int64_t t0 = osutil_now();
  int32_t failed = 0;
  int32_t *t = IPFAC_SCRATCH(f, m, int32_t, &failed);
  if (failed) return 1;
  int32_t result = ipfacsetup_lowrankpatterns(f, d->W, d->P, d->Q, d->A, adense, nullptr,
                                              nullptr, nullptr);
  int64_t dcount = 0, d2 = 0;
  for (int32_t j = 0; j < f->n; ++j) dcount += adense[j] != 0;
  for (int32_t k = 0; k < f->ngroup1; ++k) dcount += wdense[k] != 0;
  for (int32_t p = 0; p < f->ngroup2; ++p) d2 += pdense[p] != 0;
  int64_t s = result == 0 ? simplemeasure(f, d, repmap, adense, wdense) : 0;
  bool ordered = false;
  if (result == 0) {
    if (!g && labels) {
      std::memcpy(t, labels, sizeof(int32_t) * static_cast<size_t>(m));
    } else if (!g) {
      std::fill(t, t + m, 0);
    } else {
      if (4 * static_cast<int64_t>(m) * (m + 1) < 10 * g->lower) {
        for (int32_t i = 0; i < m; ++i) perm[i] = i;
      } else {
        int32_t setaside = 0;
        result = ipfacsetup_mlorder(f, g, perm, &setaside);
        if (result == 0 && (dcount > 0 || d2 != 0))
          result = chainrework(f, d, repmap, adense, wdense, pdense, g, perm);
      }
      for (int32_t i = 0; i < m && result == 0; ++i) t[perm[i]] = i;
      ordered = true;
    }
  }
  if (result == 0) {
    if (ordered && dcount == 0 && d2 == 0)
      result = predictgraph(f, g, perm, s, pred);
    else
      result = predictaugmented(f, d, repmap, adense, wdense, pdense, t, ordered, perm, pred);
  }
  IPFAC_SCRATCHFREE(f, t);
  ipfac_ticksadd(f, 2, t0);
  return result;
}

// In the unit of the symbolic count (multiply-adds), the dense-column work
// of one factorization at its dearest: g forward solves with the sparse
// factor for Y = L⁻¹V, Gram-Schmidt of a dense copy of Y with one
// reorthogonalization by matrix products (about 2·m·g²) and the g × g
// coupling product and its Cholesky factor (about g³). The routes from the
// sparse YᵀY are cheaper, but the factorization falls back on the dense one
// where they lose accuracy, near the end of a run; the symbolic count of
// the augmented system sees only the sparsity of Y. Without this term a
// candidate with thousands of dense vectors looks cheaper than it is.
void ipfacsetup_densework(int64_t m, int64_t g, int64_t fnnz, bigint *work)
{
  if (g <= 0) return;
  bigint t;
  bigint_setuint64(&t, static_cast<uint64_t>(2 * m + g));
  bigint_muluint64(&t, static_cast<uint64_t>(g));
  bigint_muluint64(&t, static_cast<uint64_t>(g));
  bigint_add(work, &t);
  bigint_setuint64(&t, static_cast<uint64_t>(std::max<int64_t>(fnnz, 0)));
  bigint_muluint64(&t, static_cast<uint64_t>(g));
  bigint_add(work, &t);
}
