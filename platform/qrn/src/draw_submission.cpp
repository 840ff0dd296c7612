/*
 * Builds one DrawCall from a geometry, the active pass and the device's state, and hands it to the
 * back end. SubmitGeometry matches vertex fields to program inputs and checks the ranges, then
 * takes the back end's lock, copies the output state, fills the constant buffers, binds the
 * textures, asks AdmitDraw, marks the resources as used and only then draws. The writing helpers
 * get zeroed bytes and the room they may fill, so what they leave out reads as zero. A failed
 * check ends the draw without telling the caller.
 */
#include "draw_submission.h"

#include <algorithm>
#include <cstring>

#include <fx/effect_source.h>

#include "buffers.h"
#include "device_access.h"
#include "draw_admission.h"
#include "fault_injection.h"
#include "shader_effect.h"
#include "simple_texture.h"

namespace QRN::Devices {
namespace {

constexpr uint32_t kRegisterBytes = 16;
/// Clip distances that a program can output.
constexpr std::size_t kMaxClipPlanes = 8;

using Matrix = Objects::ADevMatrix;

// A missing matrix becomes a default-constructed one, so callers need no test for null.
Matrix MatrixOf(const Ref<Objects::SharedMatrix>& shared) {
    return shared ? static_cast<const Matrix&>(*shared) : Matrix{};
}

Matrix Product(const Matrix& first, const Matrix& second) {
    Matrix product;
    product.SetMultiply(first, second);
    return product;
}

/// A matrix as the program declares it: column-major storage holds each column in a register.
void WriteMatrix(std::byte* at, std::size_t room, const ConstantVariable& variable, const Matrix& matrix) {
    // Element m[3][0] lands in lane 3 of register 0, byte 12, when storage is by columns, and in
    // lane 0 of register 3, byte 48, when it is by rows. A variable of 4 rows and 3 columns stored
    // by columns takes three full registers, and the matrix's fourth column is not written.
    const bool columnMajor = variable.variableClass == D3D_SVC_MATRIX_COLUMNS;
    const uint32_t registers = columnMajor ? variable.columns : variable.rows;
    const uint32_t lanes = columnMajor ? variable.rows : variable.columns;
    for (uint32_t r = 0; r < std::min(registers, 4u); ++r) {
        for (uint32_t lane = 0; lane < std::min(lanes, 4u); ++lane) {
            const std::size_t offset = std::size_t{r} * kRegisterBytes + lane * 4;
            // Offsets only grow, so once one value does not fit, none after it would.
            if (offset + 4 > room)
                return;
            const float value = columnMajor ? matrix.m[lane][r] : matrix.m[r][lane];
            std::memcpy(at + offset, &value, 4);
        }
    }
}

/// A value of the effect's parameters: arrays put each element at the start of a register, as programs read them.
void WriteParameter(std::byte* at, std::size_t room, const ConstantVariable& variable, const AParameter& parameter,
                    const std::vector<std::byte>& bytes) {
    // An element count of zero stands for a plain variable, which is written as one element.
    const uint32_t elements = std::max(variable.elements, 1u);
    const uint32_t elementBytes = ElementSize(parameter.Type());
    const bool isMatrix = parameter.Type() == EParameterType::Matrix;
    // Values of 4 bytes in an array land at 0, 16 and 32, while their source stays tightly packed
    // at 0, 4 and 8. A plain variable needs no rounding up, as no element follows it.
    const uint32_t stride =
        isMatrix ? 4 * kRegisterBytes : (variable.elements ? std::max(kRegisterBytes, elementBytes) : elementBytes);
    for (uint32_t element = 0; element < elements; ++element) {
        const std::size_t source = std::size_t{element} * elementBytes;
        const std::size_t target = std::size_t{element} * stride;
        // Ends at the first element that the value does not hold whole or that would start past
        // the room. An element that starts inside the room but runs over it is cut, not dropped.
        if (source + elementBytes > bytes.size() || target >= room)
            return;
        if (isMatrix) {
            Matrix matrix;
            std::memcpy(matrix.m, bytes.data() + source, sizeof(matrix.m));
            WriteMatrix(at + target, room - target, variable, matrix);
        } else {
            std::memcpy(at + target, bytes.data() + source, std::min<std::size_t>(elementBytes, room - target));
        }
    }
}

/// Up to eight planes of the context whose enable bits are set, with their indices.
std::vector<std::pair<uint32_t, std::array<float, 4>>> EnabledPlanes(const ADrawContext& context) {
    std::vector<std::pair<uint32_t, std::array<float, 4>>> enabled;
    const Objects::APlaneSetBase* planes = context.ClippingPlanes().Get();
    if (!planes)
        return enabled;
    // Planes keep their order and the gaps close up: with enable bits 0 and 2 set, the result has
    // two entries, with indices 0 and 2. Planes from index 16 on are not looked at, whatever the
    // mask says.
    for (uint32_t index = 0; index < planes->planes.size() && index < 16 && enabled.size() < kMaxClipPlanes; ++index)
        if (planes->enabledMask & (1u << index))
            enabled.emplace_back(index, planes->planes[index]);
    return enabled;
}

/// The scheme's lights as the programs take them: directional, then point, then spot, at most eight.
std::vector<const LightInstance*> SortedLights(const ADrawContext& context) {
    std::vector<const LightInstance*> lights;
    const GraphicScheme* scheme = context.ActiveGraphicScheme().Get();
    if (!scheme)
        return lights;
    // One pass over the scheme for each kind gives the order by kind and keeps the scheme's own
    // order within a kind. The limit is shared by the kinds: with room for eight, six directional
    // and four point lights leave out two of the point lights and every spot light.
    for (const uint32_t kind : {LightKind::kDistant, LightKind::kPoint, LightKind::kSpot})
        for (uint32_t index = 0; index < scheme->LightCount() && lights.size() < kMaxLights; ++index)
            if (const LightInstance* light = scheme->Light(index); light && light->Kind() == kind)
                lights.push_back(light);
    return lights;
}

// Counts in the list that SortedLights has already cut to the limit, so the three counts add up to
// the lights in the array and a program does not index past them.
int32_t CountOf(const std::vector<const LightInstance*>& lights, uint32_t kind) {
    return static_cast<int32_t>(std::ranges::count(lights, kind, &LightInstance::Kind));
}

void WriteLights(std::byte* at, std::size_t room, const std::vector<const LightInstance*>& lights) {
    for (std::size_t index = 0; index < lights.size(); ++index) {
        const LightInstance& light = *lights[index];
        const Vector3& attenuation = light.Attenuation();
        // The order of the rows is the layout of a light in the constant buffer, so it has to
        // change together with the programs that read it. The range travels in the fourth lane of
        // the attenuation.
        const std::array<std::array<float, 4>, kLightRegisters> registers = {{
            {light.Color()[0], light.Color()[1], light.Color()[2], 1},
            {light.AmbientColor()[0], light.AmbientColor()[1], light.AmbientColor()[2], 1},
            {light.SpecularColor()[0], light.SpecularColor()[1], light.SpecularColor()[2], 1},
            {light.Direction()[0], light.Direction()[1], light.Direction()[2], 0},
            {light.Position()[0], light.Position()[1], light.Position()[2], 1},
            {attenuation[0], attenuation[1], attenuation[2], light.Range()},
            {light.Cone()[0], light.Cone()[1], 0, 0},
        }};
        // Lights are packed end to end: at seven registers each takes 112 bytes, and light 2
        // starts at byte 224. A light that would fit only in part is left out whole.
        const std::size_t offset = index * sizeof(registers);
        if (offset + sizeof(registers) > room)
            return;
        std::memcpy(at + offset, registers.data(), sizeof(registers));
    }
}

// What stays the same for all variables of one draw, collected once by SubmitGeometry before it
// fills the constant buffers.
struct SystemFacts {
    Matrix world;
    Matrix view;
    Matrix projection;
    std::optional<Box> viewport;
    bool colorIsDword = false;
};

void WriteSystemValue(std::byte* at, std::size_t room, const ConstantVariable& variable, SystemValue value,
                      const ADrawContext& context, const SystemFacts& facts) {
    // Copies no more than the room, so a shorter variable gets the leading bytes: an extra colour
    // declared as three floats takes 12 of the 16.
    const auto write = [&](const void* bytes, std::size_t size) { std::memcpy(at, bytes, std::min(size, room)); };
    switch (value) {
        case SystemValue::World: WriteMatrix(at, room, variable, facts.world); break;
        case SystemValue::View: WriteMatrix(at, room, variable, facts.view); break;
        case SystemValue::Projection: WriteMatrix(at, room, variable, facts.projection); break;
        // Matrix products depend on the order of their factors: world comes first, then view, then
        // projection, here and in the case below.
        case SystemValue::WorldView: WriteMatrix(at, room, variable, Product(facts.world, facts.view)); break;
        case SystemValue::WorldViewProjection:
            WriteMatrix(at, room, variable, Product(Product(facts.world, facts.view), facts.projection));
            break;
        case SystemValue::ViewInverse: {
            // Inverts a copy, since the facts are shared with the variables still to be written.
            Matrix inverse = facts.view;
            inverse.Invert();
            WriteMatrix(at, room, variable, inverse);
            break;
        }
        case SystemValue::ViewportPixelSize: {
            const Box box = facts.viewport.value_or(Box{});
            const float size[] = {box.right - box.left, box.bottom - box.top};
            write(size, sizeof(size));
            break;
        }
        case SystemValue::ExtraColorAndAlpha: write(context.ExtraColorAndAlpha().data(), 16); break;
        case SystemValue::DepthPriority: {
            const float priority = context.DepthPriority();
            write(&priority, 4);
            break;
        }
        case SystemValue::VertexColorIsDword: {
            const int32_t flag = facts.colorIsDword ? 1 : 0;
            write(&flag, 4);
            break;
        }
        case SystemValue::ClippingPlanes: {
            // The enabled planes, packed from the first: the programs take them in order up to the count.
            uint32_t packed = 0;
            // The register follows from the number of planes written so far, not from a plane's
            // own index: with planes 0 and 2 enabled, plane 2 goes to register 1, at byte 16.
            for (const auto& [index, plane] : EnabledPlanes(context)) {
                (void)index;
                if (std::size_t{packed} * kRegisterBytes + sizeof(plane) > room)
                    break;
                std::memcpy(at + std::size_t{packed++} * kRegisterBytes, plane.data(), sizeof(plane));
            }
            break;
        }
        case SystemValue::ClippingPlaneCount: {
            // Taken from the same list as the planes themselves, so disabled planes are not
            // counted and the value stays at eight or below.
            const auto count = static_cast<int32_t>(EnabledPlanes(context).size());
            write(&count, 4);
            break;
        }
        case SystemValue::AlphaTestFunction: {
            // With the alpha test off the comparison becomes Always, so a program can apply the
            // test without asking whether it is on.
            const auto function = static_cast<int32_t>(context.alphaTest ? context.alphaComparison : ECompare::Always);
            write(&function, 4);
            break;
        }
        case SystemValue::AlphaTestReference: write(&context.alphaReference, 4); break;
        case SystemValue::LightArray: WriteLights(at, room, SortedLights(context)); break;
        case SystemValue::DirLightCount:
        case SystemValue::PointLightCount:
        case SystemValue::SpotLightCount: {
            const uint32_t kind = value == SystemValue::DirLightCount     ? LightKind::kDistant
                                  : value == SystemValue::PointLightCount ? LightKind::kPoint
                                                                          : LightKind::kSpot;
            const int32_t count = CountOf(SortedLights(context), kind);
            write(&count, 4);
            break;
        }
        case SystemValue::TransparencyTechnique: {
            const auto& scheme = context.ActiveGraphicScheme();
            const int32_t technique = scheme ? static_cast<int32_t>(scheme->TransparencyTechnique()) : 0;
            write(&technique, 4);
            break;
        }
        default: break;  // Zero until the engine feeds it.
    }
}

bool SemanticIs(const InputParameter& input, const char* semantic) {
    return Fx::EqualsIgnoringCase(input.semantic, semantic);
}

// A semantic not named here is looked up among the texture coordinates, so an input with a name of
// its own is matched by its semantic index alone.
uint32_t UsageOf(const InputParameter& input) {
    if (SemanticIs(input, "POSITION"))
        return FieldUsage::kPosition;
    if (SemanticIs(input, "NORMAL"))
        return FieldUsage::kNormal;
    if (SemanticIs(input, "TANGENT"))
        return FieldUsage::kTangent;
    if (SemanticIs(input, "BINORMAL"))
        return FieldUsage::kBitangent;
    if (SemanticIs(input, "COLOR"))
        return FieldUsage::kColor;
    return FieldUsage::kTexCoord;
}

/// The native format that reads a field as the input declares it: integer inputs get the words unchanged.
DXGI_FORMAT FormatFor(const VertexField& field, const InputParameter& input) {
    const bool isUint = input.componentType == D3D_REGISTER_COMPONENT_UINT32;
    const bool isSint = input.componentType == D3D_REGISTER_COMPONENT_SINT32;
    // A float input receives the four bytes scaled to the range 0 to 1, so 255 reads as 1.0. An
    // integer input receives all four together as one 32-bit word.
    if (field.type == FieldType::kPackedBytes)
        return isUint ? DXGI_FORMAT_R32_UINT : isSint ? DXGI_FORMAT_R32_SINT : DXGI_FORMAT_R8G8B8A8_UNORM;
    static constexpr DXGI_FORMAT kFloat[] = {DXGI_FORMAT_R32_FLOAT, DXGI_FORMAT_R32G32_FLOAT,
                                             DXGI_FORMAT_R32G32B32_FLOAT, DXGI_FORMAT_R32G32B32A32_FLOAT};
    static constexpr DXGI_FORMAT kUint[] = {DXGI_FORMAT_R32_UINT, DXGI_FORMAT_R32G32_UINT, DXGI_FORMAT_R32G32B32_UINT,
                                            DXGI_FORMAT_R32G32B32A32_UINT};
    static constexpr DXGI_FORMAT kSint[] = {DXGI_FORMAT_R32_SINT, DXGI_FORMAT_R32G32_SINT, DXGI_FORMAT_R32G32B32_SINT,
                                            DXGI_FORMAT_R32G32B32A32_SINT};
    // The tables begin with the format of one word, so a field must have one to four words: three
    // under a float input give R32G32B32_FLOAT.
    const uint32_t words = field.Words() - 1;
    return isUint ? kUint[words] : isSint ? kSint[words] : kFloat[words];
}

/// The element for each input that a stream feeds; false when an input finds no field.
bool MatchInputs(const ShaderPass& pass, const GeometryDraw& draw, std::vector<InputElement>& elements,
                 bool& colorIsDword) {
    for (const InputParameter& input : pass.layout.inputs) {
        // System values are generated by the pipeline, so no stream has to supply them.
        if (input.systemValue)
            continue;
        const uint32_t usage = UsageOf(input);
        // Texture coordinates and colours are numbered by their order among the fields of their use, a texture field
        // of a set of its own by that set.
        const bool numbered = usage == FieldUsage::kTexCoord || usage == FieldUsage::kColor;
        // Declared outside the loop over the streams, so the numbering runs on from stream 0 into
        // stream 1: with one colour field in each, COLOR1 finds the one in stream 1.
        uint32_t numberedFields = 0;
        bool found = false;
        for (uint32_t slot = 0; slot < draw.streams.size() && !found; ++slot) {
            const AVertexBuffer* buffer = draw.streams[slot];
            if (!buffer)
                continue;
            for (const VertexField& field : buffer->VertexFormat()->Fields()) {
                // A format can list fields that lie in another stream; those are passed over and
                // take no number here.
                if (field.stream != buffer->StreamIndex() || field.usage != usage)
                    continue;
                if (numbered) {
                    // Advances for a field that does not match as well, because the fields after
                    // it are numbered from there. Uses without numbering, such as positions, take
                    // the first field found and ignore the semantic index.
                    const uint32_t order = numberedFields++;
                    if ((usage == FieldUsage::kTexCoord ? field.TextureSet(order) : order) != input.semanticIndex)
                        continue;
                }
                // Field offsets are in words of 4 bytes. The slot also serves as the index into
                // the call's streams, which holds because SubmitGeometry adds the bindings in slot
                // order and does not go on without stream 0.
                elements.push_back({input.semantic, input.semanticIndex, FormatFor(field, input), slot,
                                    field.offset * 4, draw.instanced && slot == 1});
                // Once set it stays set for the draw, and it reaches the program as
                // VertexColorIsDword.
                colorIsDword |= usage == FieldUsage::kColor && field.type == FieldType::kPackedBytes;
                found = true;
                break;
            }
        }
        // Elements already added stay in the list, so the caller must drop the whole call.
        if (!found)
            return false;
    }
    return true;
}

/// The textures of the pass's parameters, and their samplers: a sampler's own parameter, else the sampler state of
/// the texture instance at the same register, else point filtering with clamped addressing.
void BindTextures(const ShaderPass& pass, const ParameterValues& values, const Backend& backend, DrawCall& call) {
    // Kept in step with the layout's textures, nulls included, so that one index serves both lists
    // in the sampler search below.
    std::vector<const TextureInstance*> instances;
    for (std::size_t index = 0; index < pass.layout.textures.size(); ++index) {
        const TextureInstance* instance = values.GetTexture(pass.textureParameters[index]);
        instances.push_back(instance);
        call.textures.push_back({pass.layout.textures[index].slots, instance ? NativeOf(*instance, backend) : nullptr});
    }
    for (std::size_t index = 0; index < pass.layout.samplers.size(); ++index) {
        const StageSlots& slots = pass.layout.samplers[index].slots;
        const ASamplerState* sampler = values.GetSampler(pass.samplerParameters[index]);
        // Ends as soon as a sampler is found, so the first texture wins that shares a register and
        // has a sampler state. A texture without one does not stop the search.
        for (std::size_t texture = 0; !sampler && texture < instances.size(); ++texture) {
            const StageSlots& textureSlots = pass.layout.textures[texture].slots;
            // A slot of -1 marks a stage that does not read the register. Without the test for
            // zero or more, two unused slots would compare equal and pair a sampler with an
            // unrelated texture.
            for (uint32_t stage = 0; stage < kProgramStages && !sampler; ++stage)
                if (slots[stage] >= 0 && textureSlots[stage] == slots[stage] && instances[texture])
                    sampler = instances[texture]->SamplerState().Get();
        }
        // The description is copied by value, so the call does not depend on the sampler object
        // afterwards.
        call.samplers.push_back({slots, sampler ? static_cast<const SamplerDesc&>(*sampler) : SamplerDesc{}});
    }
}

// A kind without a case of its own is drawn as a triangle list.
D3D_PRIMITIVE_TOPOLOGY TopologyOf(uint32_t kind) {
    switch (kind) {
        case PrimitiveKind::kPointList: return D3D_PRIMITIVE_TOPOLOGY_POINTLIST;
        case PrimitiveKind::kLineList: return D3D_PRIMITIVE_TOPOLOGY_LINELIST;
        case PrimitiveKind::kLineListAdjacency: return D3D_PRIMITIVE_TOPOLOGY_LINELIST_ADJ;
        default: return D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST;
    }
}

}  // namespace

void SubmitGeometry(ADrawContext& context, const GeometryDraw& draw) {
    const ShaderPass* pass = context.ActivePass();
    const ParameterValues* values = context.ActivePassValues();
    AVirtualDevice* device = context.VirtualDevice().Get();
    if (!pass || !values || !device || !draw.streams[0] || draw.count == 0)
        return;
    const std::shared_ptr<Backend>& backend = DeviceAccess::BackendOf(*device);
    // The pass's native program was made for one back end and cannot be drawn by another.
    if (pass->backend != backend)
        return;

    DrawCall call{.program = pass->native.get(), .programId = pass->id, .topology = TopologyOf(draw.primitiveKind)};
    bool colorIsDword = false;
    if (!MatchInputs(*pass, draw, call.inputLayout, colorIsDword))
        return;

    // The streams, and the range the draw reads of them.
    std::array<const BufferStorage*, 2> storages = {};
    for (uint32_t slot = 0; slot < draw.streams.size(); ++slot) {
        const AVertexBuffer* buffer = draw.streams[slot];
        if (!buffer)
            continue;
        storages[slot] = StorageOf(buffer);
        // Stream 1 is bound from its first instance: instance 10 of 100 at a stride of 64 gives an
        // offset of 640 and a size of 5760. The test against the capacity has to come before the
        // subtraction below, which would wrap for a larger first instance.
        const uint32_t first = slot == 1 ? draw.firstInstance : 0;
        if (!storages[slot] || first > buffer->Capacity())
            return;
        const uint32_t stride = buffer->Stride();
        call.streams.push_back(
            {&storages[slot]->Native(), stride, first * stride, (buffer->Capacity() - first) * stride});
    }
    const uint32_t vertexRoom = draw.streams[0]->Capacity();
    const BufferStorage* indexStorage = draw.indices ? StorageOf(draw.indices) : nullptr;
    if (draw.indices) {
        // Testing the start first keeps the subtraction from wrapping, and comparing the count
        // with what is left avoids a sum that could overflow. With room for 36 indices a start of
        // 30 leaves 6, so a count of 12 draws nothing. The unindexed case below applies the same
        // test to vertices.
        if (!indexStorage || draw.start > draw.indices->Room() || draw.count > draw.indices->Room() - draw.start)
            return;
        call.indices = &indexStorage->Native();
        call.indices32 = draw.indices->Is32Bit();
    } else if (draw.start > vertexRoom || draw.count > vertexRoom - draw.start) {
        return;
    }
    // The loop above has already checked the first instance against the capacity of stream 1, so
    // this difference cannot wrap.
    if (draw.instanced && (!draw.streams[1] || draw.instances > draw.streams[1]->Capacity() - draw.firstInstance))
        return;
    call.count = draw.count;
    call.start = draw.start;
    call.instanced = draw.instanced;
    call.instanceCount = draw.instanced ? draw.instances : 1;

    // Held until the function returns, so that the test for a lost device, the marking of
    // resources and the draw itself are not split by other holders of the lock.
    const auto lock = backend->Lock();
    if (backend->IsLost())
        return;
    // A copy, so the blending chosen below lasts for this draw alone and the device keeps its own
    // state.
    OutputState output = DeviceAccess::Output(*device);
    // Translucent instances blend over what is drawn, unless the device's own blend state says how, or the device was
    // told to draw unblended. What the state says of the alpha channel still holds.
    if (const EffectInstance* applied = context.AppliedInstance();
        applied && !output.blend.enabled && !output.unblended && applied->IsTransparent(&context))
        output.blend = {.enabled = true,
                        .source = EBlend::SourceAlpha,
                        .destination = EBlend::InverseSourceAlpha,
                        .coverageAlpha = output.blend.coverageAlpha};
    // Points to a local variable, so the back end must not keep the pointer once this function has
    // returned.
    call.output = &output;

    const RenderItem* item = context.ActiveItem().Get();
    const SystemFacts facts{item ? MatrixOf(item->WorldMatrix()) : Matrix{}, MatrixOf(context.ViewMatrix()),
                            MatrixOf(context.ProjMatrix()), output.viewport, colorIsDword};
    for (const BufferFeed& feed : pass->buffers) {
        // The vector starts as zeros, which a variable keeps when neither a system value nor a
        // parameter fills it.
        ConstantData data{feed.buffer->slots, std::vector<std::byte>(feed.buffer->size)};
        for (const VariableFeed& variable : feed.variables) {
            const ConstantVariable& layout = *variable.variable;
            if (layout.offset >= data.bytes.size())
                continue;
            std::byte* at = data.bytes.data() + layout.offset;
            // The smaller of the declared size and what is left of the buffer: 64 bytes declared
            // at offset 48 of a 96-byte buffer leave a room of 48. The test above keeps the
            // subtraction from wrapping.
            const std::size_t room = std::min<std::size_t>(layout.size, data.bytes.size() - layout.offset);
            if (variable.system != SystemValue::None)
                WriteSystemValue(at, room, layout, variable.system, context, facts);
            else if (const AParameter* parameter = pass->parameters->At(variable.parameter))
                WriteParameter(at, room, layout, *parameter, values->Bytes(variable.parameter));
        }
        call.constants.push_back(std::move(data));
    }

    BindTextures(*pass, *values, *backend, call);

    // Needs the streams and indices in the call, and comes before the first resource is marked, so
    // a refused draw does not count as a use of anything.
    if (!AdmitDraw(*backend, draw, call, indexStorage))
        return;
    for (const TextureBinding& texture : call.textures) {
        if (texture.texture) {
            backend->Use(*texture.texture);
            // Stamps the texture with the fence current for this draw, still under the lock, so
            // the value belongs to the same submission as the draw.
            texture.texture->lastSampled = backend->CurrentFence();
        }
    }
    for (const StreamBinding& stream : call.streams)
        backend->Use(*stream.buffer);
    if (call.indices)
        backend->Use(*call.indices);
    for (NativeTarget* target : output.colorTargets)
        if (target)
            backend->Use(*target);
    if (output.depthTarget)
        backend->Use(*output.depthTarget);
    backend->Draw(call);
    // Reached only after the draw was handed over, so draws given up above neither advance the
    // value nor appear in the log.
    context.AdvanceDrawValue();
    Diagnostics::Log({.kind = Diagnostics::LogKind::Draw,
                      .primitiveKind = draw.primitiveKind,
                      .start = draw.start,
                      .count = draw.count,
                      .instances = draw.instanced ? draw.instances : 0,
                      .indexed = draw.indices != nullptr});
}

}  // namespace QRN::Devices
