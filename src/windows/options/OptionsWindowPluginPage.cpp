// SPDX-License-Identifier: GPL-3.0-or-later
// The ticket plug-in page of the options window. Handlers follow the
// controls' values (toggled, not clicked) where a value set from code, as by
// the settings load, must act as a click does. What the console's preview
// takes from a plug-in leaves as the ticketPluginLoaded signal.
#include "windows/options/OptionsWindow.h"

#include "companion/Companion.h"
#include "ticket/TicketPlugin.h"
#include "platform/MessageBox.h"
#include "ticket/PluginSetup.h"

#include <QDate>
#include <QPlainTextEdit>
#include <optional>

namespace {
QString can(std::int32_t flag)
{
    return flag == 1 ? QStringLiteral("---> 可能") : QStringLiteral("---> 不可");
}
} // namespace

void OptionsWindow::connectPluginPage()
{
    connect(ticketPreviewCheck, &QAbstractButton::toggled, this, [this](bool on) {
        for (QGroupBox* f : {ticketPluginFrame, ticketDateFrame}) {
            f->setEnabled(on);
            f->setVisible(on);
        }
    });

    connect(ticketPluginChooseButton, &QAbstractButton::clicked, this, [this] {
        const QString filter =
            companion::makeFilter({{QStringLiteral("整理券プラグイン(*.4SP)"), QStringLiteral("*.4SP")}});
        const QString path = companion::chooseFile(this, 0, filter, startingPoint(ticketPluginEdit->text()),
                                                   QStringLiteral("プラグインの選択"));
        // A cancelled chooser leaves the plug-in, its list and the company names
        // as they were; so does a path the settings file could not keep.
        if (path.isEmpty() || !canStorePath(path))
            return;
        emit ticketPluginChosen();
        if (loadTicketPlugin(path) != 0)
            ticketPluginEdit->setText(path);
        else
            msgbox::show(QStringLiteral("指定したファイルはプラグインでないか、内容が不正です"), msgbox::Critical | msgbox::OkOnly,
                       QStringLiteral("プラグインロードエラー"), this);
    });

    // The company names and the pane's size stay: only the choice of plug-in goes.
    connect(ticketPluginClearButton, &QAbstractButton::clicked, this, [this] {
        ticketPluginEdit->clear();
        pluginPropertiesList->clear();
        pluginNotesText->clear();
    });

    connect(chooseDateButton, &QAbstractButton::clicked, this, [this] {
        // The chooser starts at the date shown (yyyy/mm/dd), or at today when it holds none.
        SystemTime st{};
        const QDate shown = QDate::fromString(fixedDateLabel->text(), QStringLiteral("yyyy/MM/dd"));
        if (shown.isValid()) {
            st.year = std::int16_t(shown.year());
            st.month = std::int16_t(shown.month());
            st.day = std::int16_t(shown.day());
        }
        if (companion::chooseDate(this, st) != 0)
            fixedDateLabel->setText(QStringLiteral("%1/%2/%3")
                                        .arg(st.year)
                                        .arg(st.month, 2, 10, QLatin1Char('0'))
                                        .arg(st.day, 2, 10, QLatin1Char('0')));
    });
}

namespace {
std::optional<TicketPluginInfo> pluginInfo(const QString& path)
{
    TicketPluginInfo info;
    if (path.isEmpty() || ticketplugin::readTicketPluginInfo(path, info) == 0)
        return std::nullopt;
    return info;
}
} // namespace

bool OptionsWindow::showPluginProperties(const QString& path)
{
    const std::optional<TicketPluginInfo> found = pluginInfo(path);
    if (!found)
        return false;
    const TicketPluginInfo& info = *found;
    ticketplugin::showTicketPluginRemarks(path, pluginNotesText);

    pluginPropertiesList->clear();
    pluginPropertiesList->addItem(QStringLiteral("日付の印字 ") + can(info.printsDate));
    pluginPropertiesList->addItem(QStringLiteral("時刻の印字 ") + can(info.printsTime));
    pluginPropertiesList->addItem(QStringLiteral("系統番号の印字 ") + can(info.printsRouteNumber));
    pluginPropertiesList->addItem(QStringLiteral("停名の印字 ") + can(info.printsStopName));
    pluginPropertiesList->addItem(QStringLiteral("バーコード印字 ") + can(info.printsBarcodes));
    if (info.printsBarcodes == 1) {
        pluginPropertiesList->addItem(QStringLiteral("バーコード本数 ---> ") + QString::number(info.barcodeCount));
        pluginPropertiesList->addItem(
            QStringLiteral("バーコード系統方式 ")
            + (info.barcodeMode == 1 ? QStringLiteral("---> 連番式") : QStringLiteral("---> 系統番号＋往復フラグ")));
        pluginPropertiesList->addItem(QStringLiteral("設定可能な系統範囲 ---> 1 ～ ")
                                      + QString::number(info.maxRouteNumber));
        pluginPropertiesList->addItem(QStringLiteral("停留所認識範囲 ---> ") + QString::number(info.firstStopNumber)
                                      + QStringLiteral(" ～ ") + QString::number(info.lastStopNumber));
    }
    pluginPropertiesList->addItem(QStringLiteral("社名切り替え:") + (info.companyCount > 0 ? can(1) : can(0)));
    return true;
}

long OptionsWindow::loadTicketPlugin(const QString& path)
{
    if (!showPluginProperties(path))
        return 0;
    if (const std::optional<ticketplugin::PreviewSetup> setup = ticketplugin::previewSetup(path))
        emit ticketPluginLoaded(*setup);
    return 2;
}

