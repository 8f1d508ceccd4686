// The presolved LO object: presolve on an appended LO problem, the LO
// problem built from the reduced one, and the maps of solutions between
// the two. Presolve works in place on the record's arrays: a removed row
// gets the key free, a removed column the key fixed at its value; a row
// that presolve turns into an inequality gets a slack column in the LO
// problem. Failures are result codes (see the header); internal
// inconsistencies are assertions.
//
// The LO problem is no copy: its costs and bounds are read from the
// presolved arrays that postsolve needs anyway, its columns from the
// presolve's matrix. Every LO column is one appended column or one slack,
// times its column scale: 1, except in a chain of parallel columns, whose
// members are scaled to one common column and ordered by increasing cost,
// as the pieces of one convex piecewise-linear column. Slack columns take
// no part in chains (their scale stays 1).
#include "lo/presolvedlo.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "cpub/bufenv.h"
#include "cpub/mialloc.h"
#include "cpub/sort.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "math/sparsematrix.h"
#include "prslv/lo.h"
#include "prslv/postsolv.h"
#include "prslv/prlog.h"
#include "prslv/reduce.h"
#include "zolma.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// Presolve fills the record only when it decides the problem, so its
// vectors are taken zero-filled from calloc: the pages of a large vector
// come from the system where they are first written, and a record that
// stays unread costs neither the clearing nor the memory.
template <class T>
class zerovec {
public:
  void assign(size_t n)
  {
    T *q = static_cast<T *>(std::calloc(n, sizeof(T)));
    if (!q) throw std::bad_alloc();
    p_.reset(q);
  }
  T *data() { return p_.get(); }
  const T &operator[](size_t i) const { return p_[i]; }

private:
  struct release {
    void operator()(T *q) const { std::free(q); }
  };
  std::unique_ptr<T[], release> p_;
};

// One solution record of the presolve, in the appended index space.
struct solvectors {
  zerovec<int32_t> skc, skx;
  zerovec<double> xc, xx, y, slc, suc, slx, sux;
  void resize(int32_t m, int32_t n)
  {
    skc.assign(m + 1);
    skx.assign(n + 1);
    for (auto *v : {&xc, &y, &slc, &suc}) v->assign(m + 1);
    for (auto *v : {&xx, &slx, &sux}) v->assign(n + 1);
  }
};

}  // namespace

struct presolvedlo {
  sysenvt *sys = nullptr;
  bufenv *bufenv0 = nullptr, *bufenv1 = nullptr;
  mathenvt *mathenv = nullptr;
  presolvedlo_progressfunc progress = nullptr;
  void *progressdata = nullptr;
  int32_t maxnumcon = 0, maxnumvar = 0;
  int64_t maxnumanz = 0;
  // The appended problem.
  int32_t m = 0, n = 0;
  int64_t nnz = 0;
  std::vector<double> c;
  // Where each appended column's entries end in sub and val (the next
  // one's begin there).
  std::vector<int64_t> colend;
  std::vector<int32_t> sub;
  std::vector<double> val;
  double cfix = 0.0;
  std::vector<double> rhs, blx, bux;
  int64_t ipar[PRESOLVEDLO_NUM_IPAR];
  double dpar[PRESOLVEDLO_NUM_DPAR];
  int32_t presolved = 0, solved = 0;
  int64_t stat[9] = {};
  // The presolve and its working arrays.
  prslv *ps = nullptr;
  prslv_settings settings{};
  prslv_stats stats{};
  prslv_sol sol{};
  solvectors itr, bas;
  std::vector<double> rowshift, blc, buc;
  std::vector<int32_t> bkc, bkx;
  spmatt *a = nullptr;
  // The matrix's storage once the presolve is done with it (null before):
  // each column's entries back to back, one start per column (a column
  // ends where the next begins), a laid over them. The blocks come from
  // the system environment, as the presolve's matrix did.
  int64_t *astart = nullptr;
  int32_t *aindex = nullptr;
  double *avalue = nullptr;
  // The LO problem: its rows and columns, its right-hand side and
  // constant. y0 holds the duals that the removed rows' cost shifts give
  // (empty when all are zero): an LO column's cost is its presolved cost
  // less its column times y0.
  int32_t numcon = 0, numvar = 0;
  int64_t numanz = 0;
  std::vector<int32_t> rowlist, rowmap, collist;
  // Per LO column: its scale (x of the appended column = scale × x of the
  // LO column) and the pieces of the chain from it on (1: no chain); both
  // empty while no chain was found (every scale 1, every column one piece).
  std::vector<double> colscale;
  std::vector<int32_t> pieces;
  double scaleof(int32_t j) const { return colscale.empty() ? 1.0 : colscale[j]; }
  // The LO right-hand sides and the size of the terms folded into each:
  // Σ |a_ij x_j| over the columns fixed and removed, plus |blc| of a row
  // whose slack went.
  std::vector<double> lob, lobsize, y0;
  double locfix = 0.0;
  // Set by the first postsolve, which may change the presolved arrays that
  // the LO problem is read from.
  int32_t postsolved = 0;
};

