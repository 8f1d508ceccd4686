NAME probe
ROWS
 N obj
 E r0
 L r1
 L r2
 E r3
 E r4
 G r5
 E r6
 G r7
 E r8
 L r9
 L r10
 G r11
 L r12
 L r13
 E r14
 E r15
 G r16
 E r17
 G r18
 L r19
 G r20
 E r21
 E r22
 G r23
 L r24
 G r25
 E r26
 E r27
 E r28
 E r29
 E r30
 E r31
 E r32
 E r33
COLUMNS
 x0 obj -7.0
 x0 r0 -1.5
 x0 r7 1.5
 x0 r8 -2.0
 x0 r10 -1.0
 x0 r16 -4.0
 x0 r19 1.0
 x0 r20 5.0
 x0 r23 -0.25
 x0 r24 1.5
 x0 r25 1.0
 x0 r33 3.0
 x1 obj 15.0
 x1 r0 3.0
 x1 r3 -3.0
 x1 r5 -1.5
 x1 r12 -1.5
 x1 r19 -1.0
 x1 r23 0.5
 x1 r24 -4.0
 x2 obj 0.25
 x2 r6 -0.25
 x2 r9 0.25
 x2 r12 1.0
 x2 r13 2.0
 x2 r22 -0.5
 x2 r23 -0.25
 x2 r26 -4.87e-05
 x2 r27 4.87e-05
 x3 obj 20.75
 x3 r0 0.5
 x3 r7 3.0
 x3 r9 -0.5
 x3 r10 1.0
 x3 r11 -7.0
 x3 r12 7.0
 x3 r14 7.0
 x3 r18 1.5
 x3 r20 -0.25
 x3 r21 0.5
 x3 r28 7.0
 x3 r29 0.001
 x3 r30 -6770.0
 x4 obj 1.0
 x4 r0 -0.5
 x4 r1 -1.5
 x4 r5 -7.0
 x4 r8 1.5
 x4 r9 -8.0
 x4 r13 6.0
 x4 r17 0.25
 x4 r20 0.25
 x5 obj -23.0
 x5 r1 4.0
 x5 r2 7.0
 x5 r17 4.0
 x5 r24 -4.0
 x5 r25 -2.0
 x6 obj 8.0
 x6 r3 0.25
 x6 r5 0.5
 x6 r6 3.0
 x6 r11 -4.0
 x6 r13 3.0
 x6 r15 4.0
 x6 r17 -0.5
 x6 r22 -0.5
 x6 r31 -1.0
 x6 r32 1.0
 x7 obj 18.25
 x7 r0 8.0
 x7 r2 -0.25
 x7 r6 1.0
 x7 r9 8.0
 x7 r13 -0.5
 x7 r16 -1.5
 x7 r19 7.0
 x7 r21 1.0
 x7 r24 1.5
 x8 obj -29.5
 x8 r10 -1.0
 x8 r12 7.0
 x8 r13 3.0
 x8 r15 0.5
 x8 r18 -4.0
 x8 r19 0.5
 x8 r22 1.0
 x8 r23 -0.25
 x8 r24 9.0
 x9 obj 16.25
 x9 r1 -4.0
 x9 r2 0.25
 x9 r3 -1.0
 x9 r4 -3.0
 x9 r6 -7.0
 x9 r13 -2.0
 x9 r14 -0.5
 x9 r17 -2.0
 x9 r18 -4.0
 x9 r21 -7.0
 x9 r22 -8.0
 x9 r24 -1.0
 x9 r25 1.5
 x10 obj -2.5
 x10 r0 -0.5
 x10 r1 4.0
 x10 r10 7.0
 x10 r18 0.25
 x10 r20 2.0
 x10 r25 -1.0
 x10 r28 -10000.0
 x10 r32 0.037
 x11 obj -1.0
 x11 r27 0.037
 x11 r29 -4.0
RHS
 rhs r0 -13.5
 rhs r1 -14.5
 rhs r2 -20.25
 rhs r3 5.5
 rhs r4 -9.0
 rhs r5 7.5
 rhs r6 -26.75
 rhs r7 -5.0
 rhs r8 -5.5
 rhs r9 10.75
 rhs r10 11.0
 rhs r11 21.0
 rhs r12 -2.5
 rhs r13 -12.0
 rhs r14 -15.5
 rhs r15 -7.5
 rhs r16 -10.0
 rhs r17 -17.25
 rhs r18 -19.5
 rhs r19 5.5
 rhs r20 14.25
 rhs r21 -22.0
 rhs r22 -21.5
 rhs r23 -3.0
 rhs r24 33.0
 rhs r25 10.5
 rhs r26 4.87e-05
 rhs r27 -0.037048700000000004
 rhs r28 -20014.00000002
 rhs r29 3.998
 rhs r30 13540.0
 rhs r31 2.0
 rhs r32 -1.926
 rhs r33 6.0
RANGES
 rng r5 4.0
 rng r11 3.0
 rng r23 2.0
 rng r25 1.0
BOUNDS
 FR bnd x1
 LO bnd x2 -1.0
 UP bnd x2 0.0
 LO bnd x3 -3.0
 UP bnd x3 1.0
 FX bnd x4 -1.0
 MI bnd x5
 UP bnd x5 0.0
 MI bnd x6
 UP bnd x6 0.0
 LO bnd x7 -3.0
 UP bnd x7 0.0
 LO bnd x8 -1.0
 FX bnd x10 2.0
 FX bnd x11 -1.0
ENDATA
