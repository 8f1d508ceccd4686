\ A small covering problem: minimize x + y subject to x + 2 y >= 2,
\ 2 x + y >= 2, x, y >= 0. Both rows hold at x = y = 2/3.
\ Optimum: 4/3 = 1.3333333333333333
minimize
 obj: x + y
subject to
 c1: x + 2 y >= 2
 c2: 2 x + y >= 2
bounds
 x >= 0
 y >= 0
end
