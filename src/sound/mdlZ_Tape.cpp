#include "sound/mdlZ_Tape.h"

#include <QFileInfo>

// Without a speech engine the tape frame keeps its "音合使用不可" state, which is
// exactly what a failed engine start leaves; the engine itself lands later.
void mdlZ_Tape::TapeInit(Program&) {}
void mdlZ_Tape::TapeRelease(Program&) {}
void mdlZ_Tape::TapeLoad(Program&, const QString&, const QString&) {}
int mdlZ_Tape::TapeUsable() { return 0; }

bool mdlZ_Tape::FileExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}
