// Data-file dispatch (see zolmareadwrite.h): the name rule, the stream stacks
// over named files and over the caller's functions, the read and write
// bookkeeping and the exported ZLM_readdata* / ZLM_writedata* entries.
//
// Stacks: a named file is read through a 65,536-byte buffer and written
// through a 32,768-byte buffer; the caller's functions get no buffer; gzip
// and zstd sit on top, compressing at level 3; an asynchronous stage is put
// over the stack while the format reader or writer runs when
// ZLM_IPAR_READ_ASYNC / ZLM_IPAR_WRITE_ASYNC ask for it.
//
// Failures: every failure is reported once and its code returned. Stream
// exceptions met while reading become ZLM_RES_ERR_READ_GZIP,
// ZLM_RES_ERR_READ_ZSTD, ZLM_RES_ERR_READ_WRITE or ZLM_RES_ERR_UNKNOWN. A
// written file whose last bytes cannot be written when the stack is finished
// gives ZLM_RES_ERR_FILE_WRITE.
#include "zolma/formats/zolmareadwrite.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "cpub/fdio.h"
#include "cpub/sysfile.h"
#include "cpub/zio.h"
#include "zolma.h"
#include "zolma/formats/zolmaformats.h"
#include "zolma/messages/logmsg.h"
#include "zolma/messages/resreport.h"
#include "zolma/messages/zolmalog.h"
#include "zolma/messages/zolmalog_facts.h"
#include "zolma/zolmaacc.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmadjc.h"
#include "zolma/zolmaerror.h"
#include "zolma/zolmagenname.h"
#include "zolma/zolmainfo.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

static_assert(std::is_same_v<ZLMhreadfunc, ZLM::IO::ReadFunc>);
static_assert(std::is_same_v<ZLMhwritefunc, ZLM::IO::WriteFunc>);

