NAME probe
ROWS
 N obj
 E r0
 E r1
 L r2
 G r3
 L r4
 G r5
 G r6
 G r7
 E r8
 G r9
 G r10
 G r11
 G r12
 G r13
 E r14
 E r15
 E r16
 E r17
COLUMNS
 x0 obj 2.75
 x0 r9 -0.25
 x0 r14 0.25
 x1 obj -0.5
 x1 r11 -0.5
 x2 obj 1.5
 x2 r7 1.5
 x2 r8 0.5
 x3 obj 0.0
 x3 r3 -1.5
 x3 r7 4.0
 x4 obj -3.0
 x4 r0 -3.0
 x4 r10 1.5
 x5 obj -13.0
 x5 r2 -0.25
 x5 r3 -8.0
 x5 r5 -0.5
 x5 r13 -1.5
 x6 obj 0.0
 x6 r6 -3.0
 x7 obj 0.5
 x7 r7 -4.0
 x7 r11 0.5
 x7 r17 -10000.0
 x8 obj -1.0
 x8 r11 -1.0
 x9 obj 1.0
 x9 r4 0.5
 x9 r12 3.0
 x10 obj -0.75
 x10 r1 -0.25
 x10 r6 -7.0
 x10 r12 2.0
 x11 obj 0.0
 x11 r5 -7.0
 x11 r15 3.0
 x11 r16 -6770.0
 x12 obj -8.0
 x12 r0 -9.0
 x13 obj 1.5
 x13 r0 -1.5
 x13 r9 1.0
 x13 r14 -2.0
 x14 obj -0.25
 x14 r11 -0.25
 x15 obj 2.0
 x15 r15 7.0
RHS
 rhs r0 18.0
 rhs r1 -1.0
 rhs r2 2.25
 rhs r3 8.0
 rhs r4 6.5
 rhs r5 -14.5
 rhs r6 -30.0
 rhs r7 -3.5
 rhs r8 0.5
 rhs r9 -0.5
 rhs r10 4.5
 rhs r11 -2.5
 rhs r12 17.0
 rhs r13 1.5
 rhs r14 -0.5
 rhs r15 -15.0
 rhs r16 -13540.0
RANGES
 rng r9 3.0
 rng r13 2.0
BOUNDS
 LO bnd x0 -2.0
 UP bnd x0 -1.0
 LO bnd x1 1.0
 LO bnd x2 -2.0
 UP bnd x2 4.0
 MI bnd x4
 UP bnd x4 3.0
 LO bnd x5 -1.0
 UP bnd x5 0.0
 FR bnd x6
 FX bnd x7 0.0
 LO bnd x9 -3.0
 UP bnd x9 3.0
 LO bnd x10 -1.0
 UP bnd x10 4.0
 LO bnd x11 -1.0
 LO bnd x12 -3.000000003
 UP bnd x12 -3.0
 FX bnd x14 -2.0
 FX bnd x15 -3.0
ENDATA
