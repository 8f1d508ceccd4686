"""A problem stated through the generated methods and read back, in the
caller-array and the bytearray forms, family by family."""
import pytest

import _zlm
from helpers import BK_FR, BK_FX, BK_LO, BK_RA, BK_UP, INF, as_f64, as_i32, as_i64, f64, i32, i64


def test_constraint_matrix(task):
    task.appendcons_i_2(3)
    task.appendvars_i_2(4)
    assert task.putarow_iOO_4(0, i32(0, 3), f64(1.0, 4.0)) == (0, None)
    assert task.putacol_iOO_4(1, i32(1, 2), f64(5.0, 6.0)) == (0, None)
    assert task.putaijlist64_OOO_4(i32(2, 1), i32(2, 3), f64(7.0, 8.0)) == (0, None)
    assert task.putaij_iid_4(0, 2, 9.0) == (0, None)
    # A: [[1 0 9 4], [0 5 0 8], [0 6 7 0]]
    assert task.getnumanz64__1() == (0, 7) and task.getaij_ii_3(2, 2) == (0, 7.0)
    assert task.getapiecenumnz_iiii_5(0, 2, 0, 2) == (0, 2)
    assert task.getarowslicenumnz64_ii_3(1, 3) == (0, 4)

    sub, val = bytearray(), bytearray()
    assert task.getarow_iOO_2(0, sub, val) == (0, 3)
    assert sorted(zip(as_i32(sub), as_f64(val))) == [(0, 1.0), (2, 9.0), (3, 4.0)]
    ptrb, ptre, sub, val = i64(0, 0), i64(0, 0), i32(*[0] * 5), f64(*[0] * 5)
    assert task.getarowslice64_iiOOOO_7(1, 3, ptrb, ptre, sub, val) == (0, None)
    rows = [sorted(zip(sub.tolist()[b:e], val.tolist()[b:e])) for b, e in zip(ptrb.tolist(), ptre.tolist())]
    assert rows == [[(1, 5.0), (3, 8.0)], [(1, 6.0), (2, 7.0)]]
    subi, subj, v = bytearray(), bytearray(), bytearray()
    assert task.getacolslicetrip_iiOOO_3(2, 4, subi, subj, v) == (0, None)
    assert sorted(zip(as_i32(subi), as_i32(subj), as_f64(v))) == [
        (0, 2, 9.0), (0, 3, 4.0), (1, 3, 8.0), (2, 2, 7.0)]
    subi, subj, v = i32(*[0] * 8), i32(*[0] * 8), f64(*[0] * 8)
    assert task.getatrip_OOO_4(subi, subj, v) == (0, None)
    assert sum(v.tolist()) == 40.0 and v.tolist()[7] == 0
    # Replacing rows by a slice and columns by a list, from pooled arrays.
    assert task.putarowslice64_iiOOOO_7(0, 2, i64(2, 0), i64(3, 1), i32(1, 0, 3), f64(2.0, 1.0, 3.0)) == (0, None)
    assert task.putacollist64_OOOOO_6(i32(0), i64(0), i64(1), i32(2), f64(-1.0)) == (0, None)
    assert task.getarow_iOO_4(0, None, None) == (0, 1) and task.getacolnumnz_i_2(0) == (0, 1)
    assert task.getaij_ii_3(2, 0) == (0, -1.0) and task.getaij_ii_3(1, 1) == (0, 2.0)


