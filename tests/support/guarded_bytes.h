// Bytes that end exactly where readable memory ends, so that reading one byte past them faults at once.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace Brivant::Graphics::Testing {

/// `size` writable bytes whose last one lies just before a page that may not be read: a routine that reads past them
/// takes an access violation instead of reading whatever follows.
class GuardedBytes {
public:
    static constexpr size_t kPage = 4096;

    explicit GuardedBytes(size_t size) : m_size(size), m_pages((size + kPage - 1) / kPage * kPage + kPage) {
        m_base = static_cast<std::byte*>(VirtualAlloc(nullptr, m_pages, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD previous = 0;
        m_guarded = m_base && VirtualProtect(m_base + m_pages - kPage, kPage, PAGE_NOACCESS, &previous);
    }
    ~GuardedBytes() {
        if (m_base)
            VirtualFree(m_base, 0, MEM_RELEASE);
    }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    /// Whether the bytes were had and the page after them is guarded.
    bool Guarded() const { return m_guarded; }
    std::byte* data() const { return m_base + m_pages - kPage - m_size; }
    size_t size() const { return m_size; }
    std::span<std::byte> Bytes() const { return {data(), m_size}; }

    /// Writes four-byte pixels at `offset`.
    void Put(size_t offset, uint32_t pixel) const { std::memcpy(data() + offset, &pixel, sizeof pixel); }

private:
    size_t m_size;
    size_t m_pages;
    std::byte* m_base = nullptr;
    bool m_guarded = false;
};

}  // namespace Brivant::Graphics::Testing
