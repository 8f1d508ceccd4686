// Column pass: doubleton variable chains (see prslv_colpass.h).
//
// Exploration of a root G works on G's row held densely (in_row, row_coef
// over the variables, row_cols the variables that ever entered it) and on
// G's bounds and activity bounds in place; hits[k] counts the merged rows
// that hold k (G's own entries count 1), so a variable with
// varnz - hits = 1 has one live entry outside the merged rows and can be
// tried next. Substituting j through J (K = row_coef[j] / a_Jj) adds
// -K row J to G; an equality J moves K times its value into G's bounds and
// j leaves, an inequality J leaves j in G standing for J's activity. The
// exploration is undone before the next root; the chains found are then
// committed one by one.
#include "prslv/prslv_colpass.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "cpub/sort.h"
#include "cpub/spmat.h"
#include "cpub/stkbuf.h"
#include "cpub/sysenv.h"
#include "prslv/checkcon.h"
#include "prslv/prlog_util.h"
#include "prslv/prlogred.h"
#include "prslv/prslv_colsins.h"
#include "prslv/prslv_dupvar.h"
#include "prslv/prslv_passutil.h"

namespace {

constexpr int32_t kStageColpass = 23;

struct colpass {
  const prslv_settings *settings;
  prslv *p;
  prslv_sol *sol;
  prslv_stats *stats;
  prslv_work *work;
  spmatt *acolt;
  stkbuft *stk;
  double s;  // sqrt(tolaij): fill coefficients strictly between tolaij and s block
  // Exploration scratch.
  std::vector<uint8_t> done, in_row;
  std::vector<int32_t> hits, row_cols, pending;
  std::vector<double> row_coef;
  // Per variable, the row through which its substitution into a root was
  // found not implied free in this round (-1 none), and the variables set.
  std::vector<int32_t> not_free_with, not_free_list;
  // Chains found: roots, lengths, and (row, column) links chain after chain.
  std::vector<int32_t> roots, lens, crows, ccols;
};

struct span {
  int64_t b, e;
};

span row_span(const spmatt *m, int32_t k) { return {m->begin[k], m->end[k]}; }

// Whether rows G and J (entries c and a of j) imply j's own bounds, so
// that j may be taken as free. The two rows enter alike: the answer does
// not depend on which of them is the root.
bool implied_free(const colpass &cp, int32_t g, int32_t jrow, int32_t j, double c, double a)
{
  const prslv_settings *st = cp.settings;
  const prslv *p = cp.p;
  const prslv_work *w = cp.work;
  int32_t bk = p->bkx[j];
  if (bk == BK_FR) return true;
  int32_t rows[2] = {jrow, g};
  double vals[2] = {a, c};
  int32_t losrc = p->numcon, upsrc = p->numcon;
  double lo = 0.0, up = 0.0;
  prslv_tightestbounds(st, p, w->conok, w->minninf, w->maxninf, w->actmin, w->actmax, j, 2, rows,
                       vals, &losrc, &lo, &upsrc, &up);
  double tolx = prslv_implied_tolx(st, p, j);
  if (prslv_haslower(bk) && (losrc == p->numcon || lo < p->blx[j] - tolx)) return false;
  if (prslv_hasupper(bk) && (upsrc == p->numcon || up > p->bux[j] + tolx)) return false;
  return true;
}

// Whether the substitution of j (root coefficient c) through row J (entry
// a) passes the tests that do not look at the merged row: j implied free
// by J and G, its dual, and the size of K, which receives c / a.
bool substitutable_bounds(const colpass &cp, int32_t g, int32_t jrow, int32_t j, double c, double a,
                          double *K)
{
  const prslv_settings *st = cp.settings;
  if (!implied_free(cp, g, jrow, j, c, a)) return false;
  if (st->keep_dual && cp.sol->slx && cp.sol->slx[j] - cp.sol->sux[j] > st->tols) return false;
  // The divisor is an entry that the chain's elimination takes (above
  // tolaij): the rows of a quadratic term scaled by its size keep linear
  // entries of 1e-14.
  if (!(std::fabs(a) >= st->tolaij)) return false;
  *K = c / a;
  return !(std::fabs(*K) > 10000.0);
}

// Whether the substitution passes all tests: those above and the fill test
// of J's other entries against the merged row.
bool substitutable(const colpass &cp, int32_t g, int32_t jrow, int32_t j, double c, double a,
                   double *K)
{
  if (!substitutable_bounds(cp, g, jrow, j, c, a, K)) return false;
  const prslv_settings *st = cp.settings;
  const prslv *p = cp.p;
  span r = row_span(cp.acolt, jrow);
  for (int64_t q = r.b; q < r.e; ++q) {
    int32_t k = cp.acolt->index[q];
    if (k == j || p->bkx[k] == BK_FX) continue;
    double v = cp.acolt->value[q];
    double n = cp.in_row[k] ? cp.row_coef[k] - *K * v : -*K * v;
    double an = std::fabs(n);
    if (!(st->elim_max_aij > 0.0) || an >= st->elim_max_aij) return false;
    if (an > st->tolaij && an < cp.s) return false;
  }
  return true;
}

void push_if_doubleton(colpass &cp, int32_t k)
{
  const prslv_work *w = cp.work;
  if (w->varok[k] && cp.p->bkx[k] != BK_FX && w->varnz[k] - cp.hits[k] == 1)
    cp.pending.push_back(k);
}

// Substitutes j through J into G.
void substitute(colpass &cp, int32_t g, int32_t jrow, int32_t j, double K)
{
  prslv *p = cp.p;
  prslv_work *w = cp.work;
  sysenvt *env = p->sysenv;
  double c = cp.row_coef[j];
  cp.done[jrow] = 1;
  prslv_act_remove(p, w, g, p->bkx[j], p->blx[j], p->bux[j], c);
  if (p->bkc[jrow] == BK_FX) {
    cp.in_row[j] = 0;
    double mid = (p->blc[jrow] + p->buc[jrow]) / 2.0;
    if (prslv_haslower(p->bkc[g])) p->blc[g] -= K * mid;
    if (prslv_hasupper(p->bkc[g])) p->buc[g] -= K * mid;
  } else {
    cp.row_coef[j] = K;
    prslv_act_add(p, w->minninf, w->maxninf, w->actmin, w->actmax, g, p->bkc[jrow], p->blc[jrow],
                  p->buc[jrow], K);
  }
  bool cancelled = false;
  span r = row_span(cp.acolt, jrow);
  for (int64_t q = r.b; q < r.e; ++q) {
    int32_t k = cp.acolt->index[q];
    if (k == j || p->bkx[k] == BK_FX) continue;
    double v = cp.acolt->value[q];
    if (cp.in_row[k]) prslv_act_remove(p, w, g, p->bkx[k], p->blx[k], p->bux[k], cp.row_coef[k]);
    double n = cp.in_row[k] ? cp.row_coef[k] - K * v : -K * v;
    cp.hits[k] += 1;
    if (std::fabs(n) <= cp.settings->tolaij) {
      cp.in_row[k] = 0;
      cancelled = true;
      continue;
    }
    cp.row_coef[k] = n;
    if (!cp.in_row[k]) {
      cp.in_row[k] = 1;
      SYSENV_ASSERT(env, static_cast<int32_t>(cp.row_cols.size()) < p->numvar);
      cp.row_cols.push_back(k);
    }
    prslv_act_add(p, w->minninf, w->maxninf, w->actmin, w->actmax, g, p->bkx[k], p->blx[k],
                  p->bux[k], n);
    push_if_doubleton(cp, k);
  }
  if (cancelled) {
    auto gone = [&](int32_t k) { return !cp.in_row[k]; };
    cp.row_cols.erase(std::remove_if(cp.row_cols.begin(), cp.row_cols.end(), gone),
                      cp.row_cols.end());
  }
  cp.crows.push_back(jrow);
  cp.ccols.push_back(j);
}

// The first live row of column j other than g whose done flag is clear.
int32_t other_row(const colpass &cp, int32_t g, int32_t j, double *a)
{
  const spmatt *am = cp.p->a;
  for (int64_t q = am->begin[j]; q < am->end[j]; ++q) {
    int32_t i = am->index[q];
    if (i == g || cp.done[i]) continue;
    *a = am->value[q];
    return i;
  }
  return -1;
}

// Whether a doubleton variable of g's row can start a chain: until the
// first substitution the merged row is g's own row, so a variable that
// fails the tests that do not look at the merged row fails them at every
// try of the first round. When none passes, exploring g would find no
// chain and undo nothing; the dense row is then not set up at all.
//
// Rows keep their bounds and activity bounds through a round of
// explorations, so a doubleton j of rows G and J that G and J do not imply
// free is not implied free from J either: when J is explored, the other
// live row of j is G (or none, once G is done), and j is passed over
// without reading its column again.
bool may_start_chain(colpass &cp, int32_t g)
{
  const prslv *p = cp.p;
  const prslv_work *w = cp.work;
  const spmatt *at = cp.acolt;
  span r = row_span(at, g);
  for (int64_t q = r.b; q < r.e; ++q) {
    int32_t j = at->index[q];
    if (p->bkx[j] == BK_FX || !w->varok[j] || w->varnz[j] != 2 || cp.not_free_with[j] == g)
      continue;
    double a = 0.0, K = 0.0;
    int32_t jrow = other_row(cp, g, j, &a);
    if (jrow < 0 || !w->conok[jrow]) continue;
    if (!implied_free(cp, g, jrow, j, at->value[q], a)) {
      if (cp.not_free_with[j] < 0) cp.not_free_list.push_back(j);
      cp.not_free_with[j] = jrow;
      continue;
    }
    if (substitutable_bounds(cp, g, jrow, j, at->value[q], a, &K)) return true;
  }
  return false;
}

// Explores the chain of root g and undoes the exploration.
void explore(colpass &cp, int32_t g)
{
  prslv *p = cp.p;
  prslv_work *w = cp.work;
  const spmatt *at = cp.acolt;
  if (!may_start_chain(cp, g)) return;
  span r = row_span(at, g);
  cp.pending.clear();
  for (int64_t q = r.b; q < r.e; ++q) {
    int32_t j = at->index[q];
    if (p->bkx[j] != BK_FX && w->varok[j] && w->varnz[j] == 2) cp.pending.push_back(j);
  }
  if (cp.pending.empty()) return;
  int32_t sbk = p->bkc[g], sminninf = w->minninf[g], smaxninf = w->maxninf[g];
  double sblc = p->blc[g], sbuc = p->buc[g], sactmin = w->actmin[g], sactmax = w->actmax[g];
  cp.row_cols.clear();
  for (int64_t q = r.b; q < r.e; ++q) {
    int32_t j = at->index[q];
    if (p->bkx[j] == BK_FX) continue;
    cp.in_row[j] = 1;
    cp.hits[j] = 1;
    cp.row_coef[j] = at->value[q];
    cp.row_cols.push_back(j);
  }
  size_t first = cp.crows.size();
  bool substituted = true;
  while (substituted && cp.stats->status == 0) {
    substituted = false;
    while (!cp.pending.empty()) {
      int32_t j = cp.pending.back();
      cp.pending.pop_back();
      if (!cp.in_row[j] || w->varnz[j] - cp.hits[j] != 1) continue;
      double a = 0.0, K = 0.0;
      int32_t jrow = other_row(cp, g, j, &a);
      if (jrow < 0 || !w->conok[jrow]) continue;
      if (!substitutable(cp, g, jrow, j, cp.row_coef[j], a, &K)) continue;
      substitute(cp, g, jrow, j, K);
      substituted = true;
    }
    if (!substituted || cp.row_cols.size() <= 1) break;
    for (int32_t k : cp.row_cols)
      if (cp.in_row[k]) push_if_doubleton(cp, k);
    if (cp.pending.empty()) break;
  }
  p->bkc[g] = sbk;
  p->blc[g] = sblc;
  p->buc[g] = sbuc;
  w->minninf[g] = sminninf;
  w->maxninf[g] = smaxninf;
  w->actmin[g] = sactmin;
  w->actmax[g] = sactmax;
  for (int32_t k : cp.row_cols) cp.in_row[k] = 0;
  auto clear_row = [&](int32_t i) {
    span s = row_span(at, i);
    for (int64_t q = s.b; q < s.e; ++q) {
      cp.hits[at->index[q]] = 0;
      cp.in_row[at->index[q]] = 0;
    }
  };
  clear_row(g);
  for (size_t t = first; t < cp.crows.size(); ++t) clear_row(cp.crows[t]);
  int32_t len = static_cast<int32_t>(cp.crows.size() - first);
  cp.done[g] = len > 0;
  if (len > 0) {
    cp.roots.push_back(g);
    cp.lens.push_back(len);
  }
}

// Replaces row root of acolt by the new row (n columns, dense values).
void write_row(colpass &cp, int32_t root, int32_t n, const int32_t *cols, const double *coef)
{
  spmatt *at = cp.acolt;
  sysenvt *env = cp.p->sysenv;
  if (at->end[root] - at->begin[root] < n && !spmat_reservevec(at, root, n)) {
    spmat_truncvec(at, root, 0);
    std::vector<int32_t> keep(std::max(cp.p->numcon, 1));
    for (int32_t i = 0; i < cp.p->numcon; ++i) keep[i] = cp.p->bkc[i] != BK_FR;
    int64_t count = 0;
    prslv_clean_arow(cp.p, at, keep.data(), 1, &count, cp.stk);
    SYSENV_ASSERT(env, spmat_reservevec(at, root, n) == 1);
  }
  SYSENV_ASSERT(env, spmat_reservevec(at, root, n) == 1);
  SYSENV_ASSERT(env, spmat_truncvec(at, root, n) == 1);
  for (int32_t k = 0; k < n; ++k) {
    at->index[at->begin[root] + k] = cols[k];
    at->value[at->begin[root] + k] = coef[cols[k]];
  }
}

// Writes column j of a from entries (rows, vals).
void write_col(colpass &cp, int32_t j, const std::vector<std::pair<int32_t, double>> &e)
{
  spmatt *a = cp.p->a;
  sysenvt *env = cp.p->sysenv;
  int32_t n = static_cast<int32_t>(e.size());
  if (a->end[j] - a->begin[j] < n && !spmat_reservevec(a, j, n)) {
    spmat_truncvec(a, j, 0);
    int64_t nnz = 0;
    prslv_clean_a(cp.p, 1, cp.work->varnz, &nnz, cp.stk);
    SYSENV_ASSERT(env, spmat_reservevec(a, j, n) == 1);
  }
  SYSENV_ASSERT(env, spmat_reservevec(a, j, n) == 1);
  SYSENV_ASSERT(env, spmat_truncvec(a, j, n) == 1);
  for (int32_t k = 0; k < n; ++k) {
    a->index[a->begin[j] + k] = e[k].first;
    a->value[a->begin[j] + k] = e[k].second;
  }
}

// Commits the chains found, rewrites the matrices and runs
// the partial duplicate-variable pass; committed receives the roots.
int32_t commit(colpass &cp, std::vector<int32_t> &committed)
{
  prslv *p = cp.p;
  prslv_work *w = cp.work;
  const spmatt *at = cp.acolt;
  int32_t m = p->numcon, n = p->numvar, code = PRSLV_OK;
  std::vector<uint8_t> changed_row(std::max(m, 1), 0), changed_col(std::max(n, 1), 0);
  std::vector<int32_t> changed_cols, new_cols(std::max(n, 1)), bits(n / 32 + 1, 0);
  std::vector<double> new_coef(std::max(n, 1), 0.0);
  prslv_gatherview view{p->sysenv, w->conz, w->varnz, p->bkc, p->bkx, p->a, at};
  size_t off = 0;
  for (size_t c = 0; c < cp.roots.size() && cp.stats->status == 0; off += cp.lens[c], ++c) {
    int32_t root = cp.roots[c], len = cp.lens[c];
    const int32_t *rows = cp.crows.data() + off, *cols = cp.ccols.data() + off;
    // The columns of the chain's rows as they stand before the commit.
    size_t before = changed_cols.size();
    auto note_row = [&](int32_t i) {
      span s = row_span(at, i);
      for (int64_t q = s.b; q < s.e; ++q) {
        int32_t k = at->index[q];
        if (!changed_col[k]) {
          changed_col[k] = 1;
          changed_cols.push_back(k);
        }
      }
    };
    note_row(root);
    for (int32_t t = 0; t < len; ++t) note_row(rows[t]);
    int32_t count = 0, flag = 0;
    code = prslv_elimdoubletonchain(cp.settings, p, cp.sol, cp.stats, w->conz, w->varnz, w->minninf,
                                    w->maxninf, w->actmin, w->actmax, &view, prslv_gather_row, root,
                                    len, rows, cols, &count, &flag, new_cols.data(),
                                    new_coef.data(), bits.data(), &w->marks, cp.stk);
    if (code) {
      for (size_t t = before; t < changed_cols.size(); ++t) changed_col[changed_cols[t]] = 0;
      changed_cols.resize(before);
      break;
    }
    changed_row[root] = 1;
    for (int32_t t = 0; t < len; ++t) changed_row[rows[t]] = 1;
    committed.push_back(root);
    write_row(cp, root, count, new_cols.data(), new_coef.data());
  }
  // Columns of a: the entries in changed rows go, the roots' new rows come.
  std::vector<std::vector<std::pair<int32_t, double>>> fresh(changed_cols.size());
  std::vector<int32_t> slot(std::max(n, 1), -1);
  for (size_t t = 0; t < changed_cols.size(); ++t) slot[changed_cols[t]] = static_cast<int32_t>(t);
  const spmatt *a = p->a;
  for (size_t t = 0; t < changed_cols.size(); ++t) {
    int32_t j = changed_cols[t];
    if (p->bkx[j] == BK_FX) continue;
    for (int64_t q = a->begin[j]; q < a->end[j]; ++q)
      if (!changed_row[a->index[q]]) fresh[t].emplace_back(a->index[q], a->value[q]);
  }
  for (int32_t root : committed) {
    span s = row_span(at, root);
    for (int64_t q = s.b; q < s.e; ++q) {
      int32_t k = at->index[q];
      if (slot[k] >= 0 && p->bkx[k] != BK_FX) fresh[slot[k]].emplace_back(root, at->value[q]);
    }
  }
  std::vector<int32_t> live;
  for (size_t t = 0; t < changed_cols.size(); ++t) {
    int32_t j = changed_cols[t];
    if (p->bkx[j] == BK_FX) {
      spmat_truncvec(p->a, j, 0);
      continue;
    }
    auto &e = fresh[t];
    if (w->varok[j]) {
      e.erase(std::remove_if(
                  e.begin(), e.end(),
                  [&](const std::pair<int32_t, double> &x) { return p->bkc[x.first] == BK_FR; }),
              e.end());
      std::sort(e.begin(), e.end());
    }
    write_col(cp, j, e);
    live.push_back(j);
  }
  if (code || cp.stats->status || live.empty()) return code;
  std::vector<int32_t> listed;
  for (int32_t j : live)
    if (w->varok[j]) listed.push_back(j);
  if (listed.empty()) return PRSLV_OK;
  return prslv_dupvar_partial(cp.settings, p, cp.sol, cp.stats, w,
                              static_cast<int32_t>(listed.size()), listed.data(), cp.stk);
}

bool candidate(const colpass &cp, int32_t i)
{
  const prslv *p = cp.p;
  const prslv_work *w = cp.work;
  if (p->bkc[i] == BK_FR || !w->conok[i]) return false;
  if (w->minninf[i] <= 1 || w->maxninf[i] <= 1) return true;
  span r = row_span(cp.acolt, i);
  for (int64_t q = r.b; q < r.e; ++q) {
    int32_t j = cp.acolt->index[q];
    if (w->varok[j] && w->varnz[j] == 2 && p->bkx[j] == BK_FR) return true;
  }
  return false;
}

int32_t run(colpass &cp)
{
  prslv *p = cp.p;
  int32_t m = p->numcon, n = p->numvar;
  std::vector<int32_t> cands;
  for (int32_t i = 0; i < m; ++i)
    if (candidate(cp, i)) cands.push_back(i);
  if (cands.empty()) return PRSLV_OK;
  {
    std::vector<int32_t> keys(cands.size()), stack(cands.size());
    for (size_t t = 0; t < cands.size(); ++t) keys[t] = cp.work->conz[cands[t]];
    sort_intkeys(p->sysenv, static_cast<int32_t>(cands.size()), keys.data(), cands.data(), 0,
                 static_cast<int64_t>(stack.size()), stack.data());
  }
  cp.in_row.assign(std::max(n, 1), 0);
  cp.hits.assign(std::max(n, 1), 0);
  cp.row_coef.assign(std::max(n, 1), 0.0);
  cp.not_free_with.assign(std::max(n, 1), -1);
  while (!cands.empty() && cp.stats->status == 0) {
    for (int32_t j : cp.not_free_list) cp.not_free_with[j] = -1;
    cp.not_free_list.clear();
    cp.done.assign(std::max(m, 1), 0);
    for (int32_t i = 0; i < m; ++i) cp.done[i] = p->bkc[i] == BK_FR;
    cp.roots.clear();
    cp.lens.clear();
    cp.crows.clear();
    cp.ccols.clear();
    for (size_t t = cands.size(); t-- > 0 && cp.stats->status == 0;)
      if (!cp.done[cands[t]]) explore(cp, cands[t]);
    if (cp.roots.empty() || cp.stats->status) return PRSLV_OK;
    std::vector<int32_t> committed;
    int32_t code = commit(cp, committed);
    if (code || cp.stats->status) return code;
    cands.clear();
    for (size_t t = committed.size(); t-- > 0;) {
      int32_t root = committed[t];
      code = prslv_check_row_colsins(cp.settings, p, cp.sol, cp.stats, cp.work, cp.acolt, root,
                                     cp.stk);
      if (code) return code;
      if (cp.stats->status) return PRSLV_OK;
      if (p->bkc[root] != BK_FR && (cp.work->minninf[root] < 2 || cp.work->maxninf[root] < 2))
        cands.push_back(root);
    }
    std::reverse(cands.begin(), cands.end());
  }
  return PRSLV_OK;
}

}  // namespace

int32_t prslv_column_pass(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                          prslv_stats *stats, prslv_work *work, spmatt *acolt, stkbuft *stk)
{
  if (!settings->doubleton_vars) return PRSLV_OK;
  static const char *const title = "Check doubleton variables";
  systimert t, stage;
  prslv_log_begin(settings, p, title, &t);
  prslv_stage_begin(p, settings, stats, kStageColpass, &stage);
  stkbuft *own = nullptr;
  if (!stk) {
    int64_t bytes = 64 * (static_cast<int64_t>(p->numcon) + p->numvar + 16);
    own = stkbuf_create(p->sysenv, 100, bytes, 8, 4, 0, 0, 0, 0);
    stk = own;
  }
  int32_t code = PRSLV_SPACE;
  if (stk) {
    colpass cp{settings, p,  sol, stats, work, acolt, stk, std::sqrt(settings->tolaij),
               {},       {}, {},  {},    {},   {},    {},  {},
               {},       {}, {},  {}};
    code = prslv_guard_space([&] { return run(cp); });
  }
  stkbuf_destroy(&own);
  prslv_stage_end(p, settings, stats, sol, kStageColpass, &stage);
  prslv_log_end(settings, p, stats, title, code, &t);
  return code;
}
