/// The action table, through which the host hands primitives to a renderer.
///
///     renderer.actions().bind(ZT_Actions::Polyline<ZT_Space::kDC>, driver, &draw_dc_polyline);
///     renderer.draw(ZT_Actions::Polyline<ZT_Space::kDC>, rendition, count, points);
#pragma once

#include <zarvo/values.h>

#include <array>
#include <cstddef>
#include <type_traits>

class ZT_Renderer_Data;
class ZT_Rendition;
class ZT_Point_Set;
class ZT_Tristrip;
class ZT_Linestrip;
class ZT_Shell;
class ZT_Shared_Image;
enum class ZT_Raster_Format : int32_t;

/// The coordinate spaces, in the order of a group of records. The "2D" spaces may reach outside the clip rectangle;
/// the "DC" spaces have been clipped.
enum class ZT_Space : int32_t { k2D, kDC, k2DI, kDCI, k2DD };

template <ZT_Space S>
using ZT_Point_Of =
    std::conditional_t<S == ZT_Space::k2DD, ZT_Point_D,
                       std::conditional_t<S == ZT_Space::k2DI || S == ZT_Space::kDCI, ZT_DCI_Point, ZT_Point>>;

// The signatures of the actions.

/// Polylines, triangle strips and markers in the rendition's colour.
template <class P>
using ZT_Draw_Points = void(ZT_Renderer_Data&, const ZT_Rendition&, int count, const P* points);

/// One colour a point, blended in between. A polygon may pass null, for the rendition's colour.
template <class P>
using ZT_Draw_Gouraud = void(ZT_Renderer_Data&, const ZT_Rendition&, int count, const P* points,
                             const ZT_RGB32* colors);

/// With `single` everything takes colors[0]; otherwise the list holds one colour a point, and each segment of a
/// polyline takes the colour of the point that it starts from.
template <class P>
using ZT_Draw_Colorized = void(ZT_Renderer_Data&, const ZT_Rendition&, int count, const P* points,
                               const ZT_RGB32* colors, bool single);

/// `colors`, `weights` and `normals` may be null.
template <class P>
using ZT_Draw_Textured = void(ZT_Renderer_Data&, const ZT_Rendition&, int count, const P* points,
                              const ZT_RGB32* colors, const ZT_Parameter* parameters, int parameter_width,
                              const float* weights, const ZT_Vector* normals);

/// Angles are in radians, anticlockwise; `start` and `end` count from the first axis. `color` may be null.
template <class P>
using ZT_Draw_Ellipse = void(ZT_Renderer_Data&, const ZT_Rendition&, const P& center, const P& radii, double start,
                             double end, double rotation, const ZT_RGB32* color);

/// `color` may be null.
template <class P>
using ZT_Draw_Dot = void(ZT_Renderer_Data&, const ZT_Rendition&, const P& point, const ZT_RGB32* color);

/// `position` is the image's top left pixel.
using ZT_Draw_Image = void(ZT_Renderer_Data&, const ZT_Rendition&, const ZT_DCI_Point& position,
                           const ZT_Shared_Image& image);

/// ZT_RGB32 pixels, top row first, from the top left pixel `start` to the bottom right pixel `end`. `row_bytes` is
/// signed: negative where the rows run upward in memory, as a bottom-up image's do.
using ZT_Draw_Pixels = void(ZT_Renderer_Data&, const ZT_Rendition&, const ZT_DCI_Point& start, const ZT_DCI_Point& end,
                            int32_t row_bytes, const void* pixels, const ZT_Shared_Image* image);

/// `font` is the platform library's text object, or null for the last one. `quads` has six points a character.
using ZT_Draw_Text = void(ZT_Renderer_Data&, const ZT_Rendition&, void* font, const ZT_DCI_Point* quads,
                          const wchar_t* text, int count, bool generate_now);

using ZT_Read_Image = void(ZT_Renderer_Data&, const ZT_Rendition&, const ZT_DCI_Point& first_corner,
                           const ZT_DCI_Point& second_corner, const ZT_Raster_Format& format, ZT_Shared_Image& image);

using ZT_Create_Image = void(ZT_Renderer_Data&, ZT_Shared_Image& image);

using ZT_Draw_View = void(ZT_Renderer_Data&, const ZT_Rendition&);

/// What the option "FreeType Distance Transform Func" points to: one glyph, whose `corners` are the four corners of its
/// quad; `bitmap` has one byte a texel, `row_bytes` a row, and `code` is its character code.
using ZT_Distance_Transform_Glyph = void(ZT_Renderer_Data&, const ZT_Rendition&, const ZT_DCI_Point* corners,
                                         const ZT_RGB32* color, int width, int height, int row_bytes, uint32_t code,
                                         const uint8_t* bitmap);

/// What the option "FreeType Blit Glyph Func" points to. `coverage` has one byte a pixel, its first at `position`.
using ZT_Blit_Glyph = void(ZT_Renderer_Data&, const ZT_Rendition&, const ZT_Int_XY& position, const ZT_RGB32* color,
                           int width, int height, int pitch, const uint8_t* coverage);

/// 3D primitives, in the object space of the rendition's view.
using ZT_Draw_Shell = void(ZT_Renderer_Data&, const ZT_Rendition&, const ZT_Shell& shell);
using ZT_Draw_Tristrip = void(ZT_Renderer_Data&, const ZT_Rendition&, const ZT_Tristrip& strip);
using ZT_Draw_Linestrip = void(ZT_Renderer_Data&, const ZT_Rendition&, const ZT_Linestrip& strip);
/// A polyline through the points in order, or triangles as a strip of them.
using ZT_Draw_Point_Set = void(ZT_Renderer_Data&, const ZT_Rendition&, const ZT_Point_Set& points);

