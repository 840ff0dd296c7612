#pragma once

// The entries of the resource table from which immediate and retained renderers alike assemble their passes.

#include "engine/name.h"

namespace Brivant::Graphics::HQ2D {

// clang-format off

/// A vertex number from slot 0 and an instance number from slot 1, and nothing else.
inline Engine::GIName NullInputFormatName() { return "NullInputFormat"_name; }
/// The viewport, the scissor rectangle and the stencil reference.
inline Engine::GIName VaringStatesName() { return "VaringStates"_name; }

/// Not 0 inside the clip region; read by the transparency variants.
inline Engine::GIName VP_ClipTexName() { return "VP_ClipTex"_name; }
inline Engine::GIName LinePatternTexName() { return "LinePatternTex"_name; }

/// Passes every fragment and writes no depth.
inline Engine::GIName ZOffName() { return "ZOff"_name; }
inline Engine::GIName ZLessEqualName() { return "ZLessEqual"_name; }
/// The same two, only where the stencil equals the reference.
inline Engine::GIName ZOffStencilName() { return "ZOffStencil"_name; }
inline Engine::GIName ZLessEqualStencilName() { return "ZLessEqualStencil"_name; }

inline Engine::GIName BlendOffName() { return "BlendOff"_name; }
inline Engine::GIName BlendOffNoColorName() { return "BlendOffNoColor"_name; }
/// Source over destination, for colours that are not premultiplied.
inline Engine::GIName BlendMultOverName() { return "BlendMultOver"_name; }

inline Engine::GIName FillNoCullName() { return "FillNoCull"_name; }
inline Engine::GIName FillNoCullScissorName() { return "FillNoCullScissor"_name; }

// clang-format on

}  // namespace Brivant::Graphics::HQ2D
