// The problem check at the start of every mixed-integer solve.
#include "cmio/include/presol_check.h"

#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "cmio/include/miores.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// Removes entry k of a row whose entries end at *end by moving the last
// one into its slot; the freed slot is dropped when the arrays are
// compacted.
void removeentry(ZLMI_prob *p, int64_t k, int64_t *end)
{
  const int64_t last = --*end;
  p->rowind[k] = p->rowind[last];
  p->rowval[k] = p->rowval[last];
}

// Closes the gaps the removals left: row i keeps entries rowbeg[i] up to
// ends[i].
void compact(ZLMI_prob *p, const std::vector<int64_t> &ends)
{
  int64_t at = 0;
  for (int32_t i = 0; i < p->numcon; ++i) {
    const int64_t from = p->rowbeg[i];
    p->rowbeg[i] = at;
    for (int64_t k = from; k < ends[i]; ++k, ++at) {
      p->rowind[at] = p->rowind[k];
      p->rowval[at] = p->rowval[k];
    }
  }
  p->rowbeg[p->numcon] = at;
  p->rowind.resize(static_cast<size_t>(at));
  p->rowval.resize(static_cast<size_t>(at));
}

// The negligible-coefficient rule on row i with entries up to *end.
bool droptiny(ZLMI_prob *p, int32_t i, const ZLMI_settings &s, int64_t *end)
{
  const double n = static_cast<double>(*end - p->rowbeg[i]);
  bool dropped = false;
  for (int64_t k = *end - 1; k >= p->rowbeg[i]; --k) {
    const int32_t j = p->rowind[k];
    const double a = p->rowval[k], l = p->lb[j], u = p->ub[j];
    if (l == u) continue;
    if (std::isfinite(l) && std::isfinite(u) && std::fabs(a) <= 1e-3 &&
        n * std::fabs(a) * (u - l) <= 0.01 * s.feastol) {
      // L <= rest + a x <= U with a x in [min, max] holds for every x of
      // the bounds only if min + rest <= U, that is rest <= U - min.
      const double amin = a > 0 ? a * l : a * u, amax = a > 0 ? a * u : a * l;
      if (std::isfinite(p->rup[i])) p->rup[i] -= amin;
      if (std::isfinite(p->rlo[i])) p->rlo[i] -= amax;
    } else if (std::fabs(a) > s.zerotol) {
      continue;
    }
    removeentry(p, k, end);
    dropped = true;
  }
  return dropped;
}

}  // namespace

bool ZLMI_con_droptinycoefs(ZLMI_prob *prob, int32_t i, const ZLMI_settings &s)
{
  std::vector<int64_t> ends(prob->rowbeg.begin() + 1, prob->rowbeg.end());
  if (!droptiny(prob, i, s, &ends[static_cast<size_t>(i)])) return false;
  compact(prob, ends);
  return true;
}

int32_t ZLMI_presolve_checkprob(const ZLMI_settings &s, ZLMI_prob *prob)
{
  ZLMI_prob &p = *prob;
  int32_t result = ZLMI_RES_OK;
  bool changed = false;
  try {
    std::vector<int64_t> ends(p.rowbeg.begin() + 1, p.rowbeg.end());
    for (int32_t i = p.numcon - 1; i >= 0; --i) {
      if (p.rlo[i] > p.rup[i]) {
        result = ZLMI_RES_TRM_MIO_INFEAS;
        break;
      }
      // A row with quadratic terms is not empty nor free of terms by its
      // linear entries: it stays as it is.
      if (!p.rowlinear[i]) continue;
      int64_t &end = ends[static_cast<size_t>(i)];
      if (droptiny(&p, i, s, &end)) changed = true;
      const bool empty = end == p.rowbeg[i];
      if (empty && (p.rlo[i] > 0.0 || p.rup[i] < 0.0)) {
        result = ZLMI_RES_TRM_MIO_INFEAS;
        break;
      }
      if (empty || (p.rlo[i] == -inf && p.rup[i] == inf)) {
        changed = changed || !empty || p.rlo[i] != -inf || p.rup[i] != inf;
        end = p.rowbeg[i];
        p.rlo[i] = -inf;
        p.rup[i] = inf;
      }
    }
    if (changed) {
      compact(&p, ends);
      ZLMI_prob_buildcolumns(&p);
    }
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  if (result != ZLMI_RES_OK) return result;
  for (int32_t j = 0; j < p.numvar; ++j) {
    if (p.lb[j] > p.ub[j]) return ZLMI_RES_TRM_MIO_INFEAS;
    if (!p.isint[j]) continue;
    // floor and ceil leave infinite bounds infinite.
    p.ub[j] = std::floor(p.ub[j] + s.inttol);
    p.lb[j] = std::ceil(p.lb[j] - s.inttol);
    if (p.lb[j] > p.ub[j]) return ZLMI_RES_TRM_MIO_INFEAS;
  }
  return ZLMI_RES_OK;
}
