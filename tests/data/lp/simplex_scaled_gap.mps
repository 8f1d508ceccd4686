NAME          SCALEDGAP
ROWS
 N  OBJ
 L  R0
 E  R1
 E  R2
 E  R3
 L  R4
 E  R5
 E  R6
 E  R7
 G  R8
 E  R9
COLUMNS
    X0  OBJ  -2
    X0  R0  3
    X0  R2  -2
    X0  R5  200000
    X0  R6  4
    X0  R7  -2
    X0  R8  -2000
    X0  R9  -2
    X1  OBJ  0
    X1  R1  30000
    X1  R3  2
    X2  OBJ  -1
    X2  R3  -2
    X2  R5  -1
    X3  OBJ  0
    X3  R3  50
    X4  OBJ  0
    X4  R0  1
    X4  R1  -10000
    X4  R3  2
    X4  R4  10000
    X5  OBJ  -1
    X5  R1  3
    X5  R2  3
    X5  R3  -1
    X5  R6  -6
    X5  R7  3
    X5  R8  3000
    X5  R9  3
    X6  OBJ  -5
    X6  R0  4
    X6  R3  -200
    X7  OBJ  -4
    X7  R2  -1
    X7  R3  3
    X7  R4  1000
    X7  R6  2
    X7  R7  -1
    X7  R8  -1000
    X7  R9  -1
    X8  OBJ  0
    X8  R1  2000
    X8  R2  20000
    X8  R5  -200000
    X8  R6  -40000
    X8  R7  20000
    X8  R8  20000000
    X8  R9  20000
    X9  OBJ  -3
    X9  R7  3
    X10  OBJ  1
    X10  R9  -1
    X11  OBJ  3
    X11  R5  2
RHS
    RHS  R0  -4
    RHS  R1  65000
    RHS  R2  50004
    RHS  R3  303
    RHS  R4  0
    RHS  R5  -900000.5
    RHS  R6  -100008
    RHS  R7  49998
    RHS  R8  50004000
    RHS  R9  50006
RANGES
    RNG  R8  3
BOUNDS
 MI BND  X0
 UP BND  X0  0
 LO BND  X1  2
 UP BND  X1  9
 LO BND  X2  -1
 UP BND  X2  2
 UP BND  X3  8
 UP BND  X6  1
 UP BND  X7  3
 UP BND  X8  5
 LO BND  X9  -2
 UP BND  X9  2
 LO BND  X10  -2
 UP BND  X10  -1
ENDATA
