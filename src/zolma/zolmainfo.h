// Information items of a task as the library records them: the public
// double, integer and 64-bit items (ZLM_DINF_*, ZLM_IINF_*, ZLM_LIINF_*) and
// the three private kinds. Every accessor tests its index against its kind's
// count; an index out of range is a fatal consistency failure of the task
// (a read then gives zero).
#ifndef ZOLMA_ZOLMA_ZOLMAINFO_H
#define ZOLMA_ZOLMA_ZOLMAINFO_H

#include <cstdint>

struct zlmtaskt;

// Sets every public and private information item to zero.
void zolmainfo_clear(zlmtaskt *task);

double zolmainfo_getdinf(zlmtaskt *task, int32_t k);
int32_t zolmainfo_getiinf(zlmtaskt *task, int32_t k);
int64_t zolmainfo_getliinf(zlmtaskt *task, int32_t k);
void zolmainfo_putdinf(zlmtaskt *task, int32_t k, double v);
void zolmainfo_putiinf(zlmtaskt *task, int32_t k, int32_t v);
void zolmainfo_putliinf(zlmtaskt *task, int32_t k, int64_t v);
void zolmainfo_adddinf(zlmtaskt *task, int32_t k, double v);
void zolmainfo_addiinf(zlmtaskt *task, int32_t k, int32_t v);

double zolmainfo_getdinfprivate(zlmtaskt *task, int32_t k);
int32_t zolmainfo_getiinfprivate(zlmtaskt *task, int32_t k);
int64_t zolmainfo_getliinfprivate(zlmtaskt *task, int32_t k);
void zolmainfo_putdinfprivate(zlmtaskt *task, int32_t k, double v);
void zolmainfo_putiinfprivate(zlmtaskt *task, int32_t k, int32_t v);
// An index out of range stops the task with the index as the message.
void zolmainfo_putliinfprivate(zlmtaskt *task, int32_t k, int64_t v);

#endif
