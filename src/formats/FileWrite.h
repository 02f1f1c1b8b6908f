// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writing a whole file: every file the program and its tools write goes
// through here.
//
// A regular file (or a name where nothing is yet) gets the bytes in a new file
// beside it, which replaces it only once all of it is written and synced; any
// failure leaves the old file as it was. The new file has a fixed name made
// from the target's (".out.csv.tabrino-new" for out.csv) and is locked while
// written, so a run killed before the rename leaves nothing that the next
// write of the same file does not take over and remove, and two writers at
// once take turns. A symbolic link to a regular file is kept: the file it
// points at is replaced.
//
// A target that exists and is no regular file is never replaced: a character
// device or a pipe gets the bytes as a shell's redirection would give them
// (/dev/null takes them, /dev/stdout prints them, a full device fails with its
// error, a pipe whose reader closed it says so); a pipe that nobody reads is
// refused at once rather than waited on; a folder, a socket and a block
// device (a disk) are refused.
#include <QByteArray>
#include <QString>
#include <functional>

class QDateTime;

namespace fileio {

enum class WriteMode {
    // Always through a new file beside the old one.
    Atomic,
    // As Atomic; but when the folder takes no new file (read-only, while the
    // file itself is writable), the file is rewritten in place: room for the
    // new bytes is taken first, so a full disk fails before any old byte is
    // lost; then one write puts the new bytes over the old ones (padded with
    // line feeds to the old length), the file is cut to the new length and
    // synced. A kill at any moment leaves the old bytes, or the new ones
    // followed by line feeds: both formats written so (the settings record,
    // which is read to its own end, and the INI files, whose blank lines are
    // nothing) read that as the new content. For files that would otherwise
    // never be saved at all.
    InPlaceIfFolderIsReadOnly,
};

struct WriteResult {
    enum Stage { None, Open, Write, Commit };
    Stage failedAt = None;
    QString error; // why, in Japanese or as the system says it
    // The target was a pipe whose reader closed it while the bytes went in
    // (`tool ... /dev/stdout | head`): a tool stops there without a complaint.
    bool readerClosed = false;
    // The target was this process's standard output (/dev/stdout, /dev/fd/1):
    // a tool's report of what it wrote goes to stderr instead.
    bool toStandardOutput = false;
    bool ok() const { return failedAt == None; }
};

WriteResult writeFile(const QString& path, const QByteArray& bytes, WriteMode mode = WriteMode::Atomic);

// A file name dated to the second: <base>-yyyyMMdd-HHmmss<extension>; the
// n-th of one second (n ≥ 2) gets -n before the extension.
QString datedFileName(const QString& base, const QString& extension, const QDateTime& at, int n = 1);

// Writes `bytes` (writeFile) into `folder`, made when missing, under the first
// of nameOf(1), nameOf(2) … not yet taken (datedFileName's, so two saves
// within one second keep both).
struct DatedWrite {
    bool ok = false;
    QString path;  // the file written; after a failure the one tried, or the folder that could not be made
    QString error; // why, where writeFile said; empty for a folder that could not be made
};
DatedWrite writeDated(const QString& folder, const std::function<QString(int n)>& nameOf, const QByteArray& bytes);

// The name of the new file that writeFile writes beside `path` before it
// replaces it.
QString pendingFileName(const QString& path);

// For tests: a function run at the points between the steps of a write, so a
// test can stop a child process there and kill it.
namespace testhook {
enum class Point {
    PendingWritten,  // the new file is written and synced, not yet renamed
    InPlaceOpened,   // in place: the old file is open, nothing changed
    InPlaceWritten,  // in place: the new bytes are over the old ones, not yet cut
    InPlaceCut,      // in place: cut to the new length, not yet synced
};
using Hook = void (*)(Point);
void set(Hook hook);
} // namespace testhook

} // namespace fileio
