// Inside the primal heuristics: the record of each heuristic with its run
// limits and statistics, the state that the heuristics keep over a run, the
// checked offer and the point completion that most of them end in. Only the
// heur_* sources include this header.
#ifndef ZOLMA_CMIO_HEURIMPL_H
#define ZOLMA_CMIO_HEURIMPL_H

#include <array>
#include <cstdint>
#include <vector>

#include "cmio/include/mioopt.h"
#include "cmio/include/mioutil.h"
#include "zolma.h"

enum ZLMI_heurid_e : int32_t {
  ZLMI_HEUR_TRIVIAL = 0,
  ZLMI_HEUR_SHIFTPROP,
  ZLMI_HEUR_FEASLS,
  ZLMI_HEUR_RELAXTRIAL,
  ZLMI_HEUR_SIMPLEROUND,
  ZLMI_HEUR_ZIROUND,
  ZLMI_HEUR_ROUNDROWS,
  ZLMI_HEUR_SHIFT,
  ZLMI_HEUR_MINLOCKDIVE,
  ZLMI_HEUR_NEARFRACDIVE,
  ZLMI_HEUR_UPDIVE,
  ZLMI_HEUR_VECLENDIVE,
  ZLMI_HEUR_FEASPUMP,
  ZLMI_HEUR_RENS,
  ZLMI_HEUR_RINS,
  ZLMI_HEUR_CROSSOVER,
  ZLMI_HEUR_COUNT
};

// One heuristic: its name, the limits under which it runs at nodes and its
// statistics.
struct ZLMI_heur {
  const char *name = "";
  int64_t maxfailstreak = -1;  // skipped while failstreak exceeds this (-1: never)
  int64_t maxruns = -1;  // skipped while nruns exceeds this and it never succeeded (-1: never)
  int64_t nruns = 0, nsucc = 0, failstreak = 0;
  int64_t nsols = 0;        // points it found that became the incumbent
  int64_t work = 0;         // relaxation iterations or touched entries
  double seconds = 0.0;     // time spent in its runs
  double firsttime = -1.0;  // run time at its first incumbent, -1 none
};

// What the heuristics keep over one run of the optimizer.
struct ZLMI_heurstate {
  std::array<ZLMI_heur, ZLMI_HEUR_COUNT> h;
  // uplocks: rows that block increasing a variable (a positive coefficient
  // and a finite upper bound, or a negative one and a finite lower bound);
  // downlocks: the mirror.
  std::vector<int32_t> uplocks, downlocks;
  // The last branched node, from which the next dive starts.
  bool hasnode = false;
  std::vector<double> nodelb, nodeub;
  // The last node relaxation with fractional integer variables (point and
  // reduced costs), the reference of RINS.
  std::vector<double> nodex, noderedcost;
  int32_t nodedepth = 0;
  int64_t rounds = 0;  // branch-and-bound rounds done
  // RINS: consecutive runs without improvement, relaxation work of its
  // sub-problems, the fraction of integer variables it fixes and the
  // number of adaptations of that fraction.
  int64_t rinsfails = 0, rinssubwork = 0;
  double rinsfixfrac = 0.9;
  int32_t rinsadaptations = 0;
  // The incumbents the heuristics found, best first (at most 10), the
  // parents of crossover.
  std::vector<std::vector<double>> pool;
  bool pumpdone = false;
  bool declined = false;  // set by a heuristic whose conditions to run did not hold
};

// The state of the optimizer's heuristics, made at the first call.
ZLMI_heurstate &ZLMI_heur_state(ZLMI_zlmi *o);
// Seconds left of the time limit (-1 when there is none) and whether it is
// spent.
double ZLMI_heur_timeleft(const ZLMI_zlmi *o);
bool ZLMI_heur_timeout(const ZLMI_zlmi *o);
// The linear heuristics' test of a problem they can work on.
bool ZLMI_heur_applies(const ZLMI_zlmi *o);

