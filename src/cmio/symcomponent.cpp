// Grouping of generators into components that move disjoint sets of
// variables, the compact form of each component, and the orbit statistics
// of the detection.
#include "cmio/include/symcomponent.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>

#include "cmio/include/symmetry.h"

namespace {

// Comparison tolerance of bound values.
constexpr double cmptol = 1e-6;

// Moves the pending generators of from onto to's stack (from's top first)
// and merges its moved set.
void mergeinto(ZLMI_symcomponent *to, ZLMI_symcomponent *from)
{
  while (!from->pending.empty()) {
    to->pending.push_back(std::move(from->pending.back()));
    from->pending.pop_back();
  }
  // The moved set has to be merged before the clear, which drops it.
  ZLMI_sparsebitset_merge(&to->moved, from->moved);
  ZLMI_symcomponent_clear(from);
}

// Removes component i of the list; the last one takes its place.
void removecomponent(std::vector<ZLMI_symcomponent> *list, size_t i)
{
  // The test avoids moving the last element onto itself. Positions change here, so callers that
  // loop over the list must allow for the swap.
  if (i + 1 != list->size()) (*list)[i] = std::move(list->back());
  list->pop_back();
}

// The compact form of a component of a problem with numcon rows.
void compact(ZLMI_symmetry *sym, const ZLMI_prob &p, ZLMI_symcomponent *c,
             std::vector<int32_t> *rowlocal)
{
  // The members come out in ascending order, so local indices follow the order of the problem's
  // variables.
  ZLMI_sparsebitset_members(c->moved, &c->variables);
  c->numvar = static_cast<int32_t>(c->variables.size());
  c->allcontinuous = 1;
  for (int32_t k = 0; k < c->numvar; ++k) {
    const auto id = static_cast<size_t>(c->variables[static_cast<size_t>(k)]);
    sym->localindex[id] = k;
    // Stores the component's number, not its list position. Merging leaves gaps in the numbers, so
    // a number cannot be used to index the list.
    sym->componentof[id] = c->number;
    if (p.isint[id]) c->allcontinuous = 0;
  }
  c->alllinear = p.nonlinear() ? 0 : 1;
  c->rows.clear();
  // Every row moved by at least one generator gets a local number at its first occurrence; rows
  // that all of them fix are left out.
  for (auto g = c->pending.rbegin(); g != c->pending.rend(); ++g)
    for (size_t i = 0; i < g->rowimage.size(); ++i)
      if (g->rowimage[i] != static_cast<int32_t>(i) && (*rowlocal)[i] < 0) {
        (*rowlocal)[i] = static_cast<int32_t>(c->rows.size());
        c->rows.push_back(static_cast<int32_t>(i));
      }
  c->rows.shrink_to_fit();
  c->numrow = static_cast<int32_t>(c->rows.size());
  while (!c->pending.empty()) {
    const ZLMI_symprobperm &g = c->pending.back();
    ZLMI_symgenerator h;
    ZLMI_symgenerator_create(c->numvar, c->numrow, &h);
    for (int32_t id : c->variables) {
      // A permutation maps moved variables onto moved variables, so t belongs to this component
      // and has a local index. With variables 3, 7, 9 and a generator swapping 3 and 9, varperm is
      // 2, 1, 0.
      const int32_t t = g.varimage[static_cast<size_t>(id)];
      h.varperm[static_cast<size_t>(sym->localindex[static_cast<size_t>(id)])] =
          sym->localindex[static_cast<size_t>(t)];
    }
    for (int32_t id : c->rows) {
      const int32_t t = g.rowimage[static_cast<size_t>(id)];
      h.rowperm[static_cast<size_t>((*rowlocal)[static_cast<size_t>(id)])] =
          (*rowlocal)[static_cast<size_t>(t)];
    }
    // The inverse lets callers find which variable is mapped onto a given one: varperm 1, 2, 0
    // gives varinv 2, 0, 1.
    h.varinv.resize(h.varperm.size());
    for (size_t l = 0; l < h.varperm.size(); ++l)
      h.varinv[static_cast<size_t>(h.varperm[l])] = static_cast<int32_t>(l);
    c->generators.push_back(std::move(h));
    c->pending.pop_back();
  }
  c->pending.shrink_to_fit();
  // Resets just the entries used, so the shared scratch array is all -1 again for the next
  // component without a full refill.
  for (int32_t id : c->rows) (*rowlocal)[static_cast<size_t>(id)] = -1;
  // From here on the variables list stands for the moved set; bit tests on the set are no longer
  // possible.
  ZLMI_sparsebitset_release(&c->moved);
}

}  // namespace

