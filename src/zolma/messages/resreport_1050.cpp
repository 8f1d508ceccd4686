// Reporters of the general error codes (1050-1094): catch-all failures,
// files and streams, argument and name failures and the LP writer's name
// checks. Each reporter is the frame of resreport.cpp
// called with its code, its message template and its values.
#include "zolma/messages/resreport.h"

// Turns a detected failure into a return value: the caller passes the task and the offending
// values, the function adds a fixed code and template, and whatever resreport_report returns goes
// straight back. The leading string and int parameters are unnamed, so they play no part in the
// result. The functions keep no state and do not call one another, so no order is needed among
// them. Placeholders are numbered from {0} in the order the values follow the template, so a
// change to the argument order needs the same change in the text.
int32_t resreport_err_unknown(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_UNKNOWN, "Unknown error.\n");
}

int32_t resreport_err_space(const char *, int, zlmtaskt *task)
{
  // The requested size is not a parameter, so a caller that knows it cannot get it into this
  // message.
  return resreport_report(task, ZLM_RES_ERR_SPACE, "A (potentially) large memory allocation has failed.\n");
}

int32_t resreport_err_file_open(const char *, int, zlmtaskt *task, const char *name)
{
  return resreport_report(task, ZLM_RES_ERR_FILE_OPEN, "An error occurred while opening file '{0}'.\n", name);
}

int32_t resreport_err_file_write(const char *, int, zlmtaskt *task, const char *name)
{
  return resreport_report(task, ZLM_RES_ERR_FILE_WRITE, "An error occurred while writing to file '{0}'.\n", name);
}

int32_t resreport_err_invalid_file_name(const char *, int, zlmtaskt *task, const char *name)
{
  return resreport_report(task, ZLM_RES_ERR_INVALID_FILE_NAME, "'{0}' is an invalid file name.\n", name);
}

int32_t resreport_err_end_of_file(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_END_OF_FILE, "End of file has been reached unexpectedly.\n");
}

int32_t resreport_err_null_pointer(const char *, int, zlmtaskt *task, const char *arg)
{
  // The value is the name of the argument as text, not the pointer that was tested. With "sub" the
  // message reads: Argument 'sub' is unexpectedly a null pointer.
  return resreport_report(task, ZLM_RES_ERR_NULL_POINTER, "Argument '{0}' is unexpectedly a null pointer.\n", arg);
}

int32_t resreport_err_read_gzip(const char *, int, zlmtaskt *task, int32_t error)
{
  // The number is shown as received, without translation into words. The ZSTD reporter below has
  // the same shape, so the code and the word in the text are what tell the two streams apart.
  return resreport_report(task, ZLM_RES_ERR_READ_GZIP, "Encountered error {0} in GZIP stream\n", error);
}

int32_t resreport_err_read_zstd(const char *, int, zlmtaskt *task, int32_t error)
{
  return resreport_report(task, ZLM_RES_ERR_READ_ZSTD, "Encountered error {0} in ZSTD stream\n", error);
}

int32_t resreport_err_blank_name(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_BLANK_NAME, "An all blank name has been specified.\n");
}

int32_t resreport_err_dup_name(const char *, int, zlmtaskt *task, const char *name, const char *item)
{
  // Both values are strings, so swapping them compiles. The name comes first and is quoted; the
  // item follows unquoted, just before the full stop.
  return resreport_report(task, ZLM_RES_ERR_DUP_NAME, "Name '{0}' is already assigned for an item {1}.\n", name, item);
}

int32_t resreport_err_format_string(const char *, int, zlmtaskt *task, const char *format, int32_t position, const char *arg)
{
  // The position sits between the two strings. With "%q", 1 and "fmt" the text says that '%q' is
  // invalid at position 1 in argument 'fmt'.
  return resreport_report(task, ZLM_RES_ERR_FORMAT_STRING, "The format string '{0}' is invalid at position {1} in argument '{2}'.\n", format, position, arg);
}

int32_t resreport_err_sparsity_specification(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_SPARSITY_SPECIFICATION, "The sparsity specification is invalid.\n");
}

int32_t resreport_err_mismatching_dimension(const char *, int, zlmtaskt *task, const char *arg1, const char *arg2)
{
  return resreport_report(task, ZLM_RES_ERR_MISMATCHING_DIMENSION, "Mismatching dimensions specified in {0} and {1}.\n", arg1, arg2);
}

