// The messages of the log catalogue (see logmsg.h): one record per message
// with its gate and its text, and one routine per message that tests the
// gate and formats the message into the task's message channel. The texts
// are checked against each routine's arguments when the library is compiled.
#include "zolma/messages/logmsg.h"

#include <cstdint>

#include "zolma.h"

namespace {

// Turns typed calls into log lines. Each public routine makes its widths non-negative and its null
// texts empty, then hands the values to one template, emit, which tests the parameter gate, then
// the output, and then formats. The table serves twice: emit takes a message's text from it as a
// compile-time constant, and logmsg_gateopen reads the gate fields at run time through
// logmsg_catalogue. Both index it by logmsg_id, so the records must stand in the order of that
// enumeration. Nothing here keeps state between calls; a row built from several cell messages
// lives in the channel's line buffer.
constexpr logmsg_entry kCatalogue[] = {
    {LOGMSG_OPENFILE, "openfile", true, ZLM_IPAR_LOG_FILE, 0, "Open file '{0}'\n"},
    {LOGMSG_EXPANDMAXNUMVAR, "expandmaxnumvar", true, ZLM_IPAR_LOG_EXPAND, 1,
     "Expanding the maximum number of variables from {0} to {1}.\n"},
    {LOGMSG_EXPANDMAXNUMBARVAR, "expandmaxnumbarvar", true, ZLM_IPAR_LOG_EXPAND, 1,
     "Expanding the maximum number of symmetric matrix variables from {0} to {1}.\n"},
    {LOGMSG_EXPANDMAXNUMCON, "expandmaxnumcon", true, ZLM_IPAR_LOG_EXPAND, 1,
     "Expanding the maximum number of constraints from {0} to {1}.\n"},
    {LOGMSG_EXPANDMAXNUMCONE, "expandmaxnumcone", true, ZLM_IPAR_LOG_EXPAND, 1,
     "Expanding the maximum number of cones from {0} to {1}.\n"},
    {LOGMSG_EXPANDMAXNUMANZ, "expandmaxnumanz", true, ZLM_IPAR_LOG_EXPAND, 1,
     "Expanding the maximum number of A nonzeros from {0} to {1}.\n"},
    {LOGMSG_BISUMMARY, "bisummary", true, -1, 0,
     "Initialization.                    {1:<{0}}  Time: {4:<{2}.{3}f}\n"
     "Primal.                Iterations: {6:<{5}}  Time: {9:<{7}.{8}f}\n"
     "Dual.                  Iterations: {11:<{10}}  Time: {14:<{12}.{13}f}\n"
     "Optimizer (64bit).     Iterations: {16:<{15}}  Time: {19:<{17}.{18}f}\n"
     "Optimizer (128bit).    Iterations: {21:<{20}}  Time: {24:<{22}.{23}f}\n"},
    {LOGMSG_OPTIMIZERSUMMARY, "optimizersummary", true, -1, 0,
     "Optimizer summary\n"
     "  Optimizer                 -              {1:<{0}}  time: {4:<{2}.{3}f}\n"
     "    Interior-point          - iterations : {6:<{5}}  time: {9:<{7}.{8}f}\n"
     "    Simplex                 - iterations : {11:<{10}}  time: {14:<{12}.{13}f}\n"
     "    Mixed integer           - relaxations: {16:<{15}}  time: {19:<{17}.{18}f}\n"
     "\n"},
    {LOGMSG_SIMPLEXFORM, "simplexform", false, ZLM_IPAR_LOG_SIM, 0,
     "Simplex  - Form                     : {1:<{0}}\n"},
    {LOGMSG_SIMPLEXCONSTRAINTS, "simplexconstraints", false, ZLM_IPAR_LOG_SIM, 0,
     "Simplex  - Constraints              : {1:<{0}}\n"},
    {LOGMSG_SIMPLEXVARIABLES, "simplexvariables", false, ZLM_IPAR_LOG_SIM, 0,
     "Simplex  - Variables                : {1:<{0}}\n"},
    {LOGMSG_OPTIMIZERCONSTRAINTS, "optimizerconstraints", true, -1, 0,
     "Optimizer  - Constraints            : {1:<{0}}\n"},
    {LOGMSG_OPTIMIZERCONES, "optimizercones", true, -1, 0,
     "Optimizer  - Cones                  : {1:<{0}}\n"},
    {LOGMSG_OPTIMIZERSCALARVARS, "optimizerscalarvars", true, -1, 0,
     "Optimizer  - Scalar variables       : {1:<{0}}  conic                  : {3:<{2}}\n"},
    {LOGMSG_OPTIMIZERSDVARS, "optimizersdvars", true, -1, 0,
     "Optimizer  - Semi-definite variables: {1:<{0}}  scalarized             : {3:<{2}}\n"},
    {LOGMSG_OPTIMIZERSTARTED, "optimizerstarted", true, -1, 0, "Optimizer started.\n"},
    {LOGMSG_OPTIMIZERTERMINATED, "optimizerterminated", true, -1, 0,
     "Optimizer terminated. Time: {2:<{0}.{1}f}\n\n"},
    {LOGMSG_INTPNTSTARTED, "intpntstarted", true, ZLM_IPAR_LOG_INTPNT, 0,
     "Interior-point optimizer started.\n"},
    {LOGMSG_INTPNTSOLSTA, "intpntsolsta", true, ZLM_IPAR_LOG_INTPNT, 0, "Solution status: {0:<}\n"},
    {LOGMSG_INTPNTTERMINATED, "intpntterminated", true, ZLM_IPAR_LOG_INTPNT, 0,
     "Interior-point optimizer terminated. Time: {1:<.{0}f}\n"},
    {LOGMSG_INTPNTSETUPSTARTED, "intpntsetupstarted", true, ZLM_IPAR_LOG_INTPNT, 0,
     "Interior-point optimizer setup started.\n"},
    {LOGMSG_INTPNTSETUPTERMINATED, "intpntsetupterminated", true, ZLM_IPAR_LOG_INTPNT, 0,
     "Interior-point optimizer setup terminated. Time: {1:<.{0}f}\n"},
    {LOGMSG_INTPNTHEADER, "intpntheader", true, ZLM_IPAR_LOG_INTPNT, 0,
     "{1:<{0}} {3:<{2}} {5:<{4}} {7:<{6}} {9:<{8}} {11:<{10}} {13:<{12}} {15:<{14}} {17:<{16}}\n"},
    {LOGMSG_INTPNTROW, "intpntrow", true, ZLM_IPAR_LOG_INTPNT, 0,
     "{1:<{0}} {4:<{2}.{3}e} {7:<{5}.{6}e} {10:<{8}.{9}e} {13:<{11}.{12}e} {16:<{14}.{15}e} {19:<{17}.{18}e} {22:<{20}.{21}e} {25:<{23}.{24}f}\n"},
    {LOGMSG_PRECISION, "precision", true, ZLM_IPAR_LOG_SIM, 0,
     "Using {0} bit floating point precision.\n"},
    {LOGMSG_PRECISION2, "precision2", true, ZLM_IPAR_LOG_BI, 0,
     "Using {0} bit floating point precision.\n"},
    {LOGMSG_BISTARTED, "bistarted", true, ZLM_IPAR_LOG_BI, 0, "Basis identification started.\n"},
    {LOGMSG_BITERMINATED, "biterminated", true, ZLM_IPAR_LOG_BI, 0,
     "Basis identification terminated. Time: {2:<{0}.{1}f}\n"},
    {LOGMSG_BIINITSTARTED, "biinitstarted", true, ZLM_IPAR_LOG_BI, 0,
     "Basis identification. Initialization started.\n"},
    {LOGMSG_BIINITTERMINATED, "biinitterminated", true, ZLM_IPAR_LOG_BI, 0,
     "Basis identification. Initialization terminated. Time: {2:<{0}.{1}f}\n"},
    {LOGMSG_BIPRIMALSTARTED, "biprimalstarted", true, ZLM_IPAR_LOG_BI, 0,
     "Basis identification. Primal phase started.\n"},
    {LOGMSG_BIPRIMALPUSHES, "biprimalpushes", true, ZLM_IPAR_LOG_BI, 0,
     "Number of primal pushes remaining: {0}\n"},
    {LOGMSG_BIPRIMALTERMINATED, "biprimalterminated", true, ZLM_IPAR_LOG_BI, 0,
     "Basis identification. Primal phase terminated. Time: {2:<{0}.{1}f}\n"},
    {LOGMSG_BIDUALSTARTED, "bidualstarted", true, ZLM_IPAR_LOG_BI, 0,
     "Basis identification. Dual phase started.\n"},
    {LOGMSG_BIDUALPUSHES, "bidualpushes", true, ZLM_IPAR_LOG_BI, 0,
     "Number of dual pushes remaining: {0}\n"},
    {LOGMSG_BIDUALTERMINATED, "bidualterminated", true, ZLM_IPAR_LOG_BI, 0,
     "Basis identification. Dual phase terminated. Time: {2:<{0}.{1}f}\n"},
    {LOGMSG_ROW_LABELTIME, "row_labeltime", true, ZLM_IPAR_LOG_BI, 0, "{1:<{0}}  {4:<{2}.{3}f}\n"},
    {LOGMSG_ROW_SIXCOLS, "row_sixcols", true, ZLM_IPAR_LOG_BI, 0,
     "{1:<{0}}  {3:<{2}}  {5:<{4}}  {7:<{6}}  {9:<{8}}  {10:<}\n"},
    {LOGMSG_CELL_LABEL, "cell_label", true, ZLM_IPAR_LOG_BI, 0, "{1:<{0}}"},
    {LOGMSG_ROW_SEVENCOLS, "row_sevencols", true, ZLM_IPAR_LOG_BI, 0,
     "{1:<{0}}  {3:<{2}}  {5:<{4}}  {7:<{6}}  {9:<{8}}  {11:<{10}}  {12:<}\n"},
    {LOGMSG_CELL_LABELFIXED, "cell_labelfixed", true, ZLM_IPAR_LOG_BI, 0,
     "{1:<{0}}  {4:<{2}.{3}f}"},
    {LOGMSG_CELL_EXP, "cell_exp", true, ZLM_IPAR_LOG_BI, 0, "  {2:<{0}.{1}e}"},
    {LOGMSG_CELL_TEXT, "cell_text", true, ZLM_IPAR_LOG_BI, 0, "  {1:<{0}}"},
    {LOGMSG_CELL_FIXEDEOL, "cell_fixedeol", true, ZLM_IPAR_LOG_BI, 0, "  {2:<{0}.{1}f}\n"},
    {LOGMSG_PRIMALREOPTSTARTED, "primalreoptstarted", true, ZLM_IPAR_LOG_BI, 0,
     "Primal simplex reoptimization started.\n"},
    {LOGMSG_PRIMALREOPTTERMINATED, "primalreoptterminated", true, ZLM_IPAR_LOG_BI, 0,
     "Primal simplex reoptimization terminated. Time: {2:<{0}.{1}f}\n"},
    {LOGMSG_DUALREOPTSTARTED, "dualreoptstarted", true, ZLM_IPAR_LOG_BI, 0,
     "Dual simplex reoptimization started.\n"},
    {LOGMSG_DUALREOPTTERMINATED, "dualreoptterminated", true, ZLM_IPAR_LOG_BI, 0,
     "Dual simplex reoptimization terminated. Time: {2:<{0}.{1}f}\n"},
    {LOGMSG_REOPTSTARTED, "reoptstarted", true, ZLM_IPAR_LOG_BI, 0,
     "Simplex reoptimization started.\n"},
    {LOGMSG_REOPTTERMINATED, "reoptterminated", true, ZLM_IPAR_LOG_BI, 0,
     "Simplex reoptimization terminated. Time: {2:<{0}.{1}f}\n"},
    {LOGMSG_DUALIZERSTARTED, "dualizerstarted", true, -1, 0, "Dualizer started.\n"},
    {LOGMSG_DUALIZERTERMINATED, "dualizerterminated", true, -1, 0,
     "Dualizer terminated. Time: {2:<{0}.{1}f}\n"},
    {LOGMSG_UNDUALIZINGSTARTED, "undualizingstarted", true, -1, 0, "Undualizing started.\n"},
    {LOGMSG_UNDUALIZINGTERMINATED, "undualizingterminated", true, -1, 0,
     "Undualizing terminated. Time: {2:<{0}.{1}f}\n"},
    {LOGMSG_BIUNDUAL, "biundual", true, ZLM_IPAR_LOG_BI, 0,
     "Basis identification after undualizing.\n"},
    {LOGMSG_BIUNDUALINITSTARTED, "biundualinitstarted", true, ZLM_IPAR_LOG_BI, 0,
     "Basis identification after undualizing. Initialization started.\n"},
    {LOGMSG_BIUNDUALINITTERMINATED, "biundualinitterminated", true, ZLM_IPAR_LOG_BI, 0,
     "Basis identification after undualizing. Initialization terminated. Time: {2:<{0}.{1}f}\n"},
    {LOGMSG_BIUNDUALPRIMALSTARTED, "biundualprimalstarted", true, ZLM_IPAR_LOG_BI, 0,
     "Basis identification after undualizing. Primal phase started.\n"},
    {LOGMSG_BIUNDUALPRIMALTERMINATED, "biundualprimalterminated", true, ZLM_IPAR_LOG_BI, 0,
     "Basis identification after undualizing. Primal phase terminated. Time: {2:<{0}.{1}f}\n"},
    {LOGMSG_BIUNDUALDUALSTARTED, "biundualdualstarted", true, ZLM_IPAR_LOG_BI, 0,
     "Basis identification after undualizing. Dual phase started.\n"},
    {LOGMSG_BIUNDUALDUALTERMINATED, "biundualdualterminated", true, ZLM_IPAR_LOG_BI, 0,
     "Basis identification after undualizing. Dual phase terminated. Time: {2:<{0}.{1}f}\n"},
    {LOGMSG_BIUNDUALOPTSTARTED, "biundualoptstarted", true, ZLM_IPAR_LOG_BI, 0,
     "Basis identification after undualizing. Optimize basis started.\n"},
    {LOGMSG_BIUNDUALOPTTERMINATED, "biundualoptterminated", true, ZLM_IPAR_LOG_BI, 0,
     "Basis indentification after undualizing. Optimize basis terminated. Time: {2:<{0}.{1}f}\n"},
    {LOGMSG_FOLDINGSTARTED, "foldingstarted", true, -1, 0, "Folding started.\n"},
    {LOGMSG_FOLDINGFACTOR, "foldingfactor", true, -1, 0, "Folding factor: {1:.{0}f}\n"},
    {LOGMSG_NOFOLDING, "nofolding", true, -1, 0, "No folding is applied\n"},
    {LOGMSG_FOLDINGTERMINATED, "foldingterminated", true, -1, 0,
     "Folding terminated. Time: {2:<{0}.{1}f}\n"},
    {LOGMSG_UNFOLDINGSTARTED, "unfoldingstarted", true, -1, 0, "Unfolding started.\n"},
    {LOGMSG_UNFOLDINGTERMINATED, "unfoldingterminated", true, -1, 0,
     "Unfolding terminated. Time: {2:<{0}.{1}f}\n"},
    {LOGMSG_ELIMINATORSTARTED, "eliminatorstarted", true, ZLM_IPAR_LOG_PRESOLVE, 0,
     "Eliminator started.\n"},
    {LOGMSG_ELIMINATORTERMINATED, "eliminatorterminated", true, ZLM_IPAR_LOG_PRESOLVE, 0,
     "Eliminator terminated.\n"},
    {LOGMSG_LINDEPSTARTED, "lindepstarted", true, ZLM_IPAR_LOG_PRESOLVE, 0,
     "Linear dependencies check started.\n"},
    {LOGMSG_LINDEPRESULT, "lindepresult", true, ZLM_IPAR_LOG_PRESOLVE, 0,
     "Primal linear dependencies: {0:<}\nDual linear dependencies: {1:<}\n"},
    {LOGMSG_LINDEPTERMINATED, "lindepterminated", true, ZLM_IPAR_LOG_PRESOLVE, 0,
     "Linear dependencies check terminated.\n"},
    {LOGMSG_SIMPLEXSTARTED, "simplexstarted", true, ZLM_IPAR_LOG_SIM, 0,
     "Simplex optimizer started.\n"},
    {LOGMSG_SIMPLEXSIZE, "simplexsize", true, ZLM_IPAR_LOG_SIM, 0,
     "Constraints: {1:<{0}} Variables: {3:<{2}} Dualized: {4}\n"},
    {LOGMSG_SIMPLEXROW, "simplexrow", true, ZLM_IPAR_LOG_SIM, 0,
     "{1:<{0}} {3:<{2}} {5:<{4}} {7:<{6}} {9:<{8}} {11:<{10}} {13:<{12}} {15:<{14}}\n"},
    {LOGMSG_HOTSTART, "hotstart", true, ZLM_IPAR_LOG_SIM, 0, "Using hotstart.\n"},
    {LOGMSG_SIMPLEXSOLSTA, "simplexsolsta", true, ZLM_IPAR_LOG_SIM, 0, "Solution status: {0:<}\n"},
    {LOGMSG_SIMPLEXTERMINATED, "simplexterminated", true, ZLM_IPAR_LOG_SIM, 0,
     "Simplex optimizer terminated. Time: {2:<{0}.{1}f}\n"},
    {LOGMSG_PRESOLVESTARTED, "presolvestarted", true, ZLM_IPAR_LOG_PRESOLVE, 0,
     "Presolve started.\n"},
    {LOGMSG_PRESOLVETERMINATED, "presolveterminated", true, ZLM_IPAR_LOG_PRESOLVE, 0,
     "Presolve terminated. Time: {2:<{0}.{1}f}\n"},
    {LOGMSG_CELL_LABEL2, "cell_label2", true, ZLM_IPAR_LOG_SIM, 0, "{1:<{0}}"},
    {LOGMSG_CELL_LABEL3, "cell_label3", true, ZLM_IPAR_LOG_SIM, 0, " {1:<{0}}"},
    {LOGMSG_CELL_EXP2, "cell_exp2", true, ZLM_IPAR_LOG_SIM, 0, " {2:<{0}.{1}e}"},
    {LOGMSG_CELL_LABEL4, "cell_label4", true, ZLM_IPAR_LOG_SIM, 0, " {1:<{0}}"},
    {LOGMSG_CELL_FIXEDEOL2, "cell_fixedeol2", true, ZLM_IPAR_LOG_SIM, 0, " {2:<{0}.{1}f}\n"},
    {LOGMSG_QTOCONICSTARTED, "qtoconicstarted", true, -1, 0,
     "Quadratic to conic reformulation started.\n"},
    {LOGMSG_QTOCONICTERMINATED, "qtoconicterminated", true, -1, 0,
     "Quadratic to conic reformulation terminated. Time: {2:<{0}.{1}f}\n"},
    {LOGMSG_CONICREFORMSTARTED, "conicreformstarted", true, -1, 0,
     "Conic reformulation started.\n"},
    {LOGMSG_CONICREFORMTERMINATED, "conicreformterminated", true, -1, 0,
     "Conic reformulation terminated. Time: {2:<{0}.{1}f}\n"},
    {LOGMSG_REPAIRSTARTED, "repairstarted", true, ZLM_IPAR_LOG_FEAS_REPAIR, 0,
     "Primal feasibility repair started.\n"},
    {LOGMSG_REPAIRTERMINATED, "repairterminated", true, ZLM_IPAR_LOG_FEAS_REPAIR, 0,
     "Primal feasibility repair terminated.\n"},
    {LOGMSG_REPAIRINGBOUNDS, "repairingbounds", true, ZLM_IPAR_LOG_FEAS_REPAIR, 0,
     "\nRepairing bounds.\n"},
    {LOGMSG_REPAIRCONFX, "repairconfx", true, ZLM_IPAR_LOG_FEAS_REPAIR, 1,
     "Changing the bound {3:.{2}e} on equality constraint '{0}' ({1}) with {5:.{4}e}.\n"},
    {LOGMSG_REPAIRCONLO, "repairconlo", true, ZLM_IPAR_LOG_FEAS_REPAIR, 1,
     "Decreasing the lower bound {3:.{2}e} on constraint '{0}' ({1}) with {5:.{4}e}.\n"},
    {LOGMSG_REPAIRCONUP, "repairconup", true, ZLM_IPAR_LOG_FEAS_REPAIR, 1,
     "Increasing the upper bound {3:.{2}e} on constraint '{0}' ({1}) with {5:.{4}e}.\n"},
    {LOGMSG_REPAIRVARFX, "repairvarfx", true, ZLM_IPAR_LOG_FEAS_REPAIR, 1,
     "Changing the bound {3:.{2}e} on the fixed variable '{0}' ({1}) with {5:.{4}e}.\n"},
    {LOGMSG_REPAIRVARLO, "repairvarlo", true, ZLM_IPAR_LOG_FEAS_REPAIR, 1,
     "Decreasing the lower bound {3:.{2}e} on variable '{0}' ({1}) with {5:.{4}e}.\n"},
    {LOGMSG_REPAIRVARUP, "repairvarup", true, ZLM_IPAR_LOG_FEAS_REPAIR, 1,
     "Increasing the upper bound {3:.{2}e} on variable '{0}' ({1}) with {5:.{4}e}.\n"},
    {LOGMSG_REPAIRPENALTYOBJ, "repairpenaltyobj", true, ZLM_IPAR_LOG_FEAS_REPAIR, 1,
     "Optimal objective value of the penalty problem: {1:.{0}e}\n"},
    {LOGMSG_READINGSTARTED, "readingstarted", true, ZLM_IPAR_LOG_FILE, 0, "Reading started.\n"},
    {LOGMSG_READINGTERMINATED, "readingterminated", true, ZLM_IPAR_LOG_FILE, 0,
     "Reading terminated. Time: {1:<.{0}f}\n"},
    {LOGMSG_WRITINGSTARTED, "writingstarted", true, ZLM_IPAR_LOG_FILE, 0, "Writing started.\n"},
    {LOGMSG_WRITINGTERMINATED, "writingterminated", true, ZLM_IPAR_LOG_FILE, 0,
     "Writing terminated. Time: {1:<.{0}f}\n"},
    {LOGMSG_ERRORATLINEPOS, "erroratlinepos", true, -1, 0,
     "The error occurred at (#line,pos): {0},{1}\n"},
    {LOGMSG_BIOPTSTARTED, "bioptstarted", true, ZLM_IPAR_LOG_BI, 0,
     "Basis identification. Optimize basis started.\n"},
    {LOGMSG_BIOPTTERMINATED, "bioptterminated", true, ZLM_IPAR_LOG_BI, 0,
     "Basis indentification. Optimize basis terminated. Time: {2:<{0}.{1}f}\n"},
    {LOGMSG_BIUNFOLD, "biunfold", true, ZLM_IPAR_LOG_BI, 0,
     "Basis identification after unfolding.\n"},
    {LOGMSG_BIUNFOLDINITSTARTED, "biunfoldinitstarted", true, ZLM_IPAR_LOG_BI, 0,
     "Basis identification after unfolding. Initialization started.\n"},
    {LOGMSG_BIUNFOLDINITTERMINATED, "biunfoldinitterminated", true, ZLM_IPAR_LOG_BI, 0,
     "Basis identification after unfolding. Initialization terminated. Time: {2:<{0}.{1}f}\n"},
    {LOGMSG_BIUNFOLDPRIMALSTARTED, "biunfoldprimalstarted", true, ZLM_IPAR_LOG_BI, 0,
     "Basis identification after unfolding. Primal phase started.\n"},
    {LOGMSG_BIUNFOLDPRIMALTERMINATED, "biunfoldprimalterminated", true, ZLM_IPAR_LOG_BI, 0,
     "Basis identification after unfolding. Primal phase terminated. Time: {2:<{0}.{1}f}\n"},
    {LOGMSG_BIUNFOLDDUALSTARTED, "biunfolddualstarted", true, ZLM_IPAR_LOG_BI, 0,
     "Basis identification after unfolding. Dual phase started.\n"},
    {LOGMSG_BIUNFOLDDUALTERMINATED, "biunfolddualterminated", true, ZLM_IPAR_LOG_BI, 0,
     "Basis identification after unfolding. Dual phase terminated. Time: {2:<{0}.{1}f}\n"},
    {LOGMSG_BIUNFOLDOPTSTARTED, "biunfoldoptstarted", true, ZLM_IPAR_LOG_BI, 0,
     "Basis identification after unfolding. Optimize basis started.\n"},
    {LOGMSG_BIUNFOLDOPTTERMINATED, "biunfoldoptterminated", true, ZLM_IPAR_LOG_BI, 0,
     "Basis indentification after unfolding. Optimize basis terminated. Time: {2:<{0}.{1}f}\n"},
    {LOGMSG_PDSIMPLEXSTARTED, "pdsimplexstarted", true, ZLM_IPAR_LOG_SIM, 0,
     "Primal-dual simplex optimizer started.\n"},
    {LOGMSG_PDSIMPLEXHEADER, "pdsimplexheader", true, ZLM_IPAR_LOG_SIM, 0,
     "{1:<{0}}  {3:<{2}}  {5:<{4}}  {7:<{6}}  {9:<{8}}  {11:<{10}}  {13:<{12}}\n"},
    {LOGMSG_PDSIMPLEXROW, "pdsimplexrow", true, ZLM_IPAR_LOG_SIM, 0,
     "{1:<{0}}  {3:<{2}}  {5:<{4}}  {7:<{6}}  {10:<{8}.{9}e}  {12:<{11}}  {15:<{13}.{14}f}\n"},
    {LOGMSG_PDSIMPLEXTERMINATED, "pdsimplexterminated", true, -1, 0,
     "Primal-dual simplex optimizer terminated. Time: {2:<{0}.{1}f}\n"},
    {LOGMSG_CONCURRENTSTARTED, "concurrentstarted", true, -1, 0, "Concurrent optimizer started.\n"},
    {LOGMSG_CONCURRENTTERMINATED, "concurrentterminated", true, -1, 0,
     "Concurrent optimizer terminated. Time: {2:<{0}.{1}f}\n"},
};

// The array takes its size from its records and LOGMSG_COUNT is the enumerator after the last id,
// so a forgotten or surplus record stops the build here. Without this test the last ids could
// index past the end of the table.
static_assert(sizeof kCatalogue / sizeof kCatalogue[0] == LOGMSG_COUNT);
// An equal count does not show that two records have changed places, which would give a message
// another's gate and text. This compares each record's id with its position: with the first two
// swapped, kCatalogue[0].id would be LOGMSG_EXPANDMAXNUMVAR, which is 1 and not 0, and the result
// is false.
constexpr bool inorder()
{
  // The enumerators have no initialisers, so the ids run from 0 without gaps and can be compared
  // with a plain counter.
  for (int32_t k = 0; k < LOGMSG_COUNT; ++k)
    if (kCatalogue[k].id != k) return false;
  return true;
}
// A new message needs its id before LOGMSG_COUNT, a record at the same position in the table, and
// a routine that passes its arguments in the order of the field numbers.
static_assert(inorder(), "the catalogue's records follow the order of logmsg_id");

// fmt throws on a negative run-time width, and logmsg_vwrite would swallow that error together
// with the message. So -12 becomes 12; the sign carries no alignment, since the padded fields ask
// for left alignment with '<' themselves. INT32_MIN has no positive counterpart in 32 bits and
// negating it would overflow, hence the largest width in its place.
int32_t width(int32_t w) { return w >= 0 ? w : (w == INT32_MIN ? INT32_MAX : -w); }
// fmt throws on a null character pointer, which would drop the whole message; an empty text keeps
// the line and leaves its column blank. The pointer is passed through without a copy, which is
// enough because formatting ends before the routine returns.
const char *text(const char *s) { return s ? s : ""; }

// The id is a template argument and not a function argument, so that the message's text is a
// constant expression inside the body and can be checked against Args. Each routine thus
// instantiates its own copy with its own argument types.
template <logmsg_id K, class... Args>
void emit(zlmtaskt *task, const Args &...args)
{
  // The parameter gate comes first, so a message that is switched off never asks about streams.
  // The gate's comparison is strict: with a threshold of 1 an area value of 1 keeps the message
  // back and 2 lets it through. logmsg_canwrite must pass before logmsg_vwrite, which relies on
  // its caller for both tests.
  if (!logmsg_gateopen(task, K) || !logmsg_canwrite(task)) return;
  // The type list must be the one that make_format_args sees below, or the check would cover other
  // arguments than those formatted. It catches a field number without an argument and a nested
  // width or precision that is not an integer. It cannot catch two arguments of the same type in
  // the wrong order.
  const fmt::format_string<const Args &...> format(kCatalogue[K].text);
  // The argument store refers to args, which outlive the call because they are emit's own
  // parameters. Values are first examined here: a negative number of decimals makes fmt throw, and
  // logmsg_vwrite then drops the message, so callers must pass decimals of 0 or more.
  logmsg_vwrite(task, format, fmt::make_format_args(args...));
}

}  // namespace

