// Converting a classic task into the snake-case model: a new task whose
// problem is stated only in rows (affine expressions), constraints (affine
// conic constraints), disjunctive constraints, variables, matrix variables
// and an objective row.
//
// The source is only read. Linear domains of any dimension become the
// cached one-dimensional ones, and every constraint over them is split into
// one constraint per row; cone domains are made anew. The classic
// objective becomes a row when it is not zero; each classic constraint
// becomes a row with one or two one-dimensional constraints on it (named
// "con<i>-<name>", or "con<i>-lb-<name>" and "con<i>-ub-<name>" for a
// range); each legacy cone becomes rows of its members with one constraint
// over a new cone domain (a zero cone: one per member). Integer and double
// parameters are copied; string parameters, solutions, the task's name and
// the objective's name are not.
//
// Order in the new task: rows of the source (same indexes), the objective
// row, the rows of the classic constraints, the rows of the cones;
// constraints of the source, of the classic constraints, of the cones;
// domains: the empty one first, then as first needed. The first failing
// library call ends the conversion with its code (reported on the new task
// and so forwarded to the handle); the new task is then deleted.
#include <cmath>
#include <string>

#include "core/zolmastable12.h"
#include "zolma/zolmaparam_table.h"

namespace {

// These are the types whose members are limited one by one, so a domain of dimension n can be
// replaced by n domains of dimension 1. Only splitdomain asks.
bool islinear(int32_t type)
{
  return type == ZLM_DOMAIN_R || type == ZLM_DOMAIN_RZERO || type == ZLM_DOMAIN_RPLUS ||
         type == ZLM_DOMAIN_RMINUS;
}

// NaN counts as zero here, so a NaN cost or fixed term gives no entry in the objective row and
// does not by itself cause that row to be made.
bool nonzero(double v)
{
  return v != 0.0 && !std::isnan(v);
}

// One conversion: the source, the new task and the domain cache.
struct converter {
  ZLMtask_t src;
  // Belongs to the caller. The steps write the new task's domain indexes and objective row
  // straight into it.
  zlm12_conversion *out;
  zlm12_vector<int64_t> domainmap;    // source domain -> new domain
  // Indexed by source domain like domainmap. splitdomain needs the source type and size because
  // the mapped domain of a linear type has dimension 1 and no longer tells them.
  zlm12_vector<int32_t> domaintypes;  // source domain types
  zlm12_vector<int64_t> domainsizes;

  ZLMtask_t dst() const { return out->task; }

  // The cached linear domain of a type, or an exponential cone, made on
  // first use.
  int32_t cached(int32_t type, int64_t *domidx)
  {
    // The last branch takes whatever the five tests before it leave, so a caller may pass only the
    // four linear types and the two exponential cones. Any other type would be given the dual
    // exponential cone.
    int64_t *field = type == ZLM_DOMAIN_R                 ? &out->r_domain
                     : type == ZLM_DOMAIN_RZERO           ? &out->rzero_domain
                     : type == ZLM_DOMAIN_RPLUS           ? &out->rplus_domain
                     : type == ZLM_DOMAIN_RMINUS          ? &out->rminus_domain
                     : type == ZLM_DOMAIN_PRIMAL_EXP_CONE ? &out->pexp_domain
                                                          : &out->dexp_domain;
    // A negative index means not made yet. The first upper bound, for example, appends the RMINUS
    // domain and stores its index; later upper bounds skip the block and get the same index.
    if (*field < 0) {
      int32_t r = ZLM_RES_OK;
      switch (type) {
        // The linear domains are made with dimension 1 whatever the source dimension was; the
        // callers repeat the index once per row instead.
        case ZLM_DOMAIN_R: r = ZLM_appendrdomain(dst(), 1, field); break;
        case ZLM_DOMAIN_RZERO: r = ZLM_appendrzerodomain(dst(), 1, field); break;
        case ZLM_DOMAIN_RPLUS: r = ZLM_appendrplusdomain(dst(), 1, field); break;
        case ZLM_DOMAIN_RMINUS: r = ZLM_appendrminusdomain(dst(), 1, field); break;
        case ZLM_DOMAIN_PRIMAL_EXP_CONE: r = ZLM_appendprimalexpconedomain(dst(), field); break;
        default: r = ZLM_appenddualexpconedomain(dst(), field); break;
      }
      // The library was given the cache field itself to write to, so it is set back to -1 on
      // failure and cannot be taken for a finished domain.
      if (r != ZLM_RES_OK) {
        *field = -1;
        return r;
      }
    }
    *domidx = *field;
    return ZLM_RES_OK;
  }

