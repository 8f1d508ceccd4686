  #  include "low/low.h"
#include "top/top.h"
#include "fmt/format.h"
