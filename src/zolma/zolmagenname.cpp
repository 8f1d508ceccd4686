// Generated names (see zolmagenname.h): the generator and the six exported
// functions that name variables, constraints, matrix variables, cones,
// affine conic and disjunctive constraints with it.
//
// Each function checks the task, builds the generator, checks the request
// (dense: num equals the shape's size; sparse: num at most the size and
// every element index inside the shape) and then stores the names one by
// one with the put-name function of the item kind; a put that fails stops
// the loop (names stored before it stay). Nothing is written to the
// standard output.
#include "zolma/zolmagenname.h"

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "zolma/messages/resreport.h"
#include "zolma/zolmaframe.h"
#include "zolma/zolmatask.h"

namespace ZLM {

// The order of the three steps matters: the axis check and the template both need the shape. fmt
// and names are kept as pointers, not copied, so they must outlive the generator.
NameGenerator::NameGenerator(const char *fmt, int32_t ndims, const int32_t *dims,
                             int32_t numnamedaxis, const int32_t *namedaxisidxs, int64_t numnames,
                             const char *const *names)
    : fmt_(fmt), names_(numnamedaxis >= 1 ? names : nullptr)
{
  parseshape(ndims, dims);
  parseaxes(numnamedaxis, namedaxisidxs, numnames);
  parsetemplate();
}

// Total size = product of the extents, tested for overflow before each
// multiplication by a non-zero extent.
void NameGenerator::parseshape(int32_t ndims, const int32_t *dims)
{
  // Tested before assign, which would get a reversed range. This exception has no handler of its
  // own in generate and ends there as the unknown error.
  if (ndims < 0) throw std::invalid_argument("negative number of dimensions");
  dims_.assign(dims, dims + ndims);
  // An offset of -1 marks an axis without names, whose index is written as a number.
  offsets_.assign(ndims, -1);
  index_.assign(ndims, 0);
  // A shape without dimensions keeps this 1 and so has a single element.
  total_ = 1;
  for (const int32_t e : dims_) {
    if (e < 0) throw DimensionSpec();
    // A zero extent empties the shape and skips the division below. The loop goes on so that a
    // later negative extent is still refused.
    if (e == 0) {
      total_ = 0;
      continue;
    }
    // Dividing tests the product without forming it: with total_ at 2^62 and e = 2 the quotient is
    // 2^62 - 1, which is below total_, so the product 2^63 is refused.
    if (INT64_MAX / e < total_) throw DimensionProductOverflow();
    total_ *= e;
  }
}

void NameGenerator::parseaxes(int32_t numnamedaxis, const int32_t *namedaxisidxs, int64_t numnames)
{
  if (numnamedaxis < 1) return;
  const int32_t ndims = static_cast<int32_t>(dims_.size());
  // The axes must be strictly increasing, which also rules out duplicates; testing the first
  // against 0 and the last against ndims then bounds them all.
  if (namedaxisidxs[0] < 0) throw AxisNameSpec();
  for (int32_t k = 1; k < numnamedaxis; ++k)
    if (namedaxisidxs[k] <= namedaxisidxs[k - 1]) throw AxisNameSpec();
  if (namedaxisidxs[numnamedaxis - 1] >= ndims) throw AxisNameSpec();
  // names is one flat list, axis after axis. With dims {2, 3, 4} and named axes {0, 2} it must
  // hold 6 names: axis 0 gets offset 0, axis 2 gets offset 2, and axis 1 keeps -1.
  int64_t sum = 0;
  for (int32_t k = 0; k < numnamedaxis; ++k) sum += dims_[namedaxisidxs[k]];
  if (numnames != sum) throw AxisNameSpec();
  int64_t offset = 0;
  for (int32_t k = 0; k < numnamedaxis; ++k) {
    offsets_[namedaxisidxs[k]] = offset;
    offset += dims_[namedaxisidxs[k]];
  }
}

// Cuts the template into literal segments, stored as start and end pairs in bounds_, with one
// entry of axes_ for each placeholder between them. "x%0_%1" gives bounds 0, 1, 3, 4, 6, 6 and
// axes 0, 1: the literals "x", "_" and an empty one.
void NameGenerator::parsetemplate()
{
  const int64_t ndims = static_cast<int64_t>(dims_.size());
  const int64_t len = static_cast<int64_t>(std::strlen(fmt_));
  bounds_.push_back(0);
  for (int64_t i = 0; i < len; ++i) {
    if (fmt_[i] != '%') continue;
    int64_t end = i + 1;
    int64_t axis = 0;
    if (fmt_[end] == '{') {
      // "%{}" stands for axis 0 and nothing may be between the braces. Reading one character past
      // the brace stays within the string, at worst on its terminator.
      if (fmt_[end + 1] != '}' || ndims == 0) throw FormatString(i + 2);
      end += 2;
    } else {
      while (fmt_[end] >= '0' && fmt_[end] <= '9') {
        // The cap keeps a long run of digits from overflowing; since ndims is a 32-bit count, a
        // capped axis is still refused below. Without digits the axis stays 0.
        axis = std::min<int64_t>(axis * 10 + (fmt_[end] - '0'), INT32_MAX);
        ++end;
      }
      // A shape without dimensions refuses every placeholder here, even a bare one. The position
      // counts from 1 and points at the percent sign.
      if (axis >= ndims) throw FormatString(i + 1);
    }
    axes_.push_back(static_cast<int32_t>(axis));
    bounds_.push_back(i);
    bounds_.push_back(end);
    // The loop's increment then lands on end, so a placeholder that follows directly is not
    // missed.
    i = end - 1;
  }
  // Closes the last segment, so there is always one literal more than there are placeholders.
  bounds_.push_back(len);
}

void NameGenerator::appendliteral(size_t segment)
{
  buffer_.append(fmt_ + bounds_[2 * segment], fmt_ + bounds_[2 * segment + 1]);
}

// Splits k into one index per axis, the last axis running fastest: with dims {2, 3}, k = 4 gives
// the indices (1, 1). k must lie in [0, totalsize()), which also rules out a zero extent as
// divisor. The returned text lives in buffer_ and lasts until the next call.
const char *NameGenerator::name(int64_t k)
{
  for (size_t a = dims_.size(); a-- > 0;) {
    index_[a] = k % dims_[a];
    k /= dims_[a];
  }
  buffer_.clear();
  appendliteral(0);
  for (size_t p = 0; p < axes_.size(); ++p) {
    const int32_t a = axes_[p];
    if (offsets_[a] >= 0) {
      // With the offsets of dims {2, 3, 4} and named axes {0, 2}, index 1 on axis 2 picks
      // names_[3].
      buffer_.append(names_[offsets_[a] + index_[a]]);
    } else {
      // A 64-bit number takes at most 20 characters with its sign, so 24 leave room for the
      // terminator.
      char digits[24];
      std::snprintf(digits, sizeof digits, "%" PRId64, index_[a]);
      buffer_.append(digits);
    }
    appendliteral(p + 1);
  }
  return buffer_.c_str();
}

}  // namespace ZLM

