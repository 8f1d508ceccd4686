// Task file of a SolutionFile: a tar archive in the layout of the native
// task format holding "Task/INFO", the information items under
// "Task/information/" and one directory per solution under
// "Task/solution/", written in one forward pass with a minimal tar writer
// (regular files, mode 0600, ids 1001, owner "zolma"). Numbers and status
// keys are array entries: a 40-byte "ZLMM" header and the elements in
// little-endian order, straight from the SolutionFile's vectors.
#include <cstdint>
#include <cstring>
#include <string>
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
// for the conic duals).
void write_array_entry(TarWriter &w, std::string_view name, uint8_t type, uint8_t kind,
                       uint8_t rank, const void *data, uint64_t n, uint64_t width)
{
  unsigned char head[40] = {'Z', 'L', 'M', 'M', kind, 0, type, rank};
  const uint64_t numbers[4] = {1, n, n, 0};
  std::memcpy(head + 8, numbers, sizeof numbers);
  begin_file(w, name, sizeof head + n * width);
  write_entry_data(w, head, sizeof head);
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

void write_task_solutions(TarWriter &w, const SolutionFile &sf)
{
  for (const Solution &s : sf.solutions) {
    const std::string P = "Task/solution/" + s.name + "/";
    write_text_entry(w, P + "status", fmt::format("prosta={}\nsolsta={}\n", s.prosta, s.solsta));
    write_array(w, P + "skx", elem_byte, s.skx);
    write_array(w, P + "skc", elem_byte, s.skc);
    if (!s.skn.empty()) write_array(w, P + "skn", elem_byte, s.skn);
    const std::pair<const char *, const std::vector<double> *> vectors[] = {
        {"xx", &s.xx},   {"xc", &s.xc},   {"y", &s.y},     {"slc", &s.slc},
        {"suc", &s.suc}, {"slx", &s.slx}, {"sux", &s.sux}, {"snx", &s.snx}};
    for (const auto &[suffix, v] : vectors)
      if (!v->empty()) write_array(w, P + suffix, elem_f64, *v);
    if (!s.doty.empty()) write_array(w, P + "doty", elem_f64, s.doty, 8, 4);
    if (!s.barx.empty()) write_array(w, P + "barx", elem_f64, s.barx, 0, 3);
    if (!s.bars.empty()) write_array(w, P + "bars", elem_f64, s.bars, 0, 3);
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
