#pragma once

#include <utility>
#include <variant>

namespace zelq {

// Why an operation produced nothing, in words for the user (the path concerned included).
template <typename Text>
struct Failure {
    Text text;
};
template <typename Text>
Failure(Text) -> Failure<Text>;

// The value of an operation that can fail, or why it failed. Every fallible operation of the
// program answers with it: Text is QString in the program (see core's Result) and std::string
// in the unpacker, which does without Qt.
template <typename T, typename Text>
class BasicResult {
public:
    BasicResult(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    BasicResult(Failure<Text> failure) : state_(std::in_place_index<1>, std::move(failure.text)) {}

    bool Ok() const { return state_.index() == 0; }
    T &Value() { return std::get<0>(state_); }
    const T &Value() const { return std::get<0>(state_); }
    // Empty when the operation succeeded, so that a check may always name it.
    const Text &Error() const
    {
        static const Text none{};
        const Text *error = std::get_if<1>(&state_);
        return error ? *error : none;
    }

private:
    std::variant<T, Text> state_;
};

// An operation that gives nothing but can fail.
template <typename Text>
class BasicResult<void, Text> {
public:
    BasicResult() = default;
    BasicResult(Failure<Text> failure) : error_(std::move(failure.text)), failed_(true) {}

    bool Ok() const { return !failed_; }
    const Text &Error() const { return error_; }

private:
    Text error_{};
    bool failed_ = false;
};

} // namespace zelq
