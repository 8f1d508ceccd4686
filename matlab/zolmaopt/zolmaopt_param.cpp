// zolmaopt: parameters, information items and symbolic constants between the
// task and MATLAB structures: the param input sets task parameters by full
// name; res.param, res.info, res.symbcon and res.version report them back.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "zolmaopt.h"

namespace zolmaopt {

namespace {

// One of the three kinds of parameters or two kinds of information items,
// by its library type code and count.
int32_t count_of(ZLMtask_t task, bool info, int32_t type)
{
  // Starts at 0, so a query that writes nothing makes the callers' loops run zero times.
  int32_t num = 0;
  if (info) ZLM_getinfmax(task, type, &num);
  else ZLM_getnumparam(task, type, &num);
  return num;
}

// Creates a 1 x 1 structure whose fields follow the order of names, so callers can fill it by
// position. The pointers refer to the strings in names and are needed only during the call.
mxArray *struct_with_names(const std::vector<std::string> &names)
{
  std::vector<const char *> ptrs;
  for (const std::string &n : names) ptrs.push_back(n.c_str());
  return mxCreateStructMatrix(1, 1, static_cast<int>(ptrs.size()), ptrs.data());
}

// Accepts a symbolic name or a number. A name is first turned into its value as text by the
// library and then parsed, so both ways end in ZLM_putintparam. Failures are reported with the
// parameter's name.
int32_t set_integer_param(int echo, ZLMtask_t task, const char *name, int32_t index,
                          const mxArray *value)
{
  if (mxIsChar(value)) {
    char *text = get_string(value);
    if (!text) return RES_SPACE;
    char symvalue[ZLM_MAX_STR_LEN] = {};
    int32_t code = RES_OK;
    int v = 0;
    if (ZLM_symnamtovalue(text, symvalue)) {
      if (echo >= 6) print_line("Setting int param to %s to %s\n", name, text);
      if (!parse_int_arg(symvalue, &v) || ZLM_putintparam(task, index, v) != ZLM_RES_OK) {
        print_error(RES_ARG, "param.%s", name);
        code = RES_ARG;
      }
    } else {
      print_error(ZLM_RES_ERR_PARAM_VALUE_STR, "%s param.%s", text, name);
      code = ZLM_RES_ERR_PARAM_VALUE_STR;
    }
    mxFree(text);
    return code;
  }
  // The 0.0 merely avoids reading a value that is not a scalar; the next test refuses such a value
  // anyway.
  double d = is_scalar_double(value) ? mxGetScalar(value) : 0.0;
  // The open limits admit just the doubles whose truncation fits 32 bits: 2147483647.9 becomes
  // 2147483647, while 2147483648 is refused. The negated form also catches NaN, for which both
  // comparisons are false.
  if (!is_scalar_double(value) || !(d > -2147483649.0 && d < 2147483648.0)) {
    print_error(RES_ARG, "param.%s", name);
    return RES_ARG;
  }
  // The cast drops the fraction toward zero, so 3.7 becomes 3 and -3.7 becomes -3.
  auto v = static_cast<int32_t>(d);
  if (echo >= 6) print_line("Setting int param %s to %d\n", name, v);
  if (ZLM_putintparam(task, index, v) != ZLM_RES_OK) {
    print_error(RES_ARG, "param.%s", name);
    return RES_ARG;
  }
  return RES_OK;
}

// Looks up the type of the parameter by name and sends the value to the matching setter. A value
// of the wrong kind breaks out of the switch to the shared error at the end, as an unknown name
// does.
int32_t apply_one(int echo, ZLMtask_t task, const char *name, const mxArray *value)
{
  int32_t type = ZLM_PAR_INVALID_TYPE, index = 0;
  // A failed lookup is forced to the invalid type so that the switch does not act on a leftover
  // one.
  if (ZLM_whichparam(task, name, &type, &index) != ZLM_RES_OK) type = ZLM_PAR_INVALID_TYPE;
  switch (type) {
  case ZLM_PAR_DOU_TYPE:
    if (!is_scalar_double(value)) break;
    if (echo >= 6) print_line("Setting double param %s to %e\n", name, mxGetScalar(value));
    return ZLM_putdouparam(task, index, mxGetScalar(value));
  case ZLM_PAR_INT_TYPE:
    return set_integer_param(echo, task, name, index, value);
  case ZLM_PAR_STR_TYPE:
    // An empty text '' is 0 x 0 in MATLAB and would fail the one-row test below, so it is handled
    // first and clears the parameter.
    if (mxIsChar(value) && (mxGetM(value) == 0 || mxGetN(value) == 0))
      return ZLM_putstrparam(task, index, "");
    if (mxIsChar(value) && mxGetM(value) == 1) {
      char text[1024];
      mxGetString(value, text, sizeof text);
      return ZLM_putstrparam(task, index, text);
    }
    break;
  default:
    break;
  }
  print_error(RES_ARG, "param.%s", name);
  return RES_ARG;
}

}  // namespace

// Applies the fields in their order and stops at the first failure; parameters set before it keep
// their new values. A structure array that is not 1 x 1 sets nothing and is no error.
int32_t apply_params(int echo, ZLMtask_t task, const mxArray *param)
{
  if (!present(param)) return RES_OK;
  if (!mxIsStruct(param)) {
    print_error(RES_ARG, "param");
    return RES_ARG;
  }
  if (mxGetM(param) != 1 || mxGetN(param) != 1) return RES_OK;
  int32_t code = RES_OK;
  for (int k = 0; k < mxGetNumberOfFields(param) && code == RES_OK; ++k) {
    char name[66] = {};
    std::snprintf(name, sizeof name, "%s", mxGetFieldNameByNumber(param, k));
    code = apply_one(echo, task, name, mxGetFieldByNumber(param, 0, k));
  }
  return code;
}

// Works in two passes: it gathers the names, then creates the structure and fills it by position.
// Doubles come first, then integers, then strings. On failure *out stays null and the partial
// structure is destroyed.
int32_t params_to_struct(ZLMtask_t task, mxArray **out)
{
  *out = nullptr;
  static const int32_t types[] = {ZLM_PAR_DOU_TYPE, ZLM_PAR_INT_TYPE, ZLM_PAR_STR_TYPE};
  std::vector<std::string> names;
  // Runs parallel to names: entry f holds the type and index of the parameter behind field f.
  std::vector<std::pair<int32_t, int32_t>> which;
  for (int32_t type : types)
    for (int32_t i = 0; i < count_of(task, false, type); ++i) {
      char name[ZLM_MAX_STR_LEN] = {};
      ZLM_getparamname(task, type, i, name);
      names.emplace_back(name);
      which.emplace_back(type, i);
    }
  mxArray *s = struct_with_names(names);
  if (!s) return RES_SPACE;
  for (size_t f = 0; f < which.size(); ++f) {
    auto [type, i] = which[f];
    mxArray *value = nullptr;
    if (type == ZLM_PAR_DOU_TYPE) {
      double d = 0;
      ZLM_getdouparam(task, i, &d);
      value = mxCreateDoubleScalar(d);
    } else if (type == ZLM_PAR_INT_TYPE) {
      int32_t v = 0;
      char sym[ZLM_MAX_STR_LEN] = {};
      ZLM_getintparam(task, i, &v);
      ZLM_iparvaltosymnam(nullptr, i, v, sym);
      // An integer with a symbolic name is reported as that name, which set_integer_param accepts
      // as input; otherwise the plain number is given.
      value = sym[0] ? mxCreateString(sym) : mxCreateDoubleScalar(v);
    } else {
      int32_t len = 0;
      // The first call asks just for the length, the second fetches the text. The extra byte is
      // for the terminator: a length of 8 needs a buffer of 9.
      ZLM_getstrparam(task, i, 0, &len, nullptr);
      std::vector<char> text(static_cast<size_t>(len) + 1, 0);
      ZLM_getstrparam(task, i, len + 1, &len, text.data());
      value = mxCreateString(text.data());
    }
    if (!value) {
      // Destroying the structure also frees the values already stored in it.
      mxDestroyArray(s);
      return RES_SPACE;
    }
    mxSetFieldByNumber(s, 0, static_cast<int>(f), value);
  }
  *out = s;
  return RES_OK;
}

namespace {

// Fixes the order of the information items, doubles before integers. info_to_struct and
// refresh_info_struct both rely on it, since the refresh finds fields by position and not by name.
std::vector<std::pair<int32_t, int32_t>> info_items(ZLMtask_t task)
{
  std::vector<std::pair<int32_t, int32_t>> items;
  // The casts give both list elements one type, which the braced list in the loop needs.
  for (int32_t type : {int32_t(ZLM_INF_DOU_TYPE), int32_t(ZLM_INF_INT_TYPE)})
    for (int32_t i = 0; i < count_of(task, true, type); ++i) items.emplace_back(type, i);
  return items;
}

// Integer items also come back as MATLAB doubles, which hold any 32-bit integer exactly.
mxArray *info_value(ZLMtask_t task, int32_t type, int32_t i)
{
  if (type == ZLM_INF_DOU_TYPE) {
    double d = 0;
    ZLM_getdouinf(task, i, &d);
    return mxCreateDoubleScalar(d);
  }
  int32_t v = 0;
  ZLM_getintinf(task, i, &v);
  return mxCreateDoubleScalar(v);
}

}  // namespace

// Builds the structure for res.info and also the one handed to the iteration function. The caller
// owns the result; on failure *out is null.
int32_t info_to_struct(ZLMtask_t task, mxArray **out)
{
  *out = nullptr;
  const auto items = info_items(task);
  std::vector<std::string> names;
  for (auto [type, i] : items) {
    char name[ZLM_MAX_STR_LEN] = {};
    ZLM_getinfname(task, type, i, name);
    std::string full = name;
    // The library gives full names; a bare item name gets its prefix.
    if (full.rfind("ZLM_", 0) != 0)
      full = (type == ZLM_INF_DOU_TYPE ? "ZLM_DINF_" : "ZLM_IINF_") + full;
    names.push_back(full);
  }
  mxArray *s = struct_with_names(names);
  if (!s) return RES_SPACE;
  for (size_t f = 0; f < items.size(); ++f) {
    mxArray *value = info_value(task, items[f].first, items[f].second);
    if (!value) {
      mxDestroyArray(s);
      return RES_SPACE;
    }
    mxSetFieldByNumber(s, 0, static_cast<int>(f), value);
  }
  *out = s;
  return RES_OK;
}

// Puts current values into a structure made by info_to_struct, so a progress call need not build
// the names again. The field count in the loop keeps the positions inside the structure.
int32_t refresh_info_struct(ZLMtask_t task, mxArray *info)
{
  const auto items = info_items(task);
  for (size_t f = 0; f < items.size() && static_cast<int>(f) < mxGetNumberOfFields(info); ++f) {
    // The new value is made before the old one is destroyed, so running out of memory leaves the
    // field with a valid array.
    mxArray *value = info_value(task, items[f].first, items[f].second);
    if (!value) return RES_SPACE;
    // mxSetFieldByNumber does not free the value it replaces; without this line each progress call
    // would leak one array per item.
    mxDestroyArray(mxGetFieldByNumber(info, 0, static_cast<int>(f)));
    mxSetFieldByNumber(info, 0, static_cast<int>(f), value);
  }
  return RES_OK;
}

int32_t symbcon_to_struct(ZLMtask_t task, mxArray **out)
{
  *out = nullptr;
  int32_t num = 0;
  size_t maxlen = 0;
  int32_t code = ZLM_getsymbcondim(nullptr, &num, &maxlen);
  // Without constants this can return RES_OK with *out still null, and the field in res then stays
  // empty.
  if (code != RES_OK || num == 0) return code;
  std::vector<std::string> names;
  std::vector<int32_t> values(static_cast<size_t>(num));
  std::vector<char> name(maxlen + 1);
  for (int32_t i = 0; i < num && code == RES_OK; ++i) {
    // Wiped before each query so that a short name cannot keep the tail of a longer one before it.
    std::fill(name.begin(), name.end(), 0);
    code = ZLM_getsymbcon(task, i, static_cast<int32_t>(name.size()), name.data(), &values[i]);
    names.emplace_back(name.data());
  }
  if (code != RES_OK) return code;
  mxArray *s = struct_with_names(names);
  if (!s) return RES_SPACE;
  for (int32_t i = 0; i < num; ++i) {
    mxArray *value = mxCreateDoubleScalar(values[i]);
    if (!value) {
      mxDestroyArray(s);
      return RES_SPACE;
    }
    mxSetFieldByNumber(s, 0, i, value);
  }
  *out = s;
  return RES_OK;
}

// Reports 12.0.2 from constants written here, not from a library query. Returns null when the
// structure cannot be made, which assemble() turns into RES_SPACE.
mxArray *version_struct()
{
  static const char *const names[] = {"major", "minor", "revision"};
  mxArray *s = mxCreateStructMatrix(1, 1, 3, const_cast<const char **>(names));
  if (!s) return nullptr;
  mxSetField(s, 0, "major", mxCreateDoubleScalar(12));
  mxSetField(s, 0, "minor", mxCreateDoubleScalar(0));
  mxSetField(s, 0, "revision", mxCreateDoubleScalar(2));
  return s;
}

}  // namespace zolmaopt
