// Reporters of the capacity, input-data, key and piece-bound error codes
// (1240-1289). Each reporter is the frame of resreport.cpp
// called with its code, its message template and its values.
#include "zolma/messages/resreport.h"

// Reports limits that are too low, malformed problem data, invalid keys and bad range ends. The
// caller has already made the check; the function supplies the code and the sentence and returns
// what resreport_report yields. Many values are plain 32-bit integers standing side by side, so
// their order is the one thing the compiler cannot check and a change has to preserve. No function
// depends on another or leaves anything behind.
int32_t resreport_err_maxnumcon(const char *, int, zlmtaskt *task, int32_t maxnumcon, int32_t numcon)
{
  // The requested maximum comes first and the present count second. With 5 and 8 the text says
  // that a maximum of '5' is smaller than the number of constraints '8'.
  return resreport_report(task, ZLM_RES_ERR_MAXNUMCON, "Maximum number of constraints of '{0}' is smaller than the number of constraints '{1}'.\n", maxnumcon, numcon);
}

int32_t resreport_err_maxnumvar(const char *, int, zlmtaskt *task, int32_t maxnumvar, int32_t numvar)
{
  // The order is the same as for constraints: the maximum asked for, then the number that already
  // exists. The semidefinite counterpart below follows it too.
  return resreport_report(task, ZLM_RES_ERR_MAXNUMVAR, "Too small maximum number of variables {0} is specified. Currently, the number of variables is {1}.\n", maxnumvar, numvar);
}

int32_t resreport_err_maxnumbarvar(const char *, int, zlmtaskt *task, int32_t maxnumbarvar, int32_t numbarvar)
{
  return resreport_report(task, ZLM_RES_ERR_MAXNUMBARVAR, "Too small maximum number of semidefinite variables {0} is specified. Currently, the number of semidefinite variables is {1}.\n", maxnumbarvar, numbarvar);
}

int32_t resreport_err_maxnumqnz(const char *, int, zlmtaskt *task)
{
  // Neither the limit nor the needed count is passed, unlike in the three reporters above.
  return resreport_report(task, ZLM_RES_ERR_MAXNUMQNZ, "Too small maximum number of non-zeros for the Q matrices is specified.\n");
}

int32_t resreport_err_invalid_idx(const char *, int, zlmtaskt *task, int64_t index)
{
  return resreport_report(task, ZLM_RES_ERR_INVALID_IDX, "The index value {0} is invalid.\n", index);
}

int32_t resreport_err_invalid_max_num(const char *, int, zlmtaskt *task, int64_t maxnum)
{
  return resreport_report(task, ZLM_RES_ERR_INVALID_MAX_NUM, "The maximum number value {0} is invalid.\n", maxnum);
}

int32_t resreport_err_unallowed_whichsol(const char *, int, zlmtaskt *task, int32_t whichsol)
{
  // The wording separates a value that is not allowed from one that is invalid, which has its own
  // code and reporter, resreport_err_invalid_whichsol.
  return resreport_report(task, ZLM_RES_ERR_UNALLOWED_WHICHSOL, "The code {0} is an unallowed value for whichsol.\n", whichsol);
}

int32_t resreport_err_max_num_con_exceeded(const char *, int, zlmtaskt *task)
{
  // This is the opposite direction from resreport_err_maxnumcon: there the limit is set below the
  // count, here the count has grown past the limit.
  return resreport_report(task, ZLM_RES_ERR_MAX_NUM_CON_EXCEEDED, "Maximum number of constraints is exceeded.\n");
}

int32_t resreport_err_max_num_var_exceeded(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_MAX_NUM_VAR_EXCEEDED, "Maximum number of variables is exceeded.\n");
}

int32_t resreport_err_too_small_maxnumanz(const char *, int, zlmtaskt *task, int64_t maxnumanz)
{
  // The limit is 64-bit, since non-zeros can outnumber what 32 bits hold even when rows and
  // columns do not.
  return resreport_report(task, ZLM_RES_ERR_TOO_SMALL_MAXNUMANZ, "Too small maximum number of non-zeros for {0} A is specified.\n", maxnumanz);
}

int32_t resreport_err_inv_aptre(const char *, int, zlmtaskt *task, int32_t position)
{
  // The position is the index at which the two arrays disagree. Equal entries are not covered by
  // the text: a start and an end of 4 describe an empty range, while a start of 4 and an end of 3
  // is the failure.
  return resreport_report(task, ZLM_RES_ERR_INV_APTRE, "aptre is strictly smaller than aptrb at position {0}.\n", position);
}

int32_t resreport_err_mul_a_element(const char *, int, zlmtaskt *task, int32_t i, int32_t j)
{
  // The row goes first and the column second, both as indices. With i = 2 and j = 7 it reads:
  // Multiple elements in row 2 of A at column 7.
  return resreport_report(task, ZLM_RES_ERR_MUL_A_ELEMENT, "Multiple elements in row {0} of A at column {1}.\n", i, j);
}

