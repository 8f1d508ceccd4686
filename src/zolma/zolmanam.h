// Names of a task's items: one packed text per task holding the objective
// name and every item name, one 64-bit offset per item (slot), and a lazily
// built hash index per class that finds items by name and keeps the names
// of an indexed class unique.
//
// Classes: 0 constraints, 1 variables, 2 legacy cones, 3 matrix variables,
// 4 domains, 5 affine conic constraints, 6 disjunctive constraints. Only
// classes 0-3 have a lookup and hence an index.
//
// Text invariants: offset 0 holds a zero byte and every empty name has slot
// 0; every other name has bytes of its own; bytes of replaced or removed
// names stay dead until the next growth compacts the text. Any removal,
// renumbering or drop of a class discards its index; a capacity change
// keeps it as carried by appends, resized at its next use.
//
// Failures: the exported functions report through the reporters of their
// codes; the internal consistency failures are fatal stops of the task.
#ifndef ZOLMA_ZOLMA_ZOLMANAM_H
#define ZOLMA_ZOLMA_ZOLMANAM_H

#include <cstdint>

struct zlmtaskt;
struct hashtablt;

constexpr int32_t ZOLMANAM_NUMCLASSES = 7;
enum : int32_t {
  ZOLMANAM_CON = 0,
  ZOLMANAM_VAR = 1,
  ZOLMANAM_CONE = 2,
  ZOLMANAM_BARVAR = 3,
  ZOLMANAM_DOMAIN = 4,
  ZOLMANAM_ACC = 5,
  ZOLMANAM_DJC = 6,
};

struct zolmanam_store {
  int64_t objoffset;
  int64_t *slots[ZOLMANAM_NUMCLASSES];    // per item, allocated at the class capacity
  hashtablt *index[ZOLMANAM_NUMCLASSES];  // null while not built
  int32_t inforce[ZOLMANAM_NUMCLASSES];   // 1: puts refuse duplicates; 0: carried by appends
  int64_t capacity;                       // bytes of text
  int64_t freebytes;                      // unused bytes at the end of the text
  char *text;
};

// ---- Store life cycle and item hooks ----------------------------------------------

// A text of one zero byte; 0 or ZLM_RES_ERR_SPACE without a report.
int32_t zolmanam_create(zlmtaskt *task);
// Discards the indexes, frees the slot arrays and the text.
void zolmanam_free(zlmtaskt *task);
int64_t zolmanam_count(const zlmtaskt *task, int32_t nameclass);

// Before the count of a class grows by num: the new items' slots become 0.
void zolmanam_onappend(zlmtaskt *task, int32_t nameclass, int64_t num);
void zolmanam_onappendcons(zlmtaskt *task, int64_t num);
void zolmanam_onappendvars(zlmtaskt *task, int64_t num);
void zolmanam_onappendcones(zlmtaskt *task, int64_t num);
void zolmanam_onappendbarvars(zlmtaskt *task, int64_t num);
void zolmanam_onappenddomains(zlmtaskt *task, int64_t num);
void zolmanam_onappendaccs(zlmtaskt *task, int64_t num);
void zolmanam_onappenddjcs(zlmtaskt *task, int64_t num);

// A capacity change: the slots of the current items move into the new array
// (owned by the store from now on; null only when the class has no items).
void zolmanam_onmaxnum(zlmtaskt *task, int32_t nameclass, int64_t *slots);
void zolmanam_onmaxnumcon(zlmtaskt *task, int64_t *slots);
void zolmanam_onmaxnumvar(zlmtaskt *task, int64_t *slots);
void zolmanam_onmaxnumcone(zlmtaskt *task, int64_t *slots);
void zolmanam_onmaxnumbarvar(zlmtaskt *task, int64_t *slots);
void zolmanam_onmaxnumdomain(zlmtaskt *task, int64_t *slots);
void zolmanam_onmaxnumacc(zlmtaskt *task, int64_t *slots);
void zolmanam_onmaxnumdjc(zlmtaskt *task, int64_t *slots);

// A removal among the n current items: for the items from start on, new
// slot start + k takes old slot start + order[k] (kept items first, order
// of n - start entries); the slots before start stay. scratch holds
// n - start int64. The caller lowers the count.
void zolmanam_onremove(zlmtaskt *task, int32_t nameclass, int64_t start, int64_t n,
                       const int32_t *order, int64_t *scratch);
void zolmanam_onremovecons(zlmtaskt *task, int64_t start, int64_t n, const int32_t *order,
                           int64_t *scratch);
void zolmanam_onremovevars(zlmtaskt *task, int64_t start, int64_t n, const int32_t *order,
                           int64_t *scratch);
void zolmanam_onremovecones(zlmtaskt *task, int64_t start, int64_t n, const int32_t *order,
                            int64_t *scratch);
void zolmanam_onremovebarvars(zlmtaskt *task, int64_t start, int64_t n, const int32_t *order,
                              int64_t *scratch);

// Discards the lookup index of a class (rebuilt at the next lookup).
void zolmanam_dropindex(zlmtaskt *task, int32_t nameclass);
void zolmanam_dropconindex(zlmtaskt *task);
void zolmanam_dropvarindex(zlmtaskt *task);
void zolmanam_dropconeindex(zlmtaskt *task);
void zolmanam_dropbarvarindex(zlmtaskt *task);
void zolmanam_dropaccindex(zlmtaskt *task);
void zolmanam_dropdjcindex(zlmtaskt *task);

