// The task system module: the last response of a task, its response
// handler, the environment's exit function, the fatal stops of a task and of
// an environment with the assertions that lead to them, and the small
// conversions and accessors the task code leans on.
//
// A fatal stop prints its block on standard output and on the owner's error
// channel, detaches the owner's files and then calls the environment's exit
// function; without one the process ends with status -1 (255).
#ifndef ZOLMA_ZOLMA_ZOLMASYS_H
#define ZOLMA_ZOLMA_ZOLMASYS_H

#include <cstddef>
#include <cstdint>

#include "cpub/cotton.h"
#include "cpub/osutil.h"
#include "zolma.h"

struct zlmtaskt;
struct zlmenvt;

// Stores code and message as the last response and returns the code. The
// message is cut to the buffer's 1024 characters; code 0 leaves it empty.
int32_t zolmasys_setlasterror(zlmtaskt *task, int32_t code, const char *text);

void zolmasys_assert(zlmtaskt *task, const char *file, int line, int condition);
int32_t zolmasys_fatalstop(zlmtaskt *task, const char *file, int line, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
void zolmasys_assertenv(zlmenvt *env, const char *file, int line, int condition);
int32_t zolmasys_fatalstopenv(zlmenvt *env, const char *file, int line, const char *format, ...)
    __attribute__((format(printf, 4, 5)));

// The fatal-error functions installed on the system environments.
int zolma_envfatalcb(void *handle, const char *file, int line, const char *message, int code);
int zolma_taskfatalcb(void *handle, const char *file, int line, const char *message, int code);

int32_t zolmasys_envlock(zlmenvt *env, int32_t lock);
int32_t zolmasys_envunlock(zlmenvt *env, int32_t lock);

// Stores a 64-bit value that fits 32 bits, else reports 3800.
int32_t zolmasys_toint32(zlmtaskt *task, const char *file, int line, int32_t *out, int64_t value);
// At most size - 1 characters and a terminator; nothing when size is 0.
void zolmasys_copydesc(char *destination, const char *source, size_t size);
// Response code of a system status (0-9); nothing is reported.
int32_t zolmasys_ioerrtores(int32_t status);
// Response code of a sparse-store status, reported through its reporter.
int32_t zolmasys_storeerrtores(const char *file, int line, zlmtaskt *task, int32_t status);
// The check before a capacity of the task grows to count items that take
// itembytes bytes each in the task's stores: 0 when the machine can hold
// them at all (mialloc_fits), else the report of ZLM_RES_ERR_SPACE. It
// refuses a count that no allocation could serve before anything is
// allocated or filled; a negative count is not a size and passes.
int32_t zolmasys_checkroom(const char *file, int line, zlmtaskt *task, int64_t count,
                           size_t itembytes);
// The capacity for count (>= 0) more items on top of num when maxnum are
// held now, in *capacity: maxnum when it suffices, else maxnum + max(maxnum,
// count), so that the room at least doubles. A total beyond 64 bits is the
// report of ZLM_RES_ERR_SPACE.
int32_t zolmasys_growth(const char *file, int line, zlmtaskt *task, int64_t num, int64_t maxnum,
                        int64_t count, int64_t *capacity);
int32_t zolmasys_versionstring(size_t size, char *buffer);
int32_t zolmasys_clampkind7(int32_t prosta);
int32_t zolmasys_clampkind(int32_t solsta);
int32_t zolmasys_checksolsta(zlmtaskt *task, int32_t solsta);
int32_t zolmasys_checksoltype(zlmtaskt *task, int32_t whichsol);
int32_t zolmasys_starttimer(zlmtaskt *task, systimert *timer);
zlmprogressfunc zolmasys_getmember(const zlmtaskt *task);
void *zolmasys_getmember2(const zlmtaskt *task);
int32_t zolmasys_envnumthreads(const zlmenvt *env);
// A copy of text in memory of the environment; a null environment is an
// error answered with null (nothing ends the process).
char *zolmasys_strdup(zlmenvt *env, const char *text);
void zolmasys_taskfree(const char *file, int line, zlmtaskt *task, void **block);
int32_t zolmasys_createcotton(zlmenvt *env, int32_t threads, cottont **context);
void zolmasys_destroycotton(cottont **context);
void zolmasys_setlogready(zlmtaskt *task);
void zolmasys_clearlogready(zlmtaskt *task);
int32_t zolmasys_islogready(const zlmtaskt *task);

#endif
