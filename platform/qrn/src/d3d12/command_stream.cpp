/*
 * Records Direct3D 12 commands in batches, each an allocator with its list, and recycles them by
 * fence. A batch passes from m_open through Submit to m_inFlight, and RetireBatches moves it to
 * m_idle once its fence has completed, where BeginBatch picks it up again. RetireBatches stops at
 * the first unfinished batch, so Submit has to be given rising fence values. Initialize must
 * succeed before anything is recorded or waited for.
 */
#include "command_stream.h"

#include <algorithm>

namespace QRN::Devices {

CommandStream::~CommandStream() {
    if (!m_fenceEvent)
        return;
    // Initialize creates the event last, so a non-null event means that the queue and the fence
    // exist. The wait comes before the members go, as the GPU may still be reading the lists and
    // what they retain.
    BlockUntil(m_lastSignalled);
    CloseHandle(m_fenceEvent);
}

bool CommandStream::Initialize(ID3D12Device* device) {
    m_device = device;
    const D3D12_COMMAND_QUEUE_DESC desc{D3D12_COMMAND_LIST_TYPE_DIRECT, 0, D3D12_COMMAND_QUEUE_FLAG_NONE, 0};
    if (FAILED(device->CreateCommandQueue(&desc, IID_PPV_ARGS(&m_queue))) ||
        FAILED(device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_PPV_ARGS(&m_fence))))
        return false;
    m_fenceEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    return m_fenceEvent != nullptr;
}

ID3D12GraphicsCommandList* CommandStream::List() {
    if (!m_open)
        m_open = BeginBatch();
    return m_open ? m_open->list.Get() : nullptr;
}

std::unique_ptr<CommandStream::Batch> CommandStream::BeginBatch() {
    RetireBatches();
    if (!m_idle.empty()) {
        std::unique_ptr<Batch> batch = std::move(m_idle.back());
        m_idle.pop_back();
        // An allocator may be reset only when the GPU is done with its lists, which retirement
        // ensures. If either reset fails, the batch is dropped and a new one is made.
        if (SUCCEEDED(batch->allocator->Reset()) && SUCCEEDED(batch->list->Reset(batch->allocator.Get(), nullptr)))
            return batch;
    }
    auto batch = std::make_unique<Batch>();
    if (FAILED(m_device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, IID_PPV_ARGS(&batch->allocator))) ||
        FAILED(m_device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, batch->allocator.Get(), nullptr,
                                           IID_PPV_ARGS(&batch->list))))
        return nullptr;
    return batch;
}

void CommandStream::Retain(ID3D12Pageable* object) {
    if (m_open && std::ranges::none_of(m_open->retained, [&](const auto& held) { return held.Get() == object; }))
        m_open->retained.emplace_back(object);
}

void CommandStream::Submit(uint64_t fence) {
    // A list that fails to close is dropped with its commands, but the fence is signalled all the
    // same.
    if (std::unique_ptr<Batch> batch = std::move(m_open); batch && SUCCEEDED(batch->list->Close())) {
        ID3D12CommandList* list = batch->list.Get();
        m_queue->ExecuteCommandLists(1, &list);
        batch->fence = fence;
        m_inFlight.push_back(std::move(batch));
    }
    if (SUCCEEDED(m_queue->Signal(m_fence.Get(), fence)))
        m_lastSignalled = fence;
}

bool CommandStream::HasCompleted(uint64_t fence) {
    // The value is read first, so that a completed fence implies that its batches have let go of their objects.
    const bool completed = m_fence->GetCompletedValue() >= fence;
    RetireBatches();
    return completed;
}

void CommandStream::BlockUntil(uint64_t fence) {
    // A fence whose signal was refused would never arrive.
    fence = std::min(fence, m_lastSignalled);
    // The event is one for every wait: a wake that an earlier registration left behind is not this fence's, so the
    // value is read again before the wait ends.
    while (!HasCompleted(fence)) {
        if (FAILED(m_fence->SetEventOnCompletion(fence, m_fenceEvent)))
            break;
        WaitForSingleObject(m_fenceEvent, INFINITE);
    }
    RetireBatches();
}

void CommandStream::Trim(uint32_t percent) {
    RetireBatches();
    // What is kept is rounded down: of 10 idle batches, 25 percent leaves 10 * 75 / 100 = 7.
    // `percent` must not exceed 100.
    m_idle.resize(m_idle.size() * (100 - percent) / 100);
}

void CommandStream::RetireBatches() {
    const uint64_t completed = m_fence->GetCompletedValue();
    while (!m_inFlight.empty() && m_inFlight.front()->fence <= completed) {
        m_inFlight.front()->retained.clear();
        m_idle.push_back(std::move(m_inFlight.front()));
        m_inFlight.pop_front();
    }
}

}  // namespace QRN::Devices
