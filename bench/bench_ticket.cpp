// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing the ticket preview, as the console does at every stop: the plug-in
// file read and parsed afresh, then drawn onto the pane's image. Each case is a
// largest plug-in the reader accepts, at every bound at once in the way that
// costs most for one kind of item: the budget is 50 ms a draw.
#include "companion/Companion.h"
#include "ticket/TicketPlugin.h"
#include "ticket/PluginFormat.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
using namespace plugin4sp;

constexpr int P = kMaxPixels;
// The largest route and stop the console hands over: the most barcode digits.
constexpr std::int32_t kRoute = 1073741823;
constexpr std::int16_t kStop = 32767;

QByteArray num(qint64 v)
{
    return QByteArray::number(v);
}

// Kanji of many strokes, the dearest glyphs to draw.
QByteArray denseText(int n)
{
    const QString strokes = QStringLiteral("鬱驫麤龘鸞籲鑿靉");
    QString t;
    for (int i = 0; i < n; ++i)
        t += strokes[i % strokes.size()];
    return t.toUtf8();
}

struct Layout {
    QByteArray items; // [layout] lines
    int barcodes = 0;
    int count = 0;
    void add(const QByteArray& line, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            items += line;
        count += times;
    }
};

// The largest preview, barcodes of the most digits, the longest company name,
// and remarks that fill the file to its largest size (read at every draw too).
QByteArray pluginFile(const Layout& layout)
{
    QByteArray b = "TABRINO-4SP 1\n[info]\nHead = 0\nPrevWidth = " + num(P) + "\nPrevHeight = " + num(P) +
                   "\nCanDate = 1\nCanTime = 1\nCanKeitou = 1\nCanChimei = 1\nCanBarcode = 1\nBarcodeCount = " +
                   num(layout.barcodes) + "\nKeitouMax = " + num(kRoute) +
                   "\nBarcodeMode = 0\nStopFrom = 0\nStopTo = " + num(kStop) + "\nCorpCount = 1\n[companies]\n" +
                   denseText(kMaxTextChars) + "\n[layout]\n" + layout.items + "[remarks]\n";
    const QByteArray remark = QByteArray(99, 'x') + '\n';
    while (b.size() + remark.size() <= kMaxBytes)
        b += remark;
    return b;
}

// Texts: the whole text area in glyphs of the largest size, every text as long
// as a text may show, in bold Mincho.
void addTexts(Layout& l, int n, qint64 area)
{
    const int w = int(area / (qint64(n) * kMaxTextSize));
    for (int i = 0; i < n; ++i)
        l.add("text x=0 y=" + num((i * kMaxTextSize) % (P - kMaxTextSize)) + " w=" + num(w) + " h=" + num(kMaxTextSize) +
              " field=corp prefix=\"" + denseText(kMaxTextChars) + "\" suffix=\"" + denseText(kMaxTextChars) +
              "\" face=\"ＭＳ 明朝\" weight=bold size=" + num(kMaxTextSize) + "\n");
}

// Filled boxes with the widest border over `area` pixels, in whole-preview boxes where they fit.
void addBoxes(Layout& l, int n, qint64 area)
{
    const qint64 full = qint64(P) * P;
    for (int i = 0; i < n; ++i) {
        const qint64 a = std::min(full, area / (n - i));
        const int h = int(std::max<qint64>(1, a / P));
        l.add("box x=0 y=0 w=" + num(P) + " h=" + num(h) + " width=50 color=#000080 fill=#FF8000\n");
        area -= qint64(P) * h;
    }
}

// Diagonals of the widest pen across the preview, as many as the area allows.
void addLines(Layout& l, int n, qint64 area)
{
    const LineItem diagonal{0, 0, P, P, 50, Qt::black};
    const int fit = int(std::min<qint64>(n, area / itemArea(diagonal, P)));
    l.add("line x1=0 y1=0 x2=" + num(P) + " y2=" + num(P) + " width=50\n", fit);
    l.add("line x1=0 y1=0 x2=0 y2=0\n", n - fit);
}

