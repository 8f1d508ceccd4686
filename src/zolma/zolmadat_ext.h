// Services of the task's dimension, name, scratch-buffer and solution code
// that the problem-data families (the A matrix, affine expressions,
// domains, affine conic and disjunctive constraints) call, gathered in one
// place. The modules that own these services are being built elsewhere;
// until they are merged, zolmadat_ext.cpp gives each one the least that is
// true for a task whose other data do not exist yet: scratch blocks come
// from the task's two buffer environments, the index checks read the counts
// of the task record, items have no names (the empty name), no solution is
// ever defined, and no matrix variable can exist.
//
// When the owners' modules are merged this header includes theirs and
// zolmadat_ext.cpp goes away; the signatures here are theirs.
#ifndef ZOLMA_ZOLMA_ZOLMADAT_EXT_H
#define ZOLMA_ZOLMA_ZOLMADAT_EXT_H

#include <cstdint>

struct zlmtaskt;

// ---- Scratch blocks ------------------------------------------------------------------
// size * count bytes from the task's first buffer environment (contents
// undefined) or its second (zero-filled blocks that must come back zero).
// With *result non-zero nothing is done and null returned; a failure is
// reported as ZLM_RES_ERR_SPACE, stored in *result and answered with null.
void *zolmabuf_alloc(const char *file, int line, zlmtaskt *task, int64_t size, int64_t count,
                     int32_t *result);
void *zolmabuf_alloc2(const char *file, int line, zlmtaskt *task, int64_t size, int64_t count,
                      int32_t *result);
// Gives a block back and sets the pointer to null; a null pointer is allowed.
void zolmabuf_free(const char *file, int line, zlmtaskt *task, void **block);
void zolmabuf_free2(const char *file, int line, zlmtaskt *task, void **block);

template <class T>
void zolmabuf_freet(const char *file, int line, zlmtaskt *task, T **block)
{
  void *p = *block;
  zolmabuf_free(file, line, task, &p);
  *block = nullptr;
}
template <class T>
void zolmabuf_free2t(const char *file, int line, zlmtaskt *task, T **block)
{
  void *p = *block;
  zolmabuf_free2(file, line, task, &p);
  *block = nullptr;
}

#define ZOLMABUF_ALLOC(task, count, type, result) \
  static_cast<type *>(zolmabuf_alloc(__FILE__, __LINE__, (task), sizeof(type), (count), (result)))
#define ZOLMABUF_ALLOC2(task, count, type, result) \
  static_cast<type *>(zolmabuf_alloc2(__FILE__, __LINE__, (task), sizeof(type), (count), (result)))
#define ZOLMABUF_FREE(task, block) zolmabuf_freet(__FILE__, __LINE__, (task), &(block))
#define ZOLMABUF_FREE2(task, block) zolmabuf_free2t(__FILE__, __LINE__, (task), &(block))

// ---- Index checks of constraints, variables and matrix variables ------------------------
// 0 when 0 <= index < count; else ZLM_RES_ERR_INDEX_IS_TOO_SMALL (negative)
// or ZLM_RES_ERR_INDEX_IS_TOO_LARGE, reported with the index and the
// argument name.
int32_t zolmadat_checkconidx(zlmtaskt *task, const char *name, int64_t i);
int32_t zolmadat_checkvaridx(zlmtaskt *task, const char *name, int64_t j);
int32_t zolmadat_checkbarvaridx(zlmtaskt *task, const char *name, int64_t j);
// Every entry checked and every bad one reported; the code of the last one.
int32_t zolmadat_checkconidxlist(zlmtaskt *task, int64_t n, const int32_t *list, const char *name);
// Stops at the first bad entry.
int32_t zolmadat_checkvaridxlist(zlmtaskt *task, int64_t n, const int32_t *list, const char *name);
// As zolmadat_checkvaridxlist; with unique set a repeated entry is
// ZLM_RES_ERR_INDEX_IS_NOT_UNIQUE (bit set from the second scratch
// environment, handed back clear).
int32_t zolmadat_checkvaridxset(zlmtaskt *task, int32_t unique, int64_t n, const char *name,
                                const int32_t *list);
