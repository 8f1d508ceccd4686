// The log-message catalogue: the numbered progress messages of the library,
// one routine per message, each with its fixed text (fmt replacement fields),
// its gate and its argument list. Every message goes to the task's message
// channel (which feeds the log channel) through a 256-character staging
// buffer straight into the channel's line buffer.
//
// A message is written only when its gate is open: ZLM_IPAR_LOG > 0 (three
// simplex size messages skip this test) and its area parameter above its
// threshold, the task ready for log output, and a file or function linked to
// the message or the log channel. Nothing is formatted otherwise. No routine
// reports anything or raises: a closed gate, a failed channel and a memory
// failure all end in silence.
//
// Parameters are named after the replacement field they fill: w<k> a width
// (its absolute value is used, so printf-style negative widths serve), d<k>
// decimals, n<k> a count, v<k> a real value, s<k> a text (null reads as "").
#ifndef ZOLMA_ZOLMA_LOGMSG_H
#define ZOLMA_ZOLMA_LOGMSG_H

#include <cstdint>

#include <fmt/format.h>

#include "cpub/gio.h"

struct zlmtaskt;

// ---- The sink -------------------------------------------------------------------

// The staging buffer of one message: 256 characters on the stack, passed on
// to the line buffer each time it fills (logmsg_stagegrow) and once at the
// end (logmsg_stageflush).
class logmsg_stage final : public fmt::detail::buffer<char> {
public:
  static constexpr size_t CAPACITY = 256;
  explicit logmsg_stage(ZLM::IO::BufferedWriter &line) noexcept
      : fmt::detail::buffer<char>(data_, 0, CAPACITY), line_(&line)
  {}
  ZLM::IO::BufferedWriter &line() const noexcept { return *line_; }

protected:
  void grow(size_t) override;

private:
  ZLM::IO::BufferedWriter *line_;
  char data_[CAPACITY];
};

void logmsg_stagegrow(logmsg_stage &stage);
void logmsg_stageflush(logmsg_stage &stage);

// Formats one message into the line buffer of a channel: every line end
// passes the line buffer on to the channel's outputs; text after the last
// line end stays buffered. Characters meeting a closed or failed line buffer
// are dropped. Raises std::bad_alloc and the stream errors of the outputs.
ZLM::IO::BufferedWriter &logmsg_vformat(ZLM::IO::BufferedWriter &line, fmt::string_view format,
                                        fmt::format_args args);

// The test shared by every message after its parameter gate: the task is
// ready for log output and the message or log channel has an output.
bool logmsg_canwrite(const zlmtaskt *task);
// Formats into the task's message channel through the sink; every failure is
// dropped. The caller has tested the gates.
void logmsg_vwrite(zlmtaskt *task, fmt::string_view format, fmt::format_args args);

// ---- The catalogue ------------------------------------------------------------------