namespace {

// Presolve's modes from a request slot: 0 always (2), 1 never (0), 2 the
// presolve decides (1).
int32_t mode(int64_t slot) { return slot == 0 ? 2 : (slot == 1 ? 0 : 1); }

void applysettings(presolvedlo *rec)
{
  prslv_settings &s = rec->settings;
  prslv_init_settings(&s);
  s.log_level = 0;
  s.timing_level = 0;
  const int64_t *ip = rec->ipar;
  s.max_num_reductions =
      ip[PRESOLVEDLO_IPAR_MAX_NUM_REDUCTIONS] < 0 ? -1 : ip[PRESOLVEDLO_IPAR_MAX_NUM_REDUCTIONS];
  if (ip[PRESOLVEDLO_IPAR_LINDEP_USE] >= 0) s.lindep_use = ip[PRESOLVEDLO_IPAR_LINDEP_USE] != 0;
  if (ip[PRESOLVEDLO_IPAR_DUALIZE] < 0 || ip[PRESOLVEDLO_IPAR_DUALIZE] > 2)
    sysenv_fatal(rec->sys, __FILE__, __LINE__, "presolvedlo->ipar[PRESOLVEDLO_IPAR_DUALIZE]=%d",
                 static_cast<int>(ip[PRESOLVEDLO_IPAR_DUALIZE]));
  SYSENV_ASSERT(rec->sys, ip[PRESOLVEDLO_IPAR_FOLDING] >= 0 && ip[PRESOLVEDLO_IPAR_FOLDING] <= 2);
  s.dualize_mode = mode(ip[PRESOLVEDLO_IPAR_DUALIZE]);
  s.fold_mode = mode(ip[PRESOLVEDLO_IPAR_FOLDING]);
  if (ip[PRESOLVEDLO_IPAR_ELIMINATOR_MAX_FILL] >= 0)
    s.elim_max_fill = static_cast<int32_t>(ip[PRESOLVEDLO_IPAR_ELIMINATOR_MAX_FILL]);
  if (ip[PRESOLVEDLO_IPAR_ELIMINATOR_MAX_NUM_TRIES] >= 0)
    s.elim_max_num_tries = static_cast<int32_t>(ip[PRESOLVEDLO_IPAR_ELIMINATOR_MAX_NUM_TRIES]);
  const double *dp = rec->dpar;
  if (dp[PRESOLVEDLO_DPAR_TOL_X] < INF) s.tolx = dp[PRESOLVEDLO_DPAR_TOL_X];
  if (dp[PRESOLVEDLO_DPAR_TOL_S] < INF) s.tols = dp[PRESOLVEDLO_DPAR_TOL_S];
  if (dp[PRESOLVEDLO_DPAR_TOL_PRIMAL_INFEAS_PERTURBATION] < INF)
    s.tol_primal_perturbation = dp[PRESOLVEDLO_DPAR_TOL_PRIMAL_INFEAS_PERTURBATION];
  if (dp[PRESOLVEDLO_DPAR_TOL_DUAL_INFEAS_PERTURBATION] < INF)
    s.tol_dual_perturbation = dp[PRESOLVEDLO_DPAR_TOL_DUAL_INFEAS_PERTURBATION];
  if (dp[PRESOLVEDLO_DPAR_TOL_ABS_LINDEP] < INF)
    s.tol_abs_lindep = dp[PRESOLVEDLO_DPAR_TOL_ABS_LINDEP];
  if (dp[PRESOLVEDLO_DPAR_TOL_REL_LINDEP] < INF)
    s.tol_rel_lindep = dp[PRESOLVEDLO_DPAR_TOL_REL_LINDEP];
}

int32_t boundkey(double l, double u)
{
  if (l == -INF && u == INF) return BK_FR;
  if (l == -INF) return BK_UP;
  if (u == INF) return BK_LO;
  if (l == u) return BK_FX;
  return BK_RA;
}

// The matrix view over the appended columns, with m spare entry slots kept
// out of the presolve's reach (as the conic front end does).
bool makematrix(presolvedlo *rec)
{
  rec->a = spmat_create(rec->sys, rec->mathenv, std::max(rec->n, 1), std::max(rec->m, 1));
  if (!rec->a) return false;
  spmat_setnvec(rec->a, rec->n);
  spmat_setvlen(rec->a, rec->m);
  if (spmat_reservennz(
          __FILE__, __LINE__, rec->a,
          std::max<int64_t>(rec->nnz + rec->nnz / 2 + 2 * int64_t{rec->m} + int64_t{rec->n}, 1)) !=
      1)
    return false;
  // The appended columns lie one after the other: they load as they stand,
  // and the presolve's matrix is the only copy from here on.
  if (rec->n > 0) spmat_load(rec->a, rec->colend.data(), rec->sub.data(), rec->val.data());
  std::vector<int32_t>().swap(rec->sub);
  std::vector<double>().swap(rec->val);
  std::vector<int64_t>().swap(rec->colend);
  if (spmat_setlimit(rec->a, rec->a->size - rec->m) != 1)
    sysenv_fatal(rec->sys, __FILE__, __LINE__, "%s", "");
  return true;
}

// After the run the matrix is only read (by the LO problem's columns and
// the postsolve): its entries move to arrays of their own length, and the
// room kept for the presolve's fill and the second array of column ends go
// back before the optimizers take theirs. That pays when what goes back
// is a few megabytes at least: smaller blocks stay in the allocator's
// pages, and the copy only adds to them. Without the memory for the copy
// the matrix stays as it is.
constexpr int64_t COMPACT_MIN_BYTES = int64_t{4} << 20;

void compactmatrix(presolvedlo *rec)
{
  const spmatt *a = rec->a;
  const int32_t n = a->nvec;
  int64_t nz = 0;
  for (int32_t j = 0; j < n; ++j) nz += a->end[j] - a->begin[j];
  const int64_t back = (a->size - nz) * static_cast<int64_t>(sizeof(int32_t) + sizeof(double)) +
                       int64_t{n} * static_cast<int64_t>(sizeof(int64_t));
  if (back < COMPACT_MIN_BYTES) return;
  auto *start = SYSENV_ALLOC(rec->sys, int64_t{n} + 1, int64_t);
  auto *index = SYSENV_ALLOC(rec->sys, std::max<int64_t>(nz, 1), int32_t);
  auto *value = SYSENV_ALLOC(rec->sys, std::max<int64_t>(nz, 1), double);
  spmatt *c = nullptr;
  if (start && index && value) {
    start[0] = 0;
    for (int32_t j = 0; j < n; ++j) {
      const int64_t len = a->end[j] - a->begin[j];
      std::copy(a->index + a->begin[j], a->index + a->end[j], index + start[j]);
      std::copy(a->value + a->begin[j], a->value + a->end[j], value + start[j]);
      start[j + 1] = start[j] + len;
    }
    c = spmat_createover(rec->sys, rec->mathenv, std::max(n, 1), std::max(a->vlen, 1), n, a->vlen,
                         0, nz, start, start + 1, index, value);
  }
  if (!c) {
    for (void *block :
         {static_cast<void *>(start), static_cast<void *>(index), static_cast<void *>(value)})
      if (block) SYSENV_FREE(rec->sys, block);
    return;
  }
  spmat_destroy(&rec->a);
  rec->a = c;
  rec->ps->a = c;
  rec->astart = start;
  rec->aindex = index;
  rec->avalue = value;
}

void pointsol(prslv_sol &s, solvectors &itr, solvectors &bas)
{
  s = prslv_sol{};
  s.itrwanted = 1;
  s.skc = itr.skc.data();
  s.skx = itr.skx.data();
  s.xc = itr.xc.data();
  s.xx = itr.xx.data();
  s.y = itr.y.data();
  s.slc = itr.slc.data();
  s.suc = itr.suc.data();
  s.slx = itr.slx.data();
  s.sux = itr.sux.data();
  s.baswanted = 1;
  s.basskc = bas.skc.data();
  s.basskx = bas.skx.data();
  s.basxc = bas.xc.data();
  s.basxx = bas.xx.data();
  s.basy = bas.y.data();
  s.basslc = bas.slc.data();
  s.bassuc = bas.suc.data();
  s.basslx = bas.slx.data();
  s.bassux = bas.sux.data();
}

// Rows and columns of the LO problem.
void buildlists(presolvedlo *rec)
{
  const int32_t m = rec->m, n = rec->n;
  rec->rowlist.clear();
  rec->collist.clear();
  rec->rowlist.reserve(m);
  rec->collist.reserve(int64_t{n} + m);
  rec->rowmap.assign(m, 0);
  for (int32_t i = 0; i < m; ++i)
    if (rec->solved || rec->bkc[i] != BK_FR) rec->rowlist.push_back(i);
  for (int32_t j = 0; j < n; ++j)
    if (rec->solved || rec->bkx[j] != BK_FX) rec->collist.push_back(j);
  for (int32_t i = 0; i < m; ++i)
    if (rec->bkc[i] == BK_LO || rec->bkc[i] == BK_UP || rec->bkc[i] == BK_RA)
      rec->collist.push_back(n + i);
  rec->numcon = static_cast<int32_t>(rec->rowlist.size());
  rec->numvar = static_cast<int32_t>(rec->collist.size());
  std::fill(rec->rowmap.begin(), rec->rowmap.end(), rec->numcon);
  for (int32_t r = 0; r < rec->numcon; ++r) rec->rowmap[rec->rowlist[r]] = r;
}

// LO column j's cost, bounds and appended index (n + i for the slack of
// row i), read from the presolved arrays.
double locost(const presolvedlo *rec, int32_t j)
{
  const int32_t v = rec->collist[j];
  if (v >= rec->n) return rec->rowshift[v - rec->n];
  if (rec->y0.empty()) return rec->c[v];
  const spmatt *a = rec->a;
  double ay0 = 0.0;
  for (int64_t k = a->begin[v]; k < a->end[v]; ++k) ay0 += a->value[k] * rec->y0[a->index[k]];
  return rec->c[v] - ay0;
}

double lolower(const presolvedlo *rec, int32_t j)
{
  const int32_t v = rec->collist[j];
  if (v < rec->n) return prslv_haslower(rec->bkx[v]) ? rec->blx[v] : -INF;
  const int32_t bk = rec->bkc[v - rec->n];
  return bk == BK_FX || bk == BK_RA || bk == BK_LO ? rec->blc[v - rec->n] : -INF;
}

double loupper(const presolvedlo *rec, int32_t j)
{
  const int32_t v = rec->collist[j];
  if (v < rec->n) return prslv_hasupper(rec->bkx[v]) ? rec->bux[v] : INF;
  const int32_t bk = rec->bkc[v - rec->n];
  return bk == BK_FX || bk == BK_RA || bk == BK_UP ? rec->buc[v - rec->n] : INF;
}

// The duals that the cost shifts of the rows presolve removed give:
// y0 = −(row dual shift) on such rows, 0 on LO rows (y0 empty when all
// are zero).
void shiftduals(presolvedlo *rec)
{
  const int32_t m = rec->m, numcon = rec->numcon;
  rec->y0.assign(m, 0.0);
  bool shifted = false;
  for (int32_t i = 0; i < m; ++i)
    if (rec->rowmap[i] == numcon && rec->rowshift[i] != 0.0) {
      rec->y0[i] = -rec->rowshift[i];
      shifted = true;
    }
  // Without a shift every term of the column times y0 is a zero, and the
  // cost is the presolved one as it stands.
  if (!shifted) std::vector<double>().swap(rec->y0);
}

// Whether consecutive members k and k2 (in order of increasing ratio) of a
// group of parallel columns are consecutive pieces: k bounded in the
// direction of the common column, k2 bounded against it.
bool linked(const presolvedlo *rec, int32_t v, double a, int32_t v2, double a2)
{
  const int32_t bk = rec->bkx[v], bk2 = rec->bkx[v2];
  return ((a > 0 && prslv_hasupper(bk)) || (a < 0 && prslv_haslower(bk))) &&
         ((a2 < 0 && prslv_hasupper(bk2)) || (a2 > 0 && prslv_haslower(bk2)));
}

// Chains of parallel LO columns: in each group of columns that are
// multiples of one another in the LO rows, the members sorted by the ratio
// of cost to first coefficient form runs of consecutive pieces; a run of
// two or more becomes a chain, its members scaled to the common column
// whose first coefficient is f = max(1, |a_k|) (scale f / a_k, so that the
// scaled costs increase along the chain) and placed first in the LO column
// order, followed by every other column in its order.
void detectchains(presolvedlo *rec)
{
  const int32_t n = rec->n, numcon = rec->numcon, numvar = rec->numvar;
  sysenvt *sys = rec->sys;
  // The columns of appended columns in LO row numbering.
  std::vector<int32_t> cand, len, idx;
  std::vector<int64_t> start;
  std::vector<double> val;
  const spmatt *a = rec->a;
  // Sized first from the columns' lengths: at a million columns the
  // copies would otherwise be regrown and copied twenty times over.
  int32_t ncand = 0;
  int64_t nentries = 0;
  for (int32_t j = 0; j < numvar; ++j) {
    const int32_t v = rec->collist[j];
    if (v >= n) continue;
    ++ncand;
    nentries += a->end[v] - a->begin[v];
  }
  if (ncand < 2) return;
  cand.reserve(ncand);
  len.reserve(ncand);
  start.reserve(ncand);
  // Without a removed row the matrix's columns are in LO row numbering
  // already: when their entries are sorted too, the search reads them
  // where they lie. Otherwise they are copied, renumbered and sorted.
  const int32_t *ix = a->index;
  const double *vx = a->value;
  int64_t work = 0;
  if (numcon == rec->m) {
    for (int32_t j = 0; j < numvar; ++j) {
      const int32_t v = rec->collist[j];
      if (v >= n) continue;
      cand.push_back(j);
      start.push_back(a->begin[v]);
      len.push_back(static_cast<int32_t>(a->end[v] - a->begin[v]));
    }
    if (!sparsematrix_issorted(sys, rec->bufenv0, ncand, len.data(), start.data(), ix, &work)) {
      cand.clear();
      len.clear();
      start.clear();
    }
  }
  if (cand.empty()) {
    idx.reserve(nentries);
    val.reserve(nentries);
    for (int32_t j = 0; j < numvar; ++j) {
      const int32_t v = rec->collist[j];
      if (v >= n) continue;
      cand.push_back(j);
      start.push_back(static_cast<int64_t>(idx.size()));
      for (int64_t e = a->begin[v]; e < a->end[v]; ++e) {
        const int32_t r = rec->rowmap[a->index[e]];
        if (r >= numcon) continue;
        idx.push_back(r);
        val.push_back(a->value[e]);
      }
      len.push_back(static_cast<int32_t>(int64_t(idx.size()) - start.back()));
    }
    ix = idx.data();
    vx = val.data();
    if (!sparsematrix_issorted(sys, rec->bufenv0, ncand, len.data(), start.data(), ix, &work) &&
        sparsematrix_sortvecs(sys, rec->bufenv0, numcon, ncand, len.data(), start.data(),
                              idx.data(), val.data(), &work) != 0)
      throw std::bad_alloc();
  }
  const int32_t nc = static_cast<int32_t>(cand.size());
  int32_t ngroups = 0;
  std::vector<int32_t> list(nc), next(nc);
  if (sparsematrix_findduplicates(sys, rec->bufenv0, rec->bufenv1, 1e-15, numcon, nc, len.data(),
                                  start.data(), ix, vx, &ngroups, list.data(), next.data(),
                                  &work) != 0)
    throw std::bad_alloc();
  // The per-column marks, scales and pieces are taken with the first
  // chain: most problems have none.
  std::vector<int32_t> order, members, sortwork;
  std::vector<double> ratio;
  std::vector<char> inchain;
  std::vector<double> scale;
  std::vector<int32_t> pieces;
  for (int32_t g = 0; g < ngroups; ++g) {
    const int32_t head = list[g];
    if (len[head] == 0 || next[head] == nc) continue;
    members.clear();
    ratio.clear();
    for (int32_t k = head; k != nc; k = next[k]) {
      SYSENV_ASSERT(sys, len[k] > 0 && ix[start[k]] == ix[start[head]]);
      members.push_back(k);
      ratio.push_back(locost(rec, cand[k]) / vx[start[k]]);
    }
    const int32_t cnt = static_cast<int32_t>(members.size());
    sortwork.resize(cnt);
    sort_doublekeys(sys, cnt, ratio.data(), members.data(), 0, cnt, sortwork.data());
    const auto first = [&](int32_t q) { return vx[start[members[q]]]; };
    const auto column = [&](int32_t q) { return rec->collist[cand[members[q]]]; };
    for (int32_t t = 0; t < cnt;) {
      int32_t e = t;
      while (e + 1 < cnt && ratio[e + 1] > ratio[e] &&
             linked(rec, column(e), first(e), column(e + 1), first(e + 1)))
        ++e;
      if (e > t) {
        if (inchain.empty()) {
          inchain.assign(numvar, 0);
          scale.assign(numvar, 1.0);
          pieces.assign(numvar, 1);
          order.reserve(numvar);
        }
        double f = 1.0;
        for (int32_t q = t; q <= e; ++q) f = std::max(f, std::fabs(first(q)));
        for (int32_t q = t; q <= e; ++q) {
          const int32_t j = cand[members[q]];
          SYSENV_ASSERT(sys, !inchain[j]);
          inchain[j] = 1;
          order.push_back(j);
          scale[j] = f / first(q);
          pieces[j] = e - q + 1;
        }
      }
      t = e + 1;
    }
  }
  if (order.empty()) return;
  for (int32_t j = 0; j < numvar; ++j)
    if (!inchain[j]) order.push_back(j);
  SYSENV_ASSERT(sys, static_cast<int32_t>(order.size()) == numvar);
  std::vector<int32_t> collist(numvar);
  rec->colscale.assign(numvar, 1.0);
  rec->pieces.assign(numvar, 1);
  for (int32_t k = 0; k < numvar; ++k) {
    const int32_t j = order[k];
    collist[k] = rec->collist[j];
    rec->colscale[k] = scale[j];
    rec->pieces[k] = pieces[j];
  }
  rec->collist.swap(collist);
}

// The LO problem's right-hand side, constant and entry count.
void buildproblem(presolvedlo *rec)
{
  const int32_t m = rec->m, n = rec->n, numcon = rec->numcon, numvar = rec->numvar;
  const spmatt *a = rec->a;
  rec->locfix = rec->ps->cfix;
  rec->lob.assign(numcon, 0.0);
  rec->lobsize.assign(numcon, 0.0);
  std::vector<int32_t> inv(int64_t{m} + n, numvar);
  for (int32_t j = 0; j < numvar; ++j) inv[rec->collist[j]] = j;
  int64_t nz = 0;
  for (int32_t v = 0; v < n; ++v) {
    if (inv[v] < numvar) {
      for (int64_t k = a->begin[v]; k < a->end[v]; ++k)
        if (rec->rowmap[a->index[k]] < numcon) ++nz;
    } else {
      rec->locfix += rec->c[v] * rec->blx[v];
      for (int64_t k = a->begin[v]; k < a->end[v]; ++k) {
        const int32_t r = rec->rowmap[a->index[k]];
        if (r >= numcon) continue;
        const double term = a->value[k] * (rec->blx[v] + rec->bux[v]) / 2;
        rec->lob[r] -= term;
        rec->lobsize[r] += std::fabs(term);
      }
    }
  }
  for (int32_t i = 0; i < m; ++i) {
    const int32_t r = rec->rowmap[i];
    if (inv[n + i] < numvar) {
      ++nz;
    } else if (r < numcon) {
      rec->lob[r] += rec->blc[i];
      rec->lobsize[r] += std::fabs(rec->blc[i]);
    }
  }
  rec->numanz = nz;
  rec->presolved = 1;
}

int32_t runpresolve(presolvedlo *rec)
{
  const int32_t m = rec->m, n = rec->n;
  rec->ps = prslv_create(rec->sys, rec->bufenv0, rec->bufenv1, rec->mathenv, m, n);
  if (!rec->ps) return 1;
  rec->itr.resize(m, n);
  rec->bas.resize(m, n);
  rec->rowshift.assign(m + 1, 0.0);
  rec->bkc.assign(m + 1, BK_FX);
  rec->blc.assign(m + 1, 0.0);
  rec->buc.assign(m + 1, 0.0);
  rec->bkx.assign(n + 1, BK_FR);
  rec->c.resize(std::max<size_t>(rec->c.size(), n + 1));
  rec->blx.resize(std::max<size_t>(rec->blx.size(), n + 1));
  rec->bux.resize(std::max<size_t>(rec->bux.size(), n + 1));
  if (!makematrix(rec)) return 1;
  applysettings(rec);
  prslv *p = rec->ps;
  p->numcon = m;
  p->numvar = n;
  p->cc = rec->rowshift.data();
  p->cx = rec->c.data();
  p->cfix = rec->cfix;
  p->a = rec->a;
  p->bkc = rec->bkc.data();
  p->blc = rec->blc.data();
  p->buc = rec->buc.data();
  p->bkx = rec->bkx.data();
  p->blx = rec->blx.data();
  p->bux = rec->bux.data();
  for (int32_t i = 0; i < m; ++i) rec->blc[i] = rec->buc[i] = rec->rhs[i];
  for (int32_t j = 0; j < n; ++j) rec->bkx[j] = boundkey(rec->blx[j], rec->bux[j]);
  pointsol(rec->sol, rec->itr, rec->bas);
  int32_t r = prslv_reduce(&rec->settings, p, &rec->sol, &rec->stats, rec,
                           presolvedlo_relayprogress, 0, nullptr, 0, nullptr);
  if (spmat_setlimit(rec->a, rec->a->size) != 1)
    sysenv_fatal(rec->sys, __FILE__, __LINE__, "%s", "");
  rec->stat[2] = rec->stats.num_lindep_row_passes;
  rec->stat[3] = rec->stats.num_lindep_complete;
  rec->stat[4] = rec->stats.num_lindep_rows;
  rec->stat[5] = rec->stats.num_lindep_col_checks;
  rec->stat[6] = rec->stats.num_lindep_col_factors;
  rec->stat[7] = rec->stats.num_lindep_cols;
  if (r == PRSLV_MAXREDUCTIONS) r = 0;
  r = presolvedlo_mapprslvres(rec->sys, r);
  if (r == 1 || r == 2 || r == 3) return r;
  rec->solved = rec->stats.status != 0;
  if (!rec->solved) {
    // Presolve answers in these vectors only when it decides the problem;
    // otherwise they are not read again.
    rec->itr = solvectors{};
    rec->bas = solvectors{};
    prslv_sol &s = rec->sol;
    s.itrwanted = s.baswanted = 0;
    s.skc = s.skx = s.basskc = s.basskx = nullptr;
    s.xc = s.xx = s.y = s.slc = s.suc = s.slx = s.sux = nullptr;
    s.basxc = s.basxx = s.basy = s.basslc = s.bassuc = s.basslx = s.bassux = nullptr;
  }
  buildlists(rec);
  shiftduals(rec);
  std::vector<double>().swap(rec->colscale);
  std::vector<int32_t>().swap(rec->pieces);
  if (rec->ipar[PRESOLVEDLO_IPAR_DETECT_CHAINS] != 0) detectchains(rec);
  buildproblem(rec);
  // The presolve's scratch blocks of every size that the buffer pools kept
  // go back to the system: the optimizers after it take vectors of other
  // sizes, and at a hundred thousand columns the kept ones would be about a
  // third of the memory the run holds.
  bufenv_trim(rec->bufenv0, 0);
  bufenv_trim(rec->bufenv1, 0);
  mialloc().collect();
  // The matrix's copy is made after that, so that it does not settle among
  // the blocks going back; the old storage follows them.
  compactmatrix(rec);
  mialloc().collect();
  return r;
}

}  // namespace

