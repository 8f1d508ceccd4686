// Processor identification and core counting.
//
// Identification reduces the vendor text and the family and model of leaf 1
// to a type code and then to a processor id (0 when unknown). Core counting
// answers how many physical cores the calling thread may use: on AMD from the
// extended leaves, on Intel by pinning the thread to each processor and
// counting distinct core and package parts of the APIC ids. When the thread's
// affinity mask is narrower than the set of online processors (taskset, a
// container's cpuset) the processors of the mask are counted as they are.
// Nothing here fails: unknown processors give id 0 and counts of 1.
#include "cpub/cpuinfo.h"

#include <cpuid.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

void cpuid_leafsub(uint32_t leaf, uint32_t subleaf, uint32_t *eax, uint32_t *ebx, uint32_t *ecx,
                   uint32_t *edx)
{
  unsigned a = 0, b = 0, c = 0, d = 0;
  __cpuid_count(leaf, subleaf, a, b, c, d);
  *eax = a;
  *ebx = b;
  *ecx = c;
  *edx = d;
}

void cpuid_leaf(uint32_t leaf, uint32_t *eax, uint32_t *ebx, uint32_t *ecx, uint32_t *edx)
{
  cpuid_leafsub(leaf, 0, eax, ebx, ecx, edx);
}

void cpuid_instruction(uint32_t leaf, uint32_t subleaf, uint32_t regs[4])
{
  cpuid_leafsub(leaf, subleaf, &regs[0], &regs[1], &regs[2], &regs[3]);
}

namespace {

constexpr uint32_t kExtBase = 0x80000000u;

void read_leaf(cpuid_source source, uint32_t leaf, uint32_t subleaf, uint32_t regs[4])
{
  (source ? source : cpuid_instruction)(leaf, subleaf, regs);
}

void fill_snapshot(cpusnapshott *s)
{
  cpuid_source src = s->source;
  uint32_t r[4];
  read_leaf(src, 0, 0, r);
  s->maxbasic = r[0];
  std::memcpy(s->vendor + 0, &r[1], 4);
  std::memcpy(s->vendor + 4, &r[3], 4);
  std::memcpy(s->vendor + 8, &r[2], 4);
  s->vendor[12] = '\0';
  if (s->maxbasic >= 1) {
    read_leaf(src, 1, 0, r);
    s->signature = r[0];
    s->features_ebx = r[1];
    s->features_ecx = r[2];
    s->features_edx = r[3];
  }
  read_leaf(src, kExtBase, 0, r);
  s->maxextended = r[0];
  if (s->maxextended >= kExtBase + 1) {
    read_leaf(src, kExtBase + 1, 0, r);
    s->extfeatures_edx = r[3];
  }
  if (s->maxextended >= kExtBase + 4) {
    for (uint32_t i = 0; i < 3; ++i) {
      read_leaf(src, kExtBase + 2 + i, 0, r);
      std::memcpy(s->brand + 16 * i, r, 16);
    }
  }
  s->brand[48] = '\0';
  if (s->maxextended >= kExtBase + 5) read_leaf(src, kExtBase + 5, 0, s->ext5);
  if (s->maxextended >= kExtBase + 6) read_leaf(src, kExtBase + 6, 0, s->ext6);
  s->filled = 1;
}

int32_t vendor_code(const char *vendor)
{
  if (std::strcmp(vendor, "AuthenticAMD") == 0) return CPUINFO_VENDOR_AMD;
  if (std::strcmp(vendor, "GenuineIntel") == 0) return CPUINFO_VENDOR_INTEL;
  return CPUINFO_VENDOR_UNKNOWN;
}

uint32_t family_of(uint32_t signature)
{
  return ((signature >> 8) & 0xF) + ((signature >> 20) & 0xFF);
}

uint32_t model_of(uint32_t signature)
{
  return ((signature >> 16) & 0xF) * 16 + ((signature >> 4) & 0xF);
}

int32_t intel_family6(uint32_t model)
{
  switch (model) {
  case 1: return 19;
  case 3: case 5: return 20;
  case 6: return 21;
  case 7: case 8: case 10: case 11: return 22;
  case 9: case 13: return 24;
  case 78: case 85: case 94: return 26;
  case 61: case 71: case 79: case 86: return 27;
  case 60: case 63: case 69: case 70: return 28;
  case 62: return 29;
  default: return 23;
  }
}

bool hyperthreading(const cpusnapshott &s)
{
  return s.maxbasic != 0 && ((s.features_edx >> 28) & 1) != 0;
}

uint32_t lppackage_of(const cpusnapshott &s)
{
  if (!hyperthreading(s)) return 1;
  return (s.features_ebx >> 16) & 0xFF;
}

uint32_t corespackage_of(const cpusnapshott &s)
{
  if (!hyperthreading(s) || s.maxbasic < 4) return 1;
  uint32_t r[4];
  read_leaf(s.source, 4, 0, r);
  return ((r[0] >> 26) & 0x3F) + 1;
}

// Number of bits of x - 1; 0 for x <= 1.
uint32_t field_width(uint32_t x)
{
  uint32_t w = 0;
  for (uint32_t v = x > 1 ? x - 1 : 0; v != 0; v >>= 1) ++w;
  return w;
}

// Distinct core and package keys of the visited processors (8-bit values).
struct apickeys {
  uint64_t core[4] = {0, 0, 0, 0};
  uint64_t package[4] = {0, 0, 0, 0};
  uint32_t packagemask, coremask;

