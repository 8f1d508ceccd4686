// The cones of the mixed-integer problem model: ordered lists of variables
// that must lie in a cone of one of six types, read from the task's cones.
// The model uses them to keep presolve from reductions a cone forbids and
// to tighten variable bounds through the cones; the relaxations carry the
// cones themselves.
//
// Types (members x_0, x_1, x_2, ...):
//   0 quadratic           x_0 >= |(x_1, ..., x_n)|
//   1 rotated quadratic   2 x_0 x_1 >= |(x_2, ..., x_n)|^2, x_0, x_1 >= 0
//   2 primal exponential  x_0 >= x_1 exp(x_2 / x_1), x_0, x_1 >= 0
//   3 dual exponential
//   4 primal power        x_0^a x_1^(1-a) >= |(x_2, ...)|, x_0, x_1 >= 0,
//                         a the first parameter
//   5 dual power          with the same a
#ifndef ZOLMA_CMIO_MIOCONE_H
#define ZOLMA_CMIO_MIOCONE_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cmio/include/miosett.h"

struct ZLMI_propbox;
struct mathenvt;

enum ZLMI_probconetype_e : int32_t {
  ZLMI_PROBCONE_QUAD = 0,
  ZLMI_PROBCONE_ROTATED_QUAD = 1,
  ZLMI_PROBCONE_PRIMAL_EXP = 2,
  ZLMI_PROBCONE_DUAL_EXP = 3,
  ZLMI_PROBCONE_PRIMAL_POW = 4,
  ZLMI_PROBCONE_DUAL_POW = 5,
};

struct ZLMI_probcone {
  ZLMI_probcone() = default;
  ZLMI_probcone(int32_t t, std::vector<double> p, std::vector<int32_t> m)
      : type(t), params(std::move(p)), members(std::move(m))
  {}
  int32_t type = ZLMI_PROBCONE_QUAD;
  // Taken from the problem's cone counter when the cone joins it
  // (ZLMI_prob_addcone); -1 before. A copy of the problem keeps the ids.
  int32_t id = -1;
  std::string name;              // empty: no name
  std::vector<double> params;    // power cones read a from the first
  std::vector<int32_t> members;  // variable positions, in order
  // The lifting variables of a large quadratic or rotated quadratic cone
  // (ZLMI_cone_addauxvars), positions: entry k - s belongs to member k,
  // s = 2 for the rotated cone and 1 for the quadratic one. Empty when the
  // cone has none.
  std::vector<int32_t> aux;
};

// The members of a cone: count, member k, all of them, and their
// positions written into positions (the model names a variable by its
// position).
inline int32_t ZLMI_cone_getsize(const ZLMI_probcone &cone)
{
  return static_cast<int32_t>(cone.members.size());
}
inline int32_t ZLMI_cone_getvar(const ZLMI_probcone &cone, int32_t k)
{
  return cone.members[static_cast<size_t>(k)];
}
inline const std::vector<int32_t> &ZLMI_cone_getvars(const ZLMI_probcone &cone)
{
  return cone.members;
}
void ZLMI_cone_getvarpositions(const ZLMI_probcone &cone, int32_t *positions);
// Appends a member; std::bad_alloc when out of space.
void ZLMI_cone_addvar(ZLMI_probcone *cone, int32_t j);
// Removes member k, the last member taking its place; with lifting
// variables and k >= s, entry k - s of them takes the last one's.
void ZLMI_cone_removevar(ZLMI_probcone *cone, int32_t k);
inline const std::vector<int32_t> &ZLMI_cone_getauxvars(const ZLMI_probcone &cone)
{
  return cone.aux;
}
// The first member with a lifting variable: 2 for the rotated quadratic
// cone, 1 for the others.
inline int32_t ZLMI_cone_firstlifted(const ZLMI_probcone &cone)
{
  return cone.type == ZLMI_PROBCONE_ROTATED_QUAD ? 2 : 1;
}
// The cone's name: a copy of the text, or none for a null text; the
// default name is the prefix, the type's name and the cone's id, "%s%s_%d"
// as in "xCONETYPE_QUAD_3". 1 when out of space (the name is then as it
// was).
int32_t ZLMI_cone_setname(ZLMI_probcone *cone, const char *text);
int32_t ZLMI_cone_setdefaultname(ZLMI_probcone *cone, const char *prefix);
// The name; null when the cone has none.
inline const char *ZLMI_cone_getname(const ZLMI_probcone &cone)
{
  return cone.name.empty() ? nullptr : cone.name.c_str();
}
// Whether the point x (by variable) lies within tol of the cone, its
// distance (ZLMI_cone_distance) at most tol, in *feasible; 1 (flag unset)
// when the distance is not measured.
int32_t ZLMI_cone_issolfeas(const ZLMI_probcone &cone, const double *x, double tol, bool *feasible,
                            mathenvt *menv = nullptr);

// "CONETYPE_QUAD", "CONETYPE_ROTATED_QUAD", "CONETYPE_PRIMAL_EXP",
// "CONETYPE_DUAL_EXP", "CONETYPE_PRIMAL_POW", "CONETYPE_DUAL_POW"; "" for
// another code.
const char *ZLMI_conetype_name(int32_t type);

// The principal branch W_0 (x >= -1/e) and the lower real branch W_-1
// (-1/e <= x < 0) of the Lambert W function, w e^w = x. NaN outside the
// branch's domain and when the Halley iteration does not settle, so that a
// failed evaluation never passes for a value.
double ZLMI_lambertw0(double x);
double ZLMI_lambertwm1(double x);