// The id is used as an index without a range test, so it must be one of the real messages;
// LOGMSG_COUNT is already one past the end. The record returned is static and constant, so the
// reference stays valid for the whole run.
const logmsg_entry &logmsg_catalogue(logmsg_id id) { return kCatalogue[id]; }

// A null name still gives a line, "Open file ''", because text() turns it into an empty string.
void logmsg_openfile(zlmtaskt *task, const char *s0) { emit<LOGMSG_OPENFILE>(task, text(s0)); }

// The area threshold is 1, so ZLM_IPAR_LOG_EXPAND must be at least 2, unlike messages with
// threshold 0. The first number is the old limit and the second the new one: 100 and 200 print
// "from 100 to 200". Both are int64_t, so swapping them would compile.
void logmsg_expandmaxnumvar(zlmtaskt *task, int64_t n0, int64_t n1)
{
  emit<LOGMSG_EXPANDMAXNUMVAR>(task, n0, n1);
}

void logmsg_expandmaxnumbarvar(zlmtaskt *task, int64_t n0, int64_t n1)
{
  emit<LOGMSG_EXPANDMAXNUMBARVAR>(task, n0, n1);
}

void logmsg_expandmaxnumcon(zlmtaskt *task, int64_t n0, int64_t n1)
{
  emit<LOGMSG_EXPANDMAXNUMCON>(task, n0, n1);
}

