// Reporters of the convexity, cone and large-value error codes (1290-1391).
// Each reporter is the frame of resreport.cpp called with its code, its
// message template and its values.
#include "zolma/messages/resreport.h"

// Turns an already detected failure in convexity, cones, bounds or coefficient size into an error
// code and a readable message for one task. None of the functions tests the condition it names;
// each one pairs a ZLM_RES_ERR code with a template, hands both to resreport_report and returns
// its int32_t result unchanged. Values bind to {0}, {1} and so on by position, so the arguments
// after the template must stay in step with those numbers. The leading string and integer are
// unnamed and go no further.
int32_t resreport_err_nonlinear_equality(const char *, int, zlmtaskt *task, const char *name, int32_t i)
{
  return resreport_report(task, ZLM_RES_ERR_NONLINEAR_EQUALITY, "Nonconvex model detected. Constraint '{0}'({1}) is a nonlinear equality.\n", name, i);
}

int32_t resreport_err_nonlinear_ranged(const char *, int, zlmtaskt *task, const char *name, int32_t i)
{
  // Two finite bounds on a quadratic row would need Q to be positive semidefinite for the upper
  // one and negative semidefinite for the lower one, which only Q = 0 satisfies.
  return resreport_report(task, ZLM_RES_ERR_NONLINEAR_RANGED, "Constraint '{0}({1})' is nonlinear and ranged constraint i.e. it has finite lower and upper bound.\n", name, i);
}

int32_t resreport_err_con_q_not_psd(const char *, int, zlmtaskt *task, const char *name, int32_t i)
{
  // With an upper bound the feasible set is convex when Q is positive semidefinite. For example,
  // -x^2 <= -1 leaves |x| >= 1, two separate pieces.
  return resreport_report(task, ZLM_RES_ERR_CON_Q_NOT_PSD, "Constraint '{0}'({1}) is not convex. Q should be positive semidefinite in a constraint with finite upper bound.\n", name, i);
}

int32_t resreport_err_con_q_not_nsd(const char *, int, zlmtaskt *task, const char *name, int32_t i)
{
  // Mirror case for a lower bound: x^2 >= 1 is split in two, while -x^2 >= -1 is the interval from
  // -1 to 1.
  return resreport_report(task, ZLM_RES_ERR_CON_Q_NOT_NSD, "The constraint '{0}'({1}) is not convex. Q should be negative semidefinite for a constraint with finite lower bound.\n", name, i);
}

int32_t resreport_err_obj_q_not_psd(const char *, int, zlmtaskt *task)
{
  // Meant for minimization; the maximization counterpart is resreport_err_obj_q_not_nsd. The sense
  // is not passed, so the caller must choose between them.
  return resreport_report(task, ZLM_RES_ERR_OBJ_Q_NOT_PSD, "The quadratic coefficient matrix in the objective is not positive semidefinite as expected for a minimization problem.\n");
}

int32_t resreport_err_obj_q_not_nsd(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_OBJ_Q_NOT_NSD, "The quadratic coefficient matrix in the objective is not negative semidefinite as expected for a maximization problem.\n");
}

int32_t resreport_err_cone_index(const char *, int, zlmtaskt *task, int32_t k)
{
  return resreport_report(task, ZLM_RES_ERR_CONE_INDEX, "No cone has index '{0}'.\n", k);
}

int32_t resreport_err_cone_size(const char *, int, zlmtaskt *task, const char *rule, int32_t members, const char *type)
{
  // The caller supplies the wording of the requirement: rule "Exactly" with members 3 begins the
  // second sentence as "Exactly 3 members are required".
  return resreport_report(task, ZLM_RES_ERR_CONE_SIZE, "Wrong number of variables in the cone. {0} {1} members are required for cones of type {2}.\n", rule, members, type);
}

