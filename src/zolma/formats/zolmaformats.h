// Entries of the file formats that the data-file and solution-file dispatch
// (zolmareadwrite, zolmasolio) hand a byte stream to but that live in
// subsystems of their own: the task format, the binary solution format, the
// JSON task and solution format, PTF, LP and OPF. Each entry reads from or
// writes to the stream it is given and raises a response code (already
// reported) as ZLM::ZolmaError when it fails.
//
// An entry whose format is not built into this library yet writes a line
// naming the missing reader or writer on the error channel, reports
// ZLM_RES_ERR_READ_FORMAT (readers) or ZLM_RES_ERR_INVALID_FORMAT_TYPE
// (writers) with the format's code, and raises that code; it never reads or
// writes anything.
#ifndef ZOLMA_ZOLMA_ZOLMAFORMATS_H
#define ZOLMA_ZOLMA_ZOLMAFORMATS_H

#include <cstdint>
#include <string>
#include <vector>

#include "cpub/gio.h"

struct zlmtaskt;

// The longest token (a name, a number, a quoted or raw text) that the LP,
// OPF and JSON readers take: far beyond any real one, so that a stream that
// never ends one (a file of one letter repeated) is refused as a syntax
// error at its line instead of filling the memory.
constexpr uint64_t ZOLMAFORMATS_LONGEST_TOKEN = uint64_t{1} << 26;

// The texts a task-format or JSON reader or writer collects on the way; the
// dispatch discards them.
using zolmaformats_texts = std::vector<std::string>;

// Task format: the whole task (part mask: bit 1 enables the parameters part),
// and its solutions part (flags 131072 from the solution-file dispatch).
void rtask_read_stream(zlmtaskt *task, int32_t mask, ZLM::IO::AbstractReader &in,
                       zolmaformats_texts *texts);
// The same for an archive of at most archivebytes bytes, and the bound of
// the archive in a file of filebytes bytes read with the compression code.
void rtask_read_stream_bounded(zlmtaskt *task, int32_t mask, ZLM::IO::AbstractReader &in,
                               zolmaformats_texts *texts, uint64_t archivebytes);
uint64_t rtask_archive_bound(uint64_t filebytes, int32_t compress);
void wtask_write_task(zlmtaskt *task, ZLM::IO::AbstractWriter &out, zolmaformats_texts *texts);
void rtask_read_solutions(zlmtaskt *task, int32_t flags, ZLM::IO::BufferedReader &in);
void wtask_write_solutions(zlmtaskt *task, ZLM::IO::AbstractWriter &out);

// Binary solution format.
void btf_read_solution_stream(zlmtaskt *task, ZLM::IO::BufferedReader &in, int32_t flags);
void btf_write_solution_stream(zlmtaskt *task, ZLM::IO::AbstractWriter &out);

// JSON task format and JSON solutions.
void rjson_read_task(zlmtaskt *task, ZLM::IO::AbstractReader &in, zolmaformats_texts *texts);
void wjson_write_task(zlmtaskt *task, ZLM::IO::AbstractWriter &out, zolmaformats_texts *texts);
void wjson_write_solution_file(zlmtaskt *task, ZLM::IO::AbstractWriter &out);
void rjson_read_solution_file(zlmtaskt *task, ZLM::IO::AbstractReader &in);

// PTF.
void rptf_read_stream(zlmtaskt *task, ZLM::IO::AbstractReader &in);
void wptf_write_stream(zlmtaskt *task, ZLM::IO::AbstractWriter &out);

// LP and OPF. The OPF options are, in order: generic names, line length,
// write hints, parameters, header, problem, solutions, basic, interior and
// integer solution.
void rlp_read_stream(zlmtaskt *task, ZLM::IO::AbstractReader &in);
void ropf_read_stream(zlmtaskt *task, ZLM::IO::AbstractReader &in);
void wlp_write_stream(zlmtaskt *task, int32_t generic, ZLM::IO::AbstractWriter &out);
void wopf_write_stream(zlmtaskt *task, const int32_t options[10], ZLM::IO::AbstractWriter &out);

#endif
