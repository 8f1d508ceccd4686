// Expected outputs of the writers for the sample file of fixture.h.
#ifndef ZOLMA_TESTS_RESMORPH_GOLDEN_H
#define ZOLMA_TESTS_RESMORPH_GOLDEN_H

namespace resmorph_test {

// The pieces join into one line without line breaks, and tests compare it byte for byte, so the
// uneven blanks around colons count. Values trace back to sample(): status keys b, l, u, ?, x and
// * become bas, low, upr, unk, fix and inf, and the name bytes BI_TIMEOBJ split by lengths 7 and 3
// into two items. The constraint duals are stored as y, slc, suc but printed with y last. Infinity
// appears as 1e500, since JSON has no literal for it. In the basic solution the missing constraint
// keys give an empty skc, while missing values and objectives are left out.
inline const char *const sample_json =
    R"({"$schema" : "https://zolma.example/schemas/json/solution-1.0.json",)"
    R"("Task/INFO":{"numvar" : 2, "numcon" : 1, "numcone" : 1, "numbarvar" : 1, "numacc" : 1, )"
    R"("zolmaver":[10,2,0]},)"
    R"("Task/solutions":{)"
    R"("interior":{"prosta":"prim_and_dual_feas","solsta":"optimal",)"
    R"("skx" : ["bas","low"],"skc" : ["upr"],"skn" : ["unk"],)"
    R"("xx" : [1,0.1],"xc" : [3],"slx" : [0,2],"sux" : [0,0],"snx" : [0.5,-0.5],)"
    R"("slc" : [0],"suc" : [1],"y" : [-1],)"
    R"("barx" : [[1,2,3]],"bars" : [[4,5,6]],"doty" : [[0.25,1e-05]]},)"
    R"("basic":{"prosta":"prim_feas","solsta":"prim_feas",)"
    R"("skx" : ["fix","inf"],"skc" : [],"xx" : [1e500,-1e500]}},)"
    R"("Task/information":{"int32":{"ITER":7},"int64":{"NNZ":1099511627776},)"
    R"("double":{"BI_TIME":0.5,"OBJ":1e+16}}})";

// Columns: a 20-character name field, a 6-character status field, then
// value columns of a blank and 24 characters.
inline const char *const sample_text =
    "Solutions\n"
    "  Solution interior\n"
    "    SolutionStatus optimal optimal\n"
    "    ProblemStatus feasible feasible\n"
    "    Objective 1.5 1.25\n"
    "    Variables\n"
    "    # name                  sta                          xx                      slx                      sux                      snx\n"
    "      \"x\"                 : bas                           1                        0                        0                      0.5\n"
    "      var0001             : low                         0.1                        2                        0                     -0.5\n"
    "    BarVariables\n"
    "      barvar0000(2):\n"
    "        #index     barx                     bars                    \n"
    "        [   0,   0]                         1                        4\n"
    "        [   0,   1]                         2                        5\n"
    "        [   1,   1]                         3                        6\n"
    "    Constraints\n"
    "    # name                  sta                          xc                      slc                      suc                        y\n"
    "      \"c\\\"1\"              : upr                           3                        0                        1                       -1\n"
    "    AffineConicConstraints\n"
    "    \"a\": upr                        0.25\n"
    "    \"a\": upr                       1e-05\n"
    "  Solution basic\n"
    "    SolutionStatus feasible unknown\n"
    "    ProblemStatus feasible unknown\n"
    "    Objective . . \n"
    "    Variables\n"
    "    # name                  sta                          xx                      slx                      sux                      snx\n"
    "      \"x\"                 : fix                         inf                        .                        .                        .\n"
    "      var0001             : inf                        -inf                        .                        .                        .\n"
    "    BarVariables\n"
    "      barvar0000(2):\n"
    "        #index     barx                     bars                    \n"
    "        [   0,   0]                         .                        .\n"
    "        [   0,   1]                         .                        .\n"
    "        [   1,   1]                         .                        .\n"
    "    Constraints\n"
    "    # name                  sta                          xc                      slc                      suc                        y\n"
    "      \"c\\\"1\"              : unk                           .                        .                        .                        .\n"
    "    AffineConicConstraints\n"
    "    \"a\": unk    .                       \n"
    "    \"a\": unk    .                       \n";

}  // namespace resmorph_test

#endif
