// Writes the built-in panel picture: mkpanel resources/panel.png
#include "panel/PanelPicture.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "使い方: mkpanel 出力.png\n");
        return 2;
    }
    if (!panelpicture::make().save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "書き込めません: %s\n", argv[1]);
        return 1;
    }
    return 0;
}
