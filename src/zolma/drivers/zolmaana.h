// Helpers of the problem and solution analyzers: power-of-two and decade
// histograms and their printed tables, the basis condition section and the
// lists of large violations.
#ifndef ZOLMA_ZOLMA_ZOLMAANA_H
#define ZOLMA_ZOLMA_ZOLMAANA_H

#include <cstdint>

struct zlmtaskt;

// Clears the 65 counts and bins the n values: slot 0 takes values <= 0,
// slot 1 the value 1, slot k + 1 the values v >= 2 with k the smallest
// integer such that 2^k >= v.
void zolmaana_log2histogram(int64_t n, const int64_t *values, int64_t *counts);
// The table of a power-of-two histogram of n >= 1 items; its first line
// ends the caption line the caller printed without a line end.
void zolmaana_printlog2histogram(zlmtaskt *task, int32_t whichstream, const char *label,
                                 const char *countlabel, int64_t n, const int64_t *counts);
// Adds one nonzero value to a decade histogram of 800 slots (slot e + 400
// for the decimal exponent e of |value|), with its value count and its
// smallest and largest magnitude. A NaN value is a fatal consistency
// failure.
void zolmaana_addcoefficient(zlmtaskt *task, double value, int64_t *count, double *smallest,
                             double *largest, int64_t *counts);
void zolmaana_printlog10histogram(zlmtaskt *task, int32_t whichstream, const char *title,
                                  const int64_t *counts);

// The basis condition section of the solution analysis; the code of the
// condition estimate.
int32_t zolmaana_basiscondreport(zlmtaskt *task, int32_t whichstream);
// Lists the items of one kind whose violation exceeds tol, largest first;
// violations and indices are reordered in place.
int32_t zolmaana_printlargeviolations(zlmtaskt *task, int32_t whichstream, int32_t nameclass,
                                      int32_t n, double *violations, int32_t *indices, double tol,
                                      const char *title);

#endif
