// The parser of the "Task/data" object of a JSON task file into the data
// record (zolmarjson.h).
//
// Sections and their members come in any order; a repeated member adds to
// what was read (a name list and a single value are replaced, the
// objective's name extended). Within one entry of "barc", "Q", "bara",
// "MatrixStore" and "barf" the arrays that belong together must have equal
// lengths (1179 naming the member). Relations between sections are left to
// the loader.
#include "zolma/formats/zolmarjson.h"

#include "zolma.h"
#include "zolma/formats/zolmawjson.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmagenname.h"

namespace {

const char *const SRC = "src/zolma/zolmarjson_data";

// Does not return, so callers need no return after it and the statements that follow can rely on
// the test having passed.
[[noreturn]] void data_error(zlmtaskt *task, const char *section)
{
  zolmaerror_raise(resreport_err_json_data(SRC, __LINE__, task, section));
}

// Counts as int64_t, the element type of the term and offset arrays, so they can be appended as
// they are and subtracted as signed numbers.
template <class T>
int64_t size(const rjson_array<T> &a)
{
  return static_cast<int64_t>(a.size());
}

// The parse of one "Task/data" value: the cursor, the record and the two
// scratch texts (keys; numbers and names).
struct DataParser {
  zlmtaskt *task;
  rjson_taskdata &d;
  rjson_cursor &c;
  // The last key read, at whatever depth. A nested object overwrites it, so a chain of is() tests
  // must choose its branch before the value is read and must not test again afterwards.
  rjson_text key;
  // rjson_read_double clears this itself, but rjson_read_string appends, so a name needs a clear()
  // first.
  rjson_text scratch;

  bool is(std::string_view k) const { return key == k; }

  // A section object: its members in any order, each handled by member,
  // which returns false for a key that is not the section's (1178, or 1175
  // with unknown_syntax).
  template <class Member>
  void object(Member member, bool unknown_syntax = false)
  {
    rjson_frame(task, c, '{', true, true, false, [&] {
      rjson_read_key(task, c, key);
      // True means that the value after the colon has been read to its end; false must leave it
      // unread, as the error is then reported at the cursor, just behind the key.
      if (member()) return;
      if (unknown_syntax) rjson_syntax_error(task, c);
      rjson_format_error(task, c);
    });
  }

  // An array of entries, each an array: entry_open_format chooses the code
  // of a missing "[" of an entry (1178, or 1175 for "Q"). The term offsets
  // get the count of counted before each entry and after the last.
  template <class T, class Entry>
  void entries(rjson_array<int64_t> &term, const rjson_array<T> &counted, bool entry_open_format,
               Entry entry)
  {
    rjson_frame(task, c, '[', true, true, false, [&] {
      // On empty arrays, two entries of 2 and 3 elements give the offsets 0, 2, 5: entry k owns
      // the elements from term[k] up to term[k + 1]. An empty section gives the single offset 0.
      rjson_append(term, size(counted));
      rjson_expect(task, c, '[', entry_open_format);
      entry();
      rjson_expect(task, c, ']', false);
    });
    rjson_append(term, size(counted));
  }

  void comma() { rjson_expect(task, c, ',', false); }

  // The fields of a barc, bara or barf entry after its heads: weights and
  // matrix indices, which must be as many.
  void barterms(rjson_bar &b, const char *section)
  {
    // The arrays hold the elements of all entries one after another, so only the growth since here
    // belongs to this entry. With 2 weights and 2 matrices already stored, an entry that adds 3 of
    // each gives 5 - 2 on both sides and passes.
    const int64_t w0 = size(b.weights), m0 = size(b.matrices);
    comma();
    rjson_read_double_array(task, c, scratch, b.weights);
    comma();
    rjson_read_int64_array(task, c, b.matrices);
    if (size(b.weights) - w0 != size(b.matrices) - m0) data_error(task, section);
  }

  // The fields of a Q or MatrixStore entry after its head: rows, columns and
  // values, which must be as many.
  void tripletterms(rjson_triplets &t, const char *section)
  {
    // The sizes before the entry, for the same comparison of growth as in barterms, here over
    // three arrays.
    const int64_t i0 = size(t.subi), j0 = size(t.subj), v0 = size(t.val);
    comma();
    rjson_read_int32_array(task, c, t.subi);
    comma();
    rjson_read_int32_array(task, c, t.subj);
    comma();
    rjson_read_double_array(task, c, scratch, t.val);
    const int64_t nv = size(t.val) - v0;
    // This equality is what lets the callers count val alone for the term offsets: the same
    // offsets then hold for subi and subj.
    if (size(t.subi) - i0 != nv || size(t.subj) - j0 != nv) data_error(task, section);
  }

