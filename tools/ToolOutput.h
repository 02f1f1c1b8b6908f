// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Output of the command-line tools: UTF-8 lines on stdout or stderr.
#include <QByteArray>
#include <QString>
#include <cstdio>

namespace tool {
inline void printTo(FILE* stream, const QString& text)
{
    const QByteArray bytes = (text + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

inline void err(const QString& text)
{
    printTo(stderr, text);
}
} // namespace tool