  apickeys(uint32_t lppackage, uint32_t corespackage)
  {
    uint32_t threads = corespackage ? lppackage / corespackage : 0;
    uint32_t ws = field_width(threads), wn = field_width(corespackage);
    uint32_t wp = field_width(lppackage);
    packagemask = (0xFFu << wp) & 0xFF;
    coremask = ((0xFFu << ws) ^ (0xFFu << (ws + wn))) & 0xFF;
  }
  void add(uint8_t apic)
  {
    uint32_t c = (apic & packagemask) | (apic & coremask), p = apic & packagemask;
    core[c >> 6] |= uint64_t{1} << (c & 63);
    package[p >> 6] |= uint64_t{1} << (p & 63);
  }
  static uint32_t count(const uint64_t bits[4])
  {
    uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n += static_cast<uint32_t>(__builtin_popcountll(bits[i]));
    return n;
  }
};

void count_amd(const cpusnapshott &s, uint32_t *logical, uint32_t *cores)
{
  uint32_t e = s.maxextended & 0xFFFF;
  bool ht = hyperthreading(s);
  if (e < 8) {
    if (ht) {
      *logical = 2;
      *cores = 1;
    }
    return;
  }
  uint32_t r[4];
  read_leaf(s.source, kExtBase + 8, 0, r);
  *logical = (r[2] & 0xFF) + 1;
  uint32_t perCore = ht ? 2 : 1;
  if (e >= 0x1E) {
    read_leaf(s.source, kExtBase + 0x1E, 0, r);
    perCore = ((r[1] >> 8) & 0xFF) + 1;
  }
  *cores = *logical / perCore;
}

// Pins the calling thread to each processor of the mask, reads its APIC id
// and counts distinct core and package keys; the mask is restored afterwards.
void count_intel(const cpusnapshott &s, const cpu_set_t &mask, uint32_t *logical,
                 uint32_t *cores, uint32_t *packages)
{
  apickeys keys(lppackage_of(s), corespackage_of(s));
  uint32_t visited = 0;
  pthread_t self = pthread_self();
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &mask)) continue;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    if (pthread_setaffinity_np(self, sizeof one, &one) != 0) continue;
    sched_yield();
    uint32_t r[4];
    read_leaf(s.source, 1, 0, r);
    keys.add(static_cast<uint8_t>(r[1] >> 24));
    ++visited;
  }
  pthread_setaffinity_np(self, sizeof mask, &mask);
  sched_yield();
  if (visited > 0) *logical = visited;
  if (visited >= 2) {
    *cores = apickeys::count(keys.core);
    *packages = apickeys::count(keys.package);
  }
}

}  // namespace

int32_t cpuinfo_typecode(int32_t vendor, uint32_t family, uint32_t model)
{
  if (vendor == CPUINFO_VENDOR_INTEL) {
    static const int32_t family4[9] = {10, 10, 11, 12, 13, 14, 0, 15, 16};
    if (family == 4) return model <= 8 ? family4[model] : 0;
    if (family == 5) return (model >= 1 && model <= 3) ? 17 : 18;
    if (family == 6) return intel_family6(model);
    return 23;
  }
  if (vendor == CPUINFO_VENDOR_AMD) {
    if (family == 6) return 6;
    if (family == 15) return 7;
    if (family >= 23 && family <= 25) return 8;
    return 9;
  }
  return 0;
}

