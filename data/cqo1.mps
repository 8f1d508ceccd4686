* The problem of cqo1.cbf with legacy cones.
NAME          cqo1
ROWS
 N  obj
 E  c1
COLUMNS
    x0        c1        1
    x1        c1        1
    x2        c1        2
    x3        obj       1
    x4        obj       1
    x5        obj       1
RHS
    rhs       c1        1
BOUNDS
 FR bnd       x3
 FR bnd       x4
 FR bnd       x5
CSECTION      k1        0              QUAD
    x3
    x0
    x1
CSECTION      k2        0              RQUAD
    x4
    x5
    x2
ENDATA
