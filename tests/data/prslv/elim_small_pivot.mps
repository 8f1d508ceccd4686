NAME elim_small_pivot
ROWS
 N obj
 E r0
 L r1
 G r2
 E r3
 E r4
 E r5
 E r6
COLUMNS
 x0 obj 1.0
 x0 r0 1.0
 x0 r1 2000000.0
 x1 obj -6.0
 x1 r2 1.0
 x1 r3 3.0
 x1 r6 -3.0
 x2 obj 199986.0
 x2 r3 7.0
 x2 r4 -100000.0
 x2 r6 -7.0
 x3 obj -5.9999998
 x3 r4 -1e-07
 x3 r5 3.0
 x4 obj -1.0
 x4 r5 0.5
 x5 obj 1.0
RHS
 rhs r0 5.0
 rhs r1 10000005.0
 rhs r2 1.0
 rhs r3 24.0
 rhs r4 -300000.0000004
 rhs r5 14.0
 rhs r6 -24.0
RANGES
 rng r1 7.0
BOUNDS
 LO bnd x0 4.0
 LO bnd x1 -1.0
 FR bnd x2
 MI bnd x3
 UP bnd x3 4.0
 FR bnd x4
 LO bnd x5 4.0
ENDATA
