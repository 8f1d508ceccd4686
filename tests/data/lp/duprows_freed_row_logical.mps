NAME          duprows_freed_row_logical
ROWS
 N  OBJ
 G  R0
 E  R1
 L  R2
 L  R3
 E  R4
 G  R5
 L  R6
 E  R7
 G  R8
 E  R9
 G  R10
 E  R11
 G  R12
 E  R13
COLUMNS
    X0  OBJ  -4
    X0  R1  2
    X0  R3  3
    X0  R4  2
    X0  R5  2
    X0  R6  4
    X0  R8  3
    X0  R9  9
    X0  R12  -4
    X0  R13  -4
    X1  OBJ  0
    X1  R2  -3
    X1  R4  1
    X1  R5  0.5
    X1  R6  2
    X1  R7  3
    X1  R8  1
    X1  R10  -9
    X1  R11  -0.0030000000000000001
    X1  R13  -1
    X2  OBJ  3
    X2  R2  4
    X2  R3  2
    X2  R4  -1
    X2  R5  -2
    X2  R6  -2
    X2  R7  3
    X2  R8  1
    X2  R9  6
    X2  R10  12
    X2  R11  -0.0030000000000000001
    X2  R13  4
    X3  OBJ  2
    X3  R2  3
    X3  R3  -3
    X3  R4  0.5
    X3  R6  -1
    X3  R8  1
    X3  R9  -9
    X3  R10  9
    X4  OBJ  4
    X4  R0  -3
    X4  R6  1
    X5  OBJ  1
    X5  R1  0.5
    X5  R4  -1
    X5  R6  -3
    X5  R7  2
    X5  R8  -3
    X5  R11  -0.002
    X5  R12  -1
    X6  OBJ  -1
    X6  R13  2
    X7  OBJ  2
    X7  R3  -1
    X8  OBJ  -2
RHS
    RHS  R0  6
    RHS  R1  -1.5
    RHS  R2  38
    RHS  R3  10
    RHS  R4  -1.5
    RHS  R5  -19.5
    RHS  R6  -7
    RHS  R7  30
    RHS  R8  23.5
    RHS  R9  27
    RHS  R10  108
    RHS  R11  -0.030000000000000006
    RHS  R12  2.5
    RHS  R13  31
RANGES
    RNG  R5  6
    RNG  R8  1
    RNG  R12  1
BOUNDS
 FR BND  X1
 LO BND  X2  1
 UP BND  X2  9
 LO BND  X3  1
 UP BND  X3  5
 FX BND  X4  -2
 FR BND  X5
 MI BND  X6
 UP BND  X6  -1
 FR BND  X7
 MI BND  X8
 UP BND  X8  3
ENDATA
