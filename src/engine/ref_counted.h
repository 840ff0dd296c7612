#pragma once

#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace Brivant::Graphics::Engine {

/// The intrusive count of every device-layer object. An object is born with count 0 and is deleted by the release that
/// brings the count back to 0, on whichever thread that happens.
class GIRefCounted {
public:
    virtual ~GIRefCounted() = default;

    virtual void Destroy() { delete this; }

    void AddRef() { m_count.fetch_add(1, std::memory_order_relaxed); }
    void Release() {
        if (m_count.fetch_sub(1, std::memory_order_acq_rel) == 1)
            Destroy();
    }
    int32_t RefCount() const { return m_count.load(std::memory_order_acquire); }

protected:
    GIRefCounted() = default;
    /// The count belongs to an object's identity, not to its value: a copy has no holders yet.
    GIRefCounted(const GIRefCounted&) {}
    GIRefCounted& operator=(const GIRefCounted&) { return *this; }

private:
    std::atomic<int32_t> m_count{0};
};

/// Holds one reference on a `GIRefCounted`. Since the count is intrusive, it converts from and to a plain pointer.
template <typename T>
class GIAutoPtrT {
public:
    GIAutoPtrT() = default;
    GIAutoPtrT(std::nullptr_t) {}
    GIAutoPtrT(T* object) : m_object(object) {
        if (m_object)
            m_object->AddRef();
    }
    GIAutoPtrT(const GIAutoPtrT& other) : GIAutoPtrT(other.m_object) {}
    GIAutoPtrT(GIAutoPtrT&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    template <typename U>
        requires std::convertible_to<U*, T*>
    GIAutoPtrT(const GIAutoPtrT<U>& other) : GIAutoPtrT(other.Get()) {}
    ~GIAutoPtrT() { Release(); }

    /// Takes the new reference before it drops the old one.
    GIAutoPtrT& operator=(GIAutoPtrT other) noexcept {
        std::swap(m_object, other.m_object);
        return *this;
    }

    /// Becomes null, and only then drops the reference, so that a destructor never sees a dying object through it.
    void Release() {
        if (T* object = std::exchange(m_object, nullptr))
            object->Release();
    }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    operator T*() const { return m_object; }

private:
    T* m_object = nullptr;
};

/// Makes an object and takes its first reference.
template <typename T, typename... Args>
GIAutoPtrT<T> MakeRef(Args&&... args) {
    return new T(std::forward<Args>(args)...);
}

}  // namespace Brivant::Graphics::Engine
