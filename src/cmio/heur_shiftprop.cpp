// Shift-and-propagate, a pre-root heuristic. It works on a shifted copy of
// the problem: every integer variable starts at one of its bounds (the
// lower one unless fewer rows block moving down from the upper one), is
// rewritten as its distance from that bound, on [0, width], and can only
// be shifted upwards; continuous variables are taken out of the rows, each
// row keeping room for their most favourable contribution. Integer
// variables are taken one at a time, those in the most violated row sides
// first, shifted by the smallest amount that leaves the fewest violated
// row sides, fixed there and the rows of the copy propagated (propagation
// may move the point of other variables: an integer variable's value is
// always its lower bound in the copy). A row watcher on the copy queues
// the rows of the variables a fixing changed, so that propagation visits
// only those, and a probing record takes a failed fixing back and names
// the values that moved, whose rows alone get their slacks updated. An
// infeasible fixing first goes to the bounded repair search (repair.h) on
// the box that the failed propagation left, when every variable of the
// rows has a finite domain; when the repaired box propagates, the search
// goes on from it. Otherwise the fixing is undone and the fixed value
// excluded (a value strictly inside the domain is only undone); when that
// too is infeasible and cannot be repaired, the search ends. When no
// violated side is left, the values are mapped back to the problem's
// variables and offered (the continuous part solved with the integer
// variables fixed) and passed through point completion.
//
// It ends without a point at the end of the order, after its work budget
// (10 x nonzeros, at least 5e8 units), when more than three quarters of at
// least 100 fixings failed, after a tenth of the budget without progress,
// when past 5e6 units (with more than 100 violated sides at the start) the
// rate so far would not remove half of the initial violations within the
// budget, or at the time limit.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "cmio/include/conwatch.h"
#include "cmio/include/heurimpl.h"
#include "cmio/include/miores.h"
#include "cmio/include/repair.h"

struct ZLMI_shiftwatch {
  ZLMI_propbox box;
  ZLMI_conwatch *watch = nullptr;
  ZLMI_probing probing;
  // Set when bounds changed outside the box (a repaired domain): the next
  // slack update visits every variable.
  bool full = false;
  ZLMI_shiftwatch() = default;
  ZLMI_shiftwatch(const ZLMI_shiftwatch &) = delete;
  ZLMI_shiftwatch &operator=(const ZLMI_shiftwatch &) = delete;
  ~ZLMI_shiftwatch() { ZLMI_conwatch_free(&watch); }
};

