/*
 * Counts references per object and live objects per process; Release deletes the object when the
 * last reference goes.
 */
#include <qrn/ref_counted.h>

namespace QRN::Objects {
namespace {

std::atomic<std::size_t> g_liveObjects{0};

}  // namespace

ARefCounted::ARefCounted() {
    ++g_liveObjects;
}

ARefCounted::~ARefCounted() {
    --g_liveObjects;
}

void ARefCounted::Release() const {
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // The acquire and release ordering makes other threads' earlier writes visible before the
    // destructor runs.
    if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

std::size_t ARefCounted::LiveObjects() {
    return g_liveObjects;
}

}  // namespace QRN::Objects
