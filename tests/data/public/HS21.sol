NAME                : HS21
PROBLEM STATUS      : UNKNOWN
SOLUTION STATUS     : UNKNOWN
OBJECTIVE NAME      : OBJ.FUNC
PRIMAL OBJECTIVE    : -99.959999999994        
DUAL OBJECTIVE      : -99.959999999929        

CONSTRAINTS
INDEX      NAME                       AT ACTIVITY                 LOWER LIMIT        UPPER LIMIT        DUAL LOWER               DUAL UPPER              
0          R------1                   SB 20.000000558096          10                 NONE               1.9217681297451e-12      0                       

VARIABLES
INDEX      NAME                       AT ACTIVITY                 LOWER LIMIT        UPPER LIMIT        DUAL LOWER               DUAL UPPER              
0          C------1                   LL 2.0000000001544          2                  50                 0.039999999989222        1.4727644320515e-12     
1          C------2                   SB -5.5649672623736e-07     -50                50                 -1.5878232709982e-12     -1.4745564659141e-12    