  // A new power cone domain of dimension n with the given weights.
  int32_t power(bool primal, int64_t n, const zlm12_vector<double> &alphas, int64_t *domidx)
  {
    // The number of weights also fixes the size of the left part, so alphas must hold exactly
    // those weights, while n is the whole dimension.
    const int64_t nleft = static_cast<int64_t>(alphas.size());
    return primal ? ZLM_appendprimalpowerconedomain(dst(), n, nleft, alphas.data(), domidx)
                  : ZLM_appenddualpowerconedomain(dst(), n, nleft, alphas.data(), domidx);
  }

  // Must be called once for each source domain in rising order: type and size are appended, not
  // stored at d, and splitdomain later reads them at position d.
  int32_t mapdomain(int64_t d, int64_t *domidx)
  {
    int32_t type = 0;
    int64_t n = 0;
    if (const int32_t r = ZLM_getdomaintype(src, d, &type)) return r;
    if (const int32_t r = ZLM_getdomainn(src, d, &n)) return r;
    domaintypes.push_back(type);
    domainsizes.push_back(n);
    switch (type) {
      case ZLM_DOMAIN_QUADRATIC_CONE: return ZLM_appendquadraticconedomain(dst(), n, domidx);
      case ZLM_DOMAIN_RQUADRATIC_CONE: return ZLM_appendrquadraticconedomain(dst(), n, domidx);
      case ZLM_DOMAIN_PRIMAL_GEO_MEAN_CONE:
        return ZLM_appendprimalgeomeanconedomain(dst(), n, domidx);
      case ZLM_DOMAIN_DUAL_GEO_MEAN_CONE: return ZLM_appenddualgeomeanconedomain(dst(), n, domidx);
      case ZLM_DOMAIN_SVEC_PSD_CONE: return ZLM_appendsvecpsdconedomain(dst(), n, domidx);
      case ZLM_DOMAIN_PRIMAL_POWER_CONE:
      case ZLM_DOMAIN_DUAL_POWER_CONE: {
        // The weight count has to be known before the weights are read, because it sizes the
        // buffer the library writes them into.
        int64_t nleft = 0;
        if (const int32_t r = ZLM_getpowerdomaininfo(src, d, &n, &nleft)) return r;
        zlm12_vector<double> alphas(static_cast<size_t>(nleft));
        if (const int32_t r = ZLM_getpowerdomainalpha(src, d, alphas.data())) return r;
        return power(type == ZLM_DOMAIN_PRIMAL_POWER_CONE, n, alphas, domidx);
      }
      // Linear domains and exponential cones share cached entries, so several source domains may
      // map to one new index. For a linear type the entry stands for a single row only and has to
      // be used through splitdomain.
      default: return cached(type, domidx);
    }
  }

  int32_t domains()
  {
    // Kept apart from the cached rzero_domain, which has dimension 1 where this one has dimension
    // 0.
    if (const int32_t r = ZLM_appendrzerodomain(dst(), 0, &out->empty_domain)) return r;
    const int64_t numdomain = zlm12_numdomain(src);
    // Sized before the loop because mapdomain writes through a pointer to an element; growing the
    // vector meanwhile could move it.
    domainmap.resize(static_cast<size_t>(numdomain));
    for (int64_t d = 0; d < numdomain; ++d)
      if (const int32_t r = mapdomain(d, &domainmap[d])) return r;
    return ZLM_RES_OK;
  }

  // Copies the symmetric matrices in source order, whether or not a row uses them. The later steps
  // pass source matrix indexes to the new task unchanged, so skipping or reordering one here would
  // make rows refer to the wrong matrix.
  int32_t symmats()
  {
    const int64_t count = zlm12_numsymmat(src);
    for (int64_t k = 0; k < count; ++k) {
      int32_t dim = 0, type = 0;
      int64_t nz = 0;
      if (const int32_t r = ZLM_getsymmatinfo(src, k, &dim, &nz, &type)) return r;
      zlm12_vector<int32_t> subi(static_cast<size_t>(nz)), subj(static_cast<size_t>(nz));
      zlm12_vector<double> val(static_cast<size_t>(nz));
      if (const int32_t r = ZLM_getsparsesymmat(src, k, nz, subi.data(), subj.data(), val.data()))
        return r;
      int64_t idx = 0;
      if (const int32_t r =
              ZLM_appendsparsesymmat(dst(), dim, nz, subi.data(), subj.data(), val.data(), &idx))
        return r;
    }
    return ZLM_RES_OK;
  }