int32_t zolmadat_checkbarvaridxset(zlmtaskt *task, int32_t unique, int64_t n, const char *name,
                                   const int32_t *list);
// sub[t] in [0, dimension of matrix variable barvaridx[t]), stopping at the
// first fault (1203 / 1204 with the argument name).
int32_t zolmadat_checkbarvarsubs(zlmtaskt *task, int64_t n, const int32_t *barvaridx,
                                 const char *name, const int32_t *sub);
// Terms of a matrix-variable coefficient: every term checked, every fault
// reported (index range "termidx", dimension 3950, weight NaN 1450 or
// infinite 1451 with "termweight"); the code of the last report.
int32_t zolmadat_checkbarfterms(zlmtaskt *task, int32_t j, int64_t n, const int64_t *termidx,
                                const double *termweight);
// Compressed rows of the F matrix: pointers and counts against the total
// (5004 / 5005), then the column indexes of each row against ncol (1203 /
// 1204) and, once a row out of order was met, repeats within a row (20050
// with the row and the column). Stops at the first fault.
int32_t zolmadat_checkafefrowlist(zlmtaskt *task, int32_t unique, int64_t m, int32_t ncol,
                                  const char *countname, const int32_t *counts, const char *ptrname,
                                  const int64_t *ptrs, int64_t total, const char *idxname,
                                  const int32_t *idx);
// The dimensions of the matrix variables (numbarvar entries); null while
// the task has none.
const int32_t *zolmadat_getbarvardims(const zlmtaskt *task);

// Appends a symmetric matrix of dimension dim given by nz lower-triangle
// triplets to the task's store of symmetric matrices (the checks and the
// result of ZLM_appendsparsesymmat); idx receives its index.
int32_t zolmadat_appendsymmat(zlmtaskt *task, int32_t dim, int64_t nz, const int32_t *subi,
                              const int32_t *subj, const double *valij, int64_t *idx);

// ---- Names of items --------------------------------------------------------------------
const char *zolmanam_getconname(const zlmtaskt *task, int64_t i);
const char *zolmanam_getvarname(const zlmtaskt *task, int64_t j);
// Before the count of domains, ACCs or DJCs grows by num: the new items'
// names are unset.
void zolmanam_onappenddomains(zlmtaskt *task, int64_t num);
void zolmanam_onappendaccs(zlmtaskt *task, int64_t num);
void zolmanam_onappenddjcs(zlmtaskt *task, int64_t num);
// A capacity change: the name slots of the current items move into the new
// array (one 64-bit slot per item), which the name store owns from then on
// (null only when the class has no items).
void zolmanam_onmaxnumdomain(zlmtaskt *task, int64_t *slots);
void zolmanam_onmaxnumacc(zlmtaskt *task, int64_t *slots);
void zolmanam_onmaxnumdjc(zlmtaskt *task, int64_t *slots);
// The exported put-name functions (declared in zolma.h) answer
// ZLM_RES_ERR_INTERNAL, reported, until the name store keeps names.
// Discards the lookup index of the ACC or DJC names (after a removal).
void zolmanam_dropaccindex(zlmtaskt *task);
void zolmanam_dropdjcindex(zlmtaskt *task);

// ---- Solutions --------------------------------------------------------------------------
// Problem and solution statuses of the three solutions set to unknown.
void zolmasol_resetstatus(zlmtaskt *task);
// The same for each defined solution, after a single-element change of A.
void zolmasol_invalidateonaij(zlmtaskt *task);
// The interior solution's ACC dual vector resized to n entries (when that
// solution exists); false when the allocation fails.
bool zolmasol_resizedoty(zlmtaskt *task, int64_t n);

#endif