void ZLMI_sparsebitset_init(ZLMI_sparsebitset *set, int64_t numbits)
{
  set->numbits = numbits;
  // Rounds up to whole words: 130 bits need 3.
  set->numwords = (numbits + 63) / 64;
  set->words.assign(static_cast<size_t>(set->numwords), 0);
  set->nonzero.clear();
}

void ZLMI_sparsebitset_set(ZLMI_sparsebitset *set, int64_t bit)
{
  uint64_t &w = set->words[static_cast<size_t>(bit >> 6)];
  // The zero test must come before the bit is written. It lists each nonzero word exactly once,
  // which the count relies on to avoid counting a word twice.
  if (w == 0) set->nonzero.push_back(bit >> 6);
  w |= uint64_t{1} << (bit & 63);
}

bool ZLMI_sparsebitset_test(const ZLMI_sparsebitset &set, int64_t bit)
{
  return (set.words[static_cast<size_t>(bit >> 6)] >> (bit & 63)) & 1;
}

void ZLMI_sparsebitset_clear(ZLMI_sparsebitset *set)
{
  // The cost depends on the words in use, not on the size of the set, so one scratch set can be
  // reused cheaply for many generators.
  for (int64_t w : set->nonzero) set->words[static_cast<size_t>(w)] = 0;
  set->nonzero.clear();
}

int64_t ZLMI_sparsebitset_count(const ZLMI_sparsebitset &set)
{
  int64_t n = 0;
  for (int64_t w : set.nonzero) n += std::popcount(set.words[static_cast<size_t>(w)]);
  return n;
}

bool ZLMI_sparsebitset_intersects(const ZLMI_sparsebitset &set, const ZLMI_sparsebitset &other)
{
  // Both sets must have been made with the same number of bits, since the word indices of one are
  // used in the other.
  for (int64_t w : set.nonzero)
    if (set.words[static_cast<size_t>(w)] & other.words[static_cast<size_t>(w)]) return true;
  return false;
}

void ZLMI_sparsebitset_merge(ZLMI_sparsebitset *set, const ZLMI_sparsebitset &other)
{
  for (int64_t w : other.nonzero) {
    uint64_t &mine = set->words[static_cast<size_t>(w)];
    if (mine == 0) set->nonzero.push_back(w);
    mine |= other.words[static_cast<size_t>(w)];
  }
}

void ZLMI_sparsebitset_members(const ZLMI_sparsebitset &set, std::vector<int32_t> *ids)
{
  // The nonzero list is in order of first use; sorting a copy is what makes the ids ascend.
  std::vector<int64_t> words(set.nonzero);
  std::sort(words.begin(), words.end());
  ids->clear();
  // Each step takes the lowest set bit and clears it: word 1 with bits 0 and 2 set yields 64 and
  // 66.
  for (int64_t w : words)
    for (uint64_t bits = set.words[static_cast<size_t>(w)]; bits != 0; bits &= bits - 1)
      ids->push_back(static_cast<int32_t>(w * 64 + std::countr_zero(bits)));
}

void ZLMI_sparsebitset_release(ZLMI_sparsebitset *set) { *set = ZLMI_sparsebitset(); }

void ZLMI_symgenerator_create(int32_t numvar, int32_t numrow, ZLMI_symgenerator *g)
{
  g->varperm.resize(static_cast<size_t>(numvar));
  g->rowperm.resize(static_cast<size_t>(numrow));
  for (int32_t k = 0; k < numvar; ++k) g->varperm[static_cast<size_t>(k)] = k;
  for (int32_t r = 0; r < numrow; ++r) g->rowperm[static_cast<size_t>(r)] = r;
  g->varinv.clear();
}

