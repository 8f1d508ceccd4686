// Linear dependency check of the equality rows on the dependency checker
// (see prslv_lindep.h). The checker reports the dependent rows and the
// right-hand side the combination implies for each; a row within tolerance
// of it is removed, and the first row that disagrees is turned into a
// Farkas certificate y with B'y = e_C on the checker's final basis B.
//
// A certificate is judged on the whole problem before it is written: the
// reduced costs s = -A'y that the column bounds must absorb add their terms
// to y'b, and on badly scaled rows a combination that is dependent only to
// the checker's tolerance can leave y'b > 0 while the full dual objective
// is negative, or small beside the part of s that no bound absorbs. Such a
// y proves nothing and is not used.
//
// An inconsistent row is never removed: when no certificate can be built
// for it, it stays and the check counts as incomplete.
#include "prslv/prslv_lindep.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "cpub/bigint.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "lu/lu.h"
#include "math/lindep.h"
#include "prslv/optdef.h"
#include "prslv/prlogred.h"
#include "prslv/prslv_passutil.h"
#include "zolma.h"

namespace {

constexpr int32_t kStageLindep = 39;
constexpr int32_t kStageLindepRows = 40;

struct progress {
  void *handle;
  prslv_lindep_event fn;
  prslv_stats *stats;
};

int32_t progress_fn(void *h, int32_t)
{
  progress *pr = static_cast<progress *>(h);
  if (!pr || !pr->fn) return 0;
  return pr->fn(pr->handle, 90, pr->stats);
}

// The consistency tolerance of row c.
double row_tol(const prslv_settings *st, const spmatt *acolt, int32_t c, double b)
{
  double nrm = 0.0;
  for (int64_t q = acolt->begin[c]; q < acolt->end[c]; ++q)
    nrm = std::max(nrm, std::fabs(acolt->value[q]));
  if (std::isnan(nrm)) nrm = std::fabs(b);
  double t = st->tol_rel_lindep * std::max(std::fabs(b), nrm);
  if (std::isnan(t)) t = st->tol_abs_lindep;
  return std::max(st->tol_abs_lindep, t);
}

// The reduced costs s_j = -sum_i a_ij y_i of a row vector y over the
// active rows.
std::vector<double> reduced_costs(const prslv *p, const std::vector<double> &y)
{
  int32_t n = p->numvar;
  const spmatt *a = p->a;
  std::vector<double> s(std::max(n, 1), 0.0);
  for (int32_t j = 0; j < n; ++j)
    for (int64_t q = a->begin[j]; q < a->end[j]; ++q)
      if (p->bkc[a->index[q]] != BK_FR) s[j] -= a->value[q] * y[a->index[q]];
  return s;
}

// Writes the Farkas certificate y (over the rows) into the wanted parts.
void write_certificate(const prslv *p, prslv_sol *sol, const std::vector<double> &y)
{
  int32_t m = p->numcon, n = p->numvar;
  std::vector<double> s = reduced_costs(p, y);
  auto colkey = [&](int32_t j, double *sl, double *su) {
    *sl = *su = 0.0;
    switch (p->bkx[j]) {
      case BK_LO:
        *sl = s[j];
        return ZLM_SK_LOW;
      case BK_UP:
        *su = -s[j];
        return ZLM_SK_UPR;
      case BK_FX:
        return ZLM_SK_FIX;
      case BK_RA:
        if (s[j] >= 0.0) {
          *sl = s[j];
          return ZLM_SK_LOW;
        }
        *su = -s[j];
        return ZLM_SK_UPR;
      default:
        return ZLM_SK_SUPBAS;
    }
  };
  if (sol->baswanted) {
    sol->basprosta = ZLM_PRO_STA_PRIM_INFEAS;
    sol->bassolsta = ZLM_SOL_STA_PRIM_INFEAS_CER;
    for (int32_t i = 0; i < m; ++i) {
      sol->basy[i] = y[i];
      sol->basskc[i] = ZLM_SK_BAS;
      sol->basxc[i] = 0.0;
      sol->basslc[i] = std::max(y[i], 0.0);
      sol->bassuc[i] = std::max(-y[i], 0.0);
    }
    for (int32_t j = 0; j < n; ++j) {
      sol->basxx[j] = 0.0;
      sol->basskx[j] = colkey(j, &sol->basslx[j], &sol->bassux[j]);
    }
  }
  if (sol->itrwanted) {
    sol->itrprosta = ZLM_PRO_STA_PRIM_INFEAS;
    sol->itrsolsta = ZLM_SOL_STA_PRIM_INFEAS_CER;
    for (int32_t i = 0; i < m; ++i) {
      sol->y[i] = y[i];
      sol->xc[i] = 0.0;
      bool fx = p->bkc[i] == BK_FX;
      sol->slc[i] = fx ? std::max(y[i], 0.0) : 0.0;
      sol->suc[i] = fx ? std::max(-y[i], 0.0) : 0.0;
      sol->skc[i] = prslv_keystatus(p->bkc[i]);
    }
    for (int32_t j = 0; j < n; ++j) {
      sol->xx[j] = 0.0;
      if (sol->snx) sol->snx[j] = 0.0;
      sol->skx[j] = colkey(j, &sol->slx[j], &sol->sux[j]);
    }
  }
}

struct lindep_run {
  const prslv_settings *st;
  prslv *p;
  prslv_sol *sol;
  prslv_stats *stats;
  prslv_work *work;
  spmatt *acolt;
  std::vector<int32_t> head, excl, dep;
  std::vector<double> rhs, implied;
  int32_t ndep = 0;
  lut *lu = nullptr;
  bool factored = false;
  ~lindep_run() { ludat_free(&lu); }
};

// Creates and factors the final basis once; 0, 1, 12, or 26.
int32_t factor_basis(lindep_run &r)
{
  if (r.factored) return PRSLV_OK;
  prslv *p = r.p;
  if (!r.lu) {
    int32_t c = ludat_create(p->sysenv, p->numcon, p->numcon, &r.lu);
    if (c) return c == 9 ? PRSLV_SPACE : 12;
  }
  int32_t numart = 0;
  int32_t c = lindep_refactor(p->sysenv, p->bufenv1, r.st->log_level, 1, 0, p->numcon, p->numvar,
                              p->a, r.excl.data(), r.head.data(), r.lu, &numart);
  if (c) return c;
  r.factored = true;
  return PRSLV_OK;
}

// The dependent rows judged; consistent[k] tells which may go.
int32_t judge(lindep_run &r, std::vector<uint8_t> &consistent)
{
  prslv *p = r.p;
  const prslv_settings *st = r.st;
  int32_t m = p->numcon;
  prslv_printf(st, p, 1, "Number of linearly dependent constraints: %d\n", r.ndep);
  for (int32_t k = 0; k < r.ndep; ++k) {
    int32_t c = r.dep[k];
    double tol = row_tol(st, r.acolt, c, r.rhs[c]);
    if (std::fabs(r.implied[c] - r.rhs[c]) <= tol) {
      consistent[k] = 1;
      continue;
    }
    if (r.stats->status) return PRSLV_OK;
    int32_t code = factor_basis(r);
    if (code == 26) {
      prslv_printf(st, p, 1, "Singular basis on infeasible problem.\n");
      r.stats->lindep_incomplete = 1;
      return PRSLV_OK;
    }
    if (r.head[c] != c) {
      r.stats->lindep_incomplete = 1;
      return PRSLV_OK;
    }
    if (code) return code;
    SYSENV_ASSERT(p->sysenv, r.excl[c] == 0);
    std::vector<double> e(m, 0.0), y(m, 0.0);
    e[c] = r.implied[c] > (p->blc[c] + p->buc[c]) / 2.0 ? 1.0 : -1.0;
    lubslv_solvedense(r.lu, e.data(), y.data());
    double s = 0.0;
    for (int32_t i = 0; i < m; ++i)
      if (r.excl[i] == 0) s += y[i] * (p->blc[i] + p->buc[i]) / 2.0;
    if (std::isnan(s) || std::fabs(s) <= tol) continue;
    if (s < 0.0)
      for (double &v : y) v = -v;
    if (!prslv_lindep_certholds(st, p, y.data(), reduced_costs(p, y).data(), tol)) continue;
    r.stats->status = ZLM_PRO_STA_PRIM_INFEAS;
    code = prslv_initsol(p, r.sol);
    if (!code) write_certificate(p, r.sol, y);
    return code;
  }
  return PRSLV_OK;
}

// The kept duals of the removed rows move onto the others, then
// the consistent dependent rows go.
int32_t remove_rows(lindep_run &r, const std::vector<uint8_t> &consistent)
{
  prslv *p = r.p;
  const prslv_settings *st = r.st;
  int32_t m = p->numcon;
  prslv_sol *sol = r.sol;
  if (r.stats->status == 0 && !r.stats->lindep_incomplete && st->update_dual && sol->y &&
      factor_basis(r) == PRSLV_OK) {
    std::vector<double> e(m, 0.0), w(m, 0.0);
    for (int32_t k = 0; k < r.ndep; ++k) {
      if (!consistent[k]) continue;
      int32_t c = r.dep[k];
      std::fill(e.begin(), e.end(), 0.0);
      e[c] = 1.0;
      lubslv_solvedense(r.lu, e.data(), w.data());
      for (int32_t i = 0; i < m; ++i) {
        if (i == c || w[i] == 0.0) continue;
        double d = w[i] * sol->y[c];
        if (d >= 0.0)
          sol->slc[i] += d;
        else
          sol->suc[i] -= d;
        sol->y[i] += d;
      }
      // The dual of c now lives on the rows of its combination: the removal
      // leaves the reduced costs as they are.
      sol->y[c] = sol->slc[c] = sol->suc[c] = 0.0;
    }
  }
  for (int32_t k = 0; k < r.ndep && r.stats->status == 0; ++k) {
    if (!consistent[k]) {
      r.stats->lindep_incomplete = 1;
      continue;
    }
    int32_t c = r.dep[k];
    SYSENV_ASSERT(p->sysenv, c >= 0 && c < m);
    if (p->bkc[c] == BK_FR) continue;
    int32_t refused = 0, n = static_cast<int32_t>(r.acolt->end[c] - r.acolt->begin[c]);
    int32_t code =
        prslv_dropconbound(st, p, sol, r.stats, r.work, c, n, r.acolt->index + r.acolt->begin[c],
                           r.acolt->value + r.acolt->begin[c], 1, 1, &refused);
    if (code) return code;
    if (r.stats->status == 0 && p->bkc[c] == BK_FR) r.stats->num_lindep_rows += 1;
  }
  return PRSLV_OK;
}

}  // namespace