namespace {

constexpr double smalltol = 1e-6;
constexpr double inf = std::numeric_limits<double>::infinity();

int32_t nviolated(const ZLMI_heurtrivial *ht) { return ht->nlbviolated + ht->nubviolated; }

// Moves the slacks of row i by an activity change delta, keeping the
// counts of violated sides.
void moveslack(ZLMI_heurtrivial *ht, int32_t i, double delta)
{
  const double tau = ht->tau;
  if (std::isfinite(ht->lbslacks[i])) {
    const bool was = ht->lbslacks[i] < -tau;
    ht->lbslacks[i] += delta;
    ht->nlbviolated += (ht->lbslacks[i] < -tau) - was;
  }
  if (std::isfinite(ht->ubslacks[i])) {
    const bool was = ht->ubslacks[i] < -tau;
    ht->ubslacks[i] -= delta;
    ht->nubviolated += (ht->ubslacks[i] < -tau) - was;
  }
}

bool propagate(ZLMI_heurtrivial *ht)
{
  const ZLMI_prob &p = ht->shiftprob;
  if (ZLMI_shiftwatch *w = ht->watch.get()) {
    char infeasible = 0;
    if (ZLMI_propagate_queue(ht->owner->s, &w->box, w->watch->queue, nullptr, &infeasible,
                             &ht->work, nullptr, -1))
      throw std::bad_alloc();
    ZLMI_conwatch_drain(w->watch);
    return infeasible == 0;
  }
  ht->work += static_cast<int64_t>(p.rowind.size()) + p.numvar;
  return ZLMI_prob_propagate(p, ht->owner->s, ht->lb.data(), ht->ub.data(), nullptr);
}

// Sets the domain of j to [l, u], through the box when watched.
void setdomain(ZLMI_heurtrivial *ht, int32_t j, double l, double u)
{
  if (ZLMI_shiftwatch *w = ht->watch.get()) {
    if (ZLMI_var_setlb(&w->box, j, l) || ZLMI_var_setub(&w->box, j, u)) throw std::bad_alloc();
    return;
  }
  ht->lb[j] = l;
  ht->ub[j] = u;
}

// The repair search on the box that propagation left (when no domain of
// it is empty); on success the repaired box, propagated, is the new
// domain.
bool repair(ZLMI_heurtrivial *ht)
{
  if (!ht->repairable || ht->work > ht->worklimit) return false;
  const int32_t n = ht->shiftprob.numvar;
  for (int32_t j = 0; j < n; ++j)
    if (ht->lb[j] > ht->ub[j]) return false;
  std::vector<double> tlb(ht->lb), tub(ht->ub);
  bool satisfied = false;
  ht->aux.work = 0;
  ZLMI_auxprob_repair(&ht->aux, &tlb, &tub, &satisfied,
                      std::max<int64_t>(0, ht->worklimit - ht->work));
  ht->work += ht->aux.work;
  if (!satisfied) return false;
  if (ZLMI_shiftwatch *w = ht->watch.get()) {
    // The repaired domain is propagated over every row; a failure leaves
    // the domain as the failed propagation did, for the probing record to
    // take back.
    const ZLMI_prob &p = ht->shiftprob;
    std::vector<double> keeplb(ht->lb), keepub(ht->ub);
    std::copy(tlb.begin(), tlb.end(), ht->lb.begin());
    std::copy(tub.begin(), tub.end(), ht->ub.begin());
    ht->work += static_cast<int64_t>(p.rowind.size()) + p.numvar;
    if (ZLMI_prob_propagate(p, ht->owner->s, ht->lb.data(), ht->ub.data(), nullptr)) {
      w->full = true;
      return true;
    }
    std::copy(keeplb.begin(), keeplb.end(), ht->lb.begin());
    std::copy(keepub.begin(), keepub.end(), ht->ub.begin());
    return false;
  }
  ht->lb = std::move(tlb);
  ht->ub = std::move(tub);
  return propagate(ht);
}

// Whether, past 5e6 units and with more than 100 violated sides at the
// start, the rate so far would not remove half of them within the budget.
bool hopeless(const ZLMI_heurtrivial *ht)
{
  const double v = ht->ninitialviolated;
  return ht->work > 5000000 && ht->ninitialviolated >= 101 &&
         v - static_cast<double>(ht->worklimit) * (v - nviolated(ht)) /
                     static_cast<double>(ht->work) >
             0.5 * v;
}

// Fixes j by its shift and propagates; an infeasible fixing is repaired,
// else undone with the fixed value excluded when it was an end of the
// domain. False when that too fails: the search ends.
bool fix(ZLMI_heurtrivial *ht, int32_t j)
{
  ++ht->nfixings;
  const double v = std::clamp(ht->x[j] + ht->shiftsign[j] * ZLMI_heurtrivial_shiftvalue(ht, j),
                              ht->lb[j], ht->ub[j]);
  ZLMI_shiftwatch *w = ht->watch.get();
  std::vector<double> savelb, saveub;
  if (w)
    ZLMI_probing_startrecord(&w->probing, &w->box);
  else
    savelb = ht->lb, saveub = ht->ub;
  setdomain(ht, j, v, v);
  if (propagate(ht) || repair(ht)) {
    if (w) ZLMI_probing_stoprecord(&w->probing);
    return true;
  }
  ++ht->nfailures;
  if (w) {
    ZLMI_probing_undo(&w->probing, false);
  } else {
    ht->lb = savelb;
    ht->ub = saveub;
  }
  double l = ht->lb[j], u = ht->ub[j];
  if (std::fabs(l - v) <= smalltol)
    l += 1;
  else if (std::fabs(u - v) <= smalltol)
    u -= 1;
  if (l > u) return false;
  if (l == ht->lb[j] && u == ht->ub[j]) return true;
  if (w) ZLMI_probing_startrecord(&w->probing, &w->box);
  setdomain(ht, j, l, u);
  const bool ok = propagate(ht) || repair(ht);
  if (w) ZLMI_probing_stoprecord(&w->probing);
  return ok;
}

// Moves integer variable j to its starting-side bound, the slacks of its
// rows with it.
void movevalue(ZLMI_heurtrivial *ht, int32_t j)
{
  const ZLMI_prob &p = ht->shiftprob;
  const double v = ht->shiftsign[j] > 0 ? ht->lb[j] : ht->ub[j];
  if (v == ht->x[j]) return;
  for (int64_t k = p.colbeg[j]; k < p.colbeg[j + 1]; ++k)
    moveslack(ht, p.colind[k], p.colval[k] * (v - ht->x[j]));
  ht->work += p.colbeg[j + 1] - p.colbeg[j];
  ht->x[j] = v;
}

}  // namespace

