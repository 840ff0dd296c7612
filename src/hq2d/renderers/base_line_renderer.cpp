/*
 * Adds the four data streams that line renderers fill, each named from one stem and sized for
 * `kBatchPoints` elements.
 */
#include "hq2d/renderers/base_line_renderer.h"

#include <string>

namespace Brivant::Graphics::HQ2D {

LineStreams HQBaseLineRenderer::AddLineStreams(std::wstring_view stem) {
    using enum Engine::BGPixelFormat;
    const std::wstring name(stem);
    const LineStreams streams{
        AddDataStream<HQLineVertex>(name + L"VertexTex", R32G32Float, kBatchPoints),
        AddDataStream<HQLineStyle>(name + L"PrimTex", R32G32B32A32Float, kBatchPoints),
        AddDataStream<HQSegmentRecord>(name + L"SegTex", R32G32Uint, kBatchPoints),
        AddDataStream<HQLineTypeSegment>(name + L"_PatternPropTex", R32G32B32A32Float, kBatchPoints),
    };
    // The pattern properties are uploaded only on request, so code that relies on them must ask
    // for the upload.
    streams.patternProperties.UploadOnlyWhenWanted();
    return streams;
}

}  // namespace Brivant::Graphics::HQ2D
