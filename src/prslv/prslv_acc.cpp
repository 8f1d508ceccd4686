// Stage "Check ACC": the affine conic constraints of the working problem.
//
// Merge phase (quadratic, rotated quadratic and power ACCs): free tail
// members that only this ACC holds and that sit in one shared row, or only
// in the objective, are parallel inside the norm and rotate into one
// member; equality doubletons tying tail members to one shared column are
// rotated so that the column keeps one entry.
//
// Per-ACC phase: certificates from the bounds (box point outside the cone)
// and from the costs (objective point outside the dual cone), fixing of
// tail members that the cone alone constrains, the primal and dual tests by
// type, removal of all-fixed ACCs, singleton ACCs, compression of zero tail
// members, merged free roots and dual singletons.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "prslv/afcoco.h"
#include "prslv/checkcon.h"
#include "prslv/prlog_acc.h"
#include "prslv/prlog_util.h"
#include "prslv/prlogred.h"
#include "prslv/prslv_acc.h"

namespace {

enum : int32_t { STAGE_ACC = 19 };

bool acconly(const prslv_work *w, int32_t j)
{
  return w->varnz[j] == 0 && w->varacc[j] == 1;
}

int32_t member(const prslv *p, int64_t k, int64_t t)
{
  return static_cast<int32_t>(prslv_accmembers(p, k)[t]);
}

bool active(const prslv *p, int64_t k)
{
  return afcoco_isactive(p->acc, k) != 0;
}

bool normtype(int32_t type)
{
  return type == AFCOCO_TYPE_QUAD || type == AFCOCO_TYPE_RQUAD || (type >= AFCOCO_TYPE_PPOW &&
                                                                    type <= AFCOCO_TYPE_DGM);
}

// The value of j nearest to zero within its bounds.
double nearest_zero(const prslv *p, int32_t j)
{
  int32_t bk = p->bkx[j];
  if (prslv_haslower(bk) && p->blx[j] >= 0.0) return p->blx[j];
  if (prslv_hasupper(bk) && p->bux[j] <= 0.0) return p->bux[j];
  return 0.0;
}

// Box point of a norm ACC: roots at their upper bounds, tail nearest to
// zero; false when a root has no upper bound.
bool box_point(const prslv *p, int64_t k, double *v)
{
  int64_t r = prslv_acc_shape(p, k), n = prslv_accdim(p, k);
  for (int64_t t = 0; t < n; ++t) {
    int32_t j = member(p, k, t);
    if (t < r) {
      if (!prslv_hasupper(p->bkx[j])) return false;
      v[t] = p->bux[j];
    } else {
      v[t] = nearest_zero(p, j);
    }
  }
  return true;
}

// Objective point of a norm ACC; false unless every root is ACC-only and
// LO or FR.
bool objective_point(const prslv *p, const prslv_work *w, int64_t k, double *v)
{
  int64_t r = prslv_acc_shape(p, k), n = prslv_accdim(p, k);
  for (int64_t t = 0; t < n; ++t) {
    int32_t j = member(p, k, t), bk = p->bkx[j];
    double c = p->cx[j];
    if (t < r) {
      if (!acconly(w, j) || (bk != BK_LO && bk != BK_FR)) return false;
      v[t] = c;
    } else if (!acconly(w, j)) {
      v[t] = 0.0;
    } else {
      v[t] = bk == BK_FR ? c : bk == BK_LO ? std::min(c, 0.0) : bk == BK_UP ? std::max(c, 0.0) : 0.0;
    }
  }
  return true;
}

// The stage's context.
struct Stage {
  const prslv_settings *settings;
  prslv *p;
  prslv_sol *sol;
  prslv_stats *stats;
  prslv_work *work;
  spmatt *acolt;
};

// Position of column j's entry in row i of a, -1 when none.
int64_t col_entry(const spmatt *a, int32_t j, int32_t i)
{
  for (int64_t q = a->begin[j]; q < a->end[j]; ++q)
    if (a->index[q] == i) return q;
  return -1;
}
int64_t row_entry(const spmatt *at, int32_t i, int32_t j)
{
  return col_entry(at, i, j);
}

// Removes the entry at position q of vector i of m (the last entry moves
// into its place).
void drop_entry(sysenvt *env, spmatt *m, int32_t i, int64_t q)
{
  int64_t last = m->end[i] - 1;
  m->index[q] = m->index[last];
  m->value[q] = m->value[last];
  SYSENV_ASSERT(env, spmat_truncvec(m, i, static_cast<int32_t>(last - m->begin[i])) == 1);
}

// Row merges: groups of free ACC-only-but-one-row tail members sharing a
// row rotate into the one with the largest coefficient.
int32_t row_merges(Stage &S, int64_t k, std::vector<std::pair<int32_t, int32_t>> &rowlist,
                   std::vector<int32_t> &objlist)
{
  prslv *p = S.p;
  sysenvt *env = p->sysenv;
  spmatt *a = p->a;
  std::stable_sort(rowlist.begin(), rowlist.end(),
                   [](const auto &x, const auto &y) { return x.first < y.first; });
  std::vector<int32_t> pos;
  std::vector<double> coef;
  for (size_t g = 0; g < rowlist.size();) {
    size_t e = g;
    while (e < rowlist.size() && rowlist[e].first == rowlist[g].first) ++e;
    int32_t i = rowlist[g].first;
    if (e - g >= 2) {
      pos.clear();
      coef.clear();
      size_t best = 0;
      for (size_t q = g; q < e; ++q) {
        int32_t j = member(p, k, rowlist[q].second);
        int64_t at = col_entry(a, j, i);
        SYSENV_ASSERT(env, at >= 0 && std::fabs(a->value[at]) >= S.settings->tolaij);
        pos.push_back(rowlist[q].second);
        coef.push_back(a->value[at]);
        if (std::fabs(coef.back()) > std::fabs(coef[best])) best = coef.size() - 1;
      }
      std::swap(pos[0], pos[best]);
      std::swap(coef[0], coef[best]);
      std::vector<double> ratio(pos.size() - 1);
      for (size_t q = 1; q < pos.size(); ++q) ratio[q - 1] = coef[q] / coef[0];
      double f = 0.0;
      int32_t res = prslv_accdupvar(S.settings, p, S.sol, S.stats, S.work, k, pos[0],
                                    static_cast<int32_t>(pos.size() - 1), pos.data() + 1,
                                    ratio.data(), &f);
      if (res) return res;
      SYSENV_ASSERT(env, f >= 1.0 && std::isfinite(f));
      int32_t kept = member(p, k, pos[0]);
      a->value[col_entry(a, kept, i)] *= f;
      for (size_t q = 1; q < pos.size(); ++q) {
        int32_t j = member(p, k, pos[q]);
        SYSENV_ASSERT(env, S.work->varnz[j] == 0);
        SYSENV_ASSERT(env, spmat_truncvec(a, j, 0) == 1);
        int64_t at = row_entry(S.acolt, i, j);
        SYSENV_ASSERT(env, at >= 0);
        drop_entry(env, S.acolt, i, at);
        objlist.push_back(pos[q]);
      }
      int64_t at = row_entry(S.acolt, i, kept);
      SYSENV_ASSERT(env, at >= 0);
      S.acolt->value[at] *= f;
      SYSENV_ASSERT(env, S.acolt->end[i] - S.acolt->begin[i] >= S.work->conz[i]);
    }
    g = e;
  }
  return 0;
}

// The other non-fixed column of the doubleton row i.
int32_t other_column(const Stage &S, int32_t i, int32_t j, double *aij, double *aother)
{
  const spmatt *at = S.acolt;
  int32_t o = -1;
  for (int64_t q = at->begin[i]; q < at->end[i]; ++q) {
    int32_t c = at->index[q];
    if (S.p->bkx[c] == BK_FX) continue;
    if (c == j) {
      *aij = at->value[q];
    } else if (o < 0) {
      o = c;
      *aother = at->value[q];
    }
  }
  return o;
}

// Entries of row i in acolt whose column is not fixed. Fixed columns keep
// their stale entries in acolt until the row copy is next cleaned; the live
// entries are the ones conz counts.
int32_t live_entries(const Stage &S, int32_t i)
{
  int32_t live = 0;
  for (int64_t q = S.acolt->begin[i]; q < S.acolt->end[i]; ++q)
    live += S.p->bkx[S.acolt->index[q]] != BK_FX;
  return live;
}

// Doubleton merges: tail members tied by equality doubletons to one
// shared column q.
int32_t doubleton_merges(Stage &S, int64_t k)
{
  prslv *p = S.p;
  prslv_work *w = S.work;
  sysenvt *env = p->sysenv;
  spmatt *a = p->a;
  int64_t r = prslv_acc_shape(p, k), n = prslv_accdim(p, k);
  struct Pair {
    int32_t i, q, pos;
  };
  std::vector<Pair> pairs;
  for (int64_t t = r; t < n; ++t) {
    int32_t j = member(p, k, t);
    if (w->varacc[j] != 1 || w->varnz[j] != 1) continue;
    int32_t i = 0;
    double aij = 0.0, aq = 0.0;
    prslv_col_first_active(p, j, &i, &aij);
    if (w->conz[i] != 2 || !w->conok[i] || p->bkc[i] != BK_FX) continue;
    int32_t q = other_column(S, i, j, &aij, &aq);
    SYSENV_ASSERT(env, q >= 0);
    pairs.push_back({i, q, static_cast<int32_t>(t)});
  }
  if (pairs.size() < 2) return 0;
  std::stable_sort(pairs.begin(), pairs.end(), [](const Pair &x, const Pair &y) { return x.q < y.q; });
  prslv_gatherview view{env, w->conz, w->varnz, p->bkc, p->bkx, a, S.acolt};
  for (size_t g = 0; g < pairs.size() && S.stats->status == 0;) {
    size_t e = g;
    while (e < pairs.size() && pairs[e].q == pairs[g].q) ++e;
    int32_t q = pairs[g].q, b = static_cast<int32_t>(e - g);
    std::vector<int32_t> rows, mem, pos;
    std::vector<double> gj, gq;
    int32_t notfree = 0;
    for (size_t u = g; u < e; ++u) {
      int32_t i = pairs[u].i, j = member(p, k, pairs[u].pos);
      double aij = 0.0, aq = 0.0;
      SYSENV_ASSERT(env, w->conz[i] == 2 && w->varacc[j] == 1);
      SYSENV_ASSERT(env, other_column(S, i, q, &aq, &aij) == j);
      rows.push_back(i);
      mem.push_back(j);
      pos.push_back(pairs[u].pos);
      gj.push_back(aij);
      gq.push_back(aq);
      notfree += p->bkx[j] != BK_FR;
    }
    g = e;
    if (b < 2) continue;
    if (notfree > 0) {
      int32_t res = prslv_doubletonshared(S.settings, p, S.sol, S.stats, w, q, b, rows.data(),
                                          mem.data(), gj.data(), gq.data(), &view,
                                          prslv_gather_rowcol);
      if (res) return res;
    }
    if (S.stats->status || p->bkx[q] == BK_FX) continue;
    int32_t keeps = 0;
    double wq = 0.0;
    int32_t res = prslv_accdoubleton(S.settings, p, S.sol, S.stats, w, k, q, b, rows.data(),
                                     pos.data(), gj.data(), gq.data(), &keeps, &wq);
    if (res) return res;
    for (int32_t u = 0; u < b; ++u) {
      int32_t i = rows[u], j = mem[u];
      a->value[col_entry(a, q, i)] = 0.0;
      a->value[col_entry(a, j, i)] = 1.0;
      S.acolt->value[row_entry(S.acolt, i, j)] = 1.0;
      int64_t qa = row_entry(S.acolt, i, q);
      if (u > 0 || wq == 0.0) {
        drop_entry(env, S.acolt, i, qa);
        if (u > 0) SYSENV_ASSERT(env, live_entries(S, i) == 1);
      } else {
        S.acolt->value[qa] = wq;
      }
    }
    a->value[col_entry(a, q, rows[0])] = wq;
    int64_t put = a->begin[q];
    for (int64_t t = a->begin[q]; t < a->end[q]; ++t) {
      if (a->value[t] == 0.0) continue;
      a->index[put] = a->index[t];
      a->value[put] = a->value[t];
      ++put;
    }
    SYSENV_ASSERT(env, put - a->begin[q] >= w->varnz[q]);
    SYSENV_ASSERT(env, spmat_truncvec(a, q, static_cast<int32_t>(put - a->begin[q])) == 1);
    for (int32_t u = 0; u < b && S.stats->status == 0; ++u) {
      int32_t i = rows[u];
      if (p->bkc[i] == BK_FR || w->conz[i] != 1 || !w->conok[i]) continue;
      int32_t c = 0;
      double ac = 0.0;
      prslv_con_singleton_entry(p, S.acolt, i, &c, &ac);
      int32_t nc = prslv_acclivecol(p, c, nullptr, nullptr);
      std::vector<int32_t> crow(nc);
      std::vector<double> cval(nc);
      prslv_acclivecol(p, c, crow.data(), cval.data());
      res = prslv_singletoncon(S.settings, p, S.sol, S.stats, w, i, c, nc, crow.data(), cval.data());
      if (res) return res;
    }
  }
  return 0;
}

// Objective merges: free ACC-only tail members that only the objective
// sees rotate into the one with the largest cost.
int32_t objective_merges(Stage &S, int64_t k, const std::vector<int32_t> &objlist)
{
  prslv *p = S.p;
  double tol = S.settings->tols, t15 = tol * std::sqrt(tol);
  size_t best = 0;
  for (size_t q = 0; q < objlist.size(); ++q) {
    int32_t j = member(p, k, objlist[q]);
    SYSENV_ASSERT(p->sysenv, S.work->varnz[j] == 0 && objlist[q] >= prslv_acc_shape(p, k));
    if (std::fabs(p->cx[j]) > std::fabs(p->cx[member(p, k, objlist[best])])) best = q;
  }
  double ck = p->cx[member(p, k, objlist[best])];
  if (!(std::fabs(ck) > t15)) return 0;
  std::vector<int32_t> pos;
  std::vector<double> ratio;
  for (size_t q = 0; q < objlist.size(); ++q) {
    int32_t j = member(p, k, objlist[q]);
    if (q == best || !(std::fabs(p->cx[j]) > t15)) continue;
    pos.push_back(objlist[q]);
    ratio.push_back(p->cx[j] / ck);
  }
  if (pos.empty()) return 0;
  double f = 0.0;
  int32_t res = prslv_accdupvar(S.settings, p, S.sol, S.stats, S.work, k, objlist[best],
                                static_cast<int32_t>(pos.size()), pos.data(), ratio.data(), &f);
  if (res) return res;
  for (int32_t t : pos) p->cx[member(p, k, t)] = 0.0;
  return 0;
}

// The merge phase on ACC k.
int32_t merge_acc(Stage &S, int64_t k)
{
  prslv *p = S.p;
  prslv_work *w = S.work;
  int64_t r = prslv_acc_shape(p, k), n = prslv_accdim(p, k);
  std::vector<std::pair<int32_t, int32_t>> rowlist;
  std::vector<int32_t> objlist;
  for (int64_t t = r; t < n; ++t) {
    int32_t j = member(p, k, t);
    if (p->bkx[j] != BK_FR || w->varacc[j] != 1) continue;
    if (w->varnz[j] == 1) {
      int32_t i = 0;
      double aij = 0.0;
      prslv_col_first_active(p, j, &i, &aij);
      rowlist.emplace_back(i, static_cast<int32_t>(t));
    } else if (w->varnz[j] == 0 && p->cx[j] != 0.0) {
      objlist.push_back(static_cast<int32_t>(t));
    }
  }
  SYSENV_ASSERT(p->sysenv, rowlist.size() <= static_cast<size_t>(p->numvar) &&
                               objlist.size() <= static_cast<size_t>(p->numvar));
  int32_t res = rowlist.empty() ? 0 : row_merges(S, k, rowlist, objlist);
  if (res == 0 && S.stats->status == 0) res = doubleton_merges(S, k);
  if (res == 0 && S.stats->status == 0 && objlist.size() >= 2 && active(p, k))
    res = objective_merges(S, k, objlist);
  return res;
}

// Step 2 of the per-ACC phase: tail members that only the cone holds.
int32_t fix_tail(Stage &S, int64_t k)
{
  prslv *p = S.p;
  int64_t r = prslv_acc_shape(p, k), n = prslv_accdim(p, k);
  for (int64_t t = r; t < n && S.stats->status == 0; ++t) {
    int32_t j = member(p, k, t), bk = p->bkx[j];
    if (!acconly(S.work, j) || bk == BK_FX) continue;
    double c = p->cx[j];
    bool lo = (bk == BK_LO || bk == BK_RA) && p->blx[j] >= 0.0;
    bool up = (bk == BK_UP || bk == BK_RA) && p->bux[j] <= 0.0;
    int32_t atlower = 0, atupper = 0;
    if (c > 0.0) {
      if (!lo) continue;
      atlower = 1;
    } else if (c < 0.0 || std::isnan(c)) {
      if (!up) continue;
      atupper = 1;
    } else {
      atlower = lo;
      atupper = !lo && up;
    }
    int32_t res = prslv_fixemptyvar(S.settings, p, S.sol, S.stats, S.work, j, atlower, atupper);
    if (res) return res;
  }
  return 0;
}

// Step 3: certificates from the box point and the objective point.
int32_t box_and_objective(Stage &S, int64_t k, int32_t type, double *v, double *proj, double *res)
{
  prslv *p = S.p;
  int64_t n = prslv_accdim(p, k);
  bool exists = false;
  if (normtype(type)) {
    exists = box_point(p, k, v);
  } else {
    int32_t flag = 0;
    prslv_exp_boxpoint(p, k, &flag, v);
    exists = flag != 0;
  }
  double dist = 0.0;
  if (exists) {
    if (prslv_acc_projection(p, type, n, p->acc->weights[k], v, proj, res, &dist)) return PRSLV_SPACE;
    if (dist > S.settings->tolx) {
      for (int64_t t = 0; t < n; ++t) res[t] = -res[t];
      return prslv_certaccprimalinfeas(S.settings, p, S.sol, S.stats, k, res);
    }
  }
  if (!normtype(type) || !objective_point(p, S.work, k, v)) return 0;
  if (prslv_acc_dualproj(p, k, v, res, &dist)) return PRSLV_SPACE;
  if (dist > S.settings->tols) {
    for (int64_t t = 0; t < n; ++t) res[t] = -res[t];
    return prslv_certaccdualinfeas(S.settings, p, S.sol, S.stats, k, res);
  }
  return 0;
}

int32_t nonfixed_members(const prslv *p, int64_t k)
{
  int32_t c = 0;
  for (int64_t t = 0; t < prslv_accdim(p, k) && c < 2; ++t) c += p->bkx[member(p, k, t)] != BK_FX;
  return c;
}

// The per-ACC phase on ACC k.
int32_t check_one(Stage &S, int64_t k)
{
  const prslv_settings *st = S.settings;
  prslv *p = S.p;
  prslv_stats *stats = S.stats;
  sysenvt *env = p->sysenv;
  double tolx = st->tolx;
  int32_t type = prslv_acctype(p, k);
  if (type < AFCOCO_TYPE_QUAD || type > AFCOCO_TYPE_DGM)
    sysenv_fatal(env, __FILE__, __LINE__, "%s(%d): type: %d\n", __FILE__, __LINE__, type);
  int64_t n = prslv_accdim(p, k);
  SYSENV_ASSERT(env, n > 0);
  bool norm = normtype(type);
  auto go = [&]() { return stats->status == 0 && active(p, k); };
  prslv_scratch<double> v(p->bufenv1, n), proj(p->bufenv1, n), res(p->bufenv1, n);
  if (!v.ok() || !proj.ok() || !res.ok()) return PRSLV_SPACE;
  int32_t x0 = member(p, k, 0);
  int32_t r = 0;
  // 1. Exponential infeasibility from the bounds.
  if (type == AFCOCO_TYPE_DEXP) {
    int32_t x2 = member(p, k, 2);
    double y[3] = {prslv_hasupper(p->bkx[x0]) && p->bux[x0] < -tolx ? 1.0 : 0.0, 0.0,
                   prslv_haslower(p->bkx[x2]) && p->blx[x2] > tolx ? -1.0 : 0.0};
    if (y[0] != 0.0 || y[2] != 0.0) return prslv_certaccprimalinfeas(st, p, S.sol, stats, k, y);
  } else if (type == AFCOCO_TYPE_PEXP) {
    int32_t x1 = member(p, k, 1);
    double y[3] = {prslv_hasupper(p->bkx[x0]) && p->bux[x0] < -tolx ? 1.0 : 0.0,
                   prslv_hasupper(p->bkx[x1]) && p->bux[x1] < -tolx ? 1.0 : 0.0, 0.0};
    if (y[0] != 0.0 || y[1] != 0.0) return prslv_certaccprimalinfeas(st, p, S.sol, stats, k, y);
  }
  // 2. Tail members that only the cone holds.
  if (norm && (r = fix_tail(S, k))) return r;
  // 3. Box and objective points.
  if (go() && (r = box_and_objective(S, k, type, v.get(), proj.get(), res.get()))) return r;
  // 4. Primal tests by type.
  if (go()) {
    r = norm ? prslv_acc_primal_fixings(st, p, S.sol, stats, S.work, k)
             : prslv_exp_zero_root(st, p, S.sol, stats, S.work, k);
    if (r) return r;
  }
  // 5. Fixed members, primal forcing.
  if (go()) {
    bool allfixed = nonfixed_members(p, k) == 0;
    if (allfixed)
      r = prslv_accallfixed(st, p, S.sol, stats, S.work, k);
    else if (norm && box_point(p, k, v.get()))
      r = prslv_acc_primal_forcing(st, p, S.sol, stats, S.work, k, v.get());
    if (r) return r;
  }
  // 6. Singleton ACC.
  if (go() && nonfixed_members(p, k) == 1 && (r = prslv_accsingleton(st, p, S.sol, stats, S.work, k)))
    return r;
  // 7. Dual tests by type.
  if (go()) {
    r = norm ? prslv_acc_dual_tests(st, p, S.sol, stats, S.work, k)
             : prslv_exp_dual_tests(st, p, S.sol, stats, S.work, k);
    if (r) return r;
  }
  // 8. Singleton ACC again.
  if (go() && nonfixed_members(p, k) == 1 && (r = prslv_accsingleton(st, p, S.sol, stats, S.work, k)))
    return r;
  if (!norm) return 0;
  int64_t roots = prslv_acc_shape(p, k);
  // 9. Compression of tail members fixed at zero.
  if (go()) {
    bool zero = false;
    int64_t freeonly = 0;
    for (int64_t t = 0; t < n; ++t) {
      int32_t j = member(p, k, t);
      if (t >= roots && p->bkx[j] == BK_FX && std::fabs(p->blx[j]) <= tolx) zero = true;
      freeonly += acconly(S.work, j) && p->bkx[j] == BK_FR;
    }
    if (zero) {
      SYSENV_ASSERT(env, freeonly != n);
      if ((r = prslv_acccompress(__FILE__, __LINE__, st, p, S.sol, stats, S.work, k))) return r;
    }
  }
  // 10. Free roots merged, dual singletons. Both need every free root to
  // cost something; a cost-free one is left here when another root may be
  // zero (step 7), and the ACC then stays as it is.
  int64_t freeroots = 0;
  bool costfree = false;
  for (int64_t t = 0; t < roots; ++t) {
    int32_t j = member(p, k, t);
    bool isfree = acconly(S.work, j) && p->bkx[j] == BK_FR;
    freeroots += isfree;
    costfree = costfree || (isfree && !(p->cx[j] > st->tols));
  }
  if (costfree) return 0;
  if (go() && freeroots > 1 && (r = prslv_accdualfix(st, p, S.sol, stats, S.work, k))) return r;
  // The dual singleton reduction serves the rotated quadratic and power
  // cones (a geometric-mean ACC has no such reduction).
  bool dsgl = type == AFCOCO_TYPE_RQUAD || type == AFCOCO_TYPE_PPOW || type == AFCOCO_TYPE_DPOW;
  if (go() && dsgl && roots + 1 == n && n > 2) {
    int32_t linked = 0, e = -1;
    for (int64_t t = 0; t < n && linked < 2; ++t) {
      int32_t j = member(p, k, t);
      if (acconly(S.work, j) && p->bkx[j] == BK_FR) continue;
      ++linked;
      e = j;
    }
    // The linked member becomes nonnegative; one fixed a hair below zero
    // (within tolx, or the primal tests had found the cone empty) is left.
    bool negfixed = linked == 1 && p->bkx[e] == BK_FX && p->blx[e] < 0.0;
    if (linked == 1 && !negfixed) return prslv_accdualsingleton(st, p, S.sol, stats, S.work, k);
  }
  return 0;
}

}  // namespace