namespace {

constexpr uint64_t READ_BUFFER = uint64_t{1} << 20;
constexpr uint64_t WRITE_BUFFER = uint64_t{1} << 20;
constexpr int COMPRESSION_LEVEL = 3;
const char *const SRC = "src/zolma/zolmareadwrite";

int32_t ipar(const zlmtaskt *task, int32_t param) { return zolmatask_getint(task, param); }

double elapsedseconds(const zlmtaskt *task, const systimert *start)
{
  systimert elapsed;
  sysenv_timerelapsed(task->sys, &elapsed, nullptr, start);
  return sysenv_timersec(task->sys, &elapsed);
}

struct suffix {
  const char *text;
  int32_t format;
};

constexpr suffix kFormats[] = {
    {".mps", ZLM_DATA_FORMAT_MPS},   {".lp", ZLM_DATA_FORMAT_LP},
    {".opf", ZLM_DATA_FORMAT_OP},    {".fmps", ZLM_DATA_FORMAT_FREE_MPS},
    {".task", ZLM_DATA_FORMAT_TASK}, {".ptf", ZLM_DATA_FORMAT_PTF},
    {".cbf", ZLM_DATA_FORMAT_CB},    {".jtask", ZLM_DATA_FORMAT_JSON_TASK},
};

// The last '.' in [begin, end), or null.
const char *lastdot(const char *begin, const char *end)
{
  for (const char *p = end; p > begin; --p)
    if (p[-1] == '.') return p - 1;
  return nullptr;
}

// Steps 2 to 4 of the rule: the part after the last backslash (with it),
// the compression, and the end of the text left for the format extension.
int32_t compressionpart(const char *name, const char **begin, const char **end)
{
  if (const char *slash = std::strrchr(name, '\\')) name = slash;
  *begin = name;
  *end = name + std::strlen(name);
  const char *dot = lastdot(*begin, *end);
  if (!dot) return ZLM_COMPRESS_NONE;
  if (std::strcmp(dot, ".gz") == 0) {
    *end = dot;
    return ZLM_COMPRESS_GZIP;
  }
  if (std::strcmp(dot, ".zst") == 0) {
    *end = dot;
    return ZLM_COMPRESS_ZSTD;
  }
  return ZLM_COMPRESS_NONE;
}

// ---- Exceptions ----------------------------------------------------------------------------

// The code of the exception being handled, reported unless it is a response
// code already; for use inside a catch block.
int32_t inputerror(zlmtaskt *task)
{
  try {
    throw;
  } catch (const ZLM::ZolmaError &e) {
    return e.code();
  } catch (const ZLM::IO::GZipFormatError &) {
    return resreport_err_read_gzip(SRC, __LINE__, task, 0);
  } catch (const ZLM::IO::GZipError &e) {
    return resreport_err_read_gzip(SRC, __LINE__, task, e.code());
  } catch (const ZLM::IO::ZSTDError &e) {
    return resreport_err_read_zstd(SRC, __LINE__, task, static_cast<int32_t>(e.code()));
  } catch (const ZLM::IO::InputError &) {
    return resreport_err_read_write(SRC, __LINE__, task);
  } catch (...) {
    return resreport_err_unknown(SRC, __LINE__, task);
  }
}

// The mapping of the exported read entries: response codes pass, a file
// that cannot be opened is ZLM_RES_ERR_FILE_OPEN with its name, memory
// ZLM_RES_ERR_SPACE, the rest ZLM_RES_ERR_UNKNOWN. With narrow set only
// response codes pass and everything else is ZLM_RES_ERR_UNKNOWN.
int32_t entryerror(zlmtaskt *task, const char *name, bool narrow)
{
  try {
    throw;
  } catch (const ZLM::ZolmaError &e) {
    return e.code();
  } catch (const ZLM::IO::FileOpenError &) {
    if (narrow) return resreport_err_unknown(SRC, __LINE__, task);
    return resreport_err_file_open(SRC, __LINE__, task, name ? name : "");
  } catch (const std::bad_alloc &) {
    if (narrow) return resreport_err_unknown(SRC, __LINE__, task);
    return resreport_err_space(SRC, __LINE__, task);
  } catch (...) {
    return resreport_err_unknown(SRC, __LINE__, task);
  }
}

// ---- Stream stacks -------------------------------------------------------------------------

// The stage T made over args when made is set, else none. The stacks
// build their stages in their members' initializers through it: a stage
// emplaced into an empty member in a constructor's body reads, to GCC, as
// the reset of a member that may be uninitialized.
template <class T, class... Args>
std::optional<T> stage(bool made, Args &&...args)
{
  if (!made) return std::nullopt;
  return std::optional<T>(std::in_place, std::forward<Args>(args)...);
}

// The readers under a format reader: a named file behind a buffer, or the
// caller's function, then the decompressor of the compression code.
class InputStack {
public:
  InputStack(sysenvt *env, const char *name, int32_t compress)
      : file_(std::in_place, env, name, false),
        buffer_(std::in_place, *file_, READ_BUFFER),
        gzip_(stage<ZLM::IO::GZipReader>(compress == ZLM_COMPRESS_GZIP, *buffer_)),
        zstd_(stage<ZLM::IO::ZSTDReader>(compress == ZLM_COMPRESS_ZSTD, *buffer_)),
        top_(above(*buffer_))
  {
    struct stat info;
    if (fstat(file_->descriptor(), &info) == 0 && S_ISREG(info.st_mode))
      bound_ = rtask_archive_bound(static_cast<uint64_t>(info.st_size), compress);
  }
  InputStack(sysenvt *env, void *handle, ZLM::IO::ReadFunc func, int32_t compress)
      : func_(std::in_place, env, handle, func, nullptr),
        gzip_(stage<ZLM::IO::GZipReader>(compress == ZLM_COMPRESS_GZIP, *func_)),
        zstd_(stage<ZLM::IO::ZSTDReader>(compress == ZLM_COMPRESS_ZSTD, *func_)),
        top_(above(*func_))
  {}
  ZLM::IO::AbstractReader &top() { return *top_; }
  // At most this many bytes come out of the stack (UINT64_MAX: unknown).
  uint64_t bound() const { return bound_; }

private:
  // The decompressor over below, or below itself.
  ZLM::IO::AbstractReader *above(ZLM::IO::AbstractReader &below)
  {
    if (gzip_) return &*gzip_;
    if (zstd_) return &*zstd_;
    return &below;
  }

