// Task file reader, results: the solution groups "Task/solution/<kind>/..."
// (basic, interior, integer) of full task files and solver-result files,
// and the solver-result file itself (INFO, information items, solutions)
// read into a task that holds the problem.
//
// Each group is stored through the solution store as soon as it is
// complete, so a failure in a later group leaves the earlier solutions. An
// unknown or repeated group, an unknown item, a bad status text, a wrong
// packed length, an incomplete group and a missing information entry are
// ZLM_RES_ERR_TASK_INVALID; sizes that differ from the task's are
// ZLM_RES_ERR_TASK_INCOMPATIBLE.
#include <algorithm>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

#include "zolma.h"
#include "zolma/formats/zolmartask.h"
#include "zolma/messages/constnames.h"
#include "zolma/zolmaacc.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmaerror.h"
#include "zolma/zolmagenname.h"
#include "zolma/zolmasol.h"
#include "zolma/zolmatask.h"

namespace {

// Label passed with __LINE__ when a results entry is rejected.
const char *const SRC = "src/zolma/zolmartask_sol";

struct Name {
  const char *text;
  int32_t value;
};

// Names and codes of the problem status. The NEAR_ names are accepted but map to 0, the same as
// UNKNOWN.
constexpr Name kProsta[] = {
    {"UNKNOWN", 0},          {"PRIM_AND_DUAL_FEAS", 1},   {"PRIM_FEAS", 2},
    {"DUAL_FEAS", 3},        {"PRIM_INFEAS", 4},          {"DUAL_INFEAS", 5},
    {"PRIM_AND_DUAL_INFEAS", 6}, {"ILL_POSED", 7},        {"PRIM_INFEAS_OR_UNBOUNDED", 8},
    {"NEAR_PRIM_AND_DUAL_FEAS", 0}, {"NEAR_PRIM_FEAS", 0}, {"NEAR_DUAL_FEAS", 0}};

// A table of its own, since the same name can have another code here: PRIM_AND_DUAL_FEAS is 4 for
// a solution and 1 for a problem.
constexpr Name kSolsta[] = {
    {"UNKNOWN", 0},           {"OPTIMAL", 1},            {"PRIM_FEAS", 2},
    {"DUAL_FEAS", 3},         {"PRIM_AND_DUAL_FEAS", 4}, {"PRIM_INFEAS_CER", 5},
    {"DUAL_INFEAS_CER", 6},   {"PRIM_ILLPOSED_CER", 7},  {"DUAL_ILLPOSED_CER", 8},
    {"INTEGER_OPTIMAL", 9},   {"NEAR_INTEGER_OPTIMAL", 0}, {"NEAR_OPTIMAL", 0},
    {"NEAR_PRIM_FEAS", 0},    {"NEAR_DUAL_FEAS", 0},     {"NEAR_PRIM_AND_DUAL_FEAS", 0},
    {"NEAR_PRIM_INFEAS_CER", 0}, {"NEAR_DUAL_INFEAS_CER", 0}};

[[noreturn]] void invalid(zlmtaskt *task, int line) { rtask_invalid(task, SRC, line); }

// One "key=NAME\n" line of a status entry; the rest of the text after it.
template <size_t N>
int32_t statusline(zlmtaskt *task, std::string_view &text, std::string_view key,
                   const Name (&names)[N])
{
  // The line has to end in a newline. text is moved past it, so the next call reads the following
  // line.
  const size_t end = text.find('\n');
  if (end == std::string_view::npos) invalid(task, __LINE__);
  const std::string_view line = text.substr(0, end);
  text.remove_prefix(end + 1);
  const size_t eq = line.find('=');
  // The key must match exactly; blanks around '=' aren't trimmed as they are in
  // rtask_split_param_line.
  if (eq == std::string_view::npos || line.substr(0, eq) != key) invalid(task, __LINE__);
  for (const Name &n : names)
    if (line.substr(eq + 1) == n.text) return n.value;
  invalid(task, __LINE__);
}

// The items of a solution group and the arrays they go into, shared by the
// groups of one read.
enum Item { STATUS, SKX, SKC, SKN, XX, XC, Y, SLC, SUC, SLX, SUX, SNX, DOTY, BARX, NUMITEMS };

// The arrays get their sizes from the task once, and each entry read is then held to those sizes,
// so a file made for a problem of another size can't overrun them.
struct Solutions {
  zlmtaskt *task;
  ZLM::tarfile::TarReader &tar;
  int32_t numvar, numcon, numcone, numbarvar;
  int64_t numacc, dimacc, lenbar;
  zolmafmt_array<int32_t> skx, skc, skn;
  zolmafmt_array<double> xx, slx, sux, snx, xc, y, slc, suc, doty, barx, bars;
  // Scratch space for keys(), which reads one-byte codes; sized for the longest of the three
  // status key lists.
  zolmafmt_array<uint8_t> codes;
  // Tells which items the current group has brought. readgroup clears it, complete() and store()
  // consult it.
  bool seen[NUMITEMS] = {};
  int32_t prosta = 0, solsta = 0;

