* An infeasible problem whose forcing row r2 fixes x0 = -3, x1 = 0 and
* x2 = -1. That leaves r1 (its slack) short of its range by 1e-5 beside the
* entry -1e7 of x1, and r0 empty with bound 2 beside the entry 2 of x2.
* Certified through r1 the certificate has value 1e-5 at size 1e7; through
* r0, value 1 at size 2e6 (the forcing row's entry 3e-6 scales it up).
NAME forcing_cert_smallmargin
ROWS
 N obj
 E r0
 L r1
 L r2
COLUMNS
 x0 obj -2e-06
 x0 r1 7.0
 x0 r2 7.0
 x1 obj 2.0
 x1 r0 1e-07
 x1 r1 -10000000.0
 x1 r2 1e-05
 x2 obj 1.0
 x2 r0 2.0
 x2 r1 1e-05
 x2 r2 3e-06
RHS
 rhs r1 -20.0
 rhs r2 -21.000003
RANGES
 rng r1 1.0
BOUNDS
 LO bnd x0 -3.0
 UP bnd x0 -1.0
 UP bnd x1 2.0
 LO bnd x2 -1.0
 UP bnd x2 2.0
ENDATA
