// The reading state of one task file read, shared by the parts of the
// reader: the linear data and the frame (zolmartask.cpp), the conic,
// semidefinite and affine data (zolmartask_conic.cpp) and the solutions
// (zolmartask_sol.cpp). Private to the reader.
#ifndef ZOLMA_ZOLMA_ZOLMARTASK_H
#define ZOLMA_ZOLMA_ZOLMARTASK_H

#include <algorithm>
#include <string>
#include <string_view>
#include <type_traits>

#include "zolma/formats/zolmafmtbuf.h"
#include "zolma/formats/zolmataskfmt.h"

struct rtask_state {
  zlmtaskt *task;
  sysenvt *sys;
  ZLM::tarfile::TarReader &tar;
  rtask_header info;
  // The current entry, or null at the end of the archive.
  const ZLM::tarfile::TarHeader *entry = nullptr;
  bool seen_a = false, seen_qobj = false, seen_c = false, seen_q = false;
  bool seen_store = false, seen_qcone = false, seen_barvar = false, seen_bara = false;
  bool seen_barc = false, seen_f = false, seen_g = false, seen_barf = false;
  bool seen_domain = false, seen_djc = false, seen_acc = false;

  rtask_state(zlmtaskt *t, sysenvt *s, ZLM::tarfile::TarReader &r) : task(t), sys(s), tar(r) {}

  // Takes the next entry; the current one must have been read to its end.
  void next() { entry = tar.next_entry(false); }
  std::string_view name() const { return entry ? entry->name : std::string_view(); }
  bool at(std::string_view exact) const { return entry && entry->name == exact; }
  // The current entry is in the group "Task/data/<group>".
  bool ingroup(std::string_view group) const;
};

// Reports ZLM_RES_ERR_TASK_INVALID or ZLM_RES_ERR_TASK_INCOMPATIBLE and
// raises it.
[[noreturn]] void rtask_invalid(zlmtaskt *task, const char *file, int line);
[[noreturn]] void rtask_incompatible(zlmtaskt *task, const char *file, int line);

// The whole content of the current entry as text; TarIOError when the
// archive holds fewer bytes than the entry's size.
std::string rtask_read_text(ZLM::tarfile::TarReader &tar);
// Work array of n values for the current entry: n must be one that the
// entry can hold (TarIOError otherwise, as the read would fail).
template <class T>
void rtask_size(rtask_state &st, zolmafmt_array<T> &a, int64_t n);

// The array header of the current entry, checked (see
// rtask_read_matrix_header).
rtask_matrix rtask_header_of(rtask_state &st, uint8_t kind, uint8_t elemtype, uint32_t indextype,
                             int64_t rows, int64_t cols);
// Takes the next entry, which must be the named member of a group.
void rtask_member(rtask_state &st, std::string_view name);
// Counts that divide a list of total elements into runs must be
// non-negative and add up to at most the total; ZLM_RES_ERR_TASK_INVALID
// otherwise.
template <class T>
void rtask_checkruns(rtask_state &st, const T *counts, int64_t n, int64_t total);

// The handlers of the conic, semidefinite and affine groups; each starts at
// the group's first entry and leaves the state at the first entry after it.
void rtask_read_matrixstore(rtask_state &st);
void rtask_read_qcone(rtask_state &st);
void rtask_read_barvar(rtask_state &st);
void rtask_read_barcoef(rtask_state &st, bool objective);
void rtask_read_f(rtask_state &st);
void rtask_read_g(rtask_state &st);
void rtask_read_barf(rtask_state &st);
void rtask_read_domain(rtask_state &st);
void rtask_read_djc(rtask_state &st);
void rtask_read_acc(rtask_state &st);

// Reads n values of the current entry into a. The count must fit the
// entry's size; the entry's size is itself only a promise of the archive, so
// the array grows with the values that actually arrive (1 MiB first, then
// doubling) and a short archive ends the read before memory in proportion to
// a bare count is taken.
template <class T>
void rtask_read_values(rtask_state &st, zolmafmt_array<T> &a, int64_t n, bool swap)
{
  const uint64_t limit = st.entry ? st.entry->size : 0;
  if (n < 0 || static_cast<uint64_t>(n) > limit / sizeof(T))
    throw ZLM::tarfile::TarIOError("src/zolma/zolmartask", __LINE__);
  constexpr int64_t first = (int64_t{1} << 20) / static_cast<int64_t>(sizeof(T));
  a.resize(std::min(n, first));
  for (int64_t have = 0; have < n;) {
    if (have == a.size()) a.grow(std::min(n, 2 * have));
    const int64_t piece = a.size() - have;
    T *at = a.data() + have;
    if constexpr (sizeof(T) == 8 && std::is_floating_point_v<T>)
      rtask_read_array8(st.tar, at, piece, swap);
    else if constexpr (sizeof(T) == 8)
      rtask_read_array8i(st.tar, at, piece, swap);
    else if constexpr (sizeof(T) == 4)
      rtask_read_array4(st.tar, at, piece, swap);
    else
      st.tar.read_exact(at, static_cast<uint64_t>(piece));
    have += piece;
  }
}

template <class T>
void rtask_checkruns(rtask_state &st, const T *counts, int64_t n, int64_t total)
{
  int64_t sum = 0;
  for (int64_t k = 0; k < n; ++k) {
    if (counts[k] < 0 || counts[k] > total - sum)
      rtask_invalid(st.task, "src/zolma/zolmartask", __LINE__);
    sum += counts[k];
  }
}

#endif
