\ Sensitivity with free variables off their (absent) bounds: f and g are
\ free with zero cost in the equality r0, so one is basic and the other is
\ nonbasic at 0 with a zero reduced cost, and h is free in no row at all.
\ Any change of the cost of f, g or h loses the optimum (the problem turns
\ unbounded), so their cost ranges are [0, 0]. Optimum b = 2, c = -2, -28.
minimize
 obj: - 9 b + 5 c
subject to
 r0: 4 a + 0.5 b - 1.5 f - 9 g = 21
 r1: a + b + c >= -10
bounds
 a = -1
 -3 <= b <= 2
 c >= -2
 f free
 g free
 h free
end
