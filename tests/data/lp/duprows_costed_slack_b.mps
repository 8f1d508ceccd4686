NAME          duprows_costed_slack_b
ROWS
 N  OBJ
 L  R0
 E  R1
 G  R2
 G  R3
 E  R4
 G  R5
 G  R6
 E  R7
 E  R8
 E  R9
 E  R10
 E  R11
 E  R12
COLUMNS
    X0  OBJ  3
    X0  R0  1
    X0  R2  3
    X0  R3  1
    X0  R6  0.5
    X0  R8  1.5
    X0  R9  -3
    X0  R10  0.75
    X0  R11  3
    X0  R12  -0.1875
    X1  OBJ  -1
    X1  R1  -2
    X1  R3  4
    X2  OBJ  5
    X2  R1  2
    X2  R2  -1
    X2  R3  0.5
    X2  R4  -3
    X2  R6  0.5
    X2  R7  -2
    X2  R8  1.5
    X2  R9  -3
    X2  R10  0.75
    X2  R11  3
    X2  R12  -0.1875
    X3  OBJ  -3
    X3  R0  0.5
    X3  R1  1
    X3  R3  -2
    X3  R5  3
    X4  OBJ  2
    X4  R4  4
    X4  R6  -1
    X4  R8  -3
    X4  R9  6
    X4  R10  -1.5
    X4  R11  -6
    X4  R12  0.375
    X5  OBJ  -3
    X5  R1  3
    X5  R2  3
    X5  R3  2
    X5  R6  1
    X5  R8  3
    X5  R9  -6
    X5  R10  1.5
    X5  R11  6
    X5  R12  -0.375
    X6  OBJ  -3
    X6  R9  2
    X7  OBJ  3
    X7  R10  -1
    X7  R12  0.25
    X8  OBJ  -1
    X8  R11  3
    X9  OBJ  2
    X9  R12  1
    X10  OBJ  2
    X10  R11  1
    X11  OBJ  2
    X11  R10  1
RHS
    RHS  R0  -4
    RHS  R1  10
    RHS  R2  -9
    RHS  R3  1
    RHS  R4  0
    RHS  R5  -0.5
    RHS  R6  -1.5
    RHS  R7  -4
    RHS  R8  -1.5
    RHS  R9  -1
    RHS  R10  2.25
    RHS  R11  -9
    RHS  R12  -0.5625
RANGES
    RNG  R5  1
    RNG  R6  2
BOUNDS
 LO BND  X0  -5
 UP BND  X0  -3
 FR BND  X3
 LO BND  X4  -2
 UP BND  X4  5
 LO BND  X5  -2
 UP BND  X5  2
 LO BND  X6  -2
 LO BND  X7  -3
 UP BND  X7  -2
 LO BND  X8  -2
 UP BND  X8  3
 UP BND  X9  1
 FR BND  X10
ENDATA
