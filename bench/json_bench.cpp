// Parse and write throughput of kdjson next to nlohmann-json and rapidjson, on documents
// of the shapes the plug-in reads: replication relationship records, SVM mappings, LUN
// map-info, and a 1 MB list of such records. Every measurement is repeated, the repetitions
// of all benchmarks interleaved in random order; prints MB/s (of the input document) per
// library and the ratio of kdjson to each peer, for the median run and for the fastest one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "json/kdjson.h"

namespace {

std::string uuid(unsigned n) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08x-%04x-11ee-9d1a-%012x", n * 2654435761u, n % 65536,
                  n * 40503u);
    return buf;
}

std::string relationship(unsigned n) {
    const std::string id = std::to_string(n);
    return "{\"ReplicaGroupId\": " + std::to_string(1000 + n) + ", \"GroupId\": \"" + uuid(n) +
           "\", \"GroupType\": " + std::to_string(n % 2 ? 3 : 1) +
           ", \"Flags\": " + std::to_string((n % 3) * 64) +
           ", \"SrcEnitty\": {\"ArrayNum\": " + std::to_string(4 + n % 5) +
           ", \"EntityName\": \"svm_prod_" + std::to_string(n % 7) + ":vol_data_" + id +
           "\", \"EntityId\": \"" + uuid(n + 7) +
           "\", \"Flags\": 0}, \"TgtEntity\": {\"ArrayNum\": " + std::to_string(20 + n % 3) +
           ", \"EntityName\": \"svm_dr_" + std::to_string(n % 3) + ":vol_data_" + id +
           "_dst\", \"EntityId\": \"" + uuid(n + 13) + "\", \"Flags\": 2}}";
}

std::string svm_mapping(unsigned n) {
    return "{\"SrcArrayNum\": " + std::to_string(4 + n) +
           ", \"TgtArrayNum\": " + std::to_string(20 + n) +
           ", \"Flags\": 0, \"ReplicaPairId\": " + std::to_string(300 + n) +
           ", \"ArchGroupCopyId\": " + std::to_string(9 + n % 4) +
           ", \"SrcArrayName\": \"svm_prod_" + std::to_string(n) +
           "\", \"TgtArrayName\": \"svm_dr_" + std::to_string(n) + "\", \"SrcArrayUUID\": \"" +
           uuid(n + 101) + "\", \"TgtArrayUUID\": \"" + uuid(n + 202) + "\"}";
}

std::string host_entry(unsigned n) {
    std::string endpoints;
    for (unsigned e = 0; e < 4; ++e) {
        endpoints += e ? ", " : "";
        endpoints += n % 2 ? "{\"endpoint\": \"iqn.1994-05.com.redhat:host" + std::to_string(n) +
                                 "-" + std::to_string(e) + "\"}"
                           : "{\"endpoint\": \"21:00:00:24:ff:4c:" + std::to_string(10 + n) + ":" +
                                 std::to_string(20 + e) + "\"}";
    }
    return "{\"hostname\": \"apphost" + std::to_string(n) + ".example.com\", \"hostos\": \"" +
           (n % 2 ? "Red Hat Enterprise Linux 8.6" : "Windows Server 2019") +
           "\", \"protocol\": \"" + (n % 2 ? "3" : "4") + "\", \"endpoints\": [" + endpoints + "]}";
}

template <class Make> std::string list(unsigned count, Make make) {
    std::string out = "[";
    for (unsigned i = 0; i < count; ++i)
        out += (i ? ", " : "") + make(i);
    return out + "]";
}

struct Trees;

struct Document {
    std::string name;
    std::string text;
    bool object;                        // kdjson reads it with Object::parse, else Array::parse
    std::shared_ptr<const Trees> trees; // what the writers write
};

