// Errors of the compressor.
//
// EAbInternalDeflateError is raised inside the compressor (the output stream
// refused bytes); Deflate turns it into EAbDeflateError for its caller, with
// the internal message wrapped in a fixed text.
#pragma once

#include <stdexcept>
#include <string>

namespace tavzip {

class EAbDeflateError : public std::runtime_error {
public:
    explicit EAbDeflateError(const std::string& message) : std::runtime_error(message) {}
};

class EAbInternalDeflateError : public std::runtime_error {
public:
    explicit EAbInternalDeflateError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace tavzip
