NAME probe
ROWS
 N obj
 E r0
 L r1
 G r2
 L r3
 L r4
 E r5
 G r6
 G r7
 G r8
 G r9
 G r10
 G r11
 E r12
 G r13
 G r14
COLUMNS
 x0 obj -37.0
 x0 r3 5.0
 x0 r4 -1.5
 x0 r8 -1.0
 x0 r10 -7.0
 x0 r14 -1.0
 x1 obj -28.0
 x1 r9 2.9103830456733704e-11
 x1 r10 -9.0
 x2 obj -3.0
 x2 r1 2.0
 x2 r4 -7.0
 x2 r5 3.0
 x2 r7 1.0
 x2 r9 -0.25
 x3 obj -17.0
 x3 r0 -7.0
 x3 r3 -1.0
 x3 r9 -1.0
 x3 r12 3.0
 x3 r14 -4.3655745685100555e-11
 x4 obj -4.5
 x4 r1 -3.0
 x4 r3 1.5
 x4 r4 -4.0
 x4 r5 -6.0
 x4 r9 -0.25
 x5 obj -7.0
 x5 r3 4.0
 x5 r5 1.5
 x5 r6 7.0
 x5 r7 -0.5
 x5 r8 2.0
 x6 obj -3.0
 x6 r2 -0.5
 x6 r4 0.5
 x6 r6 7.0
 x6 r7 -3.0
 x6 r10 0.5
 x6 r13 -2.3283064365386963e-09
 x7 obj 8.0
 x7 r3 -3.0
 x7 r6 -1.5
 x7 r7 -4.0
 x8 obj 14.25
 x8 r7 0.25
 x8 r8 7.0
 x8 r9 0.5
 x9 obj -12.49999999301508
 x9 r1 7.0
 x9 r4 3.0
 x9 r9 1.0
 x9 r10 0.5
 x9 r11 2.3283064365386963e-09
RHS
 rhs r0 7.0
 rhs r1 -32.0
 rhs r2 -1.0
 rhs r3 5.0
 rhs r4 -25.5
 rhs r5 -36.0
 rhs r6 14.0
 rhs r7 -5.25
 rhs r8 22.0
 rhs r9 -2.0000000000582077
 rhs r10 25.0
 rhs r11 -4.6566128730773926e-09
 rhs r12 -3.0
 rhs r13 -1.0000000046566129
 rhs r14 1.0000000000436557
RANGES
 rng r7 2.0
 rng r8 1.0
 rng r9 3.0
 rng r13 1.0
 rng r14 1.0
BOUNDS
 LO bnd x0 -1.000000000698492
 UP bnd x0 -1.0
 LO bnd x1 -2.0000000002182787
 UP bnd x1 -2.0
 LO bnd x2 -1.0
 UP bnd x2 0.0
 FR bnd x3
 UP bnd x4 6.0
 MI bnd x6
 UP bnd x6 2.0
 LO bnd x8 3.0
 UP bnd x8 3.0000000004656613
 FR bnd x9
ENDATA
