// The JSON task file and the JSON solution file (zolmawjson.h), and the
// exported ZLM_writejsonsol.
//
// A task file holds "$schema", "Task/name", "Task/INFO" (sizes, version and
// the caller's extra pairs), "Task/data", "Task/solutions" (only when a
// solution is defined) and "Task/parameters" (every integer and double
// parameter); a solution file holds "$schema", "Task/name",
// "Task/solutions" and "Task/information" (every information item). Both
// go through one buffered writer of 32768 bytes in front of the caller's
// writer, in compact form, or indented when ZLM_IPAR_WRITE_JSON_INDENTATION
// is ZLM_ON.
#include "zolma/formats/zolmawjson.h"

#include <optional>

#include "cpub/fdio.h"
#include "cpub/zio.h"
#include "zolma.h"
#include "zolma/formats/zolmareadwrite.h"
#include "zolma/messages/constnames.h"
#include "zolma/messages/constnames_param.h"
#include "zolma/messages/logmsg.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmaacc.h"
#include "zolma/zolmaafe.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmadjc.h"
#include "zolma/zolmadomain.h"
#include "zolma/zolmaerror.h"
#include "zolma/zolmagenname.h"
#include "zolma/zolmainfo.h"
#include "zolma/zolmaparam_table.h"
#include "zolma/zolmatask.h"

