// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/PanelView.h"

#include "core/FileWrite.h"

#include <QDateTime>
#include <QDir>
#include <QSettings>

namespace {
// Read through QSettings, so a file edited by hand may order or space its lines
// as INI files do; toBytes writes these keys.
const QString kZoom = QStringLiteral("panel/zoom");
const QString kOnTop = QStringLiteral("panel/alwaysOnTop");
const QString kLed = QStringLiteral("panel/ledLook");

// A boolean written by us or by hand: true/false, 1/0; anything else is the default.
bool flag(const QSettings& s, const QString& key, bool fallback)
{
    const QString text = s.value(key).toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    return fallback;
}
} // namespace

QString panelview::filePath(const QString& configDir)
{
    return QDir(configDir).filePath(QStringLiteral("tabrino-panel.ini"));
}

PanelView panelview::read(const QString& path)
{
    PanelView view;
    const QSettings s(path, QSettings::IniFormat);
    if (s.status() != QSettings::NoError)
        return view;
    bool ok = false;
    const int zoom = s.value(kZoom).toString().trimmed().toInt(&ok);
    if (ok && zoom >= PanelView::kMinZoom && zoom <= PanelView::kMaxZoom)
        view.zoom = zoom;
    view.onTop = flag(s, kOnTop, view.onTop);
    view.ledLook = flag(s, kLed, view.ledLook);
    return view;
}

QByteArray panelview::toBytes(const PanelView& view)
{
    const auto yes = [](bool b) { return b ? QByteArrayLiteral("true") : QByteArrayLiteral("false"); };
    return QByteArrayLiteral("[panel]\nzoom=") + QByteArray::number(view.zoom) + QByteArrayLiteral("\nalwaysOnTop=")
           + yes(view.onTop) + QByteArrayLiteral("\nledLook=") + yes(view.ledLook) + '\n';
}

bool panelview::write(const QString& path, const PanelView& view)
{
    return fileio::writeFile(path, toBytes(view)).ok();
}

QString panelview::pictureFileName(const QDateTime& at, int n)
{
    const QString stamp = at.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    return n <= 1 ? QStringLiteral("tabrino-%1.png").arg(stamp) : QStringLiteral("tabrino-%1-%2.png").arg(stamp).arg(n);
}