void logmsg_expandmaxnumcone(zlmtaskt *task, int64_t n0, int64_t n1)
{
  emit<LOGMSG_EXPANDMAXNUMCONE>(task, n0, n1);
}

// Shares the gate of the other four expansion messages, so ZLM_IPAR_LOG_EXPAND switches all five
// on or off together.
void logmsg_expandmaxnumanz(zlmtaskt *task, int64_t n0, int64_t n1)
{
  emit<LOGMSG_EXPANDMAXNUMANZ>(task, n0, n1);
}

// Prints five lines from one call. After the first line, which has a text where the others have a
// count, each line takes five arguments: count width, count, time width, decimals, time. With w5 =
// 6, n6 = 42, w7 = 0, d8 = 2 and v9 = 0.5 the primal line shows 42 padded to six characters and
// then "Time: 0.50". Its record has no area parameter, so it appears with ZLM_IPAR_LOG above 0
// even where ZLM_IPAR_LOG_BI is 0.
void logmsg_bisummary(zlmtaskt *task, int32_t w0, const char *s1, int32_t w2, int32_t d3, double v4,
                      int32_t w5, int64_t n6, int32_t w7, int32_t d8, double v9, int32_t w10,
                      int64_t n11, int32_t w12, int32_t d13, double v14, int32_t w15, int64_t n16,
                      int32_t w17, int32_t d18, double v19, int32_t w20, int64_t n21, int32_t w22,
                      int32_t d23, double v24)
{
  // The position of each argument must equal the number in its parameter's name, since the text
  // refers to arguments by position. Widths go through width(), decimals do not. Widths and
  // decimals are both int32_t, so exchanging two of them passes the compile-time check and only
  // shows in the output.
  emit<LOGMSG_BISUMMARY>(task, width(w0), text(s1), width(w2), d3, v4, width(w5), n6, width(w7), d8,
                         v9, width(w10), n11, width(w12), d13, v14, width(w15), n16, width(w17),
                         d18, v19, width(w20), n21, width(w22), d23, v24);
}

