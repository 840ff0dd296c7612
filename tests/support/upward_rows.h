// A host raster whose rows run upward in memory, as a bottom-up image's do, laid out so that a stray read shows as a
// count rather than ending the process.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Brivant::Graphics::Testing {

/// `rows` rows of `rowBytes` bytes each, the top one last in memory: the image record gets the top row's address, whole
/// pixels from the page's start, and the stride -`rowBytes`. They start on a page of their own, at the low end of a
/// span of address space as long as a stride of that size taken as unsigned would reach. A read anywhere else in the
/// span is counted and answered with zeros (the page is made there and then), so that a routine that walks such rows
/// the wrong way draws a wrong picture instead of faulting. One lives at a time.
class UpwardRows {
public:
    static constexpr size_t kPage = 4096;

    UpwardRows(int32_t rows, int32_t rowBytes) : m_rows(rows), m_rowBytes(rowBytes) {
        m_span = kPage + size_t(rows) * (size_t{1} << 32) + 2 * kPage;
        m_base = static_cast<std::byte*>(VirtualAlloc(nullptr, m_span, MEM_RESERVE, PAGE_NOACCESS));
        m_lead = (4 - size_t(rows - 1) * size_t(rowBytes) % 4) % 4;
        const size_t bytes = m_lead + Size();
        m_ready =
            m_base && VirtualAlloc(m_base + kPage, (bytes + kPage - 1) / kPage * kPage, MEM_COMMIT, PAGE_READWRITE);
        if (m_ready) {
            s_active = this;
            m_handler = AddVectoredExceptionHandler(1, &UpwardRows::OnFault);
        }
    }
    ~UpwardRows() {
        if (m_handler)
            RemoveVectoredExceptionHandler(m_handler);
        s_active = nullptr;
        if (m_base)
            VirtualFree(m_base, 0, MEM_RELEASE);
    }
    UpwardRows(const UpwardRows&) = delete;
    UpwardRows& operator=(const UpwardRows&) = delete;

    bool Ready() const { return m_ready && m_handler; }
    /// The first pixel of the top row, as the image record takes it.
    std::byte* Pixels() const { return Low() + size_t(m_rows - 1) * size_t(m_rowBytes); }
    int32_t Stride() const { return -m_rowBytes; }
    /// The lowest byte of the rows, and how many they span.
    std::byte* Low() const { return m_base + kPage + m_lead; }
    size_t Size() const { return size_t(m_rows) * size_t(m_rowBytes); }
    /// The pages outside the rows that were read so far.
    int StrayReads() const { return m_strayReads; }

private:
    static LONG CALLBACK OnFault(EXCEPTION_POINTERS* fault) {
        UpwardRows* rows = s_active;
        const EXCEPTION_RECORD& record = *fault->ExceptionRecord;
        if (!rows || record.ExceptionCode != EXCEPTION_ACCESS_VIOLATION || record.NumberParameters < 2)
            return EXCEPTION_CONTINUE_SEARCH;
        const auto* address = reinterpret_cast<const std::byte*>(record.ExceptionInformation[1]);
        // A runaway walk still ends the process: a few pages answer the reads of a wrong stride.
        constexpr int kMostPages = 64;
        if (address < rows->m_base || address >= rows->m_base + rows->m_span || rows->m_strayReads >= kMostPages)
            return EXCEPTION_CONTINUE_SEARCH;
        const auto page = reinterpret_cast<uintptr_t>(address) / kPage * kPage;
        if (!VirtualAlloc(reinterpret_cast<void*>(page), kPage, MEM_COMMIT, PAGE_READONLY))
            return EXCEPTION_CONTINUE_SEARCH;
        ++rows->m_strayReads;
        return EXCEPTION_CONTINUE_EXECUTION;
    }

    static inline UpwardRows* s_active = nullptr;
    int32_t m_rows;
    int32_t m_rowBytes;
    size_t m_span = 0;
    size_t m_lead = 0;  ///< Bytes before the rows on their first page, which put the top row on whole pixels.
    std::byte* m_base = nullptr;
    bool m_ready = false;
    void* m_handler = nullptr;
    int m_strayReads = 0;
};

}  // namespace Brivant::Graphics::Testing
