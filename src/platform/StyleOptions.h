// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The style options a control paints itself with, for code that measures a
// control as its own painting would (initStyleOption is protected).
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>

namespace styleoptions {

inline QStyleOptionGroupBox of(const QGroupBox* w)
{
    struct Open : QGroupBox {
        using QGroupBox::initStyleOption;
    };
    QStyleOptionGroupBox opt;
    (w->*&Open::initStyleOption)(&opt);
    return opt;
}

template <class Button>
QStyleOptionButton ofButton(const Button* w)
{
    struct Open : Button {
        using Button::initStyleOption;
    };
    QStyleOptionButton opt;
    (w->*&Open::initStyleOption)(&opt);
    return opt;
}

inline QStyleOptionButton of(const QPushButton* w) { return ofButton(w); }
inline QStyleOptionButton of(const QCheckBox* w) { return ofButton(w); }
inline QStyleOptionButton of(const QRadioButton* w) { return ofButton(w); }

} // namespace styleoptions
