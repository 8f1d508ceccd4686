// Shared helpers of the diagnostic entries (analyzers, sensitivity, reports,
// the dual problem and the repair): string parameters, pooled working arrays
// and the small vectors of their tables. Their exported entries run inside
// the guard of the task layer's error frame (zolma/zolmaerror.h).
#ifndef ZOLMA_ZOLMA_ZOLMADIAG_H
#define ZOLMA_ZOLMA_ZOLMADIAG_H

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "zolma.h"
#include "zolma/zolmabuf.h"

#include "zolma/messages/resreport.h"
#include "zolma/zolmaerror.h"
#include "zolma/zolmagenname.h"

struct zlmtaskt;

// The value of a string parameter of the task ("" when it holds no text).
inline std::string zolmadiag_strparam(zlmtaskt *task, int32_t which)
{
  int32_t len = 0;
  ZLM_getstrparam(task, which, 0, &len, nullptr);
  std::vector<char> buffer(static_cast<size_t>(len) + 2, '\0');
  ZLM_getstrparam(task, which, len + 1, &len, buffer.data());
  return std::string(buffer.data());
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
    zolmaerror_check(r);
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
