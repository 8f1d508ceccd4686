NAME                : GENHS28
PROBLEM STATUS      : UNKNOWN
SOLUTION STATUS     : UNKNOWN
OBJECTIVE NAME      : OBJ.FUNC
PRIMAL OBJECTIVE    : 0.92717369376639        
DUAL OBJECTIVE      : 0.92717369377178        

CONSTRAINTS
INDEX      NAME                       AT ACTIVITY                 LOWER LIMIT        UPPER LIMIT        DUAL LOWER               DUAL UPPER              
0          R------1                   EQ 1                        1                  1                  0.2243292314009          0                       
1          R------2                   EQ 1                        1                  1                  0.29816421221784         0                       
2          R------3                   EQ 1                        1                  1                  0.16340528545612         0                       
3          R------4                   EQ 1                        1                  1                  0.24127496469802         0                       
4          R------5                   EQ 1                        1                  1                  0.24127496469491         0                       
5          R------6                   EQ 1                        1                  1                  0.16340528545534         0                       
6          R------7                   EQ 1                        1                  1                  0.29816421222536         0                       
7          R------8                   EQ 1                        1                  1                  0.22432923138969         0                       

VARIABLES
INDEX      NAME                       AT ACTIVITY                 LOWER LIMIT        UPPER LIMIT        DUAL LOWER               DUAL UPPER              
0          C------1                   SB 0.16421222510333         NONE               NONE               0                        0                       
1          C------2                   SB -0.052047609419298       NONE               NONE               0                        0                       
2          C------3                   SB 0.31329433124509         NONE               NONE               0                        0                       
3          C------4                   SB 0.14181964897637         NONE               NONE               0                        0                       
4          C------5                   SB 0.13435545693405         NONE               NONE               0                        0                       
5          C------6                   SB 0.19648981238517         NONE               NONE               0                        0                       
6          C------7                   SB 0.1575549727652          NONE               NONE               0                        0                       
7          C------8                   SB 0.16280008069481         NONE               NONE               0                        0                       
8          C------9                   SB 0.17228162194839         NONE               NONE               0                        0                       
9          C-----10                   SB 0.16421222513613         NONE               NONE               0                        0                       
