// Reporters of the error codes from 3051 up: sensitivity analysis, task
// copies and index conversion, symmetric matrices, file formats that cannot
// hold a problem, names and arguments, the CBF reader, the mixed-integer
// optimizer's entry, the MPS writer, conic conversion, dual and fixed
// problems, remote optimization, the checks of task data, solutions and
// precision. Each reporter is the frame of resreport.cpp called with its
// code, its message template and its values.
#include "zolma/messages/resreport.h"

// Reports failures from sensitivity analysis, matrix and name checks, file reading and writing,
// conic conversion, remote solving and the checks on affine expressions, domains and constraints
// built from them. Control goes straight through: a caller that has found the fault picks the
// reporter, which binds the values to the numbered placeholders and returns the result of
// resreport_report. Nothing is stored between calls and no value is validated on the way. Several
// reporters share the same or nearly the same text, so the code, not the wording, is what tells
// such cases apart.
int32_t resreport_err_sen_undef_name(const char *, int, zlmtaskt *task, const char *name, int32_t lineno)
{
  return resreport_report(task, ZLM_RES_ERR_SEN_UNDEF_NAME, "Name '{0}' on line {1} not defined.\n", name, lineno);
}

int32_t resreport_err_sen_index_range(const char *, int, zlmtaskt *task, int32_t index, int32_t lineno)
{
  // The offending index comes first and the line of the input second. Both are int32_t, so
  // exchanging them would point the reader to the wrong line.
  return resreport_report(task, ZLM_RES_ERR_SEN_INDEX_RANGE, "Index '{0}' out of range at line {1}.\n", index, lineno);
}

int32_t resreport_err_sen_index_invalid(const char *, int, zlmtaskt *task, int32_t first, int32_t last, int32_t lineno)
{
  return resreport_report(task, ZLM_RES_ERR_SEN_INDEX_INVALID, "The index range {0}-{1} in line {2} is invalid.\n", first, last, lineno);
}

int32_t resreport_err_sen_solution_status(const char *, int, zlmtaskt *task, int32_t solsta)
{
  // The status is printed as its numeric code, not as a name. It describes the original problem,
  // which needs an optimal solution before the analysis can start.
  return resreport_report(task, ZLM_RES_ERR_SEN_SOLUTION_STATUS, "No optimal solution found to the original problem given for sensitivity analysis. Solution status = {0}.\n", solsta);
}

int32_t resreport_err_sen_unhandled_problem_type(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_SEN_UNHANDLED_PROBLEM_TYPE, "Sensitivity analysis cannot be performed for the specified problem.\n");
}

int32_t resreport_err_identical_tasks(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_IDENTICAL_TASKS, "Some tasks related to this function call were identical. Unique tasks were expected.\n");
}

int32_t resreport_err_int64_to_int32_cast(const char *, int, zlmtaskt *task)
{
  // The value that did not fit is not passed along. The largest int32_t is 2147483647, so
  // 2147483648 is the first positive value that cannot be converted.
  return resreport_report(task, ZLM_RES_ERR_INT64_TO_INT32_CAST, "A 64 bit integer could not be cast to a 32 bit integer.\n");
}

int32_t resreport_err_no_barx_for_solution(const char *, int, zlmtaskt *task, int32_t whichsol)
{
  // Here whichsol is printed as a number. The matching report for bars has a separate code, so a
  // caller must know which of the two quantities was requested.
  return resreport_report(task, ZLM_RES_ERR_NO_BARX_FOR_SOLUTION, "There is no barx available for the solution type {0}.\n", whichsol);
}

int32_t resreport_err_no_bars_for_solution(const char *, int, zlmtaskt *task, int32_t whichsol)
{
  return resreport_report(task, ZLM_RES_ERR_NO_BARS_FOR_SOLUTION, "There is no bars available for the solution type {0}.\n", whichsol);
}

int32_t resreport_err_bar_var_dim(const char *, int, zlmtaskt *task, int32_t dim)
{
  return resreport_report(task, ZLM_RES_ERR_BAR_VAR_DIM, "The dimension {0} for a symmetric matrix variable is invalid.\n", dim);
}

int32_t resreport_err_sym_mat_invalid_row_index(const char *, int, zlmtaskt *task, int32_t i, int32_t first, int32_t end)
{
  // The range is half-open: end is the first index that is not valid. With first 0 and end 3 the
  // rows 0, 1 and 2 are accepted and 3 is refused.
  return resreport_report(task, ZLM_RES_ERR_SYM_MAT_INVALID_ROW_INDEX, "The row index {0} specified for sparse symmetric is invalid. The valid range is [{1},{2}[.\n", i, first, end);
}

int32_t resreport_err_sym_mat_invalid_col_index(const char *, int, zlmtaskt *task, int32_t j, int32_t first, int32_t end)
{
  // Column counterpart of the row check, with the same half-open range. The two have separate
  // codes, so the code alone tells which coordinate was wrong.
  return resreport_report(task, ZLM_RES_ERR_SYM_MAT_INVALID_COL_INDEX, "The column index {0} specified for sparse symmetric matrix is invalid. The valid range is [{1},{2}[.\n", j, first, end);
}

int32_t resreport_err_sym_mat_not_lower_tringular(const char *, int, zlmtaskt *task, int32_t i, int32_t j)
{
  // An entry is above the diagonal when its column exceeds its row: row 0, column 2 is refused,
  // while row 2, column 0 and the diagonal itself lie in the lower triangle.
  return resreport_report(task, ZLM_RES_ERR_SYM_MAT_NOT_LOWER_TRINGULAR, "An element in the upper triangular part at row {0} in column {1} has been specified.\n", i, j);
}

int32_t resreport_err_sym_mat_invalid_value(const char *, int, zlmtaskt *task, int32_t i, int32_t j)
{
  // Just the coordinates are reported. The value is not a parameter, so a caller who wants it
  // shown has to log it separately.
  return resreport_report(task, ZLM_RES_ERR_SYM_MAT_INVALID_VALUE, "The value specified in row {0} at column {1} is not a valid floaing value.\n", i, j);
}

