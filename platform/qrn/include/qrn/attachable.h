#pragma once

#include <qrn/ref_counted.h>
#include <qrn/strings.h>

#include <cstdint>
#include <map>
#include <optional>

namespace QRN::Objects {

/// Carries named values beside an object's own fields: numbers, counted objects that the carrier holds a reference
/// on, and plain pointers that it does not own. A name holds one of each kind.
class AAttachable {
public:
    void SetAttachment(UString name, int64_t value) { m_values[name] = value; }
    std::optional<int64_t> GetAttachment(UString name) const {
        const auto found = m_values.find(name);
        return found == m_values.end() ? std::nullopt : std::optional(found->second);
    }

    /// Null removes the attachment.
    void SetAttachmentRefCountedData(UString name, const ARefCounted* object) {
        if (object)
            m_objects[name] = Ref<const ARefCounted>(object);
        else
            m_objects.erase(name);
    }
    const ARefCounted* GetAttachmentRefCountedData(UString name) const {
        const auto found = m_objects.find(name);
        return found == m_objects.end() ? nullptr : found->second.Get();
    }

    /// Null removes the attachment.
    void SetAttachmentData(UString name, void* data) {
        if (data)
            m_pointers[name] = data;
        else
            m_pointers.erase(name);
    }
    void* GetAttachmentData(UString name) const {
        const auto found = m_pointers.find(name);
        return found == m_pointers.end() ? nullptr : found->second;
    }

    void RemoveAttachment(UString name) {
        m_values.erase(name);
        m_objects.erase(name);
        m_pointers.erase(name);
    }

private:
    std::map<UString, int64_t> m_values;
    std::map<UString, Ref<const ARefCounted>> m_objects;
    std::map<UString, void*> m_pointers;
};

}  // namespace QRN::Objects
