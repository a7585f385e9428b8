// The JSON of a 16 MiB block whose Japanese values are Shift_JIS, decoded by
// the platform's code-page decoder, timed beside the grouped report of the
// same block and beside the JSON of the same table in UTF-8 (the model's own
// decoder). For information: it shows what the code page costs under the
// real platform. Prints the medians of a few runs.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/blocks.h"
#include "model/grouped_report.h"
#include "model/json_text.h"
#include "model/parse_entries.h"
#include "platform/code_page_decoder.h"

namespace {

double Now()
{
    LARGE_INTEGER t, f;
    QueryPerformanceCounter(&t);
    QueryPerformanceFrequency(&f);
    return double(t.QuadPart) * 1000.0 / double(f.QuadPart);
}

template <typename Work>
double MedianMs(Work work)
{
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        const double start = Now();
        work();
        times.push_back(Now() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The content in code page 932: every character of the generated block has
// a Shift_JIS form.
bool ToShiftJis(const std::string& utf8, std::string& out)
{
    const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring wide(std::size_t(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), units);
    BOOL lossy = FALSE;
    const int size = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide.data(), units, nullptr, 0, nullptr, &lossy);
    out.assign(std::size_t(size), '\0');
    WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide.data(), units, out.data(), size, nullptr, &lossy);
    return units > 0 && size > 0 && !lossy;
}

} // namespace

int main()
{
    const std::string utf8 = MakeJapaneseBlock().content;
    std::string sjis;
    if (!ToShiftJis(utf8, sjis)) {
        std::fprintf(stderr, "json_code_page_timing: the block has characters Shift_JIS lacks\n");
        return 1;
    }
    const EntryTable sjis_table = ParseEntries(sjis), utf8_table = ParseEntries(utf8);
    const Decoder cp932 = CodePageDecoder(932);
    std::size_t replacements = 0, sizes = 0;
    const double report = MedianMs([&] { sizes += BuildGroupedText(sjis).size(); });
    const double json932 = MedianMs([&] {
        const EntryTable table = ParseEntries(sjis);
        sizes += JsonTableLine(sjis, table, cp932, replacements).size();
    });
    const double json65001 = MedianMs([&] {
        const EntryTable table = ParseEntries(utf8);
        sizes += JsonTableLine(utf8, table, kUtf8Decoder, replacements).size();
    });
    if (replacements != 0 || sjis_table.entries.size() != utf8_table.entries.size()) {
        std::fprintf(stderr, "json_code_page_timing: %zu replacements, %zu against %zu entries\n", replacements,
                     sjis_table.entries.size(), utf8_table.entries.size());
        return 1;
    }
    std::printf("L_japanese in Shift_JIS (%.2f MiB; %.2f MiB in UTF-8), median of 5 under Wine:\n\n",
                sjis.size() / 1048576.0, utf8.size() / 1048576.0);
    std::printf("| measure | median | against the grouped report |\n|---|---|---|\n");
    std::printf("| grouped report (Shift_JIS bytes) | %.2f ms | 1.00x |\n", report);
    std::printf("| JSON, cp932 through the platform's decoder | %.2f ms | %.2fx |\n", json932, json932 / report);
    std::printf("| JSON, the same table in UTF-8 (model's decoder) | %.2f ms | %.2fx |\n", json65001,
                json65001 / report);
    return sizes == 0;
}
