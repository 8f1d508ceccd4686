// Symbolic constants and small shared definitions of the task code: the
// table of every symbolic constant of the interface, status-key codes of the
// text solution files, the description of a response code, the map from
// internal result kinds to response codes and the display names of the
// optimizer kinds.
#ifndef ZOLMA_ZOLMA_ZOLMADEF_H
#define ZOLMA_ZOLMA_ZOLMADEF_H

#include <cstddef>
#include <cstdint>

struct zlmtaskt;

// Build information, fixed when the library is built.
#define ZOLMADEF_BUILD_STATE "BETA"
#define ZOLMADEF_BUILD_DATE "2026-12-7 11:39:16"

// ---- The table of symbolic constants ----------------------------------------

// Number of constants and the length of the longest full name.
void zolmadef_symbcondim(int32_t *num, int32_t *maxlen);

// Result of zolmadef_symbcon.
enum zolmadef_symbconresult : int32_t {
  ZOLMADEF_SYMBCON_OK = 0,
  ZOLMADEF_SYMBCON_INDEX_TOO_SMALL = 1,  // i < 0
  ZOLMADEF_SYMBCON_INDEX_TOO_LARGE = 2,  // i not below the number of constants
  ZOLMADEF_SYMBCON_CUT = 3,              // copied, but the name did not fit
};

// Copies the full name of constant i into name (at most size - 1 characters
// and a closing zero; nothing when size <= 0 or name is null), stores its
// value and the full name's length. Outputs are untouched for a bad index.
zolmadef_symbconresult zolmadef_symbcon(int32_t i, int32_t size, char *name, int32_t *value,
                                        int32_t *namelength);

// Value of the constant with exactly this full name ("ZLM_" required).
bool zolmadef_symbolvalue(const char *name, int32_t *value);

// ---- Status keys ---------------------------------------------------------------

// Two-letter code of a status key ("UN", "BS", "SB", "LL", "UL", "EQ", "**"
// for 0 to 6), or null for any other key.
const char *zolmadef_sk_text(int32_t key);
// Writes the two-letter code of a status key into a buffer of 3 bytes; any
// other key writes the empty text and reports ZLM_RES_ERR_INV_SK (1270).
int32_t zolmadef_sk_code(zlmtaskt *task, int32_t key, char *buffer);
// Status key of a two-letter code (exact comparison): 0 and the key, or
// stores 7 and returns ZLM_RES_ERR_INV_SK_STR (1269) without a report.
int32_t zolmadef_sk_fromcode(zlmtaskt *task, const char *text, int32_t *key);

// ---- Response codes, result kinds, optimizer names ------------------------

// One-line description of a response code, or null outside the catalogue.
const char *zolmadef_rescode_descr(int32_t code);

// Response code of an internal result kind of the numerical core; nothing is
// reported. The call site and the task are for the caller's bookkeeping.
int32_t zolmadef_coderesponse(const char *file, int line, zlmtaskt *task, int32_t kind);

// Index check by problem item (ZLM_PI_VAR, ZLM_PI_CON, ZLM_PI_CONE): 1281
// for another item, then 1203 / 1204 with the argument name; all reported.
int32_t zolmadef_checkitemindex(const char *file, int line, zlmtaskt *task, const char *arg,
                                int32_t item, int32_t index);
// Result of the store of symmetric matrices: 0, 3 (out of space) gives
// ZLM_RES_ERR_SPACE without a report, any other value is a failed internal
// check of the task.
int32_t zolmadef_symmatresult(const char *file, int line, zlmtaskt *task, int32_t result);

// Writes the display name of an optimizer kind (at most size - 1 characters
// and a closing zero); returns 0.
int32_t zolmadef_optimizername(int32_t kind, int32_t size, char *buffer);

#endif
