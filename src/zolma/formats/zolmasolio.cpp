// Solution files chosen by name: the binary solution format, the solutions
// part of the task format and the JSON solutions, each optionally gzip- or
// zstd-compressed. The plain-text solution files are zolmawsol/zolmarsol.
//
// The name rule: the extension is the part from the last '.'; ".gz" or
// ".zst" selects the compression and the extension before it is examined
// next; ".task" gives the task format, ".jtask" JSON, anything else (and a
// name without '.') the binary format. Comparisons are case-sensitive.
//
// Failures: a response code raised by a format reader or writer is
// returned; any other failure (a file that cannot be opened, a damaged
// compressed stream) is reported as ZLM_RES_ERR_UNKNOWN.
#include <cstring>
#include <optional>
#include <string>

#include "cpub/fdio.h"
#include "cpub/zio.h"
#include "zolma.h"
#include "zolma/formats/zolmaformats.h"
#include "zolma/formats/zolmareadwrite.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmagenname.h"
#include "zolma/zolmatask.h"

namespace {

const char *const SRC = "src/zolma/zolmasolio";
constexpr uint64_t READ_BUFFER = 65536;
constexpr int COMPRESSION_LEVEL = 3;

int32_t responsecode(zlmtaskt *task)
{
  try {
    throw;
  } catch (const ZLM::ZolmaError &e) {
    return e.code();
  } catch (...) {
    return resreport_err_unknown(SRC, __LINE__, task);
  }
}

}  // namespace

void zolmasolio_formatfromname(const char *name, int32_t *format, int32_t *compress)
{
  *format = ZLM_SOL_FORMAT_B;
  *compress = ZLM_COMPRESS_NONE;
  if (!name) return;
  std::string rest = name;
  size_t dot = rest.rfind('.');
  if (dot == std::string::npos) return;
  const std::string last = rest.substr(dot);
  if (last == ".gz" || last == ".zst") {
    *compress = last == ".gz" ? ZLM_COMPRESS_GZIP : ZLM_COMPRESS_ZSTD;
    rest.resize(dot);
    dot = rest.rfind('.');
    if (dot == std::string::npos) return;
  }
  const std::string ext = rest.substr(dot);
  if (ext == ".task") *format = ZLM_SOL_FORMAT_TASK;
  if (ext == ".jtask") *format = ZLM_SOL_FORMAT_JSON_TASK;
}

ZLMrescodee ZLM_writesolutionfile(ZLMtask_t task, const char *filename)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  int32_t format = 0, compress = 0;
  zolmasolio_formatfromname(filename, &format, &compress);
  try {
    ZLM::IO::FileWriter file(task->sys, filename ? filename : "", false, false);
    std::optional<ZLM::IO::GZipWriter> gzip;
    std::optional<ZLM::IO::ZSTDWriter> zstd;
    ZLM::IO::AbstractWriter *out = &file;
    if (compress == ZLM_COMPRESS_GZIP) out = &gzip.emplace(file, COMPRESSION_LEVEL);
    if (compress == ZLM_COMPRESS_ZSTD) out = &zstd.emplace(file, COMPRESSION_LEVEL);
    switch (format) {
    case ZLM_SOL_FORMAT_TASK: wtask_write_solutions(task, *out); break;
    case ZLM_SOL_FORMAT_JSON_TASK: wjson_write_solution_file(task, *out); break;
    default: btf_write_solution_stream(task, *out); break;
    }
    out->close();
    if (out != &file) file.close();
    if (file.has_failed()) return resreport_err_unknown(SRC, __LINE__, task);
    return ZLM_RES_OK;
  } catch (...) {
    return responsecode(task);
  }
}

ZLMrescodee ZLM_readsolutionfile(ZLMtask_t task, const char *filename)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  int32_t format = 0, compress = 0;
  zolmasolio_formatfromname(filename, &format, &compress);
  try {
    ZLM::IO::FileReader file(task->sys, filename ? filename : "", false);
    std::optional<ZLM::IO::GZipReader> gzip;
    std::optional<ZLM::IO::ZSTDReader> zstd;
    ZLM::IO::AbstractReader *source = &file;
    if (compress == ZLM_COMPRESS_GZIP) source = &gzip.emplace(file);
    if (compress == ZLM_COMPRESS_ZSTD) source = &zstd.emplace(file);
    ZLM::IO::BufferedReader in(*source, READ_BUFFER);
    switch (format) {
    case ZLM_SOL_FORMAT_TASK: rtask_read_solutions(task, 131072, in); break;
    case ZLM_SOL_FORMAT_JSON_TASK: rjson_read_solution_file(task, in); break;
    default: btf_read_solution_stream(task, in, 0); break;
    }
    return ZLM_RES_OK;
  } catch (...) {
    return responsecode(task);
  }
}
