NAME narrowbox_doubleton_row
ROWS
 N obj
 L r0
 E r1
 L r2
 G r3
 E r4
 G r5
 G r6
 E r7
COLUMNS
 x0 obj 2.5
 x0 r3 -3.0
 x0 r6 1.0
 x1 obj -2000.0
 x1 r2 1000000.0
 x1 r5 -1.0
 x1 r6 240000.0
 x1 r7 -3.0
 x2 obj -5.5
 x2 r0 -3.0
 x2 r1 -1.0
 x2 r3 7.0
 x2 r4 2.0
 x3 obj 3
 x3 r0 1.0
 x3 r1 -1.0
 x3 r2 -50000.0
 x3 r5 -3.0
 x3 r6 2.0
 x4 obj -1
 x4 r2 -4.0
 x4 r6 0.5
 x5 obj 1
 x5 r2 -4.0
 x5 r3 2.0
 x5 r4 1.0
 x5 r6 1.0
 x6 obj -2000.0
 x6 r3 240000.0
 x6 r4 -50000.0
 x6 r5 -1.0
 x6 r7 1000.0
RHS
 rhs r0 2.0271710930702573
 rhs r1 -0.6576096360461261
 rhs r2 -50005.12165747157
 rhs r3 -5.492281991023305
 rhs r4 -1.3911759502126049
 rhs r5 -3.0000000018298887
 rhs r6 2.3482482342346502
 rhs r7 6.930100089789306e-08
BOUNDS
 LO bnd x0 0.0
 UP bnd x0 1.0
 LO bnd x1 0.0
 UP bnd x1 2e-09
 LO bnd x2 -3.0
 UP bnd x2 1.0
 LO bnd x3 1.0
 UP bnd x3 1.000000001
 LO bnd x4 0.0
 UP bnd x4 10.0
 LO bnd x5 -1.0
 UP bnd x5 0.0
 LO bnd x6 0.0
 UP bnd x6 5e-09
ENDATA
