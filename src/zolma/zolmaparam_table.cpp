// The parameter tables: one record per parameter with its name, default,
// check kind and limits, and the value sets of the symbolic integer
// parameters. The byte-ordered views used by the lookups by name are derived
// from these records at compile time, and the records are checked at compile
// time against the public enumerations, the index order of the names and
// their own limits.
#include "zolma/zolmaparam_table.h"

#include "zolma.h"
#include "zolma/messages/constnames.h"
#include "zolma/messages/strtab.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <limits>

namespace {

// Answers questions about parameters and symbolic values from constant arrays: a kind and an index
// lead straight to a row, a bare name leads through a sorted view to its index, and a set number
// leads to an enumeration of named constants. The position of a row is its parameter index, so the
// lookups and zolmaparam_barename agree only while the rows stay in order; static assertions stop
// the build when they do not. The arrays are constant, so the functions need no setup call and no
// order among themselves.
constexpr double INF = std::numeric_limits<double>::infinity();
// These short spellings keep a table row on one line. Under LOWER only the lower limit has a
// meaning and the upper field must be 0; RANGE uses both ends, inclusive; NONE uses neither and
// wants both fields 0. limitsconsistent enforces this reading.
constexpr int32_t LOWER = ZOLMAPARAM_CHECK_LOWER;
constexpr int32_t RANGE = ZOLMAPARAM_CHECK_RANGE;
constexpr int32_t NONE = ZOLMAPARAM_CHECK_NONE;
// Marks an integer row whose values have no symbolic names. It has to be negative: rows such as
// LOG combine it with LOWER, which introwsconsistent refuses for a values field of 0 or more.
constexpr int32_t NUMBER = ZOLMAPARAM_VALUES_NUMBER;
constexpr int32_t ONOFF = ZOLMAPARAM_VALUES_ONOFF;

}  // namespace

