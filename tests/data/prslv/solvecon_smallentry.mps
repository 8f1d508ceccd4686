NAME solvecon_smallentry
ROWS
 N obj
 G r0
 G r1
 E r2
 E r3
 G r4
 L r5
COLUMNS
 x0 obj 1.0
 x1 obj -1.0
 x1 r0 -0.25
 x1 r4 2.0
 x1 r5 3.259629011154175e-09
 x2 obj 2.0
 x2 r1 -7.0
 x3 obj 2.3283064365386963e-09
 x3 r1 3.637978807091713e-12
 x3 r4 -1.1641532182693481e-09
 x4 obj -24.0
 x4 r0 -0.25
 x4 r1 -2.0
 x4 r2 9.0
 x5 obj -2.0
 x5 r1 7.0
 x5 r5 -1.0
 x6 obj 0.0
 x7 obj 5.0
 x7 r3 -7.0
 x8 obj 0.0
 x8 r0 3.637978807091713e-11
 x9 obj 3.0
 x9 r1 1.5
 x10 obj 0.0
RHS
 rhs r0 -1.2500000000363798
 rhs r1 -10.5
 rhs r2 9.0
 rhs r3 -14.0
 rhs r4 -1.0
RANGES
 rng r1 1.0
 rng r4 1.0
BOUNDS
 LO bnd x0 -1.0
 UP bnd x0 0.0
 UP bnd x1 6.0
 LO bnd x2 3.0
 UP bnd x2 3.000000011175871
 UP bnd x3 6.0
 FX bnd x4 1.0
 UP bnd x5 2.0
 MI bnd x6
 UP bnd x6 3.0
 LO bnd x7 1.9999999982537702
 UP bnd x7 2.0
 LO bnd x8 -2.0
 UP bnd x8 1.0
 LO bnd x9 -1.0
 UP bnd x9 -0.9999999972060323
 LO bnd x10 -2.0
 UP bnd x10 0.0
ENDATA
