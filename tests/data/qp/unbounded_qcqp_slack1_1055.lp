\ planted qcqp seed 1055
minimize
 obj: -6.0 x0 - 2.0 x1 + 2.0 x2 + 7.0 x3
subject to
 q0: 2.0 x0 - 1.0 x1 + 1.0 x2 - 1.0 x3 + [ 1000000000000.0 x0 ^ 2 ] / 2 <= 499999999997.0
 e0: 1.0 x0 = -1.0
bounds
 x0 free
 x1 free
 x2 free
 -10 <= x3 <= 10
end