  std::optional<ZLM::IO::FileReader> file_;
  std::optional<ZLM::IO::Reader> func_;
  std::optional<ZLM::IO::BufferedReader> buffer_;
  std::optional<ZLM::IO::GZipReader> gzip_;
  std::optional<ZLM::IO::ZSTDReader> zstd_;
  ZLM::IO::AbstractReader *top_ = nullptr;
  uint64_t bound_ = UINT64_MAX;
};

// The writers under a format writer: a named file behind a buffer, or the
// caller's function, then the compressor. finish() ends the compressed
// stream, passes the buffered bytes on and closes the file; false when a
// byte could not be written.
class OutputStack {
public:
  OutputStack(sysenvt *env, const char *name, int32_t compress)
      : file_(std::in_place, env, name, false, false),
        buffer_(std::in_place, *file_, WRITE_BUFFER, false),
        gzip_(
            stage<ZLM::IO::GZipWriter>(compress == ZLM_COMPRESS_GZIP, *buffer_, COMPRESSION_LEVEL)),
        zstd_(
            stage<ZLM::IO::ZSTDWriter>(compress == ZLM_COMPRESS_ZSTD, *buffer_, COMPRESSION_LEVEL)),
        top_(above(*buffer_))
  {}
  OutputStack(sysenvt *env, void *handle, ZLM::IO::WriteFunc func, int32_t compress)
      : func_(std::in_place, env, handle, func, nullptr, nullptr),
        gzip_(stage<ZLM::IO::GZipWriter>(compress == ZLM_COMPRESS_GZIP, *func_, COMPRESSION_LEVEL)),
        zstd_(stage<ZLM::IO::ZSTDWriter>(compress == ZLM_COMPRESS_ZSTD, *func_, COMPRESSION_LEVEL)),
        top_(above(*func_))
  {}
  ZLM::IO::AbstractWriter &top() { return *top_; }

  bool finish()
  {
    if (gzip_) gzip_->close();
    if (zstd_) zstd_->close();
    if (buffer_) {
      buffer_->close();
      file_->close();
      return buffer_->good() && !buffer_->has_failed() && !file_->has_failed();
    }
    func_->flush();
    return !func_->has_failed();
  }

private:
  // The compressor over below, or below itself.
  ZLM::IO::AbstractWriter *above(ZLM::IO::AbstractWriter &below)
  {
    if (gzip_) return &*gzip_;
    if (zstd_) return &*zstd_;
    return &below;
  }