  // Members are initialised in the order of their declaration, so the counts have to stay declared
  // ahead of the arrays that are sized with them.
  Solutions(zlmtaskt *t, ZLM::tarfile::TarReader &r, sysenvt *s)
      : task(t), tar(r), numvar(zolmadat_getnumvar(t)), numcon(zolmadat_getnumcon(t)),
        numcone(zolmadat_getnumcone(t)), numbarvar(zolmadat_getnumbarvar(t)),
        numacc(zolmaacc_getnumacc(t)), dimacc(zolmaacc_getdimtot(t)),
        lenbar(zolmadat_getlenbarvartot(t)), skx(s, numvar), skc(s, numcon), skn(s, numcone),
        xx(s, numvar), slx(s, numvar), sux(s, numvar), snx(s, numvar), xc(s, numcon),
        y(s, numcon), slc(s, numcon), suc(s, numcon), doty(s, dimacc), barx(s, lenbar),
        bars(s, lenbar), codes(s, std::max({numvar, numcon, numcone}))
  {
  }

  void keys(zolmafmt_array<int32_t> &out, Item item)
  {
    rtask_matrix h;
    rtask_read_matrix_header(tar, h, TASKFMT_KIND_DENSE, TASKFMT_ELEM_BYTE, TASKFMT_INDEX_32, 1,
                             out.size());
    // Status keys are stored as single bytes, so h.swap has no bearing here; the loop then turns
    // each code into its key constant.
    if (out.size() > 0) tar.read_exact(codes.data(), static_cast<uint64_t>(out.size()));
    for (int64_t i = 0; i < out.size(); ++i) out[i] = taskfmt_statuskey_fromcode(codes[i]);
    seen[item] = true;
  }
  void values(zolmafmt_array<double> &out, Item item, uint8_t indextype = TASKFMT_INDEX_32)
  {
    rtask_matrix h;
    // Another length than out.size() makes the header check throw, so the read below always fills
    // the array exactly.
    rtask_read_matrix_header(tar, h, TASKFMT_KIND_DENSE, TASKFMT_ELEM_DOUBLE, indextype, 1,
                             out.size());
    rtask_read_array8(tar, out.data(), out.size(), h.swap);
    seen[item] = true;
  }
  void packed(zolmafmt_array<double> &out)
  {
    rtask_matrix h;
    // Rows and columns are left open; what counts is the number of packed values, which must equal
    // the length of all semidefinite variables together.
    rtask_read_matrix_header(tar, h, TASKFMT_KIND_PACKED, TASKFMT_ELEM_DOUBLE, TASKFMT_INDEX_32,
                             -1, -1);
    if (h.count != lenbar) invalid(task, __LINE__);
    rtask_read_array8(tar, out.data(), lenbar, h.swap);
  }
  void status()
  {
    const std::string text = rtask_read_text(tar);
    // rest is a view into text, so text must stay alive until both lines are parsed. The problem
    // status has to come before the solution status.
    std::string_view rest = text;
    prosta = statusline(task, rest, "prosta", kProsta);
    solsta = statusline(task, rest, "solsta", kSolsta);
    seen[STATUS] = true;
  }

