NAME ELIMCOLPIVOTLPROWS
ROWS
 N obj
 L r0
 E r1
 E r2
 G r3
 E r4
 G r5
 L r6
 E r7
 L r8
 G r9
 L r10
 L r11
 G r12
 G r13
COLUMNS
 x0 obj -3
 x0 r2 -2
 x0 r3 3.195
 x0 r5 3
 x0 r6 5
 x0 r8 3.438
 x0 r9 4
 x0 r10 1.251
 x0 r11 5
 x0 r12 0.031
 x1 obj 4
 x1 r1 -3.786
 x1 r2 2.731
 x1 r3 -6
 x1 r4 -1
 x1 r6 -0.583
 x1 r7 0.257
 x1 r9 -0.163
 x1 r10 1
 x1 r11 -3.604
 x2 obj 7
 x2 r1 6
 x2 r2 -3.14
 x2 r3 -2.656
 x2 r4 -4
 x2 r6 -4.92
 x2 r7 3.398
 x2 r8 4
 x2 r9 4.34
 x2 r10 -1.405
 x2 r11 -1
 x2 r12 4.243
 x2 r13 -6
 x3 obj -7
 x3 r0 -3.645
 x3 r1 5
 x3 r2 -2.732
 x3 r3 2
 x3 r4 -6
 x3 r6 -1.008
 x3 r8 -0.75
 x3 r10 -1.678
 x3 r11 4.207
 x3 r12 -0.931
 x3 r13 -8
 x4 obj -9
 x4 r0 -1
 x4 r1 -1.901
 x4 r5 3
 x4 r8 -1.981
 x4 r9 7
 x4 r11 1
 x4 r12 0.498
 x4 r13 1
 x5 obj 2
 x5 r0 2.578
 x5 r2 -6
 x5 r3 -6
 x5 r4 1.154
 x5 r5 3.156
 x5 r6 9
 x5 r7 -7
 x5 r8 2.021
 x5 r11 5
 x5 r12 -3.516
 x6 obj 9
 x6 r0 3.106
 x6 r2 1.92
 x6 r3 -5
 x6 r5 -8
 x6 r6 -4
 x6 r7 -2
 x6 r8 -3.883
 x6 r10 -9
 x6 r11 9
 x6 r12 -3
 x7 r0 -1.601
 x7 r1 -1.255
 x7 r3 2.827
 x7 r5 -4
 x7 r6 -1
 x7 r7 1.972
 x7 r8 -1.44
 x7 r9 8
 x7 r11 2.324
 x7 r12 -5
 x7 r13 2
 x8 obj 6
 x8 r0 -0.91
 x8 r1 9
 x8 r4 -7
 x8 r6 -2.01
 x8 r12 -9
 x8 r13 7
 x9 r0 -9
 x9 r2 8
 x9 r4 -2.891
 x9 r5 0.099
 x9 r6 4.572
 x9 r7 6
 x9 r13 -3.13
 x10 r2 3.986
 x10 r7 0.019
 x10 r9 9
 x10 r10 4.352
 x10 r12 1
 x10 r13 1
 x11 r8 8
 x11 r10 -3.765
 x11 r12 -0.705
 x11 r13 1.375
 x12 obj -3
 x12 r0 0.726
 x12 r2 -1
 x12 r3 4.426
 x12 r4 -3.458
 x12 r5 -2
 x12 r6 -2.193
 x12 r11 0.321
 x12 r12 -0.899
 x12 r13 -4
 x13 obj -5
 x13 r1 1
 x13 r5 8
 x13 r7 2.645
 x13 r8 -9
 x13 r10 3.208
 x13 r12 7
 x14 r0 3.238
 x14 r1 7
 x14 r3 -2.573
 x14 r4 0.101
 x14 r5 1
 x14 r6 -0.137
 x14 r12 9
 x14 r13 -7
 x15 obj 3
 x15 r0 2.846
 x15 r2 -2
 x15 r4 1.245
 x15 r5 1.123
 x15 r6 -3
 x15 r8 3
 x15 r9 3.458
 x15 r10 0.563
 x16 r1 4.042
 x16 r9 -3.505
 x16 r10 3.268
 x16 r13 9
 x17 obj -5
 x17 r2 3.798
 x17 r3 2
 x17 r6 8
 x17 r8 5
 x17 r11 4
 x17 r12 0.434
 x17 r13 9
 x18 obj -7
 x18 r0 1
 x18 r1 0.995
 x18 r2 4.801
 x18 r3 9
 x18 r6 -6
 x18 r9 -4
 x18 r12 -0.073
 x19 obj -7
 x19 r0 2.714
 x19 r1 3
 x19 r2 2
 x19 r4 0.907
 x19 r6 -5
 x19 r7 -1.166
 x19 r8 -4.039
 x19 r11 2
 x19 r12 3.505
 x20 obj -9
 x20 r0 -5
 x20 r1 -2.08
 x20 r5 -4.231
 x20 r6 -6
 x20 r9 -0.118
 x20 r13 1.086
 x21 r2 3.423
 x21 r3 1
 x21 r4 -3.794
 x21 r6 -0.563
 x21 r8 4.561
 x21 r12 -1.113
 x21 r13 1
 x22 obj 1
 x22 r0 9
 x22 r1 -3.234
 x22 r2 1.924
 x22 r3 0.602
 x22 r4 -1.034
 x22 r5 -1
 x22 r6 4.729
 x22 r7 4.814
 x22 r8 0.104
 x22 r9 4.393
 x22 r12 1.582
 x22 r13 0.094
 x23 obj -8
 x23 r3 1
 x23 r4 1.777
 x23 r5 0.95
 x23 r7 4.769
 x23 r8 -4.648
 x23 r9 -2.011
 x23 r11 -1
 x23 r12 -2.991
 x23 r13 -2
RHS
 rhs r0 19.864
 rhs r1 -30.507
 rhs r2 -17.398
 rhs r3 -27.924
 rhs r4 30.656
 rhs r5 2.115
 rhs r6 2.481
 rhs r7 -5.241
 rhs r8 20.98
 rhs r9 -27.862
 rhs r10 15.475
 rhs r11 -25.914
 rhs r12 20.753
 rhs r13 17.393
BOUNDS
 LO bnd x0 -3
 UP bnd x0 1
 LO bnd x1 0
 FR bnd x2
 LO bnd x3 -3
 UP bnd x3 1
 LO bnd x4 0
 FX bnd x5 1
 LO bnd x6 -2
 LO bnd x7 -3
 LO bnd x8 -2
 LO bnd x9 -2
 MI bnd x10
 LO bnd x11 -3
 LO bnd x13 -6
 UP bnd x13 -2
 LO bnd x14 -2
 UP bnd x14 -1
 FR bnd x15
 MI bnd x16
 LO bnd x17 3
 UP bnd x17 6
 LO bnd x18 -2
 UP bnd x18 1
 LO bnd x19 0
 UP bnd x19 3
 LO bnd x20 1
 FR bnd x21
 LO bnd x22 0
 UP bnd x22 3
 LO bnd x23 3
 UP bnd x23 6
ENDATA
