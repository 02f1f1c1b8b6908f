// Copying the settings record to and from the windows' controls.
#include "core/frmCtl.h"
#include "panel/Form1.h"
#include "settings/frmOption.h"

void frmOption::GetOptionInfo() {}
void frmOption::SetOptionInfo() {}
void frmCtl::GetCtrlDataInfo() {}
void frmCtl::SetCtrlDataInfo() {}
void Form1::GetFormInfo() {}
void Form1::SetFormInfo() {}
