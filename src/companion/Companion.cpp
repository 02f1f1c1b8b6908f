// SPDX-License-Identifier: GPL-3.0-or-later
// File, folder and colour choosers, the OS name and the byte-wise text functions.
#include "companion/Companion.h"

#include "formats/Cp932.h"
#include "platform/Modal.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QSysInfo>
#include <algorithm>

// ---- filters -------------------------------------------------------------

QString companion::makeFilter(const QList<FilterEntry>& entries)
{
    QString out;
    for (const FilterEntry& e : entries) {
        out += e.description;
        out += QChar(0);
        out += e.pattern;
        out += QChar(0);
    }
    out += QChar(0);
    return out;
}

namespace {
template <class Field>
QList<companion::FilterEntry> pairUp(const QList<Field>& fields, QString (*text)(const Field&))
{
    QList<companion::FilterEntry> entries;
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        if (fields[i].isEmpty() || fields[i + 1].isEmpty())
            break; // the closing NUL, or a broken pair: nothing valid follows
        entries.append({text(fields[i]), text(fields[i + 1])});
    }
    return entries;
}

QString sameText(const QString& s) { return s; }
QString fromCp932(const QByteArray& b) { return cp932::toUnicode(b); }
} // namespace

QList<companion::FilterEntry> companion::parseFilter(const QString& filter)
{
    return pairUp<QString>(filter.split(QChar(0)), &sameText);
}

QList<companion::FilterEntry> companion::parseFilter(const QByteArray& filter)
{
    // Split before decoding, so a NUL can never be taken into a double-byte code.
    return pairUp<QByteArray>(filter.split('\0'), &fromCp932);
}

QStringList companion::nameFilters(const QList<FilterEntry>& entries)
{
    QStringList out;
    for (const FilterEntry& e : entries) {
        QString masks = QString(e.pattern).replace(QLatin1Char(';'), QLatin1Char(' ')).simplified();
        if (masks.isEmpty())
            masks = QStringLiteral("*");
        // The description is shown as given; Qt reads the masks from the last
        // parentheses, which HideNameFilterDetails then strips from the display.
        out.append(QStringLiteral("%1 (%2)").arg(e.description, masks));
    }
    return out;
}

// ---- file and folder choosers --------------------------------------------

namespace {
void japaneseLabels(QFileDialog& dlg, const QString& accept)
{
    dlg.setLabelText(QFileDialog::LookIn, QStringLiteral("ファイルの場所:"));
    dlg.setLabelText(QFileDialog::FileName, QStringLiteral("ファイル名:"));
    dlg.setLabelText(QFileDialog::FileType, QStringLiteral("ファイルの種類:"));
    dlg.setLabelText(QFileDialog::Accept, accept);
    dlg.setLabelText(QFileDialog::Reject, QStringLiteral("キャンセル"));
}

QString firstSelected(QFileDialog& dlg)
{
    if (modal::exec(&dlg) != QDialog::Accepted)
        return QString();
    return dlg.selectedFiles().value(0);
}
} // namespace

namespace {
QString fileDialog(QWidget* owner, const QList<companion::FilterEntry>& entries, const QString& initial,
                   const QString& title)
{
    QFileDialog dlg(owner, title);
    dlg.setObjectName(QStringLiteral("Kr3FileDlg"));
    // Options first: the name filters are laid out by them.
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setOption(QFileDialog::HideNameFilterDetails);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    japaneseLabels(dlg, QStringLiteral("開く"));

    const QStringList filters = companion::nameFilters(entries);
    if (!filters.isEmpty())
        dlg.setNameFilters(filters);

    if (!initial.isEmpty()) {
        QFileInfo fi(initial);
        if (fi.isDir()) {
            dlg.setDirectory(fi.absoluteFilePath());
        } else {
            dlg.setDirectory(fi.absolutePath());
            dlg.selectFile(fi.fileName());
        }
    }
    return firstSelected(dlg);
}
} // namespace

QString companion::chooseFile(QWidget* owner, int /*flag*/, const QString& filter, const QString& initial,
                              const QString& title)
{
    return fileDialog(owner, companion::parseFilter(filter), initial, title);
}

QString companion::chooseFile(QWidget* owner, int /*flag*/, const QByteArray& filter, const QString& initial,
                              const QString& title)
{
    return fileDialog(owner, companion::parseFilter(filter), initial, title);
}