def test_bounds_and_types(task):
    task.appendcons_i_2(3)
    task.appendvars_i_2(3)
    assert task.getconbound_i_2(0) == (0, (BK_FR, -INF, INF))
    assert task.putconboundslice_iiOOO_6(0, 3, i32(BK_LO, BK_UP, BK_RA), f64(1, -INF, -2),
                                         f64(INF, 5, 2)) == (0, None)
    bk, bl, bu = bytearray(), bytearray(), bytearray()
    assert task.getconboundslice_iiOOO_3(0, 3, bk, bl, bu) == (0, None)
    assert as_i32(bk) == [BK_LO, BK_UP, BK_RA] and as_f64(bl)[2] == -2 and as_f64(bu)[1] == 5
    keys = i32(9, 9)
    assert task.getconboundslice_iiOOO_6(1, 3, keys, None, None) == (0, None) and keys.tolist() == [BK_UP, BK_RA]
    assert task.putvarboundlist_OOOO_5(i32(2, 0), i32(BK_FX, BK_LO), f64(3, 0), f64(3, INF)) == (0, None)
    assert task.putvarboundlistconst_Oidd_5(i32(1), BK_RA, -1.0, 1.0) == (0, None)
    assert task.chgvarbound_iiid_5(1, 0, 0, 0.0) == (0, None)
    assert task.getvarbound_i_2(1) == (0, (BK_LO, -1.0, INF))
    assert task.getvarbound_i_2(2) == (0, (BK_FX, 3.0, 3.0))
    assert task.putvartypelist_OO_3(i32(0, 2), i32(1, 1)) == (0, None)
    types = bytearray()
    assert task.getvartypelist_OO_2(i32(2, 1, 0), types) == (0, None) and as_i32(types) == [1, 0, 1]
    assert task.getnumintvar__1() == (0, 2) and task.getvartypelist_OO_3(None, i32()) == (0, None)


def test_objective_and_bulk_input(task):
    # min x0 + 2 x1 + 3 x2 + 1.5 subject to 1 <= x0 + x1 <= 4, x1 - x2 = 0, x >= 0.
    assert task.inputdata64_iiOdOOOOOOOOOO_15(
        4, 4, f64(1, 2, 3), 1.5, i64(0, 1, 3), i64(1, 3, 4), i32(0, 0, 1, 1), f64(1, 1, 1, -1),
        i32(BK_RA, BK_FX), f64(1, 0), f64(4, 0), i32(BK_LO, BK_LO, BK_LO), f64(0, 0, 0),
        f64(INF, INF, INF)) == (0, None)
    assert task.getnumcon__1() == (0, 2) and task.getnumvar__1() == (0, 3) and task.getcfix__1() == (0, 1.5)
    sub, val = i32(0, 0), f64(0, 0)
    assert task.getacol_iOO_4(1, sub, val) == (0, 2) and val.tolist() == [1.0, 1.0]
    assert task.putclist_OO_3(i32(2, 0), f64(-3, -1)) == (0, None)
    assert task.putcslice_iiO_4(1, 2, f64(5)) == (0, None)
    c = bytearray()
    assert task.getc_O_1(c) == (0, None) and as_f64(c) == [-1, 5, -3]
    c = f64(0, 0)
    assert task.getclist_OO_3(i32(2, 1), c) == (0, None) and c.tolist() == [-3, 5]
    assert task.getcslice_iiO_4(1, 3, f64(0, 0)) == (0, None)
    # Without objective coefficients the bulk input loads zeros.
    other = _zlm.Task(None)
    assert other.inputdata64_iiOdOOOOOOOOOO_15(0, 0, None, 0.0, None, None, None, None, None, None, None,
                                               i32(BK_FR), f64(0), f64(0)) == (0, None)
    assert other.getc_O_2(f64(7)) == (0, None) and other.getcj_i_2(0) == (0, 0.0)


def test_quadratic_terms(task):
    task.appendcons_i_2(2)
    task.appendvars_i_2(3)
    assert task.putqobj_OOO_4(i32(0, 2, 2), i32(0, 0, 2), f64(2, 1, 4)) == (0, None)
    qi, qj, qv = bytearray(), bytearray(), bytearray()
    assert task.getqobj64_OOO_1(qi, qj, qv) == (0, 3)
    assert sorted(zip(as_i32(qi), as_i32(qj), as_f64(qv))) == [(0, 0, 2.0), (2, 0, 1.0), (2, 2, 4.0)]
    assert task.putqconk_iOOO_5(1, i32(1), i32(1), f64(3)) == (0, None)
    assert task.putqcon_OOOO_5(i32(0, 0), i32(1, 2), i32(0, 1), f64(1, 1)) == (0, None)
    assert task.getqconk64_iOOO_5(0, None, None, None) == (0, 2)
    assert task.getnumqconknz64_i_2(1) == (0, 0)
    assert task.getqobjij_ii_3(0, 2) == (0, 1.0)
    assert task.putqobj_OOO_4(None, None, None) == (0, None) and task.getnumqobjnz64__1() == (0, 0)
    assert task.getqobj64_OOO_4(None, None, None) == (0, 0)