// Integer parameters. BI_UNUSED_8 and INTPNT_UNUSED_29 to INTPNT_UNUSED_33
// hold indices that no parameter uses: inert, default 0, every value accepted.
constexpr zolmaparam_introw zolmaparam_inttable[ZOLMAPARAM_NUM_INT] = {
    {ZLM_IPAR_ANA_SOL_BASIS, "ANA_SOL_BASIS", 1, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_ANA_SOL_PRINT_VIOLATED, "ANA_SOL_PRINT_VIOLATED", 0, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_AUTO_SORT_A_BEFORE_OPT, "AUTO_SORT_A_BEFORE_OPT", 0, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_AUTO_UPDATE_SOL_INFO, "AUTO_UPDATE_SOL_INFO", 0, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_BASIS_SOLVE_USE_PLUS_ONE, "BASIS_SOLVE_USE_PLUS_ONE", 0, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_BI_IGNORE_MAX_ITER, "BI_IGNORE_MAX_ITER", 0, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_BI_IGNORE_NUM_ERROR, "BI_IGNORE_NUM_ERROR", 0, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_BI_MAX_ITERATIONS, "BI_MAX_ITERATIONS", 1000000, LOWER, 0, 0, NUMBER},
    {ZLM_IPAR_BI_UNUSED_8, "BI_UNUSED_8", 0, NONE, 0, 0, NUMBER},
    {ZLM_IPAR_COMPRESS_STATFILE, "COMPRESS_STATFILE", 1, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_CONCURRENT_DETERMINISTIC, "CONCURRENT_DETERMINISTIC", 1, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_FIXING_METHOD, "FIXING_METHOD", 0, RANGE, 0, 3, ZOLMAPARAM_VS_FIXING},
    {ZLM_IPAR_FIXING_REQUIRE_FEAS, "FIXING_REQUIRE_FEAS", 1, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_FOLDING_USE, "FOLDING_USE", 1, RANGE, 0, 2, ZOLMAPARAM_VS_FOLDING_MODE},
    {ZLM_IPAR_GETDUAL_CONVERT_LMIS, "GETDUAL_CONVERT_LMIS", 1, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_INFEAS_GENERIC_NAMES, "INFEAS_GENERIC_NAMES", 0, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_INFEAS_REPORT_AUTO, "INFEAS_REPORT_AUTO", 0, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_INFEAS_REPORT_LEVEL, "INFEAS_REPORT_LEVEL", 1, LOWER, 0, 0, NUMBER},
    {ZLM_IPAR_INTPNT_BASIS, "INTPNT_BASIS", 1, RANGE, 0, 3, ZOLMAPARAM_VS_BI},
    {ZLM_IPAR_INTPNT_HOTSTART, "INTPNT_HOTSTART", 0, RANGE, 0, 3, ZOLMAPARAM_VS_INTPNT_HOTSTART},
    {ZLM_IPAR_INTPNT_MAX_ITERATIONS, "INTPNT_MAX_ITERATIONS", 400, LOWER, 0, 0, NUMBER},
    {ZLM_IPAR_INTPNT_MAX_NUM_COR, "INTPNT_MAX_NUM_COR", -1, LOWER, -1, 0, NUMBER},
    {ZLM_IPAR_INTPNT_NOT_IN_USE, "INTPNT_NOT_IN_USE", 0, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_INTPNT_OFF_COL_TRH, "INTPNT_OFF_COL_TRH", 40, LOWER, 0, 0, NUMBER},
    {ZLM_IPAR_INTPNT_ORDER_GP_NUM_SEEDS, "INTPNT_ORDER_GP_NUM_SEEDS", 0, LOWER, 0, 0, NUMBER},
    {ZLM_IPAR_INTPNT_ORDER_METHOD, "INTPNT_ORDER_METHOD", 0, RANGE, 0, 5, ZOLMAPARAM_VS_ORDER_METHOD},
    {ZLM_IPAR_INTPNT_REGULARIZATION_USE, "INTPNT_REGULARIZATION_USE", 1, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_INTPNT_SCALING, "INTPNT_SCALING", 0, RANGE, 0, 1, ZOLMAPARAM_VS_SCALING},
    {ZLM_IPAR_INTPNT_STARTING_POINT, "INTPNT_STARTING_POINT", 0, RANGE, 0, 2, ZOLMAPARAM_VS_STARTING_POINT},
    {ZLM_IPAR_INTPNT_UNUSED_29, "INTPNT_UNUSED_29", 0, NONE, 0, 0, NUMBER},
    {ZLM_IPAR_INTPNT_UNUSED_30, "INTPNT_UNUSED_30", 0, NONE, 0, 0, NUMBER},
    {ZLM_IPAR_INTPNT_UNUSED_31, "INTPNT_UNUSED_31", 0, NONE, 0, 0, NUMBER},
    {ZLM_IPAR_INTPNT_UNUSED_32, "INTPNT_UNUSED_32", 0, NONE, 0, 0, NUMBER},
    {ZLM_IPAR_INTPNT_UNUSED_33, "INTPNT_UNUSED_33", 0, NONE, 0, 0, NUMBER},
    {ZLM_IPAR_LOG, "LOG", 10, LOWER, 0, 0, NUMBER},
    {ZLM_IPAR_LOG_ANA_PRO, "LOG_ANA_PRO", 1, LOWER, 0, 0, NUMBER},
    {ZLM_IPAR_LOG_BI, "LOG_BI", 1, LOWER, 0, 0, NUMBER},
    {ZLM_IPAR_LOG_BI_FREQ, "LOG_BI_FREQ", 2500, LOWER, 0, 0, NUMBER},
    {ZLM_IPAR_LOG_CONCURRENT, "LOG_CONCURRENT", 4, LOWER, 0, 0, NUMBER},
    {ZLM_IPAR_LOG_CUT_SECOND_OPT, "LOG_CUT_SECOND_OPT", 1, LOWER, 0, 0, NUMBER},
    {ZLM_IPAR_LOG_EXPAND, "LOG_EXPAND", 1, LOWER, 0, 0, NUMBER},
    {ZLM_IPAR_LOG_FEAS_REPAIR, "LOG_FEAS_REPAIR", 1, LOWER, 0, 0, NUMBER},
    {ZLM_IPAR_LOG_FILE, "LOG_FILE", 1, LOWER, 0, 0, NUMBER},
    {ZLM_IPAR_LOG_INCLUDE_SUMMARY, "LOG_INCLUDE_SUMMARY", 0, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_LOG_INFEAS_ANA, "LOG_INFEAS_ANA", 1, LOWER, 0, 0, NUMBER},
    {ZLM_IPAR_LOG_INTPNT, "LOG_INTPNT", 1, LOWER, 0, 0, NUMBER},
    {ZLM_IPAR_LOG_LOCAL_INFO, "LOG_LOCAL_INFO", 1, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_LOG_MIO, "LOG_MIO", 4, LOWER, 0, 0, NUMBER},
    {ZLM_IPAR_LOG_MIO_FREQ, "LOG_MIO_FREQ", 10, NONE, 0, 0, NUMBER},
    {ZLM_IPAR_LOG_ORDER, "LOG_ORDER", 1, LOWER, 0, 0, NUMBER},
    {ZLM_IPAR_LOG_PRESOLVE, "LOG_PRESOLVE", 1, LOWER, 0, 0, NUMBER},
    {ZLM_IPAR_LOG_SENSITIVITY, "LOG_SENSITIVITY", 1, LOWER, 0, 0, NUMBER},
    {ZLM_IPAR_LOG_SENSITIVITY_OPT, "LOG_SENSITIVITY_OPT", 0, LOWER, 0, 0, NUMBER},
    {ZLM_IPAR_LOG_SIM, "LOG_SIM", 4, LOWER, 0, 0, NUMBER},
    {ZLM_IPAR_LOG_SIM_FREQ, "LOG_SIM_FREQ", 1000, LOWER, 0, 0, NUMBER},
    {ZLM_IPAR_MAX_NUM_WARNINGS, "MAX_NUM_WARNINGS", 10, NONE, 0, 0, NUMBER},
    {ZLM_IPAR_MIO_BRANCH_DIR, "MIO_BRANCH_DIR", 0, RANGE, 0, 7, ZOLMAPARAM_VS_BRANCH_DIR},
    {ZLM_IPAR_MIO_CONFLICT_ANALYSIS_LEVEL, "MIO_CONFLICT_ANALYSIS_LEVEL", -1, RANGE, -1, 2, NUMBER},
    {ZLM_IPAR_MIO_CONIC_OUTER_APPROXIMATION, "MIO_CONIC_OUTER_APPROXIMATION", 0, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_MIO_CONSTRUCT_SOL, "MIO_CONSTRUCT_SOL", 0, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_MIO_CROSSOVER_MAX_NODES, "MIO_CROSSOVER_MAX_NODES", -1, LOWER, -1, 0, NUMBER},
    {ZLM_IPAR_MIO_CUT_CLIQUE, "MIO_CUT_CLIQUE", 1, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_MIO_CUT_CMIR, "MIO_CUT_CMIR", 1, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_MIO_CUT_GMI, "MIO_CUT_GMI", 1, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_MIO_CUT_IMPLIED_BOUND, "MIO_CUT_IMPLIED_BOUND", 1, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_MIO_CUT_KNAPSACK_COVER, "MIO_CUT_KNAPSACK_COVER", 1, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_MIO_CUT_LIPRO, "MIO_CUT_LIPRO", 0, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_MIO_CUT_SELECTION_LEVEL, "MIO_CUT_SELECTION_LEVEL", -1, RANGE, -1, 1, NUMBER},
    {ZLM_IPAR_MIO_DATA_PERMUTATION_METHOD, "MIO_DATA_PERMUTATION_METHOD", 0, RANGE, 0, 2, ZOLMAPARAM_VS_MIO_DATA_PERMUTATION_METHOD},
    {ZLM_IPAR_MIO_DUAL_RAY_ANALYSIS_LEVEL, "MIO_DUAL_RAY_ANALYSIS_LEVEL", -1, RANGE, -1, 2, NUMBER},
    {ZLM_IPAR_MIO_FEASPUMP_LEVEL, "MIO_FEASPUMP_LEVEL", -1, RANGE, -1, 2, NUMBER},
    {ZLM_IPAR_MIO_HEURISTIC_LEVEL, "MIO_HEURISTIC_LEVEL", -1, NONE, 0, 0, NUMBER},
    {ZLM_IPAR_MIO_INDEPENDENT_BLOCK_LEVEL, "MIO_INDEPENDENT_BLOCK_LEVEL", -1, RANGE, -1, 3, NUMBER},
    {ZLM_IPAR_MIO_MAX_NUM_BRANCHES, "MIO_MAX_NUM_BRANCHES", -1, NONE, 0, 0, NUMBER},
    {ZLM_IPAR_MIO_MAX_NUM_RELAXS, "MIO_MAX_NUM_RELAXS", -1, NONE, 0, 0, NUMBER},
    {ZLM_IPAR_MIO_MAX_NUM_RESTARTS, "MIO_MAX_NUM_RESTARTS", 10, LOWER, 0, 0, NUMBER},
    {ZLM_IPAR_MIO_MAX_NUM_ROOT_CUT_ROUNDS, "MIO_MAX_NUM_ROOT_CUT_ROUNDS", 100, LOWER, 0, 0, NUMBER},
    {ZLM_IPAR_MIO_MAX_NUM_SOLUTIONS, "MIO_MAX_NUM_SOLUTIONS", -1, NONE, 0, 0, NUMBER},
    {ZLM_IPAR_MIO_MEMORY_EMPHASIS_LEVEL, "MIO_MEMORY_EMPHASIS_LEVEL", 0, RANGE, 0, 1, NUMBER},
    {ZLM_IPAR_MIO_MIN_REL, "MIO_MIN_REL", 5, LOWER, 0, 0, NUMBER},
    {ZLM_IPAR_MIO_MODE, "MIO_MODE", 1, RANGE, 0, 1, ZOLMAPARAM_VS_MIO_MODE},
    {ZLM_IPAR_MIO_NODE_OPTIMIZER, "MIO_NODE_OPTIMIZER", 4, RANGE, 0, 9, ZOLMAPARAM_VS_OPTIMIZER},
    {ZLM_IPAR_MIO_NODE_SELECTION, "MIO_NODE_SELECTION", 0, RANGE, 0, 3, ZOLMAPARAM_VS_MIO_NODE_SELECTION},
    {ZLM_IPAR_MIO_NUMERICAL_EMPHASIS_LEVEL, "MIO_NUMERICAL_EMPHASIS_LEVEL", 0, RANGE, 0, 2, NUMBER},
    {ZLM_IPAR_MIO_OPT_FACE_MAX_NODES, "MIO_OPT_FACE_MAX_NODES", -1, LOWER, -1, 0, NUMBER},
    {ZLM_IPAR_MIO_PERSPECTIVE_REFORMULATE, "MIO_PERSPECTIVE_REFORMULATE", 1, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_MIO_PRESOLVE_AGGREGATOR_USE, "MIO_PRESOLVE_AGGREGATOR_USE", 1, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_MIO_PROBING_LEVEL, "MIO_PROBING_LEVEL", -1, RANGE, -1, 3, NUMBER},
    {ZLM_IPAR_MIO_PROPAGATE_OBJECTIVE_CONSTRAINT, "MIO_PROPAGATE_OBJECTIVE_CONSTRAINT", 0, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_MIO_QCQO_REFORMULATION_METHOD, "MIO_QCQO_REFORMULATION_METHOD", 0, RANGE, 0, 5, ZOLMAPARAM_VS_MIO_QCQO_REFORMULATION_METHOD},
    {ZLM_IPAR_MIO_RENS_MAX_NODES, "MIO_RENS_MAX_NODES", -1, LOWER, -1, 0, NUMBER},
    {ZLM_IPAR_MIO_RINS_MAX_NODES, "MIO_RINS_MAX_NODES", -1, LOWER, -1, 0, NUMBER},
    {ZLM_IPAR_MIO_ROOT_OPTIMIZER, "MIO_ROOT_OPTIMIZER", 4, RANGE, 0, 9, ZOLMAPARAM_VS_OPTIMIZER},
    {ZLM_IPAR_MIO_SEED, "MIO_SEED", 42, LOWER, 0, 0, NUMBER},
    {ZLM_IPAR_MIO_SYMMETRY_LEVEL, "MIO_SYMMETRY_LEVEL", -1, RANGE, -1, 4, NUMBER},
    {ZLM_IPAR_MIO_VAR_SELECTION, "MIO_VAR_SELECTION", 0, RANGE, 0, 2, ZOLMAPARAM_VS_MIO_VAR_SELECTION},
    {ZLM_IPAR_MIO_VB_DETECTION_LEVEL, "MIO_VB_DETECTION_LEVEL", -1, RANGE, -1, 2, NUMBER},
    {ZLM_IPAR_MT_SPINCOUNT, "MT_SPINCOUNT", 0, RANGE, 0, 1000000000, NUMBER},
    {ZLM_IPAR_NG, "NG", 0, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_NUM_THREADS, "NUM_THREADS", 0, LOWER, 0, 0, NUMBER},
    {ZLM_IPAR_OPF_WRITE_HEADER, "OPF_WRITE_HEADER", 1, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_OPF_WRITE_HINTS, "OPF_WRITE_HINTS", 1, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_OPF_WRITE_LINE_LENGTH, "OPF_WRITE_LINE_LENGTH", 80, LOWER, 0, 0, NUMBER},
    {ZLM_IPAR_OPF_WRITE_PARAMETERS, "OPF_WRITE_PARAMETERS", 0, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_OPF_WRITE_PROBLEM, "OPF_WRITE_PROBLEM", 1, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_OPF_WRITE_SOL_BAS, "OPF_WRITE_SOL_BAS", 1, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_OPF_WRITE_SOL_ITG, "OPF_WRITE_SOL_ITG", 1, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_OPF_WRITE_SOL_ITR, "OPF_WRITE_SOL_ITR", 1, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_OPF_WRITE_SOLUTIONS, "OPF_WRITE_SOLUTIONS", 0, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_OPTIMIZER, "OPTIMIZER", 4, RANGE, 0, 9, ZOLMAPARAM_VS_OPTIMIZER},
    {ZLM_IPAR_PARAM_READ_CASE_NAME, "PARAM_READ_CASE_NAME", 1, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_PARAM_READ_IGN_ERROR, "PARAM_READ_IGN_ERROR", 0, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_PRESOLVE_ELIMINATOR_MAX_FILL, "PRESOLVE_ELIMINATOR_MAX_FILL", -1, NONE, 0, 0, NUMBER},
    {ZLM_IPAR_PRESOLVE_ELIMINATOR_MAX_NUM_TRIES, "PRESOLVE_ELIMINATOR_MAX_NUM_TRIES", -1, NONE, 0, 0, NUMBER},
    {ZLM_IPAR_PRESOLVE_LINDEP_ABS_WORK_TRH, "PRESOLVE_LINDEP_ABS_WORK_TRH", 100, NONE, 0, 0, NUMBER},
    {ZLM_IPAR_PRESOLVE_LINDEP_NEW, "PRESOLVE_LINDEP_NEW", 0, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_PRESOLVE_LINDEP_REL_WORK_TRH, "PRESOLVE_LINDEP_REL_WORK_TRH", 100, NONE, 0, 0, NUMBER},
    {ZLM_IPAR_PRESOLVE_LINDEP_USE, "PRESOLVE_LINDEP_USE", 1, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_PRESOLVE_MAX_NUM_PASS, "PRESOLVE_MAX_NUM_PASS", -1, NONE, 0, 0, NUMBER},
    {ZLM_IPAR_PRESOLVE_MAX_NUM_REDUCTIONS, "PRESOLVE_MAX_NUM_REDUCTIONS", -1, NONE, 0, 0, NUMBER},
    {ZLM_IPAR_PRESOLVE_USE, "PRESOLVE_USE", 2, RANGE, 0, 2, ZOLMAPARAM_VS_PRESOLVE_MODE},
    {ZLM_IPAR_PRIMAL_REPAIR_OPTIMIZER, "PRIMAL_REPAIR_OPTIMIZER", 4, RANGE, 0, 9, ZOLMAPARAM_VS_OPTIMIZER},
    {ZLM_IPAR_PTF_WRITE_PARAMETERS, "PTF_WRITE_PARAMETERS", 0, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_PTF_WRITE_SINGLE_PSD_TERMS, "PTF_WRITE_SINGLE_PSD_TERMS", 0, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_PTF_WRITE_SOLUTIONS, "PTF_WRITE_SOLUTIONS", 0, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_READ_ASYNC, "READ_ASYNC", 0, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_READ_DEBUG, "READ_DEBUG", 0, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_READ_KEEP_FREE_CON, "READ_KEEP_FREE_CON", 0, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_READ_MPS_FORMAT, "READ_MPS_FORMAT", 2, RANGE, 0, 3, ZOLMAPARAM_VS_MPS_FORMAT},
    {ZLM_IPAR_READ_MPS_WIDTH, "READ_MPS_WIDTH", 1024, LOWER, 80, 0, NUMBER},
    {ZLM_IPAR_READ_TASK_IGNORE_PARAM, "READ_TASK_IGNORE_PARAM", 0, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_REMOTE_USE_COMPRESSION, "REMOTE_USE_COMPRESSION", 3, RANGE, 0, 3, ZOLMAPARAM_VS_COMPRESS},
    {ZLM_IPAR_REMOVE_UNUSED_SOLUTIONS, "REMOVE_UNUSED_SOLUTIONS", 0, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_REQUEST_INTPNT, "REQUEST_INTPNT", 0, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_SENSITIVITY_ALL, "SENSITIVITY_ALL", 0, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_SENSITIVITY_TYPE, "SENSITIVITY_TYPE", 0, RANGE, 0, 0, ZOLMAPARAM_VS_SENSITIVITY_TYPE},
    {ZLM_IPAR_SIM_BASIS_FACTOR_USE, "SIM_BASIS_FACTOR_USE", 1, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_SIM_CACHE, "SIM_CACHE", 0, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_SIM_DEGEN, "SIM_DEGEN", 1, RANGE, 0, 4, ZOLMAPARAM_VS_SIM_DEGEN},
    {ZLM_IPAR_SIM_DETECT_PWL, "SIM_DETECT_PWL", 1, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_SIM_DUAL_CRASH, "SIM_DUAL_CRASH", 90, LOWER, 0, 0, NUMBER},
    {ZLM_IPAR_SIM_DUAL_PHASEONE_METHOD, "SIM_DUAL_PHASEONE_METHOD", 0, RANGE, 0, 10, NUMBER},
    {ZLM_IPAR_SIM_DUAL_RESTRICT_SELECTION, "SIM_DUAL_RESTRICT_SELECTION", 50, RANGE, 0, 100, NUMBER},
    {ZLM_IPAR_SIM_DUAL_SELECTION, "SIM_DUAL_SELECTION", 0, RANGE, 0, 5, ZOLMAPARAM_VS_SIM_SELECTION},
    {ZLM_IPAR_SIM_HOTSTART, "SIM_HOTSTART", 1, RANGE, 0, 2, ZOLMAPARAM_VS_SIM_HOTSTART},
    {ZLM_IPAR_SIM_HOTSTART_LU, "SIM_HOTSTART_LU", 1, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_SIM_MAX_ITERATIONS, "SIM_MAX_ITERATIONS", 10000000, LOWER, 0, 0, NUMBER},
    {ZLM_IPAR_SIM_MAX_NUM_SETBACKS, "SIM_MAX_NUM_SETBACKS", 250, LOWER, 0, 0, NUMBER},
    {ZLM_IPAR_SIM_PRECISION, "SIM_PRECISION", 0, RANGE, 0, 1, ZOLMAPARAM_VS_SIM_PRECISION},
    {ZLM_IPAR_SIM_PRECISION_BOOST, "SIM_PRECISION_BOOST", 1, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_SIM_PRIMAL_CRASH, "SIM_PRIMAL_CRASH", 90, LOWER, 0, 0, NUMBER},
    {ZLM_IPAR_SIM_PRIMAL_PHASEONE_METHOD, "SIM_PRIMAL_PHASEONE_METHOD", 0, RANGE, 0, 10, NUMBER},
    {ZLM_IPAR_SIM_PRIMAL_RESTRICT_SELECTION, "SIM_PRIMAL_RESTRICT_SELECTION", 50, RANGE, 0, 100, NUMBER},
    {ZLM_IPAR_SIM_PRIMAL_SELECTION, "SIM_PRIMAL_SELECTION", 0, RANGE, 0, 5, ZOLMAPARAM_VS_SIM_SELECTION},
    {ZLM_IPAR_SIM_REFACTOR_FREQ, "SIM_REFACTOR_FREQ", 0, LOWER, 0, 0, NUMBER},
    {ZLM_IPAR_SIM_SCALING, "SIM_SCALING", 0, RANGE, 0, 1, ZOLMAPARAM_VS_SCALING},
    {ZLM_IPAR_SIM_SCALING_METHOD, "SIM_SCALING_METHOD", 0, RANGE, 0, 1, ZOLMAPARAM_VS_SCALING_METHOD},
    {ZLM_IPAR_SIM_SEED, "SIM_SEED", 23456, RANGE, 0, 32749, NUMBER},
    {ZLM_IPAR_SIM_SOLUTION_REFINEMENT, "SIM_SOLUTION_REFINEMENT", 0, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_SIM_SWITCH_OPTIMIZER, "SIM_SWITCH_OPTIMIZER", 1, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_SOL_FILTER_KEEP_BASIC, "SOL_FILTER_KEEP_BASIC", 0, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_SOL_READ_NAME_WIDTH, "SOL_READ_NAME_WIDTH", -1, NONE, 0, 0, NUMBER},
    {ZLM_IPAR_SOL_READ_WIDTH, "SOL_READ_WIDTH", 1024, LOWER, 80, 0, NUMBER},
    {ZLM_IPAR_SOLVE_FORM, "SOLVE_FORM", 0, RANGE, 0, 2, ZOLMAPARAM_VS_SOLVE},
    {ZLM_IPAR_TIMING_LEVEL, "TIMING_LEVEL", 1, LOWER, 0, 0, NUMBER},
    {ZLM_IPAR_WRITE_ASYNC, "WRITE_ASYNC", 0, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_WRITE_BAS_CONSTRAINTS, "WRITE_BAS_CONSTRAINTS", 1, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_WRITE_BAS_HEAD, "WRITE_BAS_HEAD", 1, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_WRITE_BAS_VARIABLES, "WRITE_BAS_VARIABLES", 1, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_WRITE_COMPRESSION, "WRITE_COMPRESSION", 9, LOWER, 0, 0, NUMBER},
    {ZLM_IPAR_WRITE_FREE_CON, "WRITE_FREE_CON", 1, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_WRITE_GENERIC_NAMES, "WRITE_GENERIC_NAMES", 0, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_WRITE_IGNORE_INCOMPATIBLE_ITEMS, "WRITE_IGNORE_INCOMPATIBLE_ITEMS", 0, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_WRITE_INT_CONSTRAINTS, "WRITE_INT_CONSTRAINTS", 1, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_WRITE_INT_HEAD, "WRITE_INT_HEAD", 1, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_WRITE_INT_VARIABLES, "WRITE_INT_VARIABLES", 1, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_WRITE_JSON_INDENTATION, "WRITE_JSON_INDENTATION", 0, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_WRITE_LP_FULL_OBJ, "WRITE_LP_FULL_OBJ", 1, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_WRITE_LP_IGNORE_FREE_CONSTRAINTS, "WRITE_LP_IGNORE_FREE_CONSTRAINTS", 0, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_WRITE_LP_LINE_WIDTH, "WRITE_LP_LINE_WIDTH", 80, LOWER, 40, 0, NUMBER},
    {ZLM_IPAR_WRITE_MPS_FORMAT, "WRITE_MPS_FORMAT", 2, RANGE, 0, 3, ZOLMAPARAM_VS_MPS_FORMAT},
    {ZLM_IPAR_WRITE_MPS_INT, "WRITE_MPS_INT", 1, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_WRITE_SOL_BARVARIABLES, "WRITE_SOL_BARVARIABLES", 1, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_WRITE_SOL_CONSTRAINTS, "WRITE_SOL_CONSTRAINTS", 1, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_WRITE_SOL_HEAD, "WRITE_SOL_HEAD", 1, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_WRITE_SOL_IGNORE_INVALID_NAMES, "WRITE_SOL_IGNORE_INVALID_NAMES", 0, RANGE, 0, 1, ONOFF},
    {ZLM_IPAR_WRITE_SOL_VARIABLES, "WRITE_SOL_VARIABLES", 1, RANGE, 0, 1, ONOFF},
};

