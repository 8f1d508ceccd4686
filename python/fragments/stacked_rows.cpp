// Rows of linear expressions on the typed stacks turned into sparse rows,
// dense coefficient runs and semidefinite matrix terms; constraint lists split
// by kind with their entry counts and row pointers.
//
// Stack layout: row i spans the entries k = ri32[p + i] .. ri32[p + i + 1] - 1
// (or wi32 for the work stacks); entry k has the code ri64[q + k] and the
// coefficient rf64[f + k]. A code v >= 0 names a scalar variable (0 is the
// constant term where a kernel says so); v < 0 names semidefinite element
// ~v, whose variable, row and column the element maps give. A coefficient x
// on an off-diagonal element becomes the triplet value x * 0.5. Constraint
// lists hold v >= 0 for linear constraint v and v < 0 for element ~v of an
// affine conic constraint. Running positions and totals are the caller's:
// they come in as arguments and go back as results. Each counting kernel
// returns exactly what its filling partner writes. Failures: the frame's;
// positions outside an array raise the index error naming it.
#include "families.h"

namespace fragments {
namespace {

// The entries of row i of a block whose row pointers start at p.
struct row_span {
    std::int64_t begin;
    std::int64_t end;
};

template <class Pointers>
row_span row_of(const Pointers& ptr, std::int64_t p, std::int64_t i)
{
    return {ptr[p + i], ptr[p + i + 1]};
}

// ----- flat segments -----------------------------------------------------------------

// (a plus the scalar entries, b plus the semidefinite entries) of the n
// codes from q.
std::tuple<std::int32_t, std::int32_t> count_kinds(std::int32_t a, std::int32_t q, std::int32_t n, std::int32_t b,
                                                   in_i64<"ri64"> ri64)
{
    ri64.need(q, n);
    for (std::int32_t k = 0; k < n; ++k) {
        if (ri64[std::int64_t{q} + k] < 0) {
            b = b + 1;
        } else {
            a = a + 1;
        }
    }
    return {a, b};
}

// Copies the scalar entries of the segment, in order, to subj and cof from
// element 0.
void copy_scalar_entries(out_f64<"cof"> cof, std::int32_t f, std::int32_t q, std::int32_t n, in_f64<"rf64"> rf64,
                         in_i64<"ri64"> ri64, out_i32<"subj"> subj)
{
    ri64.need(q, n);
    std::int64_t w = 0;
    for (std::int32_t k = 0; k < n; ++k) {
        const std::int64_t v = ri64[std::int64_t{q} + k];
        if (v >= 0) {
            subj[w] = static_cast<std::int32_t>(v);
            cof[w] = rf64[std::int64_t{f} + k];
            ++w;
        }
    }
}

// The symmetric-matrix triplet of a coefficient x on element e: its
// variable, row and column from the element maps, and x halved off the
// diagonal.
struct element_maps {
    const in_i32<"barvar_block_elm_barj">& barj;
    const in_i32<"barvar_block_elm_i">& row;
    const in_i32<"barvar_block_elm_j">& col;
};

double triplet_value(std::int32_t r, std::int32_t c, double x)
{
    return r == c ? x : x * 0.5;
}

// Turns the n semidefinite entries of the segment into triplets.
void segment_triplets(in_i32<"barvar_block_elm_barj"> barj, in_i32<"barvar_block_elm_i"> bari,
                      in_i32<"barvar_block_elm_j"> barjj, std::int32_t f, std::int32_t q, std::int32_t n,
                      in_f64<"rf64"> rf64, in_i64<"ri64"> ri64, out_i32<"subj"> subj, out_i32<"subk"> subk,
                      out_i32<"subl"> subl, out_f64<"val"> val)
{
    ri64.need(q, n);
    rf64.need(f, n);
    subj.need(n);
    subk.need(n);
    subl.need(n);
    val.need(n);
    for (std::int32_t k = 0; k < n; ++k) {
        const std::int64_t e = ~ri64[std::int64_t{q} + k];
        subj[k] = barj[e];
        subk[k] = bari[e];
        subl[k] = barjj[e];
        val[k] = triplet_value(subk[k], subl[k], rf64[std::int64_t{f} + k]);
    }
}

// ----- constraint lists ----------------------------------------------------------------

// Splits the n rows of conidxs: c rows (stored as ~v) to crowidx from the c
// position, l rows to lrowidx from the l position.
std::tuple<std::int32_t, std::int32_t> split_rows(std::int32_t cpos, in_i32<"conidxs"> conidxs,
                                                  out_i32<"crowidx"> crowidx, std::int32_t lpos,
                                                  out_i32<"lrowidx"> lrowidx, std::int32_t n)
{
    conidxs.need(n);
    for (std::int32_t k = 0; k < n; ++k) {
        const std::int32_t v = conidxs[k];
        if (v < 0) {
            crowidx[cpos] = ~v;
            cpos = cpos + 1;
        } else {
            lrowidx[lpos] = v;
            lpos = lpos + 1;
        }
    }
    return {cpos, lpos};
}

// lpos plus the number of l rows among the first n.
std::int32_t count_l_rows(in_i32<"conidxs"> conidxs, std::int32_t n, std::int32_t lpos)
{
    conidxs.need(n);
    for (std::int32_t k = 0; k < n; ++k) {
        lpos = lpos + (conidxs[k] >= 0 ? 1 : 0);
    }
    return lpos;
}

// Adds the length of row t to the total of its kind; length(t) reads the
// row's pointers.
template <class Length>
std::tuple<std::int32_t, std::int32_t> totals_by_kind(std::int32_t ctotal, const in_i32<"conidxs">& conidxs,
                                                      std::int32_t ltotal, std::int32_t n, Length length)
{
    conidxs.need(n);
    for (std::int32_t t = 0; t < n; ++t) {
        const std::int32_t len = length(t);
        if (conidxs[t] < 0) {
            ctotal = ctotal + len;
        } else {
            ltotal = ltotal + len;
        }
    }
    return {ctotal, ltotal};
}

std::tuple<std::int32_t, std::int32_t> totals_one_level(std::int32_t ctotal, in_i32<"conidxs"> conidxs,
                                                        std::int32_t ltotal, std::int32_t n, std::int32_t k0,
                                                        in_i32<"wi32"> wi32)
{
    return totals_by_kind(ctotal, conidxs, ltotal, n, [&](std::int32_t t) {
        const row_span r = row_of(wi32, k0, t);
        return static_cast<std::int32_t>(r.end - r.begin);
    });
}

std::tuple<std::int32_t, std::int32_t> totals_two_levels(std::int32_t ctotal, std::int32_t o,
                                                         in_i32<"conidxs"> conidxs, std::int32_t ltotal,
                                                         std::int32_t n, std::int32_t k0, in_i32<"wi32"> wi32)
{
    return totals_by_kind(ctotal, conidxs, ltotal, n, [&](std::int32_t t) {
        const row_span outer = row_of(wi32, k0, t);
        return wi32[std::int64_t{o} + outer.end] - wi32[std::int64_t{o} + outer.begin];
    });
}

// Row pointers of rows begin .. end-1: xi32[x + count + 1] = running total.
std::tuple<std::int32_t, std::int32_t> row_pointers(std::int32_t total, std::int32_t x, std::int32_t count,
                                                    std::int32_t o, std::int32_t begin, std::int32_t end,
                                                    const in_i32<"wi32">& wi32, const out_i32<"xi32">& xi32)
{
    for (std::int32_t i = begin; i < end; ++i) {
        const row_span r = row_of(wi32, o, i);
        total = total + static_cast<std::int32_t>(r.end - r.begin);
        xi32[std::int64_t{x} + count + 1] = total;
        count = count + 1;
    }
    return {total, count};
}

std::tuple<std::int32_t, std::int32_t> row_pointers_total_first(std::int32_t total, std::int32_t x,
                                                                std::int32_t count, std::int32_t o,
                                                                std::int32_t begin, std::int32_t end,
                                                                in_i32<"wi32"> wi32, out_i32<"xi32"> xi32)
{
    return row_pointers(total, x, count, o, begin, end, wi32, xi32);
}

std::tuple<std::int32_t, std::int32_t> row_pointers_offset_first(std::int32_t o, std::int32_t total,
                                                                 std::int32_t x, std::int32_t count,
                                                                 std::int32_t begin, std::int32_t end,
                                                                 in_i32<"wi32"> wi32, out_i32<"xi32"> xi32)
{
    return row_pointers(total, x, count, o, begin, end, wi32, xi32);
}

// Split, totals and row pointers of both kinds in one pass; the pointer
// arrays of the kinds lie at their own offsets of xi32.
std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t>
split_with_pointers(std::int32_t cpos, std::int32_t ctotal, in_i32<"conidxs"> conidxs, std::int32_t coff,
                    out_i32<"crowidx"> crowidx, std::int32_t lpos, std::int32_t ltotal, std::int32_t loff,
                    out_i32<"lrowidx"> lrowidx, std::int32_t n, std::int32_t o, in_i32<"wi32"> wi32,
                    out_i32<"xi32"> xi32)
{
    conidxs.need(n);
    for (std::int32_t k = 0; k < n; ++k) {
        const row_span r = row_of(wi32, o, k);
        const auto len = static_cast<std::int32_t>(r.end - r.begin);
        const std::int32_t v = conidxs[k];
        if (v < 0) {
            ctotal = ctotal + len;
            crowidx[cpos] = ~v;
            xi32[std::int64_t{coff} + cpos + 1] = ctotal;
            cpos = cpos + 1;
        } else {
            ltotal = ltotal + len;
            lrowidx[lpos] = v;
            xi32[std::int64_t{loff} + lpos + 1] = ltotal;
            lpos = lpos + 1;
        }
    }
    return {cpos, ctotal, lpos, ltotal};
}

// ----- coefficient runs over a variable list ---------------------------------------------

// The work-stack rows and the ascending variable list they are merged with.
struct work_rows {
    const in_i32<"varidxs">& varidxs;
    const in_f64<"wf64">& wf64;
    const in_i32<"wi32">& wi32;
    const in_i64<"wi64">& wi64;
    std::int32_t f, q, p;

