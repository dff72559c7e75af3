/*
 * Drives each named method of the variable runner against freshly declared integer, string, bool
 * and double variables, and checks every result as compact text. The call helper resolves the
 * literal arguments and runs the method. It renders the returned value and the variable's value
 * afterwards as "result|value", flushes the result and arguments, then checks that the variable
 * factory reports no variable of the four types still taken. The fixture initializes the runner
 * factory around each test and fetches the runner in SetUp. Further tests check RANDOM against a
 * manual clock, which callbacks and ini writes assignments cause, and COPYFILE on a mapped
 * temporary drive.
 */
#include "ValueSupport.h"
#include "platform/Clock.h"
#include "script/RunnerFactory.h"
#include "script/VariableRunner.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

using namespace scripttest;

namespace {

// The shortest text that reads back as the same double.
std::string shortest(double d)
{
    // 64 bytes hold any %g output of up to 17 significant digits, with sign and exponent.
    char text[64];
    // Tries 1 to 17 significant digits and stops at the first text that parses back to exactly d;
    // 17 always suffices for a double. Example: 0.4999999964874112 needs all 16 of its digits,
    // where %g's default of 6 would print 0.5, and 0.1 stops at one digit.
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, d);
        if (std::strtod(text, nullptr) == d)
            break;
    }
    return text;
}

std::string valueText(CMC_Variable* v)
{
    // Doubles go through shortest so that expectations hold full precision without trailing zeros;
    // every other type uses its own toString, which is why the string set from 2.5 reads 2.50000.
    if (v->getType() == MC_DOUBLE)
        return shortest(static_cast<CMC_Double*>(v)->getValue());
    return v->toString().c_str();
}

std::string resultText(CMC_Variable* r, CMC_Variable* self)
{
    // "-" marks a method that returns nothing and "self" one that returns the very variable it ran
    // on, as the bool GET case does, so neither is mistaken for a new value.
    if (!r)
        return "-";
    if (r == self)
        return "self";
    const char* kinds = "?ISBD";
    // Type numbers 1 to 4 pick the letters I, S, B and D in that order, and any other number picks
    // '?'. The letter, a colon and the value text give strings such as "I:5".
    return std::string(1, kinds[r->getType() >= 1 && r->getType() <= 4 ? r->getType() : 0]) + ":" + valueText(r);
}

// Builds a variable named "V" of the kind given by the letter, and sets its value by parsing the
// literal with fromString. Any letter other than I, D or B yields a string, and the caller owns
// the result.
CMC_Variable* declared(char type, const char* value)
{
    CMC_Variable* v = nullptr;
    switch (type) {
    case 'I': v = new CMC_Integer(CXString("V")); break;
    case 'D': v = new CMC_Double(CXString("V")); break;
    case 'B': v = new CMC_Bool(CXString("V")); break;
    default: v = new CMC_String(CXString("V")); break;
    }
    v->fromString(value);
    return v;
}

class CMC_Variable_RunnerTest : public ::testing::Test {
protected:
    // The constructor body runs after pools is constructed, and the destructor body runs before
    // pools is destroyed, so the factory is initialized and shut down inside the pools' lifetime.
    CMC_Variable_RunnerTest() : runner(nullptr) { CMC_RunnerFactory::initialize(); }
    ~CMC_Variable_RunnerTest() override { CMC_RunnerFactory::done(); }
    // Every test uses the runner fetched for MC_INTEGER, and the cases run it on strings, bools
    // and doubles as well.
    void SetUp() override { runner = CMC_RunnerFactory::getRunner(MC_INTEGER); }

    // Runs a method by name with literal arguments; "result|value after".
    std::string call(CMC_Variable* v, const char* method, std::vector<const char*> literals)
    {
        // Each literal text becomes a variable through CMC_Variable::resolve; these are flushed
        // after the run, before the taken counts are checked.
        CXVector args;
        for (const char* l : literals)
            args.add(CMC_Variable::resolve(l));
        // An empty literal list passes a null argument vector instead of an empty one, and the
        // cases with {} check how each method handles that.
        CMC_Variable* r = runner->run(CXString(method), v, nullptr, literals.empty() ? nullptr : &args);
        // The text is built before flushing, because r may be a temporary that the flush below
        // releases.
        std::string text = resultText(r, v) + "|" + valueText(v);
        CMC_Object::flush(r);
        for (int i = 0; i < args.getSize(); ++i)
            CMC_Object::flush(static_cast<CMC_Variable*>(args[i]));
        // No method keeps a temporary.
        for (int type : {MC_INTEGER, MC_STRING, MC_BOOL, MC_DOUBLE})
            EXPECT_EQ(CMC_VariableFactory::getTakenCount(type), 0) << method << " type " << type;
        return text;
    }

