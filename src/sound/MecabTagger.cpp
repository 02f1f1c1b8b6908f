// SPDX-License-Identifier: GPL-3.0-or-later
#include "sound/MecabTagger.h"

#include <mecab.h>

// Hands MeCab's result on unchanged, a null included.
MeCab::Tagger* speech::createTagger(int argc, char** argv)
{
    return MeCab::createTagger(argc, argv);
}
