// Diagnostic output: dumps of integer and double arrays, and a console pager.
//
// A dump is "name:" followed by one item per value and a newline. The
// dbg_print* forms send each piece through the system environment's print
// sinks; the dbg_write* forms send the same pieces to any print function.
//
// The pager (dbg_more, dbg_morekey) prints "--- MORE --- file:line" on
// standard output and waits for one key typed on the terminal, read without
// echo. Ctrl-C, 'q' and 'Q' end the process with exit status 1. When standard
// input is not a terminal the pager does nothing and returns at once, so that
// programs reading their standard input from a pipe never block in it.
#ifndef ZOLMA_CPUB_DBG_H
#define ZOLMA_CPUB_DBG_H

#include <cstdint>

struct sysenvt;

typedef void (*dbg_printfunc)(void *handle, const char *text);

// "name:" (only when a name is given), " %d" per value, "\n".
void dbg_printintarray(sysenvt *env, const char *name, int64_t n, const int32_t *values);
// "name:" (only when a name is given), " %lld" per value, "\n".
void dbg_printint64array(sysenvt *env, const char *name, int64_t n, const int64_t *values);
// "name:" (always; an absent name prints as empty), " %f" per value, "\n".
void dbg_printdoublearray(sysenvt *env, const char *name, int64_t n, const double *values);
// "name:", the caller's printf format applied to each value, "\n".
void dbg_printdoublearrayfmt(sysenvt *env, const char *itemformat, const char *name, int64_t n,
                             const double *values);

void dbg_writeintarray(dbg_printfunc print, void *handle, const char *name, int64_t n,
                       const int32_t *values);
void dbg_writeint64array(dbg_printfunc print, void *handle, const char *name, int64_t n,
                         const int64_t *values);
void dbg_writedoublearray(dbg_printfunc print, void *handle, const char *name, int64_t n,
                          const double *values);
void dbg_writedoublearrayfmt(dbg_printfunc print, void *handle, const char *itemformat,
                             const char *name, int64_t n, const double *values);

// Waits for a key; returns at once when standard input is not a terminal.
void dbg_more(const char *file, int line);
// The same, returning the key (0 when none was read); after 'l' the prompt
// line is printed once more before returning.
int dbg_morekey(const char *file, int line);

#endif
