// The mixed-integer presolve: rounds of the row rounds, the pairwise passes
// (parallel rows, parallel columns) and a column pass over a working copy
// of the problem. A row whose entries, sides or variables' bounds change is
// marked modified; the row pass takes only the marked rows, from a queue
// (every row in the first round), and the rounds go on while rows become
// marked, until 10 rounds have removed neither a variable nor a row. The
// row rounds repeat the row pass while it marks rows, then the column pass,
// while that marks rows (at most 51 times). With the object's switch
// queuerows off, every row pass sweeps every row instead, and the rounds go
// on until one changes nothing (at most 50 rounds).
//
// Row pass, per row lo <= a'x <= up with minimal and maximal activities
// over the bounds: where enabled, a row whose coefficients share a common
// divisor above one is divided by it; an empty row is checked and dropped; a side that the
// activities cannot reach is dropped, and a row with no side left is
// redundant; a singleton row becomes a bound; an equation of two variables
// aggregates one of them into the other where integrality allows; a
// forcing row (the minimal activity reaching up, or the maximal reaching
// lo) fixes every variable at the bound that attains it; an equation of two
// integers that no coefficient divides becomes one integer parameter of
// both (diophantine reduction); the sides of a row over integers are
// rounded to multiples of the coefficients' real common divisor; integer
// bounds are tightened by the residual activities; a binary's coefficient
// in a one-sided row that is not redundant is lowered to the least value
// that still cuts off the same integer points; a two-entry inequality that
// is the only lock of a variable its cost pushes against it becomes tight
// (dual aggregation); an equation whose side halves its activity range
// with a binary spanning half of it puts the others at their bounds by
// that binary. With a known solution's value (the restarts' incumbent)
// and the settings' switch on, each round also propagates the objective
// row against it.
//
// Column pass: a fixed column moves into the row sides (moved out by the
// rounding of a large term cancelled there, where the row's remaining
// coefficients would magnify it) and the objective constant; a column
// whose objective and rows all prefer one direction is fixed at that bound
// (dual fixing); a column that is the only entry of its column in an
// equation and whose bounds the equation implies (an integer one only
// where the equation makes it integral) is substituted out, the equation
// dropped and its objective moved onto the others (postsolve recomputes
// it).
//
// Parallel rows: rows that are multiples of each other have their sides
// intersected into the one of larger scale; a row that is a multiple of an equation
// apart from one column singleton becomes bounds on that singleton.
// Parallel columns col_k = r col_j with r = +-1 may have one of them fixed
// at a bound by the cost of the shift that no row sees; with costs in the
// same ratio r they merge into z = x_j + r x_k (continuous columns, or
// integer ones with r = +-1); postsolve splits z within both bounds. Last, dominated
// columns fix one variable of a pair at a bound or move its other bound
// towards that one (presol_domcols.h). Once,
// when a round changes nothing else, pairs of rows tighten integer bounds
// through the linear relaxation of one row subject to the other
// (presol_pairwise.h); a row of two entries whose rest it bounded that way
// goes to the dual aggregation with those bounds on its other variable.
//
// At the end, a continuous variable that an equation over integers keeps
// integral becomes an integer variable of the reduced problem, one that it
// keeps on a grid off the integers becomes the grid's integer index in its
// own column, and one that some optimum takes integral (pushed by its cost
// against its only lock, a row over integers with integral data) becomes
// an integer too, as does one that every optimum takes integral
// (presol_pairwise.h).
//
// Before the first round of a solve's first run, when the settings ask for
// it, rows and continuous columns are scaled by powers of two.
//
// Each of these reductions runs only while the presolve object's enable
// flag of its statistics kind is set, and counts what it does under that
// kind (ZLMI_presolve); moving fixed columns out of the rows is the
// bookkeeping the others rely on and always runs.
//
// Infeasibility (crossing bounds or sides, rows out of reach of their
// activities) is claimed only beyond ten times the feasibility tolerance.
#include "cmio/include/presolve.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <iterator>
#include <limits>
#include <new>
#include <numeric>
#include <unordered_map>
#include <vector>

#include "cmio/include/cliquetable.h"
#include "cmio/include/miorel.h"
#include "cmio/include/miores.h"
#include "cmio/include/presol_dioph.h"
#include "cmio/include/presol_domcols.h"
#include "cmio/include/presol_impl.h"
#include "cmio/include/presol_pairwise.h"
#include "cmio/include/zlmipqueue.h"
#include "zolma.h"
#include "zolma/zolmatask.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

double scale(double v) { return std::max(1.0, std::fabs(v)); }

// A margin for claims of infeasibility: a violation must exceed the
// feasibility tolerance of the side's scale before the problem is called
// infeasible.
double margin(const ZLMI_settings &s, double side) { return 10.0 * s.feastol * scale(side); }

struct activity {
  double mn = 0.0, mx = 0.0;  // finite parts
  int32_t mninf = 0, mxinf = 0;
  double mag = 0.0;  // sum of the finite terms' absolute values, both ends
};

struct work {
  const ZLMI_settings &s;
  int32_t n = 0, m = 0;
  std::vector<double> lb, ub, c;
  // The coefficient magnitude of the row each bound came from (tighten),
  // 1 for a bound of the variable's own units.
  std::vector<double> lbscale, ubscale;
  double cfix = 0.0;
  std::vector<char> isint;
  // Variables of the conic parts and of the model implications: a cone or
  // an implication locks them both ways, and they keep their columns (no
  // substitution, aggregation or merge replaces them), so that the cones,
  // which stay in the task, and the implications read them unchanged.
  std::vector<char> conic;
  bool anyconic = false;
  // A linear problem: a point whose way back misses a row is mended on the
  // given problem, its integers fixed (the search's repair).
  bool repairable = false;
  // A problem with integers: its point is judged on the rows absolutely on
  // the way back, one without relative to each row's size (ZLMI_presolve_check).
  bool rowsabsolute = false;
  std::vector<std::vector<int32_t>> rind;
  std::vector<std::vector<double>> rval;
  std::vector<double> rlo, rup;
  // How far each row's sides moved out for the rounding of the terms
  // moved into them (loosensides): in all at most a tenth of the
  // feasibility tolerance.
  std::vector<double> sideslack;
  std::vector<char> rowalive, colalive, rowchanged;
  std::vector<int8_t> status;  // ZLMI_varsta_e of each column
  // The rows holding each live column; rows removed since stay until the
  // column's list is next compacted (rowsof).
  std::vector<std::vector<int32_t>> colrows;
  std::vector<ZLMI_presolve_record> stack;
  std::array<int64_t, ZLMI_PRESOLVETYPE_NUM> stats{};
  bool infeasible = false;
  int64_t changes = 0;
  ZLMI_domcols_state domcols;
  ZLMI_pairwise_state pairwise;
  ZLMI_presolve &pre;  // enable flags and counters
  // The model implications over the problem's variables (null: none); the
  // rounds reduce them in place.
  ZLMI_relations *rels = nullptr;
  // The rows marked modified since the row pass last took them, and the
  // problem's changed flag, set whenever a row is marked. While the row
  // rounds run (queueing), a row that becomes marked joins the front of the
  // object's queue, from whose back the row pass takes its rows.
  std::vector<char> rowmodified;
  bool changed = false;
  bool queueing = false;
  // The bounds and sides as the marks last saw them: a change that no mark
  // announced (the passes that write bounds and sides directly) marks its
  // rows when the marks are next brought up to date (notechanges).
  std::vector<double> seenlb, seenub, seenlo, seenup;
  std::vector<size_t> seenlen;
  // Rows the row pass took in this run; it takes at most 100 per row (and
  // 1000 more) of the problem, so that bounds that chase each other through
  // rows in small steps end.
  int64_t rowvisits = 0;

  work(const ZLMI_settings &settings, ZLMI_presolve &object) : s(settings), pre(object) {}
  bool on(int32_t kind) const { return pre.enabled[kind] != 0; }
  void count(int32_t kind, int64_t k = 1)
  {
    stats[kind] += k;
    changes += k;
    ZLMI_presolve_addstat(&pre, kind, k);
  }
};

void ZLMI_presolve_setup(const ZLMI_prob &p, work *w)
{
  w->n = p.numvar;
  w->m = p.numcon;
  w->lb = p.lb;
  w->ub = p.ub;
  w->lbscale.assign(p.lb.size(), 1.0);
  w->ubscale.assign(p.ub.size(), 1.0);
  w->c = p.c;
  w->cfix = p.cfix;
  w->isint = p.isint;
  w->conic = p.incone;
  w->conic.resize(w->n, 0);
  if (w->rels)
    for (int32_t x : w->rels->implvars)
      for (int32_t l = 0; l < 2; ++l)
        for (int32_t r = 0; r < 2; ++r)
          for (int32_t k = ZLMI_var_getnumimpls(*w->rels, x, l, r, 1); k-- > 0;) {
            w->conic[x] = 1;
            w->conic[ZLMI_impl_getvar(ZLMI_var_getimpl(*w->rels, x, k, l, r, 1))] = 1;
          }
  w->anyconic = std::find(w->conic.begin(), w->conic.end(), 1) != w->conic.end();
  w->repairable = !p.nonlinear() && p.cones.empty();
  w->rowsabsolute = p.numint() > 0;
  w->rlo = p.rlo;
  w->rup = p.rup;
  w->rind.resize(w->m);
  w->rval.resize(w->m);
  w->colrows.resize(w->n);
  w->sideslack.assign(w->m, 0.0);
  w->rowalive.assign(w->m, 1);
  w->rowchanged.assign(w->m, 0);
  w->rowmodified.assign(w->m, 0);
  w->colalive.assign(w->n, 1);
  w->status.assign(w->n, ZLMI_VARSTA_ACTIVE);
  std::vector<std::pair<int32_t, double>> entries;
  for (int32_t i = 0; i < w->m; ++i) {
    entries.clear();
    for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k)
      entries.push_back({p.rowind[k], p.rowval[k]});
    std::sort(entries.begin(), entries.end());
    for (auto [j, a] : entries) {
      w->rind[i].push_back(j);
      w->rval[i].push_back(a);
      w->colrows[j].push_back(i);
    }
  }
  for (int32_t j = 0; j < w->n; ++j) {
    if (!w->isint[j]) continue;
    w->lb[j] = std::ceil(w->lb[j] - w->s.inttol);
    w->ub[j] = std::floor(w->ub[j] + w->s.inttol);
  }
  for (int32_t j = 0; j < w->n; ++j)
    if (w->lb[j] > w->ub[j] + margin(w->s, w->ub[j])) w->infeasible = true;
  // Row sides that cross: beyond the margin the problem is infeasible,
  // within it they meet.
  for (int32_t i = 0; i < w->m; ++i) {
    if (w->rlo[i] <= w->rup[i]) continue;
    if (w->rlo[i] > w->rup[i] + margin(w->s, w->rup[i])) w->infeasible = true;
    w->rlo[i] = w->rup[i];
  }
}

// Whether column j is still in the working problem and outside the conic
// parts: only such a column may be substituted, aggregated or merged.
bool ZLMI_var_islinearnoimpl(const work &w, int32_t j) { return w.colalive[j] && !w.conic[j]; }

// Takes column j out of the working problem with its new status.
void ZLMI_var_deactivate(work *w, int32_t j, ZLMI_varsta_e status)
{
  w->colalive[j] = 0;
  w->status[j] = status;
}

void erase(std::vector<int32_t> *list, int32_t v)
{
  auto it = std::find(list->begin(), list->end(), v);
  if (it != list->end()) list->erase(it);
}

// The position of column j in a row's index list, or the list's length when
// the row does not hold it. The lists are kept sorted (addterm inserts in
// order), so a binary search finds the entry; a list out of order falls back
// to the scan.
size_t entryof(const std::vector<int32_t> &ind, int32_t j)
{
  const auto it = std::lower_bound(ind.begin(), ind.end(), j);
  if (it != ind.end() && *it == j) return static_cast<size_t>(it - ind.begin());
  return static_cast<size_t>(std::find(ind.begin(), ind.end(), j) - ind.begin());
}

// The live rows of column j, its list compacted first.
const std::vector<int32_t> &rowsof(work *w, int32_t j)
{
  auto &list = w->colrows[j];
  list.erase(std::remove_if(list.begin(), list.end(), [w](int32_t i) { return !w->rowalive[i]; }),
             list.end());
  return list;
}

// Whether another row than i holds x_j with a coefficient a thousand
// times that of x_j in row i, aj. Row i holds within the feasibility
// tolerance, which leaves x_j a slack of feastol / |aj| there; a reduction
// that takes row i as exact in x_j (an aggregation, a grid, a bound that
// meets the side) loses the points of the other row that need that slack,
// which moves that row by more than a thousand times the tolerance: 3e-6 x
// + 3e-6 y = 9e-6 lets x + y reach 2.99999967, which 3e6 x + 3e6 y <=
// 8999999 asks for, and x = 3 - y misses that row by 1; 3 x1 + 6 x4 = 0
// lets x4 = 1 - 2.75e-12 at x1 = -2, which -3e6 x4 + 1e-6 x5 + ... =
// -2999997.00001325 asks for, and x4 = -0.5 x1 lost it. A finite bound
// of x_j keeps the scale of the row it came from, which counts as such a
// row: 5 x6 + 7 x7 = -10 taken as x6 = -2 - 1.4 x7 moved x6 >= -2 + 9e-12,
// the bound of 1e6 x6 >= -1999999.999991, onto x7 exactly, where the
// optimum needs x6 = -2 + 6e-12 with the equation's slack.
bool outweighed(work *w, int32_t i, int32_t j, double aj)
{
  if ((std::isfinite(w->lb[j]) && w->lbscale[j] > 1e3 * std::fabs(aj)) ||
      (std::isfinite(w->ub[j]) && w->ubscale[j] > 1e3 * std::fabs(aj)))
    return true;
  for (int32_t r : rowsof(w, j))
    if (r != i && std::fabs(w->rval[r][entryof(w->rind[r], j)]) > 1e3 * std::fabs(aj)) return true;
  return false;
}

// The callback of a row that becomes modified while the row rounds run:
// the row joins the front of the queue.
void ZLMI_presolve_onconmodified(work *w, int32_t i) { w->pre.rowqueue.push_front(i); }

void ZLMI_prob_setchanged(work *w, bool flag) { w->changed = flag; }
bool ZLMI_prob_ischanged(const work &w) { return w.changed; }

// Marks row i modified (flag set) or takes the mark away. Marking sets the
// problem's changed flag; a row that was not marked yet joins the queue
// while the row rounds run, so that it waits there once per change.
void ZLMI_con_setmodified(work *w, int32_t i, bool flag)
{
  if (!flag) {
    w->rowmodified[i] = 0;
    return;
  }
  if (w->queueing && !w->rowmodified[i]) ZLMI_presolve_onconmodified(w, i);
  w->rowmodified[i] = 1;
  ZLMI_prob_setchanged(w, true);
}

// A row with no entries and no finite side.
bool ZLMI_con_isvoid(const work &w, int32_t i)
{
  return w.rind[i].empty() && std::isinf(w.rlo[i]) && std::isinf(w.rup[i]);
}

// A change of row i's entries or sides: the row differs from the
// original's and waits for the row pass.
void touchrow(work *w, int32_t i)
{
  w->rowchanged[i] = 1;
  if (w->pre.queuerows) ZLMI_con_setmodified(w, i, true);
}

// Marks the rows of column j, whose bounds changed.
void touchcol(work *w, int32_t j)
{
  if (!w->pre.queuerows) return;
  for (int32_t i : w->colrows[j])
    if (w->rowalive[i]) ZLMI_con_setmodified(w, i, true);
}

// Every live row marked (flag set) or unmarked, in position order.
void ZLMI_presolve_markrows(work *w, bool flag)
{
  for (int32_t i = 0; i < w->m; ++i)
    if (w->rowalive[i]) ZLMI_con_setmodified(w, i, flag);
}

// Brings the marks up to date with the bounds and sides written without
// one: the rows of a live column whose bounds moved, and a live row whose
// sides or length did, are marked.
void notechanges(work *w)
{
  if (!w->pre.queuerows) return;
  if (w->seenlb.empty() && w->n > 0) {
    w->seenlb = w->lb;
    w->seenub = w->ub;
  }
  if (w->seenlo.empty() && w->m > 0) {
    w->seenlo = w->rlo;
    w->seenup = w->rup;
    w->seenlen.resize(w->m);
    for (int32_t i = 0; i < w->m; ++i) w->seenlen[i] = w->rind[i].size();
  }
  for (int32_t j = 0; j < w->n; ++j) {
    if (w->lb[j] == w->seenlb[j] && w->ub[j] == w->seenub[j]) continue;
    w->seenlb[j] = w->lb[j];
    w->seenub[j] = w->ub[j];
    if (w->colalive[j]) touchcol(w, j);
  }
  for (int32_t i = 0; i < w->m; ++i) {
    const size_t len = w->rind[i].size();
    if (w->rlo[i] == w->seenlo[i] && w->rup[i] == w->seenup[i] && len == w->seenlen[i]) continue;
    w->seenlo[i] = w->rlo[i];
    w->seenup[i] = w->rup[i];
    w->seenlen[i] = len;
    if (w->rowalive[i]) ZLMI_con_setmodified(w, i, true);
  }
}

void killrow(work *w, int32_t i)
{
  w->rind[i].clear();
  w->rval[i].clear();
  w->rowalive[i] = 0;
}

// Removes entry pos of row i; the column's own list keeps the row when the
// column leaves the problem anyway (dying).
void dropentry(work *w, int32_t i, size_t pos, bool dying = false)
{
  if (!dying) erase(&w->colrows[w->rind[i][pos]], i);
  w->rind[i].erase(w->rind[i].begin() + static_cast<std::ptrdiff_t>(pos));
  w->rval[i].erase(w->rval[i].begin() + static_cast<std::ptrdiff_t>(pos));
  touchrow(w, i);
}

activity rowactivity(const work &w, int32_t i)
{
  activity a;
  for (size_t k = 0; k < w.rind[i].size(); ++k) {
    const double v = w.rval[i][k], l = w.lb[w.rind[i][k]], u = w.ub[w.rind[i][k]];
    const double lo = v > 0 ? l : u, hi = v > 0 ? u : l;
    if (std::isinf(lo))
      ++a.mninf;
    else
      a.mn += v * lo;
    if (std::isinf(hi))
      ++a.mxinf;
    else
      a.mx += v * hi;
    a.mag +=
        (std::isinf(lo) ? 0.0 : std::fabs(v * lo)) + (std::isinf(hi) ? 0.0 : std::fabs(v * hi));
  }
  return a;
}

// The finite part and the number of infinite terms of row i's least (upper
// false) or largest activity, summed in the order of rowactivity.
void sideactivity(const work &w, int32_t i, bool upper, double *sum, int32_t *ninf)
{
  double t = 0.0;
  int32_t n = 0;
  for (size_t k = 0; k < w.rind[i].size(); ++k) {
    const double v = w.rval[i][k], l = w.lb[w.rind[i][k]], u = w.ub[w.rind[i][k]];
    const double b = (v > 0) == upper ? u : l;
    if (std::isinf(b))
      ++n;
    else
      t += v * b;
  }
  *sum = t;
  *ninf = n;
}

// The activities of the rows, each computed from scratch when first asked
// for and kept until its owner forgets it, which it must do once the row's
// entries or the bounds of its columns change.
class rowactivities {
public:
  explicit rowactivities(int32_t m)
      : act_(static_cast<size_t>(m)), known_(static_cast<size_t>(m), 0)
  {}
  const activity &get(const work &w, int32_t i)
  {
    if (!known_[i]) {
      act_[i] = rowactivity(w, i);
      known_[i] = 1;
    }
    return act_[i];
  }
  void forget(int32_t i) { known_[i] = 0; }

private:
  std::vector<activity> act_;
  std::vector<char> known_;
};

// ---- Bounds -------------------------------------------------------------------------------------

// Sets new bounds of a variable, rounded inward for integers; nearly
// crossing bounds meet, crossing ones mark the problem infeasible. A change
// counts as the given kind; kind 0 marks bounds that another reduction
// carries over (an aggregation's), which that reduction counts. The new
// bounds come from a row whose coefficient of the variable has the given
// magnitude (1 for bounds of the variable's own units). Where a new bound
// crosses an old one, each of the scale of the row it came from, they meet
// at the bound of the larger scale, whose tolerance is the finer in the
// variable's units: a midpoint misses a row of a large coefficient by that
// coefficient times half the crossing (3e6 y >= 9000001 and 0.01 y <= 0.03
// meeting halfway missed the first by 0.5), and x <= -0.437500000002 of a
// row of 4.67 x, met there, missed 1e6 x >= -437500 by 2e-6. Bounds of the
// same scale meet halfway. A continuous variable's bound that a row of a
// larger scale repeats to that row's tolerance takes on its scale, though
// the bound stays: the row then binds there as much as the bound does
// (x4 >= 0.29045197880499357, which the cost alone asked for, sat 2.6e-16
// above the end of 176351.25 x4 >= 51221.57, and the singleton column x4,
// substituted by its loosened equation as if within 1e-9 of its bound in
// the units of the bound's own scale 4, came back at the equation's middle,
// 1.1e-10 below, which missed that row by 1.9e-5).
void tighten(work *w, int32_t j, double lo, double up, int32_t kind, double scale = 1.0)
{
  if (w->isint[j]) {
    lo = std::ceil(lo - w->s.feastol);
    up = std::floor(up + w->s.feastol);
  } else {
    const double reach = w->s.feastol / scale;
    if (scale > w->lbscale[j] && lo <= w->lb[j] && lo > w->lb[j] - reach) w->lbscale[j] = scale;
    if (scale > w->ubscale[j] && up >= w->ub[j] && up < w->ub[j] + reach) w->ubscale[j] = scale;
  }
  bool newlo = false, newup = false;
  const double oldlo = w->lbscale[j], oldup = w->ubscale[j];
  if (lo > w->lb[j]) {
    w->lb[j] = lo;
    w->lbscale[j] = scale;
    newlo = true;
  }
  if (up < w->ub[j]) {
    w->ub[j] = up;
    w->ubscale[j] = scale;
    newup = true;
  }
  if (!newlo && !newup) return;
  touchcol(w, j);
  if (kind != 0)
    w->count(kind);
  else
    ++w->changes;
  if (w->lb[j] > w->ub[j]) {
    if (w->lb[j] - w->ub[j] > margin(w->s, w->ub[j]) || w->isint[j]) {
      w->infeasible = true;
      return;
    }
    double at = 0.5 * (w->lb[j] + w->ub[j]);
    const double old = newlo ? oldup : oldlo;
    if (newlo != newup && scale != old) at = (newlo == (scale > old)) ? w->lb[j] : w->ub[j];
    w->lb[j] = w->ub[j] = at;
    w->lbscale[j] = w->ubscale[j] = std::max(scale, old);
  }
}

// Rounds the bounds of an integer variable inward, the feasibility
// tolerance as the slack; nothing for a continuous one.
void ZLMI_presolve_roundintbounds(work *w, int32_t j)
{
  if (!w->isint[j]) return;
  w->ub[j] = std::floor(w->ub[j] + w->s.feastol);
  w->lb[j] = std::ceil(w->lb[j] - w->s.feastol);
}

// Moves the constant term t (a fixed column's a v) of row i into its
// finite sides and returns the rounding error the new sides keep: each is
// the old one less t to its rounding, but holds the binary rounding of the
// old side and of t, up to 2^-52 of their sizes, which the terms left in
// the row no longer show. Integral sides and terms cancel exactly, with no
// error.
double absorbterm(work *w, int32_t i, double t)
{
  const auto exact = [](double v) { return std::fabs(v) < 0x1p52 && v == std::nearbyint(v); };
  double err = 0.0;
  for (double *side : {&w->rlo[i], &w->rup[i]}) {
    if (!std::isfinite(*side)) continue;
    if (!exact(*side) || !exact(t))
      err = std::max(err, 0x1p-52 * (std::fabs(*side) + std::fabs(t)));
    *side -= t;
  }
  return err;
}