std::vector<Document> documents() {
    std::vector<Document> docs;
    docs.push_back({"relationships", list(16, relationship), false});
    docs.push_back({"svm_mappings", list(8, svm_mapping), false});
    docs.push_back({"lun_map_info", "{\"hosts\": " + list(4, host_entry) + "}", true});
    std::string big = "[";
    for (unsigned i = 0; big.size() < 1024 * 1024; ++i) {
        big += i ? ", " : "";
        big += i % 3 == 2 ? svm_mapping(i) : relationship(i);
    }
    docs.push_back({"records_1MB", big + "]", false});
    return docs;
}

void parse_kdjson(benchmark::State &state, const Document &doc) {
    for (auto _ : state) {
        if (doc.object) {
            kdjson::Object o;
            benchmark::DoNotOptimize(o.parse(doc.text));
        } else {
            kdjson::Array a;
            benchmark::DoNotOptimize(a.parse(doc.text));
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.text.size()));
}

void parse_nlohmann(benchmark::State &state, const Document &doc) {
    for (auto _ : state) {
        auto j = nlohmann::json::parse(doc.text);
        benchmark::DoNotOptimize(j);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.text.size()));
}

void parse_rapidjson(benchmark::State &state, const Document &doc) {
    for (auto _ : state) {
        rapidjson::Document d;
        d.Parse(doc.text.c_str(), doc.text.size());
        benchmark::DoNotOptimize(d.HasParseError());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.text.size()));
}

// A document read with kdjson, as the object or the array it is.
struct Parsed {
    explicit Parsed(const Document &doc) : is_object(doc.object) {
        const bool ok = is_object ? object.parse(doc.text) : array.parse(doc.text);
        if (!ok)
            std::abort();
    }
    bool is_object;
    kdjson::Object object;
    kdjson::Array array;
};

// The document as each library holds it, for the writers. All of them are parsed once at
// the start, before any measurement, so that every library's tree lies in memory as a
// fresh parse lays it out, whatever benchmark ran before (a tree built right after
// another library's parse loops would sit in that library's freed memory).
struct Trees {
    explicit Trees(const Document &doc) : kdjson(doc), nlohmann(nlohmann::json::parse(doc.text)) {
        rapidjson.Parse(doc.text.c_str(), doc.text.size());
        if (rapidjson.HasParseError())
            std::abort();
    }
    Parsed kdjson;
    nlohmann::json nlohmann;
    rapidjson::Document rapidjson;
};

void write_kdjson(benchmark::State &state, const Document &doc) {
    const Parsed &parsed = doc.trees->kdjson;
    for (auto _ : state) {
        std::ostringstream os;
        if (parsed.is_object)
            os << parsed.object;
        else
            os << parsed.array;
        benchmark::DoNotOptimize(os.str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.text.size()));
}

void write_indented_kdjson(benchmark::State &state, const Document &doc) {
    const Parsed &parsed = doc.trees->kdjson;
    for (auto _ : state)
        benchmark::DoNotOptimize(parsed.is_object ? parsed.object.json() : parsed.array.json());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.text.size()));
}

void write_nlohmann(benchmark::State &state, const Document &doc) {
    const nlohmann::json &j = doc.trees->nlohmann;
    for (auto _ : state)
        benchmark::DoNotOptimize(j.dump());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.text.size()));
}

void write_indented_nlohmann(benchmark::State &state, const Document &doc) {
    const nlohmann::json &j = doc.trees->nlohmann;
    for (auto _ : state)
        benchmark::DoNotOptimize(j.dump(1, '\t'));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.text.size()));
}

void write_rapidjson(benchmark::State &state, const Document &doc) {
    const rapidjson::Document &d = doc.trees->rapidjson;
    for (auto _ : state) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        d.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetString());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.text.size()));
}

