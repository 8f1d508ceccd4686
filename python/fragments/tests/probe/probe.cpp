// A test-only extension module that runs the kernel frame on the argument
// and result forms that the kernels of `fragments` do not all use yet: 2-D
// arrays, sequences of int32 arrays, required arrays, int64 and mixed tuple
// results, division and scratch memory.
#include "frame.h"

namespace probe {
using namespace fragments;

// (sum of all elements, rows, cols) of a 2-D int32 array.
std::tuple<std::int64_t, std::int64_t, std::int64_t> sum_grid(in_i32_2d<"grid"> grid)
{
    std::int64_t sum = 0;
    for (std::int64_t r = 0; r < grid.rows(); ++r) {
        for (std::int64_t c = 0; c < grid.cols(); ++c) {
            sum += grid(r, c);
        }
    }
    return {sum, grid.rows(), grid.cols()};
}

// grid(r, c) = 10 r + c for every element.
void number_grid(out_f64_2d<"grid"> grid)
{
    for (std::int64_t r = 0; r < grid.rows(); ++r) {
        for (std::int64_t c = 0; c < grid.cols(); ++c) {
            grid(r, c) = static_cast<double>(10 * r + c);
        }
    }
}

// (number of entries, number of absent entries, sum of every element).
std::tuple<std::int32_t, std::int32_t, std::int64_t> sum_list(in_i32_list<"shapes"> shapes)
{
    std::int32_t absent = 0;
    std::int64_t sum = 0;
    for (std::int64_t k = 0; k < shapes.size(); ++k) {
        const auto& e = shapes[k];
        absent += e.present() ? 0 : 1;
        for (std::int64_t i = 0; i < e.size(); ++i) {
            sum += e[i];
        }
    }
    return {static_cast<std::int32_t>(shapes.size()), absent, sum};
}

std::int64_t size_of_required(in_i64<"rshape", required> rshape)
{
    return rshape.size();
}

std::tuple<std::int64_t, std::int64_t> divide(std::int64_t a, std::int64_t b)
{
    return {quotient(a, b, "b"), remainder(a, b, "b")};
}

std::tuple<std::int32_t, std::int32_t> divide32(std::int32_t a, std::int32_t b)
{
    return {quotient(a, b, "b"), remainder(a, b, "b")};
}

// Fills a scratch block of n elements with 0 .. n-1 and reads element k.
std::int64_t scratch_element(std::int64_t n, std::int64_t k)
{
    scratch<std::int64_t> work(n, "work");
    for (std::int64_t i = 0; i < work.size(); ++i) {
        work[i] = i;
    }
    return work[k];
}

std::tuple<std::int32_t, std::int64_t, bool> echo(std::int32_t i, std::int64_t l, bool p, double d)
{
    return {i, l + static_cast<std::int64_t>(d), p};
}

PyMethodDef methods[] = {
    {"sum_grid", method<sum_grid>, METH_VARARGS, ""},
    {"number_grid", method<number_grid>, METH_VARARGS, ""},
    {"sum_list", method<sum_list>, METH_VARARGS, ""},
    {"size_of_required", method<size_of_required>, METH_VARARGS, ""},
    {"divide", method<divide>, METH_VARARGS, ""},
    {"divide32", method<divide32>, METH_VARARGS, ""},
    {"scratch_element", method<scratch_element>, METH_VARARGS, ""},
    {"echo", method<echo>, METH_VARARGS, ""},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef definition = {PyModuleDef_HEAD_INIT, "fragments_probe", "", 0, methods,
                          nullptr, nullptr, nullptr, nullptr};

}  // namespace probe

PyMODINIT_FUNC PyInit_fragments_probe(void)
{
    return PyModuleDef_Init(&probe::definition);
}
