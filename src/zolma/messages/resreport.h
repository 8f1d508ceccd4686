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

// Only pointers to the task pass through this header, so the incomplete type is enough and callers
// need not see the task's layout. Code that touches the task's members needs the full definition
// first.
struct zlmtaskt;

// The frame shared by every reporter: fields is the number of replacement
// fields of the template (for the reserve before formatting).
int32_t resreport_vreport(zlmtaskt *task, int32_t code, fmt::string_view templ,
                          fmt::format_args args, int32_t fields);

// Args is deduced from the message values alone, because fmt::format_string keeps its own type
// list out of deduction. The template text is then checked against those types, so it has to be a
// literal or another compile-time constant. For an int64_t index and a const char *arg, Args is
// {int64_t, const char *}: field {0} formats an integer, {1} a text, and a template that used {2}
// would not compile.
template <class... Args>
int32_t resreport_report(zlmtaskt *task, int32_t code, fmt::format_string<Args...> templ,
                         const Args &...args)
{
  // The argument types are erased here, so one non-template frame serves every instantiation.
  // make_format_args holds references to args in a temporary that lives until the end of this full
  // expression: the frame may use it during the call but must not keep it. The last argument
  // counts the values passed, not the braces in the text, so a template that shows {0} twice for a
  // single value still passes 1; file, line, task and code are not counted.
  return resreport_vreport(task, code, fmt::string_view(templ), fmt::make_format_args(args...),
                           static_cast<int32_t>(sizeof...(Args)));
}

// The notice that a warning code falls silent, called by the frame right after
// the report that brings the code's count to ZLM_IPAR_MAX_NUM_WARNINGS:
// "Warning number {code} is disabled." on the message channel (which feeds
// the log channel), written only while ZLM_IPAR_LOG is positive, the task is
// ready for log output and a file or function is linked to the message or
// log channel. It allocates nothing of its own, leaves the last response
// alone and drops a memory failure of the channel.
void resreport_warningdisabled(zlmtaskt *task, int32_t code);

// ---- Warnings (40-981) ---------------------------------------------------------
int32_t resreport_wrn_sim_precision_boosting_is_unvailable(const char *file, int line,
                                                           zlmtaskt *task);
// The result is 0 whether the warning was written or was suppressed by its limit, so a caller
// cannot tell the two apart and normally just goes on. The result still has to be tested, because
// ZLM_RES_ERR_SPACE can come back from a warning as well.
int32_t resreport_wrn_open_param_file(const char *file, int line, zlmtaskt *task, const char *name);
// The four values fill the fields in this order: {0} is the bound, {1} the kind, {2} the name and
// {3} the index. kind and name are both plain text, so swapping them compiles and only shows up in
// the message. An item without a name is passed as "", and the index then identifies it.
int32_t resreport_wrn_large_bound(const char *file, int line, zlmtaskt *task, double bound,
                                  const char *kind, const char *name, int32_t index);
// Lower and upper bounds have codes of their own and are therefore counted apart. With a limit of
// 2, the first and second lower-bound warnings are written, the second is followed by the disabled
// notice and the third is silent, while two upper-bound warnings can still appear.
int32_t resreport_wrn_large_lo_bound(const char *file, int line, zlmtaskt *task, double bound,
                                     const char *kind, const char *name, int32_t index);
// It has the same parameter list as the other bound warnings, so calling the wrong one compiles.
// The message would then carry the wrong code and use up the other code's count.
int32_t resreport_wrn_large_up_bound(const char *file, int line, zlmtaskt *task, double bound,
                                     const char *kind, const char *name, int32_t index);
// The name and index come before the value here, whereas the neighbouring large-value warnings
// take the value first.
int32_t resreport_wrn_large_con_fx(const char *file, int line, zlmtaskt *task, const char *name,
                                   int32_t index, double value);
int32_t resreport_wrn_large_cj(const char *file, int line, zlmtaskt *task, double value,
                               const char *name, int32_t j);
// After the value come two name and index pairs, first (coname, i) and then (varname, j). The
// pairs have identical types, so exchanging them is not caught by the compiler. A call with 1e12,
// "c1", 0, "x5", 5 fills {0} to {4} in exactly that order.
int32_t resreport_wrn_large_aij(const char *file, int line, zlmtaskt *task, double value,
                                const char *coname, int32_t i, const char *varname, int32_t j);
// Two 64-bit numbers of the same type follow each other: the length first, then the size. Keep the
// order, since the message gives them their meaning by position alone.
int32_t resreport_wrn_name_max_len(const char *file, int line, zlmtaskt *task, int64_t length,
                                   int64_t size);
int32_t resreport_wrn_spar_max_len(const char *file, int line, zlmtaskt *task);
// The RHS, RAN and BOU cases each have a separate code and so a separate count. Reaching the limit
// for one of them leaves the other two audible.
int32_t resreport_wrn_mps_split_rhs_vector(const char *file, int line, zlmtaskt *task,
                                           const char *name);
int32_t resreport_wrn_mps_split_ran_vector(const char *file, int line, zlmtaskt *task,
                                           const char *name);
int32_t resreport_wrn_mps_split_bou_vector(const char *file, int line, zlmtaskt *task,
                                           const char *name);
int32_t resreport_wrn_sol_filter(const char *file, int line, zlmtaskt *task, const char *filter);
// Both values are text, the file name first and the kind second. When there is no name to show,
// pass "" and not null, because fmt throws a format_error for a null character pointer.
int32_t resreport_wrn_undef_sol_file_name(const char *file, int line, zlmtaskt *task,
                                          const char *name, const char *kind);
// One call covers all the ignored items through count. Reporting 500 of them this way raises the
// warning count by 1, whereas 500 separate calls would soon run into the limit.
int32_t resreport_wrn_sol_file_ignored_con(const char *file, int line, zlmtaskt *task,
                                           int32_t count);
int32_t resreport_wrn_sol_file_ignored_var(const char *file, int line, zlmtaskt *task,
                                           int32_t count);
// The number found comes first and the number required second, as in (3, 5) for three given where
// five are expected. The CBF count errors further down use the opposite order, and since both
// values are int32_t a mix-up compiles.
int32_t resreport_wrn_too_few_basis_vars(const char *file, int line, zlmtaskt *task, int32_t given,
                                         int32_t expected);
int32_t resreport_wrn_too_many_basis_vars(const char *file, int line, zlmtaskt *task, int32_t given,
                                          int32_t expected);
int32_t resreport_wrn_using_generic_names(const char *file, int line, zlmtaskt *task);
int32_t resreport_wrn_invalid_mps_name(const char *file, int line, zlmtaskt *task);
int32_t resreport_wrn_invalid_mps_obj_name(const char *file, int line, zlmtaskt *task);
// The parameter-name reporters exist as warnings here and as errors in the argument block, with
// the same parameters. The choice decides the control flow: the warning normally returns 0 and
// lets the caller continue, while the error returns a code that the caller passes up.
int32_t resreport_wrn_param_name_dou(const char *file, int line, zlmtaskt *task, const char *name);
int32_t resreport_wrn_param_name_int(const char *file, int line, zlmtaskt *task, const char *name);
// The value is text and stands before the parameter's name. The two have the same type, so only
// the order keeps the message right.
int32_t resreport_wrn_param_str_value(const char *file, int line, zlmtaskt *task, const char *value,
                                      const char *name);
// count is the total for one row, so a caller adds up the zeros first and reports once per row; a
// report for each zero would use up the limit on a single row. The name and i identify the row,
// and matrix says which matrix it belongs to.
int32_t resreport_wrn_zeros_in_sparse_row(const char *file, int line, zlmtaskt *task, int64_t count,
                                          const char *name, int32_t i, const char *matrix);
// This is the column counterpart of the row warning, with a code and a count of its own. Rows that
// have reached the limit therefore do not silence columns.
int32_t resreport_wrn_zeros_in_sparse_col(const char *file, int line, zlmtaskt *task, int64_t count,
                                          const char *name, int32_t j, const char *matrix);
int32_t resreport_wrn_presolve_outofspace(const char *file, int line, zlmtaskt *task);
// Both the number of perturbations and their sum go into one message, so the report belongs after
// the loop that gathers them, when both totals are final.
int32_t resreport_wrn_presolve_primal_perturbations(const char *file, int line, zlmtaskt *task,
                                                    int32_t count, double sum);