int32_t resreport_err_sym_mat_duplicate(const char *, int, zlmtaskt *task, int32_t i, int32_t j, int64_t pos1, int64_t pos2)
{
  // The coordinates are 32-bit but the two positions in the entry list are 64-bit. A full lower
  // triangle of dimension 100000 holds 100000 * 100001 / 2 = 5000050000 entries, more than an
  // int32_t can count.
  return resreport_report(task, ZLM_RES_ERR_SYM_MAT_DUPLICATE, "The value ({0},{1}) in a sparse symmetric has been specified twice at position {2} and position {3}.\n", i, j, pos1, pos2);
}

int32_t resreport_err_invalid_sym_mat_dim(const char *, int, zlmtaskt *task, int32_t expected, int32_t dim)
{
  // The required dimension goes first and the one supplied second; exchanged, the message would
  // ask the user for the wrong size.
  return resreport_report(task, ZLM_RES_ERR_INVALID_SYM_MAT_DIM, "Expected a symmetric matrix of dimension {0} but the specified dimension is {1}.\n", expected, dim);
}

int32_t resreport_err_invalid_file_format_for_sym_mat(const char *, int, zlmtaskt *task)
{
  // One of a group of reporters for problems that a file format cannot hold. The format is not
  // named, and the unsupported feature is told apart by the code and the fixed sentence.
  return resreport_report(task, ZLM_RES_ERR_INVALID_FILE_FORMAT_FOR_SYM_MAT, "The specified file format does not support a problem with symmetric matrix variables.\n");
}

int32_t resreport_err_invalid_file_format_for_ranged_constraints(const char *, int, zlmtaskt *task)
{
  // A ranged constraint has finite lower and upper bounds at once, so a format that stores a
  // single bound per row has no place for it.
  return resreport_report(task, ZLM_RES_ERR_INVALID_FILE_FORMAT_FOR_RANGED_CONSTRAINTS, "The specified file format does not support a problem with ranged constraints.\n");
}

int32_t resreport_err_invalid_file_format_for_cones(const char *, int, zlmtaskt *task)
{
  // Covers the simple cones; affine conic constraints have their own reporter and code,
  // resreport_err_invalid_file_format_for_affine_conic_constraints.
  return resreport_report(task, ZLM_RES_ERR_INVALID_FILE_FORMAT_FOR_CONES, "The specified file format does not support a problem with the simple cones (deprecated).\n");
}

int32_t resreport_err_invalid_file_format_for_quadratic_terms(const char *, int, zlmtaskt *task)
{
  // Quadratic terms in the objective (QO) and in the constraints (QCQO) share this code, so it
  // does not tell which of them blocked the file.
  return resreport_report(task, ZLM_RES_ERR_INVALID_FILE_FORMAT_FOR_QUADRATIC_TERMS, "The specified file format does not support a problem with quadratic terms (QO, QCQO).\n");
}

int32_t resreport_err_invalid_file_format_for_nonlinear(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_INVALID_FILE_FORMAT_FOR_NONLINEAR, "The specified file format does not support a problem with nonlinear terms.\n");
}

int32_t resreport_err_invalid_file_format_for_disjunctive_constraints(const char *, int, zlmtaskt *task)
{
  // This message and the one for affine conic constraints also name a way out, the PTF format,
  // which the other reporters of this group do not.
  return resreport_report(task, ZLM_RES_ERR_INVALID_FILE_FORMAT_FOR_DISJUNCTIVE_CONSTRAINTS, "The file format does not support a problem with disjunctive constraints. Use the PTF format instead.\n");
}

int32_t resreport_err_invalid_file_format_for_affine_conic_constraints(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_INVALID_FILE_FORMAT_FOR_AFFINE_CONIC_CONSTRAINTS, "The file format does not support a problem with affine conic constraints. Use the PTF format instead.\n");
}

int32_t resreport_err_duplicate_constraint_names(const char *, int, zlmtaskt *task, int64_t i1, int64_t i2, const char *name)
{
  // The two indices come first and the shared name last: 2, 7, "cap" reads "Constraint number 2
  // and 7 is given the same name 'cap'."
  return resreport_report(task, ZLM_RES_ERR_DUPLICATE_CONSTRAINT_NAMES, "Constraint number {0} and {1} is given the same name '{2}'.\n", i1, i2, name);
}

int32_t resreport_err_duplicate_variable_names(const char *, int, zlmtaskt *task, int64_t j1, int64_t j2, const char *name)
{
  return resreport_report(task, ZLM_RES_ERR_DUPLICATE_VARIABLE_NAMES, "Variable number {0} and {1} is given the same name '{2}'.\n", j1, j2, name);
}

int32_t resreport_err_duplicate_barvariable_names(const char *, int, zlmtaskt *task, int64_t j1, int64_t j2, const char *name)
{
  // Symmetric matrix variables are reported apart from scalar ones, so the numbers here are
  // indices of barvariables and not of ordinary variables.
  return resreport_report(task, ZLM_RES_ERR_DUPLICATE_BARVARIABLE_NAMES, "Barvariable number {0} and {1} is given the same name '{2}'.\n", j1, j2, name);
}

int32_t resreport_err_duplicate_cone_names(const char *, int, zlmtaskt *task, int64_t k1, int64_t k2, const char *name)
{
  return resreport_report(task, ZLM_RES_ERR_DUPLICATE_CONE_NAMES, "Cones number {0} and {1} are given the same name '{2}'.\n", k1, k2, name);
}

int32_t resreport_err_duplicate_djc_names(const char *, int, zlmtaskt *task, int64_t djc1, int64_t djc2, const char *name)
{
  // The indices count disjunctive constraints. The same argument order, two indices and then the
  // name, holds for the other duplicate-name reporters.
  return resreport_report(task, ZLM_RES_ERR_DUPLICATE_DJC_NAMES, "Disjunctive constraints number {0} and {1} are given the same name '{2}'.\n", djc1, djc2, name);
}

int32_t resreport_err_non_unique_array(const char *, int, zlmtaskt *task, const char *arg)
{
  // Identifies the array by its argument name; neither the repeated value nor its positions are
  // given.
  return resreport_report(task, ZLM_RES_ERR_NON_UNIQUE_ARRAY, "Array '{0}' is not unique.\n", arg);
}

