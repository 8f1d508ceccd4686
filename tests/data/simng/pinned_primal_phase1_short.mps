NAME pinned_primal_phase1_short
ROWS
 N obj
 G r0
 G r1
 G r2
 G r3
 E r4
 G r5
 L r6
 G r7
 G r8
 G r9
 G r10
 E r11
 E r12
 E r13
 L r14
 G r15
 G r16
 L r17
 G r18
 G r19
 L r20
 G r21
 E r22
 E r23
 E r24
 E r25
COLUMNS
 x0 obj 3.0
 x0 r2 -1.5
 x0 r3 1.0
 x0 r6 -0.5
 x0 r8 -1.0
 x0 r11 -1.0
 x0 r15 0.25
 x0 r20 -4.0
 x1 obj 5.0
 x1 r3 1.0
 x1 r4 -1.0
 x1 r6 4.0
 x1 r21 4.87e-05
 x2 obj -3.0
 x2 r5 1.0
 x2 r6 -4.0
 x2 r13 3.0
 x2 r17 2.0
 x3 obj 0.0
 x3 r6 3.0
 x3 r7 0.5
 x3 r8 3.0
 x3 r18 5.0
 x3 r20 2.0
 x4 obj 0.0
 x4 r17 3.0
 x5 obj 3.0
 x5 r8 2.0
 x5 r12 1.5
 x5 r22 10000.0
 x6 obj 4.0
 x6 r5 -3.0
 x6 r8 -7.0
 x6 r13 -4.0
 x7 obj 10.75
 x7 r0 -0.25
 x7 r3 4.0
 x7 r15 7.0
 x7 r16 4.0
 x7 r20 -8.0
 x8 obj -6.0
 x8 r4 3.0
 x8 r7 -0.5
 x9 obj 10.0
 x9 r0 4.0
 x9 r3 2.0
 x9 r15 -1.0
 x9 r25 240000.0
 x10 obj 13.5
 x10 r12 -0.25
 x10 r14 -7.0
 x11 obj 1.0
 x11 r2 7.0
 x11 r7 9.0
 x11 r8 -7.0
 x11 r12 2.0
 x11 r17 4.0
 x12 obj 9.5
 x12 r10 -0.5
 x12 r12 3.0
 x12 r15 1.5
 x12 r17 -0.5
 x13 obj 0.0
 x13 r7 -3.0
 x13 r11 -0.25
 x14 obj -5.0
 x14 r14 1.0
 x14 r16 -3.0
 x14 r19 -0.25
 x15 obj 4.0
 x15 r6 -0.25
 x15 r10 2.0
 x15 r12 3.0
 x16 obj -0.5
 x16 r4 0.25
 x17 obj -4.0
 x17 r5 4.0
 x17 r9 -2.0
 x18 obj -13.0
 x18 r0 1.0
 x18 r11 0.25
 x18 r14 7.0
 x18 r19 0.25
 x19 obj 15.75
 x19 r0 -0.5
 x19 r1 -9.0
 x19 r3 -0.25
 x19 r14 0.5
 x19 r23 1.0
 x19 r24 -1.0
 x19 r25 -4.0
 x20 obj 28.0
 x20 r1 -7.0
 x20 r3 7.0
 x20 r14 2.0
 x20 r19 2.0
 x21 obj 10.0
 x21 r0 7.0
 x21 r5 -1.5
 x21 r9 1.5
 x21 r16 -4.0
 x21 r18 4.0
 x21 r20 0.25
 x22 obj 0.0
 x22 r15 3.0
 x22 r17 5.0
 x22 r20 -6.0
 x23 obj 14.0
 x23 r5 2.0
 x23 r11 -1.5
 x23 r12 7.0
 x24 obj 2.0
 x24 r0 7.0
 x24 r4 0.5
 x24 r6 -1.5
 x24 r8 -7.0
 x24 r12 -2.0
 x25 obj -15.0
 x25 r3 -4.0
 x25 r6 -2.0
 x25 r14 1.5
 x25 r18 -7.0
 x25 r19 -1.0
 x26 obj 2.25
 x26 r0 0.25
 x26 r22 1.0
 x27 obj 16.0
 x27 r9 8.0
 x28 obj 9.25
 x28 r1 -3.0
 x28 r5 3.0
 x28 r13 -0.25
 x28 r20 2.0
 x29 obj 0.0
 x29 r24 240000.0
RHS
 rhs r0 7.5
 rhs r1 -33.0
 rhs r2 11.0
 rhs r3 16.25
 rhs r4 4.5
 rhs r5 -13.5
 rhs r6 7.0
 rhs r7 19.0
 rhs r8 -22.0
 rhs r9 -9.5
 rhs r10 -2.5
 rhs r11 -0.25
 rhs r12 18.25
 rhs r13 -8.25
 rhs r14 13.0
 rhs r15 18.5
 rhs r16 10.0
 rhs r17 -3.5
 rhs r18 -20.0
 rhs r19 -1.0
 rhs r20 -16.25
 rhs r21 -4.870000000000486e-05
 rhs r22 20000.0
 rhs r23 3.0
 rhs r24 -720003.0
 rhs r25 -11.9999184
RANGES
 rng r1 1.0
 rng r2 3.0
 rng r8 2.0
 rng r9 1.0
 rng r10 1.0
 rng r16 3.0
BOUNDS
 FR bnd x0
 LO bnd x1 -1.000000000001
 UP bnd x1 -1.0
 FR bnd x2
 FX bnd x5 2.0
 FR bnd x6
 UP bnd x7 4.0
 FR bnd x8
 FX bnd x9 0.0
 FR bnd x10
 LO bnd x11 -1.0
 UP bnd x11 2.0
 FX bnd x12 3.0
 LO bnd x13 -3.0
 UP bnd x13 0.0
 LO bnd x14 -2.0
 UP bnd x14 3.0
 LO bnd x16 -2.0
 UP bnd x16 4.0
 UP bnd x18 5.0
 FR bnd x19
 MI bnd x20
 UP bnd x20 2.0
 FR bnd x21
 FR bnd x22
 MI bnd x23
 UP bnd x23 4.0
 LO bnd x24 -2.0
 UP bnd x24 3.0
 FR bnd x27
 LO bnd x28 -3.0
 UP bnd x28 -1.0
 FX bnd x29 -3.0
ENDATA