// Prints a heading, four rows and a closing blank line in one call, so the summary cannot be split
// by another gate. The first row carries the text s1 where the rows below carry a count, and w0
// should match w5, w10 and w15 if the time column is to line up. The counts are 32 bits wide here,
// while those of logmsg_bisummary have 64.
void logmsg_optimizersummary(zlmtaskt *task, int32_t w0, const char *s1, int32_t w2, int32_t d3,
                             double v4, int32_t w5, int32_t n6, int32_t w7, int32_t d8, double v9,
                             int32_t w10, int32_t n11, int32_t w12, int32_t d13, double v14,
                             int32_t w15, int32_t n16, int32_t w17, int32_t d18, double v19)
{
  emit<LOGMSG_OPTIMIZERSUMMARY>(task, width(w0), text(s1), width(w2), d3, v4, width(w5), n6,
                                width(w7), d8, v9, width(w10), n11, width(w12), d13, v14,
                                width(w15), n16, width(w17), d18, v19);
}

// One of the three records whose needlog is false: with ZLM_IPAR_LOG at 0 and ZLM_IPAR_LOG_SIM at
// 1 its gate is still open. The output test of logmsg_canwrite applies as for the others.
void logmsg_simplexform(zlmtaskt *task, int32_t w0, const char *s1)
{
  emit<LOGMSG_SIMPLEXFORM>(task, width(w0), text(s1));
}

