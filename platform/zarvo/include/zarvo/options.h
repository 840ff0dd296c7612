/// Named options, and the fixed option blocks of a renderer and a device.
#pragma once

#include <zarvo/export.h>
#include <zarvo/values.h>

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

using ZT_String = std::wstring;

/// A flag, a number, a pair of integers, a string or a pointer (to an object or a function).
class ZT_Option_Value {
public:
    ZT_Option_Value(bool value) : m_value(value) {}
    ZT_Option_Value(int32_t value) : m_value(value) {}
    ZT_Option_Value(ZT_Int_XY value) : m_value(value) {}
    ZT_Option_Value(float value) : m_value(value) {}
    ZT_Option_Value(double value) : m_value(value) {}
    ZT_Option_Value(ZT_String value) : m_value(std::move(value)) {}
    ZT_Option_Value(const wchar_t* value) : m_value(ZT_String(value)) {}
    ZT_Option_Value(const char*) = delete;  ///< Would be taken for a pointer; strings are wide.
    ZT_Option_Value(std::nullptr_t) : m_value(static_cast<void*>(nullptr)) {}
    template <class T>
    ZT_Option_Value(T* pointer) : m_value(const_cast<void*>(reinterpret_cast<const void*>(pointer))) {}

    /// Flags and numbers convert into one another. A value of any other kind reads as zero, empty or null.
    bool as_bool() const { return as_double() != 0; }
    ZARVO_API int32_t as_int() const;
    float as_float() const { return static_cast<float>(as_double()); }
    ZARVO_API double as_double() const;
    ZT_Int_XY as_int_pair() const { return value_or_empty<ZT_Int_XY>(); }
    ZT_String as_string() const { return value_or_empty<ZT_String>(); }

    /// `T` is the type that was stored: an object type or a function type.
    template <class T = void>
    T* as_pointer() const {
        return reinterpret_cast<T*>(value_or_empty<void*>());
    }

    /// Whether the value is a `T`; every pointer is a `void*`.
    template <class T>
    bool holds() const {
        return std::holds_alternative<T>(m_value);
    }

    friend bool operator==(const ZT_Option_Value&, const ZT_Option_Value&) = default;

private:
    template <class T>
    T value_or_empty() const {
        return holds<T>() ? std::get<T>(m_value) : T{};
    }

    std::variant<bool, int32_t, ZT_Int_XY, float, double, ZT_String, void*> m_value;
};

class ZT_Option {
public:
    ZT_Option(std::string_view name, ZT_Option_Value value, int32_t scope = 0)
        : m_name(name), m_scope(scope), m_value(std::move(value)) {}

    const std::string& name() const { return m_name; }
    int32_t scope() const { return m_scope; }
    const ZT_Option_Value& value() const { return m_value; }
    void set(ZT_Option_Value value) { m_value = std::move(value); }

private:
    std::string m_name;
    int32_t m_scope;
    ZT_Option_Value m_value;
};

/// Options in the order of their first registration. An option keeps its address as long as the table lives.
class ZARVO_API ZT_Option_Table {
public:
    /// Stores the option, in the place of one of the same name if there is one.
    ZT_Option* add(ZT_Option option);

    /// Null when there is no such option. Names are compared exactly.
    ZT_Option* find(std::string_view name);
    const ZT_Option* find(std::string_view name) const;

    /// Sets an option that exists; false when it does not.
    bool set(std::string_view name, const ZT_Option_Value& value);

    /// Takes from `other` the values of the options that both tables have.
    void set(const ZT_Option_Table& other);

    /// Adds every option of `other`.
    void copy(const ZT_Option_Table& other);

    size_t size() const { return m_options.size(); }
    auto begin() const { return m_options.begin(); }
    auto end() const { return m_options.end(); }

private:
    std::deque<ZT_Option> m_options;
};

enum class ZT_Color_System : int32_t { Mapped = 0, TrueColor = 1 };

/// Where the host's logical integer coordinates land: its `logical` rectangle onto the window's `mapped` pixels, as it
/// tells its driver.
struct ZT_Logical_Mapping {
    ZT_Int_Rectangle logical;
    ZT_Int_Rectangle mapped;
};

class ZT_Renderer_Options {
public:
    bool backing_store() const { return m_backing_store; }
    int32_t buffer_depth() const { return m_buffer_depth; }
    ZT_Color_System color_system() const { return m_color_system; }
    bool double_buffering() const { return m_double_buffering; }
    float pixel_aspect() const { return m_pixel_aspect; }
    bool complex_clip_supported() const { return m_complex_clip_supported; }
    ZT_Int_XY window_origin() const { return m_window_origin; }
    ZT_Int_XY window_size() const { return m_window_size; }
    /// The width in pixels of a line of weight 1.
    float line_thickness() const { return m_line_thickness; }
    /// Where logical coordinates land, once the host has said; until then only the driver knows.
    const std::optional<ZT_Logical_Mapping>& logical_mapping() const { return m_logical_mapping; }

    void set_backing_store(bool on) { m_backing_store = on; }
    void set_buffer_depth(int32_t bits) { m_buffer_depth = bits; }
    void set_color_system(ZT_Color_System system) { m_color_system = system; }
    void set_double_buffering(bool on) { m_double_buffering = on; }
    void set_pixel_aspect(float aspect) { m_pixel_aspect = aspect; }
    void set_complex_clip_supported(bool on) { m_complex_clip_supported = on; }
    void set_window_origin(ZT_Int_XY origin) { m_window_origin = origin; }
    void set_window_size(ZT_Int_XY size) { m_window_size = size; }
    void set_line_thickness(float pixels) { m_line_thickness = pixels; }
    void set_logical_mapping(const ZT_Logical_Mapping& mapping) { m_logical_mapping = mapping; }

private:
    bool m_backing_store = false;
    int32_t m_buffer_depth = 0;
    ZT_Color_System m_color_system = ZT_Color_System::Mapped;
    bool m_double_buffering = false;
    float m_pixel_aspect = 1;
    bool m_complex_clip_supported = false;
    ZT_Int_XY m_window_origin;
    ZT_Int_XY m_window_size;
    float m_line_thickness = 1;
    std::optional<ZT_Logical_Mapping> m_logical_mapping;
};

struct ZT_Device_Options {
    void* window_id = nullptr;  ///< The window to draw into (an HWND).
};
