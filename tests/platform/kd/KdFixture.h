// A fresh world, log capture and event record for every test.
#pragma once
#include "kd/EvDebug.h"
#include "kd/EvEvent.h"
#include "sim/World.h"

#include <gtest/gtest.h>

class KdTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sim::ResetWorld();
        kdlog::SetLogFile(""); // keep test lines out of the shared log file
        kdlog::ClearCapture();
        kdevent::Clear();
    }
};
