// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/RtError.h"

// Looks up the fixed Japanese text for a run-time error number, which RtError's one-argument
// constructor stores. A number without a case gives an empty string, so code raising 13 passes its
// own description.
QString rterr::describe(int number)
{
    switch (number) {
    case Overflow: return QStringLiteral("オーバーフローしました。");
    case OutOfMemory: return QStringLiteral("メモリが不足しています。");
    case SubscriptOutOfRange: return QStringLiteral("インデックスが有効範囲にありません。");
    case FileNotFound: return QStringLiteral("ファイルが見つかりません。");
    case InputPastEnd: return QStringLiteral("ファイルにこれ以上データがありません。");
    case PathFileAccess: return QStringLiteral("パス名が無効です。");
    case PathNotFound: return QStringLiteral("パスが見つかりません。");
    case InvalidPicture: return QStringLiteral("ピクチャが不正です。");
    default: return QString();
    }
}
