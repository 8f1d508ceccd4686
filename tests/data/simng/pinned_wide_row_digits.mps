NAME probe
ROWS
 N obj
 L r0
 L r1
 G r2
 E r3
 L r4
 L r5
 E r6
 L r7
 L r8
 E r9
 G r10
 G r11
 G r12
 G r13
 G r14
 E r15
 E r16
 E r17
 G r18
 G r19
 E r20
 E r21
 E r22
 L r23
 G r24
 G r25
 L r26
 E r27
 E r28
 E r29
 E r30
 E r31
 E r32
 E r33
 E r34
COLUMNS
 x0 obj 0.25
 x0 r0 7.0
 x0 r3 0.25
 x0 r4 0.25
 x0 r9 7.0
 x0 r10 -1.5
 x0 r11 -1.5
 x0 r12 1.0
 x0 r14 -8.0
 x0 r20 -1.5
 x0 r25 -1.0
 x0 r27 -1.0
 x1 obj 23.0
 x1 r2 -3.0
 x1 r5 -3.0
 x1 r6 3.0
 x1 r7 -4.0
 x1 r9 4.0
 x1 r11 3.0
 x1 r15 7.0
 x1 r17 -0.5
 x1 r19 7.0
 x1 r22 3.0
 x1 r24 -3.0
 x1 r25 -1.5
 x1 r27 7.0
 x1 r32 -240000.0
 x2 obj -5.0
 x2 r3 2.0
 x2 r4 -1.5
 x2 r10 1.5
 x2 r14 -4.0
 x2 r19 -5.0
 x2 r20 -0.5
 x2 r22 -8.0
 x2 r31 6770.0
 x3 obj -7.0
 x3 r1 4.0
 x3 r2 6.0
 x3 r14 -7.0
 x3 r17 1.5
 x3 r31 -1.0
 x4 obj 1.0
 x4 r2 0.5
 x4 r4 4.0
 x4 r13 0.5
 x4 r21 1.5
 x4 r22 2.0
 x4 r27 2.0
 x5 obj -5.5
 x5 r1 -1.0
 x5 r5 4.0
 x5 r11 -1.0
 x5 r13 1.0
 x5 r17 0.25
 x5 r18 -7.0
 x5 r20 1.0
 x5 r22 -7.0
 x5 r24 -2.0
 x6 obj 1.0
 x6 r0 1.0
 x6 r3 4.0
 x6 r10 1.0
 x6 r12 -0.5
 x6 r13 -1.0
 x6 r14 -1.5
 x6 r19 1.0
 x6 r21 4.0
 x6 r26 -4.0
 x7 obj -4.25
 x7 r2 -2.0
 x7 r7 7.0
 x7 r9 7.0
 x7 r11 -4.0
 x7 r19 -0.25
 x7 r22 3.0
 x7 r26 0.25
 x8 obj -34.5
 x8 r1 -1.5
 x8 r7 4.0
 x8 r8 -0.5
 x8 r21 -0.5
 x8 r28 -8.0
 x8 r33 -0.037
 x9 obj -4.0
 x9 r4 1.0
 x9 r5 -0.5
 x9 r7 2.0
 x9 r12 -4.0
 x9 r22 3.0
 x9 r23 1.5
 x9 r27 1.5
 x9 r28 -0.5
 x9 r29 4.87e-05
 x9 r30 -240000.0
 x9 r32 -4.0
 x10 obj -8.25
 x10 r6 1.5
 x10 r9 0.5
 x10 r12 -8.0
 x10 r18 -3.0
 x10 r27 -0.25
 x11 obj -10.5
 x11 r0 -7.0
 x11 r3 -4.0
 x11 r9 7.0
 x11 r12 3.0
 x11 r14 0.5
 x11 r16 -7.0
 x11 r20 1.5
 x11 r21 2.0
 x11 r23 -7.0
 x12 obj 7.0
 x12 r0 0.25
 x12 r11 3.0
 x12 r12 1.5
 x12 r14 1.5
 x12 r16 -0.25
 x12 r18 -3.0
 x12 r19 4.0
 x12 r20 -5.0
 x12 r22 -2.0
 x12 r27 -0.5
 x13 obj -3.0
 x13 r1 -3.0
 x13 r5 4.0
 x13 r6 -2.0
 x13 r11 7.0
 x13 r19 -3.0
 x13 r21 -1.5
 x13 r23 7.0
 x14 obj 21.5
 x14 r1 -1.0
 x14 r2 0.5
 x14 r8 1.0
 x14 r11 -0.25
 x14 r12 -4.0
 x14 r13 7.0
 x14 r17 1.0
 x14 r21 7.0
 x14 r22 0.25
 x14 r23 0.5
 x14 r25 -7.0
 x14 r27 -1.0
 x14 r28 4.0
 x14 r34 10000.0
 x15 obj 11.5
 x15 r8 -2.0
 x15 r11 1.0
 x15 r13 1.0
 x15 r17 1.5
 x15 r20 0.25
 x15 r24 -3.0
 x16 obj -0.5
 x16 r6 3.0
 x16 r7 1.5
 x16 r13 1.0
 x16 r14 -2.0
 x16 r15 4.0
 x16 r16 7.0
 x16 r19 1.5
 x16 r23 -0.5
 x16 r25 1.0
 x17 obj 3.0
 x17 r0 -1.5
 x17 r10 -7.0
 x17 r13 3.0
 x17 r15 4.0
 x17 r18 3.0
 x17 r26 -1.0
 x18 obj 11.0
 x18 r6 -1.5
 x18 r10 8.0
 x18 r11 -8.0
 x18 r24 4.0
 x18 r25 1.0
 x19 obj 1.0
 x19 r29 0.5
RHS
 rhs r0 5.75
 rhs r1 15.0
 rhs r2 4.5
 rhs r3 -3.25
 rhs r4 4.75
 rhs r5 -15.0
 rhs r6 18.0
 rhs r7 -6.5
 rhs r8 4.0
 rhs r9 45.0
 rhs r10 -1.5
 rhs r11 -5.0
 rhs r12 39.0
 rhs r13 -25.5
 rhs r14 -38.0
 rhs r15 7.0
 rhs r16 -7.25
 rhs r17 -5.5
 rhs r18 -9.0
 rhs r19 24.75
 rhs r20 -4.25
 rhs r21 12.0
 rhs r22 -0.5
 rhs r23 -51.5
 rhs r24 -2.0
 rhs r25 10.5
 rhs r26 -9.25
 rhs r27 8.0
 rhs r28 -8.0
 rhs r29 -0.5
 rhs r31 -1.0
 rhs r32 -240000.0000072
 rhs r33 -1e-11
 rhs r34 -20000.0
RANGES
 rng r11 3.0
 rng r13 1.0
 rng r18 4.0
 rng r19 4.0
BOUNDS
 FX bnd x0 3.0
 FX bnd x1 1.0
 FX bnd x2 0.0
 FX bnd x3 1.0
 FR bnd x4
 MI bnd x6
 UP bnd x6 3.0
 LO bnd x7 -1.0
 UP bnd x7 0.0
 FX bnd x8 0.0
 LO bnd x10 -2.0
 UP bnd x10 -1.0
 MI bnd x11
 UP bnd x11 4.0
 LO bnd x12 1.0
 LO bnd x13 -3.0
 UP bnd x13 3.0
 LO bnd x14 -2.0
 UP bnd x14 1.0
 LO bnd x15 -3.0
 UP bnd x15 3.0
 MI bnd x16
 UP bnd x16 3.0
 FR bnd x17
 FX bnd x18 -2.0
 FX bnd x19 -1.0
ENDATA