// The side v less the term alpha b / a of a substituted column, to the
// rounding of the result: the remainders of the product and the quotient
// (exact by fma) and of the subtraction join it. A side of 1.5e12 less a
// term as large keeps the difference to its own rounding, where the plain
// arithmetic keeps the rounding of the operands, 2^-52 of 1.5e12: c1's side
// -1498692824982 less 0.3 of c0's 4995642749984 came out 13.199951171875
// for 13.2, whose miss of 4.9e-5 no entry of 2e-6 x1 + 1.06e-5 x2 could
// take up.
double lessquotient(double v, double alpha, double b, double a)
{
  const double p = alpha * b, q = p / a;
  if (!std::isfinite(p) || !std::isfinite(q)) return v - q;
  const double pe = std::fma(alpha, b, -p);  // alpha b = p + pe
  const double qe = std::fma(-q, a, p);      // p = q a + qe
  const double d = v - q, z = d - v;
  const double de = (v - (d - z)) - (q + z);  // v - q = d + de
  return d + (de - (qe + pe) / a);
}

// Moves row i's sides out by the rounding error err that fixed columns'
// terms left in them, where the row's remaining coefficients would magnify
// it: -2e6 x0 + 3 x2 + 2e-6 x3 + 1e-6 x4 >= -6000002.999995437 with x0
// fixed at 3 has the side -2.9999954375, and the one point that the other
// rows leave (x2 = -1, x3 = 2.625, x4 = -0.6875) misses it by 4.9e-11,
// which the remaining 2e-6 x3 turns into 2.5e-5 in x3's units; the
// propagation of the reduced problem, which takes a continuous variable's
// bound from the sides as exact, lost the point. Where the error exceeds a
// tenth of the feasibility tolerance in the units of the smallest
// coefficient of a free column left in the row, both sides move out by it,
// an equation's as well: the row then admits what the original admitted to
// its rounding, and a point of the reduced problem misses the original row
// by no more than that, a rounding of the row's terms, which the check of a
// point against the original rows grants the row's sum (n + 1 times 2^-52
// of its terms' sizes, of which the absorbed term is one). Held to a tenth
// of the tolerance in all, the sides lost points: x3 fixed at
// 110049.27293070819 by 1e4 x3 = 1100492729.3070819 left -2.172 x0 + 1e6 x3
// = 110049272937.2242 as -2.172 x0 = 6.5160064697 for 6.516, 3e-6 past
// x0 = -3 in x0's units, and x0 >= -3, x0 <= -4 followed.
void loosensides(work *w, int32_t i, double err)
{
  if (!(err > 0.0)) return;
  double least = inf;
  for (size_t k = 0; k < w->rind[i].size(); ++k) {
    const int32_t j = w->rind[i][k];
    if (w->lb[j] != w->ub[j]) least = std::min(least, std::fabs(w->rval[i][k]));
  }
  if (!(err > 0.1 * w->s.feastol * least)) return;
  w->sideslack[i] += err;
  if (std::isfinite(w->rlo[i])) w->rlo[i] -= err;
  if (std::isfinite(w->rup[i])) w->rup[i] += err;
}

// Whether row i is an equation whose sides only the rounding of its
// cancelled terms moved apart (loosensides): they lie no further apart than
// the slack moved into them, to their own rounding. The equation's side is
// then their middle, which the row's original side equals to that slack.
bool loosenedequation(const work &w, int32_t i, double *b)
{
  const double lo = w.rlo[i], up = w.rup[i];
  if (lo == up) {
    *b = lo;
    return true;
  }
  if (!(w.sideslack[i] > 0.0) || !std::isfinite(lo) || !std::isfinite(up)) return false;
  if (!(up - lo <= 2.0 * w.sideslack[i] + 0x1p-51 * (std::fabs(lo) + std::fabs(up)))) return false;
  *b = 0.5 * (lo + up);
  return true;
}

// Moves a fixed column into its rows' sides and the objective constant and
// takes it out of the working problem; the variable keeps its fixed bounds
// in the reduced problem, so a member of a cone stays in its cone. A column
// that is not fixed is left alone; one without entries and cost is not
// counted.
void ZLMI_presolve_removefixed(work *w, int32_t j)
{
  if (w->lb[j] != w->ub[j]) return;
  const double v = w->lb[j];
  for (int32_t i : rowsof(w, j)) {
    const size_t pos = entryof(w->rind[i], j);
    const double err = absorbterm(w, i, w->rval[i][pos] * v);
    dropentry(w, i, pos, true);
    loosensides(w, i, err);
    w->count(ZLMI_PRESOLVETYPE_CON_REMOVE_FIXED_VARS);
  }
  const bool used = !w->colrows[j].empty() || w->c[j] != 0.0;
  w->colrows[j].clear();
  w->cfix += w->c[j] * v;
  w->c[j] = 0.0;
  ZLMI_var_deactivate(w, j, ZLMI_VARSTA_AGGREGATED);
  if (used) w->count(ZLMI_PRESOLVETYPE_VAR_REMOVE_FIXED);
}

// ---- Row pass -----------------------------------------------------------------------------------

// Fixes every variable of a forcing row at the bound where its term is
// smallest (atmin) or largest. The row is met within its feasibility
// tolerance, so its activity may lie up to room away from that extreme
// (room: the distance to the side moved out by its tolerance); an integer
// whose term moves by no more than that in one unit step makes no forcing
// row, and the row is left as it is (2.5e-9 x + z >= 2.5e-9 left by a
// cancellation, x binary and z <= 0, holds at x = z = 0). Likewise a
// continuous variable that the room lets leave its bound by more than ten
// times the feasibility tolerance (4e-9 y <= 1e-6 - 4e-9 with y in [-1, 3]
// holds for y up to 250): its bound is one of the points that meet the
// row, but not the only one that matters to the other rows. So does a
// continuous variable that another row outweighs (outweighed): the room,
// however small, is the one that row may need, and its bound may be a
// rounding away from the point that row demands (-3 y >= 0.5625 gave
// y <= -0.1875 + 3.3e-10, and -x + 2 y >= -0.375 forced y there, which
// 2e6 y = -375000 then missed by 6.7e-4). Nor is a continuous variable
// whose narrow bounds, not the room, keep it near its end, when they span
// more than the tolerance in the units of one of its rows: its end is no
// nearer to the point that row needs than the rest of them (x5 within 1e-9
// of 1.45693833442 by its singleton row, forced to the end by x2 -
// 300973.57 x5 = -438498.934, missed x2 - 300973.57 x5 + ... of a parallel
// row by 3e-4). Returns whether the row forced.
bool forcerow(work *w, int32_t i, bool atmin, double room)
{
  const auto spans = [w](int32_t j) {
    for (int32_t r : rowsof(w, j))
      if (std::fabs(w->rval[r][entryof(w->rind[r], j)]) * (w->ub[j] - w->lb[j]) > w->s.feastol)
        return true;
    return false;
  };
  for (size_t k = 0; k < w->rind[i].size(); ++k) {
    const int32_t j = w->rind[i][k];
    if (!(w->lb[j] < w->ub[j])) continue;
    const double a = std::fabs(w->rval[i][k]);
    if (w->isint[j] ? a <= room : std::min(room / a, w->ub[j] - w->lb[j]) > 10.0 * w->s.feastol)
      return false;
    if (!w->isint[j] && outweighed(w, i, j, a)) return false;
    if (!w->isint[j] && w->ub[j] - w->lb[j] < room / a && spans(j)) return false;
  }
  // The row's activity at the forced end passes its side by excess (none
  // when it falls short within the tolerance). A continuous column of this
  // row only, whose cost prefers the other end, goes there while the
  // excess covers its move: the row still holds, and the cost is not lost
  // (x4 in [2, 2.0000003] of cost 3, forced by a row whose end passed its
  // side by 3e-7, was fixed at 2.0000003 above the optimum 0 by 9e-7).
  const double side = atmin ? w->rup[i] : w->rlo[i];
  double excess = std::max(0.0, room - w->s.feastol * scale(side));
  for (size_t k = 0; k < w->rind[i].size(); ++k) {
    const int32_t j = w->rind[i][k];
    const bool low = (w->rval[i][k] > 0) == atmin;
    const double move = std::fabs(w->rval[i][k]) * (w->ub[j] - w->lb[j]);
    const bool costlier = low ? w->c[j] < 0 : w->c[j] > 0;
    const bool other = !w->isint[j] && costlier && rowsof(w, j).size() == 1 && move <= excess;
    if (other) excess -= move;
    const double v = low != other ? w->lb[j] : w->ub[j];
    tighten(w, j, v, v, ZLMI_PRESOLVETYPE_VAR_FIXING);
  }
  killrow(w, i);
  w->count(ZLMI_PRESOLVETYPE_CON_REDUNDANCY_DETECTION);
  return true;
}

// The residual minimal and maximal activity of a row without the term a x
// of a variable with bounds l, u.
void residuals(const activity &act, double a, double l, double u, double *rmin, double *rmax)
{
  const double tmin = a > 0 ? l : u, tmax = a > 0 ? u : l;
  if (std::isinf(tmin))
    *rmin = act.mninf == 1 ? act.mn : -inf;
  else
    *rmin = act.mninf == 0 ? act.mn - a * tmin : -inf;
  if (std::isinf(tmax))
    *rmax = act.mxinf == 1 ? act.mx : inf;
  else
    *rmax = act.mxinf == 0 ? act.mx - a * tmax : inf;
}

// Tightens the integer variables' bounds of a row by its residual
// activities.
void propagaterow(work *w, int32_t i, activity act)
{
  const double lo = w->rlo[i], up = w->rup[i];
  for (size_t k = 0; k < w->rind[i].size(); ++k) {
    const int32_t j = w->rind[i][k];
    if (!w->isint[j] || w->lb[j] == w->ub[j]) continue;
    const double a = w->rval[i][k], l = w->lb[j], u = w->ub[j];
    double rmin = -inf, rmax = inf;
    residuals(act, a, l, u, &rmin, &rmax);
    const double sides =
        (std::isfinite(lo) ? std::fabs(lo) : 0.0) + (std::isfinite(up) ? std::fabs(up) : 0.0);
    double nl = -inf, nu = inf;
    ZLMI_presolve_termbounds(w->s, a, lo, up, rmin, rmax, act.mag + sides, &nl, &nu);
    if (nl > l + 0.5 || nu < u - 0.5) {
      tighten(w, j, nl, nu, ZLMI_PRESOLVETYPE_CON_DOMAIN_PROPAGATION);
      if (w->infeasible) return;
      act = rowactivity(*w, i);
    }
  }
}

// Lowers the coefficients of integer variables in a row with one side.
// Taken as a'x <= up with maximal activity M > up: an integer x_k with
// a_k > 0 and upper bound u_k, whose lowering by one step already leaves
// the row slack (d = up - (M - a_k) > 0), gets the coefficient a_k - d and
// the side up - d u_k; one with a_k < 0, lower bound l_k and
// d = up - (M + a_k) > 0 gets a_k + d and the side up + d l_k. At x_k's
// bound the row reads as before; at every other integer value both rows
// hold for every value of the others, as their rest is at most M - a_k u_k
// (or M - a_k l_k). The new coefficient keeps its sign: M - up stays the
// same along the row.
bool ZLMI_presolve_tightencoefs(work *w, int32_t i, activity act)
{
  if (!w->on(ZLMI_PRESOLVETYPE_CON_COEF_STRENGTHENING)) return false;
  const bool upper = std::isfinite(w->rup[i]);
  if (upper == std::isfinite(w->rlo[i])) return false;
  // Work on the row as "<=": negate a ">=" row's terms.
  const double sg = upper ? 1.0 : -1.0;
  double side = sg * (upper ? w->rup[i] : w->rlo[i]);
  double maxact = upper ? act.mx : -act.mn;
  if ((upper ? act.mxinf : act.mninf) > 0) return false;
  // A row that its maximal activity already meets is redundant, not
  // tightened; otherwise M > up holds for every step below, so that each
  // new coefficient keeps its sign. Each new coefficient is M - up: one
  // within the feasibility tolerance would make a row that every point
  // meets within it, and that later scaling would turn against points the
  // row itself lets through (-3e-9 x - 2y <= 4 at x = -1, y = -2), so such
  // a row is left as it is.
  if (maxact <= side + w->s.feastol * scale(side)) return false;
  constexpr double boundlimit = 1e6;  // the side moves by d times the bound
  bool changed = false;
  std::vector<char> lowered(w->rind[i].size(), 0);
  for (size_t k = 0; k < w->rind[i].size(); ++k) {
    const int32_t j = w->rind[i][k];
    if (!w->isint[j] || w->lb[j] == w->ub[j]) continue;
    const double a = sg * w->rval[i][k];
    const double q = a > 0 ? w->ub[j] : w->lb[j];  // the bound that attains M
    if (!(std::fabs(q) <= boundlimit)) continue;
    const double tol = 1e-9 * scale(side) + 1e-7 * std::fabs(a);
    double d = side - maxact + std::fabs(a);
    if (!(d > tol) || d / std::max(std::fabs(a), 1.0) <= 1e-6) continue;
    // A coefficient that would not vanish keeps at least the improvement
    // tolerance.
    if (std::fabs(a) - d >= 2.220446049250313e-14) d = std::min(d, std::fabs(a) - 1e-6);
    const double na = a > 0 ? a - d : a + d;
    if ((a > 0 && na < 0) || (a < 0 && na > 0)) continue;
    w->rval[i][k] = sg * na;
    lowered[k] = 1;
    side += a > 0 ? -d * q : d * q;
    maxact += a > 0 ? -d * q : d * q;
    changed = true;
    w->count(ZLMI_PRESOLVETYPE_CON_COEF_STRENGTHENING);
  }
  if (!changed) return false;
  (upper ? w->rup[i] : w->rlo[i]) = sg * side;
  touchrow(w, i);
  // Coefficients that the lowering made negligible leave the row. The
  // others stay, however small beside the side: -2e-6 x0 of x0 in [0, 2]
  // in a row of side -2000000.000002 moves it by twice the side's last
  // digits, and without it x0 = 2 no longer lets x2 = 1 meet the row.
  for (size_t k = w->rind[i].size(); k-- > 0;)
    if (lowered[k] && std::fabs(w->rval[i][k]) <= 1e-12 * scale(side)) dropentry(w, i, k);
  return true;
}

// Lowers the coefficients of integers in a ranged row lo <= a'x <= up
// (two finite, different sides). With m and M the least and largest
// activity of the rest, an integer x_k in [l, u] with a_k > 0 gets the
// coefficient a_k - d and the sides lo - d l and up - d u, where
// d = min(up - M - a_k u, a_k l + m - lo) + a_k > 0 and d <= a_k: at
// x_k = u the upper side reads as before, and below u the rest stays
// within up - d (u - x_k) anyway; at x_k = l the lower side reads as
// before, and above l it holds whenever the rest is at least m. One with
// a_k < 0 gets a_k + d and the sides lo + d u and up + d l, the roles of l
// and u exchanged. The new row is the old one tightened, so both have the
// same integer points.
bool tightenranged(work *w, int32_t i)
{
  if (!w->on(ZLMI_PRESOLVETYPE_CON_COEF_STRENGTHENING)) return false;
  double &lo = w->rlo[i], &up = w->rup[i];
  if (!std::isfinite(lo) || !std::isfinite(up) || lo == up) return false;
  constexpr double boundlimit = 1e6;  // the sides move by d times a bound
  bool changed = false;
  std::vector<char> lowered(w->rind[i].size(), 0);
  for (size_t k = 0; k < w->rind[i].size(); ++k) {
    const int32_t j = w->rind[i][k];
    const double l = w->lb[j], u = w->ub[j];
    if (!w->isint[j] || l == u || !(std::fabs(l) <= boundlimit && std::fabs(u) <= boundlimit))
      continue;
    const activity act = rowactivity(*w, i);
    const double a = w->rval[i][k];
    double m = -inf, M = inf;
    residuals(act, a, l, u, &m, &M);
    if (!std::isfinite(m) || !std::isfinite(M)) continue;
    const double p = a > 0 ? l : u, q = a > 0 ? u : l;
    double d = std::min(a * p + m - lo, up - M - a * q) + std::fabs(a);
    const double tol = 1e-9 * std::max(scale(lo), scale(up)) + 1e-7 * std::fabs(a);
    if (!(d > tol) || d / std::max(std::fabs(a), 1.0) <= 1e-6) continue;
    // The new coefficient is the activity's excess over a side; within the
    // feasibility tolerance it is left alone, as in the rows of one side.
    const double excess = std::fabs(a) - d;
    if (excess > 0 && excess <= w->s.feastol * std::max(scale(lo), scale(up))) continue;
    if (std::fabs(a) - d >= 2.220446049250313e-14) d = std::min(d, std::fabs(a) - 1e-6);
    const double sg = a > 0 ? 1.0 : -1.0, na = a - sg * d;
    if (sg * na < 0) continue;
    // Sides that would cross belong to a row without integer points; the
    // row is left for the propagation to find that.
    if (lo - sg * d * p > up - sg * d * q) continue;
    w->rval[i][k] = na;
    lowered[k] = 1;
    lo -= sg * d * p;
    up -= sg * d * q;
    changed = true;
    w->count(ZLMI_PRESOLVETYPE_CON_COEF_STRENGTHENING);
  }
  if (!changed) return false;
  touchrow(w, i);
  for (size_t k = w->rind[i].size(); k-- > 0;)
    if (lowered[k] && std::fabs(w->rval[i][k]) <= 1e-12 * std::max(scale(lo), scale(up)))
      dropentry(w, i, k);
  return true;
}

// Adds coef * x_k to row i (a new entry, or a change of the present one;
// an entry that cancels leaves the row).
void addterm(work *w, int32_t i, int32_t k, double coef)
{
  auto &ind = w->rind[i];
  const auto it = std::lower_bound(ind.begin(), ind.end(), k);
  const size_t pos = static_cast<size_t>(it - ind.begin());
  touchrow(w, i);
  if (it != ind.end() && *it == k) {
    const double old = w->rval[i][pos];
    w->rval[i][pos] += coef;
    if (std::fabs(w->rval[i][pos]) <= 1e-12 * std::max(std::fabs(old), std::fabs(coef)))
      dropentry(w, i, pos);
    return;
  }
  ind.insert(it, k);
  w->rval[i].insert(w->rval[i].begin() + static_cast<std::ptrdiff_t>(pos), coef);
  w->colrows[k].push_back(i);
}

// Replaces x_j by m x_k + d in x_j's rows and the objective. With k = j
// the column stays and means the new variable t of x_j = m t + d; else
// x_j leaves the problem.
void ZLMI_var_substitute(work *w, int32_t j, int32_t k, double m, double d)
{
  for (int32_t row : rowsof(w, j)) {
    const auto &ind = w->rind[row];
    const size_t pos = entryof(ind, j);
    const double a = w->rval[row][pos];
    if (std::isfinite(w->rlo[row])) w->rlo[row] -= a * d;
    if (std::isfinite(w->rup[row])) w->rup[row] -= a * d;
    touchrow(w, row);
    if (k == j) {
      w->rval[row][pos] = a * m;
      continue;
    }
    dropentry(w, row, pos, true);
    addterm(w, row, k, a * m);
  }
  w->cfix += w->c[j] * d;
  if (k == j) {
    w->c[j] *= m;
    return;
  }
  w->colrows[j].clear();
  w->c[k] += w->c[j] * m;
  w->c[j] = 0.0;
  w->lb[j] = w->ub[j] = 0.0;
  ZLMI_var_deactivate(w, j, ZLMI_VARSTA_AGGREGATED);
}

// The replacement of the variable x_j of entry p of row i, read with the
// side b: x_j = (b - sum_{k != p} a_k x_k) / a_p, as the postsolve's record.
ZLMI_presolve_record ZLMI_var_aggregatebyrow(const work &w, int32_t i, size_t p, double b)
{
  ZLMI_presolve_record rec;
  rec.j = w.rind[i][p];
  rec.aj = w.rval[i][p];
  rec.rhs = b;
  for (size_t k = 0; k < w.rind[i].size(); ++k) {
    if (k == p) continue;
    rec.ind.push_back(w.rind[i][k]);
    rec.val.push_back(w.rval[i][k]);
  }
  return rec;
}

// Moves the cost of the replaced variable onto its replacement: every
// other variable's cost loses c_j a_k / a_j, the objective constant gains
// c_j b / a_j, and c_j becomes 0.
void ZLMI_var_substituteobj(work *w, const ZLMI_presolve_record &rec)
{
  const double cj = w->c[rec.j];
  for (size_t t = 0; t < rec.ind.size(); ++t) w->c[rec.ind[t]] -= cj * rec.val[t] / rec.aj;
  w->cfix += cj * rec.rhs / rec.aj;
  w->c[rec.j] = 0.0;
}

// Records x_j's replacement x_j = d + m x_k for the postsolve (k = j: x_k
// is the new variable in x_j's column, which stays active; otherwise the
// caller takes x_j out as aggregated).
void ZLMI_var_setreplacement(work *w, int32_t j, double d, int32_t k, double m)
{
  ZLMI_presolve_record rec;
  rec.j = j;
  rec.aj = 1.0;
  rec.rhs = d;
  rec.ind = {k};
  rec.val = {-m};
  w->stack.push_back(std::move(rec));
}

// Aggregates x_j = m x_k + d: the record for the postsolve, then x_j
// replaced in its rows and the objective and taken out of the problem.
void ZLMI_var_aggregate(work *w, int32_t j, int32_t k, double m, double d)
{
  ZLMI_var_setreplacement(w, j, d, k, m);
  ZLMI_var_substitute(w, j, k, m, d);
}

// The bounds that lb_j <= m t + d <= ub_j gives t, intersected into lo, up.
void ZLMI_presolve_transferbounds(const work &w, int32_t j, double m, double d, double *lo,
                                  double *up)
{
  double l = (w.lb[j] - d) / m, u = (w.ub[j] - d) / m;
  if (m < 0) std::swap(l, u);
  if (std::isnan(l)) l = -inf;
  if (std::isnan(u)) u = inf;
  *lo = std::max(*lo, l);
  *up = std::min(*up, u);
}

// Widens the bounds lo, up that x_j = m t + d moved onto a continuous t by
// a tiny margin for the rounding of the division: 1e-12 of the bound, but
// no more than keeps x_j, taken back from t at the widened bound, within a
// tenth of the feasibility tolerance of its own bound. A relative margin
// alone reaches far past x_j's bound where d is large: x4 in [-2, 5] as
// x6 - 33013113.83 left x6 3.3e-5 above 33013118.83, the relaxation put
// x6 there, and x4 = 5.000033 missed its bound.
void widentransferred(const work &w, double m, double *lo, double *up)
{
  const double most = 0.1 * w.s.feastol / std::fabs(m);
  if (std::isfinite(*lo)) *lo -= std::min(1e-12 * scale(*lo), most);
  if (std::isfinite(*up)) *up += std::min(1e-12 * scale(*up), most);
}

// Whether x_j = m t + d, taken back from t in doubles, keeps x_j's bounds
// and its rows other than eq, the equation it leaves through (-1: none):
// the rounding of m t + d, a few units in the last place of d, must stay
// within a tenth of the feasibility tolerance, or within the units in the
// last place of x_j's own bounds. A constant far larger than both leaves
// x_j no value near its bound: x4 in [-2, 5] as x6 - 33013113829.93 came
// back in steps of 3.8e-6, and the run stopped without a solution. In a
// row that holds x_j the rounding counts times x_j's coefficient, against
// a tenth of the tolerance of the row, as the way back judges the row:
// absolutely where the problem has integers, else relative to the row's
// sides. The free x7 of -2 x4 - 2 x7 - y = -12859852.955 came back as
// 6429926.48 - x4 - y / 2 to 2.9e-9, which 1919.45 x7 in a rotated cone's
// row made 5.5e-6, and the leaf of the optimum ended without an answer; and
// x7 = y + x2 / 112.27 - x4 - x6 / 2 - 10357971.99 came back 5e-9 short,
// which -275.84 x7 in x2 - x6 - 275.84 x7 <= -833 made a miss of 1.4e-6,
// well within a tenth of the tolerance of a side of 833 but not of the
// absolute one the integer point is held to.
bool precisewayback(const work &w, int32_t j, double d, int32_t eq)
{
  double own = 0.0;
  if (std::isfinite(w.lb[j])) own = std::max(own, std::fabs(w.lb[j]));
  if (std::isfinite(w.ub[j])) own = std::max(own, std::fabs(w.ub[j]));
  const double ulp = std::numeric_limits<double>::epsilon();
  const double err = 2.0 * ulp * std::fabs(d);
  if (err > std::max(0.1 * w.s.feastol, 4.0 * ulp * own)) return false;
  for (int32_t r : w.colrows[j]) {
    if (r == eq || !w.rowalive[r]) continue;
    double side = 0.0;  // judged absolutely, the row counts as one of size 1
    if (!w.rowsabsolute) {
      if (std::isfinite(w.rlo[r])) side = std::max(side, std::fabs(w.rlo[r]));
      if (std::isfinite(w.rup[r])) side = std::max(side, std::fabs(w.rup[r]));
    }
    const double a = w.rval[r][entryof(w.rind[r], j)];
    if (std::fabs(a) * err > 0.1 * w.s.feastol * scale(side)) return false;
  }
  return true;
}

