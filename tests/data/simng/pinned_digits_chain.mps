NAME pinned_digits_chain
ROWS
 N obj
 G r0
 E r1
 L r2
 E r3
 L r4
 E r5
 E r6
COLUMNS
 x0 obj -2.5
 x0 r0 1.0
 x0 r4 0.5
 x1 obj -2.5
 x1 r4 -0.5
 x2 obj -6.75
 x2 r1 1.5
 x3 obj 2.5
 x3 r0 -1.0
 x3 r1 -0.5
 x3 r4 -1.5
 x4 obj -22.5
 x4 r2 1.0
 x4 r4 0.5
 x5 obj 2.5
 x5 r5 -0.5
 x6 obj -14.0
 x6 r1 -7.0
 x7 obj 4.0
 x7 r1 -7.0
 x7 r3 1.5
 x7 r5 -4.0
 x8 obj 0.5
 x8 r3 -0.5
 x9 obj -12.0
 x9 r0 -4.0
 x9 r1 1.5
 x9 r2 2.0
 x9 r3 -0.25
 x9 r4 4.0
 x9 r5 -0.25
 x10 obj 4.0
 x10 r2 -4.0
 x10 r6 240000.0
 x11 obj -17.0
 x11 r4 -2.0
 x11 r6 7.0
 x12 obj 5.5
 x12 r3 -7.0
 x12 r4 1.5
 x13 obj 3.75
 x13 r0 0.25
 x14 obj -12.0
 x14 r1 5.0
 x14 r2 7.0
RHS
 rhs r0 4.25
 rhs r1 10.0
 rhs r2 4.0
 rhs r3 11.25
 rhs r4 -7.0
 rhs r5 11.25
 rhs r6 -480000.00000004796
BOUNDS
 FX bnd x1 -2.0
 LO bnd x2 -3.0
 UP bnd x2 3.0
 LO bnd x4 -2.0
 UP bnd x4 2.0
 FR bnd x5
 FX bnd x6 2.0
 FR bnd x7
 LO bnd x8 -3.0
 UP bnd x8 -2.0
 LO bnd x9 -1.0
 UP bnd x9 5.0
 FX bnd x10 -2.0
 LO bnd x11 -2.0
 UP bnd x11 0.0
 FX bnd x12 -2.0
 LO bnd x13 -3.0
 UP bnd x13 1.0
ENDATA
