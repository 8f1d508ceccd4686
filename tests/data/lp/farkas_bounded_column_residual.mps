NAME          FKRESID
* infeas_dup
ROWS
 N  OBJ
 G  R0
 L  R1
 G  R2
 G  R3
 L  R4
 L  R5
 G  R6
 L  R7
 L  R8
COLUMNS
    X0  OBJ  -2
    X0  R2  0.5
    X0  R3  -1
    X0  R5  -2000000
    X0  R6  -2
    X1  OBJ  0
    X1  R0  200000000
    X1  R1  50000
    X1  R2  0.5
    X1  R4  1
    X1  R6  -1
    X1  R7  -1
    X2  OBJ  2
    X2  R1  30000
    X2  R2  1
    X2  R4  -100000000
    X2  R5  2
    X2  R7  99999999.999899998
    X3  OBJ  1
    X3  R0  3
    X3  R1  50000
    X3  R2  5000000
    X3  R4  -2
    X3  R7  2
    X4  OBJ  -4
    X4  R0  -200000
    X4  R1  0.5
    X4  R3  -2
    X4  R5  1
    X4  R6  1
    X5  OBJ  0
    X5  R2  -1
    X6  OBJ  -1
    X6  R1  4
    X6  R2  -2
    X6  R5  -200000
    X6  R6  3
    X7  OBJ  -4
    X7  R2  2
    X7  R3  -1
    X7  R4  4
    X7  R6  4
    X7  R7  -4
    X8  OBJ  4
    X8  R0  4
    X8  R2  -3
    X8  R4  3
    X8  R5  0.5
    X8  R7  -3
RHS
    RHS  R0  399399997
    RHS  R1  200001.5
    RHS  R2  -5000001.4374051895
    RHS  R3  -5.1251896454050101
    RHS  R4  -499999988
    RHS  R5  5749633.715461418
    RHS  R6  14.749620715461418
    RHS  R7  499999987
    RHS  R8  0
RANGES
    RNG  R2  1.1175870895385742e-08
    RNG  R3  4.1337511191841259e-09
    RNG  R6  2.1125901593991401
BOUNDS
 LO BND  X0  -4
 UP BND  X0  -2
 LO BND  X1  -1
 UP BND  X1  2
 LO BND  X2  -1
 UP BND  X2  5
 LO BND  X3  -1
 UP BND  X3  1
 FX BND  X4  3
 LO BND  X5  2
 UP BND  X5  10
 LO BND  X7  2
 UP BND  X7  6
 FX BND  X8  0
ENDATA