ZLMI_symcomponent ZLMI_symcomponent_create(ZLMI_symmetry *sym)
{
  ZLMI_symcomponent c;
  ZLMI_sparsebitset_init(&c.moved, sym->numvar);
  c.number = sym->nextcomponent++;
  return c;
}

void ZLMI_symcomponent_addperm(ZLMI_symcomponent *c, std::vector<ZLMI_symprobperm> *list,
                               size_t index, const ZLMI_sparsebitset &set)
{
  // The set passed in must be the moved set of this very generator, or the disjointness of the
  // components is lost. References to the list entry are invalid after the move.
  c->pending.push_back(std::move((*list)[index]));
  if (index + 1 != list->size()) (*list)[index] = std::move(list->back());
  list->pop_back();
  ZLMI_sparsebitset_merge(&c->moved, set);
}

void ZLMI_symcomponent_clear(ZLMI_symcomponent *c)
{
  // The number outlives the reset, so a cleared component keeps its identity.
  const int32_t number = c->number;
  *c = ZLMI_symcomponent();
  c->number = number;
}

void ZLMI_symcomponent_getstabilizers(const ZLMI_symcomponent &c, const ZLMI_settings &,
                                      const ZLMI_prob &p, const double *lb,
                                      std::vector<const ZLMI_symgenerator *> *list)
{
  // Keeps the generators that map each integer variable onto one with an equal lower bound.
  // Swapping two binaries with lower bounds 1 and 0 is rejected; continuous variables and upper
  // bounds are not looked at. The pointers stay valid only while the component's generator list is
  // unchanged.
  for (auto g = c.generators.rbegin(); g != c.generators.rend(); ++g) {
    bool keeps = true;
    for (int32_t k = 0; k < c.numvar && keeps; ++k) {
      const int32_t t = g->varperm[static_cast<size_t>(k)];
      if (t == k) continue;
      const auto a = static_cast<size_t>(c.variables[static_cast<size_t>(k)]);
      const auto b = static_cast<size_t>(c.variables[static_cast<size_t>(t)]);
      keeps = !p.isint[a] || std::fabs(lb[a] - lb[b]) <= cmptol;
    }
    if (keeps) list->push_back(&*g);
  }
}

void ZLMI_symmetry_orbitstats(ZLMI_symmetry *sym, const ZLMI_prob &p, ZLMI_orbitalpartition *orbits)
{
  if (!orbits || p.numvar == 0) return;
  int64_t sum = 0;
  std::vector<int32_t> binary;
  for (int32_t j = 0; j < p.numvar; ++j) {
    if (!ZLMI_orbitalpartition_isrep(orbits, j)) continue;
    const int32_t size = ZLMI_orbitalpartition_getsize(orbits, j);
    if (size <= 1) continue;
    sum += size;
    // Looking at the representative is enough: the detection joins only variables with equal
    // bounds and integrality.
    if (p.isint[static_cast<size_t>(j)] && p.lb[static_cast<size_t>(j)] == 0.0 &&
        p.ub[static_cast<size_t>(j)] == 1.0)
      binary.push_back(size);
  }
  // The share of variables in nontrivial orbits: orbits of 4 and 3 among 10 variables give 0.7.
  sym->factor = static_cast<double>(sum) / p.numvar;
  if (!sym->branching) return;
  std::sort(binary.begin(), binary.end(), std::greater<int32_t>());
  // Branching stays on only if the five largest binary orbits cover more than 90% of the
  // variables. Among 100 variables, sizes 50, 30 and 15 keep it; 50, 30 and 10 turn it off. It is
  // never turned on here.
  int64_t top = 0;
  for (size_t k = 0; k < std::min<size_t>(5, binary.size()); ++k) top += binary[k];
  if (binary.empty() || static_cast<double>(top) / p.numvar <= 0.9) sym->branching = 0;
}

