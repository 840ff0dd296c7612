#pragma once

#include <pal/export.h>

#include <functional>

namespace Vornhelm::Brivant::PAL::SEH {

/// Runs `body` and answers true, or answers false when a structured exception (an access violation, an in-page error,
/// ...) ended it. C++ exceptions pass through.
///
/// A fault abandons the frames of `body` without running their destructors: take locks outside the guard.
PAL_API bool callWithSEH(const std::function<void()>& body);

}  // namespace Vornhelm::Brivant::PAL::SEH
