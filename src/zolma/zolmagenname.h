// Names generated from a template for the elements of a row-major array of
// shape dims: each placeholder of the template is replaced by the element's
// index along one axis, or by the name given for that index when the axis
// has names. Placeholders: "%{}" is axis 0; '%' followed by the longest run
// of decimal digits is the axis of that number (no digits: axis 0). There
// is no escape: "%%" is two placeholders of axis 0.
//
// The generator checks everything when it is built and throws the typed
// exceptions below; the exported ZLM_generate*names functions turn them
// into response codes.
#ifndef ZOLMA_ZOLMA_ZOLMAGENNAME_H
#define ZOLMA_ZOLMA_ZOLMAGENNAME_H

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "zolma/zolmaerror.h"

namespace ZLM {

// A bad placeholder; position is the byte offset in the template.
class FormatString : public std::runtime_error {
public:
  explicit FormatString(int64_t position)
      : std::runtime_error("invalid format string"), position_(position)
  {
  }
  int64_t position() const noexcept { return position_; }

private:
  int64_t position_;
};

// The product of the extents exceeds the largest 64-bit signed integer.
class DimensionProductOverflow : public std::runtime_error {
public:
  DimensionProductOverflow() : std::runtime_error("dimension product overflow") {}
};

// A negative extent.
class DimensionSpec : public std::runtime_error {
public:
  DimensionSpec() : std::runtime_error("invalid dimension specification") {}
};

// Named axes out of range or order, or names that do not match them.
class AxisNameSpec : public std::runtime_error {
public:
  AxisNameSpec() : std::runtime_error("invalid axis name specification") {}
};

class NameGenerator {
public:
  // fmt and names are borrowed and must outlive the generator. The names
  // of axis a (when a is listed in namedaxisidxs, strictly increasing) are
  // dims[a] consecutive entries of names, the axes in the listed order.
  NameGenerator(const char *fmt, int32_t ndims, const int32_t *dims, int32_t numnamedaxis,
                const int32_t *namedaxisidxs, int64_t numnames, const char *const *names);

  // The name of element k, 0 <= k < totalsize(); valid until the next call.
  const char *name(int64_t k);
  int64_t totalsize() const noexcept { return total_; }

private:
  void parseshape(int32_t ndims, const int32_t *dims);
  void parseaxes(int32_t numnamedaxis, const int32_t *namedaxisidxs, int64_t numnames);
  void parsetemplate();
  void appendliteral(size_t segment);

  const char *fmt_;
  std::vector<int32_t> axes_;    // axis of each placeholder, in template order
  std::vector<int64_t> bounds_;  // 0, start and end of each placeholder, length
  std::vector<int32_t> dims_;
  std::vector<int64_t> offsets_;  // first name of each axis, -1 without names
  std::vector<int64_t> index_;    // scratch: the element's index per axis
  const char *const *names_;
  int64_t total_ = 1;
  std::string buffer_;
};

}  // namespace ZLM

#endif