    Pools pools;
    CMC_Runner* runner;
};

TEST_F(CMC_Variable_RunnerTest, EveryMethodOnEveryType)
{
    // A case gives the declared type letter and starting value, the method, its literal arguments,
    // and the expected "result|value" text from call.
    struct Case {
        char type;
        const char* value;
        const char* method;
        std::vector<const char*> args;
        const char* expected;
    } cases[] = {
        {'I', "1", "SET", {"5"}, "-|5"},
        {'I', "1", "SET", {}, "-|1"},
        {'S', "a", "SET", {"2.5"}, "-|2.50000"},
        {'I', "4", "SWITCH", {"4", "9"}, "-|9"},
        {'I', "4", "SWITCH", {"3", "9"}, "-|3"},
        {'I', "4", "SWITCH", {}, "-|4"},
        {'B', "TRUE", "SWITCH", {}, "-|FALSE"},
        {'S', "ab", "SWITCH", {"\"ab\"", "\"cd\""}, "-|cd"},
        {'I', "4", "CLEAR", {}, "-|0"},
        {'S', "ab", "CLEAR", {}, "-|"},
        {'I', "4", "INC", {}, "-|5"},
        {'I', "4", "DEC", {}, "-|3"},
        {'B', "TRUE", "INC", {}, "-|FALSE"},
        {'S', "ab", "INC", {}, "-|ab"},
        {'I', "2", "ADD", {"3"}, "I:5|5"},
        {'I', "2", "ADD", {"1.5"}, "I:4|4"},
        {'I', "2", "ADD", {}, "-|2"},
        {'D', "1.5", "ADD", {"1"}, "D:2.5|2.5"},
        {'S', "AB", "ADD", {"\"CD\""}, "S:ABCD|ABCD"},
        {'B', "TRUE", "ADD", {"FALSE"}, "B:FALSE|FALSE"},
        {'I', "2", "MUL", {"3"}, "-|6"},
        {'S', "AB", "MUL", {"3"}, "-|AB"},
        {'I', "7", "SUB", {"2"}, "-|5"},
        {'I', "7", "DIV", {"2"}, "-|3"},
        {'I', "7", "DIV", {"0"}, "-|0"},
        {'I', "-7", "MOD", {"2"}, "-|-1"},
        {'I', "7", "MOD", {"0"}, "-|0"},
        {'S', "AB", "DIV", {"\"x\""}, "-|AB"},
        {'S', "AB", "MOD", {"2"}, "-|AB"},
        {'D', "7.9", "MOD", {"2.2"}, "-|1"},
        {'S', "HELLO", "SUB", {"1", "2"}, "-|HLO"},
        {'S', "HELLO", "SUB", {"3", "10"}, "-|HEL"},
        {'S', "HELLO", "SUB", {"-2", "1"}, "-|ELLO"},
        {'S', "HELLO", "SUB", {"1"}, "-|HELLO"},
        {'I', "3", "ABS", {"-7"}, "I:7|7"},
        {'D', "3.5", "ABS", {"-7"}, "I:7|7"},
        {'I', "3", "ABS", {}, "-|3"},
        {'I', "12", "AND", {"10"}, "I:8|8"},
        {'I', "12", "OR", {"3"}, "I:15|15"},
        {'I', "12", "XOR", {"10"}, "I:6|6"},
        {'B', "TRUE", "XOR", {"1"}, "I:0|FALSE"},
        {'I', "0", "NOT", {}, "I:-1|-1"},
        {'S', "ABC", "NOT", {}, "S:CBA|CBA"},
        {'I', "2", "POWER", {"10"}, "I:1024|1024"},
        {'I', "2", "POWER", {"-1"}, "I:0|0"},
        {'I', "10", "POWER", {"10"}, "I:2147483647|2147483647"},
        {'D', "2", "POWER", {"0.5"}, "D:1.4142135623730951|1.4142135623730951"},
        {'B', "TRUE", "POWER", {"2"}, "-|TRUE"},
        {'I', "16", "SQRT", {}, "D:4|4"},
        {'D', "2.25", "SQRT", {}, "D:1.5|1.5"},
        {'I', "15", "CLAMP", {"0", "10"}, "I:10|10"},
        {'I', "-3", "CLAMP", {"0", "10"}, "I:0|0"},
        {'I', "5", "CLAMP", {"10", "0"}, "I:10|10"},
        {'D', "0.5", "CLAMP", {"1", "2"}, "D:1|1"},
        {'S', "5", "CLAMP", {"10", "0"}, "-|5"},
        {'I', "5", "CLAMP", {"10"}, "-|5"},
        {'D', "0", "LENGTH", {"3", "4"}, "D:5|5"},
        {'S', "HELLO", "LENGTH", {}, "I:5|HELLO"},
        {'B', "TRUE", "LENGTH", {"3", "4"}, "-|TRUE"},
        {'D', "0", "LENGTH", {"3"}, "-|0"},
        {'D', "0", "ARCTAN", {"1"}, "D:44.99999999412422|44.99999999412422"},
        {'D', "0", "ARCTANEX", {"-1", "0"}, "D:270.0000000117516|270.0000000117516"},
        {'D', "0", "ARCTANEX", {"0", "-1"}, "D:179.99999997649687|179.99999997649687"},
        {'D', "0", "ARCTANEX", {"1", "1", "400"}, "D:84|84"},
        {'D', "0", "SINUS", {"30"}, "D:0.4999999964874112|0.4999999964874112"},
        {'D', "0", "SINUS", {"90"}, "D:0.9999999999999999|0.9999999999999999"},
        {'D', "0", "COSINUS", {"0"}, "D:1|1"},
        {'I', "5", "GET", {}, "I:5|5"},
        {'D', "2.5", "GET", {}, "D:2.5|2.5"},
        {'B', "TRUE", "GET", {}, "self|TRUE"},
        {'S', "HELLO", "GET", {}, "S:HELLO|HELLO"},
        {'S', "HELLO", "GET", {"1"}, "S:E|HELLO"},
        {'S', "HELLO", "GET", {"1", "3"}, "S:ELL|HELLO"},
        {'S', "HELLO", "GET", {"1", "-1"}, "S:ELLO|HELLO"},
        {'S', "HELLO", "GET", {"9"}, "S:|HELLO"},
        {'S', "HELLO", "GET", {"-1"}, "S:|HELLO"},
        {'S', "HELLO", "GET", {"3", "2147483647"}, "S:LO|HELLO"},
        {'D', "0", "MINA", {"3", "1", "2"}, "D:1|1"},
        {'D', "0", "MAXA", {"7"}, "D:7|7"},
        {'D', "0", "MAXA", {}, "-|0"},
        {'S', "zolty", "UPPER", {}, "-|ZOLTY"},
        {'I', "5", "UPPER", {}, "-|5"},
        {'S', "HELLO", "FIND", {"\"L\""}, "I:2|HELLO"},
        {'S', "HELLO", "FIND", {"\"L\"", "3"}, "I:3|HELLO"},
        {'S', "HELLO", "FIND", {"\"Z\""}, "I:-1|HELLO"},
        {'S', "HELLO", "FIND", {"\"L\"", "99"}, "I:-1|HELLO"},
        {'S', "HELLO", "FIND", {"\"L\"", "-5"}, "I:2|HELLO"},
        {'I', "5", "FIND", {"5"}, "-|5"},
        {'S', "HELLO", "CUT", {"1", "2"}, "-|EL"},
        {'S', "HELLO", "CUT", {"1", "0"}, "-|ELLO"},
        {'S', "HELLO", "CUT", {"3", "10"}, "-|LO"},
        {'S', "HELLO", "CUT", {"-1", "2"}, "-|HE"},
        {'S', "HELLO", "CUT", {"9", "1"}, "-|"},
        {'S', "HELLO", "REPLACEAT", {"1", "\"AB\""}, "-|HABLO"},
        {'S', "HELLO", "REPLACEAT", {"4", "\"XYZ\""}, "-|HELLXYZ"},
        {'S', "HELLO", "REPLACEAT", {"6", "\"X\""}, "-|HELLO"},
        {'S', "HELLO", "REPLACEAT", {"5", "\"X\""}, "-|HELLOX"},
        {'S', "HELLO", "REPLACEAT", {"-3", "\"X\""}, "-|XELLO"},
        {'S', "AB", "INSERTAT", {"1", "\"x\"", "3"}, "-|AxxxB"},
        {'S', "AB", "INSERTAT", {"9", "\"x\""}, "-|ABx"},
        {'S', "AB", "INSERTAT", {"1", "\"x\"", "0"}, "-|AB"},
        {'S', "AB", "INSERTAT", {"3", "\"xyz\"", "2"}, "-|ABxxyzyz"},
        {'S', "AB", "INSERTAT", {"9", "\"x\"", "3"}, "-|ABxxx"},
        {'S', "AB", "INSERTAT", {"2", "\"xy\"", "2"}, "-|ABxyxy"},
        {'S', "AB", "INSERTAT", {"-1", "\"x\"", "2"}, "-|xxAB"},
        {'S', "AB", "INSERTAT", {"0", "\"\"", "4"}, "-|AB"},
        {'S', "ababa", "REPLACE", {"\"aba\"", "\"X\""}, "-|Xba"},
        {'S', "ababa", "REPLACE", {"\"\"", "\"X\""}, "-|ababa"},
        {'D', "2.5", "ROUND", {}, "I:3|2.5"},
        {'D', "2.45", "ROUND", {}, "I:2|2.45"},
        {'D', "-2.5", "ROUND", {}, "I:-2|-2.5"},
        {'D', "-2.7", "ROUND", {}, "I:-2|-2.7"},
        {'D', "1e300", "ROUND", {}, "I:2147483647|1e+300"},
        {'I', "2", "ROUND", {}, "-|2"},
        {'S', "aB", "ISUPPERLETTER", {"1"}, "B:TRUE|aB"},
        {'S', "aB", "ISUPPERLETTER", {"0"}, "B:FALSE|aB"},
        {'S', "aB", "ISUPPERLETTER", {"7"}, "B:FALSE|aB"},
        {'S', "\xA3\xB3", "ISUPPERLETTER", {"0"}, "B:TRUE|\xA3\xB3"},
        {'S', "\xA3\xB3", "ISUPPERLETTER", {"1"}, "B:FALSE|\xA3\xB3"},
        {'I', "5", "ISUPPERLETTER", {"0"}, "B:FALSE|5"},
        {'D', "-0.5", "SGN", {}, "I:-1|-0.5"},
        {'I', "0", "SGN", {}, "I:0|0"},
        {'S', "3", "SGN", {}, "I:1|3"},
        {'I', "9", "RANDOM", {}, "I:0|0"},
        {'S', "x", "RANDOM", {"10", "0"}, "I:10|x"},
        {'D', "0", "LOG", {"1"}, "D:0|0"},
        {'I', "0", "LOG", {"1"}, "-|0"},
        {'I', "1", "NOSUCH", {"2"}, "-|1"},
    };
    // Each case gets a fresh variable, so no case sees another's changes; the text streamed after
    // EXPECT_EQ identifies a failing case.
    for (const Case& c : cases) {
        std::unique_ptr<CMC_Variable> v(declared(c.type, c.value));
        EXPECT_EQ(call(v.get(), c.method, c.args), c.expected) << c.type << " " << c.value << " " << c.method;
    }
    // Methods can also be run by number, and resolveMethod turns a name into that number.
    std::unique_ptr<CMC_Variable> v(declared('I', "1"));
    EXPECT_EQ(runner->run(19, v.get(), nullptr, nullptr), nullptr);
    EXPECT_EQ(runner->resolveMethod("SINUS"), 28);
}

