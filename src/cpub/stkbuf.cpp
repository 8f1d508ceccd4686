// Stack buffer: LIFO scratch buffers carved from one arena. A push pads the
// arena position up to the requested alignment and records the buffer's
// address, size and padded size; a pop checks that the buffer given back is
// the top one and rewinds the arena by its padded size. The space check
// counts the alignment limit, not the requested alignment, so a push that
// passes it always fits whatever padding it needs.
#include "cpub/stkbuf.h"

#include "cpub/sysenv.h"


namespace {

void free_parts(stkbuft *sb)
{
  sysenvt *env = sb->env;
  SYSENV_FREE(env, sb->bufpadded);
  SYSENV_FREE(env, sb->bufsize);
  SYSENV_FREE(env, sb->checkid);
  SYSENV_FREE(env, sb->checklimit);
  SYSENV_FREE(env, sb->bufaddr);
  SYSENV_FREE(env, sb->arena);
  SYSENV_FREE(env, sb);
}

unsigned long long ull(int64_t v) { return static_cast<unsigned long long>(v); }

void check_size_limits(stkbuft *sb, const char *file, int line, int64_t size)
{
  for (int64_t k = sb->numchecks - 1; k >= 0; --k) {
    if (sb->checklimit[k] < size + sb->stackuse)
      sysenv_fatal(sb->env, file, line,
                   "Failed size check. numsizechecks: %d k: %d Checking id: %d stackuse: %llu "
                   "sizechecks: %llu size: %llu",
                   static_cast<int>(sb->numchecks), static_cast<int>(k), sb->checkid[k],
                   ull(sb->stackuse), ull(sb->checklimit[k]), ull(size));
  }
}

}  // namespace

stkbuft *stkbuf_create(sysenvt *env, int64_t maxbufs, int64_t extra, int64_t alignlimit,
                       int64_t maxchecks, int32_t option1, int32_t printlevel, int32_t option2,
                       int32_t separate)
{
  SYSENV_ASSERT(env, maxbufs >= 0 && extra >= 0 && alignlimit >= 0 && maxchecks >= 0);
  stkbuft *sb = SYSENV_CALLOC(env, 1, stkbuft);
  if (!sb) return nullptr;
  sb->env = env;
  sb->maxbufs = maxbufs;
  sb->alignlimit = alignlimit;
  sb->maxchecks = maxchecks;
  sb->arenasize = extra + maxbufs * alignlimit + 1;
  sb->option1 = option1;
  sb->printlevel = printlevel;
  sb->option2 = option2;
  sb->separate = separate;
  auto bufs = static_cast<size_t>(maxbufs + 1);
  auto checks = static_cast<size_t>(maxchecks + 1);
  sb->arena = SYSENV_ALLOC(env, static_cast<size_t>(sb->arenasize), char);
  sb->bufaddr = SYSENV_ALLOC(env, bufs, char *);
  sb->checklimit = SYSENV_ALLOC(env, checks, int64_t);
  sb->checkid = SYSENV_ALLOC(env, checks, int32_t);
  sb->bufsize = SYSENV_ALLOC(env, bufs, int64_t);
  sb->bufpadded = SYSENV_ALLOC(env, bufs, int64_t);
  if (!sb->arena || !sb->bufaddr || !sb->checklimit || !sb->checkid || !sb->bufsize ||
      !sb->bufpadded) {
    free_parts(sb);
    return nullptr;
  }
  return sb;
}

void stkbuf_destroy(stkbuft **stkbuf)
{
  if (!stkbuf || !*stkbuf) return;
  stkbuft *sb = *stkbuf;
  if (sb->numbufs != 0) sysenv_fatal(sb->env, __FILE__, __LINE__, "Buffers left");
  free_parts(sb);
  *stkbuf = nullptr;
}

void *stkbuf_push(stkbuft *sb, const char *file, int line, int64_t size, int64_t alignment)
{
  if (alignment > sb->alignlimit) sysenv_fatal(sb->env, file, line, "Incorrect alignment");
  check_size_limits(sb, file, line, size);
  int64_t freebytes = sb->arenasize - sb->arenapos;
  if (freebytes < size + sb->alignlimit)
    sysenv_fatal(sb->env, file, line, "Out of space in stack buffer %d %d",
                 static_cast<int>(size + sb->alignlimit), static_cast<int>(freebytes));
  // The per-buffer tables hold maxbufs + 1 entries; one more would overrun them.
  if (sb->numbufs > sb->maxbufs)
    sysenv_fatal(sb->env, file, line, "Too many buffers in stack buffer %d",
                 static_cast<int>(sb->numbufs));

  char *candidate = sb->arena + sb->arenapos;
  auto address = reinterpret_cast<uintptr_t>(candidate);
  int64_t padding = 0;
  if (alignment > 1 && address % static_cast<uintptr_t>(alignment) != 0)
    padding = alignment - static_cast<int64_t>(address % static_cast<uintptr_t>(alignment));

  char *buffer = candidate + padding;
  sb->arenapos += size + padding;
  sb->stackuse += size;
  sb->bufaddr[sb->numbufs] = buffer;
  sb->bufsize[sb->numbufs] = size;
  sb->bufpadded[sb->numbufs] = size + padding;
  ++sb->numbufs;
  return buffer;
}

void stkbuf_pop(stkbuft *sb, const char *file, int line, void **buffer)
{
  if (sb->numbufs <= 0) sysenv_fatal(sb->env, file, line, "numbufs<=0");
  int64_t top = sb->numbufs - 1;
  if (*buffer != sb->bufaddr[top])
    sysenv_fatal(sb->env, file, line, "buffer error -- expected: %p input: %p",
                 static_cast<void *>(sb->bufaddr[top]), *buffer);
  if (sb->printlevel > 5)
    sysenv_printf(sb->env, "stkbuf:push:%s(%d): %llu %p stkuse: %llu\n", file, line,
                  ull(sb->numbufs), *buffer, ull(sb->stackuse));
  sb->numbufs = top;
  sb->arenapos -= sb->bufpadded[top];
  if (sb->stackuse < sb->bufsize[top])
    sysenv_fatal(sb->env, file, line, "stackuse: %llu %llu", ull(sb->stackuse),
                 ull(sb->bufpadded[top]));
  sb->stackuse -= sb->bufsize[top];
  if (sb->numbufs == 0) sysenv_assert(sb->env, file, line, sb->stackuse == 0);
  *buffer = nullptr;
}

void stkbuf_pushsizecheck(stkbuft *sb, const char *file, int line, int32_t id, int64_t limit)
{
  if (sb->numchecks >= sb->maxchecks)
    sysenv_fatal(sb->env, file, line, "Too many size checks %d", static_cast<int>(sb->numchecks));
  sb->checklimit[sb->numchecks] = limit;
  sb->checkid[sb->numchecks] = id;
  ++sb->numchecks;
}

void stkbuf_popsizecheck(stkbuft *sb, const char *file, int line)
{
  if (sb->numchecks <= 0) sysenv_fatal(sb->env, file, line, "No size check to remove");
  --sb->numchecks;
}
