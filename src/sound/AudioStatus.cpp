// SPDX-License-Identifier: GPL-3.0-or-later
#include "sound/AudioStatus.h"

#include <mutex>

namespace {
std::mutex g_lock; // set where the module loads, read by the console
QString g_note;
} // namespace

QString sound::unavailableNote()
{
    std::lock_guard guard(g_lock);
    return g_note;
}

void sound::setUnavailableNote(const QString& note)
{
    std::lock_guard guard(g_lock);
    g_note = note;
}
