// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A run-time failure: a number and its Japanese description, in the numbering
// the rest of the program (and its users' habits) expect from the old runtime.
#include <QString>
#include <exception>

namespace rterr {
enum : int {
    OutOfMemory = 7,
    Overflow = 6,
    SubscriptOutOfRange = 9,
    FileNotFound = 53,
    InputPastEnd = 62,
    PathFileAccess = 75,
    PathNotFound = 76,
    InvalidPicture = 481,
};
// The standard description of a number; the empty text for numbers we never raise.
QString describe(int number);
} // namespace rterr

class RtError : public std::exception {
public:
    explicit RtError(int number) : number_(number), description_(rterr::describe(number)) {}
    RtError(int number, QString description) : number_(number), description_(std::move(description)) {}

    int number() const { return number_; }
    const QString& description() const { return description_; }
    const char* what() const noexcept override { return "RtError"; }

private:
    int number_;
    QString description_;
};
