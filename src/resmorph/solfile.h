// The converter's in-memory solution file and its reader.
//
// `read_binary_solution` reads a binary solution archive ("ZLMB" magic,
// "ZLMSOLN" head) in one strict forward pass from a Reader: sections come in
// one fixed order, only a few are optional, and an entry that is not the one
// expected at its place is never skipped. The result holds the problem's
// counts, the solutions (interior, basic, integer, in file order), the
// patterns of the matrix variables and affine conic constraints, the item
// names and the information items.
//
// Invariants of a returned SolutionFile: skx has numvar keys; skc, xc, y,
// slc, suc are empty or have numcon entries; skn is empty or has numcone
// keys; xx, slx, sux, snx are empty or have numvar entries; barx and bars
// are empty or hold the sum of barvar_pattern; doty is empty or holds the
// sum of acc_pattern; every NameRef lies inside its characters. Not
// guaranteed: that a pattern or a name list has as many entries as its
// count says.
//
// Failures: IncompatibleFileError (no archive magic), FormatError (an
// unexpected section, signature or layout; it prints its position and
// message to standard error when constructed), InconsistentSolution (a
// vector whose length disagrees with its count), and the source's own
// errors.
#ifndef ZOLMA_RESMORPH_SOLFILE_H
#define ZOLMA_RESMORPH_SOLFILE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "resmorph/convstream.h"

namespace resmorph {

// A name inside a NameList's bytes (not terminated).
struct NameRef {
  const char *ptr;
  size_t len;
  std::string_view view() const noexcept { return {ptr, len}; }
};

// All names of one kind, concatenated, with one view per name. The views
// point into the list's own bytes, so the list is moved, never copied.
struct NameList {
  std::vector<char> bytes;
  std::vector<NameRef> refs;

  NameList() = default;
  NameList(const NameList &) = delete;
  NameList &operator=(const NameList &) = delete;
  NameList(NameList &&) = default;
  NameList &operator=(NameList &&) = default;
  bool empty() const noexcept { return refs.empty(); }
};

struct Solution {
  std::string name;    // "interior", "basic" or "integer"
  std::string prosta;  // problem status text as stored
  std::string solsta;  // solution status text as stored
  double pobj;         // NaN when the file has no primal objective
  double dobj;         // NaN when the file has no dual objective
  std::vector<char> skx, skc, skn;      // status key characters
  std::vector<double> xx, slx, sux, snx;
  std::vector<double> xc, y, slc, suc;
  std::vector<double> barx, bars;  // all matrix variables, pattern order
  std::vector<double> doty;        // all affine conic constraints, pattern order

  Solution();
};

struct SolutionFile {
  std::vector<Solution> solutions;
  uint32_t version[3] = {0, 0, 0};
  int32_t numvar = 0;
  int32_t numcon = 0;
  int32_t numcone = 0;
  int32_t numbarvar = 0;
  int64_t numacc = 0;
  std::vector<char> info_i32_chars, info_i64_chars, info_f64_chars;
  std::vector<NameRef> info_f64_names, info_i32_names, info_i64_names;
  std::vector<int32_t> info_i32;
  std::vector<int64_t> info_i64;
  std::vector<double> info_f64;
  std::vector<uint64_t> barvar_pattern;
  std::vector<uint64_t> acc_pattern;
  NameList names_var, names_barvar, names_con, names_cone, names_acc;
};

// A malformed archive. Constructing one writes "source:line:message" to
// standard error at once.
struct FormatError {
  std::string message;
  const char *source;
  uint32_t line;

  // The default arguments name the place of the throw (clang 14's library
  // support has no std::source_location).
  explicit FormatError(std::string msg, const char *where = __builtin_FILE(),
                       uint32_t at = __builtin_LINE());
};

// A vector whose length disagrees with its count; text names the section.
struct InconsistentSolution {
  std::string text;
};

// The input is not a binary archive.
struct IncompatibleFileError {
  const char *source;
  uint32_t line;
};

// Reads a whole binary solution from the source's current position up to
// and including the archive's end mark, and never further.
std::unique_ptr<SolutionFile> read_binary_solution(Reader &source);

}  // namespace resmorph

#endif
