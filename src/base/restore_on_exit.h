// A value that a step lends to what it calls, given back when the step ends, however it ends.
#pragma once

#include <utility>

namespace Brivant::Graphics {

/// Sets `value` to `saved` when the scope ends, also when an exception leaves it.
template <class T>
class RestoreOnExit {
public:
    RestoreOnExit(T& value, T saved) : m_value(value), m_saved(std::move(saved)) {}
    RestoreOnExit(const RestoreOnExit&) = delete;
    RestoreOnExit& operator=(const RestoreOnExit&) = delete;
    ~RestoreOnExit() { m_value = std::move(m_saved); }

private:
    T& m_value;
    T m_saved;
};

}  // namespace Brivant::Graphics