TEST_F(CMC_Variable_RunnerTest, RandomStaysInItsRangeAndTakesTheClock)
{
    // The manual clock stands in for the platform clock for this scope, so the test sets both the
    // tick count and the unix second each call sees.
    platform::ManualClock clock(1000);
    platform::ScopedClock scoped(&clock);
    std::unique_ptr<CMC_Variable> v(declared('I', "0"));
    for (int i = 0; i < 50; ++i) {
        // The tick advances by 7 on every step while the second changes only every 10 steps, so
        // the calls see many different pairs of second and tick.
        clock.advance(7);
        clock.setUnixTime(i / 10);
        // For the arguments 10 and 5 the checks below accept only results from 10 to 14.
        std::string text = call(v.get(), "RANDOM", {"10", "5"});
        // The text reads "I:n|n", so skipping two characters leaves n, and atoi stops at the '|'.
        int n = std::atoi(text.c_str() + 2);
        EXPECT_GE(n, 10);
        EXPECT_LE(n, 14);
        // The value after the call must equal the returned number, so RANDOM also stores its
        // result in the variable.
        EXPECT_EQ(text.substr(text.find('|') + 1), std::to_string(n));
    }
    // The same second and tick give the same number.
    EXPECT_EQ(call(v.get(), "RANDOM", {"1000"}), call(v.get(), "RANDOM", {"1000"}));
}

