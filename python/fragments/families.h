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
// work-stack kernels: products, rearrangements, programs, index sets
extern const kernel_family matrix_diagonal_kernels;    // diagonals of sparse-matrix products
extern const kernel_family stacked_index_check_kernels;         // strides and index-list checks
extern const kernel_family stacked_copy_kernels;         // copies, fills and gathers on the stacks
extern const kernel_family concatenation_kernels;      // concatenation of expressions
extern const kernel_family rearrangement_kernels;      // repetitions, transposes, axis permutations
extern const kernel_family selection_kernels;          // slices and picks of expressions
extern const kernel_family term_order_kernels;         // term orders and merging of terms
extern const kernel_family program_rewriter_kernels;   // rewriting of programs, compaction
extern const kernel_family parameter_product_kernels;  // products with parameter matrices
extern const kernel_family parameter_scaling_kernels;  // left, element-wise and scaling products
extern const kernel_family index_set_kernels;          // box and range selection, pattern transpose

}  // namespace fragments
