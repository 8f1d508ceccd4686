* A fixed variable, a ranged row and a cone on the variables:
* minimize t + x subject to 1 <= x + y <= 3 (row r, with a range),
* x >= 0, z = 2 and t >= ||(y, z)||. Raising y costs y / sqrt(y^2 + 4)
* < 1 per unit, less than x, so x = 0, y = 1 and t = sqrt(5).
* Optimum: 2.2360679774997897
NAME          cone_ranged
ROWS
 N  obj
 G  r
COLUMNS
    x         obj       1              r         1
    y         r         1
    z         obj       0
    t         obj       1
RHS
    rhs       r         1
RANGES
    rng       r         2
BOUNDS
 FR bnd       y
 FX bnd       z         2
 FR bnd       t
CSECTION      k         0              QUAD
    t
    y
    z
ENDATA
