// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a play leaves behind on a machine without a sound server: the text it
// writes on stderr (file descriptor 2, where libraries print), and the entries
// it adds to the temporary folder.
#include "sound/AudioOutput.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>
#include <utility>
#include <vector>

// For its lifetime the process sees no sound server ($PULSE_SERVER and
// $XDG_RUNTIME_DIR unset, as on a machine without a desktop session), and a
// temporary folder and a home of its own ($TMPDIR, $HOME), so a client library
// that makes its runtime folder there (PulseAudio's pulse-*) shows it.
class NoSoundServer {
public:
    NoSoundServer()
    {
        if (!root_.isValid())
            return;
        const QDir root(root_.path());
        for (const char* sub : {"tmp", "home"})
            root.mkdir(QLatin1String(sub));
        set("TMPDIR", root.filePath(QStringLiteral("tmp")).toLocal8Bit());
        set("HOME", root.filePath(QStringLiteral("home")).toLocal8Bit());
        set("XDG_RUNTIME_DIR", std::nullopt);
        set("PULSE_SERVER", std::nullopt);
    }
    ~NoSoundServer()
    {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            put(it->first.constData(), it->second);
    }
    NoSoundServer(const NoSoundServer&) = delete;
    NoSoundServer& operator=(const NoSoundServer&) = delete;

    bool valid() const { return root_.isValid(); }
    // What the temporary folder and the home hold now.
    QStringList left() const
    {
        QStringList names;
        constexpr auto everything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        for (const char* sub : {"tmp", "home"})
            for (const QString& n : QDir(QDir(root_.path()).filePath(QLatin1String(sub))).entryList(everything))
                names << QLatin1String(sub) + u'/' + n;
        return names;
    }

private:
    void set(const char* name, std::optional<QByteArray> value)
    {
        saved_.emplace_back(QByteArray(name), qEnvironmentVariableIsSet(name)
                                                  ? std::optional<QByteArray>(qgetenv(name))
                                                  : std::nullopt);
        put(name, value);
    }
    static void put(const char* name, const std::optional<QByteArray>& value)
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }

    QTemporaryDir root_;
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> saved_;
};

// Everything written on file descriptor 2 from its construction to text().
class StderrCapture {
public:
    StderrCapture()
    {
        if (!file_.open())
            return;
        std::fflush(stderr);
        saved_ = ::dup(2);
        if (saved_ >= 0)
            ::dup2(file_.handle(), 2);
    }
    ~StderrCapture() { restore(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    bool valid() const { return saved_ >= 0; }
    // Ends the capture and returns what was written.
    QByteArray text()
    {
        restore();
        file_.seek(0);
        return file_.readAll();
    }

private:
    void restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }

    QTemporaryFile file_;
    int saved_ = -1;
};

// A run on a machine without a sound server: everything written on stderr and
// everything left in the temporary folder or the home from its construction on.
class QuietRun {
public:
    bool valid() const { return err_.valid() && machine_.valid(); }
    // The case is a machine without a sound card too; true when this one has one.
    static bool soundCard() { return sound::observeOutput().alsaPlayback; }
    // Ends the capture; a failure for each thing written or left.
    void expectNothingWrittenOrLeft()
    {
        const QByteArray text = err_.text();
        EXPECT_TRUE(text.isEmpty()) << "on stderr: " << text.toStdString();
        const QStringList left = machine_.left();
        EXPECT_TRUE(left.isEmpty()) << "left behind: " << left.join(u' ').toStdString();
    }

private:
    StderrCapture err_; // first: its file is not in the private temporary folder
    NoSoundServer machine_;
};
