// SPDX-License-Identifier: GPL-3.0-or-later
#include "sound/SpeechAdjust.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

// Lets the user choose a voice and three slider values and hear them before accepting. The
// starting settings are clamped first, so the sliders and the voice list begin from values in
// range. After that the widgets hold the only state: settings() reads them afresh, both for the
// sample and for the caller once the dialog closes. Nothing is saved here.
speech::SpeechAdjustDialog::SpeechAdjustDialog(const VoiceSettings& initial, Speaker* speaker, QWidget* parent)
    : QDialog(parent), speaker_(speaker)
{
    setObjectName(u"SpeechAdjust"_s);
    const VoiceSettings s = clamped(initial);
    auto* grid = new QGridLayout;
    voice_ = new QComboBox(this);
    voice_->setObjectName(u"voice"_s);
    for (const VoiceChoice& c : voiceChoices())
        voice_->addItem(c.label, c.name);
    // findData gives -1 for a voice not in the list, which becomes 0, the first entry; an empty
    // list stays at -1, the case settings() checks for.
    voice_->setCurrentIndex(std::max(0, voice_->findData(s.voice)));
    auto* voiceCaption = new QLabel(u"声の種類"_s, this);
    voiceCaption->setBuddy(voice_);
    grid->addWidget(voiceCaption, 0, 0);
    grid->addWidget(voice_, 0, 1, 1, 2);
    rate_ = addRow(grid, u"速さ"_s, "rate", kMinRate, kMaxRate, s.rate);
    pitch_ = addRow(grid, u"高さ"_s, "pitch", kMinPitch, kMaxPitch, s.pitch);
    volume_ = addRow(grid, u"音量"_s, "volume", kMinVolume, kMaxVolume, s.volume);
    grid->setColumnMinimumWidth(1, 200);

    auto* tryIt = new QPushButton(u"試聴"_s, this);
    tryIt->setObjectName(u"try"_s);
    // Without this, Enter would press this button while it has the focus, instead of OK.
    tryIt->setAutoDefault(false);
    auto* ok = new QPushButton(u"OK"_s, this);
    ok->setObjectName(u"ok"_s);
    ok->setDefault(true);
    auto* cancel = new QPushButton(u"キャンセル"_s, this);
    cancel->setObjectName(u"cancel"_s);
    cancel->setAutoDefault(false);
    connect(tryIt, &QPushButton::clicked, this, [this] {
        if (!speaker_)
            return;
        // Set only when there is a speaker, since the engine's adjust() stops speech after the
        // dialog if tried() is true.
        tried_ = true;
        speaker_->speakWith(sampleText(), settings());
    });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(tryIt);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addLayout(buttons);
}

QSlider* speech::SpeechAdjustDialog::addRow(QGridLayout* grid, const QString& label, const char* name, int min,
                                            int max, int value)
{
    // An empty QGridLayout already reports one row, so the cell test tells it from a grid with row
    // 0 filled. Here the voice fills row 0, and the sliders get rows 1, 2 and 3.
    const int row = grid->rowCount() == 1 && !grid->itemAtPosition(0, 0) ? 0 : grid->rowCount();
    auto* slider = new QSlider(Qt::Horizontal, this);
    slider->setObjectName(QString::fromLatin1(name));
    slider->setRange(min, max);
    slider->setValue(value);
    // A range narrower than 10 would divide to 0, hence the minimum of 1.
    slider->setPageStep(std::max(1, (max - min) / 10));
    auto* caption = new QLabel(label, this);
    caption->setBuddy(slider);
    auto* shown = new QLabel(QString::number(value), this);
    shown->setMinimumWidth(shown->fontMetrics().horizontalAdvance(u"0000"_s));
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(slider, &QSlider::valueChanged, shown, [shown](int v) { shown->setText(QString::number(v)); });
    grid->addWidget(caption, row, 0);
    grid->addWidget(slider, row, 1);
    grid->addWidget(shown, row, 2);
    return slider;
}

speech::VoiceSettings speech::SpeechAdjustDialog::settings() const
{
    VoiceSettings s{rate_->value(), pitch_->value(), volume_->value()};
    // With no voice selected, s.voice keeps its default.
    if (voice_->currentIndex() >= 0)
        s.voice = voice_->currentData().toString();
    return s;
}

QString speech::SpeechAdjustDialog::sampleText()
{
    return u"次は、駅前です。お降りの方はお知らせください。"_s;
}
