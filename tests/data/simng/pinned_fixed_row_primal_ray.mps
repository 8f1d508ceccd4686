NAME pinned_fixed_row_primal_ray
ROWS
 N obj
 E r0
 G r1
 E r2
 E r3
 E r4
 L r5
 E r6
 G r7
 E r8
 E r9
 G r10
 G r11
 L r12
 E r13
 G r14
 E r15
 E r16
 E r17
 E r18
 E r19
 E r20
 E r21
 E r22
 E r23
 G r24
COLUMNS
 x0 obj 15.5
 x0 r3 0.25
 x0 r10 2.0
 x0 r16 3.0
 x0 r23 -3.0
 x1 obj -35.75
 x1 r1 -4.0
 x1 r3 -9.0
 x1 r4 7.0
 x1 r5 4.0
 x1 r7 -6.0
 x1 r9 0.5
 x1 r10 0.25
 x1 r12 -1.0
 x1 r14 3.0
 x1 r15 9.0
 x2 obj -4.25
 x2 r0 -1.0
 x2 r1 -1.5
 x2 r5 -0.25
 x2 r9 2.0
 x3 obj -13.0
 x3 r4 4.0
 x3 r10 -4.0
 x4 obj 9.0
 x4 r11 -7.0
 x4 r15 -2.0
 x4 r20 240000.0
 x5 obj 15.0
 x5 r3 3.0
 x5 r13 -4.0
 x5 r16 3.0
 x6 obj -2.5
 x6 r1 7.0
 x6 r5 1.5
 x6 r15 -1.0
 x7 obj 0.5
 x7 r1 -4.0
 x7 r8 -7.0
 x7 r11 -0.5
 x8 obj 8.5
 x8 r0 -5.0
 x8 r3 3.0
 x8 r9 0.5
 x8 r10 4.0
 x8 r12 -7.0
 x8 r13 3.0
 x8 r15 4.0
 x8 r21 240000.0
 x8 r22 -1.0
 x9 obj 9.5
 x9 r1 1.0
 x9 r5 -4.0
 x9 r9 0.5
 x9 r14 0.25
 x10 obj 15.0
 x10 r1 1.5
 x10 r6 8.0
 x10 r7 -0.25
 x10 r8 1.0
 x10 r10 -4.0
 x10 r11 -3.0
 x10 r12 -1.0
 x11 obj 0.25
 x11 r0 -0.5
 x11 r2 0.5
 x11 r3 1.0
 x11 r4 -3.0
 x11 r8 -1.0
 x11 r15 -0.25
 x11 r17 -0.001
 x12 obj -38.0
 x12 r0 -9.0
 x12 r3 -3.0
 x12 r7 -2.0
 x12 r8 2.0
 x12 r10 -7.0
 x12 r13 2.0
 x12 r15 4.0
 x13 obj 12.25
 x13 r0 -3.0
 x13 r5 2.0
 x13 r14 -7.0
 x13 r15 -0.25
 x13 r16 7.0
 x14 obj -18.75
 x14 r0 -3.0
 x14 r6 -4.0
 x14 r8 -7.0
 x14 r10 -0.25
 x14 r12 1.5
 x14 r13 -1.0
 x14 r14 -1.0
 x14 r18 3.0
 x14 r19 -0.037
 x15 obj 6.25
 x15 r4 3.0
 x15 r5 0.25
 x15 r8 7.0
 x15 r15 -4.0
 x15 r18 2.0
 x16 obj 6.5
 x16 r10 1.5
 x16 r11 -2.0
 x16 r12 7.0
 x17 obj 7.0
 x17 r5 3.0
 x17 r6 2.0
 x17 r8 5.0
 x17 r11 -7.0
 x18 obj 9.0
 x18 r4 -2.0
 x18 r6 1.5
 x18 r7 -1.0
 x18 r8 3.0
 x18 r10 1.5
 x19 obj 13.5
 x19 r3 1.5
 x19 r11 -7.0
 x19 r12 0.25
 x19 r13 -7.0
 x19 r15 -1.5
 x20 obj -2.75
 x20 r1 0.5
 x20 r6 -1.0
 x20 r9 -0.25
 x20 r11 -0.5
 x20 r12 0.5
 x20 r15 -1.5
 x20 r21 -1.0
 x20 r23 4.87e-05
 x20 r24 -1.0
RHS
 rhs r0 -13.5
 rhs r1 3.0
 rhs r2 0.5
 rhs r3 -7.5
 rhs r4 -2.0
 rhs r5 -16.25
 rhs r6 -35.0
 rhs r7 -4.25
 rhs r8 -23.0
 rhs r9 1.25
 rhs r10 2.25
 rhs r11 33.0
 rhs r12 0.5
 rhs r13 12.0
 rhs r14 -28.0
 rhs r15 -1.5
 rhs r16 24.0
 rhs r17 -0.001
 rhs r18 7.0
 rhs r19 -0.11100000000332999
 rhs r20 240000.0000072
 rhs r21 -240001.0
 rhs r22 1.0
 rhs r23 -5.9999513
 rhs r24 -1.000000001
RANGES
 rng r1 3.0
 rng r7 2.0
 rng r11 1.0
 rng r24 1.000000082740371e-09
BOUNDS
 FX bnd x0 2.0
 LO bnd x2 -3.0
 UP bnd x2 0.0
 LO bnd x3 -3.0
 UP bnd x3 3.0
 FX bnd x4 1.0
 LO bnd x5 -1.0
 UP bnd x5 0.0
 LO bnd x7 -1.0
 UP bnd x7 0.0
 FR bnd x8
 LO bnd x9 -1.0
 UP bnd x9 4.0
 FR bnd x10
 FR bnd x11
 UP bnd x12 4.0
 LO bnd x13 -2.0
 UP bnd x13 3.0
 MI bnd x14
 UP bnd x14 3.0
 FX bnd x15 -1.0
 LO bnd x16 -2.0
 FX bnd x17 -2.0
 MI bnd x18
 UP bnd x18 4.0
 LO bnd x19 -2.0
 FX bnd x20 1.0
ENDATA
