NAME forcing_eq_smallentry
ROWS
 N obj
 E r0
 E r1
 G r2
COLUMNS
 x0 obj -2
 x0 r2 -2
 x1 r0 -2
 x1 r1 -2000000
 x2 obj 1
 x2 r1 3e-06
 x2 r2 -1.5
RHS
 rhs r2 6
BOUNDS
 LO bnd x0 -2
 MI bnd x1
 UP bnd x1 1
 UP bnd x2 4
ENDATA
