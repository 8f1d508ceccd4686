NAME probe
ROWS
 N obj
 E r0
 E r1
COLUMNS
 x0 obj -12.0
 x0 r0 4.0
 x1 obj -20.5
 x1 r0 -3.0
 x2 obj 16.75
 x2 r0 -0.25
 x3 obj -20.0
 x3 r0 9.0
 x3 r1 -0.001
 x4 obj 1.0
 x4 r0 -1.5
 x5 obj 0.0
 x5 r1 0.037
RHS
 rhs r0 17.75
 rhs r1 0.07400000001
BOUNDS
 LO bnd x0 1.999999998
 UP bnd x0 2.0
 FX bnd x1 -2.0
 LO bnd x2 -3.0
 UP bnd x2 1.0
 UP bnd x3 1.0
 LO bnd x4 -2.0
 UP bnd x4 1.0
 FX bnd x5 2.0
ENDATA
