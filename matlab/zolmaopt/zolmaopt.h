// zolmaopt: the classic MEX module that turns MATLAB structures into a task
// of the solver library and back. This header holds what the module's files
// share: the call options, the error line and the small array routines.
#ifndef ZOLMA_MATLAB_ZOLMAOPT_H
#define ZOLMA_MATLAB_ZOLMAOPT_H

#include <cstdint>
#include <vector>

#include "mex.h"
#include "zolma.h"

namespace zolmaopt {

// Options set by the command words of one call.
struct call_options {
  int statuskeys = 0;  // 0: status keys and statuses as text; else as numbers
  int echo = 3;
  int debug = 0;
  int sense = 0;       // minimize 1, maximize -1, min 2, max -2
  char readfile[1024] = {};
  char writefile[1024] = {};
  char logfile[1024] = {};
  bool info = false, symbcon = false, param = false, primalrepair = false, anapro = false,
       use_matlab_calloc = false, nokeepenv = false, version = false, toconic = false,
       prob = false, read = false, write = false, log = false;
};

// Printing in the command window (each print is followed by "drawnow").
void print_line(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// The error line "*** Error(%d): %s\n" with the text formatted from fmt.
void print_error(int code, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

// Shared array routines (1-based MATLAB data).
char *get_string(const mxArray *a);  // mxCalloc'ed copy, or null when not char
bool is_dense_vector(const mxArray *a);
bool is_vector_of_length(const mxArray *a, size_t n, bool sparse_ok);
size_t count_elements(const mxArray *a);
bool parse_int_arg(const char *text, int *value);
bool is_scalar_double(const mxArray *a);
// Truncates toward zero; false for NaN and values outside the 32-bit range.
bool truncate_index(double v, long long *out);
mxArray *field(const mxArray *s, const char *name);  // null when absent
bool present(const mxArray *a);                       // there and not empty

// A primal sensitivity list: the subu entries, then the subl entries, with
// their 0-based indices, side marks (0 lower, 1 upper, 2 fixed) and the
// results left price, right price, left range, right range.
struct sensitivity_list {
  size_t nu = 0, nl = 0;
  std::vector<int32_t> index, mark;
  std::vector<std::vector<double>> results;
};

// The sensitivity requests of prob.duasen and prob.prisen.
struct sensitivity {
  bool dual_asked = false, primal_asked = false;
  std::vector<int32_t> dual;
  std::vector<std::vector<double>> dual_results;
  sensitivity_list cons, vars;
};

// Problem structure to task: code, error lines printed.
int32_t prob_to_task(ZLMtask_t task, const mxArray *prob, sensitivity &sens);
int32_t read_sensitivity(const mxArray *prob, const std::vector<int32_t> &conkeys,
                         const std::vector<int32_t> &varkeys, sensitivity &sens);
int32_t run_sensitivity(ZLMtask_t task, sensitivity &sens);
int32_t sensitivity_to_struct(const sensitivity &sens, mxArray *res);
// Conic and semidefinite data of prob, at their places in the conversion.
int32_t check_conic_fields(const mxArray *prob, size_t n, long long *numafe);
int32_t check_semidefinite_fields(ZLMtask_t task, const mxArray *prob, int32_t *nbar);
int32_t put_afe_rows(ZLMtask_t task, const mxArray *prob, long long numafe);
int32_t put_semidefinite(ZLMtask_t task, const mxArray *prob, int32_t nbar);
int32_t put_conic_data(ZLMtask_t task, const mxArray *prob, long long numafe);
// The task's counts: constraints, variables, cones, semidefinite variables,
// ACC rows in total, and the packed lengths of the semidefinite variables
// (each one's start in barlen).
struct task_sizes {
  int32_t m = 0, n = 0, k = 0, numbarvar = 0;
  ZLMint64t r = 0, barlen = 0;
  std::vector<ZLMint64t> baroffset;
};
task_sizes read_task_sizes(ZLMtask_t task);

// Initial solutions from prob.sol; the primal repair with prob.primalrepair.
int32_t put_initial_solutions(ZLMtask_t task, const mxArray *prob);
int32_t primal_repair(ZLMtask_t task, const mxArray *prob);
// The task as res.prob.
int32_t task_to_prob(ZLMtask_t task, mxArray *res);
// Solutions to res.sol.
int32_t solutions_to_struct(ZLMtask_t task, int statuskeys, mxArray *res);
bool any_solution_defined(ZLMtask_t task);
// Parameters, information items, constants.
int32_t apply_params(int echo, ZLMtask_t task, const mxArray *param);
int32_t params_to_struct(ZLMtask_t task, mxArray **out);
int32_t info_to_struct(ZLMtask_t task, mxArray **out);
int32_t refresh_info_struct(ZLMtask_t task, mxArray *info);
int32_t symbcon_to_struct(ZLMtask_t task, mxArray **out);
mxArray *version_struct();

constexpr int32_t RES_OK = ZLM_RES_OK;
constexpr int32_t RES_SPACE = ZLM_RES_ERR_SPACE;
constexpr int32_t RES_ARG = ZLM_RES_ERR_IN_ARGUMENT;
constexpr int32_t RES_DIM = ZLM_RES_ERR_ARGUMENT_DIMENSION;

}  // namespace zolmaopt

#endif