QString companion::chooseFolder(QWidget* owner, const QString& title, const QString& initial)
{
    QFileDialog dlg(owner, title);
    dlg.setObjectName(QStringLiteral("Kr3FolderDlg"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setOption(QFileDialog::ShowDirsOnly);
    dlg.setFileMode(QFileDialog::Directory);
    if (!initial.isEmpty())
        dlg.setDirectory(QFileInfo(initial).absoluteFilePath());
    japaneseLabels(dlg, QStringLiteral("選択"));
    dlg.setLabelText(QFileDialog::FileName, QStringLiteral("フォルダー:"));
    return firstSelected(dlg);
}

// ---- colour chooser ------------------------------------------------------

int companion::chooseColour(QWidget* owner, OleColor& colour, CustomColourBlock& customColours)
{
    // Qt keeps one process-wide set of custom colours with room for 16
    // (QColorDialog::customCount()); the block has 17. The first 16 go in and
    // come back out; the 17th is carried through untouched.
    const int shared = std::min<int>(QColorDialog::customCount(), int(customColours.size()));
    for (int i = 0; i < shared; ++i)
        QColorDialog::setCustomColor(i, oleToColor(customColours[size_t(i)]));

    QColorDialog dlg(oleToColor(colour), owner);
    dlg.setObjectName(QStringLiteral("Kr3ChooseColor"));
    dlg.setOption(QColorDialog::DontUseNativeDialog);
    dlg.setWindowTitle(QStringLiteral("色の設定"));
    if (auto* box = dlg.findChild<QDialogButtonBox*>()) {
        box->setObjectName(QStringLiteral("buttonBox"));
        if (QPushButton* b = box->button(QDialogButtonBox::Ok))
            b->setText(QStringLiteral("OK"));
        if (QPushButton* b = box->button(QDialogButtonBox::Cancel))
            b->setText(QStringLiteral("キャンセル"));
    }
    const QString addCustomText = QColorDialog::tr("&Add to Custom Colors");
    for (QPushButton* b : dlg.findChildren<QPushButton*>()) {
        if (b->text() == addCustomText) {
            b->setObjectName(QStringLiteral("addCustomButton"));
            b->setText(QStringLiteral("作成した色を追加(&A)"));
        }
    }

    if (modal::exec(&dlg) != QDialog::Accepted)
        return 0;

    colour = colorToOle(dlg.selectedColor());
    for (int i = 0; i < shared; ++i) {
        // Only slots the user changed are written, so a stored value with bits
        // beyond 0x00BBGGRR comes back exactly as it went in.
        const QColor now = QColorDialog::customColor(i);
        if (now.rgb() != oleToColor(customColours[size_t(i)]).rgb())
            customColours[size_t(i)] = colorToOle(now);
    }
    return 1;
}

// ---- system and text -----------------------------------------------------

QString companion::osName()
{
    QString name = QSysInfo::prettyProductName().trimmed();
    if (name.isEmpty() || name.compare(QLatin1String("unknown"), Qt::CaseInsensitive) == 0)
        name = QStringLiteral("Linux");
    return name;
}

std::int32_t companion::byteLength(const QString& text)
{
    return std::int32_t(cp932::fromUnicode(text).size());
}

namespace {
bool isLeadByte(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
} // namespace

QString companion::midBytes(const QString& text, std::int32_t start, std::int32_t count)
{
    const QByteArray bytes = cp932::fromUnicode(text);
    // Zero-based [from, to), in 64 bits so start + count cannot overflow.
    const qint64 from = std::max<qint64>(qint64(start) - 1, 0);
    const qint64 to = std::min<qint64>(qint64(start) - 1 + qint64(count), bytes.size());
    if (count <= 0 || from >= to)
        return QString();

    // Walk the characters from the beginning: only then is it known whether a
    // byte is a lead byte, a trail byte or a character of its own.
    QString out;
    qint64 wholeFrom = -1; // first byte of the run of whole characters in the slice
    qint64 i = 0;
    while (i < to) {
        const qint64 len = (isLeadByte(uchar(bytes[i])) && i + 1 < bytes.size()) ? 2 : 1;
        const qint64 end = i + len;
        if (end > from) {
            if (i >= from && end <= to) {
                if (wholeFrom < 0)
                    wholeFrom = i;
            } else {
                // A character the slice cuts: one U+FFFD for its half inside.
                if (wholeFrom >= 0) {
                    out += cp932::toUnicode(bytes.mid(wholeFrom, i - wholeFrom));
                    wholeFrom = -1;
                }
                out += QChar(QChar::ReplacementCharacter);
            }
        }
        i = end;
    }
    if (wholeFrom >= 0)
        out += cp932::toUnicode(bytes.mid(wholeFrom, to - wholeFrom));
    return out;
}
