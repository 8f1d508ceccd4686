// Orbitope records: registration in the symmetry record's membership
// arrays, classification by the problem's set-packing rows, the kind, the
// bound snapshot, static fixings, and the per-component driver that runs
// the detection and keeps what is useful.
//
// The kinds: an orbitope whose rows all lie in set-packing rows has at most
// one 1 per row, so a representative of every orbit of solutions puts the
// ones on a staircase (row p only in columns 0..p). With a single binary
// row (every other row continuous) the staircase is one fixing, done once
// in presolve (kinds 1 and 2); otherwise it is propagated at each node
// (kinds 4 and 5), and an orbitope without such rows but with mostly
// continuous rows is kept in lexicographic order along the branched rows
// (kind 3).
#include <algorithm>
#include <cmath>
#include <new>

#include "cmio/include/miores.h"
#include "cmio/include/orbitope.h"
#include "cmio/include/symcomponent.h"
#include "cmio/include/symmetry.h"

namespace {

thread_local int32_t nextid = 0;

int32_t entryvar(const ZLMI_orbitope &o, size_t idx)
{
  return o.component->variables[static_cast<size_t>(o.matrix[idx])];
}

bool isbinary(const ZLMI_prob &p, int32_t v)
{
  const auto j = static_cast<size_t>(v);
  return p.isint[j] && p.lb[j] >= 0.0 && p.ub[j] <= 1.0;
}

// The rows of the problem whose entries are all binary with coefficient 1
// and whose upper side is 1: each allows at most one of its variables at 1.
void collectpackingrows(const ZLMI_settings &s, const ZLMI_prob &p, std::vector<int32_t> *out)
{
  const double tol = s.minboundchange;
  for (int32_t i = 0; i < p.numcon; ++i) {
    const auto ii = static_cast<size_t>(i);
    if (!p.rowlinear.empty() && !p.rowlinear[ii]) continue;
    if (!std::isfinite(p.rup[ii]) || std::abs(p.rup[ii] - 1.0) > tol) continue;
    bool ok = true;
    for (int64_t k = p.rowbeg[ii]; ok && k < p.rowbeg[ii + 1]; ++k)
      ok = isbinary(p, p.rowind[static_cast<size_t>(k)]) &&
           std::abs(p.rowval[static_cast<size_t>(k)] - 1.0) <= tol;
    if (ok) out->push_back(i);
  }
}

int32_t chooseorbitopekind(ZLMI_orbitope *o, const ZLMI_settings &s, const ZLMI_prob &p,
                           bool *rowscollected, std::vector<int32_t> *collected)
{
  int32_t nbin = 0, ncont = 0;
  for (int32_t i = 0; i < o->rows; ++i) {
    const int32_t v = entryvar(*o, static_cast<size_t>(i));
    if (isbinary(p, v))
      ++nbin;
    else if (!p.isint[static_cast<size_t>(v)])
      ++ncont;
  }
  const int32_t level = o->sym->orbitopelevel;
  if (nbin > 0) {
    if (!*rowscollected) {
      collectpackingrows(s, p, collected);
      *rowscollected = true;
    }
    if (!collected->empty()) {
      ZLMI_orbitope_classifyrows(o, s, p, *collected);
      const auto npack = static_cast<int32_t>(o->packrows.size());
      if (npack > 0) {
        if (o->rows - 1 == ncont)
          return o->partrows.empty() ? ZLMI_ORBITOPE_STATIC_PACKING
                                     : ZLMI_ORBITOPE_STATIC_PARTITIONING;
        if (!o->partrows.empty()) return ZLMI_ORBITOPE_PARTITIONING;
        if (level > 1) return ZLMI_ORBITOPE_PACKING;
        if (npack <= o->cols && 0.5 * o->rows > o->rows - npack) return ZLMI_ORBITOPE_PACKING;
      }
    }
  }
  if (level > 1 || static_cast<double>(ncont) / o->rows > 0.5) return ZLMI_ORBITOPE_LEXICOGRAPHIC;
  return ZLMI_ORBITOPE_NONE;
}

// The number of two-cycles of an involution on the n local indices that
// moves something; -1 for any other permutation.
int32_t involutioncycles(const ZLMI_symgenerator &g, int32_t n)
{
  if (g.varperm.size() != static_cast<size_t>(n)) return -1;
  int32_t cycles = 0;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t t = g.varperm[static_cast<size_t>(k)];
    if (t < 0 || t >= n) return -1;
    if (k < t) {
      if (g.varperm[static_cast<size_t>(t)] != k) return -1;
      ++cycles;
    }
  }
  return cycles > 0 ? cycles : -1;
}