void ZLMI_symmetry_buildcomponents(ZLMI_symmetry *sym, const ZLMI_prob &p,
                                   std::vector<ZLMI_symprobperm> *list)
{
  const int64_t v = sym->numvar;
  sym->localindex.assign(static_cast<size_t>(v), -1);
  sym->componentof.assign(static_cast<size_t>(v), -1);
  std::vector<ZLMI_symcomponent> &comps = sym->components;
  comps.clear();
  // Also keeps the budget below from dividing by zero.
  if (v == 0) return;
  // Set tests of the exact grouping are bounded; beyond the budget every
  // generator joins one catch-all component.
  const double budget =
      std::min(1e6 * static_cast<double>(p.rowind.size()), 1e11) / static_cast<double>(v);
  // With 1000 matrix entries and 500 variables the budget is 1e9 / 500, or two million tests.
  int64_t tests = 0;
  // SIZE_MAX means that exact grouping is still on and the components are pairwise disjoint.
  size_t catchall = SIZE_MAX;
  ZLMI_sparsebitset set;
  ZLMI_sparsebitset_init(&set, v);
  while (!list->empty()) {
    const size_t gi = list->size() - 1;
    const ZLMI_symprobperm &g = list->back();
    ZLMI_sparsebitset_clear(&set);
    for (size_t j = 0; j < g.varimage.size(); ++j)
      if (g.varimage[j] != static_cast<int32_t>(j))
        ZLMI_sparsebitset_set(&set, static_cast<int64_t>(j));
    bool placed = false;
    // Once a catch-all exists this loop no longer runs, and each later generator goes straight
    // into it.
    for (size_t i = 0; catchall == SIZE_MAX && i < comps.size(); ++i) {
      if (static_cast<double>(comps.size()) + static_cast<double>(tests) > budget) {
        comps.push_back(ZLMI_symcomponent_create(sym));
        catchall = comps.size() - 1;
        break;
      }
      ++tests;
      if (!ZLMI_sparsebitset_intersects(comps[i].moved, set)) continue;
      ZLMI_symcomponent_addperm(&comps[i], list, gi, set);
      // The generator may connect several components, which then become one. Going down from the
      // end means that the component swapped into place j was tested already; those before i were
      // found disjoint earlier.
      for (size_t j = comps.size(); j-- > i + 1;)
        if (ZLMI_sparsebitset_intersects(comps[j].moved, set)) {
          mergeinto(&comps[i], &comps[j]);
          removecomponent(&comps, j);
        }
      placed = true;
      break;
    }
    if (placed) continue;
    if (catchall != SIZE_MAX) {
      ZLMI_symcomponent_addperm(&comps[catchall], list, gi, set);
    } else {
      comps.push_back(ZLMI_symcomponent_create(sym));
      ZLMI_symcomponent_addperm(&comps.back(), list, gi, set);
    }
  }
  // Generators put into the catch-all were not tested against the exact components, so overlapping
  // ones are merged now to make all components disjoint again.
  if (catchall != SIZE_MAX)
    for (size_t i = comps.size() - 1; i-- > 0;) {
      if (i == catchall || !ZLMI_sparsebitset_intersects(comps[i].moved, comps[catchall].moved))
        continue;
      mergeinto(&comps[catchall], &comps[i]);
      const bool last = catchall == comps.size() - 1;
      removecomponent(&comps, i);
      // The removal moved the catch-all from the end to place i, so its index must follow.
      if (last) catchall = i;
    }
  std::vector<int32_t> rowlocal(static_cast<size_t>(sym->numcon), -1);
  for (ZLMI_symcomponent &c : comps) compact(sym, p, &c, &rowlocal);
}

int32_t ZLMI_symmetry_getnumgenerators(const ZLMI_symmetry *sym)
{
  if (!sym) return 0;
  int64_t n = 0;
  for (const ZLMI_symcomponent &c : sym->components) n += static_cast<int64_t>(c.generators.size());
  return static_cast<int32_t>(n);
}

double ZLMI_symmetry_getfactor(const ZLMI_symmetry *sym) { return sym ? sym->factor : 0.0; }

void ZLMI_symmetry_free(ZLMI_symmetry **sym)
{
  // Accepts a null argument or an already freed object, as the caller's pointer is reset below.
  if (!sym || !*sym) return;
  for (ZLMI_symcomponent &c : (*sym)->components) ZLMI_symcomponent_clear(&c);
  delete *sym;
  *sym = nullptr;
}
