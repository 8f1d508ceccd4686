NAME narrowbox_bigentry
ROWS
 N obj
 E r0
 L r1
 G r2
 L r3
 L r4
 E r5
 L r6
 G r7
 L r8
 G r9
 E r10
 G r11
 E r12
 G r13
 L r14
 G r15
 E r16
 E r17
 L r18
 E r19
 E r20
 L r21
 E r22
 G r23
 G r24
 G r25
 E r26
 E r27
 G r28
 G r29
 G r30
 E r31
 G r32
 E r33
 E r34
 E r35
 G r36
COLUMNS
 x0 obj 3.0
 x0 r2 0.5
 x0 r25 1.0
 x1 obj 8.0
 x1 r3 3.0
 x1 r5 4.0
 x1 r7 -2.0
 x1 r16 -3.0
 x2 obj 33.25
 x2 r17 0.25
 x2 r20 9.0
 x2 r22 -7.0
 x3 obj -9.5
 x3 r4 -4.0
 x3 r23 -7.0
 x3 r26 -1.5
 x3 r27 1.5
 x4 obj 13.0
 x4 r5 2.0
 x4 r18 0.5
 x4 r24 2.0
 x4 r25 4.0
 x4 r29 -3.0
 x4 r35 -1.0
 x5 obj 20.5
 x5 r3 -3.0
 x5 r8 -1.5
 x5 r20 4.0
 x5 r26 3.0
 x6 obj -15.0
 x6 r6 7.0
 x6 r7 7.0
 x6 r19 7.0
 x7 obj -0.25
 x7 r4 0.25
 x7 r7 0.25
 x7 r9 -1.0
 x7 r20 3.0
 x7 r21 -7.0
 x8 obj 0.0
 x9 obj -1.0
 x9 r2 -4.0
 x9 r10 4.0
 x10 obj 3.5
 x10 r0 -0.25
 x10 r7 -0.5
 x10 r9 -1.0
 x10 r15 7.0
 x10 r17 0.5
 x10 r29 -0.5
 x11 obj 1.0
 x12 obj 18.0
 x12 r0 9.0
 x12 r6 -1.0
 x12 r9 1.0
 x12 r20 2.0
 x12 r25 -2.0
 x13 obj -3.0
 x13 r31 0.037
 x13 r32 -0.037
 x14 obj -1.0
 x14 r20 -1.0
 x14 r28 -3.0
 x15 obj -2.0
 x15 r6 -4.0
 x15 r8 3.0
 x15 r26 -1.5
 x16 obj -5.5
 x16 r7 -4.0
 x16 r17 1.5
 x16 r18 -3.0
 x16 r24 -7.0
 x16 r30 240000.0
 x17 obj -27.0
 x17 r0 -1.0
 x17 r1 4.0
 x17 r10 2.0
 x17 r20 -4.0
 x17 r23 -7.0
 x17 r24 -1.0
 x17 r25 1.5
 x18 obj 2.5
 x18 r10 2.0
 x18 r15 -1.5
 x19 obj -15.5
 x19 r3 4.0
 x19 r4 1.5
 x19 r10 1.0
 x20 obj -32.0
 x20 r4 9.0
 x20 r5 -2.0
 x20 r28 -1.0
 x21 obj -45.0
 x21 r7 -2.0
 x21 r9 -7.0
 x21 r16 7.0
 x21 r17 -4.0
 x21 r21 0.25
 x22 obj -13.0
 x22 r3 -1.0
 x22 r6 -7.0
 x22 r10 -4.0
 x22 r19 7.0
 x22 r24 -7.0
 x23 obj 10.0
 x23 r4 -4.0
 x23 r20 -2.0
 x23 r21 -1.5
 x24 obj 0.25
 x24 r4 0.25
 x25 obj -5.25
 x25 r4 -0.25
 x25 r14 7.0
 x25 r23 0.5
 x25 r28 -2.0
 x25 r36 1.0
 x26 obj 26.0
 x26 r2 1.5
 x26 r13 7.0
 x26 r18 -2.0
 x26 r20 0.5
 x26 r29 -1.5
 x27 obj 27.0
 x27 r5 8.0
 x27 r26 1.5
 x28 obj -1.0
 x28 r15 8.0
 x28 r22 4.0
 x29 obj 5.5
 x29 r10 -0.5
 x29 r11 2.0
 x29 r13 -3.0
 x29 r17 -1.0
 x29 r18 1.5
 x29 r20 7.0
 x29 r28 -0.25
 x29 r33 4.87e-05
 x29 r34 -4.87e-05
 x30 obj -3.0
 x30 r31 0.25
 x31 obj -2.0
 x31 r34 10000.0
RHS
 rhs r0 18.5
 rhs r1 -4.0
 rhs r2 2.0
 rhs r3 -4.0
 rhs r4 0.25
 rhs r5 16.0
 rhs r6 16.0
 rhs r7 -8.0
 rhs r8 -6.0
 rhs r9 -28.0
 rhs r14 21.0
 rhs r15 -2.0
 rhs r16 19.0
 rhs r17 -15.25
 rhs r20 3.0
 rhs r21 -1.0
 rhs r22 -1.0
 rhs r23 29.5
 rhs r24 1.0
 rhs r25 -9.5
 rhs r26 13.5
 rhs r27 -4.5
 rhs r28 -6.0
 rhs r29 5.0
 rhs r30 7.2e-06
 rhs r31 0.5
 rhs r32 -3.7e-11
 rhs r34 10000.0
 rhs r35 2.0
 rhs r36 2.99999999898
RANGES
 rng r2 1.0
 rng r24 4.0
 rng r32 3.7e-11
BOUNDS
 LO bnd x0 -2.0
 UP bnd x0 4.0
 FR bnd x1
 LO bnd x2 -1.0
 UP bnd x2 1.0
 FR bnd x3
 FX bnd x4 -2.0
 FR bnd x5
 LO bnd x6 -2.0
 UP bnd x6 1.0
 FX bnd x7 0.0
 LO bnd x8 -3.0
 UP bnd x8 2.0
 FR bnd x10
 LO bnd x11 -3.0
 UP bnd x11 1.0
 MI bnd x12
 UP bnd x12 2.0
 MI bnd x13
 UP bnd x13 0.0
 LO bnd x15 -1.0
 UP bnd x15 1.0
 UP bnd x16 1e-08
 FR bnd x17
 LO bnd x19 -2.0
 UP bnd x21 4.0
 LO bnd x22 -1.0
 UP bnd x22 5.0
 FR bnd x23
 LO bnd x25 3.0
 UP bnd x25 3.00000003
 FX bnd x26 0.0
 FR bnd x27
 LO bnd x28 -2.0
 UP bnd x28 -1.0
 FX bnd x30 2.0
 FX bnd x31 1.0
ENDATA