@pytest.fixture
def conic(task):
    """Four variables, three affine expressions x0, 2 x1, 3 x2 + 1, a
    quadratic cone over them and a disjunction of two terms."""
    task.appendvars_i_2(4)
    assert task.appendafes_L_2(3) == (0, None)
    assert task.putafefentrylist_OOO_4(i64(0, 1, 2), i32(0, 1, 2), f64(1, 2, 3)) == (0, None)
    assert task.putafeglist_OO_3(i64(2), f64(1.0)) == (0, None)
    assert task.appendquadraticconedomain_L_2(3) == (0, 0)
    assert task.appendrplusdomain_L_2(1) == (0, 1)
    assert task.appendacc_LOO_4(0, i64(0, 1, 2), None) == (0, None)
    assert task.appenddjcs_L_2(1) == (0, None)
    assert task.putdjc_LOOOO_6(0, i64(1, 1), i64(0, 1), None, i64(1, 1)) == (0, None)
    return task


def test_affine_expressions(conic):
    varidx, val = bytearray(), bytearray()
    assert conic.getafefrow_LOO_2(1, varidx, val) == (0, 1) and as_i32(varidx) == [1] and as_f64(val) == [2.0]
    assert conic.putafefrowlist_OOOOO_6(i64(0, 1), i32(2, 0), i64(0, 2), i32(0, 3), f64(5, 6)) == (0, None)
    assert conic.getafefnumnz__1() == (0, 3)
    afe, var, v = i64(0, 0, 0, 0), i32(0, 0, 0, 0), f64(0, 0, 0, 0)
    assert conic.getafeftrip_OOO_4(afe, var, v) == (0, None)
    assert sorted(zip(afe.tolist()[:3], var.tolist()[:3], v.tolist()[:3])) == [
        (0, 0, 5.0), (0, 3, 6.0), (2, 2, 3.0)]
    g = bytearray()
    assert conic.getafegslice_LLO_3(0, 3, g) == (0, None) and as_f64(g) == [0, 0, 1]
    assert conic.putafefrow_LOO_4(0, None, None) == (0, None) and conic.getafefrownumnz_L_2(0) == (0, 0)


def test_domains_and_power_cones(conic):
    assert conic.appendprimalpowerconedomain_LO_3(5, f64(0.3, 0.7)) == (0, 2)
    assert conic.getpowerdomaininfo_L_2(2) == (0, (5, 2))
    alpha = f64(0, 0)
    assert conic.getpowerdomainalpha_LO_3(2, alpha) == (0, None) and alpha.tolist() == [0.3, 0.7]
    assert conic.getpowerdomainalpha_LO_3(2, None) == (0, None)
    idx = bytearray()
    assert conic.appenddualpowerconedomainseq_OOOO_4(i64(3, 4), i64(2, 2), f64(.2, .8, .5, .5), idx) == (0, None)
    assert as_i64(idx) == [3, 4] and conic.getdomaintype_L_2(4)[0] == 0
    assert conic.appenddualpowerconedomainseq_OOOO_4(None, None, None, idx) == (0, None) and idx == b""
    assert conic.getnumdomain__1() == (0, 5) and conic.getdomainn_L_2(4) == (0, 4)


def test_affine_conic_constraints(conic):
    b = bytearray()
    assert conic.getaccb_LO_2(0, b) == (0, None) and as_f64(b) == [0, 0, 0]
    assert conic.putaccb_LO_3(0, f64(1, 2, 3)) == (0, None)
    dom, afe, b = bytearray(), bytearray(), bytearray()
    assert conic.getaccs_OOO_1(dom, afe, b) == (0, None)
    assert (as_i64(dom), as_i64(afe), as_f64(b)) == ([0], [0, 1, 2], [1, 2, 3])
    assert conic.getaccs_OOO_4(None, None, None) == (0, None)
    assert conic.appendaccseq_LLO_4(0, 0, f64(1, 1, 1)) == (0, None)
    assert conic.appendaccseq_LLO_4(9, 0, None)[0] != 0
    assert conic.getnumacc__1() == (0, 2) and conic.getaccntot__1() == (0, 6)
    frow, fcol, fval = bytearray(), bytearray(), bytearray()
    assert conic.getaccftrip_OOO_1(frow, fcol, fval) == (0, None) and len(fcol) == 4 * 6
    g = f64(*[0] * 6)
    assert conic.getaccgvector_O_2(g) == (0, None) and g.tolist() == [0, 0, 1, 0, 0, 1]
    assert conic.putacclist_OOOO_5(i64(1), i64(0), i64(2, 1, 0), None) == (0, None)
    afe = bytearray()
    assert conic.getaccafeidxlist_LO_2(1, afe) == (0, None) and as_i64(afe) == [2, 1, 0]