int32_t cpuinfo_processorid(int32_t typecode)
{
  static const int32_t ids[30] = {0,  100, 100, 100, 100, 100, 102, 103, 104, 105,
                                  1,  1,   1,   1,   1,   1,   1,   2,   2,   2,
                                  3,  4,   4,   5,   6,   8,   9,   11,  10,  12};
  if (typecode < 0 || typecode > 29) return 0;
  return ids[typecode];
}

int32_t cpuinfo_processorclass(int32_t processorid)
{
  switch (processorid) {
  case 9: return 110;
  case 10: return 100;
  case 11: return 120;
  case 104: return 1000;
  case 105: return 1005;
  default: return 10;
  }
}

int32_t cpuinfo_query(int32_t kind, cpusnapshott *snapshot)
{
  if (!snapshot->filled) fill_snapshot(snapshot);
  const cpusnapshott &s = *snapshot;
  switch (kind) {
  case CPUINFO_VENDOR: return vendor_code(s.vendor);
  case CPUINFO_TYPECODE:
    return cpuinfo_typecode(vendor_code(s.vendor), family_of(s.signature), model_of(s.signature));
  case CPUINFO_FMA: return static_cast<int32_t>((s.features_ecx >> 12) & 1);
  case CPUINFO_FAMILY: return static_cast<int32_t>(family_of(s.signature));
  case CPUINFO_MODEL: return static_cast<int32_t>(model_of(s.signature));
  default: return 0;
  }
}

void cpuinfo_identifyfrom(cpuid_source source, cpurecordt *record)
{
  cpusnapshott snapshot{};
  snapshot.source = source;
  record->processorid = cpuinfo_processorid(cpuinfo_query(CPUINFO_TYPECODE, &snapshot));
  record->fma = cpuinfo_query(CPUINFO_FMA, &snapshot);
}

void cpuinfo_identify(cpurecordt *record) { cpuinfo_identifyfrom(nullptr, record); }

uint32_t cpuinfo_lppackage()
{
  cpusnapshott s{};
  fill_snapshot(&s);
  return lppackage_of(s);
}

uint32_t cpuinfo_corespackage()
{
  cpusnapshott s{};
  fill_snapshot(&s);
  return corespackage_of(s);
}

void cpuinfo_countapic(const uint8_t *apic, int32_t count, uint32_t lppackage,
                       uint32_t corespackage, uint32_t *cores, uint32_t *packages)
{
  apickeys keys(lppackage, corespackage);
  for (int32_t i = 0; i < count; ++i) keys.add(apic[i]);
  *cores = apickeys::count(keys.core);
  *packages = apickeys::count(keys.package);
}

void cpuinfo_countcoresfrom(cpuid_source source, uint32_t *logical, uint32_t *cores,
                            uint32_t *packages)
{
  *logical = 1;
  *cores = 1;
  *packages = 1;

  cpu_set_t mask;
  CPU_ZERO(&mask);
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  if (pthread_getaffinity_np(pthread_self(), sizeof mask, &mask) != 0) {
    // More processors than one mask describes: take the platform's count.
    if (online > 0) *logical = *cores = static_cast<uint32_t>(online);
    return;
  }
  int allowed = CPU_COUNT(&mask);
  if (online > 0 && allowed < online) {
    // The thread may use only part of the machine: each allowed processor
    // counts, so the work is spread over exactly what the mask permits.
    *logical = *cores = static_cast<uint32_t>(std::max(allowed, 1));
    return;
  }

  cpusnapshott s{};
  s.source = source;
  fill_snapshot(&s);
  int32_t vendor = vendor_code(s.vendor);
  if (vendor == CPUINFO_VENDOR_AMD)
    count_amd(s, logical, cores);
  else if (vendor == CPUINFO_VENDOR_INTEL)
    count_intel(s, mask, logical, cores, packages);
}

void cpuinfo_countcores(sysenvt *, uint32_t *logical, uint32_t *cores, uint32_t *packages)
{
  cpuinfo_countcoresfrom(nullptr, logical, cores, packages);
}