void ZLMI_heurtrivial_setup(ZLMI_heurtrivial *ht)
{
  if (ZLMI_prob_clone(*ht->prob, &ht->shiftprob)) throw std::bad_alloc();
  const ZLMI_prob &p = ht->shiftprob;
  ht->lb = ht->owner->glb;
  ht->ub = ht->owner->gub;
  ht->shiftsign.assign(p.numvar, 0);
  ht->direction.assign(p.numvar, -1);
  ht->x.assign(p.numvar, 0.0);
  const int64_t nnz = static_cast<int64_t>(p.rowind.size());
  ht->worklimit = std::max<int64_t>(500000000, 10 * nnz);
}

void ZLMI_heurtrivial_init(ZLMI_heurtrivial *ht, ZLMI_zlmi *o)
{
  ht->owner = o;
  ht->prob = &o->prob;
  ht->tau = o->s.feastol;
  ht->lbslacks.assign(o->prob.numcon, 0.0);
  ht->ubslacks.assign(o->prob.numcon, 0.0);
  ZLMI_auxprob_init(&ht->aux, o->s);
  ZLMI_heurtrivial_setup(ht);
}

void ZLMI_heurtrivial_release(ZLMI_heurtrivial *ht) { ZLMI_auxprob_free(&ht->aux); }

void ZLMI_heurtrivial_free(ZLMI_heurtrivial *ht)
{
  if (ht->owner) ZLMI_heur_state(ht->owner).h[ZLMI_HEUR_SHIFTPROP].work += ht->work;
  ZLMI_heurtrivial_release(ht);
  *ht = ZLMI_heurtrivial{};
}