int32_t presolvedlo_mapprslvres(sysenvt *sys, int32_t r)
{
  switch (r) {
  case 0:
  case 1:
  case 3: return r;
  case 5:
  case 33: return 2;
  case PRSLV_DUALIZE: return 5;
  case PRSLV_FOLD: return 6;
  case PRSLV_DUALIZE_FOLD: return 7;
  default: SYSENV_ASSERT(sys, false); return 1;
  }
}

int32_t presolvedlo_relayprogress(void *handle, int32_t code, prslv_stats *stats)
{
  auto *rec = static_cast<presolvedlo *>(handle);
  int32_t event = 6;
  switch (code) {
  case ',': event = 2; break;
  case '-':
    event = 3;
    rec->stat[1] = stats->elim_freed_last;
    rec->stat[8] = 0;
    break;
  case '.': event = 4; break;
  case '/':
    event = 5;
    rec->stat[4] = stats->num_lindep_rows;
    rec->stat[7] = stats->num_lindep_cols;
    break;
  default: break;
  }
  return rec->progress ? rec->progress(rec->progressdata, event) : 0;
}

presolvedlo *presolvedlo_create(sysenvt *sys, bufenv *bufenv0, bufenv *bufenv1, mathenvt *mathenv,
                                int32_t maxnumcon, int32_t maxnumvar, int64_t maxnumanz)
{
  presolvedlo *rec = new (std::nothrow) presolvedlo;
  if (!rec) return nullptr;
  try {
    rec->sys = sys;
    rec->bufenv0 = bufenv0;
    rec->bufenv1 = bufenv1;
    rec->mathenv = mathenv;
    rec->maxnumcon = maxnumcon;
    rec->maxnumvar = maxnumvar;
    rec->maxnumanz = maxnumanz;
    std::fill(rec->ipar, rec->ipar + PRESOLVEDLO_NUM_IPAR, int64_t{-1});
    std::fill(rec->dpar, rec->dpar + PRESOLVEDLO_NUM_DPAR, INF);
    rec->c.reserve(maxnumvar + 1);
    rec->colend.reserve(maxnumvar + 1);
    rec->blx.reserve(maxnumvar + 1);
    rec->bux.reserve(maxnumvar + 1);
    rec->rhs.reserve(maxnumcon + 1);
    rec->sub.reserve(maxnumanz + 1);
    rec->val.reserve(maxnumanz + 1);
  } catch (const std::bad_alloc &) {
    delete rec;
    return nullptr;
  }
  return rec;
}

