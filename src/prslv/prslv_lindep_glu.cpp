// Linear dependency checks on the general sparse LU (see prslv_lindep.h).
//
// Rows: the equality rows are factored over the non-fixed columns under
// threshold pivoting; the rows left without a pivot are dependent. With
// the L factor the right-hand sides transform to b^ = L^-1 b: when b^
// vanishes on every non-pivot row they all go; otherwise the worst row c
// gives the Farkas vector y = g (z on the pivot rows, -1 on row c), z the
// solution of Lp' z = l_c, with y'A = 0 and y'b = |b^_c|.
//
// Free columns: the free variables' columns are factored as rows over the
// constraints. A dependent free column repeats its dual equation when its
// transformed cost vanishes (then it is fixed at 0), and otherwise gives a
// ray x with A x = 0 and cx'x = -|F_c|.
#include <algorithm>
#include <cmath>
#include <vector>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "math/glu.h"
#include "math/mosm.h"
#include "prslv/optdef.h"
#include "prslv/prlogred.h"
#include "prslv/prslv_lindep.h"
#include "prslv/prslv_passutil.h"
#include "zolma.h"

namespace {

constexpr int32_t kStageLindep = 39;
constexpr int32_t kStageLindepRows = 40;
constexpr int32_t kStageLindepCols = 41;

// A factorization freed when its holder goes.
struct glu_holder {
  glut *lu = nullptr;
  ~glu_holder() { glu_free(&lu); }
};

// A matrix held by columns and by rows for glu_factor.
struct twoway {
  std::vector<int32_t> ccnt, crow, rcnt, rcol;
  std::vector<int64_t> cbeg, rbeg;
  std::vector<double> cval, rval;
};

// Builds both copies from triplets (row, column, value), nr rows and nc
// columns.
twoway build(int32_t nr, int32_t nc, const std::vector<int32_t> &ti, const std::vector<int32_t> &tj,
             const std::vector<double> &tv)
{
  twoway m;
  size_t nz = tv.size();
  m.ccnt.assign(std::max(nc, 1), 0);
  m.rcnt.assign(std::max(nr, 1), 0);
  for (size_t t = 0; t < nz; ++t) {
    m.ccnt[tj[t]] += 1;
    m.rcnt[ti[t]] += 1;
  }
  m.cbeg.assign(std::max(nc, 1) + 1, 0);
  m.rbeg.assign(std::max(nr, 1) + 1, 0);
  for (int32_t j = 0; j < nc; ++j) m.cbeg[j + 1] = m.cbeg[j] + m.ccnt[j];
  for (int32_t i = 0; i < nr; ++i) m.rbeg[i + 1] = m.rbeg[i] + m.rcnt[i];
  m.crow.resize(std::max<size_t>(nz, 1));
  m.cval.resize(std::max<size_t>(nz, 1));
  m.rcol.resize(std::max<size_t>(nz, 1));
  m.rval.resize(std::max<size_t>(nz, 1));
  std::vector<int64_t> cp(m.cbeg.begin(), m.cbeg.end() - 1), rp(m.rbeg.begin(), m.rbeg.end() - 1);
  // Columns in row order and rows in column order (sorted indices).
  std::vector<size_t> order(nz);
  for (size_t t = 0; t < nz; ++t) order[t] = t;
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return ti[a] != ti[b] ? ti[a] < ti[b] : tj[a] < tj[b]; });
  for (size_t t : order) {
    m.crow[cp[tj[t]]] = ti[t];
    m.cval[cp[tj[t]]++] = tv[t];
  }
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return tj[a] != tj[b] ? tj[a] < tj[b] : ti[a] < ti[b]; });
  for (size_t t : order) {
    m.rcol[rp[ti[t]]] = tj[t];
    m.rval[rp[ti[t]]++] = tv[t];
  }
  return m;
}

