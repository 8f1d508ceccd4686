#!/usr/bin/env python3
"""Writes a random L1 fit as a free-form MPS file: min sum(c_k x_k) + sum(u_i + v_i)
subject to sum_k a_ik x_k + u_i - v_i = b_i, x >= 0, u_i in [0, 19], v_i in [0, 160].
Four dense columns beside two bounded ones per row, the shape of netlib's fit2p.

usage: l1fit.py ROWS [SEED] > file.mps"""
import random
import sys

m = int(sys.argv[1])
random.seed(int(sys.argv[2]) if len(sys.argv) > 2 else 1)
K = 4
a = [[random.uniform(0.5, 2.0) for _ in range(K)] for _ in range(m)]
b = [random.uniform(1, 10) for _ in range(m)]
out = ["NAME L1FIT", "ROWS", " N COST"] + [" E R%d" % i for i in range(m)] + ["COLUMNS"]
for k in range(K):
    out += ["    X%d COST %g" % (k, random.uniform(1, 3))]
    out += ["    X%d R%d %.6f" % (k, i, a[i][k]) for i in range(m)]
for i in range(m):
    out += ["    U%d COST 1 R%d 1" % (i, i), "    V%d COST 1 R%d -1" % (i, i)]
out += ["RHS"] + ["    B R%d %.6f" % (i, b[i]) for i in range(m)]
out += ["BOUNDS"] + [" UP BND U%d 19" % i for i in range(m)] + [" UP BND V%d 160" % i for i in range(m)]
out += ["ENDATA"]
print("\n".join(out))
