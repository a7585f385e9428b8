// ridava-dump's output for scripts, run as its own process: --get, --json,
// --utf8 and --codepage on real blocks, every bad combination of options,
// --version of both programs, and the change feed of --watch --changes and
// --watch --json while the test rewrites, removes and restores the block.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "tests/model/bytes.h"
#include "tests/win/block.h"
#include "tests/win/child.h"
#include "tests/win/processes.h"

namespace {

struct Printed {
    DWORD code;
    std::string out;
    std::string err;
};

Printed RunProgram(const char* program, const std::string& arguments)
{
    Child child = Start(Beside(program), arguments);
    Printed p{};
    if (!child.process.hProcess) {
        ADD_FAILURE() << program << " " << arguments << ": not started, error " << child.start_error;
        p.code = DWORD(-2);
        return p;
    }
    p.code = Finish(child, &p.out, &p.err);
    return p;
}

Printed Dump(const std::string& arguments)
{
    return RunProgram("ridava-dump.exe", arguments);
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

struct Case {
    const char* name;
    std::string arguments;
    DWORD code;
    std::string out;      // exactly
    std::string err;  // all of standard error when it succeeds, a part of it when it fails
};

// All that a print which wrote U+FFFD for `n` byte sequences says on
// standard error.
std::string Note(int n)
{
    return "ridava-dump: " + std::to_string(n) + (n == 1 ? " byte sequence was" : " byte sequences were") +
           " no character of the code page, each written as U+FFFD\r\n";
}

void Check(const Case& c)
{
    const Printed p = Dump(c.arguments);
    EXPECT_EQ(p.code, c.code) << c.name << ": " << p.err;
    EXPECT_EQ(Shown(p.out), Shown(c.out)) << c.name;
    if (c.code == 0)
        EXPECT_EQ(p.err, c.err) << c.name;
    else
        EXPECT_TRUE(Contains(p.err, c.err)) << c.name << ": " << p.err;
}

const std::string kSo = "\xE3\x82\xBD";       // U+30BD, Shift_JIS 83 5C
const std::string kFffd = "\xEF\xBF\xBD";     // U+FFFD
const std::string kName = "\xE5\x90\x8D\xE5\x89\x8D"; // 名前, Shift_JIS 96 BC 91 4F

TEST(RidavaDumpScripts, GetPrintsEachValueAsTheTableHoldsIt)
{
    TestBlock block = CreateBlock(Bytes("g.k␁\x83\x5c␍␊a.b.c␁x␍y␍␊.k␁empty␍␊p.id␁early␍␊p.q␁1␍␊r.q␁2␍␊r.id␁own id␍␊g.cafe␁plain␍␊"
                                        "g.\x96\xbc\x91\x4f␁named␍␊"));
    ASSERT_NE(block.view, nullptr);
    const Case cases[] = {
        {"in the order asked; dotted key, lone CR, the empty group, id", "--get g.k a.b.c .k g.id", 0,
         "\x83\x5c\r\nx\ry\r\nempty\r\ng\r\n", ""},
        // Each line of a group sets its id entry again: a p.id before p.q is
        // overwritten, an r.id after r.q is not.
        {"an id the block sets itself", "--get p.id p.q r.id", 0, "p\r\n1\r\nown id\r\n", ""},
        {"a Japanese key, converted to Shift_JIS", "--get g." + kName, 0, "named\r\n", ""},
        {"names after --", "--get g.k -- .k --x", 4, "", "no value named \"--x\""},
        {"names after -- alone", "-- .k", 0, "empty\r\n", ""},
        {"JSON strings", "--get g.k a.b.c --json", 0, "\"" + kSo + "\"\r\n\"x\\ry\"\r\n", ""},
        {"UTF-8 text", "--utf8 --get g.k", 0, kSo + "\r\n", ""},
        {"missing names: nothing printed", "--get g.k x.y nodot", 4, "", "no value named \"x.y\""},
        {"the other missing name too", "--get g.k x.y nodot", 4, "", "no value named \"nodot\""},
        // Shift_JIS has no é; a best fit would find "cafe".
        {"a character the code page lacks", "--get g.caf\xC3\xA9", 4, "", "no value named \"g.caf\xC3\xA9\""},
        {"the code page changes the lookup", "--codepage 65001 --get g." + kName, 4, "", "no value named"},
        {"--get without --utf8 prints bytes in any code page", "--codepage 65001 --get g.k", 0, "\x83\x5c\r\n", ""},
    };
    for (const Case& c : cases)
        Check(c);
    CloseBlock(block);
}

TEST(RidavaDumpScripts, JsonAndUtf8OnEachModeReplaceWhatIsNoCharacter)
{
    // 81 20: a lead byte before a space (the space stays); 82 at the end of
    // a value, and once more at the very end of the block (a line that makes
    // no entry): a lead byte with nothing after it.
    const std::string content = Bytes("g.k␁\x83\x5c␍␊g.bad␁\x81 z␍␊g.t␁tab\tquote\"back\\␍␊g.end␁\x82␍␊\x82");
    TestBlock block = CreateBlock(content);
    ASSERT_NE(block.view, nullptr);
    const std::string n = std::to_string(content.size() + 4);
    const std::string status = "Total " + n + " byte(s) / " + std::to_string(content.size()) + " byte(s) in use.\r\n";
    const std::string json = "{\"total\":" + n + ",\"in_use\":" + std::to_string(content.size()) +
                             ",\"groups\":{\"g\":{\"bad\":\"" + kFffd + " z\",\"end\":\"" + kFffd +
                             "\",\"id\":\"g\",\"k\":\"" + kSo + "\",\"t\":\"tab\\tquote\\\"back\\\\\"}}}\r\n";
    const std::string note = Note(2);
    const Case cases[] = {
        {"grouped, UTF-8", "--utf8", 0,
         "bad: " + kFffd + " z\r\nend: " + kFffd + "\r\nid: g\r\nk: " + kSo + "\r\nt: tab\tquote\"back\\\r\n", note},
        {"raw, UTF-8", "--raw --utf8", 0,
         "g.k," + kSo + "\r\ng.bad," + kFffd + " z\r\ng.t,tab\tquote\"back\\\r\ng.end," + kFffd + "\r\n" + kFffd,
         Note(3)},
        {"status, UTF-8", "--status --utf8", 0, status, ""},
        {"the table as JSON", "--json", 0, json, note},
        {"--utf8 with --json changes nothing", "--json --utf8", 0, json, note},
        {"the numbers as JSON", "--json --status", 0,
         "{\"total\":" + n + ",\"in_use\":" + std::to_string(content.size()) + "}\r\n", ""},
        {"one value, UTF-8", "--get g.bad --utf8", 0, kFffd + " z\r\n", Note(1)},
    };
    for (const Case& c : cases)
        Check(c);
    const Printed plain = Dump("");
    EXPECT_EQ(plain.code, 0u);
    EXPECT_EQ(plain.err, "") << "nothing decoded, nothing replaced";
    EXPECT_TRUE(Contains(plain.out, "bad: \x81 z\r\n")) << Shown(plain.out);
    CloseBlock(block);
}

TEST(RidavaDumpScripts, CodePage65001ReadsUtf8AsPythonDoes)
{
    // One U+FFFD per maximal subpart: ED A0 80 three, C0 AF two, F0 9F 98 one.
    TestBlock block = CreateBlock(Bytes("u.k␁\xE6\x97\xA5\xE6\x9C\xAC␍␊u.bad␁\xED\xA0\x80|\xC0\xAF|\xF0\x9F\x98␍␊"
                                        "u.\xE6\x97\xA5␁sun␍␊"));
    ASSERT_NE(block.view, nullptr);
    const std::string bad = kFffd + kFffd + kFffd + "|" + kFffd + kFffd + "|" + kFffd;
    const Case cases[] = {
        {"the block's own bytes, invalid ones replaced", "--codepage 65001 --utf8", 0,
         "bad: " + bad + "\r\nid: u\r\nk: \xE6\x97\xA5\xE6\x9C\xAC\r\n\xE6\x97\xA5: sun\r\n",
         Note(6)},
        {"JSON", "--codepage 65001 --json --get u.bad u.k", 0,
         "\"" + bad + "\"\r\n\"\xE6\x97\xA5\xE6\x9C\xAC\"\r\n", Note(6)},
        {"a name in UTF-8", "--codepage 65001 --get u.\xE6\x97\xA5", 0, "sun\r\n", ""},
        {"the same name in Shift_JIS is not there", "--get u.\xE6\x97\xA5", 4, "", "no value named"},
    };
    for (const Case& c : cases)
        Check(c);
    CloseBlock(block);
}

TEST(RidavaDumpScripts, EveryBadCombinationIsBadUsage)
{
    TestBlock block = CreateBlock(Bytes("a.k␁v␍␊"));
    ASSERT_NE(block.view, nullptr);
    const struct {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"--save f.bin --json", "cannot go with --json"},
        {"--save f.bin --utf8", "cannot go with --utf8"},
        {"--save f.bin --codepage 932", "cannot go with --codepage"},
        {"--save f.bin --watch 1", "cannot go with --watch"},
        {"--save f.bin --get a.k", "cannot go with --get"},
        {"--save f.bin --watch 1 --changes", "cannot go with"},
        {"--changes", "--changes needs --watch"},
        {"--json --changes", "--changes needs --watch"},
        {"--watch 1 --raw --changes", "--raw cannot go with --changes"},
        {"--json --raw", "--raw cannot go with --json"},
        {"--watch 1 --raw --json", "--raw cannot go with --json"},
        {"--get a.k --watch 1", "--get cannot go with --watch"},
        {"--get a.k --raw", "--raw cannot go with --get"},
        {"--get a.k --status", "--status cannot go with --get"},
        {"--status --watch 1", "--status cannot go with --watch"},
        {"--raw --status", "--raw cannot go with --status"},
        {"--get", "--get takes NAME"},
        {"--get --json", "--get takes NAME"},
        {"--get --", "--get takes NAME"},
        {"--json --json", "--json given twice"},
        {"--get a.k --get a.k", "--get given twice"},
        {"--codepage", "--codepage takes N"},
        {"--codepage 932x", "not \"932x\""},
        {"--codepage -932", "not \"-932\""},
        {"--codepage 0", "not \"0\""},   // whatever the system uses: refused
        {"--codepage 3", "not \"3\""},
        {"--codepage 1234567", "not \"1234567\""},
        {"--codepage 99", "not \"99\""}, // no such code page
        {"--version --json", "--version goes alone"},
        {"--help --raw", "--help goes alone"},
        {"--raw --version", "--version goes alone"},
        {"--", "--get takes NAME"},
        {"--watch 1 --json --", "--get takes NAME"},
        {"--utf", "unknown option \"--utf\""},
    };
    for (const auto& c : cases) {
        const Printed p = Dump(c.arguments);
        EXPECT_EQ(p.code, 2u) << c.arguments << ": " << p.err;
        EXPECT_EQ(p.out, "") << c.arguments;
        EXPECT_TRUE(Contains(p.err, c.message)) << c.arguments << ": " << p.err;
        EXPECT_TRUE(Contains(p.err, "usage: ridava-dump")) << c.arguments << ": " << p.err;
    }
    // What each may go with, for contrast: accepted code pages and modifiers,
    // also those that change nothing (README names them).
    for (const char* arguments : {"--codepage 1252 --status", "--codepage 65001 --raw --utf8", "--utf8 --json --status",
                                  "--codepage 65001 --json --status", "--json --utf8", "--codepage 00932"}) {
        const Printed p = Dump(arguments);
        EXPECT_EQ(p.code, 0u) << arguments << ": " << p.err;
    }
    const Printed help = Dump("--help");
    for (const char* option : {"--raw", "--status", "--get", "--save", "--watch", "--json", "--changes", "--utf8",
                               "--codepage", "--help", "--version", "0 printed", "1 no block", "2 bad usage",
                               "3 FILE or standard output", "4 a NAME"})
        EXPECT_TRUE(Contains(help.out, option)) << option << " in " << help.out;
    CloseBlock(block);
    const Printed none = Dump("--json");
    EXPECT_EQ(none.code, 1u);
    EXPECT_EQ(none.out, "");
    EXPECT_TRUE(Contains(none.err, "no block named \"Ridava\"")) << none.err;
    const Printed get_none = Dump("--get a.k");
    EXPECT_EQ(get_none.code, 1u) << "no block comes before any missing name";
}

TEST(RidavaDumpScripts, BothProgramsTellTheirVersion)
{
    for (const char* program : {"ridava-dump", "ridava-host"}) {
        const Printed p = RunProgram((std::string(program) + ".exe").c_str(), "--version");
        EXPECT_EQ(p.code, 0u) << program << ": " << p.err;
        EXPECT_EQ(p.out, std::string(program) + " " + QUILLON_VERSION + "\r\n") << program;
        EXPECT_EQ(p.err, "") << program;
    }
    const Printed host = RunProgram("ridava-host.exe", "--version --live");
    EXPECT_EQ(host.code, 2u) << host.err;
    EXPECT_EQ(host.out, "");
    EXPECT_TRUE(Contains(host.err, "--version goes alone")) << host.err;
    const Printed both = RunProgram("ridava-host.exe", "--help --version");
    EXPECT_EQ(both.code, 2u) << both.err;
    EXPECT_EQ(both.out, "");
    EXPECT_TRUE(Contains(both.err, "goes alone")) << both.err;
}

// A copy of a program beside this test, in `folder`, with every resource
// taken out: a program without its version resource.
std::string CopyWithoutResources(const char* program, const std::string& folder)
{
    const std::string copy = folder + "\\" + program;
    if (!CopyFileA(Beside(program).c_str(), copy.c_str(), FALSE))
        return "<not copied: error " + std::to_string(GetLastError()) + ">";
    HANDLE update = BeginUpdateResourceA(copy.c_str(), TRUE);
    if (!update || !EndUpdateResourceA(update, FALSE))
        return "<resources not taken out: error " + std::to_string(GetLastError()) + ">";
    return copy;
}

// When the usage or the version cannot be told, each program ends with a
// code of its own and says why (ridava-dump, like any print of its own,
// says nothing to a reader that went away).
TEST(RidavaDumpScripts, BothProgramsSayWhyTheyCannotTellTheirUsageOrVersion)
{
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string folder = std::string(temp) + "quillon-no-version-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string host = Beside("ridava-host.exe"), dump = Beside("ridava-dump.exe");
    const std::string bare_host = CopyWithoutResources("ridava-host.exe", folder);
    const std::string bare_dump = CopyWithoutResources("ridava-dump.exe", folder);
    const struct {
        const char* name;
        const std::string& program;
        const char* arguments;
        bool output_gone; // standard output's reader is gone before the program runs
        DWORD code;
        std::string err; // all of standard error
    } cases[] = {
        {"host, usage to nobody", host, "--help", true, 5, "ridava-host: cannot write the usage to standard output: "},
        {"host, version to nobody", host, "--version", true, 5,
         "ridava-host: cannot write the version to standard output: "},
        {"host without a version", bare_host, "--version", false, 6,
         "ridava-host: the program has no version resource\r\n"},
        {"dump, usage to nobody", dump, "--help", true, 3, ""},
        {"dump, version to nobody", dump, "--version", true, 3, ""},
        {"dump without a version", bare_dump, "--version", false, 6,
         "ridava-dump: the program has no version resource\r\n"},
    };
    for (const auto& c : cases) {
        Child child = Start(c.program, c.arguments, CREATE_SUSPENDED);
        ASSERT_NE(child.process.hProcess, nullptr) << c.name << ": " << c.program << " not started, error "
                                                   << child.start_error;
        if (c.output_gone) {
            CloseHandle(child.output);
            child.output = nullptr;
        }
        ResumeThread(child.process.hThread);
        std::string out, err;
        EXPECT_EQ(Finish(child, &out, &err), c.code) << c.name << ": " << err;
        EXPECT_EQ(out, "") << c.name;
        if (c.output_gone && c.code == 5) { // the system's reason follows
            EXPECT_EQ(err.rfind(c.err, 0), 0u) << c.name << ": " << err;
            EXPECT_GT(err.size(), c.err.size() + 2) << c.name << ": " << err;
        } else {
            EXPECT_EQ(err, c.err) << c.name;
        }
    }
    DeleteFileA((folder + "\\ridava-host.exe").c_str());
    DeleteFileA((folder + "\\ridava-dump.exe").c_str());
    RemoveDirectoryA(folder.c_str());
}

// A running watch and what it printed so far.
struct Watcher {
    const char* name = nullptr;
    Child child;
    std::string out, err;
    // A watch runs until stopped: stopped here too when a check ends the
    // test early, so that nothing outlives it.
    ~Watcher()
    {
        if (child.process.hProcess) {
            TerminateProcess(child.process.hProcess, 0);
            Finish(child);
        }
    }
};

// Reads until `done` holds for the watcher, 10 s at most.
bool WaitUntil(Watcher& w, const std::function<bool(const Watcher&)>& done)
{
    for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(20)) {
        ReadWhatIsThere(w.child.output, w.out);
        ReadWhatIsThere(w.child.errors, w.err);
        if (done(w))
            return true;
    }
    return false;
}

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The JSON lines so far, each with its "time" member checked and cut out:
// what follows it, from "total".
std::vector<std::string> JsonLinesAfterTime(const std::string& out)
{
    static const std::regex time(R"(^\{"time":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d",)");
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = out.find("\r\n", at)) != std::string::npos; at = end + 2) {
        const std::string line = out.substr(at, end - at);
        std::smatch m;
        lines.push_back(std::regex_search(line, m, time) ? line.substr(std::size_t(m.length())) : "BAD TIME: " + line);
    }
    return lines;
}

