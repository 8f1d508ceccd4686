\ Sensitivity of fixed items: an equality row and a fixed variable.
\ Optimum x = 6 (at its upper bound), y = 3, z = 1; the basis holds y and
\ the activity of mix, so moving demand by d keeps it for d in [-3, 5] and
\ moving the value of z by d keeps it for d in [-5, 3].
minimize
 obj: 2 x + 3 y + z
subject to
 demand: x + y + z = 10
 mix: x - y >= -2
bounds
 0 <= x <= 6
 y >= 0
 z = 1
end
