NAME probe
ROWS
 N obj
 E r0
 L r1
 L r2
 G r3
 G r4
 G r5
 G r6
COLUMNS
 x0 obj 3.0
 x1 obj 2.0
 x2 obj -3.0
 x3 obj 3.0
 x3 r0 1.0
 x4 obj 0.0
 x5 obj 0.0
 x6 obj 0.0
 x7 obj 0.0
 x8 obj 0.0
RHS
 rhs r0 -2.0
 rhs r5 -1.0
RANGES
 rng r3 1.0
 rng r5 1.0
BOUNDS
 UP bnd x2 3.0
 LO bnd x3 -2.0
 LO bnd x4 -2.0
 UP bnd x4 2.0
 FR bnd x5
 LO bnd x6 -3.0
 UP bnd x6 0.0
 LO bnd x7 -1.0
 UP bnd x7 4.0
 FR bnd x8
ENDATA
