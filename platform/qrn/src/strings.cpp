/*
 * Keeps one shared copy of each distinct text in a table per character type, so that equal texts
 * yield the same pointer.
 */
#include <qrn/strings.h>

#include <functional>
#include <mutex>
#include <set>

namespace QRN::Objects {
namespace {

template <class Char>
const std::basic_string<Char>* InternText(std::basic_string_view<Char> text) {
    static std::mutex mutex;
    static std::set<std::basic_string<Char>, std::less<>> table;

    const std::lock_guard lock(mutex);
    const auto found = table.find(text);
    // Set nodes do not move when others are added, and nothing is erased, so the pointer stays
    // valid.
    return found != table.end() ? &*found : &*table.emplace(text).first;
}

}  // namespace

UString Intern(std::wstring_view text) {
    return InternText(text);
}

UStringA InternA(std::string_view text) {
    return InternText(text);
}

}  // namespace QRN::Objects
