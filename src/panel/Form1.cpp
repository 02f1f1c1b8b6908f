#include "panel/Form1.h"

#include "core/Platform.h"
#include "core/Program.h"
#include "core/Widgets.h"
#include "core/frmCtl.h"
#include "settings/frmOption.h"
#include "settings/mdlIniIo.h"
#include "sound/mdlSndAPI.h"

#include <QPaintEvent>
#include <QPainter>

namespace {
// Where a picture leaves the window uncovered, the button-face grey shows.
constexpr OleColor kButtonFace = rgb(0xF0F0F0);
} // namespace

Form1::Form1(Program& prog, QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), prog_(prog)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form2"));
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Form1::setPicture(const QImage& picture)
{
    picture_ = picture;
    update();
}

void Form1::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.fillRect(event->rect(), oleToColor(kButtonFace));
    if (!picture_.isNull())
        p.drawImage(0, 0, picture_);
}

void Form1::ClearDegit()
{
    // The fare cells are set to 0 here once the panel carries them.
}

void Form1::SetDefaultOption()
{
    frmOption& opt = prog_.option();
    opt.Check1->setChecked(true);
    opt.Command5[0]->setBackColor(rgb(0xFFFFFF));
    opt.Command5[1]->setBackColor(rgb(0xC0FFC0));
    opt.Command5[2]->setBackColor(rgb(0xC0FFC0));
    setPicture(imgRes[0]);
    imgRes[1] = imgRes[0];
    imgRes[2] = imgRes[0];
    opt.SetProp();
}

void Form1::Form_Load()
{
    mdlSndAPI::SndCloseAll();
    ClearDegit();
    SetDefaultOption();
    (void)prog_.option();

    frmCtl& ctl = prog_.ctl();
    ctl.show();
    platform::BringToTop(&ctl);

    platform::MoveOuter(this, 0, 0);
    const QSize screen = platform::ScreenSize();
    const QSize outer = platform::OuterSize(&ctl);
    platform::MoveOuter(&ctl, screen.width() - outer.width(), screen.height() - outer.height());

    const QRect client = rect();
    platform::SetWindowRgn(this, platform::CreateRoundRectRgn(0, 0, client.right() + 1, client.bottom() + 1, 0, 0));
    update();

    mdlIniIo::LoadIni(prog_);
}