    // One forward pass over the list and row r: out[s + j] receives the
    // coefficient of varidxs[j] when the row holds that variable.
    template <class Out>
    void merge(std::int32_t r, const Out& out, std::int64_t s) const
    {
        const row_span row = row_of(wi32, p, r);
        const std::int64_t len = varidxs.size();
        std::int64_t j = 0;
        std::int64_t k = row.begin;
        while (j < len && k < row.end) {
            const std::int64_t c = varidxs[j];
            const std::int64_t d = wi64[q + k];
            if (c < d) {
                ++j;
            } else if (c == d) {
                out[s + j] = wf64[f + k];
                ++j;
                ++k;
            } else {
                ++k;
            }
        }
    }
};

// Runs of list length per row into cof from position; returns the position
// after the last run. No row is read when the list is empty.
std::int32_t dense_runs(const work_rows& rows, const out_f64<"cof">& cof, std::int32_t n, std::int32_t position)
{
    const std::int64_t len = rows.varidxs.size();
    if (len <= 0) {
        return position;
    }
    for (std::int32_t r = 0; r < n; ++r) {
        cof.need(position, len);
        rows.merge(r, cof, position);
        position = static_cast<std::int32_t>(position + len);
    }
    return position;
}

std::int32_t dense_runs_n_first(out_f64<"cof"> cof, std::int32_t f, std::int32_t n, std::int32_t q,
                                std::int32_t position, std::int32_t p, in_i32<"varidxs"> varidxs,
                                in_f64<"wf64"> wf64, in_i32<"wi32"> wi32, in_i64<"wi64"> wi64)
{
    return dense_runs({varidxs, wf64, wi32, wi64, f, q, p}, cof, n, position);
}

std::int32_t dense_runs_pos_first(out_f64<"cof"> cof, std::int32_t f, std::int32_t pos, std::int32_t n,
                                  std::int32_t q, std::int32_t p, in_i32<"varidxs"> varidxs, in_f64<"wf64"> wf64,
                                  in_i32<"wi32"> wi32, in_i64<"wi64"> wi64)
{
    return dense_runs({varidxs, wf64, wi32, wi64, f, q, p}, cof, n, pos);
}

// Merges row r into cof at pos and repeats the row's index of its kind
// along the run; returns the position after the run.
template <class Cof, class Subi>
std::int32_t run_of_kind(const work_rows& rows, std::int32_t r, const Cof& cof, const Subi& subi,
                         std::int32_t pos, std::int32_t index)
{
    const std::int64_t len = rows.varidxs.size();
    cof.need(pos, len);
    subi.need(pos, len);
    rows.merge(r, cof, pos);
    for (std::int64_t j = 0; j < len; ++j) {
        subi[pos + j] = index;
    }
    return static_cast<std::int32_t>(pos + len);
}

// The runs split by kind: c rows to (ccof, csubi) from the c position with
// the index ~v, l rows to (lcof, lsubi) from the l position with v.
std::tuple<std::int32_t, std::int32_t>
dense_runs_by_kind(out_f64<"ccof"> ccof, std::int32_t cpos, std::int32_t f, in_i32<"conidxs"> conidxs,
                   out_i32<"csubi"> csubi, out_f64<"lcof"> lcof, std::int32_t lpos, out_i32<"lsubi"> lsubi,
                   std::int32_t n, std::int32_t q, std::int32_t p, in_i32<"varidxs"> varidxs,
                   in_f64<"wf64"> wf64, in_i32<"wi32"> wi32, in_i64<"wi64"> wi64)
{
    const work_rows rows{varidxs, wf64, wi32, wi64, f, q, p};
    conidxs.need(n);
    for (std::int32_t r = 0; r < n; ++r) {
        const std::int32_t v = conidxs[r];
        if (v < 0) {
            cpos = run_of_kind(rows, r, ccof, csubi, cpos, ~v);
        } else {
            lpos = run_of_kind(rows, r, lcof, lsubi, lpos, v);
        }
    }
    return {cpos, lpos};
}

// ----- stacked rows to sparse rows and matrix terms ---------------------------------------

// A block of n stacked rows on the result stacks.
struct stacked_rows {
    const in_i32<"ri32">& ri32;
    const in_i64<"ri64">& ri64;
    std::int32_t q, p, n;

