/// Counted objects, the handles that own them, and copy-on-write.
#pragma once

#include <zarvo/export.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

struct Zarvo_Global {
    using Face_Pattern = std::array<uint8_t, 8>;

    /// The last change serial given out. Serials start at 1, so 0 never names a state.
    std::atomic<uint32_t> change_serial{0};

    /// The 8 x 8 patterns of the face modes below Solid, by mode: one byte a row, the top row first; bit c of a
    /// row, bit 0 the leftmost, is set where the second colour shows. Stipple is a checkerboard.
    std::array<Face_Pattern, 64> face_patterns = [] {
        std::array<Face_Pattern, 64> patterns{};
        patterns[24] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
        return patterns;
    }();

    uint32_t next_serial() { return change_serial.fetch_add(1, std::memory_order_relaxed) + 1; }
};

extern ZARVO_API Zarvo_Global ZARVO;

class ZARVO_API ZT_Object {
public:
    virtual ~ZT_Object();
};

/// An object that lives as long as a handle holds it. Its serial changes whenever its contents may have, so equal
/// serials mean equal contents.
class ZARVO_API ZT_Counted : public ZT_Object {
public:
    ZT_Counted& operator=(const ZT_Counted&) = delete;

    /// A new object with the same contents and no references; null for a kind that cannot be copied.
    virtual ZT_Counted* clone() const;

    void AddRef() const { m_count.fetch_add(1, std::memory_order_relaxed); }
    void ReleaseRef() const {
        if (m_count.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    int32_t reference_count() const { return m_count.load(std::memory_order_acquire); }
    uint32_t serial() const { return m_serial; }
    void renew_serial() { m_serial = ZARVO.next_serial(); }

protected:
    ZT_Counted() = default;
    ZT_Counted(const ZT_Counted&) : ZT_Counted() {}

private:
    mutable std::atomic<int32_t> m_count{0};
    uint32_t m_serial = ZARVO.next_serial();
};

/// Gives `Derived` a clone() that copies it.
template <class Derived, class Base = ZT_Counted>
class ZT_Copyable : public Base {
public:
    ZT_Counted* clone() const override { return new Derived(static_cast<const Derived&>(*this)); }
};

/// Holds one reference to a counted object, or nothing. Handles are equal when they hold the same object.
class ZT_CountedHandle {
public:
    constexpr ZT_CountedHandle() = default;
    explicit ZT_CountedHandle(ZT_Counted* object) : m_object(object) {
        if (m_object)
            m_object->AddRef();
    }
    ZT_CountedHandle(const ZT_CountedHandle& other) : ZT_CountedHandle(other.m_object) {}
    ZT_CountedHandle(ZT_CountedHandle&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    ~ZT_CountedHandle() { ReleaseAndClear(); }

    ZT_CountedHandle& operator=(const ZT_CountedHandle& other) {
        Assign(other);
        return *this;
    }
    ZT_CountedHandle& operator=(ZT_CountedHandle&& other) noexcept {
        ZT_CountedHandle taken(std::move(other));
        std::swap(m_object, taken.m_object);
        return *this;
    }

    /// References the new object before it releases the old one, which may be what owns `other`.
    void Assign(const ZT_CountedHandle& other) { *this = other.Copy(); }
    ZT_CountedHandle Copy() const { return ZT_CountedHandle(m_object); }
    void ReleaseAndClear() {
        if (const ZT_Counted* object = std::exchange(m_object, nullptr))
            object->ReleaseRef();
    }

    /// The object's change serial; 0 for an empty handle.
    uint32_t Serial() const { return m_object ? m_object->serial() : 0; }

    ZT_Counted* object() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    friend bool operator==(const ZT_CountedHandle&, const ZT_CountedHandle&) = default;

private:
    ZT_Counted* m_object = nullptr;
};

/// A handle to an object whose identity is shared: every holder sees a change.
template <class Data>
class ZT_Handle : public ZT_CountedHandle {
public:
    constexpr ZT_Handle() = default;
    explicit ZT_Handle(Data* data) : ZT_CountedHandle(data) {}

    Data* get() const { return static_cast<Data*>(object()); }
    Data* operator->() const { return get(); }
    Data& operator*() const { return *get(); }
};

/// A handle that behaves as a value: holders share the object until one of them changes it.
template <class Data>
class ZT_SharedAttribute : public ZT_CountedHandle {
public:
    constexpr ZT_SharedAttribute() = default;
    explicit ZT_SharedAttribute(Data* data) : ZT_CountedHandle(data) {}

    const Data* get() const { return static_cast<const Data*>(object()); }
    const Data* operator->() const { return get(); }
    const Data& operator*() const { return *get(); }

    /// Readies the object for a change: a shared one is replaced by a clone, unless `keep` asks that every holder see
    /// the change. Either way the result has a new serial. The handle must not be empty.
    Data& Stamp(bool keep) {
        if (!keep && object()->reference_count() > 1)
            ZT_CountedHandle::operator=(ZT_CountedHandle(object()->clone()));
        else
            object()->renew_serial();
        return *static_cast<Data*>(object());
    }

    /// The object, now private to this handle.
    Data& Detach() { return Stamp(false); }
};

/// What a driver keeps on a host object, typically its GPU copy.
class ZARVO_API ZT_Cached_Data {
public:
    /// `type_tag` is an address that is the same for all objects of one class, by which a driver knows its own.
    explicit ZT_Cached_Data(const void* type_tag = nullptr) : m_type_tag(type_tag) {}
    ZT_Cached_Data(const ZT_Cached_Data&) = delete;
    ZT_Cached_Data& operator=(const ZT_Cached_Data&) = delete;
    virtual ~ZT_Cached_Data();

    const void* type_tag() const { return m_type_tag; }

private:
    const void* m_type_tag;
};

/// The hook through which a host object owns cached data. The data dies with the object. A copy of the object starts
/// without any, and so does an object that is assigned new contents: what was cached describes the old contents.
class ZT_Cached_Data_Hook {
public:
    ZT_Cached_Data_Hook() = default;
    ZT_Cached_Data_Hook(const ZT_Cached_Data_Hook&) {}
    ZT_Cached_Data_Hook& operator=(const ZT_Cached_Data_Hook&) {
        invalidate_cached_data();
        return *this;
    }
    ~ZT_Cached_Data_Hook() = default;

    ZT_Cached_Data* cached_data() const { return m_cached_data.get(); }

    /// Deletes whatever was attached before. Cached data is not part of the contents, so a driver may attach it to an
    /// object that it may only read.
    void set_cached_data(std::unique_ptr<ZT_Cached_Data> data) const { m_cached_data = std::move(data); }
    void invalidate_cached_data() const { m_cached_data.reset(); }

private:
    mutable std::unique_ptr<ZT_Cached_Data> m_cached_data;
};
