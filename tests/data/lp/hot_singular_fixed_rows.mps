NAME hot_singular_fixed_rows
ROWS
 N obj
 G r0
 E r1
 E r2
 E r3
COLUMNS
 x0 obj -1.0
 x0 r0 1.0
 x1 obj 2.0
 x2 obj -1.0
 x2 r0 1.0
 x2 r1 -1.0
 x2 r3 1.0
 x3 obj -2.0
 x3 r1 2.0
 x4 obj 1.0
 x4 r3 1.0
 x5 obj 1.0
 x5 r0 2.0
 x5 r1 -1.0
 x6 obj -1.0
 x7 obj 0.0
 x7 r2 1.0
 x7 r3 2.0
 x8 obj 1.0
 x8 r1 1.0
 x8 r2 2.0
 x9 obj -1.0
 x9 r0 -1.0
 x9 r2 1.0
RHS
 rhs r0 5.0
 rhs r1 2.0
 rhs r2 4.0
 rhs r3 3.0
RANGES
 rng r1 0.0
 rng r2 0.0
BOUNDS
 UP bnd x0 3.0
 UP bnd x1 2.0
 UP bnd x2 3.0
 UP bnd x3 2.0
 UP bnd x4 2.0
 UP bnd x5 2.0
 UP bnd x6 3.0
 UP bnd x7 3.0
 UP bnd x8 2.0
 UP bnd x9 2.0
ENDATA
