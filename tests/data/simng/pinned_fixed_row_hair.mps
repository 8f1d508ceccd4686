NAME probe
ROWS
 N obj
 G r0
 E r1
 E r2
 E r3
COLUMNS
 x0 obj -3.5
 x0 r2 -1.0
 x0 r3 143.0
 x1 obj -7.25
 x1 r0 4.0
 x2 obj 5.0
 x2 r1 4.0
 x3 obj -12.0
 x3 r2 4.0
 x4 obj 0.0
 x4 r3 -143.0
RHS
 rhs r0 5.0
 rhs r1 -7.0
 rhs r2 4.5
 rhs r3 -429.00000004862
RANGES
 rng r0 3.0
BOUNDS
 FX bnd x0 -2.0
 FR bnd x1
 FR bnd x2
 FR bnd x3
 FX bnd x4 1.0
ENDATA