// The two indices that share the name come first and the name last. They are 32-bit here but
// 64-bit in the error of the same name, so a caller that holds int64_t indices has to know they
// fit before choosing the warning.
int32_t resreport_wrn_duplicate_constraint_names(const char *file, int line, zlmtaskt *task,
                                                 int32_t i1, int32_t i2, const char *name);
int32_t resreport_wrn_duplicate_variable_names(const char *file, int line, zlmtaskt *task,
                                               int32_t j1, int32_t j2, const char *name);
int32_t resreport_wrn_duplicate_barvariable_names(const char *file, int line, zlmtaskt *task,
                                                  int32_t j1, int32_t j2, const char *name);
int32_t resreport_wrn_duplicate_cone_names(const char *file, int line, zlmtaskt *task, int32_t k1,
                                           int32_t k2, const char *name);
int32_t resreport_wrn_no_infeasibility_report_when_matrix_variables(const char *file, int line,
                                                                    zlmtaskt *task);
int32_t resreport_wrn_getdual_ignores_integrality(const char *file, int line, zlmtaskt *task);
int32_t resreport_wrn_no_dualizer(const char *file, int line, zlmtaskt *task);
int32_t resreport_wrn_sym_mat_large(const char *file, int line, zlmtaskt *task, double value,
                                    int32_t row, int32_t col);
// afeidx is 64-bit and j is 32-bit. Exchanging them compiles, and an index such as 4294967296
// would then be narrowed to 0 in the j field.
int32_t resreport_wrn_large_fij(const char *file, int line, zlmtaskt *task, double value,
                                int64_t afeidx, int32_t j);
// The position comes before the section name. As this is a warning, a reader that calls it
// normally gets 0 back and needs its own way past the unknown section.
int32_t resreport_wrn_ptf_unknown_section(const char *file, int line, zlmtaskt *task,
                                          int32_t lineno, int32_t colno, const char *section);

// ---- General errors (1050-1094) -------------------------------------------------
int32_t resreport_err_unknown(const char *file, int line, zlmtaskt *task);
// This is the one error whose two outcomes give the same result: its own code is also the code
// returned when the message cannot be allocated. A caller that tests for ZLM_RES_ERR_SPACE
// therefore needs no extra case for a report that failed.
int32_t resreport_err_space(const char *file, int line, zlmtaskt *task);
// The name is formatted during the call, so it may sit in a local buffer of the caller. Braces in
// a file name do no harm: fmt scans the template for fields, not the text put into them.
int32_t resreport_err_file_open(const char *file, int line, zlmtaskt *task, const char *name);
int32_t resreport_err_file_write(const char *file, int line, zlmtaskt *task, const char *name);
// The name is shown as it was given. If the name was rejected because the pointer is null, the
// caller has to pass "" instead.
int32_t resreport_err_invalid_file_name(const char *file, int line, zlmtaskt *task,
                                        const char *name);
int32_t resreport_err_end_of_file(const char *file, int line, zlmtaskt *task);
// arg is the name of the offending argument as text, such as "sub", and not the pointer that was
// found to be null. Passing that pointer would break the rule that text values are not null.
int32_t resreport_err_null_pointer(const char *file, int line, zlmtaskt *task, const char *arg);
// error is the number the caller received when reading failed. The gzip and zstd cases have
// separate codes, so numbers from the two libraries are not mixed under one code.
int32_t resreport_err_read_gzip(const char *file, int line, zlmtaskt *task, int32_t error);
int32_t resreport_err_read_zstd(const char *file, int line, zlmtaskt *task, int32_t error);
int32_t resreport_err_blank_name(const char *file, int line, zlmtaskt *task);
// name is the duplicated text and item says what kind of thing carries it. The two are
// interchangeable to the compiler but not to the reader.
int32_t resreport_err_dup_name(const char *file, int line, zlmtaskt *task, const char *name,
                               const char *item);
// format is the user's format string, passed as a value and never used as the template. A "{0}" or
// "%d" inside it is therefore printed literally and cannot disturb the formatting of this message.
int32_t resreport_err_format_string(const char *file, int line, zlmtaskt *task,
                                    const char *format, int32_t position, const char *arg);
int32_t resreport_err_sparsity_specification(const char *file, int line, zlmtaskt *task);
// Two argument names are shown but not their lengths. Anything about the sizes that a user should
// learn has to be passed another way, since the message has no field for them.
int32_t resreport_err_mismatching_dimension(const char *file, int line, zlmtaskt *task,
                                            const char *arg1, const char *arg2);
int32_t resreport_err_invalid_obj_name(const char *file, int line, zlmtaskt *task,
                                       const char *name);
// The name is paired with an index because a rejected name may be empty or hard to read; the
// number still points to one constraint. The variable and cone versions take the same pair with j
// and k.
int32_t resreport_err_invalid_con_name(const char *file, int line, zlmtaskt *task,
                                       const char *name, int32_t i);
int32_t resreport_err_invalid_var_name(const char *file, int line, zlmtaskt *task,
                                       const char *name, int32_t j);
int32_t resreport_err_invalid_cone_name(const char *file, int line, zlmtaskt *task,
                                        const char *name, int32_t k);
