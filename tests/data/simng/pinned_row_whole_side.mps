NAME pinned_row_whole_side
ROWS
 N obj
 E r0
 E r1
 G r2
 G r3
 G r4
 G r5
 G r6
 G r7
 L r8
 L r9
 G r10
 G r11
 L r12
 E r13
 E r14
 E r15
 E r16
COLUMNS
 x0 obj 2.0
 x0 r5 1.0
 x0 r12 0.25
 x1 obj 0.0
 x1 r2 4.0
 x1 r3 0.5
 x1 r5 4.0
 x1 r6 -7.0
 x1 r9 -0.5
 x1 r11 4.0
 x1 r15 0.037
 x1 r16 -143.0
 x2 obj -8.0
 x2 r2 -1.0
 x2 r6 -0.5
 x2 r7 -4.0
 x2 r12 -7.0
 x2 r13 -240000.0
 x2 r14 240000.0
 x3 obj 2.0
 x3 r3 -0.25
 x3 r8 5.0
 x3 r14 0.037
 x3 r15 -3.0
 x4 obj 8.5
 x4 r0 -3.0
 x4 r4 -0.5
 x4 r9 -0.5
 x4 r10 -1.0
RHS
 rhs r0 -3.0
 rhs r2 -5.0
 rhs r3 -1.0
 rhs r4 -0.5
 rhs r5 -5.0
 rhs r6 -1.0
 rhs r8 5.0
 rhs r9 4.5
 rhs r10 -1.0
 rhs r11 -1.0
 rhs r12 1.0
 rhs r14 8.16e-05
RANGES
 rng r7 2.0
BOUNDS
 FR bnd x2
 FX bnd x3 0.0
ENDATA
