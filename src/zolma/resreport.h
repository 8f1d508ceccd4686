// Response reporters: one function per reported response code,
// resreport_ + the code's symbolic name without ZLM_RES_ in lower case
// (resreport_err_space for ZLM_RES_ERR_SPACE). A reporter takes the source
// file and line of the call site (not used in any message), the task and the
// values its message shows, in field order; it formats the message, stores
// it as the task's last response, hands it to the task's response handler
// or writes the channel line "ZOLMA error {code} (ZLM_RES_ERR_...): {message}"
// to the error channel ("ZOLMA warning ..." to the warning channel), and
// returns the response code for its caller to pass on.
//
// Warnings (codes below 1000) are counted per task and per code; a warning
// is reported while its count does not exceed ZLM_IPAR_MAX_NUM_WARNINGS
// (negative: always; 0: never) and the report that brings the count to
// exactly that value is followed by the notice "Warning number {0} is
// disabled." on the message channel. A warning reporter returns 0, an error
// reporter its own code; both return ZLM_RES_ERR_SPACE when memory for the
// message cannot be had.
//
// Adding a reporter: declare it here in its code range's block and define
// it in that range's file (resreport_0040.cpp for warnings, resreport_1050.cpp
// for 1050-1094, resreport_1100.cpp for 1100-1176, resreport_1177.cpp for
// 1177-1190, resreport_1202.cpp for 1202-1236, resreport_1240.cpp for
// 1240-1289, resreport_1290.cpp for 1290-1391, resreport_1403.cpp for
// 1403-1503, resreport_1550.cpp for 1550-3050, resreport_3051.cpp from 3051)
// as a one-line call of the frame with the code and its message template,
// which ends in "\n" and uses fmt's numbered fields:
//
//   int32_t resreport_err_index_is_too_small(const char *, int, zlmtaskt *task,
//                                            int64_t index, const char *arg)
//   {
//     return resreport_report(task, ZLM_RES_ERR_INDEX_IS_TOO_SMALL,
//                             "The index value {0} occurring in argument '{1}' is too small.\n",
//                             index, arg);
//   }
//
// The template is checked against the arguments when the library is
// compiled. Text arguments must not be null (pass "" when there is none).
// The code's symbolic name comes from the response-code catalogue.
#ifndef ZOLMA_ZOLMA_RESREPORT_H
#define ZOLMA_ZOLMA_RESREPORT_H

#include <cstdint>

#include <fmt/format.h>

#include "zolma.h"

struct zlmtaskt;

// The frame shared by every reporter: fields is the number of replacement
// fields of the template (for the reserve before formatting).
int32_t resreport_vreport(zlmtaskt *task, int32_t code, fmt::string_view templ,
                          fmt::format_args args, int32_t fields);

template <class... Args>
int32_t resreport_report(zlmtaskt *task, int32_t code, fmt::format_string<Args...> templ,
                         const Args &...args)
{
  return resreport_vreport(task, code, fmt::string_view(templ), fmt::make_format_args(args...),
                           static_cast<int32_t>(sizeof...(Args)));
}

// The notice after the last report of a warning code that still goes out.
void resreport_warndisabled(zlmtaskt *task, int32_t code);

// ---- Warnings (40-981) ---------------------------------------------------------
int32_t resreport_wrn_name_max_len(const char *file, int line, zlmtaskt *task, int64_t length,
                                   int64_t size);
int32_t resreport_wrn_spar_max_len(const char *file, int line, zlmtaskt *task);