// Whether the component's generators qualify for detection: involutions
// on the variables, each moving something, all with one number r of
// two-cycles.
bool commoninvolutions(const ZLMI_symcomponent &comp, int32_t *r)
{
  const auto n = static_cast<int32_t>(comp.variables.size());
  if (n == 0 || comp.generators.empty()) return false;
  *r = -1;
  for (const auto &g : comp.generators) {
    const int32_t cycles = involutioncycles(g, n);
    if (cycles < 0 || (*r >= 0 && cycles != *r)) return false;
    *r = cycles;
  }
  return true;
}

// Sets up the detected orbitopes of a component; those of no kind are
// dropped when drop is set. The number kept.
int32_t setuporbitopes(ZLMI_symmetry *sym, const ZLMI_settings &s, const ZLMI_prob &p, bool drop,
                       ZLMI_symcomponent *comp, std::vector<ZLMI_orbitope> *found,
                       bool *rowscollected, std::vector<int32_t> *collected, size_t *kept)
{
  *kept = 0;
  for (auto &o : *found) {
    const int32_t res = ZLMI_orbitope_setup(&o, s, p, rowscollected, collected, sym, comp);
    if (res) return res;
    if (drop && ZLMI_orbitope_isnone(o)) {
      ZLMI_orbitope_unregister(&o);
      ZLMI_orbitope_destroy(&o);
      continue;
    }
    if (ZLMI_orbitope_ispropagated(o)) comp->hasorbitopes = 1;
    comp->orbitopes.push_back(std::move(o));
    ++*kept;
  }
  found->clear();
  return ZLMI_RES_OK;
}

// A component whose generators together form no orbitope may still hold
// one in a subgroup: the generators that swap the columns of a matrix
// (bins of a packing, say) next to others that swap its rows (items of
// equal weight). The involutions are grouped by their number of two-cycles
// and each group, the largest first, is tried alone; the first orbitope
// found makes its group the component's generators. Handling the
// symmetries of a subgroup is sound, and a whole orbitope is handled far
// better than a few more generators without one.
int32_t subgrouporbitopes(ZLMI_symmetry *sym, const ZLMI_settings &s, const ZLMI_prob &p, bool drop,
                          ZLMI_symcomponent *comp, bool *rowscollected,
                          std::vector<int32_t> *collected)
{
  const auto n = static_cast<int32_t>(comp->variables.size());
  std::vector<std::pair<int32_t, int32_t>> bycycles;  // (cycles, generator)
  for (size_t g = 0; g < comp->generators.size(); ++g) {
    const int32_t cycles = involutioncycles(comp->generators[g], n);
    if (cycles > 0) bycycles.emplace_back(cycles, static_cast<int32_t>(g));
  }
  std::sort(bycycles.begin(), bycycles.end());
  std::vector<std::pair<size_t, size_t>> groups;  // ranges of bycycles
  for (size_t a = 0, b = 0; a < bycycles.size(); a = b) {
    while (b < bycycles.size() && bycycles[b].first == bycycles[a].first) ++b;
    groups.emplace_back(a, b);
  }
  // Largest first; of equal ones the one with more two-cycles.
  std::stable_sort(groups.begin(), groups.end(), [](const auto &x, const auto &y) {
    return x.second - x.first > y.second - y.first;
  });
  std::vector<const int32_t *> perms;
  std::vector<ZLMI_orbitope> found;
  for (const auto &[a, b] : groups) {
    if (b - a == comp->generators.size()) continue;  // the whole set, tried already
    perms.clear();
    for (size_t k = a; k < b; ++k)
      perms.push_back(comp->generators[static_cast<size_t>(bycycles[k].second)].varperm.data());
    int32_t res = ZLMI_orbitope_detect(perms, bycycles[a].first, n, &found);
    if (res) return res;
    if (found.empty()) continue;
    size_t kept = 0;
    res = setuporbitopes(sym, s, p, drop, comp, &found, rowscollected, collected, &kept);
    if (res) return res;
    if (kept == 0) continue;
    std::vector<char> in(comp->generators.size(), 0);
    for (size_t k = a; k < b; ++k) in[static_cast<size_t>(bycycles[k].second)] = 1;
    std::vector<ZLMI_symgenerator> subgroup;
    for (size_t g = 0; g < comp->generators.size(); ++g)
      if (in[g]) subgroup.push_back(std::move(comp->generators[g]));
    comp->generators = std::move(subgroup);
    return ZLMI_RES_OK;
  }
  return ZLMI_RES_OK;
}

