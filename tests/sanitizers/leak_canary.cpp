// SPDX-License-Identifier: GPL-3.0-or-later
// Leaks one object of ours on purpose, so the sanitizer build can prove that
// its leak suppressions only cover the libraries' own one-time allocations:
// LeakSanitizer must report this leak even though Qt's event loop or
// GStreamer's element factory sits in its allocation stack.
//
// usage: leak_canary qobject | element
#include <QApplication>
#include <QTimer>
#include <gst/gst.h>

#include <cstdio>
#include <cstring>

namespace {

// Made inside a timer slot, so Qt's event loop frames lie under the allocation.
[[gnu::noinline]] void leakQObject()
{
    auto* o = new QObject;
    o->setObjectName(QStringLiteral("leaked by leak_canary"));
    o = nullptr;
}

[[gnu::noinline]] void leakElement()
{
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    gst_object_ref_sink(sink);
    sink = nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: leak_canary qobject | element\n");
        return 2;
    }
    QApplication app(argc, argv);
    gst_init(nullptr, nullptr);
    const char* what = argv[1];
    QTimer::singleShot(0, &app, [what] {
        if (std::strcmp(what, "qobject") == 0)
            leakQObject();
        else
            leakElement();
        QCoreApplication::quit();
    });
    return app.exec();
}
