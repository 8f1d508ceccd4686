NAME ELIMCOLPIVOTLPDUAL
ROWS
 N obj
 L r0
 G r1
 L r2
 E r3
 L r4
 G r5
 L r6
 G r7
 L r8
 E r9
 G r10
 G r11
 G r12
 E r13
 L r14
 G r15
 G r16
 E r17
 G r18
COLUMNS
 x0 obj -9
 x0 r0 -0.663
 x0 r2 2.47
 x0 r3 -3.358
 x0 r4 8
 x0 r5 2.031
 x0 r7 -4.871
 x0 r8 -3.616
 x0 r11 4
 x0 r12 3.168
 x0 r13 0.226
 x0 r17 4.426
 x1 obj 7
 x1 r0 2.998
 x1 r1 -4
 x1 r3 2.285
 x1 r4 -4.843
 x1 r5 3.802
 x1 r6 -2
 x1 r7 -1.771
 x1 r8 1.25
 x1 r9 6
 x1 r11 -2
 x1 r12 -1.443
 x1 r13 -8
 x1 r14 3
 x1 r16 1.61
 x1 r17 -5
 x2 r0 -3
 x2 r6 2.231
 x2 r13 -0.96
 x2 r14 -4.97
 x2 r15 1.562
 x3 r5 2.518
 x3 r7 -1.815
 x3 r8 -2
 x3 r9 -1
 x3 r10 1
 x3 r12 1.44
 x3 r13 -7
 x3 r14 2.614
 x3 r15 -8
 x3 r17 0.05
 x4 obj 1
 x4 r0 3
 x4 r1 6
 x4 r7 -2.626
 x4 r8 -1.709
 x4 r9 -4
 x4 r10 5
 x4 r11 9
 x4 r12 -0.166
 x4 r13 -1
 x4 r14 -2
 x4 r15 -1.172
 x4 r17 -6
 x4 r18 9
 x5 obj -9
 x5 r5 0.698
 x5 r7 3.982
 x5 r9 2.132
 x5 r10 7
 x5 r11 -2
 x5 r12 4.764
 x5 r14 9
 x5 r15 -3
 x5 r16 -0.397
 x5 r18 9
 x6 obj -1
 x6 r0 3.009
 x6 r1 0.749
 x6 r2 1.427
 x6 r3 6
 x6 r5 3.873
 x6 r6 -7
 x6 r7 -1.274
 x6 r8 -3.759
 x6 r9 -7
 x6 r10 -3
 x6 r12 1.894
 x6 r15 2
 x6 r16 -4.886
 x6 r17 2.888
 x6 r18 8
 x7 obj 1
 x7 r3 1
 x7 r5 -0.835
 x7 r7 7
 x7 r9 1.533
 x7 r10 0.036
 x7 r12 -3
 x7 r13 -1.471
 x7 r14 2.198
 x7 r15 -5
 x7 r16 2
 x7 r17 -1.375
 x7 r18 -4.499
 x8 r0 -2.251
 x8 r1 -2.01
 x8 r2 -3
 x8 r4 -2.693
 x8 r7 4.968
 x8 r8 7
 x8 r9 -1.289
 x8 r11 9
 x8 r13 4
 x8 r15 -3
 x9 obj -5
 x9 r0 -0.013
 x9 r1 8
 x9 r3 -4.704
 x9 r4 -1
 x9 r5 3.04
 x9 r7 -4
 x9 r8 -8
 x9 r12 -1.171
 x9 r13 -9
 x9 r14 1.426
 x9 r18 1.624
 x10 obj 2
 x10 r1 9
 x10 r3 -2
 x10 r4 -4.87
 x10 r5 -8
 x10 r6 -4.769
 x10 r7 -1.345
 x10 r8 8
 x10 r10 2.331
 x10 r12 -1
 x10 r15 0.122
 x10 r16 -1.804
 x10 r17 0.247
 x10 r18 -3
RHS
 rhs r0 20.252
 rhs r1 -6.281
 rhs r2 -3.573
 rhs r3 12.57
 rhs r4 -12.895
 rhs r5 15.837
 rhs r6 -12.924
 rhs r7 15.149
 rhs r8 10.614
 rhs r9 -4.603
 rhs r10 17.669
 rhs r11 46
 rhs r12 1.158
 rhs r13 9.88
 rhs r14 32.682
 rhs r15 -8.324
 rhs r16 -0.656
 rhs r17 -25.459
 rhs r18 56
RANGES
 rng r1 6
 rng r15 6
BOUNDS
 FX bnd x0 0
 LO bnd x1 2
 UP bnd x1 4
 MI bnd x2
 LO bnd x3 -2
 UP bnd x3 -1
 LO bnd x4 3
 UP bnd x4 7
 MI bnd x5
 LO bnd x6 0
 UP bnd x6 4
 MI bnd x7
 FR bnd x8
 LO bnd x9 0
 UP bnd x9 0
 FR bnd x10
ENDATA
