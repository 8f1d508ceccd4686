// Catalogue of the reduction record types: one row per type code 1..80 with
// its name, its fixed sizes (ints, doubles; 0, 0 when every record carries
// its own sizes), whether a reduction produces it, whether it exists at all
// and whether the basic postsolve undoes it.
#include "math/lindep.h"
#include "prslv/prlog.h"

namespace {

struct rtypeinfo {
  const char *name;   // "" for a code that no reduction produces
  int8_t exists;      // 0: the code is refused by the stack
  int8_t basic;       // undone by the basic postsolve as well
  int8_t nint, ndbl;  // fixed sizes; 0, 0 when the records carry their sizes
};

// Indexed by type code; entry 0 is unused.
constexpr rtypeinfo kTypes[PRSLV_NUMRTYPES + 1] = {
    {"", 0, 0, 0, 0},
    {"DROPCON", 1, 1, 0, 0},
    {"DROPCONLO", 1, 1, 1, 1},
    {"DROPCONUP", 1, 1, 1, 1},
    {"SINGLETONCON", 1, 1, 0, 0},
    {"FORCINGCON", 1, 1, 0, 0},
    {"FIXVAR", 1, 1, 0, 0},
    {"", 1, 0, 0, 0},
    {"FREECOLSUBST", 1, 1, 0, 0},
    {"FIXCONLO", 1, 1, 2, 1},
    {"FIXCONUP", 1, 1, 2, 1},
    {"FIXCOLLOWER", 1, 1, 0, 0},
    {"FIXCOLUPPER", 1, 1, 0, 0},
    {"RELAXCOLLOWER", 1, 1, 2, 1},
    {"RELAXCOLUPPER", 1, 1, 2, 1},
    {"RELAXCOLBOUNDS", 1, 1, 2, 2},
    {"DUPLICATECOLS", 1, 1, 0, 0},
    {"FIXCOLFREE", 1, 1, 0, 0},
    {"DUPLICATEROWS", 1, 1, 6, 13},
    {"DUPLICATECONVAR", 1, 1, 0, 0},
    {"", 1, 0, 0, 0},
    {"", 1, 0, 0, 0},
    {"", 0, 0, 0, 0},
    {"FORCINGVAR", 1, 1, 0, 0},
    {"", 1, 0, 0, 0},
    {"", 0, 0, 0, 0},
    {"", 1, 0, 0, 0},
    {"", 1, 0, 0, 0},
    {"FIXCONVAL", 1, 1, 2, 2},
    {"", 1, 0, 0, 0},
    {"REMOVEFIXVARS", 1, 1, 0, 0},
    {"SINGLETONCONS", 1, 1, 0, 0},
    {"REMOVEFREECONS", 1, 1, 0, 0},
    {"DOUBLETONCHAIN", 1, 1, 0, 0},
    {"DOUBLETONSUBST", 1, 1, 5, 11},
    {"DOUBLETONBLOCK", 1, 1, 0, 0},
    {"FIXEMPTYVAR", 1, 0, 4, 3},
    {"DOUBLETONBLOCKSIMPL", 1, 0, 0, 0},
    {"", 0, 0, 0, 0},
    {"", 1, 0, 0, 0},
    {"DOUBLETONSHARED", 1, 0, 0, 0},
    {"", 1, 0, 0, 0},
    {"", 0, 0, 0, 0},
    {"ACCPRIMALFORCING", 1, 0, 0, 0},
    {"ACCALLFIXED", 1, 0, 1, 0},
    {"ACCRQUADPRIMALZEROROOT", 1, 0, 0, 0},
    {"ACCQUADZEROLEFT", 1, 0, 0, 0},
    {"ACCPOWZEROLEFT", 1, 0, 0, 0},
    {"", 0, 0, 0, 0},
    {"ACCPRIMALEXPZEROX0", 1, 0, 0, 0},
    {"ACCPRIMALEXPZEROX1", 1, 0, 0, 0},
    {"ACCPRIMALEXPDUALZEROS0", 1, 0, 0, 0},
    {"ACCPRIMALEXPDUALZEROS2", 1, 0, 0, 0},
    {"ACCPRIMALZERO", 1, 0, 0, 0},
    {"ACCSINGLETON", 1, 0, 0, 0},
    {"ACCPRIMALCOMPRESS", 1, 0, 0, 0},
    {"ACCZERORIGHT", 1, 0, 0, 0},
    {"ACCPRIMALFIXLEFT", 1, 0, 0, 0},
    {"ACCPRIMALFIXMERGE", 1, 0, 0, 0},
    {"ACCPRIMALFIXRQUAD", 1, 0, 0, 0},
    {"ACCRQUADDUALZEROROOT", 1, 0, 4, 4},
    {"ACCDUALFORCING", 1, 0, 0, 0},
    {"", 1, 0, 0, 0},
    {"ACCDUALREDUNDANT", 1, 0, 0, 0},
    {"ACCDUALEXPZEROX0", 1, 0, 0, 0},
    {"ACCDUALEXPZEROX2", 1, 0, 0, 0},
    {"ACCDUALEXPDUALZEROS0", 1, 0, 0, 0},
    {"ACCDUALEXPDUALZEROS1", 1, 0, 0, 0},
    {"ACCDUALFIXLEFT", 1, 0, 0, 0},
    {"ACCDUALFIXRQUAD", 1, 0, 0, 0},
    {"ACCDUALSINGLETON", 1, 0, 0, 0},
    {"ACCDUALSINGLETONRQUAD", 1, 0, 0, 0},
    {"ACCDUALFIXMERGE", 1, 0, 0, 0},
    {"ACCDUPVAR", 1, 0, 0, 0},
    {"ACCDOUBLETONNRM2", 1, 0, 0, 0},
    {"DUPVARPAIR", 1, 1, 0, 0},
    {"PAIRCHAIN", 1, 1, 0, 0},
    {"SOLVEDCON", 1, 1, 0, 0},
    {"PERTURBCON", 1, 1, 1, 3},
    {"PERTURBVAR", 1, 1, 1, 3},
    {"", 1, 0, 0, 0},
};

bool inrange(int32_t type) { return type >= 1 && type <= PRSLV_NUMRTYPES; }

}  // namespace

bool prslv_rtype_fixedsize(int32_t type, int32_t *nint, int32_t *ndbl)
{
  if (!inrange(type) || !kTypes[type].exists) return false;
  *nint = kTypes[type].nint;
  *ndbl = kTypes[type].ndbl;
  return true;
}

const char *prslv_rtype_name(int32_t type) { return inrange(type) ? kTypes[type].name : ""; }

bool prslv_rtype_produced(int32_t type) { return inrange(type) && kTypes[type].name[0] != '\0'; }

bool prslv_rtype_basic(int32_t type) { return inrange(type) && kTypes[type].basic; }

int64_t prslv_stackbytes(int32_t numcon, int32_t numvar)
{
  int64_t lindep = 0;
  lindep_worksize(numcon, numvar, &lindep);
  return 44 * static_cast<int64_t>(numcon) + lindep;
}