// Factors nr rows of m over nc columns; code 0, 1, or fatal.
int32_t factor(const prslv_settings *st, prslv *p, glut **lu, int32_t nr, int32_t nc,
               const twoway &m, int32_t *rank)
{
  *rank = 0;
  int64_t nz = m.cbeg[std::max(nc, 1)];
  int64_t cap = std::min<int64_t>(4 * std::max<int64_t>(nz, 1), 2000000000);
  *lu = glu_create(p->sysenv, p->bufenv1, p->bufenv2, p->mathenv, nr, static_cast<int32_t>(cap));
  if (!*lu) return PRSLV_SPACE;
  glu_puttol(*lu, 2, st->lindep_tol_rel_pivot);
  glu_puttol(*lu, 1, st->lindep_tol_abs_pivot);
  std::vector<int32_t> pivcols(std::max(nc, 1));
  double value = 0.0;
  int32_t r = glu_factor(*lu, nullptr, nc, m.ccnt.data(), m.cbeg.data(), m.crow.data(),
                         m.cval.data(), m.rcnt.data(), m.rbeg.data(), m.rcol.data(), m.rval.data(),
                         rank, pivcols.data(), &value);
  if (r == GLU_RES_OK || r == GLU_RES_WORKLIMIT) return r == GLU_RES_OK ? PRSLV_OK : 5;
  if (r == GLU_RES_SPACE) return PRSLV_SPACE;
  sysenv_printf(p->sysenv, "glur: %d\n", r);
  SYSENV_ASSERT(p->sysenv, false);
  return r;
}

// The position k in [from, to) whose transformed value hat[k] exceeds
// max(tol_abs_lindep, tol_rel_lindep |orig[k]|) the most (the earlier on
// ties), or -1.
int32_t worst_position(const prslv_settings *st, int32_t from, int32_t to, const double *hat,
                       const double *orig)
{
  int32_t c = -1;
  double worst = 0.0;
  for (int32_t k = from; k < to; ++k) {
    double tol = st->tol_rel_lindep * std::fabs(orig[k]);
    if (std::isnan(tol)) tol = st->tol_abs_lindep;
    tol = std::max(st->tol_abs_lindep, tol);
    if (std::fabs(hat[k]) > tol && std::fabs(hat[k]) > worst) {
      worst = std::fabs(hat[k]);
      c = k;
    }
  }
  return c;
}

// z with Lp' z = l_c over the pivot positions (size entries): the
// combination of the pivot rows that reproduces non-pivot position c.
std::vector<double> combination(glut *lu, int32_t c, int32_t size)
{
  std::vector<double> z(size, 0.0), vals(size);
  std::vector<int32_t> cols(size);
  int32_t cnt = 0;
  int64_t wc = 0;
  glu_getlrow(lu, c, &cnt, cols.data(), vals.data(), &wc);
  for (int32_t t = 0; t < cnt; ++t) z[cols[t]] = vals[t];
  glu_solvelt(lu, 0, z.data(), &wc);
  return z;
}

// The non-pivot positions whose rows go when all are consistent. Position
// c's row equals w'A over the pivot rows, w = Lp^-T l_c. When some |w_k| is
// large, row c carries little of that dependency: with c gone, the duals of
// the remaining rows have to make up for it through w, and come back from
// postsolve scaled by up to max |w| (chains of singleton rows undone one
// after the other multiply them step by step). Such a row stays; keeping a
// dependent row costs the optimizer a little, dropping it can cost the
// duals all accuracy.
constexpr double kMaxWeight = 1e3;

std::vector<int32_t> rows_to_drop(glut *lu, int32_t rank, int32_t size)
{
  std::vector<int32_t> drop, cols(size), out(size), stack(size), marks(size, 0);
  std::vector<double> vals(size), w(size);
  int64_t wc = 0;
  for (int32_t c = rank; c < size; ++c) {
    int32_t cnt = 0, nout = 0;
    glu_getlrow(lu, c, &cnt, cols.data(), vals.data(), &wc);
    int32_t rc = glu_solveltsparse(lu, 0, cnt, cols.data(), vals.data(), &nout, out.data(),
                                   w.data(), stack.data(), marks.data(), &wc);
    double mx = 0.0;
    for (int32_t t = 0; t < nout && rc == GLU_RES_OK; ++t) mx = std::max(mx, std::fabs(w[out[t]]));
    if (rc == GLU_RES_OK && mx <= kMaxWeight) drop.push_back(c);
  }
  return drop;
}

