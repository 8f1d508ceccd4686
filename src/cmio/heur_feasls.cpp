// The feasibility local search, a pre-root heuristic: from a point made of
// variable bounds it repeatedly moves one variable to its jump value, the
// value that minimises the weighted violation of the rows of its column
// with every other variable held. The variable that moves is the one whose
// jump removes the most weighted violation among a sample of 25 candidates;
// when no move helps, the weights of the violated rows grow by one and a
// variable of a random violated row moves. A point without violation is
// offered and passed through point completion. The search uses no
// objective and ends by success, by its work budget (10 x nonzeros, at
// least 5e8 units), by a tenth of the budget spent without progress, or by
// the time limit.
#include <algorithm>
#include <cmath>
#include <limits>

#include "cmio/include/heurimpl.h"
#include "cmio/include/miores.h"
#include "cmio/include/posset.h"

namespace {

constexpr double smalltol = 1e-6;
constexpr int32_t samplesize = 25;

// The xorshift64* draw; a seed of 0 makes every draw 0.
uint64_t next(ZLMI_feasls *ls) { return ZLMI_rand_next64(&ls->randstate); }

// The row's violation at its activity: the lower side first, each beyond
// the feasibility tolerance.
double rowviol(const ZLMI_feasls *ls, int32_t i)
{
  const ZLMI_prob &p = *ls->prob;
  const double a = ls->activities[i];
  if (std::isfinite(p.rlo[i]) && a < p.rlo[i] - ls->tau) return p.rlo[i] - a;
  if (std::isfinite(p.rup[i]) && a - p.rup[i] > ls->tau) return a - p.rup[i];
  return 0.0;
}

// The value of j at which side (upper when up) of row i is met, rounded
// inward for an integer variable.
double sidepoint(const ZLMI_feasls *ls, int32_t j, int32_t i, double a, bool up)
{
  const ZLMI_prob &p = *ls->prob;
  const double b = up ? p.rup[i] : p.rlo[i];
  double t = (b - ls->activities[i]) / a + ls->values[j];
  if (p.isint[j]) {
    const bool floorit = up ? a > 0 : a < 0;
    t = floorit ? std::floor(t + smalltol) : std::ceil(t - smalltol);
  }
  return t;
}

}  // namespace

void ZLMI_feasls_init(ZLMI_feasls *ls, ZLMI_zlmi *o)
{
  const ZLMI_prob &p = o->prob;
  ls->owner = o;
  ls->prob = &p;
  ls->tau = o->s.feastol;
  for (std::vector<double> *v : {&ls->values, &ls->jumpvalues, &ls->scores})
    v->assign(p.numvar, 0.0);
  ls->weights.assign(p.numcon, 0.0);
  ls->activities.assign(p.numcon, 0.0);
  ls->candidates = posset(p.numvar);
  ls->violated = posset(p.numcon);
  ls->mark.assign(p.numvar, 0);
  ls->stamp = 0;
  ls->randstate = static_cast<uint64_t>(static_cast<uint32_t>(o->s.seed));
  const int64_t nnz = static_cast<int64_t>(p.rowind.size());
  ls->worklimit = std::max<int64_t>(500000000, 10 * nnz);
  ls->work = ls->stallwork = 0;
  ls->violation = 0.0;
  ls->result = ZLMI_RES_OK;
}

void ZLMI_feasls_free(ZLMI_feasls *ls) { *ls = ZLMI_feasls{}; }

double ZLMI_feasls_jumpvalue(ZLMI_feasls *ls, int32_t j)
{
  const ZLMI_prob &p = *ls->prob;
  const ZLMI_zlmi *o = ls->owner;
  const double l = o->glb[j], u = o->gub[j], x = ls->values[j], tau = ls->tau;
  std::vector<std::pair<double, double>> points;
  if (std::isfinite(l)) points.push_back({l, 0.0});
  if (std::isfinite(u)) points.push_back({u, 0.0});
  double slope = 0.0;
  const int64_t b = p.colbeg[j], e = p.colbeg[j + 1];
  ls->work += 2 * (e - b) + 3;
  for (int64_t k = b; k < e; ++k) {
    const int32_t i = p.colind[k];
    const double a = p.colval[k], w = ls->weights[i];
    if (a == 0.0) continue;
    for (int32_t side = 0; side < 2; ++side) {
      const bool up = side == 0;
      if (!std::isfinite(up ? p.rup[i] : p.rlo[i])) continue;
      ls->work += 4;
      const double t = sidepoint(ls, j, i, a, up);
      if (l - tau <= t && t - u <= tau) points.push_back({t, w});
      const bool opensup = (up && a > 0) || (!up && a < 0);
      if (t >= l - tau && !opensup) slope -= w;
      if (t < l - tau && opensup) slope += w;
    }
  }
  std::sort(points.begin(), points.end());
  ls->work += static_cast<int64_t>(points.size());
  double best = l;
  for (const auto &[value, weight] : points) {
    ls->work += 2;
    slope += weight;
    if (std::fabs(value - x) <= smalltol && std::isfinite(best)) continue;
    best = value;
    if (slope >= -smalltol) break;
  }
  // A variable without a finite bound and without breakpoints stays put.
  if (!std::isfinite(best)) best = x;
  return best;
}

