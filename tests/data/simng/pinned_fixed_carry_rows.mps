NAME probe
ROWS
 N obj
 G r0
 G r1
 L r2
 G r3
 L r4
 L r5
 G r6
 E r7
 E r8
 G r9
 G r10
 L r11
 L r12
 L r13
 L r14
 E r15
 G r16
 L r17
 E r18
 G r19
 L r20
 L r21
 L r22
 G r23
 L r24
 L r25
 E r26
 G r27
 E r28
 E r29
 E r30
 G r31
 G r32
COLUMNS
 x0 obj 3.0
 x0 r0 -7.0
 x0 r1 -0.25
 x0 r7 2.0
 x0 r14 1.0
 x0 r18 1.0
 x0 r22 -1.0
 x0 r28 6770.0
 x0 r29 -6770.0
 x0 r30 -0.25
 x1 obj -6.75
 x1 r9 -0.25
 x1 r16 -0.25
 x1 r21 2.0
 x1 r25 2.0
 x1 r27 1.0
 x1 r29 4.87e-05
 x1 r32 240000.0
 x2 obj -16.75
 x2 r1 -4.0
 x2 r4 7.0
 x2 r13 -1.0
 x2 r14 0.25
 x2 r18 -1.5
 x2 r22 0.25
 x2 r31 0.001
 x3 obj 2.25
 x3 r3 0.5
 x3 r8 -0.25
 x3 r9 2.0
 x3 r10 -7.0
 x3 r19 7.0
 x3 r21 -0.5
 x3 r22 2.0
 x3 r23 0.5
 x3 r27 3.0
 x3 r30 143.0
RHS
 rhs r0 4.0
 rhs r1 -4.75
 rhs r3 2.0
 rhs r4 7.0
 rhs r5 2.0
 rhs r7 -2.0
 rhs r8 -1.0
 rhs r9 8.25
 rhs r10 -28.0
 rhs r13 -1.0
 rhs r14 -0.75
 rhs r16 0.25
 rhs r18 -2.5
 rhs r19 27.0
 rhs r21 -4.0
 rhs r22 9.25
 rhs r23 1.0
 rhs r25 -2.0
 rhs r27 11.0
 rhs r28 -6770.0
 rhs r29 6769.9999515031
 rhs r30 572.2500000000572
 rhs r31 0.0010000000000300001
 rhs r32 -240000.00024000002
RANGES
 rng r0 5.0
 rng r1 1.0
 rng r6 2.0
 rng r16 1.0
 rng r19 2.0
BOUNDS
 LO bnd x0 -1.0
 UP bnd x0 4.0
 LO bnd x1 -1.0
 UP bnd x1 -0.9999999999999
 LO bnd x2 1.0
 UP bnd x2 1.0000001
 FX bnd x3 4.0
ENDATA
