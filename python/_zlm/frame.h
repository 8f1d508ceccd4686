// The generated-method frame: rows that describe a method by the C function
// it calls, and the one routine that runs every such method.
//
// A row names a ZLM_ function and gives one token per parameter after the
// handle, in the function's order (the Python arguments follow the same
// order):
//
//   name           a Python scalar passed on (int, int64, double or str)
//   -name          a Python int that the C function does not take
//   >name          a scalar output; the outputs form the result member
//   name[req]flags an array; req is its required count (empty: none)
//   #a,b,...       the count of the length group of arrays a, b, ...:
//                  the length of the first of them that is given
//   =expr          a value computed from the other arguments
//   *name[size]    a text output into a bytearray of size bytes
//   %name          the size of the text output name
//   @name          a list of texts given as offsets and a byte buffer
//                  (two Python arguments); #name is their number
//
// Array flags: ! enumeration values (None refused, own short message),
// ? the C function accepts no array (None passes a null pointer),
// & stays a memory view in the bytearray form, ~ an input given as a
// bytearray in the bytearray form. An array without ? given as None is
// taken as empty: it is refused when its required count is positive.
//
// Expressions: numbers, scalar arguments, + - * and cond?a:b, a count
// function of the library as fname(args) or fname(args):k (its k-th output),
// and len(x), sum(x), group(x) (the count of the group of array x),
// max(a,b), ends(b,e,n) (the largest end among the
// ranges b[k]..e[k] for k < n), spans(s,c,n) (the same for the ranges of
// c[k] elements from s[k]), visited(b,e,m,n) (the sum of m[p] over the
// positions p of the ranges b[k]..e[k]).
#pragma once

#include "objects.h"
#include "signature.h"

#include <cstddef>
#include <string>
#include <vector>

namespace zlmpy {

enum form_flags : unsigned { view_form = 1, bytearray_form = 2 };

struct row {
    fn_entry fn;
    const char* cname;  // the C function's name without "ZLM_"
    const char* params;
    unsigned forms;
};

struct row_table {
    const row* rows;
    std::size_t count;
};

// Forms of a row: the caller-array form, the bytearray form or both.
namespace forms {
constexpr unsigned V = view_form, B = bytearray_form, VB = view_form | bytearray_form;
}

#define ZLMPY_ROW(name, params, forms) {::zlmpy::entry_of<ZLMPY_FN(name)>(), #name, params, forms}

// The families of generated methods.
extern const row_table env_rows, size_rows, matrix_rows, bound_rows, quadratic_rows,
    objective_rows, parameter_rows, name_rows, afe_rows, domain_rows, acc_rows, djc_rows,
    cone_rows, semidefinite_rows, sdpterm_rows, barf_rows, sdpsolution_rows, vector_rows,
    solution_rows, status_rows, optimize_rows;

// Builds the generated methods of both types from the rows. Returns false
// with a Python exception set when a row is malformed; the tables are built
// once and then kept for the life of the process.
bool build_generated_methods();
// The generated methods of each type, sorted by name (not terminated).
const std::vector<PyMethodDef>& generated_env_methods();
const std::vector<PyMethodDef>& generated_task_methods();
// The C functions of the rows that the library does not declare.
std::vector<std::string> missing_functions();

}  // namespace zlmpy