// Eliminates x_j, entry p of row i, by the row taken as the equation
// a_j x_j + a_k x_k = b of two entries: x_j = (b - a_k x_k) / a_j in its
// other rows and the objective, x_j's bounds moved onto x_k, the row gone
// and a record for the postsolve.
void eliminate(work *w, int32_t i, size_t p, double b)
{
  const int32_t j = w->rind[i][p], k = w->rind[i][1 - p];
  const double aj = w->rval[i][p], ak = w->rval[i][1 - p];
  const double q = ak / aj, r = b / aj;  // x_j = r - q x_k
  double lo = -inf, up = inf;
  ZLMI_presolve_transferbounds(*w, j, -q, r, &lo, &up);
  if (!w->isint[k]) widentransferred(*w, -q, &lo, &up);
  ZLMI_presolve_record rec;
  rec.j = j;
  rec.aj = aj;
  rec.rhs = b;
  rec.ind = {k};
  rec.val = {ak};
  killrow(w, i);
  tighten(w, k, lo, up, 0);
  ZLMI_var_substitute(w, j, k, -q, r);
  w->stack.push_back(std::move(rec));
}

// Aggregates an equation a_j x_j + a_k x_k = b: x_j = (b - a_k x_k) / a_j
// replaces x_j (eliminate). x_j is continuous, or both are integer and
// a_k / a_j and b / a_j integral, so that integrality carries over, and
// no other row of x_j outweighs the equation in x_j (outweighed).

// Whether replacing x_j, entry p of the equation i, by the rest of the
// equation keeps the other rows of x_j: a row whose coefficient of another
// entry would cancel to a remainder below a millionth of the terms that
// met is left as it is. Such a remainder is less than the rows' feasibility
// tolerance can tell apart: the remainder -1.25e-7 of -4e6 x1 + 4e6 x1 took
// the 1e-6 x6 of its row, and x6's bounds with it; and -5.0000005e-5 x0 +
// 0.44078859 x4 - 11.59572 x5 = 10.518228, with x5 replaced through an
// equation 1e5 times larger, became -5e-12 x0 - 1.76e-7 x4 = -8.7e-7,
// which the propagation took as exact and which fixed x0 at 0, where x0 = 1
// met the original rows to 1.4e-11.
bool cancelkept(work *w, int32_t i, size_t p)
{
  const int32_t j = w->rind[i][p];
  const double aj = w->rval[i][p];
  for (int32_t r : rowsof(w, j)) {
    if (r == i) continue;
    const auto &ind = w->rind[r];
    const double alpha = w->rval[r][entryof(ind, j)];
    for (size_t k = 0; k < w->rind[i].size(); ++k) {
      if (k == p) continue;
      const auto at = std::lower_bound(ind.begin(), ind.end(), w->rind[i][k]);
      if (at == ind.end() || *at != w->rind[i][k]) continue;
      const double ak = w->rval[r][static_cast<size_t>(at - ind.begin())];
      const double t = -alpha / aj * w->rval[i][k], c = ak + t;
      if (c != 0.0 && std::fabs(c) < 1e-6 * std::max(std::fabs(ak), std::fabs(t))) return false;
    }
  }
  return true;
}

// Whether moving x_j's bounds onto the integer x_k by x_j = r - q x_k, of
// the equation's entry a_k x_k, keeps the integers that the equation lets
// x_k take: x_k's new bounds are rounded inward by the feasibility
// tolerance in x_k's units, while the equation, met within that tolerance
// absolutely, reaches feastol / |a_k| beyond them. An integer within that
// reach of a new bound meets the equation with x_j at its bound, and the
// aggregation, exact in the equation, would lose it: -1e-6 x0 + 2e-6 x4 =
// -1.0000076e-5, whose side is the rounding of 2999999.99999 - 3e6, puts
// x0 >= 2.000076 for x4 >= -4, rounded to 3, while x0 = 2, x4 = -4 misses
// the equation by 7.6e-11.
bool roundingkept(const work &w, int32_t j, int32_t k, double q, double r, double ak)
{
  if (!w.isint[k]) return true;
  double lo = -inf, up = inf;
  ZLMI_presolve_transferbounds(w, j, -q, r, &lo, &up);
  const double reach = w.s.feastol / std::fabs(ak);
  if (std::isfinite(lo)) {
    const double below = std::ceil(lo - w.s.feastol) - 1.0;  // the integer the rounding passes
    if (below >= w.lb[k] && lo - below <= reach) return false;
  }
  if (std::isfinite(up)) {
    const double above = std::floor(up + w.s.feastol) + 1.0;
    if (above <= w.ub[k] && above - up <= reach) return false;
  }
  return true;
}

bool aggregate(work *w, int32_t i)
{
  if (!w->on(ZLMI_PRESOLVETYPE_CON_MULTI_AGGREGATION)) return false;
  if (w->rind[i].size() != 2 || w->rlo[i] != w->rup[i]) return false;
  const double b = w->rlo[i];
  for (size_t t = 0; t < 2; ++t) {
    const int32_t j = w->rind[i][t], k = w->rind[i][1 - t];
    const double aj = w->rval[i][t], ak = w->rval[i][1 - t];
    const double q = ak / aj, r = b / aj;
    if (w->conic[j] || std::fabs(q) > 1e3 || std::fabs(q) < 1e-3) continue;
    if (w->isint[j] && !(w->isint[k] && q == std::nearbyint(q) && r == std::nearbyint(r))) continue;
    if (outweighed(w, i, j, aj) || !cancelkept(w, i, t) || !roundingkept(*w, j, k, q, r, ak) ||
        !precisewayback(*w, j, r, i))
      continue;
    eliminate(w, i, t, b);
    w->count(ZLMI_PRESOLVETYPE_CON_MULTI_AGGREGATION);
    return true;
  }
  return false;
}

// The diophantine reduction of an equation c_z z + c_w w = b over two
// integers with integral data that neither coefficient divides (those
// aggregate): with g = gcd(c_z, c_w) dividing b and the equation divided by
// g, its integer points are z = p - c_w t, w = q + c_z t over integer t.
// z's column becomes t, with the bounds both variables give it, w leaves
// the problem, and the row goes. The postsolve records z = p - c_w t (on
// its own column) and w = q + c_z t, undone in that order backwards.
bool ZLMI_presolve_diophantine(work *w, int32_t i)
{
  if (!w->on(ZLMI_PRESOLVETYPE_CON_DIOPHANTINE_REDUCTION)) return false;
  if (w->rind[i].size() != 2 || w->rlo[i] != w->rup[i]) return false;
  const int32_t z = w->rind[i][0], v = w->rind[i][1];
  if (!w->isint[z] || !w->isint[v] || w->conic[z] || w->conic[v]) return false;
  int64_t cz = 0, cw = 0, b = 0;
  // Coefficients of at most 1e6 and sides of at most 1e9 keep the solution
  // and the new bounds exact in doubles.
  if (!ZLMI_toint64(w->rval[i][0], &cz) || !ZLMI_toint64(w->rval[i][1], &cw) ||
      !ZLMI_toint64(w->rlo[i], &b) || cz == 0 || cw == 0 || std::abs(cz) > 1000000 ||
      std::abs(cw) > 1000000 || std::abs(b) > 1000000000)
    return false;
  const auto g = static_cast<int64_t>(ZLMI_gcd64(cz, cw));
  if (b % g != 0) return false;  // no integer point; the side rounding proves it
  cz /= g;
  cw /= g;
  b /= g;
  if (cz == 1 || cz == -1 || cw == 1 || cw == -1) return false;
  int64_t p = 0, q = 0;
  if (!ZLMI_exteuclid(cz, cw, b, &p, &q)) return false;
  const double dz = static_cast<double>(cz), dw = static_cast<double>(cw);
  const double dp = static_cast<double>(p), dq = static_cast<double>(q);
  // The constants move into the rows' sides, where large ones would cancel
  // against the new variable's terms.
  if (std::fabs(dp) > 1e7 || std::fabs(dq) > 1e7) return false;
  double lo = -inf, up = inf;
  ZLMI_presolve_transferbounds(*w, z, -dw, dp, &lo, &up);
  ZLMI_presolve_transferbounds(*w, v, dz, dq, &lo, &up);
  killrow(w, i);
  ZLMI_var_setreplacement(w, z, dp, z, -dw);
  ZLMI_var_setreplacement(w, v, dq, z, dz);
  ZLMI_var_substitute(w, z, z, -dw, dp);
  w->lb[z] = -inf;
  w->ub[z] = inf;
  ZLMI_var_substitute(w, v, z, dz, dq);
  tighten(w, z, lo, up, 0);
  w->count(ZLMI_PRESOLVETYPE_CON_DIOPHANTINE_REDUCTION);
  return true;
}

// Whether substituting x_p = (b - sum_{k != p} a_k x_k) / a_p, entry p of
// row i, out of the objective keeps the costs sane: no cost that grows
// beyond 1e6 and a thousand times its old size, none that is left tiny
// but not negligible.
bool ZLMI_presolve_substobjok(const work &w, int32_t i, size_t p)
{
  const double cp = w.c[w.rind[i][p]], ap = w.rval[i][p], eps = w.s.zerotol;
  if (cp == 0.0) return true;
  for (size_t k = 0; k < w.rind[i].size(); ++k) {
    if (k == p) continue;
    const double ck = w.c[w.rind[i][k]];
    const double d = std::fabs(ck - w.rval[i][k] / ap * cp);
    if (d > 1e6 && d / std::max(std::fabs(ck), 1.0) > 1000.0) return false;
    if (eps / 1e6 < d && d < eps) return false;
  }
  return true;
}

// Whether the equation row i divided by entry p's coefficient has
// integral data over integer variables only (b / a_p and every a_k / a_p
// within 1e-15 of an integer), so that x_p is integral with the others.
bool ZLMI_con_isdivisible(const work &w, int32_t i, size_t p)
{
  const double ap = w.rval[i][p];
  auto integral = [](double v) {
    return std::fabs(v) < 1e9 && std::fabs(v - std::nearbyint(v)) <= 1e-15;
  };
  if (!integral(w.rlo[i] / ap)) return false;
  for (size_t k = 0; k < w.rind[i].size(); ++k)
    if (!w.isint[w.rind[i][k]] || !integral(w.rval[i][k] / ap)) return false;
  return true;
}

// How far a bound v of x_j may lie past the bound its rows imply and still
// count as implied: 1e-9 of the bound, but at most a tenth of the feasibility
// tolerance, as the rows are judged absolutely, and slack more, all divided
// by the scale of the row the bound came from (vscale). Past that reach the
// rows leave x_j room outside its bound, which the substitution drops.
double impliedreach(const work &w, double v, double vscale, double slack = 0.0)
{
  return (std::min(1e-9 * scale(v), 0.1 * w.s.feastol) + slack) / std::max(1.0, vscale);
}

// Whether x_j's finite bounds, moved into the sides of a row in which x_j
// has the coefficient a, still hold to their tolerance on the way back: a
// point that meets the row to the feasibility tolerance puts
// x_j = (b - S) / a up to that tolerance over |a| past them, and a bound
// keeps the tolerance over the scale of the row it came from (1 for the
// variable's own). -0.0020862656994897056 x5 with x5 in [-2, -1] in a
// power cone's row met to 7.8e-9 put x5 3.7e-6 above -1, and every leaf
// point was refused.
bool boundskept(const work &w, int32_t j, double a)
{
  const double lo = std::isfinite(w.lb[j]) ? w.lbscale[j] : 0.0;
  const double up = std::isfinite(w.ub[j]) ? w.ubscale[j] : 0.0;
  return std::fabs(a) >= std::max(lo, up);
}

// Multi-aggregation of a column singleton: in an equation of at least
// three entries, a variable x_p whose only row it is (an integer one only
// where the equation keeps it integral) becomes
// x_p = (b - sum_{k != p} a_k x_k) / a_p, its cost moves onto the others,
// and its bounds live on in the row, which becomes the inequality
// b - a_p ub_p <= sum_{k != p} a_k x_k <= b - a_p lb_p (sides exchanged for
// a_p < 0). A singleton whose bounds the equation implies anyway, to the
// column pass's reach, is left to that pass, which drops the row as well.
// The pivot must not be small against the row's largest coefficient, nor
// below the scale of a bound it brings into the row (boundskept):
// 3.5 x6 = 13.76 - 0.5 x0 + 2 x4 with
// x6 <= 3.9316932 from 1.44e6 x6 <= 5668113.5 gave the row the side
// 2.5e-7 <= 0.5 x0 - 2 x4, whose tolerance is a thousandth of the bound's
// row in x6, and the problem was called infeasible.
bool multiaggregate(work *w, int32_t i)
{
  if (!w->on(ZLMI_PRESOLVETYPE_CON_MULTI_AGGREGATION)) return false;
  if (w->rind[i].size() < 3 || w->rlo[i] != w->rup[i]) return false;
  const double b = w->rlo[i];
  double amax = 0.0;
  for (double a : w->rval[i]) amax = std::max(amax, std::fabs(a));
  size_t p = w->rind[i].size();
  for (size_t t = 0; t < w->rind[i].size() && p == w->rind[i].size(); ++t) {
    const int32_t j = w->rind[i][t];
    if (w->conic[j] || w->lb[j] == w->ub[j] || rowsof(w, j).size() != 1) continue;
    if (std::fabs(w->rval[i][t]) < 1e-3 * amax || outweighed(w, i, j, w->rval[i][t]) ||
        !boundskept(*w, j, w->rval[i][t]))
      continue;
    if (w->isint[j] && !ZLMI_con_isdivisible(*w, i, t)) continue;
    p = t;
  }
  if (p == w->rind[i].size() || !ZLMI_presolve_substobjok(*w, i, p)) return false;
  const int32_t j = w->rind[i][p];
  const double ap = w->rval[i][p], l = w->lb[j], u = w->ub[j];
  // The range of x_p that the others' bounds give it; within its own
  // bounds the column pass substitutes it with the row.
  double smin = 0.0, smax = 0.0;
  for (size_t k = 0; k < w->rind[i].size(); ++k) {
    if (k == p) continue;
    const double a = w->rval[i][k], lk = w->lb[w->rind[i][k]], uk = w->ub[w->rind[i][k]];
    smin += a > 0 ? a * lk : a * uk;
    smax += a > 0 ? a * uk : a * lk;
  }
  double xlo = ap > 0 ? (b - smax) / ap : (b - smin) / ap;
  double xhi = ap > 0 ? (b - smin) / ap : (b - smax) / ap;
  if (std::isnan(xlo)) xlo = -inf;
  if (std::isnan(xhi)) xhi = inf;
  const bool implied = (std::isinf(l) || xlo >= l - impliedreach(*w, l, w->lbscale[j])) &&
                       (std::isinf(u) || xhi <= u + impliedreach(*w, u, w->ubscale[j]));
  if (implied && w->on(ZLMI_PRESOLVETYPE_VAR_SUBSTITUTE_IMPLIED_FREE)) return false;
  ZLMI_presolve_record rec = ZLMI_var_aggregatebyrow(*w, i, p, b);
  ZLMI_var_substituteobj(w, rec);
  // a_p x_p = b - S with x_p in [l, u].
  const double s1 = b - ap * u, s2 = b - ap * l;
  w->rlo[i] = std::min(s1, s2);
  w->rup[i] = std::max(s1, s2);
  dropentry(w, i, p, true);
  w->colrows[j].clear();
  w->c[j] = 0.0;
  w->lb[j] = w->ub[j] = 0.0;
  ZLMI_var_deactivate(w, j, ZLMI_VARSTA_AGGREGATED);
  w->stack.push_back(std::move(rec));
  w->count(ZLMI_PRESOLVETYPE_CON_MULTI_AGGREGATION);
  return true;
}

// The number of rows that block increasing x_j (up) or decreasing it, plus
// one for a cone holding x_j.
int32_t lockcount(work *w, int32_t j, bool up)
{
  int32_t n = w->conic[j];
  for (int32_t i : rowsof(w, j)) {
    const auto &ind = w->rind[i];
    const size_t pos = entryof(ind, j);
    const bool positive = w->rval[i][pos] > 0;
    n += std::isfinite(positive == up ? w->rup[i] : w->rlo[i]);
  }
  return n;
}

// Dual aggregation of an inequality a x + b y <= e (or >= e) of two
// entries: when this row is the only one that keeps x from moving the way
// its cost prefers (or is indifferent to), and x within its bounds
// absorbs every value of b y, some optimum has the row tight, and
// x = (e - b y) / a replaces x (eliminate). An integer x needs the row's
// variables integer and b / a, e / a integral.
//
// The test: with only set (not -1), x must be that variable, and x may
// leave its bounds by slack more than the rounding allows. The side e and
// x's entry found, or false.
bool dualaggregatetest(work *w, int32_t i, int32_t only, double slack, double *side, size_t *entry)
{
  if (!w->on(ZLMI_PRESOLVETYPE_CON_DUAL_AGGREGATION)) return false;
  if (w->rind[i].size() != 2 || w->rlo[i] == w->rup[i]) return false;
  for (int32_t s = 0; s < 2; ++s) {
    const bool upper = s == 0;
    const double e = upper ? w->rup[i] : w->rlo[i];
    if (!std::isfinite(e)) continue;
    for (size_t t = 0; t < 2; ++t) {
      const int32_t x = w->rind[i][t], y = w->rind[i][1 - t];
      if (only >= 0 && x != only) continue;
      const double a = w->rval[i][t], b = w->rval[i][1 - t];
      auto integral = [](double v) { return std::fabs(v) < 1e9 && v == std::nearbyint(v); };
      if (w->conic[x]) continue;
      if (w->isint[x] && !(w->isint[y] && integral(e / a) && integral(b / a))) continue;
      if (std::fabs(b / a) > 1e3 || std::fabs(b / a) < 1e-3 || outweighed(w, i, x, a)) continue;
      // The row limits x in the direction it pushes x against its side.
      const bool up = (a > 0) == upper;
      if ((up ? w->c[x] > 0 : w->c[x] < 0) || lockcount(w, x, up) != 1) continue;
      const double yl = w->lb[y], yu = w->ub[y];
      const double rmin = b > 0 ? b * yl : b * yu, rmax = b > 0 ? b * yu : b * yl;
      const double xl = w->lb[x], xu = w->ub[x];
      const double lo = a > 0 ? a * xl : a * xu, hi = a > 0 ? a * xu : a * xl;
      // x = (e - b y) / a leaves its bounds by at most 1e-9, divided by the
      // scale of the row a bound came from: x >= 0.0625 of 1e6 x >= 62500
      // left by 2.1e-10 missed that row by 2.1e-4.
      const double sl = a > 0 ? w->lbscale[x] : w->ubscale[x];
      const double su = a > 0 ? w->ubscale[x] : w->lbscale[x];
      const double tlo = 1e-9 * std::fabs(a) / std::max(1.0, sl) + slack;
      const double thi = 1e-9 * std::fabs(a) / std::max(1.0, su) + slack;
      if (!(lo <= e - rmax + tlo) || !(hi >= e - rmin - thi)) continue;
      *side = e;
      *entry = t;
      return true;
    }
  }
  return false;
}

// The test and, when it holds, the aggregation.
bool ZLMI_presolve_dualaggregate(work *w, int32_t i, int32_t only = -1, double slack = 0.0)
{
  double e = 0.0;
  size_t t = 0;
  if (!dualaggregatetest(w, i, only, slack, &e, &t)) return false;
  eliminate(w, i, t, e);
  w->count(ZLMI_PRESOLVETYPE_CON_DUAL_AGGREGATION);
  return true;
}

// Dual fixing of an inequality: a continuous x whose cost pushes it
// towards one side of the row (or is indifferent), that side being its
// only lock in that direction, and whose bounds absorb every value the
// rest of the row can take, can move in every solution until that side
// holds with equality, at no cost and without leaving another row. Some
// optimum has the row tight there, and it becomes an equation; nothing to
// undo. Off unless the settings switch it on.
// The dual fixing test of the continuous x (coefficient a in row i, the
// rest of the row within [rmin, rmax]) for the row's upper side (lower
// side with upper off), which is finite: x's cost does not oppose a move
// towards the side, the row is its only lock that way (a cone counts as
// one), and x's term alone can take every value that brings the row onto
// the side, whatever the rest: then some optimum has the row at that side.
bool ZLMI_presolve_dualfixtest(work *w, int32_t i, int32_t x, double a, double rmin, double rmax,
                               bool upper)
{
  const double e = upper ? w->rup[i] : w->rlo[i], xl = w->lb[x], xu = w->ub[x];
  const double lo = a > 0 ? a * xl : a * xu, hi = a > 0 ? a * xu : a * xl;
  // The direction in which x moves towards the side.
  const bool up = (a > 0) == upper;
  if ((up ? w->c[x] > 0 : w->c[x] < 0) || lockcount(w, x, up) != 1) return false;
  const double tol = w->s.zerotol;
  return lo <= e - rmax + tol && hi >= e - rmin - tol;
}

bool ZLMI_presolve_dualfixrow(work *w, int32_t i)
{
  if (!w->on(ZLMI_PRESOLVETYPE_CON_DUAL_FIXING) || w->rlo[i] == w->rup[i]) return false;
  const activity act = rowactivity(*w, i);
  for (size_t t = 0; t < w->rind[i].size(); ++t) {
    const int32_t x = w->rind[i][t];
    const double a = w->rval[i][t];
    if (w->isint[x] || a == 0.0) continue;
    double rmin = -inf, rmax = inf;
    residuals(act, a, w->lb[x], w->ub[x], &rmin, &rmax);
    for (const bool upper : {true, false}) {
      const double e = upper ? w->rup[i] : w->rlo[i];
      if (!std::isfinite(e) || !ZLMI_presolve_dualfixtest(w, i, x, a, rmin, rmax, upper)) continue;
      (upper ? w->rlo[i] : w->rup[i]) = e;
      touchrow(w, i);
      w->count(ZLMI_PRESOLVETYPE_CON_DUAL_FIXING);
      return true;
    }
  }
  return false;
}

// The real common divisor g / m of the coefficients of row i but entry
// skip, all of integer variables: m the least common multiple of their
// denominators (each at most 10000, m at most 1e6) and g the greatest
// common divisor of the integers m a_k. false when there is none. Each
// m a_k lies within 1e-10 of its integer: a denominator found to a relative
// 1e-12 of a large product would leave it off by more (67190.729941237179
// times 511 misses 34334463 by 2.8e-5), and the divisor's grid would miss
// the values that the row's integers give its continuous variable.
bool realdivisor(const work &w, int32_t i, size_t skip, int64_t *g, int64_t *m)
{
  *g = 0;
  *m = 1;
  for (size_t t = 0; t < w.rind[i].size(); ++t) {
    const double a = w.rval[i][t];
    int64_t d = 1;
    if (t == skip) continue;
    if (!w.isint[w.rind[i][t]] || std::fabs(a) > 1e9 || !ZLMI_denominator(a, 10000, &d))
      return false;
    *m = std::lcm(*m, d);
    if (*m > 1000000) return false;
  }
  const double md = static_cast<double>(*m);
  for (size_t t = 0; t < w.rind[i].size(); ++t) {
    if (t == skip) continue;
    const double v = std::nearbyint(w.rval[i][t] * md);
    if (std::fabs(v) > 1e9 || std::fabs(w.rval[i][t] * md - v) > 1e-10) return false;
    *g = std::gcd(*g, static_cast<int64_t>(std::fabs(v)));
  }
  return *g != 0;
}

// The real common divisor of the coefficients of row i, all of integer
// variables (realdivisor); -1 when there is none.
double ZLMI_con_getgcd(const work &w, int32_t i)
{
  int64_t g = 0, m = 1;
  if (!realdivisor(w, i, w.rind[i].size(), &g, &m)) return -1.0;
  return static_cast<double>(g) / static_cast<double>(m);
}

