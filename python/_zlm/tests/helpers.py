"""Arrays and constants shared by the tests of the _zlm module."""
from array import array

import pytest


def i32(*values):
    return memoryview(array("i", values))


def i64(*values):
    return memoryview(array("q", values))


def f64(*values):
    return memoryview(array("d", values))


def as_i32(data):
    return array("i", bytes(data)).tolist()


def as_i64(data):
    return array("q", bytes(data)).tolist()


def as_f64(data):
    return array("d", bytes(data)).tolist()


def method(obj, name):
    """The method, or a skip while the library lacks its C function."""
    if not hasattr(obj, name):
        pytest.skip(f"{name}: the library does not offer its function yet")
    return getattr(obj, name)


# Response codes, streams and symbolic values used by the tests.
RES_OK = 0
ERR_NULL_TASK = 1061
ERR_LIVING_TASKS = 1066
ERR_INDEX_IS_TOO_SMALL = 1203
ERR_INDEX_IS_TOO_LARGE = 1204
ERR_PARAM_INDEX = 1210
ERR_INF_DOU_INDEX = 1219
ERR_INVALID_OBJECTIVE_SENSE = 1445
ERR_NEGATIVE_APPEND = 1578
TRM_USER_CALLBACK = 100007
STREAM_LOG, STREAM_MSG, STREAM_ERR, STREAM_WRN = 0, 1, 2, 3
BK_LO, BK_UP, BK_FX, BK_FR, BK_RA = 0, 1, 2, 3, 4
INF = 1e30
SOL_ITR, SOL_BAS, SOL_ITG = 0, 1, 2