  // Copies the name of item k through the library's length, read and write
  // functions of one kind of item.
  template <class From, class To, class Len, class Get, class Put>
  int32_t copyname(From k, To to, Len len, Get get, Put put)
  {
    int32_t n = 0;
    if (const int32_t r = len(src, k, &n)) return r;
    // An unnamed item is left alone, with no empty name written.
    if (n <= 0) return ZLM_RES_OK;
    // One character more than the name, for the terminating zero that the read function writes. A
    // name of length 3 is read into 4 characters and then cut back to 3.
    std::string name(static_cast<size_t>(n) + 1, '\0');
    if (const int32_t r = get(src, k, n + 1, name.data())) return r;
    name.resize(static_cast<size_t>(n));
    return put(dst(), to, name.c_str());
  }

  int32_t variables()
  {
    const int32_t n = zlm12_numvar(src);
    if (n <= 0) return ZLM_RES_OK;
    // The new task has no variables yet, so variable j keeps index j. The rows, the objective and
    // the cones rely on this when they copy variable indexes as they are.
    if (const int32_t r = ZLM_appendvars(dst(), n)) return r;
    zlm12_vector<int32_t> vars(static_cast<size_t>(n)), types(static_cast<size_t>(n));
    // The type functions take a list of variable indexes, not a range, so the list 0 .. n - 1 is
    // built once and used for both reading and writing.
    for (int32_t j = 0; j < n; ++j) vars[j] = j;
    if (const int32_t r = ZLM_getvartypelist(src, n, vars.data(), types.data())) return r;
    if (const int32_t r = ZLM_putvartypelist(dst(), n, vars.data(), types.data())) return r;
    zlm12_vector<int32_t> keys(static_cast<size_t>(n));
    zlm12_vector<double> lower(static_cast<size_t>(n)), upper(static_cast<size_t>(n));
    if (const int32_t r = ZLM_getvarboundslice(src, 0, n, keys.data(), lower.data(), upper.data()))
      return r;
    if (const int32_t r =
            ZLM_putvarboundslice(dst(), 0, n, keys.data(), lower.data(), upper.data()))
      return r;
    for (int32_t j = 0; j < n; ++j)
      if (const int32_t r = copyname(j, j, ZLM_getvarnamelen, ZLM_getvarname, ZLM_putvarname))
        return r;
    return ZLM_RES_OK;
  }

  int32_t barvariables()
  {
    const int32_t n = zlm12_numbarvar(src);
    if (n <= 0) return ZLM_RES_OK;
    zlm12_vector<int32_t> dims(static_cast<size_t>(n));
    // The matrix variables are appended together in source order, so each keeps its index and the
    // semidefinite parts of rows can be copied without translation.
    for (int32_t j = 0; j < n; ++j) dims[j] = zlm12_barvardim(src, j);
    if (const int32_t r = ZLM_appendbarvars(dst(), n, dims.data())) return r;
    for (int32_t j = 0; j < n; ++j)
      if (const int32_t r =
              copyname(j, j, ZLM_getbarvarnamelen, ZLM_getbarvarname, ZLM_putbarvarname))
        return r;
    return ZLM_RES_OK;
  }

  // The semidefinite part of source row i into row to of the new task.
  int32_t barrow(int64_t i, int64_t to)
  {
    // entries counts the matrix variables that occur in the row, terms the weighted symmetric
    // matrices summed over all of them. The first sizes barvar, ptr and num, the second idx and w.
    int32_t entries = 0;
    int64_t terms = 0;
    if (const int32_t r = ZLM_getafebarfrowinfo(src, i, &entries, &terms)) return r;
    if (entries <= 0) return ZLM_RES_OK;
    zlm12_vector<int32_t> barvar(static_cast<size_t>(entries));
    zlm12_vector<int64_t> ptr(static_cast<size_t>(entries)), num(static_cast<size_t>(entries));
    zlm12_vector<int64_t> idx(static_cast<size_t>(terms));
    zlm12_vector<double> w(static_cast<size_t>(terms));
    // The read function takes ptr before num, the write function below num before ptr. Both are
    // int64_t arrays, so the compiler would not notice a swap.
    if (const int32_t r =
            ZLM_getafebarfrow(src, i, barvar.data(), ptr.data(), num.data(), idx.data(), w.data()))
      return r;
    return ZLM_putafebarfrow(dst(), to, entries, barvar.data(), num.data(), ptr.data(), terms,
                             idx.data(), w.data());
  }

