// Processor identification and core counting. The processor's identification
// instruction (x86 CPUID) gives the vendor, family and model, reduced to a
// processor id from which the system environment derives its processor class,
// and the fused multiply-add flag. The core counting pins the calling thread
// to each processor in turn and reads its APIC id; nothing here fails.
#ifndef ZOLMA_CPUB_CPUINFO_H
#define ZOLMA_CPUB_CPUINFO_H

#include <cstdint>

struct sysenvt;

// Runs the identification instruction for one leaf (and subleaf).
void cpuid_leaf(uint32_t leaf, uint32_t *eax, uint32_t *ebx, uint32_t *ecx, uint32_t *edx);
void cpuid_leafsub(uint32_t leaf, uint32_t subleaf, uint32_t *eax, uint32_t *ebx, uint32_t *ecx,
                   uint32_t *edx);

// A source of identification results: the instruction itself, or a stand-in
// that describes another processor. regs receives eax, ebx, ecx, edx.
typedef void (*cpuid_source)(uint32_t leaf, uint32_t subleaf, uint32_t regs[4]);
void cpuid_instruction(uint32_t leaf, uint32_t subleaf, uint32_t regs[4]);

// Identification snapshot: read at the first query of one identification run
// and reused by the later queries of that run.
struct cpusnapshott {
  int32_t filled;
  cpuid_source source;       // none means the instruction
  char vendor[13];           // leaf 0 EBX, EDX, ECX
  uint32_t maxbasic;         // leaf 0 EAX
  uint32_t signature;        // leaf 1 EAX
  uint32_t features_ebx;     // leaf 1 EBX (APIC id, logical processors)
  uint32_t features_ecx;     // leaf 1 ECX
  uint32_t features_edx;     // leaf 1 EDX
  uint32_t maxextended;      // leaf 0x80000000 EAX
  uint32_t extfeatures_edx;  // leaf 0x80000001 EDX
  char brand[49];            // leaves 0x80000002..4
  uint32_t ext5[4];          // leaf 0x80000005
  uint32_t ext6[4];          // leaf 0x80000006
};

enum cpuinfo_querykind {
  CPUINFO_VENDOR = 0,    // 0 unknown, 1 AMD, 2 Intel
  CPUINFO_TYPECODE = 1,  // processor type code (0..29)
  CPUINFO_FMA = 2,       // leaf 1 ECX bit 12
  CPUINFO_FAMILY = 3,
  CPUINFO_MODEL = 4,
};

enum { CPUINFO_VENDOR_UNKNOWN = 0, CPUINFO_VENDOR_AMD = 1, CPUINFO_VENDOR_INTEL = 2 };

// Processor record: the result of the identification.
struct cpurecordt {
  int32_t processorid;  // 0 when unknown
  int32_t fma;          // 1 when FMA3 is available
};

// Answers one question from the snapshot, reading it first when it is empty.
int32_t cpuinfo_query(int32_t kind, cpusnapshott *snapshot);
// Type code from vendor, family and model (the reduction table).
int32_t cpuinfo_typecode(int32_t vendor, uint32_t family, uint32_t model);
// Processor id of a type code; 0 for code 0 and codes above 29.
int32_t cpuinfo_processorid(int32_t typecode);

// Processor class of a processor id: 10, 100, 110, 120, 1000 or 1005. The
// math environment binds its kernels by it.
int32_t cpuinfo_processorclass(int32_t processorid);

void cpuinfo_identify(cpurecordt *record);
void cpuinfo_identifyfrom(cpuid_source source, cpurecordt *record);

// Counts logical processors, physical cores and packages of the processors
// the calling thread may use. The thread is pinned to each processor while
// the count runs and set back to its mask before the call returns.
void cpuinfo_countcores(sysenvt *env, uint32_t *logical, uint32_t *cores, uint32_t *packages);
void cpuinfo_countcoresfrom(cpuid_source source, uint32_t *logical, uint32_t *cores,
                            uint32_t *packages);

uint32_t cpuinfo_lppackage();
uint32_t cpuinfo_corespackage();

// Core and package keys of visited processors: from each 8-bit APIC id, with
// L logical processors and N cores per package, the number of distinct core
// and package keys.
void cpuinfo_countapic(const uint8_t *apic, int32_t count, uint32_t lppackage,
                       uint32_t corespackage, uint32_t *cores, uint32_t *packages);

#endif
