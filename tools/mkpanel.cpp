// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the built-in panel picture: mkpanel resources/panel.png
#include "formats/FileName.h"
#include "formats/FileWrite.h"
#include "windows/panel/PanelPicture.h"

#include <QBuffer>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "使い方: mkpanel 出力.png\n");
        return 2;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!panelpicture::make().save(&buffer, "PNG")
        || !fileio::writeFile(fileio::decodeName(argv[1]), png).ok()) {
        std::fprintf(stderr, "書き込めません: %s\n", argv[1]);
        return 1;
    }
    return 0;
}