  int32_t rows()
  {
    const int64_t m = zlm12_numrow(src);
    if (m <= 0) return ZLM_RES_OK;
    int64_t nnz = 0;
    if (const int32_t r = ZLM_getafefnumnz(src, &nnz)) return r;
    zlm12_vector<int64_t> rowidx(static_cast<size_t>(nnz));
    zlm12_vector<int32_t> varidx(static_cast<size_t>(nnz));
    zlm12_vector<double> val(static_cast<size_t>(nnz)), g(static_cast<size_t>(m));
    if (const int32_t r = ZLM_getafeftrip(src, rowidx.data(), varidx.data(), val.data())) return r;
    if (const int32_t r = ZLM_getafegslice(src, 0, m, g.data())) return r;
    // These must be the first rows of the new task: accs and djc copy their row lists unchanged,
    // which holds only while source row i is also new row i.
    if (const int32_t r = ZLM_appendafes(dst(), m)) return r;
    if (const int32_t r =
            ZLM_putafefentrylist(dst(), nnz, rowidx.data(), varidx.data(), val.data()))
      return r;
    if (const int32_t r = ZLM_putafegslice(dst(), 0, m, g.data())) return r;
    for (int64_t i = 0; i < m; ++i)
      if (const int32_t r = barrow(i, i)) return r;
    return ZLM_RES_OK;
  }

  // Domains of the new constraints made from source domain d: one per
  // dimension for a linear domain, else one.
  void splitdomain(int64_t d, zlm12_vector<int64_t> *domains) const
  {
    // With dimension 3, an RPLUS domain adds its one-dimensional index three times, while a
    // quadratic cone adds its index once. A linear domain of dimension 0 adds nothing.
    const int64_t copies = islinear(domaintypes[d]) ? domainsizes[d] : 1;
    domains->insert(domains->end(), static_cast<size_t>(copies), domainmap[d]);
  }

  int32_t accs()
  {
    const int64_t numacc = zlm12_numcon(src);
    if (numacc <= 0) return ZLM_RES_OK;
    // made[i] is the number of new constraints that come from source constraint i. It is needed
    // after the append, when the names are given out.
    zlm12_vector<int64_t> domains, rowlist, made(static_cast<size_t>(numacc));
    zlm12_vector<double> b;
    for (int64_t i = 0; i < numacc; ++i) {
      int64_t d = 0, n = 0;
      if (const int32_t r = ZLM_getaccdomain(src, i, &d)) return r;
      if (const int32_t r = ZLM_getaccn(src, i, &n)) return r;
      // Rows and offsets of all constraints lie end to end. The offset is kept rather than a
      // pointer, since resize may move the data.
      const size_t at = rowlist.size();
      rowlist.resize(at + static_cast<size_t>(n));
      b.resize(at + static_cast<size_t>(n));
      if (const int32_t r = ZLM_getaccafeidxlist(src, i, rowlist.data() + at)) return r;
      if (const int32_t r = ZLM_getaccb(src, i, b.data() + at)) return r;
      const size_t before = domains.size();
      // Splitting leaves rowlist and b as they are, because the dimensions still add up. An RPLUS
      // constraint on rows 4, 5, 6 followed by a quadratic cone on rows 0, 1, 2 gives domains p,
      // p, p, q over the list 4, 5, 6, 0, 1, 2, with made = 3, 1.
      splitdomain(d, &domains);
      made[i] = static_cast<int64_t>(domains.size() - before);
    }
    const int64_t first = zlm12_numcon(dst());
    // Nothing is left to append when the source constraints all have linear domains of dimension
    // 0.
    if (!domains.empty())
      if (const int32_t r =
              ZLM_appendaccs(dst(), static_cast<int64_t>(domains.size()), domains.data(),
                             static_cast<int64_t>(rowlist.size()), rowlist.data(), b.data()))
        return r;
    int64_t k = first;
    // k walks the new constraints in the order they were appended. With made = 3, 1, the first
    // three take the name of source constraint 0 and the fourth that of source constraint 1.
    for (int64_t i = 0; i < numacc; ++i)
      for (int64_t c = 0; c < made[i]; ++c, ++k)
        if (const int32_t r = copyname(i, k, ZLM_getaccnamelen, ZLM_getaccname, ZLM_putaccname))
          return r;
    return ZLM_RES_OK;
  }

