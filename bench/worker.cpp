#include "worker.h"

#include <iostream>
#include <optional>
#include <stdexcept>

#include "host/allocation_counter.h"
#include "host/typeface.h"
#include "measurements.h"

namespace Brivant::Bench {

Worker::Worker(std::string_view api) {
    HANDLE input = nullptr, requests = nullptr, answers = nullptr, output = nullptr;
    const bool piped = CreatePipe(&input, &requests, nullptr, 0) && CreatePipe(&answers, &output, nullptr, 0);
    const Handle childEnds[] = {Handle(input), Handle(output)};
    m_requests.reset(requests);
    m_answers.reset(answers);
    for (const Handle& end : childEnds)
        SetHandleInformation(end.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);

    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    const std::string arguments = "bench " + std::string(kWorkerOption) + " " + std::string(api);
    std::wstring commandLine(arguments.begin(), arguments.end());
    STARTUPINFOW startup{.cb = sizeof(startup),
                         .dwFlags = STARTF_USESTDHANDLES,
                         .hStdInput = input,
                         .hStdOutput = output,
                         .hStdError = GetStdHandle(STD_ERROR_HANDLE)};
    PROCESS_INFORMATION process{};
    if (!piped ||
        !CreateProcessW(program, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
        throw std::runtime_error("cannot start a worker process");
    CloseHandle(process.hThread);
    m_process.reset(process.hProcess);
}

Worker::~Worker() {
    m_requests.reset();
    WaitForSingleObject(m_process.get(), INFINITE);
}

double Worker::Measure(std::string_view name) {
    const std::string request = std::string(name) + '\n';
    DWORD bytes = 0;
    double sample = 0;
    if (!WriteFile(m_requests.get(), request.data(), static_cast<DWORD>(request.size()), &bytes, nullptr) ||
        !ReadFile(m_answers.get(), &sample, sizeof(sample), &bytes, nullptr) || bytes != sizeof(sample))
        throw std::runtime_error("no answer for " + std::string(name));
    return sample;
}

void ServeMeasurements(std::string_view api) {
    // The Direct3D 12 back end keeps pools on the default memory resource, which it takes when the device is made.
    Host::AllocationCounter::CountDefaultMemoryResource();
    // Read when the driver makes its process-wide state.
    SetEnvironmentVariableW(L"VX_DRAWTHREAD", api.ends_with(kSerialSuffix) ? L"0" : L"1");
    if (api.find(kTextSuffix) != api.npos)
        Host::SelectTextRenderer();
    const size_t beside = api.find(kBeside);
    Measurements measurements(api.substr(0, beside));
    std::optional<Measurements> second;
    if (beside != api.npos)
        second.emplace(api.substr(beside + 1));
    for (std::string name; std::getline(std::cin, name);) {
        const bool toSecond = second && name.starts_with(kBeside);
        const double sample = toSecond ? second->Take(std::string_view(name).substr(1)) : measurements.Take(name);
        DWORD bytes = 0;
        WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), &sample, sizeof(sample), &bytes, nullptr);
    }
}

}  // namespace Brivant::Bench
