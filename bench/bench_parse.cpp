// bench_parse: the page cut and the address rule on large stand-in pages, each
// beside a plain memmem scan of the same page's UTF-8 bytes for the author
// marker. The machine is shared, so only ratios of medians taken in one run,
// with the repetitions interleaved, mean anything; they are printed at the end.

#include "bench/StandInPage.h"

#include "extract/PageAddress.h"
#include "extract/PageRecord.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace pellucor;

namespace {

constexpr std::array<qsizetype, 3> PageSizes{100 * 1024, 1024 * 1024, 10 * 1024 * 1024};
constexpr char AuthorMarkerUtf8[] = "<div id=\"qqzone_web\">";

struct Page
{
    QString text;
    QByteArray utf8;
};

const Page& page(qsizetype size)
{
    static std::map<qsizetype, Page> pages;
    auto found = pages.find(size);
    if (found == pages.end()) {
        QString text = bench::standInPage(size);
        QByteArray utf8 = text.toUtf8();
        found = pages.emplace(size, Page{std::move(text), std::move(utf8)}).first;
    }
    return found->second;
}

// The cut as it would be written with a string per block: every block is a
// copy of the text after its marker. Kept here only to show what the shared
// ranges save; it must give the same fields, which main() checks.
namespace copying {

QString cutAfter(const QString& source, const QString& old, QStringView marker)
{
    const qsizetype first = source.indexOf(marker);
    if (source.isEmpty() || first < 0)
        return old;
    const qsizetype start = first + marker.size();
    qsizetype end = source.indexOf(marker, start);
    if (end < 0)
        end = source.size();
    return source.mid(start, end - start);
}

QString tailFrom(const QString& source, const QString& old, QStringView c)
{
    const qsizetype at = source.indexOf(c);
    return at < 0 ? old : source.mid(at);
}

QString headThrough(const QString& source, QStringView c)
{
    const qsizetype at = source.indexOf(c);
    return at < 0 ? QString() : source.first(at + 1);
}

QString trimSpaces(const QString& s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s[begin] == u' ')
        ++begin;
    while (end > begin && s[end - 1] == u' ')
        --end;
    return s.mid(begin, end - begin);
}

void parseBody(std::array<QString, 13>& s)
{
    s[1] = cutAfter(s[0], s[1], u"<div id=\"qqzone_web\">");
    s[2] = headThrough(s[1], u":").remove(u':').remove(u"<span>"_s).remove(u"\r\n"_s);
    s[3] = tailFrom(s[1], s[3], u":");
    s[4] = trimSpaces(headThrough(s[3], u"</span>").remove(u'<').remove(u':'));
    s[5] = cutAfter(s[0], s[5], u"white-space:nowrap;\">");
    s[6] = trimSpaces(headThrough(s[5], u"<").remove(u'<'));
    s[7] = cutAfter(s[1], s[7], u"<img src=\"");
    s[8] = headThrough(s[7], u">").remove(u'"').remove(u'>');
    s[9] = cutAfter(s[0], s[9], u"poster=\"");
    s[10] = headThrough(s[9], u"\"").remove(u'"');
    s[11] = cutAfter(s[9], s[11], u"src=\"");
    s[12] = headThrough(s[11], u"\"").remove(u'"');
}

} // namespace copying

void BM_ParseBody(benchmark::State& state)
{
    const Page& p = page(state.range(0));
    // One record across iterations, as the window keeps one across extractions.
    PageRecord record;
    for (auto _ : state) {
        record.setText(PageRecord::PageText, p.text);
        ParseBody(record);
        benchmark::DoNotOptimize(record.view(PageRecord::VideoAddress).data());
    }
    state.SetBytesProcessed(state.iterations() * p.utf8.size());
}

void BM_ParseBodyCopying(benchmark::State& state)
{
    const Page& p = page(state.range(0));
    std::array<QString, 13> fields;
    for (auto _ : state) {
        fields[0] = p.text;
        copying::parseBody(fields);
        benchmark::DoNotOptimize(fields[12].constData());
    }
    state.SetBytesProcessed(state.iterations() * p.utf8.size());
}

// The page pasted into the address box: the rule finds the prefix in the
// page's own links and so goes through every check.
void BM_AddressRule(benchmark::State& state)
{
    const Page& p = page(state.range(0));
    const QString prefix = QString::fromUtf16(bench::StandInPrefix);
    for (auto _ : state) {
        const AddressVerdict verdict = checkPageAddressText(p.text, prefix);
        benchmark::DoNotOptimize(verdict.has_value());
    }
    state.SetBytesProcessed(state.iterations() * p.utf8.size());
}

