* A small production plan: three products share two machines and one
* packing line; product P3 sells at most 20 units and P1 at least 5.
NAME          lp1
OBJSENSE
    MAX
ROWS
 N  profit
 L  mill
 L  lathe
 E  packing
 G  mix
COLUMNS
    P1        profit    3              mill      2
    P1        lathe     1              packing   1
    P1        mix       1
    P2        profit    2              mill      1
    P2        lathe     3              packing   1
    P3        profit    4              mill      3
    P3        lathe     2              packing   1
    P3        mix       -1
RHS
    rhs       mill      100            lathe     90
    rhs       packing   40             mix       0
RANGES
    rng       packing   -10
BOUNDS
 LO bnd       P1        5
 UP bnd       P3        20
ENDATA