bool ZLMI_heurtrivial_transform(ZLMI_heurtrivial *ht)
{
  ZLMI_prob &q = ht->shiftprob;
  const ZLMI_heurstate &st = ZLMI_heur_state(ht->owner);
  const std::vector<double> &glb = ht->owner->glb, &gub = ht->owner->gub;
  const int32_t n = q.numvar, m = q.numcon;
  for (int32_t j = n - 1; j >= 0; --j) {
    ht->direction[j] = -1;
    if (!q.isint[j]) continue;
    if (std::isfinite(glb[j]) && st.downlocks[j] <= st.uplocks[j])
      ht->direction[j] = 1;
    else if (std::isfinite(gub[j]))
      ht->direction[j] = 0;
    else
      return false;
  }
  // The rows over the integer variables alone: an integer variable's
  // starting value moves into the row bounds, a complemented one's
  // coefficient changes sign, and a continuous variable takes the room of
  // its most favourable contribution (none when that is unbounded).
  std::vector<int64_t> rowbeg(static_cast<size_t>(m) + 1, 0);
  std::vector<int32_t> rowind;
  std::vector<double> rowval;
  rowind.reserve(q.rowind.size());
  rowval.reserve(q.rowval.size());
  for (int32_t i = 0; i < m; ++i) {
    double &lo = q.rlo[i], &up = q.rup[i];
    for (int64_t k = q.rowbeg[i]; k < q.rowbeg[i + 1]; ++k) {
      const int32_t j = q.rowind[k];
      const double a = q.rowval[k];
      if (a == 0.0) continue;
      if (ht->direction[j] >= 0) {
        const double at = ht->direction[j] == 1 ? glb[j] : gub[j];
        if (std::fabs(at) > smalltol) {
          if (std::isfinite(lo)) lo -= a * at;
          if (std::isfinite(up)) up -= a * at;
        }
        rowind.push_back(j);
        rowval.push_back(ht->direction[j] == 1 ? a : -a);
        continue;
      }
      const double l = glb[j], u = gub[j];
      if (std::isfinite(up)) up -= a > 0 ? a * l : a * u;
      if (std::isfinite(lo)) lo -= a > 0 ? a * u : a * l;
    }
    ht->work += q.rowbeg[i + 1] - q.rowbeg[i];
    rowbeg[i + 1] = static_cast<int64_t>(rowind.size());
  }
  // The columns from the rows.
  std::vector<int64_t> colbeg(static_cast<size_t>(n) + 1, 0);
  for (int32_t j : rowind) ++colbeg[j + 1];
  for (int32_t j = 0; j < n; ++j) colbeg[j + 1] += colbeg[j];
  std::vector<int64_t> fill(colbeg.begin(), colbeg.end() - 1);
  std::vector<int32_t> colind(rowind.size());
  std::vector<double> colval(rowind.size());
  for (int32_t i = 0; i < m; ++i)
    for (int64_t k = rowbeg[i]; k < rowbeg[i + 1]; ++k) {
      const int64_t at = fill[rowind[k]]++;
      colind[at] = i;
      colval[at] = rowval[k];
    }
  q.rowbeg = std::move(rowbeg);
  q.rowind = std::move(rowind);
  q.rowval = std::move(rowval);
  q.colbeg = std::move(colbeg);
  q.colind = std::move(colind);
  q.colval = std::move(colval);
  for (int32_t j = 0; j < n; ++j) {
    if (ht->direction[j] < 0) {
      q.lb[j] = q.ub[j] = q.c[j] = 0.0;
      ht->shiftsign[j] = 0;
      continue;
    }
    if (ht->direction[j] == 0) q.c[j] = -q.c[j];
    q.lb[j] = 0.0;
    q.ub[j] = gub[j] - glb[j];
    ht->shiftsign[j] = 1;
  }
  q.objstale = true;
  ht->lb = q.lb;
  ht->ub = q.ub;
  ht->x.assign(n, 0.0);
  // The start is 0: the slacks are the row bounds.
  ht->nlbviolated = ht->nubviolated = 0;
  for (int32_t i = 0; i < m; ++i) {
    ht->lbslacks[i] = std::isfinite(q.rlo[i]) ? -q.rlo[i] : inf;
    ht->ubslacks[i] = std::isfinite(q.rup[i]) ? q.rup[i] : inf;
    ht->nlbviolated += ht->lbslacks[i] < -ht->tau;
    ht->nubviolated += ht->ubslacks[i] < -ht->tau;
  }
  return true;
}

std::vector<int32_t> ZLMI_heurtrivial_sortorder(const ZLMI_heurtrivial *ht)
{
  const ZLMI_prob &p = ht->shiftprob;
  std::vector<int32_t> key(p.numvar, 0);
  for (int32_t i = 0; i < p.numcon; ++i) {
    const int32_t sides = (ht->lbslacks[i] < -ht->tau) + (ht->ubslacks[i] < -ht->tau);
    if (sides)
      for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k) key[p.rowind[k]] += sides;
  }
  std::vector<int32_t> order;
  for (int32_t j = 0; j < p.numvar; ++j)
    if (p.isint[j]) order.push_back(j);
  auto len = [&](int32_t j) { return p.colbeg[j + 1] - p.colbeg[j]; };
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    return key[a] != key[b] ? key[a] > key[b] : len(a) > len(b);
  });
  return order;
}

