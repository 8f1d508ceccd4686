// Task file of a SolutionFile: a tar archive in the layout of the native
// task format holding "Task/INFO", the information items under
// "Task/information/" and one directory per solution under
// "Task/solution/", written in one forward pass with a minimal tar writer
// (regular files, mode 0600, ids 1001, owner "zolma"). Numbers and status
// keys are array entries: a 40-byte "ZLMM" header and the elements in
// little-endian order, straight from the SolutionFile's vectors; each
// solution directory holds the items the task format's reader requires of
// it, with zeros where the binary file left a part out.
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "resmorph/solwrite.h"
#include "resmorph/tarwriter.h"

namespace resmorph {

namespace {

constexpr uint32_t entry_mode = 0600;
constexpr uint32_t entry_id = 1001;
constexpr const char *entry_owner = "zolma";

// Element types of array entries.
constexpr uint8_t elem_byte = 1;
constexpr uint8_t elem_i32 = 3;
constexpr uint8_t elem_i64 = 4;
constexpr uint8_t elem_f64 = 9;

void begin_file(TarWriter &w, std::string_view name, uint64_t size)
{
  begin_entry(w, name, entry_mode, entry_id, entry_id, entry_owner, entry_owner, size);
}

void write_text_entry(TarWriter &w, std::string_view name, std::string_view text)
{
  begin_file(w, name, text.size());
  write_entry_data(w, text.data(), text.size());
}

// An array entry of n elements of `width` bytes; kind is header byte 4
// (8, or 0 for the matrix-variable arrays) and rank header byte 7 (3, or 4
// for the conic duals). begin_array writes the tar header and the array
// header; the n elements follow.
void begin_array(TarWriter &w, std::string_view name, uint8_t type, uint8_t kind, uint8_t rank,
                 uint64_t n, uint64_t width)
{
  unsigned char head[40] = {'Z', 'L', 'M', 'M', kind, 0, type, rank};
  const uint64_t numbers[4] = {1, n, n, 0};
  std::memcpy(head + 8, numbers, sizeof numbers);
  begin_file(w, name, sizeof head + n * width);
  write_entry_data(w, head, sizeof head);
}

void write_array_entry(TarWriter &w, std::string_view name, uint8_t type, uint8_t kind,
                       uint8_t rank, const void *data, uint64_t n, uint64_t width)
{
  begin_array(w, name, type, kind, rank, n, width);
  write_entry_data(w, data, n * width);
}

template <class T>
void write_array(TarWriter &w, std::string_view name, uint8_t type, const std::vector<T> &v,
                 uint8_t kind = 8, uint8_t rank = 3)
{
  write_array_entry(w, name, type, kind, rank, v.data(), v.size(), sizeof(T));
}

// Item names one per line, with tab, newline, carriage return and backslash
// escaped, and other bytes below 32 or from 128 up as \xhh.
std::string item_name_list(const std::vector<NameRef> &names)
{
  std::string text;
  for (const NameRef &name : names) {
    for (char ch : name.view()) {
      const auto c = static_cast<unsigned char>(ch);
      if (c == '\t')
        text += "\\t";
      else if (c == '\n')
        text += "\\n";
      else if (c == '\r')
        text += "\\r";
      else if (c == '\\')
        text += "\\\\";
      else if (c < 32 || c >= 128)
        text += fmt::format("\\x{:02x}", c);
      else
        text += ch;
    }
    text += '\n';
  }
  return text;
}

void write_task_info(TarWriter &w, const SolutionFile &sf)
{
  const std::string text = fmt::format(
      "zolmaver={}.{}.{}.{}\nnumvar={}\nnumcon={}\nnumcone={}\nnumbarvar={}\nnumacc={}\n",
      sf.version[0], sf.version[1], 0, sf.version[2], sf.numvar, sf.numcon, sf.numcone,
      sf.numbarvar, sf.numacc);
  write_text_entry(w, "Task/INFO", text);
}

void write_task_information(TarWriter &w, const SolutionFile &sf)
{
  write_text_entry(w, "Task/information/doubleitems", item_name_list(sf.info_f64_names));
  write_array(w, "Task/information/double", elem_f64, sf.info_f64);
  write_text_entry(w, "Task/information/intitems", item_name_list(sf.info_i32_names));
  write_array(w, "Task/information/int", elem_i32, sf.info_i32);
  write_text_entry(w, "Task/information/longitems", item_name_list(sf.info_i64_names));
  write_array(w, "Task/information/long", elem_i64, sf.info_i64);
}

// Data of an array entry that the binary file left out: n zeros of
// `width` bytes, or n unknown status keys.
void write_filler(TarWriter &w, uint64_t n, uint64_t width, char fill)
{
  char block[4096];
  std::memset(block, fill, sizeof block);
  for (uint64_t left = n * width; left > 0;) {
    const uint64_t piece = left < sizeof block ? left : sizeof block;
    write_entry_data(w, block, piece);
    left -= piece;
  }
}

// The length of a required item and whether the file backs it: a length
// that some vector of the file has (the number of variables, which every
// "skx" has, or a count that some solution carries) is written in full; a
// count that only the file's head or patterns give is filled only while a
// budget of filler elements for the whole archive lasts, so that a damaged
// file with a huge count cannot make the converter write without end (the
// item is then left out, and the task reader refuses the group).
struct Length {
  uint64_t n = 0;
  bool backed = false;
};

struct Filler {
  uint64_t budget = uint64_t{1} << 24;
};

// An item the task format requires of the group: the file's vector, or,
// when the file left it out, n zeros (n unknown keys for status keys).
template <class T>
void write_required(TarWriter &w, Filler &f, std::string_view name, uint8_t type,
                    const std::vector<T> &v, Length len, uint8_t kind = 8, uint8_t rank = 3)
{
  const uint64_t n = len.n;
  if (!v.empty() || n == 0) {
    write_array(w, name, type, v, kind, rank);
    return;
  }
  if (!len.backed) {
    if (n > f.budget) return;
    f.budget -= n;
  }
  begin_array(w, name, type, kind, rank, n, sizeof(T));
  write_filler(w, n, sizeof(T), type == elem_byte ? '?' : '\0');
}

uint64_t count(int64_t n) { return n > 0 ? static_cast<uint64_t>(n) : 0; }

// Whether some solution's vector (chosen by `field`) holds entries.
template <class V>
bool carried(const SolutionFile &sf, const V Solution::*field)
{
  for (const Solution &s : sf.solutions)
    if (!(s.*field).empty()) return true;
  return false;
}

// The items of one group follow the task format rather than the binary
// file: a primal infeasibility certificate has no primal part in the
// binary file, a dual one and an integer solution no dual part, yet the
// task format's reader demands every item of the group that the counts
// call for, so a missing vector is written as zeros. Cone duals, ACC duals
// and semidefinite values belong to the interior group only; the reader
// stores the semidefinite values only when "barx" is there, so a file with
// only one of barx and bars gets zeros for the other.
void write_task_solutions(TarWriter &w, const SolutionFile &sf)
{
  uint64_t dimacc = 0, lenbar = 0;
  for (uint64_t d : sf.acc_pattern) dimacc += d;
  for (uint64_t d : sf.barvar_pattern) lenbar += d;
  const Length n{count(sf.numvar), true},
      m{count(sf.numcon),
        carried(sf, &Solution::skc) || carried(sf, &Solution::xc) || carried(sf, &Solution::y)},
      k{count(sf.numcone), carried(sf, &Solution::skn)}, acc{dimacc, carried(sf, &Solution::doty)},
      bar{lenbar, true}, none{};
  Filler f;
  for (const Solution &s : sf.solutions) {
    const bool itg = s.name == "integer", itr = s.name == "interior";
    const Length nd = itg ? none : n, md = itg ? none : m;
    const std::string P = "Task/solution/" + s.name + "/";
    write_text_entry(w, P + "status", fmt::format("prosta={}\nsolsta={}\n", s.prosta, s.solsta));
    write_array(w, P + "skx", elem_byte, s.skx);
    write_required(w, f, P + "skc", elem_byte, s.skc, m);
    if (k.n > 0 || !s.skn.empty()) write_required(w, f, P + "skn", elem_byte, s.skn, k);
    const std::tuple<const char *, const std::vector<double> *, Length> vectors[] = {
        {"xx", &s.xx, n},    {"xc", &s.xc, m},
        {"y", &s.y, m},      {"slc", &s.slc, md},
        {"suc", &s.suc, md}, {"slx", &s.slx, nd},
        {"sux", &s.sux, nd}, {"snx", &s.snx, k.n > 0 ? nd : none}};
    for (const auto &[suffix, v, len] : vectors)
      if (len.n > 0 || !v->empty()) write_required(w, f, P + suffix, elem_f64, *v, len);
    if (!itr) continue;
    if (acc.n > 0 || !s.doty.empty()) write_required(w, f, P + "doty", elem_f64, s.doty, acc, 8, 4);
    // barx and bars of the interior group have the pattern's total length
    // when either is there.
    if (s.barx.empty() && s.bars.empty()) continue;
    write_required(w, f, P + "barx", elem_f64, s.barx, bar, 0);
    write_required(w, f, P + "bars", elem_f64, s.bars, bar, 0);
  }
}

}  // namespace

void write_task_file(std::ostream &os, const SolutionFile &sf)
{
  TarWriter w = tar_writer(os);
  write_task_info(w, sf);
  write_task_information(w, sf);
  write_task_solutions(w, sf);
  end_archive(w);
}

}  // namespace resmorph