double ZLMI_feasls_sidescore(double w, double t, double x, double jump, bool opensup)
{
  return opensup ? w * std::max(0.0, x - t) - w * std::max(0.0, jump - t)
                 : w * std::max(0.0, t - x) - w * std::max(0.0, t - jump);
}

double ZLMI_feasls_score(ZLMI_feasls *ls, int32_t j)
{
  const ZLMI_prob &p = *ls->prob;
  double s = 0.0;
  const double x = ls->values[j], jump = ls->jumpvalues[j];
  const int64_t b = p.colbeg[j], e = p.colbeg[j + 1];
  ls->work += 2 * (e - b);
  for (int64_t k = b; k < e; ++k) {
    const int32_t i = p.colind[k];
    const double a = p.colval[k];
    if (a == 0.0) continue;
    for (int32_t side = 0; side < 2; ++side) {
      const bool up = side == 0;
      if (!std::isfinite(up ? p.rup[i] : p.rlo[i])) continue;
      ls->work += 6;
      const bool opensup = (up && a > 0) || (!up && a < 0);
      s += ZLMI_feasls_sidescore(ls->weights[i], sidepoint(ls, j, i, a, up), x, jump, opensup);
    }
  }
  return s;
}

void ZLMI_feasls_updatescore(ZLMI_feasls *ls, int32_t j)
{
  ls->work += 5;
  ls->scores[j] = ZLMI_feasls_score(ls, j);
  if (ls->scores[j] <= 0)
    ls->candidates.remove(j);
  else
    ls->candidates.add(j);
}

int32_t ZLMI_feasls_pickcandidate(ZLMI_feasls *ls, int32_t k)
{
  const int32_t c = static_cast<int32_t>(ls->candidates.items.size());
  const int32_t n = std::min(k, c);
  ls->work += 2 * static_cast<int64_t>(c) + 5 * static_cast<int64_t>(n);
  std::vector<int32_t> idx(c);
  for (int32_t i = 0; i < c; ++i) idx[i] = i;
  if (k < c)
    for (int32_t i = 0; i < n; ++i)
      std::swap(idx[i], idx[i + static_cast<int32_t>(next(ls) % static_cast<uint64_t>(c - i))]);
  int32_t best = -1;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t j = ls->candidates.items[idx[i]];
    if (best < 0 || ls->scores[j] > ls->scores[best]) best = j;
  }
  return best;
}

int32_t ZLMI_feasls_pickviolated(ZLMI_feasls *ls)
{
  const ZLMI_prob &p = *ls->prob;
  const std::vector<int32_t> &rows = ls->violated.items;
  if (rows.empty()) return -1;
  ++ls->stamp;
  ls->work += p.numcon + 2 * static_cast<int64_t>(rows.size());
  for (int32_t i : rows) {
    ls->weights[i] += 1.0;
    ls->work += 2 * (p.rowbeg[i + 1] - p.rowbeg[i]);
    for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k) {
      const int32_t j = p.rowind[k];
      if (ls->mark[j] == ls->stamp) continue;
      ls->mark[j] = ls->stamp;
      ZLMI_feasls_updatescore(ls, j);
    }
  }
  const int32_t r = rows[next(ls) % rows.size()];
  ls->work += 2 * (p.rowbeg[r + 1] - p.rowbeg[r]) + 1;
  int32_t best = -1;
  for (int64_t k = p.rowbeg[r]; k < p.rowbeg[r + 1]; ++k) {
    const int32_t j = p.rowind[k];
    if (best < 0 || ls->scores[j] > ls->scores[best]) best = j;
  }
  return best;
}

