// The line layer of the MPS reader: lines out of a line source with comment
// and empty lines skipped, header lines told from data lines, the section
// keyword of a header with the arguments of QSECTION, QCMATRIX and CSECTION,
// and the six fields of a data line in the strict fixed, relaxed fixed or
// free form. Fields are split in place: the field pointers point into the
// line buffer (or at an empty text) and stay valid until the next line.
//
// Every operation answers with an outcome; mps_check_status turns a failing
// outcome into its reported response code followed by the location output.
#ifndef ZOLMA_ZOLMA_READMPS_H
#define ZOLMA_ZOLMA_READMPS_H

#include <cstdint>
#include <cstring>

struct sysenvt;
struct dtoaenv;
struct zlmtaskt;

// Forms of a read.
enum : int32_t { READMPS_STRICT = 0, READMPS_RELAXED = 1, READMPS_FREE = 2 };

// Sections in the order of their numbers.
enum readmps_section : int32_t {
  READMPS_NAME = 0,
  READMPS_OBJSENSE = 1,
  READMPS_OBJNAME = 2,
  READMPS_ROWS = 3,
  READMPS_COLUMNS = 4,
  READMPS_RHS = 5,
  READMPS_RANGES = 6,
  READMPS_BOUNDS = 7,
  READMPS_SETS = 8,
  READMPS_QUADOBJ = 9,
  READMPS_QSECTION = 10,
  READMPS_QMATRIX = 11,
  READMPS_QCMATRIX = 12,
  READMPS_INDICATORS = 13,
  READMPS_CSECTION = 14,
  READMPS_ENDATA = 15,
};

// Outcomes of the line operations.
enum readmps_outcome : int32_t {
  READMPS_LINE_READ = 0,
  READMPS_NOT_DATA = 1,
  READMPS_READ_FAILURE = 2,
  READMPS_END_OF_FILE = 3,
  READMPS_BAD_CODE = 4,
  READMPS_BAD_FIELD1 = 5,  // bad field k is READMPS_BAD_FIELD1 + k - 1
  READMPS_BAD_FIELD2 = 6,
  READMPS_BAD_FIELD3 = 7,
  READMPS_BAD_FIELD4 = 8,
  READMPS_BAD_FIELD5 = 9,
  READMPS_TAB_FIELD2 = 10,
  READMPS_TAB_FIELD3 = 11,
  READMPS_TAB_FIELD5 = 12,
  READMPS_NUL_BYTE = 13,  // a zero byte inside a line: not a text file
};

// The line source: fills buffer with one line of at most capacity - 1
// characters (line end removed); 0 a line, 1 the end of the data, 2 a failure.
using readmps_linefunc = int32_t (*)(void *handle, uint64_t capacity, uint64_t *length,
                                     char *buffer);

struct readmpst {
  sysenvt *env;
  dtoaenv *numenv;
  uint64_t capacity;  // width + 1
  uint64_t length;
  char *line;
  char *debugcopy;
  char empty;
  int32_t debug;
  int64_t lineno;
  uint32_t errpos;
  int32_t form;
  void *sourcehandle;
  readmps_linefunc source;
};

// The fields of a data line or the arguments of a header line.
struct readmps_fields {
  const char *f1, *f2, *f3, *f5;
  double f4, f6;
};

// Whether a field is the word 'MARKER' of a marker line; the first byte
// tells almost every field of a COLUMNS line apart without a comparison.
inline bool readmps_ismarker(const char *field)
{
  return field[0] == '\'' && std::strcmp(field, "'MARKER'") == 0;
}

// Null when memory runs out; form 0 strict, 1 relaxed, anything else free.
readmpst *readmps_create(sysenvt *env, dtoaenv *numenv, int32_t form, int32_t width,
                         int32_t debug, void *handle, readmps_linefunc source);
void readmps_delete(readmpst **reader);
const char *readmps_debugline(const readmpst *reader);

readmps_outcome readmps_nextline(readmpst *reader);
// The current line as a header: its section, and for QSECTION, QCMATRIX and
// CSECTION the name (f3), the cone parameter (f4) and the cone type (f5).
readmps_outcome readmps_header(readmpst *reader, int32_t *section, readmps_fields *args);
// The task name of a NAME line, copied into a buffer of capacity bytes.
readmps_outcome readmps_nameline(readmpst *reader, uint64_t capacity, char *name);
// The current line as a data line of a section (1: OBJSENSE, the sense word
// in f1; 2: OBJNAME, f2; 3: ROWS, f1 and f2; 4 to 14: all six fields).
readmps_outcome readmps_dataline(readmpst *reader, int32_t section, readmps_fields *fields);

// The line source over a system-file stream (the handle).
int32_t mps_readline_cb(void *handle, uint64_t capacity, uint64_t *length, char *buffer);
// 0 for a line read or not a data line; else the outcome's response code,
// reported, followed by the location output.
int32_t mps_check_status(zlmtaskt *task, readmpst *reader, readmps_outcome outcome);
void mps_report_location(zlmtaskt *task, readmpst *reader);

#endif