int32_t resreport_err_cone_overlap(const char *, int, zlmtaskt *task, const char *varname, int32_t j, const char *conename, int32_t k, const char *heldname, int32_t heldk)
{
  // The values form three name and index pairs: the variable, then one cone, then the other. Each
  // name must stay next to its own index.
  return resreport_report(task, ZLM_RES_ERR_CONE_OVERLAP, "Variable '{0}' ({1}) is a member of cone '{2}' ({3}) and cone '{4}' ({5}).\n", varname, j, conename, k, heldname, heldk);
}

int32_t resreport_err_cone_rep_var(const char *, int, zlmtaskt *task, const char *name, int32_t j)
{
  // Concerns repetition inside one cone; membership in two different cones is reported by
  // resreport_err_cone_overlap.
  return resreport_report(task, ZLM_RES_ERR_CONE_REP_VAR, "Variable '{0}' ({1}) are included multiple times in a cone.).\n", name, j);
}

int32_t resreport_err_maxnumcone(const char *, int, zlmtaskt *task, int32_t maxnumcone)
{
  return resreport_report(task, ZLM_RES_ERR_MAXNUMCONE, "The value {0} specified for maxnumcone is too small.\n", maxnumcone);
}

int32_t resreport_err_cone_type(const char *, int, zlmtaskt *task, int32_t type)
{
  return resreport_report(task, ZLM_RES_ERR_CONE_TYPE, "{0} is an invalid cone type specified.\n", type);
}

int32_t resreport_err_cone_overlap_append(const char *, int, zlmtaskt *task, const char *varname, int32_t j, const char *conename, int32_t k)
{
  return resreport_report(task, ZLM_RES_ERR_CONE_OVERLAP_APPEND, "Variable '{0}' ({1}) is a member of cone '{2}' ({3}).\n", varname, j, conename, k);
}

int32_t resreport_err_remove_cone_variable(const char *, int, zlmtaskt *task, int32_t j, const char *varname, int32_t k, const char *conename)
{
  // Indices come before names here, the reverse of the overlap reporters.
  return resreport_report(task, ZLM_RES_ERR_REMOVE_CONE_VARIABLE, "If variable {0} ('{1}') is removed, then cone {2} ('{3}') will be invalid.\n", j, varname, k, conename);
}

int32_t resreport_err_appending_too_big_cone(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_APPENDING_TOO_BIG_CONE, "Tyring to append a too big cone.\n");
}

int32_t resreport_err_cone_parameter(const char *, int, zlmtaskt *task, double par)
{
  return resreport_report(task, ZLM_RES_ERR_CONE_PARAMETER, "An invalid cone parameter value of {0} is specified.\n", par);
}

int32_t resreport_err_huge_c(const char *, int, zlmtaskt *task, double value, const char *name, int32_t j)
{
  return resreport_report(task, ZLM_RES_ERR_HUGE_C, "A huge value of {0:>.1e} has been specified in c for variable '{1}' ({2}).\n", value, name, j);
}

int32_t resreport_err_huge_aij(const char *, int, zlmtaskt *task, double value, const char *conname, int32_t i, const char *varname, int32_t j)
{
  // The value is right-aligned in eight characters with one decimal, so 2.5e20 becomes " 2.5e+20",
  // one space in front.
  return resreport_report(task, ZLM_RES_ERR_HUGE_AIJ, "The A matrix contains a huge value of {0:>8.1e} in constraint '{1}' ({2}) at variable '{3}' ({4}).\n", value, conname, i, varname, j);
}

int32_t resreport_err_duplicate_aij(const char *, int, zlmtaskt *task, const char *conname, int32_t i, const char *varname, int32_t j)
{
  return resreport_report(task, ZLM_RES_ERR_DUPLICATE_AIJ, "The A matrix element at constraint '{0}' ({1}), variable '{2}' ({3}) is specfied twice.\n", conname, i, varname, j);
}

int32_t resreport_err_lower_bound_is_a_nan(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_LOWER_BOUND_IS_A_NAN, "The lower bound specified is not a number (nan) or is not finite.\n");
}

int32_t resreport_err_upper_bound_is_a_nan(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_UPPER_BOUND_IS_A_NAN, "The upper bound specified is not a number (nan) or is not finite.\n");
}
