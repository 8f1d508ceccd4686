/*
 * These tests feed processor identification and core counting from a scripted CPUID source instead
 * of the real instruction. A test fills the global g_cpu, and the code under test then reads it
 * back leaf by leaf through fake_source. Two tests at the end go through sysenv and the real
 * processor instead. The tests that count cores from the script first check that the process may
 * run on every online processor, and skip otherwise.
 */
#include "cpub/cpuinfo.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <vector>

#include "cpub/sysenv.h"

namespace {

// A described processor: the identification leaves a stand-in source gives.
struct fakecpu {
  const char *vendor = "GenuineIntel";
  uint32_t maxbasic = 4;
  uint32_t signature = 0;
  uint32_t ebx1 = 0, ecx1 = 0, edx1 = 0;
  uint32_t eax4 = 0;
  uint32_t maxextended = 0x80000008;
  uint32_t ecx8 = 0;
  uint32_t ebx1e = 0;
  bool apicfromcpu = false;  // leaf 1 EBX 24-31 = the processor running the call
};

// The source callback has no context argument, so the described processor has to be global. A test
// assigns a fresh fakecpu before setting fields, otherwise values from the test before would leak
// in.
fakecpu g_cpu;

// The subleaf is ignored, and a leaf without a case answers four zeros.
void fake_source(uint32_t leaf, uint32_t, uint32_t r[4])
{
  r[0] = r[1] = r[2] = r[3] = 0;
  switch (leaf) {
  case 0:
    r[0] = g_cpu.maxbasic;
    // CPUID spreads the vendor name over EBX, EDX, ECX in that order, so "GenuineIntel" goes out
    // as "Genu" in r[1], "ineI" in r[3] and "ntel" in r[2]. The name must have at least 12
    // characters.
    std::memcpy(&r[1], g_cpu.vendor + 0, 4);
    std::memcpy(&r[3], g_cpu.vendor + 4, 4);
    std::memcpy(&r[2], g_cpu.vendor + 8, 4);
    break;
  case 1:
    r[0] = g_cpu.signature;
    r[1] = g_cpu.ebx1;
    // Only the top byte is replaced, so the logical processor count in bits 16-23 of ebx1
    // survives. The id changes as the calling thread is moved from processor to processor.
    if (g_cpu.apicfromcpu) r[1] = (r[1] & 0x00FFFFFF) | (uint32_t(sched_getcpu()) << 24);
    r[2] = g_cpu.ecx1;
    r[3] = g_cpu.edx1;
    break;
  case 4: r[0] = g_cpu.eax4; break;
  case 0x80000000: r[0] = g_cpu.maxextended; break;
  case 0x80000008: r[2] = g_cpu.ecx8; break;
  case 0x8000001E: r[1] = g_cpu.ebx1e; break;
  default: break;
  }
}

// Builds leaf 1 EAX with stepping 0. Family 6, model 85 (0x55) gives 0x50650: the high model digit
// 5 at bit 16, family 6 at bit 8, the low digit 5 at bit 4. Family 25 does not fit in four bits,
// so it becomes base 15 plus extended 10.
uint32_t signature(uint32_t family, uint32_t model)
{
  uint32_t base = family > 15 ? 15 : family, extended = family - base;
  return (extended << 20) | ((model >> 4) << 16) | (base << 8) | ((model & 0xF) << 4);
}

// Overwrites g_cpu entirely, so a caller cannot preset other leaves.
int32_t class_of(const char *vendor, uint32_t family, uint32_t model)
{
  g_cpu = fakecpu{};
  g_cpu.vendor = vendor;
  g_cpu.signature = signature(family, model);
  cpurecordt record{};
  cpuinfo_identifyfrom(fake_source, &record);
  return cpuinfo_processorclass(record.processorid);
}

// A failing sched_getaffinity also answers false, which makes the callers skip rather than fail.
bool whole_machine_allowed()
{
  cpu_set_t mask;
  return sched_getaffinity(0, sizeof mask, &mask) == 0 &&
         CPU_COUNT(&mask) == sysconf(_SC_NPROCESSORS_ONLN);
}

}  // namespace