  // The bound keys and types are stored as the position of the name in its table, since no code
  // table is passed. The order of the names in those tables therefore fixes the stored values. The
  // lengths of the arrays are not compared here.
  void var()
  {
    object([&] {
      if (is("name")) rjson_read_name_list(task, c, d.varname);
      else if (is("bk")) rjson_read_enum_array(task, c, scratch, d.varbk, wjson_boundkey_names, nullptr);
      else if (is("bl")) rjson_read_double_array(task, c, scratch, d.varbl);
      else if (is("bu")) rjson_read_double_array(task, c, scratch, d.varbu);
      else if (is("type")) rjson_read_enum_array(task, c, scratch, d.vartype, wjson_vartype_names, nullptr);
      else return false;
      return true;
    });
  }

  void con()
  {
    // The same members as var except "type", which is an unknown key here and raises 1178.
    object([&] {
      if (is("name")) rjson_read_name_list(task, c, d.conname);
      else if (is("bk")) rjson_read_enum_array(task, c, scratch, d.conbk, wjson_boundkey_names, nullptr);
      else if (is("bl")) rjson_read_double_array(task, c, scratch, d.conbl);
      else if (is("bu")) rjson_read_double_array(task, c, scratch, d.conbu);
      else return false;
      return true;
    });
  }

  void barvar()
  {
    object([&] {
      // Dimensions are read as 32-bit integers, so 2147483648 raises the overflow error 1177.
      if (is("name")) rjson_read_name_list(task, c, d.barvarname);
      else if (is("dim")) rjson_read_int32_array(task, c, d.barvardim);
      else return false;
      return true;
    });
  }

  void sense()
  {
    // Without this, the text of a number read earlier would stay in front: after a cfix of 1.5 the
    // comparison would see "1.5min" and fail.
    scratch.clear();
    rjson_read_string(task, c, scratch);
    // The match is exact, case included. Another word is a data error (1179), not the format error
    // that an unknown name in an enum array gives.
    if (scratch == "min") d.sense = ZLM_OBJECTIVE_SENSE_MINIMIZE;
    else if (scratch == "max") d.sense = ZLM_OBJECTIVE_SENSE_MAXIMIZE;
    else data_error(task, "sense");
    // Reached only for an accepted word, so the flag tells a sense that was read from one that was
    // absent.
    d.sense_given = true;
  }

  void barc()
  {
    // Counting matrices gives the same offsets as counting weights, because barterms has made both
    // grow equally. An entry has one head, the variable; row stays empty for the objective.
    entries(d.barc.term, d.barc.matrices, true, [&] {
      rjson_append(d.barc.var, rjson_read_int32(task, c));
      barterms(d.barc, "barc");
    });
  }

  void rjson_read_objective()
  {
    object([&] {
      if (is("sense")) sense();
      else if (is("name")) rjson_read_string(task, c, d.objname);
      else if (is("cfix")) d.cfix = rjson_read_double(task, c, scratch);
      else if (is("barc")) barc();
      else if (is("c")) {
        // The inner object replaces key, which does no harm because the outer chain has already
        // taken its branch.
        object([&] {
          if (is("subj")) rjson_read_int32_array(task, c, d.csubj);
          else if (is("val")) rjson_read_double_array(task, c, scratch, d.cval);
          else return false;
          return true;
        });
      } else if (is("Q")) {
        // A single set of triplets without entries, so no term offsets are kept, unlike the "Q"
        // section of the constraints.
        object([&] { return triplet(d.qosubi, d.qosubj, d.qoval); });
      } else {
        return false;
      }
      return true;
    });
  }

  // Handles one member of a triplet object whose braces and keys are read by object(). It serves
  // the objective's "Q" and the section "A", and does not compare the three lengths.
  bool triplet(rjson_array<int32_t> &subi, rjson_array<int32_t> &subj, rjson_array<double> &val)
  {
    if (is("subi")) rjson_read_int32_array(task, c, subi);
    else if (is("subj")) rjson_read_int32_array(task, c, subj);
    else if (is("val")) rjson_read_double_array(task, c, scratch, val);
    else return false;
    return true;
  }

  void rjson_read_afe()
  {
    // The last argument makes an unknown key at this level a syntax error (1175). The nested "F"
    // and "g" objects keep the default and raise 1178.
    object(
        [&] {
          if (is("numafe")) {
            d.numafe = rjson_read_int64(task, c);
          } else if (is("F")) {
            // Not done by triplet(), because the row indices here are 64-bit while the columns are
            // 32-bit.
            object([&] {
              if (is("subi")) rjson_read_int64_array(task, c, d.fsubi);
              else if (is("subj")) rjson_read_int32_array(task, c, d.fsubj);
              else if (is("val")) rjson_read_double_array(task, c, scratch, d.fval);
              else return false;
              return true;
            });
          } else if (is("g")) {
            object([&] {
              if (is("subi")) rjson_read_int64_array(task, c, d.gsubi);
              else if (is("val")) rjson_read_double_array(task, c, scratch, d.gval);
              else return false;
              return true;
            });
          } else if (is("barf")) {
            entries(d.barf.term, d.barf.weights, true, [&] {
              // Two heads, a 64-bit row and a 32-bit variable, come before the weights and
              // matrices. The comma between them is read here, the one after them by barterms.
              rjson_append(d.barf.row, rjson_read_int64(task, c));
              comma();
              rjson_append(d.barf.var, rjson_read_int32(task, c));
              barterms(d.barf, "barf");
            });
          } else {
            return false;
          }
          return true;
        },
        true);
  }

