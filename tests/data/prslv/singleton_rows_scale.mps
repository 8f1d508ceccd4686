NAME singleton_rows_scale
ROWS
 N obj
 G r0
 E r1
 E r2
 L r3
 G r4
 E r5
 E r6
 E r7
 G r8
 E r9
 E r10
COLUMNS
 x0 obj 0.0
 x0 r2 -7.0
 x0 r4 3.0
 x1 obj -15.0
 x1 r0 -7.0
 x1 r3 -7.0
 x2 obj -0.5
 x2 r0 -0.25
 x2 r3 4.0
 x2 r6 -4.0
 x2 r7 240000.0
 x2 r8 -143.0
 x3 obj -8.0
 x3 r4 0.5
 x3 r5 4.0
 x4 obj 2.0
 x4 r2 -3.0
 x4 r4 1.5
 x4 r9 240000.0
 x4 r10 -4.87e-05
 x5 obj 2.0
 x5 r7 -4.0
 x5 r9 3.0
RHS
 rhs r0 7.25
 rhs r2 -7.0
 rhs r3 4.0
 rhs r4 -0.5
 rhs r5 12.0
 rhs r6 4.0
 rhs r7 -239988.0
 rhs r8 142.99999995138
 rhs r9 -9.0
 rhs r10 -1e-11
RANGES
 rng r8 4.861999514105264e-08
BOUNDS
 LO bnd x0 1.0
 UP bnd x0 1.000000000001
 LO bnd x1 -1.0000000000001
 UP bnd x1 -1.0
 LO bnd x2 -1.0
 UP bnd x2 0.0
 LO bnd x3 3.0
 UP bnd x3 3.0000000003
 UP bnd x4 5.0
 FX bnd x5 -3.0
ENDATA