namespace {

// Names element elem(i) of the generator for item sub[i], i < num.
template <class Index, class Put, class Elem>
void storenames(ZLM::NameGenerator &gen, int64_t num, const Index *sub, Elem elem, Put put)
{
  // Each name is handed to put before the next one overwrites the buffer. A failing put raises its
  // code, which generate catches and returns.
  for (int64_t i = 0; i < num; ++i) zolmaerror_check(put(sub[i], gen.name(elem(i))));
}

template <class Index, class Put>
int32_t generate(zlmtaskt *task, int64_t num, const Index *sub, const char *fmt, int32_t ndims,
                 const int32_t *dims, const int64_t *sp, int32_t numnamedaxis,
                 const int32_t *namedaxisidxs, int64_t numnames, const char *const *names, Put put)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  // The count of 1 makes fmt required in each call, while the arrays below are required only when
  // their own count is positive.
  if (const int32_t r = zolmaframe_checkarrays(task, 1, {{fmt, "fmt"}})) return r;
  if (const int32_t r = zolmaframe_checkarrays(task, num, {{sub, "sub"}})) return r;
  if (const int32_t r = zolmaframe_checkarrays(task, ndims, {{dims, "dims"}})) return r;
  if (const int32_t r =
          zolmaframe_checkarrays(task, numnamedaxis, {{namedaxisidxs, "namedaxisidxs"}}))
    return r;
  // Follows numnames alone, so a positive count needs the array even when no axis is named.
  if (const int32_t r = zolmaframe_checkarrays(task, numnames, {{names, "names"}})) return r;
  const char *f = __FILE__;
  try {
    ZLM::NameGenerator gen(fmt, ndims, dims, numnamedaxis, namedaxisidxs, numnames, names);
    const int64_t total = gen.totalsize();
    if (!sp) {
      // Without sp, item sub[i] gets the name of element i, so the counts must match exactly: dims
      // {2, 3} need num = 6.
      if (num != total)
        return resreport_err_mismatching_dimension(f, __LINE__, task, "num", "dims");
      storenames(
          gen, num, sub, [](int64_t i) { return i; }, put);
      return ZLM_RES_OK;
    }
    if (num > total) return resreport_err_sparsity_specification(f, __LINE__, task);
    // All positions are tested before the first name is stored, so a bad one changes nothing.
    // Repeated positions pass and give several items the same name.
    for (int64_t i = 0; i < num; ++i)
      if (sp[i] < 0 || sp[i] >= total)
        return resreport_err_sparsity_specification(f, __LINE__, task);
    storenames(
        gen, num, sub, [sp](int64_t i) { return sp[i]; }, put);
    return ZLM_RES_OK;
  } catch (const ZLM::ZolmaError &e) {
    // The code was reported where it arose, so it is returned without a second report.
    return e.code();
  } catch (const ZLM::FormatString &e) {
    const int64_t position = std::min<int64_t>(e.position(), INT32_MAX);
    return resreport_err_format_string(f, __LINE__, task, fmt, static_cast<int32_t>(position),
                                       "format");
  } catch (const ZLM::DimensionProductOverflow &) {
    return resreport_err_shape_is_too_large(f, __LINE__, task, "dims");
  } catch (const ZLM::DimensionSpec &) {
    return resreport_err_dimension_specification(f, __LINE__, task, "dims");
  } catch (const ZLM::AxisNameSpec &) {
    return resreport_err_axis_name_specification(f, __LINE__, task);
  } catch (...) {
    // Takes what has no handler above, such as exhausted memory or a negative ndims, so that no
    // exception leaves the exported functions.
    return resreport_err_unknown(f, __LINE__, task);
  }
}

}  // namespace

