NAME          INFEASIBLE_LP
ROWS
 N  obj
 L  c1
 G  c2
COLUMNS
    x         obj       1.0        c1        1.0
    x         c2        1.0
    y         obj       1.0        c1        1.0
    y         c2        1.0
RHS
    rhs       c1        1.0        c2        2.0
ENDATA