int32_t resreport_err_argument_is_too_small(const char *, int, zlmtaskt *task, int64_t value, const char *arg)
{
  // Takes the value as int64_t, so 32-bit arguments widen without loss. The bound that was missed
  // is not part of the message.
  return resreport_report(task, ZLM_RES_ERR_ARGUMENT_IS_TOO_SMALL, "The value {0} of argument '{1}' is too small.\n", value, arg);
}

int32_t resreport_err_argument_is_too_large(const char *, int, zlmtaskt *task, int64_t value, const char *arg)
{
  // Upper-side counterpart of resreport_err_argument_is_too_small, with the same order: the value
  // first, then the argument's name.
  return resreport_report(task, ZLM_RES_ERR_ARGUMENT_IS_TOO_LARGE, "The value {0} of argument '{1}' is too large.\n", value, arg);
}

int32_t resreport_err_mio_internal(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_MIO_INTERNAL, "A fatal error occurred in the mixed integer optimizer. Please contact ZOLMA support.\n");
}

int32_t resreport_err_invalid_problem_type(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_INVALID_PROBLEM_TYPE, "An invalid problem type.\n");
}

int32_t resreport_err_unhandled_solution_status(const char *, int, zlmtaskt *task, int32_t solsta)
{
  return resreport_report(task, ZLM_RES_ERR_UNHANDLED_SOLUTION_STATUS, "{0} is handled solution status.\n", solsta);
}

int32_t resreport_err_upper_triangle(const char *, int, zlmtaskt *task, int32_t i, int32_t j)
{
  // General form of the lower-triangle rule, giving a position but no matrix. The objective,
  // constraint and sparse symmetric cases have reporters of their own.
  return resreport_report(task, ZLM_RES_ERR_UPPER_TRIANGLE, "Only elements in the lower triangle should be specified however an element in position ({0},{1}) is specfied.\n", i, j);
}

int32_t resreport_err_cbf_parse(const char *, int, zlmtaskt *task, int64_t lineno)
{
  // The line number opens the message, as in "(line=12) Parse error." It is int64_t and is printed
  // as passed, so the caller decides whether counting starts at 0 or 1.
  return resreport_report(task, ZLM_RES_ERR_CBF_PARSE, "(line={0}) Parse error.\n", lineno);
}

int32_t resreport_err_cbf_obj_sense(const char *, int, zlmtaskt *task, int64_t lineno)
{
  return resreport_report(task, ZLM_RES_ERR_CBF_OBJ_SENSE, "(line={0}) An invalid objective sense is specified.\n", lineno);
}

int32_t resreport_err_cbf_no_variables(const char *, int, zlmtaskt *task, int64_t lineno)
{
  // Even though something is absent, a line is still reported: the place where the reader noticed
  // it.
  return resreport_report(task, ZLM_RES_ERR_CBF_NO_VARIABLES, "(line={0}) No variables have been specified.\n", lineno);
}

int32_t resreport_err_cbf_too_many_constraints(const char *, int, zlmtaskt *task, int64_t lineno)
{
  return resreport_report(task, ZLM_RES_ERR_CBF_TOO_MANY_CONSTRAINTS, "(line={0}) Too many constraints specified.\n", lineno);
}

int32_t resreport_err_cbf_too_many_variables(const char *, int, zlmtaskt *task, int64_t lineno)
{
  return resreport_report(task, ZLM_RES_ERR_CBF_TOO_MANY_VARIABLES, "(line={0}) Too many variables specified.\n", lineno);
}

int32_t resreport_err_cbf_no_version_specified(const char *, int, zlmtaskt *task)
{
  // Takes no line number, unlike most of its neighbours: a missing version has no line to point
  // to.
  return resreport_report(task, ZLM_RES_ERR_CBF_NO_VERSION_SPECIFIED, "No version specified.\n");
}

int32_t resreport_err_cbf_syntax(const char *, int, zlmtaskt *task, int64_t lineno)
{
  // Has a code separate from resreport_err_cbf_parse, although both carry nothing but a line
  // number.
  return resreport_report(task, ZLM_RES_ERR_CBF_SYNTAX, "(line={0}) Invalid syntax.\n", lineno);
}

int32_t resreport_err_cbf_duplicate_obj(const char *, int, zlmtaskt *task, int64_t lineno)
{
  // The OBJ, CON, VAR and INT keywords each have their own duplicate code, so a caller can tell
  // which section was repeated without reading the text.
  return resreport_report(task, ZLM_RES_ERR_CBF_DUPLICATE_OBJ, "(line={0}) Duplicate OBJ keyword.\n", lineno);
}

int32_t resreport_err_cbf_duplicate_con(const char *, int, zlmtaskt *task, int64_t lineno)
{
  return resreport_report(task, ZLM_RES_ERR_CBF_DUPLICATE_CON, "(line={0}) Duplicate CON keyword.\n", lineno);
}

int32_t resreport_err_cbf_duplicate_var(const char *, int, zlmtaskt *task, int64_t lineno)
{
  return resreport_report(task, ZLM_RES_ERR_CBF_DUPLICATE_VAR, "(line={0}) Duplicate VAR keyword.\n", lineno);
}

int32_t resreport_err_cbf_duplicate_int(const char *, int, zlmtaskt *task, int64_t lineno)
{
  return resreport_report(task, ZLM_RES_ERR_CBF_DUPLICATE_INT, "(line={0}) Duplicate INT keyword.\n", lineno);
}

int32_t resreport_err_cbf_invalid_var_type(const char *, int, zlmtaskt *task, int64_t lineno)
{
  return resreport_report(task, ZLM_RES_ERR_CBF_INVALID_VAR_TYPE, "(line={0}) Invalid variable type.\n", lineno);
}

int32_t resreport_err_cbf_invalid_con_type(const char *, int, zlmtaskt *task, int64_t lineno)
{
  return resreport_report(task, ZLM_RES_ERR_CBF_INVALID_CON_TYPE, "(line={0}) Invalid constraint type.\n", lineno);
}

int32_t resreport_err_cbf_invalid_domain_dimension(const char *, int, zlmtaskt *task, int64_t lineno)
{
  // Gives the line but not the dimension found there, so the reader has to look at the file for
  // the value.
  return resreport_report(task, ZLM_RES_ERR_CBF_INVALID_DOMAIN_DIMENSION, "(line={0}) Invalid domain dimension.\n", lineno);
}

