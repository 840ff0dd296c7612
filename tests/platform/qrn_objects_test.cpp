/*
 * Checks the object layer on its own, without a device: interned names, reference counts,
 * attachments, matrix arithmetic and the process-wide globals. The count of live objects and the
 * references to the globals are shared by the whole process, so those tests take a figure first
 * and compare against it, and hold whatever ran before them.
 */
#include <qrn/attachable.h>
#include <qrn/globals.h>
#include <qrn/matrix.h>
#include <qrn/strings.h>

#include <gtest/gtest.h>

namespace Brivant::Graphics::Testing {
namespace {

using namespace QRN::Objects;
using QRN::Brivant::QRNGlobals;

TEST(QrnObjects, InternedNamesCompareByIdentity) {
    const UString name = Intern(L"PhongEffect");
    // The text is joined at run time and so comes from another buffer; it must still lead to the
    // same interned name.
    EXPECT_EQ(Intern(KString(L"Phong") + L"Effect"), name);
    EXPECT_NE(Intern(L"phongEffect"), name);
    EXPECT_EQ(*name, L"PhongEffect");
}

TEST(QrnObjects, LastReferenceDeletesAndCopiesStartUnreferenced) {
    const std::size_t before = ARefCounted::LiveObjects();
    {
        const auto matrix = MakeRef<SharedMatrix>();
        const Ref<ARefCounted> second = matrix;
        EXPECT_EQ(matrix->RefCount(), 2u);
        // Copying the matrix copies its value and not its count, so the copy starts at 1 rather
        // than 2. It dies with this statement, which is why the next line finds one object more
        // than before and not two.
        EXPECT_EQ(MakeRef<SharedMatrix>(*matrix)->RefCount(), 1u);
        EXPECT_EQ(ARefCounted::LiveObjects(), before + 1);
    }
    EXPECT_EQ(ARefCounted::LiveObjects(), before);
}

TEST(QrnObjects, AttachmentsHoldTheirCountedObjectsAndOnlyPointToPlainData) {
    const UString name = Intern(L"SwapTextureRB");
    const auto matrix = MakeRef<SharedMatrix>();
    int plain = 7;
    {
        AAttachable carrier;
        // One name carries a number, a counted object and a plain pointer side by side; setting
        // one kind leaves the other two alone.
        carrier.SetAttachment(name, 3);
        carrier.SetAttachmentRefCountedData(name, matrix.Get());
        carrier.SetAttachmentData(name, &plain);
        EXPECT_EQ(matrix->RefCount(), 2u) << "the carrier holds a reference";
        EXPECT_EQ(carrier.GetAttachment(name), 3);
        EXPECT_EQ(carrier.GetAttachmentRefCountedData(name), matrix.Get());
        EXPECT_EQ(carrier.GetAttachmentData(name), &plain);
        EXPECT_FALSE(carrier.GetAttachment(Intern(L"SomethingElse")));

        // Replacing a counted object lets the old one go; null removes only that kind.
        const auto other = MakeRef<SharedMatrix>();
        carrier.SetAttachmentRefCountedData(name, other.Get());
        EXPECT_EQ(matrix->RefCount(), 1u);
        carrier.SetAttachmentRefCountedData(name, nullptr);
        EXPECT_EQ(other->RefCount(), 1u);
        EXPECT_EQ(carrier.GetAttachment(name), 3);
        EXPECT_EQ(carrier.GetAttachmentData(name), &plain);

        // Removes whatever kinds the name still has; the counted one is already gone here.
        carrier.RemoveAttachment(name);
        EXPECT_FALSE(carrier.GetAttachment(name));
        EXPECT_FALSE(carrier.GetAttachmentData(name));
        // Attached once more so that the carrier holds a reference when its scope ends, which must
        // bring the count back from 2 to 1.
        carrier.SetAttachmentRefCountedData(name, matrix.Get());
        EXPECT_EQ(matrix->RefCount(), 2u);
    }
    EXPECT_EQ(matrix->RefCount(), 1u) << "the carrier's end lets its objects go";
    EXPECT_EQ(plain, 7);
}

TEST(QrnObjects, MatricesComposeLeftToRightAndInvert) {
    // A quarter turn with a scale of 2; its zero diagonal needs pivoting.
    const ADevMatrix turn{{{0, 2, 0, 0}, {-2, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    ADevMatrix matrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {3, 4, 5, 1}}};
    // The target is also the left operand, so no entry may be overwritten before its last use. The
    // move applies first, then the turn: (3, 4, 5) becomes (4 * -2, 3 * 2, 5) = (-8, 6, 5).
    matrix.SetMultiply(matrix, turn);
    EXPECT_EQ(matrix, (ADevMatrix{{{0, 2, 0, 0}, {-2, 0, 0, 0}, {0, 0, 1, 0}, {-8, 6, 5, 1}}}));

    ASSERT_TRUE(matrix.Invert());
    matrix.Transpose();
    EXPECT_EQ(matrix, (ADevMatrix{{{0, 0.5f, 0, -3}, {-0.5f, 0, 0, -4}, {0, 0, 1, -5}, {0, 0, 0, 1}}}));

    // The second row is twice the first, so there is no inverse; the refusal must leave the matrix
    // as it was.
    const ADevMatrix flat{{{1, 2, 0, 0}, {2, 4, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    matrix = flat;
    EXPECT_FALSE(matrix.Invert());
    EXPECT_EQ(matrix, flat);
}

TEST(QrnGlobals, MemoryFiguresAreNeverZero) {
    QRNGlobals::setGPUMemory(1000, 2000);
    EXPECT_EQ(QRNGlobals::queryDedicatedGPUMemory(0), 1000u);
    EXPECT_EQ(QRNGlobals::querySharedSystemMemory(0), 2000u);
    // Zeros select the fallbacks, 512 MiB for the dedicated figure. Coming last, they also leave
    // the shared state at the fallbacks instead of 1000 and 2000.
    QRNGlobals::setGPUMemory(0, 0);
    EXPECT_EQ(QRNGlobals::queryDedicatedGPUMemory(0), 512u << 20);
    EXPECT_GT(QRNGlobals::querySharedSystemMemory(0), 0u);
}

TEST(QrnGlobals, CountsItsReferences) {
    const uint32_t before = QRNGlobals::refCount();
    // Each call adds a reference even when its result is dropped, so each needs a delRef of its
    // own.
    QRNGlobals::instance();
    QRNGlobals::instance();
    EXPECT_EQ(QRNGlobals::refCount(), before + 2);
    QRNGlobals::delRef();
    QRNGlobals::delRef();
    EXPECT_EQ(QRNGlobals::refCount(), before);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