int32_t prslv_check_acc(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                        prslv_stats *stats, prslv_work *work, spmatt *acolt, stkbuft *stkbuf)
{
  (void)stkbuf;
  systimert timer{};
  prslv_log_begin(settings, p, "Check ACC", &timer);
  prslv_stage_begin(p, settings, stats, STAGE_ACC, &timer);
  int32_t r = 0;
  if (p->acc) {
    Stage S{settings, p, sol, stats, work, acolt};
    for (int64_t k = 0; k < p->acc->count && r == 0 && stats->status == 0; ++k) {
      int32_t type = prslv_acctype(p, k);
      if (!active(p, k) || !(type == AFCOCO_TYPE_QUAD || type == AFCOCO_TYPE_RQUAD ||
                             type == AFCOCO_TYPE_PPOW || type == AFCOCO_TYPE_DPOW))
        continue;
      r = merge_acc(S, k);
    }
    // The loop bound is read again: ACCs appended by a reduction are visited.
    for (int64_t k = 0; k < p->acc->count && r == 0 && stats->status == 0; ++k)
      if (active(p, k)) r = check_one(S, k);
  }
  prslv_stage_end(p, settings, stats, sol, STAGE_ACC, &timer);
  prslv_log_end(settings, p, stats, "Check ACC", r, &timer);
  return r;
}