// subj is not range-checked on the way; an index ZLM_putvarname refuses ends the run with its
// code.
ZLMrescodee ZLM_generatevarnames(ZLMtask_t task, ZLMint32t num, const ZLMint32t *subj,
                                 const char *fmt, ZLMint32t ndims, const ZLMint32t *dims,
                                 const ZLMint64t *sp, ZLMint32t numnamedaxis,
                                 const ZLMint32t *namedaxisidxs, ZLMint64t numnames,
                                 const char *const *names)
{
  return generate(task, num, subj, fmt, ndims, dims, sp, numnamedaxis, namedaxisidxs, numnames,
                  names, [task](int32_t j, const char *n) { return ZLM_putvarname(task, j, n); });
}

ZLMrescodee ZLM_generateconnames(ZLMtask_t task, ZLMint32t num, const ZLMint32t *subi,
                                 const char *fmt, ZLMint32t ndims, const ZLMint32t *dims,
                                 const ZLMint64t *sp, ZLMint32t numnamedaxis,
                                 const ZLMint32t *namedaxisidxs, ZLMint64t numnames,
                                 const char *const *names)
{
  return generate(task, num, subi, fmt, ndims, dims, sp, numnamedaxis, namedaxisidxs, numnames,
                  names, [task](int32_t i, const char *n) { return ZLM_putconname(task, i, n); });
}

ZLMrescodee ZLM_generatebarvarnames(ZLMtask_t task, ZLMint32t num, const ZLMint32t *subj,
                                    const char *fmt, ZLMint32t ndims, const ZLMint32t *dims,
                                    const ZLMint64t *sp, ZLMint32t numnamedaxis,
                                    const ZLMint32t *namedaxisidxs, ZLMint64t numnames,
                                    const char *const *names)
{
  return generate(task, num, subj, fmt, ndims, dims, sp, numnamedaxis, namedaxisidxs, numnames,
                  names,
                  [task](int32_t j, const char *n) { return ZLM_putbarvarname(task, j, n); });
}

ZLMrescodee ZLM_generateconenames(ZLMtask_t task, ZLMint32t num, const ZLMint32t *subk,
                                  const char *fmt, ZLMint32t ndims, const ZLMint32t *dims,
                                  const ZLMint64t *sp, ZLMint32t numnamedaxis,
                                  const ZLMint32t *namedaxisidxs, ZLMint64t numnames,
                                  const char *const *names)
{
  return generate(task, num, subk, fmt, ndims, dims, sp, numnamedaxis, namedaxisidxs, numnames,
                  names, [task](int32_t k, const char *n) { return ZLM_putconename(task, k, n); });
}

// num and sub are 64-bit here, so Index becomes int64_t and the indices reach the put function
// without narrowing.
ZLMrescodee ZLM_generateaccnames(ZLMtask_t task, ZLMint64t num, const ZLMint64t *sub,
                                 const char *fmt, ZLMint32t ndims, const ZLMint32t *dims,
                                 const ZLMint64t *sp, ZLMint32t numnamedaxis,
                                 const ZLMint32t *namedaxisidxs, ZLMint64t numnames,
                                 const char *const *names)
{
  return generate(task, num, sub, fmt, ndims, dims, sp, numnamedaxis, namedaxisidxs, numnames,
                  names, [task](int64_t k, const char *n) { return ZLM_putaccname(task, k, n); });
}

// sub selects the items and sp the elements whose names they get: with dims {2, 3}, fmt "d%0_%1",
// sub {7} and sp {4}, item 7 is named "d1_1".
ZLMrescodee ZLM_generatedjcnames(ZLMtask_t task, ZLMint64t num, const ZLMint64t *sub,
                                 const char *fmt, ZLMint32t ndims, const ZLMint32t *dims,
                                 const ZLMint64t *sp, ZLMint32t numnamedaxis,
                                 const ZLMint32t *namedaxisidxs, ZLMint64t numnames,
                                 const char *const *names)
{
  return generate(task, num, sub, fmt, ndims, dims, sp, numnamedaxis, namedaxisidxs, numnames,
                  names, [task](int64_t k, const char *n) { return ZLM_putdjcname(task, k, n); });
}