  std::optional<ZLM::IO::FileWriter> file_;
  std::optional<ZLM::IO::Writer> func_;
  std::optional<ZLM::IO::BufferedWriter> buffer_;
  std::optional<ZLM::IO::GZipWriter> gzip_;
  std::optional<ZLM::IO::ZSTDWriter> zstd_;
  ZLM::IO::AbstractWriter *top_ = nullptr;
};

// The reader that the system-file stream of the MPS and CBF readers reads
// through: a failure of the stack below ends the data for the text reader
// and is kept, to be raised once the text reader has returned.
class KeepingReader : public ZLM::IO::AbstractReader {
public:
  explicit KeepingReader(ZLM::IO::AbstractReader &source) noexcept
      : AbstractReader(source.environment()), source_(&source)
  {}
  void release() override {}
  void raisekept()
  {
    if (error_) std::rethrow_exception(error_);
  }

protected:
  uint64_t read_some(void *buffer, uint64_t n) override
  {
    try {
      return source_->read(buffer, n);
    } catch (...) {
      error_ = std::current_exception();
      return 0;
    }
  }

private:
  ZLM::IO::AbstractReader *source_;
  std::exception_ptr error_;
};

// The text formats read through a system-file stream.
int32_t readtext(zlmtaskt *task, ZLM::IO::AbstractReader &in, int32_t format)
{
  KeepingReader keeping(in);
  sysfilet *stream = nullptr;
  if (sysfile_wrapreader(task->sys, &keeping, &stream) != SYSENV_OK)
    return resreport_err_space(SRC, __LINE__, task);
  struct closer {
    sysfilet **s;
    ~closer() { sysfile_close(s); }
  } close{&stream};

  int32_t r = ZLM_RES_OK;
  switch (format) {
  case ZLM_DATA_FORMAT_MPS: r = mps_read(task, ipar(task, ZLM_IPAR_READ_MPS_FORMAT), stream); break;
  case ZLM_DATA_FORMAT_FREE_MPS: r = mps_read(task, ZLM_MPS_FORMAT_FREE, stream); break;
  case ZLM_DATA_FORMAT_CB: r = zolmacbf_read(task, stream); break;
  default: return resreport_err_read_format(SRC, __LINE__, task, format);
  }
  keeping.raisekept();
  return r;
}

// ---- Reading -------------------------------------------------------------------------------

bool isempty(const zlmtaskt *task)
{
  return task->numvar == 0 && task->numcon == 0 && task->numcone == 0 &&
         zolmadjc_getnumdjc(task) == 0 && zolmaacc_getnumacc(task) == 0 && task->numafe == 0;
}

// What a read put into the task, as the RD_ information items.
void recordreaditems(zlmtaskt *task)
{
  zolmainfo_putiinf(task, ZLM_IINF_RD_NUMCON, task->numcon);
  zolmainfo_putiinf(task, ZLM_IINF_RD_NUMVAR, task->numvar);
  zolmainfo_putiinf(task, ZLM_IINF_RD_NUMBARVAR, task->numbarvar);
  zolmainfo_putliinf(task, ZLM_LIINF_RD_NUMACC, zolmaacc_getnumacc(task));
  zolmainfo_putiinf(task, ZLM_IINF_RD_NUMCONE, task->numcone);
  zolmainfo_putliinf(task, ZLM_LIINF_RD_NUMDJC, zolmadjc_getnumdjc(task));
  zolmainfo_putiinf(task, ZLM_IINF_RD_NUMINTVAR, zolmadat_getnumintvar(task));
  int64_t anz = 0;
  ZLM_getnumanz64(task, &anz);
  zolmainfo_putliinf(task, ZLM_LIINF_RD_NUMANZ, anz);

  int64_t qnz = task->qobjend - task->qobjbeg;
  int32_t numq = qnz > 0 ? 1 : 0;
  if (task->qconbeg)
    for (int32_t i = 0; i < task->numcon; ++i) {
      const int64_t k = task->qconend[i] - task->qconbeg[i];
      qnz += k;
      numq += k > 0 ? 1 : 0;
    }
  zolmainfo_putliinf(task, ZLM_LIINF_RD_NUMQNZ, qnz);
  zolmainfo_putiinf(task, ZLM_IINF_RD_NUMQ, numq);
  zolmainfo_putiinf(task, ZLM_IINF_RD_PROTYPE, zolmalog_probtype(task));
}

// ---- Writing -------------------------------------------------------------------------------

// The first format refusal that applies to the task, reported; 0 when none.
int32_t refuse(zlmtaskt *task, int32_t format)
{
  const bool lporopf = format == ZLM_DATA_FORMAT_LP || format == ZLM_DATA_FORMAT_OP;
  if (task->numbarvar > 0 && lporopf)
    return resreport_err_invalid_file_format_for_sym_mat(SRC, __LINE__, task);
  const bool conic = task->numcone > 0 || task->numbarvar > 0 || zolmaacc_getnumacc(task) > 0;
  if (conic && format == ZLM_DATA_FORMAT_LP)
    return resreport_err_invalid_file_format_for_cones(SRC, __LINE__, task);
  const bool djcformat = format == ZLM_DATA_FORMAT_TASK || format == ZLM_DATA_FORMAT_PTF ||
                         format == ZLM_DATA_FORMAT_JSON_TASK;
  if (zolmadat_hasdjc(task) && !djcformat)
    return resreport_err_invalid_file_format_for_disjunctive_constraints(SRC, __LINE__, task);
  const bool quadratic = zolmadat_getnumqobjnz(task) > 0 || zolmadat_hasqcon(task);
  if (quadratic && format == ZLM_DATA_FORMAT_PTF)
    return resreport_err_invalid_file_format_for_quadratic_terms(SRC, __LINE__, task);
  return ZLM_RES_OK;
}

void writeopf(zlmtaskt *task, ZLM::IO::AbstractWriter &out, int32_t generic)
{
  const int32_t options[10] = {
      generic,
      ipar(task, ZLM_IPAR_OPF_WRITE_LINE_LENGTH),
      ipar(task, ZLM_IPAR_OPF_WRITE_HINTS),
      ipar(task, ZLM_IPAR_OPF_WRITE_PARAMETERS),
      ipar(task, ZLM_IPAR_OPF_WRITE_HEADER),
      ipar(task, ZLM_IPAR_OPF_WRITE_PROBLEM),
      ipar(task, ZLM_IPAR_OPF_WRITE_SOLUTIONS),
      ipar(task, ZLM_IPAR_OPF_WRITE_SOL_BAS),
      ipar(task, ZLM_IPAR_OPF_WRITE_SOL_ITR),
      ipar(task, ZLM_IPAR_OPF_WRITE_SOL_ITG),
  };
  wopf_write_stream(task, options, out);
}

// The name of a read or write: the argument, or the data-file parameter when
// the argument is null or empty (and fallback is set).
std::string filename(const zlmtaskt *task, const char *given, bool fallback)
{
  if (given && given[0] != '\0') return given;
  if (!fallback) return "";
  const char *param = zolmaparam_getstr(&task->param, ZLM_SPAR_DATA_FILE_NAME);
  return param ? param : "";
}

// Opens a named file, builds the stack and reads; the exception mapping of
// the exported entries.
int32_t readnamed(zlmtaskt *task, const std::string &name, int32_t format, int32_t compress,
                  bool narrow)
{
  try {
    InputStack in(task->sys, name.c_str(), compress);
    readwrite_read_task(task, in.top(), format, in.bound());
    return ZLM_RES_OK;
  } catch (...) {
    return entryerror(task, name.c_str(), narrow);
  }
}

int32_t readformat(zlmtaskt *task, const char *name, int32_t format, int32_t compress,
                   bool narrow)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  const std::string file = filename(task, name, false);
  if (file.empty()) return resreport_err_file_open(SRC, __LINE__, task, "");
  int32_t f = 0, c = 0;
  readwrite_format_from_name(file.c_str(), &f, &c);
  if (format != ZLM_DATA_FORMAT_EXTENSION) f = format;
  if (compress != ZLM_COMPRESS_FREE) c = compress;
  return readnamed(task, file, f, c, narrow);
}

}  // namespace

