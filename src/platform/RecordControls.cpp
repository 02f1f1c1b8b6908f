// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/RecordControls.h"

#include "platform/Platform.h"
#include "formats/RtError.h"
#include "platform/Widgets.h"

#include <cmath>
#include <limits>

namespace recordio {
namespace {
// Translates between control states and the integers of the settings record. Reading never fails;
// the setters that check a value throw RtError before the control changes, so a refused value
// leaves the old state standing. Window positions are taken with the frame included and stored at
// 15 twips a pixel.
constexpr int kInvalidPropertyValue = 380;

[[noreturn]] void refuse()
{
    throw RtError(kInvalidPropertyValue, QStringLiteral("プロパティの値が無効です。"));
}
} // namespace

void refuseValue()
{
    refuse();
}

std::int16_t checkValue(const QAbstractButton* b)
{
    // Only a QCheckBox has a grey state; other buttons fall through to plain on or off.
    if (auto* box = qobject_cast<const QCheckBox*>(b))
        return std::int16_t(box->checkState() == Qt::Checked ? 1 : box->checkState() == Qt::PartiallyChecked ? 2 : 0);
    return std::int16_t(b->isChecked() ? 1 : 0);
}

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

void setOption(QAbstractButton* b, std::int16_t v)
{
    b->setChecked(v != 0);
}

void setListIndex(QComboBox* c, std::int16_t v)
{
    // Fill the list first: three items allow up to 2, an empty list only -1.
    if (v < -1 || v >= c->count())
        refuse();
    c->setCurrentIndex(v);
}

void setScroll(HScrollBar* bar, std::int32_t v)
{
    // Checked before the bounds, so 40000 is an overflow on whatever bar.
    if (v < std::numeric_limits<std::int16_t>::min() || v > std::numeric_limits<std::int16_t>::max())
        throw RtError(rterr::Overflow);
    if (!bar->setLogicalValue(v))
        refuse();
}

std::int32_t toTwips(double pixels)
{
    return std::int32_t(std::lround(pixels * 15.0));
}

int toPixels(std::int32_t twips)
{
    // Rounds to the nearest pixel: 22 twips give 1, 23 give 2.
    return int(std::lround(twips / 15.0));
}

void storePosition(const QWidget* w, std::int32_t& left, std::int32_t& top)
{
    const QPoint p = platform::framePosition(w);
    left = toTwips(p.x());
    top = toTwips(p.y());
}
} // namespace recordio
