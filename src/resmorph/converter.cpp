// The resmorph program's conversion: suffix analysis of the two arguments,
// the choice of source, destination, compression and format, the two
// byte-copy roads, the dispatch to the reader and the writers, and the one
// place where every failure becomes a line on standard error and an exit
// status. Objects built during a run are released in reverse order of
// building, before the failure is reported, so a compressed output is
// closed with a complete (possibly empty) stream.
#include "resmorph/converter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <ostream>

#include <fmt/core.h>

#include "resmorph/convstream.h"
#include "resmorph/solfile.h"
#include "resmorph/solwrite.h"

namespace resmorph {

std::string_view path_extension(std::string_view path)
{
  const size_t slash = path.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (last == "." || last == "..") return {};
  const size_t dot = last.rfind('.');
  if (dot == std::string_view::npos) return {};
  return last.substr(dot);
}

static bool is_compression(std::string_view suffix) { return suffix == ".zst" || suffix == ".gz"; }

OutputName analyse_output_name(std::string_view path)
{
  const std::string_view E = path_extension(path);
  const std::string_view T = path.substr(0, path.size() - E.size());
  if (!is_compression(E)) return {"", std::string(E), std::string(T)};
  const std::string_view F = path_extension(T);
  return {std::string(E), std::string(F), std::string(T.substr(0, T.size() - F.size()))};
}

std::string quoted_path(std::string_view path)
{
  std::string q = "\"";
  for (char c : path) {
    if (c == '"' || c == '\\') q += '\\';
    q += c;
  }
  q += '"';
  return q;
}

namespace {

constexpr int status_usage = 1;
constexpr int status_gzip_input = 2;
constexpr int status_format_error = 3;
constexpr int status_incompatible = 4;
constexpr int status_inconsistent = 5;
constexpr int status_other_error = 6;
constexpr int status_unknown_format = 7;
constexpr int compression_level = 3;

void say(std::string_view line)
{
  fmt::print(stderr, "{}\n", line);
  std::fflush(stderr);
}

void print_usage()
{
  say("Syntax: resmorph INFILE OUTFILE");
  say("  INFILE input solution file in .b or .b.zst format, '-.b' or '-.b.zst' to read from stdin");
  say("  OUTFILE is the output file to write to, '-' plus extension meaning stdout. ");
  say("      Supported formats are:");
  say("          -.json, -.json.zst, -.json.gz,");
  say("          -.task, -.task.zst, -.task.gz,");
  say("          -.b, -.b.zst, -.b.gz");
  say("Compression supported:");
  say("  ZSTD (input and output)");
}

bool is_standard_input(const std::string &in)
{
  return in == "-.b" || in == "-.b.gz" || in == "-.b.zst";
}

std::unique_ptr<Reader> open_input(const std::string &in)
{
  if (is_standard_input(in)) return std::make_unique<FDescReader>(stdin);
  std::FILE *f = std::fopen(in.c_str(), "rb");
  if (!f)
    throw IOError{fmt::format("Cannot open the input file {}: {}", quoted_path(in), std::strerror(errno))};
  return std::make_unique<FileReader>(f);
}

// The destination: standard output's buffer when the stem is "-", else a
// new file buffer on the output path (created or truncated); `created`
// names that file from then on.
std::streambuf *open_output(const OutputName &name, const std::string &out,
                            std::unique_ptr<std::filebuf> &file, std::string &created)
{
  if (name.stem == "-") return std::cout.rdbuf();
  file = std::make_unique<std::filebuf>();
  errno = 0;
  if (!file->open(out, std::ios::out | std::ios::binary | std::ios::trunc))
    throw IOError{fmt::format("Cannot create the output file {}: {}", quoted_path(out),
                              std::strerror(errno ? errno : EIO))};
  created = out;
  return file.get();
}

// A source whose first four bytes were checked against the signature that
// a binary solution (or its zstd frame) starts with; they are handed on
// before the rest. Input that is not a solution file is refused before a
// byte of it is written.
class CheckedSource : public Reader {
public:
  CheckedSource(Reader &source, const char *magic, const char *what) : source_(source)
  {
    while (have_ < 4) {
      const size_t n = source_.read(head_ + have_, 4 - have_);
      if (n == 0) break;
      have_ += n;
    }
    if (have_ != 4 || std::memcmp(head_, magic, 4) != 0)
      throw NotASolution{fmt::format("The input is not {}", what)};
  }
  size_t read(void *buf, size_t n) override
  {
    if (pos_ < have_) {
      const size_t k = std::min(n, have_ - pos_);
      std::memcpy(buf, head_ + pos_, k);
      pos_ += k;
      return k;
    }
    return source_.read(buf, n);
  }
  int get() override
  {
    if (pos_ < have_) return static_cast<unsigned char>(head_[pos_++]);
    return source_.get();
  }

