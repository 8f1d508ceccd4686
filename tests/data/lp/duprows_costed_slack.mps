NAME          duprows_costed_slack
ROWS
 N  OBJ
 G  R0
 E  R1
 G  R2
 E  R3
 E  R4
 E  R5
 G  R6
 G  R7
 E  R8
 E  R9
 E  R10
 E  R11
 E  R12
COLUMNS
    X0  OBJ  -1
    X0  R0  3
    X0  R1  4
    X0  R5  0.5
    X0  R9  -4
    X0  R10  3
    X0  R11  -1
    X0  R12  -8
    X1  OBJ  2
    X1  R0  -1
    X1  R3  -3
    X1  R5  0.5
    X1  R6  0.5
    X1  R7  -3
    X1  R8  0.75
    X1  R10  -1
    X2  OBJ  0
    X2  R1  2
    X2  R4  -3
    X2  R5  -1
    X2  R9  -2
    X2  R11  -0.5
    X2  R12  -4
    X3  OBJ  -2
    X3  R0  -3
    X3  R1  2
    X3  R7  1
    X3  R8  -0.25
    X3  R9  -2
    X3  R10  -3
    X3  R11  -0.5
    X3  R12  -4
    X4  OBJ  -3
    X4  R0  -3
    X4  R1  -2
    X4  R2  2
    X4  R3  -2
    X4  R5  1
    X4  R9  2
    X4  R10  -3
    X4  R11  0.5
    X4  R12  4
    X5  OBJ  -1
    X5  R0  2
    X5  R5  -3
    X5  R6  1
    X5  R10  2
    X6  OBJ  0
    X6  R0  0.5
    X6  R1  -2
    X6  R2  -3
    X6  R5  4
    X6  R9  2
    X6  R10  0.5
    X6  R11  0.5
    X6  R12  4
    X7  OBJ  4
    X7  R0  0.5
    X7  R1  2
    X7  R3  -2
    X7  R5  -3
    X7  R9  -2
    X7  R10  0.5
    X7  R11  -0.5
    X7  R12  -4
    X8  OBJ  2
    X8  R10  1
    X9  OBJ  3
    X9  R11  3
    X10  OBJ  -1
    X10  R12  2
    X11  OBJ  1
    X11  R10  2
    X12  OBJ  -2
    X12  R9  2
RHS
    RHS  R0  9.5
    RHS  R1  -190
    RHS  R2  -17.5
    RHS  R3  -9
    RHS  R4  282
    RHS  R5  101.5
    RHS  R6  0
    RHS  R7  -4
    RHS  R8  1
    RHS  R9  194
    RHS  R10  11.5
    RHS  R11  38.5
    RHS  R12  380
RANGES
    RNG  R0  3
    RNG  R2  1
    RNG  R6  1
    RNG  R7  3
BOUNDS
 LO BND  X2  -95
 UP BND  X2  -93
 LO BND  X3  -2
 UP BND  X3  -1
 FX BND  X4  -1
 UP BND  X5  5
 LO BND  X6  -3
 UP BND  X6  5
 UP BND  X8  4
 LO BND  X9  -3
 UP BND  X9  -2
 MI BND  X10
 UP BND  X10  0
 FR BND  X11
 FR BND  X12
ENDATA