// The equality rows that a column singleton pivots, found repeatedly:
// a column with one entry among the equality rows left makes that row
// independent of the others, and the row leaves. Such rows take part in no
// dependency, so the factorization can do without them. (Rows with one
// column left are not set aside: their column may still couple the other
// rows, and the verdict needs them.)
std::vector<uint8_t> column_singletons(const prslv *p, const prslv_work *work, const spmatt *acolt)
{
  int32_t m = p->numcon, n = p->numvar;
  const spmatt *a = p->a;
  std::vector<uint8_t> peeled(std::max(m, 1), 0);
  auto inrow = [&](int32_t i) { return p->bkc[i] == BK_FX && work->conok[i] && !peeled[i]; };
  std::vector<int32_t> cnt(std::max(n, 1), 0), stack;
  for (int32_t j = 0; j < n; ++j) {
    if (p->bkx[j] == BK_FX) continue;
    for (int64_t q = a->begin[j]; q < a->end[j]; ++q)
      cnt[j] += inrow(a->index[q]) && a->value[q] != 0.0;
    if (cnt[j] == 1) stack.push_back(j);
  }
  while (!stack.empty()) {
    int32_t j = stack.back();
    stack.pop_back();
    if (cnt[j] != 1) continue;
    int32_t r = -1;
    for (int64_t q = a->begin[j]; q < a->end[j] && r < 0; ++q)
      if (inrow(a->index[q]) && a->value[q] != 0.0) r = a->index[q];
    if (r < 0) continue;
    peeled[r] = 1;
    for (int64_t q = acolt->begin[r]; q < acolt->end[r]; ++q) {
      int32_t k = acolt->index[q];
      if (p->bkx[k] == BK_FX || acolt->value[q] == 0.0) continue;
      cnt[k] -= 1;
      if (cnt[k] == 1) stack.push_back(k);
    }
  }
  return peeled;
}

// Columns that are scalar multiples of an earlier column (same rows,
// values proportional within a relative 1e-12) cannot raise the rank: the
// triplets lose them and the columns are renumbered. Answers whether any
// went.
bool drop_parallel(const twoway &m, int32_t nc, std::vector<int32_t> *ti, std::vector<int32_t> *tj,
                   std::vector<double> *tv, int32_t *newnc)
{
  std::vector<int32_t> order(nc);
  for (int32_t j = 0; j < nc; ++j) order[j] = j;
  auto rows_of = [&](int32_t j) { return m.crow.data() + m.cbeg[j]; };
  auto less = [&](int32_t a, int32_t b) {
    if (m.ccnt[a] != m.ccnt[b]) return m.ccnt[a] < m.ccnt[b];
    const int32_t *ra = rows_of(a), *rb = rows_of(b);
    for (int32_t k = 0; k < m.ccnt[a]; ++k)
      if (ra[k] != rb[k]) return ra[k] < rb[k];
    return a < b;
  };
  std::sort(order.begin(), order.end(), less);
  auto same_rows = [&](int32_t a, int32_t b) {
    return m.ccnt[a] == m.ccnt[b] && std::equal(rows_of(a), rows_of(a) + m.ccnt[a], rows_of(b));
  };
  auto parallel = [&](int32_t a, int32_t b) {
    const double *va = m.cval.data() + m.cbeg[a], *vb = m.cval.data() + m.cbeg[b];
    if (m.ccnt[a] == 0) return false;
    double f = vb[0] / va[0];
    for (int32_t k = 0; k < m.ccnt[a]; ++k)
      if (std::fabs(vb[k] - f * va[k]) > 1e-12 * std::fabs(vb[k])) return false;
    return true;
  };
  std::vector<uint8_t> gone(std::max(nc, 1), 0);
  bool any = false;
  for (int32_t s = 0; s < nc;) {
    int32_t e = s + 1;
    while (e < nc && same_rows(order[s], order[e])) ++e;
    for (int32_t k = s + 1; k < e; ++k)
      for (int32_t t = s; t < k; ++t)
        if (!gone[order[t]] && parallel(order[t], order[k])) {
          gone[order[k]] = 1;
          any = true;
          break;
        }
    s = e;
  }
  if (!any) return false;
  std::vector<int32_t> renum(std::max(nc, 1), -1);
  int32_t next = 0;
  for (int32_t j = 0; j < nc; ++j)
    if (!gone[j]) renum[j] = next++;
  size_t w = 0;
  for (size_t t = 0; t < tv->size(); ++t) {
    if (gone[(*tj)[t]]) continue;
    (*ti)[w] = (*ti)[t];
    (*tj)[w] = renum[(*tj)[t]];
    (*tv)[w] = (*tv)[t];
    ++w;
  }
  ti->resize(w);
  tj->resize(w);
  tv->resize(w);
  *newnc = next;
  return true;
}

