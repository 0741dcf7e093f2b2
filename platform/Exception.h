// The program's own exception: an 8-bit message, shown by the application's
// exception display. Anything else thrown is shown as an Exception with no message.
#pragma once

#include "platform/AnsiString.h"

#include <stdexcept>

class Exception : public std::runtime_error {
public:
    explicit Exception(AnsiString message)
        : std::runtime_error(message.toUtf8()), message_(std::move(message)) {}

    const AnsiString& Message() const { return message_; }

private:
    AnsiString message_;
};
