"""The module definition and the rules every kernel follows: argument
parsing, array forms, checked access, results and the release of views."""
import ctypes
from array import array

import numpy as np
import pytest

import fragments as fr
import fragments_probe as probe
from helpers import f64, i32, i64, index_message, shape_message, short_message

# The names served by the kernels built so far; aliases share one kernel.
BUILT = (
    list(range(656, 636, -1))
    + [636, 635, 634, 633, 632, 631, 630, 629, 628, 627, 626, 625, 624, 623, 622,
       621, 620, 619, 618, 617, 616, 615, 614, 613, 612, 611, 610, 609, 608, 607,
       606, 605, 604, 603, 602, 601, 600, 599, 598, 597, 596, 595, 594, 593, 206]
    + list(range(592, 579, -1))                                     # dense_patterns.cpp
    + [579, 578, 576, 573, 568, 563, 562, 561, 557, 542, 537, 532,
       441, 404, 394, 388, 367]                                     # stack_copies.cpp
    + [577, 575, 574, 572, 571, 570, 569, 567, 566, 565, 564, 555,
       554, 553, 268]                                               # symmetrize.cpp
    + [560, 559, 558, 556]                                          # triangles.cpp
    + [552, 549, 548, 547, 546, 545, 543, 541, 540, 538, 535, 534,
       531, 520, 516, 514, 510, 508, 505, 503, 440, 437, 431, 430]  # shape_ranges.cpp
    + [529, 528, 527, 526, 525, 524, 523, 522, 521, 518, 517]       # dense_sums.cpp
    + [530, 519, 515]                                               # sparse_merges.cpp
    + [544, 539, 536, 533]                                          # axis_sums.cpp
    + [551, 550]                                                    # off_diagonal.cpp
    + [511, 509]                                                    # pair_sums.cpp
    + [494, 493, 492, 491]                                          # matrix_variable_products.cpp
    + [490, 489, 488, 487, 486, 485, 484]                           # variable_matrix_products.cpp
    + [504, 501, 483]                                               # row_groups.cpp
    + [498, 497, 496, 495, 482, 481, 472, 468, 465, 460]            # triplet_checks.cpp
    + [513, 512, 507, 506, 502, 500, 499]                           # extent_utilities.cpp
    + [480, 479, 478, 477, 476, 475, 474, 473]                      # transposed_products.cpp
    + [471, 470, 469, 467]                                          # constant_scaling.cpp
    # shapes and index maps: every name below 322 but those of other kernels
    + [n for n in range(321, -1, -1) if n not in (307, 268, 206)]
    # work-stack kernels: products, rearrangements, programs, index sets
    + [464, 463, 462, 461, 459, 458, 457, 454, 453]
    + [466, 456, 455, 452, 451, 450, 414, 413, 412, 411]
    + [421, 410, 409, 408, 407, 405, 402, 397, 395, 393, 391, 390, 389, 387, 384, 383, 379, 339,
       338, 337, 336, 335, 334, 333, 332, 322]
    + [449, 448, 447, 446, 445, 444, 443, 442, 439, 438, 436, 435, 434, 433]
    + [432, 429, 428, 427, 426, 425, 424]
    + [423, 422, 420, 419, 418, 417, 416, 415]
    + [406, 403, 401, 400, 399, 398, 396, 392, 386]
    + [376, 375, 374, 373, 372, 371, 370, 366, 362, 360, 359, 358, 357, 356, 355, 354, 353, 352, 351, 350,
       349, 348, 347, 346, 345]
    + [385, 382, 381, 380, 378, 377, 369, 368, 365, 364, 363, 361, 344, 343, 342, 341, 340]
    + [331, 330, 329, 328, 327, 326, 325, 324, 323, 307]
)


def test_module_definition_and_method_table():
    assert fr.__doc__ == ""
    numbers = [int(n.rsplit("_", 1)[1]) for n in vars(fr) if n.startswith("_c_closure_")]
    assert numbers == sorted(numbers, reverse=True)
    assert len(set(numbers)) == len(numbers)
    assert all(0 <= n <= 656 for n in numbers)
    assert set(BUILT) <= set(numbers)
    assert all(not getattr(fr, f"_c_closure_{n}").__doc__ for n in numbers)
    with pytest.raises(TypeError):
        fr._c_closure_646(count=0, val_=None)


# (exporter, accepted as int32, as int64, as double)
FORMATS = [
    (np.zeros(3, np.int32), True, False, False),            # "i", 4 bytes
    (array("i", [0, 0, 0]), True, False, False),
    (np.zeros(3, np.int64), False, True, False),            # "l", 8 bytes
    (array("l", [0, 0, 0]), False, True, False),
    (np.zeros(3, np.longlong), False, True, False),         # "q"
    (array("q", [0, 0, 0]), False, True, False),
    (np.zeros(3, np.float64), False, False, True),          # "d"
    (np.zeros(3, np.float32), False, False, False),         # "f"
    (np.zeros(3, np.uint32), False, False, False),          # "I"
    (np.zeros(3, np.int16), False, False, False),           # "h"
    (np.zeros(3, ">i4"), False, False, False),              # ">i"
    (np.zeros(3, ">f8"), False, False, False),              # ">d"
    ((ctypes.c_int * 3)(), False, False, False),            # "<i"
    (bytearray(12), False, False, False),                   # "B"
]


