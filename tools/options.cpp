/*
 * Parses a console program's arguments against a table of Option rows in one left-to-right pass,
 * filling a Given map keyed by option name. The helpers pick the row an argument belongs to: a
 * named row, the row that takes many values after "--", or the next positional row. Once the pass
 * is over, the options are checked in the order given: a OneOrMore option must have values, an
 * alone option must be the only argument, and then excludes and needs are checked. Finally, one_of
 * must be met.
 */
#include "tools/options.h"

#include <cstddef>

#include "tools/console_text.h"

namespace {

const Option* Named(const std::vector<Option>& table, const std::wstring& name)
{
    // The match is exact, and positional rows are skipped even when an argument spells their usage
    // name, such as "FILE".
    for (const Option& option : table)
        if (!option.positional && name == option.name)
            return &option;
    return nullptr;
}

// The row whose values run on (Takes::OneOrMore), which the arguments
// after "--" belong to in a table without positional rows: the one given
// already, else the first; none in a table with positional rows, where
// they are positional.
const Option* TakesMany(const std::vector<Option>& table, const Given& given)
{
    // Any positional row means that the arguments after "--" are positional.
    for (const Option& option : table)
        if (option.positional)
            return nullptr;
    const Option* first = nullptr;
    for (const Option& option : table) {
        // The loop continues past the first OneOrMore row, so a later row that was given still
        // wins.
        if (option.takes == Takes::OneOrMore && given.count(option.name))
            return &option;
        if (option.takes == Takes::OneOrMore && !first)
            first = &option;
    }
    return first;
}

// The first positional row not given yet.
const Option* NextPositional(const std::vector<Option>& table, const Given& given)
{
    // Positional arguments fill rows in table order, one argument each.
    for (const Option& option : table)
        if (option.positional && !given.count(option.name))
            return &option;
    return nullptr;
}

std::string Quoted(const std::wstring& text)
{
    std::string quoted = "\"";
    quoted += Utf8(text);
    quoted += '"';
    return quoted;
}

} // namespace

bool Has(const Given& given, const wchar_t* name)
{
    return given.count(name) != 0;
}

bool ParseArguments(const std::vector<Option>& table, const std::vector<const wchar_t*>& one_of,
                    const std::vector<std::wstring>& args, Given& given, std::string& error)
{
    // The map is cleared so that a reused map holds only this call's options.
    given.clear();
    std::vector<const Option*> order; // as given, so messages name them in that order
    bool options_ended = false;       // after "--" every argument is positional
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::wstring& arg = args[i];
        // Only the first "--" before the end of the options is special; any later one is an
        // ordinary positional argument.
        if (!options_ended && arg == L"--") {
            // Without a row that takes many, the rest is positional (or
            // unexpected); with one, the rest is its values ("-- --odd.name").
            const Option* many = TakesMany(table, given);
            if (!many) {
                options_ended = true;
                continue;
            }
            // The row enters `order` once, so the checks below run once for it even when it was
            // given before "--".
            if (!Has(given, many->name))
                order.push_back(many);
            std::vector<std::wstring>& values = given[many->name];
            // Everything after "--" becomes a value, even "--b": {"--keys","a","--","--b"} gives
            // --keys the values a and --b.
            values.insert(values.end(), args.begin() + std::ptrdiff_t(i) + 1, args.end());
            break;
        }
        // After the options end, "-x" is positional, and an empty argument is always positional.
        const bool named = !options_ended && !arg.empty() && arg[0] == L'-';
        const Option* option = named ? Named(table, arg) : NextPositional(table, given);
        if (!option) {
            error = (named ? "unknown option " : "unexpected argument ") + Quoted(arg);
            return false;
        }
        // The check comes before `given[]`, because operator[] would create the entry.
        if (Has(given, option->name)) {
            error = Utf8(option->name) + " given twice";
            return false;
        }
        // This creates the entry, so an option that takes nothing is present with no values.
        std::vector<std::wstring>& values = given[option->name];
        order.push_back(option);
        if (option->positional) {
            values.push_back(arg);
        } else if (option->takes == Takes::One) {
            // For "--save -- -x", the "--" is skipped, -x becomes the value, and all later
            // arguments are positional.
            if (!options_ended && i + 1 < args.size() && args[i + 1] == L"--") {
                options_ended = true; // "--save -- -x": the value after the end of the options
                ++i;
            }
            // The message names the value, as in "--save takes FILE".
            if (i + 1 >= args.size()) {
                error = Utf8(option->name) + " takes " + Utf8(option->value);
                return false;
            }
            values.push_back(args[++i]);
        } else if (option->takes == Takes::Optional) {
            // rfind at position 0 tests for a "--" prefix, so a value starting with a single "-"
            // is taken, but "--x --y" leaves --x without one.
            if (i + 1 < args.size() && args[i + 1].rfind(L"--", 0) != 0)
                values.push_back(args[++i]);
        } else if (option->takes == Takes::OneOrMore) {
            // This stops before any argument starting with "--", including "--" itself, which the
            // next iteration then hands to this row.
            while (i + 1 < args.size() && args[i + 1].rfind(L"--", 0) != 0)
                values.push_back(args[++i]);
            // An empty list passes here only when "--" follows to supply values; the check after
            // the loop ensures some arrived.
            if (values.empty() && !(i + 1 < args.size() && args[i + 1] == L"--")) {
                error = Utf8(option->name) + " takes " + Utf8(option->value);
                return false;
            }
        }
    }
    for (const Option* option : order) {
        if (option->takes == Takes::OneOrMore && given[option->name].empty()) {
            error = Utf8(option->name) + " takes " + Utf8(option->value);
            return false;
        }
        // `order` counts positional arguments too, so "--help FILE" is refused.
        if (option->alone && order.size() > 1) {
            error = Utf8(option->name) + " goes alone";
            return false;
        }
        // Only the row that lists the exclusion reports it, so the message names that row first.
        for (const wchar_t* other : option->excludes)
            if (Has(given, other)) {
                error = Utf8(option->name) + " cannot go with " + Utf8(other);
                return false;
            }
        for (const wchar_t* other : option->needs)
            if (!Has(given, other)) {
                error = Utf8(option->name) + " needs " + Utf8(other);
                return false;
            }
    }
    // The names are joined with " or ", as in "give --a or --b".
    if (!one_of.empty()) {
        bool any = false;
        std::string names;
        for (const wchar_t* name : one_of) {
            any = any || Has(given, name);
            names += (names.empty() ? "" : " or ") + Utf8(name);
        }
        if (!any) {
            error = "give " + names;
            return false;
        }
    }
    return true;
}