void presolvedlo_free(presolvedlo **rec)
{
  if (!rec || !*rec) return;
  presolvedlo *p = *rec;
  if (p->ps) {
    prslv_restore_problem(&p->settings, p->ps);
    prslv_free(&p->ps);
  }
  spmat_destroy(&p->a);
  for (void *block : {static_cast<void *>(p->astart), static_cast<void *>(p->aindex),
                      static_cast<void *>(p->avalue)})
    if (block) SYSENV_FREE(p->sys, block);
  delete p;
  *rec = nullptr;
}

void presolvedlo_putipar(presolvedlo *rec, int32_t slot, int64_t value) { rec->ipar[slot] = value; }
void presolvedlo_putdpar(presolvedlo *rec, int32_t slot, double value) { rec->dpar[slot] = value; }

void presolvedlo_putprogress(presolvedlo *rec, presolvedlo_progressfunc fn, void *data)
{
  rec->progress = fn;
  rec->progressdata = data;
}

int32_t presolvedlo_appendrhs(presolvedlo *rec, double b)
{
  try {
    rec->rhs.push_back(b);
  } catch (const std::bad_alloc &) {
    return 1;
  }
  ++rec->m;
  return 0;
}

int32_t presolvedlo_appendcol(presolvedlo *rec, double c, int32_t nnz, const int32_t *sub,
                              const double *val, double lower, double upper)
{
  try {
    rec->c.push_back(c);
    rec->colend.push_back(rec->nnz + nnz);
    rec->sub.insert(rec->sub.end(), sub, sub + nnz);
    rec->val.insert(rec->val.end(), val, val + nnz);
    rec->blx.push_back(lower);
    rec->bux.push_back(upper);
  } catch (const std::bad_alloc &) {
    return 1;
  }
  ++rec->n;
  rec->nnz += nnz;
  return 0;
}

