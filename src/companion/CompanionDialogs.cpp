// SPDX-License-Identifier: GPL-3.0-or-later
// The companion library's own dialogs: digit settings, the text box and the
// date chooser.
#include "companion/Companion.h"

#include "platform/Modal.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// OK and キャンセル at the bottom right, OK the default.
QHBoxLayout* okCancelRow(QDialog* dlg, bool withCancel)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"), dlg);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dlg, &QDialog::accept);
    row->addWidget(ok);
    if (withCancel) {
        auto* cancel = new QPushButton(QStringLiteral("キャンセル"), dlg);
        cancel->setObjectName(QStringLiteral("btnCancel"));
        QObject::connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
        row->addWidget(cancel);
    }
    return row;
}

int clampTo(int v, int lo, int hi) { return std::clamp(v, lo, std::max(lo, hi)); }
} // namespace

int companion::askDigitSettings(QWidget* owner, std::int16_t digitCount, std::int16_t& zeroMode, std::int16_t& shift,
                                std::int16_t& fillZero)
{
    // A cell of no positions can be neither shifted nor filled.
    const int shiftMax = std::max(0, int(digitCount) - 1);
    const int fillMax = std::max(0, int(digitCount));

    QDialog dlg(owner);
    dlg.setObjectName(QStringLiteral("Call_dlg100"));
    dlg.setWindowTitle(QStringLiteral("桁表示の設定"));

    auto* digitCountLabel = new QLabel(QStringLiteral("表示桁数：%1 桁").arg(digitCount), &dlg);
    digitCountLabel->setObjectName(QStringLiteral("lblKeta"));

    auto* zeroModeCombo = new QComboBox(&dlg);
    zeroModeCombo->setObjectName(QStringLiteral("cboZeroMode"));
    zeroModeCombo->addItem(QStringLiteral("0：0 と空白は消灯、-1 は「-1」"), 0);
    zeroModeCombo->addItem(QStringLiteral("1：0 と空白は「0」、-1 は「-1」"), 1);
    zeroModeCombo->addItem(QStringLiteral("2：-1 は「0」、0 と空白は消灯"), 2);
    zeroModeCombo->addItem(QStringLiteral("3：-1・0・空白はすべて「0」"), 3);
    zeroModeCombo->setCurrentIndex(clampTo(zeroMode, 0, 3));

    auto* shiftSpin = new QSpinBox(&dlg);
    shiftSpin->setObjectName(QStringLiteral("spnShift"));
    shiftSpin->setRange(0, shiftMax);
    shiftSpin->setValue(clampTo(shift, 0, shiftMax));
    shiftSpin->setSuffix(QStringLiteral(" 桁"));

    auto* fillZeroSpin = new QSpinBox(&dlg);
    fillZeroSpin->setObjectName(QStringLiteral("spnFillZero"));
    fillZeroSpin->setRange(0, fillMax);
    fillZeroSpin->setValue(clampTo(fillZero, 0, fillMax));
    fillZeroSpin->setSuffix(QStringLiteral(" 桁"));
    fillZeroSpin->setSpecialValueText(QStringLiteral("しない"));

    auto* form = new QFormLayout;
    form->addRow(digitCountLabel);
    form->addRow(QStringLiteral("ゼロ表示モード："), zeroModeCombo);
    form->addRow(QStringLiteral("左へのシフト："), shiftSpin);
    form->addRow(QStringLiteral("ゼロ埋めの桁数："), fillZeroSpin);

    auto* top = new QVBoxLayout(&dlg);
    top->addLayout(form);
    top->addLayout(okCancelRow(&dlg, true));

    if (modal::exec(&dlg) != QDialog::Accepted)
        return 0;
    zeroMode = std::int16_t(zeroModeCombo->currentIndex() < 0 ? 0 : zeroModeCombo->currentIndex());
    shift = std::int16_t(shiftSpin->value());
    fillZero = std::int16_t(fillZeroSpin->value());
    return 1;
}

void companion::showVersionBox(QWidget* owner, int /*mode*/, const QString& text)
{
    QDialog dlg(owner);
    dlg.setObjectName(QStringLiteral("Call_dlg110"));
    dlg.setWindowTitle(QStringLiteral("バージョン情報"));

    auto* box = new QPlainTextEdit(&dlg);
    box->setObjectName(QStringLiteral("txtVersion"));
    box->setReadOnly(true);
    // The text comes with CR LF line ends; a lone CR would show as a stray mark.
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box->setPlainText(lines);
    box->setMinimumSize(360, 160);

    auto* top = new QVBoxLayout(&dlg);
    top->addWidget(box);
    top->addLayout(okCancelRow(&dlg, false));
    modal::exec(&dlg);
}

int companion::chooseDate(QWidget* owner, SystemTime& st)
{
    QDialog dlg(owner);
    dlg.setObjectName(QStringLiteral("Call_dlg111"));
    dlg.setWindowTitle(QStringLiteral("日付の選択"));

    auto* calendar = new QCalendarWidget(&dlg);
    calendar->setObjectName(QStringLiteral("calendar"));
    calendar->setLocale(QLocale(QLocale::Japanese, QLocale::Japan));
    calendar->setFirstDayOfWeek(Qt::Sunday);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    const QDate given(st.year, st.month, st.day);
    calendar->setSelectedDate(given.isValid() ? given : QDate::currentDate());
    // A double-click (or Enter) on a day chooses it, as OK does.
    QObject::connect(calendar, &QCalendarWidget::activated, &dlg, &QDialog::accept);

    auto* top = new QVBoxLayout(&dlg);
    top->addWidget(calendar);
    top->addLayout(okCancelRow(&dlg, true));

    if (modal::exec(&dlg) != QDialog::Accepted)
        return 0;
    const QDate d = calendar->selectedDate();
    if (!d.isValid())
        return 0;
    st.year = std::int16_t(d.year());
    st.month = std::int16_t(d.month());
    st.day = std::int16_t(d.day());
    st.dayOfWeek = std::int16_t(d.dayOfWeek() % 7); // Qt: Monday 1 .. Sunday 7
    return 1;
}