/// Names a record of the table, and knows the signature of its function.
template <class Signature>
struct ZT_Action {
    int32_t index;
};

namespace ZT_Actions {

template <template <class> class Signature, int32_t First, ZT_Space S>
inline constexpr ZT_Action<Signature<ZT_Point_Of<S>>> InGroup{First + static_cast<int32_t>(S)};

// clang-format off
inline constexpr ZT_Action<ZT_Draw_Shell>     Shell3D{0};
inline constexpr ZT_Action<ZT_Draw_Tristrip>  Tristrip3D{2};
inline constexpr ZT_Action<ZT_Draw_Linestrip> Linestrip3D{3};
inline constexpr ZT_Action<ZT_Draw_Point_Set> Polytriangle3D{5};
inline constexpr ZT_Action<ZT_Draw_Point_Set> Polyline3D{6};

template <ZT_Space S> inline constexpr auto Polytriangle          = InGroup<ZT_Draw_Points,    10, S>;
template <ZT_Space S> inline constexpr auto ColorizedPolytriangle = InGroup<ZT_Draw_Colorized, 15, S>;
template <ZT_Space S> inline constexpr auto GouraudPolytriangle   = InGroup<ZT_Draw_Gouraud,   20, S>;
template <ZT_Space S> inline constexpr auto TexturedPolytriangle  = InGroup<ZT_Draw_Textured,  30, S>;
template <ZT_Space S> inline constexpr auto Polyline              = InGroup<ZT_Draw_Points,    35, S>;
template <ZT_Space S> inline constexpr auto ColorizedPolyline     = InGroup<ZT_Draw_Colorized, 40, S>;
template <ZT_Space S> inline constexpr auto GouraudPolyline       = InGroup<ZT_Draw_Gouraud,   45, S>;
template <ZT_Space S> requires(S != ZT_Space::k2DD)
                      inline constexpr auto Dot                   = InGroup<ZT_Draw_Dot,       84, S>;

inline constexpr ZT_Action<ZT_Draw_Points<ZT_DCI_Point>>    Polymarker2DI{62};
inline constexpr ZT_Action<ZT_Draw_Colorized<ZT_Point>>     Polydot{64};
inline constexpr ZT_Action<ZT_Draw_Colorized<ZT_DCI_Point>> ColorizedPolymarker2DI{66};
inline constexpr ZT_Action<ZT_Draw_Gouraud<ZT_Point>>       Polygon2D{72};
inline constexpr ZT_Action<ZT_Draw_Ellipse<ZT_DCI_Point>>   EllipseDCI{79};  ///< Filled; a part of one is a sector.
inline constexpr ZT_Action<ZT_Draw_Ellipse<ZT_Point>>       EllipticalArcDC{80};
inline constexpr ZT_Action<ZT_Draw_Ellipse<ZT_DCI_Point>>   EllipticalArcDCI{82};
inline constexpr ZT_Action<ZT_Draw_Image>                   Image2DI{90};
inline constexpr ZT_Action<ZT_Draw_Image>                   ImageDCI{91};
inline constexpr ZT_Action<ZT_Draw_Text>                    Text{96};
inline constexpr ZT_Action<ZT_Draw_Pixels>                  Image{98};
inline constexpr ZT_Action<ZT_Read_Image>                   ReadColorImageDCI{112};
inline constexpr ZT_Action<ZT_Create_Image>                 CreateImageTarget{114};
inline constexpr ZT_Action<ZT_Draw_View>                    Window{115};      ///< Clears to the window colour.
inline constexpr ZT_Action<ZT_Draw_View>                    Background{116};  ///< Clears the depth.
// clang-format on

}  // namespace ZT_Actions

/// A bound call: `function` is called with `*object` and then the primitive's arguments.
struct ZT_Action_Record {
    using AnyFunction = void();
    static constexpr int32_t kPlainFunction = 1;

    ZT_Renderer_Data* object = nullptr;
    AnyFunction* function = nullptr;
    int64_t adjustment = 0;
    int32_t kind = kPlainFunction;

    friend bool operator==(const ZT_Action_Record&, const ZT_Action_Record&) = default;
};
static_assert(sizeof(ZT_Action_Record) == 32 && offsetof(ZT_Action_Record, kind) == 24);

class ZT_Action_Table {
public:
    static constexpr int32_t kRecordCount = 117;

    template <class Signature>
    void bind(ZT_Action<Signature> action, ZT_Renderer_Data& object, std::type_identity_t<Signature>* function) {
        bind(action.index, object, reinterpret_cast<ZT_Action_Record::AnyFunction*>(function));
    }

    /// For a function that looks at no argument, and so fits every record.
    void bind(int32_t index, ZT_Renderer_Data& object, ZT_Action_Record::AnyFunction* function) {
        m_records.at(index) = {&object, function};
    }

    template <class Signature>
    Signature* function(ZT_Action<Signature> action) const {
        return reinterpret_cast<Signature*>(m_records[action.index].function);
    }

    template <class... Arguments>
    void call(ZT_Action<void(ZT_Renderer_Data&, Arguments...)> action,
              std::type_identity_t<Arguments>... arguments) const {
        function(action)(*m_records[action.index].object, arguments...);
    }

    const ZT_Action_Record& operator[](int32_t index) const { return m_records.at(index); }

private:
    std::array<ZT_Action_Record, kRecordCount> m_records;
};