int32_t resreport_err_cbf_duplicate_objacoord(const char *, int, zlmtaskt *task, int32_t index)
{
  // Reports the repeated index and not a line, so the duplicate must be searched for within the
  // section by its index.
  return resreport_report(task, ZLM_RES_ERR_CBF_DUPLICATE_OBJACOORD, "Index {0} is duplicate in OBJACORD.\n", index);
}

int32_t resreport_err_cbf_duplicate_bcoord(const char *, int, zlmtaskt *task, int32_t index)
{
  return resreport_report(task, ZLM_RES_ERR_CBF_DUPLICATE_BCOORD, "Index {0} is duplicate in BCOORD.\n", index);
}

int32_t resreport_err_cbf_duplicate_acoord(const char *, int, zlmtaskt *task, int32_t i, int32_t j)
{
  // An entry of this section is identified by row and column together. The same row with another
  // column is a different entry and no duplicate.
  return resreport_report(task, ZLM_RES_ERR_CBF_DUPLICATE_ACOORD, "The element in row {0} and column {1} is duplicate in ACOORD.\n", i, j);
}

int32_t resreport_err_cbf_too_few_variables(const char *, int, zlmtaskt *task, int32_t expected, int32_t got)
{
  // The announced count goes first and the count found second: 10, 8 reads "Expected 10 but got
  // only 8 variables."
  return resreport_report(task, ZLM_RES_ERR_CBF_TOO_FEW_VARIABLES, "Expected {0} but got only {1} variables.\n", expected, got);
}

int32_t resreport_err_cbf_too_few_constraints(const char *, int, zlmtaskt *task, int32_t expected, int32_t got)
{
  return resreport_report(task, ZLM_RES_ERR_CBF_TOO_FEW_CONSTRAINTS, "Expected {0} but got only {1} constraints.\n", expected, got);
}

int32_t resreport_err_cbf_too_few_ints(const char *, int, zlmtaskt *task, int32_t expected, int32_t got)
{
  // Shares its text with resreport_err_cbf_too_many_ints. The direction shows in the code and in
  // the numbers: expected 5 with 3 found belongs here, 5 with 7 found belongs there.
  return resreport_report(task, ZLM_RES_ERR_CBF_TOO_FEW_INTS, "Expected {0} ints but got {1}.\n", expected, got);
}

int32_t resreport_err_cbf_too_many_ints(const char *, int, zlmtaskt *task, int32_t expected, int32_t got)
{
  return resreport_report(task, ZLM_RES_ERR_CBF_TOO_MANY_INTS, "Expected {0} ints but got {1}.\n", expected, got);
}

int32_t resreport_err_cbf_invalid_int_index(const char *, int, zlmtaskt *task, int64_t lineno, int32_t index)
{
  // The line is 64-bit and the index 32-bit. Exchanging them would narrow the line number and
  // print each in the place of the other.
  return resreport_report(task, ZLM_RES_ERR_CBF_INVALID_INT_INDEX, "(line={0}) {1} is an invalid int index.\n", lineno, index);
}

int32_t resreport_err_cbf_unsupported(const char *, int, zlmtaskt *task, int64_t lineno)
{
  // Gives the line of the unsupported feature but not its name; the CHANGE section has a reporter
  // of its own.
  return resreport_report(task, ZLM_RES_ERR_CBF_UNSUPPORTED, "(line={0}) An unsupported feature is present.\n", lineno);
}

int32_t resreport_err_cbf_duplicate_psdvar(const char *, int, zlmtaskt *task, int64_t lineno)
{
  return resreport_report(task, ZLM_RES_ERR_CBF_DUPLICATE_PSDVAR, "(line={0}) Duplicate PSDVAR keyword.\n", lineno);
}

int32_t resreport_err_cbf_invalid_psdvar_dimension(const char *, int, zlmtaskt *task, int64_t lineno, int64_t dim)
{
  // Both values are int64_t, with the line first: 20, 0 reads "(line=20) 0 is an invalid dimension
  // for a PSDVAR variable."
  return resreport_report(task, ZLM_RES_ERR_CBF_INVALID_PSDVAR_DIMENSION, "(line={0}) {1} is an invalid dimension for a PSDVAR variable.\n", lineno, dim);
}

int32_t resreport_err_cbf_too_few_psdvar(const char *, int, zlmtaskt *task, int32_t expected, int32_t got)
{
  // Counts the semidefinite variables apart from the scalar ones, which
  // resreport_err_cbf_too_few_variables handles.
  return resreport_report(task, ZLM_RES_ERR_CBF_TOO_FEW_PSDVAR, "Expected {0} but got only {1} PSD variables.\n", expected, got);
}

int32_t resreport_err_cbf_invalid_exp_dimension(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_CBF_INVALID_EXP_DIMENSION, "Invalid dimension of a exponential cone.\n");
}

int32_t resreport_err_cbf_duplicate_pow_cones(const char *, int, zlmtaskt *task)
{
  // Concerns a repeated POWCONES section. The starred section POW*CONES is separate, so having one
  // of each is not what either duplicate message describes.
  return resreport_report(task, ZLM_RES_ERR_CBF_DUPLICATE_POW_CONES, "Multiple POWCONES specified.\n");
}

int32_t resreport_err_cbf_duplicate_pow_star_cones(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_CBF_DUPLICATE_POW_STAR_CONES, "Multiple POW*CONES specified.\n");
}

int32_t resreport_err_cbf_invalid_power(const char *, int, zlmtaskt *task, double power)
{
  // The only CBF reporter that prints a double. No width or precision is given, so the formatter's
  // default rendering applies.
  return resreport_report(task, ZLM_RES_ERR_CBF_INVALID_POWER, "{0} is an invalid power.\n", power);
}

int32_t resreport_err_cbf_power_cone_is_too_long(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_CBF_POWER_CONE_IS_TOO_LONG, "Power cone is too long.\n");
}

int32_t resreport_err_cbf_invalid_power_cone_index(const char *, int, zlmtaskt *task, int32_t index)
{
  // The index refers to the plain power cones; an index into the starred ones belongs to
  // resreport_err_cbf_invalid_power_star_cone_index.
  return resreport_report(task, ZLM_RES_ERR_CBF_INVALID_POWER_CONE_INDEX, "{0} is an invald power cone index.\n", index);
}