// Has the same gate as logmsg_simplexform, so the form and the two sizes appear or vanish
// together. With w0 = -8 and n1 = 120 the width becomes 8 and the number is followed by five
// spaces.
void logmsg_simplexconstraints(zlmtaskt *task, int32_t w0, int32_t n1)
{
  emit<LOGMSG_SIMPLEXCONSTRAINTS>(task, width(w0), n1);
}

void logmsg_simplexvariables(zlmtaskt *task, int32_t w0, int32_t n1)
{
  emit<LOGMSG_SIMPLEXVARIABLES>(task, width(w0), n1);
}

// An area of -1 in the record means that no area parameter is read, so any ZLM_IPAR_LOG above 0
// opens the gate. The same holds for the cones, scalar variables and semi-definite variables that
// follow.
void logmsg_optimizerconstraints(zlmtaskt *task, int32_t w0, int32_t n1)
{
  emit<LOGMSG_OPTIMIZERCONSTRAINTS>(task, width(w0), n1);
}

void logmsg_optimizercones(zlmtaskt *task, int32_t w0, int32_t n1)
{
  emit<LOGMSG_OPTIMIZERCONES>(task, width(w0), n1);
}

// Two label and number pairs share the line, so w0 decides where the second label starts. A number
// longer than its width is printed in full and pushes the rest to the right.
void logmsg_optimizerscalarvars(zlmtaskt *task, int32_t w0, int32_t n1, int32_t w2, int32_t n3)
{
  emit<LOGMSG_OPTIMIZERSCALARVARS>(task, width(w0), n1, width(w2), n3);
}

// Only n3 has 64 bits. A symmetric matrix of dimension n has n(n+1)/2 distinct entries, so a count
// of entries soon outgrows 32 bits: dimension 70000 already gives 2450035000, above the int32_t
// limit of 2147483647.
void logmsg_optimizersdvars(zlmtaskt *task, int32_t w0, int32_t n1, int32_t w2, int64_t n3)
{
  emit<LOGMSG_OPTIMIZERSDVARS>(task, width(w0), n1, width(w2), n3);
}

void logmsg_optimizerstarted(zlmtaskt *task) { emit<LOGMSG_OPTIMIZERSTARTED>(task); }

// Its text ends with two line ends, so a blank line follows the message. A width of 0 means no
// padding: w0 = 0, d1 = 2 and v2 = 3.14159 print "Time: 3.14".
void logmsg_optimizerterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2)
{
  emit<LOGMSG_OPTIMIZERTERMINATED>(task, width(w0), d1, v2);
}

void logmsg_intpntstarted(zlmtaskt *task) { emit<LOGMSG_INTPNTSTARTED>(task); }

// The field has an alignment but no width, so the text is printed at its own length without
// trailing spaces. A null status leaves only the label.
void logmsg_intpntsolsta(zlmtaskt *task, const char *s0)
{
  emit<LOGMSG_INTPNTSOLSTA>(task, text(s0));
}

// Takes no width: the first number is the decimals. In most of the other "terminated" routines the
// first number is a width and the second the decimals, so a call copied from one of them needs its
// arguments changed.
void logmsg_intpntterminated(zlmtaskt *task, int32_t d0, double v1)
{
  emit<LOGMSG_INTPNTTERMINATED>(task, d0, v1);
}

void logmsg_intpntsetupstarted(zlmtaskt *task) { emit<LOGMSG_INTPNTSETUPSTARTED>(task); }

void logmsg_intpntsetupterminated(zlmtaskt *task, int32_t d0, double v1)
{
  emit<LOGMSG_INTPNTSETUPTERMINATED>(task, d0, v1);
}

// Prints nine text columns with one space between them, the same layout as logmsg_intpntrow.
// Headings stand above their numbers only if the caller passes the same nine widths to both
// routines. A width is a minimum, so a longer heading is not cut but shifts the columns after it.
void logmsg_intpntheader(zlmtaskt *task, int32_t w0, const char *s1, int32_t w2, const char *s3,
                         int32_t w4, const char *s5, int32_t w6, const char *s7, int32_t w8,
                         const char *s9, int32_t w10, const char *s11, int32_t w12, const char *s13,
                         int32_t w14, const char *s15, int32_t w16, const char *s17)
{
  emit<LOGMSG_INTPNTHEADER>(task, width(w0), text(s1), width(w2), text(s3), width(w4), text(s5),
                            width(w6), text(s7), width(w8), text(s9), width(w10), text(s11),
                            width(w12), text(s13), width(w14), text(s15), width(w16), text(s17));
}

// The first column is an integer, the next seven are in scientific notation and the last is in
// fixed notation. An integer takes two arguments and a real three, which gives 2 + 8 * 3 = 26
// arguments, numbered 0 to 25. With w2 = 8, d3 = 1 and v4 = 0.00123 the second column reads
// "1.2e-03" and one space.
void logmsg_intpntrow(zlmtaskt *task, int32_t w0, int32_t n1, int32_t w2, int32_t d3, double v4,
                      int32_t w5, int32_t d6, double v7, int32_t w8, int32_t d9, double v10,
                      int32_t w11, int32_t d12, double v13, int32_t w14, int32_t d15, double v16,
                      int32_t w17, int32_t d18, double v19, int32_t w20, int32_t d21, double v22,
                      int32_t w23, int32_t d24, double v25)
{
  emit<LOGMSG_INTPNTROW>(task, width(w0), n1, width(w2), d3, v4, width(w5), d6, v7, width(w8), d9,
                         v10, width(w11), d12, v13, width(w14), d15, v16, width(w17), d18, v19,
                         width(w20), d21, v22, width(w23), d24, v25);
}

// Needs ZLM_IPAR_LOG_SIM above 0. The text is the same as that of logmsg_precision2, so the gate
// is the only thing that sets the two apart.
void logmsg_precision(zlmtaskt *task, int64_t n0) { emit<LOGMSG_PRECISION>(task, n0); }

