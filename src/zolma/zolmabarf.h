// The semidefinite terms of a task's affine expressions (the barF store): a
// matrix-variable term store whose rows are AFEs, whose columns are matrix
// variables and whose entry (r, j) lists the pairs (k_t, w_t) of
// barF(r, j) = sum_t w_t E_{k_t}, E_k the task's stored symmetric matrices.
// Writing an entry replaces the pair's earlier value; an entry without
// terms removes the pair.
//
// Arguments are trusted (the exported functions check them). Results: 0;
// ZLM_RES_ERR_SPACE when the term store runs out of memory (not reported);
// scratch and output allocation failures reported as ZLM_RES_ERR_SPACE; any
// other failure is an internal error of the task (fatal stop).
#ifndef ZOLMA_ZOLMA_ZOLMABARF_H
#define ZOLMA_ZOLMA_ZOLMABARF_H

#include <cstdint>

struct zlmtaskt;

// Response of a term-store result: 0, 1 (out of space) ZLM_RES_ERR_SPACE
// without a report, anything else a fatal stop.
int32_t zolmabarf_storeres(const char *file, int line, zlmtaskt *task, int32_t result);

// Row (AFE) and column (matrix variable) room; the store is created at the
// first one with the task's system environment and scratch allocators.
int32_t zolmabarf_putmaxnumafe(zlmtaskt *task, int64_t n);
int32_t zolmabarf_putmaxnumbarvar(zlmtaskt *task, int64_t n);
void zolmabarf_destroy(zlmtaskt *task);
void zolmabarf_appendafes(zlmtaskt *task, int64_t n);
void zolmabarf_appendbarvars(zlmtaskt *task, int64_t n);
// Removes every term of the last n matrix variables, then the columns.
void zolmabarf_removelastbarvars(zlmtaskt *task, int64_t n);

void zolmabarf_emptyrow(zlmtaskt *task, int64_t afe);
int32_t zolmabarf_putentry(zlmtaskt *task, int64_t afe, int32_t barvar, int64_t numterm,
                           const int64_t *termidx, const double *termweight);
// Entry i takes its numterm[i] terms at ptrterm[i]; later entries of one
// pair win.
int32_t zolmabarf_putentrylist(zlmtaskt *task, int64_t num, const int64_t *afeidx,
                               const int32_t *barvaridx, const int64_t *numterm,
                               const int64_t *ptrterm, const int64_t *termidx,
                               const double *termweight);
// Replaces the row: room for everything first (the row unchanged on
// failure), then the row emptied and the entries put in order.
int32_t zolmabarf_putrow(zlmtaskt *task, int64_t afe, int32_t numentr, const int32_t *barvaridx,
                         const int64_t *numterm, const int64_t *ptrterm, const int64_t *termidx,
                         const double *termweight);

// Entries and terms of a row (either may be null); 0 and 0 without matrix
// variables.
int32_t zolmabarf_getrowinfo(zlmtaskt *task, int64_t afe, int32_t *numentr, int64_t *numterm);
// The row's entries in the order they were first written: matrix variables
// (numbarvar slots) and entry numbers.
int32_t zolmabarf_getrow(zlmtaskt *task, int64_t afe, int64_t *count, int64_t *barvars,
                         int64_t *entries);
// tallies[j] += 1 for each matrix variable j with an entry in the row.
int32_t zolmabarf_countrowbarvars(zlmtaskt *task, int64_t afe, int64_t *tallies);
// All entries grouped by AFE (starts: numafe + 1) and within an AFE by
// matrix variable; or grouped by matrix variable (starts: numbarvar + 1)
// and within one by AFE.
int32_t zolmabarf_rowindex(zlmtaskt *task, int64_t *starts, int64_t *entries);
int32_t zolmabarf_colindex(zlmtaskt *task, int64_t *starts, int64_t *entries);
int32_t zolmabarf_getnumentries(zlmtaskt *task, int64_t *total);

int64_t zolmabarf_getentryafe(const zlmtaskt *task, int64_t entry);
int32_t zolmabarf_getentrybarvar(const zlmtaskt *task, int64_t entry);
int64_t zolmabarf_getentrynumterm(const zlmtaskt *task, int64_t entry);
const int64_t *zolmabarf_getentrytermidx(const zlmtaskt *task, int64_t entry);
const double *zolmabarf_getentrytermweight(const zlmtaskt *task, int64_t entry);

// The sparsity pattern of an entry's matrix (lower triangle, sorted by row
// then column) and the matrix itself as lower-triangular triplets. The
// arrays are allocated with the task's allocator for the caller
// (ZLM_freetask); null and len 0 when empty or on failure.
int32_t zolmabarf_entrypattern(zlmtaskt *task, int64_t entry, int64_t *len, int32_t **subi,
                               int32_t **subj);
int32_t zolmabarf_entrymatrix(zlmtaskt *task, int64_t entry, int64_t *len, int32_t **subi,
                              int32_t **subj, double **values);

// values[i] = sum_j <barF(afeidx[i], j), barX_j>, barX_j packed at
// barvaroffset[j] of barx.
int32_t zolmabarf_evalrows(zlmtaskt *task, int64_t num, const int64_t *afeidx,
                           const int64_t *barvaroffset, const double *barx, double *values);
// barS_j += x y_i barF(afeidx[i], j) for all i and j.
int32_t zolmabarf_addrowsadjoint(zlmtaskt *task, int64_t num, const int64_t *afeidx, double x,
                                 const double *y, const int64_t *barvaroffset, double *bars);

// Statistics of the rows 0 .. numafe-1 for the task writers: rows with
// entries, entries, terms, the largest entry count and the largest term
// count of a row.
int32_t zolmabarf_getstats(zlmtaskt *task, int64_t *rows, int64_t *entries, int64_t *terms,
                           int64_t *maxentries, int64_t *maxterms);

#endif
