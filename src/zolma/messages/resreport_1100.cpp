// Reporters of the file-format error codes (1100-1176): the failures of the
// MPS reader, the OPF reader, the LP reader and writer and the JSON reader.
// Each reporter is the frame of resreport.cpp called with its code, its
// message template and its values.
#include "zolma/messages/resreport.h"

// Carries the complaints of the format readers and the LP writer back to their callers: names,
// values or positions go in, one message is handed to resreport_report, and its result comes out
// unchanged. The MPS functions tend to identify the trouble by a name, key or field, whereas the
// OPF, LP and JSON ones usually give a line and a column. Nothing is stored between calls and no
// function relies on another having run. Line and column are neighbours of the same type, so the
// compiler does not notice when they are swapped.
int32_t resreport_err_mps_file(const char *, int, zlmtaskt *task)
{
  // This is the general MPS failure and has no values, so it tells neither the place nor the
  // cause. The reporters below with their own codes are the more precise choice where one fits.
  return resreport_report(task, ZLM_RES_ERR_MPS_FILE, "An error occurred while reading an MPS file.\n");
}

int32_t resreport_err_mps_inv_field(const char *, int, zlmtaskt *task, int32_t field)
{
  // The field is given by number and not by content; field = 4 gives "Field number 4 is invalid."
  return resreport_report(task, ZLM_RES_ERR_MPS_INV_FIELD, "Field number {0} is invalid.\n", field);
}

int32_t resreport_err_mps_inv_marker(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_MPS_INV_MARKER, "An invalid marker has been specified in the MPS file.\n");
}

int32_t resreport_err_mps_null_con_name(const char *, int, zlmtaskt *task)
{
  // There is no name to show, since the name itself is what is empty. The variable counterpart
  // below takes no value for the same reason.
  return resreport_report(task, ZLM_RES_ERR_MPS_NULL_CON_NAME, "An empty constraint name is used in an MPS file.\n");
}

int32_t resreport_err_mps_null_var_name(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_MPS_NULL_VAR_NAME, "An empty variable name is used in an MPS file.\n");
}

int32_t resreport_err_mps_undef_con_name(const char *, int, zlmtaskt *task, const char *name)
{
  // This concerns a name that is used without having been defined, in contrast to the empty names
  // above, so the name can be quoted in the message.
  return resreport_report(task, ZLM_RES_ERR_MPS_UNDEF_CON_NAME, "'{0}' is an undefined constraint name.\n", name);
}

int32_t resreport_err_mps_undef_var_name(const char *, int, zlmtaskt *task, const char *name)
{
  return resreport_report(task, ZLM_RES_ERR_MPS_UNDEF_VAR_NAME, "'{0}' is an undefined variable name.\n", name);
}

int32_t resreport_err_mps_invalid_con_key(const char *, int, zlmtaskt *task, const char *key, const char *name)
{
  // The key comes first and the constraint name second. Both are strings, so a swapped call
  // compiles and blames the name instead of the key.
  return resreport_report(task, ZLM_RES_ERR_MPS_INVALID_CON_KEY, "'{0}' is an invalid constraint key for constraint '{1}'.\n", key, name);
}

int32_t resreport_err_mps_invalid_bound_key(const char *, int, zlmtaskt *task, const char *key)
{
  // Unlike the constraint key reporter, this one does not say which variable or constraint the key
  // belongs to.
  return resreport_report(task, ZLM_RES_ERR_MPS_INVALID_BOUND_KEY, "'{0}' is an invalid bound key.\n", key);
}

int32_t resreport_err_mps_no_objective(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_MPS_NO_OBJECTIVE, "No objective was defined.\n");
}

int32_t resreport_err_mps_splitted_var(const char *, int, zlmtaskt *task, const char *name)
{
  // The entries of one column have to stand together in the file. If the entries of x1 are
  // followed by those of x2 and then by x1 again, the split variable to name here is x1.
  return resreport_report(task, ZLM_RES_ERR_MPS_SPLITTED_VAR, "The non-zero elements in a column of A for variable '{0}' is not specified consecutively.\n", name);
}

int32_t resreport_err_mps_mul_con_name(const char *, int, zlmtaskt *task, const char *name)
{
  // The text names the ROWS section itself, so this reporter suits repeated row names and not
  // repeats found in another section.
  return resreport_report(task, ZLM_RES_ERR_MPS_MUL_CON_NAME, "The constraint name '{0}' was specified multiple times in the ROWS section.\n", name);
}

int32_t resreport_err_mps_mul_qsec(const char *, int, zlmtaskt *task, const char *name)
{
  // The name is that of the constraint owning the repeated section, whereas in the CSECTION
  // reporter further down it is the name given to the sections themselves.
  return resreport_report(task, ZLM_RES_ERR_MPS_MUL_QSEC, "Multiple QSECTIONs are specified for a constraint '{0}'.\n", name);
}

