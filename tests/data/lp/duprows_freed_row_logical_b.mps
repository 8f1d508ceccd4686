NAME          duprows_freed_row_logical_b
ROWS
 N  OBJ
 L  R0
 G  R1
 G  R2
 G  R3
 L  R4
 E  R5
 E  R6
 E  R7
COLUMNS
    X0  OBJ  4
    X0  R0  -2
    X0  R2  2
    X1  OBJ  0
    X1  R0  0.5
    X1  R1  1
    X1  R2  -2
    X2  OBJ  -2
    X2  R0  4
    X3  OBJ  -3
    X3  R0  3
    X3  R4  4
    X4  OBJ  -4
    X4  R2  -2
    X5  OBJ  5
    X5  R0  -2
    X6  OBJ  1
    X6  R1  2
    X6  R3  2
    X6  R4  1
    X6  R5  -2
    X6  R6  6
    X7  OBJ  0
    X7  R0  2
    X7  R3  2
    X7  R5  1
    X7  R6  6
    X8  OBJ  1
    X8  R6  2
RHS
    RHS  R0  7.75
    RHS  R1  10
    RHS  R2  -9
    RHS  R3  7
    RHS  R4  13.5
    RHS  R5  -7
    RHS  R6  19
    RHS  R7  0
RANGES
    RNG  R1  1
    RNG  R2  2
    RNG  R3  1
BOUNDS
 LO BND  X1  3
 UP BND  X1  4
 LO BND  X2  -1
 UP BND  X2  1
 LO BND  X3  2
 UP BND  X3  3
 LO BND  X4  2
 UP BND  X4  3
 MI BND  X5
 UP BND  X5  -1
 LO BND  X6  2
 UP BND  X6  5
 LO BND  X8  -1
 UP BND  X8  1
ENDATA
