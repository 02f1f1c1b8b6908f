// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Paths that went through code page 932 (the settings file stores them so):
// several Unicode characters share one code there and come back as one of
// them (〜 U+301C, which Linux input methods type, comes back as ～ U+FF5E), so
// a path read back may name a file that exists under the other form.
#include <QString>
#include <QStringList>
#include <optional>

namespace cp932path {

// The entry that `name` stands for after a trip through code page 932: an
// entry other than `name` whose code page 932 bytes are the same. Nothing when
// there is none, or when either side holds a character without a code.
std::optional<QString> sameCodeEntry(const QString& name, const QStringList& entries);

// The path as it stands on disk: each part of it that does not exist is
// replaced by the entry of its folder with the same code page 932 bytes. A
// path that exists, or whose parts have no such entry, comes back unchanged
// from that part on.
QString onDisk(const QString& path);

} // namespace cp932path
