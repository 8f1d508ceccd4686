// Statistics files: comma-separated rows that collect a batch of runs into
// one table, each starting with the tags ZLM_SPAR_STAT_NAME and
// ZLM_SPAR_STAT_KEY. The termination file holds the termination word of a
// run, the information-item file the value of every public and private item
// (wide form for a ".csv" name, else one line per item, gzip-compressed when
// ZLM_IPAR_COMPRESS_STATFILE is 1), the solution file the key figures of
// every defined solution. Files are text files (newlines as CR LF). A write
// error stops the following writes of the file; once the file is closed it
// is returned as ZLM_RES_ERR_FILE_WRITE, in place of the writer's result.
#include <fmt/format.h>

#include <cstring>
#include <string>
#include <vector>

#include "cpub/sysfile.h"
#include "zolma.h"
#include "zolma/formats/zolmaio.h"
#include "zolma/messages/constnames.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmadiag.h"
#include "zolma/zolmaerror.h"
#include "zolma/zolmainfo.h"
#include "zolma/zolmatask.h"

namespace {

// One open statistics file; closed when it goes out of scope.
class StatFile {
public:
  StatFile(zlmtaskt *task, const char *name, int32_t compress, int32_t *result)
  {
    *result = zolmaio_openoutfile(task, name, 1, 0, 1, 0, compress, 9, &file_);
  }
  ~StatFile()
  {
    if (file_) sysfile_close(&file_);
  }
  StatFile(const StatFile &) = delete;
  StatFile &operator=(const StatFile &) = delete;

  template <class... Args>
  void put(fmt::format_string<Args...> format, Args &&...args)
  {
    buffer_.clear();
    fmt::format_to(std::back_inserter(buffer_), format, std::forward<Args>(args)...);
    sysfile_writestatus(file_, buffer_.size(), buffer_.data(), &status_);
  }
  void newline() { sysfile_putnewline(file_, &status_); }
  // Closes the file: the first failure of its writes, its flush or its
  // close, or 0.
  int32_t close()
  {
    const int32_t closed = sysfile_close(&file_);
    return status_ != 0 ? status_ : closed;
  }

private:
  sysfilet *file_ = nullptr;
  int32_t status_ = 0;
  fmt::memory_buffer buffer_;
};

struct Tags {
  std::string name, key;
  explicit Tags(zlmtaskt *task)
      : name(zolmadiag_strparam(task, ZLM_SPAR_STAT_NAME)), key(zolmadiag_strparam(task, ZLM_SPAR_STAT_KEY))
  {
  }
};

// The groups of information items in file order.
struct Group {
  const char *prefix;
  int32_t count;
  const char *(*name)(int32_t);
  int kind;  // 0 double, 1 integer, 2 64-bit
  bool priv;
};

const Group kGroups[] = {
    {"DINF_", ZOLMA_NUM_DINF, constnames_dinfitem_name, 0, false},
    {"IINF_", ZOLMA_NUM_IINF, constnames_iinfitem_name, 1, false},
    {"LIINF_", ZOLMA_NUM_LIINF, constnames_liinfitem_name, 2, false},
    {"DINF_PRIVATE_", ZOLMA_NUM_DINF_PRIVATE, constnames_dinfprivate_name, 0, true},
    {"IINF_PRIVATE_", ZOLMA_NUM_IINF_PRIVATE, constnames_iinfprivate_name, 1, true},
    {"LIINF_PRIVATE_", ZOLMA_NUM_LIINF_PRIVATE, constnames_liinfprivate_name, 2, true},
};

double dvalue(zlmtaskt *task, const Group &g, int32_t k)
{
  return g.priv ? zolmainfo_getdinfprivate(task, k) : zolmainfo_getdinf(task, k);
}
int64_t ivalue(zlmtaskt *task, const Group &g, int32_t k)
{
  if (g.kind == 1) return g.priv ? zolmainfo_getiinfprivate(task, k) : zolmainfo_getiinf(task, k);
  return g.priv ? zolmainfo_getliinfprivate(task, k) : zolmainfo_getliinf(task, k);
}

const char *statusword(int32_t solsta)
{
  switch (solsta) {
    case ZLM_SOL_STA_OPTIMAL:
    case ZLM_SOL_STA_INTEGER_OPTIMAL: return "OPTIMAL";
    case ZLM_SOL_STA_PRIM_FEAS:
    case ZLM_SOL_STA_PRIM_AND_DUAL_FEAS: return "FEASIBLE";
    case ZLM_SOL_STA_PRIM_INFEAS_CER: return "PRIMAL_INFEASIBLE_CERTIFICATE";
    case ZLM_SOL_STA_DUAL_INFEAS_CER: return "DUAL_INFEASIBLE_CERTIFICATE";
    case ZLM_SOL_STA_PRIM_ILLPOSED_CER: return "PRIMAL_ILLPOSED_CERTIFICATE";
    case ZLM_SOL_STA_DUAL_ILLPOSED_CER: return "DUAL_ILLPOSED_CERTIFCATE";
    default: return "UNKNOWN";  // also a dual feasible solution: its primal side is not
  }
}

// One row of the solution file; the code of its dual queries.
int32_t solutionrow(zlmtaskt *task, StatFile &f, const Tags &tags, int32_t id, int32_t whichsol)
{
  static const char *const kTypes[] = {"itr", "bas", "itg"};
  int32_t sense = 0, solsta = 0;
  ZLM_getobjsense(task, &sense);
  ZLM_getsolsta(task, whichsol, &solsta);
  f.put("{:s},{:s}", tags.name, tags.key);
  f.put(",{:d},{:s}", id, kTypes[whichsol]);
  f.put(",{:s}", sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? "max" : "min");
  f.put(",{:s}", statusword(solsta));
  double p[8] = {0}, d[6] = {0};
  const int32_t rp = ZLM_getsolutioninfonew(task, whichsol, &p[0], &p[1], &p[2], &p[3], &p[4],
                                            &p[5], &p[6], &p[7], &d[0], &d[1], &d[2], &d[3], &d[4],
                                            &d[5]);
  if (rp == 0) {
    for (const double v : p) f.put(",{:e}", v);
    double n[3] = {0};
    if (ZLM_getprimalsolutionnorms(task, whichsol, &n[0], &n[1], &n[2]) == 0)
      for (const double v : n) f.put(",{:e}", v);
    else
      f.put(",,,");
  } else {
    f.put(",,,,,,,,");
    f.put(",,,");
  }
  int32_t r = rp;
  if (rp == 0) {
    for (const double v : d) f.put(",{:e}", v);
    double n[7] = {0};
    r = ZLM_getdualsolutionnorms(task, whichsol, &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6]);
    if (r == 0)
      for (const int k : {0, 3, 4, 5, 6}) f.put(",{:e}", n[k]);
    else
      f.put(",,,,,");
  } else {
    f.put(",,,,,,");
    f.put(",,,,,");
  }
  f.newline();
  return r;
}