enum logmsg_id : int32_t {
  LOGMSG_OPENFILE,
  LOGMSG_EXPANDMAXNUMVAR,
  LOGMSG_EXPANDMAXNUMBARVAR,
  LOGMSG_EXPANDMAXNUMCON,
  LOGMSG_EXPANDMAXNUMCONE,
  LOGMSG_EXPANDMAXNUMANZ,
  LOGMSG_BISUMMARY,
  LOGMSG_OPTIMIZERSUMMARY,
  LOGMSG_SIMPLEXFORM,
  LOGMSG_SIMPLEXCONSTRAINTS,
  LOGMSG_SIMPLEXVARIABLES,
  LOGMSG_OPTIMIZERCONSTRAINTS,
  LOGMSG_OPTIMIZERCONES,
  LOGMSG_OPTIMIZERSCALARVARS,
  LOGMSG_OPTIMIZERSDVARS,
  LOGMSG_OPTIMIZERSTARTED,
  LOGMSG_OPTIMIZERTERMINATED,
  LOGMSG_INTPNTSTARTED,
  LOGMSG_INTPNTSOLSTA,
  LOGMSG_INTPNTTERMINATED,
  LOGMSG_INTPNTSETUPSTARTED,
  LOGMSG_INTPNTSETUPTERMINATED,
  LOGMSG_INTPNTHEADER,
  LOGMSG_INTPNTROW,
  LOGMSG_PRECISION,
  LOGMSG_PRECISION2,
  LOGMSG_BISTARTED,
  LOGMSG_BITERMINATED,
  LOGMSG_BIINITSTARTED,
  LOGMSG_BIINITTERMINATED,
  LOGMSG_BIPRIMALSTARTED,
  LOGMSG_BIPRIMALPUSHES,
  LOGMSG_BIPRIMALTERMINATED,
  LOGMSG_BIDUALSTARTED,
  LOGMSG_BIDUALPUSHES,
  LOGMSG_BIDUALTERMINATED,
  LOGMSG_ROW_LABELTIME,
  LOGMSG_ROW_SIXCOLS,
  LOGMSG_CELL_LABEL,
  LOGMSG_ROW_SEVENCOLS,
  LOGMSG_CELL_LABELFIXED,
  LOGMSG_CELL_EXP,
  LOGMSG_CELL_TEXT,
  LOGMSG_CELL_FIXEDEOL,
  LOGMSG_PRIMALREOPTSTARTED,
  LOGMSG_PRIMALREOPTTERMINATED,
  LOGMSG_DUALREOPTSTARTED,
  LOGMSG_DUALREOPTTERMINATED,
  LOGMSG_REOPTSTARTED,
  LOGMSG_REOPTTERMINATED,
  LOGMSG_DUALIZERSTARTED,
  LOGMSG_DUALIZERTERMINATED,
  LOGMSG_UNDUALIZINGSTARTED,
  LOGMSG_UNDUALIZINGTERMINATED,
  LOGMSG_BIUNDUAL,
  LOGMSG_BIUNDUALINITSTARTED,
  LOGMSG_BIUNDUALINITTERMINATED,
  LOGMSG_BIUNDUALPRIMALSTARTED,
  LOGMSG_BIUNDUALPRIMALTERMINATED,
  LOGMSG_BIUNDUALDUALSTARTED,
  LOGMSG_BIUNDUALDUALTERMINATED,
  LOGMSG_BIUNDUALOPTSTARTED,
  LOGMSG_BIUNDUALOPTTERMINATED,
  LOGMSG_FOLDINGSTARTED,
  LOGMSG_FOLDINGFACTOR,
  LOGMSG_NOFOLDING,
  LOGMSG_FOLDINGTERMINATED,
  LOGMSG_UNFOLDINGSTARTED,
  LOGMSG_UNFOLDINGTERMINATED,
  LOGMSG_ELIMINATORSTARTED,
  LOGMSG_ELIMINATORTERMINATED,
  LOGMSG_LINDEPSTARTED,
  LOGMSG_LINDEPRESULT,
  LOGMSG_LINDEPTERMINATED,
  LOGMSG_SIMPLEXSTARTED,
  LOGMSG_SIMPLEXSIZE,
  LOGMSG_SIMPLEXROW,
  LOGMSG_HOTSTART,
  LOGMSG_SIMPLEXSOLSTA,
  LOGMSG_SIMPLEXTERMINATED,
  LOGMSG_PRESOLVESTARTED,
  LOGMSG_PRESOLVETERMINATED,
  LOGMSG_CELL_LABEL2,
  LOGMSG_CELL_LABEL3,
  LOGMSG_CELL_EXP2,
  LOGMSG_CELL_LABEL4,
  LOGMSG_CELL_FIXEDEOL2,
  LOGMSG_QTOCONICSTARTED,
  LOGMSG_QTOCONICTERMINATED,
  LOGMSG_CONICREFORMSTARTED,
  LOGMSG_CONICREFORMTERMINATED,
  LOGMSG_REPAIRSTARTED,
  LOGMSG_REPAIRTERMINATED,
  LOGMSG_REPAIRINGBOUNDS,
  LOGMSG_REPAIRCONFX,
  LOGMSG_REPAIRCONLO,
  LOGMSG_REPAIRCONUP,
  LOGMSG_REPAIRVARFX,
  LOGMSG_REPAIRVARLO,
  LOGMSG_REPAIRVARUP,
  LOGMSG_REPAIRPENALTYOBJ,
  LOGMSG_READINGSTARTED,
  LOGMSG_READINGTERMINATED,
  LOGMSG_WRITINGSTARTED,
  LOGMSG_WRITINGTERMINATED,
  LOGMSG_ERRORATLINEPOS,
  LOGMSG_BIOPTSTARTED,
  LOGMSG_BIOPTTERMINATED,
  LOGMSG_BIUNFOLD,
  LOGMSG_BIUNFOLDINITSTARTED,
  LOGMSG_BIUNFOLDINITTERMINATED,
  LOGMSG_BIUNFOLDPRIMALSTARTED,
  LOGMSG_BIUNFOLDPRIMALTERMINATED,
  LOGMSG_BIUNFOLDDUALSTARTED,
  LOGMSG_BIUNFOLDDUALTERMINATED,
  LOGMSG_BIUNFOLDOPTSTARTED,
  LOGMSG_BIUNFOLDOPTTERMINATED,
  LOGMSG_PDSIMPLEXSTARTED,
  LOGMSG_PDSIMPLEXHEADER,
  LOGMSG_PDSIMPLEXROW,
  LOGMSG_PDSIMPLEXTERMINATED,
  LOGMSG_CONCURRENTSTARTED,
  LOGMSG_CONCURRENTTERMINATED,
  LOGMSG_COUNT
};

