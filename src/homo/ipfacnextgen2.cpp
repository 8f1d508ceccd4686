// Driver of the symbolic set-up and the set-up of the dense-column part.
// The driver picks the dense columns (degree rule, then a proposal from
// graph partitioning), orders the normal-matrix rows choosing among up to
// three candidates by predicted work (the plain ordering, the partitioning
// dense set, the ordering from nested-dissection labels), hands graph and
// permutation to the sparse Cholesky object for its symbolic analysis, and
// runs the set-ups that depend on the result: the dense-flag closure, the
// normal-equation structure with the semidefinite Schur layout and the
// dense-column part, then the statistics.
//
// Result codes: 0, 1 out of space or a failed step, 2 and 4 mapped Cholesky
// failures, or the stop answer of the progress function.
#include <algorithm>
#include <cstring>

#include "cpub/bitvec.h"
#include "cpub/bufenv.h"
#include "cpub/dupsub.h"
#include "cpub/ivec.h"
#include "cpub/spm32.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "homo/ipfacnextgen2.h"
#include "homo/ipfacsetup.h"
#include "math/mosm.h"
#include "math/spchol/spchol.h"
#include "order/ordsvc.h"
#include "order/symord.h"
#include "order/symordcore.h"

// Judges an elimination tree too low for partitioning to be worth trying. The height limit is
// nodes / 16, capped at 256 times the rounded-up log2 of the node count, and never less than 128.
// With 1600 nodes the quotient is 100, so the limit is 128; the quotient first exceeds that floor
// at 2064 nodes, where it is 129.
int32_t ipfacsetup_smalltree(int32_t nodes, int32_t height) {
  int64_t t = std::min<int64_t>(nodes / 16, 256 * static_cast<int64_t>(ivec_log2ceil32(std::max(nodes, 0))));
  if (t <= 128) t = 128;
  return height <= t ? 1 : 0;
}

