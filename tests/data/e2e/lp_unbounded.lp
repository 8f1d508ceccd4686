\ Unbounded linear problem: minimize -x - y subject to x - y = 1 with
\ x, y >= 0; along x = 1 + s, y = s the objective is -1 - 2 s. Expected:
\ a dual infeasibility certificate (the ray x = y).
minimize
 obj: - x - y
subject to
 c1: x - y = 1
bounds
 x >= 0
 y >= 0
end