  // One entry of group s named by item, with its fifth component when there
  // is one; false for an item the group does not have.
  bool entry(int32_t s, std::string_view item, bool fifth)
  {
    const bool interior = s == ZLM_SOL_ITR;
    // Plain items have four path components. Numbered "barx/<k>" and "bars/<k>" entries of the
    // interior group never get here, because readgroup skips them first.
    if (fifth) return false;
    if (item == "status") status();
    else if (item == "skx") keys(skx, SKX);
    else if (item == "skc") keys(skc, SKC);
    else if (item == "skn") keys(skn, SKN);
    else if (item == "xx") values(xx, XX);
    else if (item == "slx") values(slx, SLX);
    else if (item == "sux") values(sux, SUX);
    else if (item == "snx") values(snx, SNX);
    else if (item == "xc") values(xc, XC);
    else if (item == "y") values(y, Y);
    else if (item == "slc") values(slc, SLC);
    else if (item == "suc") values(suc, SUC);
    else if (item == "doty") values(doty, DOTY, TASKFMT_INDEX_64);
    else if (interior && item == "barx") packed(barx), seen[BARX] = true;
    else if (interior && item == "bars") packed(bars);
    else return false;
    return true;
  }

  bool complete(int32_t s) const
  {
    // Items are demanded only if the condition holds, so a task without cones, for instance, need
    // not have skn.
    auto need = [&](bool condition, std::initializer_list<Item> items) {
      for (Item i : items)
        if (condition && !seen[i]) return false;
      return true;
    };
    // An integer solution has no dual values to ask for.
    if (s == ZLM_SOL_ITG)
      return need(numvar > 0, {SKX, XX}) && need(numcon > 0, {SKC, XC}) &&
             need(numcone > 0, {SKN});
    // The basic group needs no cone items; only the interior one must have skn and snx when there
    // are cones, and doty when there are affine conic constraints. A missing status or barx does
    // not make a group incomplete.
    return need(numvar > 0, {SKX, XX, SLX, SUX}) && need(numcon > 0, {SKC, XC, Y, SLC, SUC}) &&
           (s != ZLM_SOL_ITR ||
            (need(numcone > 0, {SKN, SNX}) && need(numacc > 0, {DOTY})));
  }

