// Copying the settings record to and from the windows' controls. Setting a
// control from here runs the same handling as the user's click or move, so the
// states that follow the controls (enabled frames, the strip's scrolling, the
// console's width) follow the loaded values.
#include "controls/SegmentDigit.h"
#include "core/Platform.h"
#include "core/Program.h"
#include "core/RtError.h"
#include "core/ConsoleWindow.h"
#include "panel/PanelWindow.h"
#include "settings/OptionsWindow.h"
#include "settings/SettingsFile.h"

#include <cmath>
#include <limits>

namespace {
// The old runtime's number for a value a control does not take.
constexpr int kInvalidPropertyValue = 380;

[[noreturn]] void refuse()
{
    throw RtError(kInvalidPropertyValue, QStringLiteral("プロパティの値が無効です。"));
}

std::int16_t checkValue(const QAbstractButton* b)
{
    if (auto* box = qobject_cast<const QCheckBox*>(b))
        return std::int16_t(box->checkState() == Qt::Checked ? 1 : box->checkState() == Qt::PartiallyChecked ? 2 : 0);
    return std::int16_t(b->isChecked() ? 1 : 0);
}

// A check box takes 0 or 1; the grey state is never ours, so it is refused with the rest.
void setCheck(QAbstractButton* b, std::int16_t v)
{
    if (v != 0 && v != 1)
        refuse();
    b->setChecked(v == 1);
}

std::int16_t optionValue(const QAbstractButton* b)
{
    return std::int16_t(b->isChecked() ? -1 : 0);
}

// Any non-zero value selects. Clearing the selected button of a group is
// refused by the group itself: its partner's later selection does that.
void setOption(QAbstractButton* b, std::int16_t v)
{
    b->setChecked(v != 0);
}

void setListIndex(QComboBox* c, std::int16_t v)
{
    if (v < -1 || v >= c->count())
        refuse();
    c->setCurrentIndex(v);
}

// A long narrows to the bar's 16-bit value, then the bar takes it only within its bounds.
void setScroll(HScrollBar* bar, std::int32_t v)
{
    if (v < std::numeric_limits<std::int16_t>::min() || v > std::numeric_limits<std::int16_t>::max())
        throw RtError(rterr::Overflow);
    if (!bar->setVbValue(v))
        refuse();
}

std::int32_t toTwips(double pixels)
{
    return std::int32_t(std::lround(pixels * 15.0));
}

int toPixels(std::int32_t twips)
{
    return int(std::lround(twips / 15.0));
}

// Where a window stands on the screen, its frame included.
void getPosition(const QWidget* w, std::int32_t& left, std::int32_t& top)
{
    const QPoint p = w->frameGeometry().topLeft();
    left = toTwips(p.x());
    top = toTwips(p.y());
}
} // namespace