  int32_t djc(int64_t k)
  {
    int64_t nterms = 0, ndoms = 0, nrows = 0;
    if (const int32_t r = ZLM_getdjcnumterm(src, k, &nterms)) return r;
    if (const int32_t r = ZLM_getdjcnumdomain(src, k, &ndoms)) return r;
    if (const int32_t r = ZLM_getdjcnumafe(src, k, &nrows)) return r;
    zlm12_vector<int64_t> sizes(static_cast<size_t>(nterms)), doms(static_cast<size_t>(ndoms));
    zlm12_vector<int64_t> rowlist(static_cast<size_t>(nrows));
    zlm12_vector<double> b(static_cast<size_t>(nrows));
    if (const int32_t r = ZLM_getdjctermsizelist(src, k, sizes.data())) return r;
    if (const int32_t r = ZLM_getdjcdomainidxlist(src, k, doms.data())) return r;
    if (const int32_t r = ZLM_getdjcafeidxlist(src, k, rowlist.data())) return r;
    if (const int32_t r = ZLM_getdjcb(src, k, b.data())) return r;
    // The domains of all terms stand in one list, and sizes tells how many belong to each term.
    // Splitting lengthens that list, so the sizes must be counted again; rows and offsets stay as
    // read.
    zlm12_vector<int64_t> newdoms;
    size_t pos = 0;
    // pos runs on across terms, and size is overwritten only after the inner loop has used its old
    // value. Sizes 1, 2 with an RPLUS domain of dimension 2, then an RZERO domain of dimension 1
    // and a cone, become sizes 2, 2.
    for (int64_t &size : sizes) {
      const size_t before = newdoms.size();
      for (int64_t t = 0; t < size; ++t) splitdomain(doms[pos++], &newdoms);
      size = static_cast<int64_t>(newdoms.size() - before);
    }
    if (const int32_t r = ZLM_putdjc(dst(), k, static_cast<int64_t>(newdoms.size()), newdoms.data(),
                                     nrows, rowlist.data(), b.data(), nterms, sizes.data()))
      return r;
    return copyname(k, k, ZLM_getdjcnamelen, ZLM_getdjcname, ZLM_putdjcname);
  }

  int32_t djcs()
  {
    const int64_t numdjc = zlm12_numdjc(src);
    if (numdjc <= 0) return ZLM_RES_OK;
    // All disjunctive constraints are created first, then filled in by index, so each keeps its
    // source index.
    if (const int32_t r = ZLM_appenddjcs(dst(), numdjc)) return r;
    for (int64_t k = 0; k < numdjc; ++k)
      if (const int32_t r = djc(k)) return r;
    return ZLM_RES_OK;
  }

  // barC's nonzero terms as entries of one row.
  int32_t barcrow(int64_t row, bool *any)
  {
    int64_t nz = 0;
    *any = false;
    if (const int32_t r = ZLM_getnumbarcnz(src, &nz)) return r;
    zlm12_vector<int64_t> idx(static_cast<size_t>(nz));
    if (nz > 0)
      if (const int32_t r = ZLM_getbarcsparsity(src, nz, &nz, idx.data())) return r;
    zlm12_vector<int64_t> rowsof, ptr, num, terms;
    zlm12_vector<int32_t> barvars;
    zlm12_vector<double> weights;
    for (int64_t k = 0; k < nz; ++k) {
      int64_t count = 0;
      if (const int32_t r = ZLM_getbarcidxinfo(src, idx[k], &count)) return r;
      if (count <= 0) continue;
      int32_t j = 0;
      const size_t at = terms.size();
      terms.resize(at + static_cast<size_t>(count));
      weights.resize(at + static_cast<size_t>(count));
      // Both arrays are resized before their addresses are taken, and count is written again by
      // this call, so num gets the count actually read.
      if (const int32_t r = ZLM_getbarcidx(src, idx[k], count, &j, &count, terms.data() + at,
                                           weights.data() + at))
        return r;
      rowsof.push_back(row);
      barvars.push_back(j);
      ptr.push_back(static_cast<int64_t>(at));
      num.push_back(count);
    }
    *any = !rowsof.empty();
    // The probing call stops here, before the new task is touched.
    if (row < 0 || !*any) return ZLM_RES_OK;
    // Entry e uses num[e] terms starting at ptr[e]. Two entries with 2 and 3 terms have ptr = 0, 2
    // and num = 2, 3 over five terms in all.
    return ZLM_putafebarfentrylist(
        dst(), static_cast<int64_t>(rowsof.size()), rowsof.data(), barvars.data(), num.data(),
        ptr.data(), static_cast<int64_t>(terms.size()), terms.data(), weights.data());
  }

