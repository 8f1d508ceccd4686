NAME fastend
ROWS
 N obj
 L r0
 E r1
 L r2
 E r3
 E r4
 L r5
 G r6
 G r7
 L r8
 G r9
 L r10
 G r11
 G r12
 E r13
 G r14
 L r15
 E r16
 G r17
 E r18
COLUMNS
 x0 obj 3.25
 x0 r1 1.0
 x0 r11 0.25
 x0 r14 -1.0
 x0 r18 3.0
 x1 obj 1.5
 x1 r0 -3.0
 x1 r5 4.0
 x1 r14 1.5
 x1 r16 -0.5
 x2 obj -4.75
 x2 r0 -8.0
 x2 r2 -1.0
 x2 r4 4.0
 x2 r8 0.25
 x2 r10 -0.5
 x3 obj -9.5
 x3 r0 4.0
 x3 r2 -0.5
 x3 r3 4.0
 x3 r7 0.5
 x3 r15 1.5
 x4 obj -5.5
 x4 r0 3.0
 x4 r10 -1.0
 x4 r11 -0.5
 x4 r15 7.0
 x5 obj -14.25
 x5 r6 -0.25
 x5 r14 -7.0
 x5 r18 -1.5
 x6 obj 2.0
 x6 r2 1.0
 x6 r17 0.5
 x7 obj 8.5
 x7 r0 -1.0
 x7 r6 -3.0
 x7 r7 -4.0
 x7 r11 -2.0
 x7 r13 -7.0
 x7 r15 -1.0
 x7 r16 -0.5
 x7 r18 7.0
 x8 obj 0.5
 x8 r4 -0.5
 x9 obj 4.0
 x9 r0 2.0
 x9 r2 1.5
 x9 r4 -4.0
 x9 r5 3.0
 x9 r7 -0.25
 x10 obj 1.75
 x10 r1 0.25
 x10 r4 -2.0
 x10 r5 -4.0
 x10 r10 1.5
 x10 r12 -3.0
 x10 r13 -1.5
 x10 r17 -1.5
 x11 obj 2.5
 x11 r1 1.0
 x11 r5 1.0
 x11 r7 -0.25
 x11 r11 2.0
 x11 r13 1.5
 x11 r16 0.5
 x11 r17 0.25
 x12 obj -8.0
 x12 r3 4.0
 x12 r7 -8.0
 x12 r12 5.0
 x13 obj 1.0
 x13 r2 3.0
 x13 r11 1.0
 x14 obj -5.0
 x14 r2 7.0
 x14 r3 3.0
 x14 r7 3.0
 x14 r13 -0.25
 x15 obj 1.0
 x15 r4 -1.0
 x15 r13 -6.0
 x15 r15 -2.0
 x16 obj 13.5
 x16 r1 -0.5
 x16 r5 7.0
 x16 r9 7.0
 x16 r12 1.0
 x16 r17 -3.0
 x16 r18 5.0
 x17 obj -10.0
 x17 r1 -1.5
 x17 r4 -1.0
 x17 r6 -7.0
 x17 r7 -3.0
 x17 r8 3.0
 x17 r11 1.5
 x18 obj -20.0
 x18 r4 0.5
 x18 r8 7.0
 x18 r16 0.5
 x18 r17 -1.0
 x19 obj -12.5
 x19 r2 0.25
 x19 r3 4.0
 x19 r7 1.5
 x19 r9 1.0
 x19 r10 -0.5
 x19 r11 -0.5
 x19 r18 -2.0
 x20 obj -10.0
 x20 r6 -7.0
 x20 r13 -5.0
 x20 r15 3.0
 x20 r17 -3.0
 x21 obj 2.5
 x21 r0 4.0
 x21 r7 -1.0
 x21 r14 1.0
 x21 r15 -0.5
 x22 obj 0.0
 x22 r3 3.0
 x22 r11 4.0
 x22 r13 3.0
 x23 obj -3.0
 x23 r1 3.0
 x23 r17 -0.25
 x24 obj 8.5
 x24 r15 -1.0
 x24 r16 0.5
 x24 r17 -7.0
 x24 r18 3.0
 x25 obj 7.5
 x25 r4 -7.0
 x25 r7 -0.5
 x25 r15 -0.5
 x26 obj -7.0
 x26 r0 0.25
 x26 r3 -0.25
 x26 r4 -1.0
 x26 r8 1.5
 x26 r11 -2.0
 x26 r17 7.0
 x27 obj -5.75
 x27 r0 -2.0
 x27 r2 1.0
 x27 r8 0.25
 x27 r9 -7.0
 x27 r10 0.25
 x27 r12 2.0
 x27 r15 7.0
 x27 r18 1.0
 x28 obj 11.0
 x28 r2 -3.0
 x28 r3 -0.5
 x28 r7 7.0
 x28 r11 7.0
 x28 r12 -0.5
 x29 obj 3.5
 x29 r1 -3.0
 x29 r2 -2.0
 x29 r4 -4.0
 x29 r5 0.25
 x29 r7 2.0
 x29 r9 4.0
 x29 r17 -7.0
 x29 r18 -0.25
RHS
 rhs r0 -29.5
 rhs r1 2.5
 rhs r2 3.75
 rhs r3 -17.5
 rhs r4 2.5
 rhs r5 3.75
 rhs r6 -17.0
 rhs r7 -38.0
 rhs r8 4.0
 rhs r9 -26.0
 rhs r10 -1.0
 rhs r11 -17.75
 rhs r12 24.0
 rhs r13 -36.5
 rhs r14 -2.0
 rhs r15 16.5
 rhs r17 0.75
 rhs r18 24.25
RANGES
 rng r7 5.0
 rng r11 1.0
 rng r12 1.0
BOUNDS
 LO bnd x3 -2.0
 UP bnd x3 2.0
 LO bnd x4 1.0
 UP bnd x5 4.0
 LO bnd x6 -2.0
 LO bnd x7 -2.0
 UP bnd x7 2.0
 LO bnd x8 -3.0
 UP bnd x8 0.0
 LO bnd x9 -2.0
 UP bnd x9 1.0
 LO bnd x10 -3.0
 UP bnd x10 -1.0
 LO bnd x11 -3.0
 UP bnd x11 1.0
 FR bnd x12
 MI bnd x13
 UP bnd x13 2.0
 LO bnd x15 -1.0
 UP bnd x15 2.0
 UP bnd x16 3.0
 FX bnd x17 0.0
 LO bnd x18 -2.0
 FR bnd x19
 LO bnd x20 -2.0
 UP bnd x20 2.0
 FR bnd x21
 LO bnd x22 -3.0
 UP bnd x22 -2.0
 FR bnd x24
 UP bnd x26 2.0
 LO bnd x27 -1.0
 FX bnd x29 -1.0
ENDATA
