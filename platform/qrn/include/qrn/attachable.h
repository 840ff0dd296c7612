#pragma once

#include <qrn/strings.h>

#include <cstdint>
#include <map>
#include <optional>

namespace QRN::Objects {

/// Carries named values beside an object's own fields.
class AAttachable {
public:
    void SetAttachment(UString name, int64_t value) { m_attachments[name] = value; }
    std::optional<int64_t> GetAttachment(UString name) const {
        const auto found = m_attachments.find(name);
        return found == m_attachments.end() ? std::nullopt : std::optional(found->second);
    }

private:
    std::map<UString, int64_t> m_attachments;
};

}  // namespace QRN::Objects
