// The 3D device's text through the loaded module: the distance-field text renderer, chosen before the first device,
// draws on Direct3D 12 alone.
#pragma once

#include <string_view>

#include "actions_3d_fixture.h"
#include "host/typeface.h"

namespace Brivant::Graphics::Testing {

class Text3DTest : public Actions3DTest {
protected:
    Text3DTest() { Host::SelectTextRenderer(); }

    /// Draws `word` upright, `size` pixels to the em, from the device position (x, y).
    void DrawWord(View3D& view, const ZT_Rendition& pen, std::wstring_view word, float size, float x, float y) {
        Host::Typeface::TextObject& object = sans.ForSize(size);
        const double scale = size / Vornhelm::Brivant::PAL::Freetype_Font::kUnitsPerEm;
        object.parameters = {.xScale = scale, .yScale = scale, .rotationAngle = 0.0};
        object.parameters.setDevicePosition(x, y);
        const Host::TextLayout layout = Host::Typeface::LayOut(object, word);
        view->draw(ZT_Actions::Text, pen, &object, layout.corners.data(), word.data(), int(word.size()), true);
    }

    Host::Typeface sans;
};

}  // namespace Brivant::Graphics::Testing

#define INSTANTIATE_ON_TEXT_SETUPS(Fixture)                                                          \
    INSTANTIATE_TEST_SUITE_P(, Fixture,                                                              \
                             ::testing::Values(::Brivant::Graphics::Testing::ApiSetup{kDx12, false}, \
                                               ::Brivant::Graphics::Testing::ApiSetup{kDx12, true}), \
                             ::testing::PrintToStringParamName())
