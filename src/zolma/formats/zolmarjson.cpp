// The top level of the JSON reader (zolmarjson.h): a whole JSON task file
// into a task, the solutions of a JSON task or solution file into a task
// that holds the matching problem, the sections "Task/INFO",
// "Task/parameters" and "Task/solutions", and the exported
// ZLM_readjsonstring and ZLM_readjsonsol.
//
// The top-level object needs at least one member; its keys come in any
// order and may repeat. Unknown keys ("$schema", "Task/information", ...)
// are skipped. The counts of "Task/INFO" are read to check their width and
// dropped; its other members become "key=value" texts for the caller.
#include "zolma/formats/zolmarjson.h"

#include <optional>

#include "cpub/fdio.h"
#include "cpub/zio.h"
#include "zolma.h"
#include "zolma/formats/zolmareadwrite.h"
#include "zolma/formats/zolmawjson.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmaacc.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmaerror.h"
#include "zolma/zolmagenname.h"
#include "zolma/zolmatask.h"

namespace {

// Parses JSON text through one cursor into an rjson_state and loads that state into a task once
// the closing brace has been accepted. Control runs from an exported entry through reporting_space
// into read_task or read_solution_file, where read_top lets the caller's member function hand each
// known key to its section reader. Section readers reuse the caller's key and scratch buffers, so
// a key must be tested before a nested reader overwrites it. Errors travel up as exceptions, which
// the exported entries turn into response codes.
const char *const SRC = "src/zolma/zolmarjson";
constexpr uint64_t BUFFER_SIZE = 65536;

// Problem and solution status names beyond those the writer uses.
bool near_status(std::string_view name) { return name.substr(0, 5) == "near_"; }

// Gives the name's position in the null-ended list as its code. An unlisted name that begins with
// near_ is accepted as code 0; any other name raises at the cursor, which is why no return follows
// the last call.
int32_t status_code(zlmtaskt *task, rjson_cursor &c, std::string_view name,
                    const char *const *names)
{
  const int32_t code = rjson_lookup(name, names, nullptr);
  if (code >= 0) return code;
  if (near_status(name)) return 0;
  rjson_format_error(task, c);
}

// Counts are parsed and dropped, zolmaver is skipped as a compound value, and every other member
// must be a string or a number. With a null extra the members are still parsed and checked, just
// not collected.
void rjson_read_info(zlmtaskt *task, rjson_cursor &c, rjson_text &key, rjson_text &value,
               zolmaformats_texts *extra)
{
  static const char *const int32_counts[] = {"numvar", "numcon", "numcone", "numbarvar", nullptr};
  static const char *const int64_counts[] = {"numanz", "numnumanz", "numsymmat", "numafe",
                                             "numfnz", "numacc",    "numdjc",    "numdom",
                                             nullptr};
  rjson_frame(task, c, '{', true, true, true, [&] {
    rjson_read_key(task, c, key);
    if (rjson_lookup(key, int32_counts, nullptr) >= 0) {
      rjson_read_int32(task, c);
      return;
    }
    if (rjson_lookup(key, int64_counts, nullptr) >= 0) {
      rjson_read_int64(task, c);
      return;
    }
    if (key == "zolmaver") {
      rjson_skip_compound(task, c);
      return;
    }
    value.clear();
    // rjson_peek skips whitespace before the value, but the number loop below looks ahead with
    // rjson_peek_raw, so a blank ends the number: "12 ," gives the text 12 and leaves the rest to
    // rjson_frame.
    const int b = rjson_peek(c);
    if (b == '"') {
      rjson_read_string(task, c, value);
    } else if (b == '-' || (b >= '0' && b <= '9')) {
      // The number's characters as they stand.
      for (int ch = b; ch == '-' || ch == '+' || ch == '.' || ch == 'e' || ch == 'E' ||
                       (ch >= '0' && ch <= '9');
           ch = rjson_peek_raw(c))
        value.push_back(static_cast<char>(rjson_next_char(c)));
    } else {
      rjson_format_error(task, c);
    }
    if (extra) {
      std::string entry(key.data(), key.size());
      entry += '=';
      entry.append(value.data(), value.size());
      extra->push_back(std::move(entry));
    }
  });
}

// Sorts parameters into parallel tables: entry i of symname belongs to entry i of symvalue, and
// likewise intname with intvalue and douname with douvalue, so both halves must be appended
// together. For {"iparam": {"A": "B", "C": 3}} symname gains A, symvalue B, intname C and intvalue
// 3.
void rjson_read_parameters(zlmtaskt *task, rjson_cursor &c, rjson_text &key, rjson_text &scratch,
                     rjson_params &p)
{
  rjson_text name = sysenv_makestring(p.strname.text.get_allocator().env);
  rjson_frame(task, c, '{', true, true, false, [&] {
    rjson_read_key(task, c, key);
    const int group = key == "iparam" ? 1 : key == "dparam" ? 2 : key == "sparam" ? 3 : 0;
    if (group == 0) rjson_format_error(task, c);
    rjson_frame(task, c, '{', true, true, false, [&] {
      name.clear();
      rjson_read_string(task, c, name);
      rjson_expect(task, c, ':', false);
      scratch.clear();
      if (group == 1 && rjson_peek(c) == '"') {
        rjson_read_string(task, c, scratch);
        p.add(p.symname, name);
        p.add(p.symvalue, scratch);
      } else if (group == 1) {
        rjson_append(p.intvalue, rjson_read_int32(task, c));
        p.add(p.intname, name);
      } else if (group == 2) {
        rjson_append(p.douvalue, rjson_read_double(task, c, scratch));
        p.add(p.douname, name);
      } else {
        rjson_read_string(task, c, scratch);
        p.add(p.strname, name);
      }
    });
  });
}

// Fills one solution record. Unlike at the top level, an unknown key is an error here and is not
// skipped.
void rjson_read_solution(zlmtaskt *task, rjson_cursor &c, rjson_text &key, rjson_text &scratch,
                   rjson_solution &s)
{
  rjson_frame(task, c, '{', true, true, false, [&] {
    rjson_read_key(task, c, key);
    if (key == "prosta" || key == "solsta") {
      scratch.clear();
      rjson_read_string(task, c, scratch);
      // The given flag is set even when the code is 0, so a near_ name can be told apart from a
      // status that was absent.
      const bool pro = key == "prosta";
      const int32_t code =
          status_code(task, c, scratch, pro ? wjson_prosta_names : wjson_solsta_names);
      (pro ? s.prosta : s.solsta) = code;
      (pro ? s.prosta_given : s.solsta_given) = true;
      return;
    }
    struct Keys {
      const char *key;
      rjson_array<int32_t> *keys;
      rjson_array<double> *values;
      rjson_lists<double> *lists;
    };
    // Each row sets exactly one of its three pointers, and that pointer selects the value reader
    // in the loop below. A row with none set would leave its value unread and the cursor in the
    // wrong place.
    const Keys table[] = {{"skx", &s.skx, nullptr, nullptr},  {"skc", &s.skc, nullptr, nullptr},
                          {"skn", &s.skn, nullptr, nullptr},  {"xx", nullptr, &s.xx, nullptr},
                          {"xc", nullptr, &s.xc, nullptr},    {"slx", nullptr, &s.slx, nullptr},
                          {"sux", nullptr, &s.sux, nullptr},  {"snx", nullptr, &s.snx, nullptr},
                          {"slc", nullptr, &s.slc, nullptr},  {"suc", nullptr, &s.suc, nullptr},
                          {"y", nullptr, &s.y, nullptr},      {"doty", nullptr, nullptr, &s.doty},
                          {"barx", nullptr, nullptr, &s.barx}, {"bars", nullptr, nullptr, &s.bars}};
    for (const Keys &k : table) {
      if (key != k.key) continue;
      if (k.keys) rjson_read_enum_array(task, c, scratch, *k.keys, wjson_statuskey_names, nullptr);
      if (k.values) rjson_read_double_array(task, c, scratch, *k.values);
      if (k.lists) rjson_read_double_lists(task, c, scratch, *k.lists);
      return;
    }
    rjson_format_error(task, c);
  });
}

void rjson_read_solutions(zlmtaskt *task, rjson_state &s, rjson_cursor &c, rjson_text &key,
                    rjson_text &scratch)
{
  sysenvt *env = s.taskname.get_allocator().env;
  rjson_frame(task, c, '{', true, true, false, [&] {
    rjson_read_key(task, c, key);
    // The position in wjson_solution_names is also the slot index in solutions. It is taken before
    // rjson_read_solution reuses key for the member names.
    const int32_t kind = rjson_lookup(key, wjson_solution_names, nullptr);
    if (kind < 0) rjson_format_error(task, c);
    // A fresh record replaces an earlier one of the same kind, so for a repeated kind the last one
    // stands and the two are not merged.
    s.solutions[kind] = rjson_solution_new(env);
    rjson_read_solution(task, c, key, scratch, *s.solutions[kind]);
  });
}

// The top-level object; member handles each key and returns false for one
// to skip.
template <class Member>
void read_top(zlmtaskt *task, rjson_cursor &c, rjson_text &key, Member member)
{
  rjson_expect(task, c, '{', true);
  do {
    rjson_read_key(task, c, key);
    // A member function that returns false must not have consumed any of the value, because the
    // skip starts at its beginning.
    if (!member()) rjson_skip_value(task, c);
  } while (rjson_accept(c, ','));
  rjson_expect(task, c, '}', true);
}

// A read's result code: the raised code (already reported), or the report
// of an allocation or another failure.
int32_t failure(zlmtaskt *task)
{
  // The bare throw rethrows the exception being handled, so this may only be called from inside a
  // catch block; with no exception active it would terminate the program.
  return zolmaerror_guard(task, []() -> int32_t { throw; });
}

// Runs a read; a shortage of memory leaves it as ZLM_RES_ERR_SPACE,
// reported, so that every caller gets the code.
template <class Read>
void reporting_space(zlmtaskt *task, Read read)
{
  // Only std::bad_alloc is translated. A ZolmaError raised deeper down was reported where it was
  // found and passes through unchanged, so it is not reported twice.
  try {
    read();
  } catch (const std::bad_alloc &) {
    zolmaerror_raise(resreport_err_space(SRC, __LINE__, task));
  }
}

}  // namespace

