NAME p2064
OBJSENSE
    MAX
ROWS
 N obj
 G r0
 G r1
 G r2
 L r3
 L r4
 G r5
 G r6
 E r7
 L r8
 L r9
 E r10
 L r11
 L r12
 E r13
 E r14
 G r15
 E r16
 E r17
 G r18
 G r19
 G r20
 G r21
 E r22
 E r23
 L r24
 E r25
COLUMNS
 x0 obj 1
 x0 r4 400
 x0 r12 -2
 x0 r13 -5000.0
 x0 r14 0.37
 x0 r20 1
 x0 r24 -0.0725
 x1 obj 0
 x1 r0 300
 x1 r11 10.0
 x1 r12 1
 x1 r16 -7.25
 x1 r19 400
 x1 r20 1
 x1 r21 3.7e-05
 x1 r25 100
 x2 obj -1
 x2 r5 10000.0
 x2 r6 20000.0
 x2 r8 50.0
 x2 r10 1
 x2 r20 4
 x2 r22 3.7e-05
 x2 r23 3.7e-05
 x3 obj 0.5
 x3 r1 -1
 x3 r2 10000.0
 x3 r10 1
 x3 r15 -30000.0
 x3 r17 -0.5
 x3 r20 3
 x3 r24 -0.02
 x4 obj -3
 x4 r0 -300
 x4 r11 20000.0
 x4 r14 0.37
 x4 r15 -30000.0
 x4 r17 0.5
 x4 r19 400
 x4 r21 -5e-05
 x5 obj -3
 x5 r1 -0.5
 x5 r2 10000.0
 x5 r10 0.001
 x5 r11 30000.0
 x5 r15 5000.0
 x5 r19 100000
 x5 r23 -0.0007250000000000001
 x6 obj 0
 x6 r2 3700.0
 x6 r6 -5000.0
 x6 r7 4
 x6 r14 -2
 x6 r19 -300
 x6 r20 0.001
 x7 obj 0.5
 x7 r2 10.0
 x7 r7 0.37
 x7 r13 10.0
 x7 r17 0.5
 x7 r19 400
 x7 r20 1
 x7 r23 -0.0001
 x7 r24 0.03
 x8 obj 0
 x8 r0 200
 x8 r4 100
 x8 r6 40000.0
 x8 r8 200
 x8 r10 2
 x8 r16 -2
 x8 r17 2
 x8 r19 400
 x8 r20 1
 x8 r24 10.0
 x9 obj 1
 x9 r5 3700.0
 x9 r11 30000.0
 x9 r12 4
 x9 r14 0.001
 x10 obj 0
 x10 r0 -300
 x10 r1 0.37
 x10 r4 100
 x10 r7 1
 x10 r9 100000
 x10 r10 4
 x10 r16 0.001
 x10 r17 -1
 x10 r18 0.03
 x10 r23 1.0000000000000001e-07
 x10 r24 -0.03
 x11 obj 0.5
 x11 r0 100000
 x11 r1 0.5
 x11 r2 10000.0
 x11 r5 10000000.0
 x11 r6 3700.0
 x11 r9 50.0
 x11 r11 -30000.0
 x11 r12 -7.25
 x11 r15 3700.0
 x11 r21 0.1
 x12 obj -2
 x12 r4 100
 x12 r5 20000.0
 x12 r7 0.37
 x12 r8 400
 x12 r10 1000
 x12 r13 -72500.0
 x12 r16 -1
 x12 r23 -0.0007250000000000001
 x13 obj 2
 x13 r4 37.0
 x13 r5 30000.0
 x13 r11 -72500.0
 x13 r15 10000.0
 x13 r17 4
 x13 r18 10.0
 x13 r19 37.0
 x13 r20 -2
 x13 r24 -0.03
 x13 r25 -50.0
 x14 obj 0
 x14 r11 -5000.0
 x14 r16 -3
 x14 r18 0.03
 x14 r19 400
 x15 obj 1
 x15 r1 -2
 x15 r5 -72500.0
 x15 r6 10.0
 x15 r7 0.5
 x15 r13 10000000.0
 x15 r14 0.37
 x15 r15 10000.0
 x15 r16 1000
 x15 r17 -3
 x15 r18 0.01
 x15 r21 0.0002
 x15 r23 -0.0002
 x15 r25 400
 x16 obj -2
 x16 r0 400
 x16 r6 -10000.0
 x16 r11 -5000.0
 x16 r12 2
 x16 r14 1
 x16 r15 -72500.0
 x16 r17 1
 x16 r18 10.0
 x16 r20 2
 x16 r21 0.00030000000000000003
 x16 r24 0.03
 x17 obj 3
 x17 r2 40000.0
 x17 r6 10.0
 x17 r7 1000
 x17 r11 40000.0
 x17 r15 10.0
 x17 r17 4
 x17 r19 -300
 x17 r20 -3
 x17 r25 -200
 x18 obj 2
 x18 r0 100000
 x18 r1 0.37
 x18 r5 5000.0
 x18 r6 10000.0
 x18 r9 100
 x18 r13 -20000.0
 x18 r17 -3
 x18 r18 10.0
 x18 r19 100
 x18 r22 0.0001
 x18 r24 0.01
 x19 obj 3
 x19 r7 -3
 x19 r8 50.0
 x19 r10 -1
 x19 r12 4
 x19 r13 -72500.0
 x19 r16 1000
 x19 r18 -0.0725
 x19 r22 0.0001
 x20 obj 3
 x20 r0 0.1
 x20 r1 0.37
 x20 r2 -20000.0
 x20 r11 -20000.0
 x20 r21 0.0001
 x20 r23 0.0001
 x20 r24 0.005
 x20 r25 200
 x21 obj 2
 x21 r14 1000
 x21 r17 -3
 x21 r20 4
 x21 r23 0.0001
 x21 r25 100
 x22 obj -2
 x22 r4 -200
 x22 r13 20000.0
 x22 r19 200
 x22 r20 1