// A row reads id, bare name, default, check kind, lower limit, upper limit. Where the kind is
// LOWER the closing 0.0 is a filler: BASIS_TOL_S has default 1e-6 and lower limit 1e-9, and its
// 0.0 does not cap it. INTPNT_TOL_REL_STEP is a RANGE row, so its default 0.9999 has to lie
// between 0.0001 and 0.999999. The infinite defaults of LOWER_OBJ_CUT and UPPER_OBJ_CUT sit in
// NONE rows, where no limit is compared. A new parameter goes in at its index position, in step
// with the public enumeration.
constexpr zolmaparam_dourow zolmaparam_doutable[ZOLMAPARAM_NUM_DOU] = {
    {ZLM_DPAR_ANA_SOL_INFEAS_TOL, "ANA_SOL_INFEAS_TOL", 1e-6, LOWER, 0.0, 0.0},
    {ZLM_DPAR_BASIS_REL_TOL_S, "BASIS_REL_TOL_S", 1e-12, LOWER, 0.0, 0.0},
    {ZLM_DPAR_BASIS_TOL_S, "BASIS_TOL_S", 1e-6, LOWER, 1e-9, 0.0},
    {ZLM_DPAR_BASIS_TOL_X, "BASIS_TOL_X", 1e-6, LOWER, 1e-9, 0.0},
    {ZLM_DPAR_DATA_SYM_MAT_TOL, "DATA_SYM_MAT_TOL", 1e-12, RANGE, 1e-16, 1e-6},
    {ZLM_DPAR_DATA_SYM_MAT_TOL_HUGE, "DATA_SYM_MAT_TOL_HUGE", 1e20, LOWER, 0.0, 0.0},
    {ZLM_DPAR_DATA_SYM_MAT_TOL_LARGE, "DATA_SYM_MAT_TOL_LARGE", 1e10, LOWER, 0.0, 0.0},
    {ZLM_DPAR_DATA_TOL_AIJ_HUGE, "DATA_TOL_AIJ_HUGE", 1e20, LOWER, 0.0, 0.0},
    {ZLM_DPAR_DATA_TOL_AIJ_LARGE, "DATA_TOL_AIJ_LARGE", 1e10, LOWER, 0.0, 0.0},
    {ZLM_DPAR_DATA_TOL_BOUND_INF, "DATA_TOL_BOUND_INF", 1e16, LOWER, 0.0, 0.0},
    {ZLM_DPAR_DATA_TOL_BOUND_WRN, "DATA_TOL_BOUND_WRN", 1e8, LOWER, 0.0, 0.0},
    {ZLM_DPAR_DATA_TOL_C_HUGE, "DATA_TOL_C_HUGE", 1e16, LOWER, 0.0, 0.0},
    {ZLM_DPAR_DATA_TOL_CJ_LARGE, "DATA_TOL_CJ_LARGE", 1e8, LOWER, 0.0, 0.0},
    {ZLM_DPAR_DATA_TOL_QIJ, "DATA_TOL_QIJ", 1e-16, LOWER, 0.0, 0.0},
    {ZLM_DPAR_DATA_TOL_X, "DATA_TOL_X", 1e-8, LOWER, 0.0, 0.0},
    {ZLM_DPAR_FOLDING_TOL_EQ, "FOLDING_TOL_EQ", 1e-9, LOWER, 0.0, 0.0},
    {ZLM_DPAR_HEARTBEAT_SIM_FREQ_TICKS, "HEARTBEAT_SIM_FREQ_TICKS", 1e9, LOWER, -1.0, 0.0},
    {ZLM_DPAR_INTPNT_CO_TOL_DFEAS, "INTPNT_CO_TOL_DFEAS", 1e-8, RANGE, 0.0, 1.0},
    {ZLM_DPAR_INTPNT_CO_TOL_INFEAS, "INTPNT_CO_TOL_INFEAS", 1e-12, RANGE, 0.0, 1.0},
    {ZLM_DPAR_INTPNT_CO_TOL_MU_RED, "INTPNT_CO_TOL_MU_RED", 1e-8, RANGE, 0.0, 1.0},
    {ZLM_DPAR_INTPNT_CO_TOL_NEAR_REL, "INTPNT_CO_TOL_NEAR_REL", 1000.0, LOWER, 1.0, 0.0},
    {ZLM_DPAR_INTPNT_CO_TOL_PFEAS, "INTPNT_CO_TOL_PFEAS", 1e-8, RANGE, 0.0, 1.0},
    {ZLM_DPAR_INTPNT_CO_TOL_REL_GAP, "INTPNT_CO_TOL_REL_GAP", 1e-8, RANGE, 0.0, 1.0},
    {ZLM_DPAR_INTPNT_QO_TOL_DFEAS, "INTPNT_QO_TOL_DFEAS", 1e-8, RANGE, 0.0, 1.0},
    {ZLM_DPAR_INTPNT_QO_TOL_INFEAS, "INTPNT_QO_TOL_INFEAS", 1e-12, RANGE, 0.0, 1.0},
    {ZLM_DPAR_INTPNT_QO_TOL_MU_RED, "INTPNT_QO_TOL_MU_RED", 1e-8, RANGE, 0.0, 1.0},
    {ZLM_DPAR_INTPNT_QO_TOL_NEAR_REL, "INTPNT_QO_TOL_NEAR_REL", 1000.0, LOWER, 1.0, 0.0},
    {ZLM_DPAR_INTPNT_QO_TOL_PFEAS, "INTPNT_QO_TOL_PFEAS", 1e-8, RANGE, 0.0, 1.0},
    {ZLM_DPAR_INTPNT_QO_TOL_REL_GAP, "INTPNT_QO_TOL_REL_GAP", 1e-8, RANGE, 0.0, 1.0},
    {ZLM_DPAR_INTPNT_TOL_DFEAS, "INTPNT_TOL_DFEAS", 1e-8, LOWER, 0.0, 0.0},
    {ZLM_DPAR_INTPNT_TOL_DSAFE, "INTPNT_TOL_DSAFE", 1.0, LOWER, 0.0001, 0.0},
    {ZLM_DPAR_INTPNT_TOL_INFEAS, "INTPNT_TOL_INFEAS", 1e-10, RANGE, 0.0, 1.0},
    {ZLM_DPAR_INTPNT_TOL_MU_RED, "INTPNT_TOL_MU_RED", 1e-16, RANGE, 0.0, 1.0},
    {ZLM_DPAR_INTPNT_TOL_NEAR_REL, "INTPNT_TOL_NEAR_REL", 100.0, LOWER, 1.0, 0.0},
    {ZLM_DPAR_INTPNT_TOL_PATH, "INTPNT_TOL_PATH", 1e-8, RANGE, 0.0, 0.9999},
    {ZLM_DPAR_INTPNT_TOL_PFEAS, "INTPNT_TOL_PFEAS", 1e-8, LOWER, 0.0, 0.0},
    {ZLM_DPAR_INTPNT_TOL_PSAFE, "INTPNT_TOL_PSAFE", 1.0, LOWER, 0.0001, 0.0},
    {ZLM_DPAR_INTPNT_TOL_REL_GAP, "INTPNT_TOL_REL_GAP", 1e-8, LOWER, 1e-14, 0.0},
    {ZLM_DPAR_INTPNT_TOL_REL_STEP, "INTPNT_TOL_REL_STEP", 0.9999, RANGE, 0.0001, 0.999999},
    {ZLM_DPAR_INTPNT_TOL_STEP_SIZE, "INTPNT_TOL_STEP_SIZE", 1e-6, RANGE, 0.0, 1.0},
    {ZLM_DPAR_LOG_SIM_FREQ_TICKS, "LOG_SIM_FREQ_TICKS", 1e11, LOWER, -1.0, 0.0},
    {ZLM_DPAR_LOWER_OBJ_CUT, "LOWER_OBJ_CUT", -INF, NONE, 0.0, 0.0},
    {ZLM_DPAR_LOWER_OBJ_CUT_FINITE_TRH, "LOWER_OBJ_CUT_FINITE_TRH", -5e29, NONE, 0.0, 0.0},
    {ZLM_DPAR_MIO_CLIQUE_TABLE_SIZE_FACTOR, "MIO_CLIQUE_TABLE_SIZE_FACTOR", -1.0, LOWER, -1.0, 0.0},
    {ZLM_DPAR_MIO_DJC_MAX_BIGM, "MIO_DJC_MAX_BIGM", 1e6, LOWER, 0.0, 0.0},
    {ZLM_DPAR_MIO_MAX_TIME, "MIO_MAX_TIME", -1.0, NONE, 0.0, 0.0},
    {ZLM_DPAR_MIO_REL_GAP_CONST, "MIO_REL_GAP_CONST", 1e-10, LOWER, 1e-15, 0.0},
    {ZLM_DPAR_MIO_TOL_ABS_GAP, "MIO_TOL_ABS_GAP", 0.0, LOWER, 0.0, 0.0},
    {ZLM_DPAR_MIO_TOL_ABS_RELAX_INT, "MIO_TOL_ABS_RELAX_INT", 1e-5, LOWER, 1e-9, 0.0},
    {ZLM_DPAR_MIO_TOL_FEAS, "MIO_TOL_FEAS", 1e-6, RANGE, 1e-9, 0.001},
    {ZLM_DPAR_MIO_TOL_REL_DUAL_BOUND_IMPROVEMENT, "MIO_TOL_REL_DUAL_BOUND_IMPROVEMENT", 0.0, RANGE, 0.0, 1.0},
    {ZLM_DPAR_MIO_TOL_REL_GAP, "MIO_TOL_REL_GAP", 0.0001, LOWER, 0.0, 0.0},
    {ZLM_DPAR_OPTIMIZER_MAX_TICKS, "OPTIMIZER_MAX_TICKS", -1.0, NONE, 0.0, 0.0},
    {ZLM_DPAR_OPTIMIZER_MAX_TIME, "OPTIMIZER_MAX_TIME", -1.0, NONE, 0.0, 0.0},
    {ZLM_DPAR_PRESOLVE_TOL_ABS_LINDEP, "PRESOLVE_TOL_ABS_LINDEP", 1e-6, LOWER, 0.0, 0.0},
    {ZLM_DPAR_PRESOLVE_TOL_DUAL_INFEAS_PERTURBATION, "PRESOLVE_TOL_DUAL_INFEAS_PERTURBATION", 1e-6, LOWER, 0.0, 0.0},
    {ZLM_DPAR_PRESOLVE_TOL_PRIMAL_INFEAS_PERTURBATION, "PRESOLVE_TOL_PRIMAL_INFEAS_PERTURBATION", 1e-6, LOWER, 0.0, 0.0},
    {ZLM_DPAR_PRESOLVE_TOL_REL_LINDEP, "PRESOLVE_TOL_REL_LINDEP", 1e-10, LOWER, 0.0, 0.0},
    {ZLM_DPAR_PRESOLVE_TOL_S, "PRESOLVE_TOL_S", 1e-8, LOWER, 0.0, 0.0},
    {ZLM_DPAR_PRESOLVE_TOL_X, "PRESOLVE_TOL_X", 1e-8, LOWER, 0.0, 0.0},
    {ZLM_DPAR_QCQO_REFORMULATE_REL_DROP_TOL, "QCQO_REFORMULATE_REL_DROP_TOL", 1e-15, LOWER, 0.0, 0.0},
    {ZLM_DPAR_SEMIDEFINITE_TOL_APPROX, "SEMIDEFINITE_TOL_APPROX", 1e-10, LOWER, 1e-15, 0.0},
    {ZLM_DPAR_SIM_LU_TOL_REL_PIV, "SIM_LU_TOL_REL_PIV", 0.01, RANGE, 1e-6, 0.999999},
    {ZLM_DPAR_SIM_PRECISION_SCALING_EXTENDED, "SIM_PRECISION_SCALING_EXTENDED", 2.0, LOWER, 1.0, 0.0},
    {ZLM_DPAR_SIM_PRECISION_SCALING_NORMAL, "SIM_PRECISION_SCALING_NORMAL", 1.0, LOWER, 1.0, 0.0},
    {ZLM_DPAR_SIMPLEX_ABS_TOL_PIV, "SIMPLEX_ABS_TOL_PIV", 1e-7, LOWER, 1e-12, 0.0},
    {ZLM_DPAR_UPPER_OBJ_CUT, "UPPER_OBJ_CUT", INF, NONE, 0.0, 0.0},
    {ZLM_DPAR_UPPER_OBJ_CUT_FINITE_TRH, "UPPER_OBJ_CUT_FINITE_TRH", 5e29, NONE, 0.0, 0.0},
};

