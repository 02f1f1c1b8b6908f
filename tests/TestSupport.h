// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shared fixture: one program run, headless, with every modal dialog answered
// by the test and every blocking sleep counted instead of waited.
#include "controls/StopNameStrip.h"
#include "platform/Modal.h"
#include "platform/Platform.h"
#include "app/Program.h"
#include "sound/SpeechEngine.h"
#include "sound/AnnouncementTape.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// The strip shows exactly what a fresh strip of the same look shows for
// this name: the name whole, from its start, nothing of an earlier one.
inline bool stripShowsAlone(const StopNameStrip& strip, const QString& name)
{
    StopNameStrip ref;
    StopNameStrip::SavedProperties p;
    p.dotColor = strip.dotColor();
    p.backColor = strip.backColor();
    p.appearance = strip.appearance();
    p.fontMode = strip.fontMode();
    ref.loadProperties(p);
    ref.setBackColor(strip.backColor());
    ref.setStopName(name);
    return ref.strip() == strip.strip();
}

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon;
};

// A speech engine that starts and says nothing.
class SilentEngine : public SpeechEngine {
public:
    void speak(const QString&) override {}
    void stop() override {}
    int status() const override { return 0; }
    void adjust(QWidget*, const QString&) override {}
};

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        modal::resetUnanswered();
        platform::setSleeper([this](int ms) { slept.push_back(ms); });
        modal::setResponder([this](QDialog* d) { answer(d); });
        // No real speech engine unless a test asks for one: starting espeak-ng and
        // MeCab for every window test would only slow the suite.
        AnnouncementTape::setEngineFactory(engine());
        prog = std::make_unique<Program>();
        prog->exeName = QStringLiteral("tabrino");
        // The settings file lives in the configuration folder: a folder of this
        // test's own, so no run reads what another one wrote. The "executable's"
        // folder, where older versions kept it, is another, empty one; no
        // installed samples are found.
        prog->configDir = configDir.path();
        prog->exeDir = exeDir.path();
        prog->installedSamples.clear();
        prog->endProgram = [this](int status) { exitStatus.push_back(status); };
        // The windows, as start() builds them before its sequence: tests drive
        // them with or without the start-up.
        prog->build();
    }

    void TearDown() override
    {
        prog.reset();
        AnnouncementTape::setEngineFactory(nullptr);
        modal::clearResponder();
        platform::setSleeper(nullptr);
        EXPECT_EQ(modal::unanswered(), 0) << "a dialog was left open";
    }

    // Runs the start-up and lets events run until the sound system and the
    // speech engine are up, as they are once the windows have shown.
    void startAndWaitForDevices()
    {
        prog->start();
        QElapsedTimer guard;
        guard.start();
        while (!prog->devicesStarted() && guard.elapsed() < 5000)
            QCoreApplication::processEvents();
        ASSERT_TRUE(prog->devicesStarted()) << "the windows never showed";
    }

    virtual AnnouncementTape::EngineFactory engine()
    {
        return [] { return std::unique_ptr<SpeechEngine>(); };
    }

    // Message boxes are answered by the front of `answers` (a button caption);
    // other dialogs go to `onDialog`.
    void answer(QDialog* d)
    {
        if (auto* box = qobject_cast<QMessageBox*>(d)) {
            boxes.push_back({box->windowTitle(), box->text(), box->icon()});
            if (answers.empty()) {
                ADD_FAILURE() << "unexpected message box: " << box->text().toStdString();
                box->reject();
                return;
            }
            QString want = answers.front();
            answers.erase(answers.begin());
            for (QAbstractButton* b : box->buttons()) {
                if (b->text() == want) {
                    b->click();
                    return;
                }
            }
            ADD_FAILURE() << "no button " << want.toStdString();
            box->reject();
            return;
        }
        if (onDialog)
            onDialog(d);
        else
            ADD_FAILURE() << "unexpected dialog " << d->objectName().toStdString();
    }

    QTemporaryDir configDir;
    QTemporaryDir exeDir;
    std::unique_ptr<Program> prog;
    std::vector<int> slept;
    std::vector<int> exitStatus;
    std::vector<QString> answers;
    std::vector<SeenBox> boxes;
    std::function<void(QDialog*)> onDialog;
};
