// Binary search over a table of zero-terminated names sorted in byte order
// (the order of strcmp). Used by the lookups of names by text.
#ifndef ZOLMA_ZOLMA_STRTAB_H
#define ZOLMA_ZOLMA_STRTAB_H

#include <cstdint>

// Position of key among the n names of table, or -1 when it is absent.
// The table must be sorted by strcmp; n may be 0.
int32_t strtab_bsearch(int32_t n, const char *const *table, const char *key);

#endif
