#include "panel/PanelWindow.h"

#include "controls/StopNameStrip.h"
#include "controls/SegmentDigit.h"
#include "core/Faces.h"
#include "core/Platform.h"
#include "core/Program.h"
#include "core/RtError.h"
#include "core/Widgets.h"
#include "core/ConsoleWindow.h"
#include "panel/PanelPicture.h"
#include "settings/OptionsWindow.h"
#include "settings/SettingsFile.h"
#include "sound/SoundChannels.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTime>
#include <QWindow>

namespace {
// Where a picture leaves the window uncovered, the button-face grey shows.
constexpr OleColor kButtonFace = rgb(0xF0F0F0);
constexpr int kCellLefts[6] = {102, 185, 268, 352, 435, 518};
constexpr int kCellTops[4] = {51, 104, 156, 208};
constexpr int kLabelLefts[6] = {114, 197, 280, 364, 447, 530};
constexpr int kLabelTops[4] = {31, 85, 137, 189};

QLabel* panelLabel(QWidget* parent, int index, int l, int t, const QFont& font)
{
    QLabel* lb = layout::label(parent, arrayName("lblSeiriNum", index), QString::number(index), l, t, 52, 16);
    lb->setWordWrap(false);
    lb->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lb->setFont(font);
    layout::setFore(lb, rgb(0xFFFFFF));
    lb->hide();
    return lb;
}
} // namespace

PanelWindow::PanelWindow(Program& prog, QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), prog_(prog)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form2"));
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);

    ChimeiCtl = layout::place(new StopNameStrip, this, QStringLiteral("ChimeiCtl"), 29, 41, 35, 192);
    StopNameStrip::SavedProperties strip;
    strip.dotColor = rgb(0xFFC080);
    strip.appearance = 0;
    ChimeiCtl->loadProperties(strip);

    SegmentDigit::Properties fare;
    fare.digitSize = 2;
    fare.digitStyle = 1;
    for (int r = 0; r < 4; ++r) {
        for (int k = 0; k < 6; ++k) {
            const int i = 6 * r + k + 1;
            SegmentDigit* d = layout::place(new SegmentDigit, this, arrayName("Degit", i), kCellLefts[k], kCellTops[r], 76, 29);
            d->loadProperties(fare);
            connect(d, &SegmentDigit::doubleClicked, this, [this, i] { Degit_DblClick(i); });
            Degit[size_t(i)] = d;
        }
    }
    Degit[0] = layout::place(new SegmentDigit, this, arrayName("Degit", 0), 140, 2, 52, 20);
    Degit[0]->hide();
    connect(Degit[0], &SegmentDigit::doubleClicked, this, [this] { Degit_DblClick(0); });

    SegmentDigit::Properties clock;
    clock.digitCount = 2;
    for (int i = 0; i < 2; ++i) {
        TimeDegit[size_t(i)] = layout::place(new SegmentDigit, this, arrayName("TimeDegit", i), 363 + 27 * i, 2, 26, 20);
        TimeDegit[size_t(i)]->loadProperties(clock);
        TimeDegit[size_t(i)]->hide();
    }

    const QFont numFace = faces::font(QStringLiteral("Z_NumC2"), 12);
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 6; ++k)
            lblSeiriNum[size_t(6 * r + k + 1)] = panelLabel(this, 6 * r + k + 1, kLabelLefts[k], kLabelTops[r], numFace);
    lblSeiriNum[0] = panelLabel(this, 0, 79, 3, faces::font(QStringLiteral("ゼルヴィック数字平体"), 12.75, true));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &PanelWindow::Timer1_Timer);

    imgRes[0] = panelpicture::builtIn();
}

void PanelWindow::setPicture(const QImage& picture)
{
    picture_ = picture;
    update();
}

void PanelWindow::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.fillRect(event->rect(), oleToColor(kButtonFace));
    if (!picture_.isNull())
        p.drawImage(0, 0, picture_);
}

void PanelWindow::mousePressEvent(QMouseEvent* event)
{
    // Only the background drags: a press that reached us from a label or the
    // strip (which do not take it themselves) is not on the background.
    if (event->button() == Qt::LeftButton && !childAt(event->position().toPoint()) && windowHandle())
        windowHandle()->startSystemMove();
}

QLabel* PanelWindow::label(int index)
{
    if (index < 0 || index > 24)
        throw RtError(rterr::SubscriptOutOfRange);
    return lblSeiriNum[size_t(index)];
}

void PanelWindow::setLabelCaption(int index, const QString& caption)
{
    label(index)->setText(caption);
}

void PanelWindow::setLabelFace(int index, const QString& windowsFace)
{
    QLabel* lb = label(index);
    QFont f = lb->font();
    f.setFamily(faces::family(windowsFace));
    lb->setFont(f);
    lb->setProperty("faceName", windowsFace);
}

void PanelWindow::setLabelColor(int index, unsigned int oleColor)
{
    layout::setFore(label(index), OleColor(oleColor));
}

void PanelWindow::Degit_DblClick(int index)
{
    SegmentDigit* cell = Degit[size_t(index)];
    if (!cell->allowsSettingsDialog())
        return;
    ConsoleWindow& ctl = prog_.console();
    ctl.setEnabled(false);
    if (cell->openSettingsDialog() == 1) {
        const int zeroMode = cell->ZeroMode(), shift = cell->Shift(), fill = cell->FillZero();
        for (int i = 1; i <= 24; ++i) {
            SegmentDigit* d = Degit[size_t(i)];
            const DigitValue v = d->Value();
            d->setShift(shift);
            d->setFillZero(fill);
            d->setZeroMode(zeroMode);
            d->setValue(v);
        }
    }
    ctl.setEnabled(true);
}

void PanelWindow::Timer1_Timer()
{
    const QTime now = QTime::currentTime();
    TimeDegit[0]->setValue(now.hour());
    TimeDegit[1]->setValue(now.minute());
}

void PanelWindow::ClearDegit()
{
    for (int i = 1; i <= 24; ++i)
        Degit[size_t(i)]->setValue(0);
}

void PanelWindow::SetDefaultOption()
{
    OptionsWindow& opt = prog_.options();
    opt.Check1->setChecked(true);
    opt.Command5[0]->setBackColor(rgb(0xFFFFFF));
    opt.Command5[1]->setBackColor(rgb(0xC0FFC0));
    opt.Command5[2]->setBackColor(rgb(0xC0FFC0));
    setPicture(imgRes[0]);
    imgRes[1] = imgRes[0];
    imgRes[2] = imgRes[0];
    opt.SetProp();
}

void PanelWindow::Form_Load()
{
    SoundChannels::closeAll();
    ClearDegit();
    SetDefaultOption();
    (void)prog_.options();

    ConsoleWindow& ctl = prog_.console();
    ctl.show();
    platform::BringToTop(&ctl);

    platform::MoveOuter(this, 0, 0);
    const QSize screen = platform::ScreenSize();
    const QSize outer = platform::OuterSize(&ctl);
    platform::MoveOuter(&ctl, screen.width() - outer.width(), screen.height() - outer.height());

    const QRect client = rect();
    platform::SetWindowRgn(this, platform::CreateRoundRectRgn(0, 0, client.right() + 1, client.bottom() + 1, 0, 0));
    update();

    SettingsFile::LoadIni(prog_);
    // Saved positions may come from another screen set-up (a monitor since
    // unplugged, another scale factor): the console, the only way to end the
    // program, must never open where nobody can see it.
    platform::KeepOnScreen(&ctl);
    platform::KeepOnScreen(this);
}
