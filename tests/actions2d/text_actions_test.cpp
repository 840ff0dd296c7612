#include "action_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using TextActions = ActionTest;
INSTANTIATE_ON_EVERY_API(TextActions);

TEST_P(TextActions, TextWithoutATextRendererDrawsNothing) {
    AtEveryLevel([&](Level) {
        const ZT_DCI_Point quad[] = {{5, 5}, {25, 5}, {5, 25}, {25, 5}, {25, 25}, {5, 25}};
        EXPECT_TRUE(SamePicture(Drawn(ZT_Actions::Text, Pen(kRed), nullptr, quad, L"A", 1, true), Blank()));
    });
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
