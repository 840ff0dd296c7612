#pragma once

#include <qrn/export.h>

#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace QRN::Objects {

/// Base of every engine object. A new object has no references; the last `Release` deletes it, on whichever thread.
class QRN_API ARefCounted {
public:
    void AddRef() const { m_references.fetch_add(1, std::memory_order_relaxed); }
    void Release() const;
    uint32_t RefCount() const { return m_references.load(std::memory_order_relaxed); }

    /// The engine objects alive in the process.
    static std::size_t LiveObjects();

protected:
    ARefCounted();
    /// A copy is a new object: it does not inherit the references.
    ARefCounted(const ARefCounted&) : ARefCounted() {}
    ARefCounted& operator=(const ARefCounted&) { return *this; }
    virtual ~ARefCounted();

private:
    mutable std::atomic<uint32_t> m_references{0};
};

/// Holds one reference on an engine object.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T* object) : m_object(object) {
        if (m_object)
            m_object->AddRef();
    }
    Ref(const Ref& other) : Ref(other.m_object) {}
    Ref(Ref&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    template <class U>
        requires std::convertible_to<U*, T*>
    Ref(const Ref<U>& other) : Ref(other.Get()) {}
    ~Ref() {
        if (m_object)
            m_object->Release();
    }

    Ref& operator=(Ref other) noexcept {
        std::swap(m_object, other.m_object);
        return *this;
    }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    friend bool operator==(const Ref& ref, const T* object) { return ref.m_object == object; }
    friend bool operator==(const Ref& a, const Ref& b) = default;

private:
    T* m_object = nullptr;
};

template <class T, class... Args>
Ref<T> MakeRef(Args&&... args) {
    return Ref<T>(new T(std::forward<Args>(args)...));
}

}  // namespace QRN::Objects
