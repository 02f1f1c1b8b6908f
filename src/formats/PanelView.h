// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the panel window is shown, apart from what the settings file keeps: the
// zoom, whether it stays above other windows, and the LED look of the strip.
// These live in a small file of their own beside the settings file, so the
// settings file keeps the layout older versions read.
#include <QByteArray>
#include <QString>

class QDateTime;

struct PanelView {
    static constexpr int kMinZoom = 1;
    static constexpr int kMaxZoom = 4;

    int zoom = 1;
    bool onTop = false;
    bool ledLook = false;
    bool operator==(const PanelView&) const = default;
};

namespace panelview {
// <configDir>/tabrino-panel.ini
QString filePath(const QString& configDir);
// What the file says; a missing or unreadable file, or a value out of range,
// gives the default of that value.
PanelView read(const QString& path);
// The same from the file's bytes.
PanelView fromBytes(const QByteArray& bytes);
// The file's contents: an INI file of one section.
QByteArray toBytes(const PanelView& view);
// Writes the file (the folder must exist); false when it could not be written.
bool write(const QString& path, const PanelView& view);
// A saved picture's name: tabrino-yyyyMMdd-HHmmss.png, the n-th of the same
// second (n ≥ 2) as tabrino-yyyyMMdd-HHmmss-n.png.
QString pictureFileName(const QDateTime& at, int n = 1);
} // namespace panelview
