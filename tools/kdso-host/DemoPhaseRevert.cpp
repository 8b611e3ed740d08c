// The revert phase: after the backup the demo changes a LUN, a volume's file and a single file,
// then reverts the LUN and the volume (kdso_revertSnaps) and the single file
// (kdso_fileRevert), and shows that each holds what the backup saved.
#include "DemoJob.h"
#include "DemoPhases.h"

#include "sim/Find.h"
#include "sim/World.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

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

// An item whose snapshot the array holds, and the data of it the demo watches.
struct Pick {
    hostsim::SnapItem *item = nullptr;
    Watched watched;
};

// The first item (last when fromEnd) not yet taken whose snapshot the array holds and whose
// LUN (wantLun) or volume's first file is in the world.
Pick Choose(DemoJob &job, bool wantLun, bool fromEnd, const std::vector<Pick> &taken) {
    std::vector<hostsim::SnapItem *> items = job.WithSnapshot(job.Items(false));
    if (fromEnd)
        std::reverse(items.begin(), items.end());
    sim::Lock lock(sim::WorldMutex());
    for (hostsim::SnapItem *item : items) {
        const bool used =
            std::any_of(taken.begin(), taken.end(), [&](const Pick &p) { return p.item == item; });
        const std::vector<std::string> where = DemoJob::Location(*item);
        if (used || where.size() != 4)
            continue;
        // Only an item whose snapshot the array holds can be reverted.
        sim::Vserver *unit = sim::FindSystem(sim::TheWorld(), where[0]);
        sim::Volume *volume = unit ? sim::FindVolume(*unit, where[1]) : nullptr;
        if (!volume || !sim::FindSnapshot(*volume, where[2]))
            continue;
        if (wantLun && sim::FindLun(*unit, where[3]))
            return {item, {"LUN " + where[0] + ":" + where[3], where[0], "", where[3], ""}};
        if (!wantLun && !volume->files.empty() && !sim::FindLun(*unit, where[3])) {
            const std::string &file = volume->files.begin()->first;
            return {item,
                    {"volume " + where[0] + ":" + where[1] + ", " + file, where[0], where[1], file,
                     ""}};
        }
    }
    return Pick();
}

PhaseItem Outcome(const Watched &w) {
    PhaseItem line;
    line.name = w.label;
    const std::string now = Contents(w);
    // Contents may be large: a short piece and the size say enough.
    line.detail = now == w.saved
                      ? "holds the backed-up " + ShortPiece(now) + " again"
                      : "holds " + ShortPiece(now) + ", not the backed-up " + ShortPiece(w.saved);
    return line;
}

int Revert(DemoJob &job, const PluginLibrary &plugin, PhaseResult &result) {
    std::vector<Pick> picks;
    picks.push_back(Choose(job, true, false, picks));
    picks.push_back(Choose(job, false, false, picks));
    Pick file = Choose(job, false, true, picks);
    if (file.item)
        file.watched.label =
            "file " + file.watched.system + ":" + file.watched.volume + file.watched.path;
    std::vector<hostsim::SnapItem *> batch;
    std::vector<Watched *> reverted;
    for (Pick &pick : picks)
        if (pick.item) {
            batch.push_back(pick.item);
            reverted.push_back(&pick.watched);
        }
    if (batch.empty() && !file.item) {
        result.items.push_back(NoteLine("-", "no snapped LUN or file of the job to revert"));
        return 0;
    }
    for (Watched *w : reverted) {
        w->saved = Contents(*w);
        Contents(*w, "changed after the backup");
    }
    if (file.item) {
        file.watched.saved = Contents(file.watched);
        Contents(file.watched, "changed after the backup");
    }

    int code = batch.empty() ? 0 : job.RunBatch(plugin, "kdso_revertSnaps", batch, result);
    for (std::size_t i = 0; i < result.items.size() && i < reverted.size(); ++i) {
        const PhaseItem outcome = Outcome(*reverted[i]);
        result.items[i].detail = outcome.name + ": " + outcome.detail;
    }
    if (!file.item)
        return code;

    std::string relative = file.watched.path.substr(file.watched.path.find_first_not_of('/'));
    std::vector<char> name(relative.begin(), relative.end());
    name.push_back('\0');
    char *names[] = {name.data()};
    std::int32_t status[] = {-1};
    const auto fileRevert = plugin.Function<FileRevertEntryPoint>("kdso_fileRevert");
    result.called = result.called || fileRevert;
    const int fileCode = fileRevert ? fileRevert(file.item, names, status, 1, &job.Util()) : 1;
    if (code == 0)
        code = fileCode;
    PhaseItem line = Outcome(file.watched);
    line.detail = line.name + ": " + line.detail;
    line.name = "kdso_fileRevert " + relative;
    line.state = status[0];
    line.stateName = status[0] == 0 ? "file restored" : "file not restored";
    if (status[0] != 0) {
        // The file's reason is the item's: kdso_fileRevert sets it there.
        line.undone = true;
        line.errorCode = file.item->ErrorCode();
        line.errorText = file.item->ErrorText();
    }
    result.items.push_back(line);
    return code;
}

const DemoPhaseRegistrar revert("revert", Revert);

} // namespace