// ---- The name rule ---------------------------------------------------------------------------

void readwrite_format_from_name(const char *name, int32_t *format, int32_t *compress)
{
  *format = ZLM_DATA_FORMAT_MPS;
  *compress = ZLM_COMPRESS_NONE;
  if (!name || name[0] == '\0') return;
  const char *begin = nullptr, *end = nullptr;
  *compress = compressionpart(name, &begin, &end);
  const char *dot = lastdot(begin, end);
  if (!dot) return;
  const std::string ext(dot, end);
  for (const suffix &s : kFormats)
    if (ext == s.text) *format = s.format;
}

int32_t readwrite_compression_from_name(const char *name)
{
  if (!name) return ZLM_COMPRESS_NONE;
  const char *begin = nullptr, *end = nullptr;
  return compressionpart(name, &begin, &end);
}

// ---- Reading a task --------------------------------------------------------------------------

void readwrite_read_stream(zlmtaskt *task, ZLM::IO::AbstractReader &in, int32_t format,
                           uint64_t bound)
{
  int32_t r = ZLM_RES_OK;
  try {
    zolmaformats_texts texts;
    switch (format) {
    case ZLM_DATA_FORMAT_LP: rlp_read_stream(task, in); break;
    case ZLM_DATA_FORMAT_OP: ropf_read_stream(task, in); break;
    case ZLM_DATA_FORMAT_PTF: rptf_read_stream(task, in); break;
    case ZLM_DATA_FORMAT_TASK: {
      const int32_t mask = ipar(task, ZLM_IPAR_READ_TASK_IGNORE_PARAM) != 0 ? 0xfffd : 0xffff;
      rtask_read_stream_bounded(task, mask, in, &texts, bound);
      break;
    }
    case ZLM_DATA_FORMAT_JSON_TASK: rjson_read_task(task, in, &texts); break;
    default: r = readtext(task, in, format); break;
    }
  } catch (...) {
    r = inputerror(task);
  }
  zolmaerror_check(r);
}