namespace {

const char *const SRC = "src/zolma/zolmawjson";
const char *const TASK_SCHEMA = "https://schemas.zolma.org/12.0/jtask.schema.json";
const char *const SOLUTION_SCHEMA = "https://schemas.zolma.org/12.0/jsol.schema.json";
// Size of the buffer that document puts in front of the target, so that the many small pieces of
// JSON do not each reach it.
constexpr uint64_t BUFFER_SIZE = 32768;
// Handed to whichever compressor ZLM_writejsonsol selects, gzip or zstd.
constexpr int COMPRESSION_LEVEL = 3;

template <class T>
wjson_vector<T> scratch(zlmtaskt *task, int64_t n)
{
  // Binds the scratch vectors to the task's memory environment.
  return wjson_scratch<T>(task->sys, n);
}


// "key":value, at the current position (the members of "Task/INFO").
template <class T>
void inlinecount(wjson_emitter &e, std::string_view key, T v)
{
  // The comma is written after the value, so a further member has to follow each call.
  wjson_string(e, key);
  wjson_put(e, ':');
  // The width of the argument's type picks the emitter call, so a count returned as 64 bits keeps
  // its full range.
  if constexpr (sizeof(T) == 8) wjson_int64(e, v);
  else wjson_int32(e, v);
  wjson_put(e, ',');
}

// The counts end in a comma and "zolmaver" closes the run. The caller's pairs come last and each
// brings its own comma in front, so the list is well formed with or without them.
bool wjson_write_info(zlmtaskt *task, wjson_emitter &e, const zolmaformats_texts *extra, bool comma)
{
  int64_t numanz = 0, numfnz = 0;
  zolmaerror_check(ZLM_getnumanz64(task, &numanz));
  zolmaerror_check(ZLM_getafefnumnz(task, &numfnz));
  ZLMint32t version[3] = {0, 0, 0};
  zolmaerror_check(ZLM_getversion(&version[0], &version[1], &version[2]));
  wjson_keyscope k(e, "Task/INFO", comma);
  wjson_bracketscope o(e, true);
  inlinecount(e, "numvar", zolmadat_getnumvar(task));
  inlinecount(e, "numcon", zolmadat_getnumcon(task));
  inlinecount(e, "numcone", zolmadat_getnumcone(task));
  inlinecount(e, "numbarvar", zolmadat_getnumbarvar(task));
  inlinecount(e, "numanz", numanz);
  inlinecount(e, "numsymmat", zolmadat_getnumsymmat(task));
  inlinecount(e, "numafe", zolmaafe_getnumafe(task));
  inlinecount(e, "numfnz", numfnz);
  inlinecount(e, "numacc", zolmaacc_getnumacc(task));
  inlinecount(e, "numdjc", zolmadjc_getnumdjc(task));
  inlinecount(e, "numdom", zolmadomain_getnumdomain(task));
  wjson_inline_int32_array(e, "zolmaver", version, 3);
  if (extra)
    for (const std::string &pair : *extra) {
      // Splits at the first '=' only: "a=b=c" gives the key "a" and the value "b=c". A text
      // without '=' becomes a key with an empty value.
      const size_t eq = pair.find('=');
      const std::string_view text(pair);
      wjson_put(e, ',');
      wjson_string(e, text.substr(0, eq));
      wjson_put(e, ':');
      wjson_string(e, eq == std::string::npos ? std::string_view() : text.substr(eq + 1));
    }
  o.close();
  return true;
}

// Each section writer is told whether a comma must come first and returns whether one is needed
// afterwards, so a section that writes nothing leaves no stray comma.
bool wjson_write_data(zlmtaskt *task, wjson_emitter &e, bool comma)
{
  wjson_keyscope k(e, "Task/data", comma);
  wjson_bracketscope o(e, true);
  bool more = wjson_write_var(task, e, false);
  more = wjson_write_con(task, e, more);
  more = wjson_write_barvar(task, e, more);
  wjson_write_objective(task, e, more);
  // The objective's result is not consulted: from here on a member is taken to be present, hence
  // the fixed true.
  more = wjson_write_a(task, e, true);
  more = wjson_write_bara(task, e, more);
  more = wjson_write_afe(task, e, more);
  more = wjson_write_domains(task, e, more);
  more = wjson_write_acc(task, e, more);
  more = wjson_write_djc(task, e, more);
  more = wjson_write_matrixstore(task, e, more);
  more = wjson_write_qcon(task, e, more);
  wjson_write_qcone(task, e, more);
  o.close();
  return true;
}

// An array of arrays, one per item, each fetched when it is written.
template <class Len, class Get>
void per_item(zlmtaskt *task, wjson_emitter &e, std::string_view key, int64_t n, Len length,
             Get get)
{
  wjson_keyscope k(e, key, true);
  wjson_bracketscope a(e, false);
  // The length is asked for each item, as the items may differ in size. The scratch vector lives
  // for one round, so no more than one item is held at a time.
  for (int64_t i = 0; i < n; ++i) {
    if (i > 0) {
      wjson_put(e, ',');
      wjson_newline(e, 8);
    }
    auto v = scratch<double>(task, length(i));
    zolmaerror_check(get(i, v.data()));
    wjson_number_array(e, v.data(), static_cast<int64_t>(v.size()));
  }
  a.close();
}

void statuskeys(wjson_emitter &e, std::string_view key, const wjson_vector<int32_t> &sk)
{
  // Stores the keys by name and not by number.
  wjson_key_string_array(e, key, static_cast<int64_t>(sk.size()),
                         [&](int64_t i) { return wjson_statuskey_name(sk[i]); }, true);
}

// An undefined solution writes nothing and returns comma unchanged, which keeps the comma right
// for the next solution. Otherwise the whole solution is fetched in one call, and the kind decides
// which parts are written.
bool wjson_write_solution(zlmtaskt *task, wjson_emitter &e, int32_t kind, bool comma)
{
  ZLMint32t defined = 0;
  zolmaerror_check(ZLM_solutiondef(task, kind, &defined));
  if (!defined) return comma;
  const int32_t numvar = zolmadat_getnumvar(task), numcon = zolmadat_getnumcon(task),
                numcone = zolmadat_getnumcone(task), numbarvar = zolmadat_getnumbarvar(task);
  const int64_t numacc = zolmaacc_getnumacc(task);
  auto skc = scratch<int32_t>(task, numcon), skx = scratch<int32_t>(task, numvar),
       skn = scratch<int32_t>(task, numcone);
  auto xc = scratch<double>(task, numcon), xx = scratch<double>(task, numvar),
       y = scratch<double>(task, numcon), slc = scratch<double>(task, numcon),
       suc = scratch<double>(task, numcon), slx = scratch<double>(task, numvar),
       sux = scratch<double>(task, numvar), snx = scratch<double>(task, numvar);
  ZLMint32t prosta = 0, solsta = 0;
  zolmaerror_check(ZLM_getsolution(task, kind, &prosta, &solsta, skc.data(), skx.data(), skn.data(),
                                   xc.data(), xx.data(), y.data(), slc.data(), suc.data(),
                                   slx.data(), sux.data(), snx.data()));
  // Dual values are left out for the integer solution. Cone keys, snx, doty, barx and bars are
  // written for the interior solution alone.
  const bool interior = kind == ZLM_SOL_ITR, duals = kind != ZLM_SOL_ITG;

  wjson_keyscope k(e, wjson_solution_name(kind), comma);
  wjson_bracketscope o(e, true);
  wjson_key_string(e, "prosta", wjson_prosta_name(prosta), false);
  wjson_key_string(e, "solsta", wjson_solsta_name(solsta), true);
  if (numcon > 0) statuskeys(e, "skc", skc);
  if (numvar > 0) statuskeys(e, "skx", skx);
  if (interior && numcone > 0) statuskeys(e, "skn", skn);
  if (numvar > 0) wjson_key_number_array(e, "xx", xx.data(), numvar, true);
  if (numcon > 0) wjson_key_number_array(e, "xc", xc.data(), numcon, true);
  if (duals && numcon > 0) {
    wjson_key_number_array(e, "y", y.data(), numcon, true);
    wjson_key_number_array(e, "slc", slc.data(), numcon, true);
    wjson_key_number_array(e, "suc", suc.data(), numcon, true);
  }
  if (duals && numvar > 0) {
    wjson_key_number_array(e, "slx", slx.data(), numvar, true);
    wjson_key_number_array(e, "sux", sux.data(), numvar, true);
  }
  if (interior && numvar > 0) wjson_key_number_array(e, "snx", snx.data(), numvar, true);
  if (interior && numacc > 0)
    per_item(task, e, "doty", numacc, [&](int64_t i) { return zolmaacc_getdim(task, i); },
            [&](int64_t i, double *v) { return ZLM_getaccdoty(task, ZLM_SOL_ITR, i, v); });
  if (interior && numbarvar > 0) {
    // Shared by "barx" and "bars", since the primal and dual values of one semidefinite variable
    // have the same length.
    auto length = [&](int64_t j) {
      ZLMint64t len = 0;
      zolmaerror_check(ZLM_getlenbarvarj(task, static_cast<int32_t>(j), &len));
      return len;
    };
    per_item(task, e, "barx", numbarvar, length, [&](int64_t j, double *v) {
      return ZLM_getbarxj(task, ZLM_SOL_ITR, static_cast<int32_t>(j), v);
    });
    per_item(task, e, "bars", numbarvar, length, [&](int64_t j, double *v) {
      return ZLM_getbarsj(task, ZLM_SOL_ITR, static_cast<int32_t>(j), v);
    });
  }
  o.close();
  return true;
}

// Looks at all three kinds before opening the object, so a task without solutions gets no empty
// "Task/solutions" member.
bool wjson_write_solutions(zlmtaskt *task, wjson_emitter &e, bool comma)
{
  bool any = false;
  for (const int32_t kind : {ZLM_SOL_BAS, ZLM_SOL_ITR, ZLM_SOL_ITG}) {
    ZLMint32t defined = 0;
    zolmaerror_check(ZLM_solutiondef(task, kind, &defined));
    any = any || defined != 0;
  }
  if (!any) return comma;
  wjson_keyscope k(e, "Task/solutions", comma);
  wjson_bracketscope o(e, true);
  // The first solution gets no comma. If the interior one is undefined, more stays false and the
  // basic one becomes the first member.
  bool more = wjson_write_solution(task, e, ZLM_SOL_ITR, false);
  more = wjson_write_solution(task, e, ZLM_SOL_BAS, more);
  wjson_write_solution(task, e, ZLM_SOL_ITG, more);
  o.close();
  return true;
}

void wjson_write_iparams(zlmtaskt *task, wjson_emitter &e)
{
  wjson_keyscope k(e, "iparam", false);
  wjson_bracketscope o(e, true);
  for (int32_t i = 0; i < ZOLMAPARAM_NUM_INT; ++i) {
    ZLMint32t v = 0;
    zolmaerror_check(ZLM_getintparam(task, i, &v));
    const char *name = nullptr, *prefix = nullptr, *member = nullptr;
    // Asks for the parameter's name and, where the value has a symbolic name, for its two parts.
    constnames_iparam_valuename(i, v, &name, &prefix, &member);
    if (!name) name = "";
    // A value with a symbolic name is written as text, prefix and member joined; any other value
    // is written as a number.
    if (member) {
      sysenv_string text = sysenv_makestring(task->sys);
      text.append(prefix ? prefix : "").append(member);
      wjson_key_string(e, name, text, i > 0);
    } else {
      wjson_key_int32(e, name, v, i > 0);
    }
  }
  o.close();
}

void wjson_write_dparams(zlmtaskt *task, wjson_emitter &e)
{
  // Takes the comma as given because "iparam" is written just before it in the same object.
  wjson_keyscope k(e, "dparam", true);
  wjson_bracketscope o(e, true);
  for (int32_t i = 0; i < ZOLMAPARAM_NUM_DOU; ++i) {
    double v = 0;
    zolmaerror_check(ZLM_getdouparam(task, i, &v));
    const char *name = constnames_dparam_name(i);
    wjson_key_number(e, name ? name : "", v, i > 0);
  }
  o.close();
}

bool wjson_write_parameters(zlmtaskt *task, wjson_emitter &e, bool comma)
{
  wjson_keyscope k(e, "Task/parameters", comma);
  wjson_bracketscope o(e, true);
  wjson_write_iparams(task, e);
  wjson_write_dparams(task, e);
  o.close();
  return true;
}

// One group of "Task/information": items first..end-1 of one kind.
template <class T>
void wjson_write_info_group(zlmtaskt *task, wjson_emitter &e, std::string_view key, bool comma,
                      T (*value)(zlmtaskt *, int32_t), const char *(*name)(int32_t), int32_t end)
{
  // The type of the item picks the emitter call, and the value function must return that same
  // type. Items are numbered from 0 to end - 1.
  wjson_keyscope k(e, key, comma);
  wjson_bracketscope o(e, true);
  for (int32_t i = 0; i < end; ++i) {
    const char *n = name(i);
    const std::string_view itemname = n ? n : "";
    if constexpr (std::is_same_v<T, double>) wjson_key_number(e, itemname, value(task, i), i > 0);
    else if constexpr (sizeof(T) == 8) wjson_key_int64(e, itemname, value(task, i), i > 0);
    else wjson_key_int32(e, itemname, value(task, i), i > 0);
  }
  o.close();
}

// Three groups, one per value type, so a reader knows the width of a number from the group it
// stands in.
void wjson_write_information(zlmtaskt *task, wjson_emitter &e, bool comma)
{
  wjson_keyscope k(e, "Task/information", comma);
  wjson_bracketscope o(e, true);
  wjson_write_info_group<int32_t>(task, e, "int32", false, zolmainfo_getiinf, constnames_iinfitem_name,
                            ZOLMA_NUM_IINF);
  wjson_write_info_group<int64_t>(task, e, "int64", true, zolmainfo_getliinf,
                            constnames_liinfitem_name, ZOLMA_NUM_LIINF);
  wjson_write_info_group<double>(task, e, "double", true, zolmainfo_getdinf, constnames_dinfitem_name,
                           ZOLMA_NUM_DINF);
  o.close();
}

// The frame of both documents: the buffered writer, the emitter, "{" and
// the schema member; body writes the rest; then the closing "}" and the
// buffered bytes go out. A checking pass over the same members comes
// first, so that a text the document cannot hold is refused before the
// first byte reaches the target (a caller's stream keeps what it got).
template <class Body>
void document(zlmtaskt *task, ZLM::IO::AbstractWriter &target, const char *schema, Body body)
{
  // Both passes share this writer; the target sees bytes when the buffer passes them on or is
  // closed.
  ZLM::IO::BufferedWriter out(target, BUFFER_SIZE, false);
  const bool indent = zolmatask_getint(task, ZLM_IPAR_WRITE_JSON_INDENTATION) == ZLM_ON;
  // The last member set to true makes this the checking pass. The schema text is not checked,
  // being one of the constants above.
  wjson_emitter check{task, out, indent, 3, 0, true};
  wjson_key_cstring(check, "Task/name", zolmadat_gettaskname(task), true);
  // body runs twice, so it must give the same members each time and must not change the task.
  body(check);
  wjson_emitter e{task, out, indent, 3, 0};
  wjson_put(e, '{');
  wjson_key_cstring(e, "$schema", schema, false);
  wjson_key_cstring(e, "Task/name", zolmadat_gettaskname(task), true);
  // "$schema" and "Task/name" are already written, so body has to begin its first member with a
  // comma; that is why the callers pass true.
  body(e);
  wjson_end_document(e);
  out.close();  // writes the rest out, raising a failure of the target
}

}  // namespace

