// Generated Task methods for optimization (local, remote and as a polled
// job), summaries and reports, analysis and sensitivity, repair, solves
// with the basis, new tasks derived from the task, and files and strings.
// The summary of the last optimization goes to the message stream; the
// stream argument of optimizersummary is taken and not passed on.
#include "frame.h"

namespace zlmpy {
namespace {

using namespace forms;

const row rows[] = {
    ZLMPY_ROW(optimizetrm, ">trmcode", V),
    ZLMPY_ROW(optimizermt, "address accesstoken >trmcode", V),
    ZLMPY_ROW(putquorvanehost, "host", V),
    ZLMPY_ROW(asyncoptimize, "address accesstoken *token[65]", V),
    ZLMPY_ROW(asyncpoll, "address accesstoken token >respavailable >resp >trm", V),
    ZLMPY_ROW(asyncgetresult, "address accesstoken token >respavailable >resp >trm", V),
    ZLMPY_ROW(asyncstop, "address accesstoken token", V),
    ZLMPY_ROW(commitchanges, "", V),
    ZLMPY_ROW(toconic, "", V),
    ZLMPY_ROW(tofixedproblem, "", V),
    ZLMPY_ROW(getdualproblem, ">dualtask", V),
    ZLMPY_ROW(getfixedproblem, ">fixedtask", V),
    ZLMPY_ROW(getinfeasiblesubproblem, "whichsol >inftask", V),
    ZLMPY_ROW(analyzeproblem, "whichstream", V),
    ZLMPY_ROW(analyzesolution, "whichstream whichsol", V),
    ZLMPY_ROW(infeasibilityreport, "whichstream whichsol", V),
    ZLMPY_ROW(sensitivityreport, "whichstream", V),
    ZLMPY_ROW(optimizersummary, "-whichstream", V),
    ZLMPY_ROW(solutionsummary, "whichstream", V),
    ZLMPY_ROW(onesolutionsummary, "whichstream whichsol", V),
    ZLMPY_ROW(readsummary, "whichstream", V),
    ZLMPY_ROW(basiscond, ">nrmbasis >nrminvbasis", V),
    ZLMPY_ROW(getmemusagetask, ">meminuse >maxmemuse", V),
    ZLMPY_ROW(checkmemtask, "file line", V),
    ZLMPY_ROW(linkfiletotaskstream, "whichstream filename append", V),
    ZLMPY_ROW(strtoconetype, "str >conetype", V),
    ZLMPY_ROW(strtosk, "str >sk", V),
    ZLMPY_ROW(dualsensitivity,
              "#subj subj[] leftpricej[len(subj)] rightpricej[len(subj)] leftrangej[len(subj)] "
              "rightrangej[len(subj)]",
              VB),
    ZLMPY_ROW(primalsensitivity,
              "#subi,marki subi[] marki[] #subj,markj subj[] markj[] leftpricei[group(subi)] "
              "rightpricei[group(subi)] leftrangei[group(subi)] rightrangei[group(subi)] "
              "leftpricej[group(subj)] rightpricej[group(subj)] leftrangej[group(subj)] "
              "rightrangej[group(subj)]",
              VB),
    ZLMPY_ROW(primalrepair,
              "wlc[getnumcon()]? wuc[getnumcon()]? wlx[getnumvar()]? wux[getnumvar()]?", V),
    // sub and val hold the right-hand side and receive the solution.
    ZLMPY_ROW(solvewithbasis, "transp numnz sub[getnumcon()] val[getnumcon()] >numnzout", V),
    ZLMPY_ROW(initbasissolve, "basis[getnumcon()]", VB),
    ZLMPY_ROW(readtask, "filename", V),
    ZLMPY_ROW(readdataautoformat, "filename", V),
    ZLMPY_ROW(readdataformat, "filename format compress", V),
    ZLMPY_ROW(readjsonstring, "data", V),
    ZLMPY_ROW(readlpstring, "data", V),
    ZLMPY_ROW(readopfstring, "data", V),
    ZLMPY_ROW(readptfstring, "data", V),
    ZLMPY_ROW(readsolution, "whichsol filename", V),
    ZLMPY_ROW(readsolutionfile, "filename", V),
    ZLMPY_ROW(readjsonsol, "filename", V),
    ZLMPY_ROW(readbsolution, "filename compress", V),
    ZLMPY_ROW(readbupdate, "filename compress", V),
    ZLMPY_ROW(writetask, "filename", V),
    ZLMPY_ROW(writedata, "filename", V),
    ZLMPY_ROW(writeb, "filename compress", V),
    ZLMPY_ROW(writebsolution, "filename compress", V),
    ZLMPY_ROW(writejsonsol, "filename", V),
    ZLMPY_ROW(writesolution, "whichsol filename", V),
    ZLMPY_ROW(writesolutionfile, "filename", V),
};

}  // namespace

const row_table optimize_rows{rows, std::size(rows)};

}  // namespace zlmpy