// Whether another row of x_u loses its points when x_u = d + m x_P exactly:
// with x_P at either value and x_u at its end there, the row's other terms
// over their bounds must still reach its sides. The ends are bounds that
// propagation loosened, which the midpoint test forgives: x7 pinned 3.2e-9
// past what 7.2e-6 x3 + 8.1e-5 x6 + x7 = 3.25 reaches with x6 in its
// bounds asked x6 to move by 4e-5, and the reduced problem had no point.
bool pinnedoff(const work &w, int32_t i, int32_t u, int32_t jp, double d, double m)
{
  for (int32_t r : w.colrows[u]) {
    if (r == i || !w.rowalive[r]) continue;
    for (int32_t v = 0; v < 2; ++v) {
      double lo = 0.0, up = 0.0;
      for (size_t k = 0; k < w.rind[r].size(); ++k) {
        const int32_t q = w.rind[r][k];
        const double a = w.rval[r][k];
        const double l = q == u ? d + m * v : q == jp ? v : w.lb[q];
        const double h = q == u ? d + m * v : q == jp ? v : w.ub[q];
        lo += a > 0 ? a * l : a * h;
        up += a > 0 ? a * h : a * l;
      }
      if (lo > w.rup[r] || up < w.rlo[r]) return true;
    }
  }
  return false;
}

// An equation of at least three entries whose side b is the midpoint of
// its activity range [mn, mx], with a binary P that alone spans half the
// range (|a_P| = mx - b): P = 1 leaves the others the half of the range
// that only their bounds at one end attain, P = 0 the other half. So every
// other variable U follows P: U = ub - (ub - lb) P when a_U has a_P's sign,
// U = lb + (ub - lb) P otherwise, and the row becomes an identity. The
// tests hold to a relative 1e-9 of the row's terms but to no more than a
// tenth of the feasibility tolerance: the two points the row keeps miss it
// by as much as the tests forgive, and a solution's rows are judged
// absolutely (with x4 fixed at 3, 14.9999955 x1 + 102756.06 x4 - 14.9999985
// x5 = 308238.176 passed with 3e-4, the tolerance of the fixed term, and
// x1 = 1, x5 = 3 then missed it by 3e-6). Nor may another row outweigh
// one of the others (outweighed): the equation holds within its tolerance
// only, which leaves U that slack beyond the end it follows, and a row of
// a thousand times U's coefficient needs it (x5 put at its end by -x2 + 4
// x4 - 5 x5 = 7.842 missed 164261.02 x5 + 4 x2 - 5 x1 = -68705.18 by
// 1.6e-4 at x2 = 0 and at x2 = 1, and the problem was called infeasible).
bool onebinary(work *w, int32_t i, const activity &act)
{
  if (!w->on(ZLMI_PRESOLVETYPE_CON_PROBING)) return false;
  const double b = w->rlo[i];
  if (b != w->rup[i] || w->rind[i].size() < 3 || act.mninf > 0 || act.mxinf > 0) return false;
  const double tol = std::min(1e-9 * std::max(scale(b), act.mag), 0.1 * w->s.feastol);
  if (std::fabs(act.mn + act.mx - 2.0 * b) > tol) return false;
  // A term whose whole range lies within the tolerances is not held at an
  // end by the equation (-x - P + 2e-9 z = -2 leaves z free in [-2, 2]),
  // nor does it decide the others: with the rest fixed, 768125.59 x1 +
  // 9.65e-5 x2 + ... = 768129.09 met the midpoint test to its tolerance
  // 7.7e-4, and the row went, while only x2 = 0 meets it.
  const double slight = tol + w->s.feastol * scale(b);
  size_t p = w->rind[i].size();
  for (size_t t = 0; t < w->rind[i].size() && p == w->rind[i].size(); ++t) {
    const int32_t j = w->rind[i][t];
    if (w->isint[j] && w->lb[j] == 0.0 && w->ub[j] == 1.0 && std::fabs(w->rval[i][t]) > slight &&
        std::fabs(std::fabs(w->rval[i][t]) + b - act.mx) <= tol)
      p = t;
  }
  if (p == w->rind[i].size()) return false;
  for (size_t t = 0; t < w->rind[i].size(); ++t) {
    const int32_t u = w->rind[i][t];
    if (t == p || w->lb[u] == w->ub[u]) continue;
    if (w->conic[u] || std::fabs(w->rval[i][t]) * (w->ub[u] - w->lb[u]) <= slight) return false;
    if (outweighed(w, i, u, w->rval[i][t])) return false;
  }
  const int32_t jp = w->rind[i][p];
  const bool pos = w->rval[i][p] > 0;
  for (size_t t = 0; t < w->rind[i].size(); ++t) {
    const int32_t u = w->rind[i][t];
    if (t == p || w->lb[u] == w->ub[u]) continue;
    const bool same = (w->rval[i][t] > 0) == pos;
    const double l = w->lb[u], up = w->ub[u];
    if (pinnedoff(*w, i, u, jp, same ? up : l, same ? l - up : up - l)) return false;
  }
  std::vector<std::pair<int32_t, bool>> others;
  for (size_t t = 0; t < w->rind[i].size(); ++t)
    if (t != p) others.push_back({w->rind[i][t], (w->rval[i][t] > 0) == pos});
  killrow(w, i);
  for (auto [u, same] : others) {
    const double l = w->lb[u], up = w->ub[u];
    if (l == up) continue;  // fixed: it leaves with its value
    const double d = same ? up : l, m = same ? l - up : up - l;
    ZLMI_var_aggregate(w, u, jp, m, d);
  }
  w->count(ZLMI_PRESOLVETYPE_CON_PROBING);
  return true;
}

// Rounds the sides of a row over integer variables to multiples of the
// coefficients' real common divisor (ZLMI_con_getgcd): a'x takes only such
// values. An equation whose side is no multiple has no integer point.
void roundsides(work *w, int32_t i)
{
  const double unit = ZLMI_con_getgcd(*w, i);
  if (unit < 0.0) return;
  const int32_t kind = unit != 1.0 ? ZLMI_PRESOLVETYPE_CON_BOUND_STRENGTHENING_GCD
                                   : ZLMI_PRESOLVETYPE_CON_BOUND_STRENGTHENING;
  if (!w->on(kind)) return;
  // The divisor is found to a tolerance (2999999.999997 x + 2e6 y has the
  // divisor 1e6): the activities are its multiples only when the
  // coefficients are, to their rounding, and only then are the sides
  // rounded (x = 2, y = -1 meets 3999999.999994 exactly, which would
  // round to 3e6).
  for (const double a : w->rval[i]) {
    const double q = a / unit;
    if (std::fabs(q - std::nearbyint(q)) > 1e-14 * scale(q)) return;
  }
  // Sides in units of the divisor. A point may miss a side by the
  // feasibility tolerance, which is absolute: in units of a divisor above
  // one it shrinks (1e6 x + 3e6 y <= -1 holds no activity 0, and rounding
  // -1e-6 + 1e-6 down would admit it), in units of one below one it grows
  // (-400 x0 + 500 x1 - 500.0002 x2 = 299.99980000034, the side a fixed
  // 4628986.2623 x3 leaves of 4629286.2621, lies 1.7e-6 units of 0.0002
  // past the activity 299.9998 of the optimum), plus the rounding of the
  // division. A side moves out no further than to the nearest multiple:
  // with a slack above a unit (0.0003 x0 + 0.0007 x1 >= 0.001 at the
  // tolerance 1e-3 has one of ten) a side that is a multiple would move
  // out by the slack in each pass.
  double &lo = w->rlo[i], &up = w->rup[i];
  const auto slack = [&](double v) { return w->s.feastol / unit + 1e-15 * std::fabs(v); };
  const auto lower = [&](double v) {
    return std::max(std::ceil(v - slack(v)), std::floor(v + 1e-15 * std::fabs(v)));
  };
  const auto upper = [&](double v) {
    return std::min(std::floor(v + slack(v)), std::ceil(v - 1e-15 * std::fabs(v)));
  };
  const double nl = std::isfinite(lo) ? unit * lower(lo / unit) : lo;
  const double nu = std::isfinite(up) ? unit * upper(up / unit) : up;
  // Only changes beyond the rounding of the division count.
  auto same = [](double x, double y) { return std::fabs(x - y) <= 1e-12 * scale(x); };
  if ((same(nl, lo) || std::isinf(lo)) && (same(nu, up) || std::isinf(up))) return;
  if (nl > nu) {
    w->infeasible = true;
    return;
  }
  lo = nl;
  up = nu;
  touchrow(w, i);
  w->count(kind);
}

// Divides row i by the real common divisor of its coefficients when that
// exceeds one: with m the multiplier that makes the coefficients above
// 1e-14 in magnitude coprime integers (denominators up to 10000), a row
// with 1e-6 <= m <= 0.999999 gets the coefficients floor(a m + 0.5) and
// its sides times m (3x + 4.5y becomes 2x + 3y; 0.5x + 1.5y, whose m is 2,
// stays). Coefficients that round to zero leave the row. The row's points
// stay as they were.
void ZLMI_presolve_scalerow(work *w, int32_t i)
{
  if (!w->on(ZLMI_PRESOLVETYPE_CON_SCALING) || w->rval[i].empty()) return;
  double m = 1.0;
  if (!ZLMI_integralscale(w->rval[i].data(), static_cast<int64_t>(w->rval[i].size()), &m, 1e-14,
                          10000))
    return;
  if (!(std::fabs(m - 1.0) > 1e-6 && m <= 0.999999 && m >= 1e-6)) return;
  for (double &a : w->rval[i]) a = std::floor(a * m + 0.5);
  if (std::isfinite(w->rlo[i])) w->rlo[i] *= m;
  if (std::isfinite(w->rup[i])) w->rup[i] *= m;
  for (size_t k = w->rind[i].size(); k-- > 0;)
    if (w->rval[i][k] == 0.0) dropentry(w, i, k);
  touchrow(w, i);
  w->count(ZLMI_PRESOLVETYPE_CON_SCALING);
}

// Moves the fixed columns of row i into its sides. The columns stay in
// the problem, fixed, until the column pass removes them; the reductions
// that follow see the row of the free columns only (2 x + 7 y - 7 z = -6
// with x fixed at 1 is 7 y - 7 z = -8, which no integers meet).
void removefixedentries(work *w, int32_t i)
{
  if (!w->on(ZLMI_PRESOLVETYPE_CON_REMOVE_FIXED_VARS)) return;
  double err = 0.0;
  for (size_t k = w->rind[i].size(); k-- > 0;) {
    const int32_t j = w->rind[i][k];
    if (w->lb[j] != w->ub[j]) continue;
    err += absorbterm(w, i, w->rval[i][k] * w->lb[j]);
    dropentry(w, i, k);
    w->count(ZLMI_PRESOLVETYPE_CON_REMOVE_FIXED_VARS);
  }
  loosensides(w, i, err);
}

// The reductions of the row pass on live row i.
void rowstep(work *w, int32_t i)
{
  removefixedentries(w, i);
  ZLMI_presolve_scalerow(w, i);
  const activity act = rowactivity(*w, i);
  double &lo = w->rlo[i], &up = w->rup[i];
  if ((act.mninf == 0 && act.mn > up + margin(w->s, up)) ||
      (act.mxinf == 0 && act.mx < lo - margin(w->s, lo))) {
    w->infeasible = true;
    return;
  }
  // Sides the activities cannot reach. The rounding slack is relative to
  // the side but never more than a tenth of the feasibility tolerance: the
  // rows of a solution are judged absolutely, and a side dropped by a
  // relative slack lets through points that miss it by more
  // (2e-6 x - 2e6 y <= -3999999.999994 with x <= 5 and y >= 2 misses it
  // by 4e-6 at x = 5, y = 2). A row of one entry keeps its sides for the
  // bound it gives its column, which takes on the row's scale there where
  // the row repeats the bound (tighten).
  const auto reach = [&](double side) { return std::min(1e-12 * scale(side), 0.1 * w->s.feastol); };
  const bool single = w->rind[i].size() == 1 && w->on(ZLMI_PRESOLVETYPE_VAR_BOUND_STRENGTHENING);
  const bool sides = w->on(ZLMI_PRESOLVETYPE_CON_BOUND_REDUNDANCY_DETECTION) && !single;
  if (sides && std::isfinite(lo) && act.mninf == 0 && act.mn >= lo - reach(lo)) {
    lo = -inf;
    w->count(ZLMI_PRESOLVETYPE_CON_BOUND_REDUNDANCY_DETECTION);
  }
  if (sides && std::isfinite(up) && act.mxinf == 0 && act.mx <= up + reach(up)) {
    up = inf;
    w->count(ZLMI_PRESOLVETYPE_CON_BOUND_REDUNDANCY_DETECTION);
  }
  // A free or empty row restricts nothing (an empty one's sides were
  // checked above); the later reductions have nothing to do with it.
  if ((std::isinf(lo) && std::isinf(up)) || w->rind[i].empty()) {
    if (w->on(ZLMI_PRESOLVETYPE_CON_REDUNDANCY_DETECTION)) {
      killrow(w, i);
      w->count(ZLMI_PRESOLVETYPE_CON_REDUNDANCY_DETECTION);
    }
    return;
  }
  if (w->rind[i].size() == 1 && w->on(ZLMI_PRESOLVETYPE_VAR_BOUND_STRENGTHENING)) {
    const double a = w->rval[i][0];
    const int32_t j = w->rind[i][0];
    // A point meets the row within the feasibility tolerance; an integer's
    // bound keeps that slack, which a small coefficient makes wide (a row
    // 2.5e-9 x >= 2.5e-9 left by a cancellation must not force x to 1).
    // The slack is absolute, as an integer solution's rows are judged: one
    // relative to a large side would round the bound past a point the row
    // admits (x >= -700000.5 would become x >= -700001), and the row goes.
    // The integer bound is rounded here, with the slack of the division's
    // rounding only: the rounding of tighten, by the feasibility tolerance
    // in the variable's units, would let a large coefficient miss the row
    // by its multiple (3e6 x <= -6000002 rounded to x <= -2 misses it by 2).
    // A continuous variable's bound keeps a thousandth of that slack when
    // the coefficient is tiny: the rounding of a side that once held large
    // terms, divided by it, would move the bound past points the row admits
    // (1e-6 y = 2e6 - 1999999.999999375 puts y 1e-4 off -0.625, which
    // another row may demand exactly), while a wider slack would hand the
    // search a bound the row misses by half the tolerance. So does the bound
    // of a variable that another row outweighs: 4 x7 = 3.75 met exactly put
    // x7 at 0.9375 where 3e-6 x6 - 1e6 x7 + ... = -937491.00000525 needed
    // x7 3e-12 above it to let x6 reach its optimum 0.25.
    const bool narrow = std::fabs(a) <= 1e-3 || outweighed(w, i, j, a);
    const double slack = w->isint[j] ? w->s.feastol : narrow ? 1e-3 * w->s.feastol : 0.0;
    const double b1 = (lo - slack) / a, b2 = (up + slack) / a;
    double xl = a > 0 ? b1 : b2, xu = a > 0 ? b2 : b1;
    if (w->isint[j]) {
      xl = std::ceil(xl - 1e-15 * std::fabs(xl));
      xu = std::floor(xu + 1e-15 * std::fabs(xu));
      // An end whose term misses a side by more than the tolerance, as the
      // rows are judged, moves a unit in while another integer is left:
      // -1e-6 x = 3e-6 gave x <= -2, whose term misses the side by
      // 1.0000000000000002e-6. A miss of the tolerance to its rounding
      // counts: the side left by cancelled fixed terms is exact only to
      // theirs (3e-6 x0 + 1e-6 x1 >= -9e-6 at x0 = -3 gave 1e-6 x1 >= 0,
      // which x1 = -1 misses by 1e-6, and the row as judged by
      // 1.0000000000000006e-6).
      const double reach = w->s.feastol * (1.0 - 1e-9);
      const auto misses = [&](double v) {
        return (std::isfinite(lo) && lo - a * v > reach) ||
               (std::isfinite(up) && a * v - up > reach);
      };
      if (xl < xu && std::isfinite(xl) && misses(xl)) xl += 1.0;
      if (xl < xu && std::isfinite(xu) && misses(xu)) xu -= 1.0;
    }
    // A continuous column's bound holds the row only to the feasibility
    // tolerance over |a|, narrower than the bound's own for |a| > 1. Where
    // no repair mends the points whose way back misses the row, an
    // inequality stays beside its bound and is held to its tolerance
    // itself (-114.58904755284763 x4 <= -364.5 gave x4 >= 3.1809322774 and
    // went; a cone's leaf points put x4 4.3e-8 below that, within the
    // bound's tolerance, missed the row by 5e-6 and were refused).
    const bool keep = !w->isint[j] && std::fabs(a) > 1.0 && lo != up && !w->repairable;
    if (!keep) killrow(w, i);
    tighten(w, j, xl, xu, ZLMI_PRESOLVETYPE_VAR_BOUND_STRENGTHENING, std::fabs(a));
    if (!keep) w->count(ZLMI_PRESOLVETYPE_CON_REDUNDANCY_DETECTION);
    return;
  }
  if (aggregate(w, i) || ZLMI_presolve_diophantine(w, i) || multiaggregate(w, i)) return;
  const double tight = 1e-9;
  const bool forcing = w->on(ZLMI_PRESOLVETYPE_VAR_FIXING);
  if (forcing && std::isfinite(up) && act.mninf == 0 && act.mn >= up - tight * scale(up) &&
      forcerow(w, i, true, up + w->s.feastol * scale(up) - act.mn))
    return;
  if (forcing && std::isfinite(lo) && act.mxinf == 0 && act.mx <= lo + tight * scale(lo) &&
      forcerow(w, i, false, act.mx - lo + w->s.feastol * scale(lo)))
    return;
  roundsides(w, i);
  if (w->infeasible) return;
  if (w->on(ZLMI_PRESOLVETYPE_CON_DOMAIN_PROPAGATION)) propagaterow(w, i, rowactivity(*w, i));
  if (!w->infeasible && !ZLMI_presolve_tightencoefs(w, i, rowactivity(*w, i))) tightenranged(w, i);
  if (!w->infeasible && !ZLMI_presolve_dualaggregate(w, i)) {
    ZLMI_presolve_dualfixrow(w, i);
    onebinary(w, i, rowactivity(*w, i));
  }
}

// The row pass: the rows of the queue from its back until it is empty
// (rows marked on the way join its front and are taken too; a row marked
// by its own reductions is taken again at once), each row's mark taken
// away as the row is taken; without the queue, every live row in position
// order.
void ZLMI_presolve_rowpass(work *w)
{
  if (!w->pre.queuerows) {
    for (int32_t i = 0; i < w->m && !w->infeasible; ++i)
      if (w->rowalive[i]) rowstep(w, i);
    return;
  }
  notechanges(w);
  auto &queue = w->pre.rowqueue;
  const int64_t limit = 100 * static_cast<int64_t>(w->m) + 1000;
  while (!queue.empty() && !w->infeasible) {
    if (w->rowvisits >= limit) {
      for (int32_t i : queue) ZLMI_con_setmodified(w, i, false);
      queue.clear();
      return;
    }
    const int32_t i = queue.back();
    queue.pop_back();
    for (;;) {
      ZLMI_con_setmodified(w, i, false);
      if (!w->rowalive[i]) break;
      ++w->rowvisits;
      rowstep(w, i);
      // A row that its own reductions marked again waits at the front of
      // the queue; it is taken again at once, before any other row.
      if (w->infeasible || queue.empty() || queue.front() != i || w->rowvisits >= limit) break;
      queue.pop_front();
    }
  }
}

// Propagates the objective row c'x <= cutoff - cfix over the integer
// variables' bounds when the settings ask for it and the cutoff is finite:
// only points at least as good as a known solution of value cutoff stay.
// The row lives at index m for the call only.
void ZLMI_presolve_objcutoff(work *w, double cutoff)
{
  if (!w->s.presolveobjprop || !std::isfinite(cutoff) || w->infeasible) return;
  const auto i = static_cast<size_t>(w->m);
  w->rind.emplace_back();
  w->rval.emplace_back();
  for (int32_t j = 0; j < w->n; ++j)
    if (w->colalive[j] && w->c[j] != 0.0) {
      w->rind[i].push_back(j);
      w->rval[i].push_back(w->c[j]);
    }
  w->rlo.push_back(-inf);
  w->rup.push_back(cutoff - w->cfix);
  const activity act = rowactivity(*w, w->m);
  if (act.mninf == 0 && act.mn > w->rup[i] + margin(w->s, w->rup[i]))
    w->infeasible = true;
  else
    propagaterow(w, w->m, act);
  w->rind.pop_back();
  w->rval.pop_back();
  w->rlo.pop_back();
  w->rup.pop_back();
}

// Appends a row of two entries made from an implication; it waits for the
// row pass like a changed row.
void addbigmrow(work *w, const ZLMI_presolve_bigmrow &row)
{
  const int32_t i = w->m++;
  const bool swap = row.vars[0] > row.vars[1];
  w->rind.push_back({row.vars[swap ? 1 : 0], row.vars[swap ? 0 : 1]});
  w->rval.push_back({row.coefs[swap ? 1 : 0], row.coefs[swap ? 0 : 1]});
  w->rlo.push_back(row.lo);
  w->rup.push_back(row.up);
  w->sideslack.push_back(0.0);
  w->rowalive.push_back(1);
  w->rowchanged.push_back(0);
  w->rowmodified.push_back(0);
  if (!w->seenlo.empty()) {
    w->seenlo.push_back(row.lo);
    w->seenup.push_back(row.up);
    w->seenlen.push_back(2);
  }
  for (int32_t j : row.vars) w->colrows[j].push_back(i);
  touchrow(w, i);
}