int32_t presolvedlo_putcfix(presolvedlo *rec, double cfix)
{
  SYSENV_ASSERT(rec->sys, !rec->presolved);
  rec->cfix = cfix;
  return 0;
}

int32_t presolvedlo_run(presolvedlo *rec)
{
  SYSENV_ASSERT(rec->sys, !rec->presolved);
  if (rec->progress) rec->progress(rec->progressdata, 0);
  int32_t r;
  try {
    r = runpresolve(rec);
  } catch (const std::bad_alloc &) {
    r = 1;
  }
  if (rec->progress) rec->progress(rec->progressdata, 1);
  return r;
}

int64_t presolvedlo_getstat(const presolvedlo *rec, int32_t slot) { return rec->stat[slot]; }
int32_t presolvedlo_issolved(const presolvedlo *rec) { return rec->solved; }
const prslv_stats *presolvedlo_getprslvstats(const presolvedlo *rec) { return &rec->stats; }
int32_t presolvedlo_getnumappendedcon(const presolvedlo *rec) { return rec->m; }
int32_t presolvedlo_getnumappendedvar(const presolvedlo *rec) { return rec->n; }
int32_t presolvedlo_getnumcon(const presolvedlo *rec) { return rec->numcon; }
int32_t presolvedlo_getnumvar(const presolvedlo *rec) { return rec->numvar; }
int64_t presolvedlo_getnumanz(const presolvedlo *rec) { return rec->numanz; }
double presolvedlo_getb(const presolvedlo *rec, int32_t i) { return rec->lob[i]; }
double presolvedlo_getbsize(const presolvedlo *rec, int32_t i) { return rec->lobsize[i]; }
double presolvedlo_getcfix(const presolvedlo *rec) { return rec->locfix; }