// Barcodes of the widest elements over `area` pixels, across the whole preview.
void addBarcodes(Layout& l, int n, qint64 area)
{
    const int h = int(std::min<qint64>(P, area / (qint64(n) * P)));
    l.add("barcode x=0 y=0 h=" + num(h) + " data=both narrow=20 wide=60\n", n);
    l.barcodes += n;
}

Layout worst(int kind)
{
    Layout l;
    const int rest = kMaxItems - kMaxBarcodes;
    const qint64 thinBars = qint64(kMaxBarcodes) * P; // barcodes 1 pixel high
    switch (kind) {
    case 0: // glyphs
        addBarcodes(l, kMaxBarcodes, thinBars);
        addTexts(l, rest, kMaxTextArea);
        break;
    case 1: // fills
        addBarcodes(l, kMaxBarcodes, thinBars);
        addBoxes(l, rest, kMaxDrawnArea - thinBars);
        break;
    case 2: // wide pens
        addBarcodes(l, kMaxBarcodes, thinBars);
        addLines(l, rest, kMaxDrawnArea - thinBars);
        break;
    case 3: // bars, the other items the least there is (a dot each)
        addBarcodes(l, kMaxBarcodes, kMaxDrawnArea - rest);
        addLines(l, rest, 0);
        break;
    case 4: // everything at once
        addBarcodes(l, kMaxBarcodes, kMaxDrawnArea / 4);
        addTexts(l, rest / 2, kMaxTextArea);
        addBoxes(l, rest / 4, kMaxDrawnArea / 4);
        addLines(l, rest - rest / 2 - rest / 4, kMaxDrawnArea / 4);
        break;
    default: // for scale: the largest file and preview with next to nothing on them
        addBarcodes(l, kMaxBarcodes, thinBars);
        addLines(l, rest, 0);
        break;
    }
    return l;
}

const char* const kKinds[] = {"glyphs", "fills", "wide pens", "bars", "everything", "file and clear only"};

void BM_DrawLargestTicket(benchmark::State& state)
{
    const int kind = int(state.range(0));
    state.SetLabel(kKinds[kind]);
    const Layout layout = worst(kind);
    const QByteArray bytes = pluginFile(layout);
    const ParseResult r = parse(bytes);
    if (!r.plugin) {
        state.SkipWithError(("refused at line " + std::to_string(r.line) + ": " + r.error.toStdString()).c_str());
        return;
    }
    if (layout.count != kMaxItems || layout.barcodes != kMaxBarcodes || bytes.size() < kMaxBytes - 100) {
        state.SkipWithError("not at the bounds");
        return;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("largest.4SP"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        state.SkipWithError("cannot write the plug-in");
        return;
    }
    f.close();

    QImage pane(P, P, QImage::Format_RGB32);
    const QString stopName = QString::fromUtf8(denseText(kMaxTextChars));
    for (auto _ : state) {
        pane.fill(Qt::white); // the pane's clear before each stop
        ticketplugin::drawTicket(path, &pane, stopName, QStringLiteral("03-05-2009"), QStringLiteral("12:34:56"), kRoute,
                              24, kStop, 0);
        benchmark::DoNotOptimize(pane.constBits());
    }
}
BENCHMARK(BM_DrawLargestTicket)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// The shipped plug-in, for scale.
void BM_DrawStandardTicket(benchmark::State& state)
{
    const QString path = QStringLiteral(TABRINO_SOURCE_DIR "/examples/plugins/standard.4SP");
    QImage pane(220, 110, QImage::Format_RGB32);
    if (!load(path).plugin) {
        state.SkipWithError("standard.4SP does not load");
        return;
    }
    for (auto _ : state) {
        pane.fill(Qt::white);
        ticketplugin::drawTicket(path, &pane, QStringLiteral("市役所前"), QStringLiteral("03-05-2009"),
                              QStringLiteral("12:34:56"), 12, 17, 5, 0);
        benchmark::DoNotOptimize(pane.constBits());
    }
}
BENCHMARK(BM_DrawStandardTicket)->Unit(benchmark::kMicrosecond);

} // namespace
