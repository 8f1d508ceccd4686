// Reporters of the warning codes (40-981). Each reporter is the frame of resreport.cpp
// called with its code, its message template and its values.
#include "zolma/messages/resreport.h"

// The leading const char * and int have no names, so the body cannot use them and whatever a
// caller passes there has no effect. The task is forwarded without a null check, and the int32_t
// that resreport_report gives back is returned unchanged, so a caller sees the frame's result
// directly.
int32_t resreport_wrn_sim_precision_boosting_is_unvailable(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_WRN_SIM_PRECISION_BOOSTING_IS_UNVAILABLE, "Simplex precision boosting is unavailable on the platform.\n");
}

int32_t resreport_wrn_open_param_file(const char *, int, zlmtaskt *task, const char *name)
{
  // The name goes into the text as passed. It is not tested here for null or empty; an empty one
  // would leave just the two quotes in the message.
  return resreport_report(task, ZLM_RES_WRN_OPEN_PARAM_FILE, "Could not open the parameter file '{0}'.\n", name);
}

// No threshold is tested here: whatever bound arrives is reported, so the caller decides what
// counts as large. The kind is a word dropped into the sentence, and the index is printed without
// any shift of its base.
int32_t resreport_wrn_large_bound(const char *, int, zlmtaskt *task, double bound, const char *kind, const char *name, int32_t index)
{
  // The width of 8 pads short numbers on the left: 1.5e20 becomes 1.5e+20, seven characters, and
  // gets one leading space, while -1.5e20 fills the field exactly. With kind "variable", name "x1"
  // and index 0 the line ends in "for variable 'x1' (0)."
  return resreport_report(task, ZLM_RES_WRN_LARGE_BOUND, "A numerically large bound value {0:>8.1e} is specified for {1} '{2}' ({3}).\n", bound, kind, name, index);
}

int32_t resreport_wrn_large_lo_bound(const char *, int, zlmtaskt *task, double bound, const char *kind, const char *name, int32_t index)
{
  return resreport_report(task, ZLM_RES_WRN_LARGE_LO_BOUND, "A numerically large lower bound value {0:>8.1e} is specified for {1} '{2}' ({3}).\n", bound, kind, name, index);
}

int32_t resreport_wrn_large_up_bound(const char *, int, zlmtaskt *task, double bound, const char *kind, const char *name, int32_t index)
{
  return resreport_report(task, ZLM_RES_WRN_LARGE_UP_BOUND, "A numerically large upper bound value {0:>8.1e} is specified for {1} '{2}' ({3}).\n", bound, kind, name, index);
}

// The value comes last here, after name and index, whereas the bound reporters above take it
// first. The placeholders follow this order, so value is {2}.
int32_t resreport_wrn_large_con_fx(const char *, int, zlmtaskt *task, const char *name, int32_t index, double value)
{
  return resreport_report(task, ZLM_RES_WRN_LARGE_CON_FX, "The equality constraint '{0}' ({1}) is fixed to numerically large value {2:>8.1e}.\n", name, index, value);
}

int32_t resreport_wrn_large_cj(const char *, int, zlmtaskt *task, double value, const char *name, int32_t j)
{
  // The format has an alignment sign but no width, so nothing is padded: 2.5e12 prints as 2.5e+12.
  return resreport_report(task, ZLM_RES_WRN_LARGE_CJ, "A large value of {0:>.1e} has been specified in c for variable '{1}' ({2}).\n", value, name, j);
}

// Two name and index pairs follow the value, constraint first and variable second. Both pairs have
// the same types, so a call with them swapped still compiles and merely reports the wrong place.
int32_t resreport_wrn_large_aij(const char *, int, zlmtaskt *task, double value, const char *coname, int32_t i, const char *varname, int32_t j)
{
  return resreport_report(task, ZLM_RES_WRN_LARGE_AIJ, "The A matrix contains a large value of {0:>.1e} in constraint '{1}' ({2}) at variable '{3}' ({4}).\n", value, coname, i, varname, j);
}

// Both numbers are int64_t, so the compiler cannot catch them in the wrong order. A length of 300
// and a size of 256 give "length 300 is longer than the buffer of length 256"; the two are not
// compared here.
int32_t resreport_wrn_name_max_len(const char *, int, zlmtaskt *task, int64_t length, int64_t size)
{
  return resreport_report(task, ZLM_RES_WRN_NAME_MAX_LEN, "A name of length {0} is longer than the buffer of length {1} that is supposed to hold it.\n", length, size);
}

int32_t resreport_wrn_spar_max_len(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_WRN_SPAR_MAX_LEN, "A value for a string parameter is longer than the buffer that is supposed to hold it.\n");
}

