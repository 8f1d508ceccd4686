NAME narrowbox_singleton_row
ROWS
 N obj
 E r0
 G r1
 L r2
COLUMNS
 x0 obj 3
 x0 r0 0.5
 x1 obj -2000.0
 x1 r1 2.0
 x1 r2 240000.0
 x2 obj 0
 x2 r0 7.0
 x2 r1 -50000.0
 x2 r2 0.5
 x3 obj 0
 x3 r0 -1.0
RHS
 rhs r0 -0.36020946148754285
 rhs r1 -2.690410712265529e-05
 rhs r2 0.00019133733459869044
BOUNDS
 LO bnd x0 0.0
 UP bnd x0 4.0
 LO bnd x1 0.0
 UP bnd x1 1e-08
 LO bnd x2 0.0
 UP bnd x2 1e-09
 LO bnd x3 0.0
 UP bnd x3 1.0
ENDATA
