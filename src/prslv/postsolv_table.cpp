// Postsolve dispatch: one entry per record type with the undo of the
// interior driver and of the basic driver. A family adds its line below when
// its undo exists; every type without an entry is refused by the drivers
// (result 24 in the interior driver, a fatal error in the basic one).
#include <array>
#include <initializer_list>

#include "prslv/postsolv.h"

namespace {

constexpr std::array<prslv_undoentry, PRSLV_NUMRTYPES + 1> make_table()
{
  std::array<prslv_undoentry, PRSLV_NUMRTYPES + 1> t{};
  // Constraint bound drops and constraint fixing.
  for (int32_t type : {DROPCON, DROPCONLO, DROPCONUP, FIXCONLO, FIXCONUP, FIXCONVAL})
    t[type] = {prslv_undoconbound, prslv_undoconbound};
  // Fixed variables and columns fixed at a bound.
  for (int32_t type : {FIXVAR, FIXCOLLOWER, FIXCOLUPPER, FIXCOLFREE})
    t[type] = {prslv_undofixcol, prslv_undofixcol};
  // Dropped column bounds.
  for (int32_t type : {RELAXCOLLOWER, RELAXCOLUPPER, RELAXCOLBOUNDS})
    t[type] = {prslv_undorelaxcol, prslv_undorelaxcol};
  // Bound perturbations.
  for (int32_t type : {PERTURBCON, PERTURBVAR}) t[type] = {prslv_undoperturb, prslv_undoperturb};
  t[SINGLETONCON] = {prslv_undosingletoncon, prslv_undosingletoncon};
  t[FORCINGCON] = {prslv_undoforcingcon, prslv_undoforcingcon};
  t[FORCINGVAR] = {prslv_undoforcingvar, prslv_undoforcingvar};
  t[DUPLICATEROWS] = {prslv_undoduplicaterows, prslv_undoduplicaterows};
  t[DUPLICATECOLS] = {prslv_undoduplicatecols, prslv_undoduplicatecols};
  t[DUPLICATECONVAR] = {prslv_undoduplicateconvar, prslv_undoduplicateconvar};
  t[FREECOLSUBST] = {prslv_undofreecolsubst, prslv_undofreecolsubst};
  t[DOUBLETONCHAIN] = {prslv_undodoubletonchain, prslv_undodoubletonchain};
  // Final removals, bulk singletons and empty columns.
  t[REMOVEFIXVARS] = {prslv_undoremovefixvars, prslv_undoremovefixvars};
  t[REMOVEFREECONS] = {prslv_undoremovefixvars, prslv_undoremovefixvars};
  t[SINGLETONCONS] = {prslv_undosingletoncons, prslv_undosingletoncons};
  t[FIXEMPTYVAR] = {prslv_undosingletoncons, nullptr};
  t[DOUBLETONSUBST] = {prslv_undodoubletonsubst, prslv_undodoubletonsubst};
  t[DOUBLETONSHARED] = {prslv_undodoubletonsubst, nullptr};
  t[DOUBLETONBLOCK] = {prslv_undodoubletonblock, prslv_undodoubletonblock};
  t[DOUBLETONBLOCKSIMPL] = {prslv_undodoubletonblock, nullptr};
  t[DUPVARPAIR] = {prslv_undodupvarpair, prslv_undodupvarpair};
  t[PAIRCHAIN] = {prslv_undopairchain, prslv_undopairchain};
  t[SOLVEDCON] = {prslv_undosolvedcon, prslv_undosolvedcon};
  for (int32_t type : {ACCALLFIXED, ACCPRIMALCOMPRESS, ACCZERORIGHT, ACCDUALREDUNDANT,
                       ACCPRIMALFORCING, ACCDUALFORCING})
    t[type] = {prslv_undoaccremove, nullptr};
  for (int32_t type : {ACCQUADZEROLEFT, ACCPOWZEROLEFT, ACCRQUADPRIMALZEROROOT,
                       ACCRQUADDUALZEROROOT})
    t[type] = {prslv_undoacczero, nullptr};
  for (int32_t type : {ACCPRIMALEXPZEROX0, ACCPRIMALEXPZEROX1, ACCPRIMALEXPDUALZEROS0,
                       ACCPRIMALEXPDUALZEROS2, ACCDUALEXPZEROX0, ACCDUALEXPZEROX2,
                       ACCDUALEXPDUALZEROS0, ACCDUALEXPDUALZEROS1})
    t[type] = {prslv_undoaccexp, nullptr};
  t[ACCSINGLETON] = {prslv_undoaccsingleton, nullptr};
  for (int32_t type : {ACCPRIMALZERO, ACCPRIMALFIXRQUAD, ACCPRIMALFIXLEFT, ACCPRIMALFIXMERGE,
                       ACCDUALFIXRQUAD, ACCDUALFIXLEFT, ACCDUALFIXMERGE})
    t[type] = {prslv_undoaccfix, nullptr};
  t[ACCDUALSINGLETON] = {prslv_undoaccdualsingleton, nullptr};
  t[ACCDUALSINGLETONRQUAD] = {prslv_undoaccdualsingleton, nullptr};
  t[ACCDUPVAR] = {prslv_undoaccrotation, nullptr};
  t[ACCDOUBLETONNRM2] = {prslv_undoaccrotation, nullptr};
  return t;
}

constexpr std::array<prslv_undoentry, PRSLV_NUMRTYPES + 1> kUndo = make_table();

}  // namespace

prslv_undoentry prslv_undo_lookup(int32_t type)
{
  if (type < 1 || type > PRSLV_NUMRTYPES) return prslv_undoentry{nullptr, nullptr};
  return kUndo[type];
}