// The reductions of the model implications, over the variables that carry
// them from the last to the first: one that carries none any more leaves
// the list; otherwise its implications that the bounds satisfy are
// dropped, a fixed indicator (or one whose literal the bounds make
// impossible, which fixes it) has its live implications applied to the
// bounds and all of them discarded, and the implications of an unfixed one
// whose big-M is within the settings' limit become rows. The bounds these
// change are rounded for integers and checked, and their rows wait for the
// row pass.
void ZLMI_presolve_implications(work *w)
{
  ZLMI_relations *rels = w->rels;
  if (!rels || w->infeasible || rels->implvars.empty()) return;
  constexpr int32_t order[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
  const std::vector<double> lb0 = w->lb, ub0 = w->ub;
  std::vector<ZLMI_presolve_bigmrow> rows;
  for (int32_t i = ZLMI_prob_getnumimplvars(*rels); i-- > 0 && !w->infeasible;) {
    const int32_t x = ZLMI_prob_getimplvar(*rels, i);
    if (ZLMI_var_getnumimplstotal(*rels, x) == 0) {
      ZLMI_prob_removeimplvar(rels, i);
      continue;
    }
    int64_t dropped = 0;
    for (const auto &[l, r] : order)
      dropped += ZLMI_presolve_dropsatisfiedimpls(rels, w->s, w->lb.data(), w->ub.data(), x, l, r);
    if (dropped > 0) w->count(ZLMI_PRESOLVETYPE_MANDATORY_IMPL_REDUNDANCY_DETECTION, dropped);
    int64_t removed = 0, fixedcount = 0;
    bool infeasible = false;
    ZLMI_presolve_fixedindicator(rels, w->s, w->lb.data(), w->ub.data(), x, true, &removed,
                                 &fixedcount, &infeasible);
    if (removed > 0) w->count(ZLMI_PRESOLVETYPE_MANDATORY_IMPL_REMOVE_VIA_IND_VAR, removed);
    if (fixedcount > 0) w->count(ZLMI_PRESOLVETYPE_MANDATORY_IMPL_REMOVE_VIA_IMPL_VAR, fixedcount);
    if (infeasible) {
      w->infeasible = true;
      return;
    }
    if (w->lb[x] == w->ub[x] || !w->colalive[x]) continue;
    for (const auto &[l, r] : order) {
      rows.clear();
      bool space = false;
      const int64_t n = ZLMI_presolve_linearizeimpls(rels, w->s, w->lb.data(), w->ub.data(), x, l,
                                                     r, w->pre.bigmlimit, w->m, &rows, &space);
      if (space) throw std::bad_alloc();
      for (const ZLMI_presolve_bigmrow &row : rows) addbigmrow(w, row);
      if (n > 0) w->count(ZLMI_PRESOLVETYPE_MANDATORY_IMPL_LINEARIZE, n);
    }
  }
  for (int32_t j = 0; j < w->n && !w->infeasible; ++j) {
    if (w->lb[j] == lb0[j] && w->ub[j] == ub0[j]) continue;
    ZLMI_presolve_roundintbounds(w, j);
    if (w->lb[j] > w->ub[j] + margin(w->s, w->ub[j])) w->infeasible = true;
    if (w->lb[j] > w->ub[j]) w->lb[j] = w->ub[j];
    if (w->colalive[j]) touchcol(w, j);
  }
}

// ---- Column pass --------------------------------------------------------------------------------

// Whether decreasing (down) or increasing x_j may violate some row or a
// cone.
void locks(const work &w, int32_t j, bool *down, bool *up)
{
  *down = *up = w.conic[j] != 0;
  for (int32_t i : w.colrows[j]) {
    const auto &ind = w.rind[i];
    const size_t pos = entryof(ind, j);
    const bool pos_ = w.rval[i][pos] > 0;
    if (std::isfinite(w.rlo[i])) (pos_ ? *down : *up) = true;
    if (std::isfinite(w.rup[i])) (pos_ ? *up : *down) = true;
  }
}

bool dualfix(work *w, int32_t j)
{
  bool down = false, up = false;
  locks(*w, j, &down, &up);
  const double c = w->c[j];
  double v = inf;
  if (c >= 0 && !down && std::isfinite(w->lb[j]))
    v = w->lb[j];
  else if (c <= 0 && !up && std::isfinite(w->ub[j]))
    v = w->ub[j];
  const int32_t kind = w->colrows[j].empty() ? ZLMI_PRESOLVETYPE_VAR_REMOVE_UNUSED
                                             : ZLMI_PRESOLVETYPE_VAR_DUAL_FIXING;
  if (std::isinf(v) || !w->on(kind)) return false;
  w->lb[j] = w->ub[j] = v;
  w->count(kind);
  ZLMI_presolve_removefixed(w, j);
  return true;
}

// Substitutes a column that is the one entry of its column in an equation,
// when the equation keeps it within its bounds for all values of the others.
// An equation whose sides the rounding of cancelled terms moved apart
// counts as the equation at their middle: x_j takes up the row's rounding,
// which the original row holds to that slack, and its bounds may be missed
// by that slack in its units. As a range the row had kept x_j:
// 3e-6 x2 + 1e6 x3 + x4 = 999997.687503 with x3 fixed at 1 left x4 in
// [-2.312497 - 4.4e-10, -2.312497 + 4.4e-10] - 3e-6 x2; the redundant
// bounds then put x4 in [-2.3125 + 4.4e-10, -2.312497 - 4.4e-10], so that
// each value of the binary x2 pinned x4 at one end of its bounds, where
// probing's substitution of x4 by x2, a rounding off that end, cut off
// x2 = 0 and the optimum with it.
bool substitute(work *w, int32_t j)
{
  if (!w->on(ZLMI_PRESOLVETYPE_VAR_SUBSTITUTE_IMPLIED_FREE) || w->colrows[j].size() != 1 ||
      w->conic[j])
    return false;
  const int32_t i = w->colrows[j][0];
  double b = 0.0;
  if (w->rind[i].size() < 2 || !loosenedequation(*w, i, &b)) return false;
  const auto &ind = w->rind[i];
  const size_t pos = entryof(ind, j);
  const double aj = w->rval[i][pos];
  double amax = 0.0;
  for (double a : w->rval[i]) amax = std::max(amax, std::fabs(a));
  if (std::fabs(aj) < 1e-3 * amax) return false;  // a small pivot magnifies the others' errors
  // An integer column goes only when the equation makes it integral: the
  // others integer with coefficients, and the side, integral multiples of aj.
  auto integral = [](double v) { return std::fabs(v) < 1e9 && v == std::nearbyint(v); };
  if (w->isint[j]) {
    if (!integral(b / aj)) return false;
    for (size_t k = 0; k < ind.size(); ++k)
      if (k != pos && (!w->isint[ind[k]] || !integral(w->rval[i][k] / aj))) return false;
  }
  // Range of the others' sum S; x_j = (b - S) / aj.
  double smin = 0, smax = 0;
  for (size_t k = 0; k < ind.size(); ++k) {
    if (k == pos) continue;
    const double a = w->rval[i][k], l = w->lb[ind[k]], u = w->ub[ind[k]];
    smin += a > 0 ? a * l : a * u;
    smax += a > 0 ? a * u : a * l;
  }
  double xlo = aj > 0 ? (b - smax) / aj : (b - smin) / aj;
  double xhi = aj > 0 ? (b - smin) / aj : (b - smax) / aj;
  if (std::isnan(xlo)) xlo = -inf;
  if (std::isnan(xhi)) xhi = inf;
  // The bounds are implied to 1e-9, divided by the scale of the row a
  // bound came from: x6 >= -2 + 9e-12 of 1e6 x6 >= -1999999.999991, met by
  // the row's x6 >= -2 + 7e-13, would miss that row by 8e-6.
  // The loosened sides' slack in x_j counts only to 1e-9: the postsolve
  // takes x_j at their middle, and 1e-9 of rounding in 2e-6 x4 put x4 4e-5
  // past its bound there. It counts divided by the bound's scale as well:
  // 1.1e-10 past x4 >= 0.2904519788, the end of 176351.25 x4 >= 51221.57,
  // missed that row by 1.9e-5. The relative part stays below a tenth of the
  // feasibility tolerance: x3 <= 26898730.246967055 of 1.448 x3 <=
  // 38949361.3976083 passed as implied by 7 x0 + 1e6 x3 = 26898730246973.285
  // over x0 in [-3, 1], which puts x3 2.1e-5 above it at x0 = -3, and the
  // point that x0's cost then chose missed that row by 3e-5.
  const double l = w->lb[j], u = w->ub[j];
  const double slack = std::min(0.5 * (w->rup[i] - w->rlo[i]) / std::fabs(aj), 1e-9);
  const double tl = impliedreach(*w, l, w->lbscale[j], slack);
  const double tu = impliedreach(*w, u, w->ubscale[j], slack);
  if (std::isfinite(l) && !(xlo >= l - tl)) return false;
  if (std::isfinite(u) && !(xhi <= u + tu)) return false;
  ZLMI_presolve_record rec = ZLMI_var_aggregatebyrow(*w, i, pos, b);
  ZLMI_var_substituteobj(w, rec);
  killrow(w, i);
  ZLMI_var_deactivate(w, j, ZLMI_VARSTA_AGGREGATED);
  w->lb[j] = w->ub[j] = 0.0;
  w->stack.push_back(std::move(rec));
  w->count(ZLMI_PRESOLVETYPE_VAR_SUBSTITUTE_IMPLIED_FREE);
  return true;
}

// Fixes a variable whose bounds lie within the zero tolerance of each
// other: at the power of two sign(m) 2^e of their midpoint m = f 2^e
// (0.5 <= |f| < 1) when it lies within them, else at m. The width counts
// in the units of the column's rows as well: bounds 1.5e-12 apart under a
// coefficient of 2e6 span 3e-6 of a row, and the fixed value moved the
// row past the room that a coefficient of 3e-6 on an integer needed.
bool nearfix(work *w, int32_t j)
{
  const double l = w->lb[j], u = w->ub[j];
  if (l == u || !(u - l <= w->s.zerotol) || !w->on(ZLMI_PRESOLVETYPE_VAR_FIXING)) return false;
  for (int32_t i : rowsof(w, j)) {
    const size_t p = entryof(w->rind[i], j);
    if (p < w->rval[i].size() && std::fabs(w->rval[i][p]) * (u - l) > w->s.zerotol) return false;
  }
  const double m = 0.5 * (l + u);
  int e = 0;
  std::frexp(m, &e);
  const double g = m == 0.0 ? 0.0 : std::copysign(std::ldexp(1.0, e), m);
  const double v = l <= g && g <= u ? g : m;
  w->lb[j] = w->ub[j] = v;
  w->count(ZLMI_PRESOLVETYPE_VAR_FIXING);
  return true;
}

void rowimplied(work *w, int32_t j, double *lo, double *up, rowactivities *acts = nullptr);

// The change of the number of nonzeros if x_j, entry p of the equation
// row r, were substituted out of its other rows through r (r itself
// going): each other row loses x_j and gains the variables of r it does
// not hold, and an entry it holds cancels where its coefficient is the
// multiple of r's. Counting stops once the fill exceeds the allowance by
// 5 (the largest value then).
int64_t substitutionfill(const work &w, int32_t j, int32_t r, size_t p, int64_t allowance)
{
  const auto &ind = w.rind[r];
  const double a = w.rval[r][p];
  int64_t delta = -static_cast<int64_t>(ind.size());
  for (int32_t t : w.colrows[j]) {
    if (t == r) continue;
    const auto &tind = w.rind[t];
    const size_t q = entryof(tind, j);
    const double alpha = w.rval[t][q];
    delta -= 1;
    for (size_t k = 0; k < ind.size(); ++k) {
      if (k == p) continue;
      const auto it = std::lower_bound(tind.begin(), tind.end(), ind[k]);
      if (it == tind.end() || *it != ind[k]) {
        ++delta;
        continue;
      }
      const double gamma = w.rval[t][static_cast<size_t>(it - tind.begin())];
      const double add = -alpha / a * w.rval[r][k];
      if (std::fabs(gamma + add) <= 1e-12 * std::max(std::fabs(gamma), std::fabs(add))) --delta;
    }
    if (delta > allowance + 5) return std::numeric_limits<int64_t>::max();
  }
  return delta;
}

// Whether the equation r keeps its entry p's variable integral at every
// integer point of the others: they are integer, and their coefficients and
// the side are integral multiples of p's coefficient.
bool keepsintegral(const work &w, int32_t r, size_t p)
{
  auto integral = [](double v) { return std::fabs(v) < 1e9 && v == std::nearbyint(v); };
  const double a = w.rval[r][p];
  if (!integral(w.rlo[r] / a)) return false;
  for (size_t k = 0; k < w.rind[r].size(); ++k)
    if (k != p && (!w.isint[w.rind[r][k]] || !integral(w.rval[r][k] / a))) return false;
  return true;
}

// Substitutes a column of two or more rows whose bounds its rows imply
// through one of its equations, when that adds no nonzero: the equation
// with the least fill, after a cheap estimate. An integer column goes only
// through an equation that keeps it integral, and only with the object's
// switch substituteintegers. The pivot
// must be at least a hundredth of the column's or the row's largest
// coefficient, and the costs must stay sane (ZLMI_presolve_substobjok). The record
// recomputes the column; the row goes. The implied bounds, which need no
// equation, are tested first: they cost a lookup per row of the column
// (the row activities from acts), the equations' tests a pass over each
// equation.
bool substitutefree(work *w, int32_t j, rowactivities *acts)
{
  if (!w->on(ZLMI_PRESOLVETYPE_VAR_SUBSTITUTE_IMPLIED_FREE) || w->conic[j] ||
      (w->isint[j] && !w->pre.substituteintegers))
    return false;
  const std::vector<int32_t> &col = w->colrows[j];
  const auto k = static_cast<int64_t>(col.size());
  if (k < 2) return false;
  double lo = -inf, up = inf;
  rowimplied(w, j, &lo, &up, acts);
  if (w->isint[j]) {  // an equation that substitutes x_j keeps it integral
    lo = std::ceil(lo - w->s.inttol);
    up = std::floor(up + w->s.inttol);
  }
  // The bounds must be implied to the reach of the singleton's substitution:
  // x0 <= 27000000 passed as implied by x0 + x3 <= 27000000.02 to 1e-9 of
  // it, x0 = 2 x1 + x2 took its place, the objective's push on x0 put it
  // 0.02 past its bound, and the problem was called infeasible.
  const double l = w->lb[j], u = w->ub[j];
  if (std::isfinite(l) && !(lo >= l - impliedreach(*w, l, w->lbscale[j]))) return false;
  if (std::isfinite(u) && !(up <= u + impliedreach(*w, u, w->ubscale[j]))) return false;
  constexpr int64_t allowance = 0;
  constexpr double pivotratio = 0.01;
  int64_t sc = 0;
  double colmax = 0.0;
  for (int32_t t : col) {
    sc += static_cast<int64_t>(w->rind[t].size());
    const auto &tind = w->rind[t];
    const size_t q = entryof(tind, j);
    colmax = std::max(colmax, std::fabs(w->rval[t][q]));
  }
  // A continuous column that is the only one of an equation over integers
  // stays: the end of the presolve makes it an implied integer.
  for (int32_t r : col) {
    if (w->isint[j] || w->rlo[r] != w->rup[r] ||
        !w->on(ZLMI_PRESOLVETYPE_CON_IMPL_INT_VAR_DETECTION))
      continue;
    bool alone = true;
    for (int32_t y : w->rind[r]) alone = alone && (y == j || w->isint[y]);
    if (alone) return false;
  }
  int32_t best = -1;
  size_t bestpos = 0;
  int64_t bestfill = std::numeric_limits<int64_t>::max();
  for (int32_t r : col) {
    if (w->rlo[r] != w->rup[r]) continue;
    const auto &ind = w->rind[r];
    const auto nr = static_cast<int64_t>(ind.size());
    const size_t p = entryof(ind, j);
    if (w->isint[j] && !keepsintegral(*w, r, p)) continue;
    if (outweighed(w, r, j, w->rval[r][p])) continue;
    int64_t sr = 0;
    for (int32_t y : ind) sr += static_cast<int64_t>(w->colrows[y].size());
    if (nr * k - 2 * sc > allowance || nr * k - 2 * sr > allowance) continue;
    const int64_t fill = substitutionfill(*w, j, r, p, allowance);
    if (fill < bestfill && fill <= allowance) {
      bestfill = fill;
      best = r;
      bestpos = p;
    }
  }
  if (best < 0) return false;
  const int32_t r = best;
  const double a = w->rval[r][bestpos], b = w->rlo[r];
  double rowmax = 0.0;
  for (double v : w->rval[r]) rowmax = std::max(rowmax, std::fabs(v));
  if (std::fabs(a) < pivotratio * colmax && std::fabs(a) < pivotratio * rowmax) return false;
  if (!ZLMI_presolve_substobjok(*w, r, bestpos) || !cancelkept(w, r, bestpos) ||
      !precisewayback(*w, j, b / a, r))
    return false;
  ZLMI_presolve_record rec = ZLMI_var_aggregatebyrow(*w, r, bestpos, b);
  ZLMI_var_substituteobj(w, rec);
  const std::vector<int32_t> others(col.begin(), col.end());
  killrow(w, r);
  for (int32_t t : others) {
    if (t == r) continue;
    const auto &tind = w->rind[t];
    const size_t q = entryof(tind, j);
    const double alpha = w->rval[t][q];
    if (std::isfinite(w->rlo[t])) w->rlo[t] = lessquotient(w->rlo[t], alpha, b, a);
    if (std::isfinite(w->rup[t])) w->rup[t] = lessquotient(w->rup[t], alpha, b, a);
    dropentry(w, t, q, true);
    for (size_t s = 0; s < rec.ind.size(); ++s) addterm(w, t, rec.ind[s], -alpha / a * rec.val[s]);
  }
  w->colrows[j].clear();
  w->c[j] = 0.0;
  w->lb[j] = w->ub[j] = 0.0;
  ZLMI_var_deactivate(w, j, ZLMI_VARSTA_AGGREGATED);
  w->stack.push_back(std::move(rec));
  w->count(ZLMI_PRESOLVETYPE_VAR_SUBSTITUTE_IMPLIED_FREE);
  return true;
}

// One column's reductions: a fixing, a dual fixing or a substitution.
// Each changes only the column's bounds and its rows.
void varstep(work *w, int32_t j, rowactivities *acts)
{
  nearfix(w, j);
  if (w->lb[j] == w->ub[j]) {
    ZLMI_presolve_removefixed(w, j);
    return;
  }
  if (dualfix(w, j)) return;
  if (!substitute(w, j)) substitutefree(w, j, acts);
}

// The column reductions over the columns in order. The row activities are
// kept from column to column; the rows of a column that changed are
// computed afresh.
void ZLMI_presolve_varpass(work *w)
{
  rowactivities acts(w->m);
  std::vector<int32_t> rows;
  for (int32_t j = 0; j < w->n && !w->infeasible; ++j) {
    if (!w->colalive[j]) continue;
    const std::vector<int32_t> &live = rowsof(w, j);
    rows.assign(live.begin(), live.end());
    const int64_t changes = w->changes;
    const double l = w->lb[j], u = w->ub[j];
    varstep(w, j, &acts);
    if (w->changes != changes || !w->colalive[j] || w->lb[j] != l || w->ub[j] != u)
      for (int32_t i : rows) acts.forget(i);
  }
}

// The relative size of a bound change from v to r: the difference itself
// when it is infinite, else over the larger magnitude (at least eps).
double relchange(double diff, double v, double r, double eps)
{
  if (!std::isfinite(diff)) return diff;
  return diff / std::max({std::fabs(v), std::fabs(r), eps});
}

// Tightens bounds that only the cost could ask for. Over the rows of x
// (coefficient a, residual activities without x), e is the least value at
// and above which no side that a smaller x makes worse can be violated,
// whatever the others do, and d the largest at and below which no side
// that a larger x makes worse can be. With c >= 0, any solution with
// x > e stays feasible and no dearer with x lowered to e, so the upper
// bound may become e (rounded up for an integer); with c <= 0 the lower
// bound may become d likewise. Only changes of more than one hundredth
// count, and none to a bound beyond 1e9 in magnitude: such a bound is a
// choice among solutions, not an implication, and the next one may build
// on it. Two columns of zero cost whose rows let each go further the
// further the other went chased each other that way (x6 >= -8471 let x7 <=
// -6.5e9, which let x6 >= 5.3e13, ... up to x6 >= 1.1e305), and the rows,
// left to cancel terms of that size, lost the optimum. The columns go from
// the last to the first; the activities of a column's rows are brought up
// to date after each change: the numbers of infinite terms at once, the
// finite part of an end once it is read, which happens only while that end
// has at most one infinite term.
void redundantbounds(work *w)
{
  if (!w->on(ZLMI_PRESOLVETYPE_VAR_REDUNDANCY_BOUND)) return;
  std::vector<activity> act(static_cast<size_t>(w->m));
  for (int32_t i = 0; i < w->m; ++i)
    if (w->rowalive[i]) act[i] = rowactivity(*w, i);
  // Per row, whether the finite part of its least (first) and largest
  // (second) activity awaits a recount.
  std::vector<std::array<char, 2>> stale(static_cast<size_t>(w->m), {0, 0});
  auto current = [&](int32_t i) -> const activity & {
    activity &t = act[i];
    if (stale[i][0] && t.mninf <= 1) sideactivity(*w, i, false, &t.mn, &t.mninf);
    if (stale[i][1] && t.mxinf <= 1) sideactivity(*w, i, true, &t.mx, &t.mxinf);
    if (t.mninf <= 1) stale[i][0] = 0;
    if (t.mxinf <= 1) stale[i][1] = 0;
    return t;
  };
  // The bound of x_j at the activity end upper of the rows where its
  // coefficient is positive (the other end where it is negative) moved from
  // old to now.
  auto moved = [&](int32_t j, const std::vector<int32_t> &rows, bool upper, double old,
                   double now) {
    const int32_t change = (std::isinf(now) ? 1 : 0) - (std::isinf(old) ? 1 : 0);
    for (int32_t i : rows) {
      const bool end = (w->rval[i][entryof(w->rind[i], j)] > 0) == upper;
      (end ? act[i].mxinf : act[i].mninf) += change;
      stale[i][end ? 1 : 0] = 1;
    }
  };
  const double eps = w->s.zerotol, nudge = 0x1p-51, farthest = 1e9;
  for (int32_t j = w->n; j-- > 0;) {
    if (!w->colalive[j] || w->conic[j] || w->lb[j] == w->ub[j]) continue;
    const std::vector<int32_t> &rows = rowsof(w, j);
    if (rows.empty()) continue;
    double d = inf, e = -inf;
    const double l = w->lb[j], u = w->ub[j];
    for (int32_t i : rows) {
      const auto &ind = w->rind[i];
      const size_t pos = entryof(ind, j);
      const double a = w->rval[i][pos], sa = a > 0 ? 1.0 : -1.0;
      double rmin = -inf, rmax = inf;
      residuals(current(i), a, l, u, &rmin, &rmax);
      const double lo = w->rlo[i], up = w->rup[i];
      double h = std::isinf(lo) ? lo * sa : std::isinf(rmin) ? -rmin * sa : (lo - rmin) / a;
      double v = std::isinf(up) ? up * sa : std::isinf(rmax) ? -rmax * sa : (up - rmax) / a;
      if (!w->isint[j]) {
        // Each end gives up its rounding where the row's other coefficients
        // would magnify it past a tenth of the tolerance: the side less the
        // residual activity keeps 2^-52 of their sizes. x6 >= 3.18749999
        // 99975011 from -1e-6 x3 + 2e-6 x5 - 2e6 x6 >= -6375000.000007 sat
        // 5e-10 of the row above the point x3 = 4, x5 = -4, which the
        // coefficient 2e-6 made 2.5e-4 in x5's units, and the optimum was
        // lost. A bound moved less far is implied all the same.
        // A residual is the row's activity less the term of x at its bound,
        // so it keeps the rounding of that term too: x4 >= 44.00000000006
        // from 6.715 x3 + 300000 x4 <= 13200040.29 read the residual 40.29
        // off 3e11 + 40.29 at x4 <= 1e6 as 40.28998, and the row was left
        // infeasible at x3 = 6.
        // Only a continuous column takes the rounding up by a small move;
        // with integers only besides x, the row meets the bound with the
        // rounding in full, which counts in the row's own units: x5 >=
        // 2.42012129647 from 648705.65 x5 <= 2430779.23 - 430416.44 x2 at
        // x2 <= 2 sat 1.3e-10 above the end the row allows at x2 = 2, which
        // the row then missed by 8.6e-5, and the problem was called
        // infeasible.
        double least = inf;
        for (size_t k = 0; k < ind.size(); ++k)
          if (k != pos && w->lb[ind[k]] != w->ub[ind[k]] && !w->isint[ind[k]])
            least = std::min(least, std::fabs(w->rval[i][k]));
        if (std::isinf(least)) least = 1.0;
        const auto pad = [&](double side, double r, double bound, double t) {
          const double term = std::isfinite(bound) ? std::fabs(a * bound) : 0.0;
          const double err = 0x1p-50 * (std::fabs(side) + std::fabs(r) + term + std::fabs(a * t));
          return err > 0.1 * w->s.feastol * least ? err / std::fabs(a) : 0.0;
        };
        if (std::isfinite(h)) h += sa * pad(lo, rmin, a > 0 ? l : u, h);
        if (std::isfinite(v)) v -= sa * pad(up, rmax, a > 0 ? u : l, v);
      }
      if (a > 0) {
        d = std::min(d, v);
        e = std::max(e, h);
      } else {
        d = std::min(d, h);
        e = std::max(e, v);
      }
    }
    bool changed = false;
    const double c = w->c[j];
    if (c >= 0) {
      double t = std::max(std::min(w->ub[j], e), w->lb[j]);
      if (w->isint[j]) t = std::min(std::ceil(t - nudge), w->ub[j]);
      if (std::fabs(t) <= farthest && t < w->ub[j] - eps &&
          relchange(w->ub[j] - t, t, w->ub[j], eps) > 0.01) {
        w->ub[j] = t;
        w->count(ZLMI_PRESOLVETYPE_VAR_REDUNDANCY_BOUND);
        changed = true;
      }
    }
    if (c <= 0) {
      double t = std::min(std::max(w->lb[j], d), w->ub[j]);
      if (w->isint[j]) t = std::max(std::floor(t + nudge), w->lb[j]);
      if (std::fabs(t) <= farthest && t > w->lb[j] + eps &&
          relchange(t - w->lb[j], w->lb[j], t, eps) > 0.01) {
        w->lb[j] = t;
        w->count(ZLMI_PRESOLVETYPE_VAR_REDUNDANCY_BOUND);
        changed = true;
      }
    }
    if (!changed) continue;
    if (w->ub[j] != u) moved(j, rows, true, u, w->ub[j]);
    if (w->lb[j] != l) moved(j, rows, false, l, w->lb[j]);
  }
}

// ---- Parallel rows ------------------------------------------------------------------------------

// The pattern hash of row i (presol_pairwise.h).
uint64_t rowhash(const work &w, int32_t i)
{
  return ZLMI_presolve_patternhash(w.rval[i].data(), w.rind[i].data(), w.rind[i].size());
}

// The ratio r with row k = r * row i, or 0 when they are not parallel.
double ZLMI_presolve_isparallel(const work &w, int32_t i, int32_t k)
{
  if (w.rind[i] != w.rind[k]) return 0.0;
  const double r = w.rval[k][0] / w.rval[i][0];
  for (size_t t = 0; t < w.rind[i].size(); ++t)
    if (std::fabs(w.rval[k][t] - r * w.rval[i][t]) > 1e-12 * std::fabs(w.rval[k][t])) return 0.0;
  return r;
}

// Intersects row keep's sides with lo, up, the sides that row drop, a
// multiple of keep, puts on keep's activity, and takes drop out (both
// stay where crossing sides leave no point for drop, below); ratio turns
// drop's units into keep's. false when the sides cross beyond the
// tolerance of both rows, each in its own units: the problem is then
// infeasible. The kept row is the one of larger scale, whose feasibility tolerance is the
// finer in the variables' units: 1e-6 x1 + 1e-6 x2 = 5e-6 kept for
// 7 x1 + 7 x2 >= 35 admitted x1 + x2 = 4 to its tolerance of 1e-6, which
// the singleton row 1e-6 x1 = 5e-6 left by x2's fixing took up as
// x1 >= 4, 7 below the side of the row that went; the problem was called
// infeasible for its optimum 15.
bool mergeparallel(work *w, int32_t keep, int32_t drop, double lo, double up, double ratio)
{
  const double newlo = std::max(w->rlo[keep], lo), newup = std::min(w->rup[keep], up);
  if (newlo > newup) {
    // The rows of -2e-6 x1 - 2e-6 x4 = -2.00048e-6, the rounding of the
    // sides of fixed columns of 9e6, and 56984 x1 + 56984 x4 <= 56984 cross
    // by 27 in the second's units, 1e-9 in the first's.
    const double sided = std::isfinite(w->rup[drop]) ? w->rup[drop] : w->rlo[drop];
    const double tol = std::max(margin(w->s, newup), margin(w->s, sided) * ratio);
    if (newlo - newup > tol) {
      w->infeasible = true;
      return false;
    }
    // Sides that cross within the tolerance meet at the kept row's own,
    // which the row that goes then misses by the crossing in its units.
    // Beyond its feasibility tolerance no point of the kept row meets it,
    // and both rows stay for the search to judge: 0.03 x1 + ... >= 0.0513
    // beside 3e-6 x1 + ... = 4e-6 cross by 1.13e-6 in the second's units,
    // within the margin of a claim; met at the first's side, every point
    // missed the second, and the run ended without an answer on a problem
    // the search without the presolve proves infeasible.
    if ((newlo - newup) / ratio > w->s.feastol) return true;
    const double side = newlo == lo ? newup : newlo;
    w->rlo[keep] = w->rup[keep] = side;
  } else {
    w->rlo[keep] = newlo;
    w->rup[keep] = newup;
  }
  touchrow(w, keep);
  killrow(w, drop);
  w->count(ZLMI_PRESOLVETYPE_PAIRWISE_CON_LINEAR_DEPENDENCY_DETECTION);
  return true;
}

// Rows of one hash are compared pairwise, each row with at most 301 later
// rows of its hash that are not its multiples; the sides of the row of
// smaller scale join the other's, and it goes.
void parallelrows(work *w)
{
  std::vector<ZLMI_hashpair> pairs;
  for (int32_t i = 0; i < w->m; ++i)
    if (w->rowalive[i] && w->rind[i].size() >= 2) pairs.push_back({rowhash(*w, i), i});
  std::sort(pairs.begin(), pairs.end(), [](const ZLMI_hashpair &a, const ZLMI_hashpair &b) {
    return ZLMI_presolve_hashpair_compare(a, b) < 0;
  });
  // Rows of one hash that are not multiples of each other: a row stops
  // looking for partners after this many of them.
  constexpr int32_t maxfailures = 300;
  for (size_t first = 0, end = 0; first < pairs.size(); first = end) {
    for (end = first + 1; end < pairs.size() && pairs[end].first == pairs[first].first;) ++end;
    for (size_t a = first; a < end; ++a) {
      const int32_t i = pairs[a].second;
      int32_t failures = 0;
      for (size_t b = a + 1; b < end && failures <= maxfailures && w->rowalive[i]; ++b) {
        const int32_t k = pairs[b].second;
        if (!w->rowalive[k]) continue;
        const double r = ZLMI_presolve_isparallel(*w, i, k);
        if (r == 0.0) {
          ++failures;
          continue;
        }
        // lo_k <= r * row_i <= up_k, or r lo_i <= row_k <= r up_i.
        const bool keepk = std::fabs(r) > 1.0;
        double lo = keepk ? w->rlo[i] * r : w->rlo[k] / r;
        double up = keepk ? w->rup[i] * r : w->rup[k] / r;
        if (r < 0) std::swap(lo, up);
        // The row that goes may carry in its sides the rounding of terms
        // that cancelled there, which its scale magnifies in the kept row's
        // units: with x0 = 3 fixed, x0 - 3e-6 x1 - 3e-6 x2 >= 2.999997 read
        // -3e-6 (x1 + x2) >= -2.99999999997525e-6, which as 89054 (x1 + x2) <=
        // 89053.9999993 cut x1 + x2 = 1 off. Where the kept row is over a
        // thousand times the other's scale, the other's sides widen by a
        // relative 1e-9, as propagated bounds do, but by no more than a
        // tenth of the feasibility tolerance in the other's units: a
        // solution's rows are judged absolutely, and 52913.96 x0 + 2 x2 -
        // 2 x4 - 4 x6 <= 52913.5, widened by 5.3e-5 and met at that end,
        // was missed by as much.
        const double ratio = keepk ? std::fabs(r) : 1.0 / std::fabs(r);
        if (ratio > 1000.0) {
          const double most = 0.1 * w->s.feastol * ratio;
          lo -= std::min(1e-9 * std::fabs(lo), most);
          up += std::min(1e-9 * std::fabs(up), most);
        }
        const bool merged = keepk ? mergeparallel(w, k, i, lo, up, std::fabs(r))
                                  : mergeparallel(w, i, k, lo, up, 1.0 / std::fabs(r));
        if (!merged) return;
      }
    }
  }
}

// ---- Parallel columns ---------------------------------------------------------------------------

// Replaces x_j and x_k, whose columns and costs satisfy col_k = r col_j and
// c_k = r c_j, by z = x_j + r x_k in x_j's place.
// Records the merge of x_k into x_j's place (z = x_j + r x_k) for the
// postsolve, with both variables' bounds before it, and takes x_k out of
// the problem as merged.
void ZLMI_var_setmerged(work *w, int32_t j, int32_t k, double r)
{
  ZLMI_presolve_record rec;
  rec.kind = ZLMI_presolve_record::MERGE;
  rec.j = j;
  rec.k = k;
  rec.ratio = r;
  rec.lbj = w->lb[j];
  rec.ubj = w->ub[j];
  rec.lbk = w->lb[k];
  rec.ubk = w->ub[k];
  w->stack.push_back(std::move(rec));
  ZLMI_var_deactivate(w, k, ZLMI_VARSTA_MERGED);
}

void ZLMI_var_merge(work *w, int32_t j, int32_t k, double r)
{
  ZLMI_var_setmerged(w, j, k, r);
  const double lo = r > 0 ? r * w->lb[k] : r * w->ub[k], up = r > 0 ? r * w->ub[k] : r * w->lb[k];
  w->lb[j] += lo;
  w->ub[j] += up;
  for (int32_t i : rowsof(w, k)) {
    const auto &ind = w->rind[i];
    dropentry(w, i, entryof(ind, k), true);
  }
  w->colrows[k].clear();
  w->c[k] = 0.0;
  w->lb[k] = w->ub[k] = 0.0;
  w->count(ZLMI_PRESOLVETYPE_PAIRWISE_VAR_LINEAR_DEPENDENCY_DETECTION);
}

// The ratio g with col_k = g col_j, 0 when the columns are not parallel.
// The live rows' entries of the columns, in row order.
struct colentries {
  std::vector<int64_t> beg;
  std::vector<int32_t> row;
  std::vector<double> val;
  int64_t size(int32_t j) const { return beg[j + 1] - beg[j]; }
};

double columnratio(const colentries &cols, int32_t j, int32_t k)
{
  const int64_t n = cols.size(j);
  if (n != cols.size(k)) return 0.0;
  const int32_t *rj = &cols.row[cols.beg[j]], *rk = &cols.row[cols.beg[k]];
  const double *vj = &cols.val[cols.beg[j]], *vk = &cols.val[cols.beg[k]];
  const double g = vk[0] / vj[0];
  for (int64_t t = 0; t < n; ++t)
    if (rj[t] != rk[t] || std::fabs(vk[t] - g * vj[t]) > 1e-12 * std::fabs(vk[t])) return 0.0;
  return g;
}

// The bounds that x_j's rows imply for it over the other variables' bounds,
// its own left out: the largest lower and the smallest upper bound (-inf and
// +inf where no row gives one). The row activities come from acts when
// given.
void rowimplied(work *w, int32_t j, double *lo, double *up, rowactivities *acts)
{
  *lo = -inf;
  *up = inf;
  for (int32_t i : rowsof(w, j)) {
    const auto &ind = w->rind[i];
    const size_t pos = entryof(ind, j);
    const double a = w->rval[i][pos];
    double rmin = -inf, rmax = inf;
    residuals(acts ? acts->get(*w, i) : rowactivity(*w, i), a, w->lb[j], w->ub[j], &rmin, &rmax);
    // rlo - rmax <= a x_j <= rup - rmin.
    const double hi = std::isfinite(w->rup[i]) && std::isfinite(rmin) ? (w->rup[i] - rmin) / a
                                                                      : (a > 0 ? inf : -inf);
    const double low = std::isfinite(w->rlo[i]) && std::isfinite(rmax) ? (w->rlo[i] - rmax) / a
                                                                       : (a > 0 ? -inf : inf);
    *lo = std::max(*lo, a > 0 ? low : hi);
    *up = std::min(*up, a > 0 ? hi : low);
  }
}

bool unitratio(double g) { return std::fabs(std::fabs(g) - 1.0) <= 0x1p-52; }

}  // namespace