int32_t resreport_err_mps_inv_sec_order(const char *, int, zlmtaskt *task, const char *section)
{
  // The message tells which section turned up, not which one was expected in its place.
  return resreport_report(task, ZLM_RES_ERR_MPS_INV_SEC_ORDER, "Section '{0}' was not expected.\n", section);
}

int32_t resreport_err_mps_mul_csec(const char *, int, zlmtaskt *task, const char *name)
{
  return resreport_report(task, ZLM_RES_ERR_MPS_MUL_CSEC, "Multiple CSECTIONs are given the name '{0}'.\n", name);
}

int32_t resreport_err_mps_cone_type(const char *, int, zlmtaskt *task, const char *type)
{
  return resreport_report(task, ZLM_RES_ERR_MPS_CONE_TYPE, "'{0}' is an invalid cone type in a CSECTION.\n", type);
}

int32_t resreport_err_mps_non_symmetric_q(const char *, int, zlmtaskt *task, const char *rowname, const char *colname)
{
  // Row and column are passed as names, not indices, and the row goes first. A swapped pair still
  // compiles and points at the mirrored element.
  return resreport_report(task, ZLM_RES_ERR_MPS_NON_SYMMETRIC_Q, "A Q matrix is not symmetric at row '{0}' and column '{1}'.\n", rowname, colname);
}

int32_t resreport_err_mps_duplicate_q_element(const char *, int, zlmtaskt *task, const char *rowname, const char *colname)
{
  // This is the repeated entry at one position, as opposed to the previous reporter, where an
  // entry and its mirror image do not agree. Both take the row name before the column name.
  return resreport_report(task, ZLM_RES_ERR_MPS_DUPLICATE_Q_ELEMENT, "An element at row '{0}' and column '{1}' is specfied twice.\n", rowname, colname);
}

int32_t resreport_err_mps_invalid_objsense(const char *, int, zlmtaskt *task, const char *sense)
{
  return resreport_report(task, ZLM_RES_ERR_MPS_INVALID_OBJSENSE, "'{0}' is an invalid objective sense.\n", sense);
}

int32_t resreport_err_mps_tab_in_field2(const char *, int, zlmtaskt *task)
{
  // The field number is part of the fixed text, so fields 2, 3 and 5 have a reporter and a code
  // each instead of sharing one with a parameter.
  return resreport_report(task, ZLM_RES_ERR_MPS_TAB_IN_FIELD2, "A tab char occurred in field 2.\n");
}

int32_t resreport_err_mps_tab_in_field3(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_MPS_TAB_IN_FIELD3, "A tab char occurred in field 3.\n");
}

int32_t resreport_err_mps_tab_in_field5(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_MPS_TAB_IN_FIELD5, "A tab char occurred in field 5.\n");
}

int32_t resreport_err_mps_invalid_obj_name(const char *, int, zlmtaskt *task, const char *name)
{
  return resreport_report(task, ZLM_RES_ERR_MPS_INVALID_OBJ_NAME, "'{0}' is an invalid objective name is specified.\n", name);
}

int32_t resreport_err_mps_invalid_indicator_constraint(const char *, int, zlmtaskt *task, int32_t i)
{
  // The constraint is identified by its index although the placeholder is quoted: i = 4 gives
  // "Constraint '4'".
  return resreport_report(task, ZLM_RES_ERR_MPS_INVALID_INDICATOR_CONSTRAINT, "Constraint '{0}' is an invalid indicator constraint.\n", i);
}

int32_t resreport_err_mps_invalid_indicator_variable(const char *, int, zlmtaskt *task, const char *name, int32_t j)
{
  // The variable is given both by name and by index, in that order. With "b1" and 6 the text
  // begins: Variable 'b1' (index=6).
  return resreport_report(task, ZLM_RES_ERR_MPS_INVALID_INDICATOR_VARIABLE, "Variable '{0}' (index={1}) is an invalid indicator.\n", name, j);
}

int32_t resreport_err_mps_invalid_indicator_value(const char *, int, zlmtaskt *task, double value)
{
  // The value is a double, so a fractional value from the file can be reported without first being
  // cut down to an integer.
  return resreport_report(task, ZLM_RES_ERR_MPS_INVALID_INDICATOR_VALUE, "'{0}' is an invalid indicator value.\n", value);
}

int32_t resreport_err_mps_invalid_indicator_quadratic_constraint(const char *, int, zlmtaskt *task, int32_t i)
{
  // The constraint is rejected for being quadratic, which has its own code apart from the general
  // invalid indicator constraint above. As there, i is an index and not a name.
  return resreport_report(task, ZLM_RES_ERR_MPS_INVALID_INDICATOR_QUADRATIC_CONSTRAINT, "Constraint '{0}' is quadratic which is invalid for an indicator constraint.\n", i);
}