int32_t resreport_err_cbf_invalid_power_star_cone_index(const char *, int, zlmtaskt *task, int32_t index)
{
  return resreport_report(task, ZLM_RES_ERR_CBF_INVALID_POWER_STAR_CONE_INDEX, "{0} is an invald power star cone index.\n", index);
}

int32_t resreport_err_cbf_power_cone_mismatch(const char *, int, zlmtaskt *task, int32_t index)
{
  // The number after the # sign identifies the POWCONES entry that the cone was compared with. It
  // is printed unshifted, so it keeps the caller's base.
  return resreport_report(task, ZLM_RES_ERR_CBF_POWER_CONE_MISMATCH, "The power cone does not match POWCONES #{0}.\n", index);
}

int32_t resreport_err_cbf_power_star_cone_mismatch(const char *, int, zlmtaskt *task, int32_t index)
{
  return resreport_report(task, ZLM_RES_ERR_CBF_POWER_STAR_CONE_MISMATCH, "The power star cone does not match POW*CONES #{0}.\n", index);
}

int32_t resreport_err_cbf_invalid_number_of_cones(const char *, int, zlmtaskt *task, int32_t num)
{
  return resreport_report(task, ZLM_RES_ERR_CBF_INVALID_NUMBER_OF_CONES, "{0} is an invalid number of cones.\n", num);
}

int32_t resreport_err_cbf_invalid_dimension_of_cones(const char *, int, zlmtaskt *task, int32_t dim)
{
  // Concerns the dimension summed over the cones, while resreport_err_cbf_invalid_number_of_cones
  // concerns how many cones there are.
  return resreport_report(task, ZLM_RES_ERR_CBF_INVALID_DIMENSION_OF_CONES, "{0} is an invalid total dimension of the cones.\n", dim);
}

int32_t resreport_err_cbf_invalid_num_objacoord(const char *, int, zlmtaskt *task, int64_t lineno)
{
  // First of a run of reporters for a bad entry count in a coordinate section. They differ in code
  // and section keyword; the count itself is not passed, just its line.
  return resreport_report(task, ZLM_RES_ERR_CBF_INVALID_NUM_OBJACOORD, "(line={0}) Invalid number of OBJACOORD.\n", lineno);
}

// OBJFCOORD and OBJACOORD differ by one letter, as do their codes, so the two reporters are easily
// confused at a call.
int32_t resreport_err_cbf_invalid_num_objfcoord(const char *, int, zlmtaskt *task, int64_t lineno)
{
  return resreport_report(task, ZLM_RES_ERR_CBF_INVALID_NUM_OBJFCOORD, "(line={0}) Invalid number of OBJFCOORD.\n", lineno);
}

int32_t resreport_err_cbf_invalid_num_acoord(const char *, int, zlmtaskt *task, int64_t lineno)
{
  return resreport_report(task, ZLM_RES_ERR_CBF_INVALID_NUM_ACOORD, "(line={0}) Invalid number of ACOORD.\n", lineno);
}

int32_t resreport_err_cbf_invalid_num_bcoord(const char *, int, zlmtaskt *task, int64_t lineno)
{
  return resreport_report(task, ZLM_RES_ERR_CBF_INVALID_NUM_BCOORD, "(line={0}) Invalid number of BCOORD.\n", lineno);
}

// FCOORD belongs to the constraints, whereas OBJFCOORD belongs to the objective; a bad count in
// either has its own code.
int32_t resreport_err_cbf_invalid_num_fcoord(const char *, int, zlmtaskt *task, int64_t lineno)
{
  return resreport_report(task, ZLM_RES_ERR_CBF_INVALID_NUM_FCOORD, "(line={0}) Invalid number of FCOORD.\n", lineno);
}

int32_t resreport_err_cbf_invalid_num_hcoord(const char *, int, zlmtaskt *task, int64_t lineno)
{
  return resreport_report(task, ZLM_RES_ERR_CBF_INVALID_NUM_HCOORD, "(line={0}) Invalid number of HCOORD.\n", lineno);
}

int32_t resreport_err_cbf_invalid_num_dcoord(const char *, int, zlmtaskt *task, int64_t lineno)
{
  return resreport_report(task, ZLM_RES_ERR_CBF_INVALID_NUM_DCOORD, "(line={0}) Invalid number of DCOORD.\n", lineno);
}

int32_t resreport_err_cbf_expected_a_keyword(const char *, int, zlmtaskt *task, int64_t lineno)
{
  // Raised for a line where a section name was due. What stood there instead is not quoted.
  return resreport_report(task, ZLM_RES_ERR_CBF_EXPECTED_A_KEYWORD, "(line={0}) Expected a keyword.\n", lineno);
}

int32_t resreport_err_cbf_invalid_num_psdcon(const char *, int, zlmtaskt *task, int64_t lineno)
{
  return resreport_report(task, ZLM_RES_ERR_CBF_INVALID_NUM_PSDCON, "(line={0}) Invalid number of PSDCON.\n", lineno);
}

int32_t resreport_err_cbf_duplicate_psdcon(const char *, int, zlmtaskt *task, int64_t lineno)
{
  // A second PSDCON section is told apart from a bad count or dimension within one, which have
  // separate codes.
  return resreport_report(task, ZLM_RES_ERR_CBF_DUPLICATE_PSDCON, "(line={0}) Duplicate PSDCON keyword.\n", lineno);
}

int32_t resreport_err_cbf_invalid_dimension_of_psdcon(const char *, int, zlmtaskt *task, int64_t lineno)
{
  return resreport_report(task, ZLM_RES_ERR_CBF_INVALID_DIMENSION_OF_PSDCON, "(line={0}) Invalid PSDCON dimmension.\n", lineno);
}

int32_t resreport_err_cbf_invalid_psdcon_index(const char *, int, zlmtaskt *task, int64_t coord, int64_t value)
{
  // The coordinate is passed first but printed last: coord 4 and value 9 read "Invalid PSDCON of 9
  // at coordinate 4." Both are int64_t, so a swap would compile and mislead.
  return resreport_report(task, ZLM_RES_ERR_CBF_INVALID_PSDCON_INDEX, "Invalid PSDCON of {1} at coordinate {0}.\n", coord, value);
}