void readwrite_read_task(zlmtaskt *task, ZLM::IO::AbstractReader &in, int32_t format,
                         uint64_t bound)
{
  systimert start;
  sysenv_timerstart(task->sys, &start);
  zolmadat_cleartask(task);
  zolmaerror_check(zolmalog_logcallbackcode(task, ZLM_CALLBACK_BEGIN_READ));
  zolmasys_assert(task, SRC, __LINE__, isempty(task));

  if (ipar(task, ZLM_IPAR_READ_ASYNC) != 0) {
    std::unique_ptr<ZLM::IO::AsyncReader> async(new ZLM::IO::AsyncReader(in));
    readwrite_read_stream(task, *async, format, bound);
  } else {
    readwrite_read_stream(task, in, format, bound);
  }

  recordreaditems(task);
  zolmainfo_putdinf(task, ZLM_DINF_READ_DATA_TIME, elapsedseconds(task, &start));
  zolmaerror_check(zolmalog_logcallbackcode(task, ZLM_CALLBACK_END_READ));
}

// ---- Writing a task --------------------------------------------------------------------------

void readwrite_write_stream(zlmtaskt *task, ZLM::IO::AbstractWriter &out, int32_t format,
                            int32_t generic)
{
  zolmaformats_texts texts;
  switch (format) {
  case ZLM_DATA_FORMAT_MPS:
  case ZLM_DATA_FORMAT_FREE_MPS:
    wmps_write(task, ipar(task, ZLM_IPAR_WRITE_MPS_FORMAT), generic, out);
    break;
  case ZLM_DATA_FORMAT_LP: wlp_write_stream(task, generic, out); break;
  case ZLM_DATA_FORMAT_OP: writeopf(task, out, generic); break;
  case ZLM_DATA_FORMAT_TASK: wtask_write_task(task, out, &texts); break;
  case ZLM_DATA_FORMAT_PTF: wptf_write_stream(task, out); break;
  case ZLM_DATA_FORMAT_CB: zolmaerror_check(zolmawcbf_write(task, out)); break;
  case ZLM_DATA_FORMAT_JSON_TASK: wjson_write_task(task, out, &texts); break;
  default:
    // Code 0 and every code outside the table name no writer.
    zolmaerror_raise(resreport_err_invalid_format_type(SRC, __LINE__, task, format));
  }
}

void readwrite_write_task(zlmtaskt *task, ZLM::IO::AbstractWriter &out, const char *name,
                          int32_t format)
{
  zolmaerror_check(zolmadat_checktask(task));
  systimert start;
  sysenv_timerstart(task->sys, &start);
  if (ipar(task, ZLM_IPAR_WRITE_IGNORE_INCOMPATIBLE_ITEMS) == 0)
    zolmaerror_check(refuse(task, format));
  if (ipar(task, ZLM_IPAR_LOG_LOCAL_INFO) == 1) logmsg_openfile(task, name);
  logmsg_writingstarted(task);

  try {
    const int32_t generic = ipar(task, ZLM_IPAR_WRITE_GENERIC_NAMES) != 0 ? 1 : 0;
    if (ipar(task, ZLM_IPAR_WRITE_ASYNC) != 0) {
      std::unique_ptr<ZLM::IO::AsyncWriter> async(new ZLM::IO::AsyncWriter(out));
      readwrite_write_stream(task, *async, format, generic);
      async->close();
    } else {
      readwrite_write_stream(task, out, format, generic);
    }
  } catch (const std::bad_alloc &) {
    zolmaerror_raise(resreport_err_space(SRC, __LINE__, task));
  }

  const double seconds = elapsedseconds(task, &start);
  zolmainfo_putdinf(task, ZLM_DINF_WRITE_DATA_TIME, seconds);
  logmsg_writingterminated(task, 2, seconds);
}

