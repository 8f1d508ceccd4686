// Disjunctive constraints (DJCs) of a task. A DJC is T_1 or ... or T_k,
// each term a conjunction of domain constraints, given by three lists: its
// domains D_1 .. D_m, its affine expressions with one constant each (domain
// D takes as many of them, in order, as its dimension), and its term sizes
// s_1 .. s_k (term t takes the next s_t domains). For every DJC the domain
// dimensions sum to its number of AFEs and the term sizes to its number of
// domains.
//
// Storage: three append-only pools (domain indexes; AFE indexes with the
// constants beside them; term sizes) and per DJC a [begin, end) range in
// each. A rewrite with a list not longer than the range is written in
// place; a longer one takes a fresh range at the end of the pool. Slots
// left behind are reclaimed when a pool grows (to at least twice its size,
// the live ranges copied in DJC order).
//
// Failures are reported on the task and returned.
#ifndef ZOLMA_ZOLMA_ZOLMADJC_H
#define ZOLMA_ZOLMA_ZOLMADJC_H

#include <cstdint>

struct zlmtaskt;

// One pool: capacity slots, the last free of them not yet handed out.
struct zolmadjc_pool {
  int64_t capacity;
  int64_t free;
  int64_t *items;
  double *values;  // the constants; only in the AFE pool (math environment)
};

struct zolmadjc_list {
  int64_t num;
  int64_t maxnum;
  int64_t *domrange;   // 2 maxnum: begin and end in the domain pool
  int64_t *aferange;   // 2 maxnum: in the AFE and constant pools
  int64_t *termrange;  // 2 maxnum: in the term pool
  zolmadjc_pool dom;
  zolmadjc_pool afe;
  zolmadjc_pool term;
};

int64_t zolmadjc_getnumdjc(const zlmtaskt *task);
// ZLM_RES_ERR_DJC_INVALID_INDEX (reported) unless 0 <= i < numdjc.
int32_t zolmadjc_checkidx(zlmtaskt *task, int64_t i);
int32_t zolmadjc_checkidxlist(zlmtaskt *task, int64_t n, const int64_t *list);
int64_t zolmadjc_getnumdomain(const zlmtaskt *task, int64_t i);
int64_t zolmadjc_getnumafe(const zlmtaskt *task, int64_t i);
int64_t zolmadjc_getnumterm(const zlmtaskt *task, int64_t i);
int64_t zolmadjc_getnumdomaintot(const zlmtaskt *task);
int64_t zolmadjc_getnumafetot(const zlmtaskt *task);
int64_t zolmadjc_getnumtermtot(const zlmtaskt *task);
// DJC i's lists in the pools.
const double *zolmadjc_getb(const zlmtaskt *task, int64_t i);
const int64_t *zolmadjc_getdomidx(const zlmtaskt *task, int64_t i);
const int64_t *zolmadjc_getafeidx(const zlmtaskt *task, int64_t i);
const int64_t *zolmadjc_gettermsize(const zlmtaskt *task, int64_t i);

// The room of DJCs (ZLM_putmaxnumdjc without the task check).
int32_t zolmadjc_setmaxnumdjc(zlmtaskt *task, int64_t m);
// Copies every DJC of source into the task, which has none.
int32_t zolmadjc_clone(zlmtaskt *task, zlmtaskt *source);
// Lowers numdjc by n and drops the index of the DJC names.
void zolmadjc_removelast(zlmtaskt *task, int64_t n);
// Frees the pools and the ranges (task deletion and clearing).
void zolmadjc_destroy(zlmtaskt *task);

#endif
