#pragma once

namespace Brivant::Graphics::Engine {
class BGResourceTable;
}

namespace Brivant::Graphics::HQ2D {

/// Takes over when a renderer's stream is full. The driver draws its retained content and every family's batch
/// together, in the usual order, where the renderer alone would draw its own batch out of turn.
class HQDrawHandle {
public:
    virtual ~HQDrawHandle() = default;

    virtual void Draw(Engine::BGResourceTable& table) = 0;
};

}  // namespace Brivant::Graphics::HQ2D
