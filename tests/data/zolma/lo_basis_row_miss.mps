NAME probe
ROWS
 N obj
 L r0
 L r1
 L r2
 E r3
 E r4
 G r5
 G r6
 L r7
 G r8
 L r9
 E r10
 G r11
 G r12
 G r13
 L r14
 G r15
 G r16
 L r17
 G r18
 E r19
 E r20
 G r21
 L r22
 E r23
 E r24
 E r25
COLUMNS
 x0 obj 10.0
 x0 r3 0.5
 x0 r4 6.0
 x0 r7 -0.5
 x0 r11 -1.5
 x0 r14 -2.0
 x0 r20 3.0
 x1 obj 41.0
 x1 r0 2.0
 x1 r8 7.0
 x1 r9 -0.25
 x1 r11 -1.5
 x1 r15 9.0
 x1 r16 -4.0
 x1 r19 -1.5
 x2 obj -3.0
 x2 r1 -1.0
 x2 r5 -1.0
 x2 r8 -5.0
 x2 r14 -0.5
 x2 r15 2.0
 x2 r16 -0.5
 x2 r18 7.0
 x2 r24 240000.0
 x2 r25 -10000.0
 x3 obj 0.5
 x3 r0 -9.0
 x3 r4 0.5
 x3 r6 7.0
 x3 r8 -0.25
 x3 r15 0.5
 x3 r18 1.5
 x3 r19 1.5
 x3 r20 -4.0
 x3 r21 7.0
 x3 r22 0.5
 x4 obj 0.0
 x4 r1 7.0
 x4 r16 4.0
 x5 obj 7.5
 x5 r1 -1.5
 x5 r5 1.0
 x5 r7 -1.5
 x5 r9 -0.5
 x5 r14 -0.5
 x5 r15 -1.0
 x5 r16 2.0
 x5 r19 -3.0
 x6 obj -10.0
 x6 r3 4.0
 x6 r14 1.0
 x6 r22 3.0
 x7 obj -2.5
 x7 r1 0.25
 x7 r7 1.5
 x7 r10 1.5
 x7 r18 7.0
 x7 r20 -0.5
 x7 r21 -1.0
 x7 r23 0.001
 x8 obj 23.75
 x8 r0 -1.5
 x8 r1 7.0
 x8 r2 0.5
 x8 r3 -7.0
 x8 r4 1.0
 x8 r6 1.0
 x8 r13 3.0
 x8 r19 0.25
 x8 r20 1.5
 x8 r21 2.0
 x8 r24 -7.0
 x9 obj -16.75
 x9 r3 8.0
 x9 r5 0.25
 x9 r10 1.5
 x9 r11 -1.0
 x9 r14 -1.0
 x9 r15 0.25
 x9 r18 1.0
 x10 obj 18.0
 x10 r3 -5.0
 x10 r4 1.0
 x10 r6 -2.0
 x10 r11 2.0
 x10 r22 0.5
 x11 obj 4.0
 x11 r1 -7.0
 x11 r2 -0.5
 x11 r5 7.0
 x11 r15 1.0
 x11 r18 -1.0
 x11 r21 3.0
 x12 obj 21.0
 x12 r3 0.5
 x12 r4 1.0
 x12 r8 9.0
 x12 r17 -3.0
 x12 r18 -8.0
 x12 r22 1.5
 x13 obj 14.5
 x13 r1 -2.0
 x13 r4 -7.0
 x13 r9 1.5
 x13 r10 3.0
 x13 r11 1.5
 x13 r14 1.5
 x13 r15 7.0
 x13 r16 -0.25
 x13 r17 1.0
 x14 obj 3.0
 x14 r3 -1.5
 x14 r12 -1.5
 x14 r16 1.0
 x14 r17 -1.5
 x14 r22 7.0
 x15 obj -6.75
 x15 r0 -2.0
 x15 r1 -8.0
 x15 r2 0.5
 x15 r4 1.5
 x15 r6 -9.0
 x15 r9 4.0
 x15 r14 0.5
 x15 r19 -0.25
 x15 r20 0.5
 x15 r21 -9.0
 x16 obj -20.0
 x16 r3 4.0
 x16 r4 -0.25
 x16 r5 0.25
 x16 r6 1.5
 x16 r8 -4.0
 x16 r14 -1.5
 x16 r16 3.0
 x16 r19 1.5
 x16 r21 1.0
 x17 obj -12.5
 x17 r3 7.0
 x17 r11 -0.5
 x17 r12 5.0
 x17 r14 1.5
 x17 r21 3.0
RHS
 rhs r0 -21.0
 rhs r1 -24.0
 rhs r2 4.5
 rhs r3 50.5
 rhs r4 -0.75
 rhs r5 -11.5
 rhs r6 16.5
 rhs r8 -8.75
 rhs r9 4.25
 rhs r10 10.5
 rhs r11 -9.0
 rhs r12 9.5
 rhs r13 -6.0
 rhs r14 8.0
 rhs r15 22.75
 rhs r16 -27.5
 rhs r17 16.5
 rhs r18 43.5
 rhs r19 -5.0
 rhs r20 -7.0
 rhs r21 15.0
 rhs r22 -15.0
 rhs r23 0.002
 rhs r24 14.0
 rhs r25 -3.4e-06
BOUNDS
 FR bnd x1
 UP bnd x2 3.0
 FR bnd x3
 FR bnd x4
 MI bnd x6
 UP bnd x6 3.0
 UP bnd x7 2.0
 FX bnd x8 -2.0
 FR bnd x9
 FR bnd x10
 FX bnd x11 -1.0
 LO bnd x12 -3.0
 UP bnd x12 0.0
 FR bnd x14
 LO bnd x15 -2.0
 UP bnd x15 0.0
 LO bnd x16 -3.0
 UP bnd x16 -1.0
 MI bnd x17
 UP bnd x17 2.0
ENDATA
