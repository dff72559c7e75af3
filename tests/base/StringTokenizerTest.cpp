/*
 * Exercises a tokenizer that splits text on any character of a separator set and never yields
 * empty tokens. It also checks that copies carry the tokenizer's position, that tokens and word or
 * list pieces cut from a long line get buffers sized to their own text, and that a string list can
 * refuse case-insensitive duplicates. The helper drains a tokenizer and then checks that reading
 * past the end gives an empty token.
 */
#include "base/StringTokenizer.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Returns every token in order, and also checks that one more nextToken after the last gives an
// empty string, so each Splitting case covers the exhausted state too.
std::vector<std::string> tokens(const char* text, const char* separators)
{
    std::vector<std::string> out;
    CStringTokenizer t(text, separators);
    while (t.hasMoreTokens())
        out.push_back(t.nextToken().c_str());
    EXPECT_EQ(t.nextToken(), "");
    return out;
}

TEST(CStringTokenizerTest, Splitting)
{
    using V = std::vector<std::string>;
    // Leading, doubled and trailing separators produce no empty tokens, so ",,a,,b," gives only
    // "a" and "b".
    EXPECT_EQ(tokens(",,a,,b,", ","), (V{"a", "b"}));
    EXPECT_EQ(tokens("", ","), V{});
    EXPECT_EQ(tokens("a b", ".|, "), (V{"a", "b"}));
    // With an empty separator set nothing splits, and the whole text is one token.
    EXPECT_EQ(tokens("a, b", ""), (V{"a, b"}));
    EXPECT_EQ(tokens(",,,", ","), V{});
    // Only listed separators split, so the spaces around x stay in the token.
    EXPECT_EQ(tokens(" x ", ","), (V{" x "}));
}

TEST(CStringTokenizerTest, CopiesCarryThePosition)
{
    CStringTokenizer t("a;b;c", ";");
    EXPECT_EQ(t.nextToken(), "a");
    // The copy is taken after "a" was read, so both it and t resume at "b", and each then moves on
    // its own.
    CStringTokenizer copy(t);
    EXPECT_EQ(t.nextToken(), "b");
    EXPECT_EQ(copy.nextToken(), "b");
    CStringTokenizer other("z", ";");
    // Assignment replaces other's own text "z" and its position with those of copy, so the next
    // token is "c".
    other = copy;
    EXPECT_EQ(other.nextToken(), "c");
    EXPECT_FALSE(other.hasMoreTokens());
    EXPECT_TRUE(t.isSeparator(';'));
    EXPECT_FALSE(t.isSeparator('a'));
}

// The look-ahead keeps the buffer of the longest token read so far; the
// tokens after a long one, and the strings made of them, are no larger
// than their own text, so that a line costs memory linear in its length.
TEST(CStringTokenizerTest, TokensAfterALongOneAreSizedToTheirText)
{
    // An 8000-character token comes first, so buffers sized from the look-ahead would be about
    // 8000 bytes for each short token after it.
    const CXString line((std::string(8000, 'x') + ",1,22,333").c_str());
    CStringTokenizer t(line, ",");
    EXPECT_EQ(t.nextToken().getLength(), 8000);
    for (const char* expected : {"1", "22", "333"}) {
        const CXString token = t.nextToken();
        EXPECT_EQ(token, expected);
        EXPECT_LE(token.GetCapacity(), token.getLength() + 32) << expected;
    }
    // Splitting into a list keeps the same bound: each short piece's capacity is at most its
    // length plus 32.
    CXArray* list = line.toVector(",");
    ASSERT_EQ(list->getSize(), 4);
    for (int i = 1; i < 4; ++i)
        EXPECT_LE(list->stringAt(i)->GetCapacity(), list->stringAt(i)->getLength() + 32) << i;
    CXString::releaseToVector(list);
    const CXString words((std::string(8000, 'y') + " w").c_str());
    EXPECT_EQ(words.getWord(1), "w");
    EXPECT_LE(words.getWord(1).GetCapacity(), 33);
}

TEST(CStringArrayTest, UniqueIgnoresCaseRemovalDoesNot)
{
    // With true, add refuses a case-insensitive duplicate, but remove needs an exact match, so
    // "ABC" removes nothing and "abc" removes the entry.
    CStringArray unique(true);
    unique.add("abc");
    unique.add("Abc");
    EXPECT_EQ(unique.getSize(), 1);
    unique.remove("ABC");
    EXPECT_EQ(unique.getSize(), 1);
    EXPECT_TRUE(unique.contains("aBC"));
    unique.remove("abc");
    EXPECT_EQ(unique.getSize(), 0);

    CStringArray plain(false);
    plain.add("x");
    plain.add("x");
    plain.add("y");
    EXPECT_EQ(plain.getSize(), 3);
    // Removing "x" drops both of its copies and leaves only "y".
    plain.remove("x");
    ASSERT_EQ(plain.getSize(), 1);
    EXPECT_EQ(*plain.at(0), "y");
    plain.removeAll();
    EXPECT_EQ(plain.getSize(), 0);
}

} // namespace