// ---- General errors (1050-1094) -------------------------------------------------
int32_t resreport_err_unknown(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_space(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_file_open(const char *file, int line, zlmtaskt *task, const char *name);
int32_t resreport_err_file_write(const char *file, int line, zlmtaskt *task, const char *name);
int32_t resreport_err_invalid_file_name(const char *file, int line, zlmtaskt *task,
                                        const char *name);
int32_t resreport_err_end_of_file(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_null_pointer(const char *file, int line, zlmtaskt *task, const char *arg);
int32_t resreport_err_read_gzip(const char *file, int line, zlmtaskt *task, int32_t error);
int32_t resreport_err_read_zstd(const char *file, int line, zlmtaskt *task, int32_t error);
int32_t resreport_err_blank_name(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_dup_name(const char *file, int line, zlmtaskt *task, const char *name,
                               const char *item);
int32_t resreport_err_format_string(const char *file, int line, zlmtaskt *task,
                                    const char *format, int32_t position, const char *arg);
int32_t resreport_err_sparsity_specification(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_mismatching_dimension(const char *file, int line, zlmtaskt *task,
                                            const char *arg1, const char *arg2);
int32_t resreport_err_invalid_obj_name(const char *file, int line, zlmtaskt *task,
                                       const char *name);
int32_t resreport_err_invalid_con_name(const char *file, int line, zlmtaskt *task,
                                       const char *name, int32_t i);
int32_t resreport_err_invalid_var_name(const char *file, int line, zlmtaskt *task,
                                       const char *name, int32_t j);
int32_t resreport_err_invalid_cone_name(const char *file, int line, zlmtaskt *task,
                                        const char *name, int32_t k);
int32_t resreport_err_space_no_info(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_dimension_specification(const char *file, int line, zlmtaskt *task,
                                              const char *arg);
int32_t resreport_err_axis_name_specification(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_read_premature_eof(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_read_format(const char *file, int line, zlmtaskt *task, int32_t format);
int32_t resreport_err_write_lp_invalid_var_names(const char *file, int line, zlmtaskt *task,
                                                 const char *name, int32_t j);
int32_t resreport_err_write_lp_duplicate_var_names(const char *file, int line, zlmtaskt *task,
                                                   int32_t j1, int32_t j2, const char *name);
int32_t resreport_err_write_lp_invalid_con_names(const char *file, int line, zlmtaskt *task,
                                                 const char *name, int32_t i);
int32_t resreport_err_write_lp_duplicate_con_names(const char *file, int line, zlmtaskt *task,
                                                   int32_t i1, int32_t i2, const char *name);

// ---- Argument, index, parameter and information-item errors (1202-1236) ----------
int32_t resreport_err_shape_is_too_large(const char *file, int line, zlmtaskt *task,
                                         const char *arg);
int32_t resreport_err_index_is_too_small(const char *file, int line, zlmtaskt *task,
                                         int64_t index, const char *arg);
int32_t resreport_err_index_is_too_large(const char *file, int line, zlmtaskt *task,
                                         int64_t index, const char *arg);
int32_t resreport_err_index_is_not_unique(const char *file, int line, zlmtaskt *task,
                                          int64_t index, const char *arg);
int32_t resreport_err_param_name(const char *file, int line, zlmtaskt *task, const char *name);
int32_t resreport_err_param_name_dou(const char *file, int line, zlmtaskt *task,
                                     const char *name);
int32_t resreport_err_param_name_int(const char *file, int line, zlmtaskt *task,
                                     const char *name);
int32_t resreport_err_param_name_str(const char *file, int line, zlmtaskt *task,
                                     const char *name);
int32_t resreport_err_param_index(const char *file, int line, zlmtaskt *task, int32_t index,
                                  const char *kind);
int32_t resreport_err_param_is_too_large(const char *file, int line, zlmtaskt *task,
                                         const char *value, const char *name);
int32_t resreport_err_param_is_too_small(const char *file, int line, zlmtaskt *task,
                                         const char *value, const char *name);
int32_t resreport_err_param_value_str(const char *file, int line, zlmtaskt *task,
                                      const char *value, const char *name);
int32_t resreport_err_param_type(const char *file, int line, zlmtaskt *task, int32_t type);
int32_t resreport_err_inf_dou_index(const char *file, int line, zlmtaskt *task, int32_t index);
int32_t resreport_err_inf_int_index(const char *file, int line, zlmtaskt *task, int32_t index);
int32_t resreport_err_index_arr_is_too_small(const char *file, int line, zlmtaskt *task,
                                             int32_t value, const char *arg, int32_t position,
                                             int32_t limit);
int32_t resreport_err_index_arr_is_too_large(const char *file, int line, zlmtaskt *task,
                                             int32_t value, const char *arg, int32_t position,
                                             int32_t limit);
int32_t resreport_err_inf_lint_index(const char *file, int line, zlmtaskt *task, int32_t index);
int32_t resreport_err_arg_is_too_small(const char *file, int line, zlmtaskt *task, int64_t value,
                                       const char *arg);
int32_t resreport_err_arg_is_too_large(const char *file, int line, zlmtaskt *task, int64_t value,
                                       const char *arg);
int32_t resreport_err_invalid_whichsol(const char *file, int line, zlmtaskt *task,
                                       int32_t whichsol);
int32_t resreport_err_inf_dou_name(const char *file, int line, zlmtaskt *task, const char *name);
int32_t resreport_err_inf_int_name(const char *file, int line, zlmtaskt *task, const char *name);
int32_t resreport_err_inf_type(const char *file, int line, zlmtaskt *task, int32_t type);
int32_t resreport_err_inf_lint_name(const char *file, int line, zlmtaskt *task,
                                    const char *name);
int32_t resreport_err_whichsol(const char *file, int line, zlmtaskt *task, int32_t whichsol);

// ---- Capacity, input-data, key and piece-bound errors (1240-1289) ----------------
int32_t resreport_err_inv_bk(const char *file, int line, zlmtaskt *task, int32_t bk);
int32_t resreport_err_inv_sk_str(const char *file, int line, zlmtaskt *task, const char *text);
int32_t resreport_err_inv_sk(const char *file, int line, zlmtaskt *task, int32_t sk);
int32_t resreport_err_maxnumcon(const char *file, int line, zlmtaskt *task, int32_t maxnumcon,
                               int32_t numcon);
int32_t resreport_err_maxnumvar(const char *file, int line, zlmtaskt *task, int32_t maxnumvar,
                               int32_t numvar);
int32_t resreport_err_maxnumqnz(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_pro_item(const char *file, int line, zlmtaskt *task, int32_t item);
int32_t resreport_err_too_small_maxnumanz(const char *file, int line, zlmtaskt *task,
                                          int64_t maxnumanz);

// ---- Convexity, cone and large-value errors (1290-1391) --------------------------
int32_t resreport_err_maxnumcone(const char *file, int line, zlmtaskt *task, int32_t maxnumcone);

// ---- Optimizer, slice, basis, file and internal errors (1550-3050) ---------------
int32_t resreport_err_negative_surplus(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_internal(const char *file, int line, zlmtaskt *task, const char *text);

// ---- Errors from 3051 up --------------------------------------------------------------
int32_t resreport_err_int64_to_int32_cast(const char *file, int line, zlmtaskt *task);

#endif
