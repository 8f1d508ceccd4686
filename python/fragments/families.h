// The kernel families of the `fragments` module: each family file defines
// its kernels and one table of them with their "_c_closure_N" numbers.
#pragma once

#include "frame.h"

namespace fragments {

extern const kernel_family linked_list_kernels;   // doubly linked lists of nodes
extern const kernel_family triplet_kernels;       // triplets and dense blocks
extern const kernel_family key_list_kernels;      // sorted key lists
extern const kernel_family shape_kernels;         // shapes and subscripts
extern const kernel_family row_pointer_kernels;   // row-pointer arrays
extern const kernel_family affine_build_kernels;  // building affine expressions

// Shapes and index maps of multi-dimensional index sets.
extern const kernel_family stride_position_kernels;  // strides, positions, index checks
extern const kernel_family shape_vector_kernels;     // shape reductions, fills, copies
extern const kernel_family index_map_kernels;        // scatters, boxes, axis permutations
extern const kernel_family symmetric_map_kernels;    // symmetric pairs, triangles, transposes
extern const kernel_family stacked_row_kernels;      // stacked rows, constraint lists
extern const kernel_family param_row_kernels;        // parameterized-row store
extern const kernel_family element_map_kernels;      // conic and semidefinite element maps
extern const kernel_family result_stack_kernels;     // result-stack writes, range clearing
extern const kernel_family sparse_sort_kernels;      // counting sorts, merges, groupings
extern const kernel_family concat_repeat_kernels;    // concatenation, repetition, stacking
extern const kernel_family bound_block_kernels;      // bound blocks, triplet merges
extern const kernel_family index_list_kernels;       // native and variable index lists
extern const kernel_family multi_index_kernels;      // multi-index tables, steps, searches

}  // namespace fragments
