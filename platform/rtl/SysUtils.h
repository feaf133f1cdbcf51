// Exception classes of the run-time library. Every error that the system's operation
// guards catch descends from Exception; messages are UTF-8.
#pragma once

#include <exception>
#include <string>

namespace rtl {

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const noexcept { return message_; }

private:
    std::string message_;
};

class ERangeError : public Exception {
public:
    using Exception::Exception;
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A dereference of a nil reference: the original raised an access violation that the
// guards caught like any other error; we raise this instead of undefined behaviour.
class EAccessViolation : public Exception {
public:
    using Exception::Exception;
};

class EAbort : public Exception {
public:
    using Exception::Exception;
};

// The message of any exception, for guards that catch more than our own classes.
std::string ExceptionMessage(const std::exception& e);

} // namespace rtl