  int32_t objective()
  {
    int32_t sense = ZLM_OBJECTIVE_SENSE_MINIMIZE;
    // The sense is copied before the early return below, so the new task has it even when no
    // objective row is made.
    if (const int32_t r = ZLM_getobjsense(src, &sense)) return r;
    if (const int32_t r = ZLM_putobjsense(dst(), sense)) return r;
    const int32_t n = zlm12_numvar(src);
    zlm12_vector<double> c(static_cast<size_t>(n));
    double cfix = 0.0;
    if (n > 0)
      if (const int32_t r = ZLM_getc(src, c.data())) return r;
    if (const int32_t r = ZLM_getcfix(src, &cfix)) return r;
    zlm12_vector<int32_t> vars;
    zlm12_vector<double> vals;
    for (int32_t j = 0; j < n; ++j)
      if (nonzero(c[j])) {
        vars.push_back(j);
        vals.push_back(c[j]);
      }
    bool barc = false;
    // Asked before any row is appended, because semidefinite terms alone are enough to need the
    // row.
    if (const int32_t r = barcrow(-1, &barc)) return r;
    if (!nonzero(cfix) && vars.empty() && !barc) return ZLM_RES_OK;
    // The count before the append is the index of the row about to be made. Without a row,
    // out->objective_row keeps the value set by zlm12_convert_classic.
    const int64_t row = zlm12_numrow(dst());
    if (const int32_t r = ZLM_appendafes(dst(), 1)) return r;
    out->objective_row = row;
    if (nonzero(cfix))
      if (const int32_t r = ZLM_putafeg(dst(), row, cfix)) return r;
    if (!vars.empty())
      if (const int32_t r = ZLM_putafefrow(dst(), row, static_cast<int32_t>(vars.size()),
                                           vars.data(), vals.data()))
        return r;
    return barcrow(row, &barc);
  }

  // The rows of the classic constraints from row b0 on, with barA.
  int32_t conrows(int32_t k, int64_t b0)
  {
    int64_t nnz = 0;
    if (const int32_t r = ZLM_getnumanz64(src, &nnz)) return r;
    zlm12_vector<int64_t> ptrb(static_cast<size_t>(k)), ptre(static_cast<size_t>(k));
    zlm12_vector<int32_t> sub(static_cast<size_t>(nnz));
    zlm12_vector<double> val(static_cast<size_t>(nnz));
    if (const int32_t r =
            ZLM_getarowslice64(src, 0, k, nnz, ptrb.data(), ptre.data(), sub.data(), val.data()))
      return r;
    if (const int32_t r = ZLM_appendafes(dst(), k)) return r;
    zlm12_vector<int64_t> rowsof(static_cast<size_t>(k));
    zlm12_vector<int32_t> counts(static_cast<size_t>(k));
    for (int32_t i = 0; i < k; ++i) {
      rowsof[i] = b0 + i;
      // The source gives start and end of each row, the new task wants start and length. Starts 0,
      // 2 and ends 2, 5 give counts 2, 3, and ptrb is passed on as it is.
      counts[i] = static_cast<int32_t>(ptre[i] - ptrb[i]);
    }
    if (const int32_t r = ZLM_putafefrowlist(dst(), k, rowsof.data(), counts.data(), ptrb.data(),
                                             nnz, sub.data(), val.data()))
      return r;
    int64_t numbara = 0;
    if (const int32_t r = ZLM_getnumbaranz(src, &numbara)) return r;
    if (numbara == 0) return ZLM_RES_OK;
    zlm12_vector<int64_t> idx(static_cast<size_t>(numbara));
    if (const int32_t r = ZLM_getbarasparsity(src, numbara, &numbara, idx.data())) return r;
    for (int64_t t = 0; t < numbara; ++t) {
      int64_t num = 0;
      if (const int32_t r = ZLM_getbaraidxinfo(src, idx[t], &num)) return r;
      if (num <= 0) continue;
      int32_t i = 0, j = 0;
      zlm12_vector<int64_t> terms(static_cast<size_t>(num));
      zlm12_vector<double> weights(static_cast<size_t>(num));
      if (const int32_t r =
              ZLM_getbaraidx(src, idx[t], num, &i, &j, &num, terms.data(), weights.data()))
        return r;
      // i comes from the source and numbers a classic constraint, so it is shifted to its row:
      // with b0 = 10, constraint 2 writes to row 12. The matrix variable j and the term indexes
      // need no shift.
      if (const int32_t r =
              ZLM_putafebarfentry(dst(), b0 + i, j, num, terms.data(), weights.data()))
        return r;
    }
    return ZLM_RES_OK;
  }

