// zolmaenv: what the solve and write commands share: reading the command's
// options and parameter list, the progress hook that polls MATLAB for a user
// interrupt, the information items of a solved task and their structure.
#include <cstdio>

#include "zolmaenv_solve.h"

namespace zolmaenv {

using namespace matlab::data;

// The options of a solve read by the argument rules: string options only
// from a one-element, non-missing string; flags from one-element logicals.

bool read_string(const Array &a, std::string &out)
{
  // On false, out is left untouched, so the caller's default survives an argument of the wrong
  // class, the wrong size or a missing string.
  if (a.getType() != ArrayType::MATLAB_STRING || a.getNumberOfElements() != 1) return false;
  StringArray s(a);
  if (!s[0]) return false;
  out = toUtf8(*s[0]);
  return true;
}

bool read_flag(const Array &a, bool &out)
{
  if (a.getType() != ArrayType::LOGICAL || a.getNumberOfElements() != 1) return false;
  out = TypedArray<bool>(a)[0];
  return true;
}

// An argument that is not a string array gives an empty list, not an error.
std::vector<std::string> read_params(const Array &a)
{
  std::vector<std::string> out;
  if (a.getType() != ArrayType::MATLAB_STRING) return out;
  for (const MATLABString &s : StringArray(a))
    if (s) out.push_back(toUtf8(*s));
  return out;
}


ZLMint32t progressTrampoline(ZLMtask_t, void *handle, ZLMint32t, const ZLMrealt *,
                             const ZLMint32t *, const ZLMint64t *)
{
  // handle is the ProgressHook that prepare_solve_task registered, so that object must stay alive
  // as long as the task can call back.
  auto *hook = static_cast<ProgressHook *>(handle);
  return hook->fn(hook->data) ? 1 : 0;
}

bool pollInterrupt(MexFunction &f)
{
  try {
    // Calling back into MATLAB lets a pending user interrupt surface as an exception. It is caught
    // here because it must not travel through the solver's own frames; the flag carries the news
    // to operator() instead.
    f.engine->feval(u"disp", 0, f.pollArgs);
  } catch (const matlab::engine::Exception &) {
    f.interrupted = true;
    return true;
  }
  return false;
}

bool interruptCallback(void *data)
{
  return pollInterrupt(*static_cast<MexFunction *>(data));
}

void logToStdout(void *, const char *text)
{
  // The text is passed as an argument, not as the format, so percent signs in log lines print
  // unchanged.
  std::printf("%s", text);
}




void put_params(ZLMtask_t task, const std::vector<std::string> &p)
{
  // The list alternates names and values. With five strings, the pairs at 0 and 2 are set and the
  // fifth string is ignored.
  for (size_t i = 0; i + 1 < p.size(); i += 2)
    ZOLMAENV_CHECK(task, ZLM_putparam(task, p[i].c_str(), p[i + 1].c_str()));
}

void read_info(ZLMtask_t task, SolveInfo &info)
{
  // Values and names of one kind of item, by index.
  auto read_items = [task](int32_t count, auto get, auto name_of, auto &names, auto &values) {
    // Both vectors are sized first because the getter writes straight into values[i]. Its return
    // code is not checked, so an item it does not write stays zero.
    names.assign(count, std::string());
    values.assign(count, {});
    for (int32_t i = 0; i < count; ++i) {
      char name[ZLM_MAX_STR_LEN] = {};
      get(task, i, &values[i]);
      name_of(i, name);
      names[i] = name;
    }
  };
  read_items(134, ZLM_getdouinf, ZLM_dinfitemtostr, info.dnames, info.dvalues);
  read_items(138, ZLM_getintinf, ZLM_iinfitemtostr, info.inames, info.ivalues);
  std::vector<ZLMint64t> lvalues;
  read_items(28, ZLM_getlintinf, ZLM_liinfitemtostr, info.lnames, lvalues);
  info.lvalues.assign(lvalues.begin(), lvalues.end());
}

Array info_structure(ArrayFactory &f, const SolveInfo &info)
{
  // Field names are collected in the order double, integer, long integer, and the value loops
  // below must follow the same order because k runs on across all three. With the counts used in
  // read_info, doubles take fields 0 to 133, integers 134 to 271 and long integers 272 to 299.
  std::vector<std::string> fields;
  for (const auto &n : info.dnames) fields.push_back("ZLM_DINF_" + n);
  for (const auto &n : info.inames) fields.push_back("ZLM_IINF_" + n);
  for (const auto &n : info.lnames) fields.push_back("ZLM_LIINF_" + n);
  matlab::data::StructArray s = f.createStructArray({1}, fields);
  size_t k = 0;
  for (double v : info.dvalues) s[0][fields[k++]] = f.createScalar<double>(v);
  for (int32_t v : info.ivalues) s[0][fields[k++]] = f.createScalar<int32_t>(v);
  for (int64_t v : info.lvalues) s[0][fields[k++]] = f.createScalar<int64_t>(v);
  return s;
}

void read_solve_options(ArgumentList inputs, bool with_fixing, solve_options &o)
{
  const Array &build = inputs[2];
  // An empty logical keeps the default. For other classes only a single element is looked at, and
  // any other size is ignored.
  if (build.getType() == ArrayType::LOGICAL) {
    if (build.getNumberOfElements() > 0) o.buildOnly = TypedArray<bool>(build)[0];
  } else if (build.getNumberOfElements() == 1) {
    o.buildOnly = TypedArray<bool>(build)[0];  // another class fails in the conversion
  }
  // Positions up to 9 are read unconditionally, and position 10 as well when with_fixing is set,
  // so the caller must have checked the number of inputs.
  o.hasWrite = read_string(inputs[3], o.writeFile);
  o.hasLog = read_string(inputs[6], o.logFile);
  read_flag(inputs[7], o.quiet);
  o.hasHost = read_string(inputs[8], o.serverHost);
  read_flag(inputs[9], o.analyze);
  if (with_fixing) read_flag(inputs[10], o.toFixed);
  if (inputs.size() > 11) o.params = read_params(inputs[11]);
}

void prepare_solve_task(ZLMtask_t task, const solve_options &o, ProgressHook *hook,
                        void (*log)(void *, const char *))
{
  ZOLMAENV_CHECK(task, ZLM_putcallbackfunc(task, progressTrampoline, hook));
  if (o.hasHost && !o.serverHost.empty())
    ZOLMAENV_CHECK(task, ZLM_putquorvanehost(task, o.serverHost.c_str()));
  // quiet suppresses only the log function. A log file, if given, is still linked and written.
  if (!o.quiet) ZLM_linkfunctotaskstream(task, ZLM_STREAM_LOG, nullptr, log);
  if (o.hasLog)
    ZOLMAENV_CHECK(task, ZLM_linkfiletotaskstream(task, ZLM_STREAM_LOG, o.logFile.c_str(), 0));
  put_params(task, o.params);
}

}  // namespace zolmaenv