rjson_solution::rjson_solution(sysenvt *env)
    : skc(sysenv_allocator<int32_t>(env)), skx(sysenv_allocator<int32_t>(env)),
      skn(sysenv_allocator<int32_t>(env)), xc(sysenv_allocator<double>(env)),
      xx(sysenv_allocator<double>(env)), y(sysenv_allocator<double>(env)),
      slc(sysenv_allocator<double>(env)), suc(sysenv_allocator<double>(env)),
      slx(sysenv_allocator<double>(env)), sux(sysenv_allocator<double>(env)),
      snx(sysenv_allocator<double>(env)), doty(env), barx(env), bars(env)
{
}

std::unique_ptr<rjson_solution> rjson_solution_new(sysenvt *env)
{
  return std::make_unique<rjson_solution>(env);
}

rjson_params::rjson_params(sysenvt *env)
    : symname(env), symvalue(env), intname(env), intvalue(sysenv_allocator<int32_t>(env)),
      douname(env), douvalue(sysenv_allocator<double>(env)), strname(env)
{
}

// Records the text length after the terminator, which is both the end of this name's storage and
// the start of the next name. Starting from offsets {0}, adding ab and then c gives offsets 0, 3,
// 5, and length(0) is 3 - 0 - 1 = 2.
void rjson_params::add(rjson_names &names, std::string_view name)
{
  names.text.append(name.data(), name.size());
  names.text.push_back('\0');
  rjson_append(names.offsets, static_cast<int64_t>(names.text.size()));
}

