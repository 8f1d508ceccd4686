NAME
* 2 X8 + 7 X9 - 7 X10 = -6 with X8 fixed at 1: 7 (X9 - X10) = -8 has no integer point
OBJSENSE
    MIN
ROWS
 N  OBJ
 G  C1
 E  C2
 E  C3
COLUMNS
    X1        OBJ       6
    X1        C3        -5
    X2        OBJ       -7
    X3        OBJ       7
    X3        C1        6
    X3        C3        5
    X4        OBJ       -5
    X4        C1        2
    X4        C3        5
    X5        OBJ       4
    X5        C3        -3
    X6        OBJ       3
    X7        OBJ       5
    X7        C1        4
    X7        C3        1
    X8        OBJ       0
    X8        C2        2
    X9        OBJ       4
    X9        C2        7
    X10       OBJ       9
    X10       C1        -6
    X10       C2        -7
    X11       OBJ       -7
    X11       C1        1
    X12       OBJ       -3
    X12       C1        -1
RHS     
    rhs       C1        -5
    rhs       C2        -6
    rhs       C3        18
RANGES
    ran       C1        1
BOUNDS
 LI bound     X1        -3
 UI bound     X1        -3
 LI bound     X2        -1
 UI bound     X2        0
 LI bound     X3        1
 LI bound     X4        -1
 UI bound     X4        -1
 LI bound     X5        -2
 LI bound     X6        -3
 UI bound     X6        1
 LO bound     X7        -2
 UP bound     X7        1
 LI bound     X8        1
 UI bound     X8        1
 LI bound     X9        -1
 LI bound     X10       1
 LI bound     X11       -3
 UI bound     X11       1
 LI bound     X12       1
 UI bound     X12       2
ENDATA
