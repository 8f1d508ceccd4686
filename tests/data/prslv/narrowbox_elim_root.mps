NAME narrowbox_elim_root
ROWS
 N obj
 G r0
 E r1
 E r2
 E r3
 L r4
 L r5
 E r6
COLUMNS
 x0 obj 2.5
 x0 r0 0.5
 x0 r2 2.0
 x0 r6 1.0
 x1 obj 0
 x1 r3 2.0
 x1 r4 -3.0
 x2 obj -1
 x2 r1 7.0
 x2 r4 1.0
 x3 obj 2.5
 x3 r1 7.0
 x3 r3 -4.0
 x3 r4 -1.0
 x3 r5 -1.0
 x3 r6 2.0
 x4 obj 1000.0
 x4 r0 240000.0
 x4 r4 7.0
 x4 r6 1000000.0
 x5 obj 2.5
 x5 r0 7.0
 x5 r1 0.5
 x5 r2 1.0
RHS
 rhs r0 7.010789793968366
 rhs r1 0.9592257586546328
 rhs r2 1.041734979739079
 rhs r3 8.650839243042434
 rhs r4 -6.602264536884805
 rhs r5 0.7260488297018051
 rhs r6 -1.4297466831145302
BOUNDS
 LO bnd x0 -1.0
 UP bnd x0 3.0
 LO bnd x1 0.0
 UP bnd x1 4.0
 LO bnd x2 0.0
 UP bnd x2 1.0
 LO bnd x3 -1.0
 UP bnd x3 3.0
 LO bnd x4 0.0
 UP bnd x4 2e-09
 LO bnd x5 1.0
 UP bnd x5 1.000000002
ENDATA