// Collects, per benchmark name, the MB/s of the median run and of the fastest run (the
// minimum time), while the console reporter prints as usual. Without repetitions the single
// run counts as both.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    explicit RatioReporter(const std::vector<Document> &docs) {
        for (const Document &doc : docs)
            bytes_[doc.name] = static_cast<double>(doc.text.size());
    }

    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            const std::string name = run.run_name.function_name;
            const double seconds = run.GetAdjustedRealTime() / 1e9; // per iteration
            const double mb_per_s = seconds > 0 ? bytes_of(name) / seconds / 1e6 : 0;
            if (run.run_type == Run::RT_Iteration && run.repetitions <= 1) {
                median_[name] = mb_per_s;
                fastest_[name] = mb_per_s;
            } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                median_[name] = mb_per_s;
            } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min") {
                fastest_[name] = mb_per_s;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void print_ratios(const std::vector<Document> &docs) const {
        print_table("median run", median_, docs);
        print_table("fastest run (minimum time)", fastest_, docs);
        std::printf("(MB/s of the input document; ratios are kdjson / peer)\n");
    }

  private:
    typedef std::map<std::string, double> Rates;

    // The document's size, from a name "<operation>/<document>/<library>".
    double bytes_of(const std::string &name) const {
        const std::size_t first = name.find('/');
        const std::size_t second = name.find('/', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            return 0;
        auto it = bytes_.find(name.substr(first + 1, second - first - 1));
        return it == bytes_.end() ? 0 : it->second;
    }

    static void print_table(const char *title, const Rates &rates,
                            const std::vector<Document> &docs) {
        std::printf("\n%s\n%-14s %-15s %10s %10s %10s %9s %9s\n", title, "document", "operation",
                    "kdjson", "nlohmann", "rapidjson", "/nlohmann", "/rapidjson");
        for (const Document &doc : docs) {
            for (const char *op : {"parse", "write", "write_indented"}) {
                const double k = get(rates, std::string(op) + "/" + doc.name + "/kdjson");
                const double n = get(rates, std::string(op) + "/" + doc.name + "/nlohmann");
                const double r = get(rates, std::string(op) + "/" + doc.name + "/rapidjson");
                std::printf("%-14s %-15s %10.1f %10.1f %10s %9s %9s\n", doc.name.c_str(), op, k, n,
                            number(r).c_str(), ratio(k, n).c_str(), ratio(k, r).c_str());
            }
        }
    }
    static std::string number(double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.1f", v);
        return v > 0 ? buf : "-";
    }
    static std::string ratio(double a, double b) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2fx", a / b);
        return b > 0 ? buf : "-";
    }
    static double get(const Rates &rates, const std::string &name) {
        auto it = rates.find(name);
        return it == rates.end() ? 0 : it->second;
    }

    std::map<std::string, double> bytes_;
    Rates median_;
    Rates fastest_;
};

// Every measurement is repeated; the minimum joins the median among the aggregates.
void repeat(benchmark::internal::Benchmark *b) {
    b->Repetitions(7)->ReportAggregatesOnly(true)->ComputeStatistics(
        "min", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); });
}

} // namespace

int main(int argc, char **argv) {
    std::vector<Document> docs = documents();
    for (Document &doc : docs)
        doc.trees = std::make_shared<const Trees>(doc);
    typedef void (*Function)(benchmark::State &, const Document &);
    const std::pair<const char *, Function> runs[] = {
        {"parse/%s/kdjson", parse_kdjson},
        {"parse/%s/nlohmann", parse_nlohmann},
        {"parse/%s/rapidjson", parse_rapidjson},
        {"write/%s/kdjson", write_kdjson},
        {"write/%s/nlohmann", write_nlohmann},
        {"write/%s/rapidjson", write_rapidjson},
        {"write_indented/%s/kdjson", write_indented_kdjson},
        {"write_indented/%s/nlohmann", write_indented_nlohmann},
    };
    for (const Document &doc : docs) {
        for (const auto &run : runs) {
            char name[128];
            std::snprintf(name, sizeof name, run.first, doc.name.c_str());
            repeat(benchmark::RegisterBenchmark(name, run.second, doc));
        }
    }
    // The repetitions of all benchmarks run in random order, so that the peers meet the same
    // conditions of a shared machine (other processes' load comes and goes).
    std::vector<char *> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter(docs);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios(docs);
    benchmark::Shutdown();
    return 0;
}