double ZLMI_heurtrivial_shiftvalue(ZLMI_heurtrivial *ht, int32_t j)
{
  const ZLMI_prob &p = ht->shiftprob;
  const double tau = ht->tau;
  std::vector<std::pair<double, int32_t>> pairs;
  const double width = ht->ub[j] - ht->lb[j];
  for (int64_t k = p.colbeg[j]; k < p.colbeg[j + 1]; ++k) {
    const int32_t i = p.colind[k];
    const double f = p.colval[k] * ht->shiftsign[j];
    const double su = ht->ubslacks[i], sl = ht->lbslacks[i];
    if (std::isfinite(su)) {
      if (su < -tau && f < 0) pairs.push_back({std::ceil(su / f - smalltol), -1});
      if (su >= -tau && f > 0) pairs.push_back({std::floor(su / f + smalltol) + 1, 1});
    }
    if (std::isfinite(sl)) {
      if (sl < -tau && f > 0) pairs.push_back({std::ceil(-sl / f - smalltol), -1});
      if (sl >= -tau && f < 0) pairs.push_back({std::floor(smalltol - sl / f) + 1, 1});
    }
  }
  ht->work += 2 * (p.colbeg[j + 1] - p.colbeg[j]) + static_cast<int64_t>(pairs.size());
  pairs.erase(std::remove_if(pairs.begin(), pairs.end(),
                             [&](const auto &pr) { return pr.first - width > tau; }),
              pairs.end());
  std::sort(pairs.begin(), pairs.end());
  int32_t c = 0, b = 0;
  double best = 0.0, prev = 0.0;
  for (const auto &[s, d] : pairs) {
    if (s > prev && c < b) {
      b = c;
      best = prev;
    }
    c += d;
    prev = s;
  }
  if (c < b) best = prev;
  return std::max(best, 0.0);
}

void ZLMI_heurtrivial_updateslacks(ZLMI_heurtrivial *ht)
{
  // Propagation may move the bound an integer variable's value sits on:
  // watched, only the bounds the last fixing's record holds can have.
  const ZLMI_prob &p = ht->shiftprob;
  ZLMI_shiftwatch *w = ht->watch.get();
  if (w && !w->full) {
    const ZLMI_probing &pr = w->probing;
    const int32_t nlower = ZLMI_probing_getnumlbchanges(pr);
    const int32_t nupper = ZLMI_probing_getnumubchanges(pr);
    for (int32_t i = 0; i < nlower; ++i) {
      const int32_t j = ZLMI_probing_getlbchangevar(pr, i);
      if (p.isint[j] && ht->shiftsign[j] > 0) movevalue(ht, j);
    }
    for (int32_t i = 0; i < nupper; ++i) {
      const int32_t j = ZLMI_probing_getubchangevar(pr, i);
      if (p.isint[j] && ht->shiftsign[j] < 0) movevalue(ht, j);
    }
    ht->work += static_cast<int64_t>(nlower) + nupper;
    return;
  }
  if (w) w->full = false;
  for (int32_t j = 0; j < p.numvar; ++j)
    if (p.isint[j]) movevalue(ht, j);
  ht->work += p.numvar;
}