// String rows carry an id, a bare name and a default, with no check kind and no limits, so of the
// compile-time checks only inindexorder applies to them. The default is a literal in static
// storage and must not be freed or written to.
constexpr zolmaparam_strrow zolmaparam_strtable[ZOLMAPARAM_NUM_STR] = {
    {ZLM_SPAR_BAS_SOL_FILE_NAME, "BAS_SOL_FILE_NAME", ""},
    {ZLM_SPAR_DATA_FILE_NAME, "DATA_FILE_NAME", ""},
    {ZLM_SPAR_DEBUG_FILE_NAME, "DEBUG_FILE_NAME", ""},
    {ZLM_SPAR_INT_SOL_FILE_NAME, "INT_SOL_FILE_NAME", ""},
    {ZLM_SPAR_ITR_SOL_FILE_NAME, "ITR_SOL_FILE_NAME", ""},
    {ZLM_SPAR_MIO_DEBUG_STRING, "MIO_DEBUG_STRING", ""},
    {ZLM_SPAR_PARAM_COMMENT_SIGN, "PARAM_COMMENT_SIGN", "%"},
    {ZLM_SPAR_PARAM_READ_FILE_NAME, "PARAM_READ_FILE_NAME", ""},
    {ZLM_SPAR_PARAM_WRITE_FILE_NAME, "PARAM_WRITE_FILE_NAME", ""},
    {ZLM_SPAR_READ_MPS_BOU_NAME, "READ_MPS_BOU_NAME", ""},
    {ZLM_SPAR_READ_MPS_OBJ_NAME, "READ_MPS_OBJ_NAME", ""},
    {ZLM_SPAR_READ_MPS_RAN_NAME, "READ_MPS_RAN_NAME", ""},
    {ZLM_SPAR_READ_MPS_RHS_NAME, "READ_MPS_RHS_NAME", ""},
    {ZLM_SPAR_REMOTE_QUORVANE_HOST, "REMOTE_QUORVANE_HOST", ""},
    {ZLM_SPAR_REMOTE_TLS_CERT, "REMOTE_TLS_CERT", ""},
    {ZLM_SPAR_REMOTE_TLS_CERT_PATH, "REMOTE_TLS_CERT_PATH", ""},
    {ZLM_SPAR_SENSITIVITY_FILE_NAME, "SENSITIVITY_FILE_NAME", ""},
    {ZLM_SPAR_SENSITIVITY_RES_FILE_NAME, "SENSITIVITY_RES_FILE_NAME", ""},
    {ZLM_SPAR_SOL_FILTER_XC_LOW, "SOL_FILTER_XC_LOW", ""},
    {ZLM_SPAR_SOL_FILTER_XC_UPR, "SOL_FILTER_XC_UPR", ""},
    {ZLM_SPAR_SOL_FILTER_XX_LOW, "SOL_FILTER_XX_LOW", ""},
    {ZLM_SPAR_SOL_FILTER_XX_UPR, "SOL_FILTER_XX_UPR", ""},
    {ZLM_SPAR_STAT_KEY, "STAT_KEY", ""},
    {ZLM_SPAR_STAT_NAME, "STAT_NAME", ""},
};