namespace {

// A candidate of the driver: flags, permutation, graph and prediction.
struct candidate {
  // Set first in alloc, so that release can also clean up after an allocation that failed halfway;
  // a candidate that never reached alloc has a null env, and release leaves it alone.
  sysenvt *env = nullptr;
  int32_t *adense = nullptr, *wdense = nullptr, *pdense = nullptr, *perm = nullptr;
  ipfacgrapht *graph = nullptr;
  ipfacsetup_prediction pred{};
  // Allocates everything zeroed: a fresh candidate has no dense column and no graph content. The
  // extra element keeps each request non-empty when a dimension is 0. On false the arrays obtained
  // so far stay with the candidate until release.
  bool alloc(sysenvt *e, int32_t m, int32_t n, int32_t nw, int32_t np) {
    env = e;
    adense = SYSENV_CALLOC(env, n + 1, int32_t);
    wdense = SYSENV_CALLOC(env, nw + 1, int32_t);
    pdense = SYSENV_CALLOC(env, np + 1, int32_t);
    perm = SYSENV_CALLOC(env, m + 1, int32_t);
    graph = SYSENV_CALLOC(env, 1, ipfacgrapht);
    bigint_zero(&pred.work);
    return adense && wdense && pdense && perm && graph;
  }
  // Has to be called explicitly, as the struct has no destructor. That is what lets std::swap
  // exchange two candidates by plain member copies: the temporaries share the pointers for a
  // moment but free nothing.
  void release() {
    if (!env) return;
    if (graph) ipfacsetup_freegraph(env, graph);
    SYSENV_FREE(env, graph);
    SYSENV_FREE(env, perm);
    SYSENV_FREE(env, pdense);
    SYSENV_FREE(env, wdense);
    SYSENV_FREE(env, adense);
    graph = nullptr;
    perm = adense = wdense = pdense = nullptr;
  }
};

// Everything the driver works with, released on every way out.
struct driver {
  ipfact *f;
  ipfacsetup_data d;
  spmatt *A;
  mosmt *bara;
  int32_t *repmap = nullptr, *invperm = nullptr;
  candidate cur;
  explicit driver(ipfact *fac) : f(fac) {}
  // Runs on each return of the symbolic set-up. Whoever frees repmap or invperm earlier must null
  // the pointer, or it would be freed here a second time.
  ~driver() {
    cur.release();
    SYSENV_FREE(f->env, invperm);
    SYSENV_FREE(f->env, repmap);
  }
};

// Representative map: members of a group of identical A columns point to
// the group's head.
int32_t representatives(driver &dr) {
  ipfact *f = dr.f;
  int32_t n = f->n, m = f->m;
  // The value n means "no other head": heads and columns without a duplicate keep it, so readers
  // test repmap[j] != n before using it as an index.
  std::fill(dr.repmap, dr.repmap + n, n);
  if (n == 0) return 0;
  sysenvt *env = f->env;
  int32_t *len = SYSENV_ALLOC(env, n, int32_t), *list = SYSENV_ALLOC(env, n, int32_t);
  int32_t *link = SYSENV_ALLOC(env, n, int32_t), *cursor = SYSENV_ALLOC(env, n, int32_t);
  int32_t *mark = SYSENV_CALLOC(env, m + 1, int32_t);
  int32_t result = 1;
  if (len && list && link && cursor && mark) {
    for (int32_t j = 0; j < n; ++j) {
      len[j] = ipfacsetup_colnnz(dr.A, j);
      list[j] = j;
    }
    int32_t classes = n;
    // Only starts, lengths and row indices of the columns go in, no coefficients, so the groups
    // are formed by row pattern.
    dupsub_find(env, n, m, dr.A->begin, len, dr.A->index, nullptr, &classes, list, link, n, cursor,
                m, mark);
    // Each class is a chain from its head list[k] through link, ended by n. For head 2 with
    // link[2] = 5, link[5] = 7 and link[7] = n, columns 5 and 7 get repmap 2, while repmap[2]
    // stays n.
    for (int32_t k = 0; k < classes; ++k)
      for (int32_t x = link[list[k]]; x != n; x = link[x]) dr.repmap[x] = list[k];
    result = 0;
  }
  for (int32_t *p : {mark, cursor, link, list, len}) SYSENV_FREE(env, p);
  return result;
}

// The partitioning dense set, kept when it is not more expensive.
int32_t partitiondenseset(driver &dr) {
  ipfact *f = dr.f;
  int32_t n = f->n, nw = f->ngroup1, np = f->ngroup2;
  candidate prop;
  int32_t result = 1;
  if (prop.alloc(f->env, f->m, n, nw, np)) {
    // The budget is about the order of a dense triangle with as many entries as the predicted
    // factor: 5000 entries give the root of 10000, that is 100.
    int64_t budget = ivec_sqrtceil(2 * dr.cur.pred.fnnz);
    result = ipfacsetup_gpdense(f, &dr.d, dr.repmap, prop.adense, prop.wdense, prop.pdense, budget);
  }
  if (result == 0) {
    // A duplicate column may be dense only if its head is, so the flag of a copy is cleared when
    // the proposal left the head sparse. The flags of the heads are not changed.
    for (int32_t j = 0; j < n; ++j)
      if (dr.repmap[j] != n && prop.adense[dr.repmap[j]] == 0) prop.adense[j] = 0;
    int64_t c = ipfacsetup_countdense(n, nw, np, dr.cur.adense, dr.cur.wdense, dr.cur.pdense);
    int64_t p = ipfacsetup_countdense(n, nw, np, prop.adense, prop.wdense, prop.pdense);
    // Size of the overlap of both sets. Equal counts alone do not prove equal sets: {3, 8} and {3,
    // 9} both count 2 but overlap in 1, so the proposal is evaluated; only when all three numbers
    // agree are the costly graph and ordering skipped. A dense pair weighs 2 here, which has to
    // match the weight used by ipfacsetup_countdense.
    int64_t o = 0;
    for (int32_t j = 0; j < n; ++j) o += dr.cur.adense[j] != 0 && prop.adense[j] != 0;
    for (int32_t k = 0; k < nw; ++k) o += dr.cur.wdense[k] != 0 && prop.wdense[k] != 0;
    for (int32_t k = 0; k < np; ++k) o += 2 * (dr.cur.pdense[k] != 0 && prop.pdense[k] != 0);
    if (c != p || p != o) {
      result = ipfacsetup_normalgraph(f, &dr.d, prop.adense, prop.wdense, prop.pdense, 1, prop.graph);
      if (result == 0)
        result = ipfacsetup_evalorder(f, &dr.d, dr.repmap, prop.adense, prop.wdense, prop.pdense,
                                      prop.graph, nullptr, prop.perm, &prop.pred);
      // The sets are compared with the work of their dense-column parts.
      if (result == 0) {
        // Work on copies: the cost of the dense-column part counts for this comparison only, while
        // pred.work of the winner stays as predicted, since partitionorder later compares it with
        // another ordering of the same dense set.
        bigint curwork = dr.cur.pred.work, propwork = prop.pred.work;
        ipfacsetup_densework(f->m, c, dr.cur.pred.fnnz, &curwork);
        ipfacsetup_densework(f->m, p, prop.pred.fnnz, &propwork);
        // A tie goes to the proposal. The swap takes flags, permutation, graph and prediction
        // together, so they keep describing the same dense set.
        if (bigint_compare(&curwork, &propwork) >= 0) std::swap(dr.cur, prop);
      }
    }
  }
  prop.release();
  return result;
}

// The ordering from nested-dissection labels of the compressed graph.
int32_t partitionorder(driver &dr) {
  ipfact *f = dr.f;
  sysenvt *env = f->env;
  int32_t m = f->m, code = f->ordermethod;
  systimert t0;
  ipfac_phasebegin(f, &t0);
  int32_t result = 0;
  ipfac_progress(f, 8, &result);
  // A non-zero answer of the progress function ends the set-up with that value as the result code,
  // before any buffer is taken.
  if (result != 0) return result;
  int32_t *lab1 = ORD_BUFALLOC(f->buf, m, int32_t), *lab2 = ORD_BUFALLOC(f->buf, m, int32_t);
  const ipfacgrapht *g = dr.cur.graph;
  if (!lab1 || !lab2) {
    result = 1;
  } else {
    SYSENV_ASSERT(env, g->ncomp == g->ncomp2 && g->ncomp <= m);
    result = ipfacsetup_gppartition(f, f->numthreads >= 2 ? 1 : 0, g, lab1);
  }
  if (result == 0) {
    int64_t ticks = osutil_now();
    int32_t r = symord_splitcomponents(env, f->buf, g->ncomp, g->cdeg, g->cstart, g->cadj,
                                       g->cweight, nullptr, nullptr, nullptr, lab1);
    if (r == 1) result = 1;
    if (r > 1) sysenv_fatal(env, __FILE__, __LINE__, "%s", "");
    // Gives each row the label of its compressed node by walking the node's chain, which ends at
    // m. If node 0 holds rows 4 and 9, both get lab1[0]. A second array is needed because lab1 is
    // still being read by node number while rows are written.
    for (int32_t i = 0; result == 0 && i < g->ncomp; ++i)
      for (int32_t x = g->cfirst[i]; x != m; x = g->cnext[x]) {
        SYSENV_ASSERT(env, x >= 0 && x < m);
        lab2[x] = lab1[i];
      }
    if (result == 0) {
      // The row labels move back to lab1 because lab2 is reused at once as the output permutation
      // of ipfacsetup_evalorder.
      std::memcpy(lab1, lab2, sizeof(int32_t) * static_cast<size_t>(m));
      ipfacsetup_prediction pred;
      result = ipfacsetup_evalorder(f, &dr.d, dr.repmap, dr.cur.adense, dr.cur.wdense,
                                    dr.cur.pdense, nullptr, lab1, lab2, &pred);
      if (result == 0) {
        // The trial is recorded whether or not it is accepted; counts[11] marks acceptance. The
        // differences are current minus trial, so a positive value is a saving: 9000 predicted
        // factor entries against 7500 give 1500.
        f->counts[10] = 1;
        f->lcounts[3] = pred.fnnz;
        f->lcounts[4] = dr.cur.pred.fnnz - pred.fnnz;
        bigint_copy(&f->bigints[37], &pred.work);
        bigint_copy(&f->bigints[38], &dr.cur.pred.work);
        bigint_sub(&f->bigints[38], &pred.work);
        // Equal work is enough to accept, and the forced mode accepts whatever the prediction
        // says. Nodes and height keep the values of the earlier ordering, which is harmless as
        // long as choose reads them only before this call.
        if (code == IPFAC_ORDER_FORCEGRAPHPAR || bigint_compare(&pred.work, &dr.cur.pred.work) <= 0) {
          std::memcpy(dr.cur.perm, lab2, sizeof(int32_t) * static_cast<size_t>(m));
          dr.cur.pred.lower = pred.lower;
          dr.cur.pred.fnnz = pred.fnnz;
          bigint_copy(&dr.cur.pred.work, &pred.work);
          f->counts[11] = 1;
        }
      }
    }
    ipfac_ticksadd(f, 6, ticks);
  }
  ORD_BUFFREE(f->buf, lab2);
  ORD_BUFFREE(f->buf, lab1);
  if (result == 0) ipfac_progress(f, 10, &result);
  ipfac_phaseend(f, 96, &t0);
  return result;
}

// Steps 2 to 8: flags, candidates and the chosen permutation.
int32_t choose(driver &dr) {
  ipfact *f = dr.f;
  int32_t m = f->m, n = f->n, nw = f->ngroup1, np = f->ngroup2, code = f->ordermethod;
  systimert t61, t65, t62;
  ipfac_phasebegin(f, &t61);
  if (representatives(dr) != 0) return 1;
  // Without ordering the rows keep their input order and the dense-column choice is skipped, so
  // the flags stay zero as allocated. The graph is still built, uncompressed, because the symbolic
  // analysis reads it.
  if (code == IPFAC_ORDER_NONE) {
    for (int32_t i = 0; i < m; ++i) dr.cur.perm[i] = i;
    sysenv_printf(f->env, "%s(%d): Turned compress off\n", "ipfacnextgen2", __LINE__);
    ipfac_phasebegin(f, &t65);
    int32_t r = ipfacsetup_normalgraph(f, &dr.d, dr.cur.adense, dr.cur.wdense, dr.cur.pdense, 0,
                                       dr.cur.graph);
    ipfac_phaseend(f, 65, &t65);
    return r == 0 ? 0 : 1;
  }
  const int32_t densemode = f->iparam[IPFAC_IPAR_DENSECOLS];
  bool densecols = densemode > 0, lowrankonly = densemode == 2;
  if (densecols) {
    ipfacsetup_clearflags(n, nw, np, dr.cur.adense, dr.cur.wdense, dr.cur.pdense);
    if (ipfacsetup_lowrankpatterns(f, dr.d.W, dr.d.P, dr.d.Q, dr.A, dr.cur.adense, dr.cur.wdense,
                                   dr.cur.pdense, nullptr) != 0 ||
        ipfacsetup_degreedense(f, &dr.d, dr.cur.adense, dr.cur.wdense) != 0)
      return 1;
    // Mode 2 drops the dense A columns found by the degree rule. This has to come before the
    // propagation, which would otherwise carry their flags on to other columns.
    if (lowrankonly)
      for (int32_t j = 0; j < n; ++j) dr.cur.adense[j] = 0;
    if (ipfacsetup_propagatedense(f, dr.d.diag, dr.d.exempt, dr.d.W, dr.d.P, dr.d.Q, dr.repmap,
                                  dr.cur.adense, dr.cur.wdense, dr.cur.pdense) != 0)
      return 1;
    ipfac_phaseend(f, 61, &t61);
  }
  ipfac_phasebegin(f, &t65);
  if (ipfacsetup_normalgraph(f, &dr.d, dr.cur.adense, dr.cur.wdense, dr.cur.pdense, 1,
                             dr.cur.graph) != 0)
    return 1;
  ipfac_phaseend(f, 65, &t65);
  ipfac_phasebegin(f, &t62);
  systimert t91;
  ipfac_phasebegin(f, &t91);
  if (ipfacsetup_evalorder(f, &dr.d, dr.repmap, dr.cur.adense, dr.cur.wdense, dr.cur.pdense,
                           dr.cur.graph, nullptr, dr.cur.perm, &dr.cur.pred) != 0)
    return 1;
  bool small = ipfacsetup_smalltree(dr.cur.pred.nodes, dr.cur.pred.height) != 0;
  // Without low-rank terms, a nearly full graph made of short columns also skips the partitioning
  // proposal. The bound is 0.4·m·(m + 1): for m = 100 the graph needs at least 4040 of the 4950
  // possible entries below the diagonal, and no A column may have more than 50 entries. The cast
  // keeps the product out of 32-bit overflow.
  if (nw == 0 && np == 0 && !small &&
      10 * dr.cur.graph->lower >= 4 * static_cast<int64_t>(m) * (m + 1)) {
    small = true;
    for (int32_t j = 0; j < n && small; ++j) small = ipfacsetup_colnnz(dr.A, j) < 51;
  }
  if (densecols && !lowrankonly && !small && partitiondenseset(dr) != 0) return 1;
  int32_t result = 0;
  // The tree test is repeated instead of reusing small, because the current candidate may by now
  // be the partitioning proposal. In free mode the factor must also hold at least twice the
  // entries of the graph: with 1000 graph entries, 1999 are too few and 2000 suffice.
  bool tryorder = code == IPFAC_ORDER_TRYGRAPHPAR || code == IPFAC_ORDER_FORCEGRAPHPAR ||
                  (code == IPFAC_ORDER_FREE && dr.cur.pred.fnnz >= 2 * dr.cur.pred.lower &&
                   ipfacsetup_smalltree(dr.cur.pred.nodes, dr.cur.pred.height) == 0);
  if (m > 0 && tryorder) result = partitionorder(dr);
  ipfac_phaseend(f, 62, &t62);
  ipfac_phaseend(f, 91, &t91);  // the ordering time reported to the optimizers
  return result;
}

// Steps 9 to 11: the Cholesky object, the dump and the symbolic analysis.
int32_t cholesky(driver &dr) {
  ipfact *f = dr.f;
  sysenvt *env = f->env;
  int32_t m = f->m;
  const ipfacgrapht *g = dr.cur.graph;
  systimert t84;
  ipfac_phasebegin(f, &t84);
  ipfac_freedenseblocks(f);
  SYSENV_FREE(env, f->perm);
  SYSENV_FREE(env, f->invperm);
  f->perm = SYSENV_ALLOC(env, m + 1, int32_t);
  f->invperm = SYSENV_ALLOC(env, m + 1, int32_t);
  if (!f->perm || !f->invperm) return 1;
  ipfac_freecholesky(f);
  int32_t status = 0;
  f->chol = spchol_create(env, f->cotton, f->buf, f->buf2, f->mathenv, std::max(f->numthreads, 1),
                          m, 3, &status);
  if (status != 0 || !f->chol) {
    ipfac_freecholesky(f);
    return ipfac_mapspcholresult(env, status != 0 ? status : 1);
  }
  spchol_putintparam(f->chol, 1, f->iparam[IPFAC_IPAR_PROFILE]);
  spchol_putowner(f->chol, f, ipfac_spcholowner);
  if (f->iparam[IPFAC_IPAR_DUMPFINAL] != 0) {
    SYSENV_ASSERT(env, g->ncomp == g->ncomp2);
    char file[512];
    symord_graphfilename(f->name ? f->name : "order", nullptr, sizeof file, file);
    sysenv_printf(env, "Write Final graph to %s\n", file);
    // A dump that cannot be written fails the set-up instead of the process.
    if (symord_writegraph(env, file, g->ncomp, g->cdeg, g->cstart, g->cadj, g->cweight) != 0)
      return 1;
    sysenv_printf(env, "done\n");
  }
  // Without rows the object stays of order 0: nothing to order or analyse.
  if (m == 0) {
    ipfac_phaseend(f, 84, &t84);
    return 0;
  }
  int32_t *width = SYSENV_ALLOC(env, m + 1, int32_t), *prows = SYSENV_ALLOC(env, m + 1, int32_t);
  int32_t *toend = SYSENV_ALLOC(env, m + 1, int32_t), *bparent = SYSENV_ALLOC(env, m + 1, int32_t);
  int32_t *bfirst = SYSENV_ALLOC(env, m + 2, int32_t);
  int32_t *lcnt = SYSENV_ALLOC(env, m + 1, int32_t);
  int64_t *lstart = SYSENV_ALLOC(env, m + 1, int64_t);
  int32_t *lrows = SYSENV_ALLOC(env, g->lower + 1, int32_t);
  int32_t result = 1;
  if (width && prows && toend && bparent && bfirst && lcnt && lstart && lrows) {
    int32_t npanels = -1, nblocks = 0;
    std::memcpy(f->perm, dr.cur.perm, sizeof(int32_t) * static_cast<size_t>(m));
    result = ipfac_mapspcholresult(
        env, spchol_order(f->chol, f->cotton, 2, 0, m, 0, g->deg, g->start, g->adj, f->perm,
                          &npanels, width, prows, toend, &nblocks, bfirst, bparent));
    if (result == 0) {
      // The inverse is taken from f->perm as spchol_order leaves it, not from the candidate's
      // permutation, since that call receives the array for writing.
      for (int32_t i = 0; i < m; ++i) f->invperm[f->perm[i]] = i;
      // Strictly lower triangle of the permuted normal matrix by columns.
      int64_t s = 0;
      // An edge is listed at both of its rows; the test for a larger position keeps it once and
      // drops the diagonal. With perm = {2, 0, 1} and rows 0 and 2 adjacent, column 0 (row 2)
      // stores position 1, while column 1 (row 0) skips position 0. The row positions within a
      // column follow the adjacency list and are not sorted.
      for (int32_t i = 0; i < m; ++i) {
        int32_t row = f->perm[i];
        lstart[i] = s;
        for (int64_t q = g->start[row]; q < g->start[row] + g->deg[row]; ++q)
          if (f->invperm[g->adj[q]] > i) lrows[s++] = f->invperm[g->adj[q]];
        lcnt[i] = static_cast<int32_t>(s - lstart[i]);
      }
      SYSENV_ASSERT(env, s == g->lower);
      systimert t86;
      ipfac_phasebegin(f, &t86);
      result = ipfac_mapspcholresult(env, spchol_analyze(f->chol, m, lcnt, lstart, lrows, npanels,
                                                         width, prows, toend, nblocks, bfirst,
                                                         bparent));
      ipfac_phaseend(f, 86, &t86);
    }
    if (result == 0) {
      int64_t degsum = 0;
      for (int32_t r = 0; r < m; ++r) degsum += g->deg[r];
      // The degrees include the diagonal, hence the subtraction of m before halving: three fully
      // connected rows give (9 − 3) / 2 = 3.
      f->lcounts[1] = (degsum - m) / 2;
      f->lcounts[5] = spchol_getliinf(f->chol, 3);
      for (int32_t k = 1; k <= 3; ++k) bigint_copy(&f->bigints[17 + k], spchol_getflopcounter(f->chol, k));
    }
  }
  for (int32_t *p : {lrows, lcnt, bfirst, bparent, toend, prows, width}) SYSENV_FREE(env, p);
  SYSENV_FREE(env, lstart);
  ipfac_phaseend(f, 84, &t84);
  return result;
}

// Step 12: the set-ups that depend on the permutation and flags, then the
// statistics.
int32_t dependent(driver &dr) {
  ipfact *f = dr.f;
  candidate &c = dr.cur;
  if (ipfacnextgen2_densecomponents(f, dr.d.W, dr.d.P, dr.d.Q, c.adense, c.wdense, c.pdense) != 0)
    return 1;
  int32_t r = ipfacsetup_productsetup(f, dr.d.diag, dr.d.W, dr.d.P, dr.d.Q, dr.A, dr.d.At,
                                      dr.bara, c.adense, c.wdense, c.pdense, f->perm, f->invperm);
  if (r != 0) return r;
  systimert t68, t69;
  ipfac_phasebegin(f, &t68);
  r = ipfacnextgen2_setup(f, dr.d.diag, dr.d.W, dr.d.P, dr.d.Q, dr.A, dr.bara, c.adense,
                          c.wdense, c.pdense);
  ipfac_phaseend(f, 68, &t68);
  if (r != 0) return r;
  ipfac_phasebegin(f, &t69);
  bigint *b = f->bigints;
  int64_t *l = f->lcounts;
  // Rows plus dense vectors, a dense pair counting as two: 100 rows with 3 dense vectors give 103.
  f->counts[1] = f->counts[13] + f->m;
  f->counts[6] = f->m;
  bigint_copy(&b[5], &b[6]);
  bigint_add(&b[5], &b[16]);
  bigint_copy(&b[2], &b[5]);
  bigint_add(&b[2], &b[18]);
  bigint_add(&b[2], &b[22]);
  bigint_setint64(&b[3], 4 * (l[9] + l[5] + l[7]));
  bigint_add(&b[3], &b[35]);
  l[11] = f->m + l[1] + l[8];
  l[12] = l[9] + l[5] + l[7];
  ipfac_phaseend(f, 69, &t69);
  return 0;
}

}  // namespace

