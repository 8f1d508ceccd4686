NAME probe
ROWS
 N obj
 L r0
 E r1
 G r2
 G r3
 L r4
 G r5
 G r6
 G r7
 E r8
 L r9
 G r10
 E r11
 G r12
 L r13
 E r14
 L r15
 L r16
 E r17
 G r18
 L r19
 E r20
 E r21
 L r22
 L r23
 E r24
 E r25
 E r26
 E r27
 E r28
 G r29
 E r30
COLUMNS
 x0 obj -1.0
 x0 r0 1.0
 x0 r3 0.5
 x0 r5 3.0
 x0 r6 0.5
 x0 r9 0.5
 x0 r16 -1.5
 x0 r28 1.0
 x0 r29 -1.0
 x1 obj 3.0
 x1 r5 -1.5
 x1 r7 0.5
 x1 r14 1.5
 x1 r21 1.5
 x2 obj -15.0
 x2 r1 4.0
 x2 r5 -1.5
 x2 r12 -2.0
 x2 r14 -2.0
 x2 r15 9.0
 x2 r23 1.0
 x3 obj -5.0
 x3 r7 4.0
 x3 r12 -4.0
 x3 r26 -1.0
 x3 r27 1.0
 x4 obj -49.25
 x4 r1 9.0
 x4 r2 -7.0
 x4 r7 6.0
 x4 r10 2.0
 x4 r11 3.0
 x4 r14 1.0
 x4 r15 7.0
 x4 r21 -0.25
 x5 obj 6.5
 x5 r1 -0.5
 x5 r12 0.25
 x5 r14 1.5
 x5 r15 1.0
 x5 r25 4.87e-05
 x5 r28 0.25
 x6 obj 6.5
 x6 r0 -7.0
 x6 r12 1.0
 x6 r13 1.5
 x6 r20 -1.5
 x6 r27 1.0
 x7 obj 9.5
 x7 r0 -1.5
 x7 r8 0.5
 x7 r9 0.25
 x7 r15 0.5
 x7 r20 -1.0
 x7 r21 -1.5
 x7 r24 1.0
 x7 r25 -1.0
 x8 obj -19.5
 x8 r3 1.0
 x8 r8 -0.25
 x8 r16 -0.5
 x8 r17 8.0
 x8 r18 1.5
 x8 r22 4.0
 x8 r30 10000.0
 x9 obj -12.5
 x9 r2 -0.5
 x9 r5 7.0
 x9 r6 7.0
 x9 r15 3.0
 x9 r18 -1.0
RHS
 rhs r0 6.0
 rhs r1 25.5
 rhs r2 -15.0
 rhs r3 -1.5
 rhs r4 5.0
 rhs r5 5.5
 rhs r6 12.5
 rhs r7 6.5
 rhs r8 -1.25
 rhs r9 -1.5
 rhs r10 2.0
 rhs r11 6.0
 rhs r12 -0.75
 rhs r13 3.5
 rhs r14 -5.0
 rhs r15 44.0
 rhs r16 2.0
 rhs r17 40.0
 rhs r18 5.5
 rhs r20 1.5
 rhs r21 -5.0
 rhs r22 25.0
 rhs r23 3.0
 rhs r25 4.87e-05
 rhs r26 1.0
 rhs r27 -2.0
 rhs r28 -2.75
 rhs r29 3.0
 rhs r30 50000.0000015
RANGES
 rng r5 1.0
 rng r6 2.0
 rng r29 3.000000248221113e-09
BOUNDS
 FR bnd x0
 LO bnd x1 -3.0
 UP bnd x1 -2.0
 LO bnd x3 -1.0
 UP bnd x3 2.0
 FX bnd x5 1.0
 FX bnd x6 -1.0
 FX bnd x8 5.0
 LO bnd x9 2.0
 UP bnd x9 2.00000001
ENDATA