// The counterpart of logmsg_precision under ZLM_IPAR_LOG_BI, so that the line follows the
// verbosity of basis identification and not that of the simplex optimizer.
void logmsg_precision2(zlmtaskt *task, int64_t n0) { emit<LOGMSG_PRECISION2>(task, n0); }

void logmsg_bistarted(zlmtaskt *task) { emit<LOGMSG_BISTARTED>(task); }

// The usual shape of a closing message: width, decimals, time. The time is left-aligned, so a
// width larger than the number adds spaces at the end of the line.
void logmsg_biterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2)
{
  emit<LOGMSG_BITERMINATED>(task, width(w0), d1, v2);
}

void logmsg_biinitstarted(zlmtaskt *task) { emit<LOGMSG_BIINITSTARTED>(task); }

void logmsg_biinitterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2)
{
  emit<LOGMSG_BIINITTERMINATED>(task, width(w0), d1, v2);
}

void logmsg_biprimalstarted(zlmtaskt *task) { emit<LOGMSG_BIPRIMALSTARTED>(task); }

// Writes a complete line with its own line end. Called between the cells of an unfinished table
// row, it would be joined to that row and end it.
void logmsg_biprimalpushes(zlmtaskt *task, int64_t n0) { emit<LOGMSG_BIPRIMALPUSHES>(task, n0); }

void logmsg_biprimalterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2)
{
  emit<LOGMSG_BIPRIMALTERMINATED>(task, width(w0), d1, v2);
}

void logmsg_bidualstarted(zlmtaskt *task) { emit<LOGMSG_BIDUALSTARTED>(task); }

void logmsg_bidualpushes(zlmtaskt *task, int64_t n0) { emit<LOGMSG_BIDUALPUSHES>(task, n0); }

void logmsg_bidualterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2)
{
  emit<LOGMSG_BIDUALTERMINATED>(task, width(w0), d1, v2);
}

// Writes a whole row, integer and time, in one call. It gives the same characters as
// logmsg_cell_labelfixed with the same arguments, plus the line end.
void logmsg_row_labeltime(zlmtaskt *task, int32_t w0, int64_t n1, int32_t w2, int32_t d3, double v4)
{
  emit<LOGMSG_ROW_LABELTIME>(task, width(w0), n1, width(w2), d3, v4);
}

// Five columns are padded and the sixth, s10, has no width, so the line ends right after its text.
// Two spaces separate the columns, the same gap that the cell messages below put in front of their
// values.
void logmsg_row_sixcols(zlmtaskt *task, int32_t w0, const char *s1, int32_t w2, const char *s3,
                        int32_t w4, const char *s5, int32_t w6, const char *s7, int32_t w8,
                        const char *s9, const char *s10)
{
  emit<LOGMSG_ROW_SIXCOLS>(task, width(w0), text(s1), width(w2), text(s3), width(w4), text(s5),
                           width(w6), text(s7), width(w8), text(s9), text(s10));
}

// Opens a table row and writes no line end, so the text waits in the line buffer until a later
// message ends the line. For example logmsg_cell_label with width 6 and 12, logmsg_cell_exp with
// width 10, two decimals and 0.5, then logmsg_cell_fixedeol with width 0, one decimal and 2.0 make
// one line holding 12, 5.00e-01 and 2.0. The cells of this group share one gate, so a row comes
// out whole as long as the parameters stay unchanged while it is built.
void logmsg_cell_label(zlmtaskt *task, int32_t w0, int64_t n1)
{
  emit<LOGMSG_CELL_LABEL>(task, width(w0), n1);
}

// Has one padded column more than logmsg_row_sixcols; again the last text, s12, is printed without
// padding. Null columns come out as blanks of their width, so the later ones keep their place.
void logmsg_row_sevencols(zlmtaskt *task, int32_t w0, const char *s1, int32_t w2, const char *s3,
                          int32_t w4, const char *s5, int32_t w6, const char *s7, int32_t w8,
                          const char *s9, int32_t w10, const char *s11, const char *s12)
{
  emit<LOGMSG_ROW_SEVENCOLS>(task, width(w0), text(s1), width(w2), text(s3), width(w4), text(s5),
                             width(w6), text(s7), width(w8), text(s9), width(w10), text(s11),
                             text(s12));
}

// Opens a row like logmsg_cell_label but fills two columns at once, the integer and a fixed-point
// number. It has no leading spaces, so it belongs at the start of a line.
void logmsg_cell_labelfixed(zlmtaskt *task, int32_t w0, int64_t n1, int32_t w2, int32_t d3,
                            double v4)
{
  emit<LOGMSG_CELL_LABELFIXED>(task, width(w0), n1, width(w2), d3, v4);
}

// Continues a row: the two leading spaces are the column gap, which keeps the cell that opens the
// row free of indentation.
void logmsg_cell_exp(zlmtaskt *task, int32_t w0, int32_t d1, double v2)
{
  emit<LOGMSG_CELL_EXP>(task, width(w0), d1, v2);
}

// A null text writes the gap and w0 spaces, so a column without a value still holds its place and
// the cells after it stay aligned.
void logmsg_cell_text(zlmtaskt *task, int32_t w0, const char *s1)
{
  emit<LOGMSG_CELL_TEXT>(task, width(w0), text(s1));
}

// Ends the row begun by the cells before it, and its line end is what passes the buffered line on
// to the outputs. If it is left out, the next message continues on the same line.
void logmsg_cell_fixedeol(zlmtaskt *task, int32_t w0, int32_t d1, double v2)
{
  emit<LOGMSG_CELL_FIXEDEOL>(task, width(w0), d1, v2);
}

// The text speaks of the simplex method, but the gate is ZLM_IPAR_LOG_BI, as for all six
// reoptimization messages; ZLM_IPAR_LOG_SIM has no effect on them.
void logmsg_primalreoptstarted(zlmtaskt *task) { emit<LOGMSG_PRIMALREOPTSTARTED>(task); }

void logmsg_primalreoptterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2)
{
  emit<LOGMSG_PRIMALREOPTTERMINATED>(task, width(w0), d1, v2);
}

void logmsg_dualreoptstarted(zlmtaskt *task) { emit<LOGMSG_DUALREOPTSTARTED>(task); }

void logmsg_dualreoptterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2)
{
  emit<LOGMSG_DUALREOPTTERMINATED>(task, width(w0), d1, v2);
}

void logmsg_reoptstarted(zlmtaskt *task) { emit<LOGMSG_REOPTSTARTED>(task); }

void logmsg_reoptterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2)
{
  emit<LOGMSG_REOPTTERMINATED>(task, width(w0), d1, v2);
}

// Started and terminated messages of the dualizer, and of undualizing below, have no area
// parameter, so the two lines of a pair appear or vanish together with ZLM_IPAR_LOG.
void logmsg_dualizerstarted(zlmtaskt *task) { emit<LOGMSG_DUALIZERSTARTED>(task); }

void logmsg_dualizerterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2)
{
  emit<LOGMSG_DUALIZERTERMINATED>(task, width(w0), d1, v2);
}

void logmsg_undualizingstarted(zlmtaskt *task) { emit<LOGMSG_UNDUALIZINGSTARTED>(task); }

void logmsg_undualizingterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2)
{
  emit<LOGMSG_UNDUALIZINGTERMINATED>(task, width(w0), d1, v2);
}

// Returns to the ZLM_IPAR_LOG_BI gate: with that parameter at 0 the undualizing lines above still
// appear, but this line and the phase lines after it do not.
void logmsg_biundual(zlmtaskt *task) { emit<LOGMSG_BIUNDUAL>(task); }

void logmsg_biundualinitstarted(zlmtaskt *task) { emit<LOGMSG_BIUNDUALINITSTARTED>(task); }

void logmsg_biundualinitterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2)
{
  emit<LOGMSG_BIUNDUALINITTERMINATED>(task, width(w0), d1, v2);
}

void logmsg_biundualprimalstarted(zlmtaskt *task) { emit<LOGMSG_BIUNDUALPRIMALSTARTED>(task); }

void logmsg_biundualprimalterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2)
{
  emit<LOGMSG_BIUNDUALPRIMALTERMINATED>(task, width(w0), d1, v2);
}

