/*
 * Hands out the process's one set of work counters, made at first use.
 */
#include "effects/engine_work.h"

namespace Brivant::Graphics {

EngineWorkCounts& EngineWork() {
    static EngineWorkCounts counts;
    return counts;
}

}  // namespace Brivant::Graphics