void OptionsWindow::GetOptionInfo()
{
    settings::SettingsRecord& rec = SettingsFile::Record();

    for (int i = 0; i < 2; ++i)
        rec.Folder.Text2[size_t(i)] = Text2[size_t(i)]->text();

    settings::PanelInfo& pn = rec.Panel;
    pn.Check1 = checkValue(Check1);
    for (int i = 0; i < 3; ++i)
        pn.Command5[size_t(i)] = Command5[size_t(i)]->backColor();
    pn.Combo2 = std::int16_t(Combo2->currentIndex());
    pn.Check2 = checkValue(Check2);
    for (int i = 0; i < 8; ++i)
        pn.Option3[size_t(i)] = optionValue(Option3[size_t(i)]);
    for (int i = 0; i < 3; ++i)
        pn.txtSelectPanel[size_t(i)] = txtSelectPanel[size_t(i)]->text();

    settings::DegitColorInfo& dc = rec.DegitColor;
    for (int i = 0; i < 3; ++i)
        dc.Command8[size_t(i)] = Command8[size_t(i)]->backColor();
    for (int i = 0; i < 5; ++i) {
        dc.Check3[size_t(i)] = checkValue(Check3[size_t(i)]);
        dc.Combo4[size_t(i)] = std::int16_t(Combo4[size_t(i)]->currentIndex());
    }

    settings::ChimeiInfo& ch = rec.Chimei;
    for (int i = 0; i < 2; ++i)
        ch.Command9[size_t(i)] = Command9[size_t(i)]->backColor();
    ch.Combo3 = std::int16_t(Combo3->currentIndex());
    ch.Check4 = checkValue(Check4);

    settings::SoundInfo& sd = rec.Sound;
    for (size_t i = 0; i < txtSelectSound.size(); ++i)
        sd.txtSelectSound[i] = txtSelectSound[i] ? txtSelectSound[i]->text() : QString();
    for (int i = 0; i < 4; ++i)
        sd.Option2[size_t(i)] = optionValue(Option2[size_t(i)]);
    for (int i = 0; i < 2; ++i) {
        sd.Option6[size_t(i)] = optionValue(Option6[size_t(i)]);
        sd.Option7[size_t(i)] = optionValue(Option7[size_t(i)]);
    }
    sd.Combo1 = std::int16_t(Combo1->currentIndex());

    settings::PreviewInfo& pv = rec.Preview;
    pv.chkUseSeiriPrev = checkValue(chkUseSeiriPrev);
    pv.txtSeiriPlgDir = txtSeiriPlgDir->text();
    for (int i = 0; i < 3; ++i)
        pv.Option4[size_t(i)] = optionValue(Option4[size_t(i)]);
    pv.Label10 = Label10->text();
}

void OptionsWindow::SetOptionInfo()
{
    const settings::SettingsRecord& rec = SettingsFile::Record();

    // 1. Folders, labels and panel pictures.
    const settings::PanelInfo& pn = rec.Panel;
    Text2[0]->setText(rec.Folder.Text2[0]);
    Text2[1]->setText(rec.Folder.Text2[1]);
    setCheck(Check1, pn.Check1);
    for (int i = 0; i < 3; ++i)
        Command5[size_t(i)]->setBackColor(pn.Command5[size_t(i)]);
    setListIndex(Combo2, pn.Combo2);
    setCheck(Check2, pn.Check2);
    for (int i : {0, 1, 7, 6, 3, 2, 4, 5})
        setOption(Option3[size_t(i)], pn.Option3[size_t(i)]);
    for (int i = 0; i < 3; ++i)
        txtSelectPanel[size_t(i)]->setText(pn.txtSelectPanel[size_t(i)]);

    // 2. The panel picture follows the loaded picture options at once.
    ConsoleWindow& ctl = prog_.console();
    const int state = ctl.Option4[0]->isChecked() ? 0 : ctl.Option4[1]->isChecked() ? 1 : 2;
    ctl.Option4_Click(state);

    // 3. Digit colours and information digits.
    const settings::DegitColorInfo& dc = rec.DegitColor;
    for (int i = 0; i < 3; ++i)
        Command8[size_t(i)]->setBackColor(dc.Command8[size_t(i)]);
    setCheck(Check3[0], dc.Check3[0]);
    setListIndex(Combo4[0], dc.Combo4[0]);
    setCheck(Check3[4], dc.Check3[4]);
    setCheck(Check3[1], dc.Check3[1]);
    setListIndex(Combo4[1], dc.Combo4[1]);
    setCheck(Check3[2], dc.Check3[2]);
    setListIndex(Combo4[2], dc.Combo4[2]);
    setCheck(Check3[3], dc.Check3[3]);
    setListIndex(Combo4[4], dc.Combo4[4]);
    setListIndex(Combo4[3], dc.Combo4[3]);

    // 4. The preview cell shows the digit colours.
    Z_Degit1->setBackColor(Command8[0]->backColor());
    Z_Degit1->setUnlitColor(Command8[1]->backColor());
    Z_Degit1->setLitColor(Command8[2]->backColor());

    // 5. The stop-name strip.
    const settings::ChimeiInfo& ch = rec.Chimei;
    Command9[0]->setBackColor(ch.Command9[0]);
    Command9[1]->setBackColor(ch.Command9[1]);
    setListIndex(Combo3, ch.Combo3);
    setCheck(Check4, ch.Check4);

    // 6. Sounds.
    const settings::SoundInfo& sd = rec.Sound;
    txtSelectSound[0]->setText(sd.txtSelectSound[0]);
    txtSelectSound[1]->setText(sd.txtSelectSound[1]);
    setOption(Option6[0], sd.Option6[0]);
    setOption(Option6[1], sd.Option6[1]);
    setOption(Option2[0], sd.Option2[0]);
    setOption(Option2[1], sd.Option2[1]);
    txtSelectSound[7]->setText(sd.txtSelectSound[7]);
    setListIndex(Combo1, sd.Combo1);
    for (int i : {8, 9, 10})
        txtSelectSound[size_t(i)]->setText(sd.txtSelectSound[size_t(i)]);
    setOption(Option7[0], sd.Option7[0]);
    setOption(Option7[1], sd.Option7[1]);
    setOption(Option2[2], sd.Option2[2]);
    setOption(Option2[3], sd.Option2[3]);
    for (int i : {3, 4, 5, 6})
        txtSelectSound[size_t(i)]->setText(sd.txtSelectSound[size_t(i)]);

    // 7. The ticket preview.
    const settings::PreviewInfo& pv = rec.Preview;
    setCheck(chkUseSeiriPrev, pv.chkUseSeiriPrev);
    txtSeiriPlgDir->setText(pv.txtSeiriPlgDir);
    for (int i = 0; i < 3; ++i)
        setOption(Option4[size_t(i)], pv.Option4[size_t(i)]);
    Label10->setText(pv.Label10);

    // 8. The stored plug-in's properties; a bad path leaves the page as it was.
    (void)SetPlgin(txtSeiriPlgDir->text());
}

