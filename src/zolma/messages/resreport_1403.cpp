// Reporters of the quadratic-term, bound, objective and value error codes
// (1403-1503). Each reporter is the frame of resreport.cpp called with its
// code, its message template and its values.
#include "zolma/messages/resreport.h"

// Reports rejected quadratic terms, bounds, objective settings and floating-point data, as well as
// problem classes that cannot be combined or solved as asked. The caller decides that a value is
// bad and which code fits; the functions only bind the values to the template and pass back what
// resreport_report returns. Positions and indices are printed exactly as received, with no shift
// of base. Many parameters share the type int32_t, so an exchanged pair still compiles and shows
// up only as a misleading message.
int32_t resreport_err_inv_qobj_val(const char *, int, zlmtaskt *task, double value, int32_t position)
{
  return resreport_report(task, ZLM_RES_ERR_INV_QOBJ_VAL, "Invalid value {0} at qoval[{1}].\n", value, position);
}

int32_t resreport_err_inv_qcon_subk(const char *, int, zlmtaskt *task, int32_t value, int32_t position)
{
  return resreport_report(task, ZLM_RES_ERR_INV_QCON_SUBK, "Invalid value {0} at qcsubk[{1}].\n", value, position);
}

int32_t resreport_err_inv_qcon_subj(const char *, int, zlmtaskt *task, int32_t value, int32_t position)
{
  return resreport_report(task, ZLM_RES_ERR_INV_QCON_SUBJ, "Invalid value {0} at qcsubj[{1}].\n", value, position);
}

int32_t resreport_err_inv_qcon_val(const char *, int, zlmtaskt *task, int32_t k, int32_t i, int32_t j)
{
  // Locates the entry by constraint and matrix coordinates, not by array position as the qcsubk
  // and qcsubj reporters do. The value itself is not passed; the text says it is inf or nan.
  return resreport_report(task, ZLM_RES_ERR_INV_QCON_VAL, "Invalid value (inf or nan) in constraint {0}, quadratic element ({1},{2}).\n", k, i, j);
}

int32_t resreport_err_qcon_subi_too_small(const char *, int, zlmtaskt *task, int32_t value, int32_t position, int32_t limit)
{
  // The limit is inclusive, the smallest accepted value: -1 at position 3 with limit 0 reads
  // "Invalid value -1 at qcsubi[3]. It should be >= 0."
  return resreport_report(task, ZLM_RES_ERR_QCON_SUBI_TOO_SMALL, "Invalid value {0} at qcsubi[{1}]. It should be >= {2}.\n", value, position, limit);
}

int32_t resreport_err_qcon_subi_too_large(const char *, int, zlmtaskt *task, int32_t value, int32_t position, int32_t limit)
{
  // The limit is exclusive here: with limit 5 the value 5 is already too large and 4 is the last
  // valid one.
  return resreport_report(task, ZLM_RES_ERR_QCON_SUBI_TOO_LARGE, "Invalid value {0} at qcsubi[{1}]. It should be < {2}.\n", value, position, limit);
}

int32_t resreport_err_qobj_upper_triangle(const char *, int, zlmtaskt *task, int32_t i, int32_t j)
{
  // The upper triangle is where the column exceeds the row, so q[1,2] is refused and q[2,1] is the
  // place for that coefficient.
  return resreport_report(task, ZLM_RES_ERR_QOBJ_UPPER_TRIANGLE, "Only elements in the lower triangle of the quadratic term in the objective should be specified. The element q[{0},{1}] is in the upper triangle.\n", i, j);
}

int32_t resreport_err_qcon_upper_triangle(const char *, int, zlmtaskt *task, int32_t i, int32_t j, int32_t k)
{
  // The constraint k comes last, whereas resreport_err_inv_qcon_val takes it first. All three are
  // int32_t, so the compiler cannot catch a mix-up.
  return resreport_report(task, ZLM_RES_ERR_QCON_UPPER_TRIANGLE, "Only elements in the lower triangle of the quadratic terms should be specified. The element q[{0},{1}] is in the upper triangle of {2}th constraint is specified.\n", i, j, k);
}