TEST_F(CMC_Variable_RunnerTest, AssignmentsReportAsTheirPathSays)
{
    // ini is read below to see what the variable wrote under section ROOM and key N.
    Types types;
    Settings ini;
    // runs() collects callback firings as "behaviour@variable" text, and it is cleared before each
    // step that is checked.
    runs().clear();
    TestScene scene("ROOM");
    scene.addObject(new FakeBehaviour(&scene, CXString("BR"), CXString()));
    scene.addObject(new FakeBehaviour(&scene, CXString("CH"), CXString()));
    // N starts at 1, writes to the ini, and names BR for brutal changes and CH for changes.
    std::unique_ptr<CMElement> e(
        record("N", {{"VALUE", "1"}, {"TOINI", "TRUE"}, {"ONBRUTALCHANGED", "BR"}, {"ONCHANGED", "CH"}}));
    CMC_Integer* n = new CMC_Integer(&scene, e.get());
    scene.addObject(n);

    call(n, "ABS", {"-4"}); // stored with setValue: no change, no ini write
    EXPECT_EQ(runs(), (std::vector<std::string>{"BR@N"}));
    EXPECT_EQ(ini.get("ROOM", "N"), "");
    runs().clear();
    // ADD of 1 on 4 gives 5, which fires both BR and CH, in that order, and writes 5 to the ini.
    call(n, "ADD", {"1"});
    EXPECT_EQ(runs(), (std::vector<std::string>{"BR@N", "CH@N"}));
    EXPECT_EQ(ini.get("ROOM", "N"), "5");

    runs().clear();
    // SETDEFAULT fires no callback, and RESETINI then puts the default 9 into both the value and
    // the ini entry.
    call(n, "SETDEFAULT", {"\"9\""});
    EXPECT_TRUE(runs().empty());
    call(n, "RESETINI", {});
    EXPECT_EQ(n->getValue(), 9);
    EXPECT_EQ(ini.get("ROOM", "N"), "9");

    std::unique_ptr<CMElement> s(record("S", {{"VALUE", "AB"}, {"ONBRUTALCHANGED", "BR"}}));
    CMC_String* text = new CMC_String(&scene, s.get());
    scene.addObject(text);
    runs().clear();
    // INSERTAT with a count of 3 fires BR once for each inserted copy, so it fires three times.
    call(text, "INSERTAT", {"1", "\"x\"", "3"});
    EXPECT_EQ(runs(), (std::vector<std::string>{"BR@S", "BR@S", "BR@S"}));
    runs().clear();
    // UPPER changes "AxxxB" to "AXXXB" yet fires no callback.
    call(text, "UPPER", {});
    EXPECT_TRUE(runs().empty());
}