def test_disjunctive_constraints(conic):
    lists = [bytearray() for _ in range(5)]
    assert conic.getdjcs_OOOOO_1(*lists) == (0, None)
    assert [as_i64(x) for x in (lists[0], lists[1], lists[3], lists[4])] == [[1, 1], [0, 1], [1, 1], [2]]
    assert as_f64(lists[2]) == [0, 0]
    assert conic.getdjcs_OOOOO_6(None, None, None, None, None) == (0, None)
    assert conic.appenddjcs_L_2(2) == (0, None)
    assert conic.putdjcslice_LLOOOOO_8(1, 3, i64(1, 1), i64(2, 0), f64(4, 5), i64(1, 1), i64(1, 1)) == (0, None)
    b = f64(0)
    assert conic.getdjcb_LO_3(2, b) == (0, None) and b.tolist() == [5.0]
    with pytest.raises(TypeError, match="Array is too short in argument termsindjc"):
        conic.putdjcslice_LLOOOOO_8(1, 3, i64(1, 1), i64(2, 0), None, i64(1, 1), i64(1))


def test_semidefinite_variables_and_terms(task):
    task.appendcons_i_2(1)
    assert task.appendbarvars_O_2(i32(2, 2)) == (0, None) and task.appendbarvars_O_2(None) == (0, None)
    assert task.getlenbarvarj_i_2(1) == (0, 3) and task.getdimbarvarj_i_2(1) == (0, 2)
    idx = bytearray()
    assert task.appendsparsesymmatlist_OOOOOO_6(i32(2, 2, 2), i64(2, 1, 1), i32(0, 1, 1, 0), i32(0, 1, 0, 0),
                                                f64(1, 1, 1, 1), idx) == (0, None)
    assert as_i64(idx) == [0, 1, 2] and task.getsymmatinfo_L_2(0) == (0, (2, 2, 0))
    subi, subj, v = bytearray(), bytearray(), bytearray()
    assert task.getsparsesymmat_LOOO_2(1, subi, subj, v) == (0, None)
    assert (as_i32(subi), as_i32(subj), as_f64(v)) == ([1], [0], [1.0])
    # bara, barc, barf as weighted sums of the stored matrices.
    assert task.putbaraij_iiOO_5(0, 1, i64(0, 2), f64(2, 3)) == (0, None)
    sub, w = bytearray(), bytearray()
    assert task.getbaraidx_LOO_2(0, sub, w) == (0, (0, 1, 2)) and as_i64(sub) == [0, 2]
    assert task.getbarasparsity_O_2(None) == (0, 1)
    assert task.putbarcj_iOO_4(0, i64(1), f64(1.5)) == (0, None)
    assert task.getbarcidx_LOO_4(0, i64(0), f64(0)) == (0, (0, 1))
    task.appendafes_L_2(2)
    assert task.putafebarfrow_LOOOOO_7(1, i32(0, 1), i64(1, 3), i64(0, 1), i64(0, 0, 1, 2),
                                       f64(1, 1, 1, 1)) == (0, None)
    assert task.getafebarfrowinfo_L_2(1) == (0, (2, 4))
    out = [bytearray() for _ in range(5)]
    assert task.getafebarfrow_LOOOOO_2(1, *out) == (0, None)
    assert [len(x) for x in out] == [8, 16, 16, 32, 32]
    assert as_i64(out[1]) == [0, 1] and as_i64(out[2]) == [1, 3]
    with pytest.raises(TypeError, match="Array is too short in argument termidx"):
        task.getafebarfrow_LOOOOO_7(1, None, None, None, i64(0, 0, 0), None)
    assert task.getafebarfrow_LOOOOO_7(1, None, None, i64(0, 0), None, None) == (0, None)
    assert task.putbarablocktriplet_OOOOO_6(i32(0), i32(0), i32(1), i32(0), f64(4.0)) == (0, None)
    triplets = [bytearray() for _ in range(5)]
    # The weighted sums of element (0, 1) count as entries too.
    assert task.getnumbarablocktriplets__1() == (0, 3)
    assert task.getbarablocktriplet_OOOOO_1(*triplets) == (0, 3)
    entries = zip(as_i32(triplets[0]), as_i32(triplets[1]), as_i32(triplets[2]), as_i32(triplets[3]),
                  as_f64(triplets[4]))
    assert (0, 0, 1, 0, 4.0) in list(entries)