  struct NotASolution {
    std::string text;
  };

private:
  Reader &source_;
  char head_[4] = {};
  size_t have_ = 0, pos_ = 0;
};

constexpr char kSolutionMagic[] = "ZLMB";
constexpr char kZstdMagic[] = "\x28\xb5\x2f\xfd";

// Streams the source to the sink through one 4096-byte buffer.
void copy_all(Reader &source, std::streambuf *sink)
{
  char buf[4096] = {};
  for (;;) {
    const size_t n = source.read(buf, sizeof buf);
    if (n == 0) return;
    write_fully(sink, buf, n);
  }
}

// Makes the written bytes reach the file or standard output; a failure
// there is a failed conversion.
void finish_destination(std::filebuf *file, std::streambuf *dest)
{
  if (file) {
    if (!file->close()) throw IOError{};
  } else if (dest->pubsync() != 0) {
    throw IOError{};
  }
}

// One conversion; failures are thrown. `created` names the output file
// once it has been created.
int convert(const std::string &in, const std::string &out, std::string &created)
{
  const std::string_view in_ext = path_extension(in);
  const std::string in_compression = is_compression(in_ext) ? std::string(in_ext) : "";
  const OutputName name = analyse_output_name(out);
  if (in_compression == ".gz") {
    say(fmt::format("Compression type '{}' not supported for input", quoted_path(in_compression)));
    return status_gzip_input;
  }

  const std::unique_ptr<Reader> raw = open_input(in);
  // Opening the output truncates it: were it the input, under its own name,
  // another or a link, the input would be lost before a byte of it is read.
  std::error_code same_ec;
  if (name.stem != "-" && !is_standard_input(in) && std::filesystem::equivalent(in, out, same_ec))
    throw IOError{fmt::format("The output file {} is the input file", quoted_path(out))};
  std::unique_ptr<std::filebuf> file;
  std::streambuf *const dest = open_output(name, out, file, created);
  if (name.format == ".b" && name.compression == in_compression) {
    CheckedSource checked(*raw, in_compression.empty() ? kSolutionMagic : kZstdMagic,
                          in_compression.empty() ? "a binary solution file"
                                                 : "a zstd-compressed file");
    copy_all(checked, dest);
    finish_destination(file.get(), dest);
    return 0;
  }

  std::unique_ptr<zstd::Reader> unzstd;
  if (in_compression == ".zst") unzstd = std::make_unique<zstd::Reader>(*raw);
  Reader &source = unzstd ? *unzstd : *raw;

  std::unique_ptr<zstd::outstreambuf> zstd_sink;
  std::unique_ptr<gzip::streambuf> gzip_sink;
  std::streambuf *sink = dest;
  if (name.compression == ".zst") {
    zstd_sink = std::make_unique<zstd::outstreambuf>(dest, compression_level);
    sink = zstd_sink.get();
  } else if (name.compression == ".gz") {
    gzip_sink = std::make_unique<gzip::streambuf>(dest, compression_level);
    sink = gzip_sink.get();
  }
  auto finish = [&] {
    if (zstd_sink) zstd_sink->close();
    if (gzip_sink) gzip_sink->close();
    finish_destination(file.get(), dest);
  };

  if (name.format == ".b") {
    CheckedSource checked(source, kSolutionMagic, "a binary solution file");
    copy_all(checked, sink);
    finish();
    return 0;
  }

  const std::unique_ptr<SolutionFile> solution = read_binary_solution(source);
  std::ostream os(sink);
  os.exceptions(std::ios::badbit);
  if (name.format == ".json" || name.format == ".jtask") {
    write_json_solution(os, *solution);
  } else if (name.format == ".task") {
    write_task_file(os, *solution);
  } else if (name.format == ".txt") {
    write_text_report(os, *solution);
  } else {
    say(fmt::format("ERROR: Unknown output format '{}'", quoted_path(name.format)));
    return status_unknown_format;
  }
  finish();
  return 0;
}

// Runs one conversion and turns its failure into one line on standard
// error and the exit status.
int convert_reporting(const std::string &in, const std::string &out, std::string &created)
{
  try {
    return convert(in, out, created);
  } catch (const FormatError &e) {
    say(fmt::format("{}:{}:FormatError: {}", e.source, e.line, e.message));
    return status_format_error;
  } catch (const IncompatibleFileError &e) {
    say(fmt::format("{}:{}:IncompatibleFileError", e.source, e.line));
    return status_incompatible;
  } catch (const InconsistentSolution &e) {
    say(fmt::format("InconsistentSolution: {}", e.text));
    return status_inconsistent;
  } catch (const CheckedSource::NotASolution &e) {
    say(e.text);
    return status_incompatible;
  } catch (const IOError &e) {
    say(e.text.empty() ? "?:?: Unknown error" : e.text);
    return status_other_error;
  } catch (...) {
    say("?:?: Unknown error");
    return status_other_error;
  }
}

}  // namespace

// Runs one conversion; a failed one leaves no output file behind.
int resmorph_main(int argc, char **argv)
{
  if (argc < 3) {
    print_usage();
    return status_usage;
  }
  std::string created;
  const int status = convert_reporting(argv[1], argv[2], created);
  // Only a regular file of that name goes; a device or a link written
  // through stays.
  std::error_code ec;
  if (status != 0 && status != status_unknown_format && !created.empty() &&
      std::filesystem::is_regular_file(std::filesystem::symlink_status(created, ec)))
    std::filesystem::remove(created, ec);
  return status;
}

}  // namespace resmorph

