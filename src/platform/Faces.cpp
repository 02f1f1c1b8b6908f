// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Faces.h"

#include <QHash>

// Turns a Windows face name into a font of an installed family through one lookup table. font and
// uiFont both go through family, so a new face needs only an entry there. Names match by their
// exact characters, full-width letters and spaces included.
QString faces::family(const QString& windowsFace)
{
    static const QHash<QString, QString> map = {
        {QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic")},
        {QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic")},
        {QStringLiteral("ＭＳ 明朝"), QStringLiteral("IPAMincho")},
        {QStringLiteral("ＭＳ Ｐ明朝"), QStringLiteral("IPAPMincho")},
        {QStringLiteral("ＭＳ ＵＩ ゴシック"), QStringLiteral("IPAPGothic")},
        // The panel's digit faces for the ticket-number labels: IPA Gothic's
        // full-width digits are even and clear at 12 points.
        {QStringLiteral("Z_NumC2"), QStringLiteral("IPAGothic")},
        {QStringLiteral("ゼルヴィック数字平体"), QStringLiteral("IPAGothic")},
    };
    return map.value(windowsFace, windowsFace);
}

QFont faces::font(const QString& windowsFace, double points, bool bold)
{
    QFont f(family(windowsFace));
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferMatch);
    return f;
}

QFont faces::uiFont()
{
    // Goes through the table like any other face, which gives IPAPGothic, not bold.
    return font(QStringLiteral("ＭＳ ＵＩ ゴシック"), 9);
}