// What a text watch printed after its last separator line.
std::string AfterLastSeparator(const std::string& out)
{
    const std::size_t at = out.rfind("--- ");
    if (at == std::string::npos)
        return "NO SEPARATOR: " + out;
    const std::size_t end = out.find(" ---\r\n", at);
    return end == std::string::npos ? "NO SEPARATOR END: " + out : out.substr(end + 6);
}

std::string Numbers(const std::string& content)
{
    const std::size_t nul = content.find('\0');
    return "\"total\":" + std::to_string(content.size() + 4) +
           ",\"in_use\":" + std::to_string(nul == std::string::npos ? content.size() : nul);
}

TEST(RidavaDumpScripts, ChangeFeedsFollowARewrittenBlock)
{
    const std::string first = Bytes("a.k␁one␍␊b.k␁two␍␊");
    const std::size_t kMapping = 4096;
    TestBlock block = CreateBlock(std::uint32_t(first.size() + 4), first, kMapping);
    ASSERT_NE(block.view, nullptr);
    Watcher text, changes, json, plain;
    text.name = "--changes";
    changes.name = "--json --changes";
    json.name = "--json";
    plain.name = "--raw"; // today's watch: only its lines on standard error are checked here
    plain.child = Start(Beside("ridava-dump.exe"), "--watch 0.05 --raw");
    text.child = Start(Beside("ridava-dump.exe"), "--watch 0.05 --changes");
    changes.child = Start(Beside("ridava-dump.exe"), "--watch 0.05 --json --changes");
    json.child = Start(Beside("ridava-dump.exe"), "--watch 0.05 --json");
    Watcher* all[] = {&text, &changes, &json};
    for (Watcher* w : all)
        ASSERT_NE(w->child.process.hProcess, nullptr) << w->name;

    // The first print: the whole table.
    EXPECT_TRUE(WaitUntil(text, [](const Watcher& w) { return Contains(w.out, "k: two\r\n"); })) << Shown(text.out);
    EXPECT_EQ(AfterLastSeparator(text.out), "id: a\r\nk: one\r\n\r\nid: b\r\nk: two\r\n");
    const std::string whole = "{" + Numbers(first) + ",\"groups\":{\"a\":{\"id\":\"a\",\"k\":\"one\"},"
                                                     "\"b\":{\"id\":\"b\",\"k\":\"two\"}}}";
    for (Watcher* w : {&changes, &json}) {
        EXPECT_TRUE(WaitUntil(*w, [](const Watcher& x) { return Count(x.out, "\r\n") == 1; })) << w->name;
        EXPECT_EQ(JsonLinesAfterTime(w->out), std::vector<std::string>{whole.substr(1)}) << w->name;
    }

    struct Step {
        const char* name;
        std::string content;
        const char* text;             // the --changes print, or nullptr for none
        const char* changes;          // the --json --changes line after "time", or nullptr
        bool json;                    // --json prints the table again
    } steps[] = {
        {"added", Bytes("a.k␁one␍␊b.k␁two␍␊c.k␁three␍␊"), "+ c.id: c\r\n+ c.k: three\r\n",
         "\"set\":{\"c\":{\"id\":\"c\",\"k\":\"three\"}},\"removed\":{}}", true},
        {"changed and removed", Bytes("a.k␁ONE␍␊c.k␁three␍␊"), "~ a.k: ONE\r\n- b.id\r\n- b.k\r\n",
         "\"set\":{\"a\":{\"k\":\"ONE\"}},\"removed\":{\"b\":[\"id\",\"k\"]}}", true},
        // Bytes after the first NUL: the table and in_use stay, the total
        // (the header) grows.
        {"after the NUL only", Bytes("a.k␁ONE␍␊c.k␁three␍␊␀b.k␁hidden␍␊"), nullptr, nullptr, true},
        {"a reordering", Bytes("c.k␁three␍␊a.k␁ONE␍␊␀b.k␁hidden␍␊"), nullptr, nullptr, false},
    };
    std::string last = first;
    for (const Step& s : steps) {
        const std::size_t text_prints = Count(text.out, "--- "), change_lines = Count(changes.out, "\r\n"),
                          json_lines = Count(json.out, "\r\n");
        WriteBlock(block, std::uint32_t(s.content.size() + 4), s.content);
        last = s.content;
        if (s.text) {
            EXPECT_TRUE(WaitUntil(text, [&](const Watcher& w) {
                return Count(w.out, "--- ") > text_prints && Contains(w.out.substr(w.out.rfind("--- ")), "\r\n") &&
                       Contains(AfterLastSeparator(w.out), s.text);
            })) << s.name << ": " << Shown(text.out);
            EXPECT_EQ(AfterLastSeparator(text.out), s.text) << s.name;
            EXPECT_TRUE(WaitUntil(changes, [&](const Watcher& w) { return Count(w.out, "\r\n") > change_lines; }))
                << s.name;
            EXPECT_EQ(JsonLinesAfterTime(changes.out).back(), Numbers(s.content) + "," + s.changes) << s.name;
        }
        if (s.json) {
            EXPECT_TRUE(WaitUntil(json, [&](const Watcher& w) { return Count(w.out, "\r\n") > json_lines; }))
                << s.name;
            EXPECT_EQ(Count(json.out, "\r\n"), json_lines + 1) << s.name;
            EXPECT_TRUE(Contains(JsonLinesAfterTime(json.out).back(), Numbers(s.content) + ",\"groups\":{"))
                << s.name << ": " << json.out;
        }
        if (!s.text) { // nothing, for at least two intervals of every watch (0.05 s)
            Sleep(400);
            for (Watcher* w : all) {
                ReadWhatIsThere(w->child.output, w->out);
                ReadWhatIsThere(w->child.errors, w->err);
            }
            EXPECT_EQ(Count(text.out, "--- "), text_prints) << s.name << ": " << Shown(text.out);
            EXPECT_EQ(Count(changes.out, "\r\n"), change_lines) << s.name << ": " << changes.out;
            if (!s.json) {
                EXPECT_EQ(Count(json.out, "\r\n"), json_lines) << s.name << ": " << json.out;
            }
        }
    }

    // The block goes: a line on standard error, nothing on standard output.
    const std::size_t outs[] = {text.out.size(), changes.out.size(), json.out.size()};
    CloseBlock(block);
    for (Watcher* w : {&text, &changes, &json, &plain})
        EXPECT_TRUE(WaitUntil(*w, [](const Watcher& x) { return Contains(x.err, "no block named \"Ridava\""); }))
            << w->name << ": " << w->err;
    // It comes back with other content: the print compares with the last
    // table printed.
    const std::string back = Bytes("a.k␁ONE␍␊c.k␁3␍␊d.k␁new␍␊");
    block = CreateBlock(std::uint32_t(back.size() + 4), back, kMapping);
    ASSERT_NE(block.view, nullptr);
    for (Watcher* w : {&text, &changes, &json, &plain})
        EXPECT_TRUE(WaitUntil(*w, [](const Watcher& x) { return Contains(x.err, "is back"); })) << w->name << ": "
                                                                                               << w->err;
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(WaitUntil(*all[i], [&](const Watcher& x) {
            return x.out.size() > outs[i] && x.out.substr(outs[i]).find("\r\n", 0) != std::string::npos &&
                   x.out.substr(x.out.size() - 2) == "\r\n" && Count(x.out.substr(outs[i]), "\r\n") >= (i == 0 ? 4 : 1);
        })) << all[i]->name;
    EXPECT_EQ(Shown(AfterLastSeparator(text.out)), Shown("~ c.k: 3\r\n+ d.id: d\r\n+ d.k: new\r\n"));
    EXPECT_EQ(JsonLinesAfterTime(changes.out).back(),
              Numbers(back) + ",\"set\":{\"c\":{\"k\":\"3\"},\"d\":{\"id\":\"d\",\"k\":\"new\"}},\"removed\":{}}");
    EXPECT_EQ(JsonLinesAfterTime(json.out).back(),
              Numbers(back) + ",\"groups\":{\"a\":{\"id\":\"a\",\"k\":\"ONE\"},\"c\":{\"id\":\"c\",\"k\":\"3\"},"
                              "\"d\":{\"id\":\"d\",\"k\":\"new\"}}}");
    for (Watcher* w : {&text, &changes, &json, &plain}) {
        // Between the mapping's creation and its content a reader may find
        // it empty, which has its own line; so: went first, came back once.
        EXPECT_TRUE(Contains(w->err.substr(0, w->err.find("\r\n")), "no block named")) << w->name << ": " << w->err;
        EXPECT_EQ(Count(w->err, "is back"), 1u) << w->name << ": " << w->err;
        EXPECT_TRUE(w->err.size() >= 9 && w->err.compare(w->err.size() - 9, 9, "is back\r\n") == 0)
            << w->name << ": the last line: " << w->err;
        TerminateProcess(w->child.process.hProcess, 0);
        Finish(w->child);
    }
    CloseBlock(block);
}

