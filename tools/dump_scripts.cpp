#include "tools/dump_scripts.h"

#include <windows.h>

#include <new>
#include <optional>
#include <string_view>

#include "model/json_text.h"
#include "model/snapshot.h"
#include "model/value_lookup.h"
#include "platform/code_page_decoder.h"
#include "platform/code_page_text.h"
#include "tools/console_frame.h"
#include "tools/console_text.h"
#include "tools/dump_modes.h"

namespace {

constexpr char kProgram[] = "ridava-dump";

} // namespace

bool ParseCodePage(const std::wstring& text, unsigned& code_page)
{
    if (text.empty() || text.size() > 5 || text.find_first_not_of(L"0123456789") != std::wstring::npos)
        return false;
    code_page = unsigned(std::wcstoul(text.c_str(), nullptr, 10));
    return code_page <= 65535 && IsReadableCodePage(code_page);
}

int PrintValues(const std::vector<std::wstring>& names, unsigned code_page, bool json)
{
    Snapshot snapshot;
    if (const int code = ReadSnapshot(snapshot, true))
        return code;
    std::size_t replacements = 0;
    ByteString text;
    try {
        const EntryTable& table = snapshot.table;
        std::vector<std::string_view> values;
        std::vector<std::string> missing;
        for (const std::wstring& name : names) {
            std::string bytes;
            std::optional<std::string_view> value;
            if (EncodeExactly(code_page, name, bytes))
                value = FindValue(table, bytes);
            if (value)
                values.push_back(*value);
            else
                missing.push_back(Utf8(name));
        }
        if (!missing.empty()) {
            for (const std::string& name : missing)
                PrintError(kProgram, "no value named \"" + name + "\"");
            return kNamesMissing;
        }
        const Decoder decoder = CodePageDecoder(code_page);
        for (std::string_view value : values) {
            if (json) {
                text += JsonValueLine(value, decoder, replacements);
            } else {
                text.append(value);
                text += "\r\n";
            }
        }
    } catch (const std::bad_alloc&) {
        return NoMemory(snapshot.content->size());
    }
    const int code = Output(text.data(), text.size());
    NoteReplacements(replacements + TakeOutputReplacements());
    return code;
}

int PrintJson(bool status, unsigned code_page)
{
    Snapshot snapshot;
    if (const int code = ReadSnapshot(snapshot, !status))
        return code;
    std::size_t replacements = 0;
    ByteString text;
    try {
        text = status ? JsonStatusLine(*snapshot.content)
                      : JsonTableLine(*snapshot.content, snapshot.table, CodePageDecoder(code_page), replacements);
    } catch (const std::bad_alloc&) {
        return NoMemory(snapshot.content->size());
    }
    const int code = Output(text.data(), text.size());
    NoteReplacements(replacements + TakeOutputReplacements());
    return code;
}
