// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Paths written the Windows way, resolved to the file they name here. Route
// data, announcement files, sounds, pictures and plug-ins are made and named
// on Windows, where "\" separates folders and names ignore letter case: a set
// that asks for 7.hy3 may hold 7.HY3. Resolving only reads folders; it never
// renames or creates anything.
//
// The rule, part by part along the path ("\" and "/" both separate parts):
// - a part that exists under its exact name is taken as it is (the exact name
//   always wins, even when others differ from it only in case);
// - otherwise its folder is searched for names that differ from it only in
//   ASCII letter case: exactly one is taken in its place; several make the
//   path ambiguous, naming them; none make it not found.
// Folders on the way are matched the same way as the last part, so
// Sounds\KEY.WAV finds sounds/key.wav.
// A drive path (C:\..., C:/..., C:) names nothing on this system: not found,
// whatever a folder named "C:" here might hold.
#include "formats/FileRead.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace winpath {

enum class Match {
    Exact,      // every part exists under its own name
    CaseFolded, // found, with at least one part matched by case
    Ambiguous,  // a part matches several names that differ only in case
    NotFound,   // a part is missing, or a drive path
};

struct Resolved {
    Match match = Match::NotFound;
    // The path to open: "/" between parts, matched parts under their names on
    // disk. Ambiguous or not found: matched as far as it could be, the rest as
    // given. A drive path: the text exactly as given, for the messages.
    QString path;
    // Ambiguous: the names the part could stand for, in code point order.
    QStringList candidates;
    bool drivePath = false;
    bool found() const { return match == Match::Exact || match == Match::CaseFolded; }
};

// The names in a folder ("." for the current one), or nothing when it is no
// folder that can be listed. The seam that lets the rule be tested as a table.
using FolderLister = std::function<std::optional<QStringList>(const QString& folder)>;

// "\" becomes "/"; nothing else changes.
QString withSlashes(const QString& path);

// True for a path that starts with a drive letter and a colon.
bool isDrivePath(const QString& path);

// The rule above over `list`.
Resolved resolve(const QString& path, const FolderLister& list);

// The rule above over the real folders. A path that exists as written (a
// name made here may hold a "\"), or with "\" taken as "/", is exact
// without listing anything. A folder's listing is kept while the folder
// stays as it was (its modification and change times, inode, device, size
// and links), so a sound named in another case, or missing, costs a stat of
// each folder on its path rather than a read of a folder of any size; a file
// added, removed or renamed shows at the next call. Safe from any thread.
Resolved resolve(const QString& path);

// How many times resolve() has read a folder whole, since the start.
quint64 folderListings();

// The path a message names: absolute, or a drive path exactly as written.
QString shownPath(const Resolved& r);

// The candidates of an ambiguous result for a message: "a、b".
QString candidateList(const Resolved& r);
// Why an ambiguous result opens nothing, naming the candidates:
// "大文字と小文字だけが違う名前が複数あります（a、b）".
QString ambiguityNote(const Resolved& r);

// A file read whole by the name it was given as on Windows: the path resolved,
// then fileio::readFile of what it resolved to. An ambiguous or a drive path
// reads nothing and counts as not found.
struct ReadByName {
    Resolved where;
    fileio::ReadResult file;
};
ReadByName readFile(const QString& path, qint64 maxBytes = fileio::kMaxInputBytes);

// Why such a read failed, in Japanese, for the tools' messages.
QString describe(const ReadByName& read, qint64 maxBytes = fileio::kMaxInputBytes);

} // namespace winpath
