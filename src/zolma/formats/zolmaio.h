// Parameter files, the statistics-file opener, the introduction banner and
// the summaries of a task's read and of its solutions. The exported
// functions (ZLM_readparamfile, ZLM_writeparamfile, ZLM_printparam,
// ZLM_echointro, ZLM_readsummary, ZLM_onesolutionsummary,
// ZLM_solutionsummary) are declared in zolma.h.
//
// A parameter file is text: lines before the first line that begins with
// "BEGIN ZOLMA" are ignored, the block ends at the first later line that
// begins with "END ZOLMA" (or at the end of the file). Inside it each line
// is blank, a comment (its first non-blank character is the comment sign of
// ZLM_SPAR_PARAM_COMMENT_SIGN, "%" by default) or a parameter line: the
// full parameter name, blanks, and the value up to the comment sign with its
// trailing blanks removed. Only the space counts as a blank.
#ifndef ZOLMA_ZOLMA_ZOLMAIO_H
#define ZOLMA_ZOLMA_ZOLMAIO_H

#include <cstdint>
#include <cstdio>

#include "zolma/messages/zolmalog_facts.h"

struct zlmtaskt;
struct sysfilet;

// Reads one line of at most size - 1 characters as fgets does, cut at its
// first LF or CR; returns its length. At the end of the file the buffer
// holds "". A line holding a zero byte gives -1 and "".
int32_t zolmaio_readline(char *buffer, int32_t size, std::FILE *file);

// Opens an output stream for the statistics writers: text, read, write and
// append flags are passed to the system file layer, the compression type is
// a ZLM_COMPRESS_ value. 0 and the stream, or the code of the failure
// (1051, 1052 and 1056 reported with the name, others returned as they are).
int32_t zolmaio_openoutfile(zlmtaskt *task, const char *name, int32_t text, int32_t read,
                            int32_t write, int32_t append, int32_t compress, int32_t level,
                            sysfilet **stream);

// The lines of one solution's summary after its title and status lines: the
// primal line (unless the status is a primal certificate) and, for the
// interior and basic solutions, the dual line (unless the status is a dual
// certificate), each with the violations of the parts the problem has.
void zolmaio_solutionlines(zlmtaskt *task, int32_t stream, int32_t whichsol, int32_t solsta,
                           const zolmalog_solinfo &info);

#endif
