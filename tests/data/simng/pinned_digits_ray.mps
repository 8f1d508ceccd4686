NAME pinned_digits_ray
ROWS
 N obj
 E r0
COLUMNS
 x0 obj 1.5
 x1 obj -3.0
 x1 r0 240000.0
RHS
 rhs r0 480000.00000048004
BOUNDS
 MI bnd x0
 UP bnd x0 3.0
 FX bnd x1 2.0
ENDATA