int32_t ZLMI_heurtrivial_run(ZLMI_heurtrivial *ht)
{
  ZLMI_zlmi *o = ht->owner;
  const int32_t ncont = ht->prob->numvar - ht->prob->numint();
  if (ncont > 10000 && ncont > 0.9 * ht->prob->numvar) return ZLMI_RES_OK;
  if (!ZLMI_heurtrivial_transform(ht)) return ZLMI_RES_OK;
  const ZLMI_prob &p = ht->shiftprob;
  const std::vector<int32_t> order = ZLMI_heurtrivial_sortorder(ht);
  int32_t best = nviolated(ht);
  ht->ninitialviolated = nviolated(ht);
  ht->stallwork = 0;
  // The repair search needs finite domains for every variable of a row.
  ht->repairable = true;
  for (int32_t i = 0; i < p.numcon && ht->repairable; ++i)
    for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k)
      if (!std::isfinite(ht->lb[p.rowind[k]]) || !std::isfinite(ht->ub[p.rowind[k]])) {
        ht->repairable = false;
        break;
      }
  if (ht->repairable) ZLMI_auxprob_attach(&ht->aux, p, p.lb.data(), p.ub.data());
  if (!ZLMI_settings_hasdebugswitch(o->s, "shiftfull")) {
    // Every row starts in the queue, so that the first fixing's
    // propagation passes over all of them, as without the watcher.
    ht->watch = std::make_shared<ZLMI_shiftwatch>();
    ZLMI_shiftwatch &w = *ht->watch;
    if (ZLMI_propbox_init(&w.box, p, nullptr, ht->lb.data(), ht->ub.data()) ||
        ZLMI_conwatch_create(&w.box, &w.watch))
      throw std::bad_alloc();
    ZLMI_probing_create(&w.probing, p.numvar);
    for (int32_t i = 0; i < p.numcon; ++i)
      if (ZLMI_con_setmodified(&w.box, i, 1)) throw std::bad_alloc();
  }
  for (int32_t j : order) {
    if (nviolated(ht) == 0) break;
    if (ht->work > ht->worklimit || (ht->nfixings >= 100 && ht->nfailures > 0.75 * ht->nfixings) ||
        ht->stallwork > ht->worklimit / 10 || hopeless(ht) || ZLMI_heur_timeout(o))
      break;
    if (ht->lb[j] == ht->ub[j]) continue;
    const int64_t w0 = ht->work;
    if (!fix(ht, j)) return ZLMI_RES_OK;
    ZLMI_heurtrivial_updateslacks(ht);
    const int32_t now = nviolated(ht);
    if (now < best) {
      best = now;
      ht->stallwork = 0;
    } else {
      ht->stallwork += ht->work - w0;
    }
  }
  if (nviolated(ht) != 0) return ZLMI_RES_OK;
  // The integer values back on the owner's variables; the continuous ones
  // at a bound, which the offer solves for with the integer variables
  // fixed.
  const std::vector<double> &glb = o->glb, &gub = o->gub;
  std::vector<double> point(p.numvar, 0.0);
  for (int32_t j = 0; j < p.numvar; ++j) {
    if (ht->direction[j] == 1)
      point[j] = glb[j] + ht->x[j];
    else if (ht->direction[j] == 0)
      point[j] = gub[j] - ht->x[j];
    else
      point[j] = std::isfinite(glb[j]) ? glb[j] : std::isfinite(gub[j]) ? gub[j] : 0.0;
  }
  if (int32_t r = ZLMI_heur_offer(o, ZLMI_HEUR_SHIFTPROP, point)) return r;
  return ZLMI_heur_trypoint(o, ZLMI_HEUR_SHIFTPROP, point);
}

void ZLMI_heurtrivial_runtask(ZLMI_heurtrivial *ht) { ht->result = ZLMI_heurtrivial_run(ht); }

int32_t ZLMI_heur_shiftprop(ZLMI_zlmi *o)
{
  if (o->hasinc) {
    ZLMI_heur_state(o).declined = true;
    return ZLMI_RES_OK;
  }
  // Freed on every path, an exception of the run included.
  struct owned {
    ZLMI_heurtrivial ht;
    ~owned() { ZLMI_heurtrivial_free(&ht); }
  } h;
  ZLMI_heurtrivial_init(&h.ht, o);
  ZLMI_heurtrivial_runtask(&h.ht);
  return h.ht.result;
}