int32_t key_of(int32_t bk)
{
  switch (bk) {
    case BK_LO:
    case BK_RA:
      return ZLM_SK_LOW;
    case BK_UP:
      return ZLM_SK_UPR;
    case BK_FX:
      return ZLM_SK_FIX;
    default:
      return ZLM_SK_SUPBAS;
  }
}

// Status key of an object with key bk and bound duals sl, su.
int32_t dual_key(int32_t bk, double sl, double su, double tols, bool basic)
{
  switch (bk) {
    case BK_LO:
      return basic || sl > tols ? ZLM_SK_LOW : ZLM_SK_SUPBAS;
    case BK_UP:
      return basic || su > tols ? ZLM_SK_UPR : ZLM_SK_SUPBAS;
    case BK_RA:
      if (sl > tols) return ZLM_SK_LOW;
      if (su > tols) return ZLM_SK_UPR;
      return basic ? ZLM_SK_LOW : ZLM_SK_SUPBAS;
    case BK_FX:
      return ZLM_SK_FIX;
    default:
      return ZLM_SK_SUPBAS;
  }
}

// The reduced costs s = -A'y over the active entries.
std::vector<double> row_reduced_costs(const prslv *p, const prslv_work *work,
                                      const std::vector<double> &y)
{
  int32_t n = p->numvar;
  const spmatt *a = p->a;
  std::vector<double> s(std::max(n, 1), 0.0);
  for (int32_t j = 0; j < n; ++j) {
    if (work->varnz[j] < 1) continue;
    for (int64_t q = a->begin[j]; q < a->end[j]; ++q) {
      int32_t i = a->index[q];
      if (p->bkc[i] != BK_FR && work->conz[i] > 0) s[j] -= a->value[q] * y[i];
    }
  }
  return s;
}

// The primal infeasibility certificate y, with its reduced costs s, over
// the rows in the wanted parts; listed holds the factored rows (basic in
// the basic part).
void row_certificate(const prslv_settings *st, const prslv *p, prslv_sol *sol,
                     const std::vector<double> &y, const std::vector<double> &s,
                     const std::vector<int32_t> &listed)
{
  int32_t m = p->numcon, n = p->numvar;
  for (int32_t part = 0; part < 2; ++part) {
    bool basic = part == 1;
    if (basic ? !sol->baswanted : !sol->itrwanted) continue;
    double *yy = basic ? sol->basy : sol->y, *slc = basic ? sol->basslc : sol->slc;
    double *suc = basic ? sol->bassuc : sol->suc, *slx = basic ? sol->basslx : sol->slx;
    double *sux = basic ? sol->bassux : sol->sux;
    int32_t *skc = basic ? sol->basskc : sol->skc, *skx = basic ? sol->basskx : sol->skx;
    if (basic) {
      sol->basprosta = ZLM_PRO_STA_PRIM_INFEAS;
      sol->bassolsta = ZLM_SOL_STA_PRIM_INFEAS_CER;
    } else {
      sol->itrprosta = ZLM_PRO_STA_PRIM_INFEAS;
      sol->itrsolsta = ZLM_SOL_STA_PRIM_INFEAS_CER;
    }
    for (int32_t i = 0; i < m; ++i) {
      yy[i] = y[i];
      slc[i] = std::max(y[i], 0.0);
      suc[i] = std::max(-y[i], 0.0);
      skc[i] = dual_key(p->bkc[i], slc[i], suc[i], st->tols, basic);
    }
    for (int32_t j = 0; j < n; ++j) {
      slx[j] = std::max(s[j], 0.0);
      sux[j] = std::max(-s[j], 0.0);
      if (!basic && sol->snx) sol->snx[j] = 0.0;
      skx[j] = dual_key(p->bkx[j], slx[j], sux[j], st->tols, basic);
    }
    if (basic)
      for (int32_t i : listed) sol->basskc[i] = ZLM_SK_BAS;
  }
}

}  // namespace

