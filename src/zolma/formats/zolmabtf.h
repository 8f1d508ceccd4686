// The binary task and solution format, built on the binary archive
// (cpub/baio): the binary solution file (first entry "ZLMSOLN": sizes,
// patterns, the defined solutions, names and information items) and the
// binary task update (first entry "ZLMUPDATE": items to append, parts to
// change, parameters and solution values, in a fixed order of entries).
//
// Inside the writers and readers a failure is raised: a task function's
// response code (already reported) as ZLM::ZolmaError, an allocation
// failure as std::bad_alloc, a malformed or unusable file as one of the
// ZLM::btf errors below, a stream failure as the stream's error. The
// exported functions (ZLM_writebsolution, ZLM_writebsolutionhandle,
// ZLM_readbsolution, ZLM_writeb, ZLM_readbupdate, ZLM_readbupdatehandle)
// turn them into response codes.
#ifndef ZOLMA_ZOLMA_ZOLMABTF_H
#define ZOLMA_ZOLMA_ZOLMABTF_H

#include <cstdint>
#include <string>
#include <string_view>

#include "cpub/baio.h"
#include "cpub/gio.h"

struct zlmtaskt;

namespace ZLM::btf {

// An entry with an unexpected name or signature; carries both as read.
class FormatError : public IO::Error {
public:
  FormatError(const char *file, int line, std::string_view name, std::string_view signature)
      : Error(file, line), entry_name(name), entry_signature(signature)
  {
  }
  std::string entry_name;
  std::string entry_signature;
};

// A solution file of a format version newer than the reader accepts.
class VersionMismatchError : public IO::Error {
public:
  VersionMismatchError(const char *file, int line, int32_t major_, int32_t minor_,
                       int32_t revision_);
  const char *what() const noexcept override { return message.c_str(); }
  int32_t major, minor, revision;
  std::string message;
};

// Sizes or patterns of a solution file that do not fit the task.
class SolutionMismatchError : public IO::Error {
public:
  using Error::Error;
};

// Counts an update expects of the task, or data sized for other items.
class MismatchedDataError : public IO::Error {
public:
  using Error::Error;
};

// Arrays of one update entry that disagree, or an index outside the task.
class InconsistentDataError : public IO::Error {
public:
  using Error::Error;
};

// An update that would take a count of the task past 2^31 - 1, or the packed
// length of its matrix variables past 2^63 - 1.
class TaskOverflowError : public IO::Error {
public:
  using Error::Error;
};

}  // namespace ZLM::btf

// ---- Binary solution file ---------------------------------------------------------------

// Writes a complete solution archive to a writer (neither owned nor closed).
void btf_write_solution_stream(zlmtaskt *task, ZLM::IO::AbstractWriter &writer);
// Entries "ZLMSOLN" to "inf/i64" into an open archive; the caller ends it.
void btf_write_solution(zlmtaskt *task, ZLM::baio::ArchiveWriter &archive);
// The patterns and the solution blocks.
void btf_write_solution_blocks(zlmtaskt *task, ZLM::baio::ArchiveWriter &archive);

// Reads a solution archive from a buffered reader at its first byte into
// the task it was written for; set_status non-zero stores the file's
// problem and solution statuses.
void btf_read_solution_stream(zlmtaskt *task, ZLM::IO::BufferedReader &reader,
                              int32_t set_status);
void btf_read_solution_archive(zlmtaskt *task, ZLM::baio::ArchiveReader &archive,
                               bool set_status);
void btf_read_solution(zlmtaskt *task, ZLM::baio::ArchiveReader &archive, bool set_status);

// ---- Binary task update --------------------------------------------------------------

// The whole task as one update of an empty task, into an open archive.
void btf_write_task(zlmtaskt *task, ZLM::baio::ArchiveWriter &archive);
// Applies the update the archive stands at, entry by entry.
void btf_read_update(zlmtaskt *task, ZLM::baio::ArchiveReader &archive);

// Letters of the update: bound keys ('l' 'u' 'x' 'r', anything else free)
// and status keys ('?' 'b' 's' '<' '>' '=' '!'; -1 for any other letter).
int32_t btf_boundkey_from_char(uint8_t c);
int32_t btf_statuskey_from_char(uint8_t c);

#endif