namespace {

// strcmp order, usable at compile time.
constexpr int bytecompare(const char *a, const char *b)
{
  // The end test on a is enough for both strings: if b ends first, its terminator differs from the
  // character in a and the loop stops. For LOG against LOG_BI the loop runs three times and leaves
  // the terminator facing an underscore, giving 0 - 95 = -95, so a name sorts before its own
  // extensions.
  while (*a != '\0' && *a == *b) {
    ++a;
    ++b;
  }
  return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}

// The order of parameter indices: byte order with '_' before every letter
// and digit.
constexpr int indexcompare(const char *a, const char *b)
{
  // An underscore ranks 1, above the terminator's 0 and below digits (from 48) and capitals (from
  // 65), so a shorter name still precedes its extensions and a word break precedes a longer word.
  // DATA_TOL_C_HUGE against DATA_TOL_CJ_LARGE first differs at underscore against J: 1 - 74 = -73
  // puts C_HUGE first, while bytecompare gets 95 - 74 = 21 and puts it second.
  auto rank = [](char c) { return c == '_' ? 1 : static_cast<unsigned char>(c); };
  while (*a != '\0' && *a == *b) {
    ++a;
    ++b;
  }
  return rank(*a) - rank(*b);
}

constexpr std::size_t length(const char *s)
{
  std::size_t n = 0;
  while (s[n] != '\0') ++n;
  return n;
}

// Names of a table in byte order with the index of each.
template <std::size_t N>
struct byteview {
  // The two arrays run in parallel: names[k] is the name of the row whose number is index[k]. They
  // must be changed together, because findin searches the first and answers from the second.
  std::array<const char *, N> names{};
  // Row numbers are narrowed to 16 bits, which is enough for tables of up to 32768 rows.
  std::array<int16_t, N> index{};
};

// Sorts row numbers rather than rows, so the table stays in index order and the view keeps the way
// back from a sorted name to its index. In the double table positions 0 to 10 equal the row
// numbers; then DATA_TOL_CJ_LARGE (row 12) takes position 11 and DATA_TOL_C_HUGE (row 11) position
// 12, because J comes before the underscore in byte order. The names are pointers to the literals
// of the rows, not copies.
template <typename Row, std::size_t N>
constexpr byteview<N> makebyteview(const Row (&rows)[N])
{
  byteview<N> v;
  for (std::size_t i = 0; i < N; ++i) v.index[i] = static_cast<int16_t>(i);
  // std::sort needs a strict less-than, hence the < 0, and it can run in a constant expression
  // only from C++20 on. Equal names would come out in no fixed order, but inindexorder refuses a
  // table that holds any.
  std::sort(v.index.begin(), v.index.end(),
            [&](int16_t x, int16_t y) { return bytecompare(rows[x].name, rows[y].name) < 0; });
  for (std::size_t i = 0; i < N; ++i) v.names[i] = rows[v.index[i]].name;
  return v;
}

// constexpr moves the sorting into the build: a view that could not be computed there would not
// compile, and no code runs for it at program start. A row added to a table enters its view
// without further work.
constexpr auto intview = makebyteview(zolmaparam_inttable);
constexpr auto douview = makebyteview(zolmaparam_doutable);
constexpr auto strview = makebyteview(zolmaparam_strtable);

// Compile-time checks of the records.

template <typename Row, std::size_t N>
constexpr bool inindexorder(const Row (&rows)[N])
{
  for (std::size_t i = 0; i < N; ++i) {
    // Row i must carry id i, since zolmaparam_barename picks a row by position without looking at
    // its id. A row left out in the middle would otherwise give every later parameter its
    // neighbour's name, default and limits.
    if (rows[i].id != static_cast<int32_t>(i)) return false;
    // The 9 is the length of a prefix such as ZLM_DPAR_, which leaves 39 characters for the bare
    // name. PRESOLVE_TOL_PRIMAL_INFEAS_PERTURBATION uses them all: 39 + 9 = 48 passes, and one
    // character more would stop the build. The terminator is not part of the 48.
    if (length(rows[i].name) + 9 > 48) return false;  // full names fit 48 characters
    // Comparing neighbours is enough for the whole table because the order is transitive. The >= 0
    // makes it strict, so two equal names are refused as well, and i > 0 keeps rows[i - 1] inside
    // the array.
    if (i > 0 && indexcompare(rows[i - 1].name, rows[i].name) >= 0) return false;
  }
  return true;
}

template <typename T>
constexpr bool limitsconsistent(int32_t check, T dflt, T lower, T upper)
{
  switch (check) {
  case ZOLMAPARAM_CHECK_LOWER:
    // An upper field other than 0 is refused because it would look like a limit although this kind
    // has none. READ_MPS_WIDTH passes with upper 0 and 1024 >= 80; INTPNT_MAX_NUM_COR passes with
    // its default right on the limit, -1 >= -1.
    return upper == 0 && dflt >= lower;
  case ZOLMAPARAM_CHECK_NONE:
    // The default is not compared with anything here, so -1 in MIO_MAX_NUM_BRANCHES and the
    // infinities of the objective cuts pass. The zero fields are fillers, not a range from 0 to 0.
    return lower == 0 && upper == 0;
  case ZOLMAPARAM_CHECK_RANGE:
    // Both ends belong to the range, so a default may equal either. SENSITIVITY_TYPE is the
    // narrowest case: 0 <= 0 <= 0 leaves a single value.
    return lower <= dflt && dflt <= upper;
  default:
    // An unknown check kind fails, so a new kind cannot be used in a row until it has a case here.
    return false;
  }
}

constexpr bool introwsconsistent()
{
  for (const zolmaparam_introw &r : zolmaparam_inttable) {
    if (!limitsconsistent(r.check, r.dflt, r.lower, r.upper)) return false;
    // A switch row must allow exactly 0 and 1; marking a LOWER row as ONOFF, or giving it an upper
    // limit of 2, stops the build.
    if (r.values == ONOFF && !(r.check == RANGE && r.lower == 0 && r.upper == 1)) return false;
    // From 0 up, the values field is a set number that indexes kValuesets, so it must stay below
    // the number of sets. Such a row must also be a RANGE starting at 0. The upper limit is not
    // compared with the size of the set, so a constant added to an enumeration calls for a look at
    // the rows that use it.
    if (r.values >= 0) {
      if (r.values >= ZOLMAPARAM_NUM_VALUESETS) return false;
      if (!(r.check == RANGE && r.lower == 0)) return false;
    }
  }
  return true;
}

constexpr bool dourowsconsistent()
{
  for (const zolmaparam_dourow &r : zolmaparam_doutable)
    if (!limitsconsistent(r.check, r.dflt, r.lower, r.upper)) return false;
  return true;
}

// A constexpr function is sure to be evaluated during the build only where a constant is required,
// and these assertions are such places. Without them the check functions would have no effect, as
// nothing calls them at run time.
static_assert(inindexorder(zolmaparam_inttable), "integer parameters out of index order");
static_assert(inindexorder(zolmaparam_doutable), "double parameters out of index order");
static_assert(inindexorder(zolmaparam_strtable), "string parameters out of index order");
static_assert(introwsconsistent(), "integer parameter limits, defaults or value sets disagree");
static_assert(dourowsconsistent(), "double parameter limits or defaults disagree");

}  // namespace

