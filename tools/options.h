// The console programs' command lines: read in one pass over a table of
// options, so that an option is one row and every bad combination is found
// by the same code.
#pragma once

#include <map>
#include <string>
#include <vector>

// Optional: one value when the next argument is one (does not start with
// "--"), else none.
enum class Takes { Nothing, One, OneOrMore, Optional };

struct Option {
    const wchar_t* name;  // "--raw"; for a positional argument, its name in the usage ("FILE")
    bool positional;      // an argument without a name, e.g. the host's FILE
    Takes takes;          // a named option's values follow it; a positional one is its own value
    const wchar_t* value; // the value's name in messages ("SECONDS"), for the rows that take values
    std::vector<const wchar_t*> needs;    // each of these must be given too
    std::vector<const wchar_t*> excludes; // none of these may be given too (either row may say it)
    bool alone;                           // only on its own, like --help
};

// What the command line gave: each option's name and its values (none for
// an option that takes nothing).
using Given = std::map<std::wstring, std::vector<std::wstring>>;

// Reads `args` against `table`. Each option at most once; a value is the
// argument after its option, whatever it looks like; Takes::OneOrMore runs
// until the next argument that starts with "--". "--" ends the options:
// every argument after it is positional (or the value of the option right
// before it), so a name may start with "-"; in a table without positional
// rows, every argument after it is a value of the Takes::OneOrMore row
// given before it (else the table's first such row), which it gives. When `one_of` is not
// empty, at least one of the options it names must be given. True with
// `given` filled; false with what is wrong (UTF-8) in `error`.
bool ParseArguments(const std::vector<Option>& table, const std::vector<const wchar_t*>& one_of,
                    const std::vector<std::wstring>& args, Given& given, std::string& error);

// True when `given` holds the option.
bool Has(const Given& given, const wchar_t* name);