  // One constraint over row - b in a cached linear domain, named when the
  // classic constraint is.
  int32_t boundcon(int32_t type, int64_t row, double b, const std::string &name)
  {
    int64_t d = 0;
    if (const int32_t r = cached(type, &d)) return r;
    // Taken before the append, so it is the index of the new constraint, which the naming call
    // below needs.
    const int64_t acc = zlm12_numcon(dst());
    if (const int32_t r = ZLM_appendacc(dst(), d, 1, &row, &b)) return r;
    return name.empty() ? ZLM_RES_OK : ZLM_putaccname(dst(), acc, name.c_str());
  }

  // A name that cannot be read is treated as no name, so here, unlike in copyname, an error code
  // is not passed on.
  std::string conname(int32_t i)
  {
    int32_t n = 0;
    if (ZLM_getconnamelen(src, i, &n) != ZLM_RES_OK || n <= 0) return std::string();
    std::string name(static_cast<size_t>(n) + 1, '\0');
    if (ZLM_getconname(src, i, n + 1, name.data()) != ZLM_RES_OK) return std::string();
    name.resize(static_cast<size_t>(n));
    return name;
  }

  int32_t classic()
  {
    int32_t k = 0;
    ZLM_getnumcon(src, &k);
    if (k <= 0) return ZLM_RES_OK;
    // Read after the objective step, so the classic rows follow the objective row if there is one.
    const int64_t b0 = zlm12_numrow(dst());
    if (const int32_t r = conrows(k, b0)) return r;
    for (int32_t i = 0; i < k; ++i) {
      int32_t key = 0;
      double bl = 0.0, bu = 0.0;
      if (const int32_t r = ZLM_getconbound(src, i, &key, &bl, &bu)) return r;
      const std::string name = conname(i);
      const std::string tag = "con" + std::to_string(i);
      const int64_t row = b0 + i;
      int32_t r = ZLM_RES_OK;
      // The bound goes into b, and the domain gives the direction: a row with upper bound 7
      // becomes row - 7 in RMINUS. An unnamed constraint passes an empty string, so boundcon sets
      // no name instead of a bare "con4-".
      switch (key) {
        case ZLM_BK_LO:
          r = boundcon(ZLM_DOMAIN_RPLUS, row, bl, name.empty() ? "" : tag + "-" + name);
          break;
        case ZLM_BK_UP:
          r = boundcon(ZLM_DOMAIN_RMINUS, row, bu, name.empty() ? "" : tag + "-" + name);
          break;
        case ZLM_BK_FX:
          r = boundcon(ZLM_DOMAIN_RZERO, row, bl, name.empty() ? "" : tag + "-" + name);
          break;
        case ZLM_BK_FR:
          // A free constraint has no bound to subtract, but still gets its constraint, over the
          // whole line.
          r = boundcon(ZLM_DOMAIN_R, row, 0.0, name.empty() ? "" : tag + "-" + name);
          break;
        // Whatever is not one of the four keys above is handled as a range: two constraints on the
        // same row, lower bound first, the second made only if the first succeeded.
        default:
          r = boundcon(ZLM_DOMAIN_RPLUS, row, bl, name.empty() ? "" : tag + "-lb-" + name);
          if (r == ZLM_RES_OK)
            r = boundcon(ZLM_DOMAIN_RMINUS, row, bu, name.empty() ? "" : tag + "-ub-" + name);
          break;
      }
      if (r != ZLM_RES_OK) return r;
    }
    return ZLM_RES_OK;
  }

  // The constraints of a legacy cone over rows b0 .. b0 + n - 1.
  int32_t conecons(int32_t type, double alpha, int64_t n, int64_t b0)
  {
    int64_t d = 0;
    int32_t r = ZLM_RES_OK;
    switch (type) {
      case ZLM_CT_QUAD: r = ZLM_appendquadraticconedomain(dst(), n, &d); break;
      case ZLM_CT_RQUAD: r = ZLM_appendrquadraticconedomain(dst(), n, &d); break;
      case ZLM_CT_PEXP: r = ZLM_appendprimalexpconedomain(dst(), &d); break;
      case ZLM_CT_DEXP: r = ZLM_appenddualexpconedomain(dst(), &d); break;
      case ZLM_CT_PPOW:
      // A legacy power cone stores one exponent, while the domain takes two weights: alpha = 0.3
      // gives 0.3 and 0.7.
      case ZLM_CT_DPOW: r = power(type == ZLM_CT_PPOW, n, {alpha, 1.0 - alpha}, &d); break;
      default: {
        // For the remaining type, the zero cone, the shared one-dimensional domain is listed n
        // times, so each of the n consecutive rows gets its own constraint. This branch returns
        // itself, as the append at the end makes one constraint of dimension n.
        if (const int32_t c = cached(ZLM_DOMAIN_RZERO, &d)) return c;
        const zlm12_vector<int64_t> doms(static_cast<size_t>(n), d);
        return ZLM_appendaccsseq(dst(), n, doms.data(), n, b0, nullptr);
      }
    }
    if (r != ZLM_RES_OK) return r;
    return ZLM_appendaccseq(dst(), d, n, b0, nullptr);
  }

