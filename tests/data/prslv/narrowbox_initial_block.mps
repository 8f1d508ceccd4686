NAME narrowbox_initial_block
ROWS
 N obj
 E r0
 G r1
 G r2
 G r3
 G r4
 G r5
COLUMNS
 x0 obj -2000.0
 x0 r0 1000.0
 x0 r1 7.0
 x0 r5 240000.0
 x1 obj -5.5
 x1 r1 2.0
 x1 r2 7.0
 x1 r3 7.0
 x2 obj 0
 x2 r3 -50000.0
 x2 r5 0.5
 x3 obj 0
 x3 r0 1000.0
 x3 r1 -3.0
 x4 obj 3
 x4 r3 0.5
 x4 r5 7.0
RHS
 rhs r0 1000.000006679023
 rhs r1 21.68456921349858
 rhs r2 51.39599460710849
 rhs r3 100052.75089925481
 rhs r4 -1e-06
 rhs r5 240017.9728364467
BOUNDS
 LO bnd x0 1.0
 UP bnd x0 1.00000001
 LO bnd x1 0.0
 UP bnd x1 10.0
 LO bnd x2 -2.0
 UP bnd x2 -1.99999999
 LO bnd x3 0.0
 UP bnd x3 1e-09
 LO bnd x4 -1.0
 UP bnd x4 9.0
ENDATA