int32_t resreport_wrn_mps_split_rhs_vector(const char *, int, zlmtaskt *task, const char *name)
{
  return resreport_report(task, ZLM_RES_WRN_MPS_SPLIT_RHS_VECTOR, "The RHS vector '{0}' is split into several nonadjacent parts.\n", name);
}

int32_t resreport_wrn_mps_split_ran_vector(const char *, int, zlmtaskt *task, const char *name)
{
  return resreport_report(task, ZLM_RES_WRN_MPS_SPLIT_RAN_VECTOR, "The RANGE vector '{0}' is split into several nonadjacent parts.\n", name);
}

int32_t resreport_wrn_mps_split_bou_vector(const char *, int, zlmtaskt *task, const char *name)
{
  return resreport_report(task, ZLM_RES_WRN_MPS_SPLIT_BOU_VECTOR, "The BOUNDS vector '{0}' is split into several nonadjacent parts.\n", name);
}

int32_t resreport_wrn_sol_filter(const char *, int, zlmtaskt *task, const char *filter)
{
  return resreport_report(task, ZLM_RES_WRN_SOL_FILTER, "'{0}' is an invalid solution filter is specified.\n", filter);
}

// The kind completes the phrase before the word "name": 'c7' with kind "constraint" reads "'c7' is
// an undefined constraint name."
int32_t resreport_wrn_undef_sol_file_name(const char *, int, zlmtaskt *task, const char *name, const char *kind)
{
  return resreport_report(task, ZLM_RES_WRN_UNDEF_SOL_FILE_NAME, "'{0}' is an undefined {1} name.\n", name, kind);
}

// A count of zero is not filtered out and would be reported as "0 lines", so the caller has to
// skip the call when nothing was ignored.
int32_t resreport_wrn_sol_file_ignored_con(const char *, int, zlmtaskt *task, int32_t count)
{
  return resreport_report(task, ZLM_RES_WRN_SOL_FILE_IGNORED_CON, "{0} lines in the constraint section were ignored when reading a solution file.\n", count);
}

int32_t resreport_wrn_sol_file_ignored_var(const char *, int, zlmtaskt *task, int32_t count)
{
  return resreport_report(task, ZLM_RES_WRN_SOL_FILE_IGNORED_VAR, "{0} lines in the variable section were ignored when reading a solution file.\n", count);
}

int32_t resreport_wrn_too_few_basis_vars(const char *, int, zlmtaskt *task, int32_t given, int32_t expected)
{
  // The sentence names the expected number first, so the placeholders run {1} then {0} while the
  // arguments stay in the order given, expected. With given 3 and expected 5 it reads "5 basis
  // variables are expected but only 3 basis variables are specified."
  return resreport_report(task, ZLM_RES_WRN_TOO_FEW_BASIS_VARS, "{1} basis variables are expected but only {0} basis variables are specified.\n", given, expected);
}

int32_t resreport_wrn_too_many_basis_vars(const char *, int, zlmtaskt *task, int32_t given, int32_t expected)
{
  // Same argument order as the too-few case, but here the text follows it: given 7 and expected 5
  // print as 7 specified, 5 expected.
  return resreport_report(task, ZLM_RES_WRN_TOO_MANY_BASIS_VARS, "{0} basis variables are specified but {1} are expected.\n", given, expected);
}

int32_t resreport_wrn_using_generic_names(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_WRN_USING_GENERIC_NAMES, "Generic names are used because a name is invalid.\n");
}

int32_t resreport_wrn_invalid_mps_name(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_WRN_INVALID_MPS_NAME, "A name e.g. a row name is not a valid MPS name.\n");
}

int32_t resreport_wrn_invalid_mps_obj_name(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_WRN_INVALID_MPS_OBJ_NAME, "The objective name is not a valid MPS name.\n");
}

int32_t resreport_wrn_param_name_dou(const char *, int, zlmtaskt *task, const char *name)
{
  return resreport_report(task, ZLM_RES_WRN_PARAM_NAME_DOU, "The parameter name '{0}' is not recognized as a double parameter.\n", name);
}

int32_t resreport_wrn_param_name_int(const char *, int, zlmtaskt *task, const char *name)
{
  return resreport_report(task, ZLM_RES_WRN_PARAM_NAME_INT, "The parameter name '{0}' is not recognized as an integer parameter.\n", name);
}

// The value precedes the parameter name. Both are strings, so swapping them compiles and yields a
// misleading message.
int32_t resreport_wrn_param_str_value(const char *, int, zlmtaskt *task, const char *value, const char *name)
{
  return resreport_report(task, ZLM_RES_WRN_PARAM_STR_VALUE, "The value '{0}' is not valid for parameter '{1}'.\n", value, name);
}