// --utf8 with --watch, and with --watch --changes: each print in UTF-8.
TEST(RidavaDumpScripts, WatchesConvertToUtf8)
{
    const std::string first = Bytes("g.k␁\x83\x5c␍␊"), second = Bytes("g.k␁\x83\x5c\x96\xbc␍␊");
    TestBlock block = CreateBlock(std::uint32_t(first.size() + 4), first, 4096);
    ASSERT_NE(block.view, nullptr);
    Watcher whole, changes;
    whole.name = "--watch --utf8";
    changes.name = "--watch --changes --utf8";
    whole.child = Start(Beside("ridava-dump.exe"), "--watch 0.05 --utf8");
    changes.child = Start(Beside("ridava-dump.exe"), "--watch 0.05 --changes --utf8");
    for (Watcher* w : {&whole, &changes}) {
        EXPECT_TRUE(WaitUntil(*w, [](const Watcher& x) { return Contains(x.out, "k: " + kSo + "\r\n"); }))
            << w->name << ": " << Shown(w->out);
    }
    WriteBlock(block, std::uint32_t(second.size() + 4), second);
    const std::string changed = "~ g.k: " + kSo + kName.substr(0, 3) + "\r\n";
    EXPECT_TRUE(WaitUntil(changes, [&](const Watcher& x) { return Contains(x.out, changed); })) << Shown(changes.out);
    EXPECT_TRUE(WaitUntil(whole, [&](const Watcher& x) { return Contains(x.out, "k: " + kSo + kName.substr(0, 3)); }))
        << Shown(whole.out);
    for (Watcher* w : {&whole, &changes}) {
        EXPECT_EQ(w->err, "") << w->name;
        TerminateProcess(w->child.process.hProcess, 0);
        Finish(w->child);
    }
    CloseBlock(block);
}

} // namespace