TEST_F(CMC_Variable_RunnerTest, CopyFileReportsWhetherItCopied)
{
    testsupport::TempDir tmp;
    // Paths under T: resolve into the temporary folder for this test.
    platform::ScopedDriveMap drives;
    platform::mapDrive('T', tmp.path(), platform::DriveKind::FixedDisk);
    tmp.write("a.txt", "abc");
    tmp.write("b.txt", "old contents");
    std::unique_ptr<CMC_Variable> v(declared('S', "x"));
    // Copying over an existing file returns TRUE, replaces its contents, and matches the target
    // name B.TXT to b.txt regardless of case.
    EXPECT_EQ(call(v.get(), "COPYFILE", {"\"T:\\a.txt\"", "\"T:\\B.TXT\""}), "B:TRUE|x");
    EXPECT_EQ(tmp.read("b.txt"), "abc");
    // A missing source gives FALSE. So does copying a file onto itself under a name that differs
    // only in case, which leaves the file intact.
    EXPECT_EQ(call(v.get(), "COPYFILE", {"\"T:\\none.txt\"", "\"T:\\c.txt\""}), "B:FALSE|x");
    EXPECT_EQ(call(v.get(), "COPYFILE", {"\"T:\\a.txt\"", "\"T:\\A.txt\""}), "B:FALSE|x");
    EXPECT_EQ(tmp.read("a.txt"), "abc");
    // With only one argument, COPYFILE returns nothing.
    EXPECT_EQ(call(v.get(), "COPYFILE", {"\"T:\\a.txt\""}), "-|x");
}

} // namespace
