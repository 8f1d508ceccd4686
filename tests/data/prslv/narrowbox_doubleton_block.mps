NAME narrowbox_doubleton_block
ROWS
 N obj
 G r0
 E r1
 L r2
 G r3
 G r4
 E r5
 E r6
 L r7
COLUMNS
 x0 obj 1000.0
 x0 r2 1000.0
 x0 r5 -1.0
 x1 obj 1
 x1 r0 1.0
 x1 r2 7.0
 x1 r6 -4.0
 x2 obj 1
 x2 r1 1000.0
 x2 r2 1000.0
 x2 r4 -3.0
 x3 obj 3
 x3 r1 -4.0
 x3 r6 -3.0
 x4 obj 1
 x4 r3 1000.0
 x4 r6 240000.0
 x4 r7 1000.0
RHS
 rhs r0 5.808895345850386
 rhs r1 -2001.2918265759988
 rhs r2 -1959.3377308732013
 rhs r3 -0.4999908126565499
 rhs r4 5.999998997973609
 rhs r5 -3.0382491413549205e-11
 rhs r6 -24.202246859570238
 rhs r7 0.5000091873434501
BOUNDS
 LO bnd x0 0.0
 UP bnd x0 1e-09
 LO bnd x1 -3.0
 UP bnd x1 7.0
 LO bnd x2 -2.0
 UP bnd x2 -1.999999999
 LO bnd x3 0.0
 UP bnd x3 10.0
 LO bnd x4 0.0
 UP bnd x4 1e-08
ENDATA
