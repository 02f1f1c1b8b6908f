// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of finding a key's sound in a large sound folder: winpath::resolve
// of a name written in another letter case (key.wav for KEY.WAV) and of a
// missing name, in a folder of 100,000 files, per press (median of 200), with
// the folder read at every press (the rule over a plain listing, as every
// press cost before the listings were kept) and as the program resolves now.
// The folder's times are set a minute back, as a sound folder that has been
// still that long has them: a listing taken just after its folder changed is
// not kept (WindowsPath.cpp says why). Exits 1 when a kept press costs 1 ms
// or more.
//
// usage: measure_sound_lookup [files]   (default 100000)
#include "formats/WindowsPath.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kPresses = 200;

// Median ms of one call of `press`.
double medianMs(const std::function<void()>& press, int presses)
{
    std::vector<double> ms;
    for (int i = 0; i < presses; ++i) {
        QElapsedTimer t;
        t.start();
        press();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// The rule over a listing read at every look-up.
winpath::Resolved readEveryTime(const QString& path)
{
    return winpath::resolve(path, [](const QString& folder) -> std::optional<QStringList> {
        if (!QDir(folder).exists())
            return std::nullopt;
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    });
}

} // namespace

int main(int argc, char** argv)
{
    const int files = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir tmp;
    if (!tmp.isValid())
        return 2;
    const QString folder = tmp.filePath(QStringLiteral("sounds"));
    QDir().mkpath(folder);
    const QByteArray base = QFile::encodeName(folder);
    for (int i = 0; i < files; ++i) {
        const QByteArray name = base + "/sound" + QByteArray::number(i) + ".wav";
        const int fd = ::open(name.constData(), O_CREAT | O_WRONLY, 0644);
        if (fd < 0) {
            std::perror(name.constData());
            return 2;
        }
        ::close(fd);
    }
    QFile(folder + QStringLiteral("/KEY.WAV")).open(QIODevice::WriteOnly);
    struct stat st {};
    ::stat(base.constData(), &st);
    const timespec back[2] = {{st.st_atim.tv_sec - 60, 0}, {st.st_mtim.tv_sec - 60, 0}};
    ::utimensat(AT_FDCWD, base.constData(), back, 0);

    const QString mismatched = folder + QStringLiteral("/key.wav"), missing = folder + QStringLiteral("/none.wav");
    if (winpath::resolve(mismatched).match != winpath::Match::CaseFolded
        || readEveryTime(mismatched).match != winpath::Match::CaseFolded
        || winpath::resolve(missing).found()) {
        std::printf("the look-ups did not find what the folder holds\n");
        return 2;
    }
    const int slowPresses = std::max(5, kPresses / std::max(1, files / 5000));
    const double beforeCase = medianMs([&] { readEveryTime(mismatched); }, slowPresses);
    const double beforeMissing = medianMs([&] { readEveryTime(missing); }, slowPresses);
    const quint64 listed = winpath::folderListings();
    const double nowCase = medianMs([&] { winpath::resolve(mismatched); }, kPresses);
    const double nowMissing = medianMs([&] { winpath::resolve(missing); }, kPresses);
    const quint64 relisted = winpath::folderListings() - listed;

    std::printf("sound folder of %d files, ms per press (median)\n", files + 1);
    std::printf("  %-22s %12s %12s\n", "", "read each", "kept");
    std::printf("  %-22s %12.3f %12.4f\n", "another case (key.wav)", beforeCase, nowCase);
    std::printf("  %-22s %12.3f %12.4f\n", "missing (none.wav)", beforeMissing, nowMissing);
    std::printf("  folder read %llu times in %d kept presses\n", static_cast<unsigned long long>(relisted),
                2 * kPresses);
    return nowCase < 1.0 && nowMissing < 1.0 ? 0 : 1;
}
