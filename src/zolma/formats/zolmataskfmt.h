// The native task format: a tar archive of entries named "Task/...", text
// entries (INFO, name lists, parameters, solution statuses) and array
// entries, each a 40-byte matrix header ("ZLMM", kind, element type, index
// type, rows, columns, element count, list length) followed by its arrays
// in the byte order of the writing machine. A full task file holds the
// sizes, the problem data, the defined solutions and the integer and double
// parameters; a solver-result file holds the sizes, the information items
// and the solutions.
//
// The writer (zolmawtask.cpp) and the reader (zolmartask*.cpp) work on a
// task only through its exported functions and accessors. Inside them a
// failing task function's response code, already reported, is raised as
// ZLM::ZolmaError; the reader reports its own findings once, where they are
// found, and raises their code the same way. The stream entry points turn
// the errors of the archive into response codes; ZLM_readtask,
// ZLM_writetask and ZLM_writetasksolverresult_file return codes.
#ifndef ZOLMA_ZOLMA_ZOLMATASKFMT_H
#define ZOLMA_ZOLMA_ZOLMATASKFMT_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cpub/gio.h"
#include "cpub/tarfile.h"

struct zlmtaskt;
struct dtoaenv;

namespace ZLM::task {

// An array header that does not match what the reader expects.
class MatrixHeaderError : public IO::Error {
public:
  using Error::Error;
};

// A number text that does not convert.
struct NumberConvError {};

}  // namespace ZLM::task

// Lines of "Task/INFO" beyond those of the format: handed to the writer,
// collected by the reader.
using zolmataskfmt_lines = std::vector<std::string>;

// ---- Format constants ------------------------------------------------------------------

// Matrix kinds, element types and index types of the array header.
enum : uint8_t {
  TASKFMT_KIND_PACKED = 0,
  TASKFMT_KIND_PATTERN = 2,
  TASKFMT_KIND_TRIPLETS = 3,
  TASKFMT_KIND_COLUMNS = 4,
  TASKFMT_KIND_DENSE = 8,
  TASKFMT_KIND_ROWS = 12,
};
enum : uint8_t {
  TASKFMT_ELEM_NONE = 0,
  TASKFMT_ELEM_BYTE = 1,
  TASKFMT_ELEM_INT32 = 3,
  TASKFMT_ELEM_INT64 = 4,
  TASKFMT_ELEM_DOUBLE = 9,
};
enum : uint8_t {
  TASKFMT_INDEX_32 = 3,
  TASKFMT_INDEX_64 = 4,
  TASKFMT_INDEX_MIXED = 11,  // 64-bit list, 32-bit counts and indexes
};

// Read flags of rtask_read_task and rtask_read_solverresult.
constexpr int32_t TASKFMT_READ_CLEAR = 0x8000;
constexpr int32_t TASKFMT_READ_PARAMS = 0x0002;
constexpr int32_t TASKFMT_READ_ALL = 0xFFFF;
// rtask_read_solutions: the statuses of the file are not stored.
constexpr int32_t TASKFMT_READ_NO_FILE_STATUS = 0x20000;

// Character codes of bound keys (0-4), cone types (0-6), domain types
// (0-12) and status keys (0-6); the code of a value outside writes as the
// format prescribes ('f', the byte 0, '?').
char taskfmt_boundkey_code(int32_t bk);
char taskfmt_conetype_code(int32_t ct);
char taskfmt_domaintype_code(int32_t type);
char taskfmt_statuskey_code(int32_t sk);
// The bound key of a code: 'l', 'u', 'x', 'r'; anything else free.
int32_t taskfmt_boundkey_fromcode(uint8_t c);
// The status key of a code; anything unknown ZLM_SK_UNK.
int32_t taskfmt_statuskey_fromcode(uint8_t c);
// Problem and solution status names (without prefix); null for a value
// without a name.
const char *taskfmt_prosta_name(int32_t prosta);
const char *taskfmt_solsta_name(int32_t solsta);

// ---- Writer ----------------------------------------------------------------------------

// Appends a zero-terminated text escaped: a backslash doubled, TAB, LF and
// CR as \t \n \r, every other byte below 32 as a signed value as \x and two
// lowercase hexadecimal digits.
void wtask_append_escaped(std::string &buffer, const char *text);

// Writes a whole task as a task file to a stream (already wrapped in any
// compression); lines are written as further INFO lines (null: none). The
// stream is flushed and stays open.
void wtask_write_task(zlmtaskt *task, ZLM::IO::AbstractWriter &writer, zolmataskfmt_lines *lines);
// "Task/INFO" through an open archive.
void wtask_write_info(zlmtaskt *task, ZLM::tarfile::TarWriter &archive,
                      const zolmataskfmt_lines *lines);
// The solution entries of every defined solution through an open archive.
void wtask_write_solutions(zlmtaskt *task, ZLM::tarfile::TarWriter &archive);
// A complete solver-result archive (INFO, information items, solutions).
void wtask_write_solverresult(zlmtaskt *task, ZLM::IO::AbstractWriter &writer);
// The solution-file dispatch's name for the solver-result writer.
void wtask_write_solutions(zlmtaskt *task, ZLM::IO::AbstractWriter &writer);

// ---- Reader ----------------------------------------------------------------------------

