/*
 * Checks that the default font covers the listed texts and that UTF-8 decoding copes with
 * malformed bytes.
 */
#include "engine/ui/Font.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(Font, DefaultFontHasTheGameTextsGlyphs) {
    Font* font = Font::Default();
    // The remaining checks mean nothing without a font, so the test stops here.
    ASSERT_TRUE(font->valid()) << "no usable font; install fonts-wqy-microhei";
    EXPECT_EQ(font->family(), "WenQuanYi Micro Hei");
    for (const char* text :
         {"蜂巢消消乐", "请先完成引导！", "继续游戏", "最高分", "本局已达使用上限！", "+120 x3\n12.34"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(font->HasGlyphs(text));
    }
    EXPECT_FALSE(font->HasGlyphs("蜂巢\U0010FFFD"));  // a private-use code point no font draws
    EXPECT_EQ(Font::Default(), font);                 // looked up once
}

TEST(Font, CodePointsDecodeUtf8AndReplaceMalformedBytes) {
    struct Case {
        const char* name;
        std::string utf8;
        std::u32string expected;
    };
    // Each bad byte gives its own U+FFFD: the cut-off pair e8 9c yields two. A valid byte after a
    // bad one survives. The literals before "b" are split because b would otherwise extend the hex
    // escape.
    const Case cases[] = {
        {"ascii", "a1", U"a1"},
        {"chinese", "蜂巢", U"\u8702\u5de2"},
        {"four bytes", "\xf0\x9f\x98\x80", U"\U0001F600"},
        {"cut short at the end", "a\xe8\x9c", U"a\uFFFD\uFFFD"},
        {"stray continuation",
         "\x80"
         "b",
         U"\uFFFDb"},
        {"lead byte without continuation",
         "\xe8"
         "b",
         U"\uFFFDb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Font::CodePoints(c.utf8), c.expected);
    }
}
