/*
 * Describes effect parameters and stores their values. A ParameterSet holds the declarations, and
 * a parameter's position there is the index by which ParameterValues finds its value.
 * ParameterValues copies the defaults when it is built; the typed setters then go through Store or
 * AsArray, which clip to the slot's size and mark it changed only when the bytes differ. Textures
 * and samplers live in the slot's object instead of its bytes and are compared by identity.
 * ClearDirty resets the marks once the changes have been taken over.
 */
#include <qrn/parameters.h>
#include <qrn/resources.h>

#include <algorithm>
#include <cstring>

namespace QRN::Devices {
namespace {

const std::vector<std::byte> kNoBytes;

template <class T>
T Read(const std::vector<std::byte>& bytes, std::size_t index = 0) {
    // An element that does not lie wholly inside the bytes reads as zero. A 12-byte Float3 read as
    // four floats gives its three values and then 0, since the fourth would need 16 bytes.
    T value{};
    if ((index + 1) * sizeof(T) <= bytes.size())
        std::memcpy(&value, bytes.data() + index * sizeof(T), sizeof(T));
    return value;
}

}  // namespace

uint32_t ElementSize(EParameterType type) {
    switch (type) {
        // A Bool takes 4 bytes because it is stored as an int32_t of 0 or 1.
        case EParameterType::Bool:
        case EParameterType::Int:
        case EParameterType::Float: return 4;
        case EParameterType::Float2:
        case EParameterType::Int2: return 8;
        case EParameterType::Float3:
        case EParameterType::Color: return 12;
        case EParameterType::Float4: return 16;
        case EParameterType::Matrix: return 64;
        // Textures and samplers end here: they have no bytes, so a byte setter on such a slot
        // changes nothing.
        default: return 0;
    }
}

// An element count of 0, which reflection reports for a variable that is not an array, is taken as
// 1.
AParameter::AParameter(Objects::UString name, EParameterType type, uint32_t elements)
    : m_name(name), m_type(type), m_elements(std::max(elements, 1u)), m_default(ByteSize()) {
    if (type == EParameterType::Matrix) {
        // Matrices start as a default-constructed ADevMatrix in each array element, not as zero
        // bytes.
        const Objects::ADevMatrix identity;
        for (uint32_t element = 0; element < m_elements; ++element)
            std::memcpy(m_default.data() + element * sizeof(identity.m), identity.m, sizeof(identity.m));
    }
}

AParameter::AParameter(Objects::UString name, float defaultValue, float minimum, float maximum, float step,
                       bool /*visible*/, bool /*animated*/)
    : AParameter(name, EParameterType::Float) {
    DefaultFloat(defaultValue);
    m_minimum = minimum;
    m_maximum = maximum;
    m_step = step;
}

void AParameter::Default(const void* bytes, std::size_t byteCount) {
    // Extra bytes are dropped, and a short input leaves the rest of the default as it was.
    std::memcpy(m_default.data(), bytes, std::min(byteCount, m_default.size()));
}

void AParameter::DefaultBool(bool value) {
    DefaultInt(value ? 1 : 0);
}

void AParameter::DefaultInt(int32_t value) {
    Default(&value, sizeof(value));
}

void AParameter::DefaultFloat(float value) {
    Default(&value, sizeof(value));
}

// Names are not checked for duplicates here; a caller that wants one parameter per name asks
// IndexOf first. The returned index stays right because parameters are only appended.
int32_t ParameterSet::Add(Ref<AParameter> parameter) {
    m_parameters.push_back(std::move(parameter));
    return static_cast<int32_t>(m_parameters.size() - 1);
}

AParameter* ParameterSet::At(int32_t index) const {
    return index >= 0 && static_cast<std::size_t>(index) < m_parameters.size() ? m_parameters[index].Get() : nullptr;
}

int32_t ParameterSet::IndexOf(Objects::UString name) const {
    const auto found =
        std::ranges::find_if(m_parameters, [&](const auto& parameter) { return parameter->Name() == name; });
    // An empty name is refused even when a parameter matches it, so an unnamed parameter is never
    // found by accident.
    return found == m_parameters.end() || !name ? -1 : static_cast<int32_t>(found - m_parameters.begin());
}

int32_t ParameterSet::IndexOfSemantic(Objects::UString semantic) const {
    const auto found =
        std::ranges::find_if(m_parameters, [&](const auto& parameter) { return parameter->Semantic() == semantic; });
    // Many parameters have no semantic; without the test for an empty one, the first of them would
    // be returned.
    return found == m_parameters.end() || !semantic ? -1 : static_cast<int32_t>(found - m_parameters.begin());
}

// There is one slot for each parameter present now. A parameter added to the set later has no slot
// here, and At returns null for its index.
ParameterValues::ParameterValues(const ParameterSet& parameters) : m_values(parameters.Count()) {
    for (std::size_t index = 0; index < m_values.size(); ++index) {
        const AParameter& parameter = *parameters.At(static_cast<int32_t>(index));
        m_values[index].bytes = parameter.Default();
        // The element size is kept beside the bytes because AsArray needs it as the stride from
        // one array element to the next.
        m_values[index].elementSize = ElementSize(parameter.Type());
    }
}

ParameterValues::Value* ParameterValues::At(int32_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < m_values.size() ? &m_values[index] : nullptr;
}

const ParameterValues::Value* ParameterValues::At(int32_t index) const {
    return index >= 0 && static_cast<std::size_t>(index) < m_values.size() ? &m_values[index] : nullptr;
}

// The common path of the scalar, vector and matrix setters. An unknown index is ignored. A long
// input is cut to the slot and a short one leaves the tail alone: four floats put into a Float3
// write 12 bytes, one float put into a Float4 writes the first 4.
void ParameterValues::Store(int32_t index, const void* bytes, std::size_t byteCount) {
    Value* value = At(index);
    if (!value)
        return;
    byteCount = std::min(byteCount, value->bytes.size());
    // Setting the same value again must not mark the slot, or unchanged parameters would count as
    // changed. The comparison is by bytes, so 0.0f and -0.0f differ.
    if (std::memcmp(value->bytes.data(), bytes, byteCount) == 0)
        return;
    std::memcpy(value->bytes.data(), bytes, byteCount);
    value->changed = true;
    m_modified = true;
}

void ParameterValues::AsBool(int32_t index, bool value) {
    AsInt(index, value ? 1 : 0);
}

void ParameterValues::AsInt(int32_t index, int32_t value) {
    Store(index, &value, sizeof(value));
}

void ParameterValues::AsInt2(int32_t index, int32_t x, int32_t y) {
    const int32_t pair[] = {x, y};
    Store(index, pair, sizeof(pair));
}

void ParameterValues::AsFloat(int32_t index, float value) {
    Store(index, &value, sizeof(value));
}

void ParameterValues::AsFloat2(int32_t index, float x, float y) {
    const float vector[] = {x, y};
    Store(index, vector, sizeof(vector));
}

void ParameterValues::AsFloat3(int32_t index, float x, float y, float z) {
    const float vector[] = {x, y, z};
    Store(index, vector, sizeof(vector));
}

void ParameterValues::AsFloat4(int32_t index, float x, float y, float z, float w) {
    const float vector[] = {x, y, z, w};
    Store(index, vector, sizeof(vector));
}

void ParameterValues::AsMatrix(int32_t index, const Objects::ADevMatrix& matrix) {
    Store(index, matrix.m, sizeof(matrix.m));
}

void ParameterValues::AsArray(int32_t index, uint32_t first, const void* bytes, std::size_t byteCount) {
    Value* value = At(index);
    if (!value)
        return;
    // `first` counts elements, not bytes. In an array of four Float4, 64 bytes, writing 32 bytes
    // from element 3 starts at byte 48 and is cut to the 16 bytes that remain.
    const std::size_t offset = std::size_t{first} * value->elementSize;
    // This must come before the subtraction below, which would wrap for an offset past the end. It
    // also turns away texture and sampler slots, which have no bytes.
    if (offset >= value->bytes.size())
        return;
    const std::size_t count = std::min(byteCount, value->bytes.size() - offset);
    if (std::memcmp(value->bytes.data() + offset, bytes, count) == 0)
        return;
    std::memcpy(value->bytes.data() + offset, bytes, count);
    value->changed = true;
    m_modified = true;
}

void ParameterValues::AsTexture(int32_t index, TextureInstance* texture) {
    Value* value = At(index);
    // Only a different object marks the slot. New contents in the same texture are noticed by
    // IsChanged, which asks the texture itself.
    if (!value || value->object.Get() == texture)
        return;
    value->object = texture;
    value->changed = true;
    m_modified = true;
}

void ParameterValues::AsSampler(int32_t index, const Ref<ASamplerState>& sampler) {
    Value* value = At(index);
    if (!value || value->object.Get() == sampler.Get())
        return;
    value->object = sampler.Get();
    value->changed = true;
    m_modified = true;
}

bool ParameterValues::GetBool(int32_t index) const {
    return GetInt(index) != 0;
}

int32_t ParameterValues::GetInt(int32_t index) const {
    return Read<int32_t>(Bytes(index));
}

float ParameterValues::GetFloat(int32_t index) const {
    return Read<float>(Bytes(index));
}

std::array<float, 4> ParameterValues::GetFloat4(int32_t index) const {
    const std::vector<std::byte>& bytes = Bytes(index);
    return {Read<float>(bytes, 0), Read<float>(bytes, 1), Read<float>(bytes, 2), Read<float>(bytes, 3)};
}

Objects::ADevMatrix ParameterValues::GetMatrix(int32_t index) const {
    Objects::ADevMatrix matrix;
    const std::vector<std::byte>& bytes = Bytes(index);
    // A slot smaller than a matrix, or an unknown index, yields the default-constructed matrix
    // instead of a partly filled one.
    if (bytes.size() >= sizeof(matrix.m))
        std::memcpy(matrix.m, bytes.data(), sizeof(matrix.m));
    return matrix;
}

TextureInstance* ParameterValues::GetTexture(int32_t index) const {
    const Value* value = At(index);
    // Textures and samplers share the `object` member, so the cast gives null when the slot holds
    // the other kind.
    return value ? dynamic_cast<TextureInstance*>(value->object.Get()) : nullptr;
}

ASamplerState* ParameterValues::GetSampler(int32_t index) const {
    const Value* value = At(index);
    return value ? dynamic_cast<ASamplerState*>(value->object.Get()) : nullptr;
}

// An unknown index yields the shared empty vector, from which Read makes zeros. Both branches are
// const lvalues, so the returned reference never points to a temporary.
const std::vector<std::byte>& ParameterValues::Bytes(int32_t index) const {
    const Value* value = At(index);
    return value ? value->bytes : kNoBytes;
}

bool ParameterValues::IsChanged(int32_t index) const {
    const Value* value = At(index);
    if (!value)
        return false;
    const auto* texture = dynamic_cast<const TextureInstance*>(value->object.Get());
    // A texture can change while it stays in its slot, so its own flag counts as well. ClearDirty
    // does not reset that flag, and such a slot can remain changed afterwards.
    return value->changed || (texture && texture->IsChanged());
}

void ParameterValues::ClearDirty() {
    for (Value& value : m_values)
        value.changed = false;
    m_modified = false;
}

void ParameterValues::CopyFrom(int32_t index, const ParameterValues& source, int32_t sourceIndex) {
    const Value* from = source.At(sourceIndex);
    Value* to = At(index);
    if (!from || !to)
        return;
    // If either side holds an object, the slot is copied by identity and the bytes are left alone.
    // An empty source therefore clears the destination's object.
    if (from->object || to->object) {
        if (to->object.Get() != from->object.Get()) {
            to->object = from->object;
            to->changed = true;
            m_modified = true;
        }
        return;
    }
    // The smaller of the two sizes keeps the copy inside the source as well as the destination: 12
    // bytes copied into a 16-byte slot leave its last 4 as they were.
    Store(index, from->bytes.data(), std::min(from->bytes.size(), to->bytes.size()));
}

}  // namespace QRN::Devices