double presolvedlo_getc(const presolvedlo *rec, int32_t j)
{
  SYSENV_ASSERT(rec->sys, !rec->postsolved);
  return locost(rec, j) * rec->scaleof(j);
}

// A negative scale exchanges the bounds (an infinite one changes sign).
double presolvedlo_getblx(const presolvedlo *rec, int32_t j)
{
  SYSENV_ASSERT(rec->sys, !rec->postsolved);
  const double s = rec->scaleof(j);
  return (s > 0 ? lolower(rec, j) : loupper(rec, j)) / s;
}

double presolvedlo_getbux(const presolvedlo *rec, int32_t j)
{
  SYSENV_ASSERT(rec->sys, !rec->postsolved);
  const double s = rec->scaleof(j);
  return (s > 0 ? loupper(rec, j) : lolower(rec, j)) / s;
}

int32_t presolvedlo_getnumpieces(const presolvedlo *rec, int32_t j)
{
  return rec->pieces.empty() ? 1 : rec->pieces[j];
}

int32_t presolvedlo_getcol(const presolvedlo *rec, int32_t j, int32_t *count, int32_t *sub,
                           double *val)
{
  const int32_t v = rec->collist[j];
  const double s = rec->scaleof(j);
  int32_t k = 0;
  if (v < rec->n) {
    const spmatt *a = rec->a;
    for (int64_t e = a->begin[v]; e < a->end[v]; ++e) {
      const int32_t r = rec->rowmap[a->index[e]];
      if (r >= rec->numcon) continue;
      if (sub) sub[k] = r;
      if (val) val[k] = a->value[e] * s;
      ++k;
    }
  } else {
    if (sub) sub[0] = rec->rowmap[v - rec->n];
    if (val) val[0] = -s;
    k = 1;
  }
  *count = k;
  return rec->numcon;
}