  void store(int32_t s, bool keepfilestatus)
  {
    // Only the second call takes doty, and it gets a null pointer when the group is not the
    // interior one or brought no doty.
    if (s == ZLM_SOL_ITG)
      zolmaerror_check(ZLM_putsolution(task, s, skc.data(), skx.data(), skn.data(), xc.data(),
                                       xx.data(), y.data(), slc.data(), suc.data(), slx.data(),
                                       sux.data(), snx.data()));
    else
      zolmaerror_check(ZLM_putsolutionnew(task, s, skc.data(), skx.data(), skn.data(), xc.data(),
                                          xx.data(), y.data(), slc.data(), suc.data(), slx.data(),
                                          sux.data(), snx.data(),
                                          s == ZLM_SOL_ITR && seen[DOTY] ? doty.data() : nullptr));
    if (s == ZLM_SOL_ITR && seen[BARX])
      for (int32_t j = 0; j < numbarvar; ++j) {
        // barx and bars hold all matrices back to back; the offset is where variable j starts in
        // both.
        const int64_t offset = zolmadat_getbarvaroffset(task, j);
        zolmaerror_check(ZLM_putbarxj(task, s, j, barx.data() + offset));
        zolmaerror_check(ZLM_putbarsj(task, s, j, bars.data() + offset));
      }
    // Done last, so the statuses of the file are the ones that remain after the put calls. Without
    // keepfilestatus they are parsed and checked but not used.
    if (seen[STATUS] && keepfilestatus) {
      zolmasol_setprosta(task, s, prosta);
      zolmasol_setsolsta(task, s, solsta);
    }
  }
};

// The components of a solution entry's path after "Task/solution/<group>/".
struct ItemPath {
  std::string_view item;
  std::string_view fifth;
  // Tells "barx/" with an empty fifth component from plain "barx".
  bool hasfifth;
};

ItemPath itempath(std::string_view name, size_t grouplength)
{
  // An entry named just "Task/solution/basic" is one character shorter than grouplength; std::min
  // turns that into an empty item, which readgroup rejects, where substr alone would throw
  // std::out_of_range.
  const std::string_view rest = name.substr(std::min(name.size(), grouplength));
  const size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return {rest, {}, false};
  return {rest.substr(0, slash), rest.substr(slash + 1), true};
}

// Skips a run of "barx/<k>" or "bars/<k>" entries numbered 0, 1, ...
void skiprun(Solutions &sol, std::string_view group, std::string_view item)
{
  const std::string base = "Task/solution/" + std::string(group) + "/" + std::string(item) + "/";
  // Stops at the first entry outside the run. The matrices are not read, only their numbers are
  // checked: 0, 1, 3 fails at 3.
  for (int32_t k = 0; sol.tar.current() && sol.tar.current()->name.substr(0, base.size()) == base;
       ++k) {
    const std::string_view text = sol.tar.current()->name.substr(base.size());
    // Stays -1 if the number is out of the int32 range, which never equals k.
    int32_t number = -1;
    rtask_parse_int32(text.data(), text.size(), &number);
    if (number != k) invalid(sol.task, __LINE__);
    sol.tar.next_entry(true);
  }
}

// Reads the entries of one group; the current entry is the first one after
// them when it returns.
void readgroup(Solutions &sol, int32_t s, std::string_view group)
{
  // Length of the prefix with the slash after the group name: 14 + 8 + 1 = 23 for "interior".
  const size_t grouplength = sizeof("Task/solution/") - 1 + group.size() + 1;
  // Without this reset, items of an earlier group would make complete() accept a group that lacks
  // them.
  std::fill(std::begin(sol.seen), std::end(sol.seen), false);
  for (const ZLM::tarfile::TarHeader *e = sol.tar.current();
       e && rtask_path_match3(e->name, false, "Task", "solution", group);
       e = sol.tar.current()) {
    const ItemPath p = itempath(e->name, grouplength);
    if (s == ZLM_SOL_ITR && p.hasfifth && (p.item == "barx" || p.item == "bars")) {
      // p.item points into the name of the current entry, and skiprun moves the reader on, so it
      // gets a copy.
      skiprun(sol, group, std::string(p.item));
      // skiprun has already moved to the first entry behind the run; another next_entry would lose
      // that one.
      continue;
    }
    if (!sol.entry(s, p.item, p.hasfifth)) invalid(sol.task, __LINE__);
    sol.tar.next_entry(false);
  }
}

template <class T>
void readitems(zlmtaskt *task, ZLM::tarfile::TarReader &tar, const char *namesentry,
               const char *valuesentry, uint8_t elemtype,
               bool (*fromname)(const char *, size_t, bool, int32_t *), T *items)
{
  // The values come in two consecutive entries, a list of names and an array in the same order, so
  // items are matched by name and not by position in the task's own array.
  if (!tar.next_entry(false) || tar.current()->name != namesentry) invalid(task, __LINE__);
  const std::string text = rtask_read_text(tar);
  // Ensures that each find in the loop below hits a newline, so end is never npos.
  if (!text.empty() && text.back() != '\n') invalid(task, __LINE__);
  std::vector<int32_t> index;
  for (size_t pos = 0; pos < text.size();) {
    const size_t end = text.find('\n', pos);
    int32_t i = -1;
    // An unknown name becomes -1 but keeps its place in index, so the names after it stay paired
    // with their values.
    if (!fromname(text.data() + pos, end - pos, false, &i)) i = -1;
    index.push_back(i);
    pos = end + 1;
  }
  if (!tar.next_entry(false) || tar.current()->name != valuesentry) invalid(task, __LINE__);
  rtask_matrix h;
  rtask_read_matrix_header(tar, h, TASKFMT_KIND_DENSE, elemtype, TASKFMT_INDEX_32, 1,
                           static_cast<int64_t>(index.size()));
  zolmafmt_array<T> values(task->sys, static_cast<int64_t>(index.size()));
  if constexpr (sizeof(T) == 4)
    rtask_read_array4(tar, reinterpret_cast<int32_t *>(values.data()), values.size(), h.swap);
  else if constexpr (std::is_floating_point_v<T>)
    rtask_read_array8(tar, values.data(), values.size(), h.swap);
  else
    rtask_read_array8i(tar, values.data(), values.size(), h.swap);
  // With names A, B, C and B unknown, index is {a, -1, c}: values 0 and 2 are stored and value 1
  // is dropped.
  for (size_t k = 0; k < index.size(); ++k)
    if (index[k] >= 0) items[index[k]] = values[static_cast<int64_t>(k)];
}

}  // namespace

