// The ticket plug-in calls. Until the plug-in format lands, no file is a
// plug-in: the page reports it as such and the preview stays blank.
#include "companion/Companion.h"

std::int32_t KR4_GetPlgInfo(const QString&, PlgInfo& info)
{
    info = PlgInfo{};
    return 0;
}

void KR4_SetPlgComment(const QString&, QPlainTextEdit*) {}

void KR4_SetCorpAddList(const QString&, QComboBox*) {}

void KR4_DrawSeiriken(const QString&, QPaintDevice*, const QString&, const QString&, const QString&, std::int32_t,
                      std::int16_t, std::int16_t, std::int16_t)
{
}