  int32_t cones()
  {
    int32_t numcone = 0;
    ZLM_getnumcone(src, &numcone);
    for (int32_t k = 0; k < numcone; ++k) {
      int32_t type = 0, n = 0;
      double alpha = 0.0;
      if (const int32_t r = ZLM_getconeinfo(src, k, &type, &alpha, &n)) return r;
      // The member count from ZLM_getconeinfo sizes the buffer before ZLM_getcone fills it.
      zlm12_vector<int32_t> members(static_cast<size_t>(n));
      if (const int32_t r = ZLM_getcone(src, k, &type, &alpha, &n, members.data())) return r;
      const int64_t b0 = zlm12_numrow(dst());
      if (const int32_t r = ZLM_appendafes(dst(), n)) return r;
      // Constraints are stated over rows, not variables, so each member gets a row holding just
      // that variable with coefficient 1, in member order, since the position in a cone matters.
      for (int32_t j = 0; j < n; ++j)
        if (const int32_t r = ZLM_putafefentry(dst(), b0 + j, members[j], 1.0)) return r;
      // The counts before and after show which constraints conecons made, whatever the cone type.
      // A zero cone of 3 members might move the count from 8 to 11, and constraints 8, 9 and 10
      // then all take the cone's name.
      const int64_t first = zlm12_numcon(dst());
      if (const int32_t r = conecons(type, alpha, n, b0)) return r;
      const int64_t last = zlm12_numcon(dst());
      for (int64_t acc = first; acc < last; ++acc)
        if (const int32_t r = copyname(k, acc, ZLM_getconenamelen, ZLM_getconename, ZLM_putaccname))
          return r;
    }
    return ZLM_RES_OK;
  }

  int32_t parameters()
  {
    // The loop counters serve directly as parameter numbers, so the counts in the parameter table
    // must match the library's numbering from 0.
    for (int32_t k = 0; k < ZOLMAPARAM_NUM_INT; ++k) {
      int32_t v = 0;
      if (const int32_t r = ZLM_getintparam(src, k, &v)) return r;
      if (const int32_t r = ZLM_putintparam(dst(), k, v)) return r;
    }
    for (int32_t k = 0; k < ZOLMAPARAM_NUM_DOU; ++k) {
      double v = 0.0;
      if (const int32_t r = ZLM_getdouparam(src, k, &v)) return r;
      if (const int32_t r = ZLM_putdouparam(dst(), k, v)) return r;
    }
    return ZLM_RES_OK;
  }

  int32_t run()
  {
    // The order matters. Domains come before the constraints that use them, matrices and variables
    // before the rows, and the source rows before anything else that appends rows, so that their
    // indexes carry over. The first step to return a nonzero code ends the loop.
    for (int32_t (converter::*step)() :
         {&converter::domains, &converter::symmats, &converter::variables, &converter::barvariables,
          &converter::rows, &converter::accs, &converter::djcs, &converter::objective,
          &converter::classic, &converter::cones, &converter::parameters})
      if (const int32_t r = (this->*step)()) return r;
    return ZLM_RES_OK;
  }
};

}  // namespace

int32_t zlm12_convert_classic(ZLMtask_t owner, ZLMtask_t source, int64_t objrow,
                              zlm12_conversion *out)
{
  *out = zlm12_conversion();
  out->objective_row = objrow;
  // There is no new task to report on if this fails, so the error is reported on the owner.
  if (ZLM_makeemptytask(nullptr, &out->task) != ZLM_RES_OK)
    return resreport_err_space(__FILE__, __LINE__, owner);
  // Set before the first conversion step, so that messages from every step reach the owner.
  ZLM_putresponsefunc(out->task, zlm12_forward_response, owner);
  converter c{source, out, {}, {}, {}};
  const int32_t r = c.run();
  // After a failure, other fields of out may still hold indexes into the deleted task, so out is
  // meaningful only when ZLM_RES_OK is returned. On success the new task stays in out for the
  // caller.
  if (r != ZLM_RES_OK) ZLM_deletetask(&out->task);
  return r;
}