// One message of the catalogue: its gate and its text.
struct logmsg_entry {
  logmsg_id id;
  const char *name;  // the routine's name without "logmsg_"
  bool needlog;      // ZLM_IPAR_LOG > 0 is part of the gate
  int32_t area;      // integer parameter of the message's area, or -1
  int32_t above;     // the area parameter must exceed this
  const char *text;
};

const logmsg_entry &logmsg_catalogue(logmsg_id id);
// Whether the parameter gate of a message is open on the task.
bool logmsg_gateopen(const zlmtaskt *task, logmsg_id id);

void logmsg_openfile(zlmtaskt *task, const char *s0);
void logmsg_expandmaxnumvar(zlmtaskt *task, int64_t n0, int64_t n1);
void logmsg_expandmaxnumbarvar(zlmtaskt *task, int64_t n0, int64_t n1);
void logmsg_expandmaxnumcon(zlmtaskt *task, int64_t n0, int64_t n1);
void logmsg_expandmaxnumcone(zlmtaskt *task, int64_t n0, int64_t n1);
void logmsg_expandmaxnumanz(zlmtaskt *task, int64_t n0, int64_t n1);
void logmsg_bisummary(zlmtaskt *task, int32_t w0, const char *s1, int32_t w2, int32_t d3, double v4,
                      int32_t w5, int64_t n6, int32_t w7, int32_t d8, double v9, int32_t w10,
                      int64_t n11, int32_t w12, int32_t d13, double v14, int32_t w15, int64_t n16,
                      int32_t w17, int32_t d18, double v19, int32_t w20, int64_t n21, int32_t w22,
                      int32_t d23, double v24);
void logmsg_optimizersummary(zlmtaskt *task, int32_t w0, const char *s1, int32_t w2, int32_t d3,
                             double v4, int32_t w5, int32_t n6, int32_t w7, int32_t d8, double v9,
                             int32_t w10, int32_t n11, int32_t w12, int32_t d13, double v14,
                             int32_t w15, int32_t n16, int32_t w17, int32_t d18, double v19);
void logmsg_simplexform(zlmtaskt *task, int32_t w0, const char *s1);
void logmsg_simplexconstraints(zlmtaskt *task, int32_t w0, int32_t n1);
void logmsg_simplexvariables(zlmtaskt *task, int32_t w0, int32_t n1);
void logmsg_optimizerconstraints(zlmtaskt *task, int32_t w0, int32_t n1);
void logmsg_optimizercones(zlmtaskt *task, int32_t w0, int32_t n1);
void logmsg_optimizerscalarvars(zlmtaskt *task, int32_t w0, int32_t n1, int32_t w2, int32_t n3);
void logmsg_optimizersdvars(zlmtaskt *task, int32_t w0, int32_t n1, int32_t w2, int64_t n3);
void logmsg_optimizerstarted(zlmtaskt *task);
void logmsg_optimizerterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2);
void logmsg_intpntstarted(zlmtaskt *task);
void logmsg_intpntsolsta(zlmtaskt *task, const char *s0);
void logmsg_intpntterminated(zlmtaskt *task, int32_t d0, double v1);
void logmsg_intpntsetupstarted(zlmtaskt *task);
void logmsg_intpntsetupterminated(zlmtaskt *task, int32_t d0, double v1);
void logmsg_intpntheader(zlmtaskt *task, int32_t w0, const char *s1, int32_t w2, const char *s3,
                         int32_t w4, const char *s5, int32_t w6, const char *s7, int32_t w8,
                         const char *s9, int32_t w10, const char *s11, int32_t w12, const char *s13,
                         int32_t w14, const char *s15, int32_t w16, const char *s17);
