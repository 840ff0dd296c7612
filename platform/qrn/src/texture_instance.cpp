#include <qrn/resources.h>

namespace QRN::Devices {

Ref<TextureInstance> TextureInstance::Like(const TextureInstance& other) {
    auto like = Objects::MakeRef<TextureInstance>(other.m_target);
    like->m_sampler = other.m_sampler;
    like->m_matrix = other.m_matrix;
    like->m_matrixSet = other.m_matrixSet;
    return like;
}

void TextureInstance::Target(Ref<ATarget> target) {
    if (target == m_target)
        return;
    m_target = std::move(target);
    m_changed = true;
}

std::pair<uint32_t, uint32_t> TextureInstance::Size() const {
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