int32_t prslv_lindep_glu_result(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                                prslv_stats *stats, prslv_work *work, const spmatt *acolt,
                                int32_t nrows, const int32_t *rows, int32_t rank, glut *lu)
{
  sysenvt *env = p->sysenv;
  if (rank >= nrows) return PRSLV_OK;
  std::vector<double> bhat(nrows), b(nrows);
  std::vector<int32_t> at(nrows);
  for (int32_t k = 0; k < nrows; ++k) {
    at[k] = rows[glu_getpermrow(lu, k)];
    SYSENV_ASSERT(env, p->bkc[at[k]] == BK_FX);
    b[k] = bhat[k] = p->blc[at[k]];
  }
  int64_t work_count = 0;
  glu_solvel(lu, bhat.data(), &work_count);
  int32_t c = worst_position(settings, rank, nrows, bhat.data(), b.data());
  if (c < 0) {
    for (int32_t k : rows_to_drop(lu, rank, nrows)) {
      if (stats->status != 0) break;
      int32_t i = at[k];
      if (p->bkc[i] == BK_FR) continue;
      int32_t refused = 0, n = static_cast<int32_t>(acolt->end[i] - acolt->begin[i]);
      int32_t r =
          prslv_dropconbound(settings, p, sol, stats, work, i, n, acolt->index + acolt->begin[i],
                             acolt->value + acolt->begin[i], 1, 1, &refused);
      if (r) return r;
      if (stats->status == 0 && p->bkc[i] == BK_FR) stats->num_lindep_rows += 1;
    }
    return PRSLV_OK;
  }
  std::vector<double> z = combination(lu, c, nrows);
  double g = bhat[c] >= 0.0 ? -1.0 : 1.0;
  std::vector<double> y(p->numcon, 0.0);
  for (int32_t k = 0; k < rank; ++k) y[at[k]] = z[k] * g;
  y[at[c]] = -g;
  std::vector<double> s = row_reduced_costs(p, work, y);
  double tol = settings->tol_rel_lindep * std::fabs(b[c]);
  if (std::isnan(tol)) tol = settings->tol_abs_lindep;
  tol = std::max(settings->tol_abs_lindep, tol);
  if (!prslv_lindep_certholds(settings, p, y.data(), s.data(), tol)) {
    // Dependent only to the factorization's tolerance: nothing is proved
    // and nothing is removed.
    return PRSLV_OK;
  }
  stats->status = ZLM_PRO_STA_PRIM_INFEAS;
  int32_t r = prslv_initsol(p, sol);
  if (r) return r;
  if (sol->baswanted) {
    sysenv_printf(env, "basis certificate\n");
    SYSENV_ASSERT(env, p->numbarvar == 0);
  }
  row_certificate(settings, p, sol, y, s, at);
  return PRSLV_OK;
}