// Runs the choice, the Cholesky analysis and the dependent set-ups in turn, each only if the one
// before returned 0. When the first allocations fail it returns 1 at once and leaves the flags of
// the object untouched.
int32_t ipfacnextgen2_symbolicsetup(ipfact *f, const int32_t *diag, const int32_t *exempt,
                                    const spm32t *W, const spm32t *P, const spm32t *Q, spmatt *A,
                                    const spmatt *At, mosmt *bara) {
  sysenvt *env = f->env;
  systimert t60;
  ipfac_phasebegin(f, &t60);
  driver dr(f);
  dr.d = ipfacsetup_data{diag, exempt, W, P, Q, A, At, bara};
  dr.A = A;
  dr.bara = bara;
  dr.repmap = SYSENV_ALLOC(env, f->n + 1, int32_t);
  dr.invperm = SYSENV_ALLOC(env, f->m + 1, int32_t);
  if (!dr.repmap || !dr.invperm || !dr.cur.alloc(env, f->m, f->n, f->ngroup1, f->ngroup2))
    return 1;
  int32_t result = choose(dr);
  // The representatives serve the choice of the dense set only, the graph
  // the ordering and the symbolic analysis: both go before the product
  // set-up, the largest step after them.
  SYSENV_FREE(env, dr.repmap);
  dr.repmap = nullptr;
  if (result == 0) result = cholesky(dr);
  // Frees the content only; the record stays for candidate::release, which passes it to
  // ipfacsetup_freegraph again. That function therefore has to accept an already emptied graph.
  ipfacsetup_freegraph(env, dr.cur.graph);
  if (result == 0) result = dependent(dr);
  // The flags as they stand go to the object, also after a failure.
  std::memcpy(f->adense, dr.cur.adense, sizeof(int32_t) * static_cast<size_t>(f->n));
  std::memcpy(f->wdense, dr.cur.wdense, sizeof(int32_t) * static_cast<size_t>(f->ngroup1));
  std::memcpy(f->pdense, dr.cur.pdense, sizeof(int32_t) * static_cast<size_t>(f->ngroup2));
  ipfac_phaseend(f, 60, &t60);
  return result;
}