void logmsg_intpntrow(zlmtaskt *task, int32_t w0, int32_t n1, int32_t w2, int32_t d3, double v4,
                      int32_t w5, int32_t d6, double v7, int32_t w8, int32_t d9, double v10,
                      int32_t w11, int32_t d12, double v13, int32_t w14, int32_t d15, double v16,
                      int32_t w17, int32_t d18, double v19, int32_t w20, int32_t d21, double v22,
                      int32_t w23, int32_t d24, double v25);
void logmsg_precision(zlmtaskt *task, int64_t n0);
void logmsg_precision2(zlmtaskt *task, int64_t n0);
void logmsg_bistarted(zlmtaskt *task);
void logmsg_biterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2);
void logmsg_biinitstarted(zlmtaskt *task);
void logmsg_biinitterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2);
void logmsg_biprimalstarted(zlmtaskt *task);
void logmsg_biprimalpushes(zlmtaskt *task, int64_t n0);
void logmsg_biprimalterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2);
void logmsg_bidualstarted(zlmtaskt *task);
void logmsg_bidualpushes(zlmtaskt *task, int64_t n0);
void logmsg_bidualterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2);
void logmsg_row_labeltime(zlmtaskt *task, int32_t w0, int64_t n1, int32_t w2, int32_t d3,
                          double v4);
void logmsg_row_sixcols(zlmtaskt *task, int32_t w0, const char *s1, int32_t w2, const char *s3,
                        int32_t w4, const char *s5, int32_t w6, const char *s7, int32_t w8,
                        const char *s9, const char *s10);
void logmsg_cell_label(zlmtaskt *task, int32_t w0, int64_t n1);
void logmsg_row_sevencols(zlmtaskt *task, int32_t w0, const char *s1, int32_t w2, const char *s3,
                          int32_t w4, const char *s5, int32_t w6, const char *s7, int32_t w8,
                          const char *s9, int32_t w10, const char *s11, const char *s12);
void logmsg_cell_labelfixed(zlmtaskt *task, int32_t w0, int64_t n1, int32_t w2, int32_t d3,
                            double v4);
void logmsg_cell_exp(zlmtaskt *task, int32_t w0, int32_t d1, double v2);
void logmsg_cell_text(zlmtaskt *task, int32_t w0, const char *s1);
void logmsg_cell_fixedeol(zlmtaskt *task, int32_t w0, int32_t d1, double v2);
void logmsg_primalreoptstarted(zlmtaskt *task);
void logmsg_primalreoptterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2);
void logmsg_dualreoptstarted(zlmtaskt *task);
void logmsg_dualreoptterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2);
void logmsg_reoptstarted(zlmtaskt *task);
void logmsg_reoptterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2);
void logmsg_dualizerstarted(zlmtaskt *task);
void logmsg_dualizerterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2);
void logmsg_undualizingstarted(zlmtaskt *task);
void logmsg_undualizingterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2);
void logmsg_biundual(zlmtaskt *task);
void logmsg_biundualinitstarted(zlmtaskt *task);
void logmsg_biundualinitterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2);
void logmsg_biundualprimalstarted(zlmtaskt *task);
void logmsg_biundualprimalterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2);
void logmsg_biundualdualstarted(zlmtaskt *task);
void logmsg_biundualdualterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2);
void logmsg_biundualoptstarted(zlmtaskt *task);
void logmsg_biundualoptterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2);
void logmsg_foldingstarted(zlmtaskt *task);
void logmsg_foldingfactor(zlmtaskt *task, int32_t d0, double v1);
void logmsg_nofolding(zlmtaskt *task);
void logmsg_foldingterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2);
void logmsg_unfoldingstarted(zlmtaskt *task);
void logmsg_unfoldingterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2);
void logmsg_eliminatorstarted(zlmtaskt *task);
void logmsg_eliminatorterminated(zlmtaskt *task);
void logmsg_lindepstarted(zlmtaskt *task);
void logmsg_lindepresult(zlmtaskt *task, int64_t n0, int64_t n1);
void logmsg_lindepterminated(zlmtaskt *task);
void logmsg_simplexstarted(zlmtaskt *task);
void logmsg_simplexsize(zlmtaskt *task, int32_t w0, int64_t n1, int32_t w2, int64_t n3,
                        const char *s4);
