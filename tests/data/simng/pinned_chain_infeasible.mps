NAME probe
ROWS
 N obj
 G r0
 G r1
 G r2
 L r3
 E r4
 E r5
 G r6
 E r7
 L r8
 E r9
 G r10
 G r11
 G r12
 L r13
 E r14
 L r15
 G r16
 E r17
 L r18
 L r19
 G r20
 L r21
 L r22
 E r23
COLUMNS
 x0 obj 7.75
 x0 r0 7.0
 x0 r1 3.0
 x0 r3 -0.25
 x0 r10 -3.0
 x0 r11 -3.0
 x0 r15 -7.0
 x1 obj -2.5
 x1 r2 1.0
 x1 r10 1.5
 x1 r13 0.5
 x1 r22 2.0
 x2 obj 17.0
 x2 r20 -4.0
 x2 r22 -7.0
 x3 obj -2.5
 x3 r5 -2.0
 x3 r13 -0.5
 x3 r22 1.0
 x4 obj -6.75
 x4 r1 0.25
 x4 r3 -0.5
 x4 r4 1.5
 x4 r10 0.25
 x4 r20 -7.0
 x4 r21 -5.0
 x4 r22 0.25
 x5 obj 2.5
 x5 r2 -1.0
 x5 r4 -0.5
 x5 r13 -1.5
 x5 r18 -3.0
 x6 obj -22.5
 x6 r8 1.0
 x6 r12 -7.0
 x6 r13 0.5
 x6 r18 7.0
 x6 r20 -2.0
 x7 obj 2.5
 x7 r17 -0.5
 x7 r19 -3.0
 x7 r20 1.0
 x8 obj 11.25
 x8 r5 -3.0
 x8 r17 0.25
 x8 r22 -4.0
 x9 obj 20.0
 x9 r0 -4.0
 x9 r7 7.0
 x9 r11 0.5
 x9 r21 -2.0
 x10 obj -14.0
 x10 r1 -3.0
 x10 r4 -7.0
 x10 r6 1.0
 x10 r20 -8.0
 x11 obj 4.0
 x11 r4 -7.0
 x11 r5 -2.0
 x11 r6 0.25
 x11 r9 1.5
 x11 r12 -1.5
 x11 r17 -4.0
 x12 obj 0.5
 x12 r9 -0.5
 x12 r18 -1.0
 x13 obj 1.0
 x13 r0 3.0
 x13 r6 -1.0
 x13 r15 -0.25
 x13 r18 -7.0
 x14 obj 1.0
 x14 r10 -0.5
 x15 obj -12.0
 x15 r2 -4.0
 x15 r4 1.5
 x15 r8 2.0
 x15 r9 -0.25
 x15 r11 0.25
 x15 r13 4.0
 x15 r14 -3.0
 x15 r17 -0.25
 x15 r18 -7.0
 x16 obj -3.5
 x16 r3 2.0
 x16 r5 -0.5
 x16 r15 7.0
 x16 r21 8.0
 x17 obj 4.0
 x17 r8 -4.0
 x17 r10 0.5
 x17 r11 0.25
 x17 r18 1.5
 x17 r23 240000.0
 x18 obj -17.0
 x18 r0 -7.0
 x18 r3 4.0
 x18 r7 -2.0
 x18 r13 -2.0
 x18 r23 7.0
 x19 obj 8.0
 x19 r5 7.0
 x19 r8 -7.0
 x19 r16 0.5
 x19 r17 2.0
 x19 r19 -7.0
 x20 obj 6.0
 x20 r1 4.0
 x20 r5 -3.0
 x20 r7 1.0
 x20 r18 -3.0
 x20 r20 1.0
 x21 obj 5.5
 x21 r9 -7.0
 x21 r11 -0.5
 x21 r13 1.5
 x21 r14 -2.0
 x21 r19 2.0
 x21 r21 -0.25
 x22 obj 0.5
 x22 r0 9.0
 x22 r1 0.25
 x22 r4 0.5
 x22 r11 0.25
 x23 obj 3.75
 x23 r2 0.25
 x23 r12 1.5
 x24 obj 3.0
 x24 r0 0.25
 x24 r5 1.0
 x25 obj -12.0
 x25 r4 5.0
 x25 r8 7.0
 x25 r10 -1.5
 x25 r20 -7.0
RHS
 rhs r0 -10.0
 rhs r1 -8.25
 rhs r2 4.25
 rhs r3 -5.25
 rhs r4 10.0
 rhs r5 17.0
 rhs r6 -6.75
 rhs r7 21.0
 rhs r8 4.0
 rhs r9 11.25
 rhs r10 2.25
 rhs r11 4.75
 rhs r12 20.0
 rhs r13 -7.0
 rhs r14 7.0
 rhs r15 -2.75
 rhs r16 -3.0
 rhs r17 11.25
 rhs r18 -28.0
 rhs r19 -7.0
 rhs r20 -24.0
 rhs r21 -36.5
 rhs r22 20.75
 rhs r23 -480000.00000004796
RANGES
 rng r10 3.0
 rng r16 5.0
BOUNDS
 FX bnd x0 -1.0
 LO bnd x2 -2.0
 FX bnd x3 -2.0
 LO bnd x4 -3.0
 UP bnd x4 3.0
 LO bnd x6 -2.0
 UP bnd x6 2.0
 FR bnd x7
 LO bnd x8 -2.0
 UP bnd x8 2.0
 LO bnd x9 -1.0
 UP bnd x9 3.0
 FX bnd x10 2.0
 FR bnd x11
 LO bnd x12 -3.0
 UP bnd x12 -2.0
 FX bnd x13 3.0
 LO bnd x14 -1.0
 UP bnd x14 1.0
 LO bnd x15 -1.0
 UP bnd x15 5.0
 LO bnd x16 -2.0
 UP bnd x16 0.0
 FX bnd x17 -2.0
 LO bnd x18 -2.0
 UP bnd x18 0.0
 MI bnd x19
 UP bnd x19 0.0
 MI bnd x20
 UP bnd x20 0.0
 FX bnd x21 -2.0
 MI bnd x22
 UP bnd x22 0.0
 LO bnd x23 -3.0
 UP bnd x23 1.0
ENDATA