// The count is 64-bit while the row index is 32-bit. The last string names the matrix, and the
// first one names the row.
int32_t resreport_wrn_zeros_in_sparse_row(const char *, int, zlmtaskt *task, int64_t count, const char *name, int32_t i, const char *matrix)
{
  return resreport_report(task, ZLM_RES_WRN_ZEROS_IN_SPARSE_ROW, "{0} (nearly) zero elements are specified in sparse row '{1}'({2}) of matrix '{3}'.\n", count, name, i, matrix);
}

int32_t resreport_wrn_zeros_in_sparse_col(const char *, int, zlmtaskt *task, int64_t count, const char *name, int32_t j, const char *matrix)
{
  return resreport_report(task, ZLM_RES_WRN_ZEROS_IN_SPARSE_COL, "#{0} (nearly) zero elements are specified in sparse col '{1}' ({2}) of matrix '{3}'.\n", count, name, j, matrix);
}

int32_t resreport_wrn_presolve_outofspace(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_WRN_PRESOLVE_OUTOFSPACE, "The presolve is incomplete due to lack of space.\n");
}

int32_t resreport_wrn_presolve_primal_perturbations(const char *, int, zlmtaskt *task, int32_t count, double sum)
{
  // The sum is shown with two decimals in scientific form, so 0.00123 appears as 1.23e-03.
  return resreport_report(task, ZLM_RES_WRN_PRESOLVE_PRIMAL_PERTURBATIONS, "The bounds of the constraints and variables was perturbed. The number of perturbations is {0} and the sum of perturbations is {1:.2e}.\n", count, sum);
}

// One call describes one clashing pair. The shared name is passed once, and the two indices are
// printed in the order given.
int32_t resreport_wrn_duplicate_constraint_names(const char *, int, zlmtaskt *task, int32_t i1, int32_t i2, const char *name)
{
  return resreport_report(task, ZLM_RES_WRN_DUPLICATE_CONSTRAINT_NAMES, "Constraint number {0} and {1} is given the same name '{2}'.\n", i1, i2, name);
}

int32_t resreport_wrn_duplicate_variable_names(const char *, int, zlmtaskt *task, int32_t j1, int32_t j2, const char *name)
{
  return resreport_report(task, ZLM_RES_WRN_DUPLICATE_VARIABLE_NAMES, "Variable {0} and {1} is given the same name '{2}'.\n", j1, j2, name);
}

int32_t resreport_wrn_duplicate_barvariable_names(const char *, int, zlmtaskt *task, int32_t j1, int32_t j2, const char *name)
{
  return resreport_report(task, ZLM_RES_WRN_DUPLICATE_BARVARIABLE_NAMES, "Barvariable number {0} and {1} is given the same name '{2}'.\n", j1, j2, name);
}

int32_t resreport_wrn_duplicate_cone_names(const char *, int, zlmtaskt *task, int32_t k1, int32_t k2, const char *name)
{
  return resreport_report(task, ZLM_RES_WRN_DUPLICATE_CONE_NAMES, "Cone number {0} and {1} is given the same name '{2}'.\n", k1, k2, name);
}

int32_t resreport_wrn_no_infeasibility_report_when_matrix_variables(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_WRN_NO_INFEASIBILITY_REPORT_WHEN_MATRIX_VARIABLES, "An infeasibility report is not available when the problem contains matrix variables.\n");
}

int32_t resreport_wrn_getdual_ignores_integrality(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_WRN_GETDUAL_IGNORES_INTEGRALITY, "The task in getdualproblem contains integer variables or disjunctive constraints which will be ignored.\n");
}

int32_t resreport_wrn_no_dualizer(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_WRN_NO_DUALIZER, "No automatic dualizer is available for the specified problem.\n");
}

int32_t resreport_wrn_sym_mat_large(const char *, int, zlmtaskt *task, double value, int32_t row, int32_t col)
{
  // The value is argument 0 but is printed after the indices. Value 1e30 at row 3, column 1 gives
  // "E[3,1] = 1e+30".
  return resreport_report(task, ZLM_RES_WRN_SYM_MAT_LARGE, "E[{1},{2}] = {0} is large in absolute size.\n", value, row, col);
}

// The row index is int64_t and the column int32_t; narrowing the row would corrupt indices above
// 2147483647. Unlike the A matrix reporter, this one takes no names, so the position is given by
// indices alone.
int32_t resreport_wrn_large_fij(const char *, int, zlmtaskt *task, double value, int64_t afeidx, int32_t j)
{
  return resreport_report(task, ZLM_RES_WRN_LARGE_FIJ, "The F matrix contains a large value of {0:>.1e} in row {1} and column {2}.\n", value, afeidx, j);
}

int32_t resreport_wrn_ptf_unknown_section(const char *, int, zlmtaskt *task, int32_t lineno, int32_t colno, const char *section)
{
  return resreport_report(task, ZLM_RES_WRN_PTF_UNKNOWN_SECTION, "Skipping unknown section '{2}' in PTF file at {0}:{1}.\n", lineno, colno, section);
}
