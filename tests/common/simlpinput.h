// The simplex engine's input record over a column-wise problem whose arrays
// the caller keeps alive for as long as the record is used.
#pragma once

#include <cstdint>
#include <vector>

#include "simng/lopro.h"

namespace zolmatest {

inline simlp_input simlpinput(int32_t m, const std::vector<int64_t> &colptr,
                              const std::vector<int32_t> &sub, const std::vector<double> &val,
                              const std::vector<double> &c, const std::vector<double> &b,
                              const std::vector<double> &bl, const std::vector<double> &bu)
{
  simlp_input in;
  in.m = m;
  in.n = static_cast<int32_t>(colptr.size()) - 1;
  in.colptr = colptr.data();
  in.sub = sub.data();
  in.val = val.data();
  in.c = c.data();
  in.b = b.data();
  in.bl = bl.data();
  in.bu = bu.data();
  return in;
}

}  // namespace zolmatest