void ZLMI_presolve_parallelfix(ZLMI_presolve_colpair *pair, double impliedubp, double impliedlbq)
{
  pair->fixed = ZLMI_presolve_colpair::NONE;
  const double eps = pair->zerotol, g = pair->ratio;
  if (!unitratio(g)) return;
  // q moves against p by the amount p moves (or with it for g = -1): no
  // row sees the shift. An integer must not move by a fractional amount.
  const bool qfirst = !(pair->pint && !pair->qint), pfirst = !(pair->qint && !pair->pint);
  const bool pfree = pair->ubp >= impliedubp - eps, qfree = pair->lbq <= impliedlbq + eps;
  if (g > 0) {
    if (qfirst && pfree && std::isfinite(pair->lbq) && pair->cq >= pair->cp)
      pair->fixed = ZLMI_presolve_colpair::Q_AT_LOWER;
    else if (pfirst && qfree && std::isfinite(pair->ubp) && pair->cq >= pair->cp)
      pair->fixed = ZLMI_presolve_colpair::P_AT_UPPER;
    return;
  }
  if (qfirst && pfree && std::isfinite(pair->ubq) && -pair->cq >= pair->cp)
    pair->fixed = ZLMI_presolve_colpair::Q_AT_UPPER;
  else if (pfirst && qfree && std::isfinite(pair->lbp) && pair->cq >= -pair->cp)
    pair->fixed = ZLMI_presolve_colpair::P_AT_LOWER;
}