rjson_state::rjson_state(sysenvt *env) : taskname(sysenv_makestring(env)), data(env), params(env)
{
}

namespace {

void read_task(zlmtaskt *task, ZLM::IO::AbstractReader &in, zolmaformats_texts *extra)
{
  ZLM::IO::BufferedReader buffered(in, BUFFER_SIZE);
  rjson_cursor c(buffered);
  rjson_state s(task->sys);
  rjson_text key = sysenv_makestring(task->sys), value = sysenv_makestring(task->sys);
  read_top(task, c, key, [&] {
    if (key == "Task/INFO") rjson_read_info(task, c, key, value, extra);
    else if (key == "Task/name") rjson_read_string(task, c, s.taskname);
    else if (key == "Task/data") rjson_read_data(task, s.data, c);
    else if (key == "Task/solutions") rjson_read_solutions(task, s, c, key, value);
    else if (key == "Task/parameters") rjson_read_parameters(task, c, key, value, s.params);
    else return false;
    return true;
  });
  rjson_load_task(s, task);
}

// Task/data and Task/parameters fall to the skipping branch, so a whole task file can be given
// here and only its solutions are taken from it.
void read_solution_file(zlmtaskt *task, ZLM::IO::AbstractReader &in)
{
  ZLM::IO::BufferedReader buffered(in, BUFFER_SIZE);
  rjson_cursor c(buffered);
  rjson_state s(task->sys);
  rjson_text key = sysenv_makestring(task->sys), value = sysenv_makestring(task->sys);
  read_top(task, c, key, [&] {
    if (key == "Task/INFO") rjson_skip_compound(task, c);
    else if (key == "Task/name") rjson_read_string(task, c, s.taskname);
    else if (key == "Task/solutions") rjson_read_solutions(task, s, c, key, value);
    else return false;
    return true;
  });
  // The whole state is checked against the task's present sizes before the first solution is
  // loaded, so a mismatch in one kind is found before another has been stored.
  rjson_check_solutions(s, zolmadat_getnumvar(task), zolmadat_getnumcon(task),
                        zolmadat_getnumcone(task), zolmaacc_getnumacc(task),
                        zolmadat_getnumbarvar(task), zolmadat_getbarvardims(task), task);
  // A kind that did not occur in the file has a null slot and is passed over.
  for (const int32_t kind : {ZLM_SOL_BAS, ZLM_SOL_ITR, ZLM_SOL_ITG})
    if (s.solutions[kind]) rjson_load_solution(*s.solutions[kind], kind, task, true);
}

}  // namespace