// The frame of the three writers: the task check, the file opened (its
// failure returned at once), the tags read, the rows written, the file
// closed in every case. A file that did not take all its bytes gives
// ZLM_RES_ERR_FILE_WRITE.
template <class Rows>
int32_t statfile(zlmtaskt *task, const char *filename, int32_t compress, Rows rows)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return zolmaerror_guard(task, [&] {
    int32_t r = 0;
    StatFile f(task, filename, compress, &r);
    if (r) return r;
    const Tags tags(task);
    r = rows(f, tags);
    if (f.close() != 0) return resreport_err_file_write(__FILE__, __LINE__, task, filename);
    return r;
  });
}

}  // namespace

ZLMrescodee ZLM_writetermination(ZLMtask_t task, const char *filename, ZLMrescodee response)
{
  return statfile(task, filename, ZLM_COMPRESS_NONE, [&](StatFile &f, const Tags &tags) {
    f.put("{:s},{:s},{:s}", "name", "run", "termination");
    f.newline();
    const char *word = response == ZLM_RES_OK              ? "OK"
                       : response == ZLM_RES_TRM_MAX_TIME ? "MAXTIME"
                                                           : "UNKNOWN";
    f.put("{:s},{:s},{:s}", tags.name, tags.key, word);
    return 0;
  });
}

ZLMrescodee ZLM_writestat(ZLMtask_t task, const char *filename)
{
  const size_t len = filename ? std::strlen(filename) : 0;
  const bool wide = len >= 4 && std::strcmp(filename + len - 4, ".csv") == 0;
  int32_t compress = 0;
  if (task) ZLM_getintparam(task, ZLM_IPAR_COMPRESS_STATFILE, &compress);
  const int32_t kind = !wide && compress == 1 ? ZLM_COMPRESS_GZIP : ZLM_COMPRESS_NONE;
  return statfile(task, filename, kind, [&](StatFile &f, const Tags &tags) {
    if (wide) {
      f.put("{:s},{:s}", "name", "run");
      for (const Group &g : kGroups)
        for (int32_t k = 0; k < g.count; ++k) f.put(",{:s}{:s}{:s}", "ZLM_", g.prefix, g.name(k));
      f.newline();
      f.put("{:s},{:s}", tags.name, tags.key);
      for (const Group &g : kGroups)
        for (int32_t k = 0; k < g.count; ++k) {
          if (g.kind == 0)
            f.put(",{:g}", dvalue(task, g, k));
          else
            f.put(",{:d}", ivalue(task, g, k));
        }
      f.newline();
    } else {
      for (const Group &g : kGroups)
        for (int32_t k = 0; k < g.count; ++k) {
          if (g.kind == 0)
            f.put("{:s},{:s},{:s}{:s}{:s},{:.16g}", tags.name, tags.key, "ZLM_", g.prefix,
                  g.name(k), dvalue(task, g, k));
          else
            f.put("{:s},{:s},{:s}{:s}{:s},{:d}", tags.name, tags.key, "ZLM_", g.prefix, g.name(k),
                  ivalue(task, g, k));
          f.newline();
        }
    }
    return 0;
  });
}

ZLMrescodee ZLM_writesolutionstat(ZLMtask_t task, const char *filename)
{
  return statfile(task, filename, ZLM_COMPRESS_NONE, [&](StatFile &f, const Tags &tags) {
    static const char *const kColumns[] = {
        "name",      "run",          "id",           "type",     "objsense",  "status",
        "p_obj",     "p_con",        "p_var",        "p_barvar", "p_conic",   "p_acc",
        "p_djc",     "p_itg",        "p_nrm_con",    "p_nrm_var", "p_nrm_barvar", "d_obj",
        "d_con",     "d_var",        "d_barvar",     "d_conic",  "d_acc",     "d_nrm_y",
        "d_nrm_l",   "d_nrm_u",      "d_nrm_conic",  "d_nrm_barvar"};
    for (size_t k = 0; k < std::size(kColumns); ++k) {
      if (k > 0) f.put("{:s}", ",");
      f.put("{:s}", kColumns[k]);
    }
    f.newline();
    int32_t id = 0, result = 0;
    for (const int32_t s : {ZLM_SOL_ITR, ZLM_SOL_BAS, ZLM_SOL_ITG}) {
      ZLMbooleant defined = 0;
      ZLM_solutiondef(task, s, &defined);
      if (!defined) continue;
      result = solutionrow(task, f, tags, id++, s);
    }
    return result;
  });
}