void logmsg_simplexrow(zlmtaskt *task, int32_t w0, const char *s1, int32_t w2, const char *s3,
                       int32_t w4, const char *s5, int32_t w6, const char *s7, int32_t w8,
                       const char *s9, int32_t w10, const char *s11, int32_t w12, const char *s13,
                       int32_t w14, const char *s15);
void logmsg_hotstart(zlmtaskt *task);
void logmsg_simplexsolsta(zlmtaskt *task, const char *s0);
void logmsg_simplexterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2);
void logmsg_presolvestarted(zlmtaskt *task);
void logmsg_presolveterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2);
void logmsg_cell_label2(zlmtaskt *task, int32_t w0, int64_t n1);
void logmsg_cell_label3(zlmtaskt *task, int32_t w0, int64_t n1);
void logmsg_cell_exp2(zlmtaskt *task, int32_t w0, int32_t d1, double v2);
void logmsg_cell_label4(zlmtaskt *task, int32_t w0, const char *s1);
void logmsg_cell_fixedeol2(zlmtaskt *task, int32_t w0, int32_t d1, double v2);
void logmsg_qtoconicstarted(zlmtaskt *task);
void logmsg_qtoconicterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2);
void logmsg_conicreformstarted(zlmtaskt *task);
void logmsg_conicreformterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2);
void logmsg_repairstarted(zlmtaskt *task);
void logmsg_repairterminated(zlmtaskt *task);
void logmsg_repairingbounds(zlmtaskt *task);
void logmsg_repairconfx(zlmtaskt *task, const char *s0, int32_t n1, int32_t d2, double v3,
                        int32_t d4, double v5);
void logmsg_repairconlo(zlmtaskt *task, const char *s0, int32_t n1, int32_t d2, double v3,
                        int32_t d4, double v5);
void logmsg_repairconup(zlmtaskt *task, const char *s0, int32_t n1, int32_t d2, double v3,
                        int32_t d4, double v5);
void logmsg_repairvarfx(zlmtaskt *task, const char *s0, int32_t n1, int32_t d2, double v3,
                        int32_t d4, double v5);
void logmsg_repairvarlo(zlmtaskt *task, const char *s0, int32_t n1, int32_t d2, double v3,
                        int32_t d4, double v5);
void logmsg_repairvarup(zlmtaskt *task, const char *s0, int32_t n1, int32_t d2, double v3,
                        int32_t d4, double v5);
void logmsg_repairpenaltyobj(zlmtaskt *task, int32_t d0, double v1);
void logmsg_readingstarted(zlmtaskt *task);
void logmsg_readingterminated(zlmtaskt *task, int32_t d0, double v1);
void logmsg_writingstarted(zlmtaskt *task);
void logmsg_writingterminated(zlmtaskt *task, int32_t d0, double v1);
void logmsg_erroratlinepos(zlmtaskt *task, int64_t n0, int64_t n1);
void logmsg_bioptstarted(zlmtaskt *task);
void logmsg_bioptterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2);
void logmsg_biunfold(zlmtaskt *task);
void logmsg_biunfoldinitstarted(zlmtaskt *task);
void logmsg_biunfoldinitterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2);
void logmsg_biunfoldprimalstarted(zlmtaskt *task);
void logmsg_biunfoldprimalterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2);
void logmsg_biunfolddualstarted(zlmtaskt *task);
void logmsg_biunfolddualterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2);
void logmsg_biunfoldoptstarted(zlmtaskt *task);
void logmsg_biunfoldoptterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2);
void logmsg_pdsimplexstarted(zlmtaskt *task);
void logmsg_pdsimplexheader(zlmtaskt *task, int32_t w0, const char *s1, int32_t w2, const char *s3,
                            int32_t w4, const char *s5, int32_t w6, const char *s7, int32_t w8,
                            const char *s9, int32_t w10, const char *s11, int32_t w12,
                            const char *s13);
void logmsg_pdsimplexrow(zlmtaskt *task, int32_t w0, int64_t n1, int32_t w2, int64_t n3, int32_t w4,
                         int64_t n5, int32_t w6, int64_t n7, int32_t w8, int32_t d9, double v10,
                         int32_t w11, int64_t n12, int32_t w13, int32_t d14, double v15);
void logmsg_pdsimplexterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2);
void logmsg_concurrentstarted(zlmtaskt *task);
void logmsg_concurrentterminated(zlmtaskt *task, int32_t w0, int32_t d1, double v2);

#endif