RHS
 rhs r0 -49601.85
 rhs r1 0.11999999999999988
 rhs r2 -114995.0
 rhs r3 2
 rhs r4 63.0
 rhs r5 -4865000.0
 rhs r6 48133.0
 rhs r7 -1505.76
 rhs r8 876.0
 rhs r9 -50025.0
 rhs r10 1498.498
 rhs r11 -397515.0
 rhs r12 11.125
 rhs r13 -233745.0
 rhs r14 -0.74
 rhs r15 78133.0
 rhs r16 2005.3745
 rhs r17 6.75
 rhs r18 27.87
 rhs r19 -199839.0
 rhs r20 5.0
 rhs r21 -2.0498055
 rhs r22 0.0002555
 rhs r23 0.0005179500000000001
 rhs r24 4.9475
 rhs r25 300.0
RANGES
 rng r0 3
 rng r7 0
 rng r10 2
 rng r17 2
 rng r21 2
 rng r25 2
BOUNDS
 LO bnd x0 -2
 UP bnd x0 1
 LO bnd x1 -2.5
 UP bnd x1 -0.5
 LO bnd x2 0.5
 UP bnd x2 2.5
 LO bnd x3 -2
 UP bnd x3 1
 LO bnd x4 -3
 UP bnd x4 -1
 FX bnd x5 -2
 LO bnd x6 -1
 UP bnd x6 1
 FR bnd x7
 LO bnd x8 -0.5
 UP bnd x8 0.5
 LO bnd x9 -2
 UP bnd x9 0
 LO bnd x10 -1.5
 UP bnd x10 2.5
 LO bnd x11 -0.5
 LO bnd x12 0.5
 LO bnd x13 1
 LO bnd x14 1
 LO bnd x15 -2.0
 LO bnd x16 0.0
 LO bnd x17 -1.5
 UP bnd x17 1.5
 LO bnd x18 -1
 UP bnd x18 1
 MI bnd x19
 UP bnd x19 2
 LO bnd x20 -0.5
 UP bnd x20 4.5
 LO bnd x21 0
 UP bnd x21 3
 LO bnd x22 1.0
ENDATA
