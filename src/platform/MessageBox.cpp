// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/MessageBox.h"

#include "platform/Modal.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <atomic>
#include <cstdio>

namespace {
// Atomic, so that threads other than the one showing a box can set or read it.
std::atomic<bool> unattendedRun{false};
// Only tellOnStderr raises this, and nothing sets it back.
std::atomic<int> told{0};

// The box's text as a terminal shows it: its CR LF line breaks as LF.
void tellOnStderr(const QString& prompt)
{
    QString text = prompt;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QByteArray bytes = (text + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    // Flushed at once, so the text is out even if the process ends right after.
    std::fflush(stderr);
    ++told;
}
} // namespace

QString msgbox::appTitle() { return QStringLiteral("タブリノDor4"); }

void msgbox::setUnattended(bool unattended) { unattendedRun = unattended; }
bool msgbox::unattended() { return unattendedRun; }
int msgbox::toldOnStderr() { return told; }

// Everything follows from the order of choices: the first is the default button, the last the
// answer when no button was clicked. A new set of buttons must keep that order.
int msgbox::show(const QString& prompt, int style, const QString& title, QWidget* owner)
{
    // Japanese captions, as the boxes of a Japanese desktop have.
    struct Choice {
        QMessageBox::StandardButton button;
        const char* caption;
        int result;
    };
    std::vector<Choice> choices;
    // The low three bits choose the buttons: YesNo + Question is 36, and 36 & 0x7 is 4.
    switch (style & 0x7) {
    case YesNo:
        choices = {{QMessageBox::Yes, "はい(&Y)", Yes}, {QMessageBox::No, "いいえ(&N)", No}};
        break;
    case OkCancel:
        choices = {{QMessageBox::Ok, "OK", Ok}, {QMessageBox::Cancel, "キャンセル", Cancel}};
        break;
    default:
        choices = {{QMessageBox::Ok, "OK", Ok}};
        break;
    }
    if (unattendedRun) {
        tellOnStderr(prompt);
        // A question is thus answered No or Cancel, and a plain box OK.
        return choices.back().result;
    }

    QMessageBox box(owner);
    box.setWindowTitle(title.isEmpty() ? appTitle() : title);
    box.setText(prompt);
    // Compared as a whole value, not bit by bit, since Exclamation (48) contains the bits of both
    // Critical (16) and Question (32).
    switch (style & 0x70) {
    case Critical: box.setIcon(QMessageBox::Critical); break;
    case Question: box.setIcon(QMessageBox::Question); break;
    case Exclamation: box.setIcon(QMessageBox::Warning); break;
    case Information: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }

    QMessageBox::StandardButtons buttons;
    for (const Choice& c : choices)
        buttons |= c.button;
    box.setStandardButtons(buttons);
    // The buttons exist only once setStandardButtons has run, so the captions come after it.
    for (const Choice& c : choices)
        box.button(c.button)->setText(QString::fromUtf8(c.caption));
    box.setDefaultButton(choices.front().button);
    box.setEscapeButton(choices.back().button);

    modal::exec(&box);
    // Null when the dialog was rejected without a click, as modal::exec does with one left open.
    // Then no choice matches and the last one counts.
    QAbstractButton* clicked = box.clickedButton();
    for (const Choice& c : choices) {
        if (clicked == box.button(c.button))
            return c.result;
    }
    return choices.back().result;
}
