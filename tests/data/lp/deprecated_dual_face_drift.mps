NAME          R930129
* feas
ROWS
 N  OBJ
 E  R0
 G  R1
 E  R2
 G  R3
 E  R4
 E  R5
 E  R6
 G  R7
COLUMNS
    X0  OBJ  -5
    X0  R2  1
    X0  R3  2
    X0  R4  1
    X0  R5  -0.001000000001
    X1  OBJ  0
    X1  R0  2
    X1  R1  1
    X1  R6  4
    X1  R7  4000
    X2  OBJ  2
    X2  R3  -1
    X2  R4  1
RHS
    RHS  R0  0
    RHS  R1  0
    RHS  R2  6
    RHS  R3  7.6340402668003478
    RHS  R4  9
    RHS  R5  -0.0060000000060000001
    RHS  R6  0
    RHS  R7  0
BOUNDS
 LO BND  X0  1
 UP BND  X0  6
 FX BND  X2  3
ENDATA
