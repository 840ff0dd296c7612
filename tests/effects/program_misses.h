// Every program that the effects tests reach is in the engine's program store, since the run-time compiler cannot make
// all of them: a miss fails the test that caused it.
#pragma once

#include <gtest/gtest.h>
#include <qrn/diagnostics.h>

namespace Brivant::Graphics::Testing {

class NoProgramMisses {
public:
    NoProgramMisses() {
        QRN::Diagnostics::SetListener([](const QRN::Diagnostics::Event& event) {
            if (event.kind == QRN::Diagnostics::EventKind::ProgramMiss)
                ADD_FAILURE() << "the program store lacks " << event.detail << "; run ./dev shaders";
        });
    }
    ~NoProgramMisses() { QRN::Diagnostics::SetListener({}); }
    NoProgramMisses(const NoProgramMisses&) = delete;
    NoProgramMisses& operator=(const NoProgramMisses&) = delete;
};

}  // namespace Brivant::Graphics::Testing