// The -1 for an unknown kind makes a test of the form index >= count true for every index from 0
// up, and zolmaparam_barename relies on that. A caller that sizes a loop or an array with the
// result has to deal with the -1 itself.
int32_t zolmaparam_count(int32_t type)
{
  switch (type) {
  case ZOLMAPARAM_TYPE_DOU:
    return ZOLMAPARAM_NUM_DOU;
  case ZOLMAPARAM_TYPE_INT:
    return ZOLMAPARAM_NUM_INT;
  case ZOLMAPARAM_TYPE_STR:
    return ZOLMAPARAM_NUM_STR;
  default:
    return -1;
  }
}

// Prefix and bare name joined give the full name: ZLM_IPAR_ and LOG make ZLM_IPAR_LOG. The three
// prefixes have nine characters each, the 9 that inindexorder adds to the name length, so a prefix
// of another length would need that number changed too. An unknown kind gives null.
const char *zolmaparam_prefix(int32_t type)
{
  switch (type) {
  case ZOLMAPARAM_TYPE_DOU:
    return "ZLM_DPAR_";
  case ZOLMAPARAM_TYPE_INT:
    return "ZLM_IPAR_";
  case ZOLMAPARAM_TYPE_STR:
    return "ZLM_SPAR_";
  default:
    return nullptr;
  }
}

