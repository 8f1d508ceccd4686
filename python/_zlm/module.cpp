// The `_zlm` extension module: its definition (multi-phase initialization,
// no module state, no module functions) and its exec function, which builds
// the generated methods once, readies the types Env and Task and adds them.
#include "frame.h"

namespace zlmpy {
namespace {

int exec_module(PyObject* module)
{
    if (!build_generated_methods() || !prepare_env_type() || !prepare_task_type()) return -1;
    if (PyType_Ready(&env_type) < 0) return -1;
    if (PyModule_AddObjectRef(module, "Env", reinterpret_cast<PyObject*>(&env_type)) < 0) return -1;
    if (PyType_Ready(&task_type) < 0) return -1;
    if (PyModule_AddObjectRef(module, "Task", reinterpret_cast<PyObject*>(&task_type)) < 0) return -1;
    return 0;
}

PyModuleDef_Slot slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(exec_module)},
#ifdef Py_GIL_DISABLED
    {Py_mod_gil, Py_MOD_GIL_NOT_USED},
#endif
    {0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "_zlm",
    "Low level ZOLMA optimizer API",
    0,
    nullptr,
    slots,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace
}  // namespace zlmpy

PyMODINIT_FUNC PyInit__zlm() { return PyModuleDef_Init(&zlmpy::module_def); }
