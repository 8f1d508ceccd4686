NAME pinned_digits_infeasible
ROWS
 N obj
 G r0
 E r1
 E r2
 E r3
COLUMNS
 x0 obj 2.0
 x0 r0 1.0
 x0 r2 -0.001
 x0 r3 0.001
 x1 obj 0.0
 x1 r1 143.0
 x1 r3 6770.0
RHS
 rhs r1 715.000000715
 rhs r3 33850.00000000001
RANGES
 rng r0 1.0
BOUNDS
 FX bnd x1 5.0
ENDATA