int32_t resreport_err_invalid_obj_name(const char *, int, zlmtaskt *task, const char *name)
{
  // The wording is the same as in resreport_err_mps_invalid_obj_name, so the two failures differ
  // by their code and not by their text.
  return resreport_report(task, ZLM_RES_ERR_INVALID_OBJ_NAME, "'{0}' is an invalid objective name is specified.\n", name);
}

int32_t resreport_err_invalid_con_name(const char *, int, zlmtaskt *task, const char *name, int32_t i)
{
  // The index is printed as passed, with no shift to counting from one: i = 0 gives "constraint
  // number 0". The variable and cone reporters below do the same.
  return resreport_report(task, ZLM_RES_ERR_INVALID_CON_NAME, "'{0}' is an invalid name for constraint number {1}.\n", name, i);
}

int32_t resreport_err_invalid_var_name(const char *, int, zlmtaskt *task, const char *name, int32_t j)
{
  return resreport_report(task, ZLM_RES_ERR_INVALID_VAR_NAME, "'{0}' is an invalid name for variable number {1}.\n", name, j);
}

int32_t resreport_err_invalid_cone_name(const char *, int, zlmtaskt *task, const char *name, int32_t k)
{
  return resreport_report(task, ZLM_RES_ERR_INVALID_CONE_NAME, "'{0}' is an invalid name for cone number {1}.\n", name, k);
}

int32_t resreport_err_space_no_info(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_SPACE_NO_INFO, "No available information about the space usage.\n");
}

int32_t resreport_err_dimension_specification(const char *, int, zlmtaskt *task, const char *arg)
{
  return resreport_report(task, ZLM_RES_ERR_DIMENSION_SPECIFICATION, "Invalid dimension specification in {0}.\n", arg);
}

int32_t resreport_err_axis_name_specification(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_AXIS_NAME_SPECIFICATION, "Invalid axis names specification.\n");
}

int32_t resreport_err_read_premature_eof(const char *, int, zlmtaskt *task)
{
  // This has its own code, separate from ZLM_RES_ERR_END_OF_FILE, although both texts speak of an
  // input that ended too early.
  return resreport_report(task, ZLM_RES_ERR_READ_PREMATURE_EOF, "Encountered premature end-of-file in input stream.\n");
}

int32_t resreport_err_read_format(const char *, int, zlmtaskt *task, int32_t format)
{
  return resreport_report(task, ZLM_RES_ERR_READ_FORMAT, "The specified format cannot be read. The format code is {0}.\n", format);
}

int32_t resreport_err_write_lp_invalid_var_names(const char *, int, zlmtaskt *task, const char *name, int32_t j)
{
  // Here the name precedes the index, while the duplicate-name reporters take the two indices
  // first and the name last.
  return resreport_report(task, ZLM_RES_ERR_WRITE_LP_INVALID_VAR_NAMES, "Variable name '{0}' ({1}) is not a valid LP name. Cannot write valid LP file.\n", name, j);
}

int32_t resreport_err_write_lp_duplicate_var_names(const char *, int, zlmtaskt *task, int32_t j1, int32_t j2, const char *name)
{
  // With j1 = 3, j2 = 7 and name "x" the text begins: Variable 3 and 7 have the same name ('x').
  // Exchanging j1 and j2 changes nothing but the order of the numbers.
  return resreport_report(task, ZLM_RES_ERR_WRITE_LP_DUPLICATE_VAR_NAMES, "Variable {0} and {1} have the same name ('{2}'). Cannot write valid LP File.\n", j1, j2, name);
}

int32_t resreport_err_write_lp_invalid_con_names(const char *, int, zlmtaskt *task, const char *name, int32_t i)
{
  return resreport_report(task, ZLM_RES_ERR_WRITE_LP_INVALID_CON_NAMES, "Constraint name '{0}' ({1}) is not a valid LP name. Cannot write valid LP File.\n", name, i);
}

int32_t resreport_err_write_lp_duplicate_con_names(const char *, int, zlmtaskt *task, int32_t i1, int32_t i2, const char *name)
{
  return resreport_report(task, ZLM_RES_ERR_WRITE_LP_DUPLICATE_CON_NAMES, "Constraint {0} and {1} have the same name ('{2}'). Cannot write valid LP File.\n", i1, i2, name);
}
