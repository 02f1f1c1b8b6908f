// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// This process's memory as the kernel counts it, for the memory benchmarks.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace benchmemory {

// A value of /proc/self/status in KiB ("VmRSS" the resident size, "VmHWM"
// its peak); -1 when it cannot be read.
inline long statusKiB(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

// From now on VmHWM is the peak from here.
inline void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

} // namespace benchmemory
