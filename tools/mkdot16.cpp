// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the 16-dot faces the programs carry: mkdot16 OUT.bin
// The six Shinonome bitmap faces of the stop-name strip (xfonts-shinonome,
// needed only to build) become one table (dot16::packBitmapFaces), compiled
// into the programs as a resource, so that they need no X font package.
#include "controls/GlyphSource.h"
#include "formats/FileName.h"
#include "formats/FileWrite.h"

#include <QString>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "使い方: mkdot16 出力.bin\n");
        return 2;
    }
    QString error;
    const QByteArray table = dot16::packBitmapFaces(dot16::FontFiles::shinonome(), &error);
    if (table.isEmpty()) {
        std::fprintf(stderr, "mkdot16: %s\n東雲フォント（Debian のパッケージ xfonts-shinonome）が要ります。\n",
                     error.toUtf8().constData());
        return 1;
    }
    if (!fileio::writeFile(fileio::decodeName(argv[1]), table).ok()) {
        std::fprintf(stderr, "書き込めません: %s\n", argv[1]);
        return 1;
    }
    return 0;
}