int32_t resreport_err_opf_syntax(const char *, int, zlmtaskt *task, int32_t lineno, int32_t colno)
{
  // Line and column are joined by a colon: lineno = 12 and colno = 5 end the message with "12:5."
  // The other OPF reporters that give a position use the same order.
  return resreport_report(task, ZLM_RES_ERR_OPF_SYNTAX, "Syntax error in an OPF file at : {0}:{1}.\n", lineno, colno);
}

int32_t resreport_err_opf_premature_eof(const char *, int, zlmtaskt *task)
{
  // No position is passed, since the trouble is that the input stopped and not that a certain
  // token was wrong.
  return resreport_report(task, ZLM_RES_ERR_OPF_PREMATURE_EOF, "Premature end of file in an OPF file.\n");
}

int32_t resreport_err_opf_mismatched_tag(const char *, int, zlmtaskt *task, int32_t lineno, int32_t colno)
{
  return resreport_report(task, ZLM_RES_ERR_OPF_MISMATCHED_TAG, "Mismatched end-tag in an OPF file at : {0}:{1}.\n", lineno, colno);
}

int32_t resreport_err_opf_duplicate_bound(const char *, int, zlmtaskt *task, int32_t lineno, int32_t colno)
{
  // One code covers both sides: the text says "either upper or lower", so the caller does not pass
  // which of the two bounds was repeated.
  return resreport_report(task, ZLM_RES_ERR_OPF_DUPLICATE_BOUND, "Either upper or lower bound already specified at : {0}:{1}.\n", lineno, colno);
}

int32_t resreport_err_opf_duplicate_constraint_name(const char *, int, zlmtaskt *task, int32_t lineno, int32_t colno)
{
  // The repeated name is not a value here; the position is what leads the reader to it.
  return resreport_report(task, ZLM_RES_ERR_OPF_DUPLICATE_CONSTRAINT_NAME, "Constraint name re-defined in OPF at : {0}:{1}.\n", lineno, colno);
}

int32_t resreport_err_opf_invalid_cone_type(const char *, int, zlmtaskt *task, int32_t lineno, int32_t colno)
{
  return resreport_report(task, ZLM_RES_ERR_OPF_INVALID_CONE_TYPE, "Invalid cone type in OPF at : {0}:{1}.\n", lineno, colno);
}

int32_t resreport_err_opf_incorrect_tag_param(const char *, int, zlmtaskt *task, int32_t lineno, int32_t colno)
{
  // What is wrong is the number of parameters in the tag, not the tag itself, which is the case of
  // resreport_err_opf_invalid_tag below.
  return resreport_report(task, ZLM_RES_ERR_OPF_INCORRECT_TAG_PARAM, "Invalid number of parameters in start-tag in OPF at : {0}:{1}.\n", lineno, colno);
}

int32_t resreport_err_opf_invalid_tag(const char *, int, zlmtaskt *task, int32_t lineno, int32_t colno)
{
  return resreport_report(task, ZLM_RES_ERR_OPF_INVALID_TAG, "Invalid start-tag in OPF at : {0}:{1}.\n", lineno, colno);
}

int32_t resreport_err_opf_duplicate_cone_entry(const char *, int, zlmtaskt *task, int32_t lineno, int32_t colno)
{
  return resreport_report(task, ZLM_RES_ERR_OPF_DUPLICATE_CONE_ENTRY, "Variable already member of a cone OPF at : {0}:{1}.\n", lineno, colno);
}

int32_t resreport_err_opf_too_large(const char *, int, zlmtaskt *task, const char *what)
{
  // The value is a plural noun that has to fit into the sentence. With "variables" it reads: The
  // problem contains too many variables to load correctly.
  return resreport_report(task, ZLM_RES_ERR_OPF_TOO_LARGE, "The problem contains too many {0} to load correctly.\n", what);
}

int32_t resreport_err_opf_dual_integer_solution(const char *, int, zlmtaskt *task, int32_t lineno, int32_t colno)
{
  return resreport_report(task, ZLM_RES_ERR_OPF_DUAL_INTEGER_SOLUTION, "Dual solution values are not allowed in OPF file at : {0}:{1}.\n", lineno, colno);
}

int32_t resreport_err_lp_empty(const char *, int, zlmtaskt *task)
{
  // This one comes from writing and not from reading, so there is no line or column to give.
  return resreport_report(task, ZLM_RES_ERR_LP_EMPTY, "A problem with no variables or constraints cannot be written to a LP formatted file.\n");
}

