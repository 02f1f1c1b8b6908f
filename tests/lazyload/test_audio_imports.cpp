// SPDX-License-Identifier: GPL-3.0-or-later
// The audio libraries' entry points the program links instead of the
// libraries (src/sound/lazyload): this test program links them the same way,
// so GStreamer, GObject and MeCab are not loaded until it calls them.
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <mecab.h>

#include <dlfcn.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

bool loaded(const char* soname)
{
    void* handle = dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

} // namespace

// One test, in this order: the first calls are what it is about.
TEST(AudioImports, LibrariesLoadAtTheFirstCallAndEveryArgumentArrives)
{
    ASSERT_FALSE(loaded("libgstreamer-1.0.so.0")) << "loaded before any call";
    ASSERT_FALSE(loaded("libmecab.so.2"));

    // Eight threads make their first call at once: each must get its own answer.
    std::vector<std::thread> threads;
    std::vector<guint64> scaled(8);
    for (guint64 i = 0; i < scaled.size(); ++i)
        threads.emplace_back([&scaled, i] { scaled[i] = gst_util_uint64_scale(1000 + i, 3, 2); });
    for (std::thread& t : threads)
        t.join();
    for (guint64 i = 0; i < scaled.size(); ++i)
        EXPECT_EQ(scaled[i], (1000 + i) * 3 / 2);
    EXPECT_TRUE(loaded("libgstreamer-1.0.so.0"));

    ASSERT_TRUE(gst_init_check(nullptr, nullptr, nullptr));
    GstElement* volume = gst_element_factory_make("volume", "loudness");
    ASSERT_NE(volume, nullptr);
    // A variadic call with a double (passed in a vector register, its count in
    // %al) between pointers and integers, through an entry not yet resolved.
    g_object_set(volume, "volume", 0.375, "mute", TRUE, nullptr);
    double level = 0;
    gboolean mute = FALSE;
    g_object_get(volume, "volume", &level, "mute", &mute, nullptr);
    EXPECT_DOUBLE_EQ(level, 0.375);
    EXPECT_TRUE(mute);
    gchar* name = gst_object_get_name(GST_OBJECT(volume));
    EXPECT_STREQ(name, "loudness");
    g_free(name);
    gst_object_unref(volume);

    // MeCab's C++ entry (the tagger's methods are virtual: no entries needed).
    std::unique_ptr<MeCab::Tagger> tagger(MeCab::createTagger(0, nullptr));
    ASSERT_TRUE(tagger) << "MeCab with the system dictionary";
    EXPECT_TRUE(loaded("libmecab.so.2"));
    // Plain ASCII: whatever the default dictionary's encoding, its words
    // spell the text again.
    const std::string text = "Tabrino 2026";
    std::string surfaces;
    for (const MeCab::Node* n = tagger->parseToNode(text.c_str(), text.size()); n; n = n->next)
        surfaces.append(n->surface, n->length);
    EXPECT_EQ(surfaces, "Tabrino2026");
    EXPECT_NE(tagger->dictionary_info(), nullptr);
}