  void rjson_read_domain_types()
  {
    rjson_expect(task, c, '[', true);
    // The leading offsets; each domain then adds its end, so n domains give n + 1 offsets. Sizes
    // 3, none (an exponential cone) and 3 with two parameters (a power cone) give sizeoffsets 0,
    // 1, 1, 2 and paroffsets 0, 0, 0, 2.
    rjson_append(d.sizeoffsets, size(d.domainsize));
    rjson_append(d.paroffsets, size(d.domainpar));
    // Lets an empty list through with just the leading offsets. After a comma another entry is
    // required, so a trailing comma raises 1178 at the "]".
    if (rjson_peek(c) != ']') {
      do {
        rjson_expect(task, c, '[', true);
        scratch.clear();
        rjson_read_string(task, c, scratch);
        const int32_t type = rjson_lookup(scratch, wjson_domaintype_names, nullptr);
        // Tested before the append, so that the -1 of an unknown name never gets into the record.
        if (type < 0) rjson_format_error(task, c);
        rjson_append(d.domaintype, type);
        // The two exponential cones are written without a size; a comma after their name fails at
        // the "]" expected below.
        if (type != ZLM_DOMAIN_PRIMAL_EXP_CONE && type != ZLM_DOMAIN_DUAL_EXP_CONE) {
          comma();
          rjson_append(d.domainsize, rjson_read_int64(task, c));
        }
        if (type == ZLM_DOMAIN_PRIMAL_POWER_CONE || type == ZLM_DOMAIN_DUAL_POWER_CONE) {
          comma();
          rjson_read_double_array(task, c, scratch, d.domainpar);
        }
        // Appended even if the domain stored no size or parameters: its range is then empty, and
        // the offsets stay in step with domaintype.
        rjson_append(d.sizeoffsets, size(d.domainsize));
        rjson_append(d.paroffsets, size(d.domainpar));
        rjson_expect(task, c, ']', false);
      } while (rjson_accept(c, ','));
    }
    rjson_expect(task, c, ']', false);
  }

  // Reads the value of the key just read, to its end, because rjson_read_data looks for a comma or
  // the closing brace next.
  void section()
  {
    if (is("var")) var();
    else if (is("con")) con();
    else if (is("barvar")) barvar();
    else if (is("objective")) rjson_read_objective();
    else if (is("A")) object([&] { return triplet(d.asubi, d.asubj, d.aval); });
    else if (is("AFE")) rjson_read_afe();
    else if (is("domains")) {
      object([&] {
        if (is("name")) rjson_read_name_list(task, c, d.domainname);
        else if (is("type")) rjson_read_domain_types();
        else return false;
        return true;
      });
    } else if (is("ACC")) {
      object([&] {
        if (is("name")) rjson_read_name_list(task, c, d.accname);
        else if (is("domain")) rjson_read_int64_array(task, c, d.accdomain);
        else if (is("afeidx")) rjson_read_int64_lists(task, c, d.accafeidx);
        else if (is("b")) rjson_read_double_lists(task, c, scratch, d.accb);
        else return false;
        return true;
      });
    } else if (is("DJC")) {
      // Apart from the names, each member is a list of lists, stored flat in data with offsets
      // marking where each inner list begins and ends.
      object([&] {
        if (is("name")) rjson_read_name_list(task, c, d.djcname);
        else if (is("domain")) rjson_read_int64_lists(task, c, d.djcdomain);
        else if (is("afeidx")) rjson_read_int64_lists(task, c, d.djcafeidx);
        else if (is("termsize")) rjson_read_int64_lists(task, c, d.djctermsize);
        else if (is("b")) rjson_read_double_lists(task, c, scratch, d.djcb);
        else return false;
        return true;
      });
    } else if (is("Q")) {
      // With false, an entry that does not open with "[" is a syntax error (1175).
      entries(d.qcon.term, d.qcon.val, false, [&] {
        rjson_append(d.qcon.head, rjson_read_int32(task, c));
        tripletterms(d.qcon, "Q");
      });
    } else if (is("bara")) {
      entries(d.bara.term, d.bara.weights, true, [&] {
        // Read as 32 bits and widened, because the row array of rjson_bar is 64-bit, as "barf"
        // needs. A larger row in the file raises 1177 instead of being cut.
        rjson_append(d.bara.row, static_cast<int64_t>(rjson_read_int32(task, c)));
        comma();
        rjson_append(d.bara.var, rjson_read_int32(task, c));
        barterms(d.bara, "bara");
      });
    } else if (is("qcone")) {
      object([&] {
        if (is("name")) rjson_read_name_list(task, c, d.conename);
        else if (is("type")) rjson_read_enum_array(task, c, scratch, d.conetype, wjson_conetype_names, nullptr);
        else if (is("par")) rjson_read_double_array(task, c, scratch, d.conepar);
        else if (is("members")) rjson_read_int32_lists(task, c, d.conemembers);
        else return false;
        return true;
      });
    } else if (is("MatrixStore")) {
      entries(d.matrices.term, d.matrices.val, true, [&] {
        rjson_append(d.matrices.head, rjson_read_int32(task, c));
        tripletterms(d.matrices, "MatrixStore");
      });
    } else {
      // An unknown section is passed over, while an unknown member inside a known section is an
      // error. The skipped value must be a string, number, array or object; a bare word such as
      // true raises 1175.
      rjson_skip_value(task, c);
    }
  }
};

}  // namespace