int32_t resreport_err_lp_file_format(const char *, int, zlmtaskt *task, uint64_t lineno, uint64_t colno)
{
  // The position is 64-bit and unsigned here, while the OPF and JSON reporters take 32-bit signed
  // numbers.
  return resreport_report(task, ZLM_RES_ERR_LP_FILE_FORMAT, "Syntax error in an LP file at: {0}:{1}.\n", lineno, colno);
}

int32_t resreport_err_lp_expected_number(const char *, int, zlmtaskt *task, uint64_t lineno, uint64_t colno, const char *token)
{
  // The token is what was found instead of the number. With 3, 14 and "abc" the text begins
  // "Syntax error in LP file at 3:14" and ends "but got 'abc'".
  return resreport_report(task, ZLM_RES_ERR_LP_EXPECTED_NUMBER, "Syntax error in LP file at {0}:{1}: Expected a number, but got '{2}'\n", lineno, colno, token);
}

int32_t resreport_err_read_lp_missing_end_tag(const char *, int, zlmtaskt *task, int32_t lineno)
{
  // Only a line is given, and as a 32-bit number, so a caller that counts lines in 64 bits has to
  // convert. The question mark in the text marks the missing tag as a likely cause and not a
  // certain one.
  return resreport_report(task, ZLM_RES_ERR_READ_LP_MISSING_END_TAG, "Syntax error in LP file on line: {0}. Missing End tag?\n", lineno);
}

int32_t resreport_err_lp_indicator_var(const char *, int, zlmtaskt *task, const char *name, uint64_t j)
{
  // The second value is the index of the variable, although it has the same type as the line
  // numbers of the neighbouring reporters.
  return resreport_report(task, ZLM_RES_ERR_LP_INDICATOR_VAR, "The indicator variable '{0}' ({1}) was not declared binary.\n", name, j);
}

int32_t resreport_err_lp_expected_objective(const char *, int, zlmtaskt *task, uint64_t lineno, uint64_t colno, const char *token)
{
  return resreport_report(task, ZLM_RES_ERR_LP_EXPECTED_OBJECTIVE, "Syntax error in LP file at {0}:{1}: Expected an objective section, but got '{2}'\n", lineno, colno, token);
}

int32_t resreport_err_lp_expected_constraint_relation(const char *, int, zlmtaskt *task, uint64_t lineno, uint64_t colno, const char *token)
{
  // This has the same values and layout as the expected-number and expected-objective reporters;
  // the code and the words after "Expected" tell the three apart.
  return resreport_report(task, ZLM_RES_ERR_LP_EXPECTED_CONSTRAINT_RELATION, "Syntax error in LP file at {0}:{1}: Expected a constraint relation, but got '{2}'\n", lineno, colno, token);
}

int32_t resreport_err_lp_ambiguous_constraint_bound(const char *, int, zlmtaskt *task, int64_t lineno, int64_t colno, const char *name)
{
  // The position is signed here, unlike in the neighbouring LP reporters, and the last value is a
  // constraint name instead of a token or section.
  return resreport_report(task, ZLM_RES_ERR_LP_AMBIGUOUS_CONSTRAINT_BOUND, "Syntax error in LP file at {0}:{1}: Constraint '{2}' has ambiguous or invalid bound.\n", lineno, colno, name);
}

int32_t resreport_err_lp_duplicate_section(const char *, int, zlmtaskt *task, uint64_t lineno, uint64_t colno, const char *section)
{
  return resreport_report(task, ZLM_RES_ERR_LP_DUPLICATE_SECTION, "Syntax error in LP file at {0}:{1}: Duplicate section '{2}'.\n", lineno, colno, section);
}

int32_t resreport_err_read_lp_delayed_rows_not_supported(const char *, int, zlmtaskt *task, uint64_t lineno, uint64_t colno)
{
  // The file uses a section that is understood but not supported; it is still worded as a syntax
  // error, with a code that tells it apart.
  return resreport_report(task, ZLM_RES_ERR_READ_LP_DELAYED_ROWS_NOT_SUPPORTED, "Syntax error in LP file at {0}:{1}: Delayed rows not supported.\n", lineno, colno);
}

int32_t resreport_err_json_syntax(const char *, int, zlmtaskt *task, int32_t lineno, int32_t colno)
{
  // The text does not mention JSON, so the code is what ties the message to that format.
  return resreport_report(task, ZLM_RES_ERR_JSON_SYNTAX, "Syntax error at {0}:{1}.\n", lineno, colno);
}

int32_t resreport_err_json_string(const char *, int, zlmtaskt *task, int32_t lineno, int32_t colno)
{
  return resreport_report(task, ZLM_RES_ERR_JSON_STRING, "Error in JSON string at {0}:{1}.\n", lineno, colno);
}