void rjson_read_task(zlmtaskt *task, ZLM::IO::AbstractReader &in, zolmaformats_texts *extra)
{
  reporting_space(task, [&] { read_task(task, in, extra); });
}

void rjson_read_solution_file(zlmtaskt *task, ZLM::IO::AbstractReader &in)
{
  reporting_space(task, [&] { read_solution_file(task, in); });
}

ZLMrescodee ZLM_readjsonstring(ZLMtask_t task, const char *data)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  try {
    // Null data is read as empty text, which read_top rejects because the opening brace is
    // missing, so the caller gets an error code.
    ZLM::IO::StringReader in(data ? std::string_view(data) : std::string_view(), task->sys);
    zolmaformats_texts extra;
    rjson_read_task(task, in, &extra);
    return ZLM_RES_OK;
  } catch (...) {
    return failure(task);
  }
}

ZLMrescodee ZLM_readjsonsol(ZLMtask_t task, const char *filename)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  const char *name = filename ? filename : "";
  try {
    // The optional lets the file be opened inside its own try block, which singles out open
    // failures, while the reader outlives that block for the parsing below.
    std::optional<ZLM::IO::FileReader> file;
    try {
      file.emplace(task->sys, name, false);
    } catch (const ZLM::IO::FileOpenError &) {
      return resreport_err_file_open(SRC, __LINE__, task, name);
    }
    // A solution file that ZLM_writejsonsol compressed by its name is read
    // back through the same decompression.
    std::optional<ZLM::IO::GZipReader> gzip;
    // Both decompressors are declared after file and so are destroyed before the stream they read
    // from.
    std::optional<ZLM::IO::ZSTDReader> zstd;
    // Ends up at the outermost reader: for x.json.gz the gzip reader over the file, for x.json the
    // file itself.
    ZLM::IO::AbstractReader *source = &*file;
    const int32_t compress = readwrite_compression_from_name(name);
    if (compress == ZLM_COMPRESS_GZIP) source = &gzip.emplace(*file);
    if (compress == ZLM_COMPRESS_ZSTD) source = &zstd.emplace(*file);
    rjson_read_solution_file(task, *source);
    return ZLM_RES_OK;
  } catch (...) {
    return failure(task);
  }
}
