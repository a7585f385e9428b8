/*
 * Builds the CSV printer for a watch: each name is turned once into UTF-8 for the header and into
 * the code page's bytes for lookup, and the returned closure holds that State through a shared_ptr
 * across its calls. Each call looks the names up in the newest snapshot and compares the values
 * with the last record written. It returns an empty ByteString when nothing changed, or else a
 * record, preceded by the header on the first one.
 */
#include "tools/dump_csv.h"

#include <memory>
#include <optional>
#include <string_view>

#include "model/csv_text.h"
#include "model/value_lookup.h"
#include "platform/code_page_decoder.h"
#include "platform/code_page_text.h"
#include "tools/console_text.h"

WatchPrinter CsvPrinter(const std::vector<std::wstring>& names, unsigned code_page, std::int64_t start_ms)
{
    struct State {
        std::vector<std::string> header;                 // the names in UTF-8
        std::vector<std::optional<std::string>> lookup;  // the names in the code page; none when it cannot spell one
        std::vector<std::optional<std::string>> shown;   // the values of the last record
        bool any = false;
        std::int64_t start_ms;
        Decoder decoder;
    };
    auto s = std::make_shared<State>();
    s->start_ms = start_ms;
    s->decoder = CodePageDecoder(code_page);
    for (const std::wstring& name : names) {
        s->header.push_back(Utf8(name));
        std::string bytes;
        // A name the code page cannot spell exactly gets no lookup bytes, so its field is always
        // empty.
        s->lookup.push_back(EncodeExactly(code_page, name, bytes) ? std::optional<std::string>(bytes) : std::nullopt);
    }
    return [s](const Snapshot*, const Snapshot* now, bool, ClockTime time, std::size_t& replacements) {
        std::vector<std::optional<std::string_view>> values;
        for (const std::optional<std::string>& name : s->lookup)
            values.push_back(now && name ? FindValue(now->table, *name) : std::nullopt);
        // The first call always writes; later calls compare each value with the last record, where
        // a change in presence counts as well as a change in text.
        bool changed = !s->any;
        for (std::size_t i = 0; i < values.size() && !changed; ++i)
            changed = values[i].has_value() != s->shown[i].has_value() || (values[i] && *values[i] != *s->shown[i]);
        if (!changed)
            return ByteString();
        ByteString out;
        if (!s->any) {
            out = CsvHeader(s->header);
            // A start below 0 takes the first written record's time, so the seconds column counts
            // from that read.
            if (s->start_ms < 0)
                s->start_ms = time.utc_ms;
        }
        out += CsvRecord(time, s->start_ms, values, s->decoder, replacements);
        s->shown.assign(values.begin(), values.end());
        s->any = true;
        return out;
    };
}
