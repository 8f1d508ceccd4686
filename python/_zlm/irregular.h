// The irregular generated methods, written by hand with the frame's rules:
// the sparse Cholesky factorization (outputs allocated by the library) and
// the batch optimization of a list of tasks.
#pragma once

#include "objects.h"

#include <vector>

namespace zlmpy {

// The irregular Env methods whose C functions the library declares.
std::vector<PyMethodDef> irregular_env_methods();

}  // namespace zlmpy
