// The `fragments` extension module: its definition, its method table and its
// initialization. The module keeps no state; every method is a kernel of one
// of the families, registered under each of its "_c_closure_N" names, and the
// table lists the names in descending order. A name claimed by two kernels, or
// outside 0 .. 656, makes the import fail with SystemError.
#include "families.h"

#include <cstdio>

namespace fragments {
namespace {

constexpr int name_count = 657;

const kernel_family* const families[] = {
    &linked_list_kernels, &triplet_kernels,     &key_list_kernels,
    &shape_kernels,       &row_pointer_kernels, &affine_build_kernels,
    &dense_pattern_kernels,
    &stack_copy_kernels,
    &symmetrize_kernels,
    &triangle_kernels,
    &shape_range_kernels,
    &dense_sum_kernels,
    &sparse_merge_kernels,
    &axis_sum_kernels,
    &off_diagonal_kernels,
    &pair_sum_kernels,
    &matrix_variable_kernels,
    &variable_matrix_kernels,
    &row_group_kernels,
    &triplet_check_kernels,
    &extent_utility_kernels,
    &transposed_product_kernels,
    &constant_scaling_kernels,
    // shapes and index maps
    &stride_position_kernels,
    &shape_vector_kernels,
    &index_map_kernels,
    &symmetric_map_kernels,
    &stacked_row_kernels,
    &param_row_kernels,
    &element_map_kernels,
    &result_stack_kernels,
    &sparse_sort_kernels,
    &concat_repeat_kernels,
    &bound_block_kernels,
    &index_list_kernels,
    &multi_index_kernels,
    // work-stack kernels: products, rearrangements, programs, index sets
    &matrix_diagonal_kernels,
    &stacked_index_check_kernels,
    &stacked_copy_kernels,
    &concatenation_kernels,
    &rearrangement_kernels,
    &selection_kernels,
    &term_order_kernels,
    &program_rewriter_kernels,
    &parameter_product_kernels,
    &parameter_scaling_kernels,
    &index_set_kernels,
};

// The method table, built once from the family tables.
struct method_table {
    std::array<std::array<char, 24>, name_count> names{};
    std::vector<PyMethodDef> methods;
    const char* fault = nullptr;  // why the table could not be built
    char fault_text[96] = {};
};

method_table build_table()
{
    method_table t;
    std::array<PyCFunction, name_count> by_number{};
    for (const kernel_family* family : families) {
        for (const kernel_entry& k : *family) {
            for (int i = 0; i < k.names.count; ++i) {
                const int n = k.names.number[static_cast<std::size_t>(i)];
                if (n < 0 || n >= name_count || by_number[static_cast<std::size_t>(n)] != nullptr) {
                    std::snprintf(t.fault_text, sizeof t.fault_text,
                                  "fragments: kernel name _c_closure_%d is invalid or taken twice", n);
                    t.fault = t.fault_text;
                    return t;
                }
                by_number[static_cast<std::size_t>(n)] = k.function;
            }
        }
    }
    for (int n = name_count - 1; n >= 0; --n) {
        const auto u = static_cast<std::size_t>(n);
        if (by_number[u] == nullptr) {
            continue;
        }
        std::snprintf(t.names[u].data(), t.names[u].size(), "_c_closure_%d", n);
        t.methods.push_back({t.names[u].data(), by_number[u], METH_VARARGS, ""});
    }
    t.methods.push_back({nullptr, nullptr, 0, nullptr});
    return t;
}

const method_table& table()
{
    static const method_table t = build_table();
    return t;
}

}  // namespace

// The execution slot: the module needs no set-up.
extern "C" int fragments_exec_slot(PyObject* /*module*/)
{
    return 0;
}

namespace {

PyModuleDef_Slot module_slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(&fragments_exec_slot)},
#if defined(Py_GIL_DISABLED) && defined(Py_mod_gil)
    {Py_mod_gil, Py_MOD_GIL_NOT_USED},
#endif
    {0, nullptr},
};

PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT,
    "fragments",  // m_name
    "",           // m_doc: empty, not absent
    0,            // m_size: no per-module state
    nullptr,      // m_methods: set from the kernel table
    module_slots,
    nullptr,      // m_traverse
    nullptr,      // m_clear
    nullptr,      // m_free
};

}  // namespace
}  // namespace fragments

PyMODINIT_FUNC PyInit_fragments(void)
{
    using namespace fragments;
    const method_table& t = table();
    if (t.fault != nullptr) {
        PyErr_SetString(PyExc_SystemError, t.fault);
        return nullptr;
    }
    module_definition.m_methods = const_cast<PyMethodDef*>(t.methods.data());
    return PyModuleDef_Init(&module_definition);
}
