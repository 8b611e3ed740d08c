// The revert phase: after the backup the demo changes a LUN, a volume's file and a single file,
// then reverts the LUN and the volume (kdso_revertSnaps) and the single file
// (kdso_fileRevert), and shows that each holds what the backup saved.
#include "DemoJob.h"
#include "DemoPhases.h"

#include "sim/Find.h"
#include "sim/World.h"

#include <cstdint>
#include <functional>

namespace {

typedef int (*FileRevertEntryPoint)(KDSO::SnapInfo *, char **, std::int32_t *, std::int16_t,
                                    KDSO::KDOSUtil *);

// One piece of data the demo changes and expects back.
struct Watched {
    std::string label;
    std::string system;
    std::string volume; // empty: a LUN at path
    std::string path;
    std::string saved;
};

// The data's text; edit (when given) replaces it first.
std::string Contents(const Watched &w, const char *edit = nullptr) {
    sim::Lock lock(sim::WorldMutex());
    sim::Vserver *unit = sim::FindSystem(sim::TheWorld(), w.system);
    if (!unit)
        return std::string();
    std::string *text = nullptr;
    if (w.volume.empty()) {
        sim::Lun *lun = sim::FindLun(*unit, w.path);
        text = lun ? &lun->contents : nullptr;
    } else if (sim::Volume *volume = sim::FindVolume(*unit, w.volume)) {
        text = &volume->files[w.path];
    }
    if (!text)
        return std::string();
    if (edit)
        *text = edit;
    return *text;
}

// The item whose snapshot location names that path on that system.
hostsim::SnapItem *ItemFor(DemoJob &job, const std::string &system, const std::string &path) {
    for (hostsim::SnapItem *item : job.Items(false)) {
        const std::string where = item->Metadata(DemoJob::kSnapUuidMetadata).value_or("");
        if (where.rfind(system + "|", 0) == 0 && where.size() >= path.size() &&
            where.compare(where.size() - path.size(), path.size(), path) == 0)
            return item;
    }
    return nullptr;
}

PhaseItem Outcome(const Watched &w) {
    PhaseItem line;
    line.name = w.label;
    const std::string now = Contents(w);
    line.detail = now == w.saved ? "holds the backed-up \"" + now + "\" again"
                                 : "holds \"" + now + "\", not the backed-up \"" + w.saved + "\"";
    return line;
}

int Revert(DemoJob &job, const PluginLibrary &plugin, PhaseResult &result) {
    Watched lun{"LUN svm1:/vol/vol_lun/lun_db", "svm1", "", "/vol/vol_lun/lun_db", ""};
    Watched volume{"volume svm1:vol_nfs, /data/report.txt", "svm1", "vol_nfs", "/data/report.txt",
                   ""};
    Watched file{"file filer7:/vol/vol7b/home/readme.txt", "filer7", "vol7b", "/home/readme.txt",
                 ""};
    hostsim::SnapItem *lunItem = ItemFor(job, "svm1", lun.path);
    hostsim::SnapItem *volumeItem = ItemFor(job, "svm1", "|/vol/vol_nfs");
    hostsim::SnapItem *fileItem = ItemFor(job, "filer7", "|/vol/vol7b");
    if (!lunItem || !volumeItem || !fileItem)
        return 1;
    for (Watched *w : {&lun, &volume, &file}) {
        w->saved = Contents(*w);
        Contents(*w, "changed after the backup");
    }

    int code = job.RunBatch(plugin, "kdso_revertSnaps", {lunItem, volumeItem}, result);

    char name[] = "home/readme.txt";
    char *names[] = {name};
    std::int32_t status[] = {-1};
    const auto fileRevert = plugin.Function<FileRevertEntryPoint>("kdso_fileRevert");
    const int fileCode = fileRevert ? fileRevert(fileItem, names, status, 1, &job.Util()) : 1;
    if (code == 0)
        code = fileCode;

    const Watched *reverted[] = {&lun, &volume};
    for (std::size_t i = 0; i < result.items.size() && i < 2; ++i) {
        const PhaseItem outcome = Outcome(*reverted[i]);
        result.items[i].detail = outcome.name + ": " + outcome.detail;
    }
    PhaseItem line = Outcome(file);
    line.detail = line.name + ": " + line.detail;
    line.name = "kdso_fileRevert " + std::string(name);
    line.state = status[0];
    result.items.push_back(line);
    return code;
}

const DemoPhaseRegistrar revert("revert", Revert);

} // namespace
