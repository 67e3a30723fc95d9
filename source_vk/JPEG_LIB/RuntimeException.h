// The exception type of the core library: a standard runtime error with its text.
#pragma once

#include <stdexcept>
#include <string>

namespace zel_core {

class runtime_exception : public std::runtime_error {
public:
    explicit runtime_exception(const std::string& text) : std::runtime_error(text) { }
    explicit runtime_exception(const char* text) : std::runtime_error(text) { }
};

}  // namespace zel_core