def test_cones_over_variables(task):
    task.appendvars_i_2(9)
    assert task.appendconesseq_OOOi_5(i32(0, 1), f64(0, 0), i32(3, 2), 4) == (0, None)
    members = bytearray()
    assert task.getcone_iO_2(0, members) == (0, (0, 0.0, 3)) and as_i32(members) == [4, 5, 6]
    assert task.getcone_iO_3(1, None) == (0, (1, 0.0, 2))
    with pytest.raises(TypeError, match="Array is too short in argument submem"):
        task.getcone_iO_3(1, i32(0))
    assert task.putcone_iidO_5(1, 0, 0.0, i32(0, 1, 2)) == (0, None)
    assert task.removecones_O_2(i32(0)) == (0, None) and task.getnumcone__1() == (0, 1)


@pytest.mark.parametrize("kind,index", [("var", 0), ("con", 0), ("cone", 0), ("barvar", 0),
                                        ("acc", 0), ("djc", 0), ("domain", 0)])
def test_names_of_items(task, kind, index):
    task.appendvars_i_2(3)
    task.appendcons_i_2(1)
    task.appendconeseq_idii_5(0, 0.0, 3, 0)
    task.appendbarvars_O_2(i32(2))
    task.appendafes_L_2(1)
    task.appendrdomain_L_2(1)
    task.appendacc_LOO_4(0, i64(0), None)
    task.appenddjcs_L_2(1)
    assert getattr(task, f"get{kind}namelen_{'L' if kind in ('acc', 'djc', 'domain') else 'i'}_2")(index) == (0, 0)
    put = next(getattr(task, n) for n in dir(task) if n.startswith(f"put{kind}name_"))
    get = next(getattr(task, n) for n in dir(task) if n.startswith(f"get{kind}name_"))
    assert put(index, f"{kind}-ä") == (0, None)
    name = bytearray()
    assert get(index, name) == (0, None) and name == f"{kind}-ä\0".encode()
    lookup = [getattr(task, n) for n in dir(task) if n.startswith(f"get{kind}nameindex_")]
    for find in lookup:
        assert find(f"{kind}-ä") == (0, (1, index)) and find("none")[1][0] == 0


def test_arrays_the_library_goes_without(conic):
    """None passes a null array where the library skips it or takes it as
    zeros, also where the count is positive."""
    conic.appendbarvars_O_2(i32(2))
    calls = [
        lambda t: t.getafefrow_LOO_4(0, None, None),
        lambda t: t.getaccafeidxlist_LO_3(0, None),
        lambda t: t.getaccb_LO_3(0, None),
        lambda t: t.appendaccs_OOO_4(i64(0), i64(2, 1, 0), None),
        lambda t: t.putacc_LLOO_5(0, 0, i64(2, 1, 0), None),
        lambda t: t.putaccb_LO_3(0, None),
        lambda t: t.appendaccsseq_OLLO_5(i64(0), 3, 0, None),
        lambda t: t.appendprimalpowerconedomainseq_OOOO_5(i64(3), i64(2), f64(.5, .5), None),
        lambda t: t.getbarcsparsity_O_2(None),
        lambda t: t.getbarasparsity_O_2(None),
        lambda t: t.getconboundslice_iiOOO_6(0, 0, i32(), None, None),
    ]
    for call in calls:
        assert call(conic)[0] == 0
    b = f64(9, 9, 9)
    assert conic.getaccb_LO_3(0, b) == (0, None) and b.tolist() == [0, 0, 0]
