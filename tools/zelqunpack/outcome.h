#pragma once

#include <string>
#include <utility>
#include <variant>

namespace zelq {

// Why an operation produced nothing, in words for the user (the path concerned included).
struct Failure {
    std::string text;
};

// The value of an operation that can fail, or the failure.
template <typename T> class Outcome {
public:
    Outcome(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Outcome(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

    bool Ok() const { return state_.index() == 0; }
    T &Value() { return std::get<0>(state_); }
    const T &Value() const { return std::get<0>(state_); }
    const std::string &Error() const { return std::get<1>(state_).text; }

private:
    std::variant<T, Failure> state_;
};

} // namespace zelq
