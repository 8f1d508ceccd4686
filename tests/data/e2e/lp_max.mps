* A linear maximization with a range and an upper bound: maximize 3 x + 2 y
* subject to x + y <= 4, -1 <= x + 3 y <= 6 (a range on row r2), x <= 3.5
* and x, y >= 0. At x = 3.5, y = 0.5 the rows x + y and the bound of x
* hold (duals 2 and 1); x + 3 y = 5 is inside its range.
* Optimum: 11.5
NAME          lp_max
OBJSENSE
    MAX
ROWS
 N  obj
 L  r1
 L  r2
COLUMNS
    x         obj       3              r1        1
    x         r2        1
    y         obj       2              r1        1
    y         r2        3
RHS
    rhs       r1        4              r2        6
RANGES
    rng       r2        7
BOUNDS
 UP bnd       x         3.5
ENDATA