// ---- Names without checks (valid until the next put or growth) -------------------

const char *zolmanam_getname(const zlmtaskt *task, int32_t nameclass, int64_t item);
const char *zolmanam_getconname(const zlmtaskt *task, int64_t i);
const char *zolmanam_getvarname(const zlmtaskt *task, int64_t j);
const char *zolmanam_getconename(const zlmtaskt *task, int64_t k);  // asserts k < numcone
const char *zolmanam_getbarvarname(const zlmtaskt *task, int64_t j);
const char *zolmanam_getdomainname(const zlmtaskt *task, int64_t k);
const char *zolmanam_getaccname(const zlmtaskt *task, int64_t k);
const char *zolmanam_getdjcname(const zlmtaskt *task, int64_t k);
const char *zolmanam_getobjname(const zlmtaskt *task);

// ---- Puts --------------------------------------------------------------------------

// With an index: refuses a name another item of the class holds (1071) and
// keeps the index; without one it is the plain put. A null name is empty.
int32_t zolmanam_putname(zlmtaskt *task, int32_t nameclass, int64_t item, const char *name);
// Never checks for duplicates; discards the class's index.
int32_t zolmanam_putnameplain(zlmtaskt *task, int32_t nameclass, int64_t item, const char *name);
// Appends a fresh copy of the objective name.
int32_t zolmanam_setobjname(zlmtaskt *task, const char *name);
// Compacts the text with room for at least bytes more (1051 reported).
int32_t zolmanam_grow(zlmtaskt *task, int64_t bytes);

// ---- Duplicates and the index -------------------------------------------------------

// Two items of the class with equal non-empty names: first != second; both
// equal the count when there are none. 0 or the pool's failure code.
int32_t zolmanam_findduplicate(zlmtaskt *task, int32_t nameclass, int64_t *first,
                               int64_t *second);
// Builds the index of class 0-3; a duplicate pair is reported (4500-4503).
int32_t zolmanam_buildindex(zlmtaskt *task, int32_t nameclass);
// Duplicate check of the MPS writer: the classes in order, a pair in class
// 0-3 reported as its warning (850-853) and flagged.
int32_t zolmanam_checkduplicates(zlmtaskt *task, int32_t *found);
// Lookup of a class 0-3 name; 0 and found 1 / index, or found 0 and the
// count; 1070 for an empty name; the failure of the index build.
int32_t zolmanam_lookup(zlmtaskt *task, int32_t nameclass, const char *name, int32_t *found,
                        int64_t *index);

// Names a fresh item (one without a name) of class 0-3 unless another item
// holds the name, with one probe of the index where a lookup and a put
// make three: *holder is that other item, or -1 when the name was put. The
// index is built when there is none and is in force afterwards, as after
// a lookup. 1070 for an empty name; the failure of the index build or of
// the text's growth.
int32_t zolmanam_putfresh(zlmtaskt *task, int32_t nameclass, int64_t item, const char *name,
                          int64_t *holder);

// Loads the index slot of a class 0-3 name ahead of its lookup, so that a
// reader holding several names overlaps their memory waits; nothing when
// the class has no index.
void zolmanam_prefetch(const zlmtaskt *task, int32_t nameclass, const char *name);

// ---- Validity and generic names for the writers -----------------------------------

// Non-null, non-empty, printable and without white space.
int32_t zolmanam_isvalidname(const char *name);
// Every examined name valid: the objective first when objective is set, then
// the listed classes (ending at the first entry above 6; null: all).
int32_t zolmanam_allvalid(zlmtaskt *task, int32_t objective, const int32_t *classes);
int32_t zolmanam_objname_gen(zlmtaskt *task, int32_t generic, int32_t size, char *buffer);
int32_t zolmanam_conname_gen(zlmtaskt *task, int32_t generic, int32_t i, int32_t size,
                             char *buffer);
int32_t zolmanam_varname_gen(zlmtaskt *task, int32_t generic, int32_t j, int32_t size,
                             char *buffer);
int32_t zolmanam_conename_gen(zlmtaskt *task, int32_t generic, int32_t k, int32_t size,
                              char *buffer);
int32_t zolmanam_barvarname_gen(zlmtaskt *task, int32_t generic, int32_t j, int32_t size,
                                char *buffer);
int32_t zolmanam_accname_gen(zlmtaskt *task, int32_t generic, int64_t k, int32_t size,
                             char *buffer);
const char *zolmanam_genprefixcon();
const char *zolmanam_genprefixacc();
const char *zolmanam_genprefixvar();

// ---- Copies between tasks -------------------------------------------------------------

// Task name, objective name and every item name of source into task.
int32_t zolmanam_clonenames(zlmtaskt *task, zlmtaskt *source);
int32_t zolmanam_copyobjname(zlmtaskt *target, zlmtaskt *source);
int32_t zolmanam_copyconname(zlmtaskt *target, int32_t i, zlmtaskt *source, int32_t si);
int32_t zolmanam_copyvarname(zlmtaskt *target, int32_t j, zlmtaskt *source, int32_t sj);
int32_t zolmanam_copyconename(zlmtaskt *target, int32_t k, zlmtaskt *source, int32_t sk);
int32_t zolmanam_copyvarnames(zlmtaskt *target, zlmtaskt *source);

#endif
