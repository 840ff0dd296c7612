#pragma once

namespace Brivant::Bench {

/// Whether the engine draws lines with adjacency through a precompiled geometry program on `api` ("Dx11" or "Dx12"):
/// two primitives of four vertices each, which the program widens into bands 2 pixels either side of their middle
/// segment, red when the four vertices arrived in their order and blue when not. Answers the pixels of a 32 by 24
/// target that differ from the two bands the maths gives; throws std::runtime_error when the engine refuses the
/// program or the draw.
double AdjacencyBandMisses(const char* api);

}  // namespace Brivant::Bench
