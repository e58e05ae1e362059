#pragma once
// Errors travel as values: a Result holds either the value or one error text.

#include <string>
#include <utility>
#include <variant>

namespace qv {

struct Error {
    std::string text;
};

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    [[nodiscard]] bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    [[nodiscard]] T& value() & { return std::get<0>(state_); }
    [[nodiscard]] const T& value() const& { return std::get<0>(state_); }
    [[nodiscard]] T&& value() && { return std::get<0>(std::move(state_)); }
    [[nodiscard]] const std::string& error() const { return std::get<1>(state_).text; }

private:
    std::variant<T, Error> state_;
};

struct Unit {};

// Success or one error text, for operations that give nothing back.
using Status = Result<Unit>;
inline Status ok_status() { return Unit{}; }

}  // namespace qv