int32_t prslv_lindep_glu_rows(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                              prslv_stats *stats, prslv_work *work, const spmatt *acolt)
{
  systimert stage;
  prslv_stage_begin(p, settings, stats, kStageLindepRows, &stage);
  stats->num_lindep_row_passes += 1;
  int32_t m = p->numcon, n = p->numvar, code = PRSLV_OK;
  // With semidefinite variables every equality row is factored, each
  // lower-triangle entry of a semidefinite variable a column of its own;
  // without them the rows that column singletons pivot are set aside.
  bool semidef = p->numbarvar > 0 && p->barmat;
  if (m > 0 && stats->status == 0)
    code = prslv_guard_space([&]() -> int32_t {
      int32_t rc = PRSLV_OK;
      std::vector<int32_t> rows, rowpos(m, -1), colpos(std::max(n, 1), -1);
      std::vector<uint8_t> peeled =
          semidef ? std::vector<uint8_t>(m, 0) : column_singletons(p, work, acolt);
      for (int32_t i = 0; i < m; ++i)
        if (p->bkc[i] == BK_FX && (semidef || work->conok[i]) && !peeled[i]) {
          rowpos[i] = static_cast<int32_t>(rows.size());
          rows.push_back(i);
        }
      std::vector<int32_t> ti, tj;
      std::vector<double> tv;
      int32_t nc = 0;
      const spmatt *a = p->a;
      for (int32_t j = 0; j < n; ++j) {
        if (p->bkx[j] == BK_FX) continue;
        for (int64_t q = a->begin[j]; q < a->end[j]; ++q) {
          int32_t r = rowpos[a->index[q]];
          if (r < 0 || a->value[q] == 0.0) continue;
          if (colpos[j] < 0) colpos[j] = nc++;
          ti.push_back(r);
          tj.push_back(colpos[j]);
          tv.push_back(a->value[q]);
        }
      }
      if (semidef) {
        // Block j's entry (pp, qq), pp >= qq, is column nc + o_j + d qq + pp
        // - qq (qq + 1) / 2; columns without entries stay empty.
        int64_t o = nc;
        const mosmt *bm = p->barmat;
        for (int32_t j = 0; j < p->numbarvar; ++j) {
          int64_t d = mosm_getdim(bm, j);
          for (int32_t k = 0; k < mosm_getnummat(bm, j); ++k) {
            int32_t row = 0;
            int64_t nnz = 0;
            mosm_getmat(bm, j, k, &row, &nnz);
            if (row < 0 || row >= m || rowpos[row] < 0 || nnz <= 0) continue;
            std::vector<int32_t> pr(nnz), qc(nnz);
            std::vector<double> v(nnz);
            mosm_getmattriplets(bm, j, k, pr.data(), qc.data(), v.data());
            for (int64_t e = 0; e < nnz; ++e) {
              SYSENV_ASSERT(p->sysenv, pr[e] >= qc[e]);
              int64_t col = o + d * qc[e] + pr[e] - static_cast<int64_t>(qc[e]) * (qc[e] + 1) / 2;
              if (col > 2000000000) return static_cast<int32_t>(PRSLV_OK);
              ti.push_back(rowpos[row]);
              tj.push_back(static_cast<int32_t>(col));
              tv.push_back(v[e]);
            }
          }
          o += d * (d + 1) / 2;
        }
        if (o > 2000000000) return static_cast<int32_t>(PRSLV_OK);
        nc = static_cast<int32_t>(o);
      }
      int32_t nr = static_cast<int32_t>(rows.size());
      if (nr > 0) {
        twoway mat = build(nr, nc, ti, tj, tv);
        if (drop_parallel(mat, nc, &ti, &tj, &tv, &nc)) mat = build(nr, nc, ti, tj, tv);
        glu_holder held;
        glut *&lu = held.lu;
        int32_t rank = 0;
        rc = factor(settings, p, &lu, nr, nc, mat, &rank);
        if (rc == 5)
          rc = PRSLV_OK;
        else if (rc == PRSLV_OK && stats->status == 0 && rank < nr)
          rc = prslv_lindep_glu_result(settings, p, sol, stats, work, acolt, nr, rows.data(), rank,
                                       lu);
      }
      return rc;
    });
  if (code == PRSLV_OK) stats->num_lindep_complete += 1;
  prslv_stage_end(p, settings, stats, sol, kStageLindepRows, &stage);
  return code;
}