void ZLMI_feasls_jump(ZLMI_feasls *ls, int32_t j)
{
  const ZLMI_prob &p = *ls->prob;
  const double old = ls->values[j];
  ls->values[j] = ls->jumpvalues[j];
  ls->work += p.numvar + 6 * (p.colbeg[j + 1] - p.colbeg[j]) + 4;
  for (int64_t k = p.colbeg[j]; k < p.colbeg[j + 1]; ++k) {
    const int32_t i = p.colind[k];
    if (ls->violated.has(i)) ls->violation -= rowviol(ls, i);
    ls->activities[i] += p.colval[k] * (ls->values[j] - old);
    const double v = rowviol(ls, i);
    ls->violation += v;
    if (v == 0.0)
      ls->violated.remove(i);
    else
      ls->violated.add(i);
  }
  ls->jumpvalues[j] = ZLMI_feasls_jumpvalue(ls, j);
  ++ls->stamp;
  for (int64_t k = p.colbeg[j]; k < p.colbeg[j + 1]; ++k) {
    const int32_t i = p.colind[k];
    ls->work += 2 * (p.rowbeg[i + 1] - p.rowbeg[i]) + 1;
    for (int64_t kk = p.rowbeg[i]; kk < p.rowbeg[i + 1]; ++kk) {
      const int32_t y = p.rowind[kk];
      if (ls->mark[y] == ls->stamp) continue;
      ls->mark[y] = ls->stamp;
      ZLMI_feasls_updatescore(ls, y);
    }
  }
}

int32_t ZLMI_feasls_run(ZLMI_feasls *ls)
{
  ZLMI_zlmi *o = ls->owner;
  const ZLMI_prob &p = *ls->prob;
  for (int32_t j = 0; j < p.numvar; ++j)
    ls->values[j] = std::isfinite(o->glb[j])   ? o->glb[j]
                    : std::isfinite(o->gub[j]) ? o->gub[j]
                                               : 0.0;
  ZLMI_prob_activities(p, ls->values.data(), ls->activities.data());
  for (int32_t i = 0; i < p.numcon; ++i) {
    ls->weights[i] = 1.0;
    const double v = rowviol(ls, i);
    if (v > 0) {
      ls->violation += v;
      ls->violated.add(i);
    }
  }
  for (int32_t j = 0; j < p.numvar; ++j) {
    ls->jumpvalues[j] = ZLMI_feasls_jumpvalue(ls, j);
    ZLMI_feasls_updatescore(ls, j);
  }
  double best = ls->violation;
  int32_t checks = 0;
  while (ls->violation > ls->tau && ls->work <= ls->worklimit) {
    if (ls->stallwork > ls->worklimit / 10) break;
    if (++checks % 1000 == 0 && ZLMI_heur_timeout(o)) break;
    const int64_t w0 = ls->work;
    const int32_t j = ls->candidates.empty() ? ZLMI_feasls_pickviolated(ls)
                                             : ZLMI_feasls_pickcandidate(ls, samplesize);
    if (j < 0) break;
    ZLMI_feasls_jump(ls, j);
    if (ls->violation < best - smalltol) {
      best = ls->violation;
      ls->stallwork = 0;
    } else {
      ls->stallwork += ls->work - w0;
    }
  }
  ZLMI_heur_state(o).h[ZLMI_HEUR_FEASLS].work += ls->work;
  if (!(ls->violation < smalltol)) return ZLMI_RES_OK;
  std::vector<double> x(ls->values);
  if (ZLMI_prob_maxviol(p, x.data()) <= o->s.feastol)
    if (int32_t r = ZLMI_heur_offer(o, ZLMI_HEUR_FEASLS, x)) return r;
  return ZLMI_heur_trypoint(o, ZLMI_HEUR_FEASLS, x);
}

void ZLMI_feasls_runtask(ZLMI_feasls *ls) { ls->result = ZLMI_feasls_run(ls); }

int32_t ZLMI_heur_feasls(ZLMI_zlmi *o)
{
  if (o->hasinc) {
    ZLMI_heur_state(o).declined = true;
    return ZLMI_RES_OK;
  }
  ZLMI_feasls ls;
  ZLMI_feasls_init(&ls, o);
  ZLMI_feasls_runtask(&ls);
  const int32_t r = ls.result;
  ZLMI_feasls_free(&ls);
  return r;
}
