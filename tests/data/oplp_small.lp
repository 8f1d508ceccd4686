\ A small problem in the LP format, with CR LF line ends
maximize
 profit: 3 x + 2 y + z
subject to
 capacity: x + y + z <= 10
 balance: x - y >= -2
 limit:: 1 <= z + y <= 8
bounds
 x <= 4
 -infinity <= y <= 6
general
 z
end
