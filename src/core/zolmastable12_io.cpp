// Writing and reading tasks, and writing solutions, through the snake-case
// interface.
//
// A file name gives the format and the compression: ".gz" and ".zst" mean a
// compressed task-format file whatever comes before them, "ptf" PTF, "json"
// and "jtask" JSON, anything else the task format. A task is written after
// the objective sync, with the objective row added as the INFO hint
// "objrow=<row>" (-1 without a row; PTF carries no hint), through a
// 32 KiB buffer and gzip or zstd at level 3. A task is read into a fresh
// temporary task, whose hints give back the objective row, and is then
// installed as the handle's model (zolmastable12_adopt.cpp); a failed read
// leaves the old model in place.
//
// Exceptions of the streams and of the format readers and writers become
// response codes by the tables below, reported on the handle's inner task
// unless the code was raised already reported.
#include <cstring>
#include <exception>
#include <string_view>

#include "core/zolmastable12.h"
#include "core/zolmastable12_fmt.h"
#include "cpub/fdio.h"
#include "cpub/zio.h"
#include "zolma/zolmagenname.h"
#include "zolma/zolmatask.h"

namespace {

constexpr uint64_t kWriteBuffer = 32768;
constexpr int kCompressionLevel = 3;

constexpr int32_t kCompressNone = 0;
constexpr int32_t kCompressGzip = 1;
constexpr int32_t kCompressZstd = 2;

// The part of a name after its last "/".
std::string_view basename(std::string_view name)
{
  const size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

}  // namespace

// ---- Exceptions to codes --------------------------------------------------------------------

int32_t zlm12_io_failure(ZLMtask_t task, const char *filename, bool writing)
{
  const char *f = __FILE__;
  try {
    throw;
  } catch (const ZLM::IO::FileOpenError &) {
    return resreport_err_file_open(f, __LINE__, task, filename);
  } catch (const ZLM::IO::GZipError &e) {
    return resreport_err_read_gzip(f, __LINE__, task, e.code());
  } catch (const ZLM::IO::GZipFormatError &) {
    return resreport_err_read_gzip(f, __LINE__, task, 0);
  } catch (const ZLM::IO::ZSTDError &e) {
    return resreport_err_read_zstd(f, __LINE__, task, static_cast<int32_t>(e.code()));
  } catch (const ZLM::IO::ZSTDFormatError &) {
    return resreport_err_read_zstd(f, __LINE__, task, 0);
  } catch (const ZLM::IO::CompressedStreamPrematureEOFError &) {
    return resreport_err_read_premature_eof(f, __LINE__, task);
  } catch (const ZLM::IO::InputError &) {
    return resreport_err_read_write(f, __LINE__, task);
  } catch (const ZLM::IO::Error &) {
    return resreport_err_unknown(f, __LINE__, task);
  } catch (const ZLM::ZolmaError &e) {
    return e.code();
  } catch (const std::bad_alloc &) {
    return writing ? resreport_err_space(f, __LINE__, task)
                   : resreport_err_unknown(f, __LINE__, task);
  } catch (...) {
    return resreport_err_unknown(f, __LINE__, task);
  }
}

namespace {

// ---- Writing --------------------------------------------------------------------------------

// The format writer over out, with the objective-row hint.
void writeformat(zlm12_task *h, ZLM::IO::AbstractWriter &out, int32_t format)
{
  std::vector<std::string> hints;
  if (format != ZLM12_FORMAT_PTF)
    hints.push_back("objrow=" + std::to_string(h->objective_row >= 0 ? h->objective_row : -1));
  zlm12_format_write(h->task, format, out, hints);
}

// Buffer, compression, format; the compressed stream is ended before the
// buffer passes its last bytes on. Another compression code writes nothing.
void writestream(zlm12_task *h, ZLM::IO::AbstractWriter &sink, int32_t format, int32_t compression)
{
  ZLM::IO::BufferedWriter buffer(sink, kWriteBuffer, false);
  if (compression == kCompressNone) {
    writeformat(h, buffer, format);
  } else if (compression == kCompressGzip) {
    ZLM::IO::GZipWriter gzip(buffer, kCompressionLevel);
    writeformat(h, gzip, format);
    gzip.close();
  } else if (compression == kCompressZstd) {
    ZLM::IO::ZSTDWriter zstd(buffer, kCompressionLevel);
    writeformat(h, zstd, format);
    zstd.close();
  }
  buffer.close();
}

bool knownformat(int32_t format)
{
  return format == ZLM12_FORMAT_PTF || format == ZLM12_FORMAT_TASK || format == ZLM12_FORMAT_JSON;
}

bool knowncompression(int32_t compression)
{
  return compression >= kCompressNone && compression <= kCompressZstd;
}

// The caller's write function as a stream-layer function: a result of 0
// or less takes nothing, which fails the writer.
struct usersink {
  void *handle;
  zlm12_write_func write;
};

uint64_t sinkwrite(void *p, const void *data, uint64_t n)
{
  const usersink *s = static_cast<const usersink *>(p);
  const int64_t taken = s->write(s->handle, data, static_cast<size_t>(n));
  return taken <= 0 ? 0 : std::min(static_cast<uint64_t>(taken), n);
}

struct usersource {
  void *handle;
  zlm12_read_func read;
};

uint64_t sourceread(void *p, void *buffer, uint64_t n)
{
  const usersource *s = static_cast<const usersource *>(p);
  const int64_t got = s->read(s->handle, buffer, static_cast<size_t>(n));
  return got <= 0 ? 0 : std::min(static_cast<uint64_t>(got), n);
}

// The extension of a name's last part, its dot included ("" without one).
std::string_view dotextension(std::string_view name)
{
  const std::string_view base = basename(name);
  const size_t dot = base.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : base.substr(dot);
}

// ---- Reading --------------------------------------------------------------------------------

// Deletes the temporary task of a read unless it was handed over.
struct taskholder {
  ZLMtask_t task = nullptr;
  ~taskholder() { ZLM_deletetask(&task); }
};

int32_t readtask(zlm12_task *h, int32_t format, ZLM::IO::AbstractReader &in)
{
  taskholder temporary;
  if (const int32_t r = ZLM_makeemptytask(nullptr, &temporary.task)) return r;
  std::vector<std::string> hints;
  zlm12_format_read(temporary.task, format, in, &hints);
  int64_t objrow = -1;
  bool found = false;
  for (const std::string &hint : hints)
    if (zlm12_parse_objrow(hint, &objrow)) found = true;
  ZLM_putresponsefunc(temporary.task, zlm12_forward_response, h->task);
  return zlm12_convert_task(h, &temporary.task, objrow, found);
}

// Compression 0 reads the source as it is, 2 through zstd, any other value
// through gzip.
int32_t readstream(zlm12_task *h, int32_t format, int32_t compression,
                   ZLM::IO::AbstractReader &source)
{
  if (compression == kCompressNone) return readtask(h, format, source);
  if (compression == kCompressZstd) {
    ZLM::IO::ZSTDReader zstd(source);
    return readtask(h, format, zstd);
  }
  ZLM::IO::GZipReader gzip(source);
  return readtask(h, format, gzip);
}

}  // namespace

// ---- Names and hints ------------------------------------------------------------------------

void zlm12_classify_file_name(const char *name, int32_t *format, int32_t *compression)
{
  const std::string_view base = basename(name ? name : "");
  const size_t dot = base.rfind('.');
  *format = ZLM12_FORMAT_TASK;
  *compression = kCompressNone;
  if (dot == std::string_view::npos) return;
  const std::string_view ext = base.substr(dot + 1);
  if (ext == "gz")
    *compression = kCompressGzip;
  else if (ext == "zst")
    *compression = kCompressZstd;
  else if (ext == "jtask" || ext == "json")
    *format = ZLM12_FORMAT_JSON;
  else if (ext == "ptf")
    *format = ZLM12_FORMAT_PTF;
}

bool zlm12_parse_objrow(const std::string &hint, int64_t *row)
{
  const size_t eq = hint.find('=');
  if (eq == std::string::npos || hint.compare(0, eq, "objrow") != 0) return false;
  size_t k = eq + 1;
  const bool negative = k < hint.size() && hint[k] == '-';
  if (negative) ++k;
  if (k >= hint.size() || hint[k] < '0' || hint[k] > '9') return false;
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  uint64_t value = 0;
  for (; k < hint.size() && hint[k] >= '0' && hint[k] <= '9'; ++k) {
    const uint64_t digit = static_cast<uint64_t>(hint[k] - '0');
    if (value > (limit - digit) / 10) return false;
    value = value * 10 + digit;
  }
  *row = negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
  return true;
}

// ---- Writing tasks --------------------------------------------------------------------------

ZLMint32t ZLM12_write_task_to_file(zlm12_task *h, const char *filename)
{
  return zlm12_call(h, [&]() -> int32_t {
    if (!filename) return resreport_err_null_pointer(__FILE__, __LINE__, h->task, "filename");
    int32_t format = 0, compression = 0;
    zlm12_classify_file_name(filename, &format, &compression);
    if (const int32_t r = zlm12_sync_objective(h)) return r;
    try {
      ZLM::IO::FileWriter file(h->task->sys, filename, false, false);
      writestream(h, file, format, compression);
      file.close();
      return ZLM_RES_OK;
    } catch (...) {
      return zlm12_io_failure(h->task, filename, true);
    }
  });
}

// An unknown format or compression code writes nothing and succeeds.
ZLMint32t ZLM12_write_task_to_handle(zlm12_task *h, ZLMint32t format, ZLMint32t compression,
                                     void *handle, zlm12_write_func write)
{
  return zlm12_call(h, [&]() -> int32_t {
    if (const int32_t r = zlm12_sync_objective(h)) return r;
    if (!knownformat(format) || !knowncompression(compression)) return ZLM_RES_OK;
    if (!write) return resreport_err_null_pointer(__FILE__, __LINE__, h->task, "write");
    try {
      usersink sink{handle, write};
      ZLM::IO::Writer out(h->task->sys, &sink, sinkwrite, nullptr, nullptr);
      writestream(h, out, format, compression);
      out.close();
      return ZLM_RES_OK;
    } catch (...) {
      return zlm12_io_failure(h->task, "<by-handle>", true);
    }
  });
}

// ---- Writing solutions ----------------------------------------------------------------------

// ".gz" or ".zst" after ".b" give a compressed binary solution file, after
// anything else the library's solution-file writer decides by its own rule;
// every other name is an uncompressed binary solution file.
ZLMint32t ZLM12_write_solution_to_file(zlm12_task *h, const char *filename)
{
  return zlm12_call(h, [&]() -> int32_t {
    if (!filename) return resreport_err_null_pointer(__FILE__, __LINE__, h->task, "filename");
    const std::string_view name(filename);
    const std::string_view ext = dotextension(name);
    if (ext != ".gz" && ext != ".zst")
      return zlm12_write_bsolution(h->task, filename, ZLM_COMPRESS_NONE);
    if (dotextension(name.substr(0, name.size() - ext.size())) == ".b")
      return zlm12_write_bsolution(h->task, filename,
                                   ext == ".gz" ? ZLM_COMPRESS_GZIP : ZLM_COMPRESS_ZSTD);
    return zlm12_write_solutionfile(h->task, filename);
  });
}

// Not implemented: reported as an internal error naming the operation.
ZLMint32t ZLM12_write_solution_to_handle(zlm12_task *h, ZLMint32t, ZLMint32t, void *,
                                         zlm12_write_func)
{
  return zlm12_call(h, [&]() -> int32_t {
    return zlm12_unavailable(h->task, "ZLM12_write_solution_to_handle is not implemented");
  });
}

// ---- Reading tasks --------------------------------------------------------------------------

ZLMint32t ZLM12_read_from_file(zlm12_task *h, const char *filename)
{
  return zlm12_call(h, [&]() -> int32_t {
    if (!filename) return resreport_err_null_pointer(__FILE__, __LINE__, h->task, "filename");
    int32_t format = 0, compression = 0;
    zlm12_classify_file_name(filename, &format, &compression);
    try {
      ZLM::IO::FileReader file(h->task->sys, filename);
      return readstream(h, format, compression, file);
    } catch (...) {
      return zlm12_io_failure(h->task, filename, false);
    }
  });
}

ZLMint32t ZLM12_read_from_handle(zlm12_task *h, ZLMint32t format, ZLMint32t compression,
                                 void *handle, zlm12_read_func read)
{
  return zlm12_call(h, [&]() -> int32_t {
    if (!knownformat(format)) return resreport_err_read_format(__FILE__, __LINE__, h->task, format);
    if (!read) return resreport_err_null_pointer(__FILE__, __LINE__, h->task, "read");
    try {
      usersource source{handle, read};
      ZLM::IO::Reader in(h->task->sys, &source, sourceread, nullptr);
      return readstream(h, format, compression, in);
    } catch (...) {
      return zlm12_io_failure(h->task, "<by-handle>", false);
    }
  });
}
