/*
 * Keeps the module handle in one file-local variable, null until the setter first runs.
 */
#include "base/module_instance.h"

namespace Brivant::Graphics {
namespace {

HMODULE g_instance = nullptr;

}  // namespace

HMODULE ModuleInstance() {
    return g_instance;
}

void SetModuleInstance(HMODULE instance) {
    g_instance = instance;
}

}  // namespace Brivant::Graphics