// ---- Exported entries --------------------------------------------------------------------------

ZLMrescodee ZLM_readdata(ZLMtask_t task, const char *filename)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  const std::string name = ::filename(task, filename, true);
  if (name.empty()) return resreport_err_file_open(SRC, __LINE__, task, "");
  int32_t format = 0, compress = 0;
  readwrite_format_from_name(name.c_str(), &format, &compress);
  if (ipar(task, ZLM_IPAR_LOG_LOCAL_INFO) == 1) logmsg_openfile(task, name.c_str());
  return readnamed(task, name, format, compress, false);
}

ZLMrescodee ZLM_readdataformat(ZLMtask_t task, const char *filename, ZLMint32t format,
                               ZLMint32t compress)
{
  return readformat(task, filename, format, compress, false);
}

ZLMrescodee ZLM_readdataautoformat(ZLMtask_t task, const char *filename)
{
  return readformat(task, filename, ZLM_DATA_FORMAT_EXTENSION, ZLM_COMPRESS_FREE, true);
}

ZLMrescodee ZLM_readdatahandle(ZLMtask_t task, ZLMhreadfunc hread, void *handle,
                               ZLMint32t format, ZLMint32t compress, const char *path)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (!hread) return resreport_err_null_pointer(SRC, __LINE__, task, "hread");
  if (ipar(task, ZLM_IPAR_LOG_LOCAL_INFO) == 1) logmsg_openfile(task, path ? path : "");
  try {
    InputStack in(task->sys, handle, hread, compress);
    readwrite_read_task(task, in.top(), format);
    return ZLM_RES_OK;
  } catch (...) {
    return entryerror(task, path, false);
  }
}

ZLMrescodee ZLM_writedata(ZLMtask_t task, const char *filename)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  const std::string name = ::filename(task, filename, true);
  if (name.empty()) return resreport_err_file_open(SRC, __LINE__, task, "");
  int32_t format = 0, compress = 0;
  readwrite_format_from_name(name.c_str(), &format, &compress);
  int32_t result = ZLM_RES_OK;
  bool created = false;
  try {
    OutputStack out(task->sys, name.c_str(), compress);
    created = true;
    readwrite_write_task(task, out.top(), name.c_str(), format);
    bool finished = false;
    try {
      finished = out.finish();
    } catch (const ZLM::IO::Error &) {
    }
    if (!finished) result = resreport_err_file_write(SRC, __LINE__, task, name.c_str());
  } catch (...) {
    result = entryerror(task, name.c_str(), false);
  }
  // A failed write leaves no file behind that could pass for a result (a
  // compressed stream would otherwise leave its header and trailer); a device
  // or a link written through stays. A write that a callback stopped keeps
  // what it wrote.
  ZLMint32t responseclass = ZLM_RESPONSE_OK;
  ZLM_getresponseclass(result, &responseclass);
  if (created && responseclass == ZLM_RESPONSE_ERR) ZLM::IO::remove_failed_output(name.c_str());
  return result;
}

ZLMrescodee ZLM_writedatahandle(ZLMtask_t task, ZLMhwritefunc func, void *handle,
                                ZLMint32t format, ZLMint32t compress)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (!func) return resreport_err_null_pointer(SRC, __LINE__, task, "func");
  try {
    OutputStack out(task->sys, handle, func, compress);
    readwrite_write_task(task, out.top(), "<handle>", format);
    if (!out.finish()) return resreport_err_unknown(SRC, __LINE__, task);
    return ZLM_RES_OK;
  } catch (const std::bad_alloc &) {
    return resreport_err_space(SRC, __LINE__, task);
  } catch (...) {
    return inputerror(task);
  }
}
