// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The options in force, owned by the program. The options window commits its
// edited copy at OK; the console observes the commits and passes the look to
// the panel, and the rest read the options here when they act.
#include "formats/Options.h"

#include <QObject>

class OptionsModel : public QObject {
    Q_OBJECT
public:
    explicit OptionsModel(Options initial, QObject* parent = nullptr) : QObject(parent), options_(std::move(initial))
    {
    }

    const Options& options() const { return options_; }

    // The options take effect: `committed` follows at every commit, even of
    // unchanged options, for a commit is when the panel takes their look.
    // By value: the options in force may be committed again as they are.
    void commit(Options options)
    {
        const Options before = std::exchange(options_, std::move(options));
        emit committed(before, options_);
    }
    // Options that the readers see at once but the panel only at the next
    // commit: a settings load that stops at a refused value leaves the panel's
    // look as it was, while what was read before it holds.
    void hold(const Options& options) { options_ = options; }

signals:
    void committed(const Options& before, const Options& after);

private:
    Options options_;
};
