// zolmaenv: the pieces that the solve and write commands share.
#ifndef ZOLMA_MATLAB_ZOLMAENV_SOLVE_H
#define ZOLMA_MATLAB_ZOLMAENV_SOLVE_H

#include <string>
#include <vector>

#include "zolmaenv.h"

namespace zolmaenv {

// The options of a solve read by the argument rules: string options only
// from a one-element, non-missing string; flags from one-element logicals.
struct solve_options {
  bool buildOnly = false, quiet = false, analyze = false, toFixed = false;
  std::string writeFile, logFile, serverHost;
  bool hasWrite = false, hasLog = false, hasHost = false;
  std::vector<std::string> params;
};

// The progress hook: true from fn stops the optimizer.
struct ProgressHook {
  bool (*fn)(void *);
  void *data;
};

// Outcome of a solve routine: ok, the message of a caught failure, and the
// double, integer and long integer information items with their names.
struct SolveInfo {
  int32_t ok = 0;
  std::string message;
  std::vector<std::string> dnames, inames, lnames;
  std::vector<double> dvalues;
  std::vector<int32_t> ivalues;
  std::vector<int64_t> lvalues;
};

// A task deleted on every path out of its scope.
struct task_holder {
  ZLMtask_t task = nullptr;
  ~task_holder()
  {
    if (task) ZLM_deletetask(&task);
  }
};

bool read_string(const matlab::data::Array &a, std::string &out);
bool read_flag(const matlab::data::Array &a, bool &out);
std::vector<std::string> read_params(const matlab::data::Array &a);
// Reads positions 2, 3, 6, 7, 8, 9 (and 10 when fixing is read) of a solve.
void read_solve_options(ArgumentList inputs, bool with_fixing, solve_options &o);
ZLMint32t progressTrampoline(ZLMtask_t, void *handle, ZLMint32t, const ZLMrealt *,
                             const ZLMint32t *, const ZLMint64t *);
bool pollInterrupt(MexFunction &f);
bool interruptCallback(void *data);
void logToStdout(void *, const char *text);
void put_params(ZLMtask_t task, const std::vector<std::string> &p);
void read_info(ZLMtask_t task, SolveInfo &info);
matlab::data::Array info_structure(matlab::data::ArrayFactory &f, const SolveInfo &info);
// Sets up a task for solving: hook, server, log channels, parameters.
void prepare_solve_task(ZLMtask_t task, const solve_options &o, ProgressHook *hook,
                        void (*log)(void *, const char *));

using matlab::data::Array;
using matlab::data::ArrayFactory;
using matlab::data::TypedArray;

template <class T>
Array vector_array(ArrayFactory &f, const std::vector<T> &v, size_t len)
{
  TypedArray<T> a = f.createArray<T>({len});
  for (size_t i = 0; i < len && i < v.size(); ++i) a.data()[i] = v[i];
  return a;
}

// Fills `count` values from a property array: zeros, then its first elements.
template <class T>
void fill_from(MexFunction &f, const Array &model, const char16_t *prop, size_t count,
               std::vector<T> &out)
{
  TypedArray<T> a(f.engine->getProperty(model, prop));
  out.assign(count, T{});
  for (size_t i = 0; i < count && i < a.getNumberOfElements(); ++i) out[i] = a[i];
}


}  // namespace zolmaenv

#endif