TEST(Cpuinfo, ProcessorClassFromVendorFamilyAndModel)
{
  struct row {
    const char *vendor;
    uint32_t family, model;
    int32_t processorclass;
  };
  // The last row repeats family 6, model 85 of the first under another vendor and expects 10
  // instead of 110, so the vendor has to take part in the choice.
  for (const row &r : std::vector<row>{{"GenuineIntel", 6, 85, 110},
                                       {"GenuineIntel", 6, 63, 100},
                                       {"GenuineIntel", 6, 79, 120},
                                       {"GenuineIntel", 6, 62, 10},
                                       {"GenuineIntel", 6, 42, 10},
                                       {"GenuineIntel", 4, 9, 10},
                                       {"AuthenticAMD", 25, 17, 1000},
                                       {"AuthenticAMD", 26, 0, 1005},
                                       {"AuthenticAMD", 15, 1, 10},
                                       {"CentaurHauls", 6, 85, 10}}) {
    EXPECT_EQ(class_of(r.vendor, r.family, r.model), r.processorclass)
        << r.vendor << " " << r.family << "/" << r.model;
  }
  EXPECT_EQ(cpuinfo_processorid(cpuinfo_typecode(CPUINFO_VENDOR_INTEL, 4, 0)), 1);
  EXPECT_EQ(cpuinfo_processorid(cpuinfo_typecode(CPUINFO_VENDOR_INTEL, 4, 6)), 0);
  EXPECT_EQ(cpuinfo_processorid(30), 0);
  EXPECT_EQ(cpuinfo_processorid(25), 8);

  g_cpu = fakecpu{};
  // Bit 12 of leaf 1 ECX is the FMA flag.
  g_cpu.ecx1 = 1u << 12;
  cpurecordt record{};
  cpuinfo_identifyfrom(fake_source, &record);
  EXPECT_EQ(record.fma, 1);
}

