// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/PanelView.h"

#include "formats/FileRead.h"
#include "formats/FileWrite.h"

#include <QDateTime>
#include <QDir>

namespace {
// The keys of the [panel] section. Read by a parser of our own rather than
// QSettings, which keeps a file's contents by its time stamp and size and so
// can hand back what a file said before it was rewritten within the same
// moment; a file edited by hand may still order or space its lines as INI
// files do.
const QByteArray kSection = QByteArrayLiteral("panel");
const QByteArray kZoom = QByteArrayLiteral("zoom");
const QByteArray kOnTop = QByteArrayLiteral("alwaysOnTop");
const QByteArray kLed = QByteArrayLiteral("ledLook");

// A boolean written by us or by hand: true/false, 1/0; anything else is the default.
bool flag(const QByteArray& value, bool fallback)
{
    const QByteArray text = value.toLower();
    if (text == "true" || text == "1")
        return true;
    if (text == "false" || text == "0")
        return false;
    return fallback;
}
} // namespace

QString panelview::filePath(const QString& configDir)
{
    return QDir(configDir).filePath(QStringLiteral("tabrino-panel.ini"));
}

PanelView panelview::fromBytes(const QByteArray& bytes)
{
    PanelView view;
    QByteArray section;
    for (const QByteArray& raw : bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (section != kSection || eq <= 0)
            continue;
        const QByteArray key = line.left(eq).trimmed();
        QByteArray value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        if (key == kZoom) {
            bool ok = false;
            const int zoom = value.toInt(&ok);
            view.zoom = ok && zoom >= PanelView::kMinZoom && zoom <= PanelView::kMaxZoom ? zoom : PanelView{}.zoom;
        } else if (key == kOnTop) {
            view.onTop = flag(value, PanelView{}.onTop);
        } else if (key == kLed) {
            view.ledLook = flag(value, PanelView{}.ledLook);
        }
    }
    return view;
}

PanelView panelview::read(const QString& path)
{
    const fileio::ReadResult file = fileio::readFile(path);
    return file.ok() ? fromBytes(file.bytes) : PanelView{};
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
    return fileio::datedFileName(QStringLiteral("tabrino"), QStringLiteral(".png"), at, n);
}