void rtask_read_solution_entries(zlmtaskt *task, ZLM::tarfile::TarReader &tar, bool keepstatus)
{
  Solutions sol(task, tar, task->sys);
  // read and groups are indexed by the ZLM_SOL_ constants, so the names must stay in the order of
  // those values.
  bool read[3] = {false, false, false};
  static const char *const groups[3] = {"interior", "basic", "integer"};
  static const int32_t order[3] = {ZLM_SOL_BAS, ZLM_SOL_ITR, ZLM_SOL_ITG};
  // Expects the reader to stand on the first solution entry already, and stops at the first entry
  // outside "Task/solution".
  while (tar.current() && rtask_path_match2(tar.current()->name, false, "Task", "solution")) {
    int32_t s = -1;
    for (const int32_t k : order)
      if (s < 0 && !read[k] && rtask_path_match3(tar.current()->name, false, "Task", "solution",
                                                 groups[k]))
        s = k;
    if (s < 0) invalid(task, __LINE__);
    read[s] = true;
    readgroup(sol, s, groups[s]);
    // Checked before storing, so an incomplete group leaves nothing in the task.
    if (!sol.complete(s)) invalid(task, __LINE__);
    sol.store(s, keepstatus);
  }
}

void rtask_read_solverresult(zlmtaskt *task, int32_t flags, ZLM::tarfile::TarReader &tar)
{
  rtask_header h;
  zolmataskfmt_lines lines;
  tar.next_entry(false);
  rtask_read_info(task, tar, false, h, true, &lines);
  if (h.tolgiven) zolmaerror_check(ZLM_putatruncatetol(task, h.atruncatetol));
  // The sizes are compared before any information item or solution is written into the task.
  if (h.numvar != zolmadat_getnumvar(task) || h.numcon != zolmadat_getnumcon(task) ||
      h.numcone != zolmadat_getnumcone(task) || h.numbarvar != zolmadat_getnumbarvar(task))
    rtask_incompatible(task, SRC, __LINE__);
  // The three pairs of entries must follow in this order: double, int, long. Each is written to
  // the task as soon as it is read, so a later failure leaves the earlier items changed.
  readitems(task, tar, "Task/information/doubleitems", "Task/information/double",
            TASKFMT_ELEM_DOUBLE, constnames_dinfitem_fromname, task->dinf);
  readitems(task, tar, "Task/information/intitems", "Task/information/int", TASKFMT_ELEM_INT32,
            constnames_iinfitem_fromname, task->iinf);
  readitems(task, tar, "Task/information/longitems", "Task/information/long", TASKFMT_ELEM_INT64,
            constnames_liinfitem_fromname, task->liinf);
  // readitems ends on its value entry, so one step is needed to reach the first solution entry.
  tar.next_entry(false);
  // The flag says not to use the file's statuses, whereas the parameter says to keep them, hence
  // the comparison with 0.
  rtask_read_solution_entries(task, tar, (flags & TASKFMT_READ_NO_FILE_STATUS) == 0);
}