int32_t findorbitopes(ZLMI_symmetry *sym, const ZLMI_settings &s, const ZLMI_prob &p, bool drop)
{
  bool rowscollected = false;
  std::vector<int32_t> collected;
  std::vector<const int32_t *> perms;
  std::vector<ZLMI_orbitope> found;
  for (auto &comp : sym->components) {
    int32_t r = 0;
    if (commoninvolutions(comp, &r)) {
      perms.clear();
      for (const auto &g : comp.generators) perms.push_back(g.varperm.data());
      found = std::move(comp.orbitopes);
      comp.orbitopes.clear();
      int32_t res =
          ZLMI_orbitope_detect(perms, r, static_cast<int32_t>(comp.variables.size()), &found);
      if (res) return res;
      size_t kept = 0;
      res = setuporbitopes(sym, s, p, drop, &comp, &found, &rowscollected, &collected, &kept);
      if (res) return res;
    }
    if (comp.orbitopes.empty() && sym->subgrouporbitopes) {
      const int32_t res = subgrouporbitopes(sym, s, p, drop, &comp, &rowscollected, &collected);
      if (res) return res;
    }
  }
  return ZLMI_RES_OK;
}

}  // namespace

// Drops component k of the record with its orbitopes; the last component
// takes its place.
void ZLMI_symmetry_dropcomponent(ZLMI_symmetry *sym, size_t k)
{
  auto &comp = sym->components[k];
  for (auto &o : comp.orbitopes) {
    ZLMI_orbitope_unregister(&o);
    ZLMI_orbitope_destroy(&o);
  }
  comp.orbitopes.clear();
  for (const int32_t v : comp.variables)
    if (static_cast<size_t>(v) < sym->componentof.size() &&
        sym->componentof[static_cast<size_t>(v)] == comp.number)
      sym->componentof[static_cast<size_t>(v)] = -1;
  if (k + 1 != sym->components.size()) {
    comp = std::move(sym->components.back());
    ZLMI_orbitope_rebind(&comp);
  }
  sym->components.pop_back();
}

void ZLMI_orbitope_init(ZLMI_orbitope *o, int32_t rows, int32_t cols)
{
  *o = ZLMI_orbitope{};
  o->rows = rows;
  o->cols = cols;
  o->matrix.assign(static_cast<size_t>(rows) * static_cast<size_t>(cols), 0);
  o->id = nextid++;
}

void ZLMI_orbitope_destroy(ZLMI_orbitope *o)
{
  o->savedub = {};
  o->savedlb = {};
  o->packrows = {};
  o->partrows = {};
  o->matrix = {};
}

void ZLMI_orbitope_destroyrange(ZLMI_orbitope *first, ZLMI_orbitope *last)
{
  for (; first != last; ++first) ZLMI_orbitope_destroy(first);
}

bool ZLMI_orbitope_isnone(const ZLMI_orbitope &o) { return o.kind == ZLMI_ORBITOPE_NONE; }

bool ZLMI_orbitope_isstatic(const ZLMI_orbitope &o)
{
  return o.kind == ZLMI_ORBITOPE_STATIC_PARTITIONING || o.kind == ZLMI_ORBITOPE_STATIC_PACKING;
}

bool ZLMI_orbitope_ispropagated(const ZLMI_orbitope &o)
{
  return o.kind == ZLMI_ORBITOPE_LEXICOGRAPHIC || o.kind == ZLMI_ORBITOPE_PARTITIONING ||
         o.kind == ZLMI_ORBITOPE_PACKING;
}