int32_t presolvedlo_getsolvedsol(presolvedlo *rec, int32_t basic, int32_t *solsta, int32_t *rowsta,
                                 int32_t *colsta, double *x, double *y, double *slx, double *sux)
{
  SYSENV_ASSERT(rec->sys, rec->presolved);
  SYSENV_ASSERT(rec->sys, rec->solved);
  const solvectors &s = basic ? rec->bas : rec->itr;
  *solsta = lo_solsta_to_lo(rec->sys, basic ? rec->sol.bassolsta : rec->sol.itrsolsta);
  for (int32_t i = 0; i < rec->numcon; ++i) {
    const int32_t v = rec->rowlist[i];
    lo_sk_to_status(rec->sys, 1, &s.skc[v], &rowsta[i]);
    y[i] = s.y[v];
  }
  for (int32_t j = 0; j < rec->numvar; ++j) {
    const int32_t v = rec->collist[j];
    if (v >= rec->n) {
      SYSENV_ASSERT(rec->sys, false);
      continue;
    }
    const double f = rec->scaleof(j);
    lo_sk_to_status(rec->sys, 1, &s.skx[v], &colsta[j]);
    x[j] = s.xx[v] / f;
    if (f > 0) {
      slx[j] = s.slx[v] * f;
      sux[j] = s.sux[v] * f;
    } else {
      if (colsta[j] == LO_ACT_STA_ON_LOW || colsta[j] == LO_ACT_STA_ON_UP)
        colsta[j] = colsta[j] == LO_ACT_STA_ON_LOW ? LO_ACT_STA_ON_UP : LO_ACT_STA_ON_LOW;
      slx[j] = s.sux[v] * -f;
      sux[j] = s.slx[v] * -f;
    }
  }
  return 0;
}

