// A parameter record over a fresh environment's metadata, with a reporter
// that keeps every report it receives.
#ifndef ZOLMA_TESTS_PARAM_FIXTURE_H
#define ZOLMA_TESTS_PARAM_FIXTURE_H

#include "cpub/sysenv.h"
#include "zolma/zolmaparam.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Holds its own std::string copies, so a test can read a report after the hook has returned.
struct Report {
  int32_t code;
  int64_t number;
  std::string text, name, word;
};

class ParamRecord : public ::testing::Test {
protected:
  void SetUp() override
  {
    env = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(env, nullptr);
    meta = new zolmaparam_meta;
    // The environment comes first because the metadata is filled from it, and the record needs
    // both.
    ASSERT_EQ(zolmaparam_meta_fill(meta, env), 0);
    zolmaparam_init(&p, env, meta);
    zolmaparam_sethooks(&p, &ParamRecord::record, this, nullptr);
    ASSERT_EQ(zolmaparam_reset(&p), 0);
    reports.clear();
  }

  void TearDown() override
  {
    // Teardown runs in reverse: the record goes before its metadata, and the environment, which
    // zolmaparam_meta_free still needs, goes last.
    zolmaparam_destroy(&p);
    zolmaparam_meta_free(meta, env);
    delete meta;
    EXPECT_EQ(sysenv_destroy(&env), 0);
  }

  // The one report expected since the last call, then forgotten.
  Report takeone()
  {
    EXPECT_EQ(reports.size(), 1u);
    // Calling back() on an empty vector is undefined, so a missing report yields a blank one.
    Report r = reports.empty() ? Report{0, 0, "", "", ""} : reports.back();
    reports.clear();
    return r;
  }

  static int32_t record(void *handle, const zolmaparam_report *r)
  {
    auto *self = static_cast<ParamRecord *>(handle);
    self->reports.push_back({r->code, r->number, r->text, r->name, r->word});
    // Warning 66 returns 0, while an error such as 1216 returns its own code.
    return r->code < 1000 ? 0 : r->code;
  }

  sysenvt *env = nullptr;
  zolmaparam_meta *meta = nullptr;
  zolmaparamt p{};
  std::vector<Report> reports;
};

#endif
