// Reduction stack of a presolve object: every reduction is one record of a
// type 1..80 with an int part (int32) and a double part, appended to a block
// store. A record is opened by a push, filled by its writer in the scratch
// buffers the push hands out, and closed by a commit. Postsolve reads the
// records back from the last to the first without consuming them.
//
// Storage of one record, in this order: its ints, its doubles, and, when its
// sizes differ from the fixed sizes of its type, its int count and double
// count as two int64 (its type is then stored negated in the type list).
//
// Answers of a push: 0, 1 out of space, 36 reduction limit. A type that does
// not exist ("Unknown reduction type rtype=%d") and a push while a record is
// open are fatal.
#ifndef ZOLMA_PRSLV_PRSLVSTK_H
#define ZOLMA_PRSLV_PRSLVSTK_H

#include <cstdint>

struct prslv;
struct prslv_settings;
struct prslv_stats;

int32_t prslvstk_push(prslv *p, const prslv_settings *settings, prslv_stats *stats, int32_t type,
                      int64_t nint, int64_t ndbl, int64_t int_room, int64_t dbl_room,
                      int32_t **ints, double **dbls);
// Stores the open record, closes it and nulls both buffer pointers.
void prslvstk_commit(prslv *p, const prslv_settings *settings, prslv_stats *stats, int32_t **ints,
                     double **dbls);
// The fixed sizes of a type; (0, 0) for a type whose records carry their sizes.
void prslvstk_record_size(const prslv *p, int32_t type, int64_t *nint, int64_t *ndbl);
void prslvstk_pop_begin(prslv *p);
// 1 with the next record (last pushed first), 0 when every record was passed.
// The buffers stay valid until the next pop or push.
int32_t prslvstk_pop(prslv *p, int32_t *type, const int32_t **ints, const double **dbls);
// Forgets every record and releases the store.
void prslvstk_clear(prslv *p);
// Payload bytes of the records.
int64_t prslvstk_bytes(const prslv *p);

#endif