// Every occurrence of the author marker, so the scan reads the whole page.
void BM_Memmem(benchmark::State& state)
{
    const Page& p = page(state.range(0));
    const std::size_t markerSize = std::strlen(AuthorMarkerUtf8);
    for (auto _ : state) {
        const char* at = p.utf8.constData();
        const char* end = at + p.utf8.size();
        int found = 0;
        while (const void* hit = memmem(at, static_cast<std::size_t>(end - at), AuthorMarkerUtf8, markerSize)) {
            ++found;
            at = static_cast<const char*>(hit) + markerSize;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(state.iterations() * p.utf8.size());
}

void pageSizes(benchmark::internal::Benchmark* b)
{
    for (const qsizetype size : PageSizes)
        b->Arg(size);
    b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_Memmem)->Apply(pageSizes);
BENCHMARK(BM_ParseBody)->Apply(pageSizes);
BENCHMARK(BM_ParseBodyCopying)->Apply(pageSizes);
BENCHMARK(BM_AddressRule)->Apply(pageSizes);

// Prints the runs as usual and keeps the medians for the ratio table.
class MedianReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& reports) override
    {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports) {
            if (run.error_occurred)
                continue;
            // Without repetitions the single run stands for the median.
            if (run.run_type == Run::RT_Aggregate ? run.aggregate_name == "median" : run.repetitions <= 1)
                medians[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedRealTime();
        }
    }

    double median(const char* name, qsizetype size) const
    {
        const auto found = medians.find(std::string(name) + "/" + std::to_string(size));
        return found == medians.end() ? 0.0 : found->second;
    }

private:
    std::map<std::string, double> medians;
};

void printRatios(const MedianReporter& reporter)
{
    // The cut looks for five markers, each over up to the whole page, so about
    // five scans' time is its fair share: hence the goal of six.
    std::printf("\nmedians in microseconds; ratios against the memmem scan of the same page\n");
    std::printf("%-8s %10s %10s %8s %-7s %12s %8s %14s\n",
                "page",
                "memmem",
                "ParseBody",
                "ratio",
                "(<=6)",
                "AddressRule",
                "ratio",
                "copying/shared");
    for (const qsizetype size : PageSizes) {
        const double scan = reporter.median("BM_Memmem", size);
        const double parse = reporter.median("BM_ParseBody", size);
        const double rule = reporter.median("BM_AddressRule", size);
        const double copying = reporter.median("BM_ParseBodyCopying", size);
        if (scan <= 0 || parse <= 0)
            continue;
        const double ratio = parse / scan;
        std::printf("%-8s %10.1f %10.1f %7.2fx %-7s %12.1f %7.2fx %13.2fx\n",
                    (std::to_string(size / 1024) + "KiB").c_str(),
                    scan,
                    parse,
                    ratio,
                    ratio <= 6.0 ? "met" : "FAILED",
                    rule,
                    rule / scan,
                    copying > 0 ? copying / parse : 0.0);
    }
}

// The fields of both cuts must agree, or the comparison means nothing.
bool copyingCutAgrees()
{
    for (const qsizetype size : PageSizes) {
        PageRecord record;
        record.setText(PageRecord::PageText, page(size).text);
        ParseBody(record);
        std::array<QString, 13> fields;
        fields[0] = page(size).text;
        copying::parseBody(fields);
        for (int slot = 0; slot <= PageRecord::VideoAddress; ++slot) {
            if (record.view(slot) != fields[static_cast<std::size_t>(slot)])
                return false;
        }
        if (record.isEmpty(PageRecord::VideoAddress) || record.isEmpty(PageRecord::AuthorName))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (!copyingCutAgrees()) {
        std::fprintf(stderr, "bench_parse: the copying cut disagrees with ParseBody\n");
        return 1;
    }
    // Defaults first, so that flags given on the command line win.
    std::vector<char*> args{argv[0]};
    std::string repetitions = "--benchmark_repetitions=9";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::string aggregates = "--benchmark_report_aggregates_only=true";
    std::string minTime = "--benchmark_min_time=0.2";
    for (std::string* flag : {&repetitions, &interleave, &aggregates, &minTime})
        args.push_back(flag->data());
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 64;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printRatios(reporter);
    return 0;
}
