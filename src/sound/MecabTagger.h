// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// MeCab's one function the reading layer calls directly (the rest of a
// tagger is reached through its virtual functions): kept in the audio
// module, so that the program itself does not need libmecab.
namespace MeCab {
class Tagger;
}

namespace speech {
// MeCab::createTagger with mecab's command-line arguments (argv[0] included);
// null when MeCab cannot start with them, or is not there at all.
MeCab::Tagger* createTagger(int argc, char** argv);
} // namespace speech