const char *zolmaparam_barename(int32_t type, int32_t index)
{
  // One test covers a bad index and an unknown kind. For a kind such as 7 the count is -1, so
  // index 0 already satisfies 0 >= -1 and null is returned before a table is read.
  if (index < 0 || index >= zolmaparam_count(type)) return nullptr;
  switch (type) {
  case ZOLMAPARAM_TYPE_DOU:
    return zolmaparam_doutable[index].name;
  case ZOLMAPARAM_TYPE_INT:
    return zolmaparam_inttable[index].name;
  // Only the string kind gets this far, since unknown kinds have left at the test above. A further
  // kind that zolmaparam_count knows would need its own case, or it would read the string table.
  default:
    return zolmaparam_strtable[index].name;
  }
}

namespace {

template <std::size_t N>
int32_t findin(const byteview<N> &view, const char *bare)
{
  // k is a position in the sorted view, not a parameter index.
  const int32_t k = strtab_bsearch(static_cast<int32_t>(N), view.names.data(), bare);
  // DATA_TOL_CJ_LARGE, for example, sits at position 11 of the double view, and index[11] turns
  // that into parameter 12. A negative k has to be caught first because it would read in front of
  // the array.
  return k < 0 ? -1 : view.index[k];
}

}  // namespace

// The inverse of zolmaparam_barename: bare is the name without its prefix, in capitals as the rows
// hold it, and the kind picks the view to search. The kind has to be known beforehand because each
// kind numbers its parameters from 0. An unknown name and an unknown kind both give -1; 0 is a
// valid index, so callers must test for a negative result.
int32_t zolmaparam_lookup(int32_t type, const char *bare)
{
  switch (type) {
  case ZOLMAPARAM_TYPE_DOU:
    return findin(douview, bare);
  case ZOLMAPARAM_TYPE_INT:
    return findin(intview, bare);
  case ZOLMAPARAM_TYPE_STR:
    return findin(strview, bare);
  default:
    return -1;
  }
}

