// Parameter sets and values: lookup, type sizes, arrays and the marks by which effects copy only what changed.
#include <qrn/parameters.h>
#include <qrn/resources.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace Brivant::Graphics::Testing {
namespace {

using namespace QRN::Devices;
using QRN::Objects::Intern;
using QRN::Objects::MakeRef;

// Holds a set with a float, a matrix with a semantic, an array of eight Float4 and a pair of
// integers. The tests address them by the indices that Add returned, so they don't depend on the
// order of adding.
class QrnParameters : public testing::Test {
protected:
    QrnParameters() {
        m_opacity = m_set.Add(MakeRef<AParameter>(Intern(L"Opacity"), 1.0f, 0.0f, 1.0f, 0.1f, true, false));
        auto matrix = MakeRef<AParameter>(Intern(L"gWorld"), EParameterType::Matrix);
        matrix->Semantic(Intern(L"World"));
        m_matrix = m_set.Add(matrix);
        m_planes = m_set.Add(MakeRef<AParameter>(Intern(L"Planes"), EParameterType::Float4, 8));
        m_pair = m_set.Add(MakeRef<AParameter>(Intern(L"Pair"), EParameterType::Int2));
    }

    ParameterSet m_set;
    // -1 is also the answer of a failed lookup, so an index that was never assigned can't pass for
    // a parameter.
    int32_t m_opacity = -1;
    int32_t m_matrix = -1;
    int32_t m_planes = -1;
    int32_t m_pair = -1;
};

TEST(QrnParameterTypes, HaveTheSizesOfTheirEngineCodes) {
    // Pins the numeric codes as well as the sizes. A Bool takes a whole word, a Color is three
    // floats and not four, and textures and samplers have no bytes among the values.
    const struct {
        EParameterType type;
        uint32_t code;
        uint32_t bytes;
    } cases[] = {
        {EParameterType::Bool, 2, 4},     {EParameterType::Int, 3, 4},     {EParameterType::Float, 5, 4},
        {EParameterType::Float2, 6, 8},   {EParameterType::Float3, 7, 12}, {EParameterType::Float4, 8, 16},
        {EParameterType::Matrix, 9, 64},  {EParameterType::Color, 11, 12}, {EParameterType::Texture, 14, 0},
        {EParameterType::Sampler, 17, 0}, {EParameterType::Int2, 41, 8},
    };
    for (const auto& [type, code, bytes] : cases) {
        EXPECT_EQ(static_cast<uint32_t>(type), code);
        EXPECT_EQ(ElementSize(type), bytes) << code;
    }
}

TEST_F(QrnParameters, AreFoundByNameAndBySemanticAndAnswerMinusOneWhenAbsent) {
    EXPECT_EQ(m_set.IndexOf(Intern(L"Opacity")), m_opacity);
    EXPECT_EQ(m_set.IndexOfSemantic(Intern(L"World")), m_matrix);
    // Names and semantics are searched apart: "World" is the semantic of gWorld and the name of
    // nothing.
    EXPECT_EQ(m_set.IndexOf(Intern(L"World")), -1);
    EXPECT_EQ(m_set.IndexOfSemantic(Intern(L"Opacity")), -1);
    EXPECT_EQ(m_set.IndexOf(nullptr), -1);
    EXPECT_EQ(m_set.At(-1), nullptr);
    EXPECT_EQ(m_set.At(99), nullptr);

    ParameterValues values(m_set);
    // New values start out marked, so the marks are cleared first; otherwise IsModified could not
    // show that the two writes below were dropped.
    values.ClearDirty();
    values.AsFloat(-1, 0.5f);
    values.AsFloat(99, 0.5f);
    EXPECT_FALSE(values.IsModified());
    EXPECT_EQ(values.GetFloat(-1), 0.0f);
    EXPECT_TRUE(values.Bytes(-1).empty());
}

TEST_F(QrnParameters, StartWithTheirDefaultsMarkedAndMarkOnlyWhatChanges) {
    ParameterValues values(m_set);
    EXPECT_TRUE(values.IsModified());
    EXPECT_TRUE(values.IsChanged(m_opacity));
    EXPECT_EQ(values.GetFloat(m_opacity), 1.0f);
    EXPECT_EQ(values.GetMatrix(m_matrix), QRN::Objects::ADevMatrix{});

    values.ClearDirty();
    EXPECT_FALSE(values.IsModified());
    EXPECT_FALSE(values.IsChanged(m_opacity));
    // A write compares before it marks, so storing 1 over the default of 1 leaves nothing to copy.
    values.AsFloat(m_opacity, 1.0f);
    EXPECT_FALSE(values.IsModified()) << "an equal value";
    values.AsFloat(m_opacity, 0.25f);
    EXPECT_TRUE(values.IsModified());
    EXPECT_TRUE(values.IsChanged(m_opacity));
    EXPECT_FALSE(values.IsChanged(m_matrix));
    EXPECT_EQ(values.GetFloat(m_opacity), 0.25f);

    values.AsInt2(m_pair, -3, 7);
    // The pair is stored as two 32-bit integers in argument order, eight bytes without padding;
    // memcpy reads them without assuming an alignment.
    const std::vector<std::byte>& bytes = values.Bytes(m_pair);
    ASSERT_EQ(bytes.size(), 8u);
    std::array<int32_t, 2> pair{};
    std::memcpy(pair.data(), bytes.data(), 8);
    EXPECT_EQ(pair, (std::array<int32_t, 2>{-3, 7}));
}

TEST_F(QrnParameters, ArraysTakeElementsFromAnyIndexAndDropWhatPassesTheEnd) {
    ParameterValues values(m_set);
    ASSERT_EQ(values.Bytes(m_planes).size(), 8u * 16);
    values.ClearDirty();
    const float planes[3][4] = {{1, 0, 0, 0}, {0, 1, 0, -2}, {0, 0, 1, 5}};
    // Three elements are offered from index 6 of an array of eight: the first two land in 6 and 7,
    // the third is dropped. Element 5 must stay zero, which shows that the start index counts
    // whole elements of 16 bytes.
    values.AsArray(m_planes, 6, planes, sizeof(planes));
    EXPECT_TRUE(values.IsChanged(m_planes));
    float stored[8][4] = {};
    std::memcpy(stored, values.Bytes(m_planes).data(), sizeof(stored));
    EXPECT_EQ(stored[6][3], 0.0f);
    EXPECT_EQ(stored[7][1], 1.0f);
    EXPECT_EQ(stored[7][3], -2.0f);
    EXPECT_EQ(stored[5][0], 0.0f);

    values.ClearDirty();
    // Index 8 is one past the last element, so nothing is stored and, just as important, nothing
    // is marked.
    values.AsArray(m_planes, 8, planes, sizeof(planes));
    EXPECT_FALSE(values.IsModified()) << "all of it past the end";
}

TEST_F(QrnParameters, ATexturesOwnChangedMarkCountsAsAChangeOfItsValue) {
    const int32_t index = m_set.Add(MakeRef<AParameter>(Intern(L"Texture"), EParameterType::Texture));
    ParameterValues values(m_set);
    const auto texture = MakeRef<TextureInstance>();
    values.AsTexture(index, texture.Get());
    EXPECT_EQ(values.GetTexture(index), texture.Get());
    // Two marks are at work: the one of the value that names the texture, and the texture
    // instance's own. Both are cleared here, since IsChanged answers for either of them.
    values.ClearDirty();
    texture->ClearChanged();
    EXPECT_FALSE(values.IsChanged(index));
    QRN::Objects::ADevMatrix matrix;
    matrix.m[3][0] = 0.5f;
    // Changes the texture instance behind the back of the values: IsChanged looks through to it,
    // while IsModified reports only writes to the values.
    texture->TextureMatrix(matrix);
    EXPECT_TRUE(values.IsChanged(index));
    EXPECT_FALSE(values.IsModified()) << "the instance's values themselves did not change";

    texture->MatrixSet(true);
    texture->SetAttachment(Intern(L"SwapTextureRB"), 1);
    // The new instance takes over the matrix and its flag, but no attachments, and starts marked
    // as changed. Neither instance has a texture, hence the size of 0 x 0.
    const Ref<TextureInstance> like = TextureInstance::Like(*texture);
    EXPECT_EQ(like->TextureMatrix(), matrix);
    EXPECT_TRUE(like->IsMatrixSet());
    EXPECT_TRUE(like->IsChanged());
    EXPECT_FALSE(like->GetAttachment(Intern(L"SwapTextureRB")));
    EXPECT_EQ(like->Size(), (std::pair(0u, 0u)));
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