bool prslv_lindep_certholds(const prslv_settings *settings, const prslv *p, const double *y,
                            const double *s, double tol)
{
  double value = 0.0, viol = 0.0;
  // A multiplier takes the bound on its side: d > 0 the lower bound l,
  // d < 0 the upper bound u; a side without a bound is a violation.
  auto side = [&](int32_t bk, double l, double u, double d) {
    if (d > 0.0) {
      if (prslv_haslower(bk))
        value += d * l;
      else
        viol = std::max(viol, d);
    } else if (d < 0.0) {
      if (prslv_hasupper(bk))
        value += d * u;
      else
        viol = std::max(viol, -d);
    }
  };
  for (int32_t i = 0; i < p->numcon; ++i) {
    if (y[i] == 0.0) continue;
    side(p->bkc[i], p->blc[i], p->buc[i], y[i]);
  }
  for (int32_t j = 0; j < p->numvar; ++j) side(p->bkx[j], p->blx[j], p->bux[j], s[j]);
  return value > tol && !(viol > settings->tols * value);
}

int32_t prslv_lindep(const prslv_settings *settings, prslv *p, prslv_sol *sol, prslv_stats *stats,
                     prslv_work *work, spmatt *acolt, stkbuft *stk, void *handle,
                     prslv_lindep_event fn)
{
  static const char *const title = "Check for linear dependencies";
  sysenvt *env = p->sysenv;
  systimert t, stage;
  sysenv_timerstart(env, &stage);
  int32_t code = PRSLV_OK;
  if (fn) code = optdef_mapcallbackret(env, fn(handle, 46, stats));
  prslv_log_begin(settings, p, title, &t);
  stats->num_lindep_checks += 1;
  stats->lindep_incomplete = 0;
  int32_t m = p->numcon, n = p->numvar;
  bigint flops;
  bigint_zero(&flops);
  if (m > 0 && code == PRSLV_OK)
    code = prslv_guard_space([&]() -> int32_t {
      int32_t rc = PRSLV_OK;
      lindep_run r{settings,
                   p,
                   sol,
                   stats,
                   work,
                   acolt,
                   std::vector<int32_t>(m),
                   std::vector<int32_t>(m),
                   std::vector<int32_t>(m),
                   std::vector<double>(m),
                   std::vector<double>(m)};
      int64_t nnz = 0, cnt = 0;
      prslv_clean_a(p, 0, work->varnz, &nnz, stk);
      std::vector<int32_t> keep(m);
      for (int32_t i = 0; i < m; ++i) keep[i] = p->bkc[i] != BK_FR;
      prslv_clean_arow(p, acolt, keep.data(), 0, &cnt, stk);
      for (int32_t i = 0; i < m; ++i) {
        bool cand = work->conok[i] && p->bkc[i] == BK_FX;
        r.excl[i] = cand ? 0 : 1;
        r.rhs[i] = cand ? p->blc[i] : 0.0;
      }
      lindepsett ls;
      lindep_initsettings(&ls);
      ls.loglevel = settings->log_level >= 4 ? 10 : 0;
      ls.tolaij = settings->tolaij;
      ls.tolcrash = 1e-7;
      ls.tolreserve = std::isnan(settings->tolx)
                          ? settings->tol_abs_lindep
                          : std::max(settings->tolx, settings->tol_abs_lindep);
      ls.tolabsdep = settings->tol_abs_lindep;
      ls.tolreldep = settings->tol_rel_lindep;
      ls.chkwrkabs = settings->lindep_abs_work_trh;
      ls.chkwrkrel = settings->lindep_rel_work_trh;
      lindepstatt lst{};
      bigint_zero(&lst.work);
      progress pr{handle, fn, stats};
      int32_t c =
          lindep_check(env, p->bufenv1, &ls, &lst, m, n, acolt, p->a, r.rhs.data(), r.excl.data(),
                       r.head.data(), &r.ndep, r.dep.data(), r.implied.data(), &pr, progress_fn);
      stats->num_lindep_row_passes += 1;
      stats->num_lindep_probes += lst.numexamined;
      flops = lst.work;
      int32_t lg = bigint_log2(&lst.work);
      stats->lindep_flops_log2 =
          lg == stats->lindep_flops_log2 ? lg + 1 : std::max(lg, stats->lindep_flops_log2);
      bool go = false;
      if (c > 32) {
        rc = c;
      } else if (c == 1 || c == 8 || c == 26 || c == 32) {
        prslv_printf(settings, p, 1,
                     "The linear dependency checker was terminated prematurely. resp: %d \n", c);
        stats->lindep_incomplete = 1;
        go = c == 26 || c == 32;
        rc = c == 1 ? PRSLV_SPACE : PRSLV_OK;
      } else if (c == 0) {
        go = true;
      } else if (c == 7) {
        rc = PRSLV_OK;
      } else {
        rc = c;
      }
      if (go) {
        std::vector<uint8_t> consistent(std::max(r.ndep, 1), 0);
        rc = judge(r, consistent);
        if (rc == PRSLV_OK) rc = remove_rows(r, consistent);
      }
      return rc;
    });
  SYSENV_ASSERT(env, code >= 0 && code < 40);
  if (stats->lindep_incomplete)
    stats->num_lindep_incomplete += 1;
  else
    stats->num_lindep_complete += 1;
  char text[64] = "0";
  bigint_totext(BIGINT_TEXT_DECIMAL, sizeof(text), text, &flops);
  prslv_printf(settings, p, 1, "Number flops executed in dependency checker: %s\n", text);
  if (settings->log_level > 9) prslv_print_counts(__FILE__, __LINE__, settings, p, stats, sol, 9);
  prslv_log_end(settings, p, stats, title, code, &t);
  if (settings->timing_level >= 2)
    sysenv_timeraccum(env, &stats->stage_time[kStageLindep], nullptr, &stage);
  stats->stage_count[kStageLindep] += 1;
  prslv_stage_end(p, settings, stats, sol, kStageLindepRows, &stage);
  if (fn) {
    int32_t a = optdef_mapcallbackret(env, fn(handle, 47, stats));
    if (code == PRSLV_OK) code = a;
  }
  return code;
}
