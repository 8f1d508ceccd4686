// Element maps of affine conic constraints and semidefinite variables, and
// the gathering of solution values by native index through them.
//
// Element e of an affine conic constraint is position acon_elm_ofs[e] of
// constraint acon_elm_accid[e], whose values start at accptr[h] in accx and
// accy; the element's value is that value times acon_elm_scale[e]. A
// variable g held by a constraint has var_elm_acc_idx[g] >= 0 and position
// var_elm_acc_ofs[g]. Semidefinite elements carry their variable, row and
// column (row >= column) in the barvar_block_elm maps, numbered variable by
// variable in the column order of the lower triangle. Native variable
// indexes g > 0 are scalar variables, g < 0 semidefinite elements ~g, and
// g = 0 gathers +0.0; native constraint indexes g >= 0 are linear
// constraints, g < 0 conic elements ~g. Failures: the frame's; indexes that
// lead outside an array raise the index error naming it.
#include "families.h"
#include "shape_math.h"

namespace fragments {
namespace {

// ----- element maps of affine conic constraints -----------------------------------------

// Records, for n constraints of dimension d, each element's constraint,
// position and affine expression, with scale 1.0.
void map_constraint_elements(in_i32<"accidxs"> accidxs, out_i32<"acon_elm_accid"> acon_elm_accid,
                             out_i32<"acon_elm_afe"> acon_elm_afe, out_i32<"acon_elm_ofs"> acon_elm_ofs,
                             out_f64<"acon_elm_scale"> acon_elm_scale, in_i32<"aconidxs"> aconidxs,
                             in_i32<"afeidxs"> afeidxs, std::int32_t d, std::int32_t n)
{
    if (d <= 0 || n <= 0) {
        return;
    }
    const std::int64_t total = std::int64_t{n} * d;
    accidxs.need(n);
    aconidxs.need(total);
    afeidxs.need(total);
    for (std::int64_t u = 0; u < total; ++u) {
        const std::int32_t e = aconidxs[u];
        acon_elm_accid[e] = accidxs[u / d];
        acon_elm_ofs[e] = static_cast<std::int32_t>(u % d);
        acon_elm_afe[e] = afeidxs[u];
        acon_elm_scale[e] = 1.0;
    }
}

// Variable nativeidxs[k] is position k mod d of constraint accidxs[k / d].
void map_held_variables(in_i32<"accidxs"> accidxs, std::int32_t d, std::int32_t n, in_i32<"nativeidxs"> nativeidxs,
                        out_i32<"var_elm_acc_idx"> var_elm_acc_idx, out_i32<"var_elm_acc_ofs"> var_elm_acc_ofs)
{
    nativeidxs.need(n);
    for (std::int32_t k = 0; k < n; ++k) {
        const std::int32_t g = nativeidxs[k];
        var_elm_acc_idx[g] = accidxs[quotient(k, d, "d")];
        var_elm_acc_ofs[g] = remainder(k, d, "d");
    }
}

// Marks the first n variables listed as held by no constraint.
void unmap_variables(std::int32_t n, in_i32<"nativeidxs"> nativeidxs, out_i32<"var_elm_acc_idx"> var_elm_acc_idx)
{
    nativeidxs.need(n);
    for (std::int32_t k = 0; k < n; ++k) {
        var_elm_acc_idx[nativeidxs[k]] = -1;
    }
}

// The largest of m and every element of accidxs.
std::int32_t largest_constraint(in_i32<"accidxs"> accidxs, std::int32_t m)
{
    return max_range(m, accidxs, 0, accidxs.size());
}

// Rows t .. t+n-1 of the constraints being assembled: expressions
// afeidxs[s ...] with the constants b.
void rows_from_constants(out_i32<"accafeidxs"> accafeidxs, out_f64<"accb"> accb, in_i32<"afeidxs"> afeidxs,
                         std::int32_t s, std::int32_t t, in_f64<"b"> b, std::int32_t n)
{
    afeidxs.need(s, n);
    b.need(n);
    accafeidxs.need(t, n);
    accb.need(t, n);
    for (std::int32_t k = 0; k < n; ++k) {
        accafeidxs[std::int64_t{t} + k] = afeidxs[std::int64_t{s} + k];
        accb[std::int64_t{t} + k] = b[k];
    }
}

// 2n rows from t: the expressions with the lower constants, then the same
// expressions with the upper constants.
void rows_from_bounds(out_i32<"accafeidxs"> accafeidxs, out_f64<"accb"> accb, in_i32<"afeidxs"> afeidxs,
                      std::int32_t s, std::int32_t t, in_f64<"lb"> lb, std::int32_t n, in_f64<"ub"> ub)
{
    afeidxs.need(s, n);
    lb.need(n);
    ub.need(n);
    accafeidxs.need(t, 2 * std::int64_t{n});
    accb.need(t, 2 * std::int64_t{n});
    for (std::int32_t k = 0; k < n; ++k) {
        const std::int64_t lower = std::int64_t{t} + k;
        const std::int64_t upper = lower + n;
        accafeidxs[lower] = afeidxs[std::int64_t{s} + k];
        accafeidxs[upper] = afeidxs[std::int64_t{s} + k];
        accb[lower] = lb[k];
        accb[upper] = ub[k];
    }
}

// ----- solution values ----------------------------------------------------------------------

// out[k] = lower[k] - upper[k] for k < n: the combined dual.
template <class Lower, class Upper, class Out>
void combined_dual(std::int32_t n, Lower lower, Upper upper, Out out)
{
    lower.need(n);
    upper.need(n);
    out.need(n);
    for (std::int32_t k = 0; k < n; ++k) {
        out[k] = lower[k] - upper[k];
    }
}

// res[t + k] = value(nativeidxs[k]) for k < n.
template <class Indexes, class Value>
void gather(std::int32_t n, const Indexes& nativeidxs, std::int32_t t, const out_f64<"res">& res, Value value)
{
    nativeidxs.need(n);
    res.need(t, n);
    for (std::int32_t k = 0; k < n; ++k) {
        res[std::int64_t{t} + k] = value(nativeidxs[k]);
    }
}

void gather_primal(std::int32_t n, in_i64<"nativeidxs"> nativeidxs, std::int32_t t, out_f64<"res"> res,
                   in_f64<"xx"> xx)
{
    gather(n, nativeidxs, t, res, [&](std::int64_t g) { return g > 0 ? xx[g] : 0.0; });
}

// The primal values with the sign bit inverted (-0.0 for +0.0); index 0
// and elements still give +0.0.
void gather_primal_negated(std::int32_t n, in_i64<"nativeidxs"> nativeidxs, std::int32_t t, out_f64<"res"> res,
                           in_f64<"xx"> xx)
{
    gather(n, nativeidxs, t, res, [&](std::int64_t g) { return g > 0 ? -xx[g] : 0.0; });
}

void gather_primal_elements(in_f64<"barx"> barx, std::int32_t n, in_i64<"nativeidxs"> nativeidxs, std::int32_t t,
                            out_f64<"res"> res, in_f64<"xx"> xx)
{
    gather(n, nativeidxs, t, res, [&](std::int64_t g) { return g > 0 ? xx[g] : g < 0 ? barx[~g] : 0.0; });
}

// Duals of variables: from accy through the constraint that holds the
// variable (unscaled), else yx; of elements from bars.
void gather_dual_variables(in_i32<"accptr"> accptr, in_f64<"accy"> accy, in_f64<"bars"> bars, std::int32_t n,
                           in_i64<"nativeidxs"> nativeidxs, std::int32_t t, out_f64<"res"> res,
                           in_i32<"var_elm_acc_idx"> var_elm_acc_idx, in_i32<"var_elm_acc_ofs"> var_elm_acc_ofs,
                           in_f64<"yx"> yx)
{
    gather(n, nativeidxs, t, res, [&](std::int64_t g) {
        if (g < 0) {
            return bars[~g];
        }
        if (g == 0) {
            return 0.0;
        }
        const std::int32_t h = var_elm_acc_idx[g];
        if (h < 0) {
            return yx[g];
        }
        return accy[std::int64_t{accptr[h]} + var_elm_acc_ofs[g]];
    });
}

// Values of constraints: linear[g] for g >= 0, else the scaled value of
// conic element ~g in acc.
template <class Acc, class Linear>
void gather_constraints(const in_i32<"accptr">& accptr, const Acc& acc, const in_i32<"acon_elm_accid">& accid,
                        const in_i32<"acon_elm_ofs">& ofs, const in_f64<"acon_elm_scale">& scale, std::int32_t n,
                        const in_i32<"nativeidxs">& nativeidxs, std::int32_t t, const out_f64<"res">& res,
                        const Linear& linear)
{
    gather(n, nativeidxs, t, res, [&](std::int32_t g) {
        if (g >= 0) {
            return linear[g];
        }
        const std::int32_t e = ~g;
        return acc[std::int64_t{accptr[accid[e]]} + ofs[e]] * scale[e];
    });
}

void gather_dual_constraints(in_i32<"accptr"> accptr, in_f64<"accy"> accy, in_i32<"acon_elm_accid"> accid,
                             in_i32<"acon_elm_ofs"> ofs, in_f64<"acon_elm_scale"> scale, std::int32_t n,
                             in_i32<"nativeidxs"> nativeidxs, std::int32_t t, out_f64<"res"> res, in_f64<"y"> y)
{
    gather_constraints(accptr, accy, accid, ofs, scale, n, nativeidxs, t, res, y);
}

void gather_primal_constraints(in_i32<"accptr"> accptr, in_f64<"accx"> accx, in_i32<"acon_elm_accid"> accid,
                               in_i32<"acon_elm_ofs"> ofs, in_f64<"acon_elm_scale"> scale, std::int32_t n,
                               in_i32<"nativeidxs"> nativeidxs, std::int32_t t, out_f64<"res"> res,
                               in_f64<"xc"> xc)
{
    gather_constraints(accptr, accx, accid, ofs, scale, n, nativeidxs, t, res, xc);
}

// ----- semidefinite variable element blocks ---------------------------------------------------

// Enumerates the lower-triangle elements of n new variables j0 .. j0+n-1 of
// dimension d from element number barvar_block_elm_ptr[b], in column order,
// listing the element numbers in nativeidxs; records each dimension.
void new_element_block(out_i32<"barvar_block_elm_barj"> barj, out_i32<"barvar_block_elm_i"> bari,
                       out_i32<"barvar_block_elm_j"> barjj, in_i32<"barvar_block_elm_ptr"> ptr,
                       out_i32<"barvar_dim"> barvar_dim, std::int32_t b, std::int32_t d, std::int32_t j0,
                       out_i64<"nativeidxs"> nativeidxs, std::int32_t n)
{
    if (n <= 0) {
        return;
    }
    const std::int64_t h = ptr[b];
    const std::int64_t per = d > 0 ? std::int64_t{d} * (d + 1) / 2 : 0;
    const std::int64_t total = per * n;
    barj.need(h, total);
    bari.need(h, total);
    barjj.need(h, total);
    nativeidxs.need(total);
    barvar_dim.need(j0, n);
    std::int64_t l = 0;
    for (std::int32_t v = 0; v < n; ++v) {
        for (std::int32_t c = 0; c < d; ++c) {
            for (std::int32_t r = c; r < d; ++r) {
                const std::int64_t p = h + l;
                barj[p] = j0 + v;
                bari[p] = r;
                barjj[p] = c;
                nativeidxs[l] = p;
                ++l;
            }
        }
    }
    for (std::int32_t v = 0; v < n; ++v) {
        barvar_dim[std::int64_t{j0} + v] = d;
    }
}

// barvaridxs[k] = j0 + k for k < n.
void consecutive_variables(out_i32<"barvaridxs"> barvaridxs, std::int32_t j0, std::int32_t n)
{
    barvaridxs.need(n);
    for (std::int32_t k = 0; k < n; ++k) {
        barvaridxs[k] = j0 + k;
    }
}

const kernel_entry table[] = {
    {method<map_constraint_elements>, {4}},
    {method<map_held_variables>, {9}},
    {method<unmap_variables>, {10}},
    {method<largest_constraint>, {3}},
    {method<rows_from_constants>, {2}},
    {method<rows_from_bounds>, {1}},
    {method<combined_dual<in_f64<"slc">, in_f64<"suc">, out_f64<"y">>>, {24}},
    {method<combined_dual<in_f64<"slx">, in_f64<"sux">, out_f64<"yx">>>, {23}},
    {method<gather_primal>, {17}},
    {method<gather_primal_negated>, {18}},
    {method<gather_primal_elements>, {19}},
    {method<gather_dual_variables>, {20}},
    {method<gather_dual_constraints>, {16}},
    {method<gather_primal_constraints>, {15}},
    {method<new_element_block>, {8}},
    {method<consecutive_variables>, {7}},
};

}  // namespace

const kernel_family element_map_kernels{table};

}  // namespace fragments