    void check() const { ri32.need(p, std::int64_t{n} + 1); }
    row_span row(std::int32_t i) const { return row_of(ri32, p, i); }
    std::int64_t code(std::int64_t k) const { return ri64[q + k]; }
};

// Walks the semidefinite prefix of a row (its leading entries with negative
// codes) run by run, a run being a maximal stretch whose elements belong to
// one variable: visit(begin, end, variable). Returns the end of the prefix.
template <class Visit>
std::int64_t walk_prefix(const stacked_rows& rows, const in_i32<"barvar_block_elm_barj">& barj, row_span row,
                         Visit visit)
{
    std::int64_t k = row.begin;
    while (k < row.end && rows.code(k) < 0) {
        const std::int32_t j = barj[~rows.code(k)];
        std::int64_t k2 = k + 1;
        while (k2 < row.end && rows.code(k2) < 0 && barj[~rows.code(k2)] == j) {
            ++k2;
        }
        visit(k, k2, j);
        k = k2;
    }
    return k;
}

// The scalar entries each variant keeps in its sparse rows: variant X keeps
// codes >= 0 with a coefficient other than 0.0 (NaN included), variant Y
// codes > 0 whatever the coefficient (code 0 goes to the row's constant).
bool kept_x(std::int64_t v, double x)
{
    return v >= 0 && x != 0.0;
}

bool kept_y(std::int64_t v)
{
    return v > 0;
}

// (a plus the matrix terms, b plus the kept scalar entries, c plus the
// prefix entries) of the block; kept(k) tells whether rest entry k is kept.
template <class Kept>
std::tuple<std::int32_t, std::int32_t, std::int32_t> count_block(std::int32_t a, std::int32_t b, std::int32_t c,
                                                                 const stacked_rows& rows,
                                                                 const in_i32<"barvar_block_elm_barj">& barj,
                                                                 Kept kept)
{
    if (rows.n <= 0) {
        return {a, b, c};
    }
    rows.check();
    for (std::int32_t i = 0; i < rows.n; ++i) {
        const row_span row = rows.row(i);
        const std::int64_t rest = walk_prefix(rows, barj, row, [&](std::int64_t, std::int64_t, std::int32_t) {
            a = a + 1;
        });
        c = static_cast<std::int32_t>(c + std::max<std::int64_t>(0, rest - row.begin));
        for (std::int64_t k = rest; k < row.end; ++k) {
            b = b + (kept(k) ? 1 : 0);
        }
    }
    return {a, b, c};
}

std::tuple<std::int32_t, std::int32_t, std::int32_t>
count_rows_x(std::int32_t a, in_i32<"barvar_block_elm_barj"> barj, std::int32_t f, std::int32_t b, std::int32_t n,
             std::int32_t q, std::int32_t p, in_f64<"rf64"> rf64, in_i32<"ri32"> ri32, in_i64<"ri64"> ri64,
             std::int32_t c)
{
    const stacked_rows rows{ri32, ri64, q, p, n};
    return count_block(a, b, c, rows, barj, [&](std::int64_t k) {
        const std::int64_t v = rows.code(k);
        return v >= 0 && kept_x(v, rf64[f + k]);
    });
}

std::tuple<std::int32_t, std::int32_t, std::int32_t>
count_rows_y(std::int32_t a, in_i32<"barvar_block_elm_barj"> barj, std::int32_t b, std::int32_t n, std::int32_t q,
             std::int32_t p, in_i32<"ri32"> ri32, in_i64<"ri64"> ri64, std::int32_t c)
{
    const stacked_rows rows{ri32, ri64, q, p, n};
    return count_block(a, b, c, rows, barj, [&](std::int64_t k) { return kept_y(rows.code(k)); });
}

// The sparse scalar rows of the block, written from element 0 of subj and
// cof: ptrb[i + 1] = ptrb[i] + (entries kept in row i). take(i, v, x)
// decides an entry and handles what the variant does besides keeping.
template <class Ptrb, class Take>
void scalar_rows(const stacked_rows& rows, const in_f64<"rf64">& rf64, std::int32_t f, const Ptrb& ptrb,
                 const out_i32<"subj">& subj, const out_f64<"cof">& cof, Take take)
{
    if (rows.n <= 0) {
        return;
    }
    rows.check();
    ptrb.need(std::int64_t{rows.n} + 1);
    std::int64_t w = 0;
    for (std::int32_t i = 0; i < rows.n; ++i) {
        const row_span row = rows.row(i);
        std::int64_t m = 0;
        for (std::int64_t k = row.begin; k < row.end; ++k) {
            const std::int64_t v = rows.code(k);
            if (v < 0) {
                continue;
            }
            const double x = rf64[f + k];
            if (take(i, v, x)) {
                subj[w + m] = static_cast<std::int32_t>(v);
                cof[w + m] = x;
                ++m;
            }
        }
        ptrb[i + 1] = static_cast<typename Ptrb::value_type>(ptrb[i] + m);
        w += m;
    }
}

void scalar_rows_x(out_f64<"cof"> cof, std::int32_t f, std::int32_t n, std::int32_t q, std::int32_t p,
                   out_i64<"ptrb"> ptrb, in_f64<"rf64"> rf64, in_i32<"ri32"> ri32, in_i64<"ri64"> ri64,
                   out_i32<"subj"> subj)
{
    const stacked_rows rows{ri32, ri64, q, p, n};
    scalar_rows(rows, rf64, f, ptrb, subj, cof, [](std::int32_t, std::int64_t v, double x) { return kept_x(v, x); });
}

void scalar_rows_y(out_f64<"bfix"> bfix, out_f64<"cof"> cof, std::int32_t f, std::int32_t n, std::int32_t q,
                   std::int32_t p, out_i32<"ptrb"> ptrb, in_f64<"rf64"> rf64, in_i32<"ri32"> ri32,
                   in_i64<"ri64"> ri64, out_i32<"subj"> subj)
{
    const stacked_rows rows{ri32, ri64, q, p, n};
    bfix.need(n);
    scalar_rows(rows, rf64, f, ptrb, subj, cof, [&](std::int32_t i, std::int64_t v, double x) {
        if (v == 0) {
            bfix[i] = x + bfix[i];
        }
        return kept_y(v);
    });
}

// The output arrays of the matrix terms.
template <class Ptr>
struct matrix_terms {
    const out_i32<"barsubj">& barsubj;
    const in_i32<"barvar_dim">& barvar_dim;
    const out_f64<"matcof">& matcof;
    const out_i32<"matdim">& matdim;
    const out_i64<"matnnz">& matnnz;
    const out_i32<"matsubi">& matsubi;
    const out_i32<"matsubj">& matsubj;
    const Ptr& ptr;
};

// One matrix term per run of each row's prefix, its triplets from position
// a and the term at position b; ptr[i + 1] = the term position after row i.
template <class Ptr>
std::tuple<std::int32_t, std::int32_t> fill_terms(std::int32_t a, std::int32_t b, const stacked_rows& rows,
                                                  const element_maps& maps, const in_f64<"rf64">& rf64,
                                                  std::int32_t f, const matrix_terms<Ptr>& out)
{
    if (rows.n <= 0) {
        return {a, b};
    }
    rows.check();
    out.ptr.need(std::int64_t{rows.n} + 1);
    for (std::int32_t i = 0; i < rows.n; ++i) {
        walk_prefix(rows, maps.barj, rows.row(i), [&](std::int64_t begin, std::int64_t end, std::int32_t j) {
            for (std::int64_t k = begin; k < end; ++k) {
                const std::int64_t e = ~rows.code(k);
                out.matsubi[a] = maps.row[e];
                out.matsubj[a] = maps.col[e];
                out.matcof[a] = triplet_value(out.matsubi[a], out.matsubj[a], rf64[f + k]);
                a = a + 1;
            }
            out.barsubj[b] = j;
            out.matdim[b] = out.barvar_dim[j];
            out.matnnz[b] = end - begin;
            b = b + 1;
        });
        out.ptr[i + 1] = b;
    }
    return {a, b};
}

template <class Ptr>
std::tuple<std::int32_t, std::int32_t>
matrix_term_rows(std::int32_t a, std::int32_t b, out_i32<"barsubj"> barsubj, in_i32<"barvar_block_elm_barj"> barj,
                 in_i32<"barvar_block_elm_i"> bari, in_i32<"barvar_block_elm_j"> barjj,
                 in_i32<"barvar_dim"> barvar_dim, std::int32_t f, out_f64<"matcof"> matcof,
                 out_i32<"matdim"> matdim, out_i64<"matnnz"> matnnz, out_i32<"matsubi"> matsubi,
                 out_i32<"matsubj"> matsubj, std::int32_t q, std::int32_t n, Ptr ptr, std::int32_t p,
                 in_f64<"rf64"> rf64, in_i32<"ri32"> ri32, in_i64<"ri64"> ri64)
{
    const stacked_rows rows{ri32, ri64, q, p, n};
    const element_maps maps{barj, bari, barjj};
    const matrix_terms<Ptr> out{barsubj, barvar_dim, matcof, matdim, matnnz, matsubi, matsubj, ptr};
    return fill_terms(a, b, rows, maps, rf64, f, out);
}

const kernel_entry table[] = {
    {method<count_kinds>, {46}},
    {method<copy_scalar_entries>, {47}},
    {method<segment_triplets>, {48}},
    {method<split_rows>, {39}},
    {method<count_l_rows>, {31, 26}},
    {method<totals_one_level>, {34, 27}},
    {method<totals_two_levels>, {36, 28}},
    {method<row_pointers_total_first>, {38, 30}},
    {method<row_pointers_offset_first>, {37, 29}},
    {method<split_with_pointers>, {35}},
    {method<dense_runs_n_first>, {32}},
    {method<dense_runs_by_kind>, {33}},
    {method<dense_runs_pos_first>, {41}},
    {method<count_rows_x>, {78}},
    {method<count_rows_y>, {75}},
    {method<scalar_rows_x>, {79}},
    {method<scalar_rows_y>, {76}},
    {method<matrix_term_rows<out_i64<"ptr">>>, {80}},
    {method<matrix_term_rows<out_i32<"ptr">>>, {77}},
};

}  // namespace

const kernel_family stacked_row_kernels{table};

}  // namespace fragments
