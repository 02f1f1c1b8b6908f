// The options window at work: pages, choosers, colours and the states that
// follow the boxes. Every handler follows the control's value, so setting a
// value from code (as the settings load does) runs the same handling as a click.
#include "companion/Companion.h"
#include "controls/SegmentDigit.h"
#include "core/Cp932.h"
#include "core/MsgBox.h"
#include "settings/OptionsWindow.h"
#include "settings/SettingsFile.h"

#include <QDesktopServices>
#include <QUrl>

void OptionsWindow::connectHandlers()
{
    // Pages and sub-pages: the chosen one comes to the front, the rest stay behind it.
    for (int i = 0; i < 6; ++i) {
        connect(Option1[size_t(i)], &QAbstractButton::toggled, this, [this, i](bool on) {
            if (on)
                Frame1[size_t(i)]->raise();
        });
    }
    for (int i = 0; i < 2; ++i) {
        connect(Option5[size_t(i)], &QAbstractButton::toggled, this, [this, i](bool on) {
            if (on)
                Frame2[size_t(i)]->raise();
        });
    }

    // Folders: choose, or open in the desktop's file manager.
    for (int i = 0; i < 2; ++i) {
        connect(Command3[size_t(i)], &QAbstractButton::clicked, this, [this, i] {
            const QString path = GetPathString();
            if (!path.isEmpty() && CanStorePath(path))
                Text2[size_t(i)]->setText(path);
        });
        connect(Command10[size_t(i)], &QAbstractButton::clicked, this, [this, i] {
            // A file URL, never a shell or a command: a folder text cannot run anything.
            // Failures are silent.
            const QString folder = Text2[size_t(i)]->text();
            if (!folder.isEmpty())
                QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        });
    }

    // Panel pictures.
    for (int i = 0; i < 3; ++i) {
        connect(Command6[size_t(i)], &QAbstractButton::clicked, this, [this, i] {
            const QString filter = companion::makeFilter({{QStringLiteral("ビットマップ(*.bmp)"), QStringLiteral("*.bmp")},
                                                          {QStringLiteral("GIF画像(*.gif)"), QStringLiteral("*.gif")},
                                                          {QStringLiteral("JPEG画像(*.jpg)"), QStringLiteral("*.jpg")}});
            const QString path = companion::chooseFile(this, 0, filter, QString(), QStringLiteral("パネル画像の選択"));
            if (!path.isEmpty() && CanStorePath(path))
                txtSelectPanel[size_t(i)]->setText(path);
        });
    }

    // Sounds (index 2 is not used).
    for (int i = 0; i <= 10; ++i) {
        if (!cmdSelectSound[size_t(i)])
            continue;
        connect(cmdSelectSound[size_t(i)], &QAbstractButton::clicked, this, [this, i] {
            const QString filter = companion::makeFilter({{QStringLiteral("Waveサウンド(*.wav)"), QStringLiteral("*.wav")},
                                                          {QStringLiteral("MP3サウンド(*.mp3)"), QStringLiteral("*.mp3")},
                                                          {QStringLiteral("MIDIシーケンス(*.mid)"), QStringLiteral("*.mid")}});
            const QString path = companion::chooseFile(this, 0, filter, QString(), QStringLiteral("サウンドの選択"));
            if (!path.isEmpty() && CanStorePath(path))
                txtSelectSound[size_t(i)]->setText(path);
        });
    }

    // Colour buttons; the digit preview follows its three at once, the panel only at OK.
    for (GraphicalButton* b : Command5)
        connect(b, &QAbstractButton::clicked, this, [this, b] { GetBtnColor(b); });
    for (GraphicalButton* b : Command9)
        connect(b, &QAbstractButton::clicked, this, [this, b] { GetBtnColor(b); });
    for (GraphicalButton* b : Command8) {
        connect(b, &QAbstractButton::clicked, this, [this, b] {
            GetBtnColor(b);
            Z_Degit1->setBackColor(Command8[0]->backColor());
            Z_Degit1->setUnlitColor(Command8[1]->backColor());
            Z_Degit1->setLitColor(Command8[2]->backColor());
        });
    }

    // States that follow the boxes: each control is enabled exactly while its box is ticked.
    connect(Check1, &QCheckBox::toggled, Frame3, &QWidget::setEnabled);
    connect(Check3[0], &QCheckBox::toggled, this, [this](bool on) {
        Combo4[0]->setEnabled(on);
        Check3[4]->setEnabled(on);
    });
    connect(Check3[1], &QCheckBox::toggled, Combo4[1], &QWidget::setEnabled);
    connect(Check3[2], &QCheckBox::toggled, Combo4[2], &QWidget::setEnabled);
    connect(Check3[3], &QCheckBox::toggled, this, [this](bool on) {
        Combo4[3]->setEnabled(on);
        Combo4[4]->setEnabled(on);
    });
    // The picture frames show while "個別に設定する" is chosen; hidden ones keep their values.
    for (QRadioButton* r : Option3) {
        connect(r, &QAbstractButton::toggled, this, [this] {
            const bool own = !Option3[0]->isChecked();
            for (QGroupBox* f : Frame6) {
                f->setEnabled(own);
                f->setVisible(own);
            }
        });
    }
}

QString OptionsWindow::GetPathString()
{
    return companion::chooseFolder(this, QStringLiteral("フォルダーを選択してください"));
}

bool OptionsWindow::CanStorePath(const QString& path)
{
    // The settings file keeps paths in code page 932; a character without a
    // code there would come back as "?" and the path be lost at the next start.
    if (cp932::canEncode(path))
        return true;
    vb::MsgBox(QStringLiteral("選択したパスには設定ファイルに保存できない文字が含まれています。\r\n") + path,
               vb::vbOKOnly | vb::vbExclamation, QString(), this);
    return false;
}

void OptionsWindow::GetBtnColor(GraphicalButton* button)
{
    OleColor c = button->backColor();
    if (companion::chooseColour(this, c, SettingsFile::CustColors()) != 0)
        button->setBackColor(c);
}
