// The driver's renderers and draw thread are process-wide, so each API is measured in a process of its own. The
// benchmark keeps such workers alive side by side and asks them for one sample at a time, which interleaves the runs.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

namespace Brivant::Bench {

inline constexpr std::string_view kWorkerOption = "--worker";
/// After a worker's API: its draw thread is off.
inline constexpr std::string_view kSerialSuffix = "/serial";
/// In place of ":3d" after a worker's API: a 3D device as with ":3d", in a process whose text goes to the 2D
/// pipeline's distance-field text renderer.
inline constexpr std::string_view kTextSuffix = ":text";
/// Between two workers' names, such as "Dx11:3d+Dx11": one process with both views alive, so that a ratio of the two
/// leaves out the speeds of two processes. A request goes to the first view, or with this mark in front to the second.
inline constexpr char kBeside = '+';

/// The parent's end. Throws std::runtime_error when the process cannot be started or has stopped answering.
class Worker {
public:
    /// `api` names the API and device as `Measurements` takes them.
    explicit Worker(std::string_view api);
    ~Worker();

    /// One sample of one of the `Measurements`.
    double Measure(std::string_view name);

private:
    struct Closer {
        void operator()(HANDLE handle) const { CloseHandle(handle); }
    };
    using Handle = std::unique_ptr<void, Closer>;

    Handle m_process;
    Handle m_requests;
    Handle m_answers;
};

/// The child's end: answers each name on its input with a sample, until the input ends.
void ServeMeasurements(std::string_view api);

}  // namespace Brivant::Bench
