// Shared frame of the diagnostic entries (analyzers, sensitivity, reports,
// the dual problem and the repair): the work of an exported entry runs inside
// one guard that turns what it raises into a response code, so that no
// exception passes the C boundary. A raised response code (already reported
// where it was detected) passes unchanged, memory exhaustion becomes
// ZLM_RES_ERR_SPACE and anything else ZLM_RES_ERR_UNKNOWN, each reported on
// the task.
#ifndef ZOLMA_ZOLMA_ZOLMADIAG_H
#define ZOLMA_ZOLMA_ZOLMADIAG_H

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "zolma.h"
#include "zolma/zolmabuf.h"

#include "zolma/resreport.h"
#include "zolma/zolmagenname.h"

struct zlmtaskt;

template <class Work>
int32_t zolmadiag_guard(zlmtaskt *task, Work &&work)
{
  try {
    return work();
  } catch (const ZLM::ZolmaError &e) {
    return e.code();
  } catch (const std::bad_alloc &) {
    return resreport_err_space(__FILE__, __LINE__, task);
  } catch (...) {
    return resreport_err_unknown(__FILE__, __LINE__, task);
  }
}

// The value of a string parameter of the task ("" when it holds no text).
inline std::string zolmadiag_strparam(zlmtaskt *task, int32_t which)
{
  int32_t len = 0;
  ZLM_getstrparam(task, which, 0, &len, nullptr);
  std::vector<char> buffer(static_cast<size_t>(len) + 2, '\0');
  ZLM_getstrparam(task, which, len + 1, &len, buffer.data());
  return std::string(buffer.data());
}

// Raises a non-zero response code as ZLM::ZolmaError.
inline void zolmadiag_check(int32_t code)
{
  if (code != 0) throw ZLM::ZolmaError(code);
}

// A per-item working array of n elements (4 or 8 bytes each) from the task's
// buffer pool, zero-filled, given back when it goes out of scope; when the
// pool cannot supply it, ZLM_RES_ERR_SPACE is reported and raised.
template <class T>
class zolmadiag_array {
public:
  zolmadiag_array(zlmtaskt *task, int64_t n) : task_(task), n_(n)
  {
    int32_t r = 0;
    zolmabuf_gett(__FILE__, __LINE__, task, n, 1, &data_, &r);
    zolmadiag_check(r);
  }
  ~zolmadiag_array() { zolmabuf_releaset(task_, 0, &data_); }
  zolmadiag_array(const zolmadiag_array &) = delete;
  zolmadiag_array &operator=(const zolmadiag_array &) = delete;

  T &operator[](int64_t k) { return data_[k]; }
  const T &operator[](int64_t k) const { return data_[k]; }
  T *data() { return data_; }
  const T *data() const { return data_; }
  int64_t size() const { return n_; }

private:
  zlmtaskt *task_;
  T *data_ = nullptr;
  int64_t n_;
};

#endif
