// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one place where the Windows face names that the layouts use are mapped
// to the Japanese faces installed here. Code keeps the Windows names.
#include <QFont>
#include <QString>

namespace faces {
// Installed family for a face name; names we do not know pass through unchanged.
QString family(const QString& windowsFace);
// A font by its Windows face name, in points (fractions kept, 14.25 stays 14.25).
QFont font(const QString& windowsFace, double points, bool bold = false);
// The face for windows and controls that set none of their own.
QFont uiFont();
} // namespace faces
