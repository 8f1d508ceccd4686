// The file services of the snake-case interface (see zolmastable12_fmt.h),
// over the format entries of the library's data-file dispatch.
#include "core/zolmastable12_fmt.h"

#include <optional>

#include "core/zolmastable12.h"
#include "cpub/fdio.h"
#include "cpub/zio.h"
#include "zolma/formats/zolmaformats.h"
#include "zolma/zolmatask.h"

namespace {

// Every part of a task file is read, its parameters included.
constexpr int32_t kAllParts = 0xffff;
// Applies to gzip and zstd solution files; task files use a separate constant in
// zolmastable12_io.cpp.
constexpr int kCompressionLevel = 3;

}  // namespace

void zlm12_format_read(ZLMtask_t task, int32_t format, ZLM::IO::AbstractReader &in,
                       std::vector<std::string> *hints)
{
  switch (format) {
    case ZLM12_FORMAT_PTF: rptf_read_stream(task, in); break;
    case ZLM12_FORMAT_JSON: rjson_read_task(task, in, hints); break;
    // ZLM12_FORMAT_TASK and any unknown code both land here, so a caller that wants an error must
    // check the code first.
    default: rtask_read_stream(task, kAllParts, in, hints); break;
  }
}

void zlm12_format_write(ZLMtask_t task, int32_t format, ZLM::IO::AbstractWriter &out,
                        const std::vector<std::string> &hints)
{
  zolmaformats_texts texts(hints);
  switch (format) {
    case ZLM12_FORMAT_PTF: wptf_write_stream(task, out); break;
    case ZLM12_FORMAT_JSON: wjson_write_task(task, out, &texts); break;
    default: wtask_write_task(task, out, &texts); break;
  }
}

int32_t zlm12_write_bsolution(ZLMtask_t task, const char *name, int32_t compression)
{
  try {
    ZLM::IO::FileWriter file(task->sys, name, false, false);
    // Declared after file, so they are destroyed before the stream they write into, also when an
    // exception unwinds.
    std::optional<ZLM::IO::GZipWriter> gzip;
    std::optional<ZLM::IO::ZSTDWriter> zstd;
    ZLM::IO::AbstractWriter *out = &file;
    // Any code but these two leaves out on the plain file.
    if (compression == ZLM_COMPRESS_GZIP) out = &gzip.emplace(file, kCompressionLevel);
    if (compression == ZLM_COMPRESS_ZSTD) out = &zstd.emplace(file, kCompressionLevel);
    btf_write_solution_stream(task, *out);
    // Ends the compressed stream while file is still open to take its last bytes.
    out->close();
    file.close();
    return ZLM_RES_OK;
  } catch (...) {
    // Must be called inside a handler: zlm12_io_failure rethrows the current exception to choose
    // the code.
    return zlm12_io_failure(task, name, true);
  }
}

int32_t zlm12_write_solutionfile(ZLMtask_t task, const char *name)
{
  // ZLM12_write_solution_to_file sends "a.sol.gz" here, but "a.b.gz" to zlm12_write_bsolution.
  return ZLM_writesolutionfile(task, name);
}
