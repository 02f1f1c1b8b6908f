// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/console/ConsoleKeys.h"

#include "windows/console/ConsoleWindow.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPointer>
#include <QShortcut>
#include <algorithm>

namespace consolekeys {

namespace {
constexpr Key key(int k, const char* name) { return Key{k, name}; }

// The texts of the ten digits' rows; their keys are made in table().
const char* const kDigitNames[10] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
constexpr int kTipLength = 24; // characters of an announcement the 送り tooltip shows
} // namespace

const std::vector<Binding>& table()
{
    static const std::vector<Binding> rows = [] {
        std::vector<Binding> t;
        for (int d = 0; d <= 9; ++d)
            t.push_back({Control(int(Control::Digit0) + d), "キーパッドの数字", {key(Qt::Key_0 + d, kDigitNames[d])}});
        const std::vector<Binding> rest = {
            {Control::RouteKey, "系統：系統番号の入力を始める", {key(Qt::Key_Asterisk, "*"), key(Qt::Key_R, "R")}},
            {Control::SectionKey, "区間：区間の入力を始める", {key(Qt::Key_Minus, "-"), key(Qt::Key_S, "S")}},
            // Return and the keypad's Enter are one key to the driver.
            {Control::Reset, "リセット：入力した系統・区間で系統設定",
             {key(Qt::Key_Return, "Enter"), key(Qt::Key_Enter, nullptr)}},
            {Control::StepBack, "データ戻し", {key(Qt::Key_PageUp, "PageUp"), key(Qt::Key_Backspace, "BackSpace")}},
            {Control::StepForward, "データ送り", {key(Qt::Key_PageDown, "PageDown"), key(Qt::Key_Space, "Space")}},
            {Control::ClearDisplay, "表示消去：表示を消す／戻す", {key(Qt::Key_Delete, "Delete")}},
            {Control::TapeBack, "戻し：前の案内を放送", {key(Qt::Key_F5, "F5")}},
            {Control::TapeNext, "送り：次の案内を放送", {key(Qt::Key_F6, "F6")}},
            {Control::TapeStop, "■：放送を止める", {key(Qt::Key_F7, "F7")}},
            {Control::TapeAdjust, "調整：音声の調節", {key(Qt::Key_F8, "F8")}},
            {Control::BacklightOff, "バックライト OFF", {key(Qt::Key_F9, "F9")}},
            {Control::BacklightOn1, "バックライト ON1", {key(Qt::Key_F10, "F10")}},
            {Control::BacklightOn2, "バックライト ON2", {key(Qt::Key_F11, "F11")}},
            {Control::LateNightFare, "深夜料金：運賃を2倍で表示", {key(Qt::Key_F12, "F12")}},
        };
        t.insert(t.end(), rest.begin(), rest.end());
        return t;
    }();
    return rows;
}

const Binding* bindingOf(Control control)
{
    for (const Binding& b : table())
        if (b.control == control)
            return &b;
    return nullptr;
}

QString keyNames(const Binding& binding)
{
    QStringList names;
    for (const Key& k : binding.keys)
        if (k.key != 0 && k.name)
            names << QString::fromUtf8(k.name);
    return names.join(QStringLiteral(" / "));
}

namespace {
QString bracketed(const Binding& binding)
{
    return QStringLiteral("（") + keyNames(binding) + QStringLiteral("）");
}

bool isDigit(Control c)
{
    return int(c) >= int(Control::Digit0) && int(c) <= int(Control::Digit9);
}

bool isKeypadKey(Control c)
{
    return isDigit(c) || c == Control::RouteKey || c == Control::SectionKey;
}
} // namespace

QString tooltip(Control control)
{
    const Binding* b = bindingOf(control);
    if (!b)
        return QString();
    const QString what = isDigit(control) ? keyNames(*b) + QStringLiteral(" を入力") : QString::fromUtf8(b->tip);
    return what + bracketed(*b);
}

QString nextAnnouncementTooltip(long index, long count, const QString& nextText)
{
    const Binding* b = bindingOf(Control::TapeNext);
    if (count <= 0)
        return QString::fromUtf8(b->tip) + bracketed(*b);
    if (index >= count)
        return QStringLiteral("次の案内はありません") + bracketed(*b);
    QString text = nextText.simplified();
    if (text.size() > kTipLength)
        text = text.left(kTipLength - 1) + QStringLiteral("…");
    return QStringLiteral("次の案内 %1: %2").arg(index + 1).arg(text) + bracketed(*b);
}

QString guideTable()
{
    QStringList lines = {QStringLiteral("| キー | 操作 |"), QStringLiteral("|---|---|")};
    bool digitsDone = false;
    for (const Binding& b : table()) {
        if (isDigit(b.control)) {
            // The ten digits are one row.
            if (!digitsDone)
                lines << QStringLiteral("| 0〜9 | %1 |").arg(QString::fromUtf8(b.tip));
            digitsDone = true;
            continue;
        }
        lines << QStringLiteral("| %1 | %2 |").arg(keyNames(b), QString::fromUtf8(b.tip));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QAbstractButton* button(ConsoleWindow& c, Control control)
{
    if (isDigit(control))
        return c.keypadKeys[size_t(int(control) - int(Control::Digit0))];
    switch (control) {
    case Control::RouteKey: return c.keypadKeys[ConsoleWindow::kRouteKey];
    case Control::SectionKey: return c.keypadKeys[ConsoleWindow::kSectionKey];
    case Control::Reset: return c.keypadResetButton;
    case Control::StepBack: return c.stepBackButton;
    case Control::StepForward: return c.stepForwardButton;
    case Control::ClearDisplay: return c.clearDisplayButton;
    case Control::TapeBack: return c.tapeBackButton;
    case Control::TapeNext: return c.tapeNextButton;
    case Control::TapeStop: return c.tapeStopButton;
    case Control::TapeAdjust: return c.tapeAdjustButton;
    case Control::BacklightOff: return c.backlightButtons[size_t(Backlight::Off)];
    case Control::BacklightOn1: return c.backlightButtons[size_t(Backlight::On1)];
    case Control::BacklightOn2: return c.backlightButtons[size_t(Backlight::On2)];
    case Control::LateNightFare: return c.lateNightFareCheck;
    default: return nullptr;
    }
}

QAbstractButton* pressedControl(ConsoleWindow& c, Control control)
{
    const bool keypadInFront = c.frontPanel() == ConsoleWindow::EntryPanel::Keypad;
    if (control == Control::Reset)
        return keypadInFront ? c.keypadResetButton : c.listResetButton;
    // Keyed into the hidden keypad, a digit would change what its リセット
    // sets later without the driver seeing it.
    if (isKeypadKey(control) && !keypadInFront)
        return nullptr;
    return button(c, control);
}

namespace {
// Matched as the shortcuts match: the keypad's keys as the main row's.
bool isConsoleKey(int key, Qt::KeyboardModifiers modifiers)
{
    if ((modifiers & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    for (const Binding& b : table())
        for (const Key& k : b.keys)
            if (k.key != 0 && k.key == key)
                return true;
    return false;
}

// The keys a list and a drop-down list use themselves: a printable character
// (Space among them) searches, selects or opens; PageUp and PageDown move.
bool listUsesKey(int key, const QString& text)
{
    if (key == Qt::Key_PageUp || key == Qt::Key_PageDown)
        return true;
    return !text.isEmpty() && text.at(0).isPrint();
}

// The window a popup (a drop-down list's, a menu) was opened from, or the widget's own.
const QWidget* ownerWindow(const QWidget* w)
{
    const QWidget* window = w->window();
    while (window->windowType() == Qt::Popup && window->parentWidget())
        window = window->parentWidget()->window();
    return window;
}

// Leaves a console key to the focus widget that uses it: it accepts the key's
// shortcut override, so no shortcut runs and the key goes to that widget. The
// override passes from the focus widget up to its window, each step starting
// again from "not accepted", so it is accepted at every step.
class FocusKeyGate : public QObject {
public:
    FocusKeyGate(std::initializer_list<QWidget*> windows, QObject* parent) : QObject(parent)
    {
        for (QWidget* w : windows)
            windows_.push_back(w);
        // An open drop-down list is a window of its own, so the whole application is watched.
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride || !receiver->isWidgetType())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (keptByFocus(*key))
            key->accept();
        return false;
    }

private:
    bool keptByFocus(const QKeyEvent& key) const
    {
        const QWidget* focus = QApplication::focusWidget();
        if (!focus || !isConsoleKey(key.key(), key.modifiers()))
            return false;
        const QWidget* owner = ownerWindow(focus);
        if (std::none_of(windows_.begin(), windows_.end(), [owner](const QPointer<QWidget>& w) { return w == owner; }))
            return false;
        // An open drop-down list or menu has the keyboard to itself.
        if (focus->window()->windowType() == Qt::Popup)
            return true;
        if (qobject_cast<const QAbstractItemView*>(focus) || qobject_cast<const QComboBox*>(focus))
            return listUsesKey(key.key(), key.text());
        return false;
    }

    std::vector<QPointer<QWidget>> windows_;
};
} // namespace

void install(ConsoleWindow& console, std::initializer_list<QWidget*> windows)
{
    new FocusKeyGate(windows, &console);
    for (QWidget* window : windows) {
        for (const Binding& b : table()) {
            const Control control = b.control;
            for (const Key& k : b.keys) {
                if (k.key == 0)
                    continue;
                auto* shortcut = new QShortcut(QKeySequence(k.key), window);
                shortcut->setContext(Qt::WindowShortcut);
                // One press, one click: a held key does not repeat a route set.
                shortcut->setAutoRepeat(false);
                // The click itself, once no other action runs (ConsoleWindow::press):
                // a disabled control ignores its key as it ignores a click. A
                // window shortcut fires only in the active window, which a modal
                // dialog never leaves to the windows it blocks.
                QObject::connect(shortcut, &QShortcut::activated, &console, [&console, control] {
                    if (QAbstractButton* target = pressedControl(console, control))
                        console.press(target);
                });
            }
        }
    }
}

} // namespace consolekeys