void logmsg_biundualdualstarted(zlmtaskt *task) { emit<LOGMSG_BIUNDUALDUALSTARTED>(task); }

void logmsg_biundualdualterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2)
{
  emit<LOGMSG_BIUNDUALDUALTERMINATED>(task, width(w0), d1, v2);
}

void logmsg_biundualoptstarted(zlmtaskt *task) { emit<LOGMSG_BIUNDUALOPTSTARTED>(task); }

void logmsg_biundualoptterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2)
{
  emit<LOGMSG_BIUNDUALOPTTERMINATED>(task, width(w0), d1, v2);
}

void logmsg_foldingstarted(zlmtaskt *task) { emit<LOGMSG_FOLDINGSTARTED>(task); }

// The decimals come first and there is no width: d0 = 2 and v1 = 0.456 print "Folding factor:
// 0.46".
void logmsg_foldingfactor(zlmtaskt *task, int32_t d0, double v1)
{
  emit<LOGMSG_FOLDINGFACTOR>(task, d0, v1);
}

void logmsg_nofolding(zlmtaskt *task) { emit<LOGMSG_NOFOLDING>(task); }

void logmsg_foldingterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2)
{
  emit<LOGMSG_FOLDINGTERMINATED>(task, width(w0), d1, v2);
}

void logmsg_unfoldingstarted(zlmtaskt *task) { emit<LOGMSG_UNFOLDINGSTARTED>(task); }

void logmsg_unfoldingterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2)
{
  emit<LOGMSG_UNFOLDINGTERMINATED>(task, width(w0), d1, v2);
}

// The eliminator and linear dependency messages depend on ZLM_IPAR_LOG_PRESOLVE, like the presolve
// lines further down, so one parameter silences them all. Their closing lines carry no time.
void logmsg_eliminatorstarted(zlmtaskt *task) { emit<LOGMSG_ELIMINATORSTARTED>(task); }

void logmsg_eliminatorterminated(zlmtaskt *task) { emit<LOGMSG_ELIMINATORTERMINATED>(task); }

void logmsg_lindepstarted(zlmtaskt *task) { emit<LOGMSG_LINDEPSTARTED>(task); }

// One call writes two lines, the primal count n0 and then the dual count n1. Both have the same
// type, so only the order of the arguments tells them apart.
void logmsg_lindepresult(zlmtaskt *task, int64_t n0, int64_t n1)
{
  emit<LOGMSG_LINDEPRESULT>(task, n0, n1);
}

void logmsg_lindepterminated(zlmtaskt *task) { emit<LOGMSG_LINDEPTERMINATED>(task); }

void logmsg_simplexstarted(zlmtaskt *task) { emit<LOGMSG_SIMPLEXSTARTED>(task); }

// Needs ZLM_IPAR_LOG above 0 as well as ZLM_IPAR_LOG_SIM, unlike logmsg_simplexconstraints and
// logmsg_simplexvariables. The last field is a text without padding that the caller supplies as
// the answer to "Dualized:".
void logmsg_simplexsize(zlmtaskt *task, int32_t w0, int64_t n1, int32_t w2, int64_t n3,
                        const char *s4)
{
  emit<LOGMSG_SIMPLEXSIZE>(task, width(w0), n1, width(w2), n3, text(s4));
}

// All eight columns are texts, so the caller turns its numbers into characters first. The same
// routine can therefore print headings, numbers and blank columns, and the rows line up as long as
// the widths stay the same.
void logmsg_simplexrow(zlmtaskt *task, int32_t w0, const char *s1, int32_t w2, const char *s3,
                       int32_t w4, const char *s5, int32_t w6, const char *s7, int32_t w8,
                       const char *s9, int32_t w10, const char *s11, int32_t w12, const char *s13,
                       int32_t w14, const char *s15)
{
  emit<LOGMSG_SIMPLEXROW>(task, width(w0), text(s1), width(w2), text(s3), width(w4), text(s5),
                          width(w6), text(s7), width(w8), text(s9), width(w10), text(s11),
                          width(w12), text(s13), width(w14), text(s15));
}

void logmsg_hotstart(zlmtaskt *task) { emit<LOGMSG_HOTSTART>(task); }

// Prints the same line as logmsg_intpntsolsta, but ZLM_IPAR_LOG_SIM decides about it instead of
// ZLM_IPAR_LOG_INTPNT.
void logmsg_simplexsolsta(zlmtaskt *task, const char *s0)
{
  emit<LOGMSG_SIMPLEXSOLSTA>(task, text(s0));
}

void logmsg_simplexterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2)
{
  emit<LOGMSG_SIMPLEXTERMINATED>(task, width(w0), d1, v2);
}

void logmsg_presolvestarted(zlmtaskt *task) { emit<LOGMSG_PRESOLVESTARTED>(task); }

// The presolve lines need ZLM_IPAR_LOG_PRESOLVE above 0, so with that parameter at 0 the time
// spent is not printed either.
void logmsg_presolveterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2)
{
  emit<LOGMSG_PRESOLVETERMINATED>(task, width(w0), d1, v2);
}

// Opens a row of the second group of cells, which is gated by ZLM_IPAR_LOG_SIM and separates
// columns by one space instead of two. The groups must not be mixed in one row: with
// ZLM_IPAR_LOG_SIM at 1 and ZLM_IPAR_LOG_BI at 0, a row opened here and closed by
// logmsg_cell_fixedeol would never get its line end.
void logmsg_cell_label2(zlmtaskt *task, int32_t w0, int64_t n1)
{
  emit<LOGMSG_CELL_LABEL2>(task, width(w0), n1);
}

// Same as logmsg_cell_label2 but for the leading space, which makes it a cell inside a row: width
// 5 with 7 and then width 4 with 3 put the 3 in the seventh character of the line.
void logmsg_cell_label3(zlmtaskt *task, int32_t w0, int64_t n1)
{
  emit<LOGMSG_CELL_LABEL3>(task, width(w0), n1);
}

void logmsg_cell_exp2(zlmtaskt *task, int32_t w0, int32_t d1, double v2)
{
  emit<LOGMSG_CELL_EXP2>(task, width(w0), d1, v2);
}

// Adds a text cell to the row where logmsg_cell_label3 adds an integer; a null text leaves the
// column blank but keeps its width.
void logmsg_cell_label4(zlmtaskt *task, int32_t w0, const char *s1)
{
  emit<LOGMSG_CELL_LABEL4>(task, width(w0), text(s1));
}

// Closes a row of the ZLM_IPAR_LOG_SIM cells. Until it is called, the cells written so far wait in
// the line buffer and have not reached the outputs.
void logmsg_cell_fixedeol2(zlmtaskt *task, int32_t w0, int32_t d1, double v2)
{
  emit<LOGMSG_CELL_FIXEDEOL2>(task, width(w0), d1, v2);
}

void logmsg_qtoconicstarted(zlmtaskt *task) { emit<LOGMSG_QTOCONICSTARTED>(task); }

// The reformulation messages have no area parameter, so ZLM_IPAR_LOG alone decides about them.
void logmsg_qtoconicterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2)
{
  emit<LOGMSG_QTOCONICTERMINATED>(task, width(w0), d1, v2);
}

void logmsg_conicreformstarted(zlmtaskt *task) { emit<LOGMSG_CONICREFORMSTARTED>(task); }

void logmsg_conicreformterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2)
{
  emit<LOGMSG_CONICREFORMTERMINATED>(task, width(w0), d1, v2);
}

void logmsg_repairstarted(zlmtaskt *task) { emit<LOGMSG_REPAIRSTARTED>(task); }

void logmsg_repairterminated(zlmtaskt *task) { emit<LOGMSG_REPAIRTERMINATED>(task); }

// Its text starts with a line end as well as closing with one, which sets the heading off by a
// blank line. The threshold is 0, while the messages for single bounds have 1, so at
// ZLM_IPAR_LOG_FEAS_REPAIR = 1 the heading appears without any bounds below it.
void logmsg_repairingbounds(zlmtaskt *task) { emit<LOGMSG_REPAIRINGBOUNDS>(task); }

