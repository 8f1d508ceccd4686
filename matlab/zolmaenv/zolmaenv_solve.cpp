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
  auto *hook = static_cast<ProgressHook *>(handle);
  return hook->fn(hook->data) ? 1 : 0;
}

bool pollInterrupt(MexFunction &f)
{
  try {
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
  std::printf("%s", text);
}




void put_params(ZLMtask_t task, const std::vector<std::string> &p)
{
  for (size_t i = 0; i + 1 < p.size(); i += 2)
    ZOLMAENV_CHECK(task, ZLM_putparam(task, p[i].c_str(), p[i + 1].c_str()));
}

void read_info(ZLMtask_t task, SolveInfo &info)
{
  char name[ZLM_MAX_STR_LEN];
  info.dnames.resize(134);
  info.dvalues.assign(134, 0);
  for (int32_t i = 0; i < 134; ++i) {
    name[0] = 0;
    ZLM_getdouinf(task, i, &info.dvalues[i]);
    ZLM_dinfitemtostr(i, name);
    info.dnames[i] = name;
  }
  info.inames.resize(138);
  info.ivalues.assign(138, 0);
  for (int32_t i = 0; i < 138; ++i) {
    name[0] = 0;
    ZLM_getintinf(task, i, &info.ivalues[i]);
    ZLM_iinfitemtostr(i, name);
    info.inames[i] = name;
  }
  info.lnames.resize(28);
  info.lvalues.assign(28, 0);
  for (int32_t i = 0; i < 28; ++i) {
    name[0] = 0;
    ZLMint64t v = 0;
    ZLM_getlintinf(task, i, &v);
    info.lvalues[i] = v;
    ZLM_liinfitemtostr(i, name);
    info.lnames[i] = name;
  }
}

Array info_structure(ArrayFactory &f, const SolveInfo &info)
{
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
  if (build.getType() == ArrayType::LOGICAL) {
    if (build.getNumberOfElements() > 0) o.buildOnly = TypedArray<bool>(build)[0];
  } else if (build.getNumberOfElements() == 1) {
    o.buildOnly = TypedArray<bool>(build)[0];  // another class fails in the conversion
  }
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
  if (!o.quiet) ZLM_linkfunctotaskstream(task, ZLM_STREAM_LOG, nullptr, log);
  if (o.hasLog)
    ZOLMAENV_CHECK(task, ZLM_linkfiletotaskstream(task, ZLM_STREAM_LOG, o.logFile.c_str(), 0));
  put_params(task, o.params);
}

}  // namespace zolmaenv
