// Reporters of the argument, index, parameter and information-item error
// codes (1202-1236). Each reporter is the frame of resreport.cpp
// called with its code, its message template and its values.
#include "zolma/messages/resreport.h"

// Reports arguments, indices, parameters and information items that fail a check made by the
// caller. The function compares nothing itself: it trusts the caller's verdict, joins the values
// to a fixed code and template, and returns the result of resreport_report. An argument is
// identified by its name as text, and an offending value is usually passed beside it. No state is
// kept, so the functions can be called in any order.
int32_t resreport_err_shape_is_too_large(const char *, int, zlmtaskt *task, const char *arg)
{
  return resreport_report(task, ZLM_RES_ERR_SHAPE_IS_TOO_LARGE, "The size of the shape in argument '{0}' is too large.\n", arg);
}

int32_t resreport_err_index_is_too_small(const char *, int, zlmtaskt *task, int64_t index, const char *arg)
{
  // The index is 64-bit and so also holds 32-bit indices unchanged. The limit it broke is not
  // shown; the array reporters further down do show theirs.
  return resreport_report(task, ZLM_RES_ERR_INDEX_IS_TOO_SMALL, "The index value {0} occurring in argument '{1}' is too small.\n", index, arg);
}

int32_t resreport_err_index_is_too_large(const char *, int, zlmtaskt *task, int64_t index, const char *arg)
{
  return resreport_report(task, ZLM_RES_ERR_INDEX_IS_TOO_LARGE, "The index value {0} occurring in argument '{1}' is too large.\n", index, arg);
}

int32_t resreport_err_index_is_not_unique(const char *, int, zlmtaskt *task, int64_t index, const char *arg)
{
  // The repeated value is reported, not the two places where it occurs: for the list 2, 5, 2 the
  // index to pass is 2.
  return resreport_report(task, ZLM_RES_ERR_INDEX_IS_NOT_UNIQUE, "The index value {0} occurring in argument '{1}' is not unique.\n", index, arg);
}

int32_t resreport_err_param_name(const char *, int, zlmtaskt *task, const char *name)
{
  // Use this when the type of the parameter is not at issue. The three reporters below have
  // separate codes for a name that is wrong for a double, int or string parameter.
  return resreport_report(task, ZLM_RES_ERR_PARAM_NAME, "The parameter name '{0}' is invalid.\n", name);
}

int32_t resreport_err_param_name_dou(const char *, int, zlmtaskt *task, const char *name)
{
  return resreport_report(task, ZLM_RES_ERR_PARAM_NAME_DOU, "The parameter name '{0}' is invalid for a double parameter.\n", name);
}

int32_t resreport_err_param_name_int(const char *, int, zlmtaskt *task, const char *name)
{
  return resreport_report(task, ZLM_RES_ERR_PARAM_NAME_INT, "The parameter name '{0}' is invalid for an int parameter.\n", name);
}

int32_t resreport_err_param_name_str(const char *, int, zlmtaskt *task, const char *name)
{
  return resreport_report(task, ZLM_RES_ERR_PARAM_NAME_STR, "The parameter name '{0}' is invalid for a string parameter.\n", name);
}

int32_t resreport_err_param_index(const char *, int, zlmtaskt *task, int32_t index, const char *kind)
{
  // The kind is a word placed unquoted at the end of the sentence, so it should read well there:
  // 99 and "double" end it with "a parameter of type double."
  return resreport_report(task, ZLM_RES_ERR_PARAM_INDEX, "The parameter index {0} is invalid for a parameter of type {1}.\n", index, kind);
}

int32_t resreport_err_param_is_too_large(const char *, int, zlmtaskt *task, const char *value, const char *name)
{
  // The value arrives as text, so the caller formats the number and decides how many digits
  // appear. Value comes before name, and a swap of the two strings compiles.
  return resreport_report(task, ZLM_RES_ERR_PARAM_IS_TOO_LARGE, "The parameter value {0} is too large for parameter '{1}'.\n", value, name);
}

int32_t resreport_err_param_is_too_small(const char *, int, zlmtaskt *task, const char *value, const char *name)
{
  return resreport_report(task, ZLM_RES_ERR_PARAM_IS_TOO_SMALL, "The parameter value {0} is too small for parameter '{1}'.\n", value, name);
}

int32_t resreport_err_param_value_str(const char *, int, zlmtaskt *task, const char *value, const char *name)
{
  // Here the value is quoted and the parameter name is not, the reverse of the two range reporters
  // above.
  return resreport_report(task, ZLM_RES_ERR_PARAM_VALUE_STR, "The parameter value string '{0}' for parameter {1} is incorrect.\n", value, name);
}

