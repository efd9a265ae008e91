// How fast snapshot documents are read: the project's reader next to
// simdjson's own DOM parse of the same bytes (the practical limit) and next to
// QJsonDocument with a conversion into the same records.

#include "OnDemandBaseline.h"
#include "QtJsonBaseline.h"
#include "SnapshotGenerator.h"

#include "model/AppSection.h"
#include "json/SnapshotJson.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <map>
#include <optional>

namespace {

const QByteArray &document(qsizetype items)
{
    static std::map<qsizetype, QByteArray> documents;
    auto it = documents.find(items);
    if (it == documents.end())
        it = documents.emplace(items, SnapshotGenerator::generate(items)).first;
    return it->second;
}

void finish(benchmark::State &state, const QByteArray &json)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * json.size());
    state.counters["document_MB"] = double(json.size()) / 1e6;
}

// Reads the document of the benchmark's size with a yardstick's `read` in
// every iteration; freeing what was read is not timed.
template<typename Read>
void readEach(benchmark::State &state, Read read)
{
    const QByteArray &json = document(state.range(0));
    for (auto _ : state) {
        auto result = read(json);
        if (!result) {
            state.SkipWithError("the generated document did not read");
            break;
        }
        benchmark::DoNotOptimize(result);
        state.PauseTiming();
        result.reset();
        state.ResumeTiming();
    }
    finish(state, json);
}

void BM_Reader(benchmark::State &state)
{
    const QByteArray &json = document(state.range(0));
    for (auto _ : state) {
        auto result = SnapshotJson::read(json);
        if (!result) {
            state.SkipWithError("the generated document did not read");
            break;
        }
        benchmark::DoNotOptimize(result);
        // Freeing the records is not reading; keep it out of the figure.
        state.PauseTiming();
        result = PeerJson::ReadResult<AppSnapshot>(AppSnapshot());
        state.ResumeTiming();
    }
    finish(state, json);
}

void BM_SimdjsonDom(benchmark::State &state)
{
    const QByteArray &json = document(state.range(0));
    for (auto _ : state) {
        // A parser per document, as the reader has.
        simdjson::dom::parser parser;
        simdjson::dom::element root;
        if (parser.parse(json.constData(), size_t(json.size()), false).get(root)) {
            state.SkipWithError("simdjson rejected the generated document");
            break;
        }
        benchmark::DoNotOptimize(root);
    }
    finish(state, json);
}

// The same parse with one parser kept warm across documents: the fastest
// simdjson can go, although a reader that kept its parser would keep its
// memory too.
void BM_SimdjsonDomReused(benchmark::State &state)
{
    const QByteArray &json = document(state.range(0));
    simdjson::dom::parser parser;
    // Warmed before timing starts: at a million entries the benchmark may
    // time a single parse, which would otherwise be the cold one.
    simdjson::dom::element warm;
    if (parser.parse(json.constData(), size_t(json.size()), false).get(warm)) {
        state.SkipWithError("simdjson rejected the generated document");
        return;
    }
    for (auto _ : state) {
        simdjson::dom::element root;
        if (parser.parse(json.constData(), size_t(json.size()), false).get(root)) {
            state.SkipWithError("simdjson rejected the generated document");
            break;
        }
        benchmark::DoNotOptimize(root);
    }
    finish(state, json);
}

// simdjson's On-Demand front end walking the same document into the same
// records, every value checked as strictly as the client's reader checks it.
void BM_OnDemand(benchmark::State &state)
{
    if (!OnDemandBaseline::available()) {
        state.SkipWithError("this processor has no AVX2, which the On-Demand yardstick is compiled for");
        return;
    }
    readEach(state, &OnDemandBaseline::read);
}

void BM_QJsonDocument(benchmark::State &state)
{
    readEach(state, &QtJsonBaseline::read);
}

const AppSnapshot &snapshot(qsizetype items)
{
    static std::map<qsizetype, AppSnapshot> snapshots;
    auto it = snapshots.find(items);
    if (it == snapshots.end())
        it = snapshots.emplace(items, SnapshotJson::read(document(items)).value()).first;
    return it->second;
}

// What a section screen does when the snapshot changes: finds where its
// entries stand in the feed.
void BM_SectionItems(benchmark::State &state)
{
    const AppSnapshot &from = snapshot(state.range(0));
    for (auto _ : state) {
        QList<qsizetype> orders = AppSection(AppSection::orders).positions(from);
        benchmark::DoNotOptimize(orders);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * from.items.size());
}

// What freeing a replaced snapshot costs the thread that frees it last: the
// reason the application hands large ones to the thread pool.
void BM_ReleaseSnapshot(benchmark::State &state)
{
    const QByteArray &json = document(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<AppSnapshot> doomed = SnapshotJson::read(json).value();
        state.ResumeTiming();
        doomed.reset();
    }
}

// What the dashboard does: the first four entries of every section.
void BM_DashboardPreviews(benchmark::State &state)
{
    const AppSnapshot &from = snapshot(state.range(0));
    for (auto _ : state) {
        for (AppSection section : AppSection::allCases())
            benchmark::DoNotOptimize(section.items(from, 4));
    }
}

// Throughput is reckoned in the whole process's processor time: the client's
// reader reads a large document on two threads, and both threads' work
// counts, while waiting for a core on a busy machine is nobody's work.
void sizes(benchmark::internal::Benchmark *b)
{
    b->Arg(1'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
}

} // namespace

BENCHMARK(BM_SimdjsonDom)->Apply(sizes);
BENCHMARK(BM_SimdjsonDomReused)->Apply(sizes);
BENCHMARK(BM_Reader)->Apply(sizes);
BENCHMARK(BM_OnDemand)->Apply(sizes);
BENCHMARK(BM_QJsonDocument)->Apply(sizes);
BENCHMARK(BM_SectionItems)->Apply(sizes);
BENCHMARK(BM_DashboardPreviews)->Apply(sizes);
// Each iteration reads a whole snapshot untimed to have one to free; a fixed
// count keeps that from running for minutes now that freeing is quick.
BENCHMARK(BM_ReleaseSnapshot)->Apply(sizes)->Iterations(10);

BENCHMARK_MAIN();