int32_t ZLMI_orbitope_register(ZLMI_orbitope *o, ZLMI_symmetry *sym, ZLMI_symcomponent *component)
{
  if (o->registered) return ZLMI_RES_OK;
  try {
    o->sym = sym;
    o->component = component;
    size_t need = std::max(sym->localindex.size(), sym->componentof.size());
    for (const int32_t k : o->matrix)
      need = std::max(need, static_cast<size_t>(component->variables[static_cast<size_t>(k)]) + 1);
    if (sym->orbitopeof.size() < need) {
      sym->orbitopeof.resize(need, -1);
      sym->orbitoperow.resize(need, -1);
    }
    for (int32_t j = 0; j < o->cols; ++j)
      for (int32_t i = 0; i < o->rows; ++i) {
        const auto v = static_cast<size_t>(entryvar(
            *o, static_cast<size_t>(i) + static_cast<size_t>(o->rows) * static_cast<size_t>(j)));
        sym->orbitopeof[v] = o->id;
        sym->orbitoperow[v] = i;
      }
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  o->registered = 1;
  return ZLMI_RES_OK;
}

void ZLMI_orbitope_unregister(ZLMI_orbitope *o)
{
  if (!o->registered) return;
  // Only the entries still stamped with this orbitope's id: a later
  // registration of the same variable keeps its own.
  for (size_t idx = 0; idx < o->matrix.size(); ++idx) {
    const auto v = static_cast<size_t>(entryvar(*o, idx));
    if (o->sym->orbitopeof[v] != o->id) continue;
    o->sym->orbitopeof[v] = -1;
    o->sym->orbitoperow[v] = -1;
  }
  o->registered = 0;
}

void ZLMI_orbitope_classifyrows(ZLMI_orbitope *o, const ZLMI_settings &s, const ZLMI_prob &p,
                                const std::vector<int32_t> &collected)
{
  const double tol = s.minboundchange;
  const auto &of = o->sym->orbitopeof;
  const auto &rowof = o->sym->orbitoperow;
  const auto cols = static_cast<int64_t>(o->cols);
  // state: 0 none, 1 covered by a packing row, 2 by a partitioning row.
  std::vector<int32_t> state(static_cast<size_t>(o->rows), 0), hits(state), touched;
  for (const int32_t R : collected) {
    const auto rr = static_cast<size_t>(R);
    const int64_t cnt = p.rowbeg[rr + 1] - p.rowbeg[rr];
    const bool equality = std::isfinite(p.rlo[rr]) && std::abs(p.rlo[rr] - 1.0) <= tol;
    if (cnt < cols) continue;
    int64_t left = cnt;
    for (int64_t k = p.rowbeg[rr]; k < p.rowbeg[rr + 1]; ++k) {
      const auto v = static_cast<size_t>(p.rowind[static_cast<size_t>(k)]);
      const bool mine = v < of.size() && of[v] == o->id;
      const int32_t i = mine ? rowof[v] : -1;
      if (!mine || state[static_cast<size_t>(i)] == 2 ||
          (state[static_cast<size_t>(i)] == 1 && (cnt > cols || touched.size() >= 2))) {
        --left;
        continue;
      }
      if (left < cols) break;
      if (hits[static_cast<size_t>(i)]++ == 0) touched.push_back(i);
      if (left - static_cast<int64_t>(touched.size()) < cols - 1) break;
    }
    if (equality && touched.size() == 1 && hits[static_cast<size_t>(touched[0])] == o->cols &&
        cnt == cols) {
      state[static_cast<size_t>(touched[0])] = 2;
    } else {
      for (const int32_t i : touched)
        if (state[static_cast<size_t>(i)] == 0 && hits[static_cast<size_t>(i)] >= o->cols)
          state[static_cast<size_t>(i)] = 1;
    }
    for (const int32_t i : touched) hits[static_cast<size_t>(i)] = 0;
    touched.clear();
  }
  o->packrows.clear();
  o->partrows.clear();
  for (int32_t i = 0; i < o->rows; ++i) {
    if (state[static_cast<size_t>(i)] > 0) o->packrows.push_back(i);
    if (state[static_cast<size_t>(i)] == 2) o->partrows.push_back(i);
  }
}

int32_t ZLMI_orbitope_setup(ZLMI_orbitope *o, const ZLMI_settings &s, const ZLMI_prob &p,
                            bool *rowscollected, std::vector<int32_t> *collected,
                            ZLMI_symmetry *sym, ZLMI_symcomponent *component)
{
  const int32_t res = ZLMI_orbitope_register(o, sym, component);
  if (res) return res;
  try {
    o->kind = chooseorbitopekind(o, s, p, rowscollected, collected);
    if (ZLMI_orbitope_ispropagated(*o)) ZLMI_orbitope_savebounds(o, p.lb.data(), p.ub.data());
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_RES_OK;
}

void ZLMI_orbitope_savebounds(ZLMI_orbitope *o, const double *lb, const double *ub)
{
  o->savedlb.resize(o->matrix.size());
  o->savedub.resize(o->matrix.size());
  for (size_t idx = 0; idx < o->matrix.size(); ++idx) {
    const auto v = static_cast<size_t>(entryvar(*o, idx));
    o->savedlb[idx] = lb[v];
    o->savedub[idx] = ub[v];
  }
}

int32_t ZLMI_orbitope_restorebounds(const ZLMI_orbitope &o, const ZLMI_orbitopebounds &b)
{
  if (o.savedlb.size() != o.matrix.size() || o.savedub.size() != o.matrix.size())
    return ZLMI_RES_ERR_MIO_INTERNAL;
  for (int32_t i = 0; i < o.rows; ++i)
    for (int32_t j = 0; j < o.cols; ++j) {
      const size_t idx =
          static_cast<size_t>(i) + static_cast<size_t>(o.rows) * static_cast<size_t>(j);
      const int32_t v = entryvar(o, idx);
      for (const bool lower : {true, false}) {
        const double value = lower ? o.savedlb[idx] : o.savedub[idx];
        (lower ? b.lb : b.ub)[static_cast<size_t>(v)] = value;
        if (b.changed) {
          const int32_t res = b.changed(b.data, v, lower, value);
          if (res) return res;
        }
      }
    }
  return ZLMI_RES_OK;
}

int32_t ZLMI_orbitope_getfixings(const ZLMI_orbitope &o, std::vector<int32_t> *fixzero,
                                 std::vector<int32_t> *fixone)
{
  try {
    const auto &rows = o.partrows.empty() ? o.packrows : o.partrows;
    if (!o.partrows.empty()) fixone->push_back(entryvar(o, static_cast<size_t>(o.partrows[0])));
    for (size_t p = 0; p < rows.size(); ++p)
      for (auto j = static_cast<int32_t>(p) + 1; j < o.cols; ++j)
        fixzero->push_back(entryvar(o, static_cast<size_t>(rows[p]) +
                                           static_cast<size_t>(o.rows) * static_cast<size_t>(j)));
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_RES_OK;
}

void ZLMI_orbitope_rebind(ZLMI_symcomponent *component)
{
  for (auto &o : component->orbitopes) o.component = component;
}

int32_t ZLMI_symmetry_findorbitopes(ZLMI_symmetry *sym, const ZLMI_settings &s, const ZLMI_prob &p,
                                    bool drop)
{
  if (sym->orbitopelevel <= 0) return ZLMI_RES_OK;
  try {
    return findorbitopes(sym, s, p, drop);
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
}

int32_t ZLMI_symmetry_getstaticfixings(ZLMI_symmetry *sym, std::vector<int32_t> *fixone,
                                       std::vector<int32_t> *fixzero)
{
  for (size_t k = sym->components.size(); k-- > 0;) {
    bool had = false;
    for (const auto &o : sym->components[k].orbitopes) {
      if (!ZLMI_orbitope_isstatic(o)) continue;
      had = true;
      const int32_t res = ZLMI_orbitope_getfixings(o, fixzero, fixone);
      if (res) return res;
    }
    if (had) ZLMI_symmetry_dropcomponent(sym, k);
  }
  return ZLMI_RES_OK;
}
