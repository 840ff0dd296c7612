/*
 * Holds what a texture slot shows, either a target or a texture, together with its sampler and
 * matrix. Setting one source drops the other, and a setter raises m_changed only when something
 * really differs.
 */
#include <qrn/resources.h>

namespace QRN::Devices {

// The copy shares the source and sampler with the other instance; m_changed is not carried over.
Ref<TextureInstance> TextureInstance::Like(const TextureInstance& other) {
    auto like = Objects::MakeRef<TextureInstance>(other.m_target);
    like->m_texture = other.m_texture;
    like->m_sampler = other.m_sampler;
    like->m_matrix = other.m_matrix;
    like->m_matrixSet = other.m_matrixSet;
    return like;
}

void TextureInstance::Target(Ref<ATarget> target) {
    // The second test matters for null: Target(nullptr) on an instance that holds a texture must
    // still drop that texture.
    if (target == m_target && !m_texture)
        return;
    m_target = std::move(target);
    m_texture = nullptr;
    m_changed = true;
}

void TextureInstance::TheTexture(Ref<ASimpleTexture> texture) {
    if (texture == m_texture && !m_target)
        return;
    m_texture = std::move(texture);
    m_target = nullptr;
    m_changed = true;
}

std::pair<uint32_t, uint32_t> TextureInstance::Size() const {
    if (m_texture)
        return {m_texture->Width(), m_texture->Height()};
    // Without either source the size is 0 by 0.
    return m_target ? std::pair(m_target->Description().width, m_target->Description().height) : std::pair(0u, 0u);
}

void TextureInstance::SamplerState(Ref<ASamplerState> sampler) {
    if (sampler == m_sampler)
        return;
    m_sampler = std::move(sampler);
    m_changed = true;
}

void TextureInstance::TextureMatrix(const Objects::ADevMatrix& matrix) {
    if (matrix == m_matrix)
        return;
    m_matrix = matrix;
    m_changed = true;
}

void TextureInstance::MatrixSet(bool set) {
    if (set == m_matrixSet)
        return;
    m_matrixSet = set;
    m_changed = true;
}

}  // namespace QRN::Devices
