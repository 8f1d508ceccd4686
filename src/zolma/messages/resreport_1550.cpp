// Reporters of the optimizer, slice, basis, file and internal error codes
// (1550-3050). Each reporter is the frame of resreport.cpp
// called with its code, its message template and its values.
#include "zolma/messages/resreport.h"

// Reports failures met while choosing an optimizer, slicing or appending data, working with a
// basis or certificate, reading files, and inside the program itself. Many of the messages are
// fixed sentences, so for those the code and the task are all the caller provides. The others
// insert their values as given, without checking them. Whatever resreport_report returns becomes
// the return value, which lets a caller report and return in one statement.
int32_t resreport_err_inv_optimizer(const char *, int, zlmtaskt *task, int32_t optimizer)
{
  return resreport_report(task, ZLM_RES_ERR_INV_OPTIMIZER, "An invalid optimizer (index={0}) has been chosen for the problem.\n", optimizer);
}

int32_t resreport_err_final_solution(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_FINAL_SOLUTION, "An error occurred during the solution finalization.\n");
}

int32_t resreport_err_first(const char *, int, zlmtaskt *task, int64_t first)
{
  // The index is int64_t, so a 32-bit index widens without loss. The permitted range is not passed
  // and cannot be read from the message.
  return resreport_report(task, ZLM_RES_ERR_FIRST, "Invalid index first. A given index as out of expected range, first was {0}.\n", first);
}

int32_t resreport_err_last(const char *, int, zlmtaskt *task, int64_t last)
{
  return resreport_report(task, ZLM_RES_ERR_LAST, "Invalid index last. A given index was out of expected range, last was {0}.\n", last);
}

int32_t resreport_err_slice_size(const char *, int, zlmtaskt *task, int64_t size)
{
  return resreport_report(task, ZLM_RES_ERR_SLICE_SIZE, "The value {0} of is an invalid slice size.\n", size);
}

int32_t resreport_err_negative_surplus(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_NEGATIVE_SURPLUS, "Negative surplus.\n");
}

int32_t resreport_err_negative_append(const char *, int, zlmtaskt *task, int64_t num, const char *what)
{
  // Both the count and the kind of item are inserted: -3 and "variables" give "Cannot append -3 of
  // variables." Zero satisfies the stated rule, so it is not a case for this reporter.
  return resreport_report(task, ZLM_RES_ERR_NEGATIVE_APPEND, "Cannot append {0} of {1}. The number must be nonnegative.\n", num, what);
}

int32_t resreport_err_overflow(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_OVERFLOW, "A computation produced an overflow.\n");
}

int32_t resreport_err_no_basis_sol(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_NO_BASIS_SOL, "No basic solution is defined.\n");
}

int32_t resreport_err_basis_factor(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_BASIS_FACTOR, "The factorization of the basis is invalid.\n");
}

int32_t resreport_err_basis_singular(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_BASIS_SINGULAR, "The basis is singular.\n");
}

int32_t resreport_err_repair_invalid_problem(const char *, int, zlmtaskt *task)
{
  // Refuses the problem type as such; a repair whose optimization was tried and failed belongs to
  // resreport_err_repair_optimization_failed.
  return resreport_report(task, ZLM_RES_ERR_REPAIR_INVALID_PROBLEM, "The feasibility repair does not support to the specified problem type.\n");
}

int32_t resreport_err_repair_optimization_failed(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_REPAIR_OPTIMIZATION_FAILED, "Computation the optimal relaxation failed.\n");
}

int32_t resreport_err_name_max_len(const char *, int, zlmtaskt *task, const char *name, int64_t length, int64_t size)
{
  // Length comes before buffer size and both are int64_t. A name of length 12 for a buffer of
  // length 8 must be passed as 12, 8, or the message contradicts itself.
  return resreport_report(task, ZLM_RES_ERR_NAME_MAX_LEN, "A name('{0}') of length {1} is longer than the buffer of length {2} that is supposed to hold it.\n", name, length, size);
}

int32_t resreport_err_no_primal_infeas_cer(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_NO_PRIMAL_INFEAS_CER, "A certificate of primal infeasibility is not available.\n");
}

int32_t resreport_err_no_dual_infeas_cer(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_NO_DUAL_INFEAS_CER, "A certificate of dual infeasibility is not available.\n");
}

int32_t resreport_err_task_incompatible(const char *, int, zlmtaskt *task)
{
  // A platform mismatch is kept apart from a malformed file (resreport_err_task_invalid) and from
  // one that stops too early (resreport_err_task_premature_eof).
  return resreport_report(task, ZLM_RES_ERR_TASK_INCOMPATIBLE, "The Task file is incompatible with this platform.\n");
}

int32_t resreport_err_task_invalid(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_TASK_INVALID, "The Task file is invalid.\n");
}

int32_t resreport_err_read_write(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_READ_WRITE, "I/O error while reading or writing.\n");
}

int32_t resreport_err_task_premature_eof(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_TASK_PREMATURE_EOF, "The Task file ended prematurely.\n");
}

int32_t resreport_err_no_dual_for_itg_sol(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_NO_DUAL_FOR_ITG_SOL, "No dual information is available for the integer solution.\n");
}

int32_t resreport_err_no_snx_for_bas_sol(const char *, int, zlmtaskt *task)
{
  return resreport_report(task, ZLM_RES_ERR_NO_SNX_FOR_BAS_SOL, "snx is not available the basis solution.\n");
}

int32_t resreport_err_internal(const char *, int, zlmtaskt *task, const char *text)
{
  // The text lands inside quotes and is followed by a full stop from the template, so it reads
  // best without its own.
  return resreport_report(task, ZLM_RES_ERR_INTERNAL, "An internal error occurred '{0}'.\n", text);
}

int32_t resreport_err_api_fatal_error(const char *, int, zlmtaskt *task, const char *api, const char *text)
{
  // Unlike resreport_err_internal, the template adds no full stop after the text; any closing
  // punctuation must come from the caller.
  return resreport_report(task, ZLM_RES_ERR_API_FATAL_ERROR, "An internal error occurred in the {0} API: {1}\n", api, text);
}

int32_t resreport_err_sen_format(const char *, int, zlmtaskt *task, int32_t lineno, const char *text)
{
  // The line number is passed before the text, and the text follows as a sentence of its own after
  // the template's full stop.
  return resreport_report(task, ZLM_RES_ERR_SEN_FORMAT, "Syntax error in sensitivity analysis file at line number: {0}. {1}\n", lineno, text);
}