// The sizes and settings of "Task/INFO", with the defaults a reader starts
// from.
struct rtask_header {
  int32_t numvar = 0;
  int32_t numcon = 0;
  int32_t numcone = 0;
  int32_t numbarvar = 0;
  int64_t numanz = 0;
  int64_t numqnz = 0;
  int64_t numafe = 0;
  int64_t numfnz = 0;
  int64_t numdomain = 0;
  int64_t numdjc = 0;
  int64_t numacc = 0;
  int64_t numsymmat = 0;
  double atruncatetol = 1.0e-12;
  bool tolgiven = false;
  int32_t objsense = 0;
  int32_t version[4] = {0, 0, 0, 0};
};

// The 40-byte array header, its numbers in host order; swap tells that the
// arrays after it come in the other byte order.
struct rtask_matrix {
  uint8_t magic[4];
  uint8_t kind;
  uint8_t elemtype;
  uint8_t indextype;
  int64_t rows;
  int64_t cols;
  int64_t count;
  int64_t listlen;
  bool swap;
};

// Reads a whole task file from a stream (decompressed, at the start of the
// archive) with the read flags; unrecognised INFO lines are appended to
// lines (null: dropped). Errors of the archive become their response codes
// (reported); every failure is raised as ZLM::ZolmaError, except errors of
// the stream below the archive, allocation failures and a number error
// outside INFO, which pass unchanged.
void rtask_read_stream(zlmtaskt *task, int32_t flags, ZLM::IO::AbstractReader &reader,
                       zolmataskfmt_lines *lines);
// Reads a solver-result file into a task that holds the problem already;
// flag TASKFMT_READ_NO_FILE_STATUS keeps the statuses the solution store
// gives instead of those of the file. Failures as rtask_read_stream.
void rtask_read_solutions(zlmtaskt *task, int32_t flags, ZLM::IO::BufferedReader &reader);

// rtask_read_stream for an archive of at most archivebytes bytes (a bound
// the caller knows from the file it opened): counts of the INFO entry that
// no archive of that size can carry are refused before the task is sized.
void rtask_read_stream_bounded(zlmtaskt *task, int32_t flags, ZLM::IO::AbstractReader &reader,
                               zolmataskfmt_lines *lines, uint64_t archivebytes);
// An upper bound of the bytes of the archive in a file of the given size
// that is read plain, or decompressed from gzip or zstd.
uint64_t rtask_archive_bound(uint64_t filebytes, int32_t compress);

// The reader's steps; they raise the archive errors untranslated.
void rtask_read_task(zlmtaskt *task, int32_t flags, ZLM::IO::AbstractReader &reader,
                     zolmataskfmt_lines *lines, uint64_t archivebytes = UINT64_MAX);
void rtask_read_info(zlmtaskt *task, ZLM::tarfile::TarReader &tar, bool takenames,
                     rtask_header &header, bool relaxed, zolmataskfmt_lines *lines);
void rtask_read_solution_entries(zlmtaskt *task, ZLM::tarfile::TarReader &tar, bool keepstatus);
void rtask_read_solverresult(zlmtaskt *task, int32_t flags, ZLM::tarfile::TarReader &tar);

// ---- Element readers ----------------------------------------------------------------

// Reads and checks the array header of the current entry; 0xFFFF accepts
// any index type, negative rows or columns any count.
void rtask_read_matrix_header(ZLM::tarfile::TarReader &tar, rtask_matrix &header, uint8_t kind,
                              uint8_t elemtype, uint32_t indextype, int64_t rows, int64_t cols);
// Reads the header and checks only its magic.
void rtask_read_matrix_header_raw(ZLM::tarfile::TarReader &tar, rtask_matrix &header);
void rtask_read_array8(ZLM::tarfile::TarReader &tar, double *values, int64_t n, bool swap);
void rtask_read_array4(ZLM::tarfile::TarReader &tar, int32_t *values, int64_t n, bool swap);
void rtask_read_array8i(ZLM::tarfile::TarReader &tar, int64_t *values, int64_t n, bool swap);
// "-"? digits; the rest is ignored. No digit: NumberConvError; out of range:
// value unchanged. The 32-bit form likewise with the 32-bit range.
void rtask_parse_int64(const char *text, size_t length, int64_t *value);
void rtask_parse_int32(const char *text, size_t length, int32_t *value);
void rtask_parse_double(dtoaenv *env, std::string_view text, double *value);
// Gives line i of a names entry to setter(task, i, name) for i below n.
using rtask_namesetter = int32_t (*)(zlmtaskt *task, int64_t i, const char *name);
void rtask_read_names(zlmtaskt *task, std::string_view text, int64_t n, rtask_namesetter setter);
bool rtask_split_param_line(std::string_view text, std::string_view *key, std::string_view *value,
                            std::string_view *rest);
bool rtask_path_match2(std::string_view path, bool exact, std::string_view c1,
                       std::string_view c2);
bool rtask_path_match3(std::string_view path, bool exact, std::string_view c1, std::string_view c2,
                       std::string_view c3);
bool rtask_path_match4(std::string_view path, bool exact, std::string_view c1, std::string_view c2,
                       std::string_view c3, std::string_view c4);
// output holds at least length + 1 bytes; it is NUL-terminated.
void rtask_unescape(const char *text, size_t length, char *output);

#endif
