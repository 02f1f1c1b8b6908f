// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings record's parts 1 to 6 read from and set into the options
// window's controls directly, field by field.
class OptionsWindow;
namespace settings {
struct SettingsRecord;
}

namespace controlsrecord {
void store(const OptionsWindow& window, settings::SettingsRecord& record);
// Refuses a value a control does not take (RtError 380), the fields before it set.
void load(OptionsWindow& window, const settings::SettingsRecord& record);
} // namespace controlsrecord