int32_t resreport_err_cbf_invalid_psdcon_variable_index(const char *, int, zlmtaskt *task, int64_t coord, int64_t value)
{
  // Same crossed order as the PSDCON index report: coordinate first in the call, value first in
  // the text. This one concerns the variable index of the entry.
  return resreport_report(task, ZLM_RES_ERR_CBF_INVALID_PSDCON_VARIABLE_INDEX, "Invalid PSDCON variable index of {1} at coordinate {0}.\n", coord, value);
}

int32_t resreport_err_cbf_invalid_psdcon_block_index(const char *, int, zlmtaskt *task, int64_t coord, int64_t value)
{
  // Third of the PSDCON index reports, for the block index. The three take the same argument
  // types, so only the chosen function says which part of the entry was wrong.
  return resreport_report(task, ZLM_RES_ERR_CBF_INVALID_PSDCON_BLOCK_INDEX, "Invalid PSDCON block index of {1} at coordinate {0}.\n", coord, value);
}

int32_t resreport_err_cbf_invalid_index(const char *, int, zlmtaskt *task, int64_t value)
{
  // Carries neither line nor section; where a more specific index reporter fits, it tells the user
  // more.
  return resreport_report(task, ZLM_RES_ERR_CBF_INVALID_INDEX, "Invalid index value of {0}.\n", value);
}

int32_t resreport_err_cbf_unsupported_change(const char *, int, zlmtaskt *task)
{
  // Names the refused section outright and gives no line, unlike resreport_err_cbf_unsupported,
  // which gives a line but no name.
  return resreport_report(task, ZLM_RES_ERR_CBF_UNSUPPORTED_CHANGE, "The CHANGE section is not supported.\n");
}

int32_t resreport_err_mio_invalid_root_optimizer(const char *, int, zlmtaskt *task)
{
  // The root relaxation and the later nodes of a branch-and-bound search can use different
  // optimizers, so each choice has its own code.
  return resreport_report(task, ZLM_RES_ERR_MIO_INVALID_ROOT_OPTIMIZER, "An invalid root optimizer was selected for the problem type.\n");
}

int32_t resreport_err_mio_invalid_node_optimizer(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_MIO_INVALID_NODE_OPTIMIZER, "An invalid node optimizer was selected for the problem type.\n");
}

int32_t resreport_err_mps_write_cplex_invalid_cone_type(const char *, int, zlmtaskt *task, int32_t type)
{
  // The cone type is printed as its numeric code within quotes. It is a failure of writing, not of
  // reading.
  return resreport_report(task, ZLM_RES_ERR_MPS_WRITE_CPLEX_INVALID_CONE_TYPE, "An invalid cone type ('{0}') occurs when writing a CPLEX formatted MPS file.\n", type);
}

int32_t resreport_err_toconic_constr_q_not_psd(const char *, int, zlmtaskt *task, int64_t i)
{
  // Gives the constraint by 64-bit index alone; resreport_err_con_q_not_psd gives a name and a
  // 32-bit index.
  return resreport_report(task, ZLM_RES_ERR_TOCONIC_CONSTR_Q_NOT_PSD, "(constraint={0}) : The matrix defining the quadratric part of constraint is not positive semidefinite.\n", i);
}

int32_t resreport_err_toconic_constraint_fx(const char *, int, zlmtaskt *task, int64_t i)
{
  // A quadratic equality is not convex: x^2 = 1 allows -1 and 1 but not their midpoint 0.
  return resreport_report(task, ZLM_RES_ERR_TOCONIC_CONSTRAINT_FX, "(constraint={0}) : The quadratic constraint is an equality, thus not convex.\n", i);
}

int32_t resreport_err_toconic_constraint_ra(const char *, int, zlmtaskt *task, int64_t i)
{
  // Two finite bounds break convexity as well: 1 <= x^2 <= 4 allows -1.5 and 1.5 but not 0, which
  // lies between them.
  return resreport_report(task, ZLM_RES_ERR_TOCONIC_CONSTRAINT_RA, "(constraint={0}) : The quadratic constraint has finite lower and upper bound, and therefore it is not convex.\n", i);
}

int32_t resreport_err_toconic_objective_not_psd(const char *, int, zlmtaskt *task)
{
  // The objective is unique within a problem, so no index is needed, in contrast to the constraint
  // reporters of this group.
  return resreport_report(task, ZLM_RES_ERR_TOCONIC_OBJECTIVE_NOT_PSD, "The objective function can not not be converted in conic form.\n");
}

int32_t resreport_err_getdual_not_available(const char *, int, zlmtaskt *task, const char *reason)
{
  // The template puts a full stop after the reason, so a reason that ends with its own would show
  // two.
  return resreport_report(task, ZLM_RES_ERR_GETDUAL_NOT_AVAILABLE, "Dualizer not available for this problem class. Reason: {0}.\n", reason);
}

int32_t resreport_err_fixing_not_possible(const char *, int, zlmtaskt *task, const char *reason)
{
  // Follows the same pattern as the dualizer report: the reason is a phrase without a closing full
  // stop.
  return resreport_report(task, ZLM_RES_ERR_FIXING_NOT_POSSIBLE, "Constructing a problem with fixed integer variables not possible. Reason: {0}.\n", reason);
}

int32_t resreport_err_server_protocol(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_SERVER_PROTOCOL, "Unexpected message or data from solver server.\n");
}

int32_t resreport_err_server_status(const char *, int, zlmtaskt *task, int32_t status, const char *reason, const char *url)
{
  // Status and reason are printed side by side, as in "503 Service Unavailable", and the requested
  // address follows in quotes. The address appears in full, just as the caller passed it.
  return resreport_report(task, ZLM_RES_ERR_SERVER_STATUS, "Server returned status: {0} {1} for '{2}'.\n", status, reason, url);
}

int32_t resreport_err_server_address(const char *, int, zlmtaskt *task, const char *address)
{
  // The address is quoted, so an empty or blank one still shows up in the message as a pair of
  // quotes.
  return resreport_report(task, ZLM_RES_ERR_SERVER_ADDRESS, "Invalid address string '{0}'\n", address);
}

