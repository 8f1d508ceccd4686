NAME probe
ROWS
 N obj
 E r0
 G r1
 G r2
 E r3
 E r4
COLUMNS
 x0 obj -6.0
 x0 r0 4.0
 x0 r1 -1.0
 x0 r2 -1.5
 x1 obj -7.0
 x1 r0 1.0
 x1 r1 -7.0
 x1 r2 4.0
 x2 obj -3.0
 x2 r0 3.0
 x2 r3 1.0
 x3 obj -0.5
 x3 r0 7.0
 x3 r4 1.0
RHS
 rhs r0 1.94
 rhs r1 12.993460395982327
 rhs r2 -9.463538645544098
BOUNDS
 UP bnd x0 1.0
 FR bnd x1
 FR bnd x2
 FR bnd x3
ENDATA
