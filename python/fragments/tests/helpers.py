"""Array constructors shared by the kernel tests."""
import numpy as np


def i32(*values):
    return np.array(values, dtype=np.int32)


def i64(*values):
    return np.array(values, dtype=np.int64)


def f64(*values):
    return np.array(values, dtype=np.float64)


def shape_message(name):
    return f"Invalid array shape or type for argument '{name}'"


def short_message(name):
    return f"Array is too short in argument '{name}'"


def index_message(name):
    return f"Index out of range in argument '{name}'"
