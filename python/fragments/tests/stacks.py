"""Expressions laid out on work stacks for the work-stack kernel tests.

An expression is a list of elements; an element is a list of terms; a term
is (variable, coefficient) or (variable, coefficient, atoms), atoms being
(opcode, constant) pairs. An expression carries code when any of its terms
lists atoms. Decoded atoms with opcode 5 read as (5,): their constant slot
is not written by the kernels.
"""
from dataclasses import dataclass

import numpy as np

FILL = -7          # what unwritten stack entries hold


@dataclass
class Operand:
    """Offsets of an expression's parts on the stacks, and its counts."""
    shape: int = 0
    sp: int = 0
    ptr: int = 0
    nidxs: int = 0
    cof: int = 0
    codeptr: int = 0
    code: int = 0
    cconst: int = 0
    nd: int = 0
    nelem: int = 0
    nnz: int = 0
    ncodeatom: int = 0


class Stacks:
    """Three growing stacks (int32, int64, double); every push lays out one
    expression after what is already there and returns its offsets."""

    def __init__(self, pad=3):          # pad >= 1: offsets start past FILL
        self.i32 = [FILL] * pad
        self.i64 = [FILL] * pad
        self.f64 = [float(FILL)] * pad

    def push(self, elements, sp=None, shape=()):
        terms = [t for e in elements for t in e]
        with_code = any(len(t) > 2 for t in terms)
        op = Operand(nd=len(shape), nelem=len(elements), nnz=len(terms))
        op.shape = self._put(self.i32, shape)
        if sp is not None:
            op.sp = self._put(self.i64, sp)
        ptr = [0]
        for e in elements:
            ptr.append(ptr[-1] + len(e))
        op.ptr = self._put(self.i32, ptr)
        op.nidxs = self._put(self.i64, [t[0] for t in terms])
        op.cof = self._put(self.f64, [float(t[1]) for t in terms])
        if with_code:
            atoms = [a for t in terms for a in (t[2] if len(t) > 2 else [])]
            codeptr = [0]
            for t in terms:
                codeptr.append(codeptr[-1] + (len(t[2]) if len(t) > 2 else 0))
            op.codeptr = self._put(self.i32, codeptr)
            op.code = self._put(self.i32, [a[0] for a in atoms])
            op.cconst = self._put(self.f64, [float(a[1]) if len(a) > 1 else 0.0 for a in atoms])
            op.ncodeatom = len(atoms)
        return op

    def ints(self, values):
        """Puts a plain int32 range on the stack; returns its offset."""
        return self._put(self.i32, values)

    def longs(self, values):
        return self._put(self.i64, values)

    @staticmethod
    def _put(stack, values):
        at = len(stack)
        stack.extend(values)
        stack.append(stack[0])          # a gap of FILL after every part
        return at

    def arrays(self):
        """(wi32, wi64, wf64) as NumPy arrays, read-only like operand stacks."""
        out = (np.array(self.i32, np.int32), np.array(self.i64, np.int64), np.array(self.f64))
        for a in out:
            a.flags.writeable = False
        return out


def result_stacks(size=64):
    """(ri32, ri64, rf64) filled with FILL."""
    return (np.full(size, FILL, np.int32), np.full(size, FILL, np.int64),
            np.full(size, float(FILL)))


def decode_atoms(ri32, rf64, first, end, rcode, rcconst):
    return [(int(ri32[rcode + a]),) if ri32[rcode + a] == 5
            else (int(ri32[rcode + a]), float(rf64[rcconst + a])) for a in range(first, end)]


def read_elements(res, n, rptr, rnidxs, rcof, code=None):
    """The n elements of a result: res = (ri32, ri64, rf64); code is
    (rcodeptr, rcode, rcconst) when the result carries code."""
    ri32, ri64, rf64 = res
    elements = []
    for e in range(n):
        terms = []
        for t in range(ri32[rptr + e], ri32[rptr + e + 1]):
            term = (int(ri64[rnidxs + t]), float(rf64[rcof + t]))
            if code is not None:
                rcodeptr, rcode, rcconst = code
                term += (decode_atoms(ri32, rf64, ri32[rcodeptr + t], ri32[rcodeptr + t + 1],
                                      rcode, rcconst),)
            terms.append(term)
        elements.append(terms)
    return elements
