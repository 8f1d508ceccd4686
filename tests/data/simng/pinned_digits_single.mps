NAME pinned_digits_single
ROWS
 N obj
 E r0
COLUMNS
 x0 obj 1.0
 x0 r0 3.0
 x1 obj 4.0
 x1 r0 10000.0
RHS
 rhs r0 -20003.00000002
BOUNDS
 LO bnd x0 -1.0
 UP bnd x0 5.0
 FX bnd x1 -2.0
ENDATA
