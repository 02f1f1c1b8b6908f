// The ticket plug-in page of the options window and the preview side of the console.
#include "core/frmCtl.h"
#include "settings/frmOption.h"

void frmOption::connectPluginPage() {}

long frmOption::SetPlgin(const QString&)
{
    return 0;
}

void frmCtl::connectPreviewPane() {}
