NAME duprows_basic_logical
ROWS
 N obj
 E r0
 E r1
 E r2
 E r3
 L r4
 E r5
 E r6
 G r7
 E r8
 E r9
 E r10
 G r11
 E r12
 G r13
 E r14
COLUMNS
 x0 obj 15.5
 x0 r1 -0.5
 x0 r4 -7.0
 x0 r7 -0.5
 x0 r11 -3.0
 x1 obj -3.0
 x1 r7 -1.0
 x1 r10 2.0
 x2 obj 10.5
 x2 r0 4.0
 x2 r1 -1.0
 x2 r5 2.0
 x3 obj 10.25
 x3 r0 2.0
 x3 r4 3.0
 x3 r5 -0.25
 x3 r7 4.0
 x3 r10 0.25
 x3 r12 2.0
 x3 r13 3.0
 x4 obj 0.25
 x4 r1 -2.0
 x4 r2 -0.25
 x4 r5 -1.5
 x5 obj -1.0
 x5 r0 -0.25
 x5 r5 -3.0
 x5 r12 -4.0
 x6 obj -2.75
 x6 r6 7.0
 x6 r8 -7.0
 x6 r13 -0.25
 x7 obj -7.5
 x7 r4 1.5
 x7 r9 -1.0
 x8 obj 17.75
 x8 r3 1.0
 x8 r5 1.0
 x8 r8 -0.25
 x9 obj -29.0
 x9 r0 -7.0
 x9 r3 7.0
 x9 r4 -4.0
 x9 r7 -2.0
 x10 obj 13.5
 x10 r0 -1.5
 x10 r3 -1.0
 x10 r6 -2.0
 x10 r13 -2.0
 x11 obj -38.5
 x11 r6 0.25
 x11 r7 -7.0
 x11 r10 -4.0
 x11 r11 1.5
 x11 r12 -0.5
 x12 obj -12.0
 x12 r1 1.5
 x12 r3 1.0
 x12 r4 4.0
 x12 r6 2.0
 x12 r14 1.0
 x13 obj 24.75
 x13 r0 4.0
 x13 r13 4.0
 x14 obj 0.5
 x14 r1 -4.0
 x14 r2 -0.5
 x14 r5 -3.0
 x15 obj -29.0
 x15 r0 -7.0
 x15 r3 7.0
 x15 r4 -4.0
 x15 r7 -2.0
RHS
 rhs r0 10.5
 rhs r1 -3.5
 rhs r2 -0.5
 rhs r3 4.0
 rhs r4 17.5
 rhs r5 -9.0
 rhs r6 1.75
 rhs r7 20.0
 rhs r8 -0.75
 rhs r9 3.0
 rhs r10 13.0
 rhs r11 4.5
 rhs r12 0.5
 rhs r13 20.0
 rhs r14 -1.0
RANGES
 rng r11 1.0
BOUNDS
 LO bnd x0 -2.0
 MI bnd x1
 UP bnd x1 4.0
 LO bnd x2 -1.0
 UP bnd x2 3.0
 MI bnd x3
 UP bnd x3 4.0
 LO bnd x4 -3.0
 UP bnd x4 2.0
 LO bnd x5 -1.0
 UP bnd x5 2.0
 LO bnd x7 -3.0
 UP bnd x7 -1.0
 FR bnd x8
 FR bnd x9
 LO bnd x10 -2.0
 UP bnd x10 0.0
 LO bnd x11 -1.0
 UP bnd x11 0.0
 LO bnd x12 -1.0
 FR bnd x13
 UP bnd x14 5.0
 FR bnd x15
ENDATA