int32_t prslv_lindep_glu_cols(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                              prslv_stats *stats, prslv_work *work)
{
  sysenvt *env = p->sysenv;
  systimert stage;
  prslv_stage_begin(p, settings, stats, kStageLindepCols, &stage);
  int32_t m = p->numcon, n = p->numvar, code = PRSLV_OK;
  std::vector<int32_t> cand;
  for (int32_t j = 0; j < n; ++j)
    if (work->varnz[j] > 0 && work->varok[j] && p->bkx[j] == BK_FR) cand.push_back(j);
  int32_t s = static_cast<int32_t>(cand.size());
  if (s > 1)
    code = prslv_guard_space([&]() -> int32_t {
      int32_t code = PRSLV_OK;
      stats->num_lindep_col_checks += 1;
      std::vector<int32_t> ti, tj;
      std::vector<double> tv;
      const spmatt *a = p->a;
      for (int32_t k = 0; k < s; ++k) {
        int32_t j = cand[k];
        for (int64_t q = a->begin[j]; q < a->end[j]; ++q) {
          if (p->bkc[a->index[q]] == BK_FR || a->value[q] == 0.0) continue;
          ti.push_back(k);
          tj.push_back(a->index[q]);
          tv.push_back(a->value[q]);
        }
      }
      twoway mat = build(s, m, ti, tj, tv);
      glu_holder held;
      glut *&lu = held.lu;
      int32_t rank = 0;
      code = factor(settings, p, &lu, s, m, mat, &rank);
      if (code == 5) {
        code = PRSLV_OK;
      } else if (code == PRSLV_OK) {
        stats->num_lindep_col_factors += 1;
        if (rank < s) {
          std::vector<double> e(s), f(s);
          std::vector<int32_t> at(s);
          for (int32_t k = 0; k < s; ++k) {
            at[k] = cand[glu_getpermrow(lu, k)];
            e[k] = f[k] = p->cx[at[k]];
          }
          int64_t wc = 0;
          glu_solvel(lu, f.data(), &wc);
          int32_t c = worst_position(settings, rank, s, f.data(), e.data());
          if (c < 0) {
            for (int32_t k = rank; k < s && stats->status == 0 && code == PRSLV_OK; ++k) {
              int32_t j = at[k];
              int32_t nn = static_cast<int32_t>(a->end[j] - a->begin[j]);
              code = prslv_removefixvar(settings, p, sol, stats, work, j, nn,
                                        a->index + a->begin[j], a->value + a->begin[j], 0.0, 0);
              if (code == PRSLV_OK && stats->status == 0) stats->num_lindep_cols += 1;
            }
          } else {
            SYSENV_ASSERT(env, c >= rank && c < s);
            stats->status = ZLM_PRO_STA_DUAL_INFEAS;
            std::vector<double> z = combination(lu, c, s);
            double qd = f[c] > 0.0 ? 1.0 : -1.0;
            prslv_initsol(p, sol);
            std::vector<double> x(std::max(n, 1), 0.0);
            for (int32_t k = 0; k < rank; ++k) x[at[k]] = z[k] * qd;
            x[at[c]] = -qd;
            if (sol->itrwanted) {
              sol->itrprosta = ZLM_PRO_STA_DUAL_INFEAS;
              sol->itrsolsta = ZLM_SOL_STA_DUAL_INFEAS_CER;
              for (int32_t i = 0; i < m; ++i) sol->skc[i] = key_of(p->bkc[i]);
              for (int32_t j = 0; j < n; ++j) {
                sol->skx[j] = key_of(p->bkx[j]);
                sol->xx[j] = x[j];
              }
            }
            if (sol->baswanted) {
              SYSENV_ASSERT(env, p->numbarvar == 0);
              sol->basprosta = ZLM_PRO_STA_DUAL_INFEAS;
              sol->bassolsta = ZLM_SOL_STA_DUAL_INFEAS_CER;
              for (int32_t i = 0; i < m; ++i) sol->basskc[i] = ZLM_SK_BAS;
              for (int32_t j = 0; j < n; ++j) {
                sol->basskx[j] = key_of(p->bkx[j]);
                sol->basxx[j] = x[j];
              }
            }
          }
        }
      }
      return code;
    });
  prslv_stage_end(p, settings, stats, sol, kStageLindepCols, &stage);
  return code;
}

int32_t prslv_lindep_glu(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                         prslv_stats *stats, prslv_work *work, spmatt *acolt, void *handle,
                         prslv_lindep_event fn)
{
  static const char *const title = "Check linear independence";
  sysenvt *env = p->sysenv;
  systimert t, stage;
  prslv_stage_begin(p, settings, stats, kStageLindep, &stage);
  if (fn) fn(handle, 46, stats);
  prslv_log_begin(settings, p, title, &t);
  stats->num_lindep_checks += 1;
  int32_t code = prslv_lindep_glu_rows(settings, p, sol, stats, work, acolt);
  if (code == PRSLV_OK && stats->status == 0)
    code = prslv_lindep_glu_cols(settings, p, sol, stats, work);
  if (settings->log_level > 9) prslv_print_counts(__FILE__, __LINE__, settings, p, stats, sol, 9);
  prslv_log_end(settings, p, stats, title, code, &t);
  prslv_stage_end(p, settings, stats, sol, kStageLindep, &stage);
  if (fn) {
    int32_t a = optdef_mapcallbackret(env, fn(handle, 47, stats));
    if (code == PRSLV_OK) code = a;
  }
  SYSENV_ASSERT(env, code >= 0 && code < 40);
  return code;
}