// Runs one heuristic under its record: skipped while its limits say so,
// then timed and counted (a run succeeds when the incumbent improved).
template <class F>
int32_t ZLMI_heur_run(ZLMI_zlmi *o, int32_t id, bool limited, F &&run)
{
  ZLMI_heur &h = ZLMI_heur_state(o).h[id];
  if (limited && ((h.maxfailstreak >= 0 && h.failstreak > h.maxfailstreak) ||
                  (h.maxruns >= 0 && h.nruns > h.maxruns && h.nsucc == 0)))
    return 0;
  if (ZLMI_heur_timeout(o)) return 0;
  const int64_t before = o->incversion;
  const double t0 = zlmi_elapsed(o);
  ZLMI_heur_state(o).declined = false;
  const int32_t r = run();
  h.seconds += zlmi_elapsed(o) - t0;
  if (r != 0 || ZLMI_heur_state(o).declined) return r;
  ++h.nruns;
  if (o->incversion != before) {
    ++h.nsucc;
    h.failstreak = 0;
  } else {
    ++h.failstreak;
  }
  return 0;
}

// Offers a point on behalf of heuristic id through the optimizer's checked
// offer; accepted (optional) tells whether it became the incumbent.
int32_t ZLMI_heur_offer(ZLMI_zlmi *o, int32_t id, const std::vector<double> &x,
                        bool *accepted = nullptr);

// Point completion: rounds the integer variables of x, repairs violated
// rows by moving variables to their bounds, moves variables to bounds that
// improve the objective without violating rows, and offers the result when
// every row holds. x is changed in place.
int32_t ZLMI_heur_trypoint(ZLMI_zlmi *o, int32_t id, std::vector<double> &x, bool polish = true);
// The change of the summed violation of variable j's rows when it moves
// from f to g with the row activities act.
double ZLMI_var_violationdelta(const ZLMI_prob &p, int32_t j, const double *act, double f,
                               double g);
// A row's violation max(a - u, l - a, 0).
double ZLMI_heur_rowviol(double act, double lo, double up);

// The heuristics.
int32_t ZLMI_heur_trivial(ZLMI_zlmi *o);
int32_t ZLMI_heur_relaxtrial(ZLMI_zlmi *o, const std::vector<double> &x);
// The rounding heuristic of a kind (ZLMI_HEUR_SIMPLEROUND to ZLMI_HEUR_SHIFT)
// on a node's relaxation point x.
int32_t ZLMI_heur_rounding(ZLMI_zlmi *o, int32_t kind, const std::vector<double> &x, bool polish);
// Lock rounding in place; true when every fractional integer was rounded.
bool ZLMI_sol_lockround(const ZLMI_prob &p, const ZLMI_settings &s, const ZLMI_heurstate &st,
                        double *x);
// A dive of a kind (ZLMI_HEUR_MINLOCKDIVE to ZLMI_HEUR_VECLENDIVE) from a
// node with bounds lb, ub and relaxation point x.
int32_t ZLMI_heur_dive(ZLMI_zlmi *o, int32_t kind, const std::vector<double> &lb,
                       const std::vector<double> &ub, const std::vector<double> &x);
int32_t ZLMI_heur_feaspump(ZLMI_zlmi *o);
int32_t ZLMI_heur_shiftprop(ZLMI_zlmi *o);
int32_t ZLMI_heur_feasls(ZLMI_zlmi *o);
int32_t ZLMI_rens_run(ZLMI_zlmi *o);
int32_t ZLMI_rins_run(ZLMI_zlmi *o);
int32_t ZLMI_crossover_run(ZLMI_zlmi *o);

// A child task of a heuristic, deleted on every path.
struct childtask {
  ZLMtask_t t = nullptr;
  childtask() = default;
  childtask(const childtask &) = delete;
  childtask &operator=(const childtask &) = delete;
  ~childtask()
  {
    if (t) ZLM_deletetask(&t);
  }
};

#endif