// The sentence uses its fields in another order than the parameters: bound, name, index, change.
// With "c1", 4, 2, 10.0, 2 and -0.5 it reads "Changing the bound 1.00e+01 on equality constraint
// 'c1' (4) with -5.00e-01." Bound and change have their own decimals, d2 and d4.
void logmsg_repairconfx(zlmtaskt *task, const char *s0, int32_t n1, int32_t d2, double v3,
                        int32_t d4, double v5)
{
  emit<LOGMSG_REPAIRCONFX>(task, text(s0), n1, d2, v3, d4, v5);
}

// The change v5 is printed with the sign it is given; the word "Decreasing" is fixed text and does
// not depend on it. With a null name the quotes are empty and the index n1 still identifies the
// constraint.
void logmsg_repairconlo(zlmtaskt *task, const char *s0, int32_t n1, int32_t d2, double v3,
                        int32_t d4, double v5)
{
  emit<LOGMSG_REPAIRCONLO>(task, text(s0), n1, d2, v3, d4, v5);
}

void logmsg_repairconup(zlmtaskt *task, const char *s0, int32_t n1, int32_t d2, double v3,
                        int32_t d4, double v5)
{
  emit<LOGMSG_REPAIRCONUP>(task, text(s0), n1, d2, v3, d4, v5);
}

// The three variable messages mirror the constraint ones argument for argument. As the signatures
// are identical, calling the wrong one compiles and only the wording tells the reader.
void logmsg_repairvarfx(zlmtaskt *task, const char *s0, int32_t n1, int32_t d2, double v3,
                        int32_t d4, double v5)
{
  emit<LOGMSG_REPAIRVARFX>(task, text(s0), n1, d2, v3, d4, v5);
}

void logmsg_repairvarlo(zlmtaskt *task, const char *s0, int32_t n1, int32_t d2, double v3,
                        int32_t d4, double v5)
{
  emit<LOGMSG_REPAIRVARLO>(task, text(s0), n1, d2, v3, d4, v5);
}

void logmsg_repairvarup(zlmtaskt *task, const char *s0, int32_t n1, int32_t d2, double v3,
                        int32_t d4, double v5)
{
  emit<LOGMSG_REPAIRVARUP>(task, text(s0), n1, d2, v3, d4, v5);
}

// Shares the threshold of the single bounds, so ZLM_IPAR_LOG_FEAS_REPAIR must be at least 2. The
// value is printed in scientific notation with d0 decimals and no width.
void logmsg_repairpenaltyobj(zlmtaskt *task, int32_t d0, double v1)
{
  emit<LOGMSG_REPAIRPENALTYOBJ>(task, d0, v1);
}

void logmsg_readingstarted(zlmtaskt *task) { emit<LOGMSG_READINGSTARTED>(task); }

// Like the closing line for writing, it takes decimals and time but no width, and it follows
// ZLM_IPAR_LOG_FILE.
void logmsg_readingterminated(zlmtaskt *task, int32_t d0, double v1)
{
  emit<LOGMSG_READINGTERMINATED>(task, d0, v1);
}

void logmsg_writingstarted(zlmtaskt *task) { emit<LOGMSG_WRITINGSTARTED>(task); }

void logmsg_writingterminated(zlmtaskt *task, int32_t d0, double v1)
{
  emit<LOGMSG_WRITINGTERMINATED>(task, d0, v1);
}

// Has no area parameter, so the place of an error is printed even where ZLM_IPAR_LOG_FILE is 0 and
// the reading messages are silent. The line comes first and the position second: 12 and 7 end the
// message with "12,7".
void logmsg_erroratlinepos(zlmtaskt *task, int64_t n0, int64_t n1)
{
  emit<LOGMSG_ERRORATLINEPOS>(task, n0, n1);
}

void logmsg_bioptstarted(zlmtaskt *task) { emit<LOGMSG_BIOPTSTARTED>(task); }

void logmsg_bioptterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2)
{
  emit<LOGMSG_BIOPTTERMINATED>(task, width(w0), d1, v2);
}

// The messages after unfolding repeat the phases of those after undualizing, with the same gate
// and the same argument order, and differ in the fixed text.
void logmsg_biunfold(zlmtaskt *task) { emit<LOGMSG_BIUNFOLD>(task); }

void logmsg_biunfoldinitstarted(zlmtaskt *task) { emit<LOGMSG_BIUNFOLDINITSTARTED>(task); }

void logmsg_biunfoldinitterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2)
{
  emit<LOGMSG_BIUNFOLDINITTERMINATED>(task, width(w0), d1, v2);
}

void logmsg_biunfoldprimalstarted(zlmtaskt *task) { emit<LOGMSG_BIUNFOLDPRIMALSTARTED>(task); }

void logmsg_biunfoldprimalterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2)
{
  emit<LOGMSG_BIUNFOLDPRIMALTERMINATED>(task, width(w0), d1, v2);
}

void logmsg_biunfolddualstarted(zlmtaskt *task) { emit<LOGMSG_BIUNFOLDDUALSTARTED>(task); }

void logmsg_biunfolddualterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2)
{
  emit<LOGMSG_BIUNFOLDDUALTERMINATED>(task, width(w0), d1, v2);
}

void logmsg_biunfoldoptstarted(zlmtaskt *task) { emit<LOGMSG_BIUNFOLDOPTSTARTED>(task); }

void logmsg_biunfoldoptterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2)
{
  emit<LOGMSG_BIUNFOLDOPTTERMINATED>(task, width(w0), d1, v2);
}

void logmsg_pdsimplexstarted(zlmtaskt *task) { emit<LOGMSG_PDSIMPLEXSTARTED>(task); }

// Seven text columns with two spaces between them, where logmsg_intpntheader uses one. The widths
// must be those given to logmsg_pdsimplexrow for the headings to stand above the values.
void logmsg_pdsimplexheader(zlmtaskt *task, int32_t w0, const char *s1, int32_t w2, const char *s3,
                            int32_t w4, const char *s5, int32_t w6, const char *s7, int32_t w8,
                            const char *s9, int32_t w10, const char *s11, int32_t w12,
                            const char *s13)
{
  emit<LOGMSG_PDSIMPLEXHEADER>(task, width(w0), text(s1), width(w2), text(s3), width(w4), text(s5),
                               width(w6), text(s7), width(w8), text(s9), width(w10), text(s11),
                               width(w12), text(s13));
}

// Four integers come first, then a real in scientific notation, another integer and a real in
// fixed notation. Integers take two arguments and reals three, so 5 * 2 + 2 * 3 = 16 arguments
// fill the fields 0 to 15. The integers have 64 bits, while the iteration column of
// logmsg_intpntrow has 32.
void logmsg_pdsimplexrow(zlmtaskt *task, int32_t w0, int64_t n1, int32_t w2, int64_t n3, int32_t w4,
                         int64_t n5, int32_t w6, int64_t n7, int32_t w8, int32_t d9, double v10,
                         int32_t w11, int64_t n12, int32_t w13, int32_t d14, double v15)
{
  emit<LOGMSG_PDSIMPLEXROW>(task, width(w0), n1, width(w2), n3, width(w4), n5, width(w6), n7,
                            width(w8), d9, v10, width(w11), n12, width(w13), d14, v15);
}

// Depends on ZLM_IPAR_LOG alone, while the start, header and row messages also need
// ZLM_IPAR_LOG_SIM above 0. With the first at 1 and the second at 0, this is the one of the four
// that is printed.
void logmsg_pdsimplexterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2)
{
  emit<LOGMSG_PDSIMPLEXTERMINATED>(task, width(w0), d1, v2);
}

void logmsg_concurrentstarted(zlmtaskt *task) { emit<LOGMSG_CONCURRENTSTARTED>(task); }

// Both concurrent optimizer messages are without an area parameter, so a start line and its
// closing line with the time are gated alike.
void logmsg_concurrentterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2)
{
  emit<LOGMSG_CONCURRENTTERMINATED>(task, width(w0), d1, v2);
}