int32_t resreport_err_param_type(const char *, int, zlmtaskt *task, int32_t type)
{
  return resreport_report(task, ZLM_RES_ERR_PARAM_TYPE, "The parameter type {0} is invalid.\n", type);
}

int32_t resreport_err_inf_dou_index(const char *, int, zlmtaskt *task, int32_t index)
{
  // Double, integer and long integer information items have separate reporters and codes, both for
  // a bad index and for a bad name, so the choice of function is what tells the kind.
  return resreport_report(task, ZLM_RES_ERR_INF_DOU_INDEX, "The double information index {0} is out of range.\n", index);
}

int32_t resreport_err_inf_int_index(const char *, int, zlmtaskt *task, int32_t index)
{
  return resreport_report(task, ZLM_RES_ERR_INF_INT_INDEX, "The integer information index {0} is out of range.\n", index);
}

int32_t resreport_err_index_arr_is_too_small(const char *, int, zlmtaskt *task, int32_t value, const char *arg, int32_t position, int32_t limit)
{
  // The limit is inclusive, being the smallest value allowed. With value -1, arg "subj", position
  // 4 and limit 0 the text speaks of 'subj[4]' and ends with "too small(>=0)."
  return resreport_report(task, ZLM_RES_ERR_INDEX_ARR_IS_TOO_SMALL, "The index value {0} occurring in argument '{1}[{2}]' is too small(>={3}).\n", value, arg, position, limit);
}

int32_t resreport_err_index_arr_is_too_large(const char *, int, zlmtaskt *task, int32_t value, const char *arg, int32_t position, int32_t limit)
{
  // The limit is exclusive, so the count is passed and not the last valid index. With 10 elements,
  // value 10 is the first one too large and the text ends with "(<10)."
  return resreport_report(task, ZLM_RES_ERR_INDEX_ARR_IS_TOO_LARGE, "The index value {0} occurring in argument '{1}[{2}]' is too large(<{3}).\n", value, arg, position, limit);
}

int32_t resreport_err_inf_lint_index(const char *, int, zlmtaskt *task, int32_t index)
{
  // The index itself is a 32-bit number; "long" refers to the information item it selects.
  return resreport_report(task, ZLM_RES_ERR_INF_LINT_INDEX, "The long integer information index {0} is out of range.\n", index);
}

int32_t resreport_err_arg_is_too_small(const char *, int, zlmtaskt *task, int64_t value, const char *arg)
{
  // This is about the value of the argument itself, whereas the index reporters above are about an
  // index occurring in it. The name is printed without quotes.
  return resreport_report(task, ZLM_RES_ERR_ARG_IS_TOO_SMALL, "The value {0} of argument {1} is too small.\n", value, arg);
}

int32_t resreport_err_arg_is_too_large(const char *, int, zlmtaskt *task, int64_t value, const char *arg)
{
  return resreport_report(task, ZLM_RES_ERR_ARG_IS_TOO_LARGE, "The value {0} of argument {1} is too large.\n", value, arg);
}

int32_t resreport_err_invalid_whichsol(const char *, int, zlmtaskt *task, int32_t whichsol)
{
  // Three codes deal with a bad solution selector: this one, resreport_err_whichsol below and
  // resreport_err_unallowed_whichsol, which speaks of a value that is not allowed instead of an
  // invalid one.
  return resreport_report(task, ZLM_RES_ERR_INVALID_WHICHSOL, "The code {0} is an invalid value for whichsol.\n", whichsol);
}

int32_t resreport_err_inf_dou_name(const char *, int, zlmtaskt *task, const char *name)
{
  return resreport_report(task, ZLM_RES_ERR_INF_DOU_NAME, "The  double information name '{0}' is invalid.\n", name);
}

int32_t resreport_err_inf_int_name(const char *, int, zlmtaskt *task, const char *name)
{
  return resreport_report(task, ZLM_RES_ERR_INF_INT_NAME, "The  integer information name '{0}' is invalid.\n", name);
}

int32_t resreport_err_inf_type(const char *, int, zlmtaskt *task, int32_t type)
{
  // The value is the number of the type and not of an item, so this fits when the kind of
  // information cannot be determined at all.
  return resreport_report(task, ZLM_RES_ERR_INF_TYPE, "The information type {0} is invalid.\n", type);
}

int32_t resreport_err_inf_lint_name(const char *, int, zlmtaskt *task, const char *name)
{
  return resreport_report(task, ZLM_RES_ERR_INF_LINT_NAME, "The long integer information name '{0}' is invalid.\n", name);
}

int32_t resreport_err_whichsol(const char *, int, zlmtaskt *task, int32_t whichsol)
{
  return resreport_report(task, ZLM_RES_ERR_WHICHSOL, "{0} is not a valid solution code.\n", whichsol);
}