// The solutions member may be absent. The parameters can still ask for a comma, because info and
// data always precede them.
void wjson_write_task(zlmtaskt *task, ZLM::IO::AbstractWriter &out, zolmaformats_texts *extra)
{
  document(task, out, TASK_SCHEMA, [&](wjson_emitter &e) {
    wjson_write_info(task, e, extra, true);
    wjson_write_data(task, e, true);
    wjson_write_solutions(task, e, true);
    wjson_write_parameters(task, e, true);
  });
}

// "Task/information" follows with a fixed comma even if no solution is defined, as "Task/name"
// comes before it in any case.
void wjson_write_solution_file(zlmtaskt *task, ZLM::IO::AbstractWriter &out)
{
  document(task, out, SOLUTION_SCHEMA, [&](wjson_emitter &e) {
    wjson_write_solutions(task, e, true);
    wjson_write_information(task, e, true);
  });
}

// The task is checked before anything else, since the later steps and the error reports need it.
// No exception leaves this function: each one is turned into a result code, as a C caller
// requires.
ZLMrescodee ZLM_writejsonsol(ZLMtask_t task, const char *filename)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  // A null file name is treated as an empty one, so the later calls and messages get a real
  // string.
  const char *name = filename ? filename : "";
  try {
    // The name decides the compression, so it is settled before the file is opened.
    const int32_t compress = readwrite_compression_from_name(name);
    ZLM::IO::FileWriter file(task->sys, name, false, false);
    if (zolmatask_getint(task, ZLM_IPAR_LOG_LOCAL_INFO) == ZLM_ON) logmsg_openfile(task, name);
    systimert start;
    sysenv_timerstart(task->sys, &start);
    logmsg_writingstarted(task);
    {
      // At most one compressor is built. Both stand in a block of their own and are gone before
      // file is closed, since they write into it.
      std::optional<ZLM::IO::GZipWriter> gzip;
      std::optional<ZLM::IO::ZSTDWriter> zstd;
      ZLM::IO::AbstractWriter *out = &file;
      if (compress == ZLM_COMPRESS_GZIP) out = &gzip.emplace(file, COMPRESSION_LEVEL);
      if (compress == ZLM_COMPRESS_ZSTD) out = &zstd.emplace(file, COMPRESSION_LEVEL);
      wjson_write_solution_file(task, *out);
      // Closing the compressor writes out its remaining data, so it must come before file.close.
      // The plain file is left for the close below.
      if (out != &file) out->close();
    }
    systimert elapsed;
    sysenv_timerelapsed(task->sys, &elapsed, nullptr, &start);
    logmsg_writingterminated(task, 2, sysenv_timersec(task->sys, &elapsed));
    // Closed explicitly inside the try block, so that an OutputError raised here is reported as a
    // failed write and not lost in a destructor.
    file.close();
    return ZLM_RES_OK;
  } catch (const ZLM::IO::OutputError &) {
    // Failures of the output are reported with the file name; any other exception falls to the
    // general handler below.
    return resreport_err_file_write(SRC, __LINE__, task, name);
  } catch (...) {
    return resreport_err_unknown(SRC, __LINE__, task);
  }
}
