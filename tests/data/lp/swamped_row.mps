* A small row beside a row with a large constant.
* r1: -2e6 x2 + 1.5 x4 <= -5999997 with x2 fixed at 3 is 1.5 x4 <= 3, but
* as an equality with its slack it carries the constant 6e6; r3 ties x6 to
* x4 through a small entry: x6 = 1e7 x4 + 4. With x4 in [0, 2] and x6 in
* [-96, 104], min -2 x4 + x6 takes x4 = 0, x6 = 4: the optimum is 4.
* Taking x4 out through r1 would shift r3's right-hand side -4e-7 by -4e6,
* and the lost digits, times 1e7, once came back as x6 = 4.00003.
NAME swamped_row
ROWS
 N obj
 L r1
 E r3
COLUMNS
 x2 r1 -2000000.0
 x4 obj -2.0
 x4 r1 1.5
 x4 r3 1.0
 x6 obj 1.0
 x6 r3 -1e-07
RHS
 rhs r1 -5999997.0
 rhs r3 -4e-07
BOUNDS
 FX bnd x2 3.0
 UP bnd x4 2.0
 LO bnd x6 -96.0
 UP bnd x6 104.0
ENDATA