int32_t resreport_err_fixed_bound_values(const char *, int, zlmtaskt *task, double lower, double upper)
{
  // Sixteen decimals in scientific form give 17 significant digits, enough to tell any two
  // distinct doubles apart. Fewer digits could print two equal-looking bounds and call them
  // different.
  return resreport_report(task, ZLM_RES_ERR_FIXED_BOUND_VALUES, "For a fixed constraint/variable the specified lower bound {0:>24.16e} and upper bound {1:>24.16e} are different.\n", lower, upper);
}

int32_t resreport_err_too_small_a_truncation_value(const char *, int, zlmtaskt *task, double value, double limit)
{
  return resreport_report(task, ZLM_RES_ERR_TOO_SMALL_A_TRUNCATION_VALUE, "A truncation value of {0} is too small. It greater or equal to {1}.\n", value, limit);
}

int32_t resreport_err_invalid_objective_sense(const char *, int, zlmtaskt *task, int32_t sense)
{
  // For a sense code that was given but is not recognised; a sense that was never given goes to
  // resreport_err_undefined_objective_sense.
  return resreport_report(task, ZLM_RES_ERR_INVALID_OBJECTIVE_SENSE, "{0} is an invalid objective sense code.\n", sense);
}

int32_t resreport_err_undefined_objective_sense(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_UNDEFINED_OBJECTIVE_SENSE, "The objective sense has not been specified before the optimization.\n");
}

int32_t resreport_err_nan_in_double_data(const char *, int, zlmtaskt *task, const char *arg)
{
  return resreport_report(task, ZLM_RES_ERR_NAN_IN_DOUBLE_DATA, "The parameter '{0}' contained an invalid floating value.\n", arg);
}

int32_t resreport_err_inf_in_double_data(const char *, int, zlmtaskt *task, const char *arg)
{
  // Infinity has its own code, apart from resreport_err_nan_in_double_data. Both name just the
  // parameter, not the offending entry.
  return resreport_report(task, ZLM_RES_ERR_INF_IN_DOUBLE_DATA, "The parameter '{0}' contained an infinite floating value.\n", arg);
}

int32_t resreport_err_invalid_cfix(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_INVALID_CFIX, "An invalid fixed term in the objective is speficied.\n");
}

int32_t resreport_err_nan_in_c(const char *, int, zlmtaskt *task, const char *name, int32_t j)
{
  return resreport_report(task, ZLM_RES_ERR_NAN_IN_C, "The objective vector c contains an invalid value for variable '{0}' ({1}).\n", name, j);
}

int32_t resreport_err_invalid_aij(const char *, int, zlmtaskt *task, const char *conname, int32_t i, const char *varname, int32_t j)
{
  return resreport_report(task, ZLM_RES_ERR_INVALID_AIJ, "The value of the A matrix element in constraint '{0}' ({1}) for variable '{2}' ({3}) is invalid.\n", conname, i, varname, j);
}

int32_t resreport_err_invalid_cj(const char *, int, zlmtaskt *task, const char *name, int32_t j)
{
  return resreport_report(task, ZLM_RES_ERR_INVALID_CJ, "The value of the c elementforvariablet '{0}' ({1}) is invalid.\n", name, j);
}

int32_t resreport_err_sym_mat_huge(const char *, int, zlmtaskt *task, double value, int32_t row, int32_t col)
{
  // The value is passed first but printed last: 1e30, 4, 2 gives "Position [4,2] =  1.0e+30",
  // padded to eight characters.
  return resreport_report(task, ZLM_RES_ERR_SYM_MAT_HUGE, "Position [{1},{2}] = {0:>8.1e} is huge in absolute size.\n", value, row, col);
}

int32_t resreport_err_mixed_conic_and_nl(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_MIXED_CONIC_AND_NL, "The problem contains both conic and nonlinear constraints.\n");
}

int32_t resreport_err_global_inv_conic_problem(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_GLOBAL_INV_CONIC_PROBLEM, "The global optimizer can only be applied to problems without semidefinite variables. This usually means the user tried to solve a mixed-integer semidefinite problem.\n");
}
