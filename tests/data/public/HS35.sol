NAME                : HS35
PROBLEM STATUS      : PRIMAL_AND_DUAL_FEASIBLE
SOLUTION STATUS     : OPTIMAL
OBJECTIVE NAME      : OBJ.FUNC
PRIMAL OBJECTIVE    : 0.11111111111111        
DUAL OBJECTIVE      : 0.11111111111111        

CONSTRAINTS
INDEX      NAME                       AT ACTIVITY                 LOWER LIMIT        UPPER LIMIT        DUAL LOWER               DUAL UPPER              
0          R------1                   LL -3                       -3                 NONE               0.22222222222222         0                       

VARIABLES
INDEX      NAME                       AT ACTIVITY                 LOWER LIMIT        UPPER LIMIT        DUAL LOWER               DUAL UPPER              
0          C------1                   SB 1.3333333333333          0                  NONE               -1.7176618512391e-20     0                       
1          C------2                   SB 0.77777777777778         0                  NONE               5.9214934291529e-16      0                       
2          C------3                   SB 0.44444444444444         0                  NONE               4.8397898282448e-20      0                       
