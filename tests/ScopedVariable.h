// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An environment variable set (or unset) for a scope, then put back.
#include <QFile>
#include <QString>
#include <QtGlobal>
#include <optional>

class ScopedVariable {
public:
    ScopedVariable(const char* name, std::optional<QString> value) : name_(name)
    {
        if (qEnvironmentVariableIsSet(name))
            old_ = qEnvironmentVariable(name);
        if (value)
            qputenv(name, QFile::encodeName(*value));
        else
            qunsetenv(name);
    }
    ~ScopedVariable()
    {
        if (old_)
            qputenv(name_, QFile::encodeName(*old_));
        else
            qunsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<QString> old_;
};