int32_t resreport_err_inv_bk(const char *, int, zlmtaskt *task, int32_t bk)
{
  return resreport_report(task, ZLM_RES_ERR_INV_BK, "{0} is an invalid bound key.\n", bk);
}

int32_t resreport_err_inv_bkc(const char *, int, zlmtaskt *task, int32_t bk, const char *arg)
{
  // This extends the previous reporter by the name of the argument that held the key, and its text
  // is limited to constraints.
  return resreport_report(task, ZLM_RES_ERR_INV_BKC, "An invalid bound key for a constraint value of {0} in argument '{1}' has been specified.\n", bk, arg);
}

int32_t resreport_err_inv_var_type(const char *, int, zlmtaskt *task, int32_t type, const char *name, int32_t j, const char *arg)
{
  // The four values run from the bad type through the variable to the argument. With 9, "x3", 3
  // and "vartype" it reads: An invalid type 9 is specified for variable 'x3' (3) in argument
  // 'vartype'.
  return resreport_report(task, ZLM_RES_ERR_INV_VAR_TYPE, "An invalid type {0} is specified for variable '{1}' ({2}) in argument '{3}'.\n", type, name, j, arg);
}

int32_t resreport_err_basis(const char *, int, zlmtaskt *task, int32_t numbasis, int32_t numcon)
{
  // The expected number is the number of constraints, because a basis has one basic variable for
  // each constraint. With numbasis = 3 and numcon = 5 the text says 3 are specified and 5 are
  // expected.
  return resreport_report(task, ZLM_RES_ERR_BASIS, "{0} number of basis variables are specified. {1} are expected.\n", numbasis, numcon);
}

int32_t resreport_err_inv_skc(const char *, int, zlmtaskt *task, int32_t position)
{
  // The number is the place in the array and not the bad value found there: position 6 gives
  // "skc[6]".
  return resreport_report(task, ZLM_RES_ERR_INV_SKC, "Invalid value at skc[{0}].\n", position);
}

int32_t resreport_err_inv_skx(const char *, int, zlmtaskt *task, int32_t position)
{
  return resreport_report(task, ZLM_RES_ERR_INV_SKX, "Invalid value at skx[{0}].\n", position);
}

int32_t resreport_err_inv_sk_str(const char *, int, zlmtaskt *task, const char *text)
{
  // This is for a status key given as text; the next reporter is for one given as a numeric code,
  // and the two have separate codes.
  return resreport_report(task, ZLM_RES_ERR_INV_SK_STR, "'{0}' is an invalid status key string.\n", text);
}

int32_t resreport_err_inv_sk(const char *, int, zlmtaskt *task, int32_t sk)
{
  return resreport_report(task, ZLM_RES_ERR_INV_SK, "'{0}' is an invalid status key code.\n", sk);
}

int32_t resreport_err_pro_item(const char *, int, zlmtaskt *task, int32_t item)
{
  return resreport_report(task, ZLM_RES_ERR_PRO_ITEM, "'{0}' is an invalid problem item.\n", item);
}

int32_t resreport_err_invalid_format_type(const char *, int, zlmtaskt *task, int32_t format)
{
  return resreport_report(task, ZLM_RES_ERR_INVALID_FORMAT_TYPE, "{0} is an invalid format type.\n", format);
}

int32_t resreport_err_firsti(const char *, int, zlmtaskt *task, int64_t firsti)
{
  // The value is 64-bit here, whereas lasti, firstj and lastj are passed as 32-bit numbers, so a
  // wider value for those is converted before it reaches the message.
  return resreport_report(task, ZLM_RES_ERR_FIRSTI, "'{0}' is an invalid value for firsti.\n", firsti);
}

int32_t resreport_err_lasti(const char *, int, zlmtaskt *task, int32_t lasti)
{
  return resreport_report(task, ZLM_RES_ERR_LASTI, "'{0}' is an invalid value for lasti.\n", lasti);
}

int32_t resreport_err_firstj(const char *, int, zlmtaskt *task, int32_t firstj)
{
  return resreport_report(task, ZLM_RES_ERR_FIRSTJ, "'{0}' is an invalid value for firstj.\n", firstj);
}

int32_t resreport_err_lastj(const char *, int, zlmtaskt *task, int32_t lastj)
{
  return resreport_report(task, ZLM_RES_ERR_LASTJ, "'{0}' is an invalid value for lastj.\n", lastj);
}

int32_t resreport_err_max_len_is_too_small(const char *, int, zlmtaskt *task, int64_t length, const char *arg)
{
  // The length is the value that was given and arg the name of the argument that gave it. With 0
  // and "maxlen" the text reads: 0 specified by 'maxlen' is too small.
  return resreport_report(task, ZLM_RES_ERR_MAX_LEN_IS_TOO_SMALL, "{0} specified by '{1}' is too small.\n", length, arg);
}
