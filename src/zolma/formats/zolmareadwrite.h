// Data-file dispatch: the choice of format and compression from a file name,
// the stacks of byte streams under a format reader or writer, and the
// bookkeeping of a whole-task read or write (clearing the task, the read
// callbacks, the RD_ information items, the refusal of formats that cannot
// hold the task, timing and log lines). The exported entries
// ZLM_readdata, ZLM_readdataformat, ZLM_readdataautoformat,
// ZLM_readdatahandle, ZLM_writedata and ZLM_writedatahandle are declared in
// zolma.h.
//
// Inside the dispatch and the format readers and writers a response code
// travels as a raised ZLM::ZolmaError (already reported); the exported
// entries catch it and every other exception and return a response code.
#ifndef ZOLMA_ZOLMA_ZOLMAREADWRITE_H
#define ZOLMA_ZOLMA_ZOLMAREADWRITE_H

#include <cstdint>

#include "cpub/gio.h"

struct zlmtaskt;
struct sysfilet;

// The name rule: format (ZLM_DATA_FORMAT_*) and compression (ZLM_COMPRESS_*)
// of a file name. Only a backslash separates directories; the extensions
// ".gz" and ".zst" give the compression and are cut before the format
// extension is examined; comparisons are case-sensitive; an unknown or
// missing extension gives MPS.
void readwrite_format_from_name(const char *name, int32_t *format, int32_t *compress);
// The compression part of the rule alone.
int32_t readwrite_compression_from_name(const char *name);

// Reads a whole task from the top stream of a stack in the given format;
// bound: at most so many bytes come from the stream, when the stack knows.
void readwrite_read_task(zlmtaskt *task, ZLM::IO::AbstractReader &in, int32_t format,
                         uint64_t bound = UINT64_MAX);
// The format switch of a read, with the stream exceptions turned into
// reported response codes.
void readwrite_read_stream(zlmtaskt *task, ZLM::IO::AbstractReader &in, int32_t format,
                           uint64_t bound = UINT64_MAX);
// Writes the task in the given format to the top stream of a stack; name is
// only used in the log.
void readwrite_write_task(zlmtaskt *task, ZLM::IO::AbstractWriter &out, const char *name,
                          int32_t format);
void readwrite_write_stream(zlmtaskt *task, ZLM::IO::AbstractWriter &out, int32_t format,
                            int32_t generic);

// The solution-file rule (ZLM_SOL_FORMAT_*, ZLM_COMPRESS_*): ".task" and
// ".jtask" before an optional ".gz" or ".zst"; anything else is binary.
void zolmasolio_formatfromname(const char *name, int32_t *format, int32_t *compress);

// The format readers and writers of this subsystem. The readers take a
// system-file stream over the byte stream and return a response code; the
// writers raise (MPS) or return (CBF) theirs.
int32_t mps_read(zlmtaskt *task, int32_t form, sysfilet *stream);
void wmps_write(zlmtaskt *task, int32_t dialect, int32_t generic, ZLM::IO::AbstractWriter &out);
int32_t zolmacbf_read(zlmtaskt *task, sysfilet *stream);
int32_t zolmawcbf_write(zlmtaskt *task, ZLM::IO::AbstractWriter &out);

#endif