// Needs f->invperm and the counters of the Cholesky analysis. Without any dense vector it returns
// 0 and leaves f->ng2 null; after a later failure the partly built record stays attached to f.
int32_t ipfacnextgen2_setup(ipfact *f, const int32_t *diag, const spm32t *W, const spm32t *P,
                            const spm32t *Q, const spmatt *A, const mosmt *bara,
                            const int32_t *adense, const int32_t *wdense, const int32_t *pdense) {
  sysenvt *env = f->env;
  int32_t n = f->n, m = f->m;
  if (n == 0) return 0;
  systimert t109;
  ipfac_phasebegin(f, &t109);
  SYSENV_ASSERT(env, f->ng2 == nullptr);
  int32_t ndenseA = 0, nitems = 0;
  for (int32_t j = 0; j < n; ++j)
    if (adense[j] != 0) {
      SYSENV_ASSERT(env, !diag || diag[j] == 1);
      ++ndenseA;
    }
  for (int32_t k = 0; k < f->ngroup1; ++k) nitems += wdense[k] > 0;
  // A dense pair stands for two vectors, one from P and one from Q, so one dense column of W and
  // one dense pair make 3 items.
  for (int32_t k = 0; k < f->ngroup2; ++k) nitems += 2 * (pdense[k] != 0);
  if (ndenseA == 0 && nitems == 0) return 0;
  f->ng2 = SYSENV_CALLOC(env, 1, ipfacnextgen2t);
  if (!f->ng2) return 1;
  bigint_zero(&f->ng2->work);
  int32_t failed = 0;
  int32_t *marks = IPFAC_SCRATCH(f, bitvec_numwords(m) + 1, int32_t, &failed);
  int32_t *dupmap = SYSENV_ALLOC(env, n + 1, int32_t);
  int32_t *list = SYSENV_ALLOC(env, n + 1, int32_t);
  if (failed || !dupmap || !list) {
    SYSENV_FREE(env, list);
    SYSENV_FREE(env, dupmap);
    IPFAC_SCRATCHFREE(f, marks);
    return 1;
  }
  // Rows that no sparse term and no semidefinite matrix reaches.
  bitvec_zero(m, marks);
  auto markcol = [&](int32_t j) {
    for (int64_t e = A->begin[j]; e < A->end[j]; ++e) {
      int32_t p = f->invperm[A->index[e]];
      // One bit per factor position: position 37 is bit 5 of word 1. The shift is done unsigned
      // because bit 31 would overflow a signed 1.
      marks[p >> 5] |= static_cast<int32_t>(1u << (p & 31));
    }
  };
  for (int32_t j = 0; j < n; ++j)
    if (adense[j] == 0 && ipfacsetup_indiag(diag, j)) markcol(j);
  // A sparse low-rank column reaches the rows of the A columns it combines, even those without a
  // diagonal entry of their own; dense A columns are left out, as they are not part of the sparse
  // matrix.
  for (int32_t k = 0; k < f->ngroup1; ++k)
    if (wdense[k] == 0)
      for (int32_t q = 0; q < W->colnnz[k]; ++q) {
        int32_t j = W->rowidx[W->colstart[k] + q];
        if (adense[j] == 0) markcol(j);
      }
  for (int32_t b = 0; b < f->nbar; ++b)
    for (int32_t k = 0; k < mosm_getnummat(bara, b); ++k) {
      int32_t row;
      int64_t nnz;
      mosm_getmat(bara, b, k, &row, &nnz);
      int32_t p = f->invperm[row];
      marks[p >> 5] |= static_cast<int32_t>(1u << (p & 31));
    }
  int32_t untouched = 0;
  for (int32_t p = 0; p < m; ++p) untouched += !bitvec_get(marks, p);
  f->counts[12] = untouched;
  IPFAC_SCRATCHFREE(f, marks);
  // Duplicates among the dense columns, then components and the symbolic
  // Schur complement of the dense vectors.
  int32_t count = 0;
  for (int32_t j = 0; j < n; ++j)
    if (adense[j] != 0 && ipfacsetup_indiag(diag, j)) list[count++] = j;
  int32_t result = ipfac_duplicatecolumns(f, A, count, list, dupmap) != 0 ? 1 : 0;
  if (result == 0 &&
      ipfacnextgen2_components(f, diag, W, P, Q, A, adense, wdense, pdense, dupmap) != 0)
    result = 1;
  SYSENV_FREE(env, list);
  SYSENV_FREE(env, dupmap);
  // Each step runs only after the success of the one before. The counts read below from the
  // record, such as total and aa, are used only when the whole chain has succeeded.
  if (result == 0) result = ipfacnextgen2_keptblocksetup(f);
  if (result == 0) result = ipfacnextgen2_solvepattern(f, A);
  if (result == 0) result = ipfacnextgen2_productsetup(f);
  if (result != 0) return result;
  ipfacnextgen2t *r = f->ng2;
  f->counts[13] = ndenseA + nitems;
  f->counts[14] = ndenseA;
  int32_t dups = 0;
  for (int32_t c = 0; c < r->ncomp; ++c) dups += r->dupcount[c];
  f->counts[15] = dups;
  bigint *b = f->bigints;
  int64_t t = r->total, a = r->aa;
  bigint_copy(&b[35], &b[33]);
  // With total 0 the kept factor is not consulted at all. Otherwise its solve counter enters
  // twice, plus products: total 50 and aa 3 add 4·50·3 = 600, and the line after the branch adds
  // 2·3·4 = 24.
  if (t > 0) {
    bigint solve;
    bigint_copy(&solve, spchol_getflopcounter(r->keptchol, 4));
    bigint_add(&b[35], &solve);
    bigint_add(&b[35], &solve);
    bigint_addint64(&b[35], 4 * t * a);
  }
  bigint_addint64(&b[35], 2 * a * (a + 1));
  bigint h;
  bigint_copy(&h, &b[32]);
  // Unless the dense part is separate, its work joins bigints[18], which cholesky has just
  // overwritten with the sparse factor's count. Running this before that step would lose the
  // addition.
  if (r->separate == 0) {
    bigint_add(&b[18], &h);
    bigint_copy(&b[21], &h);
    bigint_zero(&b[23]);
  } else {
    bigint_copy(&b[23], &h);
  }
  // The sum has to be complete before dependent adds bigints[22] to the overall total in
  // bigints[2].
  bigint_copy(&b[22], &b[25]);
  for (int32_t i : {28, 29, 30, 31}) bigint_add(&b[22], &b[i]);
  ipfac_phaseend(f, 109, &t109, 2);
  return 0;
}
