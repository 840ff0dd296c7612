#pragma once

#include <d3d12.h>
#include <wrl/client.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace QRN::Devices {

/// A direct queue and the one command list being recorded for it. A submitted list keeps its allocator, and the objects
/// its commands name, until its fence has completed.
class CommandStream {
public:
    CommandStream() = default;
    ~CommandStream();
    CommandStream(const CommandStream&) = delete;
    CommandStream& operator=(const CommandStream&) = delete;

    bool Initialize(ID3D12Device* device);
    ID3D12CommandQueue* Queue() const { return m_queue.Get(); }

    /// The open list, begun if need be; null when none can be had.
    ID3D12GraphicsCommandList* List();
    /// Keeps an object alive for the open list.
    void Retain(ID3D12Pageable* object);

    /// Executes the open list, if there is one, and signals `fence` in any case.
    void Submit(uint64_t fence);
    bool HasCompleted(uint64_t fence);
    void BlockUntil(uint64_t fence);
    /// Frees that percentage of the idle lists.
    void Trim(uint32_t percent);

private:
    struct Batch {
        Microsoft::WRL::ComPtr<ID3D12CommandAllocator> allocator;
        Microsoft::WRL::ComPtr<ID3D12GraphicsCommandList> list;
        std::vector<Microsoft::WRL::ComPtr<ID3D12Pageable>> retained;
        uint64_t fence = 0;
    };

    std::unique_ptr<Batch> BeginBatch();
    void RetireBatches();

    Microsoft::WRL::ComPtr<ID3D12Device> m_device;
    Microsoft::WRL::ComPtr<ID3D12CommandQueue> m_queue;
    Microsoft::WRL::ComPtr<ID3D12Fence> m_fence;
    HANDLE m_fenceEvent = nullptr;
    uint64_t m_lastSignalled = 0;

    std::unique_ptr<Batch> m_open;
    std::deque<std::unique_ptr<Batch>> m_inFlight;
    std::vector<std::unique_ptr<Batch>> m_idle;
};

}  // namespace QRN::Devices
