// The error kinds of the BASIC run time. The kind's name is part of what the user hears:
// the run loop reports "ERROR on line ... (type: <kind>): <message>". Messages are UTF-8 and
// already translated and filled when the error is raised.
#pragma once

#include <exception>
#include <string>

namespace vornix {

class BasicError : public std::exception {
public:
    explicit BasicError(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const noexcept { return message_; }
    // The user-visible name of the kind, such as "ValueError".
    virtual const char* kind() const noexcept = 0;

private:
    std::string message_;
};

#define VORNIX_ERROR_KIND(Name)                                          \
    class Name : public BasicError {                                     \
    public:                                                              \
        using BasicError::BasicError;                                    \
        const char* kind() const noexcept override { return #Name; }     \
    };

VORNIX_ERROR_KIND(ValueError)
VORNIX_ERROR_KIND(TypeError)
VORNIX_ERROR_KIND(ZeroDivisionError)
VORNIX_ERROR_KIND(IndexError)
VORNIX_ERROR_KIND(OverflowError)
VORNIX_ERROR_KIND(KeyError)
VORNIX_ERROR_KIND(RecursionError)
VORNIX_ERROR_KIND(MemoryError)
// A facility the host did not provide (LOAD, DIR without their callbacks).
VORNIX_ERROR_KIND(RuntimeError)
// Failures of statements of their own (SAVE).
VORNIX_ERROR_KIND(BasicRuntimeError)
// The running program has switched the emulated machine off; ends the program and the
// application. Handlers test for it before any general handler.
VORNIX_ERROR_KIND(BasicShutdown)

#undef VORNIX_ERROR_KIND

}  // namespace vornix
