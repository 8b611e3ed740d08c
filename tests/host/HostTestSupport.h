// Fixture of the tests of the plug-in's host helpers: a fresh world, one item and the job's
// utility object.
#pragma once
#include "hostsim/ArrayManagement.h"
#include "hostsim/OSUtil.h"
#include "hostsim/SnapItem.h"
#include "kd/EvDebug.h"
#include "sim/World.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// An array-management entry with a login.
inline sim::RegisteredArray Entry(const std::string &name, const std::string &user,
                                  const std::string &password, int controlHostId) {
    sim::RegisteredArray entry;
    entry.name = name;
    entry.userName = user;
    entry.password = password;
    entry.controlHostId = controlHostId;
    return entry;
}

class HostFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        sim::ResetWorld();
        kdlog::ClearCapture();
    }

    // The item's log lines with this tag.
    std::vector<hostsim::LogLine> LogsTagged(const std::string &tag) const {
        std::vector<hostsim::LogLine> found;
        for (const hostsim::LogLine &line : item.Logs())
            if (line.tag == tag)
                found.push_back(line);
        return found;
    }

    void SetMetadata(int type, std::vector<std::string> parts) {
        item.Update([&](hostsim::ItemData &d) { d.metadata[type] = parts; });
    }

    hostsim::SnapItem item;
    hostsim::OSUtil util{42};
};