namespace {

// The enumerations of the value sets, in the order of zolmaparam_valueset_id.
const constnames_enum *const kValuesets[ZOLMAPARAM_NUM_VALUESETS] = {
    &constnames_basindtype,       &constnames_branchdir,         &constnames_compresstype,
    &constnames_fixingmethod,     &constnames_foldingmode,       &constnames_intpnthotstart,
    &constnames_miodatapermmethod, &constnames_miomode,          &constnames_mionodeseltype,
    &constnames_miqcqoreformmethod, &constnames_miovarseltype,   &constnames_mpsformat,
    &constnames_optimizertype,    &constnames_orderingtype,      &constnames_presolvemode,
    &constnames_scalingtype,      &constnames_scalingmethod,     &constnames_sensitivitytype,
    &constnames_simdegen,         &constnames_simhotstart,       &constnames_simprecision,
    &constnames_simseltype,       &constnames_solveform,         &constnames_startpointtype,
};

// Stands in front of the array reads of the functions below; a mark such as NUMBER is negative and
// fails the first half.
bool validset(int32_t set) { return set >= 0 && set < ZOLMAPARAM_NUM_VALUESETS; }

}  // namespace

// Reads the array without a range test, so the caller must pass a valid set number, for example a
// values field of 0 or more from a table row, which introwsconsistent has bounded. A reference
// cannot signal a bad set, unlike the null, 0 or -1 that the functions below return.
const constnames_enum &zolmaparam_setenum(int32_t set) { return *kValuesets[set]; }

const char *zolmaparam_setprefix(int32_t set) { return validset(set) ? kValuesets[set]->prefix : nullptr; }

// The 0 for a number that is no set makes a loop over its members end at once, without a separate
// test by the caller.
int32_t zolmaparam_setcount(int32_t set) { return validset(set) ? kValuesets[set]->count : 0; }

const char *zolmaparam_setname(int32_t set, int32_t value)
{
  return validset(set) ? constnames_valuename(*kValuesets[set], value) : nullptr;
}

int32_t zolmaparam_setmember(int32_t set, const char *member)
{
  int32_t v = -1;
  // Both tests must precede the next line, which reads the array at set and lets std::strlen run
  // over member.
  if (!validset(set) || !member) return -1;
  // v counts only when the lookup reports a hit, so every failure, whether a bad set, a null text
  // or an unknown member, comes out as -1. That is unambiguous for values from 0 up, the only ones
  // a row with a value set admits.
  return constnames_lookup(*kValuesets[set], member, std::strlen(member), false, &v) ? v : -1;
}

int32_t zolmaparam_symbolvalue(const char *name, int32_t *value)
{
  // Names without the ZLM_ start are turned away before any search. std::strncmp stops at a
  // terminator, so a text shorter than four characters is not read past its end.
  if (!name || std::strncmp(name, "ZLM_", 4) != 0) return 0;
  int32_t v = -1;
  // The on/off constants are tried first, then the sets in array order. The first hit ends the
  // search, so a name present in two enumerations takes its value from the earlier one.
  if (!constnames_lookupstr(constnames_onoffkey, name, &v))
    for (const constnames_enum *e : kValuesets)
      if (constnames_lookupstr(*e, name, &v)) break;
  // Success is judged by v and not by the lookup results: it starts at -1, and a hit has to
  // replace that with 0 or more. A constant with a negative value would read as unknown.
  if (v < 0) return 0;
  // A null value pointer turns the call into a plain test for a known name. On a miss this line is
  // not reached, so the caller's variable keeps what it held.
  if (value) *value = v;
  return 1;
}