// The Euclidean distance of the point x (by variable) to the cone, in
// *distance. Quadratic and rotated quadratic cones in closed form; with the
// math environment menv, exponential cones of three members and power
// cones of two members or more (x_0, x_1 the weighted part, 0 < a < 1)
// through its projections. A projection that gives up still ends at a
// point of the cone, whose distance bounds the true one from above; a
// member value that is not finite is infinitely far. 1 (distance unset)
// when the cone is not measured: another type or shape, no menv, or a
// projection out of scratch space.
int32_t ZLMI_cone_distance(const ZLMI_probcone &cone, const double *x, double *distance,
                           mathenvt *menv = nullptr);

// Pulls the tail of a quadratic, rotated quadratic, primal or dual power
// cone at the point x (by variable) onto the cone when it lies outside:
// the members after the head's one (two for the other types) are scaled
// by the head's measure over their norm, x_0 for the quadratic cone,
// sqrt(2 x_0 x_1) for the rotated one, x_0^a x_1^(1-a) for the primal and
// (x_0/a)^a (x_1/(1-a))^(1-a) for the dual power cone. false, x unchanged,
// for another type, a cone with lifting variables, a head outside its
// domain, an integer tail member or a scaled value outside its bounds lb,
// ub; true when the tail lies within the cone already.
bool ZLMI_cone_pulltail(const ZLMI_probcone &cone, const std::vector<char> &isint, const double *lb,
                        const double *ub, double *x);

// Whether every point of the box lb, ub meets the quadratic or rotated
// quadratic cone within tol: its worst point (the smallest head, each tail
// entry at its largest magnitude) is within tol of the cone. A rotated cone
// of two members with nonnegative lower bounds is redundant too. false for
// the other types.
bool ZLMI_cone_isredundant(const ZLMI_probcone &cone, const double *lb, const double *ub,
                           double tol);

// The bound steps of the propagation: raise lb[j] to v (lower) or lower
// ub[j] to v. An integer variable's v is rounded inward with the settings'
// integer rounding tolerance (1e-6), a continuous one's loosened by a
// relative 1e-9. A value past the opposite bound by more than the
// feasibility tolerance sets *infeasible and changes nothing; a value that
// tightens by at most the tolerance, or a bound beyond 1e6 that was
// infinite, is dropped. changes counts the bounds set.
struct ZLMI_conebox {
  const ZLMI_settings *s = nullptr;
  const std::vector<char> *isint = nullptr;
  double *lb = nullptr, *ub = nullptr;
  int64_t changes = 0;
};
void ZLMI_cone_tightenlb(ZLMI_conebox *box, double v, int32_t j, bool *infeasible);
void ZLMI_cone_tightenub(ZLMI_conebox *box, double v, int32_t j, bool *infeasible);

// Tightens the box's bounds of the cone's members by the cone: the heads
// from below by the smallest tail the bounds allow, the tail from both
// sides by the largest head (quadratic, rotated quadratic and primal power
// cones); for the primal exponential cone x_0 from below and x_1, x_2 from
// the upper bound of x_0 (through the Lambert W function). Dual cones are
// left alone. *infeasible is set when the bounds admit no point of the cone
// (the bounds are then partly tightened and not to be used).
void ZLMI_cone_propagate(const ZLMI_probcone &cone, ZLMI_conebox *box, bool *infeasible);

// Tightens the bounds lb, ub by all cones until a round changes nothing or
// ten rounds are done; false when the bounds admit no point of some cone.
// changed, when given, receives the number of tightened bounds.
bool ZLMI_cones_propagate(const std::vector<ZLMI_probcone> &cones, const std::vector<char> &isint,
                          const ZLMI_settings &s, double *lb, double *ub, int64_t *changed);

// A conic row of the relaxation in a cone of the power family (primal or
// dual power cone, primal or dual geometric mean cone), which the model may
// not hold as a cone: its left members are nonnegative and bound the norm
// of its right members by a weighted product, so one left member at 0
// holds every right member at 0. left and right are the variables of the
// members that are single variables (coefficient 1, no constant).
struct ZLMI_powerrow {
  std::vector<int32_t> left, right;
};

// Fixes the right members of the row at 0 in the box when the upper bound of
// a left member is at most 0 (the test is exact: a left member bounded by a
// small positive value leaves the right members room that grows with a
// power of it). A right member whose bounds exclude 0 by more than the
// feasibility tolerance, or a left member held below -tolerance, leaves the
// row no point (*infeasible); one whose bound lies within the tolerance of 0
// is fixed at that bound. Bounds are set through ZLMI_var_setlb /
// ZLMI_var_setub, changes counts them. Answers a handler's error.
int32_t ZLMI_powerrow_propagate(const ZLMI_powerrow &row, const ZLMI_settings &s, ZLMI_propbox *box,
                                bool *infeasible, int64_t *changes);

// The cone stage of the propagation loop (conwatch.h; user is the stage):
// every cone propagated on the box's bounds, each tightened bound set
// through ZLMI_var_setlb or ZLMI_var_setub (no reason row), so that the rows of
// its column are queued; then the power-family rows of the relaxation, when
// given (ZLMI_powerrow_propagate). Sets *infeasible when a cone or a row
// leaves no point, and does nothing once it is set. changes counts the
// bounds set; the scratch bounds are sized on the first run. Answers a
// handler's error.
struct ZLMI_conestage {
  const std::vector<ZLMI_probcone> *cones = nullptr;
  const std::vector<char> *isint = nullptr;
  const ZLMI_settings *s = nullptr;
  std::vector<double> lb, ub;
  int64_t changes = 0;
  const std::vector<ZLMI_powerrow> *powerrows = nullptr;
};
int32_t ZLMI_conestage_run(void *user, ZLMI_propbox *box, char *infeasible);

#endif
