// Generated Task methods for names: setting and reading the names of the
// task and its items, lookup by name, parameter names, checks against a
// file format's rules, and names generated from a format. A name is read
// after its length, into a bytearray of length + 1 bytes.
#include "frame.h"

namespace zlmpy {
namespace {

using namespace forms;

const row rows[] = {
    ZLMPY_ROW(putaccname, "accidx name", V),
    ZLMPY_ROW(putbarvarname, "j name", V),
    ZLMPY_ROW(putconename, "k name", V),
    ZLMPY_ROW(putconname, "i name", V),
    ZLMPY_ROW(putdjcname, "djcidx name", V),
    ZLMPY_ROW(putdomainname, "domidx name", V),
    ZLMPY_ROW(putobjname, "objname", V),
    ZLMPY_ROW(puttaskname, "taskname", V),
    ZLMPY_ROW(putvarname, "j name", V),
    ZLMPY_ROW(getaccnamelen, "accidx >len", V),
    ZLMPY_ROW(getbarvarnamelen, "j >len", V),
    ZLMPY_ROW(getconenamelen, "k >len", V),
    ZLMPY_ROW(getconnamelen, "i >len", V),
    ZLMPY_ROW(getdjcnamelen, "djcidx >len", V),
    ZLMPY_ROW(getdomainnamelen, "domidx >len", V),
    ZLMPY_ROW(getobjnamelen, ">len", V),
    ZLMPY_ROW(gettasknamelen, ">len", V),
    ZLMPY_ROW(getvarnamelen, "j >len", V),
    ZLMPY_ROW(getaccname, "accidx %name *name[getaccnamelen(accidx)+1]", V),
    ZLMPY_ROW(getbarvarname, "j %name *name[getbarvarnamelen(j)+1]", V),
    ZLMPY_ROW(getconename, "k %name *name[getconenamelen(k)+1]", V),
    ZLMPY_ROW(getconname, "i %name *name[getconnamelen(i)+1]", V),
    ZLMPY_ROW(getdjcname, "djcidx %name *name[getdjcnamelen(djcidx)+1]", V),
    ZLMPY_ROW(getdomainname, "domidx %name *name[getdomainnamelen(domidx)+1]", V),
    ZLMPY_ROW(getobjname, "%objname *objname[getobjnamelen()+1]", V),
    ZLMPY_ROW(gettaskname, "%taskname *taskname[gettasknamelen()+1]", V),
    ZLMPY_ROW(getvarname, "j %name *name[getvarnamelen(j)+1]", V),
    ZLMPY_ROW(getbarvarnameindex, "somename >asgn >index", V),
    ZLMPY_ROW(getconenameindex, "somename >asgn >index", V),
    ZLMPY_ROW(getconnameindex, "somename >asgn >index", V),
    ZLMPY_ROW(getvarnameindex, "somename >asgn >index", V),
    ZLMPY_ROW(isdouparname, "parname >param", V),
    ZLMPY_ROW(isintparname, "parname >param", V),
    ZLMPY_ROW(isstrparname, "parname >param", V),
    ZLMPY_ROW(analyzenames, "whichstream nametype", V),
    // The axis names are a list of texts; sp may be left out (the items
    // then take the positions 0, 1, ...).
    ZLMPY_ROW(generatevarnames,
              "#subj subj[] fmt #dims dims[] sp[len(subj)]? #namedaxisidxs namedaxisidxs[] "
              "#names @names",
              V),
    ZLMPY_ROW(generateconnames,
              "#subi subi[] fmt #dims dims[] sp[len(subi)]? #namedaxisidxs namedaxisidxs[] "
              "#names @names",
              V),
    ZLMPY_ROW(generateconenames,
              "#subk subk[] fmt #dims dims[] sp[len(subk)]? #namedaxisidxs namedaxisidxs[] "
              "#names @names",
              V),
    ZLMPY_ROW(generatebarvarnames,
              "#subj subj[] fmt #dims dims[] sp[len(subj)]? #namedaxisidxs namedaxisidxs[] "
              "#names @names",
              V),
    ZLMPY_ROW(generateaccnames,
              "#sub sub[] fmt #dims dims[] sp[len(sub)]? #namedaxisidxs namedaxisidxs[] "
              "#names @names",
              V),
    ZLMPY_ROW(generatedjcnames,
              "#sub sub[] fmt #dims dims[] sp[len(sub)]? #namedaxisidxs namedaxisidxs[] "
              "#names @names",
              V),
};

}  // namespace

const row_table name_rows{rows, std::size(rows)};

}  // namespace zlmpy
