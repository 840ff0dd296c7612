// COM on the calling thread for as long as a test needs it: the stroke images of the textured edge are decoded on the
// thread that makes its material, which must have COM, as a host's window thread does.
#pragma once

#include <objbase.h>

namespace Brivant::Graphics::Testing {

/// Enters a single-threaded apartment and leaves it again, where entering succeeded.
class ComOnThisThread {
public:
    ComOnThisThread() : m_result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComOnThisThread() {
        if (SUCCEEDED(m_result))
            CoUninitialize();
    }
    ComOnThisThread(const ComOnThisThread&) = delete;
    ComOnThisThread& operator=(const ComOnThisThread&) = delete;

private:
    HRESULT m_result;
};

}  // namespace Brivant::Graphics::Testing
