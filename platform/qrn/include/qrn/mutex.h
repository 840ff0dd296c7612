#pragma once

#include <mutex>

namespace QRN::Objects::Threads {

/// The thread that holds an engine mutex may take it again.
using Mutex = std::recursive_mutex;
using Lock = std::lock_guard<Mutex>;

}  // namespace QRN::Objects::Threads
