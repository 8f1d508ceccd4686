NAME hot_singular_parallel_rows
OBJSENSE
    MAX
ROWS
 N obj
 G r0
 G r1
 G r2
 G r3
 G r4
 L r5
 L r6
 L r7
 G r8
 L r9
 L r10
 L r11
 L r12
 G r13
COLUMNS
 x0 obj -0.0
 x0 r0 -2.0
 x0 r1 -2.0
 x0 r2 3.0
 x0 r3 3.0
 x0 r6 3.0
 x0 r7 -2.0
 x0 r8 -1.0
 x0 r10 -3.0
 x0 r13 -2.0
 x1 obj -0.0
 x1 r2 1.0
 x1 r3 1.0
 x1 r5 -2.0
 x1 r7 -3.0
 x1 r8 3.0
 x1 r9 -1.0
 x1 r10 2.0
 x1 r11 -2.0
 x1 r12 -2.0
 x2 obj -1.0
 x2 r2 -1.0
 x2 r3 -1.0
 x2 r5 -1.0
 x2 r8 -2.0
 x2 r9 -1.0
 x2 r13 -3.0
 x3 obj 1.0
 x3 r4 3.0
 x3 r6 2.0
 x3 r7 -2.0
 x3 r8 -1.0
 x4 obj -0.0
 x4 r2 3.0
 x4 r3 3.0
 x4 r8 1.0
 x5 obj -0.0
 x5 r8 1.0
 x5 r9 1.0
 x5 r10 2.0
 x6 obj -0.0
 x6 r2 2.0
 x6 r3 2.0
 x6 r5 3.0
 x6 r8 -3.0
 x6 r9 3.0
 x6 r10 -2.0
 x6 r13 3.0
RHS
 rhs r0 0.0
 rhs r1 0.0
 rhs r2 0.0
 rhs r3 0.0
 rhs r4 0.0
 rhs r5 0.0
 rhs r6 0.0
 rhs r7 0.0
 rhs r8 0.0
 rhs r9 0.0
 rhs r10 0.0
 rhs r11 0.0
 rhs r12 0.0
 rhs r13 0.0
RANGES
BOUNDS
 MI bnd x0
 UP bnd x0 1.0
 FR bnd x1
 MI bnd x2
 UP bnd x2 1.0
 FR bnd x4
 UP bnd x5 1.0
ENDATA
