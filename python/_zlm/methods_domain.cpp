// Generated Task methods for domains: appending them (power cones singly or
// as sequences) and reading them back.
#include "frame.h"

namespace zlmpy {
namespace {

using namespace forms;

const row rows[] = {
    ZLMPY_ROW(appendrdomain, "n >domidx", V),
    ZLMPY_ROW(appendrplusdomain, "n >domidx", V),
    ZLMPY_ROW(appendrminusdomain, "n >domidx", V),
    ZLMPY_ROW(appendrzerodomain, "n >domidx", V),
    ZLMPY_ROW(appendquadraticconedomain, "n >domidx", V),
    ZLMPY_ROW(appendrquadraticconedomain, "n >domidx", V),
    ZLMPY_ROW(appendsvecpsdconedomain, "n >domidx", V),
    ZLMPY_ROW(appendprimalgeomeanconedomain, "n >domidx", V),
    ZLMPY_ROW(appenddualgeomeanconedomain, "n >domidx", V),
    ZLMPY_ROW(appendprimalexpconedomain, ">domidx", V),
    ZLMPY_ROW(appenddualexpconedomain, ">domidx", V),
    ZLMPY_ROW(appendprimalpowerconedomain, "n #alpha alpha[] >domidx", V),
    ZLMPY_ROW(appenddualpowerconedomain, "n #alpha alpha[] >domidx", V),
    // Domain i takes the next nleft[i] weights of alpha.
    ZLMPY_ROW(appendprimalpowerconedomainseq,
              "#n,nleft n[] nleft[] alpha[sum(nleft)] domidxlist[group(n)]?", VB),
    ZLMPY_ROW(appenddualpowerconedomainseq,
              "#n,nleft n[] nleft[] alpha[sum(nleft)] domidxlist[group(n)]?", VB),
    ZLMPY_ROW(getnumdomain, ">numdomain", V),
    ZLMPY_ROW(getdomainn, "domidx >n", V),
    ZLMPY_ROW(getdomaintype, "domidx >domtype", V),
    ZLMPY_ROW(getpowerdomaininfo, "domidx >n >nleft", V),
    ZLMPY_ROW(getpowerdomainalpha, "domidx alpha[getpowerdomaininfo(domidx):2]?", VB),
    ZLMPY_ROW(putmaxnumdomain, "maxnumdomain", V),
};

}  // namespace

const row_table domain_rows{rows, std::size(rows)};

}  // namespace zlmpy
