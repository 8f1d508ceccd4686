NAME ELIMFREEDCOLUMNRAY
ROWS
 N obj
 E r0
 G r1
 G r2
 L r3
 G r4
 L r5
 G r6
COLUMNS
 x0 obj -5
 x0 r0 3
 x0 r2 -8
 x0 r3 -7
 x0 r4 2.024
 x0 r6 -3.495
 x1 obj -1
 x1 r0 -3.856
 x1 r1 -1.855
 x1 r2 -2.311
 x1 r3 -3.473
 x1 r5 -2
 x2 obj 7
 x2 r2 -0.847
 x2 r4 3.812
 x3 obj -7
 x3 r0 -5
 x3 r1 4.362
 x3 r3 -7
 x3 r5 -6
 x3 r6 -0.783
 x4 obj 3
 x4 r0 9
 x4 r2 8
 x4 r4 -6
 x4 r5 -9
 x4 r6 4
 x5 obj 2
 x5 r3 -4.738
 x5 r4 4.185
 x5 r5 2
 x5 r6 3.872
 x6 obj 1
 x6 r1 -1.57
 x6 r2 7
 x6 r3 -6
 x6 r5 1.93
 x7 obj -1
 x7 r1 0.239
 x7 r2 -3
 x7 r3 4.964
 x7 r4 -2
 x7 r5 4.784
 x7 r6 -4
 x8 obj -8
 x8 r2 2
 x8 r3 1
 x8 r4 0.846
 x8 r5 0.624
 x8 r6 0.206
 x9 r0 -0.691
 x9 r3 -6
 x9 r5 -3
 x10 obj -9
 x10 r1 4.63
 x10 r2 -6
 x10 r3 -3
 x10 r4 -4
 x10 r5 -9
 x10 r6 -2.969
 x11 obj -4
 x11 r1 1
 x11 r2 1
 x11 r4 -3
 x11 r5 -7
 x11 r6 -3.36
 x12 obj 7
 x12 r0 -1
 x12 r1 8
 x12 r2 2
 x12 r3 3.126
 x12 r5 -3.91
 x13 obj 1
 x13 r0 -4
 x13 r3 3
 x13 r5 -1.756
 x14 obj 4
 x14 r1 3.936
 x14 r2 2.146
 x14 r3 -3.235
 x14 r4 -4
 x14 r6 -4.738
 x15 obj 5
 x15 r1 9
 x15 r2 -6
 x15 r3 -8
 x15 r5 -1.564
 x16 obj -9
 x16 r2 8
 x16 r3 -2
 x16 r4 -1.815
 x16 r5 1.428
 x16 r6 -9
 x17 obj 9
 x17 r0 -2.877
 x17 r1 4.332
 x17 r3 -2.17
 x17 r4 7
 x18 obj 2
 x18 r0 -4.007
 x18 r1 4.056
 x18 r6 4.153
 x19 obj -6
 x19 r0 1
 x19 r1 4
 x19 r3 3.999
 x19 r4 -7
 x19 r6 -1.95
 x20 obj 4
 x20 r3 -2.936
 x20 r4 -8
 x20 r6 3.971
 x21 obj 9
 x21 r1 1
 x21 r4 0.12
 x21 r5 -6
 x21 r6 -1
 x22 obj -7
 x22 r0 9
 x22 r1 2.01
 x22 r2 -5
 x22 r3 -2
 x22 r4 -7
 x22 r6 -4.584
 x23 obj -8
 x23 r0 -8
 x23 r3 1
 x23 r4 5
 x23 r5 2
 x23 r6 0.838
 x24 obj 1
 x24 r0 -6
 x24 r2 -9
 x24 r3 2.366
 x24 r6 3
 x25 obj -1
 x25 r1 -4
 x25 r2 3.162
 x25 r4 3
 x25 r6 -1
 x26 obj -3
 x26 r0 9
 x26 r1 -1
 x26 r3 -0.52
 x26 r6 -4
 x27 obj 6
 x27 r1 3
 x27 r2 -3.818
 x27 r3 -2.489
 x28 obj 4
 x28 r0 0.065
 x28 r1 -2
 x28 r2 -1
 x28 r3 3.422
 x28 r4 6
 x28 r5 7
 x29 obj 1
 x29 r1 -2
 x29 r2 -3.441
 x29 r4 -2
 x29 r5 -1.344
 x29 r6 3
 x30 obj -5
 x30 r0 6
 x30 r1 9
 x30 r2 7
 x30 r3 -1
 x30 r4 1.618
 x30 r5 2.968
 x31 obj 8
 x31 r0 -4.346
 x31 r2 -1.215
 x31 r5 7
 x31 r6 6
 x32 obj -7
 x32 r0 -7
 x32 r1 1
 x32 r3 2.485
 x32 r4 1
 x32 r5 -0.562
 x33 obj -1
 x33 r1 -3.552
 x33 r2 7
 x33 r6 -2
 x34 obj 5
 x34 r1 -1
 x34 r2 -4
 x34 r3 -0.506
 x34 r4 -3.112
 x35 obj 1
 x35 r1 1
 x35 r3 5
 x35 r6 -8
 x36 obj -1
 x36 r1 0.717
 x36 r4 5
 x36 r5 1
 x36 r6 -2.572
 x37 obj 8
 x37 r1 -0.528
 x37 r2 -5
 x37 r4 -1
 x37 r6 2
 x38 obj -3
 x38 r0 -7
 x38 r1 1.236
 x38 r4 -2
 x38 r5 -7
RHS
 rhs r0 17.806
 rhs r1 -19.428
 rhs r2 45.872
 rhs r3 -21.056
 rhs r4 -12.754
 rhs r5 -62.534
 rhs r6 -94.299
RANGES
 rng r1 2
 rng r2 7
BOUNDS
 MI bnd x0
 MI bnd x1
 UP bnd x1 5
 MI bnd x2
 FR bnd x3
 MI bnd x6
 LO bnd x7 2
 UP bnd x7 7
 FR bnd x8
 LO bnd x9 -1
 UP bnd x9 2
 LO bnd x10 2
 UP bnd x10 4
 FX bnd x13 1
 MI bnd x14
 UP bnd x14 4
 FR bnd x15
 FR bnd x16
 LO bnd x17 -4
 UP bnd x17 -3
 FX bnd x18 -2
 LO bnd x19 -5
 UP bnd x19 1
 LO bnd x21 -3
 UP bnd x21 1
 LO bnd x22 -3
 UP bnd x22 3
 MI bnd x23
 FR bnd x24
 LO bnd x25 2
 LO bnd x26 0
 LO bnd x27 -4
 UP bnd x27 0
 LO bnd x28 -3
 UP bnd x28 3
 MI bnd x29
 FX bnd x30 0
 FX bnd x31 -3
 MI bnd x32
 LO bnd x33 0
 UP bnd x33 4
 FR bnd x34
 FX bnd x35 0
 LO bnd x36 2
 UP bnd x36 4
 LO bnd x37 -1
 UP bnd x37 4
 LO bnd x38 2
 UP bnd x38 5
ENDATA