void ConsoleWindow::GetCtrlDataInfo()
{
    settings::CtrlDataInfo& cd = SettingsFile::Record().CtrlData;
    cd.BackFrame = BackFrame;
    cd.HScroll1[0] = HScroll1[0]->vbValue();
    cd.HScroll1[1] = HScroll1[1]->vbValue();
    cd.Check2 = checkValue(Check2);
    cd.Check4 = checkValue(Check4);
    // Where the console rests: the preview, restored from Check4 at the next
    // start, moves it off the screen's edge again if it needs to.
    const QPoint at = restingPosition();
    cd.Left = toTwips(at.x());
    cd.Top = toTwips(at.y());
}

void ConsoleWindow::SetCtrlDataInfo()
{
    const settings::CtrlDataInfo& cd = SettingsFile::Record().CtrlData;
    platform::MoveOuter(this, toPixels(cd.Left), frameGeometry().top());
    platform::MoveOuter(this, frameGeometry().left(), toPixels(cd.Top));
    setScroll(HScroll1[0], cd.HScroll1[0]);
    setScroll(HScroll1[1], cd.HScroll1[1]);
    // Only the two entry panels can go to the back; any other number is
    // refused before it is kept, where the replay below would have failed on it.
    const bool panelExists = cd.BackFrame == 0 || cd.BackFrame == 1;
    if (panelExists)
        BackFrame = cd.BackFrame;
    setCheck(Check4, cd.Check4);
    setCheck(Check2, cd.Check2);
    if (!panelExists)
        throw RtError(rterr::SubscriptOutOfRange);
    Frame1_DblClick(BackFrame);
}

void PanelWindow::GetFormInfo()
{
    settings::FormInfo& fi = SettingsFile::Record().Form;
    getPosition(this, fi.Left, fi.Top);
}

void PanelWindow::SetFormInfo()
{
    const settings::FormInfo& fi = SettingsFile::Record().Form;
    platform::MoveOuter(this, toPixels(fi.Left), toPixels(fi.Top));
}