int32_t resreport_err_server_certificate(const char *, int, zlmtaskt *task, const char *path)
{
  // A bad format and a bad path share this code; the printed path is what lets the user find out
  // which one applies.
  return resreport_report(task, ZLM_RES_ERR_SERVER_CERTIFICATE, "Invalid TLS certificate format or path: {0}.\n", path);
}

int32_t resreport_err_tls_fail(const char *, int, zlmtaskt *task, const char *reason)
{
  // Concerns setting TLS up, before any exchange with the server. A failed exchange is reported by
  // resreport_err_server_tls_handshake.
  return resreport_report(task, ZLM_RES_ERR_TLS_FAIL, "TLS initialization failed: {0}.\n", reason);
}

int32_t resreport_err_tls_configuration(const char *, int, zlmtaskt *task)
{
  // Fixed text with no reason, so it tells the user less than the initialization and handshake
  // reports around it.
  return resreport_report(task, ZLM_RES_ERR_TLS_CONFIGURATION, "TLS configuration failed.\n");
}

int32_t resreport_err_server_tls_handshake(const char *, int, zlmtaskt *task, const char *reason)
{
  return resreport_report(task, ZLM_RES_ERR_SERVER_TLS_HANDSHAKE, "TLS handshake failed: {0}.\n", reason);
}

int32_t resreport_err_server_version_mismatch(const char *, int, zlmtaskt *task, int32_t major, int32_t minor)
{
  // Major and minor are joined by a dot: 2, 0 prints "2.0", and swapped arguments would print
  // "0.2".
  return resreport_report(task, ZLM_RES_ERR_SERVER_VERSION_MISMATCH, "Solution file version from server is not supported: {0}.{1}\n", major, minor);
}

int32_t resreport_err_duplicate_index_in_a_sparse_matrix(const char *, int, zlmtaskt *task, int32_t i, int32_t j)
{
  return resreport_report(task, ZLM_RES_ERR_DUPLICATE_INDEX_IN_A_SPARSE_MATRIX, "The the element in row '{0}'and column '{1}' is specfied twice.\n", i, j);
}

int32_t resreport_err_duplicate_index_in_afeidx_list(const char *, int, zlmtaskt *task, int32_t afeidx)
{
  return resreport_report(task, ZLM_RES_ERR_DUPLICATE_INDEX_IN_AFEIDX_LIST, "the index  '{0}' is specified twice in an affine expression list.\n", afeidx);
}

int32_t resreport_err_duplicate_fij(const char *, int, zlmtaskt *task, int64_t afeidx, int64_t j)
{
  // The first index is the affine expression, which is the row of F, and the second is the
  // variable, which is the column.
  return resreport_report(task, ZLM_RES_ERR_DUPLICATE_FIJ, "The F matrix element at at row {0} and column {1} is specified twice.\n", afeidx, j);
}

int32_t resreport_err_invalid_fij(const char *, int, zlmtaskt *task, int64_t afeidx, int32_t j)
{
  // Gives the position but not the value: afeidx 3 and j 5 read "The value of the f[3,5] is
  // invalid."
  return resreport_report(task, ZLM_RES_ERR_INVALID_FIJ, "The value of the f[{0},{1}] is invalid.\n", afeidx, j);
}

int32_t resreport_err_huge_fij(const char *, int, zlmtaskt *task, double value, int64_t afeidx, int32_t j)
{
  // Row and column are printed without names, unlike resreport_err_huge_aij, which gives a name
  // and an index for each.
  return resreport_report(task, ZLM_RES_ERR_HUGE_FIJ, "The F matrix contains a huge value of {0:>8.1e} in row {1} and column {2}.\n", value, afeidx, j);
}

int32_t resreport_err_invalid_g(const char *, int, zlmtaskt *task, int64_t afeidx)
{
  // There is one entry of g for each affine expression, so a single index is enough to locate it.
  return resreport_report(task, ZLM_RES_ERR_INVALID_G, "The value of g in position {0} is invalid.\n", afeidx);
}

int32_t resreport_err_invalid_b(const char *, int, zlmtaskt *task, int64_t i)
{
  return resreport_report(task, ZLM_RES_ERR_INVALID_B, "The value of b in position {0} is invalid.\n", i);
}

int32_t resreport_err_domain_invalid_index(const char *, int, zlmtaskt *task, int64_t domidx, int64_t numdom)
{
  // The upper end is excluded: with numdom 5 the valid indices are 0 to 4. With numdom 0 the range
  // [0,0[ is empty and no index is valid.
  return resreport_report(task, ZLM_RES_ERR_DOMAIN_INVALID_INDEX, "The domain index '{0}' is invalid. It should belong to the range [0,{1}[.\n", domidx, numdom);
}

int32_t resreport_err_domain_dimension(const char *, int, zlmtaskt *task, int64_t dim, const char *rule, int64_t required)
{
  // The requirement is put together from a phrase and a number: "at least" with 2 ends the message
  // as "It should be at least 2."
  return resreport_report(task, ZLM_RES_ERR_DOMAIN_DIMENSION, "The dimension {0} is invalid for this domain. It should be {1} {2}.\n", dim, rule, required);
}

int32_t resreport_err_domain_dimension_psd(const char *, int, zlmtaskt *task, int64_t dim)
{
  // Takes no required size, so the message names the rejected dimension without suggesting a valid
  // one, unlike resreport_err_domain_dimension.
  return resreport_report(task, ZLM_RES_ERR_DOMAIN_DIMENSION_PSD, "The dimension {0} is invalid for a positive semi-definite cone domain.\n", dim);
}

int32_t resreport_err_not_power_domain(const char *, int, zlmtaskt *task, int64_t domidx)
{
  return resreport_report(task, ZLM_RES_ERR_NOT_POWER_DOMAIN, "The domain {0} is not a power cone domain.\n", domidx);
}

int32_t resreport_err_domain_power_invalid_alpha(const char *, int, zlmtaskt *task, int64_t k)
{
  // Here k is the position within alpha, not the exponent itself. An exponent that is a number but
  // not positive has a separate code.
  return resreport_report(task, ZLM_RES_ERR_DOMAIN_POWER_INVALID_ALPHA, "The value of alpha[{0}] is invalid.\n", k);
}

