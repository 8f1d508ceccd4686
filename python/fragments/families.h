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
extern const kernel_family dense_pattern_kernels;        // dense matrices, permutations, pattern checks
extern const kernel_family stack_copy_kernels;           // stack pushes, copies and range reductions
extern const kernel_family symmetrize_kernels;           // five-axis view and symmetric parts
extern const kernel_family triangle_kernels;             // triangles over a pair of axes
extern const kernel_family shape_range_kernels;          // shapes and int32 ranges on the stacks
extern const kernel_family dense_sum_kernels;            // weighted sums into a dense result
extern const kernel_family sparse_merge_kernels;         // merges of sparse operands
extern const kernel_family axis_sum_kernels;             // sums along an axis
extern const kernel_family off_diagonal_kernels;         // off-diagonal scaling
extern const kernel_family pair_sum_kernels;             // weighted sums of two expressions
extern const kernel_family matrix_variable_kernels;      // sparse matrix times variable matrix
extern const kernel_family variable_matrix_kernels;      // variable matrix times sparse matrix
extern const kernel_family row_group_kernels;            // row groups of sparse index lists
extern const kernel_family triplet_check_kernels;        // triplet checks, constant expressions
extern const kernel_family extent_utility_kernels;       // merge sizes, extent products, starts
extern const kernel_family transposed_product_kernels;   // matrix times transposed expression
extern const kernel_family constant_scaling_kernels;     // expressions scaled by constants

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