TEST(Cpuinfo, ApicKeysOfFourCoresWithTwoThreadsEach)
{
  const uint8_t apic[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  uint32_t cores = 0, packages = 0;
  // Eight logical processors over four cores leave two threads per core, so the lowest id bit
  // selects the thread. Ids 0 to 7 then give core keys 0 to 3 and a single package.
  cpuinfo_countapic(apic, 8, 8, 4, &cores, &packages);
  EXPECT_EQ(cores, 4u);
  EXPECT_EQ(packages, 1u);
  const uint8_t twopackages[4] = {0, 2, 16, 18};  // one thread of two cores in each
  // With 16 logical processors and 8 cores per package, bit 0 is the thread and bits 4 and up the
  // package. Ids 0, 2, 16, 18 give core keys 0, 1, 8, 9 and package keys 0, 0, 1, 1.
  cpuinfo_countapic(twopackages, 4, 16, 8, &cores, &packages);
  EXPECT_EQ(cores, 4u);
  EXPECT_EQ(packages, 2u);
}

TEST(Cpuinfo, AmdCountsFromExtendedLeaves)
{
  if (!whole_machine_allowed()) GTEST_SKIP() << "the process runs on part of the machine";
  uint32_t logical, cores, packages;
  g_cpu = fakecpu{};
  g_cpu.vendor = "AuthenticAMD";
  g_cpu.edx1 = 1u << 28;
  g_cpu.maxextended = 0x80000004;  // no leaf 0x80000008, hyper-threading set
  cpuinfo_countcoresfrom(fake_source, &logical, &cores, &packages);
  EXPECT_EQ(cores, 1u);
  EXPECT_EQ(logical, 2u);

  g_cpu.maxextended = 0x80000008;
  // The low byte of this leaf's ECX holds the thread count minus one, hence 16 logical processors.
  // Leaf 0x8000001E is still above maxextended, and the expected 8 cores correspond to two threads
  // each.
  g_cpu.ecx8 = 15;
  cpuinfo_countcoresfrom(fake_source, &logical, &cores, &packages);
  EXPECT_EQ(logical, 16u);
  EXPECT_EQ(cores, 8u);

  // Raising the maximum brings leaf 0x8000001E into reach; the other fields carry over from the
  // previous call. Its thread count per core now turns the same 16 logical processors into 16
  // cores.
  g_cpu.maxextended = 0x80000020;
  g_cpu.ebx1e = 0x0000;  // one thread per core
  cpuinfo_countcoresfrom(fake_source, &logical, &cores, &packages);
  EXPECT_EQ(cores, 16u);
  EXPECT_EQ(packages, 1u);
}

TEST(Cpuinfo, IntelCountVisitsEveryProcessorAndRestoresTheMask)
{
  if (!whole_machine_allowed()) GTEST_SKIP() << "the process runs on part of the machine";
  // Eight logical processors and four cores per package; the APIC id is the
  // number of the processor the thread was pinned to.
  g_cpu = fakecpu{};
  g_cpu.edx1 = 1u << 28;
  g_cpu.ebx1 = 8u << 16;
  // The field at bit 26 holds the core count minus one, so 3 means four cores.
  g_cpu.eax4 = 3u << 26;
  g_cpu.apicfromcpu = true;

  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  std::set<int> corekeys, packagekeys;
  for (int cpu = 0; cpu < 256; ++cpu) {
    if (!CPU_ISSET(cpu, &before)) continue;
    // Two threads per core drop one id bit and eight logical processors per package drop three.
    // Processor 10 belongs to core key 10 and package key 1, processor 5 to core key 4 and package
    // key 0.
    corekeys.insert(cpu & ~1);
    packagekeys.insert(cpu >> 3);
  }
  uint32_t logical = 0, cores = 0, packages = 0;
  cpuinfo_countcoresfrom(fake_source, &logical, &cores, &packages);
  EXPECT_EQ(logical, static_cast<uint32_t>(CPU_COUNT(&before)));
  if (CPU_COUNT(&before) >= 2) {
    EXPECT_EQ(cores, corekeys.size());
    EXPECT_EQ(packages, packagekeys.size());
  }
  // Counting moves the calling thread around, so a mask left narrowed would affect whatever this
  // process runs next.
  cpu_set_t after;
  ASSERT_EQ(sched_getaffinity(0, sizeof after, &after), 0);
  EXPECT_TRUE(CPU_EQUAL(&before, &after));
}

TEST(Cpuinfo, DetectedThreadCountIsPositiveAndWithinTheMachine)
{
  sysenvt *env = sysenv_create(1, 0, -1, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(env, nullptr);
  EXPECT_GE(sysenv_getnumthreads(env), 1);
  EXPECT_LE(sysenv_getnumthreads(env), sysconf(_SC_NPROCESSORS_ONLN));
  const sysenv_platform *p = nullptr;
  ASSERT_TRUE(sysenv_getplatforminfo(env, &p));
  cpurecordt record{};
  cpuinfo_identify(&record);
  EXPECT_EQ(p->processorclass, cpuinfo_processorclass(record.processorid));
  EXPECT_EQ(p->fma, record.fma);
  sysenv_destroy(&env);
}

TEST(Cpuinfo, NarrowedAffinityMaskCountsTheAllowedProcessors)
{
  cpu_set_t mask;
  ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
  std::vector<int> allowed;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &mask)) allowed.push_back(cpu);
  // Three out of at least four makes the child's mask a real narrowing.
  if (allowed.size() < 4) GTEST_SKIP() << "needs four processors";

  // In this style the child runs the test binary again and recomputes allowed itself. The parent's
  // mask is never touched, and status 100 marks a failed sched_setaffinity, which cannot be
  // mistaken for the expected 3.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In a child process: keep three of the allowed processors, detect, and
  // leave with the detected count as the exit status.
  EXPECT_EXIT(
      {
        cpu_set_t three;
        CPU_ZERO(&three);
        for (int i = 0; i < 3; ++i) CPU_SET(allowed[i], &three);
        if (sched_setaffinity(0, sizeof three, &three) != 0) _exit(100);
        sysenvt *env = sysenv_create(1, 0, -1, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
        _exit(sysenv_getnumthreads(env));
      },
      testing::ExitedWithCode(3), "");
}