int32_t resreport_err_domain_power_negative_alpha(const char *, int, zlmtaskt *task, int64_t k)
{
  // Strictly positive excludes zero, so an exponent of 0 belongs here just as a negative one does.
  return resreport_report(task, ZLM_RES_ERR_DOMAIN_POWER_NEGATIVE_ALPHA, "The value of alpha[{0}] not strictly positive.\n", k);
}

int32_t resreport_err_domain_power_nleft(const char *, int, zlmtaskt *task, int64_t nleft, int64_t dim)
{
  // The range starts at 1 and excludes dim, which leaves at least one coordinate on each side. For
  // dim 3 the choices are 1 and 2; for dim 1 there are none.
  return resreport_report(task, ZLM_RES_ERR_DOMAIN_POWER_NLEFT, "The left dimension '{0}' is invalid. It should belong to the range [1,{1}[.\n", nleft, dim);
}

int32_t resreport_err_afe_invalid_index(const char *, int, zlmtaskt *task, int64_t afeidx, int64_t numafe)
{
  // Pass the current number of affine expressions as the second value. It is the excluded end, so
  // an index equal to it is already one too far.
  return resreport_report(task, ZLM_RES_ERR_AFE_INVALID_INDEX, "The affine expression index '{0}' is invalid. It should belong to the range [0,{1}[.\n", afeidx, numafe);
}

int32_t resreport_err_acc_invalid_index(const char *, int, zlmtaskt *task, int64_t accidx, int64_t numacc)
{
  return resreport_report(task, ZLM_RES_ERR_ACC_INVALID_INDEX, "The affine conic constraint index '{0}' is invalid. It should belong to the range [0,{1}[.\n", accidx, numacc);
}

int32_t resreport_err_acc_invalid_entry_index(const char *, int, zlmtaskt *task, int64_t k, int64_t accidx, int64_t size)
{
  // The order is entry, constraint, size: k 4, accidx 1 and size 4 says that element 4 of
  // constraint 1 lies outside [0,4[, where 3 is the last valid element.
  return resreport_report(task, ZLM_RES_ERR_ACC_INVALID_ENTRY_INDEX, "The element index '{0}' is invalid for constraint '{1}'. It should belong to the range [0,{2}[.\n", k, accidx, size);
}

int32_t resreport_err_acc_afe_domain_mismatch(const char *, int, zlmtaskt *task, int64_t numafe, int64_t dim)
{
  // Each coordinate of the domain takes one affine expression, so the two numbers must be equal: 5
  // expressions do not fill a domain of dimension 6.
  return resreport_report(task, ZLM_RES_ERR_ACC_AFE_DOMAIN_MISMATCH, "The number affine expressions is {0} and the total dimension of the domain(s) is {1} which is mismatch.\n", numafe, dim);
}

int32_t resreport_err_djc_invalid_index(const char *, int, zlmtaskt *task, int64_t djcidx, int64_t numdjc)
{
  // Uses the same half-open form as the affine conic constraint index; the code and the wording
  // say which kind of constraint was meant.
  return resreport_report(task, ZLM_RES_ERR_DJC_INVALID_INDEX, "The disjunctive constraint index '{0}' is invalid. It should belong to the range [0,{1}[.\n", djcidx, numdjc);
}

int32_t resreport_err_djc_afe_domain_mismatch(const char *, int, zlmtaskt *task, int64_t numafe, int64_t dim)
{
  // The text equals that of resreport_err_acc_afe_domain_mismatch word for word. A log reader
  // needs the code to see that a disjunctive constraint was involved.
  return resreport_report(task, ZLM_RES_ERR_DJC_AFE_DOMAIN_MISMATCH, "The number affine expressions is {0} and the total dimension of the domain(s) is {1} which is mismatch.\n", numafe, dim);
}

int32_t resreport_err_djc_invalid_term_size(const char *, int, zlmtaskt *task, int64_t size)
{
  return resreport_report(task, ZLM_RES_ERR_DJC_INVALID_TERM_SIZE, "The term size '{0}' is invalid.\n", size);
}

int32_t resreport_err_djc_domain_termsize_mismatch(const char *, int, zlmtaskt *task, int64_t numdom, int64_t size)
{
  // The term sizes say how many domains each term uses, so their sum must match the number of
  // domains. Sizes 2 and 1 need 3 domains; 4 would be a mismatch.
  return resreport_report(task, ZLM_RES_ERR_DJC_DOMAIN_TERMSIZE_MISMATCH, "The number of domains is {0} and the total term size is {1} which is mismatch.\n", numdom, size);
}

int32_t resreport_err_djc_total_num_terms_mismatch(const char *, int, zlmtaskt *task, int64_t numterm, int64_t sum)
{
  // Compares the number of terms given with the sum the caller computed; both are printed so that
  // the user can see which way they differ.
  return resreport_report(task, ZLM_RES_ERR_DJC_TOTAL_NUM_TERMS_MISMATCH, "The number of terms is {0} and the sum per domain gives {1} which is mismatch.\n", numterm, sum);
}

int32_t resreport_err_undef_solution(const char *, int, zlmtaskt *task, int32_t whichsol)
{
  // The solution is named by its numeric code, as in the barx and bars reports.
  return resreport_report(task, ZLM_RES_ERR_UNDEF_SOLUTION, "The solution with code {0} is not defined.\n", whichsol);
}

int32_t resreport_err_no_doty(const char *, int, zlmtaskt *task, int32_t whichsol)
{
  return resreport_report(task, ZLM_RES_ERR_NO_DOTY, "A doty is not available for the solution with code {0} is not defined.\n", whichsol);
}

int32_t resreport_err_sim_precision_boosting_is_unvailable(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_SIM_PRECISION_BOOSTING_IS_UNVAILABLE, "The hardware makes simplex precision boosting is unavailable.\n");
}

int32_t resreport_err_precision_unvailable(const char *, int, zlmtaskt *task, int32_t bits)
{
  // The precision is given as a number of bits and placed before the word bit, so 128 reads "The
  // 128 bit floating point precision is not available."
  return resreport_report(task, ZLM_RES_ERR_PRECISION_UNVAILABLE, "The {0} bit floating point precision is not available.\n", bits);
}