namespace {

// Whether the LO value xj of column j (scale s) lies exactly on one of its
// bounds; then xx receives that bound of the appended column, which the
// product xj × s may miss by a rounding.
bool onbound(const presolvedlo *rec, int32_t j, double xj, double s, double *xx)
{
  if (s == 1.0) return false;
  const double lo = lolower(rec, j), up = loupper(rec, j);
  if (xj == (s > 0 ? lo : up) / s) {
    *xx = s > 0 ? lo : up;
    return true;
  }
  if (xj == (s > 0 ? up : lo) / s) {
    *xx = s > 0 ? up : lo;
    return true;
  }
  return false;
}

int32_t postsolve(presolvedlo *rec, int32_t basic, int32_t solsta, const int32_t *rowsta,
                  const int32_t *colsta, const double *x, const double *y, const double *slx,
                  const double *sux, int32_t *solsta_out, int32_t *rowsta_out, int32_t *colsta_out,
                  double *xx, double *y_out, double *slx_out, double *sux_out)
{
  const int32_t m = rec->m, n = rec->n;
  std::vector<char> seen(n + 1, 0);
  std::vector<int32_t> skc(m + 1, ZLM_SK_UNK), skx(n + 1, ZLM_SK_UNK);
  std::vector<double> xc(m + 1, 0.0), slc(m + 1, 0.0), suc(m + 1, 0.0);
  SYSENV_ASSERT(rec->sys, solsta >= 0 && solsta <= 5);
  int32_t tsolsta = lo_lo_to_solsta(solsta);
  const double v =
      solsta == LO_SOL_STA_PRIM_INFEAS_CER || solsta == LO_SOL_STA_DUAL_INFEAS_CER ? 0.0 : 1.0;
  for (int32_t i = 0; i < m; ++i) {
    y_out[i] = 0.0;
    if (rec->bkc[i] != BK_FR) continue;
    skc[i] = basic ? ZLM_SK_BAS : ZLM_SK_SUPBAS;
    y_out[i] = -v * rec->rowshift[i];
  }
  for (int32_t j = 0; j < rec->numvar; ++j) {
    const int32_t p = rec->collist[j];
    int32_t sk;
    lo_status_to_sk(rec->sys, 1, &colsta[j], &sk);
    if (p < n) {
      const double s = rec->scaleof(j);
      seen[p] = 1;
      if (!onbound(rec, j, x[j], s, &xx[p])) xx[p] = x[j] * s;
      if (s > 0) {
        skx[p] = sk;
        slx_out[p] = slx[j] / s;
        sux_out[p] = sux[j] / s;
      } else {
        skx[p] = sk == ZLM_SK_LOW ? ZLM_SK_UPR : (sk == ZLM_SK_UPR ? ZLM_SK_LOW : sk);
        slx_out[p] = sux[j] / -s;
        sux_out[p] = slx[j] / -s;
      }
    } else {
      const int32_t i = p - n;
      skc[i] = sk;
      xc[i] = x[j];
      slc[i] = slx[j];
      suc[i] = sux[j];
    }
  }
  for (int32_t r = 0; r < rec->numcon; ++r) {
    const int32_t i = rec->rowlist[r];
    lo_status_to_sk(rec->sys, 1, &rowsta[r], &skc[i]);
    y_out[i] = y[r];
    if (rec->bkc[i] == BK_FX) {
      xc[i] = v * rec->blc[i];
      const double d = v * rec->rowshift[i] + y_out[i];
      slc[i] = std::max(d, 0.0);
      suc[i] = std::max(-d, 0.0);
    }
  }
  const spmatt *a = rec->a;
  for (int32_t p = 0; p < n; ++p) {
    if (seen[p]) continue;
    skx[p] = ZLM_SK_FIX;
    xx[p] = v * rec->blx[p];
    double d = v * rec->c[p];
    for (int64_t k = a->begin[p]; k < a->end[p]; ++k) d -= a->value[k] * y_out[a->index[k]];
    slx_out[p] = std::max(d, 0.0);
    sux_out[p] = std::max(-d, 0.0);
  }
  int32_t r;
  if (basic) {
    r = prslv_postsolve_bas(&rec->settings, rec->ps, &rec->stats, solsta, tsolsta, skc.data(),
                            skx.data(), xc.data(), xx, y_out, slc.data(), suc.data(), slx_out,
                            sux_out);
  } else {
    int32_t prosta = solsta;
    r = prslv_postsolve_itr(&rec->settings, rec->ps, &rec->stats, &prosta, &tsolsta, skc.data(),
                            skx.data(), nullptr, nullptr, xc.data(), xx, y_out, nullptr, nullptr,
                            slc.data(), suc.data(), slx_out, sux_out);
  }
  r = presolvedlo_mapprslvres(rec->sys, r);
  if (r != 0) return r;
  *solsta_out = lo_solsta_to_lo(rec->sys, tsolsta);
  lo_sk_to_status(rec->sys, m, skc.data(), rowsta_out);
  lo_sk_to_status(rec->sys, n, skx.data(), colsta_out);
  return 0;
}

}  // namespace

int32_t presolvedlo_postsolve(presolvedlo *rec, int32_t basic, int32_t solsta,
                              const int32_t *rowsta, const int32_t *colsta, const double *x,
                              const double *y, const double *slx, const double *sux,
                              int32_t *solsta_out, int32_t *rowsta_out, int32_t *colsta_out,
                              double *xx, double *y_out, double *slx_out, double *sux_out)
{
  SYSENV_ASSERT(rec->sys, rec->presolved);
  SYSENV_ASSERT(rec->sys, rowsta != nullptr || rec->numcon == 0);
  SYSENV_ASSERT(rec->sys, rowsta_out != nullptr || rec->m == 0);
  rec->postsolved = 1;
  try {
    return postsolve(rec, basic, solsta, rowsta, colsta, x, y, slx, sux, solsta_out, rowsta_out,
                     colsta_out, xx, y_out, slx_out, sux_out);
  } catch (const std::bad_alloc &) {
    return 1;
  }
}