@pytest.mark.parametrize("exporter,as_i32,as_i64,as_f64", FORMATS)
def test_format_letter_and_item_size_decide_the_element_type(exporter, as_i32, as_i64, as_f64):
    calls = [
        (as_i32, lambda: fr._c_closure_593(exporter, 5), "eshape"),   # int32 array
        (as_i64, lambda: fr._c_closure_633(exporter, 5), "inst_"),    # int64 array
        (as_f64, lambda: fr._c_closure_646(5, exporter), "val_"),     # double array
    ]
    for accepted, call, name in calls:
        if accepted:
            assert call() == 5
        else:
            with pytest.raises(ValueError) as e:
                call()
            assert str(e.value) == shape_message(name)


def test_dimension_count_must_match():
    with pytest.raises(ValueError, match=shape_message("eshape")):
        fr._c_closure_593(np.zeros((2, 2), np.int32), 0)
    out = np.zeros(4, np.int32)
    with pytest.raises(ValueError, match=shape_message("data")):
        fr._c_closure_640(np.zeros(4), 2, 2, 0, out, out.copy(), np.zeros(4))
    assert not out.any()


def test_stride_of_part_of_an_element_is_refused():
    raw = np.zeros(16, np.int32)
    odd = np.lib.stride_tricks.as_strided(raw, shape=(3,), strides=(6,))
    with pytest.raises(ValueError, match=shape_message("eshape")):
        fr._c_closure_593(odd, 0)


def test_none_is_an_empty_array():
    assert fr._c_closure_646(7, None) == 7
    assert fr._c_closure_593(None, 3) == 3
    # A kernel that reads an element of an absent array refuses it.
    with pytest.raises(ValueError, match=index_message("next")):
        fr._c_closure_655(0, None, 3)


def test_reversed_and_strided_views_are_used_in_place():
    # Read backwards: element k of the view is base[3 - k].
    nxt = i32(0, 3, 1, 2)[::-1]                 # next = [2, 1, 3, 0]
    assert fr._c_closure_655(0, nxt, 3) == 3     # 0 -> 2 -> 3
    # Write backwards and through a step.
    base = np.full(6, -1, np.int32)
    fr._c_closure_653(0, i32(1, 2, 3), 3, 0, base[::-2])
    assert base.tolist() == [-1, 2, -1, 1, -1, 0]


def test_read_only_buffer_refused_where_the_kernel_writes():
    ro = i32(1, 2, 3, 4, 0)
    ro.flags.writeable = False
    prv = np.zeros(5, np.int32)
    with pytest.raises(ValueError, match=shape_message("next")):
        fr._c_closure_656(0, 5, ro, prv)
    with pytest.raises(ValueError, match=shape_message("target")):
        fr._c_closure_653(0, ro, 2, 0, bytes(8))
    assert ro.tolist() == [1, 2, 3, 4, 0] and not prv.any()
    assert fr._c_closure_655(0, ro, 3) == 2      # reading it is fine


def test_short_buffer_and_bad_index_are_refused_naming_the_argument():
    target = np.zeros(5, np.int32)
    with pytest.raises(ValueError) as e:
        fr._c_closure_653(0, i32(1, 2, 3, 4, 0), 4, 2, target)
    assert str(e.value) == short_message("target")
    assert not target.any()
    with pytest.raises(ValueError) as e:
        fr._c_closure_653(0, i32(1, 2, 3, 4, 0), 2, -1, target)
    assert str(e.value) == index_message("target")
    with pytest.raises(ValueError) as e:
        fr._c_closure_655(0, i32(5, 0), 3)
    assert str(e.value) == index_message("next")


def test_refused_third_array_is_named_and_earlier_views_released():
    msubi, subi = array("i", [1, 2]), array("i", [0, 0])
    with pytest.raises(ValueError) as e:
        fr._c_closure_637(2, 0, msubi, 0, 0, subi, array("q", [0, 0]))
    assert str(e.value) == shape_message("subj")
    # array.array refuses to grow while a view of it is alive.
    msubi.append(0)
    subi.append(0)
    # With two arrays wrong, the first one in argument order is named.
    with pytest.raises(ValueError, match=shape_message("subi")):
        fr._c_closure_637(2, 0, msubi, 0, 0, array("q", [0]), array("q", [0]))


def test_parser_failures_come_before_any_array_check():
    with pytest.raises(TypeError):
        fr._c_closure_656(2, 5, i32(0), i32(0), 0)
    with pytest.raises(TypeError):
        fr._c_closure_656(2, 5, i32(0))
    with pytest.raises(OverflowError):
        fr._c_closure_656(2**31, 0, "not an array", None)
    with pytest.raises(TypeError):
        fr._c_closure_646(0, [1.0, 2.0])        # a list exports no buffer


