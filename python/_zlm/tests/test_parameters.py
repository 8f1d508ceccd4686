"""Parameters by index and by name, parameter files and information items."""
import os

from helpers import ERR_INF_DOU_INDEX, ERR_PARAM_INDEX

# Parameter kinds and counts; ZLM_IPAR_LOG and a string parameter.
DOU, INT, STR = 1, 2, 3


def test_counts_and_indices(task):
    assert [task.getnumparam_i_2(k) for k in (DOU, INT, STR)] == [(0, 68), (0, 187), (0, 24)]
    assert task.getintparam_i_2(187) == (ERR_PARAM_INDEX, None)
    assert task.getdouinf_i_2(134) == (ERR_INF_DOU_INDEX, None)
    assert task.getintinf_i_2(0)[0] == 0 and task.getlintinf_i_2(27)[0] == 0
    for k in range(187):
        assert task.getlintparam_i_2(k) == task.getintparam_i_2(k)


def test_parameters_by_name(task):
    code, log = task.isintparname_s_2("ZLM_IPAR_LOG")
    assert code == 0 and task.isintparname_s_2("iparam.LOG") == (0, log)
    assert task.isintparname_s_2("ZLM_IPAR_NOPE")[0] != 0
    assert task.putnaintparam_si_3("ZLM_IPAR_LOG", 3) == (0, None) and task.getintparam_i_2(log) == (0, 3)
    assert task.putparam_ss_3("ZLM_IPAR_LOG", "7") == (0, None) and task.getintparam_i_2(log) == (0, 7)
    assert task.putnadouparam_sd_3("ZLM_IPAR_LOG", 1.0)[0] != 0
    code, dpar = task.isdouparname_s_2("dparam.optimizer_max_time")
    assert code == 0
    assert task.putdouparam_id_3(dpar, 12.5) == (0, None) and task.getdouparam_i_2(dpar) == (0, 12.5)
    assert task.resetparameters__1() == (0, None)
    assert task.getdouparam_i_2(dpar)[1] != 12.5 and task.getintparam_i_2(log)[1] != 7


def test_string_parameters(task):
    value = bytearray(b"junk")
    assert task.getstrparam_iO_2(0, value) == (0, 0) and value == b"\0"
    code, spar = task.isstrparname_s_2("ZLM_SPAR_PARAM_WRITE_FILE_NAME")
    assert code == 0
    assert task.putstrparam_is_3(spar, "p.par") == (0, None)
    assert task.getstrparamlen_i_2(spar) == (0, 5)
    assert task.getstrparam_iO_2(spar, value) == (0, 5) and value == b"p.par\0"
    assert task.resetstrparam_i_2(spar) == (0, None) and task.getstrparamlen_i_2(spar) == (0, 0)


def test_parameter_file_round_trip(task, env, tmp_path):
    import _zlm
    log = task.isintparname_s_2("ZLM_IPAR_LOG")[1]
    task.putintparam_ii_3(log, 2)
    path = os.path.join(os.environ.get("ZOLMA_TEST_TMP", str(tmp_path)), "round.par")
    assert task.writeparamfile_s_2(path) == (0, None)
    other = _zlm.Task(env)
    assert other.readparamfile_s_2(path) == (0, None) and other.getintparam_i_2(log) == (0, 2)