// Every array gets the allocator of env, so a new member needs its own initializer here as well.
rjson_bar::rjson_bar(sysenvt *env)
    : row(sysenv_allocator<int64_t>(env)),
      var(sysenv_allocator<int32_t>(env)),
      weights(sysenv_allocator<double>(env)),
      matrices(sysenv_allocator<int64_t>(env)),
      term(sysenv_allocator<int64_t>(env))
{
}

rjson_triplets::rjson_triplets(sysenvt *env)
    : head(sysenv_allocator<int32_t>(env)),
      term(sysenv_allocator<int64_t>(env)),
      subi(sysenv_allocator<int32_t>(env)),
      subj(sysenv_allocator<int32_t>(env)),
      val(sysenv_allocator<double>(env))
{
}

rjson_taskdata::rjson_taskdata(sysenvt *env)
    : varname(env), conname(env),
      varbk(sysenv_allocator<int32_t>(env)), vartype(sysenv_allocator<int32_t>(env)),
      conbk(sysenv_allocator<int32_t>(env)),
      varbl(sysenv_allocator<double>(env)), varbu(sysenv_allocator<double>(env)),
      conbl(sysenv_allocator<double>(env)), conbu(sysenv_allocator<double>(env)),
      barvarname(env), barvardim(sysenv_allocator<int32_t>(env)),
      objname(sysenv_makestring(env)),
      csubj(sysenv_allocator<int32_t>(env)), cval(sysenv_allocator<double>(env)),
      qosubi(sysenv_allocator<int32_t>(env)), qosubj(sysenv_allocator<int32_t>(env)),
      qoval(sysenv_allocator<double>(env)),
      barc(env),
      asubi(sysenv_allocator<int32_t>(env)), asubj(sysenv_allocator<int32_t>(env)),
      aval(sysenv_allocator<double>(env)),
      qcon(env), bara(env), matrices(env),
      conename(env), conetype(sysenv_allocator<int32_t>(env)),
      conepar(sysenv_allocator<double>(env)), conemembers(env),
      fsubi(sysenv_allocator<int64_t>(env)), fsubj(sysenv_allocator<int32_t>(env)),
      fval(sysenv_allocator<double>(env)),
      gsubi(sysenv_allocator<int64_t>(env)), gval(sysenv_allocator<double>(env)),
      barf(env),
      domainname(env), domaintype(sysenv_allocator<int32_t>(env)),
      domainsize(sysenv_allocator<int64_t>(env)), sizeoffsets(sysenv_allocator<int64_t>(env)),
      domainpar(sysenv_allocator<double>(env)), paroffsets(sysenv_allocator<int64_t>(env)),
      accname(env), accdomain(sysenv_allocator<int64_t>(env)), accafeidx(env), accb(env),
      djcname(env), djctermsize(env), djcdomain(env), djcafeidx(env), djcb(env)
{
}

void rjson_read_data(zlmtaskt *task, rjson_taskdata &d, rjson_cursor &c)
{
  // The environment is taken from the record's own string, so the scratch texts use the same one
  // as the record.
  sysenvt *env = d.objname.get_allocator().env;
  // The values are matched to the fields by position: the order must follow the declaration, with
  // key before scratch.
  DataParser p{task, d, c, sysenv_makestring(env), sysenv_makestring(env)};
  rjson_expect(task, c, '{', true);
  // At least one section is required: for "{}" the key reader finds "}" where a quote must stand
  // and raises 1178.
  do {
    rjson_read_key(task, c, p.key);
    p.section();
  } while (rjson_accept(c, ','));
  rjson_expect(task, c, '}', false);
}
