// Room for the closures that the host's thread hands to the draw thread. A closure that holds references does not fit
// inside the queue's own task, which would then take it to the heap, once for every task posted. Here it lives in
// blocks that are kept and used again once the draw thread has run it, so that steady drawing allocates nothing.
#pragma once

#include <memory_resource>
#include <new>
#include <utility>

namespace Brivant::Graphics {

class PostedWorkPool {
public:
    /// One closure, made by `Make` and ended by `Finish`.
    class Work {
    public:
        virtual ~Work() = default;
        virtual void Run() = 0;
        virtual std::pair<size_t, size_t> SizeAndAlignment() const = 0;
    };

    /// The closure, moved into a block of the pool. Posting thread.
    template <typename Closure>
    Work* Make(Closure&& closure) {
        using Stored = Posted<std::decay_t<Closure>>;
        void* memory = m_blocks.allocate(sizeof(Stored), alignof(Stored));
        return new (memory) Stored(std::forward<Closure>(closure));
    }

    /// Runs `work` unless `run` is false, then destroys it and gives its block back. Draw thread.
    void Finish(Work* work, bool run) {
        if (run)
            work->Run();
        const auto [size, alignment] = work->SizeAndAlignment();
        work->~Work();
        m_blocks.deallocate(work, size, alignment);
    }

private:
    template <typename Closure>
    class Posted final : public Work {
    public:
        template <typename From>
        explicit Posted(From&& closure) : m_closure(std::forward<From>(closure)) {}
        void Run() override { m_closure(); }
        std::pair<size_t, size_t> SizeAndAlignment() const override { return {sizeof(*this), alignof(Posted)}; }

    private:
        Closure m_closure;
    };

    /// The Direct3D 12 back end's effect bindings, the largest closure, take about 2 KB.
    static constexpr std::pmr::pool_options kOptions = {.max_blocks_per_chunk = 0, .largest_required_pool_block = 8192};

    /// Synchronised: blocks are taken on the posting thread and given back on the draw thread.
    std::pmr::synchronized_pool_resource m_blocks{kOptions};
};

}  // namespace Brivant::Graphics
