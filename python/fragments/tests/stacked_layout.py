"""Work stacks for the kernel tests: operand expressions placed on the work
stacks, result expressions read back from the result stacks, and an
evaluator of coefficient programs.

A term is written (variable, coefficient) or (variable, coefficient,
program), a program being a list of atoms (opcode, constant); an operator
atom may be given as (opcode,)."""
import math

import numpy as np

# Where result components start on the result stacks.
RESULT = dict(ptrb=0, codeptr=200, code=400, shape=600, subj=0, sp=200, cof=0, cconst=200)
SIZE = 800
UNSET32, UNSET64 = -7, -7


class Stacks:
    """The nine stacks; operands are appended to the work stacks."""

    def __init__(self, size=SIZE):
        self.wi32 = np.full(size, UNSET32, np.int32)
        self.wi64 = np.full(size, UNSET64, np.int64)
        self.wf64 = np.full(size, np.nan)
        self.ri32 = np.full(size, UNSET32, np.int32)
        self.ri64 = np.full(size, UNSET64, np.int64)
        self.rf64 = np.full(size, np.nan)
        self.xi32 = np.full(size, UNSET32, np.int32)
        self.xi64 = np.full(size, UNSET64, np.int64)
        self.xf64 = np.full(size, np.nan)
        self.top = {"wi32": 3, "wi64": 5, "wf64": 2}    # operands do not start at 0

    def put(self, stack, values):
        """Appends values to a work stack; returns their position."""
        p = self.top[stack]
        getattr(self, stack)[p:p + len(values)] = values
        self.top[stack] = p + len(values)
        return p

    def operand(self, elements, sp=None, programs=False, shape=None):
        """Places an expression; returns the positions of its components
        and its counts (nelem, nterms, natoms)."""
        terms = [t for e in elements for t in e]
        ptrb = np.cumsum([0] + [len(e) for e in elements])
        x = dict(nelem=len(elements), nterms=len(terms))
        x["ptrb"] = self.put("wi32", ptrb)
        x["subj"] = self.put("wi64", [t[0] for t in terms])
        x["cof"] = self.put("wf64", [t[1] for t in terms])
        x["sp"] = self.put("wi64", sp) if sp is not None else 0
        x["shape"] = self.put("wi32", shape) if shape is not None else 0
        atoms = [atom(a) for t in terms for a in (t[2] if len(t) > 2 else [])]
        x["natoms"] = len(atoms)
        if programs:
            x["codeptr"] = self.put("wi32", np.cumsum([0] + [len(t[2]) if len(t) > 2 else 0 for t in terms]))
            x["code"] = self.put("wi32", [a[0] for a in atoms])
            x["cconst"] = self.put("wf64", [a[1] for a in atoms])
        else:
            x["codeptr"] = x["code"] = x["cconst"] = 0
        return x

    def result(self, nelem, programs=True, sparse=False, first=0):
        """Reads back a result of nelem elements at RESULT: a list of
        elements, each a list of (variable, coefficient, program); with
        sparse, also the list of sp entries."""
        r = RESULT
        ptrb = self.ri32[r["ptrb"] + first:r["ptrb"] + first + nelem + 1]
        elements = []
        for e in range(nelem):
            terms = []
            for t in range(ptrb[e], ptrb[e + 1]):
                program = None
                if programs:
                    a0, a1 = self.ri32[r["codeptr"] + t], self.ri32[r["codeptr"] + t + 1]
                    program = [(int(self.ri32[r["code"] + a]), float(self.rf64[r["cconst"] + a])) for a in range(a0, a1)]
                terms.append((int(self.ri64[r["subj"] + t]), float(self.rf64[r["cof"] + t]), program))
            elements.append(terms)
        if sparse:
            return elements, self.ri64[r["sp"] + first:r["sp"] + first + nelem].tolist()
        return elements


def atom(a):
    return (a[0], a[1] if len(a) > 1 else 0.0)


def evaluate(program, params):
    """The value of a coefficient program; an empty one (or one leaving no
    entry) is 0."""
    stack = []
    for a in program or []:
        op, c = a[0], (a[1] if len(a) > 1 else 0.0)
        if op == 1:
            stack.append(params[int(c)])
        elif op == 2:
            stack.append(c)
        elif op == 3:
            a_, b_ = stack.pop(), stack.pop()
            stack.append(b_ + a_)
        elif op == 4:
            stack.append(-stack.pop())
        elif op == 5:
            a_, b_ = stack.pop(), stack.pop()
            stack.append(b_ * a_)
        elif op == 6:
            x = stack.pop()
            stack.append(math.inf if x == 0 else 1.0 / x)
        elif op == 8:
            n = int(c)
            if n <= 0:
                stack.append(0.0)
            else:
                s = 0.0
                for _ in range(n):
                    s += stack.pop()
                stack.append(s)
    return stack[0] if stack else 0.0


def value(term, params):
    """The whole coefficient of a term: cof plus its program's value."""
    return term[1] + (evaluate(term[2], params) if len(term) > 2 else 0.0)


def well_formed(program):
    """Whether the program never underflows and leaves exactly one entry."""
    height = 0
    for a in program:
        op, c = a[0], (a[1] if len(a) > 1 else 0.0)
        need, push = {1: (0, 1), 2: (0, 1), 3: (2, 1), 4: (1, 1), 5: (2, 1), 6: (1, 1)}.get(op, (0, 0))
        if op == 8:
            need, push = (max(int(c), 0), 1)
        if height < need:
            return False
        height += push - need
    return height == 1


def labelled(st, shape, stored=None, programs=False):
    """An operand of the given shape whose element with linear index u holds
    the single term (100 * tag + u, u + 0.5), with the program (1, u) when
    programs; sparse when `stored` lists the stored linear indices."""
    size = int(np.prod(shape))
    idx = range(size) if stored is None else stored
    tag = st.top["wi32"]
    terms = [[(100 * tag + u, u + 0.5, [(1, float(u))])] if programs else [(100 * tag + u, u + 0.5)] for u in idx]
    x = st.operand(terms, sp=None if stored is None else list(stored), programs=programs, shape=list(shape))
    x["sparse"], x["tag"] = stored is not None, tag
    return x


def labels(x, shape, stored=None):
    """The variable of every element of a labelled operand, -1 where none."""
    size = int(np.prod(shape))
    out = np.full(size, -1)
    for u in (range(size) if stored is None else stored):
        out[u] = 100 * x["tag"] + u
    return out.reshape(shape)


PARAMS = [0.5, -2.0, 3.0, 1.5, 7.0, -0.25, 2.5, 4.0, -3.5, 0.75]