namespace {

// The dual fixing of a parallel pair p, q with col_q = g col_p (g = +-1)
// on the working problem; answers whether a variable was fixed.
bool parallelfix(work *w, int32_t p, int32_t q, double g)
{
  double lp = -inf, up = inf, lq = -inf, uq = inf;
  rowimplied(w, p, &lp, &up);
  rowimplied(w, q, &lq, &uq);
  ZLMI_presolve_colpair pair;
  pair.ratio = g;
  pair.zerotol = w->s.zerotol;
  pair.cp = w->c[p];
  pair.cq = w->c[q];
  pair.lbp = w->lb[p];
  pair.ubp = w->ub[p];
  pair.lbq = w->lb[q];
  pair.ubq = w->ub[q];
  pair.pint = w->isint[p] != 0;
  pair.qint = w->isint[q] != 0;
  ZLMI_presolve_parallelfix(&pair, up, lq);
  switch (pair.fixed) {
  case ZLMI_presolve_colpair::Q_AT_LOWER: w->ub[q] = w->lb[q]; break;
  case ZLMI_presolve_colpair::Q_AT_UPPER: w->lb[q] = w->ub[q]; break;
  case ZLMI_presolve_colpair::P_AT_LOWER: w->ub[p] = w->lb[p]; break;
  case ZLMI_presolve_colpair::P_AT_UPPER: w->lb[p] = w->ub[p]; break;
  default: return false;
  }
  w->count(ZLMI_PRESOLVETYPE_PAIRWISE_VAR_LINEAR_DEPENDENCY_DETECTION);
  return true;
}

// Pairs of columns that are multiples of each other, col_t = g col_s.
// With g = +-1 the cheaper direction of the shift that leaves every row
// alone may fix one of them at a bound (parallelfix, both ways round).
// Pairs still unfixed of one type, with c_t = g c_s, and continuous or with
// g = +-1, merge into z = x_s + g x_t, while g lies within [1e-3, 1e3]:
// beyond, z holds the smaller term only to the rounding of the larger one
// (x6 in [0.92, 2.92] merged with 5.3e4 times x7 in [-7.6e5, 7.6e5] into
// a z of up to 4e10, held to 1e-5 at best, and the problem was called
// infeasible). Columns are compared within equal hashes,
// each with at most 101 of the columns after it, and its scan ends after
// 300 failed comparisons.
void parallelcols(work *w)
{
  colentries cols;
  cols.beg.assign(static_cast<size_t>(w->n) + 1, 0);
  for (int32_t i = 0; i < w->m; ++i)
    if (w->rowalive[i])
      for (int32_t j : w->rind[i]) ++cols.beg[j + 1];
  for (int32_t j = 0; j < w->n; ++j) cols.beg[j + 1] += cols.beg[j];
  cols.row.resize(cols.beg[w->n]);
  cols.val.resize(cols.beg[w->n]);
  {
    std::vector<int64_t> next(cols.beg.begin(), cols.beg.end() - 1);
    for (int32_t i = 0; i < w->m; ++i)
      if (w->rowalive[i])
        for (size_t t = 0; t < w->rind[i].size(); ++t) {
          const int64_t e = next[w->rind[i][t]]++;
          cols.row[e] = i;
          cols.val[e] = w->rval[i][t];
        }
  }
  // The columns by the hash of their pattern, sorted by hash and then by
  // position: a group of equal hashes lists its columns in position order.
  std::vector<std::pair<uint64_t, int32_t>> keyed;
  for (int32_t j = 0; j < w->n; ++j) {
    if (!ZLMI_var_islinearnoimpl(*w, j) || cols.size(j) == 0 || w->lb[j] == w->ub[j]) continue;
    keyed.emplace_back(ZLMI_presolve_patternhash(&cols.val[cols.beg[j]], &cols.row[cols.beg[j]],
                                                 static_cast<size_t>(cols.size(j))),
                       j);
  }
  std::sort(keyed.begin(), keyed.end());
  constexpr size_t maxneighbours = 101;
  constexpr int32_t maxfailures = 300;
  auto fixed = [w](int32_t j) { return w->lb[j] == w->ub[j]; };
  for (size_t first = 0, last = 0; first < keyed.size(); first = last) {
    while (last < keyed.size() && keyed[last].first == keyed[first].first) ++last;
    const std::pair<uint64_t, int32_t> *list = &keyed[first];
    const size_t size = last - first;
    for (size_t a = 0; a < size; ++a) {
      const int32_t s = list[a].second;
      int32_t failures = 0;
      for (size_t b = a + 1; b < size && b <= a + maxneighbours; ++b) {
        if (!w->colalive[s] || fixed(s)) break;
        const int32_t t = list[b].second;
        if (!w->colalive[t] || fixed(t)) continue;
        const double g = columnratio(cols, s, t);
        if (g == 0.0) {
          if (++failures > maxfailures) break;
          continue;
        }
        if (unitratio(g) && !parallelfix(w, s, t, g)) parallelfix(w, t, s, g);
        if (fixed(s) || fixed(t)) continue;
        const bool samecost =
            std::fabs(w->c[t] - g * w->c[s]) <= 1e-12 * std::max(std::fabs(w->c[t]), 1e-300);
        if (samecost && w->isint[s] == w->isint[t] && (!w->isint[s] || unitratio(g)) &&
            std::fabs(g) <= 1e3 && std::fabs(g) >= 1e-3) {
          ZLMI_var_merge(w, s, t, g);
          break;
        }
      }
    }
  }
}

// ---- Result -------------------------------------------------------------------------------------

// Continuous variables that an equation over integers keeps on a grid: in
// a_y y + sum a_k x_k = b with every x_k integer and gamma the real common
// divisor of the a_k, y lies in G + L Z with L = gamma / a_y, G = b / a_y.
// With G and every a_k / a_y integral (then L is) y is an integer variable
// of the reduced problem; otherwise y = L t + G puts an integer t in y's column (a record keeps y's
// value for the postsolve). A y that another row outweighs there stays
// continuous: the equation leaves y off its grid by up to feastol / |a_y|,
// which such a row may need (0.5 x0 + 2.5 x1 - x2 - x4 + 2.5 x5 - 3 y =
// 2.5625 beside 3e6 x3 + 3e6 x4 - 1e6 y + 2e-6 x2 + 3e-6 x5 =
// 16187499.999996: the optimum has y 7e-12 off the grid, which the first
// row meets to 2e-11, and on the grid the second asked 2e-6 x2 = -7e-6 of
// the integer x2).
void impliedintegers(work *w)
{
  if (!w->on(ZLMI_PRESOLVETYPE_CON_IMPL_INT_VAR_DETECTION)) return;
  for (int32_t i = 0; i < w->m; ++i) {
    if (!w->rowalive[i] || w->rlo[i] != w->rup[i]) continue;
    size_t cont = 0;
    int32_t ncont = 0;
    for (size_t t = 0; t < w->rind[i].size(); ++t)
      if (!w->isint[w->rind[i][t]]) {
        cont = t;
        ++ncont;
      }
    if (ncont != 1) continue;
    const int32_t j = w->rind[i][cont];
    const double aj = w->rval[i][cont], G = w->rlo[i] / aj;
    if (outweighed(w, i, j, aj)) continue;
    auto integral = [](double v) { return std::fabs(v) < 1e9 && v == std::nearbyint(v); };
    bool integer = integral(G);
    for (size_t t = 0; t < w->rind[i].size() && integer; ++t)
      integer = integral(w->rval[i][t] / aj);
    if (!integer) {
      if (w->conic[j]) continue;  // the grid's variable would take j's column
      int64_t g = 0, m = 1;
      if (!realdivisor(*w, i, cont, &g, &m)) continue;
      const double L = static_cast<double>(g) / static_cast<double>(m) / aj;
      if (std::fabs(L) < 1e-3 || std::fabs(L) > 1e3 || std::fabs(G) > 1e9) continue;
      double lo = -inf, up = inf;
      ZLMI_presolve_transferbounds(*w, j, L, G, &lo, &up);
      ZLMI_var_setreplacement(w, j, G, j, L);
      ZLMI_var_substitute(w, j, j, L, G);
      w->lb[j] = lo;
      w->ub[j] = up;
      w->lbscale[j] = w->ubscale[j] = 1.0;
    }
    w->isint[j] = 1;
    ZLMI_presolve_roundintbounds(w, j);
    w->count(ZLMI_PRESOLVETYPE_CON_IMPL_INT_VAR_DETECTION);
    // No point of the grid within the bounds: the equation has no solution.
    if (w->lb[j] > w->ub[j]) w->infeasible = true;
  }
}

// Continuous variables that some optimum takes integral (dual implied
// integers): y with coefficient +-1 in an inequality whose other variables
// are integer with integral coefficients and whose sides are integral.
// When y's cost does not oppose pushing y against one side of the row,
// and that row is the only one that blocks y in that direction, then y
// moves until the row is tight or y reaches its bound in that direction;
// both are integral (an infinite bound does not count as integral).
void dualimplrows(work *w)
{
  if (!w->on(ZLMI_PRESOLVETYPE_CON_DUAL_IMPL_INT_VAR_DETECTION)) return;
  auto integral = [](double v) { return std::fabs(v) < 1e9 && v == std::nearbyint(v); };
  for (int32_t i = 0; i < w->m; ++i) {
    if (!w->rowalive[i] || w->rlo[i] == w->rup[i] || w->rind[i].empty()) continue;
    size_t cont = 0;
    int32_t ncont = 0;
    bool ok = true;
    for (size_t t = 0; t < w->rind[i].size() && ok; ++t) {
      if (w->isint[w->rind[i][t]]) {
        ok = integral(w->rval[i][t]);
        continue;
      }
      cont = t;
      ++ncont;
    }
    if (!ok || ncont != 1) continue;
    const int32_t y = w->rind[i][cont];
    const double a = w->rval[i][cont], c = w->c[y];
    if (a != 1.0 && a != -1.0) continue;
    // Side s (upper or lower) met by pushing y in the direction up.
    auto pushed = [&](bool upper) {
      const double side = upper ? w->rup[i] : w->rlo[i];
      const bool up = (a > 0) == upper;
      const double bound = up ? w->ub[y] : w->lb[y];
      return integral(side) && integral(bound) && (up ? c <= 0 : c >= 0) &&
             lockcount(w, y, up) == 1;
    };
    if (!pushed(true) && !pushed(false)) continue;
    w->isint[y] = 1;
    ZLMI_presolve_roundintbounds(w, y);
    w->count(ZLMI_PRESOLVETYPE_CON_DUAL_IMPL_INT_VAR_DETECTION);
  }
}

ZLMI_domcols_problem view(work *w);

// Dual implied integers: first the continuous variables that some optimum
// takes integral by their one locking row (dualimplrows), then those that
// every optimum takes integral, by the dual integrality test of each
// continuous variable with a cost in the direction its cost pushes it.
void ZLMI_presolve_dualimplint(work *w)
{
  dualimplrows(w);
  if (w->anyconic || !w->on(ZLMI_PRESOLVETYPE_CON_DUAL_IMPL_INT_VAR_DETECTION)) return;
  for (int32_t j : ZLMI_presolve_dualintegers(view(w))) {
    w->isint[j] = 1;
    ZLMI_presolve_roundintbounds(w, j);
    w->count(ZLMI_PRESOLVETYPE_CON_DUAL_IMPL_INT_VAR_DETECTION);
  }
}

// The live rows of the working problem as rows (both ways) of r, whose
// variables are set already; origin receives each row's position in the
// working problem.
void ZLMI_presolve_liverows(const work &w, ZLMI_prob *out, std::vector<int32_t> *origin)
{
  ZLMI_prob &r = *out;
  r.rowbeg.push_back(0);
  for (int32_t i = 0; i < w.m; ++i) {
    if (!w.rowalive[i]) continue;
    r.rowind.insert(r.rowind.end(), w.rind[i].begin(), w.rind[i].end());
    r.rowval.insert(r.rowval.end(), w.rval[i].begin(), w.rval[i].end());
    r.rowbeg.push_back(static_cast<int64_t>(r.rowind.size()));
    r.rlo.push_back(w.rlo[i]);
    r.rup.push_back(w.rup[i]);
    origin->push_back(i);
  }
  r.numcon = static_cast<int32_t>(r.rlo.size());
  r.rowlinear.assign(r.numcon, 1);
  r.colbeg.assign(r.numvar + 1, 0);
  for (int32_t j : r.rowind) ++r.colbeg[j + 1];
  for (int32_t j = 0; j < r.numvar; ++j) r.colbeg[j + 1] += r.colbeg[j];
  std::vector<int64_t> next(r.colbeg.begin(), r.colbeg.end() - 1);
  r.colind.resize(r.rowind.size());
  r.colval.resize(r.rowind.size());
  for (int32_t i = 0; i < r.numcon; ++i)
    for (int64_t k = r.rowbeg[i]; k < r.rowbeg[i + 1]; ++k) {
      const int64_t at = next[r.rowind[k]]++;
      r.colind[at] = i;
      r.colval[at] = r.rowval[k];
    }
}

void buildreduced(const ZLMI_prob &p, const work &w, ZLMI_presolve_result *out)
{
  ZLMI_prob &r = out->reduced;
  r = ZLMI_prob{};
  r.numvar = p.numvar;
  r.sign = p.sign;
  r.cfix = w.cfix;
  r.c = w.c;
  r.lb = w.lb;
  r.ub = w.ub;
  r.isint = w.isint;
  r.quadobj = p.quadobj;
  r.quadcon = p.quadcon;
  r.conic = p.conic;
  r.semidefinite = p.semidefinite;
  r.cones = p.cones;
  r.incone = p.incone;
  ZLMI_presolve_liverows(w, &r, &out->roworigin);
  for (int32_t i : out->roworigin) out->rowschanged = out->rowschanged || w.rowchanged[i];
  out->rowsremoved = p.numcon - r.numcon;
  out->colsremoved = 0;
  out->varstatus = w.status;
  for (int32_t j = 0; j < p.numvar; ++j) out->colsremoved += !w.colalive[j] && p.lb[j] != p.ub[j];
  out->rowschanged = out->rowschanged || out->rowsremoved > 0;
}

// ---- Column scaling -----------------------------------------------------------------------------

// Scales row i: a row over integers only by the multiplier that makes its
// coefficients coprime integers (denominators up to 1000, tolerance 1e-14),
// its finite sides rounded inward to integers with a slack of 1e-6;
// another row (or one without that multiplier) by the power of two that
// brings its largest coefficient on a continuous variable nearest to 1.
// The row's points stay as they were.
void scaletointegral(work *w, int32_t i)
{
  auto &val = w->rval[i];
  bool allint = true;
  double cmax = 0.0;
  for (size_t k = 0; k < val.size(); ++k) {
    if (w->isint[w->rind[i][k]]) continue;
    allint = false;
    cmax = std::max(cmax, std::fabs(val[k]));
  }
  double m = 1.0;
  if (allint && !val.empty() &&
      ZLMI_integralscale(val.data(), static_cast<int64_t>(val.size()), &m, 1e-14, 1000)) {
    if (std::fabs(std::fabs(m) - 1.0) <= 1e-14) return;
    for (double &a : val) a *= m;
    if (std::isfinite(w->rlo[i])) w->rlo[i] = std::ceil(w->rlo[i] * m - 1e-6);
    if (std::isfinite(w->rup[i])) w->rup[i] = std::floor(w->rup[i] * m + 1e-6);
    touchrow(w, i);
    return;
  }
  if (cmax == 0.0) return;
  const double c = std::exp2(std::round(-std::log2(cmax)));
  if (c == 1.0) return;
  for (double &a : val) a *= c;
  if (std::isfinite(w->rlo[i])) w->rlo[i] *= c;
  if (std::isfinite(w->rup[i])) w->rup[i] *= c;
  touchrow(w, i);
}

// The column scaling before the first round of a solve's first presolve
// run: every row scaled (scaletointegral), then every continuous column
// outside the conic parts by the power of two b = 2^round(-log2 a), a its
// largest |coefficient|, so that its largest coefficient lies between
// 1/sqrt(2) and sqrt(2). The column's variable becomes x' = x / b: its
// coefficients and cost are multiplied by b, its bounds divided, and a
// record gives back x = b x'.
void ZLMI_presolve_scalecolumns(work *w)
{
  for (int32_t i = 0; i < w->m; ++i) scaletointegral(w, i);
  for (int32_t j = 0; j < w->n; ++j) {
    if (w->isint[j] || w->conic[j] || w->colrows[j].empty()) continue;
    double a = 0.0;
    for (int32_t i : w->colrows[j]) {
      const auto &ind = w->rind[i];
      const size_t pos = entryof(ind, j);
      a = std::max(a, std::fabs(w->rval[i][pos]));
    }
    if (a == 0.0) continue;
    const double b = std::exp2(std::round(-std::log2(a)));
    if (b == 1.0) continue;
    double lo = -inf, up = inf;
    ZLMI_presolve_transferbounds(*w, j, b, 0.0, &lo, &up);
    ZLMI_var_setreplacement(w, j, 0.0, j, b);
    ZLMI_var_substitute(w, j, j, b, 0.0);
    w->lb[j] = lo;
    w->ub[j] = up;
    w->lbscale[j] = w->ubscale[j] = 1.0;
  }
}

// ---- Dominated columns -------------------------------------------------------------------------

// The working problem as the pairwise passes see it.
ZLMI_domcols_problem view(work *w)
{
  ZLMI_domcols_problem p;
  p.n = w->n;
  p.rind = &w->rind;
  p.rval = &w->rval;
  p.colrows = &w->colrows;
  p.rowalive = &w->rowalive;
  p.colalive = &w->colalive;
  p.rlo = &w->rlo;
  p.rup = &w->rup;
  p.c = &w->c;
  p.isint = &w->isint;
  p.lb = &w->lb;
  p.ub = &w->ub;
  return p;
}

void parallelsingletons(work *w)
{
  std::vector<int32_t> removed;
  ZLMI_presolve_parallelsingletons(view(w), w->s, &removed);
  for (int32_t i : removed) killrow(w, i);
  w->count(ZLMI_PRESOLVETYPE_PAIRWISE_CON_LINEAR_DEPENDENCY_DETECTION,
           static_cast<int64_t>(removed.size()));
}

// Two equations core1 + d r = b1 and x core1 + c q = b2, parallel apart
// from one column singleton each (r and q): every point of both has
// r = (b1 - b2 / x) / d + (c / (x d)) q. A continuous r (outside the conic
// parts) is replaced by that expression, its bounds moved onto q; the
// first equation then reads as the second divided by x, and the second
// goes. Each pair is tried both ways round. Rows are compared when a hash
// of their cores agrees and the cores are multiples of each other, each
// with at most 300 failed comparisons.
void singletonequations(work *w)
{
  auto singleton = [w](int32_t j) {
    return w->colalive[j] && w->lb[j] != w->ub[j] && rowsof(w, j).size() == 1;
  };
  // The equations with exactly one singleton entry, by a hash of their core.
  std::vector<int32_t> single(static_cast<size_t>(w->m), -1);
  std::unordered_map<uint64_t, std::vector<int32_t>> buckets;
  std::vector<int32_t> pos;
  std::vector<double> coef;
  for (int32_t i = 0; i < w->m; ++i) {
    if (!w->rowalive[i] || w->rlo[i] != w->rup[i] || w->rind[i].size() < 3) continue;
    int32_t count = 0;
    for (size_t t = 0; t < w->rind[i].size() && count < 2; ++t)
      if (singleton(w->rind[i][t])) {
        single[i] = static_cast<int32_t>(t);
        ++count;
      }
    if (count != 1) {
      single[i] = -1;
      continue;
    }
    pos.clear();
    coef.clear();
    for (size_t t = 0; t < w->rind[i].size(); ++t) {
      if (static_cast<int32_t>(t) == single[i]) continue;
      pos.push_back(w->rind[i][t]);
      coef.push_back(w->rval[i][t]);
    }
    buckets[ZLMI_presolve_patternhash(coef.data(), pos.data(), pos.size())].push_back(i);
  }
  // The ratio x with core2 = x core1, 0 when the cores are not parallel.
  auto coreratio = [w, &single](int32_t r1, int32_t r2) {
    const auto &i1 = w->rind[r1], &i2 = w->rind[r2];
    if (i1.size() != i2.size()) return 0.0;
    double x = 0.0;
    for (size_t a = 0, b = 0; a < i1.size() || b < i2.size();) {
      if (a < i1.size() && static_cast<int32_t>(a) == single[r1]) {
        ++a;
        continue;
      }
      if (b < i2.size() && static_cast<int32_t>(b) == single[r2]) {
        ++b;
        continue;
      }
      if (a == i1.size() || b == i2.size() || i1[a] != i2[b]) return 0.0;
      const double u = w->rval[r1][a], v = w->rval[r2][b];
      if (x == 0.0) x = v / u;
      if (std::fabs(v - x * u) > 1e-12 * std::fabs(v)) return 0.0;
      ++a;
      ++b;
    }
    return x;
  };
  // Replaces r of r1 through the pair; false when r does not qualify.
  auto apply = [w, &single](int32_t r1, int32_t r2, double x) {
    const auto p1 = static_cast<size_t>(single[r1]), p2 = static_cast<size_t>(single[r2]);
    const int32_t r = w->rind[r1][p1], q = w->rind[r2][p2];
    if (w->isint[r] || w->conic[r] || r == q) return false;
    const double d = w->rval[r1][p1], c = w->rval[r2][p2];
    const double g = c / (x * d), x0 = (w->rlo[r1] - w->rlo[r2] / x) / d;
    if (!std::isfinite(g) || !std::isfinite(x0) || std::fabs(g) > 1e3 || std::fabs(g) < 1e-3 ||
        !precisewayback(*w, r, x0, r2))
      return false;
    double lo = -inf, up = inf;
    ZLMI_presolve_transferbounds(*w, r, g, x0, &lo, &up);
    if (!w->isint[q]) widentransferred(*w, g, &lo, &up);
    killrow(w, r2);
    tighten(w, q, lo, up, 0);
    ZLMI_var_aggregate(w, r, q, g, x0);
    w->count(ZLMI_PRESOLVETYPE_PAIRWISE_CON_LINEAR_DEPENDENCY_DETECTION);
    return true;
  };
  constexpr int32_t maxfailures = 300;
  for (auto &[h, rows] : buckets)
    for (size_t a = 0; a < rows.size() && !w->infeasible; ++a) {
      int32_t failures = 0;
      for (size_t b = a + 1; b < rows.size() && !w->infeasible; ++b) {
        const int32_t r1 = rows[a], r2 = rows[b];
        if (!w->rowalive[r1]) break;
        if (!w->rowalive[r2] || single[r2] < 0) continue;
        const double x = coreratio(r1, r2);
        if (x == 0.0) {
          if (++failures > maxfailures) break;
          continue;
        }
        if (apply(r1, r2, x) || apply(r2, r1, 1.0 / x)) {
          single[r1] = single[r2] = -1;
          break;
        }
      }
    }
}

// The dominated columns, with the cliques of the live rows' binaries when
// the object's switch domcliques is on.
void dominatedcols(work *w)
{
  std::vector<int32_t> fixed;
  const int64_t moved = w->domcols.moved;
  ZLMI_domcols_problem dp = view(w);
  ZLMI_relations rels;
  if (w->pre.domcliques && w->domcols.enabled) {
    ZLMI_prob rows;
    rows.numvar = w->n;
    rows.isint = w->isint;
    std::vector<int32_t> origin;
    ZLMI_presolve_liverows(*w, &rows, &origin);
    ZLMI_cliquetable cliques;
    ZLMI_relations_reset(&rels, w->n);
    ZLMI_cliquetable_build(&cliques, rows, w->lb.data(), w->ub.data(), &rels);
    dp.cliques = &rels;
  }
  ZLMI_presolve_domcols(dp, w->s, &w->domcols, &fixed);
  w->count(ZLMI_PRESOLVETYPE_PAIRWISE_DOMINATED_COLUMNS,
           static_cast<int64_t>(fixed.size()) + w->domcols.moved - moved);
  for (int32_t j : fixed) ZLMI_presolve_removefixed(w, j);
}

// Whether the debug token for the presolve's statistics is present.
bool printing(const work &w) { return ZLMI_settings_hasdebugswitch(w.s, "presolve_stat"); }

// The variable pass with the tightening of redundant bounds.
void columnpass(work *w)
{
  ZLMI_presolve_varpass(w);
  if (!w->infeasible) redundantbounds(w);
}

// The row rounds of one presolve round. With the queue: the marked rows
// (not void) join the queue in position order, then outer rounds (at most
// 51) run inner rounds of the row pass and the objective cutoff against a
// known solution's value while they mark rows, and then the column pass,
// while it marks rows. Each inner round and each column pass counts as one
// call (and prints the statistics since the last print with the debug
// token). Without the queue: the row pass and the cutoff, with the
// object's repetition switch on again while they change the problem (at
// most 50 times).
void ZLMI_presolve_rowrounds(work *w, double cutoff)
{
  if (!w->pre.queuerows) {
    constexpr int32_t maxrepeats = 50;
    for (int32_t k = 0;; ++k) {
      const int64_t before = w->changes;
      ZLMI_presolve_rowpass(w);
      ZLMI_presolve_objcutoff(w, cutoff);
      ZLMI_presolve_implications(w);
      if (w->infeasible || !w->pre.repeatrowpass || w->changes == before || k == maxrepeats) return;
    }
  }
  notechanges(w);
  auto &queue = w->pre.rowqueue;
  queue.clear();
  queue.shrink_to_fit();
  for (int32_t i = 0; i < w->m; ++i)
    if (w->rowalive[i] && w->rowmodified[i] && !ZLMI_con_isvoid(*w, i)) queue.push_back(i);
  w->queueing = true;
  const bool print = printing(*w);
  for (int32_t budget = 50; !w->infeasible;) {
    ZLMI_prob_setchanged(w, false);
    do {
      ZLMI_prob_setchanged(w, false);
      ZLMI_presolve_rowpass(w);
      ZLMI_presolve_objcutoff(w, cutoff);
      ZLMI_presolve_implications(w);
      notechanges(w);
      if (w->infeasible) break;
      if (print) ZLMI_presolve_printstats(&w->pre, false);
      ++w->pre.nsinglecalls;
    } while (ZLMI_prob_ischanged(*w));
    if (w->infeasible) break;
    columnpass(w);
    notechanges(w);
    if (print) ZLMI_presolve_printstats(&w->pre, false);
    ++w->pre.nsinglecalls;
    if (!ZLMI_prob_ischanged(*w) || budget-- == 0) break;
  }
  w->queueing = false;
}

// The dual aggregations of the rows of two entries that the two-row bound
// tightening found: the other variable y keeps within the bounds that the
// pair implies for its term (by more than the bound-improvement threshold
// tighter than its own, with a slack for the relaxation's rounding), and
// with them x may absorb every value of y's term; then y takes these
// bounds and the row's dual aggregation replaces x. Rows changed since,
// or whose test fails, keep y's bounds.
void pairaggregate(work *w)
{
  for (const ZLMI_pairwise_state::candidate &cand : w->pairwise.candidates) {
    const int32_t i = cand.row, x = cand.x, y = cand.y;
    if (w->infeasible) return;
    if (!w->rowalive[i] || w->rind[i].size() != 2 || w->rlo[i] == w->rup[i]) continue;
    if (entryof(w->rind[i], x) == w->rind[i].size() || entryof(w->rind[i], y) == w->rind[i].size())
      continue;
    if (!w->colalive[x] || !w->colalive[y] || w->conic[x] || w->conic[y]) continue;
    const double tau = w->s.minboundchange;
    double lo = cand.lb - 1e-12 * std::max(1.0, std::fabs(cand.lb));
    double up = cand.ub + 1e-12 * std::max(1.0, std::fabs(cand.ub));
    if (w->isint[y]) {
      lo = std::ceil(lo - w->s.feastol);
      up = std::floor(up + w->s.feastol);
    }
    lo = lo > w->lb[y] + tau ? lo : w->lb[y];
    up = up < w->ub[y] - tau ? up : w->ub[y];
    if (lo > up || (lo == w->lb[y] && up == w->ub[y])) continue;
    // The relaxation's bounds keep a safety margin for its rounding, while
    // the rows keep y within the exact ones: x may leave its bounds by as
    // much as y's term by the margin.
    const size_t at = w->rind[i][0] == y ? 0 : 1;
    const double slack =
        std::fabs(w->rval[i][at]) * 1e-7 * std::max({1.0, std::fabs(lo), std::fabs(up)});
    // The test with y's new bounds, which only x may use.
    const double oldlo = w->lb[y], oldup = w->ub[y];
    w->lb[y] = lo;
    w->ub[y] = up;
    double e = 0.0;
    size_t t = 0;
    const bool ok = dualaggregatetest(w, i, x, slack, &e, &t);
    w->lb[y] = oldlo;
    w->ub[y] = oldup;
    if (!ok) continue;
    // y keeps within the values for which x = (e - b y) / a stays within
    // its bounds, which the new ones meet within the margin.
    const double a = w->rval[i][t], b = w->rval[i][1 - t];
    double ylo = (e - a * (a > 0 ? w->ub[x] : w->lb[x])) / b;
    double yup = (e - a * (a > 0 ? w->lb[x] : w->ub[x])) / b;
    if (b < 0) std::swap(ylo, yup);
    tighten(w, y, std::max(lo, ylo), std::min(up, yup), 0);
    if (w->infeasible) return;
    ZLMI_presolve_dualaggregate(w, i, x, slack);
  }
}

// The two-row bound tightening of the pairwise passes, once per run with
// the object's switch pairboundsonce.
void pairbounds(work *w)
{
  if (w->pre.pairboundsonce && w->pre.pairboundcalls > 0) return;
  ++w->pre.pairboundcalls;
  w->pairwise.followup = w->pre.pairfollowup && w->on(ZLMI_PRESOLVETYPE_CON_COEF_STRENGTHENING);
  w->pairwise.allsides = w->pre.pairallsides;
  w->pairwise.keepresiduals = w->pre.pairkeepresiduals;
  w->pairwise.collect = w->pre.pairaggregate && w->on(ZLMI_PRESOLVETYPE_CON_DUAL_AGGREGATION);
  w->pairwise.candidates.clear();
  const int64_t coefs = w->pairwise.coefs;
  w->count(ZLMI_PRESOLVETYPE_CON_DOMAIN_PROPAGATION,
           ZLMI_presolve_pairbounds(view(w), w->s, &w->pairwise));
  if (w->pairwise.infeasible) {
    w->infeasible = true;
    return;
  }
  pairaggregate(w);
  if (w->infeasible || w->pairwise.coefs == coefs) return;
  w->count(ZLMI_PRESOLVETYPE_CON_COEF_STRENGTHENING, w->pairwise.coefs - coefs);
  // Coefficients that the follow-up made vanish leave their rows; the rows
  // whose coefficients it changed wait for the row pass (which of them is
  // not known here: all of them).
  for (int32_t i = 0; i < w->m; ++i) {
    for (size_t k = w->rind[i].size(); k-- > 0;)
      if (w->rowalive[i] && w->rval[i][k] == 0.0) dropentry(w, i, k);
    if (w->pre.queuerows && w->rowalive[i]) ZLMI_con_setmodified(w, i, true);
  }
}

// The pairwise passes of one presolve round, each while its kind is
// enabled and the problem is not found infeasible: parallel rows (with the
// rows parallel apart from singletons), parallel columns, dominated
// columns (not with conic parts), and the two-row bound tightening (with
// the object's switch pairfollowup, and kind 8 enabled, with its
// coefficient tightening of the rows it tightened, counted as kind 8):
// with the queue (and the switch pairsafterrows) right after the parallel
// rows, else last and only in a round in which nothing else changed the
// problem. With the object's switch parallelrowsonce the parallel rows run
// in the first call only, with pairboundsonce the two-row bound tightening
// once (the object counts the calls of both).
void ZLMI_presolve_pairwise(work *w)
{
  const bool first = w->pre.parallelrowcalls == 0;
  if (w->on(ZLMI_PRESOLVETYPE_PAIRWISE_CON_LINEAR_DEPENDENCY_DETECTION) &&
      (first || !w->pre.parallelrowsonce)) {
    ++w->pre.parallelrowcalls;
    parallelrows(w);
    if (!w->infeasible) parallelsingletons(w);
    if (!w->infeasible) singletonequations(w);
  }
  // With the queue the row rounds before have brought the rows and columns
  // to rest, and the two-row bound tightening follows the parallel rows;
  // without it, it comes last in a round that changed nothing else.
  const bool pairs = w->on(ZLMI_PRESOLVETYPE_PAIRWISE_LPBBT);
  if (!w->infeasible && pairs && w->pre.queuerows && w->pre.pairsafterrows) pairbounds(w);
  if (!w->infeasible && w->on(ZLMI_PRESOLVETYPE_PAIRWISE_VAR_LINEAR_DEPENDENCY_DETECTION))
    parallelcols(w);
  if (!w->infeasible && !w->anyconic && w->on(ZLMI_PRESOLVETYPE_PAIRWISE_DOMINATED_COLUMNS))
    dominatedcols(w);
  if (w->infeasible || !pairs || (w->pre.queuerows && w->pre.pairsafterrows)) return;
  if (!w->pre.queuerows && w->changes != 0) return;
  pairbounds(w);
}

void ZLMI_presolve_printremoved(const work &w, int64_t nz0);

// The rounds with the queue: every live row that is not void marked, then
// rounds of the row rounds, the pairwise passes and the column pass while
// they mark rows; rounds that remove no variable and no row use up a stall
// budget of 10.
void queuedrounds(work *w, double cutoff, int64_t nz0, int32_t *rounds)
{
  w->pre.rowqueue.clear();
  for (int32_t i = 0; i < w->m; ++i)
    if (w->rowalive[i]) ZLMI_con_setmodified(w, i, !ZLMI_con_isvoid(*w, i));
  notechanges(w);
  const bool print = printing(*w);
  auto live = [w]() {
    return std::count(w->colalive.begin(), w->colalive.end(), 1) +
           std::count(w->rowalive.begin(), w->rowalive.end(), 1);
  };
  for (int32_t stall = 10; !w->infeasible;) {
    ++*rounds;
    const auto before = live();
    w->changes = 0;
    ZLMI_prob_setchanged(w, false);
    ZLMI_presolve_rowrounds(w, cutoff);
    if (!w->infeasible) ZLMI_presolve_pairwise(w);
    if (!w->infeasible) columnpass(w);
    notechanges(w);
    if (print) {
      ZLMI_presolve_printstats(&w->pre, false);
      ZLMI_presolve_printremoved(*w, nz0);
    }
    if (live() == before) --stall;
    if (!ZLMI_prob_ischanged(*w) || stall == 0) break;
  }
  // Marks left by a round cut short by the stall budget are dropped.
  if (ZLMI_prob_ischanged(*w)) {
    ZLMI_presolve_markrows(w, false);
    ZLMI_prob_setchanged(w, false);
  }
}

const char *const typenames[ZLMI_PRESOLVETYPE_NUM] = {
    "",
    "ZLMI_PRESOLVETYPE_VAR_BOUND_STRENGTHENING",
    "ZLMI_PRESOLVETYPE_VAR_FIXING",
    "ZLMI_PRESOLVETYPE_VAR_REMOVE_FIXED",
    "ZLMI_PRESOLVETYPE_VAR_REMOVE_UNUSED",
    "ZLMI_PRESOLVETYPE_VAR_REDUNDANCY_BOUND",
    "ZLMI_PRESOLVETYPE_VAR_DUAL_FIXING",
    "ZLMI_PRESOLVETYPE_VAR_SUBSTITUTE_IMPLIED_FREE",
    "ZLMI_PRESOLVETYPE_CON_COEF_STRENGTHENING",
    "ZLMI_PRESOLVETYPE_CON_BOUND_STRENGTHENING",
    "ZLMI_PRESOLVETYPE_CON_BOUND_STRENGTHENING_GCD",
    "ZLMI_PRESOLVETYPE_CON_BOUND_REDUNDANCY_DETECTION",
    "ZLMI_PRESOLVETYPE_CON_REDUNDANCY_DETECTION",
    "ZLMI_PRESOLVETYPE_CON_IMPL_INT_VAR_DETECTION",
    "ZLMI_PRESOLVETYPE_CON_MULTI_AGGREGATION",
    "ZLMI_PRESOLVETYPE_CON_REMOVE_FIXED_VARS",
    "ZLMI_PRESOLVETYPE_CON_SCALING",
    "ZLMI_PRESOLVETYPE_CON_DIOPHANTINE_REDUCTION",
    "ZLMI_PRESOLVETYPE_CON_DOMAIN_PROPAGATION",
    "ZLMI_PRESOLVETYPE_CON_PROBING",
    "ZLMI_PRESOLVETYPE_CON_DUAL_FIXING",
    "ZLMI_PRESOLVETYPE_CON_DUAL_IMPL_INT_VAR_DETECTION",
    "ZLMI_PRESOLVETYPE_CON_DUAL_AGGREGATION",
    "ZLMI_PRESOLVETYPE_CONE_REDUNDANCY_DETECTION",
    "ZLMI_PRESOLVETYPE_CONE_REMOVE_FIXED_VARS",
    "ZLMI_PRESOLVETYPE_PAIRWISE_CON_LINEAR_DEPENDENCY_DETECTION",
    "ZLMI_PRESOLVETYPE_PAIRWISE_VAR_LINEAR_DEPENDENCY_DETECTION",
    "ZLMI_PRESOLVETYPE_PAIRWISE_LPBBT",
    "ZLMI_PRESOLVETYPE_PAIRWISE_DOMINATED_COLUMNS",
    "ZLMI_PRESOLVETYPE_MANDATORY_IMPL_REDUNDANCY_DETECTION",
    "ZLMI_PRESOLVETYPE_MANDATORY_IMPL_REMOVE_VIA_IND_VAR",
    "ZLMI_PRESOLVETYPE_MANDATORY_IMPL_REMOVE_VIA_IMPL_VAR",
    "ZLMI_PRESOLVETYPE_MANDATORY_IMPL_LINEARIZE",
    "ZLMI_PRESOLVETYPE_PROBING_BOUND_IMPROVEMENTS",
    "ZLMI_PRESOLVETYPE_PROBING_BOUND_FIXED",
    "ZLMI_PRESOLVETYPE_PROBING_SUBST",
};

// What the rounds have removed so far, on standard output (debug token
// "presolve_stat"): the columns and rows out of the working problem and
// the entries gone since the start, nz0 of them.
void ZLMI_presolve_printremoved(const work &w, int64_t nz0)
{
  int32_t vars = 0, rows = 0;
  int64_t nz = 0;
  for (int32_t j = 0; j < w.n; ++j) vars += !w.colalive[j];
  for (int32_t i = 0; i < w.m; ++i) {
    rows += !w.rowalive[i];
    nz += static_cast<int64_t>(w.rind[i].size());
  }
  std::printf("Removed:\n");
  std::printf("  %-48s %d\n", "Variables", vars);
  std::printf("  %-48s %d\n", "Constraints", rows);
  std::printf("  %-48s %lld\n", "Anz", static_cast<long long>(nz0 - nz));
}

}  // namespace

