NAME hot_scaled_row_copy
ROWS
 N obj
 E r0
 E r1
 E r2
 G r3
 L r4
 E r5
 L r6
 G r7
 E r8
COLUMNS
 x0 obj 2.0
 x0 r4 1.0
 x0 r6 -1.0
 x0 r7 -1.0
 x1 obj 2.0
 x1 r0 2.0
 x1 r1 2.0
 x1 r3 -1.0
 x1 r5 1.0
 x1 r7 2.0
 x1 r8 -1.0
 x2 obj 2.0
 x2 r0 2.0
 x2 r4 2.0
 x3 obj 1.0
 x3 r1 -1.0
 x3 r6 1.0
 x3 r7 1.0
 x3 r8 1.0
 x4 obj 0.0
 x4 r1 1.0
 x4 r7 1.0
 x5 obj 2.0
 x5 r4 1.0
 x5 r7 -1.0
 x5 r8 -1.0
 x6 obj 2.0
 x6 r2 1.0
 x6 r4 1.0
 x6 r6 -1.0
 x7 obj 0.0
 x7 r3 -1.0
 x7 r4 2.0
 x7 r5 2.0
 x7 r7 2.0
 x8 obj -2.0
 x8 r1 2.0
 x8 r3 1.0
 x8 r5 1.0
 x8 r6 -1.0
 x9 obj -2.0
 x9 r0 -1.0
 x9 r2 -1.0
 x9 r5 2.0
 x9 r6 -1.0
 x10 obj 0.0
 x10 r4 1.0
 x10 r5 2.0
 x10 r6 2.0
RHS
 rhs r0 4.0
 rhs r1 3.0
 rhs r2 0.0
 rhs r3 -1.0
 rhs r4 10.0
 rhs r5 8.0
 rhs r6 -5.0
 rhs r7 5.0
 rhs r8 1.0
RANGES
 rng r0 0.0
 rng r2 0.0
 rng r5 0.0
 rng r8 0.0
BOUNDS
 UP bnd x0 3.0
 UP bnd x1 3.0
 UP bnd x3 2.0
 UP bnd x6 3.0
 UP bnd x7 2.0
 UP bnd x8 2.0
 UP bnd x9 3.0
 UP bnd x10 3.0
ENDATA