// This code is distinct from ZLM_RES_ERR_SPACE, but the reporter can still return
// ZLM_RES_ERR_SPACE when its own message cannot be allocated. A caller that looks for this
// condition has to expect either code.
int32_t resreport_err_space_no_info(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_dimension_specification(const char *file, int line, zlmtaskt *task,
                                              const char *arg);
int32_t resreport_err_axis_name_specification(const char *file, int line, zlmtaskt *task);
// No position is taken, so the message cannot tell where the data ended. The OPF reader and the
// task reader have their own codes for a premature end, and the choice among them tells the caller
// which reader stopped.
int32_t resreport_err_read_premature_eof(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_read_format(const char *file, int line, zlmtaskt *task, int32_t format);
// The writer reports the first or whichever name it stops at, by text and index. As an error it
// yields a nonzero code, so a writer that passes it on ends instead of substituting a name.
int32_t resreport_err_write_lp_invalid_var_names(const char *file, int line, zlmtaskt *task,
                                                 const char *name, int32_t j);
// The two indices precede the shared name. This code is separate from the general duplicate-name
// warning and error, so the caller's choice also tells the user that LP output was the reason.
int32_t resreport_err_write_lp_duplicate_var_names(const char *file, int line, zlmtaskt *task,
                                                   int32_t j1, int32_t j2, const char *name);
int32_t resreport_err_write_lp_invalid_con_names(const char *file, int line, zlmtaskt *task,
                                                 const char *name, int32_t i);
int32_t resreport_err_write_lp_duplicate_con_names(const char *file, int line, zlmtaskt *task,
                                                   int32_t i1, int32_t i2, const char *name);

// ---- File-format errors: MPS, OPF, LP and JSON readers and writers (1100-1176) ----
int32_t resreport_err_mps_file(const char *file, int line, zlmtaskt *task);
// Only the field number is taken. There is no line number among the values of the MPS errors, so a
// reader that knows the line has to make it known by other means.
int32_t resreport_err_mps_inv_field(const char *file, int line, zlmtaskt *task, int32_t field);
int32_t resreport_err_mps_inv_marker(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_mps_null_con_name(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_mps_null_var_name(const char *file, int line, zlmtaskt *task);
// An undefined name can be reported only by its text, because it has no index yet. Most of the MPS
// errors that follow identify their subject by name for similar use during reading.
int32_t resreport_err_mps_undef_con_name(const char *file, int line, zlmtaskt *task,
                                         const char *name);
int32_t resreport_err_mps_undef_var_name(const char *file, int line, zlmtaskt *task,
                                         const char *name);
// The key is {0} and the constraint name {1}. Both are text taken from the input, and a key that
// is missing has to be passed as "".
int32_t resreport_err_mps_invalid_con_key(const char *file, int line, zlmtaskt *task,
                                          const char *key, const char *name);
int32_t resreport_err_mps_invalid_bound_key(const char *file, int line, zlmtaskt *task,
                                            const char *key);
int32_t resreport_err_mps_no_objective(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_mps_splitted_var(const char *file, int line, zlmtaskt *task,
                                       const char *name);
int32_t resreport_err_mps_mul_con_name(const char *file, int line, zlmtaskt *task,
                                       const char *name);
int32_t resreport_err_mps_mul_qsec(const char *file, int line, zlmtaskt *task, const char *name);
int32_t resreport_err_mps_inv_sec_order(const char *file, int line, zlmtaskt *task,
                                        const char *section);
int32_t resreport_err_mps_mul_csec(const char *file, int line, zlmtaskt *task, const char *name);
int32_t resreport_err_mps_cone_type(const char *file, int line, zlmtaskt *task, const char *type);
// The row name comes before the column name, and the order shows which of the two mirrored
// elements is meant: ("x1", "x2") and ("x2", "x1") are different positions.
int32_t resreport_err_mps_non_symmetric_q(const char *file, int line, zlmtaskt *task,
                                          const char *rowname, const char *colname);
int32_t resreport_err_mps_duplicate_q_element(const char *file, int line, zlmtaskt *task,
                                              const char *rowname, const char *colname);
int32_t resreport_err_mps_invalid_objsense(const char *file, int line, zlmtaskt *task,
                                           const char *sense);
int32_t resreport_err_mps_tab_in_field2(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_mps_tab_in_field3(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_mps_tab_in_field5(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_mps_invalid_obj_name(const char *file, int line, zlmtaskt *task,
                                           const char *name);
// Only the constraint index is available to the message, whereas the matching variable error takes
// a name as well as an index.
int32_t resreport_err_mps_invalid_indicator_constraint(const char *file, int line, zlmtaskt *task,
                                                       int32_t i);
int32_t resreport_err_mps_invalid_indicator_variable(const char *file, int line, zlmtaskt *task,
                                                     const char *name, int32_t j);
// The value is a double, so the number read from the file can be shown as it is, including a
// fraction such as 0.5 that a cast to an integer would hide as 0.
int32_t resreport_err_mps_invalid_indicator_value(const char *file, int line, zlmtaskt *task,
                                                  double value);
int32_t resreport_err_mps_invalid_indicator_quadratic_constraint(const char *file, int line,
                                                                 zlmtaskt *task, int32_t i);
// The OPF syntax errors locate the trouble by line and column alone and quote no text. Both
// numbers are int32_t with the line first, so (12, 3) and (3, 12) both compile but point to
// different places.
int32_t resreport_err_opf_syntax(const char *file, int line, zlmtaskt *task, int32_t lineno,
                                 int32_t colno);
int32_t resreport_err_opf_premature_eof(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_opf_mismatched_tag(const char *file, int line, zlmtaskt *task, int32_t lineno,
                                         int32_t colno);
int32_t resreport_err_opf_duplicate_bound(const char *file, int line, zlmtaskt *task,
                                          int32_t lineno, int32_t colno);
int32_t resreport_err_opf_duplicate_constraint_name(const char *file, int line, zlmtaskt *task,
                                                    int32_t lineno, int32_t colno);
int32_t resreport_err_opf_invalid_cone_type(const char *file, int line, zlmtaskt *task,
                                            int32_t lineno, int32_t colno);
int32_t resreport_err_opf_incorrect_tag_param(const char *file, int line, zlmtaskt *task,
                                              int32_t lineno, int32_t colno);
int32_t resreport_err_opf_invalid_tag(const char *file, int line, zlmtaskt *task, int32_t lineno,
                                      int32_t colno);
int32_t resreport_err_opf_duplicate_cone_entry(const char *file, int line, zlmtaskt *task,
                                               int32_t lineno, int32_t colno);
// Unlike the positional OPF errors around it, this one takes a text for what was too large. No
// limit or actual size is shown.
int32_t resreport_err_opf_too_large(const char *file, int line, zlmtaskt *task, const char *what);
int32_t resreport_err_opf_dual_integer_solution(const char *file, int line, zlmtaskt *task,
                                                int32_t lineno, int32_t colno);
int32_t resreport_err_lp_empty(const char *file, int line, zlmtaskt *task);
// Line and column are unsigned 64-bit here. A signed -1 used as an unknown position would be
// converted to 18446744073709551615, so the caller needs a real position, or 0, before the call.
int32_t resreport_err_lp_file_format(const char *file, int line, zlmtaskt *task, uint64_t lineno,
                                     uint64_t colno);
// token is the text found where a number was expected. It has to be a null-terminated string,
// since fmt reads a const char * up to its terminator; a pointer into the middle of a line would
// print the rest of that line.
int32_t resreport_err_lp_expected_number(const char *file, int line, zlmtaskt *task,
                                         uint64_t lineno, uint64_t colno, const char *token);
// The line number is int32_t, while most LP errors take 64-bit positions. A reader that counts in
// 64 bits narrows the value here, so it must not exceed 2147483647 to be shown unchanged.
int32_t resreport_err_read_lp_missing_end_tag(const char *file, int line, zlmtaskt *task,
                                              int32_t lineno);
// The index is unsigned, so a "not found" marker of -1 must not be passed on as j; it would appear
// as a very large index.
int32_t resreport_err_lp_indicator_var(const char *file, int line, zlmtaskt *task, const char *name,
                                       uint64_t j);
int32_t resreport_err_lp_expected_objective(const char *file, int line, zlmtaskt *task,
                                            uint64_t lineno, uint64_t colno, const char *token);
int32_t resreport_err_lp_expected_constraint_relation(const char *file, int line, zlmtaskt *task,
                                                      uint64_t lineno, uint64_t colno,
                                                      const char *token);
// The position is signed 64-bit here but unsigned in the neighbouring LP errors. Ordinary line
// numbers convert without change; only negative values or those above 9223372036854775807 would
// differ.
int32_t resreport_err_lp_ambiguous_constraint_bound(const char *file, int line, zlmtaskt *task,
                                                    int64_t lineno, int64_t colno,
                                                    const char *name);
// The section name follows the position. The reader has to keep a record of the sections already
// seen, because the reporter itself does not look for duplicates.
int32_t resreport_err_lp_duplicate_section(const char *file, int line, zlmtaskt *task,
                                           uint64_t lineno, uint64_t colno, const char *section);
int32_t resreport_err_read_lp_delayed_rows_not_supported(const char *file, int line, zlmtaskt *task,
                                                         uint64_t lineno, uint64_t colno);
// Syntax, string, number and format errors in JSON share the same parameters of 32-bit line and
// column. Only the function chosen sets them apart, and it also sets the code the reader returns.
int32_t resreport_err_json_syntax(const char *file, int line, zlmtaskt *task, int32_t lineno,
                                  int32_t colno);
int32_t resreport_err_json_string(const char *file, int line, zlmtaskt *task, int32_t lineno,
                                  int32_t colno);

// ---- JSON, PTF and binary-update errors (1177-1190) -------------------------------
int32_t resreport_err_json_number_overflow(const char *file, int line, zlmtaskt *task,
                                           int32_t lineno, int32_t colno);
int32_t resreport_err_json_format(const char *file, int line, zlmtaskt *task, int32_t lineno,
                                  int32_t colno);
// Data errors name a section instead of a position. They suit checks made after the text has been
// parsed, when line and column are no longer at hand.
int32_t resreport_err_json_data(const char *file, int line, zlmtaskt *task, const char *section);
// The missing entry comes first and the section it was expected in second. Swapped, the message
// would claim that a section is missing from an entry.
int32_t resreport_err_json_missing_data(const char *file, int line, zlmtaskt *task,
                                        const char *entry, const char *section);
int32_t resreport_err_ptf_incompatibility(const char *file, int line, zlmtaskt *task,
                                          const char *item);
int32_t resreport_err_ptf_undefined_item(const char *file, int line, zlmtaskt *task,
                                         const char *symbol);
int32_t resreport_err_ptf_inconsistency(const char *file, int line, zlmtaskt *task,
                                        const char *item);
// text is the reader's own explanation and goes in as a value, so one code can cover several
// format problems. Callers that need to tell those apart cannot do so from the returned code.
int32_t resreport_err_ptf_format(const char *file, int line, zlmtaskt *task, int32_t lineno,
                                 int32_t colno, const char *text);
int32_t resreport_err_inconsistent_update(const char *file, int line, zlmtaskt *task);
// Two free texts are taken, and both must be present even when one says it all; pass "" for the
// second in that case.
int32_t resreport_err_b_format(const char *file, int line, zlmtaskt *task, const char *text1,
                               const char *text2);

// ---- Argument, index, parameter and information-item errors (1202-1236) ----------
int32_t resreport_err_shape_is_too_large(const char *file, int line, zlmtaskt *task,
                                         const char *arg);
// The index is widened to 64 bits, so callers with int32_t and int64_t arrays share one reporter.
// A call with -1 and "subi" gives "The index value -1 occurring in argument 'subi' is too small."
// No limit or array position is shown; the index_arr versions take those.
int32_t resreport_err_index_is_too_small(const char *file, int line, zlmtaskt *task,
                                         int64_t index, const char *arg);
int32_t resreport_err_index_is_too_large(const char *file, int line, zlmtaskt *task,
                                         int64_t index, const char *arg);
// The value shown is the repeated index and not the positions at which it occurs. For {4, 7, 4} in
// "sub" the caller passes 4 and "sub".
int32_t resreport_err_index_is_not_unique(const char *file, int line, zlmtaskt *task,
                                          int64_t index, const char *arg);
// This code makes no statement about the parameter's type; the dou, int and str versions are for
// lookups made for one type. Their names are otherwise interchangeable in a call, so check that
// the function matches the lookup.
int32_t resreport_err_param_name(const char *file, int line, zlmtaskt *task, const char *name);
int32_t resreport_err_param_name_dou(const char *file, int line, zlmtaskt *task,
                                     const char *name);
int32_t resreport_err_param_name_int(const char *file, int line, zlmtaskt *task,
                                     const char *name);
int32_t resreport_err_param_name_str(const char *file, int line, zlmtaskt *task,
                                     const char *name);
// The index is a plain number and kind says which group of parameters it was looked up in. Without
// kind the same number could refer to parameters of different types.
int32_t resreport_err_param_index(const char *file, int line, zlmtaskt *task, int32_t index,
                                  const char *kind);
// The value is text because one code covers parameters of different numeric types. The caller
// formats the number first, into a buffer that has to stay valid until this call returns, and
// passes the value before the name.
int32_t resreport_err_param_is_too_large(const char *file, int line, zlmtaskt *task,
                                         const char *value, const char *name);
int32_t resreport_err_param_is_too_small(const char *file, int line, zlmtaskt *task,
                                         const char *value, const char *name);
int32_t resreport_err_param_value_str(const char *file, int line, zlmtaskt *task,
                                      const char *value, const char *name);
// The type is taken as an int32_t, so a number outside the known enumeration can be shown as it
// is. The same holds for the other reporters that take an enumeration value as a plain integer.
int32_t resreport_err_param_type(const char *file, int line, zlmtaskt *task, int32_t type);
// Information items come in dou, int and lint groups, each with its own index and name errors. The
// index alone does not reveal the group; the returned code does.
int32_t resreport_err_inf_dou_index(const char *file, int line, zlmtaskt *task, int32_t index);
int32_t resreport_err_inf_int_index(const char *file, int line, zlmtaskt *task, int32_t index);
// The order is value, array name, position, limit. For sub[2] == -4 with a lowest index of 0, the
// call passes -4, "sub", 2, 0. Three of the four are int32_t, so an exchange of value and position
// would go unnoticed.
int32_t resreport_err_index_arr_is_too_small(const char *file, int line, zlmtaskt *task,
                                             int32_t value, const char *arg, int32_t position,
                                             int32_t limit);
// limit is printed as the caller passes it. A caller that holds a count has to decide whether the
// message means that count or the largest valid index: with 10 rows, the index 10 is already too
// large while 9 is still valid.
int32_t resreport_err_index_arr_is_too_large(const char *file, int line, zlmtaskt *task,
                                             int32_t value, const char *arg, int32_t position,
                                             int32_t limit);
int32_t resreport_err_inf_lint_index(const char *file, int line, zlmtaskt *task, int32_t index);
// There is a second reporter with the same parameters and the longer word argument among the
// errors from 3051 up. The two return different codes, so replacing one with the other changes
// what an API caller receives even though the call still compiles.
int32_t resreport_err_arg_is_too_small(const char *file, int line, zlmtaskt *task, int64_t value,
                                       const char *arg);
int32_t resreport_err_arg_is_too_large(const char *file, int line, zlmtaskt *task, int64_t value,
                                       const char *arg);
// Several errors take just a whichsol value, among them this one, whichsol, unallowed_whichsol and
// undef_solution. Their parameters do not help in choosing; the returned code is what separates
// the cases for the caller.
int32_t resreport_err_invalid_whichsol(const char *file, int line, zlmtaskt *task,
                                       int32_t whichsol);
int32_t resreport_err_inf_dou_name(const char *file, int line, zlmtaskt *task, const char *name);
int32_t resreport_err_inf_int_name(const char *file, int line, zlmtaskt *task, const char *name);
int32_t resreport_err_inf_type(const char *file, int line, zlmtaskt *task, int32_t type);
int32_t resreport_err_inf_lint_name(const char *file, int line, zlmtaskt *task,
                                    const char *name);
int32_t resreport_err_whichsol(const char *file, int line, zlmtaskt *task, int32_t whichsol);

// ---- Capacity, input-data, key and piece-bound errors (1240-1289) ----------------
int32_t resreport_err_maxnumcon(const char *file, int line, zlmtaskt *task, int32_t maxnumcon,
                               int32_t numcon);
// The limit comes before the current count here and in the constraint and barvar versions. With 8
// variables present and a requested limit of 5, the call passes 5 and then 8.
int32_t resreport_err_maxnumvar(const char *file, int line, zlmtaskt *task, int32_t maxnumvar,
                               int32_t numvar);
int32_t resreport_err_maxnumbarvar(const char *file, int line, zlmtaskt *task, int32_t maxnumbarvar,
                                   int32_t numbarvar);
int32_t resreport_err_maxnumqnz(const char *file, int line, zlmtaskt *task);
// The index is 64-bit and stands alone, with no argument name. Where the caller knows the
// argument, the index_is_too_small and index_is_too_large errors can tell the user more.
int32_t resreport_err_invalid_idx(const char *file, int line, zlmtaskt *task, int64_t index);
int32_t resreport_err_invalid_max_num(const char *file, int line, zlmtaskt *task, int64_t maxnum);
int32_t resreport_err_unallowed_whichsol(const char *file, int line, zlmtaskt *task,
                                         int32_t whichsol);
int32_t resreport_err_max_num_con_exceeded(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_max_num_var_exceeded(const char *file, int line, zlmtaskt *task);
// Only the rejected capacity is shown. It is 64-bit because the number of nonzeros can exceed the
// int32_t range used for rows and columns.
int32_t resreport_err_too_small_maxnumanz(const char *file, int line, zlmtaskt *task,
                                          int64_t maxnumanz);
// The position in the pointer array is reported, not the pointer values found there, so the
// message tells the user where to look and leaves the comparison to them.
int32_t resreport_err_inv_aptre(const char *file, int line, zlmtaskt *task, int32_t position);
// The element is identified by row i and then column j, without names. duplicate_aij takes the
// names as well and returns another code.
int32_t resreport_err_mul_a_element(const char *file, int line, zlmtaskt *task, int32_t i,
                                    int32_t j);
int32_t resreport_err_inv_bk(const char *file, int line, zlmtaskt *task, int32_t bk);
// Unlike inv_bk, this one also takes the name of the argument that held the bound key. The number
// is first and the argument name second.
int32_t resreport_err_inv_bkc(const char *file, int line, zlmtaskt *task, int32_t bk,
                              const char *arg);
// The two text values are apart: name belongs to variable j, while arg names the function argument
// that held the type. Exchanging them compiles.
int32_t resreport_err_inv_var_type(const char *file, int line, zlmtaskt *task, int32_t type,
                                   const char *name, int32_t j, const char *arg);
// The number of basic variables is compared with the number of constraints, and both are shown in
// that order. With 4 basic variables for 5 constraints, the call passes 4 and 5.
int32_t resreport_err_basis(const char *file, int line, zlmtaskt *task, int32_t numbasis,
                            int32_t numcon);
// The position in the status key array is taken here, and not the key. Use inv_sk for a key given
// as a number and inv_sk_str for one given as text.
int32_t resreport_err_inv_skc(const char *file, int line, zlmtaskt *task, int32_t position);
int32_t resreport_err_inv_skx(const char *file, int line, zlmtaskt *task, int32_t position);
int32_t resreport_err_inv_sk_str(const char *file, int line, zlmtaskt *task, const char *text);
int32_t resreport_err_inv_sk(const char *file, int line, zlmtaskt *task, int32_t sk);
int32_t resreport_err_pro_item(const char *file, int line, zlmtaskt *task, int32_t item);
int32_t resreport_err_invalid_format_type(const char *file, int line, zlmtaskt *task,
                                          int32_t format);
// firsti is 64-bit while lasti, firstj and lastj are 32-bit. A caller that checks 64-bit bounds
// must see that the others fit before it reports them.
int32_t resreport_err_firsti(const char *file, int line, zlmtaskt *task, int64_t firsti);
int32_t resreport_err_lasti(const char *file, int line, zlmtaskt *task, int32_t lasti);
int32_t resreport_err_firstj(const char *file, int line, zlmtaskt *task, int32_t firstj);
int32_t resreport_err_lastj(const char *file, int line, zlmtaskt *task, int32_t lastj);
// length is the 64-bit size and arg the name of the argument it was given for. The length that
// would have been enough is not part of the message.
int32_t resreport_err_max_len_is_too_small(const char *file, int line, zlmtaskt *task,
                                           int64_t length, const char *arg);

// ---- Convexity, cone and large-value errors (1290-1391) --------------------------
int32_t resreport_err_nonlinear_equality(const char *file, int line, zlmtaskt *task,
                                         const char *name, int32_t i);
// Equality and ranged constraints have separate codes with the same (name, i) pair, so the caller
// has to look at the bound key before it chooses.
int32_t resreport_err_nonlinear_ranged(const char *file, int line, zlmtaskt *task, const char *name,
                                       int32_t i);
// The psd and nsd versions differ only in the code and text. Which one applies follows from the
// side of the constraint that is bounded: a convex x'Qx <= u needs Q positive semidefinite, and
// x'Qx >= l needs it negative semidefinite.
int32_t resreport_err_con_q_not_psd(const char *file, int line, zlmtaskt *task, const char *name,
                                    int32_t i);
int32_t resreport_err_con_q_not_nsd(const char *file, int line, zlmtaskt *task, const char *name,
                                    int32_t i);
// The objective versions take no name or index, since a problem has a single objective. Minimizing
// needs Q positive semidefinite and maximizing negative semidefinite, so the sense decides between
// this one and the nsd version.
int32_t resreport_err_obj_q_not_psd(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_obj_q_not_nsd(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_cone_index(const char *file, int line, zlmtaskt *task, int32_t k);
// rule is a text placed before the member count, and type a text placed after it. The caller words
// the requirement, so one code serves cone types with different minimum sizes.
int32_t resreport_err_cone_size(const char *file, int line, zlmtaskt *task, const char *rule,
                                int32_t members, const char *type);
// Three name and index pairs are taken: the variable, the cone being handled, and the cone that
// already holds the variable. The last two pairs have the same types, and swapping them would
// blame the wrong cone.
int32_t resreport_err_cone_overlap(const char *file, int line, zlmtaskt *task, const char *varname,
                                   int32_t j, const char *conename, int32_t k, const char *heldname,
                                   int32_t heldk);
// Only the repeated variable is shown. This concerns one cone listing a variable twice, so no
// second cone is needed as in cone_overlap.
int32_t resreport_err_cone_rep_var(const char *file, int line, zlmtaskt *task, const char *name,
                                   int32_t j);
int32_t resreport_err_maxnumcone(const char *file, int line, zlmtaskt *task, int32_t maxnumcone);
int32_t resreport_err_cone_type(const char *file, int line, zlmtaskt *task, int32_t type);
// The appending case shows the variable and the cone but not the other holder. A caller that knows
// the holder and wants it shown has to use cone_overlap, which returns a different code.
int32_t resreport_err_cone_overlap_append(const char *file, int line, zlmtaskt *task,
                                          const char *varname, int32_t j, const char *conename,
                                          int32_t k);
// Here each index precedes its name, the reverse of the overlap errors. Most mistakes are type
// errors, but a literal 0 in a text position converts to a null pointer and compiles.
int32_t resreport_err_remove_cone_variable(const char *file, int line, zlmtaskt *task, int32_t j,
                                           const char *varname, int32_t k, const char *conename);
int32_t resreport_err_appending_too_big_cone(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_cone_parameter(const char *file, int line, zlmtaskt *task, double par);
// The value comes first, then the variable's name and index. This is the error side of
// wrn_large_cj, with the same parameters; the caller's thresholds decide which of the two is
// called.
int32_t resreport_err_huge_c(const char *file, int line, zlmtaskt *task, double value,
                             const char *name, int32_t j);
int32_t resreport_err_huge_aij(const char *file, int line, zlmtaskt *task, double value,
                               const char *conname, int32_t i, const char *varname, int32_t j);
// No value is taken, because two entries compete for the same position and neither is preferred.
// The constraint pair comes before the variable pair.
int32_t resreport_err_duplicate_aij(const char *file, int line, zlmtaskt *task, const char *conname,
                                    int32_t i, const char *varname, int32_t j);
// A NaN bound is reported without its index. The check has to test for NaN explicitly, since an
// ordinary comparison such as lower > upper is false when either side is a NaN.
int32_t resreport_err_lower_bound_is_a_nan(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_upper_bound_is_a_nan(const char *file, int line, zlmtaskt *task);

// ---- Quadratic-term, bound, objective and value errors (1403-1503) ----------------
int32_t resreport_err_inv_qobj_val(const char *file, int line, zlmtaskt *task, double value,
                                   int32_t position);
// The first number is the entry found and the second its position in the array. For qcsubk[3] ==
// -1 the call passes -1 and then 3.
int32_t resreport_err_inv_qcon_subk(const char *file, int line, zlmtaskt *task, int32_t value,
                                    int32_t position);
int32_t resreport_err_inv_qcon_subj(const char *file, int line, zlmtaskt *task, int32_t value,
                                    int32_t position);
// The constraint k comes first and the element (i, j) after it, and the value itself is not shown.
// In qcon_upper_triangle k is last, so the order cannot be copied from one to the other.
int32_t resreport_err_inv_qcon_val(const char *file, int line, zlmtaskt *task, int32_t k, int32_t i,
                                   int32_t j);
// The array name is fixed by the code, so only value, position and limit are passed. The general
// index_arr version has the array name between value and position.
int32_t resreport_err_qcon_subi_too_small(const char *file, int line, zlmtaskt *task, int32_t value,
                                          int32_t position, int32_t limit);
int32_t resreport_err_qcon_subi_too_large(const char *file, int line, zlmtaskt *task, int32_t value,
                                          int32_t position, int32_t limit);
// An element with i < j lies above the diagonal, for example (1, 4). The symmetric element (4, 1)
// belongs to the lower triangle, so a user can mend the input by exchanging the two indices.
int32_t resreport_err_qobj_upper_triangle(const char *file, int line, zlmtaskt *task, int32_t i,
                                          int32_t j);
int32_t resreport_err_qcon_upper_triangle(const char *file, int line, zlmtaskt *task, int32_t i,
                                          int32_t j, int32_t k);
// Both bounds are shown because a fixed bound needs them equal. Two doubles that differ only in
// their last digits also count as different under ==, so the values in the message may look alike
// if the template rounds them.
int32_t resreport_err_fixed_bound_values(const char *file, int line, zlmtaskt *task, double lower,
                                         double upper);
// The rejected value comes first and the limit second; both are doubles, so their order is the
// only guard.
int32_t resreport_err_too_small_a_truncation_value(const char *file, int line, zlmtaskt *task,
                                                   double value, double limit);
int32_t resreport_err_invalid_objective_sense(const char *file, int line, zlmtaskt *task,
                                              int32_t sense);
int32_t resreport_err_undefined_objective_sense(const char *file, int line, zlmtaskt *task);
// The array is named but the entry is not, so a scan can stop at the first NaN. NaN is found with
// isnan or x != x, and infinity, which compares normally, has the separate reporter below.
int32_t resreport_err_nan_in_double_data(const char *file, int line, zlmtaskt *task,
                                         const char *arg);
int32_t resreport_err_inf_in_double_data(const char *file, int line, zlmtaskt *task,
                                         const char *arg);
int32_t resreport_err_invalid_cfix(const char *file, int line, zlmtaskt *task);
// The variable is identified but no value is passed, because a NaN has nothing further to show.
int32_t resreport_err_nan_in_c(const char *file, int line, zlmtaskt *task, const char *name,
                               int32_t j);
int32_t resreport_err_invalid_aij(const char *file, int line, zlmtaskt *task, const char *conname,
                                  int32_t i, const char *varname, int32_t j);
int32_t resreport_err_invalid_cj(const char *file, int line, zlmtaskt *task, const char *name,
                                 int32_t j);
// This takes the same value, row and column as wrn_sym_mat_large. The error stops the caller,
// while the warning lets it continue.
int32_t resreport_err_sym_mat_huge(const char *file, int line, zlmtaskt *task, double value,
                                   int32_t row, int32_t col);
int32_t resreport_err_mixed_conic_and_nl(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_global_inv_conic_problem(const char *file, int line, zlmtaskt *task);

// ---- Optimizer, slice, basis, file and internal errors (1550-3050) ---------------
int32_t resreport_err_inv_optimizer(const char *file, int line, zlmtaskt *task, int32_t optimizer);
int32_t resreport_err_final_solution(const char *file, int line, zlmtaskt *task);
// first, last and size are 64-bit, so slices over any of the item counts can use them. The three
// are separate checks with separate codes, and each shows only its own value.
int32_t resreport_err_first(const char *file, int line, zlmtaskt *task, int64_t first);
int32_t resreport_err_last(const char *file, int line, zlmtaskt *task, int64_t last);
int32_t resreport_err_slice_size(const char *file, int line, zlmtaskt *task, int64_t size);
int32_t resreport_err_negative_surplus(const char *file, int line, zlmtaskt *task);
// The negative number is shown together with a text for what was to be appended. Check the sign
// before adding the number to a count, since afterwards the original value is lost.
int32_t resreport_err_negative_append(const char *file, int line, zlmtaskt *task, int64_t num,
                                      const char *what);
// No operands are taken. The caller has to detect the overflow before the operation, because
// signed overflow is undefined in C++ and cannot be tested for reliably afterwards.
int32_t resreport_err_overflow(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_no_basis_sol(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_basis_factor(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_basis_singular(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_repair_invalid_problem(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_repair_optimization_failed(const char *file, int line, zlmtaskt *task);
// The name is followed by its length and then the size. A very long name also makes the message
// long, and the frame needs memory for it, so ZLM_RES_ERR_SPACE is a possible result here too.
int32_t resreport_err_name_max_len(const char *file, int line, zlmtaskt *task, const char *name,
                                   int64_t length, int64_t size);
int32_t resreport_err_no_primal_infeas_cer(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_no_dual_infeas_cer(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_task_incompatible(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_task_invalid(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_read_write(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_task_premature_eof(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_no_dual_for_itg_sol(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_no_snx_for_bas_sol(const char *file, int line, zlmtaskt *task);
// text is the caller's description of the internal failure. It is a value and not a template, so
// numbers have to be formatted into it before the call.
int32_t resreport_err_internal(const char *file, int line, zlmtaskt *task, const char *text);
// api names the interface and text gives the cause, in that order; both are text and must be
// non-null even if the cause is unknown.
int32_t resreport_err_api_fatal_error(const char *file, int line, zlmtaskt *task, const char *api,
                                      const char *text);
// The line number precedes the text here. In sen_undef_name, sen_index_range and sen_index_invalid
// it comes last, so take care when moving code between the sensitivity errors.
int32_t resreport_err_sen_format(const char *file, int line, zlmtaskt *task, int32_t lineno,
                                 const char *text);

// ---- Errors from 3051 up --------------------------------------------------------------
int32_t resreport_err_sen_undef_name(const char *file, int line, zlmtaskt *task, const char *name,
                                     int32_t lineno);
int32_t resreport_err_sen_index_range(const char *file, int line, zlmtaskt *task, int32_t index,
                                      int32_t lineno);
int32_t resreport_err_sen_index_invalid(const char *file, int line, zlmtaskt *task, int32_t first,
                                        int32_t last, int32_t lineno);
int32_t resreport_err_sen_solution_status(const char *file, int line, zlmtaskt *task,
                                          int32_t solsta);
int32_t resreport_err_sen_unhandled_problem_type(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_identical_tasks(const char *file, int line, zlmtaskt *task);
// The value that did not fit is not shown. The caller has to compare the int64_t with the int32_t
// range before casting, since the cast result alone no longer shows the loss.
int32_t resreport_err_int64_to_int32_cast(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_no_barx_for_solution(const char *file, int line, zlmtaskt *task,
                                           int32_t whichsol);
int32_t resreport_err_no_bars_for_solution(const char *file, int line, zlmtaskt *task,
                                           int32_t whichsol);
int32_t resreport_err_bar_var_dim(const char *file, int line, zlmtaskt *task, int32_t dim);
// The offending index is followed by the two ends of the range, as set by the caller. The column
// version uses the same order, so only the function name tells rows from columns.
int32_t resreport_err_sym_mat_invalid_row_index(const char *file, int line, zlmtaskt *task,
                                                int32_t i, int32_t first, int32_t end);
int32_t resreport_err_sym_mat_invalid_col_index(const char *file, int line, zlmtaskt *task,
                                                int32_t j, int32_t first, int32_t end);
// The element lies above the diagonal, so i is less than j. Element (0, 2) is such a case, while
// (2, 0) and the diagonal (2, 2) belong to the lower triangle.
int32_t resreport_err_sym_mat_not_lower_tringular(const char *file, int line, zlmtaskt *task,
                                                  int32_t i, int32_t j);
int32_t resreport_err_sym_mat_invalid_value(const char *file, int line, zlmtaskt *task, int32_t i,
                                            int32_t j);
// Coordinates come first as int32_t and the two array positions last as int64_t. If entries 3 and
// 9 both hold (5, 2), the call passes 5, 2, 3, 9; a sorted or reordered copy has to be mapped back
// to the caller's own positions first.
int32_t resreport_err_sym_mat_duplicate(const char *file, int line, zlmtaskt *task, int32_t i,
                                        int32_t j, int64_t pos1, int64_t pos2);
// The expected dimension comes before the one found, unlike the basis warnings, which start with
// the number given.
int32_t resreport_err_invalid_sym_mat_dim(const char *file, int line, zlmtaskt *task,
                                          int32_t expected, int32_t dim);
// The file-format errors from here on each name one kind of content and take no values. A writer
// should make these checks before it produces output, so that an error does not leave a partly
// written file behind.
int32_t resreport_err_invalid_file_format_for_sym_mat(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_invalid_file_format_for_ranged_constraints(const char *file, int line,
                                                                 zlmtaskt *task);
int32_t resreport_err_invalid_file_format_for_cones(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_invalid_file_format_for_quadratic_terms(const char *file, int line,
                                                              zlmtaskt *task);
int32_t resreport_err_invalid_file_format_for_nonlinear(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_invalid_file_format_for_disjunctive_constraints(const char *file, int line,
                                                                      zlmtaskt *task);
int32_t resreport_err_invalid_file_format_for_affine_conic_constraints(const char *file, int line,
                                                                       zlmtaskt *task);
// These duplicate-name errors take 64-bit indices, where the warnings of the same names take
// 32-bit ones. Values from int32_t callers widen without loss, and the shared name comes last.
int32_t resreport_err_duplicate_constraint_names(const char *file, int line, zlmtaskt *task,
                                                 int64_t i1, int64_t i2, const char *name);
int32_t resreport_err_duplicate_variable_names(const char *file, int line, zlmtaskt *task,
                                               int64_t j1, int64_t j2, const char *name);
int32_t resreport_err_duplicate_barvariable_names(const char *file, int line, zlmtaskt *task,
                                                  int64_t j1, int64_t j2, const char *name);
int32_t resreport_err_duplicate_cone_names(const char *file, int line, zlmtaskt *task, int64_t k1,
                                           int64_t k2, const char *name);
int32_t resreport_err_duplicate_djc_names(const char *file, int line, zlmtaskt *task, int64_t djc1,
                                          int64_t djc2, const char *name);
// Only the array's name is shown. index_is_not_unique also gives the repeated value, under another
// code.
int32_t resreport_err_non_unique_array(const char *file, int line, zlmtaskt *task, const char *arg);
int32_t resreport_err_argument_is_too_small(const char *file, int line, zlmtaskt *task,
                                            int64_t value, const char *arg);
int32_t resreport_err_argument_is_too_large(const char *file, int line, zlmtaskt *task,
                                            int64_t value, const char *arg);
int32_t resreport_err_mio_internal(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_invalid_problem_type(const char *file, int line, zlmtaskt *task);
// The status is passed as its number, so values the caller has no case for can still be shown. It
// fits the default branch of a switch over the solution status.
int32_t resreport_err_unhandled_solution_status(const char *file, int line, zlmtaskt *task,
                                                int32_t solsta);
int32_t resreport_err_upper_triangle(const char *file, int line, zlmtaskt *task, int32_t i,
                                     int32_t j);
// Most CBF reader errors take only a 64-bit line number. The reader has to keep its count in step
// with the lines it consumes, including blank and comment lines, or the message points to the
// wrong place.
int32_t resreport_err_cbf_parse(const char *file, int line, zlmtaskt *task, int64_t lineno);
int32_t resreport_err_cbf_obj_sense(const char *file, int line, zlmtaskt *task, int64_t lineno);
int32_t resreport_err_cbf_no_variables(const char *file, int line, zlmtaskt *task, int64_t lineno);
int32_t resreport_err_cbf_too_many_constraints(const char *file, int line, zlmtaskt *task,
                                               int64_t lineno);
int32_t resreport_err_cbf_too_many_variables(const char *file, int line, zlmtaskt *task,
                                             int64_t lineno);
int32_t resreport_err_cbf_no_version_specified(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_cbf_syntax(const char *file, int line, zlmtaskt *task, int64_t lineno);
int32_t resreport_err_cbf_duplicate_obj(const char *file, int line, zlmtaskt *task, int64_t lineno);
int32_t resreport_err_cbf_duplicate_con(const char *file, int line, zlmtaskt *task, int64_t lineno);
int32_t resreport_err_cbf_duplicate_var(const char *file, int line, zlmtaskt *task, int64_t lineno);
int32_t resreport_err_cbf_duplicate_int(const char *file, int line, zlmtaskt *task, int64_t lineno);
int32_t resreport_err_cbf_invalid_var_type(const char *file, int line, zlmtaskt *task,
                                           int64_t lineno);
int32_t resreport_err_cbf_invalid_con_type(const char *file, int line, zlmtaskt *task,
                                           int64_t lineno);
int32_t resreport_err_cbf_invalid_domain_dimension(const char *file, int line, zlmtaskt *task,
                                                   int64_t lineno);
// Duplicate coordinates are reported by index and not by line, unlike the duplicate OBJ, CON and
// VAR sections. Such duplicates can also be found after the section is read, when a line number no
// longer applies.
int32_t resreport_err_cbf_duplicate_objacoord(const char *file, int line, zlmtaskt *task,
                                              int32_t index);
int32_t resreport_err_cbf_duplicate_bcoord(const char *file, int line, zlmtaskt *task,
                                           int32_t index);
int32_t resreport_err_cbf_duplicate_acoord(const char *file, int line, zlmtaskt *task, int32_t i,
                                           int32_t j);
// CBF count errors pass the expected number first and the number found second. If the header
// promised 10 variables and 8 were read, the call passes 10 and 8; the basis warnings take such a
// pair the other way round.
int32_t resreport_err_cbf_too_few_variables(const char *file, int line, zlmtaskt *task,
                                            int32_t expected, int32_t got);
int32_t resreport_err_cbf_too_few_constraints(const char *file, int line, zlmtaskt *task,
                                              int32_t expected, int32_t got);
int32_t resreport_err_cbf_too_few_ints(const char *file, int line, zlmtaskt *task, int32_t expected,
                                       int32_t got);
int32_t resreport_err_cbf_too_many_ints(const char *file, int line, zlmtaskt *task,
                                        int32_t expected, int32_t got);
// The line comes first as int64_t and the index second as int32_t. Swapping them compiles but can
// narrow the line number.
int32_t resreport_err_cbf_invalid_int_index(const char *file, int line, zlmtaskt *task,
                                            int64_t lineno, int32_t index);
int32_t resreport_err_cbf_unsupported(const char *file, int line, zlmtaskt *task, int64_t lineno);
int32_t resreport_err_cbf_duplicate_psdvar(const char *file, int line, zlmtaskt *task,
                                           int64_t lineno);
// Both values are int64_t: first the line, then the dimension read there. The dimension is taken
// wide so that a number too large for int32_t can be shown as it was read.
int32_t resreport_err_cbf_invalid_psdvar_dimension(const char *file, int line, zlmtaskt *task,
                                                   int64_t lineno, int64_t dim);
int32_t resreport_err_cbf_too_few_psdvar(const char *file, int line, zlmtaskt *task,
                                         int32_t expected, int32_t got);
int32_t resreport_err_cbf_invalid_exp_dimension(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_cbf_duplicate_pow_cones(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_cbf_duplicate_pow_star_cones(const char *file, int line, zlmtaskt *task);
// The power is a double and is shown without its cone or position. A NaN fails every ordered
// comparison, so a test written as power <= 0 lets it through while !(power > 0) catches it.
int32_t resreport_err_cbf_invalid_power(const char *file, int line, zlmtaskt *task, double power);
int32_t resreport_err_cbf_power_cone_is_too_long(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_cbf_invalid_power_cone_index(const char *file, int line, zlmtaskt *task,
                                                   int32_t index);
int32_t resreport_err_cbf_invalid_power_star_cone_index(const char *file, int line, zlmtaskt *task,
                                                        int32_t index);
// The mismatch is reported by index for the power cones; the star version serves the dual ones.
// The two kinds are numbered in separate lists, so the function has to match the list the index
// came from.
int32_t resreport_err_cbf_power_cone_mismatch(const char *file, int line, zlmtaskt *task,
                                              int32_t index);
int32_t resreport_err_cbf_power_star_cone_mismatch(const char *file, int line, zlmtaskt *task,
                                                   int32_t index);
int32_t resreport_err_cbf_invalid_number_of_cones(const char *file, int line, zlmtaskt *task,
                                                  int32_t num);
int32_t resreport_err_cbf_invalid_dimension_of_cones(const char *file, int line, zlmtaskt *task,
                                                     int32_t dim);
// Each coordinate section has its own code for a bad count, all with the line number as the sole
// value. A parser routine shared between sections therefore has to be told which reporter to call.
int32_t resreport_err_cbf_invalid_num_objacoord(const char *file, int line, zlmtaskt *task,
                                                int64_t lineno);
int32_t resreport_err_cbf_invalid_num_objfcoord(const char *file, int line, zlmtaskt *task,
                                                int64_t lineno);
int32_t resreport_err_cbf_invalid_num_acoord(const char *file, int line, zlmtaskt *task,
                                             int64_t lineno);
int32_t resreport_err_cbf_invalid_num_bcoord(const char *file, int line, zlmtaskt *task,
                                             int64_t lineno);
int32_t resreport_err_cbf_invalid_num_fcoord(const char *file, int line, zlmtaskt *task,
                                             int64_t lineno);
int32_t resreport_err_cbf_invalid_num_hcoord(const char *file, int line, zlmtaskt *task,
                                             int64_t lineno);
int32_t resreport_err_cbf_invalid_num_dcoord(const char *file, int line, zlmtaskt *task,
                                             int64_t lineno);
int32_t resreport_err_cbf_expected_a_keyword(const char *file, int line, zlmtaskt *task,
                                             int64_t lineno);
int32_t resreport_err_cbf_invalid_num_psdcon(const char *file, int line, zlmtaskt *task,
                                             int64_t lineno);
int32_t resreport_err_cbf_duplicate_psdcon(const char *file, int line, zlmtaskt *task,
                                           int64_t lineno);
int32_t resreport_err_cbf_invalid_dimension_of_psdcon(const char *file, int line, zlmtaskt *task,
                                                      int64_t lineno);
// coord is the number of the coordinate entry and value the index found in it. The constraint,
// variable and block versions share these parameters, so one entry can be checked field by field
// with the same coord.
int32_t resreport_err_cbf_invalid_psdcon_index(const char *file, int line, zlmtaskt *task,
                                               int64_t coord, int64_t value);
int32_t resreport_err_cbf_invalid_psdcon_variable_index(const char *file, int line, zlmtaskt *task,
                                                        int64_t coord, int64_t value);
int32_t resreport_err_cbf_invalid_psdcon_block_index(const char *file, int line, zlmtaskt *task,
                                                     int64_t coord, int64_t value);
int32_t resreport_err_cbf_invalid_index(const char *file, int line, zlmtaskt *task, int64_t value);
int32_t resreport_err_cbf_unsupported_change(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_mio_invalid_root_optimizer(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_mio_invalid_node_optimizer(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_mps_write_cplex_invalid_cone_type(const char *file, int line, zlmtaskt *task,
                                                        int32_t type);
// The toconic constraint errors take a 64-bit index and no name. The fx and ra versions use the
// same parameter, and the constraint's bound type decides among them.
int32_t resreport_err_toconic_constr_q_not_psd(const char *file, int line, zlmtaskt *task,
                                               int64_t i);
int32_t resreport_err_toconic_constraint_fx(const char *file, int line, zlmtaskt *task, int64_t i);
int32_t resreport_err_toconic_constraint_ra(const char *file, int line, zlmtaskt *task, int64_t i);
int32_t resreport_err_toconic_objective_not_psd(const char *file, int line, zlmtaskt *task);
// The reason is text from the caller, so several causes share one code. It is needed even when
// there is nothing to add; pass "" then.
int32_t resreport_err_getdual_not_available(const char *file, int line, zlmtaskt *task,
                                            const char *reason);
int32_t resreport_err_fixing_not_possible(const char *file, int line, zlmtaskt *task,
                                          const char *reason);
int32_t resreport_err_server_protocol(const char *file, int line, zlmtaskt *task);
// The number, the reason and the address fill {0}, {1} and {2}. The address becomes part of the
// stored last response and of whatever the handler or error channel receives, so pass it in a form
// that may be shown there.
int32_t resreport_err_server_status(const char *file, int line, zlmtaskt *task, int32_t status,
                                    const char *reason, const char *url);
int32_t resreport_err_server_address(const char *file, int line, zlmtaskt *task,
                                     const char *address);
int32_t resreport_err_server_certificate(const char *file, int line, zlmtaskt *task,
                                         const char *path);
// reason is usually a string owned by another library. It only has to stay valid during this call,
// but if the lookup can yield null, replace that with "" first.
int32_t resreport_err_tls_fail(const char *file, int line, zlmtaskt *task, const char *reason);
int32_t resreport_err_tls_configuration(const char *file, int line, zlmtaskt *task);
int32_t resreport_err_server_tls_handshake(const char *file, int line, zlmtaskt *task,
                                           const char *reason);
// Major comes before minor, and just one version is shown. The caller chooses which side's version
// it passes.
int32_t resreport_err_server_version_mismatch(const char *file, int line, zlmtaskt *task,
                                              int32_t major, int32_t minor);
int32_t resreport_err_duplicate_index_in_a_sparse_matrix(const char *file, int line, zlmtaskt *task,
                                                         int32_t i, int32_t j);
int32_t resreport_err_duplicate_index_in_afeidx_list(const char *file, int line, zlmtaskt *task,
                                                     int32_t afeidx);
// Both indices are 64-bit here, whereas invalid_fij and huge_fij take j as int32_t. The affine
// expression index comes first in each of them.
int32_t resreport_err_duplicate_fij(const char *file, int line, zlmtaskt *task, int64_t afeidx,
                                    int64_t j);
int32_t resreport_err_invalid_fij(const char *file, int line, zlmtaskt *task, int64_t afeidx,
                                  int32_t j);
int32_t resreport_err_huge_fij(const char *file, int line, zlmtaskt *task, double value,
                               int64_t afeidx, int32_t j);
int32_t resreport_err_invalid_g(const char *file, int line, zlmtaskt *task, int64_t afeidx);
int32_t resreport_err_invalid_b(const char *file, int line, zlmtaskt *task, int64_t i);
// The rejected index is followed by the number of domains. With 4 domains the valid indices are 0
// to 3, so an index of 4 is reported as (4, 4).
int32_t resreport_err_domain_invalid_index(const char *file, int line, zlmtaskt *task,
                                           int64_t domidx, int64_t numdom);
// The rule sits between the two numbers, so the message can read as a comparison: the dimension
// found, how it has to relate, and the dimension required. The caller words the relation, which
// lets one code cover both minimum and exact sizes.
int32_t resreport_err_domain_dimension(const char *file, int line, zlmtaskt *task, int64_t dim,
                                       const char *rule, int64_t required);
// A semidefinite domain in vectorized form needs a dimension of d(d+1)/2, such as 1, 3, 6 or 10. A
// dimension of 5 lies between d = 2 and d = 3 and fits neither.
int32_t resreport_err_domain_dimension_psd(const char *file, int line, zlmtaskt *task, int64_t dim);
int32_t resreport_err_not_power_domain(const char *file, int line, zlmtaskt *task, int64_t domidx);
// k is the position of the exponent and its value is not shown. Invalid and negative exponents
// have separate codes; a NaN is not less than 0, so the negative test alone would miss it.
int32_t resreport_err_domain_power_invalid_alpha(const char *file, int line, zlmtaskt *task,
                                                 int64_t k);
int32_t resreport_err_domain_power_negative_alpha(const char *file, int line, zlmtaskt *task,
                                                  int64_t k);
// The number of left-hand members comes before the domain's dimension. Both are int64_t, so (3, 2)
// and (2, 3) compile alike, but the message would state the opposite relation.
int32_t resreport_err_domain_power_nleft(const char *file, int line, zlmtaskt *task, int64_t nleft,
                                         int64_t dim);
int32_t resreport_err_afe_invalid_index(const char *file, int line, zlmtaskt *task, int64_t afeidx,
                                        int64_t numafe);
int32_t resreport_err_acc_invalid_index(const char *file, int line, zlmtaskt *task, int64_t accidx,
                                        int64_t numacc);
// The entry k comes first, then the constraint it belongs to and that constraint's size. The
// constraint index has to be checked first, since its size can be looked up only when the index is
// valid.
int32_t resreport_err_acc_invalid_entry_index(const char *file, int line, zlmtaskt *task, int64_t k,
                                              int64_t accidx, int64_t size);
// The number of affine expressions is followed by the total dimension they have to match. The
// disjunctive version takes the same pair under its own code.
int32_t resreport_err_acc_afe_domain_mismatch(const char *file, int line, zlmtaskt *task,
                                              int64_t numafe, int64_t dim);
int32_t resreport_err_djc_invalid_index(const char *file, int line, zlmtaskt *task, int64_t djcidx,
                                        int64_t numdjc);
int32_t resreport_err_djc_afe_domain_mismatch(const char *file, int line, zlmtaskt *task,
                                              int64_t numafe, int64_t dim);
int32_t resreport_err_djc_invalid_term_size(const char *file, int line, zlmtaskt *task,
                                            int64_t size);
int32_t resreport_err_djc_domain_termsize_mismatch(const char *file, int line, zlmtaskt *task,
                                                   int64_t numdom, int64_t size);
// The stated number of terms comes first and the sum of the term sizes second. For sizes {2, 1, 2}
// and a stated 4, the call passes 4 and 5; form the sum in 64 bits so that it cannot wrap before
// the comparison.
int32_t resreport_err_djc_total_num_terms_mismatch(const char *file, int line, zlmtaskt *task,
                                                   int64_t numterm, int64_t sum);
int32_t resreport_err_undef_solution(const char *file, int line, zlmtaskt *task, int32_t whichsol);
int32_t resreport_err_no_doty(const char *file, int line, zlmtaskt *task, int32_t whichsol);
// The warning of the same name takes the same parameters but normally returns 0. Use the error
// where the caller cannot continue without the feature, and the warning where it can.
int32_t resreport_err_sim_precision_boosting_is_unvailable(const char *file, int line,
                                                           zlmtaskt *task);
// The requested number of bits is shown, which the boosting error above does not do.
int32_t resreport_err_precision_unvailable(const char *file, int line, zlmtaskt *task,
                                           int32_t bits);

#endif
