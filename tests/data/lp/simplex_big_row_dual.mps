NAME          BIGROWDUAL
ROWS
 N  OBJ
 G  R0
 G  R1
 L  R2
 E  R3
 E  R4
 L  R5
 E  R6
 G  R7
 E  R8
 G  R9
 E  R10
COLUMNS
    X0  OBJ  -2
    X0  R0  -1
    X0  R1  0.5
    X0  R4  3
    X0  R5  -20000
    X0  R10  -3
    X1  OBJ  0
    X1  R2  40000
    X1  R4  2
    X1  R5  30000
    X1  R10  -2
    X2  OBJ  -2
    X2  R0  400
    X2  R2  -1
    X2  R3  4
    X2  R4  2
    X2  R7  300000
    X2  R9  3
    X2  R10  -2
    X3  OBJ  -2
    X3  R0  2
    X3  R2  10000
    X3  R4  -2
    X3  R6  0.5
    X3  R9  2
    X3  R10  2
    X4  OBJ  2
    X4  R0  3
    X4  R1  -2000
    X4  R8  1000
    X5  OBJ  -3
    X5  R1  -3
    X5  R4  2
    X5  R7  0.5
    X5  R10  -2
    X6  OBJ  -3
    X6  R0  3
    X6  R3  3
    X6  R5  0.5
    X6  R6  40000
    X6  R8  0.5
    X7  OBJ  1
    X7  R0  4
    X7  R3  -2
    X8  OBJ  4
    X8  R2  -1
    X8  R5  10000
    X8  R7  100
    X9  OBJ  -3
    X9  R10  1
    X10  OBJ  -1
    X10  R6  -0.5
    X11  OBJ  2
    X11  R4  2
    X12  OBJ  6
    X12  R1  6
    X12  R4  -4
    X12  R7  -1
    X12  R10  4
RHS
    RHS  R0  2418
    RHS  R1  -1999.5
    RHS  R2  -5.5
    RHS  R3  24
    RHS  R4  23
    RHS  R5  -64999
    RHS  R6  80000
    RHS  R7  1799948
    RHS  R8  1001
    RHS  R9  18
    RHS  R10  -22
RANGES
    RNG  R1  2
BOUNDS
 MI BND  X0
 UP BND  X0  3
 LO BND  X2  2
 UP BND  X2  6
 LO BND  X3  -4
 UP BND  X3  4
 FR BND  X4
 FR BND  X6
 LO BND  X7  -1
 UP BND  X7  7
 LO BND  X8  -2
 UP BND  X8  1
 LO BND  X9  -1
 UP BND  X9  0
 FR BND  X11
 FR BND  X12
ENDATA
