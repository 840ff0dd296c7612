// The data textures into which a buffer set writes its vertex-texture stream: one square size for each length of the
// stream, taken in turns with the GPU on Direct3D 12.
#include <gmock/gmock.h>

#include <cstring>
#include <vector>

#include "base/draw_thread_queue.h"
#include "batches/batch_acquisition.h"
#include "batches/data_texture_ring.h"
#include "batches/engine_path_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

class DataTextures : public EnginePathTest {
protected:
    DataTextures() { Begin(); }
    ~DataTextures() override {
        m_set = nullptr;
        EndAndRead();
    }

    /// A set of the material that keeps a vertex-texture stream, with room for `vertices` pairs.
    VX_Buffers& SetWithStream(int32_t vertices) {
        BufferSet* noCache = nullptr;
        VX_Buffers* pattern = AcquireSlotBatch(Driver(), noCache, BatchType::Triangles, MaterialKind::kVertexColor,
                                               /*transparent=*/false, /*ordered=*/false);
        EXPECT_NE(pattern, nullptr);
        m_set = std::make_unique<VX_Buffers>(*pattern, 0, vertices, nullptr);
        m_set->SetMaterial(&m_material);
        return *m_set;
    }

    /// Pair i of the stream, as its texel holds it, once the draw thread has written the texture.
    std::vector<float> Texels(Devices::TextureInstance& instance, uint32_t pairs) {
        GetDrawThreadQueue().FlushDrawThread();
        Devices::ASimpleTexture& texture = *instance.TheTexture();
        const uint32_t channels = Driver().DataTextures().channels;
        const Devices::LockedRect locked = texture.Lock(Devices::ELockMode::Keep);
        EXPECT_NE(locked.bytes, nullptr);
        std::vector<float> values;
        for (uint32_t pair = 0; locked.bytes && pair < pairs; ++pair) {
            const std::byte* texel = locked.bytes + (pair / texture.Width()) * locked.rowPitch +
                                     (pair % texture.Width()) * channels * sizeof(float);
            float two[2];
            std::memcpy(two, texel, sizeof two);
            values.insert(values.end(), {two[0], two[1]});
        }
        texture.Unlock();
        return values;
    }

private:
    /// Its kind alone matters to the set.
    VX_Material m_material{Driver(), nullptr, MaterialKind::kLineAA};
    std::unique_ptr<VX_Buffers> m_set;
};
INSTANTIATE_ON_EVERY_SETUP(DataTextures);

// p pairs take the square of 2^e texels a side with e = ceil(ceil(log2 p) / 2), at least 4 x 4; each pair lands in the
// first two floats of texel p, row by row.
TEST_P(DataTextures, WriteEachPairIntoItsTexelOfTheSmallestSquareThatHoldsThem) {
    struct Case {
        uint32_t pairs;
        uint32_t side;
    };
    for (const Case& c : {Case{1, 4}, Case{7, 4}, Case{16, 4}, Case{17, 8}, Case{100, 16}, Case{65536, 256}}) {
        VX_Buffers& set = SetWithStream(65536);
        std::vector<float> stream;
        for (uint32_t i = 0; i < 2 * c.pairs; ++i)
            stream.push_back(0.5f + static_cast<float>(i));
        for (float value : stream)
            set.AppendVertexTexture(value);

        Devices::TextureInstance* instance = set.UploadVertexTexture();
        ASSERT_NE(instance, nullptr) << c.pairs;
        EXPECT_EQ(instance->TheTexture()->Width(), c.side) << c.pairs;
        EXPECT_EQ(instance->TheTexture()->Height(), c.side) << c.pairs;
        EXPECT_EQ(Texels(*instance, c.pairs), stream) << c.pairs;
    }
}

// A size seen before is found again, on Direct3D 12 as another instance over another texture, so that a refill never
// writes what a queued draw reads; a new size adds an entry; a release of the set's resources lets go of them all.
TEST_P(DataTextures, TakeTheInstancesOfOneSizeInTurnsOnDirect3D12) {
    VX_Buffers& set = SetWithStream(1024);
    const auto upload = [&](uint32_t pairs) {
        for (uint32_t i = 0; i < 2 * pairs; ++i)
            set.AppendVertexTexture(1);
        Devices::TextureInstance* instance = set.UploadVertexTexture();
        set.Driver().FlushBuffers(set, false);
        return instance;
    };
    Devices::TextureInstance* first = upload(10);
    Devices::TextureInstance* second = upload(10);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first != second, GetParam().IsDirect3D12());
    EXPECT_EQ(set.DataTextures().EntryCount(), 1u);
    upload(100);
    EXPECT_EQ(set.DataTextures().EntryCount(), 2u);

    set.ReleaseResources();
    EXPECT_EQ(set.DataTextures().EntryCount(), 0u);
}

// Two refills of one size within a frame: each draw reads the pairs that were written for it.
TEST_P(DataTextures, EachRefillOfASizeKeepsItsOwnPairsForItsDraw) {
    VX_Buffers& set = SetWithStream(1024);
    const auto upload = [&](float value) {
        for (uint32_t i = 0; i < 20; ++i)
            set.AppendVertexTexture(value);
        Devices::TextureInstance* instance = set.UploadVertexTexture();
        set.Driver().FlushBuffers(set, false);
        return instance;
    };
    Devices::TextureInstance* first = upload(1);
    const std::vector<float> firstPairs = first ? Texels(*first, 10) : std::vector<float>{};
    Devices::TextureInstance* second = upload(2);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(Texels(*second, 10), std::vector<float>(20, 2.0f));
    if (GetParam().IsDirect3D12()) {
        EXPECT_EQ(Texels(*first, 10), std::vector<float>(20, 1.0f));
    }
    EXPECT_EQ(firstPairs, std::vector<float>(20, 1.0f));
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