void ZLMI_presolve_create(const ZLMI_settings &s, ZLMI_presolve *out)
{
  *out = ZLMI_presolve{};
  out->enabled.fill(1);
  out->enabled[0] = 0;
  out->enabled[ZLMI_PRESOLVETYPE_CON_DUAL_FIXING] = s.presolvedualfix;
  // Rows divided by their coefficients' common divisor cut the miplib3 set's
  // root gap closed from 71% to 68% and added nodes (77 to 82 in the
  // shifted mean); the scaling runs only where a caller enables it.
  out->enabled[ZLMI_PRESOLVETYPE_CON_SCALING] = 0;
  out->enabled[ZLMI_PRESOLVETYPE_VAR_SUBSTITUTE_IMPLIED_FREE] = s.presolveaggregator;
}

void ZLMI_presolve_setenabled(ZLMI_presolve *pre, int32_t kind, bool flag)
{
  if (kind > 0 && kind < ZLMI_PRESOLVETYPE_NUM) pre->enabled[kind] = flag;
}

bool ZLMI_presolve_isenabled(const ZLMI_presolve &pre, int32_t kind)
{
  return kind > 0 && kind < ZLMI_PRESOLVETYPE_NUM && pre.enabled[kind] != 0;
}

void ZLMI_presolve_addstat(ZLMI_presolve *pre, int32_t kind, int64_t n)
{
  pre->roundstats[kind] += n;
  pre->totalstats[kind] += static_cast<uint64_t>(n);
}

void ZLMI_presolve_printstats(ZLMI_presolve *pre, bool totals)
{
  std::printf("* Presolve nsinglecalls %d *\n", pre->nsinglecalls);
  for (int32_t k = 1; k < ZLMI_PRESOLVETYPE_NUM; ++k) {
    const auto v = totals ? static_cast<long long>(pre->totalstats[k])
                          : static_cast<long long>(pre->roundstats[k]);
    if (v != 0) std::printf("  %-48s %lld\n", ZLMI_presolvetype_name(k), v);
  }
  pre->roundstats.fill(0);
}

const char *ZLMI_presolvetype_name(int32_t kind)
{
  if (kind < 0 || kind >= ZLMI_PRESOLVETYPE_NUM || !typenames[kind]) return "";
  return typenames[kind];
}

void ZLMI_presolve_reduce(const ZLMI_prob &p, const ZLMI_settings &s, ZLMI_presolve_result *out,
                          double cutoff, ZLMI_presolve *pre, ZLMI_relations *rels)
{
  ZLMI_presolve own;
  if (!pre) {
    ZLMI_presolve_create(s, &own);
    pre = &own;
  }
  work w(s, *pre);
  if (rels && rels->nummodel > 0 && rels->vars.size() == static_cast<size_t>(p.numvar))
    w.rels = rels;
  ZLMI_presolve_setup(p, &w);
  if (pre->firstrun && s.presolvescalecolumns && !w.infeasible) ZLMI_presolve_scalecolumns(&w);
  const bool print = ZLMI_settings_hasdebugswitch(s, "presolve_stat");
  int32_t rounds = 0;
  if (pre->queuerows) {
    queuedrounds(&w, cutoff, p.numcon > 0 ? p.rowbeg[p.numcon] : 0, &rounds);
  }
  constexpr int32_t maxrounds = 50;
  while (!pre->queuerows && !w.infeasible && rounds < maxrounds) {
    ++rounds;
    ++pre->nsinglecalls;
    w.changes = 0;
    ZLMI_presolve_rowrounds(&w, cutoff);
    if (!w.infeasible) ZLMI_presolve_varpass(&w);
    if (!w.infeasible) redundantbounds(&w);
    if (!w.infeasible) ZLMI_presolve_pairwise(&w);
    if (print) {
      ZLMI_presolve_printstats(pre, false);
      ZLMI_presolve_printremoved(w, p.numcon > 0 ? p.rowbeg[p.numcon] : 0);
    }
    if (w.changes == 0) break;
  }
  out->infeasible = w.infeasible;
  out->rounds = rounds;
  out->stats = w.stats;
  if (w.infeasible) return;
  // Columns fixed in the last round's row pass still sit in rows; rows
  // left empty by them go after the check of their sides.
  for (int32_t j = 0; j < w.n; ++j)
    if (w.colalive[j]) ZLMI_presolve_removefixed(&w, j);
  for (int32_t i = 0; i < w.m; ++i) {
    if (!w.rowalive[i] || !w.rind[i].empty()) continue;
    if (0.0 > w.rup[i] + margin(s, w.rup[i]) || 0.0 < w.rlo[i] - margin(s, w.rlo[i])) {
      out->infeasible = true;
      return;
    }
    killrow(&w, i);
  }
  impliedintegers(&w);
  if (w.infeasible) {
    out->infeasible = true;
    out->stats = w.stats;
    return;
  }
  ZLMI_presolve_dualimplint(&w);
  out->stats = w.stats;
  out->stack = std::move(w.stack);
  buildreduced(p, w, out);
}

void ZLMI_presolve_expand(const std::vector<ZLMI_presolve_record> &stack, double *x)
{
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    if (it->kind == ZLMI_presolve_record::SUBSTITUTION) {
      double s = it->rhs;
      for (size_t k = 0; k < it->ind.size(); ++k) s -= it->val[k] * x[it->ind[k]];
      x[it->j] = s / it->aj;
      continue;
    }
    // x_j within its bounds asks r x_k in [z - ub_j, z - lb_j].
    const double z = x[it->j], r = it->ratio;
    double lo = (z - it->ubj) / r, hi = (z - it->lbj) / r;
    if (r < 0) std::swap(lo, hi);
    lo = std::max(lo, it->lbk);
    hi = std::min(hi, it->ubk);
    double xk = std::isfinite(lo) ? lo : std::isfinite(hi) ? hi : 0.0;
    if (lo > hi) xk = std::clamp(xk, it->lbk, it->ubk);
    x[it->k] = xk;
    x[it->j] = z - r * xk;
  }
}

bool ZLMI_con_crush(ZLMI_conflictrow *row, const std::vector<ZLMI_presolve_record> &stack,
                    size_t first, int32_t numvar, ZLMI_presolve_crushwork *work)
{
  std::vector<int32_t> *ind = &row->ind;
  std::vector<double> *val = &row->val;
  double *lo = &row->lo, *up = &row->up;
  std::vector<double> &coef = work->coef;
  std::vector<char> &mark = work->mark;
  std::vector<int32_t> &list = work->list;
  coef.resize(static_cast<size_t>(numvar), 0.0);
  mark.resize(static_cast<size_t>(numvar), 0);
  auto add = [&](int32_t j, double a) {
    if (!mark[j]) {
      mark[j] = 1;
      list.push_back(j);
    }
    coef[j] += a;
  };
  for (size_t k = 0; k < ind->size(); ++k) add((*ind)[k], (*val)[k]);
  // The row is sum coef x + shift.
  double shift = 0.0;
  bool crushable = true;
  for (size_t t = first; t < stack.size() && crushable; ++t) {
    const ZLMI_presolve_record &r = stack[t];
    if (r.kind == ZLMI_presolve_record::MERGE) {
      crushable = !(mark[r.j] && coef[r.j] != 0.0) && !(mark[r.k] && coef[r.k] != 0.0);
      continue;
    }
    if (!mark[r.j] || coef[r.j] == 0.0) continue;
    // x_j = (rhs - sum val x) / aj.
    const double a = coef[r.j] / r.aj;
    coef[r.j] = 0.0;
    shift += a * r.rhs;
    for (size_t k = 0; k < r.ind.size(); ++k) add(r.ind[k], -a * r.val[k]);
  }
  if (crushable) {
    ind->clear();
    val->clear();
    for (int32_t j : list)
      if (coef[j] != 0.0) {
        ind->push_back(j);
        val->push_back(coef[j]);
      }
    if (std::isfinite(*lo)) *lo -= shift;
    if (std::isfinite(*up)) *up -= shift;
  }
  for (int32_t j : list) {
    coef[j] = 0.0;
    mark[j] = 0;
  }
  list.clear();
  return crushable;
}

void ZLMI_presolve_crushpoint(const std::vector<ZLMI_presolve_record> &stack, size_t first,
                              double *x)
{
  for (size_t t = first; t < stack.size(); ++t) {
    const ZLMI_presolve_record &r = stack[t];
    if (r.kind == ZLMI_presolve_record::MERGE) {
      x[r.j] += r.ratio * x[r.k];
      x[r.k] = 0.0;
      continue;
    }
    // A record that keeps its column solves its equation for the new
    // variable there; the others' columns are empty afterwards.
    const auto self = std::find(r.ind.begin(), r.ind.end(), r.j);
    if (self == r.ind.end()) {
      x[r.j] = 0.0;
      continue;
    }
    double s = r.rhs - r.aj * x[r.j];
    for (size_t k = 0; k < r.ind.size(); ++k)
      if (r.ind[k] != r.j) s -= r.val[k] * x[r.ind[k]];
    x[r.j] = s / r.val[static_cast<size_t>(self - r.ind.begin())];
  }
}

int32_t ZLMI_presolve_maketask(zlmtaskt *task, const ZLMI_prob &r, zlmtaskt **out)
{
  *out = nullptr;
  ZLMtask_t child = nullptr;
  auto fail = [&](int32_t code) {
    ZLM_deletetask(&child);
    return ZLMI_res_from_taskres(code, __FILE__, __LINE__);
  };
  if (int32_t code = ZLM_clonetask(task, &child))
    return ZLMI_res_from_taskres(code, __FILE__, __LINE__);
  int32_t m = 0;
  if (int32_t code = ZLM_getnumcon(child, &m)) return fail(code);
  std::vector<int32_t> all(m);
  std::iota(all.begin(), all.end(), 0);
  if (int32_t code = ZLM_removecons(child, m, all.data())) return fail(code);
  if (int32_t code = ZLM_appendcons(child, r.numcon)) return fail(code);
  for (int32_t i = 0; i < r.numcon; ++i) {
    const int64_t b = r.rowbeg[i];
    const auto nz = static_cast<int32_t>(r.rowbeg[i + 1] - b);
    if (int32_t code = ZLM_putarow(child, i, nz, r.rowind.data() + b, r.rowval.data() + b))
      return fail(code);
    const bool hl = std::isfinite(r.rlo[i]), hu = std::isfinite(r.rup[i]);
    const int32_t bk = hl && hu ? (r.rlo[i] == r.rup[i] ? ZLM_BK_FX : ZLM_BK_RA)
                       : hl     ? ZLM_BK_LO
                       : hu     ? ZLM_BK_UP
                                : ZLM_BK_FR;
    if (int32_t code = ZLM_putconbound(child, i, bk, hl ? r.rlo[i] : -inf, hu ? r.rup[i] : inf))
      return fail(code);
  }
  *out = child;
  return ZLMI_RES_OK;
}

ZLMI_presolved::~ZLMI_presolved()
{
  if (task) ZLM_deletetask(&task);
}

namespace {

// Counts the nonzeros of a problem's rows.
int64_t nonzeros(const ZLMI_prob &p) { return p.numcon > 0 ? p.rowbeg[p.numcon] : 0; }

// The statistics of one run on standard output (debug token
// "presolve_stat").
void printstats(ZLMI_presolve *pre, const ZLMI_presolve_result &res, const ZLMI_prob &before,
                double seconds)
{
  ZLMI_presolve_printstats(pre, true);
  std::printf("%-50s %e\n", "Presolve time", seconds);
  // The reduced problem, with the variable-bound relations of its two-entry
  // rows and the cliques of its rows that the search will build from it.
  const ZLMI_prob &r = res.reduced;
  ZLMI_relations rels;
  ZLMI_cliquetable cliques;
  int64_t vubs = 0, vlbs = 0, members = 0;
  try {
    ZLMI_relations_reset(&rels, r.numvar);
    if (r.numcon > 0 && ZLMI_relations_derivevbs(&rels, r) == 0) {
      for (const ZLMI_var &v : rels.vars) {
        vubs += static_cast<int64_t>(v.vubs.size());
        vlbs += static_cast<int64_t>(v.vlbs.size());
      }
      ZLMI_cliquetable_build(&cliques, r, r.lb.data(), r.ub.data(), &rels);
      for (const auto &c : cliques.cliques) members += static_cast<int64_t>(c.size());
    }
  } catch (const std::bad_alloc &) {
    // The counts are a report only: what was counted stands.
  }
  ZLMI_prob_printstats(r, &rels);
  std::printf("%-50s %lld\n", "Num variable upper bounds", static_cast<long long>(vubs));
  std::printf("%-50s %lld\n", "Num variable lower bounds", static_cast<long long>(vlbs));
  int32_t vars = 0;
  for (int32_t j = 0; j < before.numvar; ++j)
    vars += before.lb[j] != before.ub[j] && res.reduced.lb[j] == res.reduced.ub[j];
  std::printf("Removed:\n");
  std::printf("  %-48s %d\n", "Variables", vars);
  std::printf("  %-48s %d\n", "Constraints", res.rowsremoved);
  std::printf("  %-48s %lld\n", "Anz",
              static_cast<long long>(nonzeros(before) - nonzeros(res.reduced)));
  std::printf("Number of cliques %lld\n Total number of clique members %lld\n",
              static_cast<long long>(ZLMI_cliquetable_getnumcliques(cliques)),
              static_cast<long long>(members));
}

// Writes the reduced problem (rows, bounds and minimized objective) to
// "presolve<n>.opf" in the working directory (debug token "dumppresolve");
// failures of the dump are dropped.
void ZLMI_presolve_dumpprob(zlmtaskt *rowtask, const ZLMI_prob &r)
{
  static std::atomic<int32_t> next{0};
  const int32_t n = next++;
  ZLMtask_t t = nullptr;
  if (ZLM_clonetask(rowtask, &t) != ZLM_RES_OK) return;
  std::vector<int32_t> bk(r.numvar);
  for (int32_t j = 0; j < r.numvar; ++j) {
    const bool hl = std::isfinite(r.lb[j]), hu = std::isfinite(r.ub[j]);
    bk[j] = hl && hu ? (r.lb[j] == r.ub[j] ? ZLM_BK_FX : ZLM_BK_RA)
            : hl     ? ZLM_BK_LO
            : hu     ? ZLM_BK_UP
                     : ZLM_BK_FR;
  }
  char name[64];
  std::snprintf(name, sizeof name, "presolve%d%s", n, ".opf");
  std::printf("Dumping presolved problem to %s\n", name);
  if (ZLM_putvarboundslice(t, 0, r.numvar, bk.data(), r.lb.data(), r.ub.data()) == ZLM_RES_OK &&
      ZLM_putobjsense(t, ZLM_OBJECTIVE_SENSE_MINIMIZE) == ZLM_RES_OK &&
      ZLM_putcslice(t, 0, r.numvar, r.c.data()) == ZLM_RES_OK &&
      ZLM_putcfix(t, r.cfix) == ZLM_RES_OK &&
      ZLM_putintparam(t, ZLM_IPAR_OPF_WRITE_PARAMETERS, ZLM_ON) == ZLM_RES_OK &&
      ZLM_putintparam(t, ZLM_IPAR_OPF_WRITE_SOLUTIONS, ZLM_ON) == ZLM_RES_OK &&
      ZLM_putobjname(t, "OBJ") == ZLM_RES_OK)
    ZLM_writedata(t, name);
  ZLM_deletetask(&t);
}

}  // namespace

int32_t ZLMI_presolve_tightenbounds(const ZLMI_prob &p, const ZLMI_settings &s,
                                    std::vector<double> *lb, std::vector<double> *ub,
                                    std::vector<char> *isint, bool *infeasible)
{
  *infeasible = false;
  if (p.semidefinite || p.numvar == 0) return ZLMI_RES_OK;
  try {
    ZLMI_prob q = p;
    q.lb = *lb;
    q.ub = *ub;
    q.isint = *isint;
    for (int32_t i = 0; i < q.numcon; ++i)
      if (!q.rowlinear[static_cast<size_t>(i)]) {
        q.rlo[static_cast<size_t>(i)] = -std::numeric_limits<double>::infinity();
        q.rup[static_cast<size_t>(i)] = std::numeric_limits<double>::infinity();
        q.rowlinear[static_cast<size_t>(i)] = 1;
      }
    std::fill(q.c.begin(), q.c.end(), 0.0);
    q.quadobj = q.quadcon = false;
    ZLMI_presolve pre;
    ZLMI_presolve_create(s, &pre);
    for (int32_t k = 1; k < ZLMI_PRESOLVETYPE_NUM; ++k) ZLMI_presolve_setenabled(&pre, k, false);
    for (const int32_t k :
         {ZLMI_PRESOLVETYPE_VAR_BOUND_STRENGTHENING, ZLMI_PRESOLVETYPE_VAR_FIXING,
          ZLMI_PRESOLVETYPE_CON_COEF_STRENGTHENING, ZLMI_PRESOLVETYPE_CON_BOUND_STRENGTHENING,
          ZLMI_PRESOLVETYPE_CON_BOUND_STRENGTHENING_GCD,
          ZLMI_PRESOLVETYPE_CON_IMPL_INT_VAR_DETECTION, ZLMI_PRESOLVETYPE_CON_DOMAIN_PROPAGATION,
          ZLMI_PRESOLVETYPE_PAIRWISE_LPBBT})
      ZLMI_presolve_setenabled(&pre, k, true);
    ZLMI_presolve_result res;
    ZLMI_presolve_reduce(q, s, &res, std::numeric_limits<double>::infinity(), &pre, nullptr);
    if (res.infeasible) {
      *infeasible = true;
      return ZLMI_RES_OK;
    }
    // A column of its own keeps its bounds in the reduced problem. A fixed
    // column taken out has its value in its record; a continuous column put
    // on a grid, x = (rhs - v z) / a, holds the grid's integer z, whose
    // bounds give x's.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> fromlo(static_cast<size_t>(p.numvar), nan),
        fromup(static_cast<size_t>(p.numvar), nan);
    // A column with more than one record (a grid's z fixed and taken out)
    // keeps the bounds it had.
    std::vector<int32_t> records(static_cast<size_t>(p.numvar), 0);
    for (const ZLMI_presolve_record &r : res.stack) ++records[static_cast<size_t>(r.j)];
    for (const ZLMI_presolve_record &r : res.stack) {
      const auto u = static_cast<size_t>(r.j);
      if (records[u] != 1 || r.kind != ZLMI_presolve_record::SUBSTITUTION || r.aj == 0.0) continue;
      if (r.ind.empty()) {
        fromlo[u] = fromup[u] = r.rhs / r.aj;
      } else if (r.ind.size() == 1 && r.ind[0] == r.j) {
        const double a = (r.rhs - r.val[0] * res.reduced.lb[u]) / r.aj,
                     b = (r.rhs - r.val[0] * res.reduced.ub[u]) / r.aj;
        fromlo[u] = std::min(a, b);
        fromup[u] = std::max(a, b);
      }
    }
    for (int32_t j = 0; j < p.numvar; ++j) {
      const auto u = static_cast<size_t>(j);
      double l = (*lb)[u], h = (*ub)[u];
      if (records[u] == 0 && res.varstatus[u] == ZLMI_VARSTA_ACTIVE) {
        l = std::max(l, res.reduced.lb[u]);
        h = std::min(h, res.reduced.ub[u]);
        if (res.reduced.isint[u]) (*isint)[u] = 1;
      } else if (!std::isnan(fromlo[u]) && !std::isnan(fromup[u])) {
        l = std::max(l, fromlo[u]);
        h = std::min(h, fromup[u]);
      }
      // Bounds that cross within the run's margins meet in the middle.
      if (l > h) l = h = std::clamp(0.5 * (l + h), (*lb)[u], (*ub)[u]);
      (*lb)[u] = l;
      (*ub)[u] = h;
    }
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_RES_OK;
}

int32_t ZLMI_presolve_reduceinplace(zlmtaskt *task, const ZLMI_settings &s, ZLMI_prob *prob,
                                    ZLMI_presolved *out, bool *infeasible, ZLMI_relations *rels,
                                    bool noparallelrows)
{
  const auto t0 = std::chrono::steady_clock::now();
  ZLMI_presolve pre;
  ZLMI_presolve_create(s, &pre);
  if (noparallelrows)
    ZLMI_presolve_setenabled(&pre, ZLMI_PRESOLVETYPE_PAIRWISE_CON_LINEAR_DEPENDENCY_DETECTION,
                             false);
  pre.firstrun = !out->active;
  // The debug token "presolve_sweeprows" brings back the row pass over
  // every row in every round.
  pre.queuerows = !ZLMI_settings_hasdebugswitch(s, "presolve_sweeprows");
  ZLMI_presolve_result res;
  if (rels && rels->nummodel > 0)
    if (int32_t r = ZLM_getdouparam(task, ZLM_DPAR_MIO_DJC_MAX_BIGM, &pre.bigmlimit))
      return ZLMI_res_from_taskres(r, __FILE__, __LINE__);
  ZLMI_presolve_reduce(*prob, s, &res, std::numeric_limits<double>::infinity(), &pre, rels);
  *infeasible = res.infeasible;
  for (int32_t k = 0; k < ZLMI_PRESOLVETYPE_NUM; ++k) out->stats[k] += res.stats[k];
  if (res.infeasible) return ZLMI_RES_OK;
  // A further run works on the reduced problem over the same variables: its
  // records follow the first run's, and its rows replace the task's anew.
  if (res.rowschanged) {
    zlmtaskt *reduced = nullptr;
    if (int32_t r = ZLMI_presolve_maketask(task, res.reduced, &reduced)) return r;
    if (out->task) ZLM_deletetask(&out->task);
    out->task = reduced;
  }
  if (ZLMI_settings_hasdebugswitch(s, "presolve_stat"))
    printstats(&pre, res, *prob,
               std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  if (s.dumppresolve) ZLMI_presolve_dumpprob(out->task ? out->task : task, res.reduced);
  out->rowsremoved += res.rowsremoved;
  out->colsremoved += res.colsremoved;
  out->stack.insert(out->stack.end(), std::make_move_iterator(res.stack.begin()),
                    std::make_move_iterator(res.stack.end()));
  if (!out->active) out->original = std::move(*prob);
  out->active = true;
  *prob = std::move(res.reduced);
  return ZLMI_RES_OK;
}

double ZLMI_presolve_violation(const ZLMI_presolved &pre, const std::vector<double> &x)
{
  if (!pre.active) return 0.0;
  std::vector<double> y(x);
  ZLMI_presolve_expand(pre.stack, y.data());
  // A problem without integer variables is judged as its completion is
  // (completesolution): relative to the size of each row.
  return ZLMI_prob_maxviol(pre.original, y.data(), pre.original.numint() == 0);
}

bool ZLMI_presolve_check(const ZLMI_presolved &pre, const ZLMI_settings &s,
                         const std::vector<double> &x)
{
  return ZLMI_presolve_violation(pre, x) <= s.feastol;
}