def test_flag_takes_the_truth_value_of_any_object():
    assert fr._c_closure_632(i64(1, 2), "yes") is True
    assert fr._c_closure_632(i64(1, 2), []) is False
    assert fr._c_closure_632(i64(2, 1), object()) is False


def test_result_kinds():
    assert fr._c_closure_650(0, None, None) is None
    assert fr._c_closure_615(1, i32(65536), 65536) == 2**32          # int64
    assert probe.echo(-5, 2**63 - 8, [1], 7.9) == (-5, 2**63 - 1, True)
    assert [type(x) for x in probe.echo(1, 2, 0, 0.0)] == [int, int, bool]


# Pairs of names that share one kernel, with arguments that exercise it.
ALIASES = [
    (642, 641, lambda: (0, 0, 3, i32(4, 1, 2), i32(0, 9, 3))),
    (636, 629, lambda: (np.zeros(3), f64(1, 2, 3), np.zeros(3, np.int64), i64(5, 5, 1), 0, i64(2, 0, 1))),
    (635, 628, lambda: (i64(7, 9, 4), 1, i64(2, 0, 1))),
    (634, 627, lambda: (np.zeros(3), f64(1, 2, 3), np.zeros(3, np.int64), i64(1, 1, 4), 0)),
    (633, 626, lambda: (i64(1, 1, 4), 1)),
    (632, 625, lambda: (i64(1, 0), True)),
    (630, 622, lambda: (i32(2, 3, 4), 5)),
    (612, 610, lambda: (4, 1, np.zeros(5, np.int32))),
    (611, 609, lambda: (2, i32(3, 4), np.zeros(3, np.int32))),
    (604, 206, lambda: (2, i32(3, 4), 5)),
]


@pytest.mark.parametrize("a,b,make_args", ALIASES)
def test_names_of_one_kernel_behave_alike(a, b, make_args):
    args_a, args_b = make_args(), make_args()
    assert getattr(fr, f"_c_closure_{a}")(*args_a) == getattr(fr, f"_c_closure_{b}")(*args_b)
    for x, y in zip(args_a, args_b):
        if isinstance(x, np.ndarray):
            assert x.tolist() == y.tolist()


class TestFrameForms:
    """Argument forms served by the frame for kernels of later families."""

    def test_two_dimensional_arrays_through_both_strides(self):
        g = np.arange(12, dtype=np.int32).reshape(3, 4)
        assert probe.sum_grid(g) == (66, 3, 4)
        assert probe.sum_grid(g.T) == (66, 4, 3)
        assert probe.sum_grid(g[::2, ::-3]) == (0 + 3 + 8 + 11, 2, 2)
        assert probe.sum_grid(None) == (0, 0, 0)
        with pytest.raises(ValueError, match=shape_message("grid")):
            probe.sum_grid(np.arange(4, dtype=np.int32))
        out = np.zeros((2, 3), order="F")
        probe.number_grid(out)
        assert out.tolist() == [[0, 1, 2], [10, 11, 12]]
        out.flags.writeable = False
        with pytest.raises(ValueError, match=shape_message("grid")):
            probe.number_grid(out)

    @staticmethod
    def objects(*items):
        seq = np.empty(len(items), dtype=object)
        seq[:] = list(items) if all(x is None for x in items) else [None] * len(items)
        for k, x in enumerate(items):
            seq[k] = x
        return seq

    def test_sequence_of_int32_arrays(self):
        seq = self.objects(i32(1, 2), None, i32(5, 6, 7)[::-1], None)
        assert probe.sum_list(seq) == (4, 2, 21)
        assert probe.sum_list(seq[-2::-2]) == (2, 0, 21)
        assert probe.sum_list(None) == (0, 0, 0)
        for bad in (self.objects(i32(1), i64(2)),                 # an int64 entry
                    self.objects(np.zeros((1, 1), np.int32)),     # a 2-D entry
                    np.zeros(2, np.int64)):                       # not objects
            with pytest.raises(ValueError, match=shape_message("shapes")):
                probe.sum_list(bad)
        with pytest.raises(TypeError):
            probe.sum_list(self.objects(i32(1), "text"))

    def test_required_array_refuses_none_like_a_non_buffer(self):
        assert probe.size_of_required(i64(1, 2, 3)) == 3
        with pytest.raises(TypeError):
            probe.size_of_required(None)

    @pytest.mark.parametrize("fn,a,b,expected", [
        (probe.divide, -7, 2, (-3, -1)),
        (probe.divide, 7, -2, (-3, 1)),
        (probe.divide, -2**63, -1, (-2**63, 0)),
        (probe.divide32, -2**31, -1, (-2**31, 0)),
    ])
    def test_division_truncates_and_wraps(self, fn, a, b, expected):
        assert fn(a, b) == expected

    def test_zero_divisor_and_scratch_failures(self):
        with pytest.raises(ValueError, match="Division by zero in argument 'b'"):
            probe.divide(1, 0)
        assert probe.scratch_element(4, 3) == 3
        with pytest.raises(ValueError, match=index_message("work")):
            probe.scratch_element(4, 4)
        with pytest.raises(MemoryError):
            probe.scratch_element(2**62, 0)
