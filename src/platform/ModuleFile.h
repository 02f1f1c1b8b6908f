// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's own modules (libtabrino-audio.so, libtabrino-remote.so),
// found, opened and checked one way. A module exports one C function, its
// entry, that gives its table of functions for an interface number, or null
// when it was built for another; every table has a `version` member, the
// program's version the module was built with, which must be this one's.
#include <QString>

namespace modulefile {

// Where the module `fileName` is: the path in the environment variable
// `variable` when it is set (tests); otherwise the installed one,
// `installedRelative` from the program's folder, when that is given and
// there; otherwise the one in the program's folder, or, when that is not
// there and `built` is given, `built` (a program of the build tree that lies
// elsewhere in it, the benchmarks).
QString locate(const char* variable, const QString& fileName, const QString& installedRelative = {},
               const QString& built = {});

// The program's version as "major.minor.patch".
const char* programVersion();

// Opens the module, local to its table (its libraries stay loaded for the
// process, as linked ones would), and gives its entry `entryName`; null with
// the reason in *why (Japanese, for the user), and then nothing stays open.
void* openEntry(const QString& path, const char* entryName, void** handle, QString* why);
void close(void* handle);
QString notThisVersion(const QString& path);

// The module's table for `interface`, or null with the reason in *why.
template <class Table>
const Table* open(const QString& path, const char* entryName, int interface, QString* why)
{
    void* handle = nullptr;
    void* entry = openEntry(path, entryName, &handle, why);
    if (!entry)
        return nullptr;
    const Table* table = reinterpret_cast<const Table* (*)(int)>(entry)(interface);
    if (!table || qstrcmp(table->version, programVersion()) != 0) {
        *why = notThisVersion(path);
        close(handle);
        return nullptr;
    }
    return table;
}

} // namespace modulefile
